// Kirvo host layer: point and polygon data, UVW, normal and Phong tags, modeling commands.
//
// Host decisions, tested in tests/hostsdk:
// - A polygon object's points and polygons live in its variable tags: type 5600 (points, one
//   Vector each) and type 5604 (polygons, one CPolygon each). PolygonMesh::Resize makes them when
//   missing (appended behind the last tag); an object without them has 0 points and 0 polygons.
//   New entries are zero, except where the caller allocates with `clear` false because it writes
//   every entry at once (their values are then undefined until written). The object's UVW and
//   normal tags follow the new polygon count (new entries zero). Counts must lie between
//   0 and 2^31-1; a failed allocation leaves the object unchanged. Storage is held at the size of
//   its entries: a resize or a modeling command that removes entries gives the room back.
// - A triangle repeats its third index (c == d).
// - UVWTag (5671) holds four corners of three Float32 per polygon: a value set is rounded to the
//   nearest Float32 once, finite values beyond the Float32 range become its largest value
//   (UVWTagValue). NormalTag (5711) holds per corner an index into the tag's own table of normals
//   (Vectors, exact); an entry that was never written is the zero vector. Both follow the polygons
//   through every modeling command (a tag whose count differs from the polygon count is emptied
//   by a command that removes or merges polygons).
// - Phong tag 5612: an ordinary host tag with PHONGTAG_PHONG_ANGLELIMIT (Bool) and
//   PHONGTAG_PHONG_ANGLE (Float, radians) in its container.
// - Modeling commands (SendModelingCommand), all on md.op, which must be a polygon object whose
//   corner indexes lie inside its points (else false, nothing changed):
//   MCOMMAND_OPTIMIZE 227: MDATA_OPTIMIZE_POINTS 2077 welds points closer than
//     MDATA_OPTIMIZE_TOLERANCE 2076 (0: identical coordinates), MDATA_OPTIMIZE_POLYGONS 2078
//     removes polygons with fewer than three distinct corners, MDATA_OPTIMIZE_UNUSEDPOINTS 2079
//     removes unused points; first occurrence kept, order stable, re-indexed. Hashed, linear.
//   MCOMMAND_UNTRIANGULATE 222: merges pairs of triangles sharing an edge (opposite directions, no
//     third polygon on it) into quads; with MDATA_UNTRIANGULATE_ANGLE 2121 on only when their
//     normals differ by at most MDATA_UNTRIANGULATE_ANGLE_RAD 2161. MDATA_UNTRIANGULATE_NGONS
//     2143 is accepted and ignored (no n-gons). Triangles in order, first edge that qualifies.
//   MCOMMAND_ALIGNNORMALS 217: consistent winding of connected polygons; the lowest-index polygon
//     of each connected part keeps its winding.
//   MCOMMAND_PHONGTONORMALS 255: stores per-corner normals in a NormalTag (made when missing),
//     smoothed across edges whose faces differ by at most the Phong tag's angle (180 degrees
//     without a Phong tag or with its limit off).
//   A command with a missing container takes the defaults (227: weld on, tolerance 0, unused
//   points on, polygons off; 222: angle on, 0.1 degrees). A command that runs short of memory
//   answers false.
#pragma once

#include <vector>

#include "c4d_baseobject.h"
#include "c4d_basetag.h"
#include "c4d_gedata.h"

class BaseDocument;

struct CPolygon
{
  Int32 a = 0, b = 0, c = 0, d = 0;
  CPolygon() = default;
  CPolygon(Int32 ia, Int32 ib, Int32 ic) : a(ia), b(ib), c(ic), d(ic) {}
  CPolygon(Int32 ia, Int32 ib, Int32 ic, Int32 id) : a(ia), b(ib), c(ic), d(id) {}
  Bool IsTriangle() const { return c == d; }
  Int32 operator[](Int32 i) const { return i == 0 ? a : i == 1 ? b : i == 2 ? c : d; }
  Int32& operator[](Int32 i) { return i == 0 ? a : i == 1 ? b : i == 2 ? c : d; }
  friend bool operator==(const CPolygon& x, const CPolygon& y) { return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d; }
};

struct UVWStruct
{
  Vector a, b, c, d;
  UVWStruct() = default;
  UVWStruct(const Vector& ia, const Vector& ib, const Vector& ic, const Vector& id) : a(ia), b(ib), c(ic), d(id) {}
  const Vector& operator[](Int32 i) const { return i == 0 ? a : i == 1 ? b : i == 2 ? c : d; }
  Vector& operator[](Int32 i) { return i == 0 ? a : i == 1 ? b : i == 2 ? c : d; }
  friend bool operator==(const UVWStruct& x, const UVWStruct& y) { return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d; }
};

enum : Int32
{
  Tpoint = 5600,
  Tpolygon = 5604,
  Tphong = 5612,
  Tuvw = 5671,
  Tnormal = 5711,

  PHONGTAG_PHONG_ANGLELIMIT = 1000,
  PHONGTAG_PHONG_ANGLE = 1001,

  MCOMMAND_ALIGNNORMALS = 217,
  MCOMMAND_UNTRIANGULATE = 222,
  MCOMMAND_OPTIMIZE = 227,
  MCOMMAND_PHONGTONORMALS = 255,

  MDATA_OPTIMIZE_TOLERANCE = 2076,
  MDATA_OPTIMIZE_POINTS = 2077,
  MDATA_OPTIMIZE_POLYGONS = 2078,
  MDATA_OPTIMIZE_UNUSEDPOINTS = 2079,
  MDATA_UNTRIANGULATE_ANGLE = 2121,
  MDATA_UNTRIANGULATE_NGONS = 2143,
  MDATA_UNTRIANGULATE_ANGLE_RAD = 2161,
};

// A UV value as a UVW tag stores it: the nearest Float32; finite values beyond the Float32 range
// become its largest value.
inline Float32 UVWTagValue(Float64 v)
{
  constexpr Float64 kLargest = 3.4028234663852886e38;
  if (v > kLargest && v <= 1.7976931348623157e308)
    return Float32(kLargest);
  if (v < -kLargest && v >= -1.7976931348623157e308)
    return Float32(-kLargest);
  return Float32(v);
}

// Storage of a variable tag: `count` records of a fixed size in one block from the C allocator,
// held at the size of its records. Never throws; every failure is an answer.
class KIRVO_API TagStorage
{
public:
  explicit TagStorage(Int recordBytes) : _recordBytes(recordBytes) {}
  ~TagStorage();
  TagStorage(const TagStorage&) = delete;
  TagStorage& operator=(const TagStorage&) = delete;

  Int Count() const { return _count; }
  Int RecordBytes() const { return _recordBytes; }
  Int ReservedBytes() const { return _capacity * _recordBytes; }
  void* Data() { return _data; }
  const void* Data() const { return _data; }
  template <typename T>
  T* As() { return static_cast<T*>(_data); }
  template <typename T>
  const T* As() const { return static_cast<const T*>(_data); }
  // `count` records, new ones zero when `clear` (undefined otherwise); false (unchanged) for a
  // negative count or when memory is short. The room follows the count.
  Bool Resize(Int count, Bool clear);
  void Release();
  // Exchanges the records with a storage of the same record size.
  void Swap(TagStorage& other);

private:
  void* _data = nullptr;
  Int _count = 0;
  Int _capacity = 0;
  Int _recordBytes;
};

// One polygon's UVW corners as the tag stores them.
struct UVWStored
{
  Float32 corner[4][3];
};

// A tag with one entry per point or polygon (types 5600, 5604, 5671, 5711).
class KIRVO_API VariableTag : public BaseTag
{
public:
  // Answers nullptr for other types, a negative count or a failed allocation. With `clear` false
  // the entries are left for the caller to write.
  static VariableTag* Alloc(Int32 type, Int32 count, Bool clear = true);
  ~VariableTag() override;
  Int32 GetDataCount() const;
  // false (unchanged) for a negative count or a failed allocation; new entries are zero unless
  // `clear` is false.
  virtual Bool Resize(Int32 count, Bool clear = true);
  // Bytes the entries take (a normal tag's table included), and the room held for them.
  virtual Int64 GetDataBytes() const;
  virtual Int64 GetReservedBytes() const;

  // The entries: Vector (5600), CPolygon (5604), UVWStored (5671), four Int32 normal indexes (5711).
  // Writable access counts as a change of the entries.
  TagStorage& Storage()
  {
    ++_changes;
    return _store;
  }
  const TagStorage& Storage() const { return _store; }

  // Bytes a modeling command worked out from the entries, kept with them: nullptr when there are
  // none, or when the entries were open to change (writable access, resize) since they were kept.
  const void* GetDerived(Int* bytes) const;
  // Keeps `bytes` bytes at `block` (from the C allocator, owned from now on) as worked out from the
  // entries as they are now, in place of what was kept; nullptr keeps nothing.
  void SetDerived(void* block, Int bytes);

protected:
  explicit VariableTag(Int32 type);

private:
  TagStorage _store;
  UInt64 _changes = 0;
  void* _derived = nullptr;
  Int _derivedBytes = 0;
  UInt64 _derivedAt = 0;
};

class KIRVO_API UVWTag : public VariableTag
{
public:
  static UVWTag* Alloc(Int32 polygonCount, Bool clear = true);
  UVWStruct GetSlow(Int32 i) const;
  void SetSlow(Int32 i, const UVWStruct& uvw);

protected:
  UVWTag();
};

class KIRVO_API NormalTag : public VariableTag
{
public:
  static NormalTag* Alloc(Int32 polygonCount);
  UVWStruct GetSlow(Int32 i) const;
  Bool Resize(Int32 count, Bool clear = true) override;
  Int64 GetDataBytes() const override;
  Int64 GetReservedBytes() const override;
  // The table the corner indexes point into; entry 0 is the zero vector.
  TagStorage& Table() { return _table; }
  const TagStorage& Table() const { return _table; }
  // Drops table entries no corner uses (after polygons were removed); false when memory is short.
  Bool CompactTable();

protected:
  NormalTag();

private:
  TagStorage _table;
};

// Point and polygon access of polygon objects (type 5100).
class KIRVO_API PolygonMesh
{
public:
  static Bool IsPolygonObject(const BaseObject* op);
  static Int32 GetPointCount(const BaseObject* op);
  static Int32 GetPolygonCount(const BaseObject* op);
  // nullptr when the object has no point (polygon) tag.
  static const Vector* GetPointR(const BaseObject* op);
  static Vector* GetPointW(BaseObject* op);
  static const CPolygon* GetPolygonR(const BaseObject* op);
  static CPolygon* GetPolygonW(BaseObject* op);
  // Resizes points and polygons (makes the two variable tags when missing); with `clear` false
  // new entries are left for the caller to write.
  static Bool Resize(BaseObject* op, Int32 pointCount, Int32 polygonCount, Bool clear = true);
  // A polygon object with the given counts (nullptr when it cannot be made).
  static BaseObject* Alloc(Int32 pointCount, Int32 polygonCount, Bool clear = true);
  // The UVW (NormalTag) of the object or nullptr.
  static UVWTag* GetUVWTag(const BaseObject* op);
  static NormalTag* GetNormalTag(const BaseObject* op);
};

struct ModelingCommandData
{
  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
  BaseContainer* bc = nullptr;
};

KIRVO_API Bool SendModelingCommand(Int32 command, ModelingCommandData& data);

// Host-side counters of modeling commands run since the host reset (tests).
namespace kirvo {
namespace host {
KIRVO_API Int32 GetModelingCommandCount(Int32 command);
KIRVO_API void ResetModelingCommandCounts();
// Makes the next `count` modeling commands fail (tests of failure paths).
KIRVO_API void FailModelingCommands(Int32 count);
// World-space points of an object: a polygon object's points under its global matrix; an instance's
// linked object (and everything below it) placed by the instance's global matrix in place of the
// linked object's own; other objects: none.
KIRVO_API std::vector<Vector> WorldPoints(const BaseObject* op);
// Bounds of WorldPoints; false when there is no point.
KIRVO_API Bool WorldBounds(const BaseObject* op, Vector* min, Vector* max);
}  // namespace host
}  // namespace kirvo
