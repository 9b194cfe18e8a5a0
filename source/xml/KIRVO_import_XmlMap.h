// The map object of the parameter-mapping layer: for every exporter parameter name the Cinema 4D
// parameter id, the value-type code and the default, the enum names a parameter accepts, the
// shader kinds a parameter can link to and named sets of default values, each under a version
// name. Nothing here reads or writes XML, whatever the names say.
//
// Every map is a HashMap (mirc4d_Map.h), so every walk has a fixed order. Every key is upper-cased
// by the layer's own rule (UpperKey) before it is stored; a map created without a version name is
// keyed "ALL".
//
// Creating operations (for the table builders). Names are UTF-8; a version of nullptr is "ALL".
// Each failure is one console line, and the builder goes on with its next row:
//   CreateEnumMap(version)                        duplicate: "Error: Duplicated EnumMap: %s", nullptr
//   CreateEnumValueMap(enumMap, code)             duplicate: "Error: Duplicated EnumValueMap: %d", the existing map
//   AddEnumValue(valueMap, name, value)           duplicate: "Error: Duplicated EnumValue: %s", false, the first kept;
//   AddEnumValueData(valueMap, name, value, data)   a name with a blank is stored a second time without white space
//   CreateShaderMaps(version)                     duplicate: "Error: Duplicated ShaderMap: %s" for each half that
//                                                   exists, that half nullptr
//   AddShaderKind(maps, name, id, parentId, type) name listed: "Error: Duplicated ShaderMapInt: %s", nullptr;
//                                                   an id listed already points to the new kind afterwards
//   AddShaderParam(kind, name, c4dId, type, default)  duplicate: "Error: Duplicated ShaderParam: %s", false
//   AddShaderParamNoDefault(kind, name, c4dId, type)  the same with an empty default
//   CreateShaderDefaultMap(version)               duplicate: "Error: Duplicated DefaultMap: %s", nullptr
//   CreateChannelDefaultMap(version)              the same for channel default sets
//   CreateShaderDefaultValues(map, name, shaderId)  duplicate: "Error: Duplicated DefaultValues: %s", the existing
//                                                   set; its root is the kind of that id in the map's version
//   CreateChannelDefaultValues(map, name, code)   the same; a set never exists without its channel, whose
//                                                   code is matched as given
//   AddShaderDefaultParam(set, name, value)       id and type from the set's root kind
//   AddChannelDefaultParam(set, name, value)      id and type from the set's channel
// The channel side (XmlChannelTables, one per build) adds the operations of its channel classes.
// Text defaults are stored upper-cased; defaults of type 4 and 11 are multiplied by the length
// scale. A "%s" in a message is the name as the caller passed it.
//
// Lookups (they change nothing):
//   FindChannelEnum(version, code, name)          name upper-cased here
//   FindShaderKind(version, name)                 name upper-cased here
//   FindShaderKindById(version, id)
//   FindShaderParam(kind, name), FindParentShaderParam(kind, name)   name upper-cased here; silent
//   FindShaderDefault(version, name)              name upper-cased here
//   FindChannelDefault(version, name)             name used as given
// Version names are used as given. Missing things are reported on the console as listed beside
// each lookup below.
#pragma once

#include "KIRVO_import_XmlChannels.h"

XMLMAP_BEGIN

// One named set of default values: for a shader kind (root) or for a channel.
struct DefaultValues
{
	Text name;
	Channel* channel = nullptr;
	Int32 shaderId = 0;
	// In insertion order.
	PtrArray<DefaultParam> params;
	ShaderMap* root = nullptr;
};

// The default sets of one version.
struct DefaultMap
{
	Text key;
	HashMap<Text, DefaultValues> sets;
};

class XmlMap : public XmlChannelTables
{
public:
	// Builds this build's tables for the length scale (the plug-in: the light tables, with the
	// "Xml Mapper" banner); with buildTables false the map starts empty.
	explicit XmlMap(Float64 lengthScale, Bool buildTables = true);
	~XmlMap();
	XmlMap(const XmlMap&) = delete;
	XmlMap& operator=(const XmlMap&) = delete;

	EnumMap* CreateEnumMap(const char* version);
	EnumValueMap* CreateEnumValueMap(EnumMap* enumMap, UInt32 code);
	Bool AddEnumValue(EnumValueMap* valueMap, const char* name, Int32 value);
	Bool AddEnumValueData(EnumValueMap* valueMap, const char* name, Int32 value, const Value& data);

	ShaderMaps CreateShaderMaps(const char* version);
	ShaderMap* AddShaderKind(const ShaderMaps& maps, const char* name, Int32 id, Int32 parentId, Int32 shaderType);
	Bool AddShaderParam(ShaderMap* kind, const char* name, Int32 c4dId, Int32 type, const Value& defaultValue);
	Bool AddShaderParamNoDefault(ShaderMap* kind, const char* name, Int32 c4dId, Int32 type);

	DefaultMap* CreateShaderDefaultMap(const char* version);
	DefaultMap* CreateChannelDefaultMap(const char* version);
	DefaultValues* CreateShaderDefaultValues(DefaultMap* defaultMap, const char* name, Int32 shaderId);
	DefaultValues* CreateChannelDefaultValues(DefaultMap* defaultMap, const char* name, const char* channelCode);
	Bool AddShaderDefaultParam(DefaultValues* set, const char* name, const Value& value);
	Bool AddChannelDefaultParam(DefaultValues* set, const char* name, const Value& value);

	// "Fatal: Missing EnumMap: %s" (version) or "Error: Cannot find Channel Enum: %d %s" (code, name).
	EnumValue* FindChannelEnum(const Text& version, UInt32 code, const Text& name);
	// "Fatal: Missing ShaderMapStr: %s" or "Error: Cannot find Shader ID: %s".
	ShaderMap* FindShaderKind(const Text& version, const Text& name);
	// "Fatal: Missing ShaderMapInt: %s" or "Error: Cannot find Shader ID: %d".
	ShaderMap* FindShaderKindById(const Text& version, UInt32 id);
	static XmlParam* FindShaderParam(ShaderMap* kind, const Text& name);
	static XmlParam* FindParentShaderParam(ShaderMap* kind, const Text& name);
	// "Fatal: Missing DefaultMap: %s" or "Error: Cannot find Default: %s".
	DefaultValues* FindShaderDefault(const Text& version, const Text& name);
	DefaultValues* FindChannelDefault(const Text& version, const Text& name);

	// Version name to its maps.
	HashMap<Text, EnumMap> enumMaps;
	HashMap<Text, ShaderMapInt> shaderMapsInt;
	HashMap<Text, ShaderMapStr> shaderMapsStr;
	HashMap<Text, DefaultMap> shaderDefaultMaps;
	HashMap<Text, DefaultMap> channelDefaultMaps;
	PtrArray<XmlVersion> versions;

private:
	// This build's tables (defined beside them).
	void BuildTables();
	DefaultMap* CreateDefaultMap(HashMap<Text, DefaultMap>& maps, const char* version);
	DefaultValues* CreateDefaultValues(DefaultMap* defaultMap, const char* name, const char* channelCode, Int32 shaderId);
	// key: the name upper-cased; name as the caller gave it.
	Bool AppendDefaultParam(DefaultValues* set, const Text& key, const char* name, Int32 c4dId, Int32 type,
							const Value& value);
	DefaultValues* FindDefault(HashMap<Text, DefaultMap>& maps, const Text& version, const Text& key, const Text& name);

	// Owner of every shader kind that the two shader maps point to.
	PtrArray<ShaderMap> shaderKinds;
};

XMLMAP_END
