// Named nodes (unit c4d_baselist): BaseList2D, the node every material, shader, layer, scene hook,
// plug-in node, render setting, view panel and the document itself is. It carries a name, a type
// id, a GUID, a data container with its parameters, a user-data container, five sub-lists
// (three shader lists, tracks, plug-in nodes), optional unique ids, node items and parameter
// states, and at most one NodeData. BaseList4D is the same node for the families that live in
// hierarchies.
//
// The node record a named node writes: its non-empty sub-lists (110417, 431000052, 110131,
// 310006009, 431000139), record 110050 level 8, unique ids 110068, the list-node chunk 110069 and,
// for plug-in nodes, its children in chunk 110100.
#pragma once

#include "c4d_basecontainer.h"
#include "c4d_guid.h"
#include "c4d_parameterid.h"
#include "c4d_rootlist.h"
#include "c4d_string.h"

namespace scenelib {

constexpr Int32 kClassNamedNode = 110050;
constexpr Int32 kGuidApplicationId = 200000219;  // the unique id that stands for the GUID
constexpr Int32 kParamEmbeddedLink = 898;
constexpr Int32 kParamNodeName = 900;

struct UniqueIDEntry {
  Int32 applicationId = 0;
  Int64 size = 0;
  UInt8* bytes = nullptr;  // owned
};

// Owned entries, unsorted while appended, sorted once by application id at the next lookup.
class UniqueIDArray {
 public:
  UniqueIDArray() = default;
  UniqueIDArray(const UniqueIDArray&) = delete;
  UniqueIDArray& operator=(const UniqueIDArray&) = delete;
  ~UniqueIDArray() { Clear(); }
  void Clear();
  Int32 Count() const { return items_.Count(); }
  UniqueIDEntry* At(Int32 index) const { return items_.At(index); }
  UniqueIDEntry* Find(Int32 applicationId);  // sorts first when needed
  // Appends an empty entry for the id; null when memory fails.
  UniqueIDEntry* Append(Int32 applicationId);
  void Remove(UniqueIDEntry* entry);

 private:
  GeTempDynArray<UniqueIDEntry> items_;
  bool sorted_ = true;
};

// Per-node items: flags, an id, a container and a link each.
struct NodeItem {
  Int32 flags = 0;
  Int32 id = 0;
  ValueContainer* container = nullptr;  // owned
  BaseLink* link = nullptr;             // owned
};

class NodeItemArray {
 public:
  NodeItemArray() = default;
  NodeItemArray(const NodeItemArray&) = delete;
  NodeItemArray& operator=(const NodeItemArray&) = delete;
  ~NodeItemArray() { Clear(); }
  void Clear();
  Int32 Count() const { return count_; }
  NodeItem* At(Int32 index) const { return (index >= 0 && index < count_) ? &items_[index] : nullptr; }
  NodeItem* Append(Int32 flags, Int32 id);  // with an empty container and link; null when memory fails
  Bool CopyTo(NodeItemArray* destination, Int32 copyFlags, AliasTranslation* translation) const;
  Bool Write(HyperFile* file) const;  // Int32 count, then flags, id, container and link per item
  Bool Read(HyperFile* file);         // the mirror (the array keeps its items when it fails)

 private:
  NodeItem* items_ = nullptr;
  Int32 count_ = 0;
  Int32 capacity_ = 0;
};

struct ParameterStateEntry {
  ParameterId id;
  ValueVariant value;
};

// Per-parameter states (take overrides): entries of a parameter id and an Int32 value.
class ParameterStateArray {
 public:
  ParameterStateArray() = default;
  ParameterStateArray(const ParameterStateArray&) = delete;
  ParameterStateArray& operator=(const ParameterStateArray&) = delete;
  ~ParameterStateArray() { Clear(); }
  void Clear();
  Int64 Count() const { return count_; }
  Int64 Capacity() const { return capacity_; }
  const ParameterStateEntry* At(Int64 index) const { return (index >= 0 && index < count_) ? &entries_[index] : nullptr; }
  // The stored value of the first matching entry (with a partial match, an entry whose id begins
  // with the given id's levels matches too), or the shared empty value.
  const ValueVariant& FindValue(const ParameterId& id, Bool allowPartial) const;
  // Replaces the entry's value or appends an entry; false when memory fails.
  Bool SetValue(const ParameterId& id, const ValueVariant& value);
  void Remove(const ParameterId& id);

 private:
  friend Bool CopyParameterStateArray(const ParameterStateArray*, ParameterStateArray**, AliasTranslation*);
  friend Bool ReadParameterStateArray(ParameterStateArray**, HyperFile*, Bool);
  Bool Reserve(Int64 needed);
  Int64 IndexOf(const ParameterId& id, Bool allowPartial) const;
  ParameterStateEntry* entries_ = nullptr;
  Int64 count_ = 0;
  Int64 capacity_ = 0;
};

// Int32 1 and the container when it has an entry, else Int32 0.
Bool WriteUserDataContainer(const ValueContainer& container, HyperFile* file);
// Reads the Int32 and, when it is positive, the container.
Bool ReadUserDataContainer(ValueContainer* container, HyperFile* file);
// Int32 1 (the layout's version), Int32 count (0 without an array), then per entry its parameter
// id and (with values) its value; without values only entries with a non-zero Int32 are written.
Bool WriteParameterStateArray(const ParameterStateArray* states, HyperFile* file, Bool withValues);
// The mirror; the holder gets a new array (or none for a count of 0).
Bool ReadParameterStateArray(ParameterStateArray** holder, HyperFile* file, Bool withValues);
// The destination becomes a deep copy (freed when the source has none); false when memory fails.
Bool CopyParameterStateArray(const ParameterStateArray* source, ParameterStateArray** destination,
                             AliasTranslation* translation);
void FreeParameterStateArray(ParameterStateArray** holder);
// The destination becomes a copy (no link re-binding); false when it is missing.
Bool CopyUserDataContainer(const ValueContainer& source, ValueContainer* destination);

class BaseList2D : public GeListNode {
 public:
  BaseList2D();
  ~BaseList2D() override;

  Bool IsOfType(Int32 id) const override;  // 0, the stored type id and 110050
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Int32 TypeId() const override { return typeId_; }
  Int32 ClassId() const override { return kClassNamedNode; }
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  // 898 the embedded link, 900 the name; else the attached data, then the data container.
  Bool GetParameterValue(const ParameterId& id, ValueVariant* value) override;
  // The attached data, then the data container (898 and 900 are plain container entries here).
  Bool SetParameterValue(const ParameterId& id, const ValueVariant& value) override;
  Bool SendMessage(Int32 type, void* data, void* extra) override;
  Bool IsBaseList() const override { return true; }
  virtual void Unlink() { Detach(); }

  void SetTypeId(Int32 type) { typeId_ = type; }
  const Utf16String& NodeName() const { return name_; }
  void SetNodeName(const Utf16String& name) { name_.Assign(name); }
  ValueContainer& DataContainer() { return data_; }
  const ValueContainer& DataContainer() const { return data_; }
  void GetDataCopy(ValueContainer* out) const {
    if (out != nullptr) data_.CopyTo(out, nullptr);
  }
  ValueContainer& UserData() { return userData_; }
  const GuidValue& GuidBytes() const { return guid_; }
  void SetGuidBytes(const GuidValue& guid) { guid_ = guid; }
  NodeData* AttachedData() const { return attached_; }
  // Stores the data (the caller set its owner); a different data object attached before is
  // deleted without FreeResources.
  void AttachData(NodeData* data);
  // Detaches the data without deleting it.
  NodeData* ReleaseData();
  // The head of a plug-in data chunk (110064) as WritePluginDataChunk writes it: the type, which
  // becomes the plug-in id, a slot index (not kept) and a name, which the node takes when it has
  // none; the data attached before is freed. False when the head cannot be read.
  Bool ReadPluginDataHead(HyperFile* file, Int32* type);

  UInt32 Flags() const { return flags_; }
  void SetAllFlags(UInt32 flags) { flags_ = flags; }
  void SetFlags(UInt32 bits) { flags_ |= bits; }
  void ClearFlags(UInt32 bits) { flags_ &= ~bits; }
  Bool TestFlags(UInt32 bits) const { return (flags_ & bits) != 0; }
  UInt32 ToggleFlags(UInt32 bits);

  RootShader& ShaderList() { return shaders_; }
  RootShader& SecondShaderList() { return shaders2_; }
  RootShader& ThirdShaderList() { return shaders3_; }
  GeListNode* FirstShader() const { return shaders_.First(); }
  void InsertShader(GeListNode* shader, GeListNode* predecessor);
  void AppendShader(GeListNode* shader);
  RootCTrack& TrackList() { return tracks_; }
  GeListNode* FirstTrack() const { return tracks_.First(); }
  GeListNode* FindTrackByDescId(const ParameterId& id) const;
  void AppendTrack(GeListNode* track);
  void InsertTrackSorted(GeListNode* track);
  RootPluginNode& PluginNodeList() { return pluginNodes_; }
  GeListNode* FirstPluginNode() const { return pluginNodes_.First(); }
  BaseLink& EmbeddedLink() { return link_; }
  BaseList2D* LinkTarget() const { return link_.GetTarget(); }
  Bool SetLinkTarget(BaseList2D* node) { return link_.SetTarget(node); }

  // States: 0 removes the entry; another value is stored (the array is made on first use).
  Bool SetParameterState(const ParameterId& id, Int32 state);
  Int32 ParameterState(const ParameterId& id, Bool allowPartial) const;
  ParameterStateArray* ParameterStates() const { return states_; }

  Bool SetUniqueId(Int32 applicationId, const void* bytes, Int64 size);
  Bool FindUniqueId(Int32 applicationId, const UInt8** bytes, Int64* size);
  Int32 UniqueIdCount() const { return (uniqueIds_ != nullptr ? uniqueIds_->Count() : 0) + 1; }
  Bool UniqueIdAt(Int32 index, Int32* applicationId, const UInt8** bytes, Int64* size) const;

  NodeItemArray* NodeItems() const { return items_; }
  NodeItemArray* EnsureNodeItems();  // null when memory fails

  // Hierarchy operations under the names of the list node.
  BaseList2D* NextNode() const { return static_cast<BaseList2D*>(Next()); }

 private:
  Utf16String name_;
  BaseLink link_;
  GuidValue guid_;
  UniqueIDArray* uniqueIds_ = nullptr;
  ValueContainer userData_;
  Int32 typeId_ = 0;
  RootShader shaders_;
  RootShader shaders2_;
  RootShader shaders3_;
  UInt32 flags_ = 0;
  RootCTrack tracks_;
  RootPluginNode pluginNodes_;
  NodeItemArray* items_ = nullptr;
  ParameterStateArray* firstStates_ = nullptr;  // copied with the node, never written
  ParameterStateArray* states_ = nullptr;
  ValueContainer data_;
  NodeData* attached_ = nullptr;
};

// The node of the hierarchical families (shaders, layers, render data, multipasses).
class BaseList4D : public BaseList2D {};

// An animation track: its parameter id and the node it animates. Nothing in this system makes
// one; a track read from a file is kept and written back with its node record and parameter id.
class CTrack : public BaseList2D {
 public:
  explicit CTrack(Int32 type = kTrackType);
  static constexpr Int32 kTrackType = 5350;
  Bool IsOfType(Int32 id) const override { return id == kTrackType || BaseList2D::IsOfType(id); }
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;  // own chunk: the parameter id
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
  const ParameterId& DescId() const { return descId_; }
  void SetDescId(const ParameterId& id) { descId_ = id; }
  BaseList2D* TrackOwner() const { return trackOwner_; }
  void SetTrackOwner(BaseList2D* owner) { trackOwner_ = owner; }

 private:
  ParameterId descId_;
  BaseList2D* trackOwner_ = nullptr;
};

}  // namespace scenelib
