// One build's map walks: compiled once on the plug-in's headers and once on the library's.
#include "walk.h"

#include "KIRVO_import_XmlMap.h"

#if defined(WALK_LIBRARY_BUILD)
// Prefixes each function with Library or Plugin, so this one body defines both sets declared in
// walk.h; the namespace line picks which build's types it compiles against.
#define BUILD_NAME(name) Library##name
using namespace kirvo::library;
#else
#define BUILD_NAME(name) Plugin##name
using namespace kirvo::plugin;
#endif

namespace {

// A channel of the build's tables.
auto* MakeChannel(XmlMap& map)
{
#if defined(WALK_LIBRARY_BUILD)
	return map.CreateMatChannel(map.CreateMatChannelMap(nullptr), 1, "CHCOL", nullptr);
#else
	return map.AddLightChannel(map.CreateLightChannelMap(nullptr), "GEN");
#endif
}

} // namespace

// Keys pass through UpperKey before insertion, so keys equal after upper-casing become one node;
// the walk order and bucket count expose the map's layout.
WalkResult BUILD_NAME(TextWalk)(const std::vector<std::string>& keys)
{
	HashMap<Text, int> map;
	for (const std::string& key : keys)
		map.FindOrInsert(UpperKey(StringFromUtf8(key.c_str())));
	WalkResult result;
	for (const auto& node : map)
		result.keys.push_back(Utf8(node.key));
	result.bucketCount = map.BucketCount();
	return result;
}

std::vector<uint32_t> BUILD_NAME(NumberWalk)(const std::vector<uint32_t>& keys)
{
	HashMap<uint32_t, int> map;
	for (uint32_t key : keys)
		map.FindOrInsert(key);
	std::vector<uint32_t> out;
	for (const auto& node : map)
		out.push_back(node.key);
	return out;
}

std::vector<std::string> BUILD_NAME(ChannelCopyWalk)(const std::vector<std::string>& names)
{
	XmlMap map(1.0, false);
	auto* channel = MakeChannel(map);
	int n = 0;
	for (const std::string& name : names)
	{
		Value value;
		// Defaults are 0, 1, 2... in insertion order, so the copied walk shows where each name
		// landed.
		SetIntValue(value, n++);
		map.AddRow(channel->params, name.c_str(), n, 2, value, "%s", "%s");
	}
	KirChannel copy;
	// The copy is walked rather than the original, so the result shows the order the copy
	// produces.
	XmlMap::CopyChannel(*channel, copy);
	std::vector<std::string> out;
	for (const auto& node : copy.params)
		out.push_back(Utf8(node.key) + "=" + std::to_string(IntOfValue(node.value.defaultValue)));
	return out;
}
