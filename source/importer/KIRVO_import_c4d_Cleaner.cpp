#include "KIRVO_import_c4d_Cleaner.h"

#include <new>

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_CLEANERNAME = 19000;
constexpr Int32 IDS_CLEANERSTATUS = 19001;

} // namespace

Bool cCommandCleaner::Execute(BaseDocument* doc)
{
	return RunCommand(doc);
}

Bool cCommandCleaner::RunCommand(BaseDocument* doc)
{
	// The empty-null cleaner comes with the builders.
	return doc != nullptr;
}

Bool RegisterCleaner()
{
	const String help = GeLoadString(IDS_CLEANERSTATUS);
	if (IsStringEmpty(help))
	{
		ConsolePrintf("Kirvo failed to load str: IDS_CLEANERSTATUS");
		return false;
	}
	const String name = GeLoadString(IDS_CLEANERNAME);
	if (IsStringEmpty(name))
	{
		ConsolePrintf("Kirvo failed to load str: IDS_CLEANERNAME");
		return false;
	}
	cCommandCleaner* command = GeAllocationShouldFail() ? nullptr : new (std::nothrow) cCommandCleaner;
	return RegisterCommandPlugin(ID_CLEANER_COMMAND, name, KIRVO_FLAG_HIDE, AutoBitmap(String("Kirvo_delnull.tif")), help,
								 command);
}
