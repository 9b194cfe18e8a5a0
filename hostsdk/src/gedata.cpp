// GeData and BaseContainer.
#include "c4d_gedata.h"

#include <cstdint>
#include <new>

#include "host_state.h"

CustomDataType::~CustomDataType() = default;

namespace {

bool IsCustom(Int32 type)
{
  // Every type not listed here is a custom type, held on the heap as a CustomDataType.
  switch (type) {
    case DA_NIL:
    case DA_LLONG:
    case DA_VOID:
    case DA_LONG:
    case DA_REAL:
    case DA_ALIASLINK:
    case DA_VECTOR:
    case DA_MATRIX:
    case DA_STRING:
    case DA_FILENAME:
    case DA_CONTAINER: return false;
    default: return true;
  }
}

template <class T>
const T& As(const void* heavy)
{
  // Reinterprets the heap payload. The caller must already have matched the type.
  return *static_cast<const T*>(heavy);
}

}  // namespace

GeData::GeData() = default;

// Starts from the default empty value and takes o's contents through move assignment.
GeData::GeData(GeData&& o) noexcept { *this = std::move(o); }

void* GeData::CopyHeavy(Int32 type, const void* heavy)
{
  // Scalar types have no payload, so they give nullptr. Otherwise a deep copy is made, and custom
  // types copy through Clone.
  if (!heavy) return nullptr;
  switch (type) {
    case DA_VECTOR: return new Vector(As<Vector>(heavy));
    case DA_MATRIX: return new Matrix(As<Matrix>(heavy));
    case DA_STRING: return new String(As<String>(heavy));
    case DA_FILENAME: return new Filename(As<Filename>(heavy));
    case DA_CONTAINER: return new BaseContainer(As<BaseContainer>(heavy));
    default: return IsCustom(type) ? As<CustomDataType>(heavy).Clone() : nullptr;
  }
}

void GeData::Release() noexcept
{
  if (_heavy) {
    switch (_type) {
      case DA_VECTOR: delete static_cast<Vector*>(_heavy); break;
      case DA_MATRIX: delete static_cast<Matrix*>(_heavy); break;
      case DA_STRING: delete static_cast<String*>(_heavy); break;
      case DA_FILENAME: delete static_cast<Filename*>(_heavy); break;
      case DA_CONTAINER: delete static_cast<BaseContainer*>(_heavy); break;
      // Any type not named above is a custom type.
      default: delete static_cast<CustomDataType*>(_heavy); break;
    }
  }
  _heavy = nullptr;
  // After release the value reads as DA_NIL with zero in the shared number slot.
  _type = DA_NIL;
  _i = 0;
}

// `o` may live inside this value's own container, so everything is taken from it before the old
// container is released.
GeData& GeData::operator=(const GeData& o)
{
  if (this == &o) return *this;
  // The copy is made before Release: if it throws, this value stays unchanged.
  void* heavy = CopyHeavy(o._type, o._heavy);
  const Int32 type = o._type;
  const Int64 i = o._i;
  Release();
  _type = type;
  _i = i;
  _heavy = heavy;
  return *this;
}

GeData& GeData::operator=(GeData&& o) noexcept
{
  if (this == &o) return *this;
  // This value inside `o`'s own container would end up owning itself: copy instead. When memory
  // is too short for the copy, this value is left empty.
  if (o._type == DA_CONTAINER && o._heavy && As<BaseContainer>(o._heavy).Holds(this)) {
    try {
      return *this = static_cast<const GeData&>(o);
    } catch (...) {
      Release();
      return *this;
    }
  }
  // Steals the payload and leaves o as DA_NIL, so o's destructor frees nothing.
  void* heavy = o._heavy;
  const Int32 type = o._type;
  const Int64 i = o._i;
  o._heavy = nullptr;
  o._type = DA_NIL;
  o._i = 0;
  Release();
  _type = type;
  _i = i;
  _heavy = heavy;
  return *this;
}

void GeData::SetNil() { Release(); }

Bool GeData::GetBool() const
{
  switch (_type) {
    case DA_LONG:
    case DA_LLONG: return _i != 0;
    // DA_REAL is true for any nonzero value, NaN included.
    case DA_REAL: return _f != 0.0;
    default: return false;
  }
}

Int32 GeData::GetInt32() const
{
  switch (_type) {
    case DA_LONG: return Int32(_i);
    case DA_LLONG: return Int32(_i);
    case DA_REAL:
      // NaN fails _f == _f and gives 0. Out-of-range values clamp: 3e9 gives 2147483647. Others
      // truncate toward zero: -2.7 gives -2.
      if (!(_f == _f)) return 0;
      if (_f >= 2147483647.0) return 2147483647;
      if (_f <= -2147483648.0) return Int32(-2147483647 - 1);
      return Int32(_f);
    default: return 0;
  }
}

Int64 GeData::GetInt64() const
{
  switch (_type) {
    case DA_LONG:
    case DA_LLONG: return _i;
    case DA_REAL:
      if (!(_f == _f)) return 0;
      // Limits a little inside the Int64 range, so the conversion never overflows.
      if (_f >= 9.2e18) return INT64_MAX;
      if (_f <= -9.2e18) return INT64_MIN;
      return Int64(_f);
    default: return 0;
  }
}

Float GeData::GetFloat() const
{
  switch (_type) {
    case DA_REAL: return _f;
    case DA_LONG:
    case DA_LLONG: return Float(_i);
    default: return 0.0;
  }
}

Vector GeData::GetVector() const { return _type == DA_VECTOR && _heavy ? As<Vector>(_heavy) : Vector(); }
Matrix GeData::GetMatrix() const { return _type == DA_MATRIX && _heavy ? As<Matrix>(_heavy) : Matrix(); }

const String& GeData::GetString() const
{
  // A static empty string is returned on mismatch, because the result is a reference.
  static const String empty;
  return _type == DA_STRING && _heavy ? As<String>(_heavy) : empty;
}

const Filename& GeData::GetFilename() const
{
  static const Filename empty;
  return _type == DA_FILENAME && _heavy ? As<Filename>(_heavy) : empty;
}

BaseContainer* GeData::GetContainer() const
{
  return _type == DA_CONTAINER ? static_cast<BaseContainer*>(_heavy) : nullptr;
}
void* GeData::GetVoid() const { return _type == DA_VOID ? _p : nullptr; }

BaseList2D* GeData::GetLink(const BaseDocument*) const
{
  // Links store the serial and resolve it on each read. A freed node reads as nullptr.
  if (_type != DA_ALIASLINK || _i == 0) return nullptr;
  return kirvo::internal::FindNodeBySerial(_i);
}
Int64 GeData::GetLinkSerial() const { return _type == DA_ALIASLINK ? _i : 0; }

const CustomDataType* GeData::GetCustomDataType(Int32 type) const
{
  return _type == type && IsCustom(type) ? static_cast<const CustomDataType*>(_heavy) : nullptr;
}
CustomDataType* GeData::GetCustomDataTypeWritable(Int32 type)
{
  return _type == type && IsCustom(type) ? static_cast<CustomDataType*>(_heavy) : nullptr;
}

void GeData::SetInt32(Int32 v) { Release(); _type = DA_LONG; _i = v; }
void GeData::SetInt64(Int64 v) { Release(); _type = DA_LLONG; _i = v; }
void GeData::SetFloat(Float v) { Release(); _type = DA_REAL; _f = v; }
void GeData::SetVoid(void* p) { Release(); _type = DA_VOID; _p = p; }

// The new value is made first: when memory is short the old one stays.
void GeData::SetVector(const Vector& v) { Vector* c = new Vector(v); Release(); _type = DA_VECTOR; _heavy = c; }
void GeData::SetMatrix(const Matrix& v) { Matrix* c = new Matrix(v); Release(); _type = DA_MATRIX; _heavy = c; }
void GeData::SetString(const String& v) { String* c = new String(v); Release(); _type = DA_STRING; _heavy = c; }
void GeData::SetFilename(const Filename& v) { Filename* c = new Filename(v); Release(); _type = DA_FILENAME; _heavy = c; }
void GeData::SetContainer(const BaseContainer& v)
{
  BaseContainer* c = new BaseContainer(v);
  Release();
  _type = DA_CONTAINER;
  _heavy = c;
}
void GeData::SetLink(const BaseList2D* node)
{
  // A null node is stored as serial 0, which reads back as no link.
  Int64 serial = node ? kirvo::internal::SerialOfNode(node) : 0;
  Release();
  _type = DA_ALIASLINK;
  _i = serial;
}
void GeData::SetCustomDataType(Int32 type, const CustomDataType& v)
{
  // The clone is made before Release, so a failing Clone keeps the old value.
  CustomDataType* c = v.Clone();
  Release();
  _type = type;
  _heavy = c;
}

bool operator==(const GeData& a, const GeData& b)
{
  // Different types are never equal, so an Int32 5 and a Float 5.0 differ.
  if (a._type != b._type) return false;
  switch (a._type) {
    case DA_NIL: return true;
    case DA_LONG:
    case DA_LLONG:
    case DA_ALIASLINK: return a._i == b._i;
    case DA_REAL: return a._f == b._f;
    case DA_VECTOR: return a.GetVector() == b.GetVector();
    case DA_MATRIX: return a.GetMatrix() == b.GetMatrix();
    case DA_STRING: return a.GetString() == b.GetString();
    case DA_FILENAME: return a.GetFilename() == b.GetFilename();
    case DA_VOID: return a._p == b._p;
    case DA_CONTAINER: {
      const BaseContainer* x = a.GetContainer();
      const BaseContainer* y = b.GetContainer();
      // Containers compare deeply. Custom types compare through IsEqual.
      return (x && y) ? *x == *y : x == y;
    }
    default: {
      const CustomDataType* x = static_cast<const CustomDataType*>(a._heavy);
      const CustomDataType* y = static_cast<const CustomDataType*>(b._heavy);
      if (x && y) return x->IsEqual(*y);
      return !x && !y;
    }
  }
}

// ---- BaseContainer ---------------------------------------------------------------------------------------

BaseContainer::BaseContainer(Int32 id) : _id(id) {}
BaseContainer::~BaseContainer() = default;
// Copying goes through operator=, which builds the whole entry set in one allocation.
BaseContainer::BaseContainer(const BaseContainer& o) { *this = o; }
BaseContainer::BaseContainer(BaseContainer&& o) noexcept : _id(o._id), _entries(std::move(o._entries)) {}

// Header of one allocation made by copy assignment; the entries sit right after it.
struct BaseContainer::EntryBlock
{
  std::size_t live;  // entries of the block not yet freed; the entries follow
};

void BaseContainer::EntryFree::operator()(Entry* e) const noexcept
{
  // Slot 0 marks an entry made on its own. Slot k marks the k-th entry of a block, counting from
  // 1.
  if (e->slot == 0) {
    delete e;
    return;
  }
  static_assert(sizeof(EntryBlock) % alignof(Entry) == 0, "entries follow the block header");
  // For slot 3: first = e - 2, and the header sits just before first. The block is freed with the
  // last live entry.
  Entry* first = e - (e->slot - 1);
  EntryBlock* block = reinterpret_cast<EntryBlock*>(first) - 1;
  e->~Entry();
  if (--block->live == 0) ::operator delete(block);
}

BaseContainer::EntryPtr BaseContainer::NewEntry(Int32 id, const GeData& value)
{
  return EntryPtr(new Entry{id, 0, value});
}

BaseContainer& BaseContainer::operator=(const BaseContainer& o)
{
  if (this == &o) return *this;
  std::vector<EntryPtr> copy;
  copy.reserve(o._entries.size());
  if (!o._entries.empty()) {
    // Slots must fit a UInt32 counted from 1.
    if (o._entries.size() >= std::size_t(UINT32_MAX)) throw std::bad_alloc();
    EntryBlock* block = static_cast<EntryBlock*>(::operator new(sizeof(EntryBlock) + o._entries.size() * sizeof(Entry)));
    block->live = 0;
    Entry* first = reinterpret_cast<Entry*>(block + 1);
    try {
      for (const auto& e : o._entries) {
        const UInt32 slot = UInt32(block->live + 1);
        // Each entry is built in copy before this container changes, so a throw leaves this
        // container as it was.
        copy.emplace_back(new (first + block->live) Entry{e->id, slot, e->data});  // room reserved: no throw
        ++block->live;
      }
    } catch (...) {
      // The entries made so far free the block with the last of them.
      if (block->live == 0) ::operator delete(block);
      throw;
    }
  }
  _id = o._id;
  _entries = std::move(copy);
  return *this;
}

BaseContainer& BaseContainer::operator=(BaseContainer&& o) noexcept
{
  if (this == &o) return *this;
  // This container inside `o` would end up owning itself: copy instead. When memory is too short
  // for the copy, this container is left empty.
  if (o.Holds(this)) {
    try {
      return *this = static_cast<const BaseContainer&>(o);
    } catch (...) {
      _entries.clear();
      return *this;
    }
  }
  _id = o._id;
  _entries = std::move(o._entries);
  return *this;
}

bool BaseContainer::Holds(const void* p) const noexcept
{
  // Walks the nested containers without recursion, so deep nesting cannot exhaust the stack. The
  // moves call it, which must not throw: the containers still to visit wait on the stack, and only
  // a walk with more of them waiting needs the heap. When memory is too short for that, the answer
  // is yes, which makes a move copy instead: a container never ends up owning itself.
  constexpr std::size_t kWaiting = 64;
  const BaseContainer* waiting[kWaiting];
  std::size_t count = 0;
  std::vector<const BaseContainer*> more;
  waiting[count++] = this;
  try {
    while (count > 0 || !more.empty()) {
      const BaseContainer* c = nullptr;
      if (!more.empty()) {
        c = more.back();
        more.pop_back();
      } else {
        c = waiting[--count];
      }
      for (const auto& e : c->_entries) {
        // Matches the value's own address or a nested container, at any depth.
        if (&e->data == p) return true;
        if (const BaseContainer* sub = e->data.GetContainer()) {
          if (sub == p) return true;
          if (count < kWaiting) waiting[count++] = sub;
          else more.push_back(sub);
        }
      }
    }
  } catch (...) {
    return true;
  }
  return false;
}

void BaseContainer::FlushAll() { _entries.clear(); }
BaseContainer* BaseContainer::GetClone() const { return new BaseContainer(*this); }
void BaseContainer::CopyTo(BaseContainer* dest) const { if (dest) *dest = *this; }

Int32 BaseContainer::GetIndexId(Int32 index) const
{
  // An index out of range gives NOTOK.
  return (index >= 0 && index < GetCount()) ? _entries[std::size_t(index)]->id : NOTOK;
}
GeData* BaseContainer::GetIndexData(Int32 index) const
{
  return (index >= 0 && index < GetCount()) ? &_entries[std::size_t(index)]->data : nullptr;
}
Int32 BaseContainer::FindIndex(Int32 id) const
{
  // The first entry with the id wins. InsData can add a duplicate id, and lookups then never see
  // the later one.
  for (std::size_t i = 0; i < _entries.size(); ++i)
    if (_entries[i]->id == id) return Int32(i);
  return NOTOK;
}
Int32 BaseContainer::FindIndex(const GeData* entry) const
{
  if (!entry) return NOTOK;
  for (std::size_t i = 0; i < _entries.size(); ++i)
    if (&_entries[i]->data == entry) return Int32(i);
  return NOTOK;
}

const GeData* BaseContainer::GetDataPointer(Int32 id) const
{
  Int32 i = FindIndex(id);
  return i == NOTOK ? nullptr : &_entries[std::size_t(i)]->data;
}
GeData* BaseContainer::GetDataPointer(Int32 id)
{
  Int32 i = FindIndex(id);
  return i == NOTOK ? nullptr : &_entries[std::size_t(i)]->data;
}
GeData BaseContainer::GetData(Int32 id) const
{
  const GeData* d = GetDataPointer(id);
  return d ? *d : GeData();
}

namespace {
// The entry under id when it holds a number (Int32, Int64 or Float), else nullptr.
const GeData* NumberAt(const BaseContainer& bc, Int32 id)
{
  const GeData* d = bc.GetDataPointer(id);
  // Int32, Int64 and Float entries pass, so the numeric getters convert between them. Any other
  // type gives the default.
  if (!d || (d->GetType() != DA_LONG && d->GetType() != DA_LLONG && d->GetType() != DA_REAL)) return nullptr;
  return d;
}
}  // namespace

Bool BaseContainer::GetBool(Int32 id, Bool def) const
{
  const GeData* d = NumberAt(*this, id);
  if (!d) return def;
  return d->GetBool();
}
Int32 BaseContainer::GetInt32(Int32 id, Int32 def) const
{
  const GeData* d = NumberAt(*this, id);
  if (!d) return def;
  return d->GetInt32();
}
Int64 BaseContainer::GetInt64(Int32 id, Int64 def) const
{
  const GeData* d = NumberAt(*this, id);
  if (!d) return def;
  return d->GetInt64();
}
Float BaseContainer::GetFloat(Int32 id, Float def) const
{
  const GeData* d = NumberAt(*this, id);
  if (!d) return def;
  return d->GetFloat();
}
Vector BaseContainer::GetVector(Int32 id, const Vector& def) const
{
  const GeData* d = GetDataPointer(id);
  return (d && d->GetType() == DA_VECTOR) ? d->GetVector() : def;
}
Matrix BaseContainer::GetMatrix(Int32 id, const Matrix& def) const
{
  const GeData* d = GetDataPointer(id);
  return (d && d->GetType() == DA_MATRIX) ? d->GetMatrix() : def;
}
String BaseContainer::GetString(Int32 id, const String& def) const
{
  const GeData* d = GetDataPointer(id);
  return (d && d->GetType() == DA_STRING) ? d->GetString() : def;
}
Filename BaseContainer::GetFilename(Int32 id, const Filename& def) const
{
  const GeData* d = GetDataPointer(id);
  return (d && d->GetType() == DA_FILENAME) ? d->GetFilename() : def;
}
BaseContainer BaseContainer::GetContainer(Int32 id) const
{
  const GeData* d = GetDataPointer(id);
  // Returns a copy. A missing entry, or one that is not a container, gives an empty container.
  return (d && d->GetContainer()) ? *d->GetContainer() : BaseContainer();
}
BaseContainer* BaseContainer::GetContainerInstance(Int32 id)
{
  GeData* d = GetDataPointer(id);
  return d ? d->GetContainer() : nullptr;
}
const BaseContainer* BaseContainer::GetContainerInstance(Int32 id) const
{
  const GeData* d = GetDataPointer(id);
  return d ? d->GetContainer() : nullptr;
}
BaseList2D* BaseContainer::GetLink(Int32 id, const BaseDocument* doc) const
{
  const GeData* d = GetDataPointer(id);
  return d ? d->GetLink(doc) : nullptr;
}
void* BaseContainer::GetVoid(Int32 id, void* def) const
{
  const GeData* d = GetDataPointer(id);
  return (d && d->GetType() == DA_VOID) ? d->GetVoid() : def;
}
const CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 type) const
{
  const GeData* d = GetDataPointer(id);
  return d ? d->GetCustomDataType(type) : nullptr;
}

GeData* BaseContainer::SetData(Int32 id, const GeData& value)
{
  // Each entry is a separate heap object, so the returned pointer survives later insertions. It
  // dies only when that entry is removed or the container is replaced.
  GeData* d = GetDataPointer(id);
  if (d) {
    *d = value;
    return d;
  }
  return InsData(id, value);
}
void BaseContainer::SetLink(Int32 id, const BaseList2D* node)
{
  GeData d;
  d.SetLink(node);
  SetData(id, d);
}
void BaseContainer::SetVoid(Int32 id, void* p)
{
  GeData d;
  d.SetVoid(p);
  SetData(id, d);
}

GeData* BaseContainer::InsData(Int32 id, const GeData& value)
{
  // Appends even when the id already exists.
  EntryPtr entry = NewEntry(id, value);
  _entries.push_back(std::move(entry));
  return &_entries.back()->data;
}

GeData* BaseContainer::InsDataAfter(Int32 id, const GeData& value, const GeData* last)
{
  // An unknown or null last appends at the end.
  Int32 i = FindIndex(last);
  if (i == NOTOK) return InsData(id, value);
  auto it = _entries.insert(_entries.begin() + i + 1, NewEntry(id, value));
  return &(*it)->data;
}

Bool BaseContainer::RemoveData(Int32 id)
{
  Int32 i = FindIndex(id);
  return i == NOTOK ? false : RemoveIndex(i);
}
Bool BaseContainer::RemoveIndex(Int32 index)
{
  if (index < 0 || index >= GetCount()) return false;
  // Frees the entry, and its block once that block has no live entries left.
  _entries.erase(_entries.begin() + index);
  return true;
}

bool operator==(const BaseContainer& a, const BaseContainer& b)
{
  // Order matters: the same entries in a different order compare unequal.
  if (a._id != b._id || a._entries.size() != b._entries.size()) return false;
  for (std::size_t i = 0; i < a._entries.size(); ++i)
    if (a._entries[i]->id != b._entries[i]->id || !(a._entries[i]->data == b._entries[i]->data)) return false;
  return true;
}
