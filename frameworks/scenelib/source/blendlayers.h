// The layer stack of the layer shader: custom data type 1011131 (iBlendDataType), holding a list of
// layers (CBlendLayers) of ten kinds: folders of further layers, shaders, and colour or coordinate
// effects.
//
// A builder makes an iBlendDataType, creates layers with CBlendLayers::CreateLayer (kind, id,
// append), sets their parameters with BlendLayer::SetLayerParameter (1000 enabled, 1001 selected,
// 1002 flags, 2000 and up the kind's own fields), points a BlendShader's link at its sub-shader,
// fills a folder's Children(), and stores the whole with ValueVariant::StoreCustomData(1011131, ...),
// which keeps a deep copy.
#pragma once

#include "c4d_customtype.h"
#include "c4d_gedata.h"
#include "c4d_parameterid.h"
#include "c4d_string.h"
#include "private_ge_mtools.h"

namespace scenelib {

class BlendFolder;
class BlendLayer;
class HyperFile;
class ValueContainer;

// Layer kinds.
enum BlendLayerKind : Int32 {
  kBlendFolder = 1,
  kBlendShader = 2,
  kBlendBrightnessContrast = 3,
  kBlendHsl = 4,
  kBlendPosterize = 5,
  kBlendColorize = 6,
  kBlendClamp = 7,
  kBlendClip = 8,
  kBlendDistorter = 9,
  kBlendTransform = 10,
};

// Parameters every layer knows.
enum BlendLayerParameter : Int32 {
  kBlendParamEnabled = 1000,
  kBlendParamSelected = 1001,
  kBlendParamFlags = 1002,
  kBlendParamOwn = 2000,  // the kind's own fields from here
};

// The handled bit a data-parameter request ORs into the caller's flags word.
constexpr Int32 kBlendParameterHandled = 2;

// The layer list; it owns its layers. Destroying a list frees them.
class CBlendLayers : public CDynObjectArray<BlendLayer> {
 public:
  static constexpr Int32 kLayerDataLevel = 3;

  explicit CBlendLayers(BlendFolder* parent = nullptr) : parent_(parent) {}
  ~CBlendLayers() override { FreeAll(); }

  BlendFolder* ParentFolder() const { return parent_; }

  // A new layer of the kind, not in any list; null for a kind outside 1 to 10 or without memory.
  static BlendLayer* NewLayer(Int32 kind);
  // Creates a layer and puts it at the end (append) or the front; the layer's owner is this list,
  // selected false, flags 0, and the given id. Null (list unchanged) on failure.
  BlendLayer* CreateLayer(Int32 kind, Int32 id, Bool append);

  void FreeAll() override;
  void FreeElement(BlendLayer** place) override;
  BlendLayer* NewElement(Int32 kind) override { return NewLayer(kind); }
  Bool WriteElement(HyperFile* file, BlendLayer* layer) override { return WriteLayer(file, layer); }
  Bool ReadElement(HyperFile* file, BlendLayer** layer, Int32 level) override { return ReadLayer(file, layer, level); }

  Bool WriteLayer(HyperFile* file, const BlendLayer* layer) const;
  Bool ReadLayer(HyperFile* file, BlendLayer** layer, Int32 level);
  // The pair (count, layer data level) and every layer.
  Bool WriteLayers(HyperFile* file) const;
  // The mirror: clears first (when asked), then reads count layers at the pair's level.
  Bool ReadLayers(HyperFile* file, Bool clearFirst);

  // The destination becomes a copy of this list (ids kept; links re-bound through the translation).
  Bool CopyLayersInto(CBlendLayers* destination, AliasTranslation* translation) const;
  Int32 Compare(const CBlendLayers* other) const;  // 0 equal, 1 different

  BlendLayer* LayerAt(Int32 index) const { return At(index); }
  // Mode 0 before the reference, 2 after it (at the front without one), 1 at the front of the
  // reference folder's children.
  Bool InsertLayer(BlendLayer* layer, BlendLayer* reference, Int32 mode);
  // Frees the layer (and, through FreeLinkedShaders, the shaders its links point to).
  void RemoveLayer(BlendLayer* layer, void* first, void* second);
  void UnlinkLayer(BlendLayer* layer);  // out of the list, not freed
  void DeselectAll();
  BlendLayer* FirstSelected() const;
  BlendLayer* FindLayerById(Int32 id) const;  // depth first, a folder before its children
  Bool IsSameStructure(const CBlendLayers* other, Bool deep) const;
  void FreeLinkedShaders(void* first, void* second);

 private:
  bool AppendLayer(BlendLayer* layer);
  bool PrependLayer(BlendLayer* layer);
  bool InsertAtIndex(BlendLayer* layer, Int32 index);
  Int32 IndexOf(const BlendLayer* layer) const;
  BlendFolder* parent_;
};

// One layer. The kinds' own fields live in a small table of typed slots described per kind.
class BlendLayer {
 public:
  explicit BlendLayer(Int32 kind);
  virtual ~BlendLayer() = default;
  BlendLayer(const BlendLayer&) = delete;
  BlendLayer& operator=(const BlendLayer&) = delete;

  // A copy of the name (a shader layer first takes the name of the node it links to).
  virtual void DisplayName(Utf16String* out);
  // Copies into a layer of the same kind; false (nothing copied) for another kind.
  virtual Bool CopyInto(BlendLayer* destination, AliasTranslation* translation) const;
  virtual Bool ReadData(HyperFile* file, Int32 level);
  virtual Bool WriteData(HyperFile* file) const;
  virtual Int32 Compare(const BlendLayer* other) const;  // 0 equal, 1 different
  virtual Bool IsSameLayer(const BlendLayer* other, Bool deep) const;
  virtual Bool GetLayerParameter(Int32 id, ValueVariant* out) const;
  virtual void GetDataParameter(Int32 index, const ParameterId& id, ValueVariant* out, Int32* handled) const;
  virtual Bool SetLayerParameter(Int32 id, const ValueVariant& value);
  virtual void SetDataParameter(Int32 index, const ParameterId& id, const ValueVariant& value, Int32* handled);
  virtual void FreeLinkedShaders(void* first, void* second) {}

  Int32 Kind() const { return kind_; }
  BlendLayer* NextLayer() const;
  CBlendLayers* Owner() const { return owner_; }
  void SetOwner(CBlendLayers* owner) { owner_ = owner; }
  const Utf16String& Name() const { return name_; }
  void SetName(const Utf16String& name) { name_.Assign(name); }
  Bool Selected() const { return selected_; }
  void SetSelected(Bool on) { selected_ = on; }
  Bool Enabled() const { return enabled_; }
  void SetEnabled(Bool on) { enabled_ = on; }
  Int32 Id() const { return id_; }
  void SetId(Int32 id) { id_ = id; }
  Int32 Flags() const { return flags_; }
  void SetFlags(Int32 flags) { flags_ = flags; }

  // A scalar own field by parameter id (Int32, Bool as 0/1, Float), a vector field; 0 / zero when
  // the kind has no such field.
  Float64 Field(Int32 id) const;
  Vector3 VectorField(Int32 id) const;

  struct KindSpec;  // the table row of a kind (in the unit)
  struct Slot {
    Int32 i = 0;
    Float64 f = 0.0;
    Vector3 v;
  };
  static constexpr Int32 kMaxFields = 7;

 protected:
  const KindSpec& Spec() const;
  Int32 SlotOf(Int32 id) const;  // -1 when the kind has no field with the id
  // The kind's extra (children, link, gradient): written, read, copied and compared by the kinds
  // that have one, at the place the write order gives.
  virtual Bool WriteExtra(HyperFile* file) const { return true; }
  virtual Bool ReadExtra(HyperFile* file, Int32 level) { return true; }
  virtual Bool CopyExtra(BlendLayer* destination, AliasTranslation* translation) const { return true; }
  virtual Int32 CompareExtra(const BlendLayer* other) const { return 0; }

  CBlendLayers* owner_ = nullptr;
  Utf16String name_;
  Int32 kind_;
  Bool selected_ = false;
  Bool enabled_ = true;
  Int32 id_ = 0;
  Int32 flags_ = 0;
  Slot slots_[kMaxFields];
};

class BlendFolder final : public BlendLayer {
 public:
  BlendFolder() : BlendLayer(kBlendFolder), children_(this) {}
  CBlendLayers* Children() { return &children_; }
  const CBlendLayers* Children() const { return &children_; }
  Bool IsSameLayer(const BlendLayer* other, Bool deep) const override;
  Bool GetLayerParameter(Int32 id, ValueVariant* out) const override;
  Bool SetLayerParameter(Int32 id, const ValueVariant& value) override;
  void FreeLinkedShaders(void* first, void* second) override { children_.FreeLinkedShaders(first, second); }

 protected:
  Bool WriteExtra(HyperFile* file) const override;
  Bool ReadExtra(HyperFile* file, Int32 level) override;
  Bool CopyExtra(BlendLayer* destination, AliasTranslation* translation) const override;
  Int32 CompareExtra(const BlendLayer* other) const override;

 private:
  CBlendLayers children_;
};

class BlendShader final : public BlendLayer {
 public:
  BlendShader() : BlendLayer(kBlendShader) {}
  ~BlendShader() override;
  Bool Init();  // makes the link; false without memory
  BaseLink* Link() const { return link_; }
  BaseList2D* LinkedNode() const;
  Bool SetLinkedNode(BaseList2D* node);
  void DisplayName(Utf16String* out) override;
  Bool IsSameLayer(const BlendLayer* other, Bool deep) const override;
  Bool GetLayerParameter(Int32 id, ValueVariant* out) const override;
  Bool SetLayerParameter(Int32 id, const ValueVariant& value) override;
  void FreeLinkedShaders(void* first, void* second) override;

 protected:
  Bool WriteExtra(HyperFile* file) const override;
  Bool ReadExtra(HyperFile* file, Int32 level) override;
  Bool CopyExtra(BlendLayer* destination, AliasTranslation* translation) const override;
  Int32 CompareExtra(const BlendLayer* other) const override;

 private:
  BaseLink* link_ = nullptr;  // owned; the node it points to is not
};

class BlendEffectColorize final : public BlendLayer {
 public:
  BlendEffectColorize() : BlendLayer(kBlendColorize) {}
  Bool Init();  // the default gradient; false without memory
  const ValueVariant& Gradient() const { return gradient_; }
  Bool IsSameLayer(const BlendLayer* other, Bool deep) const override;
  Bool GetLayerParameter(Int32 id, ValueVariant* out) const override;
  Bool SetLayerParameter(Int32 id, const ValueVariant& value) override;
  void GetDataParameter(Int32 index, const ParameterId& id, ValueVariant* out, Int32* handled) const override;
  void SetDataParameter(Int32 index, const ParameterId& id, const ValueVariant& value, Int32* handled) override;

 protected:
  Bool WriteExtra(HyperFile* file) const override;
  Bool ReadExtra(HyperFile* file, Int32 level) override;
  Bool CopyExtra(BlendLayer* destination, AliasTranslation* translation) const override;
  Int32 CompareExtra(const BlendLayer* other) const override;

 private:
  ValueVariant gradient_;  // custom type 1000481
};

// The kinds without extra data.
template <Int32 K>
class BlendEffect final : public BlendLayer {
 public:
  BlendEffect() : BlendLayer(K) {}
};
using BlendEffectBC = BlendEffect<kBlendBrightnessContrast>;
using BlendEffectHSL = BlendEffect<kBlendHsl>;
using BlendEffectPosterize = BlendEffect<kBlendPosterize>;
using BlendEffectClamp = BlendEffect<kBlendClamp>;
using BlendEffectClip = BlendEffect<kBlendClip>;
using BlendEffectDistorter = BlendEffect<kBlendDistorter>;
using BlendEffectTransform = BlendEffect<kBlendTransform>;

// The object behind a value of type 1011131.
class iBlendDataType : public CustomDataType<iBlendDataType> {
 public:
  static constexpr Int32 kTypeId = kCustomBlendLayers;

  iBlendDataType() = default;
  virtual ~iBlendDataType() = default;

  static iBlendDataType* Allocate() { return NewObject<iBlendDataType>(); }
  static void Free(iBlendDataType*& object) { DeleteObject(object); }

  CBlendLayers* Layers() { return &layers_; }
  const CBlendLayers* Layers() const { return &layers_; }
  Int32 Setting() const { return setting_; }
  void SetSetting(Int32 setting) { setting_ = setting; }

  Bool CopyFrom(const iBlendDataType& source, AliasTranslation* translation);
  Bool Equals(const iBlendDataType& other) const;

  // A data parameter of a layer by a first level of 10000 + 20 x layer id + index; true when the
  // layer exists.
  Bool GetParameterById(const ParameterId& id, ValueVariant* out, Int32* handled) const;
  Bool SetParameterById(const ParameterId& id, const ValueVariant& value, Int32* handled);

  static Bool TypeWrite(const void* object, HyperFile* file);
  static Bool TypeRead(void* object, HyperFile* file, Int32 level);

 private:
  CBlendLayers layers_;
  Int32 setting_ = 2;
};

}  // namespace scenelib
