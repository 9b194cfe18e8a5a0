/*
 * Keeps the variation shader's settings and its texture slots as entries of the owning shader's
 * data container. That container is reached through Container(), which is null without an owner,
 * so each method then fails or returns a default. InitDefaults writes the fixed defaults, a
 * two-knot gradient, a preview entry and one active slot. The slot methods read and write three
 * parallel runs of IDs, bounded by the slot count entry. The registration at the end lets the node
 * registry create this data for the variation shader type.
 */
#include "c4d_variationshader.h"

#include "c4d_baseshader.h"
#include "c4d_colorgradient.h"
#include "c4d_noderegistry.h"
#include "c4d_previewdata.h"

namespace scenelib {

namespace {

enum ParamType : Int8 { kInt, kFloat, kBool, kVector, kLink };

// A single default: value holds every kind of entry as a double and is cast by InitDefaults
// according to type. For kLink the value is ignored.
struct Default {
  Int32 id;
  ParamType type;
  Float64 value;
};

// The variation shader's defaults up to 50002, in the order they are set.
const Default kDefaults[] = {
    {1000, kInt, 12345}, {1002, kInt, 1},      {1003, kInt, 0},      {1006, kInt, 1},      {1004, kFloat, 1.0},
    {1005, kLink, 0},    {30003, kLink, 0},    {30004, kFloat, 1.0}, {30009, kInt, 28},    {30007, kFloat, 1.0},
    {30011, kInt, 28},   {10001, kFloat, 0.0}, {10002, kFloat, 0.0}, {10003, kFloat, 0.0}, {10004, kFloat, 0.0},
    {10005, kFloat, 0.0}, {10006, kFloat, 0.0}, {40001, kVector, 0.0}, {40004, kBool, 0},  {40005, kBool, 0},
    {40003, kFloat, 0.0}, {40006, kInt, 0},    {40007, kVector, 0.0}, {50002, kBool, 1},
};
constexpr Int32 kVariationGradient = 30005;
constexpr Int32 kVariationGradientBlend = 30006;
constexpr Int32 kVariationGradientMode = 30010;
constexpr Int32 kPreviewParam = 520000000;

}  // namespace

VariationShaderData* VariationShaderData::Allocate() { return NewObject<VariationShaderData>(); }

void VariationShaderData::Free(VariationShaderData*& data) { DeleteObject(data); }

ValueContainer* VariationShaderData::Container() const { return Owner() != nullptr ? &Owner()->DataContainer() : nullptr; }

Bool VariationShaderData::InitDefaults() {
  ValueContainer* c = Container();
  if (c == nullptr) return false;
  // Entries are set in table order, and a kVector default uses its value for all three components.
  for (const Default& d : kDefaults) {
    switch (d.type) {
      case kInt: c->SetInt32(d.id, static_cast<Int32>(d.value)); break;
      case kFloat: c->SetFloat(d.id, d.value); break;
      case kBool: c->SetBool(d.id, d.value != 0.0); break;
      case kVector: c->SetVector(d.id, Vector3(d.value, d.value, d.value)); break;
      case kLink: c->SetLink(d.id, nullptr); break;
    }
  }
  ValueVariant gradient = ValueVariant::OfType(kCustomColorGradient);
  auto* g = static_cast<ColorGradient*>(gradient.PayloadOfType(kCustomColorGradient));
  // Without a gradient payload the method returns false, with the table defaults already written
  // and no slot entries.
  if (g == nullptr) return false;
  ColorGradientKnot knot;
  // The gradient gets two knots: blue at position 0 and white at position 1.
  knot.color = Vector3(0, 0, 1);
  knot.position = 0.0;
  g->AddKnot(knot);
  knot.color = Vector3(1, 1, 1);
  knot.position = 1.0;
  g->AddKnot(knot);
  c->SetValue(kVariationGradient, gradient);
  c->SetFloat(kVariationGradientBlend, 0.0);
  c->SetInt32(kVariationGradientMode, 28);
  ValueVariant preview = ValueVariant::OfType(kCustomPreview);
  // The preview entry is written only when its payload can be made; a missing payload does not
  // make the method fail.
  if (auto* p = static_cast<PreviewData*>(preview.PayloadOfType(kCustomPreview))) {
    PreviewData::SetPreviewKind(p, 1010);
    c->SetValue(kPreviewParam, preview);
  }
  // Slot 0 starts active with probability 1; its texture link is not written here.
  c->SetInt32(kVariationSlotCount, 1);
  c->SetBool(kVariationSlotActive, true);
  c->SetFloat(kVariationSlotProbability, 1.0);
  return true;
}

Bool VariationShaderData::AddTextureSlot(const TextureSlot& slot) {
  ValueContainer* c = Container();
  if (c == nullptr) return false;
  // The new slot's index is the old count. With count 1, its entries go to 1051, 9051 and 10051,
  // and the count becomes 2.
  const Int32 count = c->GetInt32(kVariationSlotCount, 0);
  if (count >= kVariationMaxSlots) return false;
  c->SetInt32(kVariationSlotCount, count + 1);
  c->SetBool(kVariationSlotActive + count, slot.active);
  c->SetFloat(kVariationSlotProbability + count, slot.probability);
  if (slot.shader != nullptr) {
    c->SetLink(kVariationSlotTexture + count, slot.shader);
    Owner()->InsertShader(slot.shader, nullptr);
  } else {
    c->SetLink(kVariationSlotTexture + count, nullptr);
  }
  return true;
}

Bool VariationShaderData::RemoveTextureSlot(Int32 index) {
  ValueContainer* c = Container();
  if (c == nullptr) return false;
  const Int32 count = c->GetInt32(kVariationSlotCount, 0);
  // At least one slot always remains, and an index outside 0 to count - 1 changes nothing.
  if (count <= 1 || index < 0 || index >= count) return false;
  for (Int32 j = index; j < count - 1; ++j) {
    // Each later slot moves down one place. Removing index 0 of three copies slot 1 to 0 and slot
    // 2 to 1, then sets the count to 2. The texture entry is copied as a whole value.
    c->SetValue(kVariationSlotTexture + j, c->GetValue(kVariationSlotTexture + j + 1));
    c->SetBool(kVariationSlotActive + j, c->GetBool(kVariationSlotActive + j + 1, false));
    c->SetFloat(kVariationSlotProbability + j, c->GetFloat(kVariationSlotProbability + j + 1, 0.0));
  }
  c->SetInt32(kVariationSlotCount, count - 1 < 1 ? 1 : count - 1);
  return true;
}

Int32 VariationShaderData::TextureSlotCount() const {
  const ValueContainer* c = Container();
  return c != nullptr ? c->GetInt32(kVariationSlotCount, 0) : 0;
}

TextureSlot VariationShaderData::GetTextureSlot(Int32 index) const {
  TextureSlot slot;
  const ValueContainer* c = Container();
  // Out of range, or without a container, the default slot is returned: no shader, active,
  // probability 1.
  if (c == nullptr || index < 0 || index >= TextureSlotCount()) return slot;
  BaseList2D* linked = c->GetLink(kVariationSlotTexture + index);
  // A link to anything other than a shader comes back as a null shader.
  slot.shader = (linked != nullptr && linked->IsOfType(kShaderClass)) ? static_cast<BaseShader*>(linked) : nullptr;
  slot.active = c->GetBool(kVariationSlotActive + index, false);
  slot.probability = c->GetFloat(kVariationSlotProbability + index, 0.0);
  return slot;
}

Bool VariationShaderData::ClearTextureSlots() {
  ValueContainer* c = Container();
  if (c == nullptr) return false;
  const Int32 count = TextureSlotCount();
  // Only the first count slots are touched, and their probabilities stay as they are.
  for (Int32 i = 0; i < count; ++i) {
    c->SetLink(kVariationSlotTexture + i, nullptr);
    c->SetBool(kVariationSlotActive + i, true);
  }
  c->SetInt32(kVariationSlotCount, 1);
  return true;
}

Bool VariationShaderData::IsTextureSlotActive(Int32 index) const {
  const ValueContainer* c = Container();
  // There is no range check. An index with no stored entry reads as active, and a missing
  // container reads as inactive.
  return c != nullptr && c->GetBool(kVariationSlotActive + index, true);
}

Bool VariationShaderData::SetTextureSlotActive(Int32 index, Bool active) {
  ValueContainer* c = Container();
  if (c == nullptr) return false;
  c->SetBool(kVariationSlotActive + index, active);
  return true;
}

Float64 VariationShaderData::TextureSlotProbability(Int32 index) const {
  const ValueContainer* c = Container();
  // An index with no stored entry reads as 1.0; a missing container gives 0.0.
  return c != nullptr ? c->GetFloat(kVariationSlotProbability + index, 1.0) : 0.0;
}

Bool VariationShaderData::SetTextureSlotProbability(Int32 index, Float64 probability) {
  ValueContainer* c = Container();
  if (c == nullptr) return false;
  c->SetFloat(kVariationSlotProbability + index, probability);
  return true;
}

Bool VariationShaderData::NormalizeProbabilities(Int32 mode) {
  ValueContainer* c = Container();
  if (c == nullptr) return false;
  const Int32 count = TextureSlotCount();
  if (mode == 0 && count >= 2) {
    Float64 sum = 0.0;
    // In mode 0, probabilities 1 and 3 sum to 4 and become 0.25 and 0.75; four slots summing to 0
    // each get 0.25.
    for (Int32 i = 0; i < count; ++i) sum += c->GetFloat(kVariationSlotProbability + i, 0.0);
    for (Int32 i = 0; i < count; ++i) {
      const Float64 p = c->GetFloat(kVariationSlotProbability + i, 0.0);
      c->SetFloat(kVariationSlotProbability + i, sum != 0.0 ? p / sum : 1.0 / count);
    }
  } else if (mode == 1 && count >= 1) {
    for (Int32 i = 0; i < count; ++i) c->SetFloat(kVariationSlotProbability + i, 1.0 / count);
  }
  // Any other mode, or too few slots, leaves the probabilities unchanged and still returns true.
  return true;
}

namespace {
// Both arguments are ignored; the result is null when Allocate cannot get memory.
NodeData* NewVariationData(BaseList2D*, Int32) { return VariationShaderData::Allocate(); }
void RegisterVariationData() { RegisterNodeData(kDataShaderPlugin, kVariationShaderType, &NewVariationData); }
// The static registration object is given RegisterVariationData, which binds the variation shader
// type to NewVariationData under kDataShaderPlugin.
const ModelRegistration kVariationData(&RegisterVariationData);
}  // namespace

}  // namespace scenelib
