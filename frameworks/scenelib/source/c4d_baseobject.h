// Objects (unit c4d_baseobject): this system writes no objects, but a document can hold them and a
// view owns a camera object. An object is a hierarchical named node with a position, scale and
// rotation, optional object data, child objects and tags; it writes its named-node record, its tags
// in chunk 5694 (only when it has any) and one chunk 5154 with the three vectors, and reads them
// back.
#pragma once

#include "c4d_baselist.h"

namespace scenelib {

constexpr Int32 kObjectClass = 5155;
constexpr Int32 kObjectChunk = 5154;
constexpr Int32 kObjectNull = 5101;
constexpr Int32 kObjectCamera = 5103;
constexpr Int32 kObjectSky = 1011146;
constexpr Int32 kSkyMaterialType = 1011149;
constexpr Int32 kTagClass = 5694;
constexpr Int32 kObjectTagChunk = 5694;

// A tag: a named node of its type in an object's tag list. It keeps nothing beyond its named-node
// record (override groups copy tags onto their members).
class BaseTag : public BaseList2D {
 public:
  explicit BaseTag(Int32 type) { SetTypeId(type); }
  Bool IsOfType(Int32 id) const override { return id == kTagClass || BaseList2D::IsOfType(id); }
  Int32 ListChunkId() const override { return TypeId(); }
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
};

// An object's tags, each written as a chunk of its type.
class RootTag : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override { return WriteNodeChunks(file, 0); }
  GeListNode* AllocateChild(Int32 type) override { return AllocateRegisteredNode(kFamilyTag, type); }
};

class BaseObject : public BaseList4D {
 public:
  explicit BaseObject(Int32 type);
  ~BaseObject() override;
  // A new object of the type (5137 makes 5101) with its object data when the type has one.
  static BaseObject* Allocate(Int32 type);

  Bool IsOfType(Int32 id) const override { return id == kObjectClass || BaseList2D::IsOfType(id); }
  Int32 ListChunkId() const override { return TypeId(); }
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;

  const Vector3& Position() const { return position_; }
  const Vector3& Scale() const { return scale_; }
  const Vector3& Rotation() const { return rotation_; }
  void SetPosition(const Vector3& v) { position_ = v; }
  void SetScale(const Vector3& v) { scale_ = v; }
  void SetRotation(const Vector3& v) { rotation_ = v; }

  // The tag list is made with the first tag.
  BaseTag* FirstTag() const { return tags_ != nullptr ? static_cast<BaseTag*>(tags_->First()) : nullptr; }
  BaseTag* FindTag(Int32 type) const;  // the first tag of the type
  // Appends a detached tag; false for a node that is no tag or when the list cannot be made.
  Bool AppendTag(GeListNode* tag);

 private:
  Bool EnsureTagList();
  RootTag* tags_ = nullptr;
  Vector3 position_;
  Vector3 scale_{1.0, 1.0, 1.0};
  Vector3 rotation_;
};

// The sky object's data: the link to its sky material.
class SkyObjectData : public NodeData {
 public:
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  BaseLink& Material() { return material_; }

 private:
  BaseLink material_;
};

}  // namespace scenelib
