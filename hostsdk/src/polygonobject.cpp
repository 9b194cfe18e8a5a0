// Point and polygon data of polygon objects, UVW and normal tags, modeling commands.
#include "c4d_polygonobject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "c4d_general.h"
#include "modeling_mesh.h"

namespace {

std::mutex g_countMutex;
std::map<Int32, Int32> g_commandCounts;
Int32 g_failCommands = 0;

VariableTag* FindVariableTag(const BaseObject* op, Int32 type)
{
  if (!op)
    return nullptr;
  return dynamic_cast<VariableTag*>(op->GetTag(type));
}

// A variable tag of count entries from make, through the host's allocator: nullptr for a negative
// count or a failed allocation or resize.
template <typename Make>
auto AllocSized(Int32 count, Bool clear, Make make) -> decltype(make())
{
  if (count < 0 || GeAllocationShouldFail())
    return nullptr;
  auto* tag = make();
  if (!tag)
    return nullptr;
  if (!tag->Resize(count, clear))
  {
    delete tag;
    return nullptr;
  }
  return tag;
}

// Names a tag just made; the tag goes when memory runs short.
void NameNew(BaseTag* tag, const char* name)
{
  try {
    tag->SetName(String(name));
  } catch (...) {
    delete tag;
    throw;
  }
}

Int RecordBytesOf(Int32 type)
{
  switch (type)
  {
    case Tpoint:
      return Int(sizeof(Vector));
    case Tpolygon:
      return Int(sizeof(CPolygon));
    case Tuvw:
      return Int(sizeof(UVWStored));
    default:
      return Int(4 * sizeof(Int32));
  }
}

// Inserts the tag behind the object's last tag.
void AppendTag(BaseObject* op, BaseTag* tag)
{
  BaseTag* last = op->GetFirstTag();
  while (last && last->GetNext())
    last = last->GetNext();
  op->InsertTag(tag, last);
}

}  // namespace

// ---- TagStorage ---------------------------------------------------------------------------------------

TagStorage::~TagStorage() { Release(); }

void TagStorage::Release()
{
  std::free(_data);
  _data = nullptr;
  _count = 0;
  _capacity = 0;
}

void TagStorage::Swap(TagStorage& other)
{
  std::swap(_data, other._data);
  std::swap(_count, other._count);
  std::swap(_capacity, other._capacity);
}

namespace {

// Large blocks that storages gave back when they shrank to less than half their room, kept for the
// next storages that grow from nothing to about their sizes with entries the caller writes: objects
// built one after another (points copied per corner, then welded) reuse memory that is in place
// instead of having fresh pages faulted in and the old ones given back each time. Two are kept, so
// that objects of two sizes in turn each find theirs; the oldest goes when a third comes.
struct SpareBlock
{
  void* data = nullptr;
  size_t bytes = 0;
  ~SpareBlock() { std::free(data); }
};

constexpr size_t kSpareCount = 2;
thread_local SpareBlock g_spares[kSpareCount];  // the newest first

constexpr size_t kSpareSmallest = size_t(256) << 10;

// The spare block closest above `bytes`, cut to that size, when it holds at most a quarter more
// (a larger one is left for the storage it came from, rather than cut and faulted in again for
// it); nullptr otherwise.
void* TakeSpare(size_t bytes)
{
  if (bytes < kSpareSmallest)
    return nullptr;
  SpareBlock* best = nullptr;
  for (SpareBlock& s : g_spares)
    if (s.data && s.bytes >= bytes && s.bytes - bytes <= bytes / 4 && (!best || s.bytes < best->bytes))
      best = &s;
  if (!best)
    return nullptr;
  void* block = std::realloc(best->data, bytes);
  if (block)
  {
    best->data = nullptr;
    best->bytes = 0;
  }
  return block;
}

// Keeps a block that a storage gives back as the newest spare, in an empty place or else in that
// of the oldest.
void KeepSpare(void* data, size_t bytes)
{
  size_t k = 0;
  while (k + 1 < kSpareCount && g_spares[k].data)
    ++k;
  std::free(g_spares[k].data);
  for (; k > 0; --k)
  {
    g_spares[k].data = g_spares[k - 1].data;
    g_spares[k].bytes = g_spares[k - 1].bytes;
  }
  g_spares[0].data = data;
  g_spares[0].bytes = bytes;
}

// Has the pages of a fresh block that its owner is about to write in full put in place in one
// request, instead of one fault per page as the writes reach them.
void PrepareForWriting(void* data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr size_t kWorthIt = size_t(64) << 10;
  if (bytes < kWorthIt)
    return;
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (end > begin)
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);  // advice only: a refusal changes nothing
#else
  (void)data;
  (void)bytes;
#endif
}

// For a large block shrinking to less than half: a block of `bytes` holding its first bytes, the old
// one kept as the spare; nullptr when that is not worth it or memory is short.
void* MoveToSmaller(void* data, size_t held, size_t bytes)
{
  if (held < kSpareSmallest || bytes > held / 2)
    return nullptr;
  void* block = std::malloc(bytes);
  if (!block)
    return nullptr;
  PrepareForWriting(block, bytes);
  std::memcpy(block, data, bytes);
  KeepSpare(data, held);
  return block;
}

}  // namespace

Bool TagStorage::Resize(Int count, Bool clear)
{
  if (count < 0 || count > Int(0x7FFFFFFF))
    return false;
  if (count == 0)
  {
    Release();
    return true;
  }
  if (count > _capacity && GeAllocationShouldFail())
    return false;
  if (count != _capacity)
  {
    const size_t bytes = size_t(count) * size_t(_recordBytes);
    void* block = nullptr;
    if (!_data && !clear)
      block = TakeSpare(bytes);
    else if (_data && count < _capacity)
      block = MoveToSmaller(_data, size_t(_capacity) * size_t(_recordBytes), bytes);
    if (block)
    {
      _data = block;
      _capacity = count;
    }
    else
    {
      void* grown = nullptr;
      if (!_data && clear)
        grown = std::calloc(size_t(count), size_t(_recordBytes));
      else
        grown = std::realloc(_data, bytes);
      if (!grown)
      {
        if (count > _capacity)
          return false;
        _count = count;  // a shrink that cannot move keeps the larger block
        return true;
      }
      if (!_data && clear)
        _count = count;  // calloc cleared them
      else if (!_data)
        PrepareForWriting(grown, bytes);
      _data = grown;
      _capacity = count;
    }
  }
  if (clear && count > _count)
    std::memset(static_cast<UChar*>(_data) + _count * _recordBytes, 0, size_t((count - _count) * _recordBytes));
  _count = count;
  return true;
}

// ---- VariableTag ------------------------------------------------------------------------------------

VariableTag::VariableTag(Int32 type) : BaseTag(type), _store(RecordBytesOf(type)) {}
VariableTag::~VariableTag() { std::free(_derived); }

const void* VariableTag::GetDerived(Int* bytes) const
{
  if (!_derived || _derivedAt != _changes)
    return nullptr;
  *bytes = _derivedBytes;
  return _derived;
}

void VariableTag::SetDerived(void* block, Int bytes)
{
  std::free(_derived);
  _derived = block;
  _derivedBytes = block ? bytes : 0;
  _derivedAt = _changes;
}

VariableTag* VariableTag::Alloc(Int32 type, Int32 count, Bool clear)
{
  if (type == Tuvw)
    return UVWTag::Alloc(count, clear);
  if (type == Tnormal)
    return NormalTag::Alloc(count);
  if (type != Tpoint && type != Tpolygon)
    return nullptr;
  return AllocSized(count, clear, [type] { return new (std::nothrow) VariableTag(type); });
}

Int32 VariableTag::GetDataCount() const { return Int32(_store.Count()); }

Bool VariableTag::Resize(Int32 count, Bool clear)
{
  ++_changes;
  return _store.Resize(count, clear);
}

Int64 VariableTag::GetDataBytes() const { return _store.Count() * _store.RecordBytes(); }

Int64 VariableTag::GetReservedBytes() const { return _store.ReservedBytes(); }

UVWTag::UVWTag() : VariableTag(Tuvw) {}

UVWTag* UVWTag::Alloc(Int32 polygonCount, Bool clear)
{
  UVWTag* tag = AllocSized(polygonCount, clear, [] { return new (std::nothrow) UVWTag(); });
  if (tag)
    NameNew(tag, "UVW");
  return tag;
}

UVWStruct UVWTag::GetSlow(Int32 i) const
{
  UVWStruct out;
  if (i < 0 || i >= GetDataCount())
    return out;
  const UVWStored& s = Storage().As<UVWStored>()[i];
  for (Int32 k = 0; k < 4; ++k)
    out[k] = Vector(s.corner[k][0], s.corner[k][1], s.corner[k][2]);
  return out;
}

void UVWTag::SetSlow(Int32 i, const UVWStruct& uvw)
{
  if (i < 0 || i >= GetDataCount())
    return;
  UVWStored& s = Storage().As<UVWStored>()[i];
  for (Int32 k = 0; k < 4; ++k)
  {
    s.corner[k][0] = UVWTagValue(uvw[k].x);
    s.corner[k][1] = UVWTagValue(uvw[k].y);
    s.corner[k][2] = UVWTagValue(uvw[k].z);
  }
}

NormalTag::NormalTag() : VariableTag(Tnormal), _table(Int(sizeof(Vector))) {}

NormalTag* NormalTag::Alloc(Int32 polygonCount)
{
  NormalTag* tag = AllocSized(polygonCount, true, [] { return new (std::nothrow) NormalTag(); });
  if (tag)
    NameNew(tag, "Normal");
  return tag;
}

Bool NormalTag::Resize(Int32 count, Bool clear)
{
  // Entry 0 of the table is the zero vector that cleared corners point to.
  if (count > 0 && _table.Count() == 0 && !_table.Resize(1, true))
    return false;
  return VariableTag::Resize(count, clear);
}

Int64 NormalTag::GetDataBytes() const { return VariableTag::GetDataBytes() + _table.Count() * _table.RecordBytes(); }

Int64 NormalTag::GetReservedBytes() const { return VariableTag::GetReservedBytes() + _table.ReservedBytes(); }

UVWStruct NormalTag::GetSlow(Int32 i) const
{
  UVWStruct out;
  if (i < 0 || i >= GetDataCount())
    return out;
  const Int32* index = Storage().As<Int32>() + 4 * Int(i);
  const Vector* table = _table.As<Vector>();
  for (Int32 k = 0; k < 4; ++k)
    out[k] = (index[k] >= 0 && index[k] < _table.Count()) ? table[index[k]] : Vector();
  return out;
}

Bool NormalTag::CompactTable()
{
  const Int tableCount = _table.Count();
  if (tableCount <= 1)
    return true;
  Int32* index = Storage().As<Int32>();
  const Int corners = 4 * Int(GetDataCount());
  // A byte per entry tells the ones in use (most often all of them, and nothing moves); the new
  // numbers are made only when some go.
  UChar* used = static_cast<UChar*>(std::calloc(size_t(tableCount), 1));
  if (!used)
    return false;
  used[0] = 1;
  // Without a branch: an entry outside the table marks entry 0 (in use as it is) and is noted.
  const UInt32 entries = UInt32(tableCount);
  UInt32 outside = 0;
  for (Int c = 0; c < corners; ++c)
  {
    const UInt32 e = UInt32(index[c]);
    const UInt32 in = e < entries;
    used[in ? e : 0] = 1;
    outside |= in ^ 1u;
  }
  if (!outside && !std::memchr(used, 0, size_t(tableCount)))
  {
    std::free(used);
    return true;
  }
  Int32* renumber = static_cast<Int32*>(std::malloc(size_t(tableCount) * sizeof(Int32)));
  if (!renumber)
  {
    std::free(used);
    return false;
  }
  renumber[0] = 0;
  Vector* table = _table.As<Vector>();
  Int32 kept = 1;
  for (Int i = 1; i < tableCount; ++i)
  {
    if (!used[i])
      continue;
    renumber[i] = kept;
    table[kept++] = table[i];
  }
  std::free(used);
  for (Int c = 0; c < corners; ++c)
    index[c] = (index[c] > 0 && index[c] < tableCount) ? renumber[index[c]] : 0;
  std::free(renumber);
  return _table.Resize(kept, false);
}

// ---- PolygonMesh --------------------------------------------------------------------------------------

Bool PolygonMesh::IsPolygonObject(const BaseObject* op) { return op && op->GetType() == Opolygon; }

Int32 PolygonMesh::GetPointCount(const BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpoint) : nullptr;
  return t ? t->GetDataCount() : 0;
}

Int32 PolygonMesh::GetPolygonCount(const BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpolygon) : nullptr;
  return t ? t->GetDataCount() : 0;
}

const Vector* PolygonMesh::GetPointR(const BaseObject* op)
{
  const VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpoint) : nullptr;
  return t ? t->Storage().As<Vector>() : nullptr;
}

Vector* PolygonMesh::GetPointW(BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpoint) : nullptr;
  return t ? t->Storage().As<Vector>() : nullptr;
}

const CPolygon* PolygonMesh::GetPolygonR(const BaseObject* op)
{
  const VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpolygon) : nullptr;
  return t ? t->Storage().As<CPolygon>() : nullptr;
}

CPolygon* PolygonMesh::GetPolygonW(BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpolygon) : nullptr;
  return t ? t->Storage().As<CPolygon>() : nullptr;
}

Bool PolygonMesh::Resize(BaseObject* op, Int32 pointCount, Int32 polygonCount, Bool clear)
{
  if (!IsPolygonObject(op) || pointCount < 0 || polygonCount < 0)
    return false;
  VariableTag* points = FindVariableTag(op, Tpoint);
  VariableTag* polys = FindVariableTag(op, Tpolygon);
  VariableTag* newPoints = nullptr;
  VariableTag* newPolys = nullptr;
  if (!points)
  {
    newPoints = VariableTag::Alloc(Tpoint, 0);
    if (!newPoints)
      return false;
  }
  if (!polys)
  {
    try {
      newPolys = VariableTag::Alloc(Tpolygon, 0);
    } catch (...) {
      delete newPoints;
      throw;
    }
    if (!newPolys)
    {
      delete newPoints;
      return false;
    }
  }
  VariableTag* p = points ? points : newPoints;
  VariableTag* q = polys ? polys : newPolys;
  // The list of the UVW and normal tags resized below is made before anything changes: it cannot
  // then run short of memory halfway, when the object would keep polygons its tags do not match.
  std::vector<std::pair<VariableTag*, Int32>> followers;
  try
  {
    Int32 followerCount = 0;
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
      followerCount += (t->GetType() == Tuvw || t->GetType() == Tnormal) ? 1 : 0;
    followers.reserve(size_t(followerCount));
  }
  catch (const std::bad_alloc&)
  {
    delete newPoints;
    delete newPolys;
    return false;
  }
  const Int32 oldPoints = p->GetDataCount();
  if (!p->Resize(pointCount, clear))
  {
    delete newPoints;
    delete newPolys;
    return false;
  }
  const Int32 oldPolygons = q->GetDataCount();
  if (!q->Resize(polygonCount, clear))
  {
    p->Resize(oldPoints);
    delete newPoints;
    delete newPolys;
    return false;
  }
  // The UVW and normal tags follow the polygon count, as they follow every modeling command: an
  // emptied object keeps its tags without entries for polygons it no longer has. Their new entries
  // are zero, since the caller writes only the points and polygons.
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
  {
    VariableTag* v = (t->GetType() == Tuvw || t->GetType() == Tnormal) ? dynamic_cast<VariableTag*>(t) : nullptr;
    if (!v)
      continue;
    const Int32 old = v->GetDataCount();
    if (!v->Resize(polygonCount, true))
    {
      for (const auto& f : followers)
        f.first->Resize(f.second);
      q->Resize(oldPolygons);
      p->Resize(oldPoints);
      delete newPoints;
      delete newPolys;
      return false;
    }
    followers.emplace_back(v, old);
  }
  if (newPoints)
    AppendTag(op, newPoints);
  if (newPolys)
    AppendTag(op, newPolys);
  return true;
}

BaseObject* PolygonMesh::Alloc(Int32 pointCount, Int32 polygonCount, Bool clear)
{
  if (pointCount < 0 || polygonCount < 0)
    return nullptr;
  BaseObject* op = BaseObject::Alloc(Opolygon);
  if (!op)
    return nullptr;
  Bool sized = false;
  try {
    sized = Resize(op, pointCount, polygonCount, clear);
  } catch (...) {
    BaseObject::Free(op);
    throw;
  }
  if (!sized)
  {
    BaseObject::Free(op);
    return nullptr;
  }
  return op;
}

UVWTag* PolygonMesh::GetUVWTag(const BaseObject* op)
{
  return op ? dynamic_cast<UVWTag*>(op->GetTag(Tuvw)) : nullptr;
}

NormalTag* PolygonMesh::GetNormalTag(const BaseObject* op)
{
  return op ? dynamic_cast<NormalTag*>(op->GetTag(Tnormal)) : nullptr;
}

// ---- modeling commands ----------------------------------------------------------------------------------

namespace {

Bool GetBool(const BaseContainer* bc, Int32 id, Bool def) { return bc ? bc->GetBool(id, def) : def; }
Float GetFloat(const BaseContainer* bc, Int32 id, Float def) { return bc ? bc->GetFloat(id, def) : def; }

// What a command tells the next about the polygons it leaves, kept with them: untriangulate's pairs
// as Phong normals tell them (three bytes per polygon) or nothing, then the point count with which
// every corner lies within the points.
Int PairsBytes(Int polygons) { return 3 * polygons + Int(sizeof(Int32)); }

Int32 PairsPointCount(const void* pairs, Int bytes)
{
  Int32 points = 0;
  std::memcpy(&points, static_cast<const UChar*>(pairs) + bytes - Int(sizeof points), sizeof points);
  return points;
}

// Keeps that with the polygons: `pairs` (from the C allocator, with room for the point count after
// them, owned from now on) or nullptr, then `points`. A block that cannot be had only leaves it all
// to be found again.
void KeepTold(VariableTag* polyTag, UChar* pairs, Int polygons, Int32 points)
{
  const Int bytes = pairs ? PairsBytes(polygons) : Int(sizeof points);
  UChar* block = pairs ? pairs : static_cast<UChar*>(std::malloc(sizeof points));
  if (block)
    std::memcpy(block + bytes - Int(sizeof points), &points, sizeof points);
  polyTag->SetDerived(block, block ? bytes : 0);
}

}  // namespace

Bool SendModelingCommand(Int32 command, ModelingCommandData& data)
{
  {
    std::lock_guard<std::mutex> lock(g_countMutex);
    ++g_commandCounts[command];
    if (g_failCommands > 0)
    {
      --g_failCommands;
      return false;
    }
  }
  BaseObject* op = data.op;
  if (!PolygonMesh::IsPolygonObject(op))
    return false;
  VariableTag* pointTag = FindVariableTag(op, Tpoint);
  VariableTag* polyTag = FindVariableTag(op, Tpolygon);
  if (!pointTag || !polyTag)
    return false;

  // Untriangulate's pairs, told by Phong normals on these very polygons (taken before the writable
  // access below counts as a change), followed by the point count they were told with; every other
  // command lets them go, and so do fewer or more points.
  Int pairBytes = 0;
  const void* pairs = static_cast<const VariableTag*>(polyTag)->GetDerived(&pairBytes);
  const Bool toldBlock = pairs && (pairBytes == Int(sizeof(Int32)) || pairBytes == PairsBytes(polyTag->GetDataCount()));
  const Bool cornersValid = toldBlock && PairsPointCount(pairs, pairBytes) == pointTag->GetDataCount();
  if (pairs && (command != MCOMMAND_UNTRIANGULATE || pairBytes != PairsBytes(polyTag->GetDataCount()) || !cornersValid))
  {
    polyTag->SetDerived(nullptr, 0);
    pairs = nullptr;
  }
  kirvo::mesh::Mesh m;
  m.points = &pointTag->Storage();
  m.polys = &polyTag->Storage();
  std::vector<NormalTag*> normalTags;
  try
  {
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
    {
      if (t->GetType() != Tuvw && t->GetType() != Tnormal)
        continue;
      if (VariableTag* v = dynamic_cast<VariableTag*>(t))
        m.cornerData.push_back(&v->Storage());
      if (NormalTag* n = dynamic_cast<NormalTag*>(t))
        normalTags.push_back(n);
    }
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  const BaseContainer* bc = data.bc;
  const Int polygonsBefore = m.polys->Count();
  Bool ok = false;
  // The pairs Phong normals told for untriangulate, kept with the polygons when the command succeeds.
  UChar* toldPairs = nullptr;
  switch (command)
  {
    case MCOMMAND_OPTIMIZE:
    {
      kirvo::mesh::OptimizeOptions o;
      o.weld = GetBool(bc, MDATA_OPTIMIZE_POINTS, true);
      o.removeUnusedPoints = GetBool(bc, MDATA_OPTIMIZE_UNUSEDPOINTS, true);
      o.removeDegenerate = GetBool(bc, MDATA_OPTIMIZE_POLYGONS, false);
      o.tolerance = GetFloat(bc, MDATA_OPTIMIZE_TOLERANCE, 0.0);
      o.cornersValid = cornersValid;
      ok = kirvo::mesh::Optimize(m, o);
      break;
    }
    case MCOMMAND_UNTRIANGULATE:
      ok = kirvo::mesh::Untriangulate(m, GetBool(bc, MDATA_UNTRIANGULATE_ANGLE, true),
                                      GetFloat(bc, MDATA_UNTRIANGULATE_ANGLE_RAD, DegToRad(0.1)),
                                      static_cast<const UChar*>(pairs));
      if (pairs)
        polyTag->SetDerived(nullptr, 0);
      break;
    case MCOMMAND_ALIGNNORMALS:
      ok = kirvo::mesh::AlignNormals(m);
      break;
    case MCOMMAND_PHONGTONORMALS:
    {
      Float angle = PI;
      if (BaseTag* phong = op->GetTag(Tphong))
      {
        const BaseContainer* pbc = phong->GetDataInstance();
        if (pbc->GetBool(PHONGTAG_PHONG_ANGLELIMIT, false))
          angle = pbc->GetFloat(PHONGTAG_PHONG_ANGLE, DegToRad(80.0));
      }
      NormalTag* tag = PolygonMesh::GetNormalTag(op);
      // A new tag joins the object only once it is filled: a failed command leaves no tag without
      // an entry for each polygon.
      NormalTag* fresh = nullptr;
      if (!tag)
      {
        tag = fresh = NormalTag::Alloc(0);
        if (!tag)
          break;
      }
      // The tag is not among the corner data the geometry carries along here. The pairs that
      // untriangulate may take are told on the way and kept with the polygons (a block that cannot
      // be had only leaves them to be found again).
      const Int polygons = m.polys->Count();
      UChar* told = polygons > 0 ? static_cast<UChar*>(std::malloc(size_t(PairsBytes(polygons)))) : nullptr;
      Bool pairsTold = false;
      ok = kirvo::mesh::PhongNormals(m, angle, tag->Storage(), tag->Table(), told, &pairsTold);
      if (ok && pairsTold)
        toldPairs = told;
      else
        std::free(told);
      if (fresh && ok)
        AppendTag(op, fresh);
      else if (fresh)
        delete fresh;
      break;
    }
    default:
      break;
  }
  // Normals of polygons that went stay in no table.
  if (ok && m.polys->Count() < polygonsBefore)
    for (NormalTag* n : normalTags)
      n->CompactTable();
  // A command that succeeds leaves corners within the points.
  if (ok)
    KeepTold(polyTag, toldPairs, m.polys->Count(), Int32(m.points->Count()));
  kirvo::mesh::TrimScratch();
  return ok;
}

namespace kirvo {
namespace host {

Int32 GetModelingCommandCount(Int32 command)
{
  std::lock_guard<std::mutex> lock(g_countMutex);
  auto it = g_commandCounts.find(command);
  return it == g_commandCounts.end() ? 0 : it->second;
}

void ResetModelingCommandCounts()
{
  std::lock_guard<std::mutex> lock(g_countMutex);
  g_commandCounts.clear();
  g_failCommands = 0;
}

void FailModelingCommands(Int32 count)
{
  std::lock_guard<std::mutex> lock(g_countMutex);
  g_failCommands = count;
}

namespace {

void AppendSubtree(const BaseObject* op, const Matrix& m, std::vector<Vector>& out, Int32 depth)
{
  if (!op || depth > 64)
    return;
  if (PolygonMesh::IsPolygonObject(op))
  {
    const Vector* p = PolygonMesh::GetPointR(op);
    for (Int32 i = 0; p && i < PolygonMesh::GetPointCount(op); ++i)
      out.push_back(m * p[i]);
  }
  else if (op->GetType() == Oinstance)
  {
    GeData link;
    const BaseObject* linked = nullptr;
    if (op->GetParameter(DescID(INSTANCEOBJECT_LINK), link))
      linked = static_cast<const BaseObject*>(link.GetLink());
    // The linked object stands where the instance is; its children keep their own placement.
    if (linked)
      AppendSubtree(linked, m, out, depth + 1);
    return;
  }
  else if (op->GetType() != Onull)
    return;
  for (const BaseObject* child = op->GetDown(); child; child = child->GetNext())
    if (PolygonMesh::IsPolygonObject(child) || child->GetType() == Oinstance || child->GetType() == Onull)
      AppendSubtree(child, m * child->GetMl(), out, depth + 1);
}

}  // namespace

std::vector<Vector> WorldPoints(const BaseObject* op)
{
  std::vector<Vector> out;
  if (!op)
    return out;
  if (PolygonMesh::IsPolygonObject(op))
  {
    const Matrix mg = op->GetMg();
    const Vector* p = PolygonMesh::GetPointR(op);
    for (Int32 i = 0; p && i < PolygonMesh::GetPointCount(op); ++i)
      out.push_back(mg * p[i]);
  }
  else if (op->GetType() == Oinstance)
    AppendSubtree(op, op->GetMg(), out, 0);
  return out;
}

Bool WorldBounds(const BaseObject* op, Vector* min, Vector* max)
{
  const std::vector<Vector> pts = WorldPoints(op);
  if (pts.empty())
    return false;
  Vector lo = pts[0], hi = pts[0];
  for (const Vector& v : pts)
  {
    lo = Vector(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
    hi = Vector(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
  }
  *min = lo;
  *max = hi;
  return true;
}

}  // namespace host
}  // namespace kirvo
