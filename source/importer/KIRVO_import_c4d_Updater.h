// The update check and its command.
#pragma once

#include "c4d.h"

// State of one update check.
struct UpdateInfo
{
	UpdateInfo();
	~UpdateInfo();

	String name;
	String version;
	String date;
	String download;
};

// Outcome codes of the version check.
enum : Int32
{
	UPDATE_CHECK_FAILED = 0,
	UPDATE_CHECK_NEWEST = 1,
	UPDATE_CHECK_OLDER = 2,
	UPDATE_CHECK_NEWER = 3,
};

// Reads the version file and compares it with this version. No download yet: always a failed check.
Int32 CheckNetworkVersion(UpdateInfo& info);
// Runs the check and shows its outcome.
Bool RunUpdateCheck(UpdateInfo& info);

class cCommandUpdater : public CommandData
{
public:
	Bool Execute(BaseDocument* doc) override;
};

Bool RegisterUpdaterCommand();
