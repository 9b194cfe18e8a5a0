/*
 * Layer nodes that keep ten flag bytes and a colour, with a list of sub-layers hung under them.
 * FlagSlot maps parameter ids 1000 to 1008 onto flags_[0..8] and 1010 onto flags_[9], and 1009 is
 * the colour, read or set whole (sub-id 0) or one component at a time (sub-ids 1000 to 1002).
 * Parameter access, the settings chunk, CopyInto and Duplicate all work on these same two fields.
 * The file form is the base node data, then a list chunk only when there are sub-layers, then a
 * versioned settings chunk whose level decides how many trailing flags a reader takes.
 */
#include "c4d_layerobject.h"

#include "c4d_basedocument.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

// Each layer gets its own child list here; ReadChunk builds one again if it is missing when a list
// chunk arrives.
LayerObject::LayerObject() {
  SetTypeId(kLayerType);
  SetChildList(AllocateRootLayer());
}

LayerObject* AllocateLayerObject() { return NewObject<LayerObject>(); }

// Example: 1003 gives &flags_[3], 1010 gives &flags_[9]; 1009 and every other id give null, so
// callers go on to the colour or to the base class.
UInt8* LayerObject::FlagSlot(Int32 id) {
  if (id >= 1000 && id <= 1008) return &flags_[id - 1000];
  return id == 1010 ? &flags_[9] : nullptr;
}

Bool LayerObject::Flag(Int32 id) const {
  if (id >= 1000 && id <= 1008) return flags_[id - 1000] != 0;
  return id == 1010 && flags_[9] != 0;
}

// The order written here is the order ReadChunk expects: flags 1001 to 1008, the colour, then 1000
// (read from level 1) and 1010 (read from level 2).
Bool LayerObject::WriteChunks(HyperFile* file) {
  if (!BaseList2D::WriteChunks(file)) return false;
  if (FirstChild() != nullptr && !(file->WriteChunkStart(kChunkList, 0) && ChildList()->WriteChunks(file) && file->WriteChunkEnd())) {
    return false;
  }
  if (!file->WriteChunkStart(kChunkLayerSettings, 2)) return false;
  for (Int32 id = 1001; id <= 1008; ++id) {
    if (!file->WriteBool(Flag(id))) return false;
  }
  return file->WriteVector(color_) && file->WriteBool(Flag(1000)) && file->WriteBool(Flag(1010)) && file->WriteChunkEnd();
}

// True means the chunk was taken, even after a short read whose error is left in the file; false
// only for ids that are neither base, list nor settings chunks.
Bool LayerObject::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  if (id == kChunkList) {
    if (ChildList() == nullptr) SetChildList(AllocateRootLayer());
    if (ChildList() == nullptr) {
      // The chunk is still claimed, so the caller does not treat it as unknown; the out-of-memory
      // error stays in the file.
      file->SetError(kHfErrorOutOfMemory);
      return true;
    }
    ChildList()->ReadChunkBlock(file, false);
    return true;
  }
  if (id != kChunkLayerSettings) return false;
  Bool b = false;
  for (Int32 f = 1001; f <= 1008; ++f) {
    // A short read stops here: flags read so far keep their new values, the rest and the colour
    // keep theirs.
    if (!file->ReadBool(&b)) return true;
    *FlagSlot(f) = b ? 1 : 0;
  }
  if (!file->ReadVector(&color_)) return true;
  // A level-0 chunk ends after the colour, so flag 1000 keeps its default there.
  if (level >= 1) {
    if (!file->ReadBool(&b)) return true;
    flags_[0] = b ? 1 : 0;
  }
  if (level >= 2 && file->ReadBool(&b)) flags_[9] = b ? 1 : 0;
  return true;
}

Bool LayerObject::GetParameterValue(const ParameterId& id, ValueVariant* value) {
  if (value == nullptr) return false;
  const Int32 first = id.LevelAt(0).id;
  // Flags come back as Int32 0 or 1, whatever byte is stored.
  if (UInt8* slot = FlagSlot(first)) {
    value->StoreInt32(*slot != 0 ? 1 : 0);
    return true;
  }
  if (first != 1009) return BaseList2D::GetParameterValue(id, value);
  // An unknown sub-id of 1009 still returns true and leaves the value untouched.
  switch (id.LevelAt(1).id) {
    case 0: value->StoreVector(color_); break;
    case 1000: value->StoreFloat(color_.x); break;
    case 1001: value->StoreFloat(color_.y); break;
    case 1002: value->StoreFloat(color_.z); break;
    default: break;
  }
  return true;
}

Bool LayerObject::SetParameterValue(const ParameterId& id, const ValueVariant& value) {
  const Int32 first = id.LevelAt(0).id;
  if (UInt8* slot = FlagSlot(first)) {
    *slot = value.AsBool() ? 1 : 0;
    // Only flag 1000 reaches the document, and only while the layer belongs to one.
    if (first == 1000 && Document() != nullptr) {
      Document()->ModifyBit(32, *slot != 0 ? kBitSet : kBitClear);
    }
    return true;
  }
  if (first != 1009) return BaseList2D::SetParameterValue(id, value);
  switch (id.LevelAt(1).id) {
    case 0: color_ = value.AsVector(); break;
    case 1000: color_.x = value.AsFloat(); break;
    case 1001: color_.y = value.AsFloat(); break;
    case 1002: color_.z = value.AsFloat(); break;
    default: break;
  }
  return true;
}

Bool LayerObject::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<LayerObject*>(destination);
  if (d == nullptr || !BaseList2D::CopyInto(destination, flags, translation)) return false;
  for (Int32 i = 0; i < 10; ++i) d->flags_[i] = flags_[i];
  d->color_ = color_;
  if ((flags & kCopyNoChildren) != 0) return true;
  // Each sub-layer is duplicated and appended under the destination in order; a failed duplicate
  // returns false and leaves the copies made so far in place.
  for (GeListNode* c = FirstChild(); c != nullptr; c = c->Next()) {
    GeListNode* copy = c->Duplicate(flags, translation);
    if (copy == nullptr) return false;
    copy->AppendUnder(d);
  }
  return true;
}

GeListNode* LayerObject::Duplicate(Int32 flags, AliasTranslation* translation) {
  LayerObject* copy = AllocateLayerObject();
  if (copy != nullptr && !CopyIntoWithLinks(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

namespace {
void RegisterLayers() {
  // The factory answers every type id of the layer family with a new layer.
  RegisterNodeClass(kFamilyLayer, kAnyType, [](Int32) -> GeListNode* { return AllocateLayerObject(); });
}
const ModelRegistration kLayers(&RegisterLayers);
}  // namespace

}  // namespace scenelib
