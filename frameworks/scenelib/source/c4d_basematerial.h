// Materials (unit c4d_basematerial): BaseMaterial (every material; alone, a plug-in material whose
// content is foreign to the library, such as the grass material 1028461), Material (the standard
// material 5703 with its fourteen channels, channel flags and reflectance layers) and BaseChannel.
//
// BaseMaterial::Allocate(5703) gives a standard material whose constructor fills its data
// container with every default (one table, in the order the file carries them) and creates the
// default reflectance stack ("Default Specular" above " * Transparency *"). Parameters are set
// through the container or SetParameterValue (2000 to 2013 are the channel flags). Shaders hang
// in the material's shader list (BaseList2D::InsertShader) and are linked from their parameter.
//
// Every write of a standard material first translates its reflectance layers into the older
// reflection and specular parameters and channel flags 3 and 8 (MaterialReflections), and puts
// the flags back afterwards.
#pragma once

#include "c4d_basebitmap.h"
#include "c4d_baselist.h"
#include "c4d_reflectionlayer.h"

namespace scenelib {

class BaseShader;
class MaterialReflections;

constexpr Int32 kMaterialClass = 5702;
constexpr Int32 kStandardMaterialType = 5703;
constexpr Int32 kPluginMaterialType = 5705;
constexpr Int32 kGrassMaterialType = 1028461;
constexpr Int32 kChannelType = 5899;
constexpr Int32 kChunkMaterialPreview = 110012;
constexpr Int32 kChannelCount = 14;
constexpr Int32 kMaxReflectanceLayers = 16;

// The channel flags: the parameter id of flag i, and its default.
struct ChannelFlagSpec {
  Int32 parameterId;
  Bool value;
};
extern const ChannelFlagSpec kChannelFlags[kChannelCount];

// A material's channel: a chunk of its own, written empty.
class BaseChannel : public PrivateChunk {
 public:
  Bool IsOfType(Int32 id) const override { return id == 0 || id == kChannelType; }
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Int32 TypeId() const override { return kChannelType; }
  Bool WriteChunks(HyperFile* file) override;  // chunk 5899, level 0, empty
  ValueContainer& Data() { return data_; }

 private:
  ValueContainer data_;  // never filled, never written
};

class BaseMaterial : public BaseList2D {
 public:
  BaseMaterial(Int32 type, Int32 pluginId);
  ~BaseMaterial() override;

  // 5703 a standard Material; 5705 a plug-in material without plug-in id (-1); any other type a
  // plug-in material whose plug-in id is the type. Null when memory runs out.
  static BaseMaterial* Allocate(Int32 type);
  static void Destroy(BaseMaterial** holder);

  Bool IsOfType(Int32 id) const override;
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Int32 TypeId() const override;
  Int32 ClassId() const override { return kMaterialClass; }
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  Int32 ChunkLevel() const override { return 3; }
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
  Int32 ListChunkId() const override { return StoredType(); }
  virtual Bool Visit() { return true; }

  Int32 StoredType() const { return BaseList2D::TypeId(); }
  Bool IsPluginMaterial() const { return StoredType() == kPluginMaterialType; }
  BaseBitmap* PreviewBitmap() { return &preview_; }
  Bool HasExtraPreview() const { return extraPreview_; }

 protected:
  Bool ReadPreviewChunk(HyperFile* file, Int32 level);
  Bool ReadPluginChunk(HyperFile* file, Int32 level);

  BaseBitmap preview_;
  Bool extraPreview_ = false;
  Int64 extraSize_ = 0;
  UInt8* extraData_ = nullptr;
  Int64 tailSize_ = 0;
  UInt8* tailData_ = nullptr;
};

// The name written with a plug-in material's chunk ("Grass" for 1028461, "Mat" for an unknown id).
const char* MaterialTypeName(Int32 pluginId);

class Material : public BaseMaterial {
 public:
  Material();
  ~Material() override;

  static Material* Allocate() { return static_cast<Material*>(BaseMaterial::Allocate(kStandardMaterialType)); }
  static void Destroy(Material** holder);

  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  // 2000 to 2013: the channel flags as Int32; else the named node's.
  Bool GetParameterValue(const ParameterId& id, ValueVariant* value) override;
  Bool SetParameterValue(const ParameterId& id, const ValueVariant& value) override;

  // Flag by stored index 0 to 13 (another index reads false and sets nothing).
  Bool ChannelFlag(Int32 index) const;
  void SetChannelFlag(Int32 index, Bool value);
  // Kinds 1 to 12 give channels 1 to 12, -1 channel 13, any other kind channel 0.
  BaseChannel* Channel(Int32 kind);

  // Reflectance layers (the handles point into the material's layer set).
  ReflectionLayer* NewReflectanceLayer();  // null at 16 layers or without a layer set
  ReflectionLayer* FindTransparencyLayer();
  Int32 ReflectanceLayerCount();  // layers minus one, at least 0
  void RemoveReflectanceLayers();  // all but the transparency layer, until one is left
  ReflectionLayer* FindReflectanceLayerByNumber(Int32 number);
  ReflectionLayer* ReflectanceLayerAt(Int32 n);  // not counting the transparency layer
  void RemoveReflectanceLayerByNumber(Int32 number);
  void RemoveReflectanceLayerAt(Int32 n);
  void CollectReflectanceLinks(GeTempDynArray<BaseList2D>* nodes);
  void PickLegacyLayers(Int32* reflection, Int32* specular);
  MaterialReflections* Reflections() const { return reflections_; }

  // Reflectance ids: the first level in 32768 to 33024 or 0x80000 to 0x8FFFF.
  static Bool IsReflectanceParameterId(const ParameterId& id);

 private:
  BaseChannel channels_[kChannelCount];
  Bool flags_[kChannelCount] = {};
  MaterialReflections* reflections_ = nullptr;
};

// The node the container value at the id links to; null when none.
BaseList2D* LinkedNodeAt(BaseList2D* node, Int32 id);
// The shader linked at the id, or a new bitmap shader (5833) with the file name appended to the
// node's shader list and linked at the id; null when a step fails.
BaseShader* AttachBitmapShader(BaseList2D* node, Int32 id, const FilePath& name);
// The same with a new shader of the type, linked through SetParameterById.
BaseShader* AttachNewShader(BaseList2D* node, Int32 id, Int32 shaderType);

}  // namespace scenelib
