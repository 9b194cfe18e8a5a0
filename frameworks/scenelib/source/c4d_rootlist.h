// List heads (unit c4d_rootlist): every list of nodes is a RootList2D or a subclass. A list head
// owns its nodes (the nodes themselves are the list's cells), knows the node it belongs to (the
// owner, which GeListNode::Parent answers for its nodes), copies them, writes them as one chunk
// per node and makes the right class for each node chunk when a file is read.
//
// A list head never writes its own chunk id: its owner wraps it in a chunk of its choosing. The
// heads that write their nodes write chunk 110100 with one chunk per node (the node's
// ListChunkId, level 0). Reading a chunk 110100 replaces the whole content of the list.
#pragma once

#include "c4d_gelistnode.h"
#include "c4d_noderegistry.h"

namespace scenelib {

class RootList2D : public GeListNode {
 public:
  RootList2D() = default;
  ~RootList2D() override;  // deletes every node

  Bool IsOfType(Int32 id) const override { return id == 0; }
  // Chunk 110100: every node is deleted and the chunk's node chunks are offered to ReadChunk.
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool IsListHead() const override { return true; }
  Int32 TypeId() const override { return 0; }
  Int32 ClassId() const override { return 0; }
  Bool WriteChunks(HyperFile* file) override { (void)file; return true; }
  // Deletes the destination's nodes, then duplicates every node into it (without kCopyNoChildren);
  // with kCopyNoLists nothing is copied. A node that cannot be duplicated empties the destination.
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  Bool GetParameterValue(const ParameterId&, ValueVariant*) override { return false; }
  Bool SetParameterValue(const ParameterId&, const ValueVariant&) override { return false; }
  Int32 ListChunkId() const override { return 0; }
  // The node a head makes for a node chunk of the type while reading; null when it makes none.
  virtual GeListNode* AllocateChild(Int32 type) { (void)type; return nullptr; }

  GeListNode* First() const { return static_cast<GeListNode*>(nodes_.First()); }
  GeListNode* Last() const { return static_cast<GeListNode*>(nodes_.Last()); }
  Int32 Count() const { return nodes_.Count(); }
  // The list operations set the node's list head (not its document) and expect a detached node.
  void Append(GeListNode* node);
  void Prepend(GeListNode* node);
  void InsertAfter(GeListNode* node, GeListNode* predecessor);   // null: at the front
  void InsertBefore(GeListNode* node, GeListNode* successor);    // null: at the front
  void Remove(GeListNode* node);
  void FreeChildren();

  BaseList2D* Owner() const { return owner_; }
  void SetOwner(BaseList2D* owner) { owner_ = owner; }

 protected:
  // Chunk 110100 (level 0) with every node as a chunk of its ListChunkId (or of `childChunkId`
  // when it is not 0), level 0, holding the node's WriteChunks.
  Bool WriteNodeChunks(HyperFile* file, Int32 childChunkId);
  // Reads one node chunk into the node made for it and appends it: null (no memory) sets -7; a
  // node that fails to read sets -3 and is deleted. `block`: the layers' reading form.
  Bool ReadNodeChunk(HyperFile* file, GeListNode* node, Bool block = false);
  // A node chunk whose id is the family's own: a node of the family's class read and appended;
  // false (not handled) for another id or when the family has no class.
  Bool ReadFamilyNode(HyperFile* file, Int32 id, Int32 family, Bool block = false);

 private:
  GeToolList2D nodes_;
  BaseList2D* owner_ = nullptr;
};

// A named node's shader lists: each shader as a chunk 5707; shaders come from the shader family.
class RootShader : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;  // chunk 110100, also when the list is empty
  GeListNode* AllocateChild(Int32 type) override;
};

// Animation tracks (chunks 5350 and 5353); the track list of every node of this system is empty.
class RootCTrack : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
  GeListNode* AllocateChild(Int32 type) override;
};

// Plug-in nodes (chunk 110062 each).
class RootPluginNode : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;  // chunk 110100, also when the list is empty
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
  GeListNode* AllocateChild(Int32 type) override;
};

// The document's top-level lists. Each makes its nodes through its family in the registry.
class RootObject : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;  // nothing when empty
  GeListNode* AllocateChild(Int32 type) override;
};

class RootMaterial : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;  // 5703, 5705
  Bool WriteChunks(HyperFile* file) override;                        // nothing when empty
  GeListNode* AllocateChild(Int32 type) override;
};

class RootLayer : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;  // 100004801
  Bool WriteChunks(HyperFile* file) override;                        // nothing when empty
  GeListNode* AllocateChild(Int32 type) override;
};

class RootRenderData : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;  // 110304
  Bool WriteChunks(HyperFile* file) override;                        // nothing when empty
  GeListNode* AllocateChild(Int32 type) override;
};

class RootViewPanel : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;  // 110306
  Bool WriteChunks(HyperFile* file) override;                        // also when empty
};

class RootSceneHook : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;  // 110065
  Bool WriteChunks(HyperFile* file) override;                        // also when empty
};

// The allocation hooks of the document's lists: a new empty head without owner, or null.
RootObject* AllocateRootObject();
RootMaterial* AllocateRootMaterial();
RootLayer* AllocateRootLayer();
RootRenderData* AllocateRootRenderData();
RootViewPanel* AllocateRootViewPanel();

}  // namespace scenelib
