// Opens the plug-in's manual page.
#pragma once

#include "c4d.h"

constexpr const char* KIRVO_MANUAL_FILE = "ArchiCAD-C4D_Manual.htm";

// Not registered: the options dialog's help button constructs and runs it.
class cOpenHelp : public CommandData
{
public:
	Bool Execute(BaseDocument* doc) override;
	static Bool RunCommand();
};
