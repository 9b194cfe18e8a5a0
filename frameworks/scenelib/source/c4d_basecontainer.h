// The value container (unit c4d_basecontainer): Int32 keys to values, in insertion
// order. Lookups go through a hash index of the first entry per key, so building a large
// container is linear; the written order is always the list order.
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

  struct Entry {
    Int32 key;
    ValueVariant value;
    Entry* next;
    Entry* prev;
  };

 private:
  friend class ValueContainerIterator;
  struct Slot {
    Entry* first;  // null: free; kTombstone: removed
    Int32 key;
    Int32 count;   // entries with this key
  };

  Entry* FindEntry(Int32 key) const;
  Entry* NewEntry(Int32 key, const ValueVariant* value);
  void Link(Entry* e);
  void Unlink(Entry* e);
  void IndexAdd(Entry* e);
  void IndexRemove(Entry* e);
  bool IndexRebuild(Int32 capacity);
  void IndexDrop();
  Slot* IndexFind(Int32 key) const;

  Int32 id_ = -1;
  Int32 count_ = 0;
  Entry* first_ = nullptr;
  Entry* last_ = nullptr;
  Slot* slots_ = nullptr;
  Int32 slotCapacity_ = 0;
  Int32 slotUsed_ = 0;  // live and tombstone slots
  bool indexBroken_ = false;  // an index allocation failed: linear lookups until rebuilt
};

class ValueContainerIterator {
 public:
  explicit ValueContainerIterator(const ValueContainer* container)
      : current_(container != nullptr ? container->first_ : nullptr) {}
  Bool Next(Int32* key, const ValueVariant** value) {
    if (current_ == nullptr) return false;
    if (key != nullptr) *key = current_->key;
    if (value != nullptr) *value = &current_->value;
    current_ = current_->next;
    return true;
  }

 private:
  const ValueContainer::Entry* current_;
};

}  // namespace scenelib
