// Plug-in entry: start-up chain, registration helpers, banner and plug-in messages.
#pragma once

#include <new>

#include "c4d.h"
#include "KIRVO_import_c4d_Ids.h"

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
