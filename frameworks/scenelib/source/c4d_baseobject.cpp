/*
 * Makes, saves, loads and copies scene objects and their tags, and registers the factories that
 * build them. Allocate pairs a new object with the registered object data of its type, if the type
 * has any. WriteChunks and ReadChunk handle the same chunks: the named-node record, the child
 * list, the tag list, then the transform chunk. The tag list is made lazily by EnsureTagList,
 * which reading, copying and AppendTag all go through, and the destructor frees it.
 */
#include "c4d_baseobject.h"

#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

BaseObject::BaseObject(Int32 type) {
  SetTypeId(type);
  SetChildList(AllocateRootObject());
}

BaseObject::~BaseObject() { DeleteObject(tags_); }

BaseObject* BaseObject::Allocate(Int32 type) {
  // Type 5137 is built as kObjectNull, and every other type keeps its id.
  BaseObject* object = NewObject<BaseObject>(type == 5137 ? kObjectNull : type);
  if (object == nullptr) return nullptr;
  Bool known = false;
  // An unregistered type gives a plain object without data. A registered type whose data cannot be
  // made or initialised deletes the object and returns null.
  NodeData* data = CreateRegisteredNodeData(kDataObject, object, object->TypeId(), &known);
  if (known) {
    if (data == nullptr) {
      DeleteObject(object);
      return nullptr;
    }
    data->SetOwner(object);
    object->AttachData(data);
    if (!data->InitDefaults()) {
      DeleteObject(object);
      return nullptr;
    }
  }
  return object;
}

Bool BaseObject::WriteChunks(HyperFile* file) {
  if (!BaseList2D::WriteChunks(file)) return false;
  // Empty child and tag lists write no chunk at all, and ReadChunk tells the chunks apart by their
  // id.
  if (FirstChild() != nullptr && !(file->WriteChunkStart(kChunkList, 0) && ChildList()->WriteChunks(file) && file->WriteChunkEnd())) {
    return false;
  }
  if (FirstTag() != nullptr && !tags_->WriteAsChunk(file, kObjectTagChunk)) return false;
  return file->WriteChunkStart(kObjectChunk, 0) && file->WriteVector(position_) && file->WriteVector(scale_) &&
         file->WriteVector(rotation_) && file->WriteChunkEnd();
}

Bool BaseObject::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  // The base class gets the first try, and false at the end means the id belongs to neither.
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  if (id == kChunkList && ChildList() != nullptr) {
    ChildList()->ReadChunkLoop(file, true);
    return true;
  }
  if (id == kObjectTagChunk) {
    if (EnsureTagList()) {
      tags_->ReadChunkLoop(file, true);
    } else {
      file->SetError(kHfErrorOutOfMemory);
    }
    return true;
  }
  if (id != kObjectChunk) return false;
  file->ReadVector(&position_) && file->ReadVector(&scale_) && file->ReadVector(&rotation_);
  return true;
}

Bool BaseObject::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseObject*>(destination);
  if (d == nullptr || !BaseList2D::CopyInto(destination, flags, translation)) return false;
  d->position_ = position_;
  d->scale_ = scale_;
  d->rotation_ = rotation_;
  // The destination's tag list is made on demand. A source without tags empties the destination's
  // tags unless kCopyNoLists is set.
  if (tags_ != nullptr) {
    if (!d->EnsureTagList() || !tags_->CopyIntoWithLinks(d->tags_, flags, translation)) return false;
  } else if (d->tags_ != nullptr && (flags & kCopyNoLists) == 0) {
    d->tags_->FreeChildren();
  }
  // Object data is copied only when both objects have some.
  if (AttachedData() != nullptr && d->AttachedData() != nullptr &&
      !AttachedData()->CopyInto(d->AttachedData(), flags, translation)) {
    return false;
  }
  return true;
}

GeListNode* BaseObject::Duplicate(Int32 flags, AliasTranslation* translation) {
  // Allocating by type gives the copy fresh object data, which the copy below then overwrites.
  BaseObject* copy = Allocate(TypeId());
  if (copy == nullptr) return nullptr;
  bool ok = CopyIntoWithLinks(copy, flags, translation);
  if (ok && (flags & kCopyNoChildren) == 0 && ChildList() != nullptr && copy->ChildList() != nullptr) {
    ok = ChildList()->CopyIntoWithLinks(copy->ChildList(), flags, translation);
  }
  if (!ok) DeleteObject(copy);
  return copy;
}

Bool BaseObject::EnsureTagList() {
  if (tags_ == nullptr && (tags_ = NewObject<RootTag>()) != nullptr) tags_->SetOwner(this);
  return tags_ != nullptr;
}

BaseTag* BaseObject::FindTag(Int32 type) const {
  // Returns the first match, and null when the object has no tag list yet.
  for (BaseTag* t = FirstTag(); t != nullptr; t = static_cast<BaseTag*>(t->Next())) {
    if (t->TypeId() == type) return t;
  }
  return nullptr;
}

Bool BaseObject::AppendTag(GeListNode* tag) {
  // Only nodes that answer kTagClass, as BaseTag does, are taken. The tag then joins the object's
  // document.
  if (tag == nullptr || !tag->IsOfType(kTagClass) || !EnsureTagList()) return false;
  tags_->Append(tag);
  tag->SetDocument(Document());
  return true;
}

GeListNode* BaseTag::Duplicate(Int32 flags, AliasTranslation* translation) {
  BaseTag* copy = NewObject<BaseTag>(TypeId());
  if (copy != nullptr && !CopyIntoWithLinks(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

Bool RootTag::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (RootList2D::ReadChunk(file, id, level)) return true;
  // Outside the base chunks, each chunk id is a tag type, as BaseTag::ListChunkId writes it. The
  // tag gets the file's document before its contents are read.
  GeListNode* tag = AllocateChild(id);
  if (tag != nullptr) tag->SetDocument(file->Document());
  return ReadNodeChunk(file, tag);
}

Bool SkyObjectData::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  (void)flags;
  auto* d = static_cast<SkyObjectData*>(destination);
  if (d == nullptr) return false;
  // Only the material link is copied, and flags play no part.
  material_.CopyInto(&d->material_, translation);
  return true;
}

namespace {
void RegisterObjects() {
  // Every object type goes through Allocate, and every tag type becomes a plain BaseTag. Only the
  // camera and sky types get object data here.
  RegisterNodeClass(kFamilyObject, kAnyType, [](Int32 type) -> GeListNode* { return BaseObject::Allocate(type); });
  RegisterNodeClass(kFamilyTag, kAnyType, [](Int32 type) -> GeListNode* { return NewObject<BaseTag>(type); });
  // The camera's data keeps nothing of its own: its settings live in the object's container.
  RegisterNodeData(kDataObject, kObjectCamera, [](BaseList2D*, Int32) -> NodeData* { return NewObject<PlainNodeData>(); });
  RegisterNodeData(kDataObject, kObjectSky, [](BaseList2D*, Int32) -> NodeData* { return NewObject<SkyObjectData>(); });
}
const ModelRegistration kObjects(&RegisterObjects);
}  // namespace

}  // namespace scenelib
