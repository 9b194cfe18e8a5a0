// Reflectance layers as data: ids and parameter blocks, the defaults a new layer writes, names
// made unique, cloth and Fresnel presets, removal, the written value and its reading.
#include <gtest/gtest.h>

#include "c4d_basecontainer.h"
#include "c4d_reflectionlayer.h"
#include "test_util.h"

using namespace scenelib;
using testutil::Bytes;

namespace {

// Builds a Utf16String from a narrow literal in the code-table encoding.
Utf16String T(const char* s) { return Utf16String(s, kEncodingCodeTable); }
// A layer's name is kept in the container under the layer's base id plus kLayerName, not in the
// layer object.
std::u16string Name(const ValueContainer& c, const XReflectionLayer* l) {
  return testutil::ToU16(c.GetString(l->DataIdBase() + kLayerName));
}

}  // namespace

TEST(ReflectionLayers, NewLayerWritesItsDefaults) {
  // Bases lie 512 ids apart: (3 + 1024) * 512 = 525824 and (4 + 1024) * 512 = 526336.
  EXPECT_EQ(ReflectionLayer::DataIdBase(3), 525824);
  EXPECT_EQ(ReflectionLayer::DataIdBase(4), 526336);
  ValueContainer c;
  XReflectionLayers layers;
  // Adding a type 3 layer gives the active transparency layer with its fixed name, as the checks
  // below show.
  XReflectionLayer* t = layers.AddLayer(&c, 3, NextFreeLayerId(layers), false, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->id, 3);
  EXPECT_EQ(t->flags, kLayerFlagActive | kLayerFlagTransparency);
  EXPECT_EQ(Name(c, t), u" * Transparency *");
  // Number, name, then the 122 parameters in their order.
  ASSERT_EQ(c.Count(), 124);
  const Int32 base = t->DataIdBase();
  const Int32 firstKeys[] = {23, 21, 16, 17, 20, 18, 19, 32};
  // The first keys are kept in write order, not sorted, so KeyAt is checked by position.
  for (Int32 i = 0; i < 8; ++i) EXPECT_EQ(c.KeyAt(i) - base, firstKeys[i]) << i;
  EXPECT_EQ(c.KeyAt(123) - base, 244);
  EXPECT_EQ(c.GetInt32(base + 16), 2);
  // Exactly pi / 2 as a double.
  EXPECT_EQ(c.GetFloat(base + 105), 1.5707963267948966);
  EXPECT_EQ(c.GetVector(base + 81), Vector3(1, 1, 1));
  EXPECT_EQ(c.GetValue(base + 67).TypeTag(), kTagLink);
  EXPECT_EQ(c.GetInt32(base + 194), 5);
  EXPECT_EQ(c.GetInt32(base + 195), 1);
  // Cloth preset 1's colours, sRGB-encoded.
  const Vector3 expected[4] = {{0.083782, 0.097305, 0.126997},
                               {0.406878, 0.397798, 0.440903},
                               {0.155105, 0.176855, 0.196068},
                               {0.629112, 0.629112, 0.629112}};
  for (Int32 i = 0; i < 4; ++i) {
    const Vector3 v = c.GetVector(base + 232 + i);
    EXPECT_NEAR(v.x, expected[i].x, 1e-6);
    EXPECT_NEAR(v.y, expected[i].y, 1e-6);
    EXPECT_NEAR(v.z, expected[i].z, 1e-6);
  }
  EXPECT_EQ(t->Cloth().pattern, 5);

  // A new layer goes in front: At(0) is the newest layer, and its NextLayer is the older one.
  XReflectionLayer* second = layers.AddLayer(&c, 4, NextFreeLayerId(layers), false, 0);
  EXPECT_EQ(second->id, 4);
  EXPECT_EQ(layers.At(0), second);
  // The transparency layer takes no number, so the first ordinary layer is "Layer 1".
  EXPECT_EQ(Name(c, second), u"Layer 1");
  EXPECT_EQ(second->NextLayer(), t);
  layers.RemoveLayer(&c, second);
  // The removed layer's id 4 becomes the next free id again.
  EXPECT_EQ(NextFreeLayerId(layers), 4);
  // 125 is the first layer's 124 keys plus the number key the removed layer leaves behind.
  EXPECT_EQ(c.Count(), 125);  // the removed layer's number stays
  EXPECT_EQ(c.GetInt32(ReflectionLayer::DataIdBase(4) + kLayerNumber), 4);
}

TEST(ReflectionLayers, NamesMadeUnique) {
  struct Case {
    std::vector<const char*> others;
    const char* name;
    const char* result;
  };
  // From the cases, a clashing name drops its trailing " number" and takes the lowest number from
  // 1 that no other layer uses. Extra spaces, as in "Gloss  7  ", do not keep two names apart.
  const Case cases[] = {
      {{"Layer 1"}, "Layer 1", "Layer 2"},
      {{"Layer 1", "Layer 2"}, "Layer 1", "Layer 3"},
      {{"Layer 1", "Layer 3"}, "Layer 1", "Layer 2"},
      {{"Layer 2"}, "Layer 1", "Layer 1"},
      {{"Layer2"}, "Layer2", "Layer2 1"},  // digits right after a letter are no number
      {{"Layer2"}, "Layer 2", "Layer 2"},
      {{"Gloss  7  "}, "Gloss 7", "Gloss 1"},
      {{"Gloss"}, "Gloss", "Gloss 1"},
      {{}, " * Transparency *", " * Transparency *"},  // the transparency layer does not count
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ValueContainer c;
    XReflectionLayers layers;
    // Every case starts with a transparency layer, which the last case shows is ignored when names
    // are compared.
    layers.AddLayer(&c, 3, 3, true, 0);
    for (const char* other : k.others) {
      XReflectionLayer* l = layers.AddLayer(&c, 5, NextFreeLayerId(layers), true, 0);
      l->SetLayerName(T(other), &c);
    }
    XReflectionLayer* mine = layers.AddLayer(&c, 6, NextFreeLayerId(layers), true, 0);
    mine->SetLayerName(T(k.name), &c);
    mine->MakeNameUnique(layers, &c);
    const std::string r(k.result);
    EXPECT_EQ(Name(c, mine), std::u16string(r.begin(), r.end()));
  }
  ValueContainer c;
  XReflectionLayers layers;
  XReflectionLayer* l = layers.AddLayer(&c, 7, 5, true, 0);
  // A name of only spaces is not kept; it is replaced by a numbered default.
  l->SetLayerName(T("   "), &c);
  EXPECT_EQ(Name(c, l), u"Layer 4");
}

TEST(ReflectionLayers, PresetsAndRemoval) {
  // Presets 1 to 17 each have their own index of refraction; 0 and 18 fall outside and give 1.0.
  EXPECT_EQ(FresnelPresetIor(1), 1.635);
  EXPECT_EQ(FresnelPresetIor(6), 1.51714);
  EXPECT_EQ(FresnelPresetIor(17), 1.356);
  EXPECT_EQ(FresnelPresetIor(0), 1.0);
  EXPECT_EQ(FresnelPresetIor(18), 1.0);
  // Negative input is returned unchanged. 0.002 lies in the linear part of the sRGB curve: 0.002 *
  // 12.92 = 0.02584.
  EXPECT_EQ(EncodeSrgb(-0.5), -0.5);
  EXPECT_DOUBLE_EQ(EncodeSrgb(0.002), 0.02584);

  ValueContainer c;
  XReflectionLayers layers;
  XReflectionLayer* l = layers.AddLayer(&c, 4, 4, true, 0);
  const Int32 base = l->DataIdBase();
  // Preset 4 stores its number at 193, pattern 3 at 194, 7.2 at 198 and its colours from 232 on.
  ApplyClothPreset(l, &c, 4);
  EXPECT_EQ(c.GetInt32(base + 193), 4);
  EXPECT_EQ(c.GetInt32(base + 194), 3);
  EXPECT_EQ(c.GetFloat(base + 198), 7.2);
  EXPECT_DOUBLE_EQ(c.GetVector(base + 234).x, 1.0);
  c.SetFloat(base + 198, 9.0);
  ApplyClothPreset(l, &c, 0);  // custom: the number only
  EXPECT_EQ(c.GetInt32(base + 193), 0);
  EXPECT_EQ(c.GetFloat(base + 198), 9.0);

  // Removing the parameters leaves only the layer number, as layer removal did above.
  l->RemoveParameters(&c);
  ASSERT_EQ(c.Count(), 1);
  EXPECT_EQ(c.KeyAt(0), base + kLayerNumber);
}

TEST(ReflectionLayers, ValueWrittenAndRead) {
  ValueVariant v = ValueVariant::OfType(kCustomReflectanceLayers);
  auto* data = static_cast<iXRLayersDataType*>(v.PayloadOfType(kCustomReflectanceLayers));
  ASSERT_NE(data, nullptr);
  ValueContainer c;
  // The counter is raised before each layer is added; the file's counter field, 4, is read back by
  // LayerCounter.
  data->RaiseLayerCounter();
  data->Layers()->AddLayer(&c, 3, 3, false, 0);
  data->RaiseLayerCounter();
  XReflectionLayer* spec = data->Layers()->AddLayer(&c, 4, 4, false, 0);
  // This gives written flags of 7 for layer 4, against 10 for the transparency layer.
  spec->flags |= kLayerFlagDefaultSpecular1 | kLayerFlagDefaultSpecular4;
  EXPECT_EQ(testutil::Hex(testutil::Body([&](HyperFile& h) { v.Write(&h); })),
            testutil::Hex(testutil::Body([](HyperFile& h) {
              h.WriteInt32(kCustomReflectanceLayers);
              h.WriteChunkStart(0, 11);
              // The pair is the layer count and the element level; layers are written newest
              // first, each as four fields.
              h.WriteInt32Pair(2, 11);
              for (Int32 id : {4, 3}) {
                h.WriteString(Utf16String());
                h.WriteInt32(id);
                h.WriteInt32(id == 4 ? 7 : 10);
                h.WriteInt32(id);
              }
              h.WriteBool(true);
              h.WriteInt32(4);
              h.WriteFloat(1.0);
              h.WriteFloat(1.0);
              h.WriteBool(false);
              h.WriteChunkEnd();
            })));

  bool ok = false;
  // The read payload is marked as read from the file, so Equals fails below even though the layers
  // compare equal.
  const ValueVariant read = testutil::ValueRoundTrip(v, 21000, &ok);
  ASSERT_TRUE(ok);
  const auto* r = static_cast<const iXRLayersDataType*>(read.PayloadOfType(kCustomReflectanceLayers));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->ReadFromFile());
  EXPECT_EQ(r->LayerCounter(), 4);
  ASSERT_EQ(r->Layers()->Count(), 2);
  EXPECT_EQ(r->Layers()->At(0)->id, 4);
  EXPECT_EQ(r->Layers()->At(0)->flags, 7);
  // The transparency layer read back compares equal to the one written.
  EXPECT_EQ(r->Layers()->At(1)->CompareLayer(*data->Layers()->At(1)), 0);
  EXPECT_FALSE(read.Equals(v));  // the read-from-file flag differs

  // A copy is equal until one layer's flags change, so Equals compares layer flags.
  ValueVariant copy(v);
  EXPECT_TRUE(copy.Equals(v));
  static_cast<iXRLayersDataType*>(copy.PayloadOfType(kCustomReflectanceLayers))->Layers()->At(1)->flags = 2;
  EXPECT_FALSE(copy.Equals(v));

  // Element levels: below 10 refused; 10 keeps the old name record.
  for (Int32 level : {9, 10}) {
    const Bytes file = testutil::WriteScene([level](HyperFile& h) {
      h.WriteInt32(kCustomReflectanceLayers);
      h.WriteChunkStart(0, 11);
      h.WriteInt32Pair(1, level);
      h.WriteString(Utf16String("Old", kEncodingCodeTable));
      h.WriteInt32(5);
      h.WriteInt32(2);
      h.WriteInt32(0);
      h.WriteBool(true);
      h.WriteInt32(5);
      h.WriteFloat(1.0);
      h.WriteFloat(1.0);
      h.WriteBool(false);
      h.WriteChunkEnd();
    });
    testutil::ReadScene(file, [level](HyperFile& h) {
      ValueVariant r10;
      EXPECT_EQ(r10.Read(&h), level == 10);
      if (level == 10) {
        const auto* d = static_cast<const iXRLayersDataType*>(r10.PayloadOfType(kCustomReflectanceLayers));
        EXPECT_EQ(d->Layers()->At(0)->id, 5);
        EXPECT_EQ(testutil::ToU16(d->Layers()->At(0)->CachedName()), u"Old");
      }
    });
  }
}

// A layer's id places its block of parameter ids: a file whose layer id puts the block outside the
// Int32 ids is bad data, the ids at the edges are read.
TEST(ReflectionLayers, IdsOutsideTheParameterIdsRefused) {
  const struct {
    Int32 id;
    bool read;
  } cases[] = {{kHighestLayerId, true},      {kHighestLayerId + 1, false}, {std::numeric_limits<Int32>::max(), false},
               {kLowestLayerId, true},       {kLowestLayerId - 1, false},  {std::numeric_limits<Int32>::min(), false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    const Bytes file = testutil::WriteScene([&](HyperFile& h) {
      h.WriteInt32(kCustomReflectanceLayers);
      h.WriteChunkStart(0, 11);
      h.WriteInt32Pair(1, 11);
      h.WriteString(Utf16String());
      h.WriteInt32(0);
      h.WriteInt32(kLayerFlagActive);
      h.WriteInt32(k.id);
      h.WriteBool(true);
      h.WriteInt32(1);
      h.WriteFloat(1.0);
      h.WriteFloat(1.0);
      h.WriteBool(false);
      h.WriteChunkEnd();
    });
    testutil::ReadScene(file, [&](HyperFile& h) {
      ValueVariant v;
      ASSERT_EQ(v.Read(&h), k.read);
      if (!k.read) {
        EXPECT_EQ(h.GetError(), kHfErrorBadData);
        return;
      }
      const auto* d = static_cast<const iXRLayersDataType*>(v.PayloadOfType(kCustomReflectanceLayers));
      ASSERT_EQ(d->Layers()->Count(), 1);
      XReflectionLayer* layer = d->Layers()->At(0);
      EXPECT_EQ(layer->id, k.id);
      // The base is worked out in Int64 here because (id + 1024) * 512 leaves the Int32 range for
      // the ids one step past either edge, which the cases expect to be refused with
      // kHfErrorBadData.
      EXPECT_EQ(Int64(layer->DataIdBase()), (Int64(k.id) + 1024) * 512);
    });
  }
}
