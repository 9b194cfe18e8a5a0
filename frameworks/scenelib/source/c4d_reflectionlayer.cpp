/*
 * Manages a material's reflection layers, whose parameters live in a ValueContainer at the layer's
 * DataIdBase() plus fixed offsets. The tables here give each new layer's defaults, the cloth
 * presets, the Fresnel indexes of refraction, the ranges removed with a layer and the order of
 * texture links. XReflectionLayers owns the layer pointers. Its AddLayer creates, places, numbers,
 * names and initialises a layer, and RemoveLayer strips the layer's parameters before deleting it.
 * In files, a layer is only a name, id and flags; iXRLayersDataType writes and reads these records
 * together with the array's own flags and counter. NextFreeLayerId picks the lowest unused id from
 * kFirstLayerId up.
 */
#include "c4d_reflectionlayer.h"

#include <cmath>

#include "c4d_basecontainer.h"
#include "c4d_hyperfile.h"

namespace scenelib {

namespace {

// Selects the container setter that InitParameters uses for each default row.
enum ParamType : Int8 { kInt, kFloat, kBool, kVector, kLink };

struct LayerDefault {
  Int32 offset;
  ParamType type;
  Float64 value;  // vectors: every component; links: empty
};

// The parameters of a new layer with their defaults, in the order they are first set (122 rows).
// The cloth colours at 232 to 235 are placeholders here: cloth preset 1 writes them right after.
const LayerDefault kLayerDefaults[] = {
    {16, kInt, 2}, {17, kInt, 0}, {20, kInt, 0}, {18, kBool, 0}, {19, kBool, 0},
    {32, kFloat, 0.1}, {33, kFloat, 0.0}, {34, kFloat, 0.0}, {35, kFloat, 0.0}, {36, kFloat, 1.0},
    {37, kFloat, 0.2}, {40, kLink, 0.0}, {41, kLink, 0.0}, {42, kLink, 0.0}, {43, kLink, 0.0},
    {44, kLink, 0.0}, {45, kLink, 0.0}, {48, kFloat, 1.0}, {49, kInt, 0}, {50, kInt, 0},
    {51, kFloat, 0.2}, {52, kFloat, 1.0}, {53, kBool, 1}, {54, kBool, 0}, {55, kBool, 0},
    {56, kBool, 0}, {57, kBool, 0}, {58, kLink, 0.0}, {59, kLink, 0.0}, {65, kVector, 1.0},
    {66, kFloat, 1.0}, {68, kInt, 0}, {69, kFloat, 1.0}, {67, kLink, 0.0}, {81, kVector, 1.0},
    {82, kFloat, 1.0}, {84, kInt, 0}, {85, kFloat, 1.0}, {83, kLink, 0.0}, {97, kInt, 2},
    {98, kFloat, 1.0}, {111, kFloat, 0.0}, {99, kFloat, 0.0}, {100, kFloat, 0.0}, {101, kInt, 6},
    {102, kInt, 0}, {103, kInt, 0}, {104, kInt, 0}, {105, kFloat, 1.5707963267948966}, {106, kFloat, 0.25},
    {107, kFloat, 0.0}, {108, kLink, 0.0}, {109, kLink, 0.0}, {110, kLink, 0.0}, {112, kFloat, 1.0},
    {113, kFloat, 1.0}, {114, kFloat, 1.0}, {115, kFloat, 1.0}, {120, kLink, 0.0}, {121, kLink, 0.0},
    {122, kLink, 0.0}, {123, kLink, 0.0}, {128, kFloat, 1.0}, {129, kFloat, 1.0}, {130, kFloat, 1.0},
    {131, kFloat, 1.0}, {136, kLink, 0.0}, {137, kLink, 0.0}, {138, kLink, 0.0}, {139, kLink, 0.0},
    {193, kInt, 1}, {194, kInt, 5}, {195, kInt, 1}, {196, kFloat, 0.0}, {197, kFloat, 0.01},
    {198, kFloat, 4.0}, {208, kFloat, 0.0}, {209, kFloat, 1.0}, {210, kFloat, 1.0}, {211, kFloat, 0.5},
    {216, kLink, 0.0}, {217, kLink, 0.0}, {218, kLink, 0.0}, {219, kLink, 0.0}, {224, kFloat, 1.0},
    {225, kFloat, 0.3}, {226, kFloat, 0.25}, {227, kFloat, 0.5}, {228, kFloat, 0.1}, {232, kVector, 0.0},
    {233, kVector, 0.0}, {234, kVector, 0.0}, {235, kVector, 0.0}, {236, kLink, 0.0}, {237, kLink, 0.0},
    {238, kLink, 0.0}, {239, kLink, 0.0}, {145, kInt, 0}, {146, kInt, 0}, {147, kInt, 0},
    {148, kBool, 0}, {157, kBool, 0}, {149, kFloat, 1.0}, {150, kFloat, 1.35}, {151, kFloat, 1.35},
    {152, kFloat, 2.0}, {153, kLink, 0.0}, {154, kLink, 0.0}, {155, kLink, 0.0}, {156, kLink, 0.0},
    {177, kBool, 0}, {178, kFloat, 100.0}, {179, kFloat, 0.0}, {185, kVector, 0.0}, {180, kFloat, 8.0},
    {181, kFloat, 0.001}, {182, kVector, 0.0}, {183, kBool, 0}, {186, kFloat, 4.0}, {241, kInt, 0},
    {242, kInt, 0}, {244, kInt, 0},
};

// The offset is relative to DataIdBase(); preset p takes values[p - 1].
struct ClothRow {
  Int32 offset;
  Float64 values[6];  // presets 1 to 6
};

// The cloth values of presets 1 to 6: the pattern (194), then the Floats of the cache in order.
const ClothRow kClothValues[] = {
    {194, {5, 0, 1, 3, 4, 2}},
    {196, {0.0, 0.0, 0.0, 0.5, 0.5, 0.5}},
    {197, {0.01, 0.01, 0.01, 0.02, 0.04, 0.02}},
    {198, {4.0, 4.0, 4.0, 7.2, 2.0, 1.6}},
    {208, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    {209, {1.0, 1.0, 1.0, 1.0, 1.0, 0.5}},
    {210, {1.0, 1.0, 1.0, 1.0, 1.0, 0.5}},
    {211, {0.5, 0.5, 0.5, 0.5, 0.5, 1.0}},
    {224, {1.0, 0.8, 0.5, 0.2, 0.4, 0.4}},
    {225, {0.3, 0.1, 0.6, 0.75, 0.1, 0.1}},
    {226, {0.25, 0.1, 0.5, 0.2, 0.3, 0.0}},
    {227, {0.5, 0.1, 0.1, 0.2, 0.15, 0.0}},
    {228, {0.1, 0.5, 0.15, 0.5, 0.05, 0.3}},
};

// One linear colour per preset; ApplyClothPreset encodes each component with EncodeSrgb before
// storing it.
struct ClothColorRow {
  Int32 offset;
  Vector3 linear[6];
};

// The four cloth colours of presets 1 to 6, linear; written sRGB-encoded.
const ClothColorRow kClothColors[] = {
    {232, {{0.0076877, 0.0096096, 0.014735}, {0.008, 0.016, 0.024}, {0.008, 0.032, 0.008}, {0.064, 0.032, 0.024}, {0.024, 0.032, 0.064}, {0.064, 0.016, 0.048}}},
    {233, {{0.13774, 0.13133, 0.16336}, {0.035, 0.047, 0.078}, {0.035, 0.078, 0.047}, {0.064, 0.032, 0.024}, {0.024, 0.032, 0.064}, {0.064, 0.016, 0.048}}},
    {234, {{0.020799, 0.026346, 0.031893}, {0.04, 0.078, 0.12}, {0.086, 0.36, 0.25}, {1.0, 0.5, 0.5}, {0.375, 0.687, 0.94}, {0.94, 0.25, 0.84}}},
    {235, {{0.35359, 0.35359, 0.35359}, {0.36, 0.47, 0.75}, {0.57, 0.95, 0.68}, {1.0, 0.25, 0.25}, {0.125, 0.25, 0.5}, {0.64, 0.25, 0.6}}},
};

// The first four are cleared when the preset rows reach offset 224, and the last four after the
// colours, keeping the order in which values are set.
const Int32 kClothLinks[] = {216, 217, 218, 219, 236, 237, 238, 239};

// Fresnel presets 1 to 17 as indexes of refraction.
const Float64 kFresnelIor[] = {1.635, 1.345, 2.417, 1.605, 1.36, 1.51714, 1.605, 1.35, 1.47,
                              1.69,  1.575, 1.488, 1.757, 1.779, 1.33283, 1.31, 1.356};

// What RemoveParameters takes out of the container (with the name at 21; the number at 23 stays).
const Int32 kLayerParameterRanges[][2] = {
    {16, 21}, {32, 37}, {40, 45}, {48, 59}, {65, 69}, {81, 85}, {97, 111}, {112, 115}, {120, 123}, {128, 131},
    {136, 139}, {145, 157}, {177, 183}, {185, 186}, {193, 198}, {208, 211}, {216, 219}, {224, 228}, {232, 239},
    {241, 244},
};

// The texture links of a layer in the order CollectLinks visits them.
const Int32 kLinkOffsets[] = {40,  41,  42,  43,  58,  59,  44,  45,  67,  83,  153, 154, 155, 156, 108, 109,
                              110, 120, 121, 122, 123, 136, 137, 138, 139, 216, 217, 218, 219, 236, 237, 238, 239};

// Builds a string from ASCII text using kEncodingCodeTable.
Utf16String Text(const char* ascii) { return Utf16String(ascii, kEncodingCodeTable); }

// Only the space character counts as blank; tabs do not.
bool IsBlank(UInt16 u) { return u == ' '; }

// A name split into its base and the number at its end (see MakeNameUnique).
struct SplitName {
  Utf16String base;
  bool hasNumber = false;
  Int64 number = 0;
};

SplitName Split(const Utf16String& name) {
  // "Layer 12  " gives base "Layer" and number 12. "Layer12" keeps the whole text as base with no
  // number, because the digits do not follow a blank. "42" gives an empty base with number 42.
  // "Layer" has no number.
  SplitName out;
  Int32 end = name.Length();
  while (end > 0 && IsBlank(name.UnitAt(end - 1))) --end;
  Int32 digits = end;
  while (digits > 0 && name.UnitAt(digits - 1) >= '0' && name.UnitAt(digits - 1) <= '9') --digits;
  // No digits, or digits stuck to a non-blank unit, mean the trimmed name is all base.
  if (digits == end || (digits > 0 && !IsBlank(name.UnitAt(digits - 1)))) {
    out.base = name.Substring(0, end);
    return out;
  }
  Int32 baseEnd = digits;
  while (baseEnd > 0 && IsBlank(name.UnitAt(baseEnd - 1))) --baseEnd;
  out.base = name.Substring(0, baseEnd);
  out.hasNumber = true;
  for (Int32 i = digits; i < end; ++i) {
    out.number = out.number * 10 + (name.UnitAt(i) - '0');
    if (out.number > INT32_MAX) out.number = INT32_MAX;  // far beyond any count of layers
  }
  return out;
}

}  // namespace

// --- presets -------------------------------------------------------------------------------------------

Float64 EncodeSrgb(Float64 c) {
  // Standard sRGB encoding: negative values pass through unchanged, and values up to 0.0031308 use
  // the linear segment. For example, 0.35359 gives 1.055 * 0.6484 - 0.055, about 0.629.
  if (c < 0.0) return c;
  if (c <= 0.0031308) return 12.92 * c;
  return 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

Float64 FresnelPresetIor(Int32 preset) {
  const Int32 n = static_cast<Int32>(sizeof kFresnelIor / sizeof kFresnelIor[0]);
  // Preset 1 gives 1.635; anything outside 1 to 17 gives 1.0.
  return (preset >= 1 && preset <= n) ? kFresnelIor[preset - 1] : 1.0;
}

void ApplyClothPreset(XReflectionLayer* layer, ValueContainer* container, Int32 preset) {
  if (layer == nullptr || container == nullptr) return;
  const Int32 base = layer->DataIdBase();
  // The preset number is always stored, but only presets 1 to 6 write any values.
  container->SetInt32(base + kLayerClothPreset, preset);
  if (preset < 1 || preset > 6) return;
  XReflectionLayer::ClothCache& cache = layer->MutableCloth();
  Int32 slot = 0;
  // Cache slots are filled in row order without the pattern row, so values[0] holds offset 196 and
  // values[11] holds offset 228.
  for (const ClothRow& row : kClothValues) {
    const Float64 v = row.values[preset - 1];
    if (row.offset == 224) {  // the first four texture links stand between 211 and 224
      for (Int32 i = 0; i < 4; ++i) container->SetLink(base + kClothLinks[i], nullptr);
    }
    if (row.offset == 194) {
      // The pattern is stored in the Float64 table and converted back to Int32 here.
      cache.pattern = static_cast<Int32>(v);
      container->SetInt32(base + row.offset, cache.pattern);
    } else {
      cache.values[slot++] = v;
      container->SetFloat(base + row.offset, v);
    }
  }
  for (Int32 i = 0; i < 4; ++i) {
    const Vector3& c = kClothColors[i].linear[preset - 1];
    cache.colors[i] = Vector3(EncodeSrgb(c.x), EncodeSrgb(c.y), EncodeSrgb(c.z));
    container->SetVector(base + kClothColors[i].offset, cache.colors[i]);
  }
  for (Int32 i = 4; i < 8; ++i) container->SetLink(base + kClothLinks[i], nullptr);
}

// --- one layer -------------------------------------------------------------------------------------------

Float64 XReflectionLayer::Amount(const ValueContainer& container) const {
  // A missing amount reads as 0.0, and a missing blend mode as 0.
  return container.GetFloat(DataIdBase() + kLayerAmount, 0.0);
}

Int32 XReflectionLayer::BlendMode(const ValueContainer& container) const {
  return container.GetInt32(DataIdBase() + kLayerBlendMode, 0);
}

void XReflectionLayer::SetLayerName(const Utf16String& name, ValueContainer* container) const {
  if (container == nullptr) return;
  bool text = false;
  // A name counts as text when it has any unit other than a space.
  for (Int32 i = 0; i < name.Length() && !text; ++i) text = !IsBlank(name.UnitAt(i));
  if (text) {
    container->SetString(DataIdBase() + kLayerName, name);
    return;
  }
  // An empty or all-blank name falls back to "Layer " plus the layer number minus
  // kTransparencyLayerNumber, so the layer number must already be set.
  Utf16String fallback = Text("Layer ");
  fallback.Append(Int32ToText(LayerNumber(*container) - kTransparencyLayerNumber));
  container->SetString(DataIdBase() + kLayerName, fallback);
}

void XReflectionLayer::SetLayerNumber(ValueContainer* container, Int32 number) const {
  if (container != nullptr) container->SetInt32(DataIdBase() + kLayerNumber, number);
}

Int32 XReflectionLayer::LayerNumber(const ValueContainer& container) const {
  return container.GetInt32(DataIdBase() + kLayerNumber, 0);
}

void XReflectionLayer::InitParameters(ValueContainer* container) {
  // Marks and counters are reset even when there is no container.
  marks_[0] = marks_[1] = -1;
  for (Int32& c : counters_) c = 0;
  if (container == nullptr) return;
  flags |= kLayerFlagActive;
  const Int32 base = DataIdBase();
  // Defaults are written in table order, then cloth preset 1 overwrites the cloth rows, including
  // the colour placeholders.
  for (const LayerDefault& d : kLayerDefaults) {
    switch (d.type) {
      case kInt: container->SetInt32(base + d.offset, static_cast<Int32>(d.value)); break;
      case kFloat: container->SetFloat(base + d.offset, d.value); break;
      case kBool: container->SetBool(base + d.offset, d.value != 0.0); break;
      case kVector: container->SetVector(base + d.offset, Vector3(d.value, d.value, d.value)); break;
      case kLink: container->SetLink(base + d.offset, nullptr); break;
    }
  }
  ApplyClothPreset(this, container, 1);
}

void XReflectionLayer::MakeNameUnique(const XReflectionLayers& array, ValueContainer* container) const {
  if (container == nullptr) return;
  const SplitName mine = Split(container->GetString(DataIdBase() + kLayerName));
  bool clash = false;
  bool taken[64] = {};  // numbers 1 to 63 seen; beyond that a linear search below
  GeTempDynArray<void> large;
  Int64 largest = 0;
  for (Int32 i = 0; i < array.Count(); ++i) {
    const XReflectionLayer* other = array.At(i);
    // The layer itself and the transparency layer take no part in the search.
    if (other == this || (other->flags & kLayerFlagTransparency) != 0) continue;
    const SplitName theirs = Split(container->GetString(other->DataIdBase() + kLayerName));
    if (!StringsEqual(theirs.base, mine.base)) continue;
    // A clash needs the same base and the same numbering: both without a number, or both with an
    // equal number.
    if (theirs.hasNumber == mine.hasNumber && (!mine.hasNumber || theirs.number == mine.number)) clash = true;
    if (theirs.hasNumber && theirs.number >= 1 && theirs.number < 64) taken[theirs.number] = true;
    if (theirs.hasNumber && theirs.number > largest) largest = theirs.number;
  }
  // Example: this layer is "Layer 1" and others are "Layer 1" and "Layer 2". That clashes, numbers
  // 1 and 2 are taken, and the name becomes "Layer 3". If another layer is plain "Layer" and so is
  // this one, nothing is taken and the result is "Layer 1".
  if (!clash) return;
  Int64 n = 1;
  while (n < 64 && taken[n]) ++n;
  if (n == 64) n = largest + 1;  // more than 63 layers of one base cannot exist (16 at most)
  Utf16String name(mine.base);
  name.Append(Text(" "));
  name.Append(Int32ToText(static_cast<Int32>(n)));
  container->SetString(DataIdBase() + kLayerName, name);
}

void XReflectionLayer::RemoveParameters(ValueContainer* container) const {
  if (container == nullptr) return;
  const Int32 base = DataIdBase();
  for (const auto& range : kLayerParameterRanges) {
    // Ranges are inclusive, so {16, 21} removes six ids.
    for (Int32 k = range[0]; k <= range[1]; ++k) {
      if (k != kLayerNumber) container->RemoveValue(base + k);
    }
  }
}

Bool XReflectionLayer::IsLinkedAt(const ValueContainer& container, const BaseList2D* node, Int32 offset) const {
  // A null node never counts as linked, even where the link is empty.
  return node != nullptr && container.GetLink(DataIdBase() + offset) == node;
}

void XReflectionLayer::CollectLinkAt(const ValueContainer& container, GeTempDynArray<BaseList2D>* nodes, Int32 offset) const {
  if (nodes == nullptr) return;
  // Empty links are passed over.
  if (BaseList2D* node = container.GetLink(DataIdBase() + offset)) nodes->Append(node);
}

void XReflectionLayer::CollectLinks(const ValueContainer& container, GeTempDynArray<BaseList2D>* nodes) const {
  // A node linked at several offsets is appended once for each offset.
  for (Int32 offset : kLinkOffsets) CollectLinkAt(container, nodes, offset);
}

XReflectionLayer* XReflectionLayer::NextLayer() const {
  // Null when the layer has no owning array or is not found in it.
  if (ownerArray_ == nullptr) return nullptr;
  const Int32 i = ownerArray_->IndexOf(this);
  return i >= 0 ? ownerArray_->At(i + 1) : nullptr;
}

// Only the record fields are copied: the id when asked, the flags, both marks and the first
// counter. The parameters live in the container and are not copied here.
Bool XReflectionLayer::CopyInto(XReflectionLayers*, XReflectionLayer* destination, Bool copyId, Bool) const {
  if (destination == nullptr) return false;
  if (copyId) destination->id = id;
  destination->flags = flags;
  destination->marks_[0] = marks_[0];
  destination->marks_[1] = marks_[1];
  destination->counters_[0] = counters_[0];
  return true;
}

Int32 XReflectionLayer::CompareLayer(const XReflectionLayer& other) const {
  // Counters and the name cache take no part in the comparison.
  return (id == other.id && flags == other.flags && marks_[0] == other.marks_[0] && marks_[1] == other.marks_[1]) ? 0 : 1;
}

Bool XReflectionLayer::WriteLayer(HyperFile* file) const {
  // Writes an empty name, the id, the flags and the id again. Read at a level above 10, the first
  // id is dropped and the second becomes the id.
  return file->WriteString(Utf16String()) && file->WriteInt32(id) && file->WriteInt32(flags) && file->WriteInt32(id);
}

Bool XReflectionLayer::ReadLayer(HyperFile* file, Int32 level) {
  Int32 dropped = 0;
  // Levels below 10 are rejected as bad data.
  if (level < 10) {
    file->SetError(kHfErrorBadData);
    return false;
  }
  Utf16String droppedName;
  // At level 10 the order is name, id, flags and a dropped value, and the name is kept in
  // nameCache_. At later levels it is a dropped name, a dropped value, flags and id.
  const Bool read = level == 10 ? file->ReadString(&nameCache_) && file->ReadInt32(&id) && file->ReadInt32(&flags) &&
                                      file->ReadInt32(&dropped)
                                : file->ReadString(&droppedName) && file->ReadInt32(&dropped) &&
                                      file->ReadInt32(&flags) && file->ReadInt32(&id);
  if (!read) return false;
  // The id must lie within kLowestLayerId to kHighestLayerId, both included.
  if (id < kLowestLayerId || id > kHighestLayerId) {
    file->SetError(kHfErrorBadData);
    return false;
  }
  return true;
}

// --- the array -------------------------------------------------------------------------------------------

XReflectionLayer* XReflectionLayers::NewElement(Int32) {
  // New layers start active with id 0; AddLayer then sets the real id.
  XReflectionLayer* layer = NewObject<XReflectionLayer>();
  if (layer != nullptr) {
    layer->flags = kLayerFlagActive;
    layer->id = 0;
  }
  return layer;
}

void XReflectionLayers::FreeAll() {
  // Each element is freed through FreeElement before the array is emptied.
  for (Int32 i = 0; i < elements_.Count(); ++i) FreeElement(&elements_[i]);
  elements_.Clear();
}

Int32 XReflectionLayers::IndexOf(const XReflectionLayer* layer) const {
  for (Int32 i = 0; i < Count(); ++i) {
    // Compares pointers, not ids; -1 when the layer is not in the array.
    if (At(i) == layer) return i;
  }
  return -1;
}

XReflectionLayer* XReflectionLayers::FindLayerById(Int32 id) const {
  for (Int32 i = 0; i < Count(); ++i) {
    // Returns the first layer with the id, or null.
    if (At(i)->id == id) return At(i);
  }
  return nullptr;
}

XReflectionLayer* XReflectionLayers::AddLayer(ValueContainer* container, Int32 number, Int32 id, Bool append, Int32 index) {
  XReflectionLayer* layer = NewElement(0);
  if (layer == nullptr) return nullptr;
  bool placed = false;
  // Without append the index may range from 0 to Count(); any other index deletes the new layer
  // and returns null.
  if (append) {
    placed = elements_.Append(layer);
  } else if (index >= 0 && index <= Count() && elements_.EnsureSpace(1, 20, true)) {
    XReflectionLayer** items = elements_.Items();
    // Pointers from the index upward move one place up to open the gap.
    for (Int32 i = Count(); i > index; --i) items[i] = items[i - 1];
    items[index] = layer;
    elements_.SetCount(Count() + 1);
    placed = true;
  }
  if (!placed) {
    DeleteObject(layer);
    return nullptr;
  }
  layer->SetOwnerArray(this);
  layer->id = id;
  if (container != nullptr) {
    // The number is set before the name, and the transparency flag after it, so MakeNameUnique
    // still sees this layer as an ordinary one.
    layer->SetLayerNumber(container, number);
    if (number == kTransparencyLayerNumber) {
      layer->SetLayerName(Text(" * Transparency *"), container);
      layer->flags |= kLayerFlagTransparency;
    } else {
      layer->SetLayerName(Text("Layer 1"), container);
      layer->MakeNameUnique(*this, container);
    }
  }
  // Runs last and with or without a container. Its |= keeps the transparency flag.
  layer->InitParameters(container);
  return layer;
}

void XReflectionLayers::RemoveLayer(ValueContainer* container, XReflectionLayer* layer) {
  const Int32 index = IndexOf(layer);
  // A layer not in this array is neither removed nor deleted.
  if (index < 0) return;
  // The parameters go first, while the layer can still supply its DataIdBase().
  if (container != nullptr) layer->RemoveParameters(container);
  elements_.RemoveAt(index);
  DeleteObject(layer);
}

Bool XReflectionLayers::CopyInto(XReflectionLayers* destination) const {
  if (destination == nullptr) return false;
  if (destination == this) return true;
  destination->FreeAll();
  destination->trailing_ = trailing_;
  for (Int32 i = 0; i < Count(); ++i) {
    // With no container, AddLayer stores no number or name and sets no parameters; only the layer
    // record is copied.
    XReflectionLayer* copy = destination->AddLayer(nullptr, 1000000, At(i)->id, true, 0);
    if (copy == nullptr) return false;
    At(i)->CopyInto(destination, copy, true, true);
  }
  // Succeeds only when every layer was copied.
  return destination->Count() == Count();
}

Bool XReflectionLayers::ReadElement(HyperFile* file, XReflectionLayer** out, Int32 level) {
  *out = NewElement(0);
  if (*out == nullptr) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  (*out)->SetOwnerArray(this);
  // On failure the new layer is deleted and false is returned, which ends TypeRead.
  if ((*out)->ReadLayer(file, level)) return true;
  DeleteObject(*out);
  return false;
}

Int32 NextFreeLayerId(const XReflectionLayers& layers) {
  Int32 ids[64];
  // Only the first 64 layers are taken into account.
  const Int32 n = layers.Count() < 64 ? layers.Count() : 64;  // a material holds 16 layers at most
  for (Int32 i = 0; i < n; ++i) ids[i] = layers.At(i)->id;
  // The copied ids are sorted in ascending order by insertion.
  for (Int32 i = 1; i < n; ++i) {
    const Int32 v = ids[i];
    Int32 j = i;
    while (j > 0 && ids[j - 1] > v) {
      ids[j] = ids[j - 1];
      --j;
    }
    ids[j] = v;
  }
  Int32 candidate = kFirstLayerId;
  // Takes the lowest unused id at or above kFirstLayerId; ids below it are passed over. With ids
  // kFirstLayerId, +1 and +3, the result is kFirstLayerId + 2.
  for (Int32 i = 0; i < n; ++i) {
    if (ids[i] > candidate) break;
    if (ids[i] == candidate) ++candidate;
  }
  return candidate;
}

// --- the custom type -------------------------------------------------------------------------------------

Bool iXRLayersDataType::CopyFrom(const iXRLayersDataType& source, AliasTranslation*) {
  // The flags and counter are copied first; the layer copy decides the result.
  if (&source == this) return true;
  written_ = source.written_;
  readFromFile_ = source.readFromFile_;
  legacyConverted_ = source.legacyConverted_;
  counter_ = source.counter_;
  return source.layers_.CopyInto(&layers_);
}

Bool iXRLayersDataType::Equals(const iXRLayersDataType& other) const {
  // Layers are compared pairwise by position, so the same layers in another order count as
  // different.
  if (written_ != other.written_ || readFromFile_ != other.readFromFile_ || legacyConverted_ != other.legacyConverted_ ||
      counter_ != other.counter_ || layers_.Count() != other.layers_.Count()) {
    return false;
  }
  for (Int32 i = 0; i < layers_.Count(); ++i) {
    if (layers_.At(i)->CompareLayer(*other.layers_.At(i)) != 0) return false;
  }
  return true;
}

Bool iXRLayersDataType::TypeWrite(const void* object, HyperFile* file) {
  if (object == nullptr || file == nullptr) return false;
  const auto* data = static_cast<const iXRLayersDataType*>(object);
  // The count and element level come first, then one record per layer, in the order TypeRead
  // expects.
  if (!file->WriteInt32Pair(data->layers_.Count(), XReflectionLayers::kElementLevel)) return false;
  for (Int32 i = 0; i < data->layers_.Count(); ++i) {
    if (!data->layers_.At(i)->WriteLayer(file)) return false;
  }
  // The trailing values' results are left to the file's error state.
  file->WriteBool(data->written_);
  file->WriteInt32(data->counter_);
  // Two floats and a bool are written as fixed values that TypeRead reads and drops.
  file->WriteFloat(1.0);
  file->WriteFloat(1.0);
  file->WriteBool(false);
  return true;
}

// A layer record takes at least a String, three Int32 values.
Bool iXRLayersDataType::TypeRead(void* object, HyperFile* file, Int32) {
  // The count is checked against the bytes left before the old layers are freed, so a bad count
  // keeps the old layers.
  if (object == nullptr || file == nullptr) return false;
  auto* data = static_cast<iXRLayersDataType*>(object);
  Int32 count = 0;
  Int32 level = 0;
  if (!file->ReadInt32Pair(&count, &level) || !file->CheckCount(count, 5 + 3 * 5)) return false;
  // From here on a failure leaves only the layers read so far.
  data->layers_.FreeAll();
  if (count > 0 && !data->layers_.elements_.EnsureSpace(count, -1, true)) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  for (Int32 i = 0; i < count; ++i) {
    XReflectionLayer* layer = nullptr;
    // The level read from the file applies to every layer record.
    if (!data->layers_.ReadElement(file, &layer, level)) return false;
    data->layers_.elements_.Append(layer);  // room was made above
  }
  Float64 droppedFloat = 0.0;
  Bool droppedBool = false;
  if (!file->ReadBool(&data->written_) || !file->ReadInt32(&data->counter_) || !file->ReadFloat(&droppedFloat) ||
      !file->ReadFloat(&droppedFloat) || !file->ReadBool(&droppedBool)) {
    return false;
  }
  // Set only after the whole record has been read.
  data->readFromFile_ = true;
  return true;
}

}  // namespace scenelib
