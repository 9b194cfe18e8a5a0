// Kirvo host layer: typed values (GeData) and containers (BaseContainer).
//
// Host decisions:
// - Value kinds use the host's ids: none 0, Int32 15, Float 19, Vector 23, String 130,
//   Filename 131. Our own further kinds: Int64 5, void pointer 14, Matrix 25, container 133,
//   link 134, custom data = the custom type's id (any id >= 1000, e.g. 1000481, 200000275).
// - Bool is stored as Int32 (kind 15): SetBool(true) stores 1; GetBool() is "Int32 != 0".
// - A typed getter reading a value of another kind answers the default, with two exceptions: Int32,
//   Int64 and Float convert between each other (Float to integer truncates toward zero), and
//   GetBool also accepts Int64 and Float (non-zero is true).
// - A link stores the linked node's serial number (never a pointer): GetLink()
//   answers the node while it exists and nullptr after it was freed.
// - BaseContainer keeps its entries in insertion order. Set*() replaces the first entry of the key,
//   or appends one. InsData()/InsDataAfter() always add a new entry, so a key may occur several
//   times (menu resources rely on that); Get*() and RemoveData() act on the first entry of the key.
// - Entries have stable addresses: a GeData* from GetDataPointer()/GetIndexData() stays valid until
//   that entry is removed or the container is cleared or assigned to.
// - InsDataAfter(id, value, last): inserts behind `last` when `last` is one of this container's
//   entries; when last is nullptr or not an entry of this container, the entry goes to the end.
// - A move assignment whose target lives inside the source (a value moved into an entry of its own
//   container, a container moved into one of its own sub-containers) copies instead, so no value
//   ever owns itself; the source keeps its contents then.
// - Two containers are equal when their ids and their entry lists (key, kind, value, in order) are.
#pragma once

#include <memory>
#include <vector>

#include "ge_sys.h"
#include "c4d_string.h"

class BaseContainer;
class BaseList2D;
class BaseDocument;

enum : Int32
{
  DA_NIL = 0,
  DA_LLONG = 5,
  DA_VOID = 14,
  DA_LONG = 15,
  DA_REAL = 19,
  DA_VECTOR = 23,
  DA_MATRIX = 25,
  DA_STRING = 130,
  DA_FILENAME = 131,
  DA_CONTAINER = 133,
  DA_ALIASLINK = 134,
  DA_CUSTOMDATATYPE_FIRST = 1000,  // custom data types use their own ids from here on
};

// Base of custom data carried in a GeData (e.g. UnitScaleData 200000275). The host copies it with
// Clone() and compares it with IsEqual().
class KIRVO_API CustomDataType
{
public:
  virtual ~CustomDataType();
  virtual CustomDataType* Clone() const = 0;
  virtual Bool IsEqual(const CustomDataType& other) const = 0;
};

class KIRVO_API GeData
{
public:
  GeData();
  // Inline: a number is copied without a call, which containers of many numbers feel.
  GeData(const GeData& o) : _type(o._type), _i(o._i), _heavy(o._heavy ? CopyHeavy(o._type, o._heavy) : nullptr) {}
  GeData(GeData&& o) noexcept;
  GeData& operator=(const GeData& o);
  GeData& operator=(GeData&& o) noexcept;
  ~GeData()
  {
    if (_heavy) Release();
  }

  GeData(Bool v) : GeData() { SetInt32(v ? 1 : 0); }
  GeData(Int32 v) : GeData() { SetInt32(v); }
  GeData(Int64 v) : GeData() { SetInt64(v); }
  GeData(Float v) : GeData() { SetFloat(v); }
  GeData(const Vector& v) : GeData() { SetVector(v); }
  GeData(const Matrix& v) : GeData() { SetMatrix(v); }
  GeData(const String& v) : GeData() { SetString(v); }
  GeData(const char* utf8) : GeData() { SetString(String(utf8)); }
  GeData(const Filename& v) : GeData() { SetFilename(v); }
  GeData(const BaseContainer& v) : GeData() { SetContainer(v); }
  GeData(Int32 customType, const CustomDataType& v) : GeData() { SetCustomDataType(customType, v); }

  Int32 GetType() const { return _type; }
  Bool IsNil() const { return _type == DA_NIL; }
  void SetNil();

  Bool GetBool() const;
  Int32 GetInt32() const;
  Int64 GetInt64() const;
  Float GetFloat() const;
  Vector GetVector() const;
  Matrix GetMatrix() const;
  const String& GetString() const;     // empty String when not a String
  const Filename& GetFilename() const; // empty when not a Filename
  BaseContainer* GetContainer() const; // nullptr when not a container; points into this value
  void* GetVoid() const;
  // Linked node (nullptr when not a link or the node is gone). `doc` is not used.
  BaseList2D* GetLink(const BaseDocument* doc = nullptr) const;
  Int64 GetLinkSerial() const;
  const CustomDataType* GetCustomDataType(Int32 type) const;  // nullptr unless of that type
  CustomDataType* GetCustomDataTypeWritable(Int32 type);

  void SetInt32(Int32 v);
  void SetInt64(Int64 v);
  void SetFloat(Float v);
  void SetVector(const Vector& v);
  void SetMatrix(const Matrix& v);
  void SetString(const String& v);
  void SetFilename(const Filename& v);
  void SetContainer(const BaseContainer& v);
  void SetVoid(void* p);
  void SetLink(const BaseList2D* node);  // nullptr stores a link to nothing
  void SetCustomDataType(Int32 type, const CustomDataType& v);

  friend KIRVO_API bool operator==(const GeData& a, const GeData& b);
  friend bool operator!=(const GeData& a, const GeData& b) { return !(a == b); }

private:
  void Release() noexcept;
  // A copy of the value behind _heavy of the kind, made before anything of this value changes.
  static void* CopyHeavy(Int32 type, const void* heavy);
  // Small: the kind and a number inline; a vector, matrix, text, file name, container or custom
  // data lives behind one pointer, so the many numbers of a container cost a few bytes each.
  Int32 _type = DA_NIL;
  union
  {
    Int64 _i = 0;  // Int32, Int64, link serial
    Float _f;
    void* _p;
  };
  void* _heavy = nullptr;
};

class KIRVO_API BaseContainer
{
public:
  explicit BaseContainer(Int32 id = 0);
  BaseContainer(const BaseContainer& o);
  BaseContainer(BaseContainer&& o) noexcept;
  BaseContainer& operator=(const BaseContainer& o);
  BaseContainer& operator=(BaseContainer&& o) noexcept;
  ~BaseContainer();

  Int32 GetId() const { return _id; }
  void SetId(Int32 id) { _id = id; }
  // Removes every entry (the id stays).
  void FlushAll();
  BaseContainer* GetClone() const;  // caller deletes
  void CopyTo(BaseContainer* dest) const;

  // Number of entries and walking by index (nullptr / NOTOK past the end).
  Int32 GetCount() const { return Int32(_entries.size()); }
  Int32 GetIndexId(Int32 index) const;
  GeData* GetIndexData(Int32 index) const;
  Int32 FindIndex(Int32 id) const;            // first entry of the key, NOTOK when none
  Int32 FindIndex(const GeData* entry) const;  // index of an entry by address, NOTOK when not ours

  // Raw access: the first entry of the key or nullptr.
  const GeData* GetDataPointer(Int32 id) const;
  GeData* GetDataPointer(Int32 id);
  // Copy of the first entry of the key (nil when missing).
  GeData GetData(Int32 id) const;
  Bool HasData(Int32 id) const { return FindIndex(id) != NOTOK; }

  Bool GetBool(Int32 id, Bool def = false) const;
  Int32 GetInt32(Int32 id, Int32 def = 0) const;
  Int64 GetInt64(Int32 id, Int64 def = 0) const;
  Float GetFloat(Int32 id, Float def = 0.0) const;
  Vector GetVector(Int32 id, const Vector& def = Vector()) const;
  Matrix GetMatrix(Int32 id, const Matrix& def = Matrix()) const;
  String GetString(Int32 id, const String& def = String()) const;
  Filename GetFilename(Int32 id, const Filename& def = Filename()) const;
  // Copy of a sub-container (an empty container with id 0 when missing).
  BaseContainer GetContainer(Int32 id) const;
  // The sub-container inside this container, or nullptr.
  BaseContainer* GetContainerInstance(Int32 id);
  const BaseContainer* GetContainerInstance(Int32 id) const;
  BaseList2D* GetLink(Int32 id, const BaseDocument* doc = nullptr) const;
  void* GetVoid(Int32 id, void* def = nullptr) const;
  const CustomDataType* GetCustomDataType(Int32 id, Int32 type) const;

  // Set: replace the first entry of the key or append.
  GeData* SetData(Int32 id, const GeData& value);
  void SetBool(Int32 id, Bool v) { SetData(id, GeData(v)); }
  void SetInt32(Int32 id, Int32 v) { SetData(id, GeData(v)); }
  void SetInt64(Int32 id, Int64 v) { SetData(id, GeData(v)); }
  void SetFloat(Int32 id, Float v) { SetData(id, GeData(v)); }
  void SetVector(Int32 id, const Vector& v) { SetData(id, GeData(v)); }
  void SetMatrix(Int32 id, const Matrix& v) { SetData(id, GeData(v)); }
  void SetString(Int32 id, const String& v) { SetData(id, GeData(v)); }
  void SetFilename(Int32 id, const Filename& v) { SetData(id, GeData(v)); }
  void SetContainer(Int32 id, const BaseContainer& v) { SetData(id, GeData(v)); }
  void SetLink(Int32 id, const BaseList2D* node);
  void SetVoid(Int32 id, void* p);

  // Add a new entry even when the key exists (at the end / behind `last`, see above).
  GeData* InsData(Int32 id, const GeData& value);
  GeData* InsDataAfter(Int32 id, const GeData& value, const GeData* last);

  // Remove the first entry of the key / the entry at an index. True when something was removed.
  Bool RemoveData(Int32 id);
  Bool RemoveIndex(Int32 index);

  friend KIRVO_API bool operator==(const BaseContainer& a, const BaseContainer& b);
  friend bool operator!=(const BaseContainer& a, const BaseContainer& b) { return !(a == b); }

private:
  friend class GeData;
  // True when p is one of the entries or sub-containers at any depth below this container.
  bool Holds(const void* p) const noexcept;
  // The entries of a copied container are made side by side in one block (one allocation for a
  // container of many values), which goes with its last entry; an entry added later lives alone.
  // Either way an entry stays where it is while others come and go.
  struct EntryBlock;
  struct Entry
  {
    Int32 id;
    UInt32 slot;  // 0 when alone, else 1 + the entry's place in its block
    GeData data;
  };
  struct EntryFree
  {
    void operator()(Entry* e) const noexcept;
  };
  using EntryPtr = std::unique_ptr<Entry, EntryFree>;
  static EntryPtr NewEntry(Int32 id, const GeData& value);
  Int32 _id = 0;
  std::vector<EntryPtr> _entries;
};
