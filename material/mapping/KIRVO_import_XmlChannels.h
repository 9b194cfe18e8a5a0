// The material library's channel side of the mapping layer: the material channels of each scheme
// version with their rows, as the channel tables fill them and the collector reads them.
#pragma once

#include "KIRVO_import_XmlEntries.h"

XMLMAP_BEGIN

// One row of a material channel.
struct MatParam
{
	Int32 c4dId = 0;
	Int32 type = 0;
	Value defaultValue;
};

struct MatChannel
{
	// The Cinema 4D material type the channel makes (only the grass channel has one), else 0.
	Int32 materialType = 0;
	Int32 number = 0;
	Text name;
	HashMap<Text, MatParam> params;
};
// Upper-cased channel code to its channel.
using MatChannelMap = HashMap<Text, MatChannel>;

// The names under which the shared code reaches this build's channels.
using Channel = MatChannel;

// A channel of the collector's tree: every row of the channel with its value.
struct KirChannel
{
	Int32 materialType = 0;
	Int32 number = 0;
	Text name;
	ParamMap params;
};

class XmlChannelTables : public XmlMapCore
{
public:
	explicit XmlChannelTables(Float64 scale) : XmlMapCore(scale) {}

	// The channel map of a version (UTF-8 name, nullptr: "ALL"); a duplicate gives the existing map.
	MatChannelMap* CreateMatChannelMap(const char* version);
	// A channel by its code; a duplicate gives the existing channel unchanged.
	MatChannel* CreateMatChannel(MatChannelMap* map, Int32 number, const char* code, const Int32* materialType);
	// A row; a duplicate keeps the first row and answers false.
	Bool AddMatParam(MatChannel* channel, const char* name, Int32 c4dId, Int32 type, const Value& defaultValue);
	Bool AddMatParamNoDefault(MatChannel* channel, const char* name, Int32 c4dId, Int32 type);

	// Lookups, silent; keys used as given.
	MatChannelMap* FindMatChannelMap(const Text& version) { return channelMaps.Find(version); }
	static MatChannel* FindMatChannel(MatChannelMap* map, const Text& code) { return map ? map->Find(code) : nullptr; }
	static MatParam* FindMatParam(MatChannel* channel, const Text& name)
	{
		return channel ? channel->params.Find(name) : nullptr;
	}

	// What the shared code asks of a build's channels, with their messages.
	Channel* FindTreeChannel(const Text& version, const Text& code);
	const MatParam* FindTreeParam(const Text& version, const Text& code, const Text& name);
	static Bool CopyChannel(const Channel& from, KirChannel& to);

	// Version name to its channel map.
	HashMap<Text, MatChannelMap> channelMaps;
};

XMLMAP_END
