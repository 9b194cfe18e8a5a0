// The sorter command.
#pragma once

#include "c4d.h"

class cCommandSorter : public CommandData
{
public:
	Bool Execute(BaseDocument* doc) override;
	static Bool RunCommand(BaseDocument* doc);
};

Bool RegisterSorter();
