// Import options dialog (headless stand-in): takes its answer from the host's script queue and
// applies what confirming the options does.
//
// Inputs of the stand-ins live in their own world container, KIRVO_DIALOG_SCRIPT_WORLD_ID, apart
// from the presets (whose ids below 1010 are the dialog's own), read when the dialog opens:
//   1 Int32   run mode choice: 0 new document, 1 the active document, 2 update; missing: the
//             dialog's proposal (update when an earlier import is named after the file, else 1)
//   2 String  name of the earlier import root to update (default: the root named after the file)
// Settings come from preset 1002 (the settings confirmed last), as the real dialog loads them.
#pragma once

#include <vector>

#include "c4d.h"
#include "c4d_gui.h"

class Parameters;
class Loader;
class BaseObject;

enum : Int32
{
	// The hidden import command's id: a world container nothing else keeps.
	KIRVO_DIALOG_SCRIPT_WORLD_ID = 1027289,
	DIALOG_SCRIPT_RUN_MODE = 1,
	DIALOG_SCRIPT_ROOT_NAME = 2,
	DIALOG_SCRIPT_INSTANCES = 3,
	DIALOG_SCRIPT_INSTANCE_MARKS = 4,
	// At most this many earlier imports are listed.
	KIRVO_MAX_EARLIER_IMPORTS = 500,
};

class cDialog : public GeModalDialog
{
public:
	cDialog(Parameters* parameters, Loader* loader, Bool fromFile);

	Bool InitValues() override;
	Bool Command(Int32 id, const BaseContainer& msg) override;

	// Earlier imports of the document, in scan order: nulls with the Kirvo tag (or tag 1024180 or
	// 465000404), found through untagged nulls only; at most 500.
	static std::vector<BaseObject*> ScanEarlierImports(BaseDocument* doc);
	// The first earlier import with that name, or nullptr.
	static BaseObject* FindEarlierRoot(BaseDocument* doc, const String& name);
	// Scale from a unit amount and a unit index (0 km .. 9 inch) for a file of the given unit factor.
	static Float64 UnitScale(Float64 amount, Int32 unitIndex, Float64 unitFactor);

	Parameters* parameters;
	Loader* loader;
	Bool fromFile;
	String fileName;
	Int32 runModeChoice = 1;
	String rootName;
};
