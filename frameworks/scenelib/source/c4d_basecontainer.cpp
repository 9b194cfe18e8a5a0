#include "c4d_basecontainer.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

#include "c4d_hyperfile.h"
#include "c4d_memory.h"

namespace scenelib {

static_assert(sizeof(ValueVariant) == 32, "a value takes 32 bytes");

namespace {
constexpr Int32 kIndexThreshold = 8;  // containers this small are searched in list order
constexpr Int32 kFirstBlock = 8;      // entries in a container's first block
constexpr Int32 kLookAhead = 24;      // entries between the one written and the one fetched

// A number of this run, from where the loader placed the library and the clock: keys read from a
// file cannot be chosen to share a slot of the index, as they could with a fixed hash (keys that
// share their low bits all fell on one run of slots, which made a file's container quadratic).
UInt32 KeySeed() {
  static const UInt32 seed = [] {
    static const char anchor = 0;
    const UInt64 a = static_cast<UInt64>(reinterpret_cast<std::uintptr_t>(&anchor)) ^
                     static_cast<UInt64>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    return static_cast<UInt32>(a ^ (a >> 29) ^ (a >> 47));
  }();
  return seed;
}
// The product's high bits are folded into the low bits that the slot mask keeps.
inline UInt32 HashKey(Int32 key) {
  const UInt32 h = (static_cast<UInt32>(key) ^ KeySeed()) * 0x9E3779B1u;
  return h ^ (h >> 15);
}
inline Int32 StoredKey(Int32 key) { return key < 0 ? -1 : key; }
}  // namespace

// --- index -------------------------------------------------------------------------------------------

ValueContainer::Slot* ValueContainer::IndexFind(Int32 key) const {
  if (slots_ == nullptr) return nullptr;
  const UInt32 mask = static_cast<UInt32>(slotCapacity_ - 1);
  for (UInt32 i = HashKey(key) & mask, n = 0; n < static_cast<UInt32>(slotCapacity_); i = (i + 1) & mask, ++n) {
    Slot& s = slots_[i];
    if (s.first == nullptr) return nullptr;
    if (s.first != Tombstone() && s.key == key) return &s;
  }
  return nullptr;
}

void ValueContainer::IndexDrop() const {
  FreeMemory(slots_);
  slotCapacity_ = 0;
  slotUsed_ = 0;
}

bool ValueContainer::IndexRebuild(Int32 capacity) const {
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
  for (Block* b = first_; b != nullptr; b = b->next) {
    for (Entry *e = b->Entries(), *end = e + b->used; e != end; ++e) {
      if (e->Key() == kRemovedKey) continue;
      UInt32 i = HashKey(e->Key()) & mask;
      while (slots_[i].first != nullptr && slots_[i].key != e->Key()) i = (i + 1) & mask;
      if (slots_[i].first == nullptr) {
        slots_[i].first = e;
        slots_[i].key = e->Key();
        slots_[i].count = 1;
        ++slotUsed_;
      } else {
        ++slots_[i].count;
      }
    }
  }
  return true;
}

bool ValueContainer::IndexMake() const {
  Int32 cap = 32;
  while (static_cast<Int64>(count_) * 4 > static_cast<Int64>(cap) * 3 && cap < (1 << 29)) cap *= 2;  // at most three quarters full
  return IndexRebuild(cap);
}

void ValueContainer::IndexAdd(Entry* e) {
  if (slots_ == nullptr) return;  // made by the first lookup that needs it
  // One probe: the key's slot (a further entry with the key: the first stays first), or else the
  // first removed or free slot on the way.
  const Int32 key = e->Key();
  const UInt32 mask = static_cast<UInt32>(slotCapacity_ - 1);
  Slot* reuse = nullptr;
  UInt32 i = HashKey(key) & mask;
  for (UInt32 n = 0; n < static_cast<UInt32>(slotCapacity_); i = (i + 1) & mask, ++n) {
    Slot& s = slots_[i];
    if (s.first == nullptr) break;
    if (s.first == Tombstone()) {
      if (reuse == nullptr) reuse = &s;
    } else if (s.key == key) {
      ++s.count;
      return;
    }
  }
  if (reuse == nullptr) {
    if (static_cast<Int64>(slotUsed_ + 1) * 4 > static_cast<Int64>(slotCapacity_) * 3) {  // at most three quarters full
      if (slotCapacity_ > (1 << 28)) {
        IndexDrop();
        indexBroken_ = true;
        return;
      }
      // Mostly removed keys: the same size again without them; else twice the size.
      IndexRebuild(static_cast<Int64>(count_) * 2 < slotCapacity_ ? slotCapacity_ : slotCapacity_ * 2);  // includes e
      return;
    }
    reuse = &slots_[i];
    ++slotUsed_;
  }
  reuse->first = e;
  reuse->key = key;
  reuse->count = 1;
}

void ValueContainer::IndexRemove(Entry* e) {
  Slot* s = IndexFind(e->Key());
  if (s == nullptr) return;
  if (--s->count <= 0) {
    s->first = Tombstone();
    return;
  }
  if (s->first == e) s->first = NextWithKey(e);  // the next entry with the key becomes the first
}

// --- entries in blocks ------------------------------------------------------------------------------------

ValueContainer::Entry* ValueContainer::FindEntry(Int32 key) const {
  // The index is made when a lookup first needs it: a container filled without lookups (read
  // from a file, copied) never pays for it.
  if (slots_ == nullptr && count_ >= kIndexThreshold && !indexBroken_) IndexMake();
  if (slots_ != nullptr) {
    const Slot* s = IndexFind(key);
    return s != nullptr ? s->first : nullptr;
  }
  if (key == kRemovedKey) return nullptr;
  for (Block* b = first_; b != nullptr; b = b->next) {
    for (Entry *e = b->Entries(), *end = e + b->used; e != end; ++e) {
      if (e->Key() == key) return e;
    }
  }
  return nullptr;
}

ValueContainer::Entry* ValueContainer::NextWithKey(const Entry* e) const {
  Block* b = first_;
  while (b != nullptr && !(e >= b->Entries() && e < b->Entries() + b->used)) b = b->next;
  if (b == nullptr) return nullptr;
  Entry* from = b->Entries() + (e - b->Entries()) + 1;
  for (; b != nullptr; b = b->next, from = b != nullptr ? b->Entries() : nullptr) {
    for (Entry* end = b->Entries() + b->used; from != end; ++from) {
      if (from->Key() == e->Key()) return from;
    }
  }
  return nullptr;
}

ValueContainer::Block* ValueContainer::NewBlock(Int32 capacity) {
  auto* b = static_cast<Block*>(AllocateMemory(sizeof(Block) + static_cast<UInt64>(capacity) * sizeof(Entry)));
  if (b == nullptr) return nullptr;
  b->next = nullptr;
  b->used = 0;
  b->capacity = capacity;
  return b;
}

ValueContainer::Entry* ValueContainer::NewEntry(Int32 key) {
  if (tail_ != nullptr && tail_->used == tail_->capacity && tail_->next != nullptr) tail_ = tail_->next;
  if (tail_ == nullptr || tail_->used == tail_->capacity) {
    if (capacity_ > INT32_MAX / 2) return nullptr;
    Block* b = NewBlock(capacity_ < kFirstBlock ? kFirstBlock : capacity_);
    if (b == nullptr) return nullptr;
    capacity_ += b->capacity;
    if (tail_ != nullptr) {
      tail_->next = b;
    } else {
      first_ = b;
    }
    tail_ = b;
  }
  Entry* e = tail_->Entries() + tail_->used++;
  new (&e->value) ValueVariant();
  e->SetKey(StoredKey(key));
  ++count_;
  IndexAdd(e);
  return e;
}

Bool ValueContainer::Reserve(Int32 count) {
  Int32 room = 0;
  for (Block* b = tail_; b != nullptr; b = b->next) room += b->capacity - b->used;
  const Int64 need = static_cast<Int64>(count) - count_ - room;
  if (need <= 0) return true;
  if (capacity_ > INT32_MAX / 2 || need > INT32_MAX / 2) return false;
  Block* b = NewBlock(static_cast<Int32>(need));
  if (b == nullptr) return false;
  // An index in use is grown at once to the size that the entries to come need.
  if (slots_ != nullptr && static_cast<Int64>(count) * 4 > static_cast<Int64>(slotCapacity_) * 3) {
    Int32 cap = slotCapacity_;
    while (static_cast<Int64>(count) * 4 > static_cast<Int64>(cap) * 3 && cap < (1 << 29)) cap *= 2;
    if (!IndexRebuild(cap)) {
      FreeMemory(b);
      return false;
    }
  }
  capacity_ += b->capacity;
  Block* last = tail_;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (last != nullptr) {
    last->next = b;
  } else {
    first_ = tail_ = b;
  }
  return true;
}

void ValueContainer::RemoveEntry(Entry* e) {
  IndexRemove(e);
  e->value.Release();
  e->SetKey(kRemovedKey);
  --count_;
  ++gaps_;
  // Gaps at the end give their room back at once.
  while (tail_->used > 0 && tail_->Entries()[tail_->used - 1].Key() == kRemovedKey) {
    --tail_->used;
    --gaps_;
  }
  if (gaps_ > count_ && gaps_ >= kFirstBlock) CloseGaps();
}

void ValueContainer::CloseGaps() {
  // Entries move forward, bit by bit, over the gaps (front to back, so that an entry never lands
  // on one not yet moved); the blocks left empty stay for later entries.
  Block* to = first_;
  Int32 at = 0;
  for (Block* b = first_; b != nullptr; b = b->next) {
    for (Entry *e = b->Entries(), *end = e + b->used; e != end; ++e) {
      if (e->Key() == kRemovedKey) continue;
      if (at == to->capacity) {
        to = to->next;
        at = 0;
      }
      Entry* d = to->Entries() + at++;
      if (d == e) continue;
      std::memcpy(static_cast<void*>(d), static_cast<const void*>(e), sizeof(Entry));
      if (Slot* s = IndexFind(d->Key())) {  // the index follows the first entry of each key
        if (s->first == e) s->first = d;
      }
    }
  }
  for (Block* b = first_; b != nullptr; b = b->next) b->used = 0;
  // Every block before `to` is full again.
  for (Block* b = first_; b != to; b = b->next) b->used = b->capacity;
  to->used = at;
  tail_ = to;
  gaps_ = 0;
}

void ValueContainer::FreeBlocks() {
  Block* b = first_;
  while (b != nullptr) {
    Block* next = b->next;
    for (Entry *e = b->Entries(), *end = e + b->used; e != end; ++e) e->value.~ValueVariant();
    FreeMemory(b);
    b = next;
  }
  first_ = tail_ = nullptr;
  count_ = gaps_ = capacity_ = 0;
}

// --- lifetime ----------------------------------------------------------------------------------------------

ValueContainer::ValueContainer(const ValueContainer& other) : id_(other.id_) { other.CopyTo(this, nullptr); }

ValueContainer::~ValueContainer() {
  RemoveAll();
}

void ValueContainer::RemoveAll() {
  FreeBlocks();
  IndexDrop();
  indexBroken_ = false;
}

Bool ValueContainer::CopyTo(ValueContainer* destination, AliasTranslation* translation) const {
  if (destination == nullptr) return false;
  if (destination == this) return true;
  // Built aside first, so that a destination nested in this container is read before it goes.
  ValueContainer copy(id_);
  bool ok = copy.Reserve(count_);
  for (const Block* b = first_; b != nullptr; b = b->next) {
    for (const Entry *e = b->Entries(), *end = e + b->used; e != end; ++e) {
      if (e->Key() == kRemovedKey) continue;
      Entry* n = copy.NewEntry(e->Key());
      if (n == nullptr) {
        ok = false;
        continue;
      }
      e->value.CopyTo(n->value, translation);
    }
  }
  destination->RemoveAll();
  destination->Swap(copy);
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
  // A new entry never moves the others: the value may be one of them.
  Entry* e = NewEntry(key);
  if (e == nullptr) return nullptr;
  value.CopyTo(e->value, nullptr);
  return &e->value;
}

ValueVariant* ValueContainer::AdoptValue(Int32 key, ValueVariant& value) {
  Entry* e = NewEntry(key);
  if (e == nullptr) return nullptr;
  e->value.Swap(value);
  return &e->value;
}

ValueContainer* ValueContainer::AppendContainer(Int32 key, const ValueContainer& container) {
  ValueVariant holder(container);  // a deep copy
  if (holder.AsContainer() == nullptr) return nullptr;
  ValueVariant* stored = AdoptValue(key, holder);
  return stored != nullptr ? stored->AsContainer() : nullptr;
}

Bool ValueContainer::RemoveValue(Int32 key) {
  Entry* e = FindEntry(key);
  if (e == nullptr) return false;
  RemoveEntry(e);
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
  ValueContainerIterator it(this);
  Int32 k = 0;
  for (Int32 i = 0; it.Next(&k, nullptr); ++i) {
    if (k == key) return i;
  }
  return -1;
}

Int32 ValueContainer::KeyAt(Int32 index) const {
  if (index < 0) return -1;
  ValueContainerIterator it(this);
  Int32 k = 0;
  for (Int32 i = 0; it.Next(&k, nullptr); ++i) {
    if (i == index) return k;
  }
  return -1;
}

void ValueContainer::MergeFrom(const ValueContainer& other) {
  if (&other == this) return;
  // The other container may live inside this one (a sub-container), where a SetValue could
  // release it while it is walked: merge from a copy.
  ValueContainer copy;
  if (!other.CopyTo(&copy, nullptr)) return;
  ValueContainerIterator it(&copy);
  Int32 key = 0;
  const ValueVariant* value = nullptr;
  while (it.Next(&key, &value)) SetValue(key, *value);
}

ValueVariant* ValueContainer::SetTaking(Int32 key, ValueVariant& value) {
  Entry* e = FindEntry(key);
  if (e == nullptr) return AdoptValue(key, value);
  // SetValue's rules, with the value taken over where SetValue would copy it.
  ValueVariant& stored = e->value;
  const Int32 have = stored.TypeTag();
  const Int32 give = value.TypeTag();
  if (have == kTagFloat && give == kTagInt32) {
    stored.StoreFloat(value.AsFloat());
  } else if (have == kTagInt32 && give == kTagFloat) {
    stored.StoreInt32(value.AsInt32());
  } else {
    stored.Swap(value);
  }
  return &stored;
}

bool ValueContainer::MergeTaking(ValueContainer& other) {
  for (Block* b = other.first_; b != nullptr; b = b->next) {
    for (Entry *o = b->Entries(), *end = o + b->used; o != end; ++o) {
      if (o->Key() != kRemovedKey && SetTaking(o->Key(), o->value) == nullptr) return false;
    }
  }
  return true;
}

Bool ValueContainer::Equals(const ValueContainer& other) const {
  if (id_ != other.id_) return false;
  ValueContainerIterator a(this);
  ValueContainerIterator b(&other);
  Int32 ka = 0, kb = 0;
  const ValueVariant* va = nullptr;
  const ValueVariant* vb = nullptr;
  for (;;) {
    const bool moreA = a.Next(&ka, &va);
    const bool moreB = b.Next(&kb, &vb);
    if (!moreA || !moreB) return moreA == moreB;
    if (ka != kb || va->TypeTag() != vb->TypeTag() || !va->Equals(*vb)) return false;
  }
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
  ValueVariant value = ValueVariant::OfType(kTagLink);  // one new link, which the entry takes over
  if (value.AsLink() == nullptr) return nullptr;
  if (node != nullptr && (links.setTarget == nullptr || !links.setTarget(value.AsLink(), node))) return nullptr;
  return SetTaking(key, value);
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

// An entry at `out` (at most kLargestEntry bytes): the key and the value's tag as two Int32
// values, then a number, vector, time or plain link whole. Answers the count of bytes put:
// positive when the entry is complete, negated when the value's writer adds the rest (after the
// tag for a link, after the key for other kinds, which write their tag themselves).
Int64 HyperFile::EncodeEntry(UInt8* out, Int32 key, const ValueVariant& v, const LinkHandlers& links) {
  const Int32 tag = v.tag_;
  out[0] = kHfInt32;
  Put32(out + 1, static_cast<UInt32>(key));
  out[5] = kHfInt32;
  Put32(out + 6, static_cast<UInt32>(tag));
  if ((tag == kTagInt32 || tag == kTagFloat) && singlePrecision_ == 0) {
    // The two commonest kinds without a branch between them: eight payload bytes are put either
    // way, of which an Int32 keeps four.
    UInt64 raw;
    std::memcpy(&raw, &v.payload_, 8);
    const bool isFloat = tag == kTagFloat;
    const UInt64 floatBits = (raw & 0x7FF0000000000000ull) == 0x7FF0000000000000ull ? 0 : raw;  // no infinity or NaN
    const UInt64 bigEndian = isFloat ? __builtin_bswap64(floatBits) : __builtin_bswap32(static_cast<UInt32>(raw));
    out[10] = isFloat ? kHfFloat : kHfInt32;
    std::memcpy(out + 11, &bigEndian, 8);
    return isFloat ? 19 : 15;
  }
  Int64 n = 11;
  switch (tag) {
    case kTagEmpty:
    case kTagGuid: return 10;  // the tag alone
    case kTagInt32:
      out[10] = kHfInt32;
      Put32(out + 11, static_cast<UInt32>(v.payload_.i32));
      return 15;
    case kTagFloat:
      out[10] = kHfFloat;
      return n + PutFloat(out + n, v.payload_.f);
    case kTagInt64:
      out[10] = kHfInt64;
      Put64(out + 11, static_cast<UInt64>(v.payload_.i64));
      return 19;
    case kTagVector: {
      const Vector3& x = *v.Inside<Vector3>();
      out[10] = kHfVector;
      n += PutFloat(out + n, x.x);
      n += PutFloat(out + n, x.y);
      return n + PutFloat(out + n, x.z);
    }
    case kTagTime: {
      const TimeValue& t = *v.Inside<TimeValue>();
      out[10] = kHfTime;
      n += PutFloat(out + n, t.GetNumerator());
      return n + PutFloat(out + n, t.GetDenominator());
    }
    case kTagLink: {
      // A memory block: its head, then the link's bytes where they fit.
      const Int64 size = links.encode != nullptr ? links.encode(static_cast<const BaseLink*>(v.payload_.p), this, out + 15,
                                                                kLargestEntry - 15)
                                                 : 0;
      if (size <= 0) return -10;
      out[10] = kHfMemory;
      Put32(out + 11, static_cast<UInt32>(size));
      return 15 + size;
    }
    default:
      return -5;
  }
}

Bool HyperFile::WriteContainer(const ValueContainer& container) {
  UInt8 head[14] = {kHfChunkStart};
  Put32(head + 1, 132);
  Put32(head + 5, 1);
  head[9] = kHfInt32;
  Put32(head + 10, static_cast<UInt32>(container.GetId()));
  if (!Emit(head, 14)) return false;
  const LinkHandlers& links = GetLinkHandlers();
  for (const ValueContainer::Block* block = container.first_; block != nullptr; block = block->next) {
    for (const ValueContainer::Entry *e = block->Entries(), *end = e + block->used; e != end; ++e) {
      __builtin_prefetch(e + kLookAhead);  // the entries ahead (a prefetch of any address is harmless)
      if (e->Key() == ValueContainer::kRemovedKey || e->value.tag_ == kTagPointer) continue;  // bare pointers are left out whole
      // Straight into the byte file's buffer where it has room, else through a copy.
      UInt8 local[kLargestEntry];
      UInt8* room = Ok() ? file_.WriteRoom(kLargestEntry) : nullptr;
      UInt8* out = room != nullptr ? room : local;
      const Int64 n = EncodeEntry(out, e->Key(), e->value, links);
      const Int64 put = n > 0 ? n : (n == -5 ? 5 : 10);
      if (room != nullptr) {
        file_.CommitRoom(put);
      } else if (!Emit(local, put)) {
        return false;
      }
      if (n > 0) continue;
      const bool written = n == -10 ? links.write != nullptr && links.write(static_cast<const BaseLink*>(e->value.payload_.p), this)
                                    : e->value.Write(this);
      if (!written || GetError() != 0) return false;
    }
  }
  return WriteChunkEnd();
}

void ValueContainer::Swap(ValueContainer& other) {
  std::swap(id_, other.id_);
  std::swap(count_, other.count_);
  std::swap(gaps_, other.gaps_);
  std::swap(capacity_, other.capacity_);
  std::swap(first_, other.first_);
  std::swap(tail_, other.tail_);
  std::swap(slots_, other.slots_);
  std::swap(slotCapacity_, other.slotCapacity_);
  std::swap(slotUsed_, other.slotUsed_);
  std::swap(indexBroken_, other.indexBroken_);
}

}  // namespace scenelib

namespace scenelib {

namespace {
UInt32 Get32(const UInt8* p) {
  UInt32 v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}
Float64 GetFloat64(const UInt8* p) {
  UInt64 v;
  std::memcpy(&v, p, 8);
  v = __builtin_bswap64(v);
  if ((v & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) v = 0;  // infinities and NaN read as 0
  Float64 f;
  std::memcpy(&f, &v, 8);
  return f;
}
}  // namespace

// The next entry of a container being read, when it is a number or a vector that lies whole in
// what the byte file holds read ahead: 1 when it was taken into `read`, -1 when memory failed,
// 0 when the entry is left for the checked way (anything else, and every fault, goes there).
Int32 HyperFile::DecodeEntry(ValueContainer* read) {
  const UInt8* w = Window(15);
  if (w == nullptr || w[0] != kHfInt32 || w[5] != kHfInt32 || singlePrecision_ != 0) return 0;
  const Int32 tag = static_cast<Int32>(Get32(w + 6));
  Int64 n = 0;
  if (tag == kTagInt32 && w[10] == kHfInt32) {
    n = 15;
  } else if (tag == kTagFloat && w[10] == kHfFloat && (w = Window(19)) != nullptr) {
    n = 19;
  } else if (tag == kTagVector && w[10] == kHfVector && (w = Window(35)) != nullptr) {
    n = 35;
  } else {
    return 0;
  }
  ValueContainer::Entry* entry = read->NewEntry(static_cast<Int32>(Get32(w + 1)));
  if (entry == nullptr) return -1;
  if (n == 15) {
    entry->value.StoreInt32(static_cast<Int32>(Get32(w + 11)));
  } else if (n == 19) {
    entry->value.StoreFloat(GetFloat64(w + 11));
  } else {
    entry->value.StoreVector(Vector3(GetFloat64(w + 11), GetFloat64(w + 19), GetFloat64(w + 27)));
  }
  file_.SkipRead(n);
  return 1;
}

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
  // Read aside, so that a failed read leaves the container as it was; a node's record mostly
  // holds as many entries as the node's container has already.
  ValueContainer read;
  if (!clearFirst) read.Reserve(container->Count());
  Int32 id = -1;
  bool ok = ReadInt32(&id);
  read.SetId(id);
  while (ok) {
    const Int32 decoded = DecodeEntry(&read);
    if (decoded > 0) continue;
    if (decoded < 0) {
      SetError(kHfErrorOutOfMemory);
      ok = false;
      break;
    }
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
    ValueContainer::Entry* entry = read.NewEntry(key);
    if (entry == nullptr) {
      SetError(kHfErrorOutOfMemory);
      ok = false;
      break;
    }
    ok = entry->value.Read(this);
  }
  LeaveNesting();
  if (!ok) return false;
  if (!clearFirst) {
    // The values read move over; nothing is copied.
    if (container->MergeTaking(read)) return true;
    SetError(kHfErrorOutOfMemory);
    return false;
  }
  container->Swap(read);  // the values as read: links stay bound to the file's translation
  return true;
}

}  // namespace scenelib
