#include "KIRVO_import_c4d_Direct.h"

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_LOADERNAME = 16004;

BaseDocument* ListedDocument(Int64 handle)
{
	if (handle == 0)
		return nullptr;
	for (BaseDocument* doc = GetFirstDocument(); doc; doc = doc->GetNext())
	{
		if (doc->GetHandle() == handle)
			return doc;
	}
	return nullptr;
}

// Closes the load document. The hand-over record stays in the host's world data, also for later
// sessions, whose documents count their handles from the start again: the record then names no
// load document any more, so that a later free closes none of theirs.
void CloseLoadDocument(BaseDocument* load)
{
	KillDocument(load);
	Guarded(false, [] {
		BaseContainer bc;
		if (!GetWorldPluginDataCopy(ID_WORLD_LOADER, bc))
			return false;
		bc.SetInt64(DIRECT_LOAD_DOCUMENT, 0);
		SetWorldPluginData(ID_WORLD_LOADER, bc, false);
		return true;
	});
}

Bool ExecuteHiddenCommand(BaseDocument* target)
{
	CommandData* command = FindCommandPlugin(ID_HIDDEN_IMPORT_COMMAND);
	if (!command)
		return false;
	return command->Execute(target);
}

} // namespace

NodeData* cDirectMethod::Alloc()
{
	return AllocPluginData<cDirectMethod>();
}

Bool cDirectMethod::Identify(BaseSceneLoader*, const Filename& name, UChar* probe, Int32 size)
{
	return Guarded(false, [&] { return RecognizeFile(name, probe, size); });
}

Bool cDirectMethod::RecognizeFile(const Filename& name, const UChar*, Int32)
{
	return name.CheckSuffix(String("KIRVO"));
}

Int32 cDirectMethod::Load(BaseSceneLoader*, const Filename& name, BaseDocument* doc, Int32 filterflags, String*,
						  BaseThread*)
{
	return Guarded(Int32(FILEERROR_OUTOFMEMORY), [&] { return LoadFile(name, doc, filterflags); });
}

Int32 cDirectMethod::LoadFile(const Filename& name, BaseDocument* doc, Int32 filterflags)
{
	ConsolePrintf("%s", KIRVO_LINE);
	ConsolePrintString(String("File Opened from File Menu: ") + name.GetString());
	ConsolePrintf("%s", KIRVO_LINE);
	StatusClear();

	BaseContainer bc;
	if (!GetWorldPluginDataCopy(ID_WORLD_LOADER, bc))
	{
		ConsolePrintf("Not Found BaseContainer: Direct Loader");
		ConsolePrintf("%s", KIRVO_LINE);
		bc = BaseContainer();
	}
	BaseDocument* active = GetActiveDocument();
	bc.SetFilename(DIRECT_FILE_NAME, name);
	bc.SetInt64(DIRECT_ACTIVE_DOCUMENT, active ? active->GetHandle() : 0);
	bc.SetInt64(DIRECT_LOAD_DOCUMENT, doc ? doc->GetHandle() : 0);
	bc.SetBool(DIRECT_MERGE, (filterflags & SCENEFILTER_MERGESCENE) != 0);
	SetWorldPluginData(ID_WORLD_LOADER, bc, false);

	const Int64 loadHandle = doc ? doc->GetHandle() : 0;
	if (GeIsMainThread())
		ImportJobBody(loadHandle);
	else
	{
		// Loads on other threads may each store their request before the main thread runs the first
		// job: a job stores its own request again, so that every load imports its own file.
		ExecuteOnMainThread(
			[loadHandle, bc]() {
				Guarded(false, [&] { return SetWorldPluginData(ID_WORLD_LOADER, bc, false); });
				ImportJobBody(loadHandle);
			},
			true);
	}
	return 0;
}

void ImportJobBody(Int64 loadDocument)
{
	Guarded(false, [&] {
		BaseDocument* target = ResolveLoadTargetDocument(false);
		if (target)
			ExecuteHiddenCommand(target);
		if (target && target->GetHandle() != loadDocument)
		{
			SpecialEventAdd(ID_MESSAGE_PLUGIN);
			SetActiveDocument(target);
		}
		return true;
	});
}

Bool IsDocumentListed(Int64 handle)
{
	return ListedDocument(handle) != nullptr;
}

BaseDocument* ResolveLoadTargetDocument(Bool freeLoadDocument)
{
	const BaseContainer* bc = GetWorldPluginData(ID_WORLD_LOADER);
	if (!bc)
		return nullptr;
	const Int64 active = bc->GetInt64(DIRECT_ACTIVE_DOCUMENT);
	const Int64 load = bc->GetInt64(DIRECT_LOAD_DOCUMENT);
	const Bool merge = bc->GetBool(DIRECT_MERGE);
	if (active != load && !merge)
	{
		BaseDocument* activeDoc = ListedDocument(active);
		if (freeLoadDocument)
		{
			if (BaseDocument* loadDoc = ListedDocument(load))
				CloseLoadDocument(loadDoc);
		}
		if (!activeDoc)
		{
			BaseDocument* fresh = BaseDocument::Alloc();
			if (!fresh)
				return nullptr;
			InsertBaseDocument(fresh);
			SetActiveDocument(fresh);
			return fresh;
		}
		SetActiveDocument(activeDoc);
	}
	return GetActiveDocument();
}

Bool FreeLoadDocument()
{
	const BaseContainer* bc = GetWorldPluginData(ID_WORLD_LOADER);
	if (!bc)
		return false;
	// A merge, or a load into the active document, imported into the load document itself.
	const Int64 handle = bc->GetInt64(DIRECT_LOAD_DOCUMENT);
	if (bc->GetBool(DIRECT_MERGE) || handle == bc->GetInt64(DIRECT_ACTIVE_DOCUMENT))
		return false;
	BaseDocument* load = ListedDocument(handle);
	if (!load)
		return false;
	CloseLoadDocument(load);
	return true;
}

Bool RunHiddenImportOnLoadedDocument()
{
	BaseDocument* target = ResolveLoadTargetDocument(true);
	if (!target)
		return false;
	if (!FindCommandPlugin(ID_HIDDEN_IMPORT_COMMAND))
		return false;
	return ExecuteHiddenCommand(target);
}

Bool RegisterLoaderDirect()
{
	const String name = GeLoadString(IDS_LOADERNAME);
	if (IsStringEmpty(name))
		return false;
	return RegisterSceneLoaderPlugin(ID_SCENE_LOADER, name, 0, cDirectMethod::Alloc, String());
}
