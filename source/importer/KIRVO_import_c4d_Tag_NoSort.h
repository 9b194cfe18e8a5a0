// The no-sort tag: keeps an object (and, with parameter 1000, its children) out of sorting.
#pragma once

#include "c4d.h"

constexpr Int32 ID_SORT_TAG_CHILDREN = 1000;

void WriteSortTagDefaults(BaseContainer& bc);

class cTagSortPlugin : public TagData
{
public:
	static NodeData* Alloc();

	Bool Init(GeListNode* node) override;
	Bool GetDDescription(GeListNode* node, Description* description, Int32& flags) override;
	Int32 Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, Int32 priority,
				  Int32 flags) override;
};

Bool RegisterSortTag();
