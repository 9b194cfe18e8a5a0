#include "KIRVO_import_c4d_Direct.h"

#include <new>

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_LOADERNAME = 16004;

} // namespace

NodeData* cDirectMethod::Alloc()
{
	return GeAllocationShouldFail() ? nullptr : new (std::nothrow) cDirectMethod;
}

Bool cDirectMethod::Identify(BaseSceneLoader*, const Filename& name, UChar* probe, Int32 size)
{
	return RecognizeFile(name, probe, size);
}

Bool cDirectMethod::RecognizeFile(const Filename& name, const UChar*, Int32)
{
	return name.CheckSuffix(String("KIRVO"));
}

Int32 cDirectMethod::Load(BaseSceneLoader*, const Filename&, BaseDocument*, Int32, String*, BaseThread*)
{
	// The hand-over to the import comes with the scene reader.
	return FILEERROR_UNKNOWN_VALUE;
}

Bool RunHiddenImportOnLoadedDocument()
{
	return false;
}

Bool FreeLoadDocument()
{
	return false;
}

Bool RegisterLoaderDirect()
{
	const String name = GeLoadString(IDS_LOADERNAME);
	if (IsStringEmpty(name))
		return false;
	return RegisterSceneLoaderPlugin(ID_SCENE_LOADER, name, 0, cDirectMethod::Alloc, String());
}
