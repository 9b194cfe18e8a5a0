/*
 * Builds and reads per-version tables of material channels and their parameter rows. The loaders
 * call CreateMatChannelMap for a version, then CreateMatChannel for each channel, then AddMatParam
 * for its rows, keyed by upper-cased code. The tree lookups then find a channel or row by version
 * and code and print a console message on a miss. CopyChannel turns a table channel into the
 * collector's channel with the same rows.
 */
#include "KIRVO_import_XmlChannels.h"

XMLMAP_BEGIN

MatChannelMap* XmlChannelTables::CreateMatChannelMap(const char* version)
{
	return CreateVersionMap(channelMaps, version, "MatChannelMap", true);
}

MatChannel* XmlChannelTables::CreateMatChannel(MatChannelMap* map, Int32 number, const char* code,
											   const Int32* materialType)
{
	if (!map || !code)
		return nullptr;
	// The channel is keyed and named by the upper-cased code, so a later lookup must pass an
	// upper-cased code to hit it.
	const Text key = UpperKey(StringFromUtf8(code));
	bool inserted = false;
	MatChannel* channel = map->FindOrInsert(key, &inserted);
	if (!channel)
		return nullptr;
	// On a duplicate code the first channel keeps its number and material type; the message is
	// printed and that channel is returned, so the caller's rows go into it.
	if (!inserted)
	{
		ConsolePrintf("Error: Duplicated MatChannel: %s\n", code);
		return channel;
	}
	// Without a material type the channel keeps its default of 0.
	if (materialType)
		channel->materialType = *materialType;
	channel->number = number;
	channel->name = key;
	return channel;
}

Bool XmlChannelTables::AddMatParam(MatChannel* channel, const char* name, Int32 c4dId, Int32 type,
								   const Value& defaultValue)
{
	return channel && AddRow(channel->params, name, c4dId, type, defaultValue, "Error: Duplicated MatParam: %s\n",
							 "Fatal: Missing MatParam: %s\n");
}

Bool XmlChannelTables::AddMatParamNoDefault(MatChannel* channel, const char* name, Int32 c4dId, Int32 type)
{
	return AddMatParam(channel, name, c4dId, type, Value());
}

MatChannel* XmlChannelTables::FindTreeChannel(const Text& version, const Text& code)
{
	MatChannelMap* map = FindVersionMap(channelMaps, version, "MatChannelMap");
	MatChannel* channel = map ? map->Find(code) : nullptr;
	if (map && !channel)
		ConsolePrintf("Error: Cannot find MatChannel: %s\n", Utf8(code).c_str());
	return channel;
}

const MatParam* XmlChannelTables::FindTreeParam(const Text& version, const Text& code, const Text& name)
{
	// Each lookup step passes nullptr on through, so a miss at any level ends here with one
	// message that names only the row.
	MatParam* row = FindMatParam(FindMatChannel(channelMaps.Find(version), code), name);
	if (!row)
		ConsolePrintf("Error: Cannot find MatParam: %s\n", Utf8(name).c_str());
	return row;
}

Bool XmlChannelTables::CopyChannel(const Channel& from, KirChannel& to)
{
	to.materialType = from.materialType;
	to.number = from.number;
	to.name = from.name;
	// Same buckets and chain order as the table's rows, so both builds walk a channel alike.
	return to.params.AssignFrom(from.params, [](const MatParam& row, XmlParam& param) {
		param.c4dId = row.c4dId;
		param.type = row.type;
		param.defaultValue = row.defaultValue;
		return true;
	});
}

XMLMAP_END
