// The reflectance bookkeeping of a standard material (unit c4d_materialreflections): the default
// layer set, adding, finding and removing layers, reactions to layer parameter changes, and the
// translation of the layer stack into the older reflection and specular parameters (2500 to 2503,
// 3100 to 3103 and their companions) and channel flags 3 and 8 around every write of the material.
//
// The legacy texture links 8004 and 8008 belong to that translation: a save links copies of the
// picked layers' textures there and removes them again afterwards, and a read removes the copies
// a save made. Shaders that a user linked there otherwise are left alone.
#pragma once

#include "c4d_parameterid.h"
#include "c4d_reflectionlayer.h"

namespace scenelib {

class Material;
class ValueContainer;

// Material-level container ids of the reflectance.
enum MaterialReflectanceId : Int32 {
  kReflectanceLayerSet = 32928,
  kReflectanceLayersAdded = 33008,
  kReflectanceReserved = 33023,
  kReflectanceBrightnessFactor = 32944,
  kSpecularBrightnessFactor = 32960,
  kReflectanceReserved2 = 32976,
  kReflectanceMode = 33010,
  kReflectanceExportedFlag = 33009,
};

class MaterialReflections {
 public:
  MaterialReflections() = default;
  virtual ~MaterialReflections() = default;
  MaterialReflections(const MaterialReflections&) = delete;
  MaterialReflections& operator=(const MaterialReflections&) = delete;

  // Binds to the material and creates the default layer set: "Default Specular" (id 4, flags 7)
  // above " * Transparency *" (id 3, flags 10).
  void Attach(Material* material);

  iXRLayersDataType* LayerSet() const;  // the value under 32928, or null
  XReflectionLayers* Layers() const;
  // A new first layer ("Layer 1" made unique, every default); null at 16 layers.
  ReflectionLayer* AddLayer();
  ReflectionLayer* FindTransparencyLayer();
  Int32 LayerCount();  // layers minus one, at least 0
  // Removes the first layer that is not the transparency layer until one layer is left.
  void RemoveLayersButOne();
  ReflectionLayer* FindLayerByNumber(Int32 number);
  ReflectionLayer* LayerAt(Int32 n);  // the n-th layer, transparency layers not counted
  void RemoveLayerByNumber(Int32 number);
  void RemoveLayerAt(Int32 n);
  void CollectLinks(GeTempDynArray<BaseList2D>* nodes);
  Utf16String LayerName(const ReflectionLayer* handle) const;
  // Offset 3: a copy of the layer's preview value; 183: whether flag 16 is set; false otherwise.
  Bool GetParameter(const ParameterId& id, ValueVariant* out);
  // Runs before a reflectance id is stored while the material is in a document (false outside
  // one): change counters, separate pass flag, type and attenuation, Fresnel and cloth presets.
  Bool SetParameter(const ParameterId& id, const ValueVariant& value);

  // The array positions of the most reflective and the most specular layer (-1: none), estimated
  // through the masks of the layers above.
  void PickLegacyLayers(Int32* reflection, Int32* specular);
  // Before a write: the picked layers into the legacy parameters and flags 3 and 8.
  void ExportLegacyChannels();
  // After a write: flags 3 and 8 back, the texture copies of the export removed.
  void RestoreAfterExport();
  // Copies a value between ids; a Float or vector scaled by the factor when asked; a link (unless
  // kept) duplicates its shader to the front of the material's shader list. Answers the duplicate.
  BaseList2D* CopyLayerParameter(Int32 source, Int32 destination, Bool keepLinks, Bool scale, Float64 factor);
  // After a read: a layer set from the file loses the export's texture copies, and flags 3 and 8
  // take their state from before the save; a set that did not come from a file (an old file) is
  // rebuilt as the default reflection and specular layers of its legacy flags.
  void ImportLegacyChannels(Int32 mode, Int32 fileVersion);

 private:
  ValueContainer* Container() const;
  ReflectionLayer* Handle(XReflectionLayer* layer) const;
  void RemoveExportCopy(Int32 id, BaseList2D** made);
  BaseList2D* WouldExportTexture(Int32 legacyId);

  Material* material_ = nullptr;
  Bool savedReflection_ = false;
  Bool savedSpecular_ = false;
  Bool exported_ = false;
  BaseList2D* exportedTextures_[2] = {nullptr, nullptr};  // the copies at 8004 and 8008
};

}  // namespace scenelib
