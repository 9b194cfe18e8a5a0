#include "KIRVO_import_c4d_SceneLib.h"

#include "c4d_basematerial.h"
#include "mirc4d_Console.h"

namespace {

constexpr Int32 kLibraryVersion = 21;

} // namespace

SceneLib::SceneLib(Loader* aLoader, Parameters* aParameters) : parameters(aParameters), loader(aLoader)
{
	MaterialSetEntry entry;
	entry.version = kLibraryVersion;
	entries.Append(entry);
}

SceneLib::~SceneLib()
{
	Free();
}

Bool SceneLib::CreateMaterialFiles()
{
	// No library binding yet: no material file is made, and the run keeps its internal materials.
	for (Int32 i = 0; i < entries.Count(); ++i)
		entries[i].made = 0;
	return false;
}

Bool SceneLib::LoadMaterialFiles()
{
	// Loading the made files as host documents comes with the library binding; none is made yet.
	return false;
}

BaseMaterial* SceneLib::FindMaterial(const String& name)
{
	for (Int32 i = 0; i < entries.Count(); ++i)
	{
		MaterialSetEntry& entry = entries[i];
		if (!entry.made || !entry.document)
			continue;
		if (BaseMaterial* found = entry.document->SearchMaterial(name))
			return found->GetClone();
	}
	ConsolePrintString(String("Warning: Material Idx ") + name + String(" not found in scenelib materials"));
	return nullptr;
}

void SceneLib::Free()
{
	for (Int32 i = 0; i < entries.Count(); ++i)
	{
		if (entries[i].document)
			BaseDocument::Free(entries[i].document);
	}
	entries.Clear();
}
