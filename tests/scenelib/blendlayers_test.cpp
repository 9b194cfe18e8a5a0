// Blend layers: creation and defaults of the ten kinds, parameters and their ranges, copy and
// comparison, the exact layout written, and reading of every layout level.
#include <gtest/gtest.h>

#include "blendlayers.h"
#include "c4d_apphooks.h"
#include "c4d_basecontainer.h"
#include "c4d_colorgradient.h"
#include "test_util.h"

using namespace scenelib;
using testutil::Bytes;

namespace {

iBlendDataType* Blend(const ValueVariant& v) { return static_cast<iBlendDataType*>(v.PayloadOfType(kCustomBlendLayers)); }

ValueVariant Int(Int32 v) { return ValueVariant(v); }

// A stack with one layer of every kind but the shader layer, a folder holding two of them.
void FillStack(iBlendDataType* data) {
  CBlendLayers* list = data->Layers();
  Int32 id = 1;
  for (Int32 kind = kBlendBrightnessContrast; kind <= kBlendTransform; ++kind) {
    BlendLayer* layer = list->CreateLayer(kind, id++, true);
    ASSERT_NE(layer, nullptr);
    layer->SetLayerParameter(kBlendParamFlags, Int(kind * 16));
  }
  // At(0) and At(2) are still the brightness/contrast and posterize layers here, because the
  // folder is inserted only afterwards.
  list->At(0)->SetLayerParameter(2000, ValueVariant(0.25));
  list->At(2)->SetLayerParameter(2000, Int(9));
  BlendLayer* folder = list->CreateLayer(kBlendFolder, id++, false);
  ASSERT_NE(folder, nullptr);
  CBlendLayers* children = static_cast<BlendFolder*>(folder)->Children();
  children->CreateLayer(kBlendClamp, id++, true)->SetLayerParameter(kBlendParamEnabled, Int(0));
  children->CreateLayer(kBlendHsl, id++, true)->SetLayerParameter(kBlendParamSelected, Int(1));
  ValueVariant gradient = ValueVariant::OfType(kCustomColorGradient);
  ColorGradientKnot knot;
  knot.color = Vector3(0.2, 0.3, 0.4);
  static_cast<ColorGradient*>(gradient.PayloadOfType(kCustomColorGradient))->AddKnot(knot);
  ASSERT_TRUE(list->FindLayerById(4)->SetLayerParameter(2001, gradient));
}

// The bytes a block of writes gives, for comparing with the value's own writing.
Bytes Written(const std::function<void(HyperFile&)>& body) { return testutil::Body(body); }

}  // namespace

TEST(BlendLayers, KindsAndDefaults) {
  // Each case is appended with id 40 + kind and checked for its display name and one default
  // field. Every new layer is enabled, unselected and owned by the list it was created in.
  struct Case {
    Int32 kind;
    const char* name;
    Int32 fieldId;
    Float64 value;
  };
  const Case cases[] = {
      {kBlendFolder, "Folder", 2002, 1},
      {kBlendBrightnessContrast, "B/C/G", 2002, 1.0}, {kBlendHsl, "HLS", 2003, 0},
      {kBlendPosterize, "Posterize", 2000, 5},   {kBlendColorize, "Colorize", 2000, 0},
      {kBlendClamp, "Clamp", 2001, 1.0},         {kBlendClip, "Clip", 2001, 1.0},
      {kBlendDistorter, "Distort", 2000, 13},    {kBlendTransform, "Transform", 2000, 0.0},
  };
  CBlendLayers list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    BlendLayer* layer = list.CreateLayer(c.kind, 40 + c.kind, true);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Kind(), c.kind);
    EXPECT_EQ(testutil::ToU16(layer->Name()), std::u16string(c.name, c.name + std::strlen(c.name)));
    EXPECT_EQ(layer->Field(c.fieldId), c.value);
    EXPECT_TRUE(layer->Enabled());
    EXPECT_FALSE(layer->Selected());
    EXPECT_EQ(layer->Owner(), &list);
  }
  // At(8) is the last one appended, the transform, whose 2003 defaults to (1, 1, 1). At(7), the
  // distorter, has 2006 at 3.
  EXPECT_EQ(list.At(8)->VectorField(2003), Vector3(1, 1, 1));
  EXPECT_EQ(list.At(7)->Field(2006), 3);
  EXPECT_EQ(list.At(1)->NextLayer(), list.At(2));
  EXPECT_EQ(list.At(8)->NextLayer(), nullptr);
  test_hooks::ResetAssertionCount();
  // Kinds 0 and 11 are not known: each gives null and one assertion, and nothing is added, so the
  // count stays 9.
  EXPECT_EQ(CBlendLayers::NewLayer(0), nullptr);
  EXPECT_EQ(list.CreateLayer(11, 1, true), nullptr);
  EXPECT_EQ(test_hooks::AssertionCount(), 2);  // reported, and the work goes on
  EXPECT_EQ(list.Count(), 9);
  // With the last argument false, CreateLayer puts the layer at the front instead of appending it.
  BlendLayer* front = list.CreateLayer(kBlendClip, 99, false);
  EXPECT_EQ(list.At(0), front);
  EXPECT_EQ(list.FindLayerById(99), front);
}

TEST(BlendLayers, ParametersAndRanges) {
  CBlendLayers list;
  BlendLayer* posterize = list.CreateLayer(kBlendPosterize, 1, true);
  // SetLayerParameter stores the value without checking a range. SetDataParameter with index 1
  // clamps the level to 1..255 (300 gives 255, 0 gives 1) and reports kBlendParameterHandled.
  EXPECT_TRUE(posterize->SetLayerParameter(2000, Int(300)));
  EXPECT_EQ(posterize->Field(2000), 300);  // no range here
  posterize->SetDataParameter(1, ParameterId(), Int(300), nullptr);
  EXPECT_EQ(posterize->Field(2000), 255);
  Int32 handled = 0;
  posterize->SetDataParameter(1, ParameterId(), Int(0), &handled);
  EXPECT_EQ(posterize->Field(2000), 1);
  EXPECT_EQ(handled, kBlendParameterHandled);
  EXPECT_TRUE(posterize->SetLayerParameter(2001, Int(2)));  // an Int32 widened for a Float field
  EXPECT_EQ(posterize->Field(2001), 2.0);
  EXPECT_FALSE(posterize->SetLayerParameter(2002, Int(1)));
  handled = 0;
  // Index 7 is not a posterize parameter, so handled stays 0.
  posterize->SetDataParameter(7, ParameterId(), Int(1), &handled);
  EXPECT_EQ(handled, 0);

  BlendLayer* hls = list.CreateLayer(kBlendHsl, 2, true);
  // Hue is clamped to 180 while colorize is off. Once index 3 turns it on, 270 is kept.
  hls->SetDataParameter(0, ParameterId(), ValueVariant(270.0), nullptr);
  EXPECT_EQ(hls->Field(2000), 180.0);
  hls->SetDataParameter(3, ParameterId(), Int(1), nullptr);  // colorize on
  hls->SetDataParameter(0, ParameterId(), ValueVariant(270.0), nullptr);
  EXPECT_EQ(hls->Field(2000), 270.0);

  BlendLayer* transform = list.CreateLayer(kBlendTransform, 3, true);
  // Sub-id 1001 addresses only the second component of the vector at index 4, giving (0, 0.5, 0).
  // Sub-id 1002 at index 3 reads a single component of the scale, 1.0.
  transform->SetDataParameter(4, ParameterId(ParameterIdLevel(1001, 19)), ValueVariant(0.5), nullptr);
  EXPECT_EQ(transform->VectorField(2004), Vector3(0, 0.5, 0));
  ValueVariant out;
  transform->GetDataParameter(3, ParameterId(ParameterIdLevel(1002, 19)), &out, nullptr);
  EXPECT_EQ(out.AsFloat(), 1.0);
  EXPECT_TRUE(transform->SetLayerParameter(2003, ValueVariant(Vector3(2, 3, 4))));
  ASSERT_TRUE(transform->GetLayerParameter(2003, &out));
  EXPECT_EQ(out.AsVector(), Vector3(2, 3, 4));
  ASSERT_TRUE(transform->GetLayerParameter(2001, &out));
  EXPECT_EQ(out.TypeTag(), kTagInt32);  // Bool fields come as Int32

  BlendLayer* colorize = list.CreateLayer(kBlendColorize, 4, true);
  // The colorize gradient field accepts only a gradient value, not a float.
  EXPECT_FALSE(colorize->SetLayerParameter(2001, ValueVariant(1.0)));
  ValueVariant gradient = ValueVariant::OfType(kCustomColorGradient);
  static_cast<ColorGradient*>(gradient.PayloadOfType(kCustomColorGradient))->AddKnot(ColorGradientKnot());
  EXPECT_TRUE(colorize->SetLayerParameter(2001, gradient));
  colorize->GetDataParameter(1, ParameterId(), &out, nullptr);
  EXPECT_TRUE(out.Equals(gradient));
  // Index 0 of colorize clamps 9 down to 6.
  colorize->SetDataParameter(0, ParameterId(), Int(9), nullptr);
  EXPECT_EQ(colorize->Field(2000), 6);

  BlendLayer* folder = list.CreateLayer(kBlendFolder, 5, true);
  BlendLayer* child = static_cast<BlendFolder*>(folder)->Children()->CreateLayer(kBlendClip, 6, true);
  // Field 2003 of a folder yields a pointer to its first child, and setting it is refused.
  ASSERT_TRUE(folder->GetLayerParameter(2003, &out));
  EXPECT_EQ(out.AsPointer(), child);
  EXPECT_FALSE(folder->SetLayerParameter(2003, out));

  // The type's parameter ids: 10000 + 20 x layer id + index.
  iBlendDataType data;
  data.Layers()->CreateLayer(kBlendClamp, 7, true);
  handled = 0;
  // Id 10000 + 20 * 7 + 1 = 10141 addresses layer 7, index 1, and the clamp limit is clamped from
  // 5000 to 1000. 10160 names layer 8, which does not exist, so the call fails.
  EXPECT_TRUE(data.SetParameterById(ParameterId(10000 + 20 * 7 + 1), ValueVariant(5000.0), &handled));
  EXPECT_EQ(data.Layers()->At(0)->Field(2001), 1000.0);
  EXPECT_FALSE(data.SetParameterById(ParameterId(10000 + 20 * 8), ValueVariant(1.0), &handled));
  ASSERT_TRUE(data.GetParameterById(ParameterId(10000 + 20 * 7 + 1), &out, &handled));
  EXPECT_EQ(out.AsFloat(), 1000.0);
}

TEST(BlendLayers, CopyCompareAndStructure) {
  ValueVariant a = ValueVariant::OfType(kCustomBlendLayers);
  FillStack(Blend(a));
  // The copy is deep: every copied layer, down to the folder's children, is owned by the copy's
  // lists rather than by the source's.
  ValueVariant copy(a);
  ASSERT_NE(Blend(copy), nullptr);
  EXPECT_TRUE(copy.Equals(a));
  const CBlendLayers* source = Blend(a)->Layers();
  const CBlendLayers* copied = Blend(copy)->Layers();
  ASSERT_EQ(copied->Count(), source->Count());
  for (Int32 i = 0; i < source->Count(); ++i) {
    EXPECT_EQ(copied->At(i)->Id(), source->At(i)->Id());
    EXPECT_EQ(copied->At(i)->Flags(), source->At(i)->Flags());
    EXPECT_EQ(copied->At(i)->Owner(), copied);
  }
  const auto* folderCopy = static_cast<const BlendFolder*>(copied->At(0));
  EXPECT_EQ(folderCopy->Children()->At(1)->Owner(), folderCopy->Children());
  EXPECT_TRUE(folderCopy->Children()->At(1)->Selected());
  EXPECT_TRUE(source->IsSameStructure(copied, true));

  // The setting alone, 3 against 2, is enough to make the values unequal. After it is put back,
  // changing the colorize cycle flag breaks equality again.
  Blend(copy)->SetSetting(3);  // only the setting differs
  EXPECT_FALSE(copy.Equals(a));
  Blend(copy)->SetSetting(2);
  Blend(copy)->Layers()->FindLayerById(4)->SetDataParameter(2, ParameterId(), Int(1), nullptr);  // colorize cycle
  EXPECT_FALSE(copy.Equals(a));

  BlendLayer* clip = Blend(copy)->Layers()->FindLayerById(6);
  // CopyInto refuses a target of another kind.
  EXPECT_FALSE(clip->CopyInto(Blend(copy)->Layers()->FindLayerById(1), nullptr));  // another kind
  test_hooks::ResetAssertionCount();
  Blend(copy)->Layers()->UnlinkLayer(clip);
  // Unlinking a layer that is no longer in the list raises one assertion and otherwise does
  // nothing.
  Blend(copy)->Layers()->UnlinkLayer(clip);  // no longer in the list
  EXPECT_EQ(test_hooks::AssertionCount(), 1);
  EXPECT_EQ(clip->Owner(), nullptr);
  EXPECT_FALSE(source->IsSameStructure(Blend(copy)->Layers(), true));
  // With 1 as the last argument, InsertLayer places the clip inside the given folder rather than
  // beside it.
  Blend(copy)->Layers()->InsertLayer(clip, Blend(copy)->Layers()->At(0), 1);  // into the folder
  EXPECT_EQ(clip->Owner(), static_cast<BlendFolder*>(Blend(copy)->Layers()->At(0))->Children());
  // FirstSelected searches depth first, so the selected child 11 inside the folder is found.
  EXPECT_EQ(Blend(copy)->Layers()->FirstSelected()->Id(), 11);  // depth first into the folder
  Blend(copy)->Layers()->DeselectAll();
  EXPECT_EQ(Blend(copy)->Layers()->FirstSelected(), nullptr);
}

TEST(BlendLayers, WrittenLayout) {
  ValueVariant empty = ValueVariant::OfType(kCustomBlendLayers);
  // An empty stack writes the type id, a chunk, the pair (0 layers, layout level 3) and the
  // setting 2.
  EXPECT_EQ(testutil::Hex(Written([&](HyperFile& h) { empty.Write(&h); })),
            testutil::Hex(Written([](HyperFile& h) {
              h.WriteInt32(kCustomBlendLayers);
              h.WriteChunkStart(0, 2);
              h.WriteInt32Pair(0, 3);
              h.WriteInt32(2);
              h.WriteChunkEnd();
            })));

  // A folder without children, a posterize and a distort layer, field by field.
  ValueVariant v = ValueVariant::OfType(kCustomBlendLayers);
  CBlendLayers* list = Blend(v)->Layers();
  list->CreateLayer(kBlendFolder, 1, true);
  list->CreateLayer(kBlendPosterize, 2, true);
  list->CreateLayer(kBlendDistorter, 3, true);
  // Every layer starts with its kind, a false bool, its name, its id and a zero.
  const auto head = [](HyperFile& h, Int32 kind, const char* name, Int32 id) {
    h.WriteInt32(kind);
    h.WriteBool(false);
    h.WriteString(Utf16String(name, kEncodingCodeTable));
    h.WriteInt32(id);
    h.WriteInt32(0);
  };
  EXPECT_EQ(testutil::Hex(Written([&](HyperFile& h) { v.Write(&h); })), testutil::Hex(Written([&](HyperFile& h) {
              h.WriteInt32(kCustomBlendLayers);
              h.WriteChunkStart(0, 2);
              // Three layers at level 3. The folder nests its own pair (0, 3) for its empty child
              // list, and the setting 2 comes after all the layers.
              h.WriteInt32Pair(3, 3);
              head(h, kBlendFolder, "Folder", 1);
              h.WriteInt32(1);
              h.WriteFloat(1.0);
              h.WriteBool(true);
              h.WriteInt32Pair(0, 3);
              h.WriteBool(true);
              head(h, kBlendPosterize, "Posterize", 2);
              h.WriteFloat(0.1);  // width before level
              h.WriteInt32(5);
              h.WriteBool(true);
              head(h, kBlendDistorter, "Distort", 3);
              h.WriteInt32(13);
              h.WriteFloat(0.1);
              h.WriteInt32(3);  // wrap and noise3D between strength and octaves
              h.WriteBool(false);
              h.WriteFloat(5.0);
              h.WriteFloat(1.0);
              h.WriteFloat(1.0);
              h.WriteBool(true);
              h.WriteInt32(2);
              h.WriteChunkEnd();
            })));
}

TEST(BlendLayers, ReadBackAndOlderLevels) {
  ValueVariant v = ValueVariant::OfType(kCustomBlendLayers);
  FillStack(Blend(v));
  bool ok = false;
  // Writing and reading back must give an equal value, with the owners rebuilt to point into the
  // read list.
  const ValueVariant read = testutil::ValueRoundTrip(v, 21000, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(read.Equals(v));
  EXPECT_EQ(Blend(read)->Layers()->At(0)->Owner(), Blend(read)->Layers());

  // Layer data level 1: no enabled flag (true), colorize without its cycle flag (false); level 2:
  // a transform layer without scale and move.
  const auto file = [](Int32 level) {
    return testutil::WriteScene([level](HyperFile& h) {
      h.WriteInt32(kCustomBlendLayers);
      h.WriteChunkStart(0, 2);
      h.WriteInt32Pair(2, level);
      h.WriteInt32(kBlendColorize);
      h.WriteBool(false);
      h.WriteString(Utf16String("C", kEncodingCodeTable));
      h.WriteInt32(1);
      h.WriteInt32(0);
      // The colorize layer's 3 lands in field 2000, followed by its gradient inside a container.
      h.WriteInt32(3);
      ValueContainer holder(-1);
      holder.SetValue(1, ValueVariant::OfType(kCustomColorGradient));
      h.WriteContainer(holder);
      h.WriteBool(true);
      // Level 1 adds the cycle bool (true) and level 2 adds an enabled bool (false). When absent,
      // the cycle reads as 0 and enabled as true.
      if (level > 0) h.WriteBool(true);
      if (level >= 2) h.WriteBool(false);
      h.WriteInt32(kBlendTransform);
      h.WriteBool(false);
      h.WriteString(Utf16String("T", kEncodingCodeTable));
      h.WriteInt32(2);
      h.WriteInt32(0);
      h.WriteFloat(0.5);
      h.WriteBool(true);
      h.WriteBool(false);
      // Scale and move are present only from level 3 on. Below that, the scale stays at its
      // default (1, 1, 1).
      if (level >= 3) {
        h.WriteVector(Vector3(2, 2, 2));
        h.WriteVector(Vector3(1, 0, 0));
      }
      // The transform's own enabled bool is also written only from level 2 on.
      if (level >= 2) h.WriteBool(true);
      h.WriteInt32(2);
      h.WriteChunkEnd();
    });
  };
  struct Case {
    Int32 level;
    bool enabled;
    Float64 cycle;
    Vector3 scale;
  };
  for (const Case& c : {Case{0, true, 0, Vector3(1, 1, 1)}, Case{1, true, 1, Vector3(1, 1, 1)},
                        Case{2, false, 1, Vector3(1, 1, 1)}, Case{3, false, 1, Vector3(2, 2, 2)}}) {
    SCOPED_TRACE(c.level);
    ValueVariant r;
    ASSERT_TRUE(testutil::ReadScene(file(c.level), [&](HyperFile& h) { EXPECT_TRUE(r.Read(&h)); }));
    ASSERT_NE(Blend(r), nullptr);
    const CBlendLayers* layers = Blend(r)->Layers();
    ASSERT_EQ(layers->Count(), 2);
    EXPECT_EQ(layers->At(0)->Enabled(), c.enabled);
    EXPECT_EQ(layers->At(0)->Field(2003), c.cycle);
    EXPECT_EQ(layers->At(0)->Field(2000), 3);
    EXPECT_EQ(layers->At(1)->VectorField(2003), c.scale);
    EXPECT_EQ(layers->At(1)->Field(2001), 1);
  }

  // An unknown kind and a colorize layer without a gradient are refused.
  const Bytes unknown = testutil::WriteScene([](HyperFile& h) {
    h.WriteInt32(kCustomBlendLayers);
    h.WriteChunkStart(0, 2);
    // Kind 11 is not known, so the read fails with kHfErrorBadData. The string supplies bytes, so
    // the failure comes from the kind and not from running out of data.
    h.WriteInt32Pair(1, 3);
    h.WriteInt32(11);
    h.WriteString(Utf16String("room for one layer's fields", kEncodingCodeTable));
    h.WriteChunkEnd();
  });
  testutil::ReadScene(unknown, [](HyperFile& h) {
    ValueVariant r;
    EXPECT_FALSE(r.Read(&h));
    EXPECT_EQ(h.GetError(), kHfErrorBadData);
  });
}
