// The variation shader's plug-in data (unit c4d_variationshader): VariationShaderData, attached to
// every shader of type 1033825. It holds nothing of its own: its defaults and its texture slots
// are entries of the owning shader's data container, written with it.
//
// Slot i (0 to count - 1, count = Int32 11050, at most 999) is the link 1050 + i (the slot's shader,
// a child of the variation shader), the Bool 9050 + i (active) and the Float 10050 + i (probability).
#pragma once

#include "c4d_gelistnode.h"

namespace scenelib {

class BaseShader;
class ValueContainer;

constexpr Int32 kVariationSlotCount = 11050;
constexpr Int32 kVariationSlotTexture = 1050;
constexpr Int32 kVariationSlotActive = 9050;
constexpr Int32 kVariationSlotProbability = 10050;
constexpr Int32 kVariationMaxSlots = 999;

struct TextureSlot {
  BaseShader* shader = nullptr;
  Bool active = true;
  Float64 probability = 1.0;
};

class VariationShaderData : public NodeData {
 public:
  static VariationShaderData* Allocate();  // null when memory runs out
  static void Free(VariationShaderData*& data);

  Bool WriteChunks(HyperFile* file) override { return true; }  // the settings travel in the container
  // The owner's defaults, one active slot; false without an owner or when the gradient cannot be made.
  Bool InitDefaults() override;
  void FreeResources() override {}
  Bool ReadData(HyperFile* file, Int32 id, Int32 level) override { return true; }

  // Adds a slot at the end (count + 1); with a shader, links it and puts the shader at the front of
  // the owner's shader list. False at 999 slots or without a container.
  Bool AddTextureSlot(const TextureSlot& slot);
  // Moves the later slots down over the removed one; the last slot cannot be removed. The entries of
  // the former last slot stay beyond the count, its shader stays in the owner's list.
  Bool RemoveTextureSlot(Int32 index);
  Int32 TextureSlotCount() const;
  TextureSlot GetTextureSlot(Int32 index) const;
  // Empties every slot's texture and the active flags (true) and sets the count to 1.
  Bool ClearTextureSlots();
  Bool IsTextureSlotActive(Int32 index) const;
  Bool SetTextureSlotActive(Int32 index, Bool active);
  Float64 TextureSlotProbability(Int32 index) const;
  Bool SetTextureSlotProbability(Int32 index, Float64 probability);
  // Mode 0: probabilities divided by their sum (with two slots or more; a sum of 0 gives equal
  // shares); mode 1: 1 / count each.
  Bool NormalizeProbabilities(Int32 mode);

 private:
  ValueContainer* Container() const;
};

}  // namespace scenelib
