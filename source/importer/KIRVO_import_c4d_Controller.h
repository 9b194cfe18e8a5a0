// One import run and the two commands that start it.
#pragma once

#include "c4d.h"
#include "c4d_basedocument.h"
#include "KIRVO_import_c4d_Cleaner.h"
#include "KIRVO_import_c4d_Codes.h"

class BaseFile;
class Loader;
struct LoaderProgress;
class Parameters;
class Attrib;
class Memory;
class Camera;
class Light;
class Hierarchy;
struct PolygonData;

// The reader's stages and share read on the host's status bar, and the Esc question as its cancel.
LoaderProgress HostReadProgress();

// Resource string of a run code: the host file errors map to 10800..10812, every other code is
// its own string id.
Int32 ImportFailureText(Int32 code);

class Controller
{
public:
	Controller();
	~Controller();
	Controller(const Controller&) = delete;
	Controller& operator=(const Controller&) = delete;

	// One import into doc; fromFile is the File > Open route with the given file name.
	Int32 Run(BaseDocument* doc, Bool fromFile, const Filename& fileName);
	// Shows the text of a run code in a warning box; 10007 then runs the update check.
	static Bool ShowError(Int32 code);

	BaseFile* loaderFile = nullptr;
	Loader* loader = nullptr;
	Parameters* parameters = nullptr;
	Attrib* attrib = nullptr;
	CleanerState* cleaner = nullptr;
	Light* light = nullptr;
	Camera* camera = nullptr;
	Hierarchy* hierarchy = nullptr;
	Memory* memory = nullptr;
	PolygonData* polygonData = nullptr;

private:
	void FreeParts();
	Int32 RunSteps(BaseDocument* doc, Bool fromFile, const Filename& fileName);
	// The steps of the run, in order; each answers 0 or the code that ends it.
	Int32 OpenAndIdentify(Bool fromFile, Filename& fileName);
	Int32 Options(Bool fromFile);
	Int32 Read();
	Int32 PrepareDocument(BaseDocument* doc, const Filename& fileName);
	Int32 PrepareBuild();
	Int32 Build();
	Int32 Finish();

	Int32 MakeRoot(const Filename& fileName, const String& rootName);
	Int32 ChooseInstances();
	void Refresh();
	void PrintReport();

	// Milliseconds of the report, in line order.
	Int32 times_[12] = {};
	// When the preparation started: the total run time leaves out the dialogs before it.
	Int32 prepareStart_ = 0;
	Bool undoOpen_ = false;
	// The code of a step that runs out of memory by an exception: the reader's until the file is
	// read, the import's after.
	Int32 memoryCode_ = LOADER_OUT_OF_MEMORY;
	// The import root that this run builds below, once it stands in the document.
	BaseObject* runRoot_ = nullptr;
	// An update's root tag holds the new scene centre from the run's settings on, but the root
	// follows it only when the hierarchy is built: until then a run that stops gives the tag back
	// the earlier centre (keys 30704 to 30707), or every later update would take the root as moved.
	BaseContainer earlierCentre_;
	Bool centreUnapplied_ = false;
};

class cCommandPluginKIRVO : public CommandData
{
public:
	Bool Execute(BaseDocument* doc) override;
	static Bool RunCommand(BaseDocument* doc);
};

class cCommandPluginHideKIRVO : public CommandData
{
public:
	Bool Execute(BaseDocument* doc) override;
	static Bool RunCommand(BaseDocument* doc);
};

// Registers the import command 1027288 and the hidden import command 1027289.
Bool RegisterImportCommands();
