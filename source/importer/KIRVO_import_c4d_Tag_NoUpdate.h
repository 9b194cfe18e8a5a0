// The no-update tag: keeps an object and everything below it unchanged by an update.
#pragma once

#include "c4d.h"

class cTagUpdatePlugin : public TagData
{
public:
	static NodeData* Alloc();

	Int32 Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, Int32 priority,
				  Int32 flags) override;
};

Bool RegisterUpdateTag();
