// Materials: the standard material's defaults, channel flags and reflectance stack, the plug-in and
// grass materials, what a save writes (read back by the host's reader) and the translation of the
// layers into the legacy channels around it.
#include <gtest/gtest.h>

#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "c4d_baseshader.h"
#include "c4d_materialreflections.h"
#include "test_shape.h"

using namespace scenelib;
using testutil::Bytes;

namespace {

Utf16String T(const char* s) { return Utf16String(s, kEncodingCodeTable); }

// The chunks a material writes, as the host's reader sees them, with its data container cut out.
std::string MaterialShape(BaseMaterial* m) {
  std::string s = testutil::WrittenShape([&](HyperFile& h) { EXPECT_TRUE(m->WriteAsChunk(&h, m->ListChunkId())); });
  const size_t from = s.find("[132/1");
  const size_t to = s.find("] u0", from);
  if (from != std::string::npos && to != std::string::npos) s.replace(from, to + 1 - from, "[container]");
  return s;
}

// The layer set of a material: ids and flags from the top.
std::string Stack(Material* m) {
  std::string out;
  XReflectionLayers* layers = m->Reflections()->Layers();
  for (Int32 i = 0; i < layers->Count(); ++i) {
    XReflectionLayer* l = layers->At(i);
    if (!out.empty()) out += ", ";
    out += testutil::Utf8(testutil::ToU16(m->DataContainer().GetString(l->DataIdBase() + kLayerName))) + " " +
           std::to_string(l->id) + "/" + std::to_string(l->flags);
  }
  return out;
}

struct MaterialHolder {
  explicit MaterialHolder(Int32 type) : m(BaseMaterial::Allocate(type)) {}
  ~MaterialHolder() { BaseMaterial::Destroy(&m); }
  Material* Standard() const { return static_cast<Material*>(m); }
  BaseMaterial* m;
};

}  // namespace

TEST(Material, DefaultsInTheirOrder) {
  MaterialHolder h(kStandardMaterialType);
  Material* m = h.Standard();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->TypeId(), kStandardMaterialType);
  EXPECT_TRUE(m->IsOfType(kMaterialClass));
  const ValueContainer& c = m->DataContainer();
  // 22 entries of every material, 132 of the standard material, 7 of the reflectance, two layers.
  ASSERT_EQ(c.Count(), 22 + 132 + 7 + 2 * 124);
  const struct {
    Int32 index;
    Int32 key;
  } order[] = {{0, 1100}, {21, 501}, {22, 8000}, {32, 8012}, {39, 2100}, {153, 3226}, {154, 32928}, {160, 33010},
               {161, ReflectionLayer::DataIdBase(3) + kLayerNumber}, {285, ReflectionLayer::DataIdBase(4) + kLayerNumber}};
  for (const auto& o : order) EXPECT_EQ(c.KeyAt(o.index), o.key) << o.index;
  EXPECT_EQ(c.GetVector(2100), Vector3(0.8, 0.8, 0.8));
  EXPECT_EQ(testutil::ToU16(c.GetString(3223)), u"0 (GPU support not available)");
  EXPECT_EQ(c.GetInt32(3224), 256);
  EXPECT_EQ(c.GetValue(3225).TypeTag(), kTagLink);
  EXPECT_EQ(c.GetFloat(1103), 0.65);
  EXPECT_EQ(c.GetInt32(2603), 3);

  for (Int32 i = 0; i < kChannelCount; ++i) EXPECT_EQ(m->ChannelFlag(i), i == 0 || i == 3) << i;
  EXPECT_FALSE(m->ChannelFlag(14));
  ValueVariant v;
  ASSERT_TRUE(m->SetParameterById(2010, ValueVariant(static_cast<Int32>(1))));
  EXPECT_TRUE(m->ChannelFlag(9));
  ASSERT_TRUE(m->SetParameterById(2010, ValueVariant(static_cast<Int32>(0))));
  ASSERT_TRUE(m->GetParameterById(2010, &v));
  EXPECT_EQ(v.AsInt32(), 0);
  m->SetParameterById(2001, ValueVariant(0.4));  // taken as an Int32: 0
  EXPECT_FALSE(m->ChannelFlag(12));
  EXPECT_NE(m->Channel(-1), m->Channel(0));
  EXPECT_EQ(m->Channel(13), m->Channel(0));  // kinds 1 to 12 and -1 only
  EXPECT_NE(m->Channel(12), m->Channel(0));

  MaterialHolder plugin(kPluginMaterialType);
  EXPECT_EQ(plugin.m->PluginId(), -1);
  EXPECT_EQ(plugin.m->DataContainer().Count(), 22);
  MaterialHolder grass(kGrassMaterialType);
  EXPECT_EQ(grass.m->TypeId(), kGrassMaterialType);
  EXPECT_EQ(grass.m->ListChunkId(), kPluginMaterialType);
  GeListNode* copy = grass.m->Duplicate(0, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<BaseMaterial*>(copy)->PluginId(), kGrassMaterialType);
  EXPECT_EQ(static_cast<BaseMaterial*>(copy)->StoredType(), kPluginMaterialType);
  DeleteObject(copy);
}

TEST(Material, ReflectanceStack) {
  MaterialHolder h(kStandardMaterialType);
  Material* m = h.Standard();
  EXPECT_EQ(Stack(m), "Default Specular 4/7,  * Transparency * 3/10");
  EXPECT_EQ(m->ReflectanceLayerCount(), 1);
  ASSERT_NE(m->FindTransparencyLayer(), nullptr);
  EXPECT_EQ(m->FindTransparencyLayer()->id, 3);
  EXPECT_EQ(m->FindTransparencyLayer()->LayerNumber(), 3);
  const Int32 specular = ReflectionLayer::DataIdBase(4);
  EXPECT_EQ(m->DataContainer().GetInt32(specular + kLayerType), 1);
  EXPECT_EQ(m->DataContainer().GetFloat(specular + kLayerRoughness), 0.5);
  EXPECT_EQ(m->DataContainer().GetFloat(ReflectionLayer::DataIdBase(3) + kLayerSpecularStrength), 0.0);

  m->RemoveReflectanceLayers();
  EXPECT_EQ(Stack(m), " * Transparency * 3/10");
  ReflectionLayer* added = m->NewReflectanceLayer();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->id, 4);
  EXPECT_EQ(added->owner, m);
  EXPECT_EQ(added->LayerNumber(), 5);
  EXPECT_EQ(testutil::ToU16(added->LayerName()), u"Layer 1");
  added->SetLayerName(T("Gloss"));
  EXPECT_EQ(testutil::ToU16(m->ReflectanceLayerAt(0)->LayerName()), u"Gloss");
  for (Int32 i = 0; i < 14; ++i) ASSERT_NE(m->NewReflectanceLayer(), nullptr) << i;
  EXPECT_EQ(m->NewReflectanceLayer(), nullptr);  // 16 layers, transparency included
  EXPECT_EQ(m->ReflectanceLayerCount(), 15);
  EXPECT_EQ(testutil::ToU16(m->ReflectanceLayerAt(0)->LayerName()), u"Layer 14");

  // Outside a document a reflectance parameter is stored without the layer's reactions.
  EXPECT_TRUE(m->SetParameterById(ReflectionLayer::DataIdBase(4) + kLayerClothPreset, ValueVariant(static_cast<Int32>(3))));
  EXPECT_EQ(m->DataContainer().GetInt32(ReflectionLayer::DataIdBase(4) + 194), 5);
  EXPECT_FALSE(m->Reflections()->SetParameter(ParameterId(ReflectionLayer::DataIdBase(4) + 193), ValueVariant(static_cast<Int32>(3))));
}

TEST(Material, ParameterReactionsInADocument) {
  BaseDocument* doc = BaseDocument::Allocate();
  ASSERT_NE(doc, nullptr);
  Material* m = Material::Allocate();
  ASSERT_TRUE(doc->AddMaterial(m, nullptr));
  const Int32 b = ReflectionLayer::DataIdBase(4);
  ASSERT_TRUE(m->SetParameterById(b + kLayerClothPreset, ValueVariant(static_cast<Int32>(3))));
  EXPECT_EQ(m->DataContainer().GetInt32(b + 194), 1);  // preset 3's pattern
  ASSERT_TRUE(m->SetParameterById(b + 198, ValueVariant(2.0)));
  EXPECT_EQ(m->DataContainer().GetInt32(b + kLayerClothPreset), 0);  // a cloth value edited: custom
  ASSERT_TRUE(m->SetParameterById(b + kLayerFresnelPreset, ValueVariant(static_cast<Int32>(6))));
  EXPECT_EQ(m->DataContainer().GetFloat(b + kLayerFresnelIor), 1.51714);
  ASSERT_TRUE(m->SetParameterById(b + kLayerFresnelIor, ValueVariant(1.4)));
  EXPECT_EQ(m->DataContainer().GetInt32(b + kLayerFresnelPreset), 0);
  m->DataContainer().SetInt32(b + kLayerAttenuation, 0);
  ASSERT_TRUE(m->SetParameterById(b + kLayerType, ValueVariant(static_cast<Int32>(10))));
  EXPECT_EQ(m->DataContainer().GetInt32(b + kLayerAttenuation), 3);
  ASSERT_TRUE(m->SetParameterById(b + kLayerSeparatePass, ValueVariant(static_cast<Int32>(1))));
  EXPECT_EQ(m->FindReflectanceLayerByNumber(4)->flags & kLayerFlagSeparatePass, kLayerFlagSeparatePass);
  BaseDocument::Destroy(doc);
}

TEST(Material, WrittenMaterialsAsTheHostReadsThem) {
  MaterialHolder standard(kStandardMaterialType);
  standard.m->SetNodeName(T("0"));
  const std::string written = MaterialShape(standard.m);
  // The export's flags in the file: 0 and 8; the node flags carry 0x20 (no preview).
  EXPECT_EQ(written,
            "[5703/0 [110050/8 i32 i0 [container] u0 s'0' i0 i1 i0 m14 u1 m16 b0 i1 i0] [110069/2 i4 i0 i0 i0 i0 u0] "
            "[110012/3 s'0' img0 img0 img0 b0 b0] [5703/0 b1 [5899/0] b0 [5899/0] b0 [5899/0] b0 [5899/0] b0 [5899/0] "
            "b0 [5899/0] b0 [5899/0] b0 [5899/0] b1 [5899/0] b0 [5899/0] b0 [5899/0] b0 [5899/0] b0 [5899/0] b0 [5899/0]]]");
  Material* m = standard.Standard();
  EXPECT_TRUE(m->ChannelFlag(3));  // back after the write
  EXPECT_FALSE(m->ChannelFlag(8));
  const ValueContainer& c = m->DataContainer();
  EXPECT_EQ(c.GetInt32(kReflectanceExportedFlag), 2);
  EXPECT_EQ(c.GetVector(3100), Vector3(1, 1, 1));
  EXPECT_EQ(c.GetFloat(3101), 1.0);
  EXPECT_EQ(c.GetFloat(1016), 0.5);
  EXPECT_EQ(c.GetFloat(1017), 0.2);
  EXPECT_EQ(c.GetInt32(1134), 1);
  EXPECT_EQ(c.GetInt32(1018), 0);
  EXPECT_EQ(c.KeyAt(c.Count() - 1), 1134);

  MaterialHolder grass(kGrassMaterialType);
  EXPECT_EQ(MaterialShape(grass.m),
            "[5705/0 [110050/8 i32 i0 [container] u0 s'' i0 i1 i0 m14 u1 m16 b0 i1 i0] [110069/2 i4 i0 i0 i0 i0 u0] "
            "[110064/0 i1028461 i0 s'Grass'] [110012/3 s'' img0 img0 img0 b0 b0]]");
  MaterialHolder plugin(kPluginMaterialType);
  EXPECT_NE(MaterialShape(plugin.m).find("[110064/0 i-1 i0 s'Mat']"), std::string::npos);
}

TEST(Material, LegacyExportPicksAndRestores) {
  MaterialHolder h(kStandardMaterialType);
  Material* m = h.Standard();
  ValueContainer& c = m->DataContainer();
  // A reflective layer with a texture, below an opaque mask layer: the mask hides it.
  ReflectionLayer* reflective = m->NewReflectanceLayer();
  const Int32 rb = reflective->DataIdBase();
  c.SetFloat(rb + kLayerReflectionStrength, 0.8);
  c.SetVector(rb + kLayerColor, Vector3(0.2, 0.4, 0.6));
  BaseShader* texture = AttachBitmapShader(m, rb + kLayerColorTexture, testutil::Path("/tex/wood.jpg"));
  ASSERT_NE(texture, nullptr);
  ReflectionLayer* mask = m->NewReflectanceLayer();
  c.SetInt32(mask->DataIdBase() + kLayerBlendMode, 0);
  c.SetFloat(mask->DataIdBase() + kLayerReflectionStrength, 0.0);
  c.SetFloat(mask->DataIdBase() + kLayerSpecularStrength, 0.0);
  Int32 r = 0;
  Int32 s = 0;
  m->PickLegacyLayers(&r, &s);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(s, -1);  // "Default Specular" is hidden as well
  c.SetInt32(mask->DataIdBase() + kLayerBlendMode, 1);  // a mask that lets everything through
  m->PickLegacyLayers(&r, &s);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(s, 1);  // the textured layer counts as white: its 0.2 ties with "Default Specular"'s
  c.SetFloat(mask->DataIdBase() + kLayerReflectionStrength, 0.8);
  m->PickLegacyLayers(&r, &s);
  EXPECT_EQ(r, 0);  // equal scores: the layer nearer the top

  // The save: the picked layer's texture copied to 8004 and into the shader list, then removed.
  c.SetFloat(mask->DataIdBase() + kLayerReflectionStrength, 0.0);
  const Int32 shadersBefore = m->ShaderList().Count();
  const std::string written = testutil::WrittenShape([&](HyperFile& f) { m->WriteAsChunk(&f, m->ListChunkId()); });
  EXPECT_EQ(written.substr(0, 27), "[5703/0 [110131/0 [110100/0");
  EXPECT_NE(written.find("[5703/0 b1 [5899/0] b0 [5899/0] b0 [5899/0] b1"), std::string::npos);  // flag 3 exported on
  EXPECT_EQ(m->ShaderList().Count(), shadersBefore);
  EXPECT_EQ(c.GetValue(8004).TypeTag(), kTagLink);
  EXPECT_EQ(c.GetLink(8004), nullptr);
  EXPECT_EQ(c.GetLink(8008), nullptr);
  EXPECT_EQ(c.GetVector(2500), Vector3(0.2, 0.4, 0.6));
  EXPECT_DOUBLE_EQ(c.GetFloat(2501), 0.8);
  EXPECT_EQ(c.GetLink(rb + kLayerColorTexture), texture);  // the layer's own texture stays
  EXPECT_TRUE(m->ChannelFlag(3));
}
