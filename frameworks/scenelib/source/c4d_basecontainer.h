// The value container (unit c4d_basecontainer): Int32 keys to values, in insertion
// order. Lookups go through a hash index of the first entry per key, so building a large
// container is linear; the written order is always the list order.
//
// The entries lie side by side in a few blocks (each new block as large as all before it), so
// that walking a container reads memory in order. A stored value keeps its address while
// entries are added or replaced: blocks never move. A removal leaves a gap that walks pass
// over; once the gaps outnumber the entries, a removal closes them up, which moves the entries
// that remain (pointers to their values from before that removal are then stale).
#pragma once

#include "c4d_gedata.h"
#include "c4d_parameterid.h"

namespace scenelib {

class ValueContainer {
 public:
  ValueContainer() = default;
  explicit ValueContainer(Int32 id) : id_(id) {}
  ValueContainer(const ValueContainer& other);
  ~ValueContainer();
  ValueContainer& operator=(const ValueContainer& other) { return Assign(other); }

  void RemoveAll();
  Bool CopyTo(ValueContainer* destination, AliasTranslation* translation) const;
  ValueContainer* Clone(AliasTranslation* translation) const;  // null when it cannot be made
  ValueContainer& Assign(const ValueContainer& source);
  Int32 GetId() const { return id_; }
  void SetId(Int32 id) { id_ = id; }
  Int32 Count() const { return count_; }
  // Exchanges the whole content (id and entries) with the other container.
  void Swap(ValueContainer& other);

  ValueVariant* SetValue(Int32 key, const ValueVariant& value);
  ValueVariant* AppendValue(Int32 key, const ValueVariant& value);
  ValueContainer* AppendContainer(Int32 key, const ValueContainer& container);
  // Appends an entry that takes over the value (which becomes empty); null when memory fails.
  ValueVariant* AdoptValue(Int32 key, ValueVariant& value);
  Bool RemoveValue(Int32 key);
  const ValueVariant& GetValue(Int32 key) const;
  ValueVariant* FindValue(Int32 key) const;  // the stored value, or null
  Int32 IndexOfKey(Int32 key) const;
  Int32 KeyAt(Int32 index) const;
  void MergeFrom(const ValueContainer& other);
  Bool Equals(const ValueContainer& other) const;
  Bool Differs(const ValueContainer& other) const { return !Equals(other); }

  Bool GetBool(Int32 key, Bool def = false) const;
  Int32 GetInt32(Int32 key, Int32 def = 0) const;
  Int64 GetInt64(Int32 key, Int64 def = 0) const;
  Float64 GetFloat(Int32 key, Float64 def = 0.0) const;
  Vector3 GetVector(Int32 key, const Vector3& def = Vector3()) const;
  Utf16String GetString(Int32 key, const Utf16String& def = Utf16String()) const;
  FilePath GetFilePath(Int32 key, const FilePath& def = FilePath()) const;
  TimeValue GetTime(Int32 key) const;
  BaseList2D* GetLink(Int32 key) const;
  void* GetCustomData(Int32 key, Int32 typeId) const;
  ValueContainer* GetContainer(Int32 key) const;
  ValueContainer GetContainerCopy(Int32 key) const;

  ValueVariant* SetBool(Int32 key, Bool value) { return SetValue(key, ValueVariant(static_cast<Int32>(value ? 1 : 0))); }
  ValueVariant* SetInt32(Int32 key, Int32 value) { return SetValue(key, ValueVariant(value)); }
  ValueVariant* SetInt64(Int32 key, Int64 value) { return SetValue(key, ValueVariant(value)); }
  ValueVariant* SetFloat(Int32 key, Float64 value) { return SetValue(key, ValueVariant(value)); }
  ValueVariant* SetVector(Int32 key, const Vector3& value) { return SetValue(key, ValueVariant(value)); }
  ValueVariant* SetString(Int32 key, const Utf16String& value) { return SetValue(key, ValueVariant(value)); }
  ValueVariant* SetFilePath(Int32 key, const FilePath& value) { return SetValue(key, ValueVariant(value)); }
  ValueVariant* SetTime(Int32 key, const TimeValue& value) { return SetValue(key, ValueVariant(value)); }
  ValueVariant* SetLink(Int32 key, BaseList2D* node);
  ValueVariant* SetContainer(Int32 key, const ValueContainer& container);

  Bool GetValueByParameterId(const ParameterId& id, ValueVariant* out) const;
  Bool SetValueByParameterId(const ParameterId& id, const ValueVariant& value);
  Bool RemoveByParameterId(const ParameterId& id);

  // Copies the settings of the preview value into the preview value under the key.
  Bool UpdatePreviewData(const ValueVariant& value, Int32 key);

  // Room for `count` entries in all before the next allocation (for a container whose size is
  // known ahead); false when memory fails, which leaves the entries as they were.
  Bool Reserve(Int32 count);

 private:
  friend class ValueContainerIterator;
  friend class HyperFile;  // writes and reads the entries in place
  static constexpr Int32 kRemovedKey = -2;  // the key of a gap; stored keys are -1 or above
  // An entry is its value, which keeps the key in the word that a value leaves to its holder:
  // 32 bytes, two to a cache line.
  struct Entry {
    ValueVariant value;
    Int32 Key() const { return value.holderWord_; }
    void SetKey(Int32 key) { value.holderWord_ = key; }
  };
  // A block of entries: the header, then `capacity` entries of which the first `used` are taken
  // (gaps included).
  struct Block {
    Block* next;
    Int32 used;
    Int32 capacity;
    Entry* Entries() { return reinterpret_cast<Entry*>(this + 1); }
    const Entry* Entries() const { return reinterpret_cast<const Entry*>(this + 1); }
  };
  struct Slot {
    Entry* first;  // null: free; Tombstone(): removed
    Int32 key;
    Int32 count;   // entries with this key
  };

  static Entry* Tombstone() { return reinterpret_cast<Entry*>(alignof(Entry)); }
  Entry* FindEntry(Int32 key) const;
  Entry* NextWithKey(const Entry* e) const;  // the next entry after e with e's key, or null
  // A new entry at the end holding an empty value, listed and indexed; null when memory fails.
  Entry* NewEntry(Int32 key);
  Block* NewBlock(Int32 capacity);
  void RemoveEntry(Entry* e);
  void CloseGaps();
  void FreeBlocks();
  // SetValue that takes the value over (it is left with what the entry held) where SetValue
  // would copy it; null when memory fails.
  ValueVariant* SetTaking(Int32 key, ValueVariant& value);
  // Merges the entries of a container read aside like MergeFrom, but takes their values over;
  // false when memory fails (the entries merged so far stay).
  bool MergeTaking(ValueContainer& other);
  void IndexAdd(Entry* e);
  void IndexRemove(Entry* e);
  bool IndexMake() const;
  bool IndexRebuild(Int32 capacity) const;
  void IndexDrop() const;
  Slot* IndexFind(Int32 key) const;

  Int32 id_ = -1;
  Int32 count_ = 0;     // entries, gaps not counted
  Int32 gaps_ = 0;
  Int32 capacity_ = 0;  // of all blocks
  Block* first_ = nullptr;
  Block* tail_ = nullptr;  // the block that takes the next entry; later blocks are empty
  // The index, made by the first lookup in a container of 8 entries or more.
  mutable Slot* slots_ = nullptr;
  mutable Int32 slotCapacity_ = 0;
  mutable Int32 slotUsed_ = 0;  // live and tombstone slots
  mutable bool indexBroken_ = false;  // an index allocation failed: linear lookups until emptied
};

class ValueContainerIterator {
 public:
  explicit ValueContainerIterator(const ValueContainer* container)
      : block_(container != nullptr ? container->first_ : nullptr) {}
  Bool Next(Int32* key, const ValueVariant** value) {
    for (; block_ != nullptr; block_ = block_->next, index_ = 0) {
      while (index_ < block_->used) {
        const ValueContainer::Entry& e = block_->Entries()[index_++];
        if (e.Key() == ValueContainer::kRemovedKey) continue;
        if (key != nullptr) *key = e.Key();
        if (value != nullptr) *value = &e.value;
        return true;
      }
    }
    return false;
  }

 private:
  const ValueContainer::Block* block_;
  Int32 index_ = 0;
};

}  // namespace scenelib
