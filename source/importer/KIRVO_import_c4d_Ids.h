// Plug-in ids, world containers, the console's frame line and the guard around the host's calls
// into the plug-in: what the builders, tools and dialogs share with the plug-in's entry.
#pragma once

#include "ge_sys.h"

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

// Frame line of console blocks (37 "=").
constexpr const char* KIRVO_LINE = "=====================================";
