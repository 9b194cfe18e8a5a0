// A document with a material of each kind and a shader of each custom type: saved, read back by
// the host's reader with its entries in order, loaded by the library and saved again to the same
// bytes; damaged copies refused by both readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "blendlayers.h"
#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "c4d_baseshader.h"
#include "c4d_colorgradient.h"
#include "c4d_materialreflections.h"
#include "c4d_scenefile_material.h"
#include "c4d_splinecurve.h"
#include "c4d_variationshader.h"
#include "test_shape.h"

using namespace scenelib;
using testutil::Bytes;

namespace {

Utf16String T(const char* s) { return Utf16String(s, kEncodingCodeTable); }

// Fixed clock and GUIDs, so that two saves of one document give the same bytes (the save makes
// nodes of its own: the copies of the legacy textures, whose GUIDs start again at each save).
class FixedSources {
 public:
  // The clock ignores its user-data pointer and always returns the same value, and GUIDs start
  // counting at 1 while the scene is built; tests then call Restart before each save.
  FixedSources() {
    SetClockSource([](void*) -> Int64 { return 1700000000; }, nullptr);
    Restart(1);
  }
  // Each call resets the counter and registers it again. Calling Restart(1000) before both saves
  // makes the nodes each save creates take GUIDs from 1000 upward both times, so their bytes can
  // match.
  void Restart(UInt64 first) {
    counter_.next = first;
    SetGuidSource(&CounterGuidSource::Generate, &counter_);
  }
  // Both sources are unregistered, so tests that run later in the process and build no
  // FixedSources fall back to the library's defaults.
  ~FixedSources() {
    SetClockSource(nullptr, nullptr);
    SetGuidSource(nullptr, nullptr);
  }

 private:
  // Its address is the GUID source's user data, so this object must outlive every save made under
  // it.
  CounterGuidSource counter_;
};

// These type ids are used to allocate the shaders and are also the values the host reader must
// report in the shader list.
constexpr Int32 kGradientShader = 1011100;
constexpr Int32 kSplineShader = 1019397;

// Material "0" with a shader of each custom type and an added reflectance layer, its grass
// material "0_grass" and a plug-in material.
BaseDocument* MaterialScene() {
  // Only a failed document allocation yields nullptr, which the callers assert on.
  BaseDocument* doc = BaseDocument::Allocate();
  if (doc == nullptr) return nullptr;
  Material* m = Material::Allocate();
  m->SetNodeName(T("0"));
  // This is a reference into the material's own container, so every link and value set through c
  // is stored on the material.
  ValueContainer& c = m->DataContainer();

  // Stored under key 8000 and named "wood", which the dump test expects as "8000 = link … ->
  // shader \"wood\"".
  BaseShader* bitmap = AttachBitmapShader(m, 8000, testutil::Path("/tex/wood.jpg"));
  bitmap->SetNodeName(T("wood"));

  // Two knots with linear interpolation: the first keeps the default position, the second sits at
  // 1.0. The same gradient value is reused as the colorize layer's parameter below.
  BaseShader* gradientShader = BaseShader::Allocate(kGradientShader);
  ValueVariant gradient = ValueVariant::OfType(kCustomColorGradient);
  auto* g = static_cast<ColorGradient*>(gradient.PayloadOfType(kCustomColorGradient));
  ColorGradientKnot knot;
  knot.color = Vector3(0.9, 0.1, 0.1);
  knot.interpolation = kGradientLinearKnot;
  g->AddKnot(knot);
  knot.position = 1.0;
  g->AddKnot(knot);
  gradientShader->DataContainer().SetValue(1000, gradient);
  // A nullptr position puts each shader at the front of the list. The host-reader test therefore
  // expects variation, layers, spline and gradient in reverse order of insertion.
  m->InsertShader(gradientShader, nullptr);
  c.SetLink(8002, gradientShader);

  BaseShader* splineShader = BaseShader::Allocate(kSplineShader);
  ValueVariant spline = ValueVariant::OfType(kCustomSplineCurve);
  // The cube preset with 4 gives the "spline, 4 knots" that the dump test looks for.
  static_cast<SplineCurve*>(spline.PayloadOfType(kCustomSplineCurve))->PresetCube(4);
  splineShader->DataContainer().SetValue(1000, spline);
  m->InsertShader(splineShader, nullptr);
  c.SetLink(8003, splineShader);

  BaseShader* layers = BaseShader::Allocate(kLayerShaderType);
  BaseShader* sub = BaseShader::Allocate(kBitmapShaderType);
  sub->SetFileName(testutil::Path("/tex/stone.jpg"));
  // The stone bitmap becomes the layer shader's child, and after a reload the test checks that the
  // blend-shader layer still links to that first child.
  sub->AppendUnder(layers);
  iBlendDataType stack;
  // Layer ids 1 to 4 are given in order. The folder (2) holds the HSL layer (3), so the top level
  // has three layers: "blend 3" in the host's list and "Shader #1 … Folder #2 [HLS #3], Colorize
  // #4" in the dump.
  static_cast<BlendShader*>(stack.Layers()->CreateLayer(kBlendShader, 1, true))->SetLinkedNode(sub);
  BlendLayer* folder = stack.Layers()->CreateLayer(kBlendFolder, 2, true);
  static_cast<BlendFolder*>(folder)->Children()->CreateLayer(kBlendHsl, 3, true);
  stack.Layers()->CreateLayer(kBlendColorize, 4, true)->SetLayerParameter(2001, gradient);
  ValueVariant stackValue;
  stackValue.StoreCustomData(kCustomBlendLayers, &stack);
  layers->DataContainer().SetValue(1001, stackValue);
  m->InsertShader(layers, nullptr);
  c.SetLink(8006, layers);

  BaseShader* variation = BaseShader::Allocate(kVariationShaderType);
  auto* slots = static_cast<VariationShaderData*>(variation->AttachedData());
  // The first slot owns a new bitmap shader that is never inserted into the material. The second
  // slot has no shader.
  slots->AddTextureSlot(TextureSlot{BaseShader::Allocate(kBitmapShaderType), true, 2.0});
  slots->AddTextureSlot(TextureSlot{nullptr, false, 0.5});
  m->InsertShader(variation, nullptr);
  c.SetLink(8007, variation);

  // A reflective layer whose colour texture the save copies into the legacy reflection channel.
  ReflectionLayer* gloss = m->NewReflectanceLayer();
  gloss->SetLayerName(T("Gloss"));
  // Each reflectance layer keeps its parameters in the material's container at its own base id
  // plus a fixed offset.
  c.SetFloat(gloss->DataIdBase() + kLayerReflectionStrength, 0.7);
  AttachBitmapShader(m, gloss->DataIdBase() + kLayerColorTexture, testutil::Path("/tex/gloss.jpg"));
  c.SetBool(kReflectanceLayersAdded, true);
  doc->AddMaterial(m, nullptr);

  // After the standard material come a grass material and a plug-in material. The host reads both
  // with the same node chunk id and tells them apart by name.
  BaseMaterial* grass = BaseMaterial::Allocate(kGrassMaterialType);
  grass->SetNodeName(T("0_grass"));
  // The file lists "0", the grass material, then "foreign", and the reloaded material's Next() is
  // the grass material, so AddMaterial with nullptr appends here.
  doc->AddMaterial(grass, nullptr);
  BaseMaterial* plugin = BaseMaterial::Allocate(kPluginMaterialType);
  plugin->SetNodeName(T("foreign"));
  doc->AddMaterial(plugin, nullptr);
  return doc;
}

// A failed write is only recorded with EXPECT and the test goes on, so callers check the bytes
// they get back.
Bytes Save(BaseDocument* doc, const testutil::TempDir& dir, const char* name) {
  const std::string path = dir.File(name);
  EXPECT_TRUE(WriteDocumentFile(doc, testutil::Path(path)));
  return testutil::ReadFile(path);
}

// Returns the nth (counting from 0) direct child that starts a chunk with this id, or nullptr if
// there are fewer. nth is decremented only on a match, because && short-circuits: with nth = 1,
// the first match turns it to 0 and the second is returned. The search never descends into
// children.
const scenefile::Value* Chunk(scenefile::ValueSpan values, int64_t id, int nth = 0) {
  for (const scenefile::Value& v : values) {
    if (v.type == scenefile::kChunkStart && v.integer == id && nth-- == 0) return &v;
  }
  return nullptr;
}

}  // namespace

TEST(MaterialDocument, SavedReadByTheHostAndSavedAgainToTheSameBytes) {
  FixedSources fixed;
  testutil::TempDir dir;
  BaseDocument* doc = MaterialScene();
  ASSERT_NE(doc, nullptr);
  // Building the scene used GUIDs from 1. Restarting at 1000 gives the save's own nodes a known
  // sequence that the second save repeats.
  fixed.Restart(1000);
  const Bytes first = Save(doc, dir, "a.c4d");
  ASSERT_FALSE(first.empty());
  auto* m = static_cast<Material*>(doc->FirstMaterial());
  EXPECT_EQ(m->DataContainer().GetLink(8004), nullptr);  // the save's texture copy is gone again
  EXPECT_TRUE(m->ChannelFlag(3));
  BaseDocument::Destroy(doc);

  // The host's reader: three materials in the list, their kinds and names, the standard
  // material's container entries in order and its shaders with their custom values.
  scenefile::Document parsed;
  scenefile::Error error;
  ASSERT_TRUE(scenefile::ParseSceneFile(first.data(), first.size(), &parsed, &error)) << error.message;
  // Walks from the first top-level value to the material list chunk, then to its node list, which
  // holds one child per material whose integer is that child's chunk id.
  const scenefile::Value* list = Chunk(parsed.values[0].children(), 110308);
  ASSERT_NE(list, nullptr);
  const scenefile::Value* nodes = Chunk(list->children(), 110100);
  ASSERT_NE(nodes, nullptr);
  ASSERT_EQ(nodes->children().size(), 3u);
  EXPECT_EQ(nodes->children()[0].integer, 5703);
  EXPECT_EQ(nodes->children()[1].integer, 5705);
  EXPECT_EQ(nodes->children()[2].integer, 5705);
  // The chunk's third child carries the name the host reports, "Grass" and "Mat" here, rather than
  // the node names.
  EXPECT_EQ(Chunk(nodes->children()[1].children(), 110064)->children()[2].text(), u"Grass");
  EXPECT_EQ(Chunk(nodes->children()[2].children(), 110064)->children()[2].text(), u"Mat");
  const scenefile::Value* record = Chunk(nodes->children()[0].children(), 110050);
  scenefile::SceneContainer container;
  // The third child of the material's record is the encoded container.
  ASSERT_TRUE(scenefile::DecodeContainer(record->children()[2], &container, &error)) << error.message;
  // The indices 0, 22 and 154 pin down the order in which the save writes the container's entries.
  EXPECT_EQ(container.entries[0].first, 1100);
  EXPECT_EQ(container.entries[22].first, 8000);
  EXPECT_EQ(container.entries[154].first, 32928);
  ASSERT_NE(container.Find(32928)->reflectanceLayers, nullptr);
  const auto& stackInFile = container.Find(32928)->reflectanceLayers->layers;
  ASSERT_EQ(stackInFile.size(), 3u);
  EXPECT_EQ(stackInFile[0].id, 5);
  EXPECT_EQ(stackInFile[2].flags, 10);
  EXPECT_EQ(container.Find(33009)->integer, 2);
  // The shader list: the save's copies of the gloss texture (for the legacy specular and reflection
  // channels) first, then the shaders placed at the front, then those appended.
  const scenefile::Value* shaders = Chunk(Chunk(nodes->children()[0].children(), 110131)->children(), 110100);
  ASSERT_NE(shaders, nullptr);
  std::vector<int64_t> types;
  // A shader's type is the first child of its 110064 chunk.
  for (const scenefile::Value& s : shaders->children()) types.push_back(Chunk(s.children(), 110064)->children()[0].integer);
  EXPECT_EQ(types, (std::vector<int64_t>{5833, 5833, kVariationShaderType, kLayerShaderType, kSplineShader,
                                          kGradientShader, 5833, 5833}));
  std::vector<std::string> customs;
  // Labels are gathered in shader-list order, then in entry order within each container, and one
  // entry can add a label for each custom kind it holds.
  for (const scenefile::Value& s : shaders->children()) {
    scenefile::SceneContainer sc;
    ASSERT_TRUE(scenefile::DecodeContainer(Chunk(s.children(), 110050)->children()[2], &sc, &error)) << error.message;
    for (const auto& e : sc.entries) {
      if (e.second.gradient) customs.push_back("gradient");
      if (e.second.spline) customs.push_back("spline");
      if (e.second.blendLayers) customs.push_back("blend " + std::to_string(e.second.blendLayers->layers.size()));
    }
  }
  EXPECT_EQ(customs, (std::vector<std::string>{"gradient", "blend 3", "spline", "gradient"}));

  // The library's load, and a second save.
  Int32 code = 0;
  // Reads back the file the first save wrote, not the bytes already held in memory.
  BaseDocument* read = LoadDocumentFile(testutil::Path(dir.File("a.c4d")), 3, &code);
  ASSERT_NE(read, nullptr) << code;
  auto* rm = static_cast<Material*>(read->FirstMaterial());
  ASSERT_NE(rm, nullptr);
  EXPECT_EQ(testutil::ToU16(rm->NodeName()), u"0");
  EXPECT_TRUE(rm->ChannelFlag(3));
  EXPECT_FALSE(rm->ChannelFlag(8));
  EXPECT_EQ(rm->DataContainer().GetLink(8004), nullptr);  // the save's copy removed on reading
  EXPECT_EQ(rm->ReflectanceLayerCount(), 2);
  EXPECT_EQ(testutil::ToU16(rm->ReflectanceLayerAt(0)->LayerName()), u"Gloss");
  auto* readGrass = static_cast<BaseMaterial*>(rm->Next());
  EXPECT_EQ(readGrass->TypeId(), kGrassMaterialType);
  BaseList2D* variation = rm->DataContainer().GetLink(8007);
  ASSERT_NE(variation, nullptr);
  auto* slots = static_cast<VariationShaderData*>(variation->AttachedData());
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(slots->TextureSlotCount(), 3);
  EXPECT_NE(slots->GetTextureSlot(1).shader, nullptr);
  BaseList2D* layerShader = rm->DataContainer().GetLink(8006);
  const auto* stack = static_cast<const iBlendDataType*>(layerShader->DataContainer().GetCustomData(1001, kCustomBlendLayers));
  ASSERT_NE(stack, nullptr);
  // The reloaded blend-shader layer must point at the layer shader's actual first child, not at a
  // node that still has to be resolved.
  EXPECT_EQ(static_cast<const BlendShader*>(stack->Layers()->At(0))->LinkedNode(), layerShader->FirstChild());
  // Same GUID start as the first save, so the texture copies made again get identical ids.
  fixed.Restart(1000);
  const Bytes second = Save(read, dir, "b.c4d");
  // Diagnostics run only on a mismatch. They give the first differing byte and the first differing
  // character of the two parsed shapes, with a 600-character window starting 300 before it: for at
  // = 1000 the window is substr(700, 600), and for at ≤ 300 it starts at 0. The second parse's
  // result is not checked, so its shape may be partial.
  if (second != first) {
    scenefile::Document again;
    scenefile::ParseSceneFile(second.data(), second.size(), &again, &error);
    const std::string a = testutil::Shape(parsed.values);
    const std::string b = testutil::Shape(again.values);
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    size_t byte = 0;
    while (byte < first.size() && byte < second.size() && first[byte] == second[byte]) ++byte;
    ADD_FAILURE() << "bytes differ at " << byte << " of " << first.size() << " and " << second.size();
    ADD_FAILURE() << "saved again differs at " << at << ":\n" << a.substr(at > 300 ? at - 300 : 0, 600) << "\n--\n"
                  << b.substr(at > 300 ? at - 300 : 0, 600);
  }
  BaseDocument::Destroy(read);
}

TEST(MaterialDocument, DumpShowsEveryKindOfMaterialAndCustomValue) {
  testutil::TempDir dir;
  // No FixedSources here, so GUIDs and the clock vary. The expected lines stop just before any "#"
  // target for that reason.
  BaseDocument* doc = MaterialScene();
  const Bytes file = Save(doc, dir, "dump.c4d");
  BaseDocument::Destroy(doc);
  scenefile::Document parsed;
  scenefile::Error error;
  ASSERT_TRUE(scenefile::ParseSceneFile(file.data(), file.size(), &parsed, &error)) << error.message;
  scenefile::SceneDocumentTree tree;
  ASSERT_TRUE(scenefile::DecodeSceneDocument(parsed, &tree, &error)) << error.message;
  const std::string dump = scenefile::DumpSceneFile(parsed, &tree);
  const char* const lines[] = {
      "materials: 3 nodes",
      "material \"0\" [chunk 5703",
      "plug-in material \"0_grass\" [chunk 5705",
      "data grass material (type 1028461, slot 0, level 0) \"Grass\"",
      "plug-in material \"foreign\" [chunk 5705",
      "preview: name \"0\", images 0/0/0 bytes",
      "channels on: colour, reflection, specular",
      "32928 = reflectance layers, 3, counter 5: id 5 flags 2; id 4 flags 7; id 3 flags 10 (transparency)",
      "8000 = link (#",
      "-> shader \"wood\")",
      "data variation shader (type 1033825",
      "30005 = gradient, 2 knots; (0, 0, 1) x 1 at 0, bias 0.5, smooth knot; (1, 1, 1) x 1 at 1, bias 0.5, smooth knot",
      "1001 = blend layers, 3: Shader #1 -> #",
      ", Folder #2 [HLS #3], Colorize #4 (gradient, 2 knots)",
      "1000 = spline, 4 knots; (0, 0) spline; (0.333333, 0.037037) spline;",
      "children: 1 node",
  };
  // Each fragment is looked for on its own, so the order of lines in the dump is not checked.
  for (const char* line : lines) EXPECT_NE(dump.find(line), std::string::npos) << line;
}

// The previews of one file are decoded within one store's largest size together: a file of a few
// kilobytes whose many previews each claim a picture of close to a gigabyte cannot take more.
TEST(MaterialDocument, PreviewsOfOneFileShareOneStoreBudget) {
  testutil::TempDir dir;
  BaseBitmap picture;
  // An 8×4 picture at 24 bits; kStore = 8·4·3 = 96 bytes is what one decode adds to the shared
  // counter.
  ASSERT_EQ(picture.Init(8, 4, 24, 2, 0), kImageOk);
  ASSERT_EQ(SaveBitmapFile(&picture, testutil::Path(dir.File("p.jpg")), kImageFormatJpeg, nullptr, 0), kImageOk);
  const Bytes jpeg = testutil::ReadFile(dir.File("p.jpg"));
  constexpr Int64 kStore = 8 * 4 * 3;
  struct Case {
    Int64 before, result, after;
  };
  // Starting at 0 the counter ends at 96. Starting at max − 96 it reaches max exactly and is still
  // accepted. One byte more is refused, leaving the counter untouched and the width at 0, so the
  // limit is inclusive.
  const Case cases[] = {
      {0, kImageOk, kStore},
      {kBitmapMaxStoreBytes - kStore, kImageOk, kBitmapMaxStoreBytes},
      {kBitmapMaxStoreBytes - kStore + 1, kImageFailed, kBitmapMaxStoreBytes - kStore + 1},
  };
  for (const Case& c : cases) {
    BaseBitmap preview;
    // The JPEG bytes are only stored here. Pixels appear when DecodeEncodedJpeg succeeds.
    ASSERT_EQ(preview.SetEncodedData(jpeg.data(), static_cast<Int64>(jpeg.size())), kImageOk);
    Int64 decoded = c.before;
    EXPECT_EQ(DecodeEncodedJpeg(&preview, &decoded), c.result) << c.before;
    EXPECT_EQ(decoded, c.after) << c.before;
    EXPECT_EQ(preview.PixelWidth(), c.result == kImageOk ? 8 : 0) << c.before;
  }

  // A document's preview and its materials' previews add up in the file that reads them.
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  // The document preview plus two material previews make three pictures of 96 bytes each in one
  // file.
  picture.CopyInto(&doc->Preview());
  for (int i = 0; i < 2; ++i) {
    BaseMaterial* m = BaseMaterial::Allocate(kStandardMaterialType);
    ASSERT_NE(m, nullptr);
    picture.CopyInto(m->PreviewBitmap());
    doc->AddMaterial(m, nullptr);
  }
  ASSERT_TRUE(WriteDocumentFile(doc, testutil::Path(dir.File("p.c4d"))));
  BaseDocument::Destroy(doc);
  // From 0 all three fit and the counter ends at 3·96 = 288. From max − 192, the first two bring
  // it to max and the third is refused, leaving it at max.
  for (Int64 spent : {Int64(0), kBitmapMaxStoreBytes - 2 * kStore}) {
    BaseDocument* read = BaseDocument::Allocate();
    HyperFile* file = HyperFile::Allocate(read);
    // The file is opened directly so that its decoded-bytes counter can be seeded before any chunk
    // is read.
    ASSERT_TRUE(file->Open(kHyperFileIdentDocument, testutil::Path(dir.File("p.c4d")), kFileModeRead));
    *file->DecodedImageBytes() = spent;
    const bool ok = read->ReadChunkBlock(file, true) && file->GetError() == 0;
    if (spent == 0) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(*file->DecodedImageBytes(), 3 * kStore);
    } else {
      EXPECT_FALSE(ok);  // the third preview no longer fits
      EXPECT_EQ(*file->DecodedImageBytes(), kBitmapMaxStoreBytes);
    }
    file->Close();
    HyperFile::Free(file);
    // A document whose read failed has its main lists freed before it is destroyed.
    if (!ok) read->FreeMainLists();
    BaseDocument::Destroy(read);
  }
}

TEST(MaterialDocument, DamagedCopiesRefusedByBothReaders) {
  FixedSources fixed;
  testutil::TempDir dir;
  BaseDocument* doc = MaterialScene();
  const Bytes good = Save(doc, dir, "good.c4d");
  BaseDocument::Destroy(doc);
  const std::string path = dir.File("bad.c4d");
  // Taken after the good save and its document are gone, so blocks left behind by any damaged read
  // show up in the final comparison.
  const Int64 blocks = test_hooks::LiveBlockCount();
  // A fixed seed makes the 300 flips the same on every run.
  std::mt19937 rng(13);
  // Cut copies must be refused by both readers. Flipped copies may load, but a refusal must come
  // with one of the listed codes, or with a non-empty host message.
  const auto check = [&](const Bytes& bytes, bool cut, const std::string& what) {
    testutil::WriteFile(path, bytes);
    Int32 code = 0;
    BaseDocument* read = LoadDocumentFile(testutil::Path(path), 3, &code);
    if (cut) {
      EXPECT_EQ(read, nullptr) << what;
    }
    if (read == nullptr) {
      EXPECT_TRUE(code == -3 || code == -7 || code == -100 || code == -104) << what << " gave " << code;
    }
    BaseDocument::Destroy(read);
    scenefile::Document parsed;
    scenefile::Error error;
    const bool parsedOk = scenefile::ParseSceneFile(bytes.data(), bytes.size(), &parsed, &error);
    if (cut) {
      EXPECT_FALSE(parsedOk) << what;
    }
    if (!parsedOk) {
      EXPECT_FALSE(error.message.empty()) << what;
    }
  };
  // Cut lengths start at 14 and the step grows as 1 + n/32: steps of 1 up to n = 32, a step of 3
  // near n = 64. Long files therefore take fewer cuts, and the complete file is never passed as a
  // cut.
  for (size_t n = 14; n < good.size(); n += 1 + n / 32) check(Bytes(good.begin(), good.begin() + static_cast<long>(n)), true, "cut " + std::to_string(n));
  for (int i = 0; i < 300; ++i) {
    Bytes flipped = good;
    // at lies in [13, size − 1], so the first 13 bytes are never flipped. Exactly one bit of that
    // byte changes.
    const size_t at = 13 + rng() % (flipped.size() - 13);
    flipped[at] ^= static_cast<UInt8>(1u << (rng() % 8));
    check(flipped, false, "flip at " + std::to_string(at));
  }
  // Every document and buffer allocated by the damaged reads must have been released.
  EXPECT_EQ(test_hooks::LiveBlockCount(), blocks);
}

// A material's channel pair whose channel is not a chunk: refused as a value of another type
// (a fuzzing find; the code was once the chunk-marker code the load does not answer with).
TEST(MaterialDocument, ChannelThatIsNotAChunkIsRefused) {
  testutil::TempDir dir;
  BaseDocument* doc = MaterialScene();
  Bytes bytes = Save(doc, dir, "c.c4d");
  BaseDocument::Destroy(doc);
  const Bytes pair = {0x15, 0x01, 0x01, 0x00, 0x00, 0x17, 0x0B};  // Bool true, chunk 5899
  // The pattern must occur in the saved material for the test to mean anything, hence the assert.
  const auto at = std::search(bytes.begin(), bytes.end(), pair.begin(), pair.end());
  ASSERT_NE(at, bytes.end());
  *(at + 2) = 0x0F;  // an Int32 where the channel's chunk starts
  testutil::WriteFile(dir.File("bad.c4d"), bytes);
  Int32 code = 0;
  EXPECT_EQ(LoadDocumentFile(testutil::Path(dir.File("bad.c4d")), 3, &code), nullptr);
  // The load must fail with this specific code, not just any refusal.
  EXPECT_EQ(code, kHfErrorValueType);
}
