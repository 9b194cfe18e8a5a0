#include "KIRVO_import_c4d_ObjNode.h"

#include <new>

#include "KIRVO_import_c4d_Main.h"

NodeData* cObjectNode::Alloc()
{
	return GeAllocationShouldFail() ? nullptr : new (std::nothrow) cObjectNode;
}

Bool RegisterObjNode()
{
	return RegisterNodePlugin(ID_OBJECT_NODE, String("Kirvo AcObject Node"), KIRVO_FLAG_SMALLNODE, cObjectNode::Alloc,
							  nullptr, 0);
}
