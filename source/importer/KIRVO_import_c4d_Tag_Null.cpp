/*
 * Registers the new-object tag; it has no icon, and its Execute does no work and reports success.
 */
#include "KIRVO_import_c4d_Tag_Null.h"

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_TAG_NEWOBJECT = 15001;

} // namespace

NodeData* cTagNewNullPlugin::Alloc()
{
	return AllocPluginData<cTagNewNullPlugin>();
}

Int32 cTagNewNullPlugin::Execute(BaseTag*, BaseDocument*, BaseObject*, BaseThread*, Int32, Int32)
{
	return EXECUTIONRESULT_OK;
}

Bool RegisterNewNullTag()
{
	const String name = GeLoadString(IDS_TAG_NEWOBJECT);
	// An empty name stops the registration. This tag is registered with its own flag set rather
	// than the visible-tag flags.
	if (IsStringEmpty(name))
		return false;
	return RegisterTagPlugin(ID_NEWNULL_TAG, name, KIRVO_FLAG_NEWNULL_TAG, cTagNewNullPlugin::Alloc,
							 String("tnewnulltag"), nullptr, 0);
}
