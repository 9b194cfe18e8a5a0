/*
 * Gives each document-wide plug-in a hook node that carries its registered data or, for an id
 * without data, the raw bytes of its data chunk. ReadChunk builds the data from the hook id in the
 * plug-in data chunk and sets it to defaults with the container's earlier entries laid back over
 * them. WriteChunks and CopyInto follow the same split between data and raw bytes.
 * BaseSceneHookData owns eleven plug-in node lists and writes seven list blocks that ReadData
 * reads back in the same order.
 */
#include "c4d_basescenehook.h"

#include "c4d_apphooks.h"
#include "c4d_basesettings.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"
#include "c4d_pluginnode.h"

namespace scenelib {

NodeData* CreateSceneHookData(BaseList2D* hook, Int32 hookId, Bool* known) {
  return CreateRegisteredNodeData(kDataSceneHook, hook, hookId, known);
}

// --- the hook node ------------------------------------------------------------------------------------

BaseSceneHook::BaseSceneHook(Int32 hookId) {
  SetTypeId(kSceneHookType);
  SetPluginId(hookId);
}

Bool BaseSceneHook::IsOfType(Int32 id) const {
  // Asking for id 0 always matches, and the hook id matches only when one is set.
  return id == 0 || id == kSceneHookType || id == kClassNamedNode || (id == PluginId() && id != 0);
}

Bool BaseSceneHook::WriteChunks(HyperFile* file) {
  if (!BaseList2D::WriteChunks(file)) return false;
  NodeData* data = AttachedData();
  // The level comes from the data, or from the raw chunk's stored level when there is no data, in
  // which case the kept bytes are written back as they were.
  return WritePluginDataChunk(file, data != nullptr ? data->ChunkLevel() : RawLevel(), HookId(), 0, NodeName(), data,
                              RawData(), RawSize());
}

Bool BaseSceneHook::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  if (id != kChunkPluginData) return false;
  Int32 hookId = 0;
  if (!ReadPluginDataHead(file, &hookId)) return true;
  Bool known = false;
  NodeData* data = CreateSceneHookData(this, hookId, &known);
  if (data != nullptr) {
    data->SetOwner(this);
    AttachData(data);
    // The defaults first, then the file's entries over them.
    ValueContainer saved;
    // The container's current entries are set aside and the container is cleared, so InitDefaults
    // starts from empty. The entries are then merged back so they win over the defaults, before
    // the data reads its own chunk.
    DataContainer().CopyTo(&saved, nullptr);
    DataContainer().RemoveAll();
    if (!data->InitDefaults()) {
      file->SetError(kHfErrorBadData);
      return true;
    }
    DataContainer().MergeFrom(saved);
    data->ReadData(file, id, level);
    return true;
  }
  if (known) {  // its data could not be made
    file->SetError(kHfErrorOutOfMemory);
    return true;
  }
  // An unregistered id keeps its chunk as raw bytes so it can be written back. Files below version
  // 11600 skip this.
  if (!file->IsFileVersionBelow11600()) {
    UInt8* bytes = nullptr;
    Int64 size = 0;
    if (file->ReadChunkAsBlock(&bytes, &size, true)) TakeRawChunk(bytes, size, level);
  }
  return true;
}

Bool BaseSceneHook::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseSceneHook*>(destination);
  if (d == nullptr) return false;
  // Mismatched hook ids are reported and corrected first. The destination's old data is then
  // freed, and fresh data for this hook id, set to defaults, takes this data's copy.
  if (NodeData* data = AttachedData()) {
    if (d->HookId() != HookId()) {
      ReportAssertion(185, "c4d_basescenehook");
      d->SetPluginId(HookId());
    }
    if (NodeData* old = d->ReleaseData()) FreeNodeData(old);
    Bool known = false;
    NodeData* copy = CreateSceneHookData(d, TypeId(), &known);
    if (copy != nullptr && known) {
      copy->SetOwner(d);
      d->AttachData(copy);
      if (!copy->InitDefaults()) {
        d->ReleaseData();
        FreeNodeData(copy);
        return false;
      }
      data->CopyInto(copy, flags, translation);
    }
  } else {
    // Without data, the type and hook id are aligned and the raw chunk is copied over.
    if (d->BaseList2D::TypeId() != BaseList2D::TypeId()) {
      ReportAssertion(213, "c4d_basescenehook");
      d->SetTypeId(BaseList2D::TypeId());
    }
    if (d->HookId() != HookId()) {
      ReportAssertion(218, "c4d_basescenehook");
      d->SetPluginId(HookId());
    }
    if (!d->CopyRawChunkFrom(*this)) return false;
  }
  return BaseList2D::CopyInto(destination, flags, translation);
}

GeListNode* BaseSceneHook::Duplicate(Int32 flags, AliasTranslation* translation) {
  // TypeId returns the hook id when one is set, so the copy is built for the same plug-in.
  BaseSceneHook* copy = NewObject<BaseSceneHook>(TypeId());
  if (copy != nullptr && !CopyIntoWithLinks(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

// --- the settings hook's data ----------------------------------------------------------------------------

namespace {
// The order in which the lists are made and written (lists 8 to 11 first).
constexpr Int32 kMakeOrder[BaseSceneHookData::kLists] = {8, 9, 10, 11, 1, 2, 3, 4, 5, 6, 7};
}  // namespace

BaseSceneHookData::~BaseSceneHookData() {
  for (RootPluginNode*& list : lists_) DeleteObject(list);
}

Bool BaseSceneHookData::InitDefaults() {
  // The index is n - 1, so list 8 is lists_[7]. A list that already exists is kept.
  for (Int32 n : kMakeOrder) {
    if (lists_[n - 1] == nullptr) lists_[n - 1] = NewObject<RootPluginNode>();
    if (lists_[n - 1] == nullptr) return false;
  }
  const Int32 kinds[2][2] = {{kOMSettingsType, 10}, {kTLSettingsType, 11}};
  for (const auto& kind : kinds) {
    for (Int32 i = 0; i < 4; ++i) {
      PluginNode* node = PluginNode::Allocate(kind[0]);
      // A node that cannot be made or given data fails the whole init. Nodes already appended stay
      // in their lists.
      if (node == nullptr) return false;
      if (!node->AttachNewData()) {
        DeleteObject(node);
        return false;
      }
      lists_[kind[1] - 1]->Append(node);
    }
  }
  return true;
}

Bool BaseSceneHookData::WriteChunks(HyperFile* file) {
  for (Int32 n : {8, 9, 10, 11, 1, 2, 3, 4, 5}) {
    if (lists_[n - 1] == nullptr) return false;
  }
  RootList2D empty;
  // The write order is lists 8 to 11, then an empty list, then lists 1 and 2. ReadData must read
  // the same seven blocks in this order.
  GeListNode* order[7] = {lists_[7], lists_[8], lists_[9], lists_[10], &empty, lists_[0], lists_[1]};
  for (GeListNode* list : order) {
    if (!list->WriteAsChunk(file, kChunkListBlock)) return false;
  }
  return true;
}

Bool BaseSceneHookData::ReadData(HyperFile* file, Int32 id, Int32 level) {
  (void)id;
  for (RootPluginNode* list : lists_) {
    if (list == nullptr) return false;
  }
  for (RootPluginNode* list : lists_) list->FreeChildren();
  // The level gates the blocks. Below 0 nothing is read and every list stays empty. At 1, list 1
  // is read as well, and at 2, the level ChunkLevel writes, list 2 is read too. The fifth block
  // goes into a throwaway list.
  if (level >= 0) {
    RootList2D dropped;
    GeListNode* order[5] = {lists_[7], lists_[8], lists_[9], lists_[10], &dropped};
    for (GeListNode* list : order) {
      if (!list->ReadChunkBlock(file, true)) return false;
    }
  }
  if (level >= 1 && !lists_[0]->ReadChunkBlock(file, true)) return false;
  if (level >= 2 && !lists_[1]->ReadChunkBlock(file, true)) return false;
  return true;
}

Bool BaseSceneHookData::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseSceneHookData*>(destination);
  if (d == nullptr || lists_[0] == nullptr || d->lists_[0] == nullptr) return false;
  return lists_[0]->CopyIntoWithLinks(d->lists_[0], flags, translation);
}

namespace {
void RegisterSceneHooks() {
  // Every hook id starts as a plain hook, and only the settings hook id gets data here.
  RegisterNodeClass(kFamilySceneHook, kAnyType, [](Int32) -> GeListNode* { return NewObject<BaseSceneHook>(0); });
  RegisterNodeData(kDataSceneHook, kSettingsHookId, [](BaseList2D*, Int32) -> NodeData* {
    return NewObject<BaseSceneHookData>();
  });
}
const ModelRegistration kSceneHooks(&RegisterSceneHooks);
}  // namespace

}  // namespace scenelib
