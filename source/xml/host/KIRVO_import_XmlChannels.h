// The plug-in's channel side of the mapping layer: the light channels with their parameters, as
// the light tables fill them and the collector reads them.
#pragma once

#include "KIRVO_import_XmlEntries.h"

XMLMAP_BEGIN

struct LightChannel
{
	Text name;
	ParamMap params;
};
// Upper-cased channel code to its channel.
using LightChannelMap = HashMap<Text, LightChannel>;

// The names under which the shared code reaches this build's channels.
using Channel = LightChannel;

// A channel of the collector's tree: every parameter of the channel with its value.
struct KirChannel
{
	Text name;
	ParamMap params;
};

class XmlChannelTables : public XmlMapCore
{
public:
	explicit XmlChannelTables(Float64 scale) : XmlMapCore(scale) {}

	// The channel map of a version (UTF-8 name, nullptr: "ALL"); a duplicate gives the existing map.
	LightChannelMap* CreateLightChannelMap(const char* version);
	// A channel of a map by its code; a duplicate gives the existing channel.
	LightChannel* AddLightChannel(LightChannelMap* map, const char* code);
	// A parameter of a channel; a duplicate keeps the first entry and answers false.
	Bool AddLightParam(LightChannel* channel, const char* name, Int32 c4dId, Int32 type, const Value& defaultValue);

	// Lookups; the code and the name are used as given (callers pass upper-cased keys).
	LightChannel* FindLightChannel(const Text& version, const Text& code);
	XmlParam* FindLightParam(const Text& version, const Text& code, const Text& name);

	// What the shared code asks of a build's channels: the channel of a code (also for channel
	// default sets), one of its parameters, and a collected copy of a channel.
	Channel* FindTreeChannel(const Text& version, const Text& code) { return FindLightChannel(version, code); }
	const XmlParam* FindTreeParam(const Text& version, const Text& code, const Text& name)
	{
		return FindLightParam(version, code, name);
	}
	static Bool CopyChannel(const Channel& from, KirChannel& to);

	// Version name to its channel map.
	HashMap<Text, LightChannelMap> channelMaps;
};

XMLMAP_END
