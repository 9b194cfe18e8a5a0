// The cleaner command.
#pragma once

#include "c4d.h"

class cCommandCleaner : public CommandData
{
public:
	Bool Execute(BaseDocument* doc) override;
	static Bool RunCommand(BaseDocument* doc);
};

Bool RegisterCleaner();
