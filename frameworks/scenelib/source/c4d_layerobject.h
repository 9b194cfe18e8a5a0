// Layers (unit c4d_layerobject): a named node of the document's layer list with a record of
// settings (flags 1000 to 1008 and 1010, colour 1009) and a list of sub-layers.
#pragma once

#include "c4d_baselist.h"

namespace scenelib {

constexpr Int32 kLayerType = 100004801;
constexpr Int32 kChunkLayerSettings = 110313;

class LayerObject : public BaseList4D {
 public:
  LayerObject();
  Bool IsOfType(Int32 id) const override { return id == kLayerType || BaseList2D::IsOfType(id); }
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  Bool GetParameterValue(const ParameterId& id, ValueVariant* value) override;
  // 1000 also sets or clears bit 32 of the layer's document.
  Bool SetParameterValue(const ParameterId& id, const ValueVariant& value) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
  virtual Bool Visit() { return true; }

  Bool Flag(Int32 id) const;  // 1000 to 1008 and 1010
  const Vector3& Color() const { return color_; }

 private:
  UInt8* FlagSlot(Int32 id);
  UInt8 flags_[10] = {0, 1, 1, 1, 0, 1, 1, 1, 1, 1};  // 1000 to 1008, then 1010
  Vector3 color_{1.0, 1.0, 1.0};
};

LayerObject* AllocateLayerObject();

}  // namespace scenelib
