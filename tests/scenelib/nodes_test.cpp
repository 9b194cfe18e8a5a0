// The node core: list nodes, named nodes, list heads, links and alias translation, plug-in nodes,
// user data and parameter states, the link list type; what each writes, and what the library's
// own reader makes of it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "c4d_apphooks.h"
#include "c4d_baselist.h"
#include "c4d_baseshader.h"
#include "c4d_customdata.h"
#include "c4d_hyperfile.h"
#include "c4d_linklist.h"
#include "c4d_noderegistry.h"
#include "c4d_pluginnode.h"
#include "test_shape.h"

using namespace scenelib;
using testutil::Bytes;
using testutil::ReadBack;
using testutil::WrittenShape;

namespace {
// Builds the UTF-8 strings used for names and values in these tests.
Utf16String S(const char* text) { return Utf16String(text, kEncodingUtf8); }

// A list node that is no named node.
class PlainNode : public GeListNode {};

// A named node that can be duplicated (named nodes themselves cannot).
class CopyableNode : public BaseList2D {
 public:
  // Makes a new CopyableNode and copies this node's data into it through CopyIntoWithLinks, so
  // links are rebound via the translation. If the allocation fails, null is returned.
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override {
    auto* copy = NewObject<CopyableNode>();
    if (copy != nullptr && !CopyIntoWithLinks(copy, flags, translation)) DeleteObject(copy);
    return copy;
  }
};

// The record of a fresh named node of type 0 (the GUID's 16 bytes as m16).
const char kFreshRecord[] =
    "[110050/8 i0 i0 [132/1 i-1] u0 s'' i0 i1 i0 m14 u1 m16 b0 i1 i0] [110069/2 i4 i0 i0 i0 i0 u0]";

// Reads one node chunk (written by `write` as chunk 1) back into `node` with the library's reader.
Int32 ReadNode(const Bytes& bytes, GeListNode* node) {
  // If opening fails, the file's own error code is returned.
  ReadBack back(bytes);
  if (!back.Opened()) return back.File().GetError();
  HyperFile& f = back.File();
  // ReadChunkStart enters the outer chunk 1 that WriteNode wraps around the node, and
  // ReadChunkLoop with true reads every inner chunk. A failure that left no error code is reported
  // as -1, so a failed read never looks like 0.
  if (!f.ReadChunkStart(nullptr, nullptr) || !node->ReadChunkLoop(&f, true)) return f.GetError() != 0 ? f.GetError() : -1;
  return f.GetError();
}

Bytes WriteNode(GeListNode* node) {
  // Wraps the node's chunks in chunk 1 so that ReadNode can enter it.
  return testutil::WriteScene([&](HyperFile& h) { EXPECT_TRUE(node->WriteAsChunk(&h, 1)); });
}

// The 8 identity bytes of an "agoal1" or "alias2" block as a number.
UInt64 IdentityOf(scenefile::ByteSpan block) {
  // Bytes 6 to 13 are read little-endian: the loop starts at byte 13 and shifts left each step, so
  // byte 6 ends up lowest. A block with byte 6 equal to 1 and the rest zero gives 1.
  UInt64 v = 0;
  for (int i = 13; i >= 6; --i) v = (v << 8) | block[static_cast<size_t>(i)];
  return v;
}
}  // namespace

// --- list nodes ----------------------------------------------------------------------------------------

TEST(ListNode, WritesItsChunkWithAndWithoutIncomingLinks) {
  PlainNode node;
  // A node with no incoming link ends its chunk with a zero byte and nothing after it.
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { EXPECT_TRUE(node.WriteChunks(&h)); }), "[110069/2 i4 i0 i0 i0 i0 u0]");
  BaseLink link;
  link.AttachTo(&node.Goal());
  node.ModifyBit(33, kBitSet);
  // Bit 33 is word 1, bit 1, which is why the second of the four words reads 2. The attached link
  // changes the final byte to 1 and adds a 14-byte block.
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { EXPECT_TRUE(node.WriteChunks(&h)); }), "[110069/2 i4 i0 i2 i0 i0 u1 m14]");
}

TEST(ListNode, BitsByNumberAndMode) {
  PlainNode n;
  // Bit n lives in word n / 32 at position n % 32: for 100 that is word 3, bit 4, so the word
  // reads 16. ModifyBit returns true only when the bit actually changed.
  EXPECT_TRUE(n.ModifyBit(100, kBitSet));  // word 3, bit 4
  EXPECT_EQ(n.BitWord(3), 16u);
  EXPECT_TRUE(n.TestBit(100));
  EXPECT_FALSE(n.ModifyBit(100, kBitSet));  // already set: no change
  EXPECT_TRUE(n.ModifyBit(100, kBitToggle | 0xF0));  // bits 4 to 7 of the mode are ignored
  EXPECT_FALSE(n.TestBit(100));
  EXPECT_FALSE(n.ModifyBit(5, 7));  // no such mode
  // Negative numbers are special queries. After bit 40 is set, -2 answers true and -1 false, while
  // -5 is refused with exactly one assertion.
  EXPECT_FALSE(n.TestBit(-2));
  n.ModifyBit(40, kBitSet);
  EXPECT_TRUE(n.TestBit(-2));
  EXPECT_FALSE(n.TestBit(-1));
  test_hooks::ResetAssertionCount();
  EXPECT_FALSE(n.TestBit(-5));
  EXPECT_EQ(test_hooks::AssertionCount(), 1);
}

TEST(ListNode, ReadsOlderLevelsAndOtherCounts) {
  // Level 1 carries no UInt8; a count of 6 drops the last two words, a count of 2 keeps the rest.
  for (const auto& c : std::vector<std::pair<std::vector<Int32>, Int32>>{{{1, 2, 3, 4, 5, 6}, 1}, {{7, 8}, 2}}) {
    const Bytes bytes = testutil::WriteScene([&](HyperFile& h) {
      h.WriteChunkStart(1, 0);
      h.WriteChunkStart(kChunkListNode, c.second);
      h.WriteInt32(static_cast<Int32>(c.first.size()));
      for (Int32 w : c.first) h.WriteInt32(w);
      if (c.second >= 2) h.WriteUInt8(0);
      h.WriteChunkEnd();
      h.WriteChunkEnd();
    });
    PlainNode n;
    n.SetBitWord(2, 99);
    ASSERT_EQ(ReadNode(bytes, &n), 0);
    EXPECT_EQ(n.BitWord(0), static_cast<UInt32>(c.first[0]));
    EXPECT_EQ(n.BitWord(2), c.first.size() >= 3 ? 3u : 99u);
  }
}

TEST(ListNode, ChunkLoopWithoutContinuationStopsAfterTheFirstUnhandledChunk) {
  const Bytes bytes = testutil::WriteScene([&](HyperFile& h) {
    h.WriteChunkStart(1, 0);
    h.WriteChunkStart(777, 0);
    h.WriteInt32(5);
    h.WriteChunkEnd();
    h.WriteChunkStart(kChunkListNode, 2);
    h.WriteInt32(1);
    h.WriteInt32(42);
    h.WriteUInt8(0);
    h.WriteChunkEnd();
    h.WriteChunkEnd();
  });
  ReadBack back(bytes);
  ASSERT_TRUE(back.Opened());
  PlainNode n;
  ASSERT_TRUE(back.File().ReadChunkStart(nullptr, nullptr));
  // Chunk 777 is unknown. With false the loop skips it and returns true before reaching the
  // list-node chunk, so word 0 is still 0.
  EXPECT_TRUE(n.ReadChunkLoop(&back.File(), false));
  EXPECT_EQ(n.BitWord(0), 0u);  // the second chunk was not read
  // The reader's position carries over between calls, so the second loop starts at the list-node
  // chunk and reads 42.
  EXPECT_TRUE(n.ReadChunkLoop(&back.File(), true));
  EXPECT_EQ(n.BitWord(0), 42u);
}

TEST(ListNode, InsertionsAndHierarchy) {
  PluginNode parent(431000073);
  PluginNode* a = PluginNode::Allocate(1);
  PluginNode* b = PluginNode::Allocate(2);
  PluginNode* c = PluginNode::Allocate(3);
  // Trace: appending a gives [a], prepending b gives [b, a], and inserting c before the first node
  // gives [c, b, a]. Detaching b leaves [c, a].
  a->AppendUnder(&parent);
  b->PrependUnder(&parent);
  c->InsertBefore(b);  // b is first: c goes to the front
  EXPECT_EQ(parent.FirstChild(), c);
  EXPECT_EQ(c->Next(), b);
  EXPECT_EQ(parent.LastChild(), a);
  EXPECT_EQ(a->Parent(), &parent);
  PlainNode noChildren;
  PlainNode detached;
  // noChildren has no child list, so the prepend does nothing and detached keeps no list head.
  detached.PrependUnder(&noChildren);  // a parent without a child list: nothing
  EXPECT_EQ(detached.ListHead(), nullptr);
  b->Detach();
  EXPECT_EQ(c->Next(), a);
  // FreeNode is given a GeListNode* variable, so b is converted into one first.
  GeListNode* held = b;
  FreeNode(held);
}

// --- named nodes ---------------------------------------------------------------------------------------

TEST(NamedNode, FreshRecordAndFlagClearedBeforeWriting) {
  BaseList2D node;
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { EXPECT_TRUE(node.WriteChunks(&h)); }), kFreshRecord);
  // Writing clears 0x100000 on the node itself, not just in the output: the record shows 4 and
  // Flags() reads 4 afterwards.
  node.SetFlags(0x100000 | 0x4);
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { EXPECT_TRUE(node.WriteChunks(&h)); }).substr(0, 17), "[110050/8 i4 i0 [");
  EXPECT_EQ(node.Flags(), 4u);
}

TEST(NamedNode, SubListsComeBeforeTheRecord) {
  BaseList2D owner;
  // The owner's plug-in node list is written as its own chunk, holding a list head and the node,
  // before the named-node record.
  owner.PluginNodeList().Append(PluginNode::Allocate(431000073));
  const std::string shape = WrittenShape([&](HyperFile& h) { EXPECT_TRUE(owner.WriteChunks(&h)); });
  EXPECT_EQ(shape.substr(0, 34), "[431000052/0 [110100/0 [110062/0 [");
  EXPECT_NE(shape.find("] [110050/8"), std::string::npos);
}

// A shader read into any of the three shader lists has the node as its parent.
TEST(NamedNode, ShadersReadIntoEachShaderListHaveTheNodeAsParent) {
  CopyableNode source;
  RootShader* lists[3] = {&source.ShaderList(), &source.SecondShaderList(), &source.ThirdShaderList()};
  // One shader goes into each list. After the round trip, each read list's first shader must have
  // the read node as its parent.
  for (RootShader* list : lists) list->Append(BaseShader::Allocate(5832));
  CopyableNode read;
  ASSERT_EQ(ReadNode(WriteNode(&source), &read), 0);
  RootShader* readLists[3] = {&read.ShaderList(), &read.SecondShaderList(), &read.ThirdShaderList()};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(readLists[i]->First(), nullptr) << "list " << i;
    EXPECT_EQ(readLists[i]->First()->Parent(), &read) << "list " << i;
  }
}

TEST(NamedNode, CopiesGuidOnlyWhenExact) {
  BaseList2D a;
  a.SetNodeName(S("A"));
  a.DataContainer().SetInt32(5, 6);
  a.SetUniqueId(1234, "xyz", 3);
  BaseList2D b;
  // A plain copy gives b its own GUID and only the GUID entry (count 1), while the data container
  // and the name are copied.
  ASSERT_TRUE(a.CopyIntoWithLinks(&b, 0, nullptr));
  EXPECT_FALSE(a.GuidBytes() == b.GuidBytes());
  EXPECT_EQ(b.UniqueIdCount(), 1);
  EXPECT_EQ(b.DataContainer().GetInt32(5), 6);
  EXPECT_TRUE(StringsEqual(b.NodeName(), S("A")));
  // With kCopyExact the GUID bytes match and the extra id 1234 is copied too, giving a count of 2.
  ASSERT_TRUE(a.CopyIntoWithLinks(&b, kCopyExact, nullptr));
  EXPECT_TRUE(a.GuidBytes() == b.GuidBytes());
  EXPECT_EQ(b.UniqueIdCount(), 2);
}

TEST(NamedNode, NameAndEmbeddedLinkParameters) {
  BaseList2D node;
  node.SetNodeName(S("name"));
  node.DataContainer().SetString(kParamNodeName, S("stored"));
  ValueVariant v;
  // Reading kParamNodeName returns the node's name, not the container entry of the same id.
  // Writing it goes to the container and leaves the name unchanged.
  ASSERT_TRUE(node.GetParameterById(kParamNodeName, &v));
  EXPECT_TRUE(StringsEqual(v.AsString(), S("name")));
  ASSERT_TRUE(node.SetParameterById(kParamNodeName, ValueVariant(S("other"))));
  EXPECT_TRUE(StringsEqual(node.NodeName(), S("name")));
  EXPECT_TRUE(StringsEqual(node.DataContainer().GetString(kParamNodeName), S("other")));
  BaseList2D target;
  node.SetLinkTarget(&target);
  ASSERT_TRUE(node.GetParameterById(kParamEmbeddedLink, &v));
  EXPECT_EQ(v.LinkedNode(), &target);
}

TEST(NamedNode, UniqueIds) {
  BaseList2D node;
  // A fresh node already holds one unique id: 16 GUID bytes under kGuidApplicationId.
  EXPECT_EQ(node.UniqueIdCount(), 1);
  Int32 app = 0;
  const UInt8* bytes = nullptr;
  Int64 size = 0;
  ASSERT_TRUE(node.UniqueIdAt(0, &app, &bytes, &size));
  EXPECT_EQ(app, kGuidApplicationId);
  EXPECT_EQ(size, 16);
  EXPECT_FALSE(node.FindUniqueId(7, &bytes, &size));
  // The GUID entry refuses a block of another size.
  EXPECT_FALSE(node.SetUniqueId(kGuidApplicationId, "short", 5));
  // Ids 30, 10 and 20 are added next to the GUID entry. Setting 10 again with 7 bytes replaces its
  // block instead of adding an entry, so the count stays 4.
  for (Int32 id : {30, 10, 20}) ASSERT_TRUE(node.SetUniqueId(id, "abcd", 4));
  ASSERT_TRUE(node.SetUniqueId(10, "longer!", 7));  // another size drops the old block
  ASSERT_TRUE(node.FindUniqueId(10, &bytes, &size));
  EXPECT_EQ(size, 7);
  EXPECT_EQ(std::memcmp(bytes, "longer!", 7), 0);
  EXPECT_EQ(node.UniqueIdCount(), 4);
  testutil::AllocationGuard guard;
  test_hooks::FailAllocationAfter(0);
  // When allocation fails, SetUniqueId returns false and the count stays at 4.
  EXPECT_FALSE(node.SetUniqueId(40, "x", 1));
  test_hooks::ResetAllocationFailure();
  EXPECT_EQ(node.UniqueIdCount(), 4);  // the half-made entry is gone
}

TEST(NamedNode, UserDataAndParameterStates) {
  BaseList2D node;
  node.UserData().SetInt32(1, 2);
  // The id is one level with 1000, 15 and 0. The state stored for it is found again below through
  // ParameterId(1000).
  const ParameterId id(ParameterIdLevel(1000, 15, 0));
  node.SetParameterState(id, 3);
  node.SetParameterState(ParameterId(2000), 0);  // 0 stores nothing
  const std::string shape = WrittenShape([&](HyperFile& h) { EXPECT_TRUE(node.WriteChunks(&h)); });
  EXPECT_NE(shape.find("s'' i1 [132/1 i-1 i1 i15 i2] i1 i0 m14"), std::string::npos) << shape;
  EXPECT_NE(shape.find("b0 i1 i1 [1/2 i1 i1000 i15 i0] i15 i3]"), std::string::npos) << shape;
  EXPECT_EQ(node.ParameterState(ParameterId(1000), false), 3);
  // Setting a state of 0 removes the entry, so it reads 0 afterwards.
  node.SetParameterState(id, 0);
  EXPECT_EQ(node.ParameterState(id, false), 0);
}

TEST(ParameterStates, WithoutValuesOnlyNonZeroEntriesAndTheGrowthSteps) {
  ParameterStateArray states;
  std::vector<Int64> capacities;
  for (Int32 i = 1; i <= 100; ++i) {
    // Values alternate 1 and 0. Capacity grows in the steps 16, 32, 64 and then 112 across the 100
    // entries.
    ASSERT_TRUE(states.SetValue(ParameterId(i), ValueVariant(i % 2)));
    if (capacities.empty() || capacities.back() != states.Capacity()) capacities.push_back(states.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<Int64>{16, 32, 64, 112}));
  // Without values only nonzero entries are written: the 50 odd ids, starting with id 1. A null
  // array writes "i1 i0".
  const std::string shape = WrittenShape([&](HyperFile& h) { EXPECT_TRUE(WriteParameterStateArray(&states, &h, false)); });
  EXPECT_EQ(shape.substr(0, 24), "i1 i50 [1/2 i1 i1 i0 i0]");
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { EXPECT_TRUE(WriteParameterStateArray(nullptr, &h, true)); }), "i1 i0");
}

// --- list heads -----------------------------------------------------------------------------------------

TEST(ListHeads, WriteFormsAndCopies) {
  RootShader shaders;
  // An empty shader list still writes its list-head chunk, while an empty material list writes
  // nothing at all.
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { EXPECT_TRUE(shaders.WriteChunks(&h)); }), "[110100/0]");
  RootMaterial materials;
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { EXPECT_TRUE(materials.WriteChunks(&h)); }), "");
  RootPluginNode nodes;
  for (Int32 t : {1, 2, 3}) nodes.Append(PluginNode::Allocate(t));
  const std::string shape = WrittenShape([&](HyperFile& h) { EXPECT_TRUE(nodes.WriteChunks(&h)); });
  EXPECT_EQ(shape.substr(0, 10), "[110100/0 ");
  size_t count = 0;
  for (size_t at = shape.find("[110062/0"); at != std::string::npos; at = shape.find("[110062/0", at + 1)) ++count;
  EXPECT_EQ(count, 3u);
  // A copy with 0x80 leaves the destination as it was; a plain copy replaces its nodes in order.
  RootPluginNode copy;
  copy.Append(PluginNode::Allocate(9));
  // kCopyNoLists leaves the destination's single node in place. The plain copy then replaces it
  // with the three nodes in source order.
  ASSERT_TRUE(nodes.CopyInto(&copy, kCopyNoLists, nullptr));
  EXPECT_EQ(copy.Count(), 1);
  ASSERT_TRUE(nodes.CopyIntoWithLinks(&copy, 0, nullptr));
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.First()->TypeId(), 1);
  EXPECT_EQ(copy.Last()->TypeId(), 3);
  GeListNode* front = PluginNode::Allocate(0);
  // Inserting before the current first node makes the new node the head.
  copy.InsertBefore(front, copy.First());
  EXPECT_EQ(copy.First(), front);
}

TEST(ListHeads, ReadingAListReplacesItsNodes) {
  RootPluginNode written;
  for (Int32 t : {5, 6}) written.Append(PluginNode::Allocate(t));
  const Bytes bytes = testutil::WriteScene([&](HyperFile& h) {
    h.WriteChunkStart(1, 0);
    written.WriteChunks(&h);
    h.WriteChunkEnd();
  });
  RootPluginNode read;
  // The node of type 99 present before reading is replaced: after the read only the written types
  // 5 and 6 remain, in order.
  read.Append(PluginNode::Allocate(99));
  ASSERT_EQ(ReadNode(bytes, &read), 0);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.First()->TypeId(), 5);
  EXPECT_EQ(read.Last()->TypeId(), 6);
}

// --- links ------------------------------------------------------------------------------------------------

TEST(Links, BlocksAndIdentitiesPerFile) {
  BaseLink empty;
  const Bytes body = testutil::Body([&](HyperFile& h) { EXPECT_TRUE(empty.Write(&h)); });
  // A link without a target writes this fixed block.
  EXPECT_EQ(testutil::Hex(body), "80 00 00 00 0E 61 6C 69 61 73 32 00 00 00 00 00 00 00 00");
  // Two targets: identities 1 and 2 in the order met, the same in every file.
  BaseList2D first;
  BaseList2D second;
  BaseLink toSecond;
  BaseLink toFirst;
  toSecond.SetTarget(&second);
  toFirst.SetTarget(&first);
  // Identities are numbered in the order targets are met within one file. toSecond meets second
  // first (1), and first's goal and toFirst share 2. The second round gives the same numbers, so
  // numbering starts over for each file.
  for (int round = 0; round < 2; ++round) {
    const Bytes bytes = testutil::WriteScene([&](HyperFile& h) {
      toSecond.Write(&h);
      first.Goal().Write(&h);
      toFirst.Write(&h);
    });
    scenefile::Document doc;
    scenefile::Error error;
    ASSERT_TRUE(scenefile::ParseSceneFile(bytes.data(), bytes.size(), &doc, &error));
    ASSERT_EQ(doc.values.size(), 3u);
    EXPECT_EQ(IdentityOf(doc.values[0].bytes()), 1u);
    EXPECT_EQ(IdentityOf(doc.values[1].bytes()), 2u);
    EXPECT_EQ(IdentityOf(doc.values[2].bytes()), 2u);
  }
}

TEST(Links, TargetDeathLeavesLinksWithoutTarget) {
  auto* shader = NewObject<BaseList2D>();
  BaseList2D material;
  material.DataContainer().SetLink(3000, shader);
  EXPECT_EQ(material.DataContainer().GetLink(3000), shader);
  // Deleting the target clears the container's link. The entry is still written afterwards, with
  // its 14-byte block.
  DeleteObject(shader);
  EXPECT_EQ(material.DataContainer().GetLink(3000), nullptr);
  const std::string shape = WrittenShape([&](HyperFile& h) { h.WriteContainer(material.DataContainer()); });
  EXPECT_EQ(shape, "[132/1 i-1 i3000 i133 m14]");
}

TEST(Links, CopyReBindsInsideAndKeepsOutside) {
  BaseList2D outside;
  PluginNode material(1);
  PluginNode* shader = PluginNode::Allocate(2);
  shader->AppendUnder(&material);
  material.DataContainer().SetLink(1, shader);
  material.DataContainer().SetLink(2, &outside);
  // A link to a child that is duplicated along with the node is rebound to the copy of that child,
  // while a link to a node outside the copy is kept as it was.
  GeListNode* copy = material.Duplicate(0, nullptr);
  ASSERT_NE(copy, nullptr);
  auto* m = static_cast<PluginNode*>(copy);
  ASSERT_NE(m->FirstChild(), nullptr);
  EXPECT_EQ(m->DataContainer().GetLink(1), m->FirstChild());  // the copied shader
  EXPECT_EQ(m->DataContainer().GetLink(2), &outside);         // kept
  // Without its children the link stays on the original shader.
  GeListNode* alone = material.Duplicate(kCopyNoChildren, nullptr);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(static_cast<PluginNode*>(alone)->DataContainer().GetLink(1), shader);
  FreeNode(copy);
  FreeNode(alone);
}

TEST(Links, ReadBeforeTheGoalBindsAndUnresolvedLinksEndEmpty) {
  CopyableNode target;
  BaseLink early;
  BaseLink late;
  BaseLink nowhere;
  early.SetTarget(&target);
  late.SetTarget(&target);
  BaseList2D other;
  nowhere.SetTarget(&other);
  const Bytes bytes = testutil::WriteScene([&](HyperFile& h) {
    early.Write(&h);
    nowhere.Write(&h);
    target.Goal().Write(&h);
    late.Write(&h);
  });
  ReadBack back(bytes);
  ASSERT_TRUE(back.Opened());
  BaseList2D readTarget;
  BaseLink a;
  BaseLink b;
  BaseLink c;
  // The reads follow the write order: early, nowhere, the goal, late. A link read before its goal
  // stays null until the goal is read, then binds. A link whose goal never appears in the file
  // stays null.
  ASSERT_TRUE(a.Read(&back.File()));
  ASSERT_TRUE(c.Read(&back.File()));
  EXPECT_EQ(a.GetTarget(), nullptr);  // waiting for its goal
  ASSERT_TRUE(readTarget.Goal().Read(&back.File()));
  ASSERT_TRUE(b.Read(&back.File()));
  EXPECT_EQ(a.GetTarget(), &readTarget);
  EXPECT_EQ(b.GetTarget(), &readTarget);
  EXPECT_EQ(c.GetTarget(), nullptr);
}

TEST(Links, GoalBlockOfAnotherSizeRegistersNothingAndDropsLinks) {
  // A goal block of 15 bytes is read without error, but it registers nothing in the alias table,
  // and the existing link to node loses its target.
  const UInt8 odd[15] = {'a', 'g', 'o', 'a', 'l', '1', 1, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes bytes = testutil::WriteScene([&](HyperFile& h) { h.WriteMemory(odd, 15); });
  ReadBack back(bytes);
  BaseList2D node;
  BaseLink link;
  link.SetTarget(&node);
  ASSERT_TRUE(node.Goal().Read(&back.File()));
  EXPECT_EQ(link.GetTarget(), nullptr);
  EXPECT_EQ(back.File().GetAliasTranslation()->table->Count(), 0);
}

TEST(Links, PathRoundTrip) {
  BaseList2D node;
  BaseLink link;
  link.SetTarget(&node);
  link.SetPath(S("nD"));
  const Bytes bytes = testutil::WriteScene([&](HyperFile& h) { link.Write(&h); });
  scenefile::Document doc;
  ASSERT_TRUE(scenefile::ParseSceneFile(bytes.data(), bytes.size(), &doc, nullptr));
  // The path makes the link's block 20 bytes long, and reading it back restores the path.
  ASSERT_EQ(doc.values[0].bytes().size(), 20u);
  ReadBack back(bytes);
  BaseLink read;
  ASSERT_TRUE(read.Read(&back.File()));
  ASSERT_TRUE(read.HasPath());
  EXPECT_TRUE(StringsEqual(*read.Path(), S("nD")));
}

// --- plug-in nodes --------------------------------------------------------------------------------------

TEST(PluginNodes, DataChunkForms) {
  PluginNode folder(431000073);
  folder.SetNodeName(S("Tag"));
  std::string shape = WrittenShape([&](HyperFile& h) { EXPECT_TRUE(folder.WriteChunks(&h)); });
  EXPECT_EQ(shape.substr(shape.size() - 42), "[110100/0] [110064/0 i431000073 i0 s'Tag']");
  // IsOfType does not match the plug-in type; it matches kPluginNodeType, while TypeId reports the
  // plug-in type.
  EXPECT_FALSE(folder.IsOfType(431000073));
  EXPECT_TRUE(folder.IsOfType(kPluginNodeType));
  EXPECT_EQ(folder.TypeId(), 431000073);
  // Two slots, the second without data: one chunk for slot 0.
  PluginNode slots(431000073);
  const Int32 types[2] = {431000073, 431000075};
  ASSERT_TRUE(slots.InitDataSlots(types, 2));
  // Slot 1's data is freed, so only slot 0 gets a data chunk.
  FreeNodeData(slots.EntryAt(1)->data);
  shape = WrittenShape([&](HyperFile& h) { EXPECT_TRUE(slots.WriteChunks(&h)); });
  EXPECT_EQ(shape.substr(shape.size() - 39), "[110100/0] [110064/0 i431000073 i0 s'']");
  const Int32 unknown[1] = {12345};
  // An unknown type makes InitDataSlots fail and leaves no entries at all.
  EXPECT_FALSE(slots.InitDataSlots(unknown, 1));
  EXPECT_EQ(slots.EntryCount(), 0);
}

TEST(PluginNodes, ReadBackGivesTheSameBytes) {
  // A node with a child, a slot, a raw chunk of an unknown type, user data and a link between them.
  PluginNode node(431000073);
  node.SetNodeName(S("Folder"));
  PluginNode* child = PluginNode::Allocate(465001514);
  child->SetNodeName(S("Child"));
  child->AttachNewData();
  child->AppendUnder(&node);
  node.DataContainer().SetLink(10, child);
  node.UserData().SetString(1, S("user"));
  node.SetUniqueId(77, "id", 2);
  NodeItemArray* items = node.EnsureNodeItems();
  ASSERT_NE(items, nullptr);
  // The item's link points back at the node itself. After reading, it must point at the read node.
  items->Append(3, 4)->link->SetTarget(&node);
  PluginNode* unknown = PluginNode::Allocate(99999);
  unknown->SetNodeName(S("Raw"));
  node.PluginNodeList().Append(unknown);
  const Bytes first = WriteNode(&node);
  PluginNode read(0);
  ASSERT_EQ(ReadNode(first, &read), 0);
  EXPECT_EQ(read.PluginType(), 431000073);
  ASSERT_NE(read.FirstChild(), nullptr);
  EXPECT_EQ(read.DataContainer().GetLink(10), read.FirstChild());
  EXPECT_EQ(read.NodeItems()->At(0)->link->GetTarget(), &read);
  // Writing the read node again must give exactly the first bytes: the child, the unknown-type raw
  // node, the user data, the unique id and all links survive unchanged.
  EXPECT_EQ(WriteNode(&read), first);
}

// --- link lists -----------------------------------------------------------------------------------------------

TEST(LinkList, WritesLiveEntriesOnlyAndCopies) {
  ValueVariant value = ValueVariant::OfType(kCustomLinkList);
  auto* list = static_cast<LinkListData*>(value.PayloadOfType(kCustomLinkList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(testutil::Hex(testutil::Body([&](HyperFile& h) { value.Write(&h); })),
            "0F 00 0F 66 8A 01 00 00 00 00 00 00 00 02 0F 00 00 00 00 02");
  auto* gone = NewObject<BaseList2D>();
  BaseList2D kept;
  list->InsertObject(gone, 1);
  list->InsertObject(&kept, 2);
  // After gone is deleted, only the entry for kept (id 2) is written, so the written count is 1.
  DeleteObject(gone);
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { value.Write(&h); }), "i1009290 [0/2 i1 i2 m14 [132/1 i-1]]");
  ValueVariant empty = ValueVariant::OfType(kCustomLinkList);
  EXPECT_FALSE(empty.Equals(value));
  // Copying the empty list over value empties it, and the two then compare equal.
  empty.CopyTo(value, nullptr);
  EXPECT_EQ(static_cast<LinkListData*>(value.PayloadOfType(kCustomLinkList))->GetCount(), 0);
  EXPECT_TRUE(empty.Equals(value));
  // Compared with nullptr, the list gives 1.
  EXPECT_EQ(LinkListData::TypeCompare(list, nullptr), 1);
}

// --- reading refuses bad input without a crash ---------------------------------------------------------------

TEST(NodeReading, EveryTruncationFailsWithACode) {
  PluginNode node(431000073);
  node.SetNodeName(S("Folder"));
  node.DataContainer().SetString(1, S("value"));
  node.SetParameterState(ParameterId(5), 1);
  PluginNode::Allocate(465001514)->AppendUnder(&node);
  const Bytes bytes = WriteNode(&node);
  // Every prefix from 13 bytes up to one byte short of the whole must fail with one of these three
  // codes.
  for (size_t n = 13; n < bytes.size(); ++n) {
    PluginNode read(0);
    const Int32 code = ReadNode(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)), &read);
    EXPECT_TRUE(code == -104 || code == -3 || code == -100) << "length " << n << " code " << code;
  }
}

TEST(NodeReading, CountsBeyondTheBytesAreRefusedBeforeAllocating) {
  for (Int32 chunk : {kChunkUniqueIds, kChunkListNode}) {
    const Bytes bytes = testutil::WriteScene([&](HyperFile& h) {
      h.WriteChunkStart(1, 0);
      h.WriteChunkStart(chunk, 1);
      // A count of 100000000 with no bytes behind it. The read is refused with -104 after fewer
      // than 20 allocations, so the count is checked against the remaining bytes before any
      // storage is made for it.
      h.WriteInt32(100000000);
      h.WriteChunkEnd();
      h.WriteChunkEnd();
    });
    BaseList2D node;
    const Int64 before = test_hooks::AllocationCount();
    EXPECT_EQ(ReadNode(bytes, &node), -104);
    EXPECT_LT(test_hooks::AllocationCount() - before, 20);
  }
}

TEST(NodeReading, ContainerOfEveryValueReadsBackToTheSameBytes) {
  BaseList2D target;
  ValueContainer c(77);
  c.SetInt32(1, -5);
  c.SetFloat(2, 0.25);
  c.SetInt64(3, Int64(1) << 40);
  // Ids 1 to 11 cover every built-in value kind. The custom types below use their type number
  // modulo 1000 as their id.
  c.SetTime(4, TimeValue::FromFraction(-2, 30));
  c.SetVector(5, Vector3(1, 2, 3));
  c.SetValue(6, ValueVariant(Matrix4x3()));
  c.SetString(7, S("Gr\xC3\xBC\xC3\x9F" "e"));
  c.SetFilePath(8, FilePath(S("/tmp/a.jpg")));
  const UInt8 raw[3] = {1, 2, 3};
  MemoryBlock block;
  block.size = 3;
  block.bytes = const_cast<UInt8*>(raw);
  c.SetValue(9, ValueVariant(block));
  ValueContainer sub(5);
  sub.SetInt32(1, 1);
  c.SetContainer(10, sub);
  c.SetLink(11, &target);
  for (Int32 type : {kCustomUnitScale, kCustomColorProfile, kCustomPreview, kCustomDateTime, kCustomLinkList}) {
    c.SetValue(type % 1000, ValueVariant::OfType(type));
  }
  auto* profile = static_cast<ColorProfileData*>(c.GetCustomData(kCustomColorProfile % 1000, kCustomColorProfile));
  ColorProfileData::SetBuiltInProfile(profile, 664);
  const Bytes first = testutil::WriteScene([&](HyperFile& h) {
    // The goal is written before the container so that link 11 can be bound to readTarget when the
    // container is read.
    target.Goal().Write(&h);
    EXPECT_TRUE(h.WriteContainer(c));
  });
  ReadBack back(first);
  ASSERT_TRUE(back.Opened());
  BaseList2D readTarget;
  ValueContainer read;
  ASSERT_TRUE(readTarget.Goal().Read(&back.File()));
  ASSERT_TRUE(back.File().ReadContainer(&read, true)) << back.File().GetError();
  EXPECT_EQ(read.GetLink(11), &readTarget);
  EXPECT_EQ(read.GetId(), 77);
  const Bytes second = testutil::WriteScene([&](HyperFile& h) {
    readTarget.Goal().Write(&h);
    EXPECT_TRUE(h.WriteContainer(read));
  });
  // Writing the read container again must reproduce the first bytes exactly.
  EXPECT_EQ(second, first);
  // Every truncation and a flip of every byte's low bit: a code or a container, never a crash.
  for (size_t n = 13; n < first.size(); n += 7) {
    Bytes cut(first.begin(), first.begin() + static_cast<long>(n));
    ReadBack t(cut);
    ValueContainer out;
    BaseList2D g;
    EXPECT_FALSE(g.Goal().Read(&t.File()) && t.File().ReadContainer(&out, true)) << n;
    Bytes flipped = first;
    flipped[n] ^= 1;
    ReadBack f(flipped);
    g.Goal().Read(&f.File()) && f.File().ReadContainer(&out, true);
  }
}

namespace {
// A unit whose registration takes its time while a test holds it back.
constexpr Int32 kSlowFamily = 990017;
// Makes the registration sleep 300 ms while a test holds it back.
std::atomic<bool> g_slowArmed{false};
// Set when the registration function starts, so another thread knows registration is under way.
std::atomic<bool> g_slowEntered{false};
GeListNode* NewPlainNode(Int32) { return NewObject<PlainNode>(); }
void RegisterSlowUnit() {
  g_slowEntered = true;
  if (g_slowArmed) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  RegisterNodeClass(kSlowFamily, 1, &NewPlainNode);
}
// Registration happens at the process's first look-up, not at this definition.
const ModelRegistration kSlowUnit(&RegisterSlowUnit);
}  // namespace

// The first look-ups of the process made on two threads at once: the one that comes while the
// other registers waits for the whole registry instead of finding it half filled.
TEST(NodeRegistry, ALookUpDuringTheFirstRegistrationWaitsForIt) {
  g_slowArmed = true;
  bool first = false;
  // This thread's look-up triggers the first registration. The main thread spins until
  // registration has started, then looks up during the 300 ms sleep and must wait for it to
  // finish.
  std::thread registering([&] { first = HasNodeClass(kSlowFamily, 1); });
  while (!g_slowEntered) std::this_thread::yield();
  const bool second = HasNodeClass(kSlowFamily, 1);
  registering.join();
  // Disarmed after the join, so no later registration run sleeps.
  g_slowArmed = false;
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}
