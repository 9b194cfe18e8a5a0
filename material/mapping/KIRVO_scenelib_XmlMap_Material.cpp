// The material build's tables of the map object: the loaders of the built-in table rows, the
// construction of every version from them, and the choice of a version.
#include "KIRVO_scenelib_XmlMap_Material.h"

#include "KIRVO_scenelib_Tables.h"

XMLMAP_BEGIN

using kirvo_material::ChannelRow;
using kirvo_material::DefaultRow;
using kirvo_material::EnumRow;
using kirvo_material::ParamTableRow;
using kirvo_material::RowTable;
using kirvo_material::RowValue;
using kirvo_material::ShaderRow;

namespace {

// A row's value as the registration takes it: degrees become radians here, once.
scenelib::ValueVariant MakeValue(const RowValue& v)
{
	switch (v.kind)
	{
		case RowValue::kInt:
			return scenelib::ValueVariant(static_cast<scenelib::Int32>(v.i));
		case RowValue::kFloat:
			return scenelib::ValueVariant(v.degrees ? DegreesToRadians(v.x) : v.x);
		case RowValue::kVector:
		{
			const scenelib::Vector3 vector((v.degrees & 1) ? DegreesToRadians(v.x) : v.x,
										   (v.degrees & 2) ? DegreesToRadians(v.y) : v.y,
										   (v.degrees & 4) ? DegreesToRadians(v.z) : v.z);
			return scenelib::ValueVariant(vector);
		}
		case RowValue::kText:
			return scenelib::ValueVariant(v.text);
		case RowValue::kNone:
			break;
	}
	return scenelib::ValueVariant();
}

} // namespace

void BuildEnumTable(XmlMap& map, const char* version, const RowTable<EnumRow>& table)
{
	EnumMap* enumMap = map.CreateEnumMap(version);
	if (!enumMap)
		return; // the version has its enum map already, or memory ran short
	EnumValueMap* values = nullptr;
	bool haveCode = false;
	Int32 code = 0;
	table.ForEach([&](const EnumRow& row) {
		if (!haveCode || row.code != code)
		{
			values = map.CreateEnumValueMap(enumMap, static_cast<UInt32>(row.code));
			code = row.code;
			haveCode = true;
		}
		if (!values)
			return;
		if (row.payload)
			map.AddEnumValueData(values, row.name, row.value, scenelib::ValueVariant(row.payload));
		else
			map.AddEnumValue(values, row.name, row.value);
	});
}

namespace {

// Shader and channel tables: a group row makes its group (a kind or a channel), and the parameter
// rows after it go into that group. The rows of a group that was not made, or of a group row of
// the other family, are dropped with it.
template <class Group, class MakeGroup, class AddParam, class AddParamNoDefault>
void BuildParamTable(const RowTable<ParamTableRow>& table, ParamTableRow::Role role, MakeGroup makeGroup,
					 AddParam addParam, AddParamNoDefault addParamNoDefault)
{
	Group* group = nullptr;
	table.ForEach([&](const ParamTableRow& row) {
		if (row.role != ParamTableRow::kParam)
			group = row.role == role ? makeGroup(row) : nullptr;
		else if (group && row.value.kind == RowValue::kNone)
			addParamNoDefault(group, row.name, row.id, row.type);
		else if (group)
			addParam(group, row.name, row.id, row.type, MakeValue(row.value));
	});
}

} // namespace

void BuildShaderTable(XmlMap& map, const char* version, const RowTable<ShaderRow>& table)
{
	const ShaderMaps maps = map.CreateShaderMaps(version);
	BuildParamTable<ShaderMap>(
		table, ParamTableRow::kKind,
		[&](const ShaderRow& row) { return map.AddShaderKind(maps, row.name, row.id, row.parent, row.type); },
		[&](ShaderMap* kind, const char* name, Int32 id, Int32 type, const Value& value) {
			map.AddShaderParam(kind, name, id, type, value);
		},
		[&](ShaderMap* kind, const char* name, Int32 id, Int32 type) { map.AddShaderParamNoDefault(kind, name, id, type); });
}

void BuildChannelTable(XmlMap& map, const char* version, const RowTable<ChannelRow>& table)
{
	MatChannelMap* channels = map.CreateMatChannelMap(version);
	BuildParamTable<MatChannel>(
		table, ParamTableRow::kChannel,
		[&](const ChannelRow& row) {
			return channels ? map.CreateMatChannel(channels, row.id, row.name, row.hasType ? &row.type : nullptr) : nullptr;
		},
		[&](MatChannel* channel, const char* name, Int32 id, Int32 type, const Value& value) {
			map.AddMatParam(channel, name, id, type, value);
		},
		[&](MatChannel* channel, const char* name, Int32 id, Int32 type) { map.AddMatParamNoDefault(channel, name, id, type); });
}

void BuildDefaultTable(XmlMap& map, const char* version, const RowTable<DefaultRow>& table)
{
	DefaultMap* shaderSets = map.CreateShaderDefaultMap(version);
	bool channelSets = false;
	table.ForEach([&](const DefaultRow& row) { channelSets = channelSets || row.role == DefaultRow::kChannelSet; });
	DefaultMap* channelSetMap = channelSets ? map.CreateChannelDefaultMap(version) : nullptr;
	DefaultValues* set = nullptr;
	bool channelSet = false;
	const kirvo_material::DefaultFamily* family = nullptr;
	std::size_t next = 0; // the family's parameter that the next bare value sets
	table.ForEach([&](const DefaultRow& row) {
		switch (row.role)
		{
			case DefaultRow::kShaderSet:
				set = shaderSets ? map.CreateShaderDefaultValues(shaderSets, row.name, row.rootId) : nullptr;
				channelSet = false;
				family = row.family;
				next = 0;
				return;
			case DefaultRow::kChannelSet:
				set = channelSetMap ? map.CreateChannelDefaultValues(channelSetMap, row.name, row.channel) : nullptr;
				channelSet = true;
				family = row.family;
				next = 0;
				return;
			case DefaultRow::kValue:
				break;
		}
		const char* name = row.name;
		if (!name)
		{
			// A bare value sets the family's next parameter; one past them has no name to go under.
			name = family && next < family->count ? family->params[next] : nullptr;
			++next;
		}
		// The values of a set that was not made have nowhere to go.
		if (!set || !name)
			return;
		if (channelSet)
			map.AddChannelDefaultParam(set, name, MakeValue(row.value));
		else
			map.AddShaderDefaultParam(set, name, MakeValue(row.value));
	});
}

// The material build's tables: every built-in version in build order, each with its enum,
// channel, shader and default table, then the version in the version list.
void XmlMap::BuildTables()
{
	for (std::size_t i = 0; i < kirvo_material::kBuiltInVersionCount; ++i)
	{
		const kirvo_material::VersionTables& v = kirvo_material::kBuiltInVersions[i];
		if (v.enums)
			BuildEnumTable(*this, v.name, *v.enums);
		if (v.channels)
			BuildChannelTable(*this, v.name, *v.channels);
		if (v.shaders)
			BuildShaderTable(*this, v.name, *v.shaders);
		if (v.defaults)
			BuildDefaultTable(*this, v.name, *v.defaults);
		if (XmlVersion* version = versions.AppendNew())
			*version = XmlVersion(NameOrAll(v.name));
	}
}

const XmlVersion* SelectVersion(const PtrArray<XmlVersion>& versions, Int32 main, Int32 sub, Bool* exact)
{
	auto below = [](const XmlVersion& a, Int32 m, Int32 s) { return a.main < m || (a.main == m && a.sub < s); };
	const XmlVersion* above = nullptr;
	const XmlVersion* highest = nullptr;
	if (exact)
		*exact = false;
	for (int i = 0; i < versions.count; ++i)
	{
		const XmlVersion& v = *versions.items[i];
		if (v.main == main && v.sub == sub)
		{
			if (exact)
				*exact = true;
			return &v;
		}
		if (!highest || below(*highest, v.main, v.sub))
			highest = &v;
		if (!below(v, main, sub) && (!above || below(v, above->main, above->sub)))
			above = &v;
	}
	return above ? above : highest;
}

XMLMAP_END
