#include "KIRVO_import_c4d_Sort.h"

#include <new>

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_SORTERNAME = 18000;
constexpr Int32 IDS_SORTERSTATUS = 18001;

} // namespace

Bool cCommandSorter::Execute(BaseDocument* doc)
{
	return RunCommand(doc);
}

Bool cCommandSorter::RunCommand(BaseDocument* doc)
{
	// The hierarchy sorter comes with the builders.
	return doc != nullptr;
}

Bool RegisterSorter()
{
	const String help = GeLoadString(IDS_SORTERSTATUS);
	if (IsStringEmpty(help))
	{
		ConsolePrintf("Kirvo failed to load str: IDS_SORTERSTATUS");
		return false;
	}
	const String name = GeLoadString(IDS_SORTERNAME);
	if (IsStringEmpty(name))
	{
		ConsolePrintf("Kirvo failed to load str: IDS_SORTERNAME");
		return false;
	}
	cCommandSorter* command = GeAllocationShouldFail() ? nullptr : new (std::nothrow) cCommandSorter;
	return RegisterCommandPlugin(ID_SORTER_COMMAND, name, KIRVO_FLAG_HIDE, AutoBitmap(String("Kirvo_sort.tif")), help,
								 command);
}
