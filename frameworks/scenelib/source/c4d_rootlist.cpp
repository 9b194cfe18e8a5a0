/*
 * Implements the list heads. The list operations keep each node's listHead_ pointer in step with
 * the intrusive list, and copying a list duplicates every node. Writing produces chunk 110100 with
 * one chunk per node. Reading makes a node of the right family for each node chunk, reads it and
 * appends it. Each subclass's ReadChunk first offers the chunk to RootList2D::ReadChunk, which
 * handles the list chunk by emptying the list and looping over its inner chunks through the
 * virtual ReadChunk; only then does the subclass try its own node ids. The subclasses differ in
 * the ids they accept and in whether an empty list writes anything.
 */
#include "c4d_rootlist.h"

#include "c4d_baselist.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_pluginnode.h"

namespace scenelib {

// --- RootList2D --------------------------------------------------------------------------------------

RootList2D::~RootList2D() { FreeChildren(); }

void RootList2D::FreeChildren() { nodes_.FreeAll(); }

void RootList2D::Append(GeListNode* node) {
  if (node == nullptr) return;
  nodes_.InsertLast(node);
  node->listHead_ = this;
}

void RootList2D::Prepend(GeListNode* node) {
  if (node == nullptr) return;
  nodes_.InsertFirst(node);
  node->listHead_ = this;
}

void RootList2D::InsertAfter(GeListNode* node, GeListNode* predecessor) {
  if (node == nullptr) return;
  // A predecessor that is null or that belongs to another head sends the node to the front, so the
  // links of a foreign list are not used as an anchor.
  if (predecessor == nullptr || predecessor->listHead_ != this) {
    Prepend(node);
    return;
  }
  GeToolList2D::InsertAfter(node, predecessor);
  node->listHead_ = this;
}

void RootList2D::InsertBefore(GeListNode* node, GeListNode* successor) {
  if (node == nullptr) return;
  // The node is linked after the successor's previous node. When the successor is null, is in
  // another list or has no previous node, the node is prepended, which still puts it before a
  // first successor.
  GeListNode* before = successor != nullptr && successor->listHead_ == this ? successor->Previous() : nullptr;
  if (before == nullptr) {
    Prepend(node);
    return;
  }
  GeToolList2D::InsertAfter(node, before);
  node->listHead_ = this;
}

void RootList2D::Remove(GeListNode* node) {
  // A node of another list is ignored. The node is only unlinked, not deleted, and its cleared
  // head marks it as detached.
  if (node == nullptr || node->listHead_ != this) return;
  node->GeToolNode2D::Remove();
  node->listHead_ = nullptr;
}

Bool RootList2D::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (GeListNode::ReadChunk(file, id, level)) return true;
  if (id != kChunkList) return false;
  // The old nodes are deleted before the inner chunks are read, so reading the list chunk replaces
  // the content instead of adding to it.
  FreeChildren();
  ReadChunkLoop(file, true);
  return true;  // a failure stays in the file's error
}

Bool RootList2D::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<RootList2D*>(destination);
  if (d == nullptr) return false;
  // With kCopyNoLists the destination keeps its own nodes untouched.
  if ((flags & kCopyNoLists) != 0) return true;
  d->FreeChildren();
  // kCopyNoChildren is stripped for the node duplicates and for the final base copy, so every
  // duplicated node brings its children along.
  const Int32 nodeFlags = flags & ~kCopyNoChildren;
  for (GeListNode* n = First(); n != nullptr; n = n->Next()) {
    GeListNode* copy = n->Duplicate(nodeFlags, translation);
    if (copy == nullptr) {
      // One failed duplicate leaves the destination empty rather than holding a partial copy.
      d->FreeChildren();
      return false;
    }
    d->Append(copy);
  }
  return GeListNode::CopyInto(destination, nodeFlags, translation);
}

Bool RootList2D::WriteNodeChunks(HyperFile* file, Int32 childChunkId) {
  if (file == nullptr || !file->WriteChunkStart(kChunkList, 0)) return false;
  for (GeListNode* n = First(); n != nullptr; n = n->Next()) {
    // A childChunkId of 0 lets each node choose its id through ListChunkId. RootShader passes
    // kFamilyShader, so every shader gets that same id.
    const Int32 id = childChunkId != 0 ? childChunkId : n->ListChunkId();
    if (!file->WriteChunkStart(id, 0) || !n->WriteChunks(file) || !file->WriteChunkEnd()) return false;
  }
  return file->WriteChunkEnd();
}

Bool RootList2D::ReadFamilyNode(HyperFile* file, Int32 id, Int32 family, Bool block) {
  // The id must equal the family id and the family must have a registered class. For example,
  // RootRenderData handles only chunk kFamilyRenderData. Otherwise false is returned so the chunk
  // counts as unhandled.
  if (id != family || !HasNodeClass(family, id)) return false;
  return ReadNodeChunk(file, AllocateRegisteredNode(family, id), block);
}

Bool RootList2D::ReadNodeChunk(HyperFile* file, GeListNode* node, Bool block) {
  if (node == nullptr) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  const Bool ok = block ? node->ReadChunkBlock(file, false) : node->ReadChunkLoop(file, true);
  // The file's error is checked too, which catches a failure recorded during the node's read even
  // when the read returned true. That error is then replaced with kHfErrorBadData.
  if (!ok || file->GetError() != 0) {
    file->SetError(kHfErrorBadData);
    DeleteObject(node);
    return false;
  }
  Append(node);
  return true;
}

// --- the named node's lists ---------------------------------------------------------------------------

Bool RootShader::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  return RootList2D::ReadChunk(file, id, level) || ReadFamilyNode(file, id, kFamilyShader);
}

Bool RootShader::WriteChunks(HyperFile* file) { return WriteNodeChunks(file, kFamilyShader); }

GeListNode* RootShader::AllocateChild(Int32 type) { return AllocateRegisteredNode(kFamilyShader, type); }

Bool RootCTrack::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (RootList2D::ReadChunk(file, id, level)) return true;
  // Only track chunks 5350 and 5353 are handled.
  if (id != 5350 && id != 5353) return false;
  GeListNode* track = AllocateChild(id);
  // The owner is set before the read, and only on a node that really is a CTrack.
  if (track != nullptr && track->IsOfType(CTrack::kTrackType)) static_cast<CTrack*>(track)->SetTrackOwner(Owner());
  return ReadNodeChunk(file, track);
}

Bool RootCTrack::WriteChunks(HyperFile* file) { return WriteNodeChunks(file, 0); }

GeListNode* RootCTrack::AllocateChild(Int32 type) { return AllocateRegisteredNode(kFamilyTrack, type); }

Bool RootPluginNode::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (RootList2D::ReadChunk(file, id, level)) return true;
  if (id != kPluginNodeType) return false;
  // The type is not known here, so 0 is passed and PluginNode::Allocate decides. The document is
  // set before the node reads its chunks.
  GeListNode* node = AllocateChild(0);
  if (node != nullptr) node->SetDocument(file->Document());
  return ReadNodeChunk(file, node);
}

Bool RootPluginNode::WriteChunks(HyperFile* file) { return WriteNodeChunks(file, kPluginNodeType); }

GeListNode* RootPluginNode::Duplicate(Int32 flags, AliasTranslation* translation) {
  RootPluginNode* copy = NewObject<RootPluginNode>();
  if (copy == nullptr) return nullptr;
  if (!CopyIntoWithLinks(copy, flags, translation)) {
    DeleteObject(copy);
    return nullptr;
  }
  return copy;
}

GeListNode* RootPluginNode::AllocateChild(Int32 type) { return PluginNode::Allocate(type); }

// --- the document's lists ------------------------------------------------------------------------------------

Bool RootObject::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (RootList2D::ReadChunk(file, id, level)) return true;
  if (id == kChunkListBlock) {
    ReadChunkBlock(file, false);  // its contents go into this same list
    return true;
  }
  if (id == kChunkListNode) return true;  // passed over
  GeListNode* node = AllocateChild(id);
  // An id with a registered class but no node made still reaches ReadNodeChunk, which records out
  // of memory. An id without a class is left unhandled.
  if (node == nullptr && !HasNodeClass(kFamilyObject, id)) return false;
  if (node != nullptr) node->SetDocument(file->Document());
  return ReadNodeChunk(file, node);
}

// An empty list writes nothing and reports success.
Bool RootObject::WriteChunks(HyperFile* file) { return First() == nullptr || WriteNodeChunks(file, 0); }

GeListNode* RootObject::AllocateChild(Int32 type) {
  // Chunk id 5137 is made as a node of type 5101; every other id maps to itself.
  return AllocateRegisteredNode(kFamilyObject, type == 5137 ? 5101 : type);
}

Bool RootMaterial::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (RootList2D::ReadChunk(file, id, level)) return true;
  // Only ids 5703 and 5705 with a registered class are read; others fall through as unhandled.
  if ((id != 5703 && id != 5705) || !HasNodeClass(kFamilyMaterial, id)) return false;
  return ReadNodeChunk(file, AllocateChild(id));
}

Bool RootMaterial::WriteChunks(HyperFile* file) { return First() == nullptr || WriteNodeChunks(file, 0); }

GeListNode* RootMaterial::AllocateChild(Int32 type) { return AllocateRegisteredNode(kFamilyMaterial, type); }

Bool RootLayer::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (RootList2D::ReadChunk(file, id, level)) return true;
  if (id == kChunkListNode) return true;  // passed over
  // Layers are read in block form, unlike the other families.
  return ReadFamilyNode(file, id, kFamilyLayer, true);
}

Bool RootLayer::WriteChunks(HyperFile* file) { return First() == nullptr || WriteNodeChunks(file, 0); }

GeListNode* RootLayer::AllocateChild(Int32 type) {
  (void)type;
  // The type is ignored; every layer is made from the family's own class id.
  return AllocateRegisteredNode(kFamilyLayer, kFamilyLayer);
}

Bool RootRenderData::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  return RootList2D::ReadChunk(file, id, level) || ReadFamilyNode(file, id, kFamilyRenderData);
}

Bool RootRenderData::WriteChunks(HyperFile* file) { return First() == nullptr || WriteNodeChunks(file, 0); }

GeListNode* RootRenderData::AllocateChild(Int32 type) {
  (void)type;
  // As with layers, every render data node is made from the family's class regardless of the chunk
  // type.
  return AllocateRegisteredNode(kFamilyRenderData, kFamilyRenderData);
}

Bool RootViewPanel::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  return RootList2D::ReadChunk(file, id, level) || ReadFamilyNode(file, id, kFamilyViewPanel);
}

// View panels and scene hooks write chunk 110100 even when their list is empty.
Bool RootViewPanel::WriteChunks(HyperFile* file) { return WriteNodeChunks(file, 0); }

Bool RootSceneHook::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  return RootList2D::ReadChunk(file, id, level) || ReadFamilyNode(file, id, kFamilySceneHook);
}

Bool RootSceneHook::WriteChunks(HyperFile* file) { return WriteNodeChunks(file, 0); }

// Each hook returns a new empty head without an owner; the caller sets the owner.
RootObject* AllocateRootObject() { return NewObject<RootObject>(); }
RootMaterial* AllocateRootMaterial() { return NewObject<RootMaterial>(); }
RootLayer* AllocateRootLayer() { return NewObject<RootLayer>(); }
RootRenderData* AllocateRootRenderData() { return NewObject<RootRenderData>(); }
RootViewPanel* AllocateRootViewPanel() { return NewObject<RootViewPanel>(); }

}  // namespace scenelib
