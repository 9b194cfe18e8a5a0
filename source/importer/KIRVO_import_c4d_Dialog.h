// Import options dialog (headless stand-in): takes its answer from the host's script queue and
// applies what confirming the options does.
//
// Script keys (world container 1027288, sub-container 1004), read when the dialog opens:
//   1 Int32   run mode choice: 0 new document, 1 the current document (default), 2 update
//   2 String  name of the earlier import root to update (default: the root named after the file)
// Settings come from preset 1002 (the settings confirmed last), as the real dialog loads them.
#pragma once

#include "c4d.h"
#include "c4d_gui.h"

class Parameters;
class Loader;
class BaseObject;

enum : Int32
{
	KIRVO_DIALOG_SCRIPT = 1004,
	DIALOG_SCRIPT_RUN_MODE = 1,
	DIALOG_SCRIPT_ROOT_NAME = 2,
	DIALOG_SCRIPT_INSTANCES = 3,
	DIALOG_SCRIPT_INSTANCE_MARKS = 4,
};

class cDialog : public GeModalDialog
{
public:
	cDialog(Parameters* parameters, Loader* loader, Bool fromFile);

	Bool InitValues() override;
	Bool Command(Int32 id, const BaseContainer& msg) override;

	// Earlier import roots of the document (top-level objects with the Kirvo tag).
	static BaseObject* FindEarlierRoot(BaseDocument* doc, const String& name);

	Parameters* parameters;
	Loader* loader;
	Bool fromFile;
	String fileName;
	Int32 runModeChoice = 1;
	String rootName;
};
