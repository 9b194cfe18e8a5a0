// Plug-in entry: ids, start-up chain, banner and plug-in messages.
#pragma once

#include <new>

#include "c4d.h"

// Runs a call of the host into the plug-in: an exception (memory running short where no result can
// say so) answers `failed` instead of leaving the plug-in.
template <class Result, class Call>
Result Guarded(Result failed, Call&& call) noexcept
{
	try
	{
		return call();
	}
	catch (...)
	{
		return failed;
	}
}

// The same for a call that answers nothing: an exception ends the call where it is.
template <class Call>
void Guarded(Call&& call) noexcept
{
	try
	{
		call();
	}
	catch (...)
	{
	}
}

// Registered plug-in ids.
constexpr Int32 ID_KIRVO_TAG = 1027290;
constexpr Int32 ID_NEWNULL_TAG = 1028593;
constexpr Int32 ID_SORT_TAG = 1028663;
constexpr Int32 ID_UPDATE_TAG = 1028680;
constexpr Int32 ID_IMPORT_COMMAND = 1027288;
constexpr Int32 ID_HIDDEN_IMPORT_COMMAND = 1027289;
constexpr Int32 ID_SORTER_COMMAND = 1027293;
constexpr Int32 ID_CLEANER_COMMAND = 1027292;
constexpr Int32 ID_UPDATER_COMMAND = 1028635;
constexpr Int32 ID_SCENE_LOADER = 1027287;
constexpr Int32 ID_MESSAGE_PLUGIN = 1027291;
constexpr Int32 ID_OBJECT_NODE = 1028632;
// The two 16 by 16 type icons cut from "Kirvo_type.tif".
constexpr Int32 ID_ICON_IMPORT = 1033710;
constexpr Int32 ID_ICON_HIDDEN_IMPORT = 1033711;

// World containers.
constexpr Int32 ID_WORLD_LOADER = 1027287;
constexpr Int32 ID_WORLD_PRESETS = 1027288;

// Plug-in messages.
constexpr Int32 MSG_KIRVO_VERSION_QUERY = 0;
constexpr Int32 MSG_KIRVO_INIT_RESOURCES = 1;
constexpr Int32 MSG_KIRVO_BUILD_MENUS = 1001188;
constexpr Int32 MSG_KIRVO_HIDDEN_IMPORT = 1027289;
constexpr Int32 MSG_KIRVO_FREE_LOAD_DOCUMENT = 1054062;

// Answer to plug-in message 0.
constexpr Int32 KIRVO_MESSAGE_VERSION = 10100;

// The plug-in's name and version as the banner shows them.
constexpr const char* KIRVO_PLUGIN_TITLE = "Kirvo importer for Cinema4D v2.60";
constexpr Int32 KIRVO_INITIAL_BUILD_YEAR = 2023;

// Frame line of console blocks (37 "=").
constexpr const char* KIRVO_LINE = "=====================================";

// Registration info flags and fixed icon ids.
constexpr Int32 KIRVO_FLAG_HIDE = 0x20000000;
constexpr Int32 KIRVO_FLAG_NEWNULL_TAG = 0x30000000;
constexpr Int32 KIRVO_FLAG_SMALLNODE = 0x40000000;
constexpr Int32 KIRVO_FLAG_TAG_VISIBLE = 1;
constexpr Int32 KIRVO_FLAG_MESSAGE = 1;

// Full path of an image in the plug-in's "res" folder.
Filename KirvoResourceFile(const char* name);

// A plug-in data object through the host's allocator (nullptr when it fails).
template <typename T>
T* AllocPluginData()
{
	return GeAllocationShouldFail() ? nullptr : new (std::nothrow) T;
}

// Loads a command's help string, then its name string; an empty one prints
// "Kirvo failed to load str: <key>" with its key and gives false.
Bool LoadCommandStrings(Int32 helpId, const char* helpKey, Int32 nameId, const char* nameKey, String& help, String& name);
// Registers a command with the hide flag and an icon from the plug-in's "res" folder; the host owns
// the command (nullptr is refused).
Bool RegisterKirvoCommand(Int32 id, const String& name, const String& help, const char* icon, CommandData* command);

void PrintStartBanner();
