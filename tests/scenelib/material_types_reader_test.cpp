// The host's reader decodes the material-side custom types that the library writes, and both
// readers refuse every truncation and survive every bit flip of a file that holds them all.
#include <gtest/gtest.h>

#include "blendlayers.h"
#include "c4d_basecontainer.h"
#include "c4d_colorgradient.h"
#include "c4d_reflectionlayer.h"
#include "c4d_scenefile.h"
#include "c4d_scenefile_material.h"
#include "c4d_splinecurve.h"
#include "test_util.h"

using namespace scenelib;
using testutil::Bytes;

namespace {

// One value of each material-side custom type, under the keys 1 to 4.
ValueContainer EveryMaterialType() {
  ValueContainer c(5);
  ValueVariant gradient = ValueVariant::OfType(kCustomColorGradient);
  auto* g = static_cast<ColorGradient*>(gradient.PayloadOfType(kCustomColorGradient));
  ColorGradientKnot knot;
  // Both knots share one colour and interpolation and differ only in position (0.3, then 0.8). The
  // host reads the second one back as index 2.
  knot.color = Vector3(1, 0.5, 0.25);
  knot.position = 0.3;
  knot.interpolation = kGradientLinearKnot;
  g->AddKnot(knot);
  knot.position = 0.8;
  g->AddKnot(knot);
  // The main gradient and its alpha gradient get different alpha modes, and the alpha gradient
  // gets one default knot, which the host reads as hasAlpha with one alpha knot.
  g->SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(2)));
  g->AlphaGradient()->SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(0)));
  g->AlphaGradient()->AddKnot(ColorGradientKnot());
  c.SetValue(1, gradient);

  ValueVariant spline = ValueVariant::OfType(kCustomSplineCurve);
  // The sine preset with 3 gives three knots, the middle one at 0.5, and the formula the host
  // reads back.
  static_cast<SplineCurve*>(spline.PayloadOfType(kCustomSplineCurve))->PresetSine(3);
  c.SetValue(2, spline);

  ValueVariant blend = ValueVariant::OfType(kCustomBlendLayers);
  CBlendLayers* layers = static_cast<iBlendDataType*>(blend.PayloadOfType(kCustomBlendLayers))->Layers();
  // Top level: folder 1 (holding posterize 2), colorize 3 and transform 4. That is three records
  // for the host, with the posterize as the folder's only child.
  BlendLayer* folder = layers->CreateLayer(kBlendFolder, 1, true);
  static_cast<BlendFolder*>(folder)->Children()->CreateLayer(kBlendPosterize, 2, true);
  layers->CreateLayer(kBlendColorize, 3, true)->SetLayerParameter(2001, gradient);
  // Setting the enabled parameter to 0 is what the host reports as layers[2].enabled being false.
  layers->CreateLayer(kBlendTransform, 4, true)->SetLayerParameter(kBlendParamEnabled, ValueVariant(static_cast<Int32>(0)));
  c.SetValue(3, blend);

  ValueVariant reflectance = ValueVariant::OfType(kCustomReflectanceLayers);
  auto* r = static_cast<iXRLayersDataType*>(reflectance.PayloadOfType(kCustomReflectanceLayers));
  r->RaiseLayerCounter();
  // A single layer with id 3. The host reads this flag pair back as 10 and the counter as 3.
  r->Layers()->AddLayer(nullptr, 3, 3, false, 0)->flags = kLayerFlagActive | kLayerFlagTransparency;
  c.SetValue(4, reflectance);
  return c;
}

Bytes ContainerFile(const ValueContainer& c) {
  // The file holds nothing but the one container, which is what HostDecode requires.
  return testutil::WriteScene([&](HyperFile& h) { h.WriteContainer(c); });
}

// The host's decoding of a file that holds one container.
bool HostDecode(const Bytes& file, scenefile::SceneContainer* out, scenefile::Error* error) {
  scenefile::Document doc;
  if (!scenefile::ParseSceneFile(file.data(), file.size(), &doc, error)) return false;
  // Any other number of top-level values is refused with its own message, so values[0] is only
  // read when it exists.
  if (doc.values.size() != 1) {
    error->message = "not one container";
    return false;
  }
  return scenefile::DecodeContainer(doc.values[0], out, error);
}

}  // namespace

TEST(MaterialTypesReader, HostDecodesEveryType) {
  scenefile::SceneContainer c;
  scenefile::Error error;
  ASSERT_TRUE(HostDecode(ContainerFile(EveryMaterialType()), &c, &error)) << error.message;

  const scenefile::SceneValue* g = c.Find(1);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->gradient, nullptr);
  ASSERT_EQ(g->gradient->knots.knots.size(), 2u);
  EXPECT_EQ(g->gradient->knots.knots[1].position, 0.8);
  EXPECT_EQ(g->gradient->knots.knots[1].color[1], 0.5);
  EXPECT_EQ(g->gradient->knots.knots[1].index, 2);
  EXPECT_EQ(g->gradient->knots.knots[0].interpolation, 3);
  EXPECT_EQ(g->gradient->knots.interpolation, 3);
  EXPECT_TRUE(g->gradient->hasAlpha);
  EXPECT_EQ(g->gradient->alpha.knots.size(), 1u);
  EXPECT_FALSE(g->gradient->alphaFlag);

  const scenefile::SceneValue* s = c.Find(2);
  ASSERT_NE(s->spline, nullptr);
  EXPECT_EQ(s->customLevel, 9);
  ASSERT_EQ(s->spline->knots.size(), 3u);
  EXPECT_EQ(s->spline->knots[1].position[0], 0.5);
  EXPECT_EQ(s->spline->knots[2].flags, 3 << 16);
  EXPECT_EQ(s->spline->formula, u"sin(x * pi)");
  EXPECT_EQ(s->spline->range[1], 1.0);

  const scenefile::SceneValue* b = c.Find(3);
  ASSERT_NE(b->blendLayers, nullptr);
  EXPECT_EQ(b->blendLayers->level, 3);
  EXPECT_EQ(b->blendLayers->setting, 2);
  ASSERT_EQ(b->blendLayers->layers.size(), 3u);
  const scenefile::BlendLayerRecord& folder = b->blendLayers->layers[0];
  EXPECT_EQ(std::string(scenefile::BlendKindName(folder.kind)), "Folder");
  ASSERT_EQ(folder.children.size(), 1u);
  ASSERT_EQ(folder.children[0].fields.size(), 2u);
  EXPECT_EQ(folder.children[0].fields[0].first, "width");  // written before the level
  EXPECT_EQ(folder.children[0].fields[1].second, std::vector<double>{5});
  ASSERT_NE(b->blendLayers->layers[1].gradient, nullptr);
  EXPECT_EQ(b->blendLayers->layers[1].gradient->knots.knots.size(), 2u);
  EXPECT_FALSE(b->blendLayers->layers[2].enabled);
  EXPECT_EQ(b->blendLayers->layers[2].fields[3].second, (std::vector<double>{1, 1, 1}));

  const scenefile::SceneValue* r = c.Find(4);
  ASSERT_NE(r->reflectanceLayers, nullptr);
  ASSERT_EQ(r->reflectanceLayers->layers.size(), 1u);
  EXPECT_EQ(r->reflectanceLayers->layers[0].id, 3);
  EXPECT_EQ(r->reflectanceLayers->layers[0].flags, 10);
  EXPECT_EQ(r->reflectanceLayers->counter, 3);
  EXPECT_TRUE(r->reflectanceLayers->written);
}

TEST(MaterialTypesReader, HostRefusesBadCounts) {
  struct Case {
    const char* name;
    std::function<void(HyperFile&)> body;
    const char* message;
  };
  const Case cases[] = {
      {"spline knot count",
       [](HyperFile& h) {
         h.WriteInt32(kCustomSplineCurve);
         // The chunk claims 100000 knots but holds only an Int32 and a Float. The host compares
         // the count with the 2 values actually present instead of reading past them.
         h.WriteChunkStart(0, 9);
         h.WriteInt32(100000);
         h.WriteFloat(1.0);
         h.WriteChunkEnd();
       },
       "the knot count 100000 exceeds the 2 values of its chunk"},
      {"blend layer kind",
       [](HyperFile& h) {
         h.WriteInt32(kCustomBlendLayers);
         h.WriteChunkStart(0, 2);
         h.WriteInt32Pair(1, 3);
         // The Int32 pair is followed by six values of 12, so the layer kind read is 12, outside 1
         // to 10.
         for (int i = 0; i < 6; ++i) h.WriteInt32(12);
         h.WriteChunkEnd();
       },
       "blend layer kind 12 is not 1 to 10"},
      {"reflectance level",
       [](HyperFile& h) {
         h.WriteInt32(kCustomReflectanceLayers);
         h.WriteChunkStart(0, 11);
         // Level 9 is one below the lowest level the host accepts.
         h.WriteInt32Pair(1, 9);
         for (int i = 0; i < 6; ++i) h.WriteInt32(0);
         h.WriteChunkEnd();
       },
       "reflectance layer level 9 is below 10"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Bytes file = testutil::WriteScene([&](HyperFile& h) {
      // Every case shares this outer chunk and the two Int32s, so only the custom value written by
      // the body differs.
      h.WriteChunkStart(132, 1);
      h.WriteInt32(-1);
      h.WriteInt32(1);
      k.body(h);
      h.WriteChunkEnd();
    });
    scenefile::SceneContainer c;
    scenefile::Error error;
    EXPECT_FALSE(HostDecode(file, &c, &error));
    // Matching part of the message shows which check refused each case, not merely that decoding
    // failed.
    EXPECT_NE(error.message.find(k.message), std::string::npos) << error.message;
  }
}

TEST(MaterialTypesReader, TruncationAndBitFlipSweepThroughBothReaders) {
  const Bytes file = ContainerFile(EveryMaterialType());
  {
    ValueContainer back;
    ASSERT_TRUE(testutil::ReadScene(file, [&](HyperFile& h) { ASSERT_TRUE(h.ReadContainer(&back, true)); }));
    // The library's read followed by a rewrite must reproduce the file byte for byte, so any
    // damage in the sweep is the only difference from a valid file.
    EXPECT_EQ(ContainerFile(back), file);  // written again: the same bytes
  }
  const Int64 liveBefore = test_hooks::LiveBlockCount();
  testutil::ForEachDamagedCopy(file, 2, [](const Bytes& damaged, bool truncated) {
    // Checks the library's reader on the same damaged copy.
    testutil::CheckDamagedContainerRead(damaged, truncated);
    scenefile::SceneContainer c;
    scenefile::Error error;
    const bool decoded = HostDecode(damaged, &c, &error);
    // Truncations must fail on the host side too. A flipped copy may decode, but when it does not,
    // the error must explain why.
    if (truncated) {
      EXPECT_FALSE(decoded) << damaged.size();
    }
    if (!decoded) {
      EXPECT_FALSE(error.message.empty());
    }
  });
  // No block allocated during the sweep may survive it.
  EXPECT_EQ(test_hooks::LiveBlockCount(), liveBefore);
}
