/*
 * Manages a material's reflectance layer stack, kept as custom data in the material's container,
 * where each layer's settings sit at its DataIdBase plus a fixed offset. Attach builds the default
 * stack of a transparency layer and a specular layer; the layer accessors count and index without
 * the transparency layer, and every handle they return is tied to the material by Handle.
 * GetParameter and SetParameter decode ids 0x80000 to 0x8FFFF into a layer id and an offset and
 * raise the layer's change counters. ExportLegacyChannels writes the strongest layers into the
 * legacy reflection and specular parameters and must be followed by RestoreAfterExport, which puts
 * the saved channel flags back and deletes the texture copies; ImportLegacyChannels brings a
 * loaded material's legacy data into the stack.
 */
#include "c4d_materialreflections.h"

#include "c4d_basematerial.h"
#include "c4d_baseshader.h"
#include "c4d_previewdata.h"

namespace scenelib {

namespace {

constexpr Int32 kLegacyReflectionFlag = 3;  // channel flag indexes
constexpr Int32 kLegacySpecularFlag = 8;
constexpr Int32 kLegacyReflectionTexture = 8004;
constexpr Int32 kLegacySpecularTexture = 8008;
constexpr Int32 kReflectionParamId = 0x80000;
constexpr Int32 kParamIdLast = 0x8FFFF;

// The texture of a colour or mask taken as white: mode 0 blends to white by s, 1 adds s, 2 takes
// s of the colour from white, 3 scales white by the colour.
Vector3 Mix(const Vector3& x, Int32 mode, Float64 s) {
  // Example: mode 0 with s 0.25 turns a channel of 0.2 into 0.25 + 0.75 * 0.2 = 0.4; unknown modes
  // leave the colour as it is.
  switch (mode) {
    case 0: return Vector3(s + (1 - s) * x.x, s + (1 - s) * x.y, s + (1 - s) * x.z);
    case 1: return Vector3(s + x.x, s + x.y, s + x.z);
    case 2: return Vector3(1 - s * x.x, 1 - s * x.y, 1 - s * x.z);
    case 3: return Vector3(s * x.x, s * x.y, s * x.z);
    default: return x;
  }
}

Vector3 Scaled(const Vector3& v, Float64 f) { return Vector3(v.x * f, v.y * f, v.z * f); }

// Example: (0.2, 0.7, 0.5) gives 0.7.
Float64 Largest(const Vector3& v) {
  Float64 m = v.x > v.y ? v.x : v.y;
  return v.z > m ? v.z : m;
}

}  // namespace

// Every accessor below ends in null until a material is attached.
ValueContainer* MaterialReflections::Container() const { return material_ != nullptr ? &material_->DataContainer() : nullptr; }

iXRLayersDataType* MaterialReflections::LayerSet() const {
  ValueContainer* c = Container();
  // Null when the container holds no layer set of that custom type.
  return c != nullptr ? static_cast<iXRLayersDataType*>(c->GetCustomData(kReflectanceLayerSet, kCustomReflectanceLayers)) : nullptr;
}

XReflectionLayers* MaterialReflections::Layers() const {
  iXRLayersDataType* set = LayerSet();
  return set != nullptr ? set->Layers() : nullptr;
}

ReflectionLayer* MaterialReflections::Handle(XReflectionLayer* layer) const {
  // Handles reach the container through owner, so every handle handed out passes through here.
  if (layer != nullptr) layer->owner = material_;
  return layer;
}

// --- the default set ------------------------------------------------------------------------------------

void MaterialReflections::Attach(Material* material) {
  material_ = material;
  ValueContainer* c = Container();
  if (c == nullptr) return;
  // When the custom type cannot be created, the container keeps whatever it had.
  ValueVariant set = ValueVariant::OfType(kCustomReflectanceLayers);
  if (set.IsEmpty()) return;
  c->SetValue(kReflectanceLayerSet, set);
  c->SetBool(kReflectanceLayersAdded, false);
  c->SetInt32(kReflectanceReserved, 0);
  c->SetFloat(kReflectanceBrightnessFactor, 1.0);
  c->SetFloat(kSpecularBrightnessFactor, 1.0);
  c->SetBool(kReflectanceReserved2, false);
  c->SetInt32(kReflectanceMode, 2);
  iXRLayersDataType* data = LayerSet();
  if (data == nullptr) return;
  XReflectionLayers* layers = data->Layers();
  XReflectionLayer* transparency =
      layers->AddLayer(c, data->RaiseLayerCounter(), NextFreeLayerId(*layers), false, 0);
  if (transparency != nullptr) {
    transparency->SetLayerName(Utf16String(" * Transparency *", kEncodingCodeTable), c);
    transparency->flags |= kLayerFlagTransparency;
    c->SetFloat(transparency->DataIdBase() + kLayerSpecularStrength, 0.0);
  }
  const Int32 number = data->RaiseLayerCounter();
  XReflectionLayer* specular = layers->AddLayer(c, number, NextFreeLayerId(*layers), false, 0);
  if (specular == nullptr) return;
  const Int32 base = specular->DataIdBase();
  specular->SetLayerName(Utf16String("Default Specular", kEncodingCodeTable), c);
  specular->flags |= kLayerFlagDefaultSpecular1 | kLayerFlagDefaultSpecular4;
  // The specular layer gets type 1, attenuation 3, blend mode 1, roughness 0.5 and reflection
  // strength 0.
  c->SetInt32(base + kLayerType, 1);
  c->SetInt32(base + kLayerAttenuation, 3);
  c->SetInt32(base + kLayerBlendMode, 1);
  c->SetFloat(base + kLayerRoughness, 0.5);
  c->SetFloat(base + kLayerReflectionStrength, 0.0);
}

// --- layers ------------------------------------------------------------------------------------------------

ReflectionLayer* MaterialReflections::AddLayer() {
  iXRLayersDataType* data = LayerSet();
  // The limit counts the transparency layer too.
  if (data == nullptr || data->Layers()->Count() >= kMaxReflectanceLayers) return nullptr;
  const Int32 number = data->RaiseLayerCounter();
  return Handle(data->Layers()->AddLayer(Container(), number, NextFreeLayerId(*data->Layers()), false, 0));
}

ReflectionLayer* MaterialReflections::FindTransparencyLayer() {
  XReflectionLayers* layers = Layers();
  if (layers == nullptr) return nullptr;
  for (Int32 i = 0; i < layers->Count(); ++i) {
    if ((layers->At(i)->flags & kLayerFlagTransparency) != 0) return Handle(layers->At(i));
  }
  return nullptr;
}

Int32 MaterialReflections::LayerCount() {
  XReflectionLayers* layers = Layers();
  // One layer is taken off for the transparency layer: 3 layers give 2, an empty stack gives 0.
  return (layers == nullptr || layers->Count() < 1) ? 0 : layers->Count() - 1;
}

void MaterialReflections::RemoveLayersButOne() {
  XReflectionLayers* layers = Layers();
  if (layers == nullptr) return;
  // The first non-transparency layer goes each round until one layer is left: [T, A, B] ends as
  // [T], [A, B] as [B].
  while (layers->Count() >= 2) {
    XReflectionLayer* victim = nullptr;
    for (Int32 i = 0; i < layers->Count() && victim == nullptr; ++i) {
      if ((layers->At(i)->flags & kLayerFlagTransparency) == 0) victim = layers->At(i);
    }
    if (victim == nullptr) return;
    layers->RemoveLayer(Container(), victim);
  }
}

ReflectionLayer* MaterialReflections::FindLayerByNumber(Int32 number) {
  XReflectionLayers* layers = Layers();
  if (layers == nullptr) return nullptr;
  for (Int32 i = 0; i < layers->Count(); ++i) {
    // Numbers are the stored layer numbers, not positions.
    if (layers->At(i)->LayerNumber(*Container()) == number) return Handle(layers->At(i));
  }
  return nullptr;
}

ReflectionLayer* MaterialReflections::LayerAt(Int32 n) {
  XReflectionLayers* layers = Layers();
  if (layers == nullptr || n < 0) return nullptr;
  for (Int32 i = 0; i < layers->Count(); ++i) {
    if ((layers->At(i)->flags & kLayerFlagTransparency) != 0) continue;
    // Only non-transparency layers count: in [T, A, B], n 1 gives B.
    if (n-- == 0) return Handle(layers->At(i));
  }
  return nullptr;
}

void MaterialReflections::RemoveLayerByNumber(Int32 number) {
  ReflectionLayer* h = FindLayerByNumber(number);
  // A transparency layer is never removed by number.
  if (h != nullptr && (h->flags & kLayerFlagTransparency) == 0) Layers()->RemoveLayer(Container(), static_cast<XReflectionLayer*>(h));
}

void MaterialReflections::RemoveLayerAt(Int32 n) {
  ReflectionLayer* h = LayerAt(n);
  if (h != nullptr) Layers()->RemoveLayer(Container(), static_cast<XReflectionLayer*>(h));
}

void MaterialReflections::CollectLinks(GeTempDynArray<BaseList2D>* nodes) {
  XReflectionLayers* layers = Layers();
  if (layers == nullptr) return;
  for (Int32 i = 0; i < layers->Count(); ++i) layers->At(i)->CollectLinks(*Container(), nodes);
}

Utf16String MaterialReflections::LayerName(const ReflectionLayer* handle) const {
  if (handle == nullptr || Container() == nullptr) return Utf16String();
  return Container()->GetString(handle->DataIdBase() + kLayerName);
}

// --- parameters ------------------------------------------------------------------------------------------

Bool MaterialReflections::GetParameter(const ParameterId& id, ValueVariant* out) {
  ValueContainer* c = Container();
  XReflectionLayers* layers = Layers();
  const Int32 first = id.LevelAt(0).id;
  // False for ids outside the layer range, unlike SetParameter.
  if (out == nullptr || c == nullptr || layers == nullptr || first < kReflectionParamId || first > kParamIdLast) return false;
  // Example: 0x80000 + 3 * 512 + 7 decodes to layer id 3, offset 7; offsets run 0 to 511.
  XReflectionLayer* layer = layers->FindLayerById((first - kReflectionParamId) >> 9);
  if (layer == nullptr) return false;
  const Int32 k = first & 511;
  const Int32 base = layer->DataIdBase();
  // The separate-pass state comes from the layer flags, not from the container.
  if (k == kLayerSeparatePass) {
    out->StoreInt32((layer->flags & kLayerFlagSeparatePass) != 0 ? 1 : 0);
    return true;
  }
  // Only the preview and the separate-pass flag are answered here; other offsets give false.
  if (k != kLayerPreview) return false;
  // A missing preview is created on first read, with kind 999.
  if (c->GetCustomData(base + kLayerPreview, kCustomPreview) == nullptr) {
    ValueVariant fresh = ValueVariant::OfType(kCustomPreview);
    if (fresh.IsEmpty()) return false;
    PreviewData::SetPreviewKind(static_cast<PreviewData*>(fresh.PayloadOfType(kCustomPreview)), 999);
    c->SetValue(base + kLayerPreview, fresh);
  }
  out->Assign(c->GetValue(base + kLayerPreview));
  // The preview mode, item id and material are set on the payload held by out.
  auto* copy = static_cast<PreviewData*>(out->PayloadOfType(kCustomPreview));
  if (copy == nullptr) return false;
  PreviewData::SetPreviewMode(copy, 2002);
  PreviewData::SetItemId(copy, layer->LayerNumber(*c));
  copy->materialSource = material_;
  return true;
}

Bool MaterialReflections::SetParameter(const ParameterId& id, const ValueVariant& value) {
  ValueContainer* c = Container();
  XReflectionLayers* layers = Layers();
  // Writes need the material to be in a document.
  if (material_ == nullptr || c == nullptr || material_->Document() == nullptr || layers == nullptr) return false;
  const Int32 first = id.LevelAt(0).id;
  // Ids outside the range or naming no layer count as handled and change nothing.
  if (first < kReflectionParamId || first > kParamIdLast) return true;
  XReflectionLayer* layer = layers->FindLayerById((first - kReflectionParamId) >> 9);
  if (layer == nullptr) return true;
  const Int32 k = first & 511;
  const Int32 base = layer->DataIdBase();
  // Counter 0 rises on every write; the offset picks the others, e.g. 106 raises 2, 3 and 4.
  layer->RaiseChangeCounter(0);
  const auto in = [k](Int32 lo, Int32 hi) { return k >= lo && k <= hi; };
  if (k == kLayerPreview) {
    c->UpdatePreviewData(value, base + kLayerPreview);
  } else if (k == 16 || in(32, 34) || k == 36 || k == 37) {
    layer->RaiseChangeCounter(1);
  } else if (k == 106 || k == 107) {
    layer->RaiseChangeCounter(2);
    layer->RaiseChangeCounter(3);
    layer->RaiseChangeCounter(4);
  } else if (in(97, 105) || in(108, 111)) {
    layer->RaiseChangeCounter(3);
    layer->RaiseChangeCounter(4);
  } else if (in(128, 131) || in(136, 139)) {
    layer->RaiseChangeCounter(4);
  } else if (in(112, 115) || in(120, 123)) {
    layer->RaiseChangeCounter(3);
  } else if (in(150, 152)) {
    // Editing 150 to 152 by hand sets the Fresnel preset back to 0.
    c->SetInt32(base + kLayerFresnelPreset, 0);
  } else if (in(177, 179) || k == 185) {
    layer->RaiseChangeCounter(5);
  } else if (k == kLayerSeparatePass) {
    layer->flags = value.AsBool() ? (layer->flags | kLayerFlagSeparatePass) : (layer->flags & ~kLayerFlagSeparatePass);
  } else if (in(193, 198) || in(208, 211) || in(216, 219) || in(224, 228)) {
    layer->RaiseChangeCounter(6);
  }
  // The type is stored here; type 1 or 10 with attenuation 0 or 2 moves the attenuation to 3.
  if (k == kLayerType) {
    const Int32 type = value.AsInt32();
    c->SetInt32(base + kLayerType, type);
    const Int32 attenuation = c->GetInt32(base + kLayerAttenuation, 0);
    if ((type == 1 || type == 10) && (attenuation == 0 || attenuation == 2)) c->SetInt32(base + kLayerAttenuation, 3);
  } else if (k == kLayerFresnelPreset) {
    c->SetFloat(base + kLayerFresnelIor, FresnelPresetIor(value.AsInt32()));
  } else if (k == kLayerClothPreset) {
    // The early return skips the cloth preset reset below.
    ApplyClothPreset(layer, c, value.AsInt32());
    return true;
  }
  // Editing any cloth-governed offset sets a non-zero cloth preset back to 0; 193 is not among
  // them.
  if ((in(194, 198) || in(208, 211) || in(216, 219) || in(224, 228) || in(232, 239)) &&
      c->GetInt32(base + kLayerClothPreset, 0) != 0) {
    c->SetInt32(base + kLayerClothPreset, 0);
  }
  return true;
}

// --- the legacy channels -------------------------------------------------------------------------------------

void MaterialReflections::PickLegacyLayers(Int32* reflection, Int32* specular) {
  Int32 r = -1;
  Int32 s = -1;
  XReflectionLayers* layers = Layers();
  ValueContainer* c = Container();
  if (layers != nullptr && c != nullptr) {
    Float64 bestReflection = 0.0;
    Float64 bestSpecular = 0.0;
    // Transmission starts white and each blend-mode-0 layer multiplies it by one minus its mask,
    // so later layers weigh less: a mask of 0.5 halves every later score.
    Vector3 transmission(1, 1, 1);
    for (Int32 i = 0; i < layers->Count(); ++i) {
      const XReflectionLayer* layer = layers->At(i);
      // Inactive and transparency layers neither score nor dim later layers.
      if ((layer->flags & kLayerFlagActive) == 0 || (layer->flags & kLayerFlagTransparency) != 0) continue;
      const Int32 b = layer->DataIdBase();
      Vector3 color = Scaled(c->GetVector(b + kLayerColor), c->GetFloat(b + kLayerBrightness));
      if (c->GetLink(b + kLayerColorTexture) != nullptr) {
        color = Mix(color, c->GetInt32(b + kLayerColorMixMode), c->GetFloat(b + kLayerColorMixStrength));
      }
      Vector3 mask = Scaled(c->GetVector(b + kLayerMaskColor), c->GetFloat(b + kLayerAmount));
      if (c->GetLink(b + kLayerMaskTexture) != nullptr) {
        mask = Mix(mask, c->GetInt32(b + kLayerMaskMixMode), c->GetFloat(b + kLayerMaskMixStrength));
      }
      const Int32 type = c->GetInt32(b + kLayerType);
      // Types 7, 8 and 9 are never picked but still dim later layers.
      if (type != 7 && type != 8 && type != 9) {
        // Score per channel is mask² × colour × transmission, times the strength; e.g. mask 1,
        // colour (0.8, 0.5, 0.2), transmission 1 and strength 0.5 give 0.4. Strict greater-than
        // keeps the first of equal scores, and a score of 0 is never picked.
        const Vector3 p(mask.x * mask.x * color.x * transmission.x, mask.y * mask.y * color.y * transmission.y,
                        mask.z * mask.z * color.z * transmission.z);
        const Float64 rv = Largest(Scaled(p, c->GetFloat(b + kLayerReflectionStrength)));
        const Float64 sv = Largest(Scaled(p, c->GetFloat(b + kLayerSpecularStrength)));
        if (rv > bestReflection) {
          bestReflection = rv;
          r = i;
        }
        if (sv > bestSpecular) {
          bestSpecular = sv;
          s = i;
        }
      }
      if (c->GetInt32(b + kLayerBlendMode) == 0) {
        transmission = Vector3(transmission.x * (1 - mask.x), transmission.y * (1 - mask.y), transmission.z * (1 - mask.z));
      }
    }
  }
  if (reflection != nullptr) *reflection = r;
  if (specular != nullptr) *specular = s;
}

// Non-link values are copied, floats and vectors times factor when scale is set; links are copied
// as they are under keepLinks, otherwise duplicated. Only a duplicate is returned.
BaseList2D* MaterialReflections::CopyLayerParameter(Int32 source, Int32 destination, Bool keepLinks, Bool scale, Float64 factor) {
  ValueContainer* c = Container();
  if (c == nullptr) return nullptr;
  ValueVariant value;
  c->GetValueByParameterId(ParameterId(source), &value);
  if (value.IsEmpty()) return nullptr;
  if (value.TypeTag() != kTagLink) {
    if (scale && value.TypeTag() == kTagFloat) value.StoreFloat(value.AsFloat() * factor);
    if (scale && value.TypeTag() == kTagVector) value.StoreVector(Scaled(value.AsVector(), factor));
    c->SetValue(destination, value);
    return nullptr;
  }
  if (keepLinks) {
    c->SetValue(destination, value);
    return nullptr;
  }
  BaseList2D* linked = value.LinkedNode();
  if (linked == nullptr) return nullptr;
  GeListNode* copy = linked->Duplicate(0, nullptr);
  if (copy == nullptr) return nullptr;  // the destination stays as it was
  // An old node at the destination is deleted before the duplicate joins the material's shaders
  // and is linked.
  if (BaseList2D* old = c->GetLink(destination)) {
    c->RemoveValue(destination);
    GeListNode* doomed = old;
    DeleteObject(doomed);
  }
  material_->InsertShader(copy, nullptr);
  c->SetLink(destination, static_cast<BaseList2D*>(copy));
  return static_cast<BaseList2D*>(copy);
}

void MaterialReflections::ExportLegacyChannels() {
  ValueContainer* c = Container();
  if (material_ == nullptr || c == nullptr) return;
  // The flags are saved and exported_ set so that RestoreAfterExport can put them back; the
  // container records 2 for reflection on, 1 for off.
  exported_ = true;
  exportedTextures_[0] = exportedTextures_[1] = nullptr;
  savedReflection_ = material_->ChannelFlag(kLegacyReflectionFlag);
  savedSpecular_ = material_->ChannelFlag(kLegacySpecularFlag);
  c->SetInt32(kReflectanceExportedFlag, savedReflection_ ? 2 : 1);
  if (LayerSet() == nullptr) return;
  Int32 r = -1;
  Int32 s = -1;
  PickLegacyLayers(&r, &s);
  if (r < 0) {
    material_->SetChannelFlag(kLegacyReflectionFlag, false);
  } else {
    const Int32 b = Layers()->At(r)->DataIdBase();
    CopyLayerParameter(b + kLayerColor, 2500, false, false, 1.0);
    // Example: brightness 1.0, reflection strength 0.5 and a brightness factor of 1.0 export as
    // 0.5.
    CopyLayerParameter(b + kLayerBrightness, 2501, false, true,
                       c->GetFloat(b + kLayerReflectionStrength) * c->GetFloat(kReflectanceBrightnessFactor));
    CopyLayerParameter(b + kLayerColorMixMode, 2503, false, false, 1.0);
    CopyLayerParameter(b + kLayerColorMixStrength, 2502, false, false, 1.0);
    exportedTextures_[0] = CopyLayerParameter(b + kLayerColorTexture, kLegacyReflectionTexture, false, false, 1.0);
    CopyLayerParameter(b + kLayerRoughness, 8021, false, false, 1.0);
    c->SetBool(8022, c->GetInt32(b + kLayerAttenuation) == 3);
    c->SetBool(8110, c->GetFloat(b + kLayerBumpStrength) > 0.5);
  }
  if (s < 0) {
    material_->SetChannelFlag(kLegacySpecularFlag, false);
  } else {
    const Int32 b = Layers()->At(s)->DataIdBase();
    CopyLayerParameter(b + kLayerColor, 3100, false, false, 1.0);
    CopyLayerParameter(b + kLayerBrightness, 3101, false, true, c->GetFloat(kSpecularBrightnessFactor));
    CopyLayerParameter(b + kLayerColorMixMode, 3103, false, false, 1.0);
    CopyLayerParameter(b + kLayerColorMixStrength, 3102, false, false, 1.0);
    exportedTextures_[1] = CopyLayerParameter(b + kLayerColorTexture, kLegacySpecularTexture, false, false, 1.0);
    const Bool colored = c->GetBool(b + kLayerSpecularColored);
    // 1018 starts from the colored setting; types 1 and 10 may change it below.
    c->SetInt32(1018, colored ? 2 : 0);
    const Int32 type = c->GetInt32(b + kLayerType);
    CopyLayerParameter(b + kLayerRoughness, 1016, false, false, 1.0);
    CopyLayerParameter(b + kLayerSpecularStrength, 1017, false, false, 1.0);
    // Types 1 and 10 also export falloff and inner width; 1134 is 1 for type 1 and 0 for type 10,
    // and attenuation 4 makes 1018 equal 1.
    if (type == 1 || type == 10) {
      CopyLayerParameter(b + kLayerFalloff, 1137, false, false, 1.0);
      CopyLayerParameter(b + kLayerInnerWidth, 1139, false, false, 1.0);
      c->SetInt32(1134, type != 10 ? 1 : 0);
      c->SetInt32(1018, c->GetInt32(b + kLayerAttenuation) == 4 ? 1 : (colored ? 2 : 0));
    } else {
      c->SetFloat(1137, 0.0);
      c->SetFloat(1139, 0.0);
    }
    material_->SetChannelFlag(kLegacySpecularFlag, true);
  }
  // A reflection flag that was off at the start turns specular off as well, even when a specular
  // layer was picked.
  if (!savedReflection_) material_->SetChannelFlag(kLegacySpecularFlag, false);
}

void MaterialReflections::RemoveExportCopy(Int32 id, BaseList2D** made) {
  ValueContainer* c = Container();
  BaseList2D* linked = c->GetLink(id);
  // The link is deleted only when it is the recorded copy; any other node stays linked. The record
  // is cleared either way.
  if (*made != nullptr && linked == *made) {
    GeListNode* doomed = linked;
    DeleteObject(doomed);  // also takes it out of the shader list
    c->SetLink(id, nullptr);
  }
  *made = nullptr;
}

void MaterialReflections::RestoreAfterExport() {
  // Without a preceding export this does nothing, so a second call is harmless.
  if (material_ == nullptr || Container() == nullptr || !exported_) return;
  exported_ = false;
  material_->SetChannelFlag(kLegacyReflectionFlag, savedReflection_);
  material_->SetChannelFlag(kLegacySpecularFlag, savedSpecular_);
  RemoveExportCopy(kLegacyReflectionTexture, &exportedTextures_[0]);
  RemoveExportCopy(kLegacySpecularTexture, &exportedTextures_[1]);
}

// The node a save would have linked at 8004 (8008) in place of the layers' texture: the one linked
// there when the picked layer has a texture of its own.
BaseList2D* MaterialReflections::WouldExportTexture(Int32 legacyId) {
  Int32 r = -1;
  Int32 s = -1;
  PickLegacyLayers(&r, &s);
  const Int32 index = legacyId == kLegacyReflectionTexture ? r : s;
  // -1 means no layer was picked for that channel.
  if (index < 0) return nullptr;
  if (Container()->GetLink(Layers()->At(index)->DataIdBase() + kLayerColorTexture) == nullptr) return nullptr;
  return Container()->GetLink(legacyId);
}

void MaterialReflections::ImportLegacyChannels(Int32 mode, Int32 fileVersion) {
  (void)mode;
  (void)fileVersion;
  ValueContainer* c = Container();
  iXRLayersDataType* data = LayerSet();
  if (material_ == nullptr || c == nullptr || data == nullptr) return;
  // Taken before the stack changes, since the pick depends on the layers as they stand now.
  BaseList2D* copies[2] = {WouldExportTexture(kLegacyReflectionTexture), WouldExportTexture(kLegacySpecularTexture)};
  // A stack read from the file wins: the exported copies go, and the stored flag (2 when missing)
  // decides the reflection channel.
  if (data->ReadFromFile()) {
    RemoveExportCopy(kLegacyReflectionTexture, &copies[0]);
    RemoveExportCopy(kLegacySpecularTexture, &copies[1]);
    const Bool reflection = c->GetInt32(kReflectanceExportedFlag, 2) != 1;
    material_->SetChannelFlag(kLegacySpecularFlag, false);
    material_->SetChannelFlag(kLegacyReflectionFlag, reflection);
    c->SetInt32(kReflectanceExportedFlag, reflection ? 2 : 1);
    return;
  }
  // A material is converted once; the flag stops later calls.
  if (data->LegacyConverted()) return;
  // A file older than the layer stack: its legacy flags become the default layers (their settings
  // stay at the defaults; older files' parameter-by-parameter fill is not carried over).
  data->SetLegacyConverted(true);
  XReflectionLayers* layers = data->Layers();
  // A leading default layer goes, the transparency layer stays.
  if (layers->Count() > 0 && (layers->At(0)->flags & kLayerFlagTransparency) == 0) layers->RemoveLayer(c, layers->At(0));
  const struct {
    Int32 flag;
    const char* name;
  } kLegacy[] = {{kLegacyReflectionFlag, "Default Reflection"}, {kLegacySpecularFlag, "Default Specular"}};
  // One named layer per set legacy flag, reflection before specular.
  for (const auto& legacy : kLegacy) {
    if (!material_->ChannelFlag(legacy.flag)) continue;
    XReflectionLayer* layer = layers->AddLayer(c, data->RaiseLayerCounter(), NextFreeLayerId(*layers), false, 0);
    if (layer != nullptr) layer->SetLayerName(Utf16String(legacy.name, kEncodingCodeTable), c);
  }
  RemoveExportCopy(kLegacyReflectionTexture, &copies[0]);
  RemoveExportCopy(kLegacySpecularTexture, &copies[1]);
  material_->SetChannelFlag(kLegacyReflectionFlag, true);
  material_->SetChannelFlag(kLegacySpecularFlag, false);
}

// --- the handle --------------------------------------------------------------------------------------------------

namespace {
ValueContainer* OwnerContainer(const ReflectionLayer* handle) {
  return handle->owner != nullptr ? &handle->owner->DataContainer() : nullptr;
}
}  // namespace

// Without an owner flags read as 0 and writes are ignored.
Int32 ReflectionLayer::LayerFlags() const { return owner != nullptr ? flags : 0; }

void ReflectionLayer::SetLayerFlags(Int32 value) {
  if (owner != nullptr) flags = value;
}

void ReflectionLayer::SetLayerName(const Utf16String& name) {
  if (ValueContainer* c = OwnerContainer(this)) static_cast<XReflectionLayer*>(this)->SetLayerName(name, c);
}

Utf16String ReflectionLayer::LayerName() const {
  const ValueContainer* c = OwnerContainer(this);
  return c != nullptr ? c->GetString(DataIdBase() + kLayerName) : Utf16String();
}

Int32 ReflectionLayer::LayerNumber() const {
  const ValueContainer* c = OwnerContainer(this);
  // -1 with no owner or no stored number.
  return c != nullptr ? c->GetInt32(DataIdBase() + kLayerNumber, -1) : -1;
}

}  // namespace scenelib
