// The document's sky and the visit of its materials (kept apart from the layers' unit, whose
// names the materials' headers share).
#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "c4d_baseobject.h"

namespace scenelib {

BaseObject* BaseDocument::CreateSky() {
  BaseObject* sky = BaseObject::Allocate(kObjectSky);
  BaseMaterial* material = BaseMaterial::Allocate(kSkyMaterialType);
  auto* data = sky != nullptr ? static_cast<SkyObjectData*>(sky->AttachedData()) : nullptr;
  if (material == nullptr || data == nullptr || objects_ == nullptr || materials_ == nullptr) {
    DeleteObject(sky);
    DeleteObject(material);
    return nullptr;
  }
  sky->SetNodeName(Utf16String("Sky", kEncodingCodeTable));
  objects_->Append(sky);
  sky->SetDocument(this);
  AddMaterial(material, nullptr);
  material->DataContainer().SetLink(3001, sky);
  data->Material().SetTarget(material);
  ValueContainer& m = material->DataContainer();
  const ValueVariant* kept = m.FindValue(1101);
  if (kept != nullptr) sky->DataContainer().SetValue(1101, *kept);
  m.SetBool(1101, true);
  m.SetFloat(1112, 1.0);
  m.SetBool(1100, false);
  m.SetFloat(1102, 0.0);
  m.SetBool(1109, false);
  m.SetBool(1108, false);
  m.SetBool(501, true);
  material->ModifyBit(63, kBitSet);
  return sky;
}

Bool BaseDocument::VisitAll() {
  VisitDocument();
  for (GeListNode* m = FirstMaterial(); m != nullptr; m = m->Next()) static_cast<BaseMaterial*>(m)->Visit();
  VisitLayers();
  for (GeListNode* o = FirstObject(); o != nullptr; o = o->Next()) VisitObject(o);
  return true;
}

}  // namespace scenelib
