// The new-object tag: marks the nulls and polygon objects that the running import created.
#pragma once

#include "c4d.h"

class cTagNewNullPlugin : public TagData
{
public:
	static NodeData* Alloc();

	Int32 Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, Int32 priority,
				  Int32 flags) override;
};

Bool RegisterNewNullTag();
