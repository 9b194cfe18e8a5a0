// Plug-in nodes (unit c4d_pluginnode): a named node of type 110062 that stands for a plug-in. It
// carries a plug-in type and that type's data, either as one NodeData attached to the node or as
// an array of entries (slots), each with its own type and data. Plug-in nodes live in
// RootPluginNode lists and write their data in chunks 110064.
//
// CreatePluginNodeData turns a plug-in type into new data through the registry (family
// kDataPlugin); types without data of their own register PlainNodeData.
#pragma once

#include "c4d_baselist.h"

namespace scenelib {

constexpr Int32 kPluginNodeType = 110062;

struct PluginNodeEntry {
  Int32 pluginType = 0;
  NodeData* data = nullptr;  // owned
  UInt8* rawData = nullptr;  // owned: a data chunk no data could read
  Int64 rawSize = 0;
  Int32 rawLevel = 0;
};

class PluginNode : public BaseList2D {
 public:
  explicit PluginNode(Int32 pluginType);
  ~PluginNode() override;
  // A new node of the type, or null when memory is exhausted.
  static PluginNode* Allocate(Int32 pluginType);

  Bool IsOfType(Int32 id) const override;  // 110062, the stored type, 110050 and 0
  // 110064: the data chunk (attached data, a slot, or raw bytes for an unknown type).
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Int32 TypeId() const override;  // the plug-in type
  Bool WriteChunks(HyperFile* file) override;
  // The named node's copy, then the plug-in data (unless kCopyNoPluginData): the attached data,
  // every slot with its data or raw bytes, or the raw chunk.
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
  Int32 ListChunkId() const override { return kPluginNodeType; }

  Int32 PluginType() const { return PluginId(); }
  // Slots: `count` cleared entries with the given types, then their data made, owned and
  // initialised; on the first failure every slot is freed and the answer is false.
  Bool InitDataSlots(const Int32* types, Int32 count);
  Bool AllocateEntryDatas(const Int32* types);
  void FreeEntries();
  Int32 EntryCount() const { return entryCount_; }
  PluginNodeEntry* EntryAt(Int32 index) const { return (index >= 0 && index < entryCount_) ? &entries_[index] : nullptr; }
  NodeData* SlotData(Int32 index) const {
    const PluginNodeEntry* e = EntryAt(index);
    return e != nullptr ? e->data : nullptr;
  }

  // Makes, initialises and attaches the data of the node's own plug-in type; false when the type
  // has no data or memory fails (the node then has none).
  Bool AttachNewData();

 private:
  Bool GrowEntries(Int32 count);
  // Reads the rest of a chunk 110064: new data of the type, handed to `keep` before it reads, or
  // the raw bytes for a type without data.
  template <typename Keep>
  void ReadTypeData(HyperFile* file, Int32 id, Int32 level, Int32 type, Keep keep, UInt8** raw, Int64* rawSize);
  PluginNodeEntry* entries_ = nullptr;
  Int32 entryCount_ = 0;
};

// New, uninitialised data of the plug-in type; `known` false (and null) for a type without data.
NodeData* CreatePluginNodeData(BaseList2D* owner, Int32 pluginType, Bool* known);

// A chunk 110064 at the level: type, slot index, name, then the data's chunks, or else the raw
// bytes of a data chunk kept as they were read.
Bool WritePluginDataChunk(HyperFile* file, Int32 level, Int32 type, Int32 index, const Utf16String& name,
                          NodeData* data, const UInt8* raw, Int64 rawSize);

// Deletes a node after its data's FreeResources (through its destructor); nothing for null.
void FreeNode(GeListNode*& node);
// Deletes data after its FreeResources; nothing for null.
void FreeNodeData(NodeData*& data);

}  // namespace scenelib
