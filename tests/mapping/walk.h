// Walks of one build's maps, in plain types, so that one test can hold both builds side by side
// (their headers cannot meet in one file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WalkResult
{
	std::vector<std::string> keys;  // UTF-8, in walk order
	uint32_t bucketCount = 0;
};

// The keys (UTF-8) upper-cased by the mapping layer's rule and inserted in order into a text map.
WalkResult PluginTextWalk(const std::vector<std::string>& keys);
WalkResult LibraryTextWalk(const std::vector<std::string>& keys);
// The numbers inserted in order into a number map.
std::vector<uint32_t> PluginNumberWalk(const std::vector<uint32_t>& keys);
std::vector<uint32_t> LibraryNumberWalk(const std::vector<uint32_t>& keys);
// A parameter map built like a channel of the tables, copied as the collector copies a channel,
// and walked: "<NAME>=<default value>" in walk order.
std::vector<std::string> PluginChannelCopyWalk(const std::vector<std::string>& names);
std::vector<std::string> LibraryChannelCopyWalk(const std::vector<std::string>& names);
