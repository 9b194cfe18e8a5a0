// Node type of the instance tree dialog's items.
#pragma once

#include "c4d.h"

class cObjectNode : public NodeData
{
public:
	static NodeData* Alloc();
};

Bool RegisterObjNode();
