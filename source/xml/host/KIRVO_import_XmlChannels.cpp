/*
 * Builds and searches per-version tables of light channels, keyed by upper-cased code, each
 * holding its parameter rows. The light tables create a version's map first, then add channels to
 * it and parameters to each channel. Lookups go from version to channel code to parameter name,
 * print an error when a level is not found, and answer nullptr.
 */
#include "KIRVO_import_XmlChannels.h"

XMLMAP_BEGIN

LightChannelMap* XmlChannelTables::CreateLightChannelMap(const char* version)
{
	return CreateVersionMap(channelMaps, version, "LightChannelMap", true);
}

LightChannel* XmlChannelTables::AddLightChannel(LightChannelMap* map, const char* code)
{
	if (!map || !code)
		return nullptr;
	const Text key = UpperKey(StringFromUtf8(code));
	bool inserted = false;
	LightChannel* channel = map->FindOrInsert(key, &inserted);
	if (!channel)
		return nullptr;
	// A duplicate code is reported, but its existing channel is still returned, so later
	// parameters join it. The name is set only on first insertion.
	if (!inserted)
		ConsolePrintf("Error: Duplicated LightChannel: %s\n", code);
	else
		channel->name = key;
	return channel;
}

Bool XmlChannelTables::AddLightParam(LightChannel* channel, const char* name, Int32 c4dId, Int32 type,
									 const Value& defaultValue)
{
	// A null channel answers false at once. Otherwise the duplicate and missing messages go to
	// AddRow, and its answer is returned.
	return channel && AddRow(channel->params, name, c4dId, type, defaultValue, "Error: Duplicated LightParam: %s\n",
							 "Fatal: Missing LightParam: %s\n");
}

LightChannel* XmlChannelTables::FindLightChannel(const Text& version, const Text& code)
{
	LightChannelMap* map = FindVersionMap(channelMaps, version, "LightChannelMap");
	LightChannel* channel = map ? map->Find(code) : nullptr;
	if (map && !channel)
		ConsolePrintf("Error: Cannot find LightChannel: %s\n", Utf8(code).c_str());
	return channel;
}

XmlParam* XmlChannelTables::FindLightParam(const Text& version, const Text& code, const Text& name)
{
	// Reads channelMaps directly rather than through FindVersionMap, so a missing version prints
	// its own fatal line, with no version name in it.
	LightChannelMap* map = channelMaps.Find(version);
	if (!map)
	{
		ConsolePrintf("Fatal: Missing LightChannelMap:\n");
		return nullptr;
	}
	LightChannel* channel = map->Find(code);
	if (!channel)
	{
		ConsolePrintf("Error: Cannot find LightChannel: %s\n", Utf8(code).c_str());
		return nullptr;
	}
	XmlParam* param = channel->params.Find(name);
	if (!param)
		ConsolePrintf("Error: Cannot find LightParam: %s\n", Utf8(name).c_str());
	return param;
}

Bool XmlChannelTables::CopyChannel(const Channel& from, KirChannel& to)
{
	// The name is copied before the parameters, so it stays copied even when Assign fails and
	// false is returned.
	to.name = from.name;
	return to.params.Assign(from.params);
}

XMLMAP_END
