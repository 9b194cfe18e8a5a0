#include "KIRVO_import_c4d_Updater.h"

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_Util.h"

namespace {

constexpr Int32 IDS_UPDATERNAME = 21000;
constexpr Int32 IDS_UPDATERSTATUS = 21001;
constexpr Int32 IDS_UPDATE_FAILED = 21002;
constexpr Int32 IDS_UPDATE_CURRENT = 21003;

} // namespace

UpdateInfo::UpdateInfo() = default;

UpdateInfo::~UpdateInfo() = default;

Int32 CheckNetworkVersion(UpdateInfo&)
{
	return UPDATE_CHECK_FAILED;
}

Bool RunUpdateCheck(UpdateInfo& info)
{
	GeShowMouse(MOUSE_BUSY);
	const Int32 code = CheckNetworkVersion(info);
	GeShowMouse(MOUSE_NORMAL);
	switch (code)
	{
		case UPDATE_CHECK_FAILED:
			ShowErrorBox(GeLoadString(IDS_UPDATE_FAILED));
			return true;
		case UPDATE_CHECK_NEWEST:
		case UPDATE_CHECK_NEWER:
			ShowInfoBox(GeLoadString(IDS_UPDATE_CURRENT));
			return true;
		default:
			// The update dialog comes with the dialogs.
			return false;
	}
}

Bool cCommandUpdater::Execute(BaseDocument*)
{
	return Guarded(false, [] {
		StopAllThreads();
		UpdateInfo info;
		return RunUpdateCheck(info);
	});
}

Bool RegisterUpdaterCommand()
{
	String help;
	String name;
	if (!LoadCommandStrings(IDS_UPDATERSTATUS, "IDS_UPDATERSTATUS", IDS_UPDATERNAME, "IDS_UPDATERNAME", help, name))
		return false;
	cCommandUpdater* command = AllocPluginData<cCommandUpdater>();
	// Without a command the icon is not loaded either.
	if (!command)
		return false;
	return RegisterKirvoCommand(ID_UPDATER_COMMAND, name, help, "Kirvo_update.tif", command);
}
