/*
 * A plug-in node is a BaseList2D that carries a plug-in type and keeps that type's data in one of
 * three forms. The forms are a NodeData attached to the node, an array of slot entries each with
 * its own type and data, or raw bytes kept for a type the registry cannot build.
 * CreatePluginNodeData builds data through the registry. ReadChunk decides for each data chunk
 * whether it belongs to the attached form or to a slot, then hands it to ReadTypeData. WriteChunks
 * writes back the attached data, or else the slots, or else the raw chunk. CopyInto rebuilds the
 * destination's data through MakeData, InitDefaults and then the source data's own CopyInto.
 * RegisterPluginNodes is passed to a ModelRegistration object here.
 */
#include "c4d_pluginnode.h"

#include <cstring>

#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

namespace {
// A plug-in node read from a file takes at most this many data slots.
constexpr Int32 kMaxSlots = 64;

// Makes the data of the type, sets its owner and runs its defaults; null with `known` false for
// a type without data, null with the file error set when it cannot be made.
NodeData* MakeData(BaseList2D* owner, Int32 type, Bool* known, HyperFile* file) {
  NodeData* data = CreatePluginNodeData(owner, type, known);
  // For an unknown type this returns null without touching the file, so readers can fall back to
  // reading raw bytes.
  if (!*known) return nullptr;
  if (data == nullptr) {
    // With no file, as during copying, a failed allocation is reported only by the null return.
    if (file != nullptr) file->SetError(kHfErrorOutOfMemory);
    return nullptr;
  }
  data->SetOwner(owner);
  return data;
}
}  // namespace

NodeData* CreatePluginNodeData(BaseList2D* owner, Int32 pluginType, Bool* known) {
  Bool local = false;
  // A null `known` is redirected to a local, so the registry always has somewhere to write.
  return CreateRegisteredNodeData(kDataPlugin, owner, pluginType, known != nullptr ? known : &local);
}

void FreeNode(GeListNode*& node) { DeleteObject(node); }

void FreeNodeData(NodeData*& data) {
  if (data == nullptr) return;
  // FreeResources runs before the object is deleted.
  data->FreeResources();
  DeleteObject(data);
}

PluginNode::PluginNode(Int32 pluginType) {
  SetTypeId(kPluginNodeType);
  SetPluginId(pluginType);
  // Every plug-in node gets a RootPluginNode as its child list.
  SetChildList(NewObject<RootPluginNode>());
}

PluginNode::~PluginNode() {
  // Here the attached data only gets FreeResources; the slots are released in full by FreeEntries.
  if (AttachedData() != nullptr) AttachedData()->FreeResources();
  FreeEntries();
}

PluginNode* PluginNode::Allocate(Int32 pluginType) { return NewObject<PluginNode>(pluginType); }

Bool PluginNode::IsOfType(Int32 id) const { return id == kPluginNodeType || BaseList2D::IsOfType(id); }

// Reports the plug-in id as the type only while the base type is still kPluginNodeType.
Int32 PluginNode::TypeId() const { return BaseList2D::TypeId() == kPluginNodeType ? PluginId() : BaseList2D::TypeId(); }

// Never shrinks the array. Existing entries are moved bitwise together with the pointers they own,
// and new entries start cleared. For example, growing 2 entries to 5 keeps entries 0 and 1 and
// clears 2 to 4.
Bool PluginNode::GrowEntries(Int32 count) {
  if (count <= entryCount_) return true;
  auto* fresh = static_cast<PluginNodeEntry*>(AllocateMemoryCleared(static_cast<UInt64>(count) * sizeof(PluginNodeEntry)));
  if (fresh == nullptr) return false;
  if (entryCount_ > 0) std::memcpy(static_cast<void*>(fresh), entries_, static_cast<size_t>(entryCount_) * sizeof(PluginNodeEntry));
  FreeMemory(entries_);
  entries_ = fresh;
  entryCount_ = count;
  return true;
}

void PluginNode::FreeEntries() {
  if (entries_ == nullptr) return;
  // Every slot's data releases its resources before any slot's data is deleted; both passes run
  // from the last slot to the first.
  for (Int32 i = entryCount_ - 1; i >= 0; --i) {
    if (entries_[i].data != nullptr) entries_[i].data->FreeResources();
    FreeMemory(entries_[i].rawData);
    entries_[i].rawSize = 0;
    entries_[i].rawLevel = 0;
  }
  for (Int32 i = entryCount_ - 1; i >= 0; --i) DeleteObject(entries_[i].data);
  FreeMemory(entries_);
  entryCount_ = 0;
}

Bool PluginNode::InitDataSlots(const Int32* types, Int32 count) {
  FreeEntries();
  // A null type list or a count of 0 or less leaves the node with no slots and returns false.
  if (types == nullptr || count <= 0) return false;
  if (!GrowEntries(count)) return false;
  for (Int32 i = 0; i < count; ++i) entries_[i].pluginType = types[i];
  return AllocateEntryDatas(types);
}

Bool PluginNode::AllocateEntryDatas(const Int32* types) {
  if (types == nullptr) return false;
  // `types` must hold at least entryCount_ values. A type the registry does not know counts as a
  // failure here, although reading keeps such a type as raw bytes.
  for (Int32 i = 0; i < entryCount_; ++i) {
    Bool known = false;
    NodeData* data = CreatePluginNodeData(this, types[i], &known);
    if (data == nullptr || !known) {
      FreeEntries();
      return false;
    }
    entries_[i].data = data;
    data->SetOwner(this);
    if (!data->InitDefaults()) {
      FreeEntries();
      return false;
    }
  }
  return true;
}

Bool PluginNode::AttachNewData() {
  Bool known = false;
  NodeData* data = MakeData(this, PluginType(), &known, nullptr);
  if (data == nullptr) return false;
  if (!data->InitDefaults()) {
    // The data is not attached yet, so it has to be freed here.
    FreeNodeData(data);
    return false;
  }
  AttachData(data);
  return true;
}

Bool WritePluginDataChunk(HyperFile* file, Int32 level, Int32 type, Int32 index, const Utf16String& name,
                          NodeData* data, const UInt8* raw, Int64 rawSize) {
  if (file == nullptr || !file->WriteChunkStart(kChunkPluginData, level) || !file->WriteInt32(type) ||
      !file->WriteInt32(index) || !file->WriteString(name)) {
    return false;
  }
  // Data writes its own nested chunks; raw bytes go back as one block.
  const bool body = data != nullptr ? data->WriteChunks(file) : file->WriteBlock(raw, rawSize, true);
  return body && file->WriteChunkEnd();
}

Bool PluginNode::WriteChunks(HyperFile* file) {
  if (!BaseList2D::WriteChunks(file)) return false;
  if (NodeData* data = AttachedData()) {
    return WritePluginDataChunk(file, data->ChunkLevel(), PluginType(), 0, NodeName(), data, nullptr, 0);
  }
  // Each slot is written with its index and an empty name. Slots holding neither data nor raw
  // bytes are skipped, and ReadChunk accepts the gaps this leaves because it grows the array to
  // index + 1.
  if (entryCount_ > 0) {
    const Utf16String empty;
    for (Int32 i = 0; i < entryCount_; ++i) {
      const PluginNodeEntry& e = entries_[i];
      if (e.data != nullptr) {
        if (!WritePluginDataChunk(file, e.data->ChunkLevel(), e.pluginType, i, empty, e.data, nullptr, 0)) return false;
      } else if (e.rawData != nullptr && e.rawSize >= 1) {
        if (!WritePluginDataChunk(file, e.rawLevel, e.pluginType, i, empty, nullptr, e.rawData, e.rawSize)) return false;
      }
    }
    return true;
  }
  // A node with neither attached data nor slots writes its raw chunk, which may be empty.
  return WritePluginDataChunk(file, RawLevel(), PluginType(), 0, NodeName(), nullptr, RawData(), RawSize());
}

Bool PluginNode::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  if (id != kChunkPluginData) return false;
  Int32 type = 0;
  Int32 index = 0;
  Utf16String name;
  // Returns true even when this header fails to read, so the chunk still counts as handled.
  if (!file->ReadInt32(&type) || !file->ReadInt32(&index) || !file->ReadString(&name)) return true;
  // The attached form names the node; a slot carries its index and an empty name.
  const bool slot = index != 0 || entries_ != nullptr || (!name.HasText() && NodeName().HasText());
  // The plug-in id is filled in from the chunk only when the node has none; the attached form then
  // overwrites it anyway.
  if (PluginId() == 0) SetPluginId(type);
  if (!slot) {
    if (!NodeName().HasText()) SetNodeName(name);
    SetPluginId(type);
    // A later attached chunk replaces both the earlier data and any raw chunk.
    if (NodeData* old = ReleaseData()) FreeNodeData(old);
    FreeRawChunk();
    UInt8* raw = nullptr;
    Int64 rawSize = 0;
    ReadTypeData(file, id, level, type, [&](NodeData* data) { AttachData(data); }, &raw, &rawSize);
    // Raw bytes from an unknown type are kept with the chunk's level so they can be written back
    // unchanged.
    if (raw != nullptr) TakeRawChunk(raw, rawSize, level);
    return true;
  }
  // Slot indexes are limited to 0 through kMaxSlots - 1.
  if (index < 0 || index >= kMaxSlots) {
    file->SetError(kHfErrorBadData);
    return true;
  }
  if (!GrowEntries(index + 1)) {
    file->SetError(kHfErrorOutOfMemory);
    return true;
  }
  PluginNodeEntry& e = entries_[index];
  if (e.data != nullptr || e.rawData != nullptr) {  // a slot written twice
    file->SetError(kHfErrorBadData);
    return true;
  }
  e.pluginType = type;
  // The level is recorded before reading, so raw bytes read for an unknown type keep their level
  // for writing back.
  e.rawLevel = level;
  ReadTypeData(file, id, level, type, [&](NodeData* data) { e.data = data; }, &e.rawData, &e.rawSize);
  return true;
}

template <typename Keep>
void PluginNode::ReadTypeData(HyperFile* file, Int32 id, Int32 level, Int32 type, Keep keep, UInt8** raw,
                              Int64* rawSize) {
  Bool known = false;
  NodeData* data = MakeData(this, type, &known, file);
  // An unknown type's remaining chunk content is read as one block into `raw`.
  if (!known) {
    file->ReadChunkAsBlock(raw, rawSize, true);
    return;
  }
  // A known type with null data means MakeData has already set the out-of-memory error.
  if (data == nullptr) return;
  keep(data);  // owned before it reads, so that a failed read frees it with the node
  // When InitDefaults fails the data has already been handed to `keep`, so it stays owned by the
  // node.
  if (!data->InitDefaults()) {
    file->SetError(kHfErrorBadData);
    return;
  }
  data->ReadData(file, id, level);
}

Bool PluginNode::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<PluginNode*>(destination);
  if (d == nullptr || !BaseList2D::CopyInto(destination, flags, translation)) return false;
  d->SetPluginId(PluginId());
  // With kCopyNoPluginData only the named node and the plug-in id are copied.
  if ((flags & kCopyNoPluginData) != 0) return true;
  // The destination's data, slots and raw chunk are all replaced, never merged.
  if (NodeData* old = d->ReleaseData()) FreeNodeData(old);
  d->FreeEntries();
  if (!d->CopyRawChunkFrom(*this)) return false;
  Bool known = false;
  if (NodeData* data = AttachedData()) {
    NodeData* copy = MakeData(d, PluginType(), &known, nullptr);
    if (copy == nullptr) return false;
    // The copy is attached before it is initialised and filled, so a failure in either step leaves
    // it owned by `d`.
    d->AttachData(copy);
    if (!copy->InitDefaults() || !data->CopyInto(copy, flags, translation)) return false;
  }
  if (entryCount_ > 0) {
    // FreeEntries has just emptied the destination, so its slots all start cleared.
    if (!d->GrowEntries(entryCount_)) return false;
    for (Int32 i = 0; i < entryCount_; ++i) {
      const PluginNodeEntry& s = entries_[i];
      PluginNodeEntry& t = d->entries_[i];
      t.pluginType = s.pluginType;
      t.rawLevel = s.rawLevel;
      // Raw bytes are duplicated, so each node owns its own block.
      if (s.rawData != nullptr && s.rawSize > 0) {
        t.rawData = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(s.rawSize)));
        if (t.rawData == nullptr) return false;
        std::memcpy(t.rawData, s.rawData, static_cast<size_t>(s.rawSize));
        t.rawSize = s.rawSize;
      }
      if (s.data != nullptr) {
        t.data = MakeData(d, s.pluginType, &known, nullptr);
        if (t.data == nullptr || !t.data->InitDefaults() || !s.data->CopyInto(t.data, flags, translation)) return false;
      }
    }
  }
  return true;
}

GeListNode* PluginNode::Duplicate(Int32 flags, AliasTranslation* translation) {
  // The copy is allocated with this node's plug-in type, then filled by CopyWithChildren.
  PluginNode* copy = Allocate(PluginType());
  if (copy != nullptr && !CopyWithChildren(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

namespace {
NodeData* NewPlainData(BaseList2D* owner, Int32 type) {
  (void)owner;
  (void)type;
  // Owner and type are ignored; every registered type gets a plain data object.
  return NewObject<PlainNodeData>();
}

void RegisterPluginNodes() {
  // Types whose nodes keep no data of their own: override folders and groups, scene hook nodes.
  RegisterNodeData(kDataPlugin, 431000073, &NewPlainData);
  RegisterNodeData(kDataPlugin, 431000075, &NewPlainData);
  RegisterNodeData(kDataPlugin, 465001514, &NewPlainData);
}
// Hands RegisterPluginNodes to a ModelRegistration object at namespace scope.
const ModelRegistration kPluginNodes(&RegisterPluginNodes);
}  // namespace

}  // namespace scenelib
