// The document: what a fresh document writes (read back by the host's reader), the library's load
// of it and a second save, takes, layers, views, bitmaps, failed writes and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <jpeglib.h>

#include "c4d_basedocument.h"
#include "c4d_basedraw.h"
#include "c4d_basescenehook.h"
#include "c4d_customdata.h"
#include "c4d_basesettings.h"
#include "c4d_layerobject.h"
#include "c4d_renderdata.h"
#include "HostRun.h"
#include "test_shape.h"

using namespace scenelib;
using testutil::Bytes;
using testutil::Shape;
using testutil::WrittenShape;

namespace {
// S turns UTF-8 text into a Utf16String; Str converts one back to UTF-8 for comparisons.
Utf16String S(const char* text) { return Utf16String(text, kEncodingUtf8); }
std::string Str(const Utf16String& s) { return testutil::Utf8(testutil::ToU16(s)); }

// The clock and the GUIDs fixed, so that written files are reproducible; restored afterwards.
class Reproducible {
 public:
  // Fixes the clock at 1700000000 and starts the GUID counter at 1.
  Reproducible() {
    SetClockSource([](void*) -> Int64 { return 1700000000; }, nullptr);
    Restart();
  }
  // Passing null to both setters unhooks counter_ before it is destroyed.
  ~Reproducible() {
    SetClockSource(nullptr, nullptr);
    SetGuidSource(nullptr, nullptr);
  }
  // Resetting the counter makes the next save draw the same GUIDs as an earlier save started from
  // the same value; the byte-equality tests call Restart(100) before every save they compare.
  void Restart(UInt64 first = 1) {
    counter_.next = first;
    SetGuidSource(&CounterGuidSource::Generate, &counter_);
  }

 private:
  // Registered by address as the GUID source's state, so it must outlive every save made while the
  // source is set.
  CounterGuidSource counter_;
};

// A material stand-in of type 5703 (the material classes come with the material side).
class TestMaterial : public BaseList2D {
 public:
  // The document writes nodes of this type into its material list chunk 110308, as the material
  // test below checks.
  TestMaterial() { SetTypeId(5703); }
};

// A failed write is recorded as a test failure, but whatever ReadFile gives is still returned.
Bytes Save(BaseDocument* doc, const testutil::TempDir& dir, const char* name = "doc.c4d") {
  const std::string path = dir.File(name);
  EXPECT_TRUE(WriteDocumentFile(doc, testutil::Path(path)));
  return testutil::ReadFile(path);
}

// The ids and levels of a chunk's child chunks, in order.
std::string ChildChunks(const scenefile::Value& chunk) {
  // Gives "id/level" pairs separated by single spaces; values that are not chunk starts are
  // skipped.
  std::string out;
  for (const scenefile::Value& v : chunk.children()) {
    if (v.type != scenefile::kChunkStart) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(v.integer) + "/" + std::to_string(v.level());
  }
  return out;
}

// Returns the nth match, counting from 0 among direct child chunks of that id. nth is decremented
// only once type and id match, so nth = 1 returns the second such chunk. Returns nullptr when
// there are fewer matches.
const scenefile::Value* Child(const scenefile::Value& chunk, int64_t id, int nth = 0) {
  for (const scenefile::Value& v : chunk.children()) {
    if (v.type == scenefile::kChunkStart && v.integer == id && nth-- == 0) return &v;
  }
  return nullptr;
}

// A parse failure is recorded with its message, and the document parsed so far is returned.
scenefile::Document Parse(const Bytes& bytes) {
  scenefile::Document doc;
  scenefile::Error error;
  EXPECT_TRUE(scenefile::ParseSceneFile(bytes.data(), bytes.size(), &doc, &error)) << error.message;
  return doc;
}

// The keys of a container chunk, in order.
std::vector<int32_t> Keys(const scenefile::Value& container) {
  // The keys come back in the container's stored order, which is the order they were written.
  scenefile::SceneContainer c;
  scenefile::Error error;
  EXPECT_TRUE(scenefile::DecodeContainer(container, &c, &error)) << error.message;
  std::vector<int32_t> keys;
  for (const auto& e : c.entries) keys.push_back(e.first);
  return keys;
}
}  // namespace

// --- a fresh document, read back by the host's reader ---------------------------------------------------

TEST(Document, FreshDocumentStructure) {
  Reproducible fixed;
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  const scenefile::Document file = Parse(Save(doc, dir));
  BaseDocument::Destroy(doc);
  // The whole file is one top-level value, the document chunk 110059 at level 0.
  ASSERT_EQ(file.values.size(), 1u);
  const scenefile::Value& root = file.values[0];
  EXPECT_EQ(root.integer, 110059);
  EXPECT_EQ(root.level(), 0);
  struct Row {
    const char* what;
    std::string got;
    std::string want;
  };
  const scenefile::Value* record = Child(root, 110050);
  const scenefile::Value* hooks = Child(Child(root, 110125)[0], 110100);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(hooks, nullptr);
  // Both hooks use chunk id 110065: the first is the settings hook and the second the take hook,
  // told apart only by position.
  const scenefile::Value* settingsHook = Child(*hooks, 110065, 0);
  const scenefile::Value* takeHook = Child(*hooks, 110065, 1);
  ASSERT_NE(settingsHook, nullptr);
  ASSERT_NE(takeHook, nullptr);
  const scenefile::Value* settingsData = Child(*settingsHook, 110064);
  const scenefile::Value* takeData = Child(*takeHook, 110064);
  // Path to the main take: the take data's chunk 110063, then its list 110100, then node 110062.
  const scenefile::Value* mainTake = Child(*Child(*Child(*takeData, 110063), 110100), 110062);
  const scenefile::Value* mainSlot = Child(*mainTake, 110064);
  // The main take slot's chunk 0 holds a node whose list holds the folders.
  const scenefile::Value* none = Child(*Child(*Child(*mainSlot, 0), 110100), 110062);
  std::string folders;
  for (const scenefile::Value& f : Child(*none, 110100)->children()) {
    const scenefile::Value* slot = Child(f, 110064);
    // Each folder slot's third value is its name string, as in the slot shape "i, i, s" checked
    // below.
    folders += testutil::Utf8(slot->children()[2].text()) + " ";
  }
  std::string settingsLists;
  for (const scenefile::Value& list : settingsData->children()) {
    if (list.type != scenefile::kChunkStart) continue;
    // An empty list chunk counts as "-"; any other counts the values of its first child.
    settingsLists += list.children().empty() ? "- " : std::to_string(list.children()[0].children().size()) + " ";
  }
  // The record's third child is the document's data container.
  const std::vector<int32_t> docKeys = Keys(record->children()[2]);
  const scenefile::Value* renderData = Child(*Child(*Child(root, 110106), 110100), 110304);
  const std::vector<int32_t> renderKeys = Keys(Child(*renderData, 110050)->children()[2]);
  const Row rows[] = {
      {"document chunks", ChildChunks(root), "110024/2 110050/8 110069/2 110106/0 110123/0 110125/0 110015/4 110059/16"},
      {"header", Shape(Child(root, 110024)->children()), "i21100 b0 b0"},
      {"document keys", [&] {
         std::string s;
         for (int32_t k : docKeys) s += std::to_string(k) + " ";
         return s;
       }(),
       "10001 2101 2102 2117 2113 2112 2114 2115 2116 50006 50008 465001520 2020 2000 2001 2022 2003 2004 "},
      {"render data entries", std::to_string(renderKeys.size()) + " " + std::to_string(renderKeys.front()) + " " +
                                  std::to_string(renderKeys.back()),
       "157 6014 10001"},
      {"render data chunks", ChildChunks(*renderData), "110050/8 110069/2 300001047/0"},
      {"view panel", Shape(Child(*Child(*Child(root, 110123), 110100), 110306)->children()).substr(0, 10), "[110050/8 "},
      {"view panel chunks", ChildChunks(*Child(*Child(*Child(root, 110123), 110100), 110306)), "110050/8 110069/2 110306/0"},
      {"hooks", ChildChunks(*hooks), "110065/0 110065/0"},
      {"settings hook data", Shape(scenefile::ValueSpan(settingsData->children().begin(), 3)),
       "i100004808 i0 s''"},
      {"settings hook level", std::to_string(settingsData->level()), "2"},
      {"settings lists", settingsLists, "0 0 4 4 - 0 0 "},
      {"take hook level", std::to_string(takeData->level()), "3"},
      {"main take slot", Shape(scenefile::ValueSpan(mainSlot->children().begin(), 4)),
       "i431000054 i0 s'' b1"},
      {"main take slot level", std::to_string(mainSlot->level()), "2"},
      {"folders", folders, "Other Layer Material Shader Tag Object "},
      {"take hook tail", Shape(scenefile::ValueSpan(takeData->children().end() - 6, 6)),
       "m14 i0 b0 i3 i0 i4095"},
      {"preferences", Shape(Child(root, 110015)->children()), "i0 i30 t0/1 t3/1 t0/1 t3/1 b1 b1 b1 b1 f1 b0 b0 b0"},
      {"settings chunk start", Shape(Child(root, 110059)->children()).substr(0, 15), "t0/1 i11 i12574"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  // Each settings list holds its four nodes; the main take's link names the main take's goal.
  EXPECT_EQ(Child(*Child(*settingsData, 110063, 2), 110100)->children().size(), 4u);
  EXPECT_EQ(Child(*Child(*settingsData, 110063, 3), 110100)->children().size(), 4u);
}

TEST(Document, MaterialsComeRightAfterTheRecordInTheOrderAdded) {
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  auto* a = NewObject<TestMaterial>();
  auto* b = NewObject<TestMaterial>();
  a->SetNodeName(S("first"));
  b->SetNodeName(S("second"));
  ASSERT_TRUE(doc->AddMaterial(a, nullptr));
  ASSERT_TRUE(doc->AddMaterial(b, nullptr));
  // The chunks are written straight into a scene, without the file wrapping that Save adds.
  const scenefile::Document file =
      Parse(testutil::WriteScene([&](HyperFile& h) { EXPECT_TRUE(doc->WriteChunks(&h)); }));
  BaseDocument::Destroy(doc);
  const scenefile::Value& root = file.values[0];
  // Only the first 38 characters are compared: the material list chunk 110308 follows chunk 110069
  // directly.
  EXPECT_EQ(ChildChunks(root).substr(0, 38), "110024/2 110050/8 110069/2 110308/0 11");
  EXPECT_EQ(ChildChunks(*Child(*Child(root, 110308), 110100)), "5703/0 5703/0");
}

TEST(Document, ParametersAndStamps) {
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  ValueVariant v;
  ASSERT_TRUE(doc->GetParameterById(2002, &v));
  // 2002 is the saver's stamp. 2010 is empty on a new document; on load it holds the file's
  // version, "21.100" below.
  EXPECT_EQ(Str(v.AsString()), "Scenelib Saver 21.007 - Kirvo importer (#1033608)");
  ASSERT_TRUE(doc->GetParameterById(2010, &v));
  EXPECT_EQ(Str(v.AsString()), "");
  // 2112 follows its preset 2113 unless that is another value.
  doc->DataContainer().SetVector(2112, Vector3(9, 9, 9));
  ASSERT_TRUE(doc->GetParameterById(2112, &v));
  EXPECT_EQ(v.AsVector(), Vector3(0.35, 0.38, 0.41));
  doc->DataContainer().SetInt32(2113, 2);
  ASSERT_TRUE(doc->GetParameterById(2112, &v));
  EXPECT_EQ(v.AsVector(), Vector3(9, 9, 9));
  // 2114 stores the unit range and leaves the preset alone.
  ASSERT_TRUE(doc->SetParameterById(2114, ValueVariant(3)));
  EXPECT_EQ(doc->DataContainer().GetFloat(2115), 0.01);
  EXPECT_EQ(doc->DataContainer().GetFloat(2116), 1000.0);
  EXPECT_EQ(doc->DataContainer().GetInt32(2114), 1);
  // The unit scale is replaced in place.
  const Int32 at = doc->DataContainer().IndexOfKey(kUnitScaleParameter);
  // Replacing the unit scale keeps its key at the same index, so the written key order does not
  // change.
  doc->SetParameterById(kUnitScaleParameter, ValueVariant::OfType(kCustomUnitScale));
  EXPECT_EQ(doc->DataContainer().IndexOfKey(kUnitScaleParameter), at);
  EXPECT_EQ(at, 3);
  // Mode flags belong to the group the active mode chooses.
  doc->SetParameterById(1020, ValueVariant(200000089));
  doc->SetParameterById(1014, ValueVariant(0));
  ASSERT_TRUE(doc->GetParameterById(1014, &v));
  EXPECT_EQ(v.AsInt32(), 0);
  doc->SetParameterById(1020, ValueVariant(200000088));
  ASSERT_TRUE(doc->GetParameterById(1014, &v));
  EXPECT_EQ(v.AsInt32(), 1);
  BaseDocument::Destroy(doc);
}

// --- the library's own load and a second save ------------------------------------------------------------

TEST(Document, SavesAreReproducibleAndALoadedDocumentSavesTheSameBytes) {
  Reproducible fixed;
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  // Something of every kind the document keeps, links between its nodes included.
  TakeData* takes = doc->TakeAccess();
  PluginNode* take = takes->AddTake(S("Variant"), nullptr);
  ASSERT_NE(take, nullptr);
  // A link from the take to the render data; after the load it must point at the loaded render
  // data, not at a dangling node.
  take->DataContainer().SetLink(kTakeRenderDataKey, doc->FirstRenderData());
  LayerObject* layer = AllocateLayerObject();
  layer->SetNodeName(S("Walls"));
  layer->SetParameterById(1003, ValueVariant(0));
  ASSERT_TRUE(doc->InsertLayer(layer, nullptr, nullptr));
  LayerObject* sub = AllocateLayerObject();
  sub->AppendUnder(layer);
  // Asking for any view makes the panel create its default views.
  doc->FirstViewPanel()->GetBaseDraw(2);
  doc->Preferences().SetFramesPerSecond(25, doc);
  // Both saves start from GUID 100, so equal bytes show that a save depends only on the document.
  fixed.Restart(100);
  const Bytes first = Save(doc, dir, "a.c4d");
  fixed.Restart(100);
  EXPECT_EQ(Save(doc, dir, "b.c4d"), first);
  BaseDocument::Destroy(doc);

  Int32 error = 0;
  BaseDocument* read = LoadDocumentFile(testutil::Path(dir.File("a.c4d")), 3, &error);
  ASSERT_NE(read, nullptr) << error;
  // The version comes from the file's header, whose shape is "i21100 b0 b0" in the fresh-document
  // test.
  EXPECT_EQ(read->LoadedVersion(), 21100);
  EXPECT_EQ(read->Preferences().GetFramesPerSecond(), 25);
  ValueVariant version;
  read->GetParameterById(2010, &version);
  EXPECT_EQ(Str(version.AsString()), "21.100");
  PluginNode* readTake = static_cast<PluginNode*>(read->TakeAccess()->GetMainTake()->FirstChild());
  ASSERT_NE(readTake, nullptr);
  EXPECT_EQ(Str(readTake->NodeName()), "Variant");
  EXPECT_EQ(readTake->DataContainer().GetLink(kTakeRenderDataKey), read->FirstRenderData());
  ASSERT_NE(read->FirstLayer(), nullptr);
  EXPECT_NE(read->FirstLayer()->FirstChild(), nullptr);
  fixed.Restart(100);
  // A loaded document saved again gives the first save's bytes, so the load keeps everything the
  // file held, in order.
  EXPECT_EQ(Save(read, dir, "c.c4d"), first);
  BaseDocument::Destroy(read);
}

TEST(Document, CopyReBindsLinksToTheCopiedNodes) {
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  PluginNode* take = doc->TakeAccess()->AddTake(S("T"), nullptr);
  take->DataContainer().SetLink(kTakeRenderDataKey, doc->FirstRenderData());
  // The copy's links are rebound: its take points at the copy's render data, and its current take
  // is its own main take.
  GeListNode* copied = doc->Duplicate(0, nullptr);
  ASSERT_NE(copied, nullptr);
  auto* copy = static_cast<BaseDocument*>(copied);
  PluginNode* copiedTake = static_cast<PluginNode*>(copy->TakeAccess()->GetMainTake()->FirstChild());
  ASSERT_NE(copiedTake, nullptr);
  EXPECT_EQ(copiedTake->DataContainer().GetLink(kTakeRenderDataKey), copy->FirstRenderData());
  EXPECT_NE(copy->FirstRenderData(), doc->FirstRenderData());
  EXPECT_EQ(copy->TakeAccess()->GetCurrentTake(), copy->TakeAccess()->GetMainTake());
  BaseDocument::Destroy(doc);
  BaseDocument::Destroy(copy);
}

// --- takes --------------------------------------------------------------------------------------------------

TEST(Takes, AddNameDeleteInsertAndCurrent) {
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  TakeData* takes = doc->TakeAccess();
  PluginNode* main = takes->GetMainTake();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Str(main->NodeName()), "Main");
  EXPECT_TRUE(Take::IsMain(main));
  EXPECT_EQ(takes->GetCurrentTake(), main);
  // Names: "New Take", then the suffixes .1, .2; a numbered name falls back to its base.
  struct Case {
    const char* given;
    const char* got;
  };
  // Empty names give "New Take", then ".1" and ".2". A repeated "Take.7" drops ".7" and takes the
  // lowest free number, ".1". "Take.a" is no number, so ".1" is appended. A repeated "Take." gives
  // "Take.2" because "Take.1" is already in use.
  const Case cases[] = {{"", "New Take"},  {"", "New Take.1"},     {"", "New Take.2"}, {"Take", "Take"},
                        {"Take.7", "Take.7"}, {"Take.7", "Take.1"}, {"Take.a", "Take.a"}, {"Take.a", "Take.a.1"},
                        {"Take.", "Take."},  {"Take.", "Take.2"}};
  for (const Case& c : cases) {
    PluginNode* t = takes->AddTake(S(c.given), nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Str(t->NodeName()), c.got) << c.given;
  }
  EXPECT_TRUE(main->TestFlags(kTakeFlagHasChildren));
  EXPECT_EQ(main->LastChild()->TypeId(), kTakeType);
  // Ten takes were added above, and the last of them carries counter 10.
  EXPECT_EQ(static_cast<PluginNode*>(main->LastChild())->DataContainer().GetInt32(kTakeCounterKey), 10);
  // Past 999 the counting goes on: the thousand-and-first "A" is still unique.
  for (int i = 0; i < 1001; ++i) ASSERT_NE(takes->AddTake(S("A"), nullptr), nullptr);
  EXPECT_EQ(Str(static_cast<BaseList2D*>(main->LastChild())->NodeName()), "A.1000");
  // A parent below the top level is refused; a child of the main take is made first child.
  PluginNode* child = static_cast<PluginNode*>(main->FirstChild());
  // child is the first take added, one level below the main take, so it is refused as a parent.
  EXPECT_EQ(takes->AddTake(S("x"), child), nullptr);
  PluginNode* first = takes->AddTake(S("first"), main);
  EXPECT_EQ(main->FirstChild(), first);
  // Current take, again the same, deletion of the current take.
  EXPECT_TRUE(takes->SetCurrentTake(first));
  EXPECT_EQ(takes->GetCurrentTake(), first);
  // Setting the take that is already current succeeds again.
  EXPECT_TRUE(takes->SetCurrentTake(first));
  takes->DeleteTake(first);
  EXPECT_EQ(takes->GetCurrentTake(), main);
  // The main take cannot be deleted.
  takes->DeleteTake(main);  // the main take stays
  EXPECT_EQ(takes->GetMainTake(), main);
  // Insert: before a reference, under a reference, at the end of the main take.
  PluginNode* a = static_cast<PluginNode*>(main->FirstChild());
  PluginNode* b = static_cast<PluginNode*>(a->Next());
  takes->InsertTake(b, a, kTakeInsertBefore);
  EXPECT_EQ(main->FirstChild(), b);
  takes->InsertTake(b, a, kTakeInsertUnder);
  EXPECT_EQ(a->FirstChild(), b);
  // Before the main take: the take goes first under it, the main take stays the first take.
  takes->InsertTake(b, main, kTakeInsertBefore);
  EXPECT_EQ(takes->GetMainTake(), main);
  EXPECT_EQ(main->FirstChild(), b);
  // With no reference, kTakeInsertAfter appends the take at the end of the main take's children.
  takes->InsertTake(b, nullptr, kTakeInsertAfter);
  EXPECT_EQ(main->LastChild(), b);
  EXPECT_TRUE(takes->TestTakeFlags(1));
  EXPECT_FALSE(takes->TestTakeFlags(4096));
  BaseDocument::Destroy(doc);
}

TEST(Takes, OverridesLiveInTheNodeAndAreListedInTheTake) {
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  TakeData* takes = doc->TakeAccess();
  PluginNode* take = takes->AddTake(S("T"), nullptr);
  RenderData* rd = doc->FirstRenderData();
  // Creates the take's override node for rd, holding parameter 5008 with the value 640.
  PluginNode* override = takes->FindOrAddOverride(take, rd, ParameterId(5008), ValueVariant(640.0));
  ASSERT_NE(override, nullptr);
  EXPECT_EQ(takes->FindOverrideNode(take, rd), override);
  EXPECT_EQ(Take::Data(take)->FindOverride(doc, rd), override);
  // A second parameter on the same node goes into the same override node.
  EXPECT_EQ(takes->FindOrAddOverride(take, rd, ParameterId(5009), ValueVariant(480.0)), override);
  takes->DeleteOverride(take, rd, ParameterId(5008));
  // The override node remains while it holds any parameter; deleting the last one removes it.
  EXPECT_EQ(takes->FindOverrideNode(take, rd), override);
  takes->DeleteOverride(take, rd, ParameterId(5009));
  EXPECT_EQ(takes->FindOverrideNode(take, rd), nullptr);
  BaseDocument::Destroy(doc);
}

// The takes of a copied document belong to the copy: the take operations that reach the document
// through a take work there as in the original.
TEST(Takes, TakesOfACopiedDocumentBelongToTheCopy) {
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->TakeAccess()->AddTake(S("T"), nullptr), nullptr);
  auto* copy = static_cast<BaseDocument*>(doc->Duplicate(0, nullptr));
  ASSERT_NE(copy, nullptr);
  PluginNode* main = copy->TakeAccess()->GetMainTake();
  ASSERT_NE(main, nullptr);
  auto* child = static_cast<PluginNode*>(main->FirstChild());
  ASSERT_NE(child, nullptr);
  // Nodes in the copy report the copy as their document, so take data reached through them works
  // on the copy.
  EXPECT_EQ(main->Document(), copy);
  EXPECT_EQ(child->Document(), copy);
  EXPECT_NE(Take::Data(main)->AddOverrideGroup(), nullptr);
  EXPECT_NE(Take::Data(child)->AddOverrideGroup(), nullptr);
  BaseDocument::Destroy(copy);
  BaseDocument::Destroy(doc);
}

// A take's list of its overrides comes back with the take, whether the document is loaded or
// copied: the take's data, made afresh for the read or the copy, keeps the list it finds.
TEST(Takes, OverrideListSurvivesLoadSaveAndCopy) {
  Reproducible fixed;
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  PluginNode* take = doc->TakeAccess()->AddTake(S("T"), nullptr);
  ASSERT_NE(doc->TakeAccess()->FindOrAddOverride(take, doc->FirstRenderData(), ParameterId(5008), ValueVariant(640.0)),
            nullptr);
  // Looks up the first take's override for the first render data through the take's own list, not
  // through the document.
  const auto listed = [](BaseDocument* d) -> PluginNode* {
    PluginNode* t = static_cast<PluginNode*>(d->TakeAccess()->GetMainTake()->FirstChild());
    return t != nullptr ? Take::Data(t)->FindOverride(d, d->FirstRenderData()) : nullptr;
  };
  fixed.Restart(100);
  const Bytes first = Save(doc, dir, "a.c4d");
  Int32 error = 0;
  BaseDocument* read = LoadDocumentFile(testutil::Path(dir.File("a.c4d")), 3, &error);
  ASSERT_NE(read, nullptr) << error;
  PluginNode* readOverride = listed(read);
  ASSERT_NE(readOverride, nullptr);
  // The overridden values are kept in a sub-container under kOverrideValuesKey, keyed by parameter
  // id.
  EXPECT_EQ(readOverride->DataContainer().GetContainer(kOverrideValuesKey)->GetFloat(5008), 640.0);
  fixed.Restart(100);
  EXPECT_EQ(Save(read, dir, "b.c4d"), first);
  auto* copy = static_cast<BaseDocument*>(doc->Duplicate(0, nullptr));
  ASSERT_NE(copy, nullptr);
  PluginNode* copiedOverride = listed(copy);
  ASSERT_NE(copiedOverride, nullptr);
  // The copy has its own override node, not the original's.
  EXPECT_NE(copiedOverride, listed(doc));
  BaseDocument::Destroy(copy);
  BaseDocument::Destroy(read);
  BaseDocument::Destroy(doc);
}

// The take system's data below level 3 is not known to the host's reader of the file: refused with
// a message, not silently (a fuzzing find).
TEST(Takes, TakeSystemDataOfAnUnknownLevelRefusedWithAMessage) {
  Reproducible fixed;
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  Bytes bytes = Save(doc, dir);
  BaseDocument::Destroy(doc);
  // Chunk 110064 of level 3 holding Int32 431000055: the take system hook's data.
  const Bytes data = {0x00, 0x01, 0xAD, 0xF0, 0x00, 0x00, 0x00, 0x03, 0x0F, 0x19, 0xB0, 0x89, 0xF7};
  // The pattern must be in the saved file. The loop below rewrites one of its bytes in place to
  // levels 3, 2 and 1.
  const auto at = std::search(bytes.begin(), bytes.end(), data.begin(), data.end());
  ASSERT_NE(at, bytes.end());
  for (const UInt8 level : {3, 2, 1}) {
    *(at + 7) = level;
    const scenefile::Document file = Parse(bytes);
    scenefile::SceneDocumentTree tree;
    scenefile::Error error;
    // Only level 3 decodes. Lower levels must fail, and the message must name the level it found.
    EXPECT_EQ(scenefile::DecodeSceneDocument(file, &tree, &error), level == 3) << int(level);
    if (level != 3) {
      EXPECT_NE(error.message.find("take system data of level " + std::to_string(level)), std::string::npos) << error.message;
    }
  }
}

// --- layers -------------------------------------------------------------------------------------------------

TEST(Layers, SettingsRecordParametersAndCopies) {
  LayerObject layer;
  const std::string shape = WrittenShape([&](HyperFile& h) { EXPECT_TRUE(layer.WriteChunks(&h)); });
  // The layer settings chunk 110313 at level 2 holds nine bools, a vector and two more bools.
  EXPECT_EQ(shape.substr(shape.find("[110313")),
            "[110313/2 b1 b1 b1 b0 b1 b1 b1 b1 v(1,1,1) b0 b1]");
  BaseDocument* doc = BaseDocument::Allocate();
  LayerObject* inDoc = AllocateLayerObject();
  doc->InsertLayer(inDoc, nullptr, nullptr);
  // Setting 1000 on a layer inside a document sets the document's bit 32, and clearing it clears
  // the bit.
  inDoc->SetParameterById(1000, ValueVariant(1));
  EXPECT_TRUE(doc->TestBit(32));
  inDoc->SetParameterById(1000, ValueVariant(0));
  EXPECT_FALSE(doc->TestBit(32));
  ValueVariant v;
  // A two-level parameter id, 1009 then 1001, reads 1.0.
  ASSERT_TRUE(inDoc->GetParameterValue(ParameterId(ParameterIdLevel(1009), ParameterIdLevel(1001)), &v));
  EXPECT_EQ(v.AsFloat(), 1.0);
  AllocateLayerObject()->AppendUnder(inDoc);
  // kCopyNoChildren copies the layer without its sub-layer; flags 0 copies the sub-layer too.
  GeListNode* shallow = inDoc->Duplicate(kCopyNoChildren, nullptr);
  GeListNode* deep = inDoc->Duplicate(0, nullptr);
  EXPECT_EQ(shallow->FirstChild(), nullptr);
  EXPECT_NE(deep->FirstChild(), nullptr);
  FreeNode(shallow);
  FreeNode(deep);
  // A settings chunk of level 0 leaves 1000 and 1010 at their defaults.
  const Bytes old = testutil::WriteScene([&](HyperFile& h) {
    h.WriteChunkStart(1, 0);
    h.WriteChunkStart(kChunkLayerSettings, 0);
    for (int i = 0; i < 8; ++i) h.WriteBool(false);
    h.WriteVector(Vector3(0.5, 0.5, 0.5));
    h.WriteChunkEnd();
    h.WriteChunkEnd();
  });
  testutil::ReadBack back(old);
  LayerObject read;
  // The outer chunk start is consumed here, so ReadChunkLoop sees the settings chunk as its first
  // child.
  ASSERT_TRUE(back.File().ReadChunkStart(nullptr, nullptr));
  ASSERT_TRUE(read.ReadChunkLoop(&back.File(), true));
  // 1001 comes from the file's false bools; 1000 and 1010 show their defaults, false and true.
  EXPECT_FALSE(read.Flag(1001));
  EXPECT_FALSE(read.Flag(1000));
  EXPECT_TRUE(read.Flag(1010));
  BaseDocument::Destroy(doc);
}

// --- views --------------------------------------------------------------------------------------------------

TEST(Views, DefaultViewsPreferencesAndDisplayModes) {
  ViewPanel panel;
  // A negative index makes no views. An index past the end creates the four default views and
  // returns the last one.
  EXPECT_EQ(panel.GetBaseDraw(-1), nullptr);
  EXPECT_EQ(panel.Views().Count(), 0);
  BaseDraw* last = panel.GetBaseDraw(7);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(panel.Views().Count(), 4);
  EXPECT_EQ(last, panel.Views().Last());
  // Front to back: (d) perspective, (c), (b), (a).
  std::vector<Int32> modes;
  for (GeListNode* v = panel.Views().First(); v != nullptr; v = v->Next()) {
    modes.push_back(static_cast<BaseDraw*>(v)->EditorCamera()->DataContainer().GetInt32(1001));
  }
  // The editor cameras' 1001 values, front to back.
  EXPECT_EQ(modes, (std::vector<Int32>{0, 6, 3, 4}));
  EXPECT_EQ(panel.GetBaseDraw(1), static_cast<BaseDraw*>(panel.Views().First()->Next()));
  ViewPanel two;
  two.Views().Append(AllocateBaseDraw());
  two.Views().Append(AllocateBaseDraw());
  GeListNode* oldFirst = two.Views().First();
  // A panel with two views gets two more in front, so its old first view ends up third.
  two.GetBaseDraw(0);
  EXPECT_EQ(two.Views().Count(), 4);
  EXPECT_EQ(two.Views().First()->Next()->Next(), oldFirst);
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { last->Pref().Write(&h); }),
            "[110008/12 b0 b1 b1 i0 i0 b1 b1 b1 b1 b1 b0 f0 f0 f800 f600 p'' b0 v(-0.25881900000000002,0,-0.96592579999999995) "
            "b1 i0 i3 i0 b0 i5 i2 f2 f2 f2 f2 f2 f2 b0 f0.01 f0 f0.25 f0.5 b0 b1]");
  struct Mode {
    Int32 shading, style, want;
  };
  for (const Mode& m : {Mode{7, 0, 1100}, Mode{9, 1, 2}, Mode{1, 2, 17}, Mode{3, 9, 1}, Mode{6, -1, 2}}) {
    EXPECT_EQ(DisplayModeFor(m.shading, m.style), m.want) << m.shading << " " << m.style;
  }
  // A view written and read back keeps its preferences, camera and views.
  BaseDocument* doc = BaseDocument::Allocate();
  // View parameter 1033 is stored in the preferences as field24 and is read back as 7 after the
  // load.
  doc->FirstViewPanel()->GetBaseDraw(0)->SetViewParameter(ParameterId(1033), ValueVariant(7));
  // 1039 links the view camera: the editor camera until a scene camera is set, then that camera.
  BaseDraw* front = doc->FirstViewPanel()->GetBaseDraw(0);
  ValueVariant camera;
  ASSERT_TRUE(front->GetViewParameter(ParameterId(1039), &camera));
  EXPECT_EQ(camera.LinkedNode(), front->EditorCamera());
  BaseObject* scene = doc->FirstViewPanel()->GetBaseDraw(1)->EditorCamera();
  front->SetSceneCamera(scene);
  ASSERT_TRUE(front->GetViewParameter(ParameterId(1039), &camera));
  EXPECT_EQ(camera.LinkedNode(), scene);
  front->SetSceneCamera(nullptr);
  testutil::TempDir dir;
  Save(doc, dir);
  BaseDocument::Destroy(doc);
  // The four views, the preference value and each camera's mode all come back from the file.
  BaseDocument* read = LoadDocumentFile(testutil::Path(dir.File("doc.c4d")), 3);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->FirstViewPanel()->Views().Count(), 4);
  EXPECT_EQ(read->FirstViewPanel()->GetBaseDraw(0)->Pref().field24, 7);
  EXPECT_EQ(read->GetView(3)->EditorCamera()->DataContainer().GetInt32(1001), 4);
  BaseDocument::Destroy(read);
}

// --- preferences and render data ----------------------------------------------------------------------------

TEST(Preferences, ClampsAndFrameRates) {
  DocumentPref p;
  // Frame rates are clamped to 1..1000.
  p.SetFramesPerSecond(0, nullptr);
  EXPECT_EQ(p.GetFramesPerSecond(), 1);
  p.SetFramesPerSecond(5000, nullptr);
  EXPECT_EQ(p.GetFramesPerSecond(), 1000);
  // The minimum time is clamped at -600 seconds. A minimum above the maximum of 3 seconds becomes
  // 3 and drags the inner minimum along.
  p.SetMinTime(TimeValue::FromSeconds(-700), nullptr);
  EXPECT_EQ(p.GetMinTime(), TimeValue::FromSeconds(-600));
  p.SetMinTime(TimeValue::FromSeconds(10), nullptr);  // above the maximum: the maximum, inner times dragged
  EXPECT_EQ(p.GetMinTime(), TimeValue::FromSeconds(3));
  EXPECT_EQ(p.GetInnerMinTime(), TimeValue::FromSeconds(3));
  p.SetMinTime(TimeValue(), nullptr);
  p.SetInnerMinTime(TimeValue::FromSeconds(2), nullptr);
  // An inner maximum below the inner minimum of 2 seconds is raised to 2.
  p.SetInnerMaxTime(TimeValue::FromSeconds(1), nullptr);
  EXPECT_EQ(p.GetInnerMaxTime(), TimeValue::FromSeconds(2));
  RenderData rd;
  // 23.976, 29.97 and 25.0005 are kept as given; 24.5 becomes 24 and 59.9999 becomes 60.
  for (const auto& c : std::vector<std::pair<double, double>>{{23.976, 23.976}, {29.97, 29.97}, {25.0005, 25.0005}, {24.5, 24}, {59.9999, 60}}) {
    rd.SetParameterById(5020, ValueVariant(c.first));
    EXPECT_EQ(rd.DataContainer().GetFloat(5020), c.second) << c.first;
  }
  // A width of 0 and a height of -5 both come out as 1.
  rd.SetFrameSize(0, -5, 1, 1);
  Float64 w = 0;
  Float64 h = 0;
  rd.GetFrameSize(&w, &h, nullptr, nullptr);
  EXPECT_EQ(w, 1.0);
  EXPECT_EQ(h, 1.0);
  // The default colour profile is a 664-byte sRGB profile stored under 28507.
  const auto* profile = static_cast<ColorProfileData*>(rd.DataContainer().GetCustomData(28507, kCustomColorProfile));
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->size, 664);
  EXPECT_EQ(Str(profile->name), "sRGB IEC61966-2.1");
  // Setting 5300 makes the first video post of that type.
  rd.SetParameterById(5300, ValueVariant(1001007));
  ASSERT_NE(rd.FirstVideoPost(), nullptr);
  EXPECT_EQ(rd.FirstVideoPost()->TypeId(), 1001007);
}

// --- bitmaps ------------------------------------------------------------------------------------------------

TEST(Bitmaps, InitSizesAndOverflowAreRefused) {
  BaseBitmap b;
  EXPECT_EQ(b.PixelWidth(), 0);
  // An empty bitmap is written as an empty image, not refused.
  EXPECT_EQ(WrittenShape([&](HyperFile& h) { h.WriteImage(&b, kImageFormatJpeg, nullptr, 0); }), "img0");
  struct Case {
    Int32 w, h, depth, mode, result, format;
  };
  // Depth 16 is stored as RGB8, 48 as RGB16, and 8 in mode 1 as grey. A failed Init leaves the
  // format at 0: width 128001 gives -2, and mode 1 with 24 bits or sizes too large to allocate
  // give -3.
  const Case cases[] = {
      {0, 0, 24, 2, 1, kPixelRgb8},       {128001, 1, 24, 2, -2, 0},          {10, 10, 24, 1, -3, 0},
      {10, 10, 16, 2, 1, kPixelRgb8},     {10, 10, 48, 2, 1, kPixelRgb16},    {10, 10, 8, 1, 1, kPixelGrey8},
      {128000, 128000, 96, 2, -3, 0},     {128000, 128000, 8, 1, -3, 0},  // sizes whose bytes cannot be had
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.Init(c.w, c.h, c.depth, c.mode, 0), c.result) << c.w << "x" << c.h << "x" << c.depth;
    EXPECT_EQ(b.PixelFormat(), c.format);
  }
  // Null data is refused with kImageNoData and leaves the bitmap empty.
  EXPECT_EQ(b.SetEncodedData(nullptr, 0), kImageNoData);
  EXPECT_EQ(b.PixelWidth(), 0);
  b.Init(4, 4, 24, 2, 0);
  // Four extra channels are allowed and a fifth is refused; the one added with true, index 2,
  // becomes the preferred channel.
  for (int i = 0; i < 4; ++i) EXPECT_NE(b.AddExtraChannel(i == 2), nullptr);
  EXPECT_EQ(b.AddExtraChannel(false), nullptr);
  EXPECT_EQ(b.ExtraChannelCount(), 4);
  EXPECT_EQ(b.PreferredExtraChannel(), b.ExtraChannelAt(2));
  testutil::TempDir dir;
  // A save in format 1103 fails and leaves no file behind.
  EXPECT_EQ(SaveBitmapFile(&b, testutil::Path(dir.File("x")), 1103, nullptr, 0), kImageFailed);
  EXPECT_TRUE(dir.Names().empty());
}

// An extra channel takes the depth of its bitmap; a single pixel keeps the value at that depth.
TEST(Bitmaps, ExtraChannelPixelsKeepTheirDepth) {
  struct Case {
    Int32 depth, value, read;
  };
  // Values are clamped to the channel's range: 0..255 at 8 bits and 0..65535 at 16.
  const Case cases[] = {
      {24, 200, 200}, {24, 300, 255}, {24, -4, 0},  // 8-bit channel
      {48, 200, 200}, {48, 40000, 40000}, {48, 70000, 65535}, {48, -4, 0},  // 16-bit channel
  };
  for (const Case& c : cases) {
    BaseBitmap b;
    ASSERT_EQ(b.Init(3, 2, c.depth, 2, 0), kImageOk);
    BaseBitmap* channel = b.AddExtraChannel(true);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(b.SetExtraChannelPixel(channel, 2, 1, c.value));
    // got starts at 1, so a read that wrote nothing would show.
    UInt16 got = 1;
    b.GetExtraChannelPixel(channel, 2, 1, &got);
    EXPECT_EQ(got, c.read) << "depth " << c.depth << " value " << c.value;
    // The neighbouring pixel stays 0, so only the one pixel was written.
    b.GetExtraChannelPixel(channel, 1, 1, &got);
    EXPECT_EQ(got, 0) << "depth " << c.depth;
  }
}

// Single pixels keep the line transfers' bounds; the vector read is the components over 255.
TEST(Bitmaps, PixelsRegionsAndScaling) {
  BaseBitmap b;
  ASSERT_EQ(b.Init(4, 3, 24, 2, 0), kImageOk);
  for (Int32 y = 0; y < 3; ++y) {
    // Pixel (x, y) is (10x, 100 + y, 255), so (3, 2) is (30, 102, 255).
    for (Int32 x = 0; x < 4; ++x) ASSERT_TRUE(b.SetPixel(x, y, 10 * x, 100 + y, 255));
  }
  EXPECT_FALSE(b.SetPixel(4, 0, 1, 1, 1));
  EXPECT_FALSE(b.SetPixel(0, -1, 1, 1, 1));
  UInt8 r = 1, g = 1, bl = 1;
  EXPECT_FALSE(b.GetPixel(0, 3, &r, &g, &bl));
  EXPECT_TRUE(b.GetPixel(3, 2, &r, &g, &bl));
  EXPECT_EQ(r, 30);
  EXPECT_EQ(g, 102);
  EXPECT_EQ(bl, 255);
  const Vector3 v = b.GetPixelVector(3, 2);
  EXPECT_DOUBLE_EQ(v.x, 30 / 255.0);
  EXPECT_DOUBLE_EQ(v.z, 1.0);
  // Out of range, the vector is zero.
  EXPECT_EQ(b.GetPixelVector(9, 9), Vector3(0, 0, 0));

  BaseBitmap* alpha = b.AddExtraChannel(true);
  ASSERT_NE(alpha, nullptr);
  b.SetExtraChannelPixel(alpha, 2, 1, 77);
  BaseBitmap region;
  // The rectangle starts at (1, 1) and is 3 by 2; region pixel (0, 0) is source pixel (1, 1) =
  // (10, 101), and the alpha at (2, 1) lands at region (1, 0).
  ASSERT_TRUE(b.CopyRegionInto(&region, 1, 1, 3, 2, false));
  EXPECT_EQ(region.PixelWidth(), 3);
  EXPECT_EQ(region.PixelHeight(), 2);
  EXPECT_EQ(region.PixelDepth(), 24);
  region.GetPixel(0, 0, &r, &g, &bl);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(g, 101);
  UInt16 a = 0;
  ASSERT_NE(region.PreferredExtraChannel(), nullptr);
  region.GetExtraChannelPixel(region.PreferredExtraChannel(), 1, 0, &a);
  EXPECT_EQ(a, 77);
  // A rectangle reaching outside the source, and a source below 24 bits, are refused.
  EXPECT_FALSE(b.CopyRegionInto(&region, 2, 0, 3, 1, true));
  EXPECT_FALSE(b.CopyRegionInto(&region, 0, 2, 1, 2, true));
  BaseBitmap grey;
  ASSERT_EQ(grey.Init(2, 2, 8, 1, 0), kImageOk);
  EXPECT_FALSE(grey.CopyRegionInto(&region, 0, 0, 1, 1, false));

  // Same size at level 256: a copy; otherwise the nearest pixels, channels made or freed to match.
  BaseBitmap same;
  ASSERT_EQ(same.Init(4, 3, 24, 2, 0), kImageOk);
  // A destination without channels gets the source's extra channel made for it.
  ASSERT_TRUE(b.ScaleInto(&same, 256));
  same.GetPixel(3, 2, &r, &g, &bl);
  EXPECT_EQ(r, 30);
  ASSERT_EQ(same.ExtraChannelCount(), 1);
  BaseBitmap big;
  ASSERT_EQ(big.Init(8, 6, 48, 2, 0), kImageOk);
  big.AddExtraChannel(false);
  big.AddExtraChannel(false);
  // Nearest pixels: (7, 5) of 8x6 maps to (7*4/8, 5*3/6) = (3, 2). The alpha at (5, 3) maps to (2,
  // 1) and is widened to 16 bits, 77 * 257. Of the destination's two channels, one is freed.
  ASSERT_TRUE(b.ScaleInto(&big, 128));
  big.GetPixel(7, 5, &r, &g, &bl);
  EXPECT_EQ(r, 30);
  EXPECT_EQ(g, 102);
  EXPECT_EQ(big.ExtraChannelCount(), 1);
  big.GetExtraChannelPixel(big.ExtraChannelAt(0), 5, 3, &a);
  EXPECT_EQ(a, 77 * 257);  // the 16-bit channel the destination had
  BaseBitmap small;
  ASSERT_EQ(small.Init(2, 1, 24, 2, 0), kImageOk);
  // (1, 0) of 2x1 maps to (2, 0), whose red is 20. The channel is made at the destination's 8
  // bits.
  ASSERT_TRUE(b.ScaleInto(&small, 256));
  small.GetPixel(1, 0, &r, &g, &bl);
  EXPECT_EQ(r, 20);
  ASSERT_EQ(small.ExtraChannelCount(), 1);
  EXPECT_EQ(small.ExtraChannelAt(0)->PixelDepth(), 8);
  BaseBitmap empty;
  // A destination with no size is refused.
  EXPECT_FALSE(b.ScaleInto(&empty, 256));
}

TEST(Bitmaps, JpegAndBmpRoundTrips) {
  testutil::TempDir dir;
  BaseBitmap b;
  ASSERT_EQ(b.Init(40, 30, 24, 2, 0), kImageOk);
  std::vector<UInt8> row(40 * 3);
  for (Int32 y = 0; y < 30; ++y) {
    for (Int32 x = 0; x < 40; ++x) {
      // Red is 6x, green 8y and blue 128, so each row can be checked against its coordinates.
      row[3 * x] = static_cast<UInt8>(x * 6);
      row[3 * x + 1] = static_cast<UInt8>(y * 8);
      row[3 * x + 2] = 128;
    }
    ASSERT_TRUE(b.SetPixelLine(0, y, 40, row.data(), 3, kPixelRgb8));
  }
  ValueContainer best;
  best.SetInt32(kJpegQualityKey, 100);
  for (Int32 format : {kImageFormatJpeg, kImageFormatBmp}) {
    const std::string path = dir.File(format == kImageFormatJpeg ? "a.jpg" : "a.bmp");
    ASSERT_EQ(SaveBitmapFile(&b, testutil::Path(path), format, &best, 0), kImageOk);
    BaseBitmap read;
    ASSERT_EQ(LoadBitmapFile(&read, testutil::Path(path), format, nullptr, 0), kImageOk);
    ASSERT_EQ(read.PixelWidth(), 40);
    ASSERT_EQ(read.PixelHeight(), 30);
    std::vector<UInt8> got(40 * 3);
    ASSERT_TRUE(read.GetPixelLine(0, 17, 40, got.data(), 3, kPixelRgb8, 0, 0));
    const int tolerance = format == kImageFormatJpeg ? 6 : 0;
    for (Int32 x = 0; x < 40; ++x) {
      // JPEG allows 12 on red and 6 on green; BMP must be exact.
      EXPECT_NEAR(got[3 * x], x * 6, tolerance + (format == kImageFormatJpeg ? 6 : 0));
      EXPECT_NEAR(got[3 * x + 1], 17 * 8, tolerance);
    }
  }
  // A JPEG cut short still loads (an end-of-image marker stands in for the rest); empty fails.
  Bytes jpeg = testutil::ReadFile(dir.File("a.jpg"));
  // The file is cut to two thirds of its bytes.
  testutil::WriteFile(dir.File("cut.jpg"), Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3)));
  testutil::WriteFile(dir.File("empty.jpg"), Bytes());
  BaseBitmap read;
  EXPECT_EQ(LoadBitmapFile(&read, testutil::Path(dir.File("cut.jpg")), kImageFormatJpeg, nullptr, 0), kImageOk);
  EXPECT_EQ(LoadBitmapFile(&read, testutil::Path(dir.File("empty.jpg")), kImageFormatJpeg, nullptr, 0), kImageFailed);
  EXPECT_EQ(read.PixelWidth(), 0);
  BaseBitmap wide;
  // 65001 pixels wide initialises, but the JPEG save reports kImageTooLarge.
  ASSERT_EQ(wide.Init(65001, 1, 8, 1, 0), kImageOk);
  EXPECT_EQ(SaveBitmapFile(&wide, testutil::Path(dir.File("wide.jpg")), kImageFormatJpeg, nullptr, 0), kImageTooLarge);
  JpgLoader loader;
  // The header is recognised from the start of the data; starting one byte late it is not.
  EXPECT_TRUE(loader.Identify(FilePath(), jpeg.data(), static_cast<Int32>(jpeg.size())));
  EXPECT_FALSE(loader.Identify(FilePath(), jpeg.data() + 1, 10));
  // A document with a preview writes it as JPEG and reads it back decoded.
  BaseDocument* doc = BaseDocument::Allocate();
  // The preview gets a copy of the bitmap, written with the document as JPEG.
  b.CopyInto(&doc->Preview());
  EXPECT_TRUE(WriteDocumentFile(doc, testutil::Path(dir.File("p.c4d"))));
  BaseDocument::Destroy(doc);
  BaseDocument* withPreview = LoadDocumentFile(testutil::Path(dir.File("p.c4d")), 3);
  ASSERT_NE(withPreview, nullptr);
  EXPECT_EQ(withPreview->Preview().PixelWidth(), 40);
  BaseDocument::Destroy(withPreview);
}

namespace {
// A progressive JPEG as libjpeg writes it, 64 x 512, with its first scan given `copies` times: each
// copy is one more pass of the decoder over the whole picture.
Bytes ProgressiveJpeg(int copies) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // libjpeg's default error manager, which reports and ends the program on errors.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer, which the caller frees afterwards with free.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 64;
  info.image_height = 512;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(64 * 3);
  for (JSAMPROW r = row.data(); info.next_scanline < info.image_height;) {
    // Sample values are i plus the row number, wrapping at 256.
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<JSAMPLE>(i + info.next_scanline);
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const Bytes written(out, out + size);
  free(out);
  // The first scan: its header segment, then entropy data up to the next marker.
  size_t at = 2;
  while (written[at + 1] != 0xDA) at += 2 + ((written[at + 2] << 8) | written[at + 3]);
  size_t end = at + 2 + ((written[at + 2] << 8) | written[at + 3]);
  while (!(written[end] == 0xFF && written[end + 1] != 0 && (written[end + 1] < 0xD0 || written[end + 1] > 0xD7))) ++end;
  Bytes jpeg(written.begin(), written.begin() + static_cast<long>(end));
  // copies - 1 further copies of the first scan go right after it, then the rest of the file.
  for (int i = 1; i < copies; ++i) jpeg.insert(jpeg.end(), written.begin() + static_cast<long>(at), written.begin() + static_cast<long>(end));
  jpeg.insert(jpeg.end(), written.begin() + static_cast<long>(end), written.end());
  return jpeg;
}
}  // namespace

// A small file of thousands of scans would keep the decoder going for minutes on a large picture:
// past a hundred scans the picture is refused, the usual progression of about ten still decodes.
TEST(Bitmaps, JpegOfTooManyScansIsRefused) {
  struct Case {
    int copies;
    Int32 result;
    Int32 width;
  };
  // One and five copies decode; 2000 are refused and leave the width at 0.
  const Case cases[] = {{1, kImageOk, 64}, {5, kImageOk, 64}, {2000, kImageFailed, 0}};
  for (const Case& c : cases) {
    const Bytes jpeg = ProgressiveJpeg(c.copies);
    BaseBitmap preview;
    ASSERT_EQ(preview.SetEncodedData(jpeg.data(), static_cast<Int64>(jpeg.size())), kImageOk);
    Int64 decoded = 0;
    EXPECT_EQ(DecodeEncodedJpeg(&preview, &decoded), c.result) << c.copies;
    EXPECT_EQ(preview.PixelWidth(), c.width) << c.copies;
  }
}

// A progressive picture keeps every coefficient until its last scan, up to twice its store: that
// memory fits beside the stores within the same budget, or the picture is refused before decoding.
TEST(Bitmaps, ProgressiveJpegCoefficientsCountAgainstTheStoreBudget) {
  // 64 * 512 * 3 = 98304 bytes for the decoded RGB store.
  constexpr Int64 kStore = 64 * 512 * 3;
  struct Case {
    Int64 before;
    Int32 result;
  };
  // decoded is the budget already used; a success adds kStore. With 1 MiB to spare beyond the
  // store the picture decodes; with room for the store alone it is refused, and decoded is
  // unchanged.
  const Case cases[] = {
      {0, kImageOk},
      {kBitmapMaxStoreBytes - kStore - (Int64(1) << 20), kImageOk},
      {kBitmapMaxStoreBytes - kStore, kImageFailed},  // room for the store alone
  };
  const Bytes jpeg = ProgressiveJpeg(1);
  for (const Case& c : cases) {
    BaseBitmap preview;
    ASSERT_EQ(preview.SetEncodedData(jpeg.data(), static_cast<Int64>(jpeg.size())), kImageOk);
    Int64 decoded = c.before;
    EXPECT_EQ(DecodeEncodedJpeg(&preview, &decoded), c.result) << c.before;
    EXPECT_EQ(decoded, c.before + (c.result == kImageOk ? kStore : 0)) << c.before;
  }
}

// --- failures -----------------------------------------------------------------------------------------------

TEST(Document, AFailedWriteAtAnyStepLeavesNoFile) {
  testutil::AllocationGuard guard;
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  const FilePath target = testutil::Path(dir.File("doc.c4d"));
  // Memory running out at every step of the save (and a single failed allocation at each step):
  // a save that fails leaves neither the file nor its temporary, and a save that lost an
  // allocation fails (a container or text that the save builds on the way once came out short).
  for (bool once : {false, true}) {
    Int64 failures = 0;
    // n grows by 1 + n/16 (0, 1, ..., 16, 18, ...), so steps stay close early and thin out later.
    for (Int64 n = 0;; n += 1 + n / 16) {
      const Int64 failedBefore = FailedAllocationCount();
      // With once false every allocation from the nth on fails; with once true only the nth fails.
      test_hooks::FailAllocationAfter(n, once);
      const bool ok = WriteDocumentFile(doc, target);
      test_hooks::ResetAllocationFailure();
      if (!ok) {
        ++failures;
        EXPECT_TRUE(dir.Names().empty()) << "after " << n << " allocations";
        continue;
      }
      // A save that succeeded must not have lost an allocation along the way.
      EXPECT_EQ(FailedAllocationCount(), failedBefore) << "a save that lost an allocation after " << n;
      EXPECT_EQ(dir.Names().size(), 1u);
      RemoveFile(target);
      // Without once, the first success ends the loop. With once, later steps are still tried up
      // to n = 4000.
      if (!once || n > 4000) break;  // without failures from here on every save succeeds
    }
    EXPECT_GT(failures, once ? 0 : 10);
  }
  // A save into a directory that does not exist fails.
  EXPECT_FALSE(WriteDocumentFile(doc, testutil::Path(dir.File("missing/doc.c4d"))));
  BaseDocument::Destroy(doc);
}

TEST(Document, DamagedFilesAreRefusedWithACodeAndNothingLeftBehind) {
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  doc->TakeAccess()->AddTake(S("T"), nullptr);
  const Bytes good = Save(doc, dir);
  BaseDocument::Destroy(doc);
  const std::string path = dir.File("bad.c4d");
  // The live-block count before the loads must be unchanged at the end, so no failed or successful
  // load leaks.
  const Int64 blocks = test_hooks::LiveBlockCount();
  std::mt19937 rng(7);
  auto check = [&](const Bytes& bytes, const std::string& what) {
    testutil::WriteFile(path, bytes);
    Int32 error = 0;
    BaseDocument* read = LoadDocumentFile(testutil::Path(path), 3, &error);
    if (read == nullptr) {
      // A failed load must give one of these four codes.
      EXPECT_TRUE(error == -3 || error == -7 || error == -100 || error == -104) << what << " gave " << error;
    }
    BaseDocument::Destroy(read);
    scenefile::Document parsed;
    scenefile::Error e;
    if (!scenefile::ParseSceneFile(bytes.data(), bytes.size(), &parsed, &e)) {
      EXPECT_FALSE(e.message.empty()) << what;
      return;
    }
    scenefile::SceneDocumentTree tree;
    if (!scenefile::DecodeSceneDocument(parsed, &tree, &e)) {
      EXPECT_FALSE(e.message.empty()) << what;
    }
    // The dump must work on every file that parses, given the tree only when decoding succeeded.
    EXPECT_FALSE(scenefile::DumpSceneFile(parsed, e.failed() ? nullptr : &tree).empty()) << what;
  };
  // Prefixes of the good file at lengths growing by 1 + n/64.
  for (size_t n = 0; n < good.size(); n += 1 + n / 64) check(Bytes(good.begin(), good.begin() + static_cast<long>(n)), "cut " + std::to_string(n));
  for (int i = 0; i < 400; ++i) {
    Bytes flipped = good;
    // 400 single-bit flips at random places; seed 7 makes the same flips each run.
    const size_t at = rng() % flipped.size();
    flipped[at] ^= static_cast<UInt8>(1u << (rng() % 8));
    check(flipped, "flip at " + std::to_string(at));
  }
  EXPECT_EQ(test_hooks::LiveBlockCount(), blocks);
  Int32 error = 0;
  // A missing file fails with a nonzero code.
  EXPECT_EQ(LoadDocumentFile(testutil::Path(dir.File("none.c4d")), 3, &error), nullptr);
  EXPECT_NE(error, 0);
}

// One allocation failing at any step of a load fails it with the out-of-memory code and leaves
// nothing behind; a load never hands back a document short of what the file holds (a new document
// whose material list could not be made once came back without the file's materials, as a success).
TEST(Document, AFailedAllocationAtAnyStepOfALoadFailsIt) {
  testutil::AllocationGuard guard;
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  for (const char* name : {"first", "second"}) {
    auto* m = NewObject<TestMaterial>();
    m->SetNodeName(S(name));
    ASSERT_TRUE(doc->AddMaterial(m, nullptr));
  }
  Save(doc, dir);
  BaseDocument::Destroy(doc);
  const FilePath path = testutil::Path(dir.File("doc.c4d"));
  const Int64 blocks = test_hooks::LiveBlockCount();
  Int64 failures = 0;
  // n grows by 1 + n/32, and only the nth allocation fails; the loop ends at the first load that
  // lost none.
  for (Int64 n = 0;; n += 1 + n / 32) {
    const Int64 failedBefore = FailedAllocationCount();
    test_hooks::FailAllocationAfter(n, true);
    Int32 error = 0;
    BaseDocument* read = LoadDocumentFile(path, 3, &error);
    test_hooks::ResetAllocationFailure();
    // Whether the load lost an allocation is judged by the failure count, not by n, since a load
    // can need fewer than n allocations.
    if (FailedAllocationCount() == failedBefore) {  // every allocation of the load succeeded
      ASSERT_NE(read, nullptr) << error;
      ASSERT_NE(read->FirstMaterial(), nullptr);
      // Both materials are read, in their saved order.
      EXPECT_EQ(Str(static_cast<BaseList2D*>(read->FirstMaterial()->Next())->NodeName()), "second");
      BaseDocument::Destroy(read);
      break;
    }
    ++failures;
    EXPECT_EQ(read, nullptr) << "allocation " << n;
    EXPECT_EQ(error, kHfErrorOutOfMemory) << "allocation " << n;
    BaseDocument::Destroy(read);
    EXPECT_EQ(test_hooks::LiveBlockCount(), blocks) << "allocation " << n;
  }
  // More than 50 of the load's allocation steps were exercised.
  EXPECT_GT(failures, 50);
}

TEST(Document, MergeMovesRenderDataAndLayers) {
  testutil::TempDir dir;
  BaseDocument* source = BaseDocument::Allocate();
  source->InsertLayer(AllocateLayerObject(), nullptr, nullptr);
  Save(source, dir);
  BaseDocument::Destroy(source);
  BaseDocument* target = BaseDocument::Allocate();
  // The file's render data joins the target's own, making 2, and its layer is moved in.
  ASSERT_TRUE(MergeDocumentFile(target, testutil::Path(dir.File("doc.c4d")), 3));
  EXPECT_EQ(target->RenderDataList()->Count(), 2);
  EXPECT_EQ(target->LayerList()->Count(), 1);
  // A failed merge leaves the target as it was.
  EXPECT_FALSE(MergeDocumentFile(target, testutil::Path(dir.File("none.c4d")), 3));
  EXPECT_EQ(target->RenderDataList()->Count(), 2);
  BaseDocument::Destroy(target);
}

// --- the host's reader of the document's structure -----------------------------------------------------------

TEST(HostDocumentReader, ListsLinksAndTheDump) {
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  PluginNode* take = doc->TakeAccess()->AddTake(S("Variant"), nullptr);
  take->DataContainer().SetLink(kTakeRenderDataKey, doc->FirstRenderData());
  doc->InsertLayer(AllocateLayerObject(), nullptr, nullptr);
  const Bytes bytes = Save(doc, dir);
  BaseDocument::Destroy(doc);
  const scenefile::Document file = Parse(bytes);
  scenefile::SceneDocumentTree tree;
  scenefile::Error error;
  ASSERT_TRUE(scenefile::DecodeSceneDocument(file, &tree, &error)) << error.message;
  EXPECT_EQ(tree.version, 21100);
  std::string lists;
  for (const scenefile::SceneList& l : tree.document.lists) lists += std::to_string(l.chunkId) + ":" + std::to_string(l.nodes.size()) + " ";
  EXPECT_EQ(lists, "110134:1 110106:1 110123:1 110125:2 ");
  // The take system's current take and the take's render data link resolve to their nodes.
  const scenefile::SceneNode& takeHook = tree.document.lists[3].nodes[1];
  ASSERT_EQ(takeHook.pluginData.size(), 1u);
  const scenefile::PluginData& takes = takeHook.pluginData[0];
  ASSERT_EQ(takes.links.size(), 1u);
  const scenefile::SceneNode* current = tree.Target(takes.links[0]);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(testutil::Utf8(current->name), "Main");
  const scenefile::SceneNode& variant = current->lists[0].nodes[0];
  EXPECT_EQ(testutil::Utf8(variant.name), "Variant");
  const scenefile::SceneValue* renderLink = variant.data.Find(kTakeRenderDataKey);
  ASSERT_NE(renderLink, nullptr);
  // The take's link resolves to the render data node in list 1.
  EXPECT_EQ(tree.Target(scenefile::LinkIdentity(renderLink->bytes)), &tree.document.lists[1].nodes[0]);
  const std::string dump = scenefile::DumpSceneFile(file, &tree);
  for (const char* line : {"document version 21100", "take system", "take \"Main\"", "take \"Variant\"",
                           "-> take \"Main\"", "-> render data \"\"", "layer \"\"",
                           "timeline settings", "preferences: frames per second 30"}) {
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump.substr(0, 3000);
  }
  // A document chunk that is not the only value, a node list holding a value, a duplicated goal.
  const Bytes twoRoots = testutil::WriteScene([](HyperFile& h) {
    h.WriteChunkStart(110059, 0);
    h.WriteChunkEnd();
    h.WriteInt32(1);
  });
  scenefile::SceneDocumentTree none;
  EXPECT_FALSE(scenefile::DecodeSceneDocument(Parse(twoRoots), &none, &error));
  EXPECT_EQ(error.message, "offset 13: a document is one chunk 110059; the file holds 2 top-level values");
  error = scenefile::Error();
  const Bytes badList = testutil::WriteScene([](HyperFile& h) {
    h.WriteChunkStart(110059, 0);
    h.WriteChunkStart(110308, 0);
    h.WriteInt32(7);
    h.WriteChunkEnd();
    h.WriteChunkEnd();
  });
  EXPECT_FALSE(scenefile::DecodeSceneDocument(Parse(badList), &none, &error));
  EXPECT_EQ(error.message, "offset 31: list chunk 110308 holds a Int32 where a node chunk belongs");
}

TEST(HostDocumentReader, HostProgramDumpsASavedDocument) {
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  const Bytes bytes = Save(doc, dir);
  BaseDocument::Destroy(doc);
  const HostRun run = RunHost("dump '" + dir.File("doc.c4d") + "'");
  EXPECT_EQ(run.exitCode, 0) << run.Text();
  EXPECT_TRUE(run.HasPrefix("scene file: ident 0x43344436, version 21000, 64-bit floats"));
  EXPECT_TRUE(run.Has("  document version 21100"));
  EXPECT_TRUE(run.HasPrefix("      take system \"\" [chunk 110065"));
  testutil::WriteFile(dir.File("cut.c4d"), Bytes(bytes.begin(), bytes.begin() + 200));
  const HostRun cut = RunHost("dump '" + dir.File("cut.c4d") + "'");
  EXPECT_EQ(cut.exitCode, 10);
  ASSERT_EQ(cut.lines.size(), 1u) << cut.Text();
  EXPECT_EQ(cut.lines[0].find("kirvo-host: " + dir.File("cut.c4d") + ": offset "), 0u) << cut.lines[0];
}

// A tree that cannot be written (standard output on a full device) is a failed dump, said on the
// error output, not a success with nothing shown.
TEST(HostDocumentReader, HostProgramDumpThatCannotBeWrittenFails) {
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  Save(doc, dir);
  BaseDocument::Destroy(doc);
  // The shell runs the program with standard output on /dev/full, where every write fails with
  // ENOSPC.
  const std::string toFull = "sh -c 'exec \"$0\" \"$@\" >/dev/full'";
  const HostRun run = RunHost("dump '" + dir.File("doc.c4d") + "'", toFull);
  EXPECT_EQ(run.exitCode, 10) << run.Text();
  ASSERT_EQ(run.lines.size(), 1u) << run.Text();
  // The failure is reported on the error output as one line, with exit code 10.
  EXPECT_EQ(run.lines[0].find("kirvo-host: " + dir.File("doc.c4d") + ": the tree could not be written: "), 0u)
      << run.lines[0];
}
