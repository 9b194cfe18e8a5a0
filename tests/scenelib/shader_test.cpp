// Shaders: their chunks and child lists, duplication, settings comparison, the variation shader's
// defaults and texture slots, and the layer shader's shader layers with their links.
#include <gtest/gtest.h>

#include "blendlayers.h"
#include "c4d_basematerial.h"
#include "c4d_colorgradient.h"
#include "c4d_baseshader.h"
#include "c4d_variationshader.h"
#include "test_shape.h"

using namespace scenelib;

namespace {

// Builds a Utf16String from a narrow string using kEncodingCodeTable.
Utf16String T(const char* s) { return Utf16String(s, kEncodingCodeTable); }

// A shader's chunks with the node record left out.
std::string ShaderShape(BaseShader* s) {
  // Writes the shader as a chunk of class kShaderClass and takes its textual shape. Each group
  // that starts "[110050/8" is then replaced by "R", and each fixed group " [110069/2 i4 i0 i0 i0
  // i0 u0]" is removed.
  std::string shape = testutil::WrittenShape([&](HyperFile& h) { EXPECT_TRUE(s->WriteAsChunk(&h, kShaderClass)); });
  // Searches again from the start after each replacement, because the replacement shifts later
  // positions.
  for (size_t at = shape.find("[110050/8"); at != std::string::npos; at = shape.find("[110050/8")) {
    size_t depth = 0;
    size_t end = at;
    // Tracks bracket depth so the match stops at the group's own closing bracket, taking nested
    // groups inside it with it. The group then spans end + 1 - at characters.
    for (; end < shape.size(); ++end) {
      if (shape[end] == '[') ++depth;
      if (shape[end] == ']' && --depth == 0) break;
    }
    shape.replace(at, end + 1 - at, "R");
  }
  for (size_t at = shape.find(" [110069/2 i4 i0 i0 i0 i0 u0]"); at != std::string::npos;
       at = shape.find(" [110069/2 i4 i0 i0 i0 i0 u0]")) {
    // 29 is the length of the removed text, leading space included: 1 + 9 + 3 + 12 + 3 + 1.
    shape.erase(at, 29);
  }
  return shape;
}

// Frees its shader when it leaves scope, so the test cases need no cleanup of their own.
struct ShaderHolder {
  explicit ShaderHolder(Int32 type) : s(BaseShader::Allocate(type)) {}
  ~ShaderHolder() { BaseShader::Free(s); }
  BaseShader* s;
};

}  // namespace

TEST(Shader, ChunksChildrenAndOrder) {
  struct Case {
    Int32 type;
    const char* shape;
  };
  // Each shape is the chunk with its node record reduced to "R", then a [110064/n ...] group with
  // the type id, a 0 and the empty name. The sub number n differs by type (5, 6 and 0).
  const Case cases[] = {{1012161, "[5707/0 R [110064/5 i1012161 i0 s'']]"},
                        {1012166, "[5707/0 R [110064/6 i1012166 i0 s'']]"},
                        {5833, "[5707/0 R [110064/0 i5833 i0 s'']]"}};
  for (const Case& c : cases) {
    ShaderHolder h(c.type);
    EXPECT_EQ(ShaderShape(h.s), c.shape);
  }
  ShaderHolder parent(1011123);
  parent.s->SetNodeName(T("layers"));
  BaseShader* child = BaseShader::Allocate(5833);
  BaseShader* grandchild = BaseShader::Allocate(1011100);
  // grandchild sits under child, which sits under parent. Each child list is written as a
  // [110100/0 ...] group nested inside its parent's chunk, as the expected shape shows.
  grandchild->AppendUnder(child);
  child->AppendUnder(parent.s);
  EXPECT_EQ(ShaderShape(parent.s),
            "[5707/0 R [110064/0 i1011123 i0 s'layers'] [110100/0 [5707/0 R [110064/0 i5833 i0 s''] "
            "[110100/0 [5707/0 R [110064/0 i1011100 i0 s'']]]]]]");
  EXPECT_EQ(grandchild->ParentShader(), child);

  // kCopyNoChildren copies the node alone. Flags 0 copies the whole tree, which is checked through
  // the grandchild's type.
  GeListNode* flat = parent.s->Duplicate(kCopyNoChildren, nullptr);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->FirstChild(), nullptr);
  GeListNode* deep = parent.s->Duplicate(0, nullptr);
  ASSERT_NE(deep, nullptr);
  ASSERT_NE(deep->FirstChild(), nullptr);
  EXPECT_NE(deep->FirstChild()->FirstChild(), nullptr);
  EXPECT_EQ(static_cast<BaseShader*>(deep->FirstChild()->FirstChild())->TypeId(), 1011100);
  DeleteObject(flat);
  DeleteObject(deep);

  // A material's shaders placed at the front in the order s1, s2, s3 are written s3, s2, s1.
  Material* m = Material::Allocate();
  for (const char* name : {"s1", "s2", "s3"}) {
    BaseShader* s = BaseShader::Allocate(5833);
    s->SetNodeName(T(name));
    m->InsertShader(s, nullptr);
  }
  // Compares positions in the written text, so a name found earlier was written earlier.
  const std::string written = testutil::WrittenShape([&](HyperFile& h) { m->WriteAsChunk(&h, 5703); });
  EXPECT_LT(written.find("s's3'"), written.find("s's2'"));
  EXPECT_LT(written.find("s's2'"), written.find("s's1'"));
  Material::Destroy(&m);

  ShaderHolder bitmap(5833);
  bitmap.s->SetFileName(testutil::Path("/tex/a.jpg"));
  // Only type 5833 keeps the file name. For 1011100 SetFileName leaves its container at two keys.
  EXPECT_TRUE(bitmap.s->HasFileName());
  ShaderHolder noise(1011100);
  noise.s->SetFileName(testutil::Path("/tex/a.jpg"));
  EXPECT_FALSE(noise.s->HasFileName());
  EXPECT_EQ(noise.s->DataContainer().Count(), 2);  // 1001068 and 1001069
}

TEST(Shader, SettingsComparison) {
  ShaderHolder a(1011100);
  ShaderHolder b(1011100);
  // A shader equals itself and never equals nullptr.
  EXPECT_TRUE(CompareShaderSettings(a.s, a.s));
  EXPECT_FALSE(CompareShaderSettings(a.s, nullptr));
  a.s->DataContainer().SetFloat(10, 0.5);
  EXPECT_FALSE(CompareShaderSettings(a.s, b.s));  // b lacks the key
  b.s->DataContainer().SetFloat(10, 0.5);
  b.s->DataContainer().SetInt32(11, 7);  // only b has it: not looked at
  EXPECT_TRUE(CompareShaderSettings(a.s, b.s));
  // Linked shaders compare by their settings; links to two different non-shader nodes differ.
  BaseShader* ca = BaseShader::Allocate(5833);
  BaseShader* cb = BaseShader::Allocate(5833);
  ca->AppendUnder(a.s);
  cb->AppendUnder(b.s);
  a.s->DataContainer().SetLink(20, ca);
  b.s->DataContainer().SetLink(20, cb);
  // The two links point to different shaders, but these compare by their settings. Once they get
  // different file names the parents differ.
  EXPECT_TRUE(CompareShaderSettings(a.s, b.s));
  cb->SetFileName(testutil::Path("/x.jpg"));
  ca->SetFileName(testutil::Path("/y.jpg"));
  EXPECT_FALSE(CompareShaderSettings(a.s, b.s));
  Material* m1 = Material::Allocate();
  Material* m2 = Material::Allocate();
  a.s->DataContainer().SetLink(20, m1);
  b.s->DataContainer().SetLink(20, m2);
  // m1 and m2 are two different material nodes, so links to them make the settings differ.
  EXPECT_FALSE(CompareShaderSettings(a.s, b.s));
  Material::Destroy(&m1);
  Material::Destroy(&m2);
}

TEST(Shader, VariationDefaultsAndSlots) {
  ShaderHolder h(kVariationShaderType);
  // The variation shader keeps its slot data in the attached VariationShaderData.
  auto* data = static_cast<VariationShaderData*>(h.s->AttachedData());
  ASSERT_NE(data, nullptr);
  const ValueContainer& c = h.s->DataContainer();
  // Expected keys in the container's own order, compared index by index below.
  const Int32 keys[] = {1001068, 1001069, 1000, 1002, 1003, 1006, 1004, 1005, 30003, 30004, 30009, 30007, 30011, 10001,
                        10002, 10003, 10004, 10005, 10006, 40001, 40004, 40005, 40003, 40006, 40007, 50002, 30005,
                        30006, 30010, 520000000, 11050, 9050, 10050};
  ASSERT_EQ(c.Count(), static_cast<Int32>(sizeof keys / sizeof keys[0]));
  for (Int32 i = 0; i < c.Count(); ++i) EXPECT_EQ(c.KeyAt(i), keys[i]) << i;
  EXPECT_EQ(c.GetInt32(1000), 12345);
  const auto* gradient = static_cast<const ColorGradient*>(c.GetCustomData(30005, kCustomColorGradient));
  ASSERT_NE(gradient, nullptr);
  ASSERT_EQ(gradient->KnotCount(), 2);
  EXPECT_EQ(gradient->GetKnot(0).color, Vector3(0, 0, 1));
  EXPECT_EQ(gradient->GetKnot(1).index, 2);
  EXPECT_EQ(data->TextureSlotCount(), 1);
  EXPECT_TRUE(data->GetTextureSlot(0).active);
  EXPECT_EQ(c.FindValue(1050), nullptr);  // slot 0 has no texture entry

  BaseShader* shaders[3];
  // Adds three slots with active true, false, true and probabilities 1, 2, 3, on top of the one
  // default slot.
  for (Int32 i = 0; i < 3; ++i) {
    shaders[i] = BaseShader::Allocate(5833);
    TextureSlot slot;
    slot.shader = shaders[i];
    slot.active = i != 1;
    slot.probability = 1.0 + i;
    ASSERT_TRUE(data->AddTextureSlot(slot));
  }
  EXPECT_EQ(data->TextureSlotCount(), 4);
  EXPECT_EQ(h.s->FirstShader(), shaders[2]);  // each slot's shader goes to the front
  // Removing slot 0 shifts the rest down: slot 0 becomes shaders[0], slot 1 is the inactive one
  // and slot 2 has probability 3.
  ASSERT_TRUE(data->RemoveTextureSlot(0));
  EXPECT_EQ(data->TextureSlotCount(), 3);
  EXPECT_EQ(data->GetTextureSlot(0).shader, shaders[0]);
  EXPECT_FALSE(data->GetTextureSlot(1).active);
  EXPECT_EQ(data->GetTextureSlot(2).probability, 3.0);
  EXPECT_NE(c.FindValue(1053), nullptr);  // the old last slot's entries stay beyond the count
  EXPECT_NE(c.FindValue(10053), nullptr);
  EXPECT_TRUE(data->RemoveTextureSlot(2));
  EXPECT_TRUE(data->RemoveTextureSlot(1));
  EXPECT_FALSE(data->RemoveTextureSlot(0));  // the last slot stays

  // Trace: slot 0 has 1.0 and the added slot 3.0. With argument 0 the sum of 4 gives 0.25 and
  // 0.75. With argument 1 the same two slots give slot 1 a probability of 0.5.
  data->SetTextureSlotProbability(0, 1.0);
  data->AddTextureSlot(TextureSlot{nullptr, true, 3.0});
  ASSERT_TRUE(data->NormalizeProbabilities(0));
  EXPECT_EQ(data->TextureSlotProbability(0), 0.25);
  EXPECT_EQ(data->TextureSlotProbability(1), 0.75);
  ASSERT_TRUE(data->NormalizeProbabilities(1));
  EXPECT_EQ(data->TextureSlotProbability(1), 0.5);
  data->SetTextureSlotProbability(0, 0.0);
  data->SetTextureSlotProbability(1, 0.0);
  ASSERT_TRUE(data->NormalizeProbabilities(0));  // a sum of 0: equal shares
  EXPECT_EQ(data->TextureSlotProbability(0), 0.5);
  // Setting the slot count to the maximum through the container is enough to make AddTextureSlot
  // refuse another slot.
  h.s->DataContainer().SetInt32(kVariationSlotCount, kVariationMaxSlots);
  EXPECT_FALSE(data->AddTextureSlot(TextureSlot()));

  // A duplicate gets data of its own with the settings of the source.
  GeListNode* copy = h.s->Duplicate(0, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(static_cast<BaseShader*>(copy)->AttachedData(), nullptr);
  EXPECT_NE(static_cast<BaseShader*>(copy)->AttachedData(), data);
  EXPECT_EQ(static_cast<BaseShader*>(copy)->DataContainer().GetInt32(kVariationSlotCount), kVariationMaxSlots);
  DeleteObject(copy);
}

TEST(Shader, ShaderLayersLinkTheirShaders) {
  Material* m = Material::Allocate();
  BaseShader* layerShader = BaseShader::Allocate(kLayerShaderType);
  m->InsertShader(layerShader, nullptr);
  // The layer shader is both among the material's shaders and linked from it at key 8000.
  m->DataContainer().SetLink(8000, layerShader);
  BaseShader* sub = BaseShader::Allocate(5833);
  sub->SetNodeName(T("wood"));
  sub->AppendUnder(layerShader);
  iBlendDataType stack;
  // Adds a shader layer to a stack built here. After SetLinkedNode, the layer's display name is
  // the linked shader's name.
  auto* shaderLayer = static_cast<BlendShader*>(stack.Layers()->CreateLayer(kBlendShader, 1, true));
  ASSERT_NE(shaderLayer, nullptr);
  ASSERT_TRUE(shaderLayer->SetLinkedNode(sub));
  Utf16String name;
  shaderLayer->DisplayName(&name);
  EXPECT_EQ(testutil::ToU16(name), u"wood");
  ValueVariant value;
  // The stack is stored at key 1001 of the layer shader as blend-layers custom data.
  ASSERT_TRUE(value.StoreCustomData(kCustomBlendLayers, &stack));
  layerShader->DataContainer().SetValue(1001, value);

  // A copy of the material links the copied shader; equal settings compare equal.
  GeListNode* copy = m->Duplicate(0, nullptr);
  ASSERT_NE(copy, nullptr);
  // The copied material's first shader is the copied layer shader. Its layer must link that copy's
  // child, not the original sub.
  auto* copiedLayerShader = static_cast<BaseShader*>(static_cast<BaseList2D*>(copy)->FirstShader());
  const auto* copiedStack =
      static_cast<const iBlendDataType*>(copiedLayerShader->DataContainer().GetCustomData(1001, kCustomBlendLayers));
  ASSERT_NE(copiedStack, nullptr);
  const auto* copiedLayer = static_cast<const BlendShader*>(copiedStack->Layers()->At(0));
  EXPECT_EQ(copiedLayer->LinkedNode(), copiedLayerShader->FirstChild());
  EXPECT_NE(copiedLayer->LinkedNode(), sub);
  const auto* original = static_cast<const iBlendDataType*>(layerShader->DataContainer().GetCustomData(1001, kCustomBlendLayers));
  EXPECT_TRUE(original->Equals(*copiedStack));
  // Only sub gets the file key, so the linked settings of the two stacks now differ.
  sub->SetFileName(testutil::Path("/other.jpg"));  // a key the copy lacks
  EXPECT_FALSE(original->Equals(*copiedStack));
  DeleteObject(copy);

  // The layer shader duplicated alone: its layer links the copy's own child.
  GeListNode* alone = layerShader->Duplicate(0, nullptr);
  ASSERT_NE(alone, nullptr);
  const auto* aloneStack =
      static_cast<const iBlendDataType*>(static_cast<BaseShader*>(alone)->DataContainer().GetCustomData(1001, kCustomBlendLayers));
  EXPECT_EQ(static_cast<const BlendShader*>(aloneStack->Layers()->At(0))->LinkedNode(), alone->FirstChild());
  DeleteObject(alone);

  // Removing the layer frees the shader it links.
  auto* held = static_cast<iBlendDataType*>(layerShader->DataContainer().GetCustomData(1001, kCustomBlendLayers));
  BlendShader* heldLayer = static_cast<BlendShader*>(held->Layers()->At(0));
  EXPECT_EQ(heldLayer->LinkedNode(), sub);
  // Removing the layer frees sub as well, so sub must not be used after this line.
  held->Layers()->RemoveLayer(heldLayer, nullptr, nullptr);
  EXPECT_EQ(layerShader->FirstChild(), nullptr);
  EXPECT_EQ(shaderLayer->LinkedNode(), nullptr);  // the builder's own stack sees the node gone
  Material::Destroy(&m);
}
