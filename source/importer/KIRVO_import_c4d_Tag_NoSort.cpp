#include "KIRVO_import_c4d_Tag_NoSort.h"

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_TAG_NOSORT = 15002;

} // namespace

void WriteSortTagDefaults(BaseContainer& bc)
{
	bc.SetBool(ID_SORT_TAG_CHILDREN, true);
}

NodeData* cTagSortPlugin::Alloc()
{
	return AllocPluginData<cTagSortPlugin>();
}

Bool cTagSortPlugin::Init(GeListNode* node)
{
	BaseContainer* bc = node ? static_cast<BaseTag*>(node)->GetDataInstance() : nullptr;
	if (!bc)
		return false;
	// Memory running short while the defaults are written: the host gets no tag, not an exception.
	return Guarded(false, [bc] {
		WriteSortTagDefaults(*bc);
		return true;
	});
}

Bool cTagSortPlugin::GetDDescription(GeListNode*, Description* description, Int32& flags)
{
	return Guarded(false, [&]() -> Bool {
		// The description resource is found under the tag's name string id.
		if (!description || !description->LoadDescription(IDS_TAG_NOSORT))
			return false;
		flags |= DESCFLAGS_DESC_LOADED;
		return true;
	});
}

Int32 cTagSortPlugin::Execute(BaseTag*, BaseDocument*, BaseObject*, BaseThread*, Int32, Int32)
{
	return EXECUTIONRESULT_OK;
}

Bool RegisterSortTag()
{
	const String name = GeLoadString(IDS_TAG_NOSORT);
	if (IsStringEmpty(name))
		return false;
	return RegisterTagPlugin(ID_SORT_TAG, name, KIRVO_FLAG_TAG_VISIBLE, cTagSortPlugin::Alloc, String("tsorttag"),
							 AutoBitmap(String("Kirvo_nosort.tif")), 0);
}
