// Reflectance layers of the standard material: custom data type 1031184 (iXRLayersDataType), the
// layer array (XReflectionLayers) and the layer (XReflectionLayer, whose public part
// ReflectionLayer is the handle callers get).
//
// A layer is identified by a small id (3 upward) and owns 512 parameter ids of the material's data
// container: parameter k of layer id lives at (id + 1024) x 512 + k. Offset 21 holds the layer's
// name and 23 its number; every setting is an ordinary container entry, so the parameters travel
// with the container, and the value of type 1031184 holds only which layers exist, in which order,
// with which flags. The material (MaterialReflections) adds, finds and removes layers.
#pragma once

#include <limits>

#include "c4d_customtype.h"
#include "c4d_gedata.h"
#include "c4d_string.h"
#include "private_ge_mtools.h"

namespace scenelib {

class HyperFile;
class Material;
class ValueContainer;
class XReflectionLayers;

// Layer flags.
enum ReflectionLayerFlags : Int32 {
  kLayerFlagDefaultSpecular1 = 1,
  kLayerFlagActive = 2,
  kLayerFlagDefaultSpecular4 = 4,
  kLayerFlagTransparency = 8,
  kLayerFlagSeparatePass = 16,
};

// Offsets of a layer's parameter block.
enum ReflectionLayerOffset : Int32 {
  kLayerPreview = 3,
  kLayerType = 16,
  kLayerAttenuation = 17,
  kLayerSpecularColored = 19,
  kLayerBlendMode = 20,
  kLayerName = 21,
  kLayerNumber = 23,
  kLayerRoughness = 32,
  kLayerFalloff = 33,
  kLayerInnerWidth = 34,
  kLayerReflectionStrength = 36,
  kLayerSpecularStrength = 37,
  kLayerBumpStrength = 48,
  kLayerColor = 65,
  kLayerBrightness = 66,
  kLayerColorTexture = 67,
  kLayerColorMixMode = 68,
  kLayerColorMixStrength = 69,
  kLayerMaskColor = 81,
  kLayerAmount = 82,
  kLayerMaskTexture = 83,
  kLayerMaskMixMode = 84,
  kLayerMaskMixStrength = 85,
  kLayerFresnelPreset = 146,
  kLayerFresnelIor = 150,
  kLayerSeparatePass = 183,
  kLayerClothPreset = 193,
};

constexpr Int32 kTransparencyLayerNumber = 3;
constexpr Int32 kFirstLayerId = 3;
// The ids whose block of 512 parameter ids lies within the Int32 ids; a file's layer outside them
// is bad data.
constexpr Int32 kLowestLayerId = std::numeric_limits<Int32>::min() / 512 - 1024;
constexpr Int32 kHighestLayerId = std::numeric_limits<Int32>::max() / 512 - 1024;

// The handle of one layer of a material. Its operations go through the owning material's data
// container; without an owner they do nothing and answer 0, -1 or an empty name.
struct ReflectionLayer {
  Int32 id = 0;
  Material* owner = nullptr;  // set by the material whenever it hands the handle out
  Int32 flags = kLayerFlagActive;

  static Int32 DataIdBase(Int32 id) { return (id + 1024) * 512; }
  Int32 DataIdBase() const { return DataIdBase(id); }
  Int32 LayerFlags() const;
  void SetLayerFlags(Int32 value);
  void SetLayerName(const Utf16String& name);
  Utf16String LayerName() const;
  Int32 LayerNumber() const;
};

class XReflectionLayer : public ReflectionLayer {
 public:
  XReflectionLayer() = default;
  virtual ~XReflectionLayer() = default;
  XReflectionLayer(const XReflectionLayer&) = delete;
  XReflectionLayer& operator=(const XReflectionLayer&) = delete;

  // The container's Float at offset 82 (the layer's amount) and Int32 at 20 (its blend mode).
  virtual Float64 Amount(const ValueContainer& container) const;
  virtual Int32 BlendMode(const ValueContainer& container) const;
  // Copies id (when asked), flags, marks and the general change counter into the destination.
  virtual Bool CopyInto(XReflectionLayers* destinationArray, XReflectionLayer* destination, Bool copyId,
                        Bool copyName) const;
  virtual Bool ReadLayer(HyperFile* file, Int32 level);
  virtual Bool WriteLayer(HyperFile* file) const;
  virtual Int32 CompareLayer(const XReflectionLayer& other) const;  // 0 when id, flags and marks match
  // Removes the name and every parameter of the layer from the container (the number stays).
  virtual void RemoveParameters(ValueContainer* container) const;
  virtual Bool IsLinkedAt(const ValueContainer& container, const BaseList2D* node, Int32 offset) const;
  virtual void CollectLinkAt(const ValueContainer& container, GeTempDynArray<BaseList2D>* nodes, Int32 offset) const;
  // Every node linked from the layer's texture parameters, in a fixed order.
  virtual void CollectLinks(const ValueContainer& container, GeTempDynArray<BaseList2D>* nodes) const;

  // The name at offset 21 when it has a character other than a blank; else "Layer " + (number - 3).
  void SetLayerName(const Utf16String& name, ValueContainer* container) const;
  void SetLayerNumber(ValueContainer* container, Int32 number) const;
  Int32 LayerNumber(const ValueContainer& container) const;
  // Resets marks and counters; with a container, sets flag 2 and writes the defaults (and cloth
  // preset 1) of every parameter.
  void InitParameters(ValueContainer* container);
  // Renames the layer to base + " " + n when another layer (transparency layers aside) of the same
  // base carries the same number; n is the smallest positive number none of them carries.
  void MakeNameUnique(const XReflectionLayers& array, ValueContainer* container) const;
  XReflectionLayer* NextLayer() const;

  XReflectionLayers* OwnerArray() const { return ownerArray_; }
  void SetOwnerArray(XReflectionLayers* array) { ownerArray_ = array; }
  const Utf16String& CachedName() const { return nameCache_; }

  // The cloth values of the selected preset, kept for rendering.
  struct ClothCache {
    Int32 pattern = 5;
    Float64 values[12] = {};
    Vector3 colors[4];
  };
  const ClothCache& Cloth() const { return cloth_; }
  ClothCache& MutableCloth() { return cloth_; }

  Int32 Mark(Int32 i) const { return marks_[i & 1]; }
  Int32 ChangeCounter(Int32 i) const { return (i >= 0 && i < 7) ? counters_[i] : 0; }
  void RaiseChangeCounter(Int32 i) {
    if (i >= 0 && i < 7) ++counters_[i];
  }

 private:
  XReflectionLayers* ownerArray_ = nullptr;
  Utf16String nameCache_;  // filled only by the oldest element layout
  Int32 marks_[2] = {-1, -1};
  Int32 counters_[7] = {};  // 0 the general one, 1 to 6 per parameter group
  ClothCache cloth_;
};

// Writes cloth preset 1 to 6 into the layer's parameters (colours sRGB-encoded) and its cache; a
// preset outside 1 to 6 only records its number at offset 193 and keeps the values as they are.
void ApplyClothPreset(XReflectionLayer* layer, ValueContainer* container, Int32 preset);
// The index of refraction of a Fresnel preset (1 to 17); 1.0 for any other value.
Float64 FresnelPresetIor(Int32 preset);
// Linear to sRGB, per component (negative values unchanged).
Float64 EncodeSrgb(Float64 c);

class XReflectionLayers : public CDynObjectArray<XReflectionLayer> {
 public:
  static constexpr Int32 kElementLevel = 11;

  XReflectionLayers() = default;
  ~XReflectionLayers() override { FreeAll(); }

  // Makes a layer with the id, appended or inserted at the index. With a container it gets the
  // number and its name (" * Transparency *" and flag 8 for number 3, else "Layer 1" made unique)
  // and every parameter's default. Null when memory runs out.
  XReflectionLayer* AddLayer(ValueContainer* container, Int32 number, Int32 id, Bool append, Int32 index);
  // Removes the layer's parameters (with a container) and destroys it.
  void RemoveLayer(ValueContainer* container, XReflectionLayer* layer);
  XReflectionLayer* LayerAt(Int32 index) const { return At(index); }
  XReflectionLayer* FindLayerById(Int32 id) const;
  Int32 IndexOf(const XReflectionLayer* layer) const;

  // The destination's layers become copies of these (ids and flags; the parameters travel with the
  // material's container).
  Bool CopyInto(XReflectionLayers* destination) const;

  void FreeAll() override;
  void FreeElement(XReflectionLayer** place) override { DeleteObject(*place); }
  XReflectionLayer* NewElement(Int32 kind) override;
  Bool WriteElement(HyperFile* file, XReflectionLayer* layer) override { return layer->WriteLayer(file); }
  Bool ReadElement(HyperFile* file, XReflectionLayer** layer, Int32 level) override;

  Int32 TrailingValue() const { return trailing_; }

 private:
  friend class iXRLayersDataType;
  Int32 trailing_ = -1;
};

// The smallest id of 3 or more that no layer of the array has.
Int32 NextFreeLayerId(const XReflectionLayers& layers);

// The object behind a value of type 1031184.
class iXRLayersDataType : public CustomDataType<iXRLayersDataType> {
 public:
  static constexpr Int32 kTypeId = kCustomReflectanceLayers;

  iXRLayersDataType() = default;
  virtual ~iXRLayersDataType() = default;

  static iXRLayersDataType* Allocate() { return NewObject<iXRLayersDataType>(); }
  static void Free(iXRLayersDataType*& object) { DeleteObject(object); }

  XReflectionLayers* Layers() { return &layers_; }
  const XReflectionLayers* Layers() const { return &layers_; }
  Int32 LayerCounter() const { return counter_; }
  Int32 RaiseLayerCounter() { return ++counter_; }  // the last layer number handed out
  Bool ReadFromFile() const { return readFromFile_; }
  Bool LegacyConverted() const { return legacyConverted_; }
  void SetLegacyConverted(Bool on) { legacyConverted_ = on; }

  Bool CopyFrom(const iXRLayersDataType& source, AliasTranslation* translation);
  Bool Equals(const iXRLayersDataType& other) const;
  static Bool TypeWrite(const void* object, HyperFile* file);
  static Bool TypeRead(void* object, HyperFile* file, Int32 level);

 private:
  XReflectionLayers layers_;
  Bool written_ = true;
  Bool readFromFile_ = false;
  Bool legacyConverted_ = false;
  Int32 counter_ = 2;
};

}  // namespace scenelib
