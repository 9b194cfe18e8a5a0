// One import run and the two commands that start it.
#pragma once

#include "c4d.h"

// Run codes of the controller itself.
constexpr Int32 KIRVO_RUN_OK = 0;
constexpr Int32 KIRVO_RUN_NOT_AVAILABLE = 10001;
constexpr Int32 KIRVO_RUN_UNKNOWN_VERSION = 10007;
constexpr Int32 KIRVO_RUN_CANCELLED = 14001;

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
