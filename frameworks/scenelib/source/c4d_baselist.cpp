/*
 * Stores a named node's data and reads, writes and copies it: unique-id arrays, node item arrays,
 * parameter state arrays, user-data helpers, and the BaseList2D and CTrack methods built on them.
 * BaseList2D::WriteChunks writes the non-empty sub-lists first, then the node record, the unique
 * ids, the list-node chunk and, for plug-in nodes, the children. BaseList2D::ReadChunk first lets
 * GeListNode take the chunk and then handles the chunk ids the writer produces. CopyInto copies
 * fields and sub-lists as the copy flags allow. The helper arrays own their entries and are
 * created lazily on the node, so a null pointer means "none".
 */
#include "c4d_baselist.h"

#include <algorithm>
#include <cstring>

#include "c4d_customdata.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"
#include "c4d_pluginnode.h"

namespace scenelib {

namespace {
constexpr UInt32 kFlagNotWritten = 0x100000;  // cleared before every write
}

// --- unique ids ------------------------------------------------------------------------------------------

void UniqueIDArray::Clear() {
  for (Int32 i = 0; i < items_.Count(); ++i) {
    UniqueIDEntry* e = items_.At(i);
    FreeMemory(e->bytes);
    DeleteObject(e);
  }
  items_.Clear();
  // An empty array counts as sorted, so the next Find skips the sort.
  sorted_ = true;
}

// Sorts on demand, then runs a lower-bound binary search, so among equal application ids the first
// one is returned.
UniqueIDEntry* UniqueIDArray::Find(Int32 applicationId) {
  const Int32 n = items_.Count();
  if (!sorted_) {
    // Insertion sort: the arrays hold a handful of ids, appended once.
    for (Int32 i = 1; i < n; ++i) {
      UniqueIDEntry* e = items_.At(i);
      Int32 j = i - 1;
      while (j >= 0 && items_.At(j)->applicationId > e->applicationId) --j;
      if (j + 1 != i) {
        items_.RemoveAt(i);
        items_.InsertAt(e, j + 1);  // never grows: one slot was just freed
      }
    }
    sorted_ = true;
  }
  // Example: [3, 5, 9] searched for 5 gives mid = 1 (5 < 5 is false, so hi = 1), then mid = 0 (3 <
  // 5, so lo = 1), and the result is slot 1.
  Int32 lo = 0;
  Int32 hi = n;
  while (lo < hi) {
    const Int32 mid = lo + (hi - lo) / 2;
    if (items_.At(mid)->applicationId < applicationId) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // lo equals n when every stored id is smaller than the one searched for.
  return (lo < n && items_.At(lo)->applicationId == applicationId) ? items_.At(lo) : nullptr;
}

// The new entry has size 0 and no bytes, and it always lands at the end, so the array is marked
// unsorted until the next Find.
UniqueIDEntry* UniqueIDArray::Append(Int32 applicationId) {
  UniqueIDEntry* e = NewObject<UniqueIDEntry>();
  if (e == nullptr) return nullptr;
  e->applicationId = applicationId;
  if (!items_.Append(e)) {
    DeleteObject(e);
    return nullptr;
  }
  sorted_ = false;
  return e;
}

void UniqueIDArray::Remove(UniqueIDEntry* entry) {
  // A null entry or one not held here is ignored, so its memory is never freed twice.
  if (entry == nullptr || !items_.RemoveItem(entry)) return;
  FreeMemory(entry->bytes);
  DeleteObject(entry);
}

// --- node items ---------------------------------------------------------------------------------------------

void NodeItemArray::Clear() {
  // Each item owns its container and link, so they are deleted before the buffer itself is freed.
  for (Int32 i = 0; i < count_; ++i) {
    DeleteObject(items_[i].container);
    DeleteObject(items_[i].link);
  }
  FreeMemory(items_);
  count_ = 0;
  capacity_ = 0;
}

NodeItem* NodeItemArray::Append(Int32 flags, Int32 id) {
  if (count_ >= capacity_) {
    // Capacity grows 4, 8, 16 and so on. Growth fails once the byte size of the buffer would
    // exceed INT32_MAX.
    const Int64 grown = capacity_ == 0 ? 4 : static_cast<Int64>(capacity_) * 2;
    if (grown > INT32_MAX / static_cast<Int64>(sizeof(NodeItem))) return nullptr;
    auto* fresh = static_cast<NodeItem*>(AllocateMemoryCleared(static_cast<UInt64>(grown) * sizeof(NodeItem)));
    if (fresh == nullptr) return nullptr;
    // A bitwise move carries the owned container and link pointers into the new buffer, so freeing
    // the old buffer deletes neither of them.
    if (count_ > 0) std::memcpy(static_cast<void*>(fresh), items_, static_cast<size_t>(count_) * sizeof(NodeItem));
    FreeMemory(items_);
    items_ = fresh;
    capacity_ = static_cast<Int32>(grown);
  }
  NodeItem item;
  item.flags = flags;
  item.id = id;
  item.container = NewObject<ValueContainer>();
  item.link = BaseLink::Allocate();
  // When either allocation fails, both are deleted and count_ stays unchanged, so the array never
  // holds a half-made item.
  if (item.container == nullptr || item.link == nullptr) {
    DeleteObject(item.container);
    DeleteObject(item.link);
    return nullptr;
  }
  items_[count_] = item;
  // The pointer points into the buffer and is only valid until the next growth.
  return &items_[count_++];
}

Bool NodeItemArray::CopyTo(NodeItemArray* destination, Int32 copyFlags, AliasTranslation* translation) const {
  (void)copyFlags;  // every item is copied
  if (destination == nullptr) return false;
  // Copying onto itself returns at once, because Clear would destroy the source.
  if (destination == this) return true;
  destination->Clear();
  for (Int32 i = 0; i < count_; ++i) {
    NodeItem* d = destination->Append(items_[i].flags, items_[i].id);
    // On failure the destination keeps the items copied so far.
    if (d == nullptr || !items_[i].container->CopyTo(d->container, translation)) return false;
    items_[i].link->CopyInto(d->link, translation);
  }
  return true;
}

Bool NodeItemArray::Write(HyperFile* file) const {
  if (file == nullptr || !file->WriteInt32(count_)) return false;
  for (Int32 i = 0; i < count_; ++i) {
    if (!file->WriteInt32(items_[i].flags) || !file->WriteInt32(items_[i].id) ||
        !file->WriteContainer(*items_[i].container) || !items_[i].link->Write(file)) {
      return false;
    }
  }
  // The caller sees failure through the file's error state as well as through each individual
  // write.
  return file->GetError() == 0;
}

Bool NodeItemArray::Read(HyperFile* file) {
  Int32 count = 0;
  // An item takes two Int32 values, a container chunk and a memory block: at least 30 bytes.
  if (file == nullptr || !file->ReadInt32(&count) || !file->CheckCount(count, 30)) return false;
  // Items are read into a local array. On failure its destructor frees them and this array keeps
  // its old items.
  NodeItemArray fresh;
  for (Int32 i = 0; i < count; ++i) {
    Int32 flags = 0;
    Int32 id = 0;
    if (!file->ReadInt32(&flags) || !file->ReadInt32(&id)) return false;
    NodeItem* item = fresh.Append(flags, id);
    if (item == nullptr) {
      file->SetError(kHfErrorOutOfMemory);
      return false;
    }
    if (!file->ReadContainer(item->container, true) || !item->link->Read(file)) return false;
  }
  // After the swaps the old items are in fresh, which deletes them on return.
  std::swap(items_, fresh.items_);
  std::swap(count_, fresh.count_);
  std::swap(capacity_, fresh.capacity_);
  return true;
}

// --- parameter states -----------------------------------------------------------------------------------------

void ParameterStateArray::Clear() {
  // Entries are placement-constructed in raw memory, so each one is destroyed explicitly, in
  // reverse order, before the buffer is freed.
  for (Int64 i = count_ - 1; i >= 0; --i) entries_[i].~ParameterStateEntry();
  FreeMemory(entries_);
  count_ = 0;
  capacity_ = 0;
}

Bool ParameterStateArray::Reserve(Int64 needed) {
  if (needed <= capacity_) return true;
  Int64 capacity = capacity_;
  while (capacity < needed) {
    // Grows by about 1.5 and rounds up to a multiple of 16. From 0 this gives 16, then 32, 64 and
    // 112 (3 * 64 + 3 = 195, halved to 97, rounded to 112).
    capacity = (3 * capacity + 3) / 2;
    capacity = (capacity + 15) / 16 * 16;
  }
  // The byte size of the buffer must fit in an Int32.
  if (capacity > INT32_MAX / static_cast<Int64>(sizeof(ParameterStateEntry))) return false;
  auto* fresh = static_cast<ParameterStateEntry*>(
      AllocateMemoryCleared(static_cast<UInt64>(capacity) * sizeof(ParameterStateEntry)));
  if (fresh == nullptr) return false;
  // Each entry is moved by default-constructing it in the new slot and swapping its id and value,
  // so entries are never copied. The old slot is then destroyed while it holds only default
  // members.
  for (Int64 i = 0; i < count_; ++i) {
    new (&fresh[i]) ParameterStateEntry();
    fresh[i].id.Swap(entries_[i].id);
    fresh[i].value.Swap(entries_[i].value);
    entries_[i].~ParameterStateEntry();
  }
  FreeMemory(entries_);
  entries_ = fresh;
  capacity_ = capacity;
  return true;
}

Int64 ParameterStateArray::IndexOf(const ParameterId& id, Bool allowPartial) const {
  // An exact match always wins over a partial one, whatever the order of the entries.
  for (Int64 i = 0; i < count_; ++i) {
    if (entries_[i].id.Equals(id)) return i;
  }
  if (!allowPartial) return -1;
  const Int32 depth = id.Depth();
  // A query of depth 0 never matches partially. Otherwise the first entry whose leading levels all
  // match the query's levels is taken. Example: the query [10] finds the entry [10, 3] when no
  // entry is exactly [10].
  for (Int64 i = 0; i < count_ && depth > 0; ++i) {
    bool prefix = true;
    for (Int32 l = 0; l < depth && prefix; ++l) prefix = entries_[i].id.LevelAt(l).Matches(id.LevelAt(l));
    if (prefix) return i;
  }
  return -1;
}

const ValueVariant& ParameterStateArray::FindValue(const ParameterId& id, Bool allowPartial) const {
  const Int64 i = IndexOf(id, allowPartial);
  // The reference points into the entry buffer, so a later SetValue that grows the array, or a
  // Remove, can invalidate it.
  return i >= 0 ? entries_[i].value : EmptyValue();
}

Bool ParameterStateArray::SetValue(const ParameterId& id, const ValueVariant& value) {
  const Int64 i = IndexOf(id, false);
  if (i >= 0) {
    // An existing entry keeps its slot and only its value is replaced.
    value.CopyTo(entries_[i].value, nullptr);
    return true;
  }
  if (!Reserve(count_ + 1)) return false;
  ParameterStateEntry* e = new (&entries_[count_]) ParameterStateEntry();
  e->id.Assign(id);
  value.CopyTo(e->value, nullptr);
  // The entry is counted before the check, so it stays in the array even when the result is false.
  ++count_;
  // False when Assign did not take over every level of the id.
  return e->id.LevelCount() == id.LevelCount();
}

void ParameterStateArray::Remove(const ParameterId& id) {
  const Int64 i = IndexOf(id, false);
  if (i < 0) return;
  // Swapping bubbles the removed entry to the last slot while the other entries keep their order.
  // Example: removing A from [A, B, C] gives [B, A, C], then [B, C, A], and the last slot is
  // destroyed.
  for (Int64 k = i; k + 1 < count_; ++k) {
    entries_[k].id.Swap(entries_[k + 1].id);
    entries_[k].value.Swap(entries_[k + 1].value);
  }
  entries_[--count_].~ParameterStateEntry();
}

void FreeParameterStateArray(ParameterStateArray** holder) {
  if (holder != nullptr) DeleteObject(*holder);
}

Bool CopyParameterStateArray(const ParameterStateArray* source, ParameterStateArray** destination,
                             AliasTranslation* translation) {
  if (destination == nullptr) return false;
  // The same pointer on both sides, including both null, needs no work.
  if (source == *destination) return true;
  if (source == nullptr) {
    FreeParameterStateArray(destination);
    return true;
  }
  // The copy is built completely before the destination is touched, so on failure the destination
  // is unchanged.
  ParameterStateArray* fresh = NewObject<ParameterStateArray>();
  if (fresh == nullptr || !fresh->Reserve(source->count_)) {
    DeleteObject(fresh);
    return false;
  }
  for (Int64 i = 0; i < source->count_; ++i) {
    ParameterStateEntry* e = new (&fresh->entries_[i]) ParameterStateEntry();
    // count_ is raised before the entry is filled, so DeleteObject(fresh) on failure also destroys
    // this entry.
    fresh->count_ = i + 1;
    e->id.Assign(source->entries_[i].id);
    source->entries_[i].value.CopyTo(e->value, translation);
    if (e->id.LevelCount() != source->entries_[i].id.LevelCount()) {
      DeleteObject(fresh);
      return false;
    }
  }
  FreeParameterStateArray(destination);
  *destination = fresh;
  return true;
}

Bool WriteParameterStateArray(const ParameterStateArray* states, HyperFile* file, Bool withValues) {
  // The leading 1 is the layout version, and a missing array is written as a count of 0.
  if (file == nullptr || !file->WriteInt32(1)) return false;
  if (states == nullptr) return file->WriteInt32(0);
  Int64 count = 0;
  // Two passes are needed because the count must be written before the entries. Without values,
  // only entries whose Int32 is non-zero are counted and written.
  for (Int64 i = 0; i < states->Count(); ++i) {
    if (withValues || states->At(i)->value.AsInt32() != 0) ++count;
  }
  if (count > INT32_MAX || !file->WriteInt32(static_cast<Int32>(count))) return false;
  for (Int64 i = 0; i < states->Count(); ++i) {
    const ParameterStateEntry* e = states->At(i);
    if (!withValues && e->value.AsInt32() == 0) continue;
    if (!e->id.Write(file) || file->GetError() != 0) return false;
    if (withValues) e->value.Write(file);
  }
  return file->GetError() == 0;
}

Bool ReadParameterStateArray(ParameterStateArray** holder, HyperFile* file, Bool withValues) {
  if (holder == nullptr || file == nullptr) return false;
  Int32 version = 0;
  Int32 count = 0;
  if (!file->ReadInt32(&version) || !file->ReadInt32(&count)) return false;
  // An entry takes a parameter id chunk (at least 10 bytes) and, with values, a tagged value.
  if (!file->CheckCount(count, withValues ? 15 : 10)) return false;
  if (count == 0) {
    FreeParameterStateArray(holder);
    return true;
  }
  ParameterStateArray* fresh = NewObject<ParameterStateArray>();
  if (fresh == nullptr) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  bool ok = true;
  for (Int32 i = 0; i < count && ok; ++i) {
    ParameterId id;
    ValueVariant value;
    ok = id.Read(file) && (!withValues || value.Read(file));
    // Entries go through SetValue, so an id repeated in the file yields one entry that holds the
    // last value read.
    if (ok && !fresh->SetValue(id, value)) {
      file->SetError(kHfErrorOutOfMemory);
      ok = false;
    }
  }
  if (!ok) {
    DeleteObject(fresh);
    return false;
  }
  // The holder's old array is replaced only after every entry has been read.
  FreeParameterStateArray(holder);
  *holder = fresh;
  return true;
}

Bool WriteUserDataContainer(const ValueContainer& container, HyperFile* file) {
  if (file == nullptr) return false;
  // An empty container is written as a single 0 with no container chunk.
  if (container.Count() == 0) return file->WriteInt32(0);
  return file->WriteInt32(1) && file->WriteContainer(container);
}

Bool ReadUserDataContainer(ValueContainer* container, HyperFile* file) {
  Int32 flag = 0;
  if (file == nullptr || !file->ReadInt32(&flag)) return false;
  // A flag of zero or below means no container follows, and the destination is left as it was.
  return flag <= 0 || file->ReadContainer(container, true);
}

Bool CopyUserDataContainer(const ValueContainer& source, ValueContainer* destination) {
  if (destination == nullptr) return false;
  return source.CopyTo(destination, nullptr);
}

// --- BaseList2D ------------------------------------------------------------------------------------------------

BaseList2D::BaseList2D() {
  // Each sub-list is told its owning node. Every constructed node gets a fresh GUID, and CopyInto
  // overwrites it only for exact copies.
  shaders_.SetOwner(this);
  shaders2_.SetOwner(this);
  shaders3_.SetOwner(this);
  tracks_.SetOwner(this);
  pluginNodes_.SetOwner(this);
  GenerateGuid(&guid_);
}

BaseList2D::~BaseList2D() {
  DeleteObject(uniqueIds_);
  if (attached_ != nullptr) {
    // Unlike AttachData, the destructor lets the attached data release its resources before
    // deleting it.
    attached_->FreeResources();
    DeleteObject(attached_);
  }
  DeleteObject(items_);
  FreeParameterStateArray(&firstStates_);
  FreeParameterStateArray(&states_);
}

// An id of 0 matches every named node.
Bool BaseList2D::IsOfType(Int32 id) const { return id == 0 || id == typeId_ || id == kClassNamedNode; }

void BaseList2D::AttachData(NodeData* data) {
  // Attaching the same object again must not delete it.
  if (attached_ != nullptr && attached_ != data) DeleteObject(attached_);
  attached_ = data;
}

NodeData* BaseList2D::ReleaseData() {
  NodeData* data = attached_;
  attached_ = nullptr;
  return data;
}

Bool BaseList2D::ReadPluginDataHead(HyperFile* file, Int32* type) {
  Int32 index = 0;
  Utf16String name;
  // All three fields are read before the node changes, so a short read leaves the node untouched.
  // The index is read only to move past it.
  if (!file->ReadInt32(type) || !file->ReadInt32(&index) || !file->ReadString(&name)) return false;
  SetPluginId(*type);
  if (!NodeName().HasText()) SetNodeName(name);
  NodeData* old = ReleaseData();
  FreeNodeData(old);
  return true;
}

UInt32 BaseList2D::ToggleFlags(UInt32 bits) {
  // If any of the bits is set, all of them are cleared; otherwise all are set. Example: flags 0b01
  // toggled with bits 0b11 give 0b00.
  if ((flags_ & bits) != 0) {
    flags_ &= ~bits;
  } else {
    flags_ |= bits;
  }
  return flags_;
}

void BaseList2D::InsertShader(GeListNode* shader, GeListNode* predecessor) { shaders_.InsertAfter(shader, predecessor); }

void BaseList2D::AppendShader(GeListNode* shader) { shaders_.Append(shader); }

namespace {
const ParameterId* TrackId(const GeListNode* node) {
  // Null for nodes that are not tracks, so callers can skip them.
  return (node != nullptr && node->IsOfType(CTrack::kTrackType)) ? &static_cast<const CTrack*>(node)->DescId() : nullptr;
}
}  // namespace

GeListNode* BaseList2D::FindTrackByDescId(const ParameterId& id) const {
  const Int32 depth = id.Depth();
  if (depth == 0) return nullptr;
  // Only the id of each level up to the query's depth is compared, so the first track in list
  // order whose id begins with the query wins. Example: the query [10] finds a track for [10, 2].
  for (GeListNode* t = tracks_.First(); t != nullptr; t = t->Next()) {
    const ParameterId* own = TrackId(t);
    if (own == nullptr) continue;
    bool match = true;
    for (Int32 l = 0; l < depth && match; ++l) match = own->LevelAt(l).id == id.LevelAt(l).id;
    if (match) return t;
  }
  return nullptr;
}

void BaseList2D::AppendTrack(GeListNode* track) {
  if (track == nullptr) return;
  tracks_.Append(track);
  // Only real tracks learn their owner; other nodes are appended without one.
  if (track->IsOfType(CTrack::kTrackType)) static_cast<CTrack*>(track)->SetTrackOwner(this);
}

void BaseList2D::InsertTrackSorted(GeListNode* track) {
  if (track == nullptr) return;
  const ParameterId* id = TrackId(track);
  GeListNode* before = nullptr;
  // A node that is not a track has no id and is always appended.
  for (GeListNode* t = tracks_.First(); t != nullptr && id != nullptr; t = t->Next()) {
    const ParameterId* other = TrackId(t);
    if (other == nullptr) continue;
    for (Int32 l = 0;; ++l) {
      const Int32 a = id->LevelAt(l).id;
      const Int32 b = other->LevelAt(l).id;
      if (a == 0 || b == 0) break;  // equal, or one is a prefix of the other: passed
      if (a != b) {
        // The new track goes before the first track whose id is greater at the first differing
        // level. Example: [10, 2] goes into [10, 1], [10, 5] in front of [10, 5]. Equal ids or
        // prefixes never count as greater, so such a track lands after its equals.
        if (b > a) before = t;
        break;
      }
    }
    if (before != nullptr) break;
  }
  if (before != nullptr) {
    tracks_.InsertBefore(track, before);
  } else {
    tracks_.Append(track);
  }
  if (track->IsOfType(CTrack::kTrackType)) static_cast<CTrack*>(track)->SetTrackOwner(this);
}

Bool BaseList2D::SetParameterState(const ParameterId& id, Int32 state) {
  // Compared with an exact match only. Asking for 0 when no entry exists returns here without
  // creating the array.
  if (ParameterState(id, false) == state) return true;
  if (state == 0) {
    if (states_ != nullptr) states_->Remove(id);
    return true;
  }
  if (states_ == nullptr) {
    states_ = NewObject<ParameterStateArray>();
    if (states_ == nullptr) return false;
  }
  return states_->SetValue(id, ValueVariant(state));
}

Int32 BaseList2D::ParameterState(const ParameterId& id, Bool allowPartial) const {
  return states_ != nullptr ? states_->FindValue(id, allowPartial).AsInt32() : 0;
}

Bool BaseList2D::SetUniqueId(Int32 applicationId, const void* bytes, Int64 size) {
  if (applicationId == kGuidApplicationId) {
    // The GUID id writes straight into the node's 16-byte GUID and never creates an entry in the
    // array.
    if (size != 16 || bytes == nullptr) return false;
    std::memcpy(guid_.bytes, bytes, 16);
    return true;
  }
  // A size of 0 is allowed and stores an entry without bytes.
  if (size < 0 || (bytes == nullptr && size > 0)) return false;
  if (uniqueIds_ == nullptr) {
    uniqueIds_ = NewObject<UniqueIDArray>();
    if (uniqueIds_ == nullptr) return false;
  }
  UniqueIDEntry* e = uniqueIds_->Find(applicationId);
  if (e == nullptr) e = uniqueIds_->Append(applicationId);
  if (e == nullptr) return false;
  // A buffer of the same size is reused; a size change frees it so it is allocated again below.
  if (e->size != size) {
    FreeMemory(e->bytes);
    e->size = 0;
  }
  if (e->bytes == nullptr && size > 0) {
    e->bytes = static_cast<UInt8*>(AllocateMemoryCleared(static_cast<UInt64>(size)));
    if (e->bytes == nullptr) {
      // The entry is removed even if it existed before, because its old bytes may already have
      // been freed by the size change.
      uniqueIds_->Remove(e);
      return false;
    }
  }
  if (size > 0) std::memcpy(e->bytes, bytes, static_cast<size_t>(size));
  e->size = size;
  return true;
}

// Not const, because Find may sort the array first. The GUID id always succeeds.
Bool BaseList2D::FindUniqueId(Int32 applicationId, const UInt8** bytes, Int64* size) {
  if (applicationId == kGuidApplicationId) {
    if (bytes != nullptr) *bytes = guid_.bytes;
    if (size != nullptr) *size = 16;
    return true;
  }
  if (uniqueIds_ == nullptr) return false;
  const UniqueIDEntry* e = uniqueIds_->Find(applicationId);
  if (e == nullptr) return false;
  if (bytes != nullptr) *bytes = e->bytes;
  if (size != nullptr) *size = e->size;
  return true;
}

Bool BaseList2D::UniqueIdAt(Int32 index, Int32* applicationId, const UInt8** bytes, Int64* size) const {
  const UniqueIDEntry* e = nullptr;
  // Index 0 is always the GUID, so UniqueIdCount is the array's count plus one and index i maps to
  // array slot i - 1. That order is append order until a Find sorts the array.
  if (index == 0) {
    if (applicationId != nullptr) *applicationId = kGuidApplicationId;
    if (bytes != nullptr) *bytes = guid_.bytes;
    if (size != nullptr) *size = 16;
    return true;
  }
  if (uniqueIds_ != nullptr) e = uniqueIds_->At(index - 1);
  if (e == nullptr) return false;
  if (applicationId != nullptr) *applicationId = e->applicationId;
  if (bytes != nullptr) *bytes = e->bytes;
  if (size != nullptr) *size = e->size;
  return true;
}

NodeItemArray* BaseList2D::EnsureNodeItems() {
  if (items_ == nullptr) items_ = NewObject<NodeItemArray>();
  return items_;
}

Bool BaseList2D::WriteChunks(HyperFile* file) {
  if (file == nullptr) return false;
  // 1. The sub-lists that hold nodes (the plug-in node and third shader lists untested).
  if (tracks_.First() != nullptr && !(file->WriteChunkStart(kChunkTrackList, 0) && tracks_.WriteChunks(file) && file->WriteChunkEnd())) {
    return false;
  }
  if (pluginNodes_.First() != nullptr) {
    file->WriteChunkStart(kChunkPluginNodeList, 0);
    pluginNodes_.WriteChunks(file);
    file->WriteChunkEnd();
  }
  if (shaders_.First() != nullptr && !(file->WriteChunkStart(kChunkShaderList, 0) && shaders_.WriteChunks(file) && file->WriteChunkEnd())) {
    return false;
  }
  if (shaders2_.First() != nullptr &&
      !(file->WriteChunkStart(kChunkShaderList2, 0) && shaders2_.WriteChunks(file) && file->WriteChunkEnd())) {
    return false;
  }
  if (shaders3_.First() != nullptr) {
    file->WriteChunkStart(kChunkShaderList3, 0);
    shaders3_.WriteChunks(file);
    file->WriteChunkEnd();
  }
  // 2. The node record.
  flags_ &= ~kFlagNotWritten;
  const bool linked = Goal().IsLinked();
  // The record is written at level 8. The 0 after the flags fills a field the reader reads and
  // discards.
  if (!file->WriteChunkStart(kChunkNodeRecord, 8) || !file->WriteInt32(static_cast<Int32>(flags_)) ||
      !file->WriteInt32(0) || !file->WriteContainer(data_) || !file->WriteUInt8(linked ? 1 : 0)) {
    return false;
  }
  if (linked) Goal().Write(file);
  // The 1 and 0 are the version and the empty count that the level 2 reader expects. No level 3 or
  // 4 fields are written, since the reader takes those only from files below version 11600.
  if (!file->WriteString(name_) || !WriteUserDataContainer(userData_, file) || !file->WriteInt32(1) ||
      !file->WriteInt32(0) || !link_.Write(file) || !WriteGuid(guid_, file)) {
    return false;
  }
  const bool withItems = items_ != nullptr && items_->Count() != 0;
  file->WriteBool(withItems);
  if (withItems) items_->Write(file);
  WriteParameterStateArray(states_, file, true);
  if (!file->WriteChunkEnd()) return false;
  // 3. Unique ids.
  if (uniqueIds_ != nullptr) {
    if (!file->WriteChunkStart(kChunkUniqueIds, 1) || !file->WriteInt32(uniqueIds_->Count())) return false;
    for (Int32 i = 0; i < uniqueIds_->Count(); ++i) {
      const UniqueIDEntry* e = uniqueIds_->At(i);
      // An entry without bytes is written as a zero-length memory block.
      if (!file->WriteInt32(e->applicationId) || !file->WriteMemory(e->bytes, e->bytes != nullptr ? e->size : 0)) {
        return false;
      }
    }
    if (!file->WriteChunkEnd()) return false;
  }
  // 4. The list-node chunk; 5. a plug-in node's children.
  if (!GeListNode::WriteChunks(file)) return false;
  if (IsOfType(kPluginNodeType)) {
    if (!file->WriteChunkStart(kChunkList, 0)) return false;
    for (GeListNode* c = FirstChild(); c != nullptr; c = c->Next()) {
      // Each child is wrapped in a chunk named by its own ListChunkId, so the reader can dispatch
      // on it.
      if (!file->WriteChunkStart(c->ListChunkId(), 0) || !c->WriteChunks(file) || !file->WriteChunkEnd()) return false;
    }
    if (!file->WriteChunkEnd()) return false;
  }
  return file->GetError() == 0;
}

Bool BaseList2D::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  // The base class gets the first chance at every chunk id. True means the chunk was consumed.
  if (GeListNode::ReadChunk(file, id, level)) return true;
  if (file == nullptr) return false;
  switch (id) {
    case kChunkNodeRecord: {
      Int32 dropped = 0;
      Int32 flags = 0;
      // A short read ends the record early but still reports the chunk as handled, and the fields
      // read before the failure stay set.
      if (!file->ReadInt32(&flags) || !file->ReadInt32(&dropped)) return true;
      flags_ = static_cast<UInt32>(flags);
      // Files below version 7500 hold only the flags.
      if (file->IsFileVersionBelow7500()) return true;
      UInt8 linked = 0;
      if (!file->ReadContainer(&data_, false) || !file->ReadUInt8(&linked)) return true;
      if (linked != 0 && !Goal().Read(file)) return true;
      if (!file->ReadString(&name_)) return true;
      if (level >= 1 && !ReadUserDataContainer(&userData_, file)) return true;
      if (level >= 2) {
        Int32 version = 0;
        if (!file->ReadInt32(&version)) return true;
        if (version == 1) {
          Int32 count = 0;
          // The level 2 version 1 block is a count of chunks that are skipped without being read.
          if (!file->ReadInt32(&count) || !file->CheckCount(count, 10)) return true;
          for (Int32 i = 0; i < count; ++i) {
            if (!file->ReadChunkStart(nullptr, nullptr) || !file->SkipToChunkEnd()) return true;
          }
        }
      }
      // Levels 3 and 4 carry fields only in files below version 11600. They are read and discarded
      // to stay aligned with the stream.
      if (file->IsFileVersionBelow11600()) {
        if (level >= 3 && !file->ReadInt32(&dropped)) return true;
        if (level >= 4) {
          Int32 count = 0;
          if (!file->ReadInt32(&count) || !file->CheckCount(count, 5)) return true;
          for (Int32 i = 0; i < count; ++i) {
            if (!file->ReadInt32(&dropped)) return true;
          }
        }
      }
      if (level >= 5 && !link_.Read(file)) return true;
      if (level >= 6 && !ReadGuid(&guid_, file)) return true;
      if (level >= 7) {
        Bool withItems = false;
        if (!file->ReadBool(&withItems)) return true;
        if (withItems) {
          NodeItemArray* items = EnsureNodeItems();
          if (items == nullptr) {
            file->SetError(kHfErrorOutOfMemory);
            return true;
          }
          if (!items->Read(file)) return true;
        }
      }
      // Replaces states_ only when the array reads fully; a count of 0 frees it.
      if (level >= 8) ReadParameterStateArray(&states_, file, true);
      return true;
    }
    case kChunkUniqueIds: {
      Int32 count = 0;
      // A count of 0 leaves any existing unique ids as they were. A positive count replaces them
      // all.
      if (!file->ReadInt32(&count) || !file->CheckCount(count, 10)) return true;
      if (count > 0) {
        if (uniqueIds_ == nullptr) uniqueIds_ = NewObject<UniqueIDArray>();
        if (uniqueIds_ == nullptr) {
          file->SetError(kHfErrorOutOfMemory);
          return true;
        }
        uniqueIds_->Clear();
        for (Int32 i = 0; i < count; ++i) {
          Int32 appId = 0;
          UInt8* bytes = nullptr;
          Int64 size = 0;
          if (!file->ReadInt32(&appId) || !file->ReadMemory(&bytes, &size)) return true;
          UniqueIDEntry* e = uniqueIds_->Append(appId);
          if (e == nullptr) {
            FreeMemory(bytes);
            file->SetError(kHfErrorOutOfMemory);
            return true;
          }
          // The buffer from ReadMemory passes to the entry, which frees it later.
          e->bytes = bytes;
          e->size = size;
        }
      }
      return true;
    }
    case kChunkShaderList: shaders_.ReadChunkBlock(file, false); return true;
    case kChunkShaderList2: shaders2_.ReadChunkBlock(file, false); return true;
    case kChunkShaderList3: shaders3_.ReadChunkBlock(file, false); return true;
    case kChunkTrackList: tracks_.ReadChunkBlock(file, false); return true;
    case kChunkPluginNodeList: pluginNodes_.ReadChunkBlock(file, false); return true;
    case kChunkList: {
      // Returning false for nodes that are not plug-in nodes, or that have no child list, lets the
      // caller treat the chunk as unknown.
      if (!IsOfType(kPluginNodeType) || ChildList() == nullptr) return false;
      RootPluginNode read;
      read.SetOwner(this);
      if (!read.ReadChunkLoop(file, true)) return true;
      // The nodes read are moved under this node one by one from the front, which keeps their
      // order.
      while (GeListNode* n = read.First()) {
        n->Detach();
        n->AppendUnder(this);
      }
      return true;
    }
    default: return false;
  }
}

Bool BaseList2D::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseList2D*>(destination);
  if (d == nullptr) return false;
  // With kCopyKeepFlags the destination keeps its own flags.
  if ((flags & kCopyKeepFlags) == 0) d->flags_ = flags_;
  if (!data_.CopyTo(&d->data_, translation)) return false;
  // Only an exact copy takes over the GUID and the unique ids. Any other copy gets a fresh GUID,
  // and the destination's unique ids stay untouched.
  if ((flags & kCopyExact) != 0) {
    d->guid_ = guid_;
    if (uniqueIds_ != nullptr) {
      if (d->uniqueIds_ == nullptr) d->uniqueIds_ = NewObject<UniqueIDArray>();
      if (d->uniqueIds_ == nullptr) return false;
      d->uniqueIds_->Clear();
      for (Int32 i = 0; i < uniqueIds_->Count(); ++i) {
        const UniqueIDEntry* e = uniqueIds_->At(i);
        // An entry without bytes makes an exact copy fail, and the destination keeps the entries
        // copied up to that point.
        if (e->bytes == nullptr) return false;
        UniqueIDEntry* c = d->uniqueIds_->Append(e->applicationId);
        if (c == nullptr) return false;
        c->bytes = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(e->size)));
        if (c->bytes == nullptr) return false;
        std::memcpy(c->bytes, e->bytes, static_cast<size_t>(e->size));
        c->size = e->size;
      }
    } else {
      DeleteObject(d->uniqueIds_);
    }
  } else {
    GenerateGuid(&d->guid_);
  }
  link_.CopyInto(&d->link_, translation);
  d->name_.Assign(name_);
  if (!GeListNode::CopyInto(destination, flags, translation)) return false;
  CopyUserDataContainer(userData_, &d->userData_);
  if (!CopyParameterStateArray(firstStates_, &d->firstStates_, translation) ||
      !CopyParameterStateArray(states_, &d->states_, translation)) {
    return false;
  }
  // kCopyNoLists skips the first two shader lists. kCopyNoTracks skips tracks. Either
  // kCopyNoPluginList or kCopyNoLists skips the plug-in nodes and the third shader list.
  if ((flags & kCopyNoLists) == 0) {
    if (!shaders_.CopyIntoWithLinks(&d->shaders_, flags, translation) ||
        !shaders2_.CopyIntoWithLinks(&d->shaders2_, flags, translation)) {
      return false;
    }
  }
  if ((flags & kCopyNoTracks) == 0 && !tracks_.CopyIntoWithLinks(&d->tracks_, flags, translation)) return false;
  if ((flags & (kCopyNoPluginList | kCopyNoLists)) == 0) {
    if (!pluginNodes_.CopyIntoWithLinks(&d->pluginNodes_, flags, translation) ||
        !shaders3_.CopyIntoWithLinks(&d->shaders3_, flags, translation)) {
      return false;
    }
  }
  // Items are copied only when the source has some, so an empty source leaves the destination's
  // items as they are.
  if (items_ != nullptr && items_->Count() > 0) {
    NodeItemArray* items = d->EnsureNodeItems();
    if (items == nullptr || !items_->CopyTo(items, flags, translation)) return false;
  }
  return true;
}

Bool BaseList2D::GetParameterValue(const ParameterId& id, ValueVariant* value) {
  if (value == nullptr) return false;
  const Int32 first = id.LevelAt(0).id;
  // Only the first level decides. 898 and 900 are answered from the node itself before the
  // attached data or the container is asked.
  if (first == kParamEmbeddedLink) {
    ValueVariant link(link_);
    value->Swap(link);
    return true;
  }
  if (first == kParamNodeName) {
    value->StoreString(name_);
    return true;
  }
  if (attached_ != nullptr && attached_->GetParameterValue(id, value)) return true;
  return data_.GetValueByParameterId(id, value);
}

Bool BaseList2D::SetParameterValue(const ParameterId& id, const ValueVariant& value) {
  // There is no special case for 898 or 900 here, so they are set in the attached data or the
  // container like any other id.
  if (attached_ != nullptr && attached_->SetParameterValue(id, value)) return true;
  return data_.SetValueByParameterId(id, value);
}

Bool BaseList2D::SendMessage(Int32 type, void* data, void* extra) {
  // Without attached data every message is reported as unhandled.
  return attached_ != nullptr && attached_->HandleMessage(this, type, data, extra);
}

// --- CTrack ----------------------------------------------------------------------------------------------------

CTrack::CTrack(Int32 type) { SetTypeId(type); }

Bool CTrack::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  // The track's own chunk id equals its type id and carries the parameter id.
  if (id != TypeId()) return false;
  descId_.Read(file);
  return true;
}

Bool CTrack::WriteChunks(HyperFile* file) {
  // The own chunk follows the complete named-node output, so a reader sees the node record before
  // the parameter id.
  return BaseList2D::WriteChunks(file) && file->WriteChunkStart(TypeId(), 0) && descId_.Write(file) &&
         file->GetError() == 0 && file->WriteChunkEnd();
}

Bool CTrack::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<CTrack*>(destination);
  if (d == nullptr || !BaseList2D::CopyInto(destination, flags, translation)) return false;
  d->descId_.Assign(descId_);
  // False when Assign did not take over every level of the parameter id.
  return d->descId_.LevelCount() == descId_.LevelCount();
}

GeListNode* CTrack::Duplicate(Int32 flags, AliasTranslation* translation) {
  // The copy keeps the source's type id and is deleted when copying fails, so the caller receives
  // either a full copy or null.
  CTrack* copy = NewObject<CTrack>(TypeId());
  if (copy == nullptr) return nullptr;
  if (!CopyIntoWithLinks(copy, flags, translation)) {
    DeleteObject(copy);
    return nullptr;
  }
  return copy;
}

namespace {
void RegisterTracks() {
  // Registers a factory for the track family under any type. A request for 5353 keeps that type,
  // and any other type makes a plain kTrackType track.
  RegisterNodeClass(kFamilyTrack, kAnyType, [](Int32 type) -> GeListNode* {
    return NewObject<CTrack>(type == 5353 ? 5353 : CTrack::kTrackType);
  });
}
// A file-scope object receives RegisterTracks as its registration function.
const ModelRegistration kTracks(&RegisterTracks);
}  // namespace

}  // namespace scenelib
