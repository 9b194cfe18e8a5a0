// The settings scene hook's manager settings as written, unknown scene hooks kept byte for byte,
// and the document's load flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "c4d_basedocument.h"
#include "c4d_basescenehook.h"
#include "c4d_basesettings.h"
#include "c4d_hyperfile.h"
#include "c4d_noderegistry.h"
#include "c4d_pluginnode.h"
#include "test_shape.h"
#include "test_util.h"

using namespace scenelib;
using testutil::Bytes;
using testutil::WrittenShape;

namespace {
// SettingsShape creates a settings node of the given plugin type with no owner and fills in its
// defaults. It writes the node's chunks into a fresh file and returns what was written as shape
// text, then frees the node. An empty string means creation failed, so the caller's comparison
// fails instead of dereferencing null.
std::string SettingsShape(Int32 type) {
  // Declared first so that it outlives both the node and the write lambda, which points the file
  // at it through SetDocument.
  BaseDocument doc;  // TLSettings asks the file for its document
  BaseSettings* s = static_cast<BaseSettings*>(CreatePluginNodeData(nullptr, type, nullptr));
  EXPECT_NE(s, nullptr);
  if (s == nullptr) return "";
  EXPECT_TRUE(s->InitDefaults());
  // The lambda captures the document and the node by reference, so both must still exist when
  // WrittenShape runs it.
  const std::string shape = WrittenShape([&](HyperFile& h) {
    h.SetDocument(&doc);
    EXPECT_TRUE(s->WriteChunks(&h));
  });
  // Resources are released before the object is deleted, on the same node that was written.
  s->FreeResources();
  DeleteObject(s);
  return shape;
}
}  // namespace

// Every base entry, then the class's own, each with its type code and value (Bools are Int32 0/1).
TEST(ManagerSettings, EveryEntryWithItsTypeAndValue) {
  // Every settings type begins with this text, so the two expectations below differ only in the
  // class's own entries that follow it. Both end with the same trailing chunk.
  const std::string base =
      "[132/1 i-1 i10001 i130 s'' i10002 i15 i1 i10003 i15 i0 i10012 i15 i0 i10021 i15 i0 i10014 i15 i-1 i10022 i132 "
      "[132/1 i-1] i10025 i15 i0 i10027 i15 i1 ";
  // Type 100004805 adds four entries, each written as a key, type code 15 and a value of 0 or 1.
  EXPECT_EQ(SettingsShape(100004805), base + "i30002 i15 i0 i30000 i15 i1 i30001 i15 i0 i30003 i15 i0] [10063/0]");
  // Type 465001515 mixes type codes 19, 15, 130, 22 and 133. Its Float entry 20016 appears as
  // 0.10000000000000001, which is how a 0.1 default prints at full precision.
  EXPECT_EQ(SettingsShape(465001515),
            base +
                "i20022 i19 f30 i20021 i15 i2 i20001 i130 s'' i20002 i22 t-1/15 i20003 i22 t46/15 i20008 i22 t1/15 "
                "i20016 i19 f0.10000000000000001 i20006 i15 i556 i20017 i15 i0 i20007 i15 i172630090 i20010 i19 f0 "
                "i20009 i19 f1 i20018 i15 i2202 i20019 i15 i4692 i20023 i15 i0 i20015 i15 i0 i20020 i133 m14] [10063/0]");
}

namespace {
// Save writes the document to the named file in the temporary folder and returns the file's bytes
// for comparing or searching. A failed write is recorded as a test failure, but the file is still
// read.
Bytes Save(BaseDocument* doc, const testutil::TempDir& dir, const char* name) {
  const std::string path = dir.File(name);
  EXPECT_TRUE(WriteDocumentFile(doc, testutil::Path(path)));
  return testutil::ReadFile(path);
}
}  // namespace

// A hook the library has no data for keeps its chunk's bytes and level through a load, a save and
// a duplicate.
TEST(SceneHooks, UnknownHookChunkSurvivesLoadSaveAndDuplicate) {
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  auto* hook = NewObject<BaseSceneHook>(999001);
  // The content is handed over as an opaque block and is only ever compared byte for byte.
  const UInt8 raw[] = {0x0F, 0x00, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x15, 0x01, 0x02};
  // The bytes are copied into a block from AllocateMemory before TakeRawChunk receives them, with
  // 4 as the level that RawLevel must report after the load.
  auto* bytes = static_cast<UInt8*>(AllocateMemory(sizeof(raw)));
  std::memcpy(bytes, raw, sizeof(raw));
  hook->TakeRawChunk(bytes, sizeof(raw), 4);
  doc->SceneHookList()->Append(hook);
  const Bytes first = Save(doc, dir, "a.c4d");
  BaseDocument::Destroy(doc);
  Int32 error = 0;
  // Flag 3 is the plain load used across these tests. The load-flag test below adds bits 0x200,
  // 0x400 and 0x800 to it.
  BaseDocument* read = LoadDocumentFile(testutil::Path(dir.File("a.c4d")), 3, &error);
  ASSERT_NE(read, nullptr) << error;
  BaseSceneHook* back = read->FindSceneHook(999001);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->RawLevel(), 4);
  ASSERT_EQ(back->RawSize(), static_cast<Int64>(sizeof(raw)));
  EXPECT_EQ(std::memcmp(back->RawData(), raw, sizeof(raw)), 0);
  // Duplicate must carry the raw block and its level as well. The copy is checked on its own,
  // apart from the loaded hook.
  auto* copy = static_cast<BaseSceneHook*>(back->Duplicate(0, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->TypeId(), 999001);
  EXPECT_EQ(copy->RawLevel(), 4);
  ASSERT_EQ(copy->RawSize(), static_cast<Int64>(sizeof(raw)));
  EXPECT_EQ(std::memcmp(copy->RawData(), raw, sizeof(raw)), 0);
  DeleteObject(copy);
  const Bytes second = Save(read, dir, "b.c4d");
  // The second save is only searched for the raw bytes as one contiguous run, not compared whole
  // with the first.
  EXPECT_NE(std::search(second.begin(), second.end(), std::begin(raw), std::end(raw)), second.end());
  BaseDocument::Destroy(read);
}

// A hook read from named-node chunks alone, without its chunk 110064, is the plain type 110065.
TEST(SceneHooks, HookWithoutItsDataChunkAnswers110065) {
  // A plain BaseList2D written as a chunk at level 1 yields only named-node chunks, with no data
  // chunk for the hook to find.
  BaseList2D plain;
  const Bytes written = testutil::WriteScene([&](HyperFile& h) { EXPECT_TRUE(plain.WriteAsChunk(&h, 1)); });
  testutil::ReadBack back(written);
  ASSERT_TRUE(back.Opened());
  BaseSceneHook hook;
  // ReadChunkStart, called with null outputs, consumes the chunk's start so that ReadChunkLoop
  // begins inside it.
  ASSERT_TRUE(back.File().ReadChunkStart(nullptr, nullptr));
  ASSERT_TRUE(hook.ReadChunkLoop(&back.File(), true));
  EXPECT_EQ(hook.TypeId(), 110065);
  EXPECT_TRUE(hook.IsOfType(110065));
}

// The copy of hook 100004808 has its own fresh settings lists and a copy of list 1.
TEST(SceneHooks, CopyingTheSettingsHook) {
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  // On a new document AddSceneHookNode must add hook 100004808, which FindSceneHook then returns.
  ASSERT_NE(AddSceneHookNode(doc, nullptr, TimeValue(), Utf16String("n", kEncodingUtf8)), nullptr);
  BaseSceneHook* hook = doc->FindSceneHook(100004808);
  ASSERT_NE(hook, nullptr);
  auto* copy = static_cast<BaseSceneHook*>(hook->Duplicate(0, nullptr));
  ASSERT_NE(copy, nullptr);
  auto* data = static_cast<BaseSceneHookData*>(copy->AttachedData());
  ASSERT_NE(data, nullptr);
  // The copy's data is a separate object. Below, the first element of list 1 differs by address,
  // so that element was copied, not shared.
  EXPECT_NE(data, hook->AttachedData());
  EXPECT_EQ(data->List(1)->Count(), 1);
  EXPECT_NE(data->List(1)->First(), static_cast<BaseSceneHookData*>(hook->AttachedData())->List(1)->First());
  // Lists 10 and 11 each hold four entries and lists 2 to 9 hold none. Streaming n names the list
  // that failed.
  EXPECT_EQ(data->List(10)->Count(), 4);
  EXPECT_EQ(data->List(11)->Count(), 4);
  for (Int32 n : {2, 3, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(data->List(n)->Count(), 0) << n;
  DeleteObject(copy);
  BaseDocument::Destroy(doc);
}

// 0x200 refuses files of version 12599 and older; 0x400 stops after the header chunk, 0x800
// after the preferences.
TEST(LoadFlags, RefuseOldStopAfterHeaderStopAfterPreferences) {
  testutil::TempDir dir;
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  // The material of type 5703 is what the cases later look for with FirstMaterial, to tell whether
  // the materials were read.
  auto* material = static_cast<BaseList2D*>(AllocateRegisteredNode(kFamilyMaterial, 5703));
  ASSERT_TRUE(doc->AddMaterial(material, nullptr));
  // Parameter 1020 is what ActiveMode reports once the settings are read, and parameter 1001 holds
  // 25 once the preferences are read.
  doc->SetParameterValue(ParameterId(1020), ValueVariant(Int32(200000089)));
  doc->SetParameterValue(ParameterId(1001), ValueVariant(Int32(25)));
  Bytes bytes = Save(doc, dir, "a.c4d");
  BaseDocument::Destroy(doc);
  const FilePath path = testutil::Path(dir.File("a.c4d"));
  struct Case {
    Int32 flags;
    bool material, prefs, settings;
  };
  // With 3 alone or 3|0x200, a current file loads all three parts. With 3|0x400 it loads none of
  // them, and with 3|0x800 everything except the settings.
  const Case cases[] = {{3, true, true, true}, {3 | 0x200, true, true, true}, {3 | 0x400, false, false, false},
                        {3 | 0x800, true, true, false}};
  for (const Case& c : cases) {
    Int32 error = 0;
    BaseDocument* read = LoadDocumentFile(path, c.flags, &error);
    ASSERT_NE(read, nullptr) << c.flags << " " << error;
    // LoadedVersion is checked under every flag, so even a header-only load reports the saved
    // version.
    EXPECT_EQ(read->LoadedVersion(), kDocumentSaveVersion) << c.flags;
    EXPECT_EQ(read->FirstMaterial() != nullptr, c.material) << c.flags;
    ValueVariant fps;
    read->GetParameterValue(ParameterId(1001), &fps);
    EXPECT_EQ(fps.AsInt32() == 25, c.prefs) << c.flags;
    EXPECT_EQ(read->ActiveMode() == 200000089, c.settings) << c.flags;
    BaseDocument::Destroy(read);
  }
  // The header's version made 12599: refused with 0x200 only.
  bytes[8] = 0x00;
  bytes[9] = 0x00;
  bytes[10] = 0x31;
  bytes[11] = 0x37;
  testutil::WriteFile(dir.File("old.c4d"), bytes);
  Int32 error = 0;
  EXPECT_EQ(LoadDocumentFile(testutil::Path(dir.File("old.c4d")), 3 | 0x200, &error), nullptr);
  // The refusal reports error -3.
  EXPECT_EQ(error, -3);
  // Without 0x200 the same bytes load, so the refusal comes from the flag and not from damage to
  // the file.
  BaseDocument* old = LoadDocumentFile(testutil::Path(dir.File("old.c4d")), 3, &error);
  EXPECT_NE(old, nullptr) << error;
  BaseDocument::Destroy(old);
}
