#include "KIRVO_import_c4d_Controller.h"

#include <memory>
#include <new>

#include "c4d_basedraw.h"
#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Camera.h"
#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_DlgInstance.h"
#include "KIRVO_import_c4d_Hierarchy.h"
#include "KIRVO_import_c4d_Light.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Memory.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Polygon.h"
#include "KIRVO_import_c4d_PolygonData.h"
#include "KIRVO_import_c4d_Sort.h"
#include "KIRVO_import_c4d_Tag_Kirvo.h"
#include "KIRVO_import_c4d_Updater.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"
#include "mirc4d_Util.h"

namespace {

constexpr Int32 IDS_IMPORTNAME = 16001;
constexpr Int32 IDS_STATUSCLICK = 16003;
constexpr Int32 kTypeIconSize = 16;
const char* const kTypeImage = "Kirvo_type.tif";

struct FailureText
{
	Int32 code;
	Int32 stringId;
};

const FailureText kFailureTexts[] = {
	{FILEERROR_OPEN, 10800},
	{FILEERROR_CLOSE, 10801},
	{FILEERROR_READ, 10802},
	{FILEERROR_WRITE, 10803},
	{FILEERROR_SEEK, 10804},
	{FILEERROR_INVALID, 10805},
	{FILEERROR_OUTOFMEMORY, 10806},
	{FILEERROR_USERBREAK, 10807},
	{FILEERROR_WRONG_VALUE, 10808},
	{FILEERROR_CHUNK_NUMBER, 10809},
	{FILEERROR_VALUE_NO_CHUNK, 10810},
	{FILEERROR_FILE_END, 10811},
	{FILEERROR_UNKNOWN_VALUE, 10812},
};

constexpr Int32 IDS_SELECTOR_TITLE = 16002;
constexpr Int32 IDS_STATUS_CLEAN = 10902;
constexpr Int32 IDS_STATUS_POLYGONS = 10903;
constexpr Int32 IDS_STATUS_REFRESH = 10908;
constexpr Int32 IDS_STATUS_UPDATE = 10909;
constexpr Int32 IDS_STATUS_SORT = 10910;
// Host tags that an update takes off the earlier root.
constexpr Int32 ID_HOST_TAG_1024180 = 1024180;
constexpr Int32 ID_HOST_TAG_465000404 = 465000404;
// Host command run by the refresh of the view.
constexpr Int32 ID_HOST_COMMAND_REFRESH = 12148;

// A controller part through the host's allocator (nullptr when it fails).
template <typename T, typename... Args>
T* AllocPart(Args... args)
{
	return GeAllocationShouldFail() ? nullptr : new (std::nothrow) T(args...);
}

// Shows the code's box when memory allows; answers false, the result of a failed run.
Bool ShowRunError(Int32 code)
{
	Guarded(false, [code] { return Controller::ShowError(code); });
	return false;
}

// No exception leaves the run: memory that runs short where no result can say so (a text or a list
// that cannot grow) ends the run like any failed allocation.
Bool RunImport(BaseDocument* doc, Bool fromFile, const Filename& fileName)
{
	Int32 code = LOADER_OUT_OF_MEMORY;
	try
	{
		StopAllThreads();
		Controller controller;
		code = controller.Run(doc, fromFile, fileName);
	}
	catch (...)
	{
	}
	if (code == KIRVO_RUN_OK)
		return true;
	return ShowRunError(code);
}

// The run's clean-up of the empty nulls it made, below its root: the root itself stays, whatever
// tags a document gave it, as the rest of the run goes on with it. With undo each removed null is
// recorded as deleted: the run's undo step already holds it as new, and a step must not keep a
// record of an object that is freed.
void CleanRunNulls(CleanerState& cleaner, BaseObject* root, Bool undo)
{
	for (BaseObject* child = root->GetDown(); child;)
	{
		BaseObject* next = child->GetNext();
		CleanEmpty(cleaner, child, true, false, undo);
		child = next;
	}
}

// The scene centre's keys of the root's tag (30704 to 30707) from one container into another; a key
// that from lacks goes from to as well.
void CopyCentreKeys(const BaseContainer& from, BaseContainer& to)
{
	for (Int32 key = 30704; key <= 30707; ++key)
	{
		if (const GeData* value = from.GetDataPointer(key))
			to.SetData(key, *value);
		else
			to.RemoveData(key);
	}
}

} // namespace

Int32 ImportFailureText(Int32 code)
{
	for (const FailureText& entry : kFailureTexts)
	{
		if (entry.code == code)
			return entry.stringId;
	}
	return code;
}

LoaderProgress HostReadProgress()
{
	LoaderProgress progress;
	progress.stage = [](LoaderStage stage) {
		switch (stage)
		{
			case LoaderStage::COUNTS:
				StatusSetText(GeLoadString(10900));
				break;
			case LoaderStage::SECTIONS:
				StatusClear();
				StatusSetSpin();
				StatusSetText(GeLoadString(10901));
				break;
			case LoaderStage::DONE:
				StatusClear();
				break;
		}
	};
	progress.cancelled = [] { return IsImportCancelled(); };
	progress.percent = [](Int32 percent) { StatusSetBar(percent); };
	return progress;
}

Controller::Controller()
{
	// A part whose set-up runs short of memory by an exception: the parts made before it go.
	try
	{
		parameters = AllocPart<Parameters>();
		loaderFile = BaseFile::Alloc();
		loader = parameters && loaderFile ? AllocPart<Loader>(parameters, loaderFile, LoaderOptions{HostReadProgress()}) : nullptr;
		attrib = loader ? AllocPart<Attrib>(loader, parameters) : nullptr;
		cleaner = AllocPart<CleanerState>();
		memory = attrib ? AllocPart<Memory>(loader, parameters, attrib) : nullptr;
		polygonData = AllocPart<PolygonData>();
		camera = attrib ? AllocPart<Camera>(loader, attrib, parameters) : nullptr;
		light = attrib ? AllocPart<Light>(loader, attrib, parameters) : nullptr;
		hierarchy =
			memory && polygonData && light ? AllocPart<Hierarchy>(loader, parameters, attrib, memory, polygonData, light) : nullptr;
	}
	catch (...)
	{
		FreeParts();
		throw;
	}
}

Controller::~Controller()
{
	FreeParts();
	GeShowMouse(MOUSE_NORMAL);
	StatusClear();
}

void Controller::FreeParts()
{
	delete hierarchy;
	hierarchy = nullptr;
	delete polygonData;
	polygonData = nullptr;
	delete memory;
	memory = nullptr;
	delete light;
	light = nullptr;
	delete camera;
	camera = nullptr;
	delete cleaner;
	cleaner = nullptr;
	delete attrib;
	attrib = nullptr;
	delete loader;
	loader = nullptr;
	delete parameters;
	parameters = nullptr;
	BaseFile::Free(loaderFile);
}

Int32 Controller::Run(BaseDocument* doc, Bool fromFile, const Filename& fileName)
{
	if (!parameters || !loaderFile || !loader || !attrib || !cleaner || !memory || !polygonData || !camera || !light || !hierarchy)
		return LOADER_OUT_OF_MEMORY;
	undoOpen_ = false;
	memoryCode_ = LOADER_OUT_OF_MEMORY;
	runRoot_ = nullptr;
	Int32 code = memoryCode_;
	try
	{
		code = RunSteps(doc, fromFile, fileName);
	}
	catch (...)
	{
		code = memoryCode_;
	}
	// A run that stops early leaves what it built, but not its marker tags: a later run would
	// take those objects for its own (clean-up, sorting of new objects, the no-update walk).
	// The empty nulls it made go first, as the clean-up after the build would have removed them:
	// without their tags no later run could tell them from the user's own.
	if (code != 0 && runRoot_)
	{
		CleanRunNulls(*cleaner, runRoot_, parameters->undo);
		RemoveNewNullTags(runRoot_);
		if (centreUnapplied_)
		{
			if (BaseTag* tag = runRoot_->GetTag(ID_KIRVO_TAG))
				CopyCentreKeys(earlierCentre_, *tag->GetDataInstance());
		}
	}
	centreUnapplied_ = false;
	runRoot_ = nullptr;
	if (undoOpen_ && parameters->document)
		parameters->document->EndUndo();
	undoOpen_ = false;
	return code;
}

Int32 Controller::MakeRoot(const Filename& fileName, const String& rootName)
{
	BaseDocument* doc = parameters->document;
	const Bool undo = parameters->undo;
	// Only an earlier import's tag gives an earlier centre: one that the options dialog read from an
	// earlier import it proposed to update would shift a fresh import away from where the scene puts it.
	for (Float64& c : parameters->storedCentre)
		c = 0.0;
	parameters->previousCentreOffset = false;
	parameters->previousMaterialMode = 0;
	if (parameters->runMode == 2)
	{
		BaseObject* root = parameters->importRoot;
		for (Int32 type : {ID_HOST_TAG_1024180, ID_HOST_TAG_465000404})
		{
			while (BaseTag* tag = root->GetTag(type))
			{
				if (undo)
					doc->AddUndo(UNDOTYPE_DELETE, tag);
				root->KillTag(type);
			}
		}
		BaseTag* tag = root->GetTag(ID_KIRVO_TAG);
		if (!tag)
		{
			tag = root->MakeTag(ID_KIRVO_TAG);
			if (!tag)
				return KIRVO_RUN_KIRVO_TAG;
			if (undo)
				doc->AddUndo(UNDOTYPE_NEW, tag);
		}
		else
		{
			const BaseContainer* bc = tag->GetDataInstance();
			parameters->storedCentre[0] = bc->GetFloat(30705, 0.0);
			parameters->storedCentre[1] = bc->GetFloat(30706, 0.0);
			parameters->storedCentre[2] = bc->GetFloat(30707, 0.0);
			// A stored centre that is not finite reads as zero, as when the settings are taken over.
			parameters->ClampValues();
			parameters->previousCentreOffset = bc->GetBool(30704, false);
			parameters->previousMaterialMode = cTagKirvoPlugin::LoadMaterialMode(tag);
		}
		return 0;
	}
	if (!doc->GetFirstObject())
		doc->SetDocumentName(fileName.GetFile());
	BaseObject* root = BaseObject::Alloc(Onull);
	if (!root)
		return KIRVO_RUN_ROOT_NULL;
	// Not yet in the document: freed also when memory runs short while it is named or tagged.
	const Int32 tagged = PlaceNewObject(root, [&] {
		root->SetName(rootName);
		return root->MakeTag(ID_KIRVO_TAG) ? 1 : 0;
	});
	if (!tagged)
	{
		BaseObject::Free(root);
		return KIRVO_RUN_KIRVO_TAG;
	}
	doc->InsertObject(root, nullptr, nullptr, true);
	if (undo)
		doc->AddUndo(UNDOTYPE_NEW, root);
	parameters->importRoot = root;
	return 0;
}

Int32 Controller::ChooseInstances()
{
	const Int32 code = memory->BuildDefinitionTable();
	if (code != 0)
		return code;
	if (memory->definitionCount <= 0)
		return 0;
	// Freed with its rows also when memory runs short while it builds them or is open.
	const std::unique_ptr<cDlgInstance> dialog(GeAllocationShouldFail() ? nullptr : new (std::nothrow) cDlgInstance(memory));
	if (!dialog)
		return KIRVO_RUN_INSTANCE_DIALOG;
	const Bool confirmed = dialog->Open(-1, -1, 0, 0, false);
	if (!confirmed || memory->chosenCount <= 0)
		parameters->instances = false;
	else if (memory->BuildInstanceGroups() != 0)
		return KIRVO_RUN_INSTANCE_GROUPS;
	return 0;
}

Int32 Controller::RunSteps(BaseDocument* doc, Bool fromFile, const Filename& givenName)
{
	Filename fileName = givenName;
	Int32 code = OpenAndIdentify(fromFile, fileName);
	if (code == 0)
		code = Options(fromFile);
	if (code == 0)
		code = Read();
	if (code == 0)
		code = PrepareDocument(doc, fileName);
	if (code == 0)
		code = PrepareBuild();
	if (code == 0)
		code = Build();
	if (code == 0)
		code = Finish();
	return code;
}

Int32 Controller::OpenAndIdentify(Bool fromFile, Filename& fileName)
{
	// 1. The file.
	const String title = GeLoadString(IDS_SELECTOR_TITLE);
	if (IsStringEmpty(title))
		return KIRVO_RUN_EMPTY_STRING;
	if (!fromFile && !SelectFileForImport(fileName, title))
		return KIRVO_RUN_CANCELLED;

	// 2., 3. Open and identify.
	if (!OpenFileForRead(loaderFile, fileName))
	{
		const Int32 error = GetFileError(loaderFile);
		return error != 0 ? error : KIRVO_RUN_OPEN_FAILED;
	}
	UChar probe[64] = {};
	const Int read = loaderFile->ReadBytes(probe, sizeof probe, true);
	if (!Loader::Identify(fileName, probe, read < 0 ? 0 : read))
		return IMPORT_NOT_RECOGNISED;

	// 4., 5. Header and counts.
	parameters->sceneFileName = fileName;
	return loader->OpenCheck();
}

Int32 Controller::Options(Bool fromFile)
{
	// 6. Options.
	Bool confirmed = false;
	{
		// Freed also when memory runs short while it is laid out or open.
		const std::unique_ptr<cDialog> dialog(GeAllocationShouldFail() ? nullptr : new (std::nothrow) cDialog(parameters, loader, fromFile));
		if (!dialog)
			return KIRVO_RUN_OPTIONS_DIALOG;
		confirmed = dialog->Open(-1, -1, 0, 0, false);
	}
	if (!confirmed)
		return KIRVO_RUN_CANCELLED;
	return 0;
}

Int32 Controller::Read()
{
	// 7. Read.
	const Int32 loadStart = GeGetTimer();
	GeShowMouse(MOUSE_BUSY);
	const Int32 code = loader->Read();
	if (code != 0)
		return code;
	if (loader->uvwPolygonCount != loader->polygonCount)
		return KIRVO_RUN_UVW_COUNT;
	loaderFile->Close();
	times_[0] = GeGetTimer() - loadStart;
	loader->ReleaseNormals();
	memoryCode_ = KIRVO_RUN_NO_MEMORY;
	return 0;
}

Int32 Controller::PrepareDocument(BaseDocument* doc, const Filename& fileName)
{
	// 8. Target document.
	if (parameters->runMode == 0)
	{
		BaseDocument* created = BaseDocument::Alloc();
		if (!created)
			return KIRVO_RUN_NEW_DOCUMENT;
		// Freed when memory runs short before the host has it.
		try
		{
			created->SetDocumentName(fileName.GetFile());
			InsertBaseDocument(created);
		}
		catch (...)
		{
			BaseDocument::Free(created);
			throw;
		}
		SetActiveDocument(created);
		created->ForceCreateBaseDraw();
		parameters->document = created;
	}
	else
		parameters->document = doc;
	if (!parameters->document)
		return KIRVO_RUN_NEW_DOCUMENT;
	BaseDocument* target = parameters->document;

	// 9. Root name.
	Filename bare = fileName.GetFile();
	bare.ClearSuffix();
	ConsolePrintf("%s", KIRVO_LINE);

	// 10., 11. Undo step and import root.
	if (parameters->undo)
		undoOpen_ = target->StartUndo();
	Int32 code = MakeRoot(fileName, bare.GetString());
	if (code != 0)
		return code;
	BaseObject* root = parameters->importRoot;
	runRoot_ = root;

	// 12. Scene centre.
	const Vector3& centre = loader->sceneCentre;
	const Float64 sceneCentre[3] = {centre.x, centre.y, centre.z};
	parameters->TakeSceneCentre(sceneCentre);

	// 13. Settings into the root's tag.
	if (parameters->undo)
		target->AddUndo(UNDOTYPE_CHANGE, root);
	BaseTag* kirvoTag = root->GetTag(ID_KIRVO_TAG);
	if (parameters->runMode == 2 && kirvoTag)
	{
		earlierCentre_.FlushAll();
		CopyCentreKeys(*kirvoTag->GetDataInstance(), earlierCentre_);
		centreUnapplied_ = true;
	}
	cTagKirvoPlugin::StoreSettings(kirvoTag, parameters, loader);
	if (parameters->undo && kirvoTag)
		target->AddUndo(UNDOTYPE_CHANGE, kirvoTag);

	// 14. Instances.
	if (parameters->instances)
	{
		code = ChooseInstances();
		if (code != 0)
			return code;
	}
	return 0;
}

Int32 Controller::PrepareBuild()
{
	// 15., 16. Preparation and the run's setting fix-ups.
	prepareStart_ = GeGetTimer();
	GeShowMouse(MOUSE_BUSY);
	parameters->FixForScene(loader->header.version, loader->uvwPolygonCount);

	// 17. Materials.
	Int32 code = attrib->PrepareMaterials();
	if (code != 0)
		return code;
	// The mode that made the import's materials; an update reuses them by name and keeps it.
	if (parameters->runMode != 2)
		cTagKirvoPlugin::StoreMaterialMode(parameters->importRoot->GetTag(ID_KIRVO_TAG), attrib->materialMode);

	// 18. Separator.
	parameters->JoinSeparator();

	// 19. Indexes.
	const Int32 t0 = GeGetTimer();
	code = memory->BuildPolygonIndexes(hierarchy->UsesShaderIndex());
	if (code == 0 && parameters->storyLevel)
		code = memory->BuildStoryShaderCounts();
	if (code == 0 && parameters->classLevel)
		code = memory->BuildClassShaderCounts();
	if (code != 0)
		return code;
	times_[2] = GeGetTimer() - t0;
	cleaner->document = parameters->document;
	cleaner->skipProtected = parameters->runMode == 2;

	// 20. Update clean-up.
	if (parameters->runMode == 2)
	{
		StatusSetText(GeLoadString(IDS_STATUS_UPDATE));
		CleanForUpdate(*cleaner, runRoot_, true, parameters->undo);
		ConsolePrintf("%d Object Deleted", cleaner->deletedCount);
		ConsolePrintf("%s", KIRVO_LINE);
		StatusClear();
		StatusSetSpin();
	}
	times_[1] = GeGetTimer() - t0;
	return 0;
}

Int32 Controller::Build()
{
	BaseObject* root = runRoot_;
	// 21. Hierarchy. Until the clean-up, objects are only made and filled: they are found by name
	// through an index.
	const ChildIndexScope childIndex(attrib);
	Int32 t0 = GeGetTimer();
	// The root follows the scene centre as its tag now says.
	if (parameters->centreShifted)
		root->SetRelPos(root->GetRelPos() + Vector(parameters->centreShift[0], parameters->centreShift[1], parameters->centreShift[2]));
	centreUnapplied_ = false;
	StatusSetText(GeLoadString(IDS_STATUS_POLYGONS));
	Int32 code = hierarchy->Build(BuildPass::Main(*parameters));
	StatusClear();
	StatusSetSpin();
	if (code != 0)
		return code;
	times_[3] = GeGetTimer() - t0;

	// 22. Instances pass.
	t0 = GeGetTimer();
	if (parameters->instances)
	{
		code = hierarchy->BuildInstances(BuildPass::Instances());
		if (code != 0)
			return code;
	}
	times_[4] = GeGetTimer() - t0;
	// The polygon objects are built: the scene's geometry and its indexes go (outside the timed steps).
	loader->ReleaseGeometry();
	memory->ReleasePolygonIndexes();

	// 23., 24. Cameras and lights.
	t0 = GeGetTimer();
	code = camera->CreateCameras();
	if (code != 0)
		return code;
	times_[6] = GeGetTimer() - t0;
	t0 = GeGetTimer();
	code = light->CreateLights();
	if (code != 0)
		return code;
	times_[5] = GeGetTimer() - t0;
	return 0;
}

Int32 Controller::Finish()
{
	BaseObject* root = runRoot_;
	// 25. Clean-up.
	Int32 t0 = GeGetTimer();
	StatusSetText(GeLoadString(IDS_STATUS_CLEAN));
	if (parameters->runMode == 2 && parameters->removeEmptyPolygons)
		CleanEmptyPolygons(*cleaner, root, parameters->undo);
	CleanRunNulls(*cleaner, root, parameters->undo);
	StatusClear();
	StatusSetSpin();
	times_[7] = GeGetTimer() - t0;

	// 26. Optimisation.
	t0 = GeGetTimer();
	if (parameters->optimize || parameters->optimize2)
	{
		const Int32 code = hierarchy->Optimize(root, cleaner->polygonObjectsKept);
		if (code != 0)
			return code;
	}
	times_[8] = GeGetTimer() - t0;

	// 27. Sort, then the run's marker tags leave the import.
	t0 = GeGetTimer();
	StatusSetText(GeLoadString(IDS_STATUS_SORT));
	Int32 code = 0;
	if (parameters->sort)
	{
		ConsolePrintf("%s", KIRVO_LINE);
		ConsolePrintf("Sorting....");
		ConsolePrintf("%s", KIRVO_LINE);
		HierarchySorter sorter(parameters->document, parameters->sortOnlyNew);
		sorter.skipProtected = parameters->runMode == 2;
		code = sorter.SortTree(root);
	}
	RemoveNewNullTags(root);
	if (code != 0)
		return code;
	StatusClear();
	StatusSetSpin();
	times_[9] = GeGetTimer() - t0;

	// 28., 29. Refresh and the document's name.
	Refresh();

	// 30., 31. Undo step and report.
	if (undoOpen_)
		parameters->document->EndUndo();
	undoOpen_ = false;
	times_[11] = times_[0] + (GeGetTimer() - prepareStart_);
	PrintReport();
	return 0;
}

void Controller::Refresh()
{
	BaseDocument* target = parameters->document;
	// 28. Refresh.
	const Int32 t0 = GeGetTimer();
	StatusSetText(GeLoadString(IDS_STATUS_REFRESH));
	target->Message(MSG_UPDATE);
	EventAdd();
	if (parameters->runMode != 2)
	{
		target->ForceCreateBaseDraw();
		BaseDraw* view = target->GetActiveBaseDraw();
		if (view && !view->IsViewLocked())
		{
			DrawViews(DRAWFLAGS_ONLY_VIEW, view);
			CallCommand(ID_HOST_COMMAND_REFRESH);
			view->Message(MSG_UPDATE);
		}
	}
	StatusClear();
	times_[10] = GeGetTimer() - t0;

	// 29. Document name.
	if (parameters->runMode != 2)
	{
		Filename name = target->GetDocumentName();
		if (name.CheckSuffix(String("KIRVO")) || target->GetDocumentPath().IsEmpty())
		{
			name.ClearSuffix();
			target->SetDocumentName(name);
		}
	}
}

void Controller::PrintReport()
{
	static const char* const kLabels[12] = {
		"File Load Time:         ", "Prepare File Time:      ", "Matrix Create Time:     ", "Polygons Create Time:   ",
		"Objects Create Time:    ", "Lights Create Time:     ", "Cameras Create Time:    ", "Hierarchy Clean Time:   ",
		"Optimizing Time:        ", "Sort Time:              ", "Refresh Time:           ", "Total Run Time:         ",
	};
	ConsolePrintf("%s", KIRVO_LINE);
	for (Int32 i = 0; i < 12; ++i)
		ConsolePrintString(String(kLabels[i]) + String::FloatToString(Float64(times_[i]) * 0.001, -1, -3) + String(" seconds"));
	ConsolePrintf("%s", KIRVO_LINE);
}

Bool Controller::ShowError(Int32 code)
{
	ShowWarningBox(GeLoadString(ImportFailureText(code)));
	if (code == IMPORT_VERSION_UNKNOWN)
	{
		UpdateInfo info;
		RunUpdateCheck(info);
	}
	return true;
}

Bool cCommandPluginKIRVO::Execute(BaseDocument* doc)
{
	return RunCommand(doc);
}

Bool cCommandPluginKIRVO::RunCommand(BaseDocument* doc)
{
	// A banner that memory is too short for is left out; the run then says what failed.
	Guarded(false, [] {
		ConsolePrintf("%s", KIRVO_LINE);
		ConsolePrintf("File Opened from Plugins Menu");
		ConsolePrintf("%s", KIRVO_LINE);
		return true;
	});
	return RunImport(doc, false, Filename());
}

Bool cCommandPluginHideKIRVO::Execute(BaseDocument* doc)
{
	return RunCommand(doc);
}

Bool cCommandPluginHideKIRVO::RunCommand(BaseDocument* doc)
{
	Filename fileName;
	const Bool named = Guarded(false, [&] {
		if (const BaseContainer* world = GetWorldPluginData(ID_WORLD_LOADER))
			fileName = world->GetFilename(1000);
		return true;
	});
	if (!named)
		return ShowRunError(LOADER_OUT_OF_MEMORY);
	return RunImport(doc, true, fileName);
}

Bool RegisterImportCommands()
{
	BaseBitmap* bitmap = BaseBitmap::Alloc();
	if (!bitmap || bitmap->Init(KirvoResourceFile(kTypeImage)) != IMAGERESULT_OK)
	{
		BaseBitmap::Free(bitmap);
		ConsolePrintf("Kirvo failed to load image: %s", kTypeImage);
		return false;
	}
	RegisterIcon(ID_ICON_IMPORT, bitmap, 0, 0, kTypeIconSize, kTypeIconSize, ICONFLAG_COPY);
	RegisterIcon(ID_ICON_HIDDEN_IMPORT, bitmap, kTypeIconSize, 0, kTypeIconSize, kTypeIconSize, ICONFLAG_COPY);

	Bool registered = false;
	String help;
	String name;
	if (LoadCommandStrings(IDS_STATUSCLICK, "IDS_STATUSCLICK", IDS_IMPORTNAME, "IDS_IMPORTNAME", help, name) &&
		RegisterKirvoCommand(ID_IMPORT_COMMAND, name, help, "Kirvo_window.tif", AllocPluginData<cCommandPluginKIRVO>()))
		registered = RegisterCommandPlugin(ID_HIDDEN_IMPORT_COMMAND, name, KIRVO_FLAG_HIDE, nullptr, help,
										   AllocPluginData<cCommandPluginHideKIRVO>());
	BaseBitmap::Free(bitmap);
	return registered;
}
