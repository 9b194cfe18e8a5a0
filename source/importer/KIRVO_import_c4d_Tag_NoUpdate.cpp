/*
 * Registers the no-update tag; its Execute does no work and reports success, so the tag only marks
 * the object it sits on.
 */
#include "KIRVO_import_c4d_Tag_NoUpdate.h"

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_TAG_NOUPDATE = 15003;

} // namespace

NodeData* cTagUpdatePlugin::Alloc()
{
	return AllocPluginData<cTagUpdatePlugin>();
}

Int32 cTagUpdatePlugin::Execute(BaseTag*, BaseDocument*, BaseObject*, BaseThread*, Int32, Int32)
{
	return EXECUTIONRESULT_OK;
}

Bool RegisterUpdateTag()
{
	const String name = GeLoadString(IDS_TAG_NOUPDATE);
	// A name string that does not load stops the registration, and no tag is registered.
	if (IsStringEmpty(name))
		return false;
	return RegisterTagPlugin(ID_UPDATE_TAG, name, KIRVO_FLAG_TAG_VISIBLE, cTagUpdatePlugin::Alloc, String("tupdatetag"),
							 AutoBitmap(String("Kirvo_noupdate.tif")), 0);
}
