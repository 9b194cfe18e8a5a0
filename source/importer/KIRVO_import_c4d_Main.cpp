/*
 * Registers the plug-in's parts one after another in a fixed order, then prints a start banner to
 * the console. A failed step stops start-up and prints that step's name. The helper functions
 * build paths into the "res" folder, load a command's help and name strings, and register a
 * command with the hide flag and an icon. The plug-in message handler answers version queries and
 * passes other known message ids to resource set-up, menu building and the import routines.
 */
#include "KIRVO_import_c4d_Main.h"

#include "KIRVO_import_c4d_Cleaner.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Direct.h"
#include "KIRVO_import_c4d_Menus.h"
#include "KIRVO_import_c4d_Message.h"
#include "KIRVO_import_c4d_ObjNode.h"
#include "KIRVO_import_c4d_Sort.h"
#include "KIRVO_import_c4d_Tag_Kirvo.h"
#include "KIRVO_import_c4d_Tag_NoSort.h"
#include "KIRVO_import_c4d_Tag_NoUpdate.h"
#include "KIRVO_import_c4d_Tag_Null.h"
#include "KIRVO_import_c4d_Updater.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

#ifndef KIRVO_MAKER_URL
#define KIRVO_MAKER_URL "https://www.kirvo.example"
#endif

namespace {

// One link in the start-up chain: the registration it calls, and the name printed if that call
// gives false.
struct StartStep
{
	Bool (*registration)();
	const char* name;
};

// The start-up chain, in its fixed order.
const StartStep kStartSteps[] = {
	{RegisterKirvoTag, "KirvoTag"},
	{RegisterNewNullTag, "NewNullTag"},
	{RegisterSortTag, "SortTag"},
	{RegisterUpdateTag, "UpdateTag"},
	{RegisterImportCommands, "LoaderCommand"},
	{RegisterSorter, "Sorter"},
	{RegisterCleaner, "Cleaner"},
	{RegisterUpdaterCommand, "Updater"},
	{RegisterLoaderDirect, "LoaderDirect"},
	{RegisterReceiveMessage, "ReceiveMessage"},
	{RegisterObjNode, "ObjNode"},
};

} // namespace

Filename KirvoResourceFile(const char* name)
{
	// The result is the plug-in's path, then "res", then the given name.
	return GeGetPluginPath() + Filename("res") + Filename(name);
}

// If the help string is empty, the name string is never loaded and `name` keeps its old value.
Bool LoadCommandStrings(Int32 helpId, const char* helpKey, Int32 nameId, const char* nameKey, String& help, String& name)
{
	help = GeLoadString(helpId);
	if (IsStringEmpty(help))
	{
		ConsolePrintf("Kirvo failed to load str: %s", helpKey);
		return false;
	}
	name = GeLoadString(nameId);
	if (IsStringEmpty(name))
	{
		ConsolePrintf("Kirvo failed to load str: %s", nameKey);
		return false;
	}
	return true;
}

Bool RegisterKirvoCommand(Int32 id, const String& name, const String& help, const char* icon, CommandData* command)
{
	return RegisterCommandPlugin(id, name, KIRVO_FLAG_HIDE, AutoBitmap(String(icon)), help, command);
}

void PrintStartBanner()
{
	ConsolePrintf("! %s", KIRVO_LINE);
	ConsolePrintf("! %s", KIRVO_PLUGIN_TITLE);
	ConsolePrintf("!");
	ConsolePrintf("! Initial build %d by %s", KIRVO_INITIAL_BUILD_YEAR, KIRVO_MAKER_URL);
	ConsolePrintf("! %s", KIRVO_LINE);
}

Bool OnPluginStart()
{
	// Steps run in array order, and the first failure returns at once. Later steps stay
	// unregistered and the banner never prints.
	for (const StartStep& step : kStartSteps)
	{
		if (!step.registration())
		{
			ConsolePrintf("Kirvo failed to register '%s'", step.name);
			return false;
		}
	}
	PrintStartBanner();
	return true;
}

void OnPluginEnd()
{
}

Bool OnPluginMessage(Int32 id, void* data)
{
	switch (id)
	{
		case MSG_KIRVO_VERSION_QUERY:
			// The version is written only when a destination is given, and the message gives true
			// either way.
			if (data)
				*static_cast<Int32*>(data) = KIRVO_MESSAGE_VERSION;
			return true;
		case MSG_KIRVO_INIT_RESOURCES:
			return g_resource.Init();
		case MSG_KIRVO_BUILD_MENUS:
			BuildMenus();
			return true;
		case MSG_KIRVO_HIDDEN_IMPORT:
			return RunHiddenImportOnLoadedDocument();
		case MSG_KIRVO_FREE_LOAD_DOCUMENT:
			return FreeLoadDocument();
		// Any unknown id gives false, so the host sees the message as unhandled.
		default:
			return false;
	}
}
