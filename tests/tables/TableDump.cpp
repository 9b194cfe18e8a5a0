/*
 * Turns an XmlMap's tables into text lines made for sorting and diffing. DumpTables walks the
 * map's version list. For each version it writes a head line and per-row lines for enums,
 * channels, shaders by name and defaults, plus one line per shader-by-id entry. Each line repeats
 * its full head, so after sorting every line still tells where it came from. Values go through
 * DumpValue, and default sets carry a number that NumberSets derives from the default rows of the
 * given VersionTables.
 */
#include "TableDump.h"

#include <charconv>
#include <cstdio>
#include <map>

XMLMAP_BEGIN

namespace {

std::string Quoted(const Text& text)
{
	std::string out = "\"";
	for (char c : Utf8(text))
	{
		// Only '"' and '\\' are escaped, so a quote inside a name cannot end the field early; e.g.
		// A"B becomes "A\"B".
		if (c == '"' || c == '\\')
			out += '\\';
		out += c;
	}
	return out + "\"";
}

// Shortest text that reads back as the same double, without an exponent.
std::string Real(Float64 x)
{
	char buffer[512];
	// Fixed format with no precision gives the shortest digits that read back exactly, e.g. 20.0
	// prints "20" and 0.04 prints "0.04". Even the largest double's 309 integer digits fit in the
	// buffer.
	const auto result = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::fixed);
	return std::string(buffer, result.ptr);
}

std::string Pos(int index)
{
	char buffer[16];
	// Zero padding to two digits keeps positions 0 to 99 in order under a plain text sort; e.g. 3
	// becomes "03", which sorts before "10".
	std::snprintf(buffer, sizeof(buffer), "%02d", index);
	return buffer;
}

// Number of every set, by map and upper-cased name, in the order the rows create the sets; a name
// met again (in any case) keeps its first number.
struct SetNumbers
{
	std::map<std::string, int> shader;
	std::map<std::string, int> channel;
};

SetNumbers NumberSets(const kirvo_material::VersionTables* tables, std::size_t count, const std::string& version)
{
	SetNumbers numbers;
	for (std::size_t i = 0; i < count; ++i)
	{
		// Only tables whose name equals the version and that have defaults are counted.
		if (tables[i].name != version || !tables[i].defaults)
			continue;
		tables[i].defaults->ForEach([&](const kirvo_material::DefaultRow& row) {
			if (row.role == kirvo_material::DefaultRow::kValue)
				return;
			auto& in = row.role == kirvo_material::DefaultRow::kShaderSet ? numbers.shader : numbers.channel;
			// Each set row tries to take the count of its map plus one. emplace keeps an existing
			// key, so a repeated name keeps its first number and the next new name still counts
			// on; e.g. sets A, B, a, C give A 1, B 2, C 3.
			const int next = static_cast<int>(in.size()) + 1;
			in.emplace(Utf8(UpperKey(NameOrAll(row.name))), next);
		});
	}
	return numbers;
}

} // namespace

std::string DumpValue(const Value& value)
{
	switch (ValueKind(value))
	{
		case VALUE_NONE:
			return "none";
		case VALUE_INT:
			return "I:" + std::to_string(IntOfValue(value));
		case VALUE_REAL:
			return "F:" + Real(RealOfValue(value));
		case VALUE_VECTOR:
		{
			Float64 v[3];
			VectorOfValue(value, v);
			return "V:(" + Real(v[0]) + "," + Real(v[1]) + "," + Real(v[2]) + ")";
		}
		case VALUE_TEXT:
			return "S:" + Quoted(TextOfValue(value));
		default:
			// Unknown kinds print as kind<number> rather than as none, so they still show in a
			// diff.
			return "kind" + std::to_string(ValueKind(value));
	}
}

std::vector<std::string> DumpTables(XmlMap& map)
{
	// Default sets are numbered by the built-in version tables.
	return DumpTables(map, kirvo_material::kBuiltInVersions, kirvo_material::kBuiltInVersionCount);
}

std::vector<std::string> DumpTables(XmlMap& map, const kirvo_material::VersionTables* tables, std::size_t tableCount)
{
	std::vector<std::string> lines;
	for (int i = 0; i < map.versions.count; ++i)
	{
		const Text& version = map.versions.items[i]->name;
		const std::string v = Utf8(version);

		if (const EnumMap* enums = map.enumMaps.Find(version))
		{
			for (const auto& code : *enums)
			{
				// The head repeats the version and the code on every line, so each key line still
				// sorts under its code.
				const std::string head = "enum " + v + " code=" + std::to_string(code.key);
				lines.push_back(head + " keys=" + std::to_string(code.value.Count()));
				for (const auto& entry : code.value)
				{
					const Value& data = entry.value.data;
					lines.push_back(head + " key=" + Quoted(entry.key) + " value=" + std::to_string(entry.value.value) +
									" payload=" + DumpValue(data));
				}
			}
		}

		if (const MatChannelMap* channels = map.channelMaps.Find(version))
		{
			for (const auto& node : *channels)
			{
				const MatChannel& channel = node.value;
				const std::string head = "channel " + v + " chan=" + Quoted(node.key);
				lines.push_back(head + " number=" + std::to_string(channel.number) + " mattype=" +
								std::to_string(channel.materialType) + " rows=" + std::to_string(channel.params.Count()));
				for (const auto& param : channel.params)
				{
					lines.push_back(head + " param=" + Quoted(param.key) + " c4d=" + std::to_string(param.value.c4dId) +
									" vt=" + std::to_string(param.value.type) + " default=" + DumpValue(param.value.defaultValue));
				}
			}
		}

		if (const ShaderMapStr* byName = map.shaderMapsStr.Find(version))
		{
			for (const auto& node : *byName)
			{
				const ShaderMap& kind = *node.value;
				const std::string head = "shader " + v + " kind=" + Quoted(node.key);
				lines.push_back(head + " id=" + std::to_string(kind.id) + " parent=" + std::to_string(kind.parentId) +
								" type=" + std::to_string(kind.shaderType) + " params=" + std::to_string(kind.params.Count()));
				for (const auto& param : kind.params)
				{
					lines.push_back(head + " param=" + Quoted(param.key) + " c4d=" + std::to_string(param.value.c4dId) +
									" vt=" + std::to_string(param.value.type) + " default=" + DumpValue(param.value.defaultValue));
				}
			}
		}
		if (const ShaderMapInt* byId = map.shaderMapsInt.Find(version))
		{
			for (const auto& node : *byId)
				lines.push_back("shader " + v + " byid=" + std::to_string(node.key) + " kind=" + Quoted(node.value->name));
		}

		// Numbers come from the tables, not from the map, so a set that the tables' rows do not
		// name prints no=0.
		const SetNumbers numbers = NumberSets(tables, tableCount, v);
		const struct
		{
			const char* name;
			HashMap<Text, DefaultMap>* maps;
			const std::map<std::string, int>* numbers;
		} defaultGroups[] = {{"shader", &map.shaderDefaultMaps, &numbers.shader},
							 {"channel", &map.channelDefaultMaps, &numbers.channel}};
		for (const auto& group : defaultGroups)
		{
			const DefaultMap* sets = group.maps->Find(version);
			if (!sets)
				continue;
			for (const auto& node : sets->sets)
			{
				const DefaultValues& set = node.value;
				const std::string head = "default " + v + " map=" + group.name + " set=" + Quoted(node.key);
				// A set tied to a channel shows the channel's quoted name as its root, and
				// otherwise its shader id.
				const std::string root = set.channel ? Quoted(set.channel->name) : std::to_string(set.shaderId);
				// The set's key is looked up as stored, so it finds its number only when stored in
				// the upper-cased form that NumberSets uses.
				const auto number = group.numbers->find(Utf8(node.key));
				const int no = number == group.numbers->end() ? 0 : number->second;
				lines.push_back(head + " no=" + std::to_string(no) + " root=" + root + " params=" + std::to_string(set.params.count));
				// Params keep their stored order; Pos gives each a two-digit place, so sorting
				// does not reorder them.
				for (int p = 0; p < set.params.count; ++p)
				{
					const DefaultParam& param = *set.params.items[p];
					lines.push_back(head + " pos=" + Pos(p) + " param=" + Quoted(param.name) + " c4d=" + std::to_string(param.c4dId) +
									" vt=" + std::to_string(param.type) + " value=" + DumpValue(param.value));
				}
			}
		}
	}
	return lines;
}

XMLMAP_END
