/*
 * Registers cObjectNode as the node plug-in ID_OBJECT_NODE, whose Alloc makes each node's data
 * through AllocPluginData.
 */
#include "KIRVO_import_c4d_ObjNode.h"

#include "KIRVO_import_c4d_Main.h"

NodeData* cObjectNode::Alloc()
{
	return AllocPluginData<cObjectNode>();
}

Bool RegisterObjNode()
{
	return RegisterNodePlugin(ID_OBJECT_NODE, String("Kirvo AcObject Node"), KIRVO_FLAG_SMALLNODE, cObjectNode::Alloc,
							  nullptr, 0);
}
