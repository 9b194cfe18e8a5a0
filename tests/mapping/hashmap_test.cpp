// The in-house hash map: hashes, growth, chain order, copies, failures, and the same walks in the
// plug-in's and the library's builds.
#include <gtest/gtest.h>

#include <chrono>

#include "KIRVO_import_XmlMap.h"
#include "kirvo_host.h"
#include "walk.h"

using namespace kirvo::plugin;

namespace {

// Keys as a user or a table writes them; the walks upper-case them by the mapping layer's rule.
const std::vector<std::string> kTextKeys = {
	"Gen", "det", "VIS", "pho", "CAU", "noi", "SHA", "len", "Linear Knot", "LinearKnot", "grün", "Öl",
	"€uro", "😀face", "Ābc", "ß", "Inverse Volumetric", "Color", "Intensity", "Position", "Bias", "Interpol",
	"Knots", "File"};
// Their walk order, from an independent model of the map (28 buckets after the growth from 4).
const std::vector<std::string> kTextWalk = {
	"ĀBC", "GEN", "BIAS", "€URO", "LINEAR KNOT", "NOI", "INTERPOL", "DET", "PHO", "😀FACE", "INVERSE VOLUMETRIC", "ß",
	"VIS", "CAU", "KNOTS", "FILE", "LEN", "POSITION", "SHA", "GRÜN", "LINEARKNOT", "ÖL", "COLOR", "INTENSITY"};

const std::vector<uint32_t> kNumberKeys = {101, 201, 202, 203, 204, 205, 206, 207, 208, 209,
										   210, 211, 212, 1001, 1002, 1003, 90002, 4294967295u};
const std::vector<uint32_t> kNumberWalk = {205, 204, 101, 207, 206, 201, 212, 1001, 203,
										   202, 1003, 90002, 1002, 208, 209, 210, 211, 4294967295u};

} // namespace

TEST(HashMap, TextAndNumberHashes)
{
	struct Case
	{
		const char* key;
		uint64_t hash;
	};
	// Bytes above 127 count as negative; characters outside Windows-1252 are "_" per UTF-16 unit.
	const Case cases[] = {{"", 0},
						  {"A", 65},
						  {"AB", 65 * 31 + 66},
						  {"Ä", uint64_t(-60)},
						  {"€", uint64_t(-128)},
						  {"Ā", 95},
						  {"😀", 95 * 31 + 95},
						  {"LINEAR KNOT", 64290326166758051ull}};
	for (const Case& c : cases)
		EXPECT_EQ(HashTextKey(StringFromUtf8(c.key)), c.hash) << c.key;
	EXPECT_EQ(HashNumberKey(0), 0u);
	EXPECT_EQ(HashNumberKey(1), 1u);
	EXPECT_EQ(HashNumberKey(4096), 4385u);
	EXPECT_EQ(HashNumberKey(1003), 978u);
	EXPECT_EQ(HashNumberKey(4294967295u), 4059098911u);
}

TEST(HashMap, GrowsByHalfAndKeepsEveryEntry)
{
	HashMap<uint32_t, int> map;
	EXPECT_EQ(map.BucketCount(), 0u);
	EXPECT_TRUE(map.IsEmpty());
	EXPECT_EQ(map.begin(), map.end());
	const uint32_t expectedBuckets[] = {4, 4, 4, 4, 6, 6, 9, 9, 9, 13, 13, 13, 13, 19};
	for (uint32_t i = 0; i < 14; ++i)
	{
		bool inserted = false;
		int* value = map.FindOrInsert(i * 7, &inserted);
		ASSERT_TRUE(value && inserted);
		*value = static_cast<int>(i);
		EXPECT_EQ(map.BucketCount(), expectedBuckets[i]) << "after " << i + 1 << " entries";
	}
	EXPECT_EQ(map.Count(), 14);
	for (uint32_t i = 0; i < 14; ++i)
	{
		ASSERT_NE(map.Find(i * 7), nullptr);
		EXPECT_EQ(*map.Find(i * 7), static_cast<int>(i));
	}
	bool inserted = true;
	EXPECT_EQ(*map.FindOrInsert(21, &inserted), 3);
	EXPECT_FALSE(inserted);
	EXPECT_EQ(map.Find(1), nullptr);
}

TEST(HashMap, ChainsKeepInsertionOrderThroughGrowth)
{
	// 0, 4, 8, ... share bucket 0 while there are four buckets; hash(k) = k below 4096.
	HashMap<uint32_t, int> map;
	for (uint32_t k : {8u, 0u, 4u})
		map.FindOrInsert(k);
	std::vector<uint32_t> walk;
	for (const auto& node : map)
		walk.push_back(node.key);
	EXPECT_EQ(walk, (std::vector<uint32_t>{8, 0, 4}));
	// usedBuckets counts chains that were empty when an entry arrived, and is not recomputed.
	EXPECT_EQ(map.UsedBuckets(), 1);
	for (uint32_t k : {1u, 2u, 3u})
		map.FindOrInsert(k);
	EXPECT_EQ(map.BucketCount(), 6u);
	walk.clear();
	for (const auto& node : map)
		walk.push_back(node.key);
	// Buckets of 6: 0 {0}, 1 {1}, 2 {8, 2}, 3 {3}, 4 {4}; 2 and 3 arrived after the growth, and only
	// 3 found its chain empty.
	EXPECT_EQ(walk, (std::vector<uint32_t>{0, 1, 8, 2, 3, 4}));
	EXPECT_EQ(map.UsedBuckets(), 3);
	map.Clear();
	EXPECT_EQ(map.Count(), 0);
	EXPECT_EQ(map.BucketCount(), 0u);
	EXPECT_EQ(map.UsedBuckets(), 0);
	EXPECT_EQ(map.begin(), map.end());
}

TEST(HashMap, WalkOrderOfATableOfKeys)
{
	const WalkResult text = PluginTextWalk(kTextKeys);
	EXPECT_EQ(text.keys, kTextWalk);
	EXPECT_EQ(text.bucketCount, 28u);
	EXPECT_EQ(PluginNumberWalk(kNumberKeys), kNumberWalk);
}

TEST(HashMap, BothBuildsWalkTheSameOrder)
{
	const WalkResult plugin = PluginTextWalk(kTextKeys);
	const WalkResult library = LibraryTextWalk(kTextKeys);
	EXPECT_EQ(library.keys, plugin.keys);
	EXPECT_EQ(library.bucketCount, plugin.bucketCount);
	EXPECT_EQ(LibraryNumberWalk(kNumberKeys), PluginNumberWalk(kNumberKeys));
	// A channel copied into the collector's tree keeps the table's buckets in both builds.
	std::vector<std::string> names;
	for (int i = 0; i < 31; ++i)
		names.push_back("Param" + std::to_string(i * 37));
	EXPECT_EQ(LibraryChannelCopyWalk(names), PluginChannelCopyWalk(names));
	EXPECT_EQ(PluginChannelCopyWalk(names).size(), names.size());
}

TEST(HashMap, KeysOfOneHashAreFoundWithoutWalkingTheirChain)
{
	// "AO" and "B0" hash alike, so 15 such pairs give 32768 keys of one hash, all in one chain, as
	// a file's group codes can be: found through the index (a walk through the chain for each key
	// took minutes), walked in insertion order, copied with their chain.
	auto key = [](int i) {
		std::string k;
		for (int b = 0; b < 15; ++b)
			k += ((i >> b) & 1) ? "AO" : "B0";
		return String(k.c_str());
	};
	const auto start = std::chrono::steady_clock::now();
	HashMap<Text, int> map;
	*map.FindOrInsert(String("Z")) = -1;  // a key of another hash
	for (int i = 0; i < 32768; ++i)
	{
		bool inserted = false;
		int* value = map.FindOrInsert(key(i), &inserted);
		ASSERT_TRUE(value && inserted) << i;
		*value = i;
	}
	const HashMap<Text, int>& constMap = map;
	for (int i = 0; i < 32768; i += 7)
	{
		ASSERT_NE(map.Find(key(i)), nullptr) << i;
		EXPECT_EQ(*map.Find(key(i)), i);
		EXPECT_EQ(*constMap.Find(key(i)), i);
	}
	EXPECT_EQ(map.Find(String("AOAO")), nullptr);
	EXPECT_EQ(*map.Find(String("Z")), -1);
	bool inserted = true;
	EXPECT_EQ(*map.FindOrInsert(key(5), &inserted), 5);
	EXPECT_FALSE(inserted);
	HashMap<Text, int> copy(map);
	*copy.FindOrInsert(key(0) + String("AO")) = 32768;
	EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
	const uint64_t hash = HashTextKey(key(0));
	int expected = 0;
	for (const auto& node : copy)
	{
		if (node.hash != hash)
			continue;
		ASSERT_EQ(node.value, expected) << "walk position " << expected;
		++expected;
	}
	EXPECT_EQ(expected, 32768);
	EXPECT_EQ(copy.Count(), 32770);
}

TEST(HashMap, CopyKeepsBucketsAndChains)
{
	HashMap<Text, int> source;
	for (int i = 0; i < 10; ++i)
		*source.FindOrInsert(StringFromInt(i * 13)) = i;
	HashMap<Text, int> copy;
	*copy.FindOrInsert(String("stale")) = -1;
	copy = source;
	EXPECT_EQ(copy.Count(), source.Count());
	EXPECT_EQ(copy.BucketCount(), source.BucketCount());
	EXPECT_EQ(copy.UsedBuckets(), source.UsedBuckets());
	EXPECT_EQ(copy.Find(String("stale")), nullptr);
	auto a = source.begin();
	for (auto b = copy.begin(); b != copy.end(); ++a, ++b)
	{
		EXPECT_EQ(a->key, b->key);
		EXPECT_EQ(a->value, b->value);
		EXPECT_NE(&a->value, &b->value);
	}
	EXPECT_EQ(a, source.end());
	copy = copy;
	EXPECT_EQ(copy.Count(), 10);
}

TEST(HashMap, FailedAllocationsLeaveTheMapUnchanged)
{
	kirvo::host::Reset();
	HashMap<Text, int> map;
	// The first insertion needs the node, the bucket array and a temporary one.
	for (Int32 failing = 0; failing < 3; ++failing)
	{
		kirvo::host::FailAllocations(failing);
		EXPECT_EQ(map.FindOrInsert(String("A")), nullptr) << failing;
		EXPECT_EQ(map.Count(), 0);
	}
	for (int i = 0; i < 4; ++i)
		ASSERT_NE(map.FindOrInsert(StringFromInt(i)), nullptr);
	// The fifth entry grows the map; each allocation of that insertion fails in turn.
	for (Int32 failing = 0; failing < 3; ++failing)
	{
		kirvo::host::FailAllocations(failing);
		EXPECT_EQ(map.FindOrInsert(String("E")), nullptr) << failing;
		EXPECT_EQ(map.Count(), 4);
		EXPECT_EQ(map.BucketCount(), 4u);
		for (int i = 0; i < 4; ++i)
			EXPECT_NE(map.Find(StringFromInt(i)), nullptr);
	}
	HashMap<Text, int> copy;
	kirvo::host::FailAllocations(2);
	EXPECT_FALSE(copy.Assign(map));
	EXPECT_EQ(copy.Count(), 0);
	EXPECT_EQ(copy.begin(), copy.end());
	kirvo::host::Reset();
}
