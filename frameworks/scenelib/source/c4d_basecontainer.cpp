#include "c4d_basecontainer.h"

#include <cstring>
#include <utility>

#include "c4d_hyperfile.h"
#include "c4d_memory.h"

namespace scenelib {

namespace {
constexpr Int32 kIndexThreshold = 8;  // containers this small are searched in list order
ValueContainer::Entry* const kTombstone = reinterpret_cast<ValueContainer::Entry*>(alignof(ValueContainer::Entry));

inline UInt32 HashKey(Int32 key) { return static_cast<UInt32>(key) * 0x9E3779B1u; }
inline Int32 StoredKey(Int32 key) { return key < 0 ? -1 : key; }
}  // namespace

// --- index -------------------------------------------------------------------------------------------

ValueContainer::Slot* ValueContainer::IndexFind(Int32 key) const {
  if (slots_ == nullptr) return nullptr;
  const UInt32 mask = static_cast<UInt32>(slotCapacity_ - 1);
  for (UInt32 i = HashKey(key) & mask, n = 0; n < static_cast<UInt32>(slotCapacity_); i = (i + 1) & mask, ++n) {
    Slot& s = slots_[i];
    if (s.first == nullptr) return nullptr;
    if (s.first != kTombstone && s.key == key) return &s;
  }
  return nullptr;
}

void ValueContainer::IndexDrop() {
  FreeMemory(slots_);
  slotCapacity_ = 0;
  slotUsed_ = 0;
}

bool ValueContainer::IndexRebuild(Int32 capacity) {
  IndexDrop();
  auto* fresh = static_cast<Slot*>(AllocateMemoryCleared(static_cast<UInt64>(capacity) * sizeof(Slot)));
  if (fresh == nullptr) {
    indexBroken_ = true;  // lookups stay correct, in list order
    return false;
  }
  slots_ = fresh;
  slotCapacity_ = capacity;
  slotUsed_ = 0;
  const UInt32 mask = static_cast<UInt32>(capacity - 1);
  for (Entry* e = first_; e != nullptr; e = e->next) {
    UInt32 i = HashKey(e->key) & mask;
    while (slots_[i].first != nullptr && slots_[i].key != e->key) i = (i + 1) & mask;
    if (slots_[i].first == nullptr) {
      slots_[i].first = e;
      slots_[i].key = e->key;
      slots_[i].count = 1;
      ++slotUsed_;
    } else {
      ++slots_[i].count;
    }
  }
  return true;
}

void ValueContainer::IndexAdd(Entry* e) {
  if (indexBroken_) return;
  if (slots_ == nullptr) {
    if (count_ >= kIndexThreshold) {
      Int32 cap = 32;
      while (cap < count_ * 4) cap *= 2;
      IndexRebuild(cap);  // includes e
    }
    return;
  }
  if (Slot* s = IndexFind(e->key)) {
    ++s->count;  // the first entry with the key stays first
    return;
  }
  if ((slotUsed_ + 1) * 2 > slotCapacity_) {
    if (slotCapacity_ > (1 << 29)) {
      IndexDrop();
      indexBroken_ = true;
      return;
    }
    IndexRebuild(slotCapacity_ * 2);  // includes e
    return;
  }
  const UInt32 mask = static_cast<UInt32>(slotCapacity_ - 1);
  UInt32 i = HashKey(e->key) & mask;
  while (slots_[i].first != nullptr && slots_[i].first != kTombstone) i = (i + 1) & mask;
  if (slots_[i].first == nullptr) ++slotUsed_;
  slots_[i].first = e;
  slots_[i].key = e->key;
  slots_[i].count = 1;
}

void ValueContainer::IndexRemove(Entry* e) {
  Slot* s = IndexFind(e->key);
  if (s == nullptr) return;
  if (--s->count <= 0) {
    s->first = kTombstone;
    return;
  }
  if (s->first == e) {  // the next entry with the key becomes the first
    Entry* n = e->next;
    while (n != nullptr && n->key != e->key) n = n->next;
    s->first = n;
  }
}

// --- list ----------------------------------------------------------------------------------------------

ValueContainer::Entry* ValueContainer::FindEntry(Int32 key) const {
  if (slots_ != nullptr) {
    const Slot* s = IndexFind(key);
    return s != nullptr ? s->first : nullptr;
  }
  for (Entry* e = first_; e != nullptr; e = e->next) {
    if (e->key == key) return e;
  }
  return nullptr;
}

ValueContainer::Entry* ValueContainer::NewEntry(Int32 key, const ValueVariant* value) {
  Entry* e = NewObject<Entry>();
  if (e == nullptr) return nullptr;
  e->key = StoredKey(key);
  e->next = nullptr;
  e->prev = nullptr;
  if (value != nullptr) value->CopyTo(e->value, nullptr);
  return e;
}

void ValueContainer::Link(Entry* e) {
  e->prev = last_;
  e->next = nullptr;
  if (last_ != nullptr) {
    last_->next = e;
  } else {
    first_ = e;
  }
  last_ = e;
  ++count_;
  IndexAdd(e);
}

void ValueContainer::Unlink(Entry* e) {
  IndexRemove(e);
  if (e->prev != nullptr) {
    e->prev->next = e->next;
  } else {
    first_ = e->next;
  }
  if (e->next != nullptr) {
    e->next->prev = e->prev;
  } else {
    last_ = e->prev;
  }
  e->next = e->prev = nullptr;
  --count_;
}

// --- lifetime ----------------------------------------------------------------------------------------------

ValueContainer::ValueContainer(const ValueContainer& other) : id_(other.id_) { other.CopyTo(this, nullptr); }

ValueContainer::~ValueContainer() {
  RemoveAll();
}

void ValueContainer::RemoveAll() {
  Entry* e = first_;
  while (e != nullptr) {
    Entry* next = e->next;
    DeleteObject(e);
    e = next;
  }
  first_ = last_ = nullptr;
  count_ = 0;
  IndexDrop();
  indexBroken_ = false;
}

Bool ValueContainer::CopyTo(ValueContainer* destination, AliasTranslation* translation) const {
  if (destination == nullptr) return false;
  if (destination == this) return true;
  // Built aside first, so that a destination nested in this container is read before it goes.
  ValueContainer copy(id_);
  bool ok = true;
  for (const Entry* e = first_; e != nullptr; e = e->next) {
    Entry* n = copy.NewEntry(e->key, nullptr);
    if (n == nullptr) {
      ok = false;
      continue;
    }
    e->value.CopyTo(n->value, translation);
    copy.Link(n);
  }
  destination->RemoveAll();
  destination->id_ = copy.id_;
  destination->first_ = copy.first_;
  destination->last_ = copy.last_;
  destination->count_ = copy.count_;
  destination->slots_ = copy.slots_;
  destination->slotCapacity_ = copy.slotCapacity_;
  destination->slotUsed_ = copy.slotUsed_;
  destination->indexBroken_ = copy.indexBroken_;
  copy.first_ = copy.last_ = nullptr;
  copy.count_ = 0;
  copy.slots_ = nullptr;
  copy.slotCapacity_ = copy.slotUsed_ = 0;
  return ok;
}

ValueContainer* ValueContainer::Clone(AliasTranslation* translation) const {
  ValueContainer* c = NewObject<ValueContainer>();
  if (c == nullptr) return nullptr;
  CopyTo(c, translation);
  return c;
}

ValueContainer& ValueContainer::Assign(const ValueContainer& source) {
  source.CopyTo(this, nullptr);
  return *this;
}

// --- entries -------------------------------------------------------------------------------------------------

ValueVariant* ValueContainer::SetValue(Int32 key, const ValueVariant& value) {
  Entry* e = FindEntry(key);
  if (e == nullptr) return AppendValue(key, value);
  ValueVariant& stored = e->value;
  const Int32 have = stored.TypeTag();
  const Int32 give = value.TypeTag();
  if (have != give) {
    if (have == kTagFloat && give == kTagInt32) {
      stored.StoreFloat(value.AsFloat());
    } else if (have == kTagInt32 && give == kTagFloat) {
      stored.StoreInt32(value.AsInt32());
    } else {
      value.CopyTo(stored, nullptr);
    }
  } else {
    value.CopyTo(stored, nullptr);  // the very same value (or container) is left alone
  }
  return &stored;
}

ValueVariant* ValueContainer::AppendValue(Int32 key, const ValueVariant& value) {
  Entry* e = NewEntry(key, &value);
  if (e == nullptr) return nullptr;
  Link(e);
  return &e->value;
}

ValueVariant* ValueContainer::AdoptValue(Int32 key, ValueVariant& value) {
  Entry* e = NewEntry(key, nullptr);
  if (e == nullptr) return nullptr;
  e->value.Swap(value);
  Link(e);
  return &e->value;
}

ValueContainer* ValueContainer::AppendContainer(Int32 key, const ValueContainer& container) {
  Entry* e = NewEntry(key, nullptr);
  if (e == nullptr) return nullptr;
  ValueVariant holder(container);  // a deep copy
  if (holder.AsContainer() == nullptr) {
    DeleteObject(e);
    return nullptr;
  }
  e->value.Swap(holder);
  Link(e);
  return e->value.AsContainer();
}

Bool ValueContainer::RemoveValue(Int32 key) {
  Entry* e = FindEntry(key);
  if (e == nullptr) return false;
  Unlink(e);
  DeleteObject(e);
  return true;
}

const ValueVariant& ValueContainer::GetValue(Int32 key) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value : EmptyValue();
}

ValueVariant* ValueContainer::FindValue(Int32 key) const {
  Entry* e = FindEntry(key);
  return e != nullptr ? &e->value : nullptr;
}

Int32 ValueContainer::IndexOfKey(Int32 key) const {
  Int32 i = 0;
  for (const Entry* e = first_; e != nullptr; e = e->next, ++i) {
    if (e->key == key) return i;
  }
  return -1;
}

Int32 ValueContainer::KeyAt(Int32 index) const {
  if (index < 0) return -1;
  Int32 i = 0;
  for (const Entry* e = first_; e != nullptr; e = e->next, ++i) {
    if (i == index) return e->key;
  }
  return -1;
}

void ValueContainer::MergeFrom(const ValueContainer& other) {
  if (&other == this) return;
  // The other container may live inside this one (a sub-container), where a SetValue could
  // release it while it is walked: merge from a copy.
  ValueContainer copy;
  if (!other.CopyTo(&copy, nullptr)) return;
  for (const Entry* e = copy.first_; e != nullptr; e = e->next) SetValue(e->key, e->value);
}

Bool ValueContainer::Equals(const ValueContainer& other) const {
  if (id_ != other.id_) return false;
  const Entry* a = first_;
  const Entry* b = other.first_;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->key != b->key || a->value.TypeTag() != b->value.TypeTag() || !a->value.Equals(b->value)) return false;
  }
  return a == nullptr && b == nullptr;
}

// --- typed access ----------------------------------------------------------------------------------------------

Bool ValueContainer::GetBool(Int32 key, Bool def) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.AsBool() : def;
}
Int32 ValueContainer::GetInt32(Int32 key, Int32 def) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.AsInt32() : def;
}
Int64 ValueContainer::GetInt64(Int32 key, Int64 def) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.AsInt64() : def;
}
Float64 ValueContainer::GetFloat(Int32 key, Float64 def) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.AsFloat() : def;
}
Vector3 ValueContainer::GetVector(Int32 key, const Vector3& def) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.AsVector() : def;
}
Utf16String ValueContainer::GetString(Int32 key, const Utf16String& def) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.AsString() : def;
}
FilePath ValueContainer::GetFilePath(Int32 key, const FilePath& def) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.AsFilePath() : def;
}
TimeValue ValueContainer::GetTime(Int32 key) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.AsTime() : TimeValue();
}
BaseList2D* ValueContainer::GetLink(Int32 key) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.LinkedNode() : nullptr;
}
void* ValueContainer::GetCustomData(Int32 key, Int32 typeId) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.PayloadOfType(typeId) : nullptr;
}
ValueContainer* ValueContainer::GetContainer(Int32 key) const {
  const Entry* e = FindEntry(key);
  return e != nullptr ? e->value.AsContainer() : nullptr;
}
ValueContainer ValueContainer::GetContainerCopy(Int32 key) const {
  const ValueContainer* c = GetContainer(key);
  return c != nullptr ? ValueContainer(*c) : ValueContainer();
}

ValueVariant* ValueContainer::SetLink(Int32 key, BaseList2D* node) {
  const LinkHandlers& links = GetLinkHandlers();
  if (links.make == nullptr || links.destroy == nullptr) return nullptr;
  BaseLink* link = links.make();
  if (link == nullptr) return nullptr;
  if (links.setTarget != nullptr) links.setTarget(link, node);
  ValueVariant value(*link);
  links.destroy(link);
  if (value.IsEmpty()) return nullptr;
  return SetValue(key, value);
}

ValueVariant* ValueContainer::SetContainer(Int32 key, const ValueContainer& container) {
  Entry* e = FindEntry(key);
  if (e != nullptr && e->value.AsContainer() == &container) return &e->value;  // the very same object
  return SetValue(key, ValueVariant(container));
}

// --- parameter ids ----------------------------------------------------------------------------------------------

Bool ValueContainer::GetValueByParameterId(const ParameterId& id, ValueVariant* out) const {
  if (out == nullptr) return false;
  if (id.LevelAt(1).id == 0) {
    GetValue(id.LevelAt(0).id).CopyTo(*out, nullptr);  // the shared empty value when absent
    return true;
  }
  const ValueContainer* current = this;
  Int32 i = 0;
  for (; id.LevelAt(i + 1).id != 0; ++i) {
    const ParameterIdLevel& level = id.LevelAt(i);
    if (level.dataType == 1) continue;
    if (level.dataType == 5) {
      const ValueContainer* sub = current->GetContainer(level.id);
      if (sub == nullptr) {
        out->Release();
        return true;
      }
      current = sub;
      continue;
    }
    if (level.dataType == 23) {
      const Vector3 v = GetVector(level.id, Vector3());  // in the container where the walk started
      const Int32 component = id.LevelAt(i + 1).id;
      if (component >= 1000 && component <= 1002) {
        out->StoreFloat(component == 1000 ? v.x : component == 1001 ? v.y : v.z);
      }
      return true;
    }
    return true;  // another data type: out unchanged
  }
  const Entry* e = current->FindEntry(id.LevelAt(i).id);
  if (e != nullptr) {
    e->value.CopyTo(*out, nullptr);
  } else {
    out->Release();
  }
  return true;
}

Bool ValueContainer::SetValueByParameterId(const ParameterId& id, const ValueVariant& value) {
  if (id.LevelAt(1).id == 0) {
    SetValue(id.LevelAt(0).id, value);
    return true;
  }
  ValueContainer* current = this;
  Int32 i = 0;
  for (; id.LevelAt(i + 1).id != 0; ++i) {
    const ParameterIdLevel& level = id.LevelAt(i);
    if (level.dataType == 5) {
      ValueContainer* sub = current->GetContainer(level.id);
      if (sub == nullptr) {
        current->RemoveValue(level.id);
        sub = current->AppendContainer(level.id, ValueContainer());
        if (sub == nullptr) return false;
      }
      current = sub;
      continue;
    }
    if (level.dataType == 23) {
      Vector3 v = GetVector(level.id, Vector3());  // in the container where the walk started
      const Int32 component = id.LevelAt(i + 1).id;
      const Float64 f = value.AsFloat();
      if (component == 1000) v.x = f;
      if (component == 1001) v.y = f;
      if (component == 1002) v.z = f;
      SetValue(level.id, ValueVariant(v));
      return true;
    }
    return true;  // another data type: nothing stored
  }
  current->SetValue(id.LevelAt(i).id, value);
  return true;
}

Bool ValueContainer::RemoveByParameterId(const ParameterId& id) {
  if (id.LevelAt(1).id == 0) {
    RemoveValue(id.LevelAt(0).id);
    return true;
  }
  const Int32 depth = id.Depth();
  for (Int32 i = 0; i + 1 < depth; ++i) {
    if (id.LevelAt(i).dataType != 5) return false;
  }
  ValueContainer* current = this;
  for (Int32 i = 0; i + 1 < depth; ++i) {
    const Int32 key = id.LevelAt(i).id;
    ValueContainer* sub = current->GetContainer(key);
    if (sub == nullptr) {
      sub = current->AppendContainer(key, ValueContainer());
      if (sub == nullptr) return false;
    }
    current = sub;
  }
  current->RemoveValue(id.LevelAt(depth - 1).id);
  return true;
}

// --- scene file form ----------------------------------------------------------------------------------------------

Bool HyperFile::WriteContainer(const ValueContainer& container) {
  if (!WriteChunkStart(132, 1)) return false;
  if (!WriteInt32(container.GetId())) return false;
  ValueContainerIterator it(&container);
  Int32 key = 0;
  const ValueVariant* value = nullptr;
  while (it.Next(&key, &value)) {
    if (value->TypeTag() == kTagPointer) continue;  // bare pointers are left out whole
    if (!WriteInt32(key) || !value->Write(this) || GetError() != 0) return false;
  }
  return WriteChunkEnd();
}

void ValueContainer::Swap(ValueContainer& other) {
  std::swap(id_, other.id_);
  std::swap(count_, other.count_);
  std::swap(first_, other.first_);
  std::swap(last_, other.last_);
  std::swap(slots_, other.slots_);
  std::swap(slotCapacity_, other.slotCapacity_);
  std::swap(slotUsed_, other.slotUsed_);
  std::swap(indexBroken_, other.indexBroken_);
}

}  // namespace scenelib

namespace scenelib {

Bool HyperFile::ReadContainer(ValueContainer* container, Bool clearFirst) {
  if (container == nullptr) return false;
  Int32 marker = 0;
  Int32 chunkId = 0;
  Int32 level = 0;
  if (!ReadMarker(&marker)) return false;
  if (marker != kHfChunkStart) {
    SetError(kHfErrorValueType);
    return false;
  }
  if (!ReadChunkHeader(&chunkId, &level)) return false;
  if (chunkId != 132 || level < 1) {
    SetError(kHfErrorBadData);
    return false;
  }
  if (!EnterNesting()) return false;
  // Read aside, so that a failed read leaves the container as it was.
  ValueContainer read;
  Int32 id = -1;
  bool ok = ReadInt32(&id);
  read.SetId(id);
  while (ok) {
    if (!ReadMarker(&marker)) {
      ok = false;
      break;
    }
    if (marker == kHfChunkEnd) break;
    if (marker != kHfInt32) {
      SetError(kHfErrorValueType);
      ok = false;
      break;
    }
    UInt8 b[4];
    if (!RawBytes(b, 4)) {
      ok = false;
      break;
    }
    const Int32 key = static_cast<Int32>((UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | b[3]);
    ValueVariant* slot = read.AppendValue(key, EmptyValue());
    if (slot == nullptr) {
      SetError(kHfErrorOutOfMemory);
      ok = false;
      break;
    }
    ok = slot->Read(this);
  }
  LeaveNesting();
  if (!ok) return false;
  if (!clearFirst) {
    container->MergeFrom(read);
    return true;
  }
  container->Swap(read);  // the values as read: links stay bound to the file's translation
  return true;
}

}  // namespace scenelib
