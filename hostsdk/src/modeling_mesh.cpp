// Geometry of the modeling commands.
#include "modeling_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kirvo {
namespace mesh {

namespace {

// ---- working memory -----------------------------------------------------------------------------------

// Working arrays of the commands, one block per slot. Blocks up to kKeptScratchBytes stay with the
// thread between commands, so that runs of small objects do not fault fresh pages in; larger ones
// are given back after each command (TrimScratch). A command and the helpers it calls never share a
// slot: the edges take their own two, the welds B to E, Optimize itself A, F and G.
enum Slot
{
  kSlotEdges,
  kSlotEdgeStart,
  kSlotA,
  kSlotB,
  kSlotC,
  kSlotD,
  kSlotE,
  kSlotF,
  kSlotG,
  kSlotCount
};

constexpr size_t kKeptScratchBytes = size_t(8) << 20;

struct ScratchBlock
{
  void* data = nullptr;
  size_t bytes = 0;
  ~ScratchBlock() { std::free(data); }
};

thread_local ScratchBlock g_scratch[kSlotCount];

// Room for `count` items in a slot (its old contents are not kept); nullptr when memory is short.
template <typename T>
T* Scratch(Slot slot, size_t count)
{
  ScratchBlock& b = g_scratch[slot];
  const size_t need = (count > 0 ? count : 1) * sizeof(T);
  if (b.bytes < need)
  {
    std::free(b.data);
    b.data = std::malloc(need);
    b.bytes = b.data ? need : 0;
  }
  return static_cast<T*>(b.data);
}

// ---- polygons and their corner data -------------------------------------------------------------------

Int32 CornerCount(const Poly& p) { return p.IsTriangle() ? 3 : 4; }

size_t PointCount(const Mesh& m) { return size_t(m.points->Count()); }
size_t PolyCount(const Mesh& m) { return size_t(m.polys->Count()); }

// The corner stores that hold one record per polygon; the others are emptied when polygons go.
Bool FollowsPolygons(const TagStorage* cd, size_t polygons)
{
  return cd && size_t(cd->Count()) == polygons && cd->RecordBytes() <= 64;
}

// Record `target` of a corner store made anew of the corners corner[k] of the polygons polygon[k].
// All four corners are read before the record is written (the target may be one of the sources).
template <size_t kRecord>
void ComposeRecord(UChar* data, size_t record, size_t target, const size_t (&polygon)[4], const Int32 (&corner)[4])
{
  const size_t bytes = kRecord ? kRecord : record, cornerBytes = bytes / 4;
  UChar out[64];
  for (Int32 k = 0; k < 4; ++k)
    std::memcpy(out + size_t(k) * cornerBytes, data + polygon[k] * bytes + size_t(corner[k]) * cornerBytes, cornerBytes);
  std::memcpy(data + target * bytes, out, bytes);
}

// UVW records: corners of three floats, each held as eight and four bytes, so that they pass in
// registers and not through a buffer that is written in pieces and read whole.
template <>
void ComposeRecord<sizeof(UVWStored)>(UChar* data, size_t, size_t target, const size_t (&polygon)[4], const Int32 (&corner)[4])
{
  constexpr size_t kCorner = sizeof(UVWStored) / 4;
  UInt64 lo[4];
  UInt32 hi[4];
  for (Int32 k = 0; k < 4; ++k)
  {
    const UChar* from = data + polygon[k] * sizeof(UVWStored) + size_t(corner[k]) * kCorner;
    std::memcpy(&lo[k], from, 8);
    std::memcpy(&hi[k], from + 8, 4);
  }
  UChar* to = data + target * sizeof(UVWStored);
  for (Int32 k = 0; k < 4; ++k)
  {
    std::memcpy(to + size_t(k) * kCorner, &lo[k], 8);
    std::memcpy(to + size_t(k) * kCorner + 8, &hi[k], 4);
  }
}

// Normal index records: four Int32.
template <>
void ComposeRecord<4 * sizeof(Int32)>(UChar* data, size_t, size_t target, const size_t (&polygon)[4], const Int32 (&corner)[4])
{
  const Int32* index = reinterpret_cast<const Int32*>(data);
  Int32 value[4];
  for (Int32 k = 0; k < 4; ++k)
    value[k] = index[polygon[k] * 4 + size_t(corner[k])];
  std::memcpy(data + target * 4 * sizeof(Int32), value, sizeof value);
}

inline void ComposeRecord(UChar* data, size_t record, size_t target, const size_t (&polygon)[4], const Int32 (&corner)[4])
{
  if (record == sizeof(UVWStored))
    ComposeRecord<sizeof(UVWStored)>(data, record, target, polygon, corner);
  else if (record == 4 * sizeof(Int32))
    ComposeRecord<4 * sizeof(Int32)>(data, record, target, polygon, corner);
  else
    ComposeRecord<0>(data, record, target, polygon, corner);
}

void ComposeRecord(TagStorage* cd, size_t target, const size_t (&polygon)[4], const Int32 (&corner)[4])
{
  ComposeRecord(static_cast<UChar*>(cd->Data()), size_t(cd->RecordBytes()), target, polygon, corner);
}

// Copies record `from` of a corner store (records of `record` bytes) over record `to`.
inline void MoveRecord(UChar* data, size_t record, size_t from, size_t to)
{
  if (record == sizeof(UVWStored))
    std::memcpy(data + to * sizeof(UVWStored), data + from * sizeof(UVWStored), sizeof(UVWStored));
  else if (record == 4 * sizeof(Int32))
    std::memcpy(data + to * 4 * sizeof(Int32), data + from * 4 * sizeof(Int32), 4 * sizeof(Int32));
  else
    std::memmove(data + to * record, data + from * record, record);
}

// Reorders the corner data of polygon i by `order` (new corner k takes old corner order[k]).
void PermuteCorners(Mesh& m, size_t i, const Int32 (&order)[4])
{
  const size_t polygon[4] = {i, i, i, i};
  for (TagStorage* cd : m.cornerData)
  {
    if (FollowsPolygons(cd, PolyCount(m)))
      ComposeRecord(cd, i, polygon, order);
  }
}

// Moves the records whose flag is set to the front, in order; answers how many there are.
template <size_t kRecord>
size_t KeepRecords(UChar* data, size_t n, const char* keep, size_t record = kRecord)
{
  size_t w = 0;
  for (size_t i = 0; i < n; ++i)
    if (keep[i])
    {
      if (w != i)
        std::memcpy(data + w * record, data + i * record, kRecord ? kRecord : record);
      ++w;
    }
  return w;
}

size_t KeepRecords(UChar* data, size_t n, const char* keep, size_t record) { return KeepRecords<0>(data, n, keep, record); }

// Keeps the polygons (and their corner data) whose flag is set, in order; the room of what goes is
// given back.
void KeepPolygons(Mesh& m, const char* keep)
{
  const size_t n = PolyCount(m);
  for (TagStorage* cd : m.cornerData)
  {
    if (!cd)
      continue;
    if (!FollowsPolygons(cd, n))
    {
      cd->Resize(0, false);
      continue;
    }
    const size_t record = size_t(cd->RecordBytes());
    UChar* data = static_cast<UChar*>(cd->Data());
    // The usual record sizes as constants, so that each copy is a few moves.
    const size_t w = record == sizeof(UVWStored)   ? KeepRecords<sizeof(UVWStored)>(data, n, keep)
                     : record == 4 * sizeof(Int32) ? KeepRecords<4 * sizeof(Int32)>(data, n, keep)
                                                   : KeepRecords(data, n, keep, record);
    cd->Resize(Int(w), false);
  }
  Poly* polys = m.polys->As<Poly>();
  size_t w = 0;
  for (size_t i = 0; i < n; ++i)
    if (keep[i])
      polys[w++] = polys[i];
  m.polys->Resize(Int(w), false);
}

// Keeps the points whose flag is set, in their order, and renumbers the polygons' corners.
// newIndex: room for one number per point.
void KeepUsedPoints(Mesh& m, const UChar* used, Int32* newIndex)
{
  Vector* pts = m.points->As<Vector>();
  const size_t np = PointCount(m);
  Int32 w = 0;
  for (size_t i = 0; i < np; ++i)
  {
    newIndex[i] = w;
    if (used[i])
      pts[w++] = pts[i];
  }
  m.points->Resize(Int(w), false);
  Poly* polys = m.polys->As<Poly>();
  const size_t n = PolyCount(m);
  for (size_t i = 0; i < n; ++i)
    polys[i] = Poly(newIndex[polys[i].a], newIndex[polys[i].b], newIndex[polys[i].c], newIndex[polys[i].d]);
}

// ---- hashing ---------------------------------------------------------------------------------------------

// Exact coordinate bits; -0.0 and 0.0 are the same point (without a branch: zeros are common).
UInt64 Bits(Float v)
{
  UInt64 b;
  std::memcpy(&b, &v, sizeof b);
  return b & (UInt64(0) - UInt64((b << 1) != 0));
}

UInt64 Mix(UInt64 h)
{
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

size_t TableSize(size_t expected)
{
  size_t cap = 16;
  while (cap < expected * 2)
    cap <<= 1;
  return cap;
}

// Odd factors that spread the three parts of a key before they are combined.
constexpr UInt64 kSpreadX = 0x9E3779B97F4A7C15ULL, kSpreadY = 0xC2B2AE3D27D4EB4FULL, kSpreadZ = 0x165667B19E3779F9ULL;

// The largest cell number a floor in cells is taken as directly.
constexpr Float kCellLimit = 4.0e18;

// The cell number of a coordinate v on one axis whose floor in cells c lies beyond the range of cell
// numbers (i is the point's number). There the coordinate is so large against the tolerance that no
// other value lies within the tolerance of it: its cell is told by its bits, so that far points do not
// all share one cell (and one ever longer chain). A coordinate that is not a number or infinite is
// within the tolerance of nothing: the point gets a cell of its own. Every number leaves room for a
// neighbour.
__attribute__((noinline, cold)) Int64 FarCellOf(Float c, Float v, size_t i)
{
  if (c > -kCellLimit && c < kCellLimit)
    return Int64(c);
  if (v - v == 0.0)
  {
    UInt64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return Int64(bits & ((UInt64(1) << 62) - 1));
  }
  return -(Int64(1) << 62) - Int64(i & ((size_t(1) << 40) - 1));
}

// The coordinates' bits with -0.0 made 0.0 (by adding 0.0), spread and summed, then multiplied by
// one more odd factor: the slot from its top bits, the tag from lower ones.
inline UInt64 ExactHash(const Vector& p)
{
  auto raw = [](Float v) {
    UInt64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  const UInt64 h = raw(p.x + 0.0) * kSpreadX ^ raw(p.y + 0.0) * kSpreadY ^ raw(p.z + 0.0) * kSpreadZ;
  return (h ^ h >> 29) * kSpreadY;
}

// Exactly the same coordinates (-0.0 and 0.0 alike): the bits as they are decide almost always.
inline Bool SamePoint(const Vector& p, const Vector& q)
{
  if (std::memcmp(&p, &q, 3 * sizeof(Float)) == 0)
    return true;
  return Bits(p.x) == Bits(q.x) && Bits(p.y) == Bits(q.y) && Bits(p.z) == Bits(q.z);
}

// The shift that takes a slot of a table of `cap` slots (a power of two) from a hash's top bits.
Int32 ExactTableShift(size_t cap)
{
  Int32 shift = 64;
  for (size_t c = cap; c > 1; c >>= 1)
    --shift;
  return shift;
}

// Kept numbers below 2^24 - 1 leave a narrow slot never all ones (empty).
Bool FitsNarrowSlots(size_t n) { return n < (size_t(1) << 24) - 1; }

// The welds' table slots: a kept number in the low part, a tag of a hash in the high part; an empty
// slot is all ones. Four bytes (a number of 24 bits, a tag of 8) or eight (32 and 32).
template <typename SlotBits>
struct WeldSlots
{
  static constexpr Int32 kNumberBits = sizeof(SlotBits) == 4 ? 24 : 32;
  static constexpr SlotBits kEmpty = SlotBits(~SlotBits(0));
  static constexpr SlotBits kNumberMask = SlotBits((UInt64(1) << kNumberBits) - 1);
  static constexpr SlotBits kTagMask = SlotBits(~kNumberMask);
};

// The exact weld's slots, whose tag is taken from the bits of the point's hash below those that
// choose a slot.
template <typename SlotBits>
struct ExactSlots : WeldSlots<SlotBits>
{
  static SlotBits Tag(UInt64 hash)
  {
    return sizeof(SlotBits) == 8 ? SlotBits(hash << 32) : SlotBits(SlotBits(hash >> 32) << WeldSlots<SlotBits>::kNumberBits);
  }
};

// Fills the table of `cap` slots anew with the first `kept` points.
template <typename SlotBits>
__attribute__((noinline)) void RefillExactTable(SlotBits* table, size_t cap, Int32 shift, const Vector* pts, UInt32 kept)
{
  using S = ExactSlots<SlotBits>;
  std::fill(table, table + cap, S::kEmpty);
  const size_t mask = cap - 1;
  for (UInt32 k = 0; k < kept; ++k)
  {
    const UInt64 hash = ExactHash(pts[k]);
    size_t h = size_t(hash >> shift);
    while (table[h] != S::kEmpty)
      h = (h + 1) & mask;
    table[h] = S::Tag(hash) | SlotBits(k);
  }
}

// How far the welds' tables may be walked, on average per point, before the points are taken to
// have been made to hash alike (a file can hold such points: the hashes are known). Well-spread
// hashes walk a few slots per point; a table of points that hash alike walks all of them each time.
constexpr size_t kWalkPerPoint = 32;
constexpr size_t kWalkAllowance = size_t(1) << 16;

// The coordinates' bits as the exact weld tells points apart (-0.0 and 0.0 alike), in an order.
struct ExactKey
{
  UInt64 x, y, z;
};

inline ExactKey ExactKeyOf(const Vector& p) { return ExactKey{Bits(p.x), Bits(p.y), Bits(p.z)}; }

// x, then y, then z: the order of the exact keys and of the cells.
template <typename Xyz>
inline Bool XyzLess(const Xyz& a, const Xyz& b)
{
  return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

// The rest of the exact weld by sorting, for points made to hash alike: the `kept` points kept so
// far (at the front) followed by the points from `from` on, put in order by their coordinates' bits
// and then by their place, give each point the first place of its coordinates; the points then go
// as in the table's way, so that the result is the same. `order`: room for one number per point.
__attribute__((noinline, cold)) Int64 WeldExactSorted(Vector* pts, size_t n, size_t from, UInt32 kept, Int32* index, UInt32* order)
{
  const size_t m = size_t(kept) + (n - from);
  auto at = [&](UInt32 q) -> const Vector& { return q < kept ? pts[q] : pts[from + (q - kept)]; };
  for (size_t q = 0; q < m; ++q)
    order[q] = UInt32(q);
  std::sort(order, order + m, [&](UInt32 a, UInt32 b) {
    const ExactKey ka = ExactKeyOf(at(a)), kb = ExactKeyOf(at(b));
    if (XyzLess(ka, kb))
      return true;
    if (XyzLess(kb, ka))
      return false;
    return a < b;
  });
  // The first place of each point's coordinates, for the points from `from` on.
  for (size_t g = 0; g < m;)
  {
    const UInt32 first = order[g];
    const ExactKey key = ExactKeyOf(at(first));
    size_t e = g;
    for (; e < m; ++e)
    {
      const ExactKey other = ExactKeyOf(at(order[e]));
      if (XyzLess(key, other))
        break;
      if (order[e] >= kept)
        index[from + (order[e] - kept)] = Int32(first);
    }
    g = e;
  }
  // In order: a point whose first place is its own is kept and moved to its number (never above its
  // place, so that nothing still to be read is written over); the others take the number of theirs.
  const UInt32 before = kept;
  for (size_t j = from; j < n; ++j)
  {
    const UInt32 first = UInt32(index[j]);
    if (first < before)
      continue;
    if (first == before + UInt32(j - from))
    {
      pts[kept] = pts[j];
      index[j] = Int32(kept++);
    }
    else
      index[j] = index[from + (first - before)];
  }
  return Int64(kept);
}

// index[i]: the new number of point i when points with exactly the same coordinates merge into the
// first of them, the kept points numbered in order and moved to their numbers as they are met (a
// kept point's number is at most its place); answers how many are kept (-1 when memory is short,
// with nothing moved). An open-addressing table (linear probing) of kept numbers, each with a tag
// of its hash, so that a slot of another point is passed over without a look at that point. The
// table starts at room for a quarter of the points (points copied per corner repeat several times)
// and doubles, filled again from the kept points, when it is half full; its largest size is had at
// the start, so that nothing can fail once points move. The slots of the points many steps ahead
// are fetched early, so that a large table waits on memory for several points at once. The points
// kept last are held by a few bits of their hash as well: the copies of a point at the corners of
// neighbouring polygons mostly follow soon after it, and are found there without the table. Slots
// of four bytes (a kept number of 24 bits, a tag of 8) where the numbers fit, so that the table of
// a large object takes half the cache; of eight (32 and 32) otherwise. A table walked far longer than
// well-spread hashes walk it (points made to hash alike) leaves the rest to a sort.
template <typename SlotBits>
Int64 WeldExactWith(Vector* pts, size_t n, Int32* index)
{
  using S = ExactSlots<SlotBits>;
  SlotBits* table = Scratch<SlotBits>(kSlotB, TableSize(n));
  if (!table)
    return -1;
  size_t cap = TableSize(n / 4);
  Int32 shift = ExactTableShift(cap);
  std::fill(table, table + cap, S::kEmpty);
  // Most points are answered by the recent ones below: 64 points ahead are about a dozen look-ups
  // into the table ahead.
  constexpr size_t kAhead = 64;
  // The points themselves are read ahead as well: the per-corner copies were just written and
  // the hardware does not fetch them early enough on its own.
  constexpr size_t kPointsAhead = kAhead + 96;
  // Each place starts with a hash that belongs to another place, so that no point finds it.
  constexpr size_t kRecent = 256;
  constexpr Int32 kRecentShift = 20;
  UInt64 recentHash[kRecent];
  UInt32 recentKept[kRecent];
  for (size_t r = 0; r < kRecent; ++r)
  {
    recentHash[r] = UInt64((r + 1) % kRecent) << kRecentShift;
    recentKept[r] = 0;
  }
  UInt64 ahead[kAhead];
  for (size_t i = 0; i < kAhead && i < n; ++i)
  {
    ahead[i] = ExactHash(pts[i]);
    __builtin_prefetch(&table[size_t(ahead[i] >> shift)]);
  }
  UInt32 kept = 0;
  size_t walked = 0;
  for (size_t i = 0; i < n; ++i)
  {
    const UInt64 hash = ahead[i % kAhead];
    if (i + kAhead < n)
    {
      if (i + kPointsAhead < n)
        __builtin_prefetch(&pts[i + kPointsAhead]);
      const UInt64 later = ExactHash(pts[i + kAhead]);
      ahead[i % kAhead] = later;
      __builtin_prefetch(&table[size_t(later >> shift)]);
    }
    const Vector p = pts[i];
    const size_t place = size_t(hash >> kRecentShift) % kRecent;
    if (recentHash[place] == hash && SamePoint(pts[recentKept[place]], p))
    {
      index[i] = Int32(recentKept[place]);
      continue;
    }
    const SlotBits tag = S::Tag(hash);
    const size_t mask = cap - 1;
    const size_t start = size_t(hash >> shift);
    size_t h = start;
    SlotBits e;
    for (; (e = table[h]) != S::kEmpty; h = (h + 1) & mask)
      if ((e & S::kTagMask) == tag && SamePoint(pts[UInt32(e & S::kNumberMask)], p))
        break;
    walked += (h - start) & mask;
    if (__builtin_expect(walked > kWalkPerPoint * i + kWalkAllowance, 0))
    {
      // The table's memory holds at least two numbers of four bytes per point.
      static_assert(sizeof(SlotBits) >= sizeof(UInt32), "the table's slots hold the order's numbers");
      return WeldExactSorted(pts, n, i, kept, index, reinterpret_cast<UInt32*>(table));
    }
    if (e != S::kEmpty)
    {
      index[i] = Int32(UInt32(e & S::kNumberMask));
      continue;
    }
    table[h] = tag | SlotBits(kept);
    recentHash[place] = hash;
    recentKept[place] = kept;
    pts[kept] = p;
    index[i] = Int32(kept++);
    if (size_t(kept) * 2 > cap)
    {
      cap *= 2;
      shift = ExactTableShift(cap);
      RefillExactTable(table, cap, shift, pts, kept);
    }
  }
  return Int64(kept);
}

Int64 WeldExact(Vector* pts, size_t n, Int32* index)
{
  return FitsNarrowSlots(n) ? WeldExactWith<UInt32>(pts, n, index) : WeldExactWith<UInt64>(pts, n, index);
}

// How far the tolerance weld may walk its chains and slots, on average per point, before the points
// are taken to have been made to hash alike: a cell's kept points lie the tolerance apart, so that
// eight cells hold a few dozen of them at the most, and seldom more than a few. Points that walk
// further lose only the table's speed.
constexpr size_t kNearWalkPerPoint = 64;
constexpr size_t kNearWalkAllowance = size_t(1) << 16;

// A cell of the tolerance weld: its number on each axis.
struct Cell
{
  Int64 x, y, z;
};

// A point's cell and, on each axis, the neighbour on the nearer side, as the tolerance weld takes them
// (i: the point's number).
inline void CellsOf(const Vector& p, size_t i, Float size, Float tol, Cell& own, Cell& side)
{
  const Float v[3] = {p.x, p.y, p.z};
  Int64 c[3], s[3];
  for (Int32 k = 0; k < 3; ++k)
  {
    const Float f = std::floor(v[k] / size);
    c[k] = std::fabs(f) < kCellLimit ? Int64(f) : FarCellOf(f, v[k], i);
    s[k] = c[k] + (v[k] - f * size < tol ? -1 : 1);
  }
  own = Cell{c[0], c[1], c[2]};
  side = Cell{s[0], s[1], s[2]};
}

// The rest of the tolerance weld for points made to hash alike: the cells of the `kept` points kept
// so far (at the front) and of the points from `from` on are put in order, and each cell's chain is
// found by a search in that order, which no choice of points makes slow. The points are taken as in
// the table's way, so that the result is the same. `next`: the chains' links (one per point),
// `heads`: room for one number per point. -1 when the order's memory cannot be had (nothing changed).
__attribute__((noinline, cold)) Int64 WeldNearSorted(Vector* pts, size_t n, size_t from, Int32 kept, Float tol, Int32* index,
                                                     Int32* next, Int32* heads)
{
  const size_t m = size_t(kept) + (n - from);
  Cell* cells = Scratch<Cell>(kSlotC, m);
  if (!cells)
    return -1;
  const Float size = tol * 2.0;
  const Float tol2 = tol * tol;
  Cell own, side;
  for (size_t q = 0; q < m; ++q)
  {
    const size_t i = q < size_t(kept) ? q : from + (q - size_t(kept));
    CellsOf(pts[i], i, size, tol, own, side);
    cells[q] = own;
  }
  std::sort(cells, cells + m, XyzLess<Cell>);
  const size_t count = size_t(std::unique(cells, cells + m, [](const Cell& a, const Cell& b) {
                         return !XyzLess(a, b) && !XyzLess(b, a);
                       }) - cells);
  // The place of a cell in the order, or -1 when no point lies in it.
  auto find = [&](const Cell& c) -> Int64 {
    const Cell* at = std::lower_bound(cells, cells + count, c, XyzLess<Cell>);
    return at != cells + count && !XyzLess(c, *at) ? Int64(at - cells) : -1;
  };
  std::fill(heads, heads + count, -1);
  for (Int32 k = 0; k < kept; ++k)
  {
    CellsOf(pts[k], size_t(k), size, tol, own, side);
    const Int64 at = find(own);
    next[k] = heads[at];
    heads[at] = k;
  }
  for (size_t i = from; i < n; ++i)
  {
    const Vector p = pts[i];
    CellsOf(p, i, size, tol, own, side);
    Int32 found = -1;
    for (Int32 corner = 0; corner < 8; ++corner)
    {
      const Cell c{corner & 1 ? side.x : own.x, corner & 2 ? side.y : own.y, corner & 4 ? side.z : own.z};
      const Int64 at = find(c);
      if (at < 0)
        continue;
      for (Int32 k = heads[at]; k >= 0; k = next[size_t(k)])
        if ((found < 0 || k < found) && (pts[size_t(k)] - p).GetSquaredLength() < tol2)
          found = k;
    }
    if (found >= 0)
    {
      index[i] = found;
      continue;
    }
    const Int64 at = find(own);
    pts[kept] = p;
    index[i] = kept;
    next[size_t(kept)] = heads[at];
    heads[at] = kept;
    ++kept;
  }
  return kept;
}

// index[i] as WeldExact gives it (the kept points moved to their numbers as they are met), for a
// positive tolerance: a point merges into the lowest kept point within the tolerance. A grid of cells
// of twice the tolerance; each cell chains its kept points (newest first). A point within the
// tolerance lies in the point's cell or in the neighbour on the nearer side of each axis (8 cells).
// The kept points of one cell lie at least the tolerance apart: chains stay short. A table slot holds
// a chain's head and a tag of its cell's hash, not the cell: should two cells' tags meet, they share
// a chain, whose points are all measured, so that only time is lost. A bit per hash value, eight
// times as many as table slots, answers most questions for empty cells without a look into the table
// or a mix, and the own cell's slot of the points a few steps ahead is fetched early. Slots of four
// bytes (a kept number of 24 bits, a tag of 8) where the numbers fit, so that the table of a large
// object stays in the processor's nearer cache; of eight (32 and 32) otherwise. Chains and slots walked
// far longer than cells of well-spread hashes make them (points made to hash alike) leave the rest to
// cells put in order.
template <typename SlotBits>
__attribute__((always_inline)) inline Int64 WeldNearWith(Vector* pts, size_t n, Float tol, Int32* index)
{
  using S = WeldSlots<SlotBits>;
  constexpr Int32 kNumberBits = S::kNumberBits;
  constexpr Int32 kTagShift = 64 - (Int32(sizeof(SlotBits)) * 8 - kNumberBits);
  constexpr SlotBits kNumberMask = S::kNumberMask;
  constexpr SlotBits kEmpty = S::kEmpty;
  const size_t cap = TableSize(n);
  const size_t bits = cap * 8;
  SlotBits* slots = Scratch<SlotBits>(kSlotB, cap);
  Int32* next = Scratch<Int32>(kSlotD, n);
  UInt64* used = Scratch<UInt64>(kSlotE, bits / 64);
  if (!slots || !next || !used)
    return -1;
  std::fill(slots, slots + cap, kEmpty);
  std::fill(used, used + bits / 64, UInt64(0));
  // The bits are taken from the top of the spread parts, the slots from their mix.
  const size_t mask = cap - 1;
  Int32 bitShift = 64;
  for (size_t b = bits; b > 1; b >>= 1)
    --bitShift;
  // The slot of a cell: its own (by its tag), or the empty one where it would go.
  // Slots and chain links walked so far.
  size_t walked = 0;
  auto slotOf = [&](UInt64 hash) {
    const SlotBits tag = SlotBits(hash >> kTagShift);
    const size_t start = size_t(hash) & mask;
    size_t h = start;
    while (slots[h] != kEmpty && SlotBits(slots[h] >> kNumberBits) != tag)
      h = (h + 1) & mask;
    walked += (h - start) & mask;
    return h;
  };
  auto headOf = [&](size_t h) { return slots[h] == kEmpty ? -1 : Int32(slots[h] & kNumberMask); };
  const Float size = tol * 2.0;
  const Float tol2 = tol * tol;
  // For a point: its cell and the neighbour on the nearer side, spread, on each axis, and its cell's
  // hash; taken once per point, a few points ahead, so that its cell's slot is fetched early.
  struct Reach
  {
    UInt64 hx[2], hy[2], hz[2];
    UInt64 own;
  };
  auto reachOf = [&](const Vector& p, size_t i, Reach& r) {
    const Float fx = std::floor(p.x / size), fy = std::floor(p.y / size), fz = std::floor(p.z / size);
    Int64 cx, cy, cz;
    // One test for the three axes: far or broken coordinates are rare.
    if (__builtin_expect((std::fabs(fx) < kCellLimit) & (std::fabs(fy) < kCellLimit) & (std::fabs(fz) < kCellLimit), 1))
    {
      cx = Int64(fx);
      cy = Int64(fy);
      cz = Int64(fz);
    }
    else
    {
      cx = FarCellOf(fx, p.x, i);
      cy = FarCellOf(fy, p.y, i);
      cz = FarCellOf(fz, p.z, i);
    }
    r.hx[0] = UInt64(cx) * kSpreadX;
    r.hx[1] = UInt64(cx + (p.x - fx * size < tol ? -1 : 1)) * kSpreadX;
    r.hy[0] = UInt64(cy) * kSpreadY;
    r.hy[1] = UInt64(cy + (p.y - fy * size < tol ? -1 : 1)) * kSpreadY;
    r.hz[0] = UInt64(cz) * kSpreadZ;
    r.hz[1] = UInt64(cz + (p.z - fz * size < tol ? -1 : 1)) * kSpreadZ;
    r.own = Mix(r.hx[0] ^ r.hy[0] ^ r.hz[0]);
  };
  constexpr size_t kAhead = 8;
  Reach ahead[kAhead];
  for (size_t i = 0; i < kAhead && i < n; ++i)
    reachOf(pts[i], i, ahead[i]);
  Int32 kept = 0;
  Bool sortable = true;
  for (size_t i = 0; i < n; ++i)
  {
    if (__builtin_expect(walked > kNearWalkPerPoint * i + kNearWalkAllowance, 0) && sortable)
    {
      // The table's memory holds at least two numbers of four bytes per point. Without the
      // order's memory the table goes on.
      static_assert(sizeof(SlotBits) >= sizeof(Int32), "the table's slots hold the chains' heads");
      const Int64 done = WeldNearSorted(pts, n, i, kept, tol, index, next, reinterpret_cast<Int32*>(slots));
      if (done >= 0)
        return done;
      sortable = false;
    }
    const Reach r = ahead[i % kAhead];
    if (i + kAhead < n)
    {
      Reach& a = ahead[i % kAhead];
      reachOf(pts[i + kAhead], i + kAhead, a);
      __builtin_prefetch(&slots[size_t(a.own) & mask]);
    }
    const Vector p = pts[i];
    // The lowest index among the kept points within reach wins (first occurrence).
    Int32 found = -1;
    auto look = [&](Bool own, UInt64 spread) {
      const size_t bit = size_t(spread >> bitShift);
      if (__builtin_expect(!(used[bit / 64] >> (bit % 64) & 1), 1))
        return;
      const size_t h = slotOf(own ? r.own : Mix(spread));
      // The chains hold kept numbers, in the kept points' order.
      for (Int32 k = headOf(h); k >= 0; k = next[size_t(k)])
      {
        ++walked;
        if ((found < 0 || k < found) && (pts[size_t(k)] - p).GetSquaredLength() < tol2)
          found = k;
      }
    };
    // The eight cells written out, their parts combined once: a loop over them costs a third more.
    const UInt64 xy00 = r.hx[0] ^ r.hy[0], xy10 = r.hx[1] ^ r.hy[0], xy01 = r.hx[0] ^ r.hy[1], xy11 = r.hx[1] ^ r.hy[1];
    look(true, xy00 ^ r.hz[0]);
    look(false, xy10 ^ r.hz[0]);
    look(false, xy01 ^ r.hz[0]);
    look(false, xy11 ^ r.hz[0]);
    look(false, xy00 ^ r.hz[1]);
    look(false, xy10 ^ r.hz[1]);
    look(false, xy01 ^ r.hz[1]);
    look(false, xy11 ^ r.hz[1]);
    if (found >= 0)
    {
      index[i] = found;
      continue;
    }
    pts[kept] = p;
    index[i] = kept;
    const UInt64 spread = xy00 ^ r.hz[0];
    const size_t bit = size_t(spread >> bitShift);
    used[bit / 64] |= UInt64(1) << (bit % 64);
    const size_t h = slotOf(r.own);
    next[size_t(kept)] = headOf(h);
    slots[h] = SlotBits(SlotBits(r.own >> kTagShift) << kNumberBits | SlotBits(kept));
    ++kept;
  }
  return kept;
}

// The weld with the narrow slots where the numbers fit (inlined into each processor's build).
__attribute__((always_inline)) inline Int64 WeldNearSized(Vector* pts, size_t n, Float tol, Int32* index)
{
  return FitsNarrowSlots(n) ? WeldNearWith<UInt32>(pts, n, tol, index) : WeldNearWith<UInt64>(pts, n, tol, index);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same weld where the processor rounds down in one instruction (the cells' floor), with
// results to the bit the same.
__attribute__((target("sse4.1"))) Int64 WeldNearRounding(Vector* pts, size_t n, Float tol, Int32* index)
{
  return WeldNearSized(pts, n, tol, index);
}

// And where it also shifts by a count held in any register in one instruction that leaves the
// flags alone (the filter's bits, taken from the top of a hash by the table's size).
__attribute__((target("sse4.1,bmi2"))) Int64 WeldNearShifting(Vector* pts, size_t n, Float tol, Int32* index)
{
  return WeldNearSized(pts, n, tol, index);
}
#endif

Int64 WeldNear(Vector* pts, size_t n, Float tol, Int32* index)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool rounding = __builtin_cpu_supports("sse4.1");
  static const bool shifting = rounding && __builtin_cpu_supports("bmi2");
  if (shifting)
    return WeldNearShifting(pts, n, tol, index);
  if (rounding)
    return WeldNearRounding(pts, n, tol, index);
#endif
  return WeldNearSized(pts, n, tol, index);
}

// ---- edges -------------------------------------------------------------------------------------------------

// One side of an edge as the buckets keep it: the edge's higher point (its lower point is the
// bucket's), and the polygon, the corner the edge starts at and whether it runs from the lower
// point to the higher one, packed as polygon * 8 + forward * 4 + corner.
struct EdgeEntry
{
  UInt32 hi;
  UInt32 side;
};

// One side of an edge, unpacked.
struct EdgeSide
{
  Int32 poly;
  Int32 corner;
  Bool forward;
};

EdgeSide Unpack(UInt32 side) { return EdgeSide{Int32(side >> 3), Int32(side & 3), (side & 4) != 0}; }

// Every edge side, bucketed by the edge's lower point (buckets in point order), within a bucket
// ordered by the higher point, then by polygon and corner: the polygons fill the buckets in
// polygon and corner order, and each bucket is put in order by the higher point keeping that order
// when it is first walked (while it is at hand).
struct Edges
{
  EdgeEntry* entries = nullptr;
  const UInt32* ends = nullptr;  // ends[lo]: the end of bucket lo
  size_t points = 0;
  size_t count = 0;  // entries
  Bool sorted = false;  // every bucket in order
};

void SortLargeBucket(EdgeEntry* edges, size_t begin, size_t end)
{
  std::stable_sort(edges + begin, edges + end, [](const EdgeEntry& x, const EdgeEntry& y) { return x.hi < y.hi; });
}

// Puts a bucket in order by the higher point, keeping the order of equal ones (inlined: most
// buckets hold a few entries).
inline __attribute__((always_inline)) void SortBucket(EdgeEntry* edges, size_t begin, size_t end)
{
  if (end - begin > 32)
  {
    SortLargeBucket(edges, begin, end);
    return;
  }
  for (size_t i = begin + 1; i < end; ++i)
  {
    const EdgeEntry x = edges[i];
    size_t j = i;
    for (; j > begin && edges[j - 1].hi > x.hi; --j)
      edges[j] = edges[j - 1];
    edges[j] = x;
  }
}

// nullptr entries when memory is short, the polygons are too many to pack, or a corner lies outside
// the points (the mesh is not valid: told on the way, so that a command need not read the polygons
// once more to ask first).
Edges CollectEdges(const Mesh& m)
{
  Edges out;
  const Poly* polys = m.polys->As<Poly>();
  const size_t n = PolyCount(m), np = PointCount(m);
  if (n >= (size_t(1) << 29))
    return out;
  // Fewer than 2^29 polygons of at most four sides: every count fits 32 bits.
  UInt32* start = Scratch<UInt32>(kSlotEdgeStart, np + 1);
  if (!start)
    return out;
  std::fill(start, start + np + 1, 0);
  // The sides of polygon i: a-b, b-c, c-a for a triangle, a-b, b-c, c-d, d-a for a quad.
  auto forSides = [&](size_t i, auto fn) {
    const Poly& p = polys[i];
    fn(p.a, p.b, 0);
    fn(p.b, p.c, 1);
    if (p.IsTriangle())
      fn(p.c, p.a, 2);
    else
    {
      fn(p.c, p.d, 2);
      fn(p.d, p.a, 3);
    }
  };
  const UInt32 points = UInt32(np);
  for (size_t i = 0; i < n; ++i)
  {
    if (i + 32 < n)
      __builtin_prefetch(polys + i + 32);  // the polygons may no longer be at hand
    const Poly& p = polys[i];
    // As unsigned numbers negative indexes lie above every count.
    if ((UInt32(p.a) >= points) | (UInt32(p.b) >= points) | (UInt32(p.c) >= points) | (UInt32(p.d) >= points))
      return out;
    forSides(i, [&](Int32 s, Int32 e, Int32) {
      if (s != e)
        ++start[size_t(std::min(s, e)) + 1];
    });
  }
  for (size_t i = 0; i < np; ++i)
    start[i + 1] += start[i];
  EdgeEntry* edges = Scratch<EdgeEntry>(kSlotEdges, size_t(start[np]));
  if (!edges)
    return out;
  for (size_t i = 0; i < n; ++i)
    forSides(i, [&](Int32 s, Int32 e, Int32 k) {
      if (s == e)
        return;
      const UInt32 side = UInt32(i) << 3 | (s < e ? 4u : 0u) | UInt32(k);
      edges[size_t(start[size_t(std::min(s, e))]++)] = EdgeEntry{UInt32(std::max(s, e)), side};
    });
  // start[lo] is now the end of bucket lo.
  out.entries = edges;
  out.ends = start;
  out.points = np;
  out.count = size_t(start[np]);
  return out;
}

// Calls fn(sideA, sideB) for every edge that exactly two different polygons share, sideA the one
// of the lower polygon (and corner).
template <typename Fn>
void ForManifoldEdges(Edges& edges, Fn fn)
{
  size_t i = 0;
  for (size_t lo = 0; lo < edges.points; ++lo)
  {
    const size_t end = size_t(edges.ends[lo]);
    // The entries a few buckets ahead are fetched early.
    if (end + 48 < edges.count)
      __builtin_prefetch(edges.entries + end + 48);
    if (!edges.sorted)
      SortBucket(edges.entries, i, end);
    while (i < end)
    {
      size_t j = i + 1;
      while (j < end && edges.entries[j].hi == edges.entries[i].hi)
        ++j;
      if (j - i == 2 && (edges.entries[i].side >> 3) != (edges.entries[i + 1].side >> 3))
        fn(Unpack(edges.entries[i].side), Unpack(edges.entries[i + 1].side));
      i = j;
    }
  }
  edges.sorted = true;
}

// Whether the angle between two directions exceeds a limit: acos of their normalised dot product
// against the limit, with the arc cosine taken only where the cosine is too close to tell.
//
// For limits below 60 degrees most answers are had without the division (and, given squared
// lengths, without the square roots): the cosine c = dot / (la * lb) is compared with the two
// bounds through products that carry a margin of 1e-12 of the bound, far above the few roundings
// by which they and the quotient can differ, so that an answer given so is the one the quotient
// gives; inside the margins, or for lengths far from 1, the quotient decides as before.
class AngleLimit
{
public:
  explicit AngleLimit(Float limit)
    : _limit(limit), _fast(limit >= 0.0 && limit < PI), _cos(_fast ? std::cos(limit) : 0.0), _below(_cos - 1e-9),
      _above(_cos + 1e-9), _sure(_fast && _below > 0.5 && _above < 1.0), _belowFactor(_below * (1.0 - 1e-12)),
      _aboveFactor(_above * (1.0 + 1e-12)), _belowSquared(_below * _below * (1.0 - 1e-12)),
      _aboveSquared(_above * _above * (1.0 + 1e-12))
  {
  }

  Bool Exceeded(const Vector& a, const Vector& b) const { return Exceeded(a, a.GetLength(), b, b.GetLength()); }

  // With the lengths of the two directions at hand.
  Bool Exceeded(const Vector& a, Float la, const Vector& b, Float lb) const
  {
    if (!(la > 0.0) || !(lb > 0.0))
      return PI > _limit;
    const Float dot = a * b, lengths = la * lb;
    if (_sure && lengths >= 1e-200 && lengths <= 1e200)
    {
      // A negative dot product lies below the (positive) lower bound as well.
      if (dot < _belowFactor * lengths)
        return true;
      if (dot > _aboveFactor * lengths)
        return false;
    }
    Float c = dot / lengths;
    c = std::max(-1.0, std::min(1.0, c));
    if (_fast)
    {
      // The arc cosine is decreasing with a slope of at least 1: a margin far above its rounding.
      if (c < _cos - 1e-9)
        return true;
      if (c > _cos + 1e-9)
        return false;
    }
    return std::acos(c) > _limit;
  }

  // With the squared lengths (x * x + y * y + z * z) at hand: the lengths are their square roots.
  Bool ExceededSquared(const Vector& a, Float sa, const Vector& b, Float sb) const
  {
    if (_sure && sa >= 1e-100 && sa <= 1e100 && sb >= 1e-100 && sb <= 1e100)
    {
      const Float dot = a * b;
      if (dot <= 0.0)
        return true;
      const Float squares = sa * sb, dot2 = dot * dot;
      if (dot2 < _belowSquared * squares)
        return true;
      if (dot2 > _aboveSquared * squares)
        return false;
    }
    return Exceeded(a, std::sqrt(sa), b, std::sqrt(sb));
  }

private:
  Float _limit;
  Bool _fast;
  Float _cos;
  Float _below, _above;  // the bounds of the arc cosine's margin
  Bool _sure;            // whether the products below may answer
  Float _belowFactor, _aboveFactor, _belowSquared, _aboveSquared;
};

// The face normal (FaceNormal), made inline for the loops here.
inline Vector Normal(const Vector* pts, const Poly& p)
{
  if (p.IsTriangle())
    return (pts[p.b] - pts[p.a]) % (pts[p.c] - pts[p.a]);
  // Quad: the cross product of the diagonals.
  return (pts[p.c] - pts[p.a]) % (pts[p.d] - pts[p.b]);
}

// A face normal with its squared length, taken once per polygon.
struct Face
{
  Vector normal;
  Float length;
};

#if defined(__SSE2__)
// Two vectors' units and lengths side by side: the operations of Vector::GetNormalized and
// Vector::GetLength in the same order, so the results are theirs to the bit.
struct Pair
{
  __m128d x, y, z;
};

inline Pair Load(const Vector& a, const Vector& b)
{
  return Pair{_mm_setr_pd(a.x, b.x), _mm_setr_pd(a.y, b.y), _mm_setr_pd(a.z, b.z)};
}

inline __m128d SquaredLength(const Pair& v)
{
  return _mm_add_pd(_mm_add_pd(_mm_mul_pd(v.x, v.x), _mm_mul_pd(v.y, v.y)), _mm_mul_pd(v.z, v.z));
}

inline __m128d Length(const Pair& v) { return _mm_sqrt_pd(SquaredLength(v)); }

// A zero (or not a number) length gives the zero vector.
inline Pair Normalized(const Pair& v)
{
  const __m128d l = Length(v);
  const __m128d positive = _mm_cmpgt_pd(l, _mm_setzero_pd());
  return Pair{_mm_and_pd(positive, _mm_div_pd(v.x, l)), _mm_and_pd(positive, _mm_div_pd(v.y, l)),
              _mm_and_pd(positive, _mm_div_pd(v.z, l))};
}

inline void Store(const Pair& v, Vector& a, Vector& b)
{
  a = Vector(_mm_cvtsd_f64(v.x), _mm_cvtsd_f64(v.y), _mm_cvtsd_f64(v.z));
  b = Vector(_mm_cvtsd_f64(_mm_unpackhi_pd(v.x, v.x)), _mm_cvtsd_f64(_mm_unpackhi_pd(v.y, v.y)),
             _mm_cvtsd_f64(_mm_unpackhi_pd(v.z, v.z)));
}
#endif

// The unit face normal of the polygons from `begin` to `end` with its squared length (1 up to
// rounding, 0 for a polygon without area), and each of their corners made a group of its own
// (parent: four per polygon); answers how many corners they have.
Int64 UnitFacesAndGroups(const Vector* pts, const Poly* polys, size_t begin, size_t end, Face* face, Int32* parent)
{
  Int64 corners = 0;
  auto start = [&](size_t i) {
    const Int32 first = Int32(i * 4);
    parent[i * 4] = first;
    parent[i * 4 + 1] = first + 1;
    parent[i * 4 + 2] = first + 2;
    parent[i * 4 + 3] = first + 3;
    corners += CornerCount(polys[i]);
  };
  size_t i = begin;
#if defined(__SSE2__)
  for (; i + 2 <= end; i += 2)
  {
    const Pair unit = Normalized(Load(Normal(pts, polys[i]), Normal(pts, polys[i + 1])));
    Store(unit, face[i].normal, face[i + 1].normal);
    const __m128d length = SquaredLength(unit);
    _mm_storel_pd(&face[i].length, length);
    _mm_storeh_pd(&face[i + 1].length, length);
    start(i);
    start(i + 1);
  }
#endif
  for (; i < end; ++i)
  {
    face[i].normal = Normal(pts, polys[i]).GetNormalized();
    face[i].length = face[i].normal.GetSquaredLength();
    start(i);
  }
  return corners;
}

// A polygon's face normal with its squared length.
Face SquaredFaceOf(const Vector* pts, const Poly& p)
{
  Face f;
  f.normal = Normal(pts, p);
  f.length = f.normal.GetSquaredLength();
  return f;
}

// Every vector made a unit vector (GetNormalized), two at a time where the vector unit allows.
void NormalizeAll(Vector* v, size_t n)
{
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 2 <= n; i += 2)
    Store(Normalized(Load(v[i], v[i + 1])), v[i], v[i + 1]);
#endif
  for (; i < n; ++i)
    v[i] = v[i].GetNormalized();
}

Int32 Find(Int32* parent, Int32 x)
{
  while (parent[x] != x)
  {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

// Answers whether a and b were apart (and are joined now).
Bool Join(Int32* parent, Int32 a, Int32 b)
{
  a = Find(parent, a);
  b = Find(parent, b);
  if (a == b)
    return false;
  parent[std::max(a, b)] = std::min(a, b);
  return true;
}

// Optimize's pass over the polygons, made for each set of its steps so that the loop tests none of
// them: the polygons' new corners, whether they keep three distinct corners (answers whether any
// does not), and the points that the kept ones use.
template <Bool kRenumber, Bool kKeep, Bool kUsed>
Bool PolygonPass(Poly* polys, size_t n, const Int32* index, char* keep, UChar* used)
{
  Bool anyDegenerate = false;
  // A large object's polygons were last written before the weld went through its points: they are
  // fetched well ahead, a line at a time.
  constexpr size_t kAhead = 128;
  for (size_t i = 0; i < n; ++i)
  {
    if (i % 4 == 0 && i + kAhead < n)
      __builtin_prefetch(&polys[i + kAhead]);
    Poly p = polys[i];
    if (kRenumber)
    {
      p = Poly(index[p.a], index[p.b], index[p.c], index[p.d]);
      polys[i] = p;
    }
    if (kKeep)
    {
      const Int32 distinct = 1 + (p.b != p.a) + (p.c != p.a && p.c != p.b) + (p.d != p.a && p.d != p.b && p.d != p.c);
      keep[i] = distinct >= 3;
      if (distinct < 3)
      {
        anyDegenerate = true;
        continue;
      }
    }
    if (kUsed)
    {
      used[size_t(p.a)] = 1;
      used[size_t(p.b)] = 1;
      used[size_t(p.c)] = 1;
      used[size_t(p.d)] = 1;
    }
  }
  return anyDegenerate;
}

}  // namespace

void TrimScratch()
{
  for (ScratchBlock& b : g_scratch)
  {
    if (b.bytes > kKeptScratchBytes)
    {
      std::free(b.data);
      b.data = nullptr;
      b.bytes = 0;
    }
  }
}

Bool IsValid(const Mesh& m)
{
  if (!m.points || !m.polys)
    return false;
  // As unsigned numbers negative indexes lie above every count: one test per corner, no branch, over
  // the corners as one run of numbers (a polygon is four of them), which the compiler takes several
  // at a time without sorting them into their places first.
  static_assert(sizeof(Poly) == 4 * sizeof(Int32), "a polygon is its four corner indexes");
  const UInt32 np = UInt32(m.points->Count());
  const Int32* corners = m.polys->As<Int32>();
  const size_t n = PolyCount(m) * 4;
  UInt32 outside = 0;
  for (size_t i = 0; i < n; ++i)
    outside |= UInt32(UInt32(corners[i]) >= np);
  return outside == 0;
}

Vector FaceNormal(const Vector* pts, const Poly& p) { return Normal(pts, p); }

Bool Optimize(Mesh& m, const OptimizeOptions& o)
{
  if (!m.points || !m.polys || (!o.cornersValid && !IsValid(m)))
    return false;
  const size_t np = PointCount(m), n = PolyCount(m);
  // The points' new numbers (also those of the points kept at the end).
  Int32* index = o.weld || o.removeUnusedPoints ? Scratch<Int32>(kSlotA, np) : nullptr;
  char* keep = o.removeDegenerate ? Scratch<char>(kSlotF, n) : nullptr;
  if (((o.weld || o.removeUnusedPoints) && !index) || (o.removeDegenerate && !keep))
    return false;

  UChar* used = o.removeUnusedPoints ? Scratch<UChar>(kSlotG, np) : nullptr;
  if (o.removeUnusedPoints && !used)
    return false;

  // Welding numbers the points anew and moves the kept ones to their numbers; it changes nothing
  // when it answers that memory is short.
  size_t points = np;
  if (o.weld)
  {
    Vector* pts = m.points->As<Vector>();
    const Bool exact = !(o.tolerance > 0.0) || !std::isfinite(o.tolerance);
    const Int64 kept = exact ? WeldExact(pts, np, index) : WeldNear(pts, np, o.tolerance, index);
    if (kept < 0)
      return false;
    points = size_t(kept);
  }
  const Bool renumber = o.weld && points < np;
  if (renumber)
    m.points->Resize(Int(points), false);

  // One pass over the polygons: their new corners, whether they keep three distinct corners, and
  // the points that the kept ones use.
  if (used)
    std::fill(used, used + points, UChar(0));
  Poly* polys = m.polys->As<Poly>();
  using Pass = Bool (*)(Poly*, size_t, const Int32*, char*, UChar*);
  static constexpr Pass kPasses[8] = {PolygonPass<false, false, false>, PolygonPass<false, false, true>,
                                      PolygonPass<false, true, false>,  PolygonPass<false, true, true>,
                                      PolygonPass<true, false, false>,  PolygonPass<true, false, true>,
                                      PolygonPass<true, true, false>,   PolygonPass<true, true, true>};
  const Bool anyDegenerate = kPasses[(renumber ? 4 : 0) + (keep ? 2 : 0) + (used ? 1 : 0)](polys, n, index, keep, used);
  if (anyDegenerate)
    KeepPolygons(m, keep);
  if (used && std::memchr(used, 0, points))
    KeepUsedPoints(m, used, index);
  return true;
}

namespace {

// Whether the quad a-b-c-d turns the same way at every corner. A quad is read as the triangles a-b-c
// and a-c-d, while the two triangles joined into it share b-d: where it bends inwards, those are
// not the triangles it was made of, and its surface would change.
Bool Convex(const Vector& a, const Vector& b, const Vector& c, const Vector& d)
{
  const Vector n = (b - a) % (d - a);
  const Float turns[4] = {((b - a) % (c - b)) * n, ((c - b) % (d - c)) * n, ((d - c) % (a - d)) * n,
                          ((a - d) % (b - a)) * n};
  Bool left = false, right = false;
  for (const Float t : turns)
  {
    left = left || t > 0.0;
    right = right || t < 0.0;
  }
  return !(left && right);
}

} // namespace

Bool Untriangulate(Mesh& m, Bool useAngle, Float angle, const UChar* pairs)
{
  // With pairs the corners were found valid when the pairs were told; without, the edges' collection
  // tells an invalid mesh.
  if (!m.points || !m.polys)
    return false;
  const Vector* pts = m.points->As<Vector>();
  Poly* polys = m.polys->As<Poly>();
  const size_t n = PolyCount(m);

  // For each triangle side: the partner triangle above it across that edge and the partner's side,
  // as polygon * 4 + corner (-1 when none qualifies). A partner below is never taken (see below).
  // Read from the pairs when they are given.
  Int32* partner = pairs ? nullptr : Scratch<Int32>(kSlotA, n * 3);
  // Whether a polygon was merged: a triangle with an earlier one (it goes), or with a later one.
  char* taken = Scratch<char>(kSlotC, n);
  // The corner stores that follow the polygons, their records' place and size taken once.
  struct Follower
  {
    UChar* data;
    size_t record;
  };
  Follower* followers = Scratch<Follower>(kSlotD, m.cornerData.size());
  if (!taken || (!pairs && !partner) || !followers)
    return false;
  size_t followerCount = 0;
  for (TagStorage* cd : m.cornerData)
  {
    if (FollowsPolygons(cd, n))
      followers[followerCount++] = Follower{static_cast<UChar*>(cd->Data()), size_t(cd->RecordBytes())};
  }
  if (!pairs)
  {
    Edges edges = CollectEdges(m);
    if (!edges.entries)
      return false;
    std::fill(partner, partner + n * 3, -1);
    // While the partners are found, `taken` tells the triangles (a byte per polygon is at hand where
    // the polygons are not).
    for (size_t i = 0; i < n; ++i)
      taken[i] = polys[i].IsTriangle();
    ForManifoldEdges(edges, [&](const EdgeSide& x, const EdgeSide& y) {
      if (x.forward == y.forward)  // same direction: windings disagree
        return;
      if (!taken[size_t(x.poly)] || !taken[size_t(y.poly)])
        return;
      // x is the lower polygon.
      partner[size_t(x.poly) * 3 + size_t(x.corner)] = y.poly * 4 + y.corner;
    });
  }
  auto partnerOf = [&](size_t t, Int32 k) -> Int32 {
    if (!pairs)
      return partner[t * 3 + size_t(k)];
    const UInt32 b = pairs[t * 3 + size_t(k)];
    return b ? Int32((t + (b >> 2)) * 4 + (b & 3)) : -1;
  };

  const AngleLimit limit(angle);
  std::fill(taken, taken + n, 0);
  Bool any = false;
  // The polygons that stay move to the front as they are met (w: where the next one goes), with
  // their corner data: a triangle's partner always lies above it (one below it would have taken
  // the triangle at its own turn, the test being the same both ways), so that nothing is read
  // from where something was moved to.
  // The records of the polygons a few steps ahead are fetched early: the corner data and the points
  // of a large object are no longer at hand when it comes to be untriangulated.
  constexpr size_t kAhead = 24;
  const size_t aheadCount = std::min(followerCount, size_t(4));
  size_t w = 0;
  for (size_t t = 0; t < n; ++t)
  {
    if (t + kAhead < n)
    {
      for (size_t f = 0; f < aheadCount; ++f)
        __builtin_prefetch(followers[f].data + (t + kAhead) * followers[f].record);
      const Poly& next = polys[t + kAhead];
      __builtin_prefetch(pts + next.a);
      __builtin_prefetch(pts + next.b);
      __builtin_prefetch(pts + next.c);
    }
    if (taken[t])
      continue;
    Bool merged = false;
    if (polys[t].IsTriangle())
    {
      // Both triangles of a pair are untouched so far: their faces are those of the start, taken
      // when a pair is weighed.
      Face ft{};
      Bool faced = false;
      for (Int32 k = 0; k < 3 && !merged; ++k)
      {
        const Int32 side = partnerOf(t, k);
        if (side < 0 || taken[size_t(side >> 2)])
          continue;
        const size_t u = size_t(side >> 2);
        // The two sides of one face (all three corners shared) make no quad: joined they would
        // repeat a corner and cover nothing.
        if (polys[u][((side & 3) + 2) % 3] == polys[t][(k + 2) % 3])
          continue;
        if (useAngle)
        {
          if (!faced)
          {
            ft = SquaredFaceOf(pts, polys[t]);
            faced = true;
          }
          const Face fu = SquaredFaceOf(pts, polys[u]);
          if (limit.ExceededSquared(ft.normal, ft.length, fu.normal, fu.length))
            continue;
        }
        const Poly tp = polys[t], up = polys[u];
        const Int32 tq[3] = {tp.a, tp.b, tp.c}, uq[3] = {up.a, up.b, up.c};
        const Int32 j = side & 3;  // u's edge j runs e1 -> e0
        const Int32 ck0 = k, ck1 = (k + 1) % 3, cx = (k + 2) % 3, cw = (j + 2) % 3;
        if (!Convex(pts[tq[cx]], pts[tq[ck0]], pts[uq[cw]], pts[tq[ck1]]))
          continue;
        polys[w] = Poly(tq[cx], tq[ck0], uq[cw], tq[ck1]);
        const size_t from[4] = {t, t, u, t};
        const Int32 corner[4] = {cx, ck0, cw, ck1};
        for (size_t f = 0; f < followerCount; ++f)
          ComposeRecord(followers[f].data, followers[f].record, w, from, corner);
        taken[u] = 1;
        any = true;
        merged = true;
      }
    }
    if (!merged && w != t)
    {
      polys[w] = polys[t];
      for (size_t f = 0; f < followerCount; ++f)
        MoveRecord(followers[f].data, followers[f].record, t, w);
    }
    ++w;
  }
  if (any)
  {
    for (TagStorage* cd : m.cornerData)
    {
      if (cd)
        cd->Resize(FollowsPolygons(cd, n) ? Int(w) : 0, false);
    }
    m.polys->Resize(Int(w), false);
  }
  return true;
}

namespace {

// True when every polygon's corners lie above all corners of the polygons before it (as with points
// copied per corner): then no point is a corner of two polygons, and no table is needed to tell.
// `highest` is then the highest corner (-1 without polygons): the corners are valid when it lies
// below the point count, as none lies below zero.
Bool CornersAscend(const Mesh& m, Int32& highest)
{
  const Poly* polys = m.polys->As<Poly>();
  const size_t n = PolyCount(m);
  Int32 below = -1;
  for (size_t i = 0; i < n; ++i)
  {
    if (i + 64 < n)
      __builtin_prefetch(polys + i + 64);  // the polygons may no longer be at hand
    const Poly& p = polys[i];
    if (std::min(std::min(p.a, p.b), std::min(p.c, p.d)) <= below)
      return false;
    below = std::max(std::max(p.a, p.b), std::max(p.c, p.d));
  }
  highest = below;
  return true;
}

// True when some point is a corner of two different polygons (only then can they share an edge).
Bool SharesPoints(const Mesh& m, Int32* owner)
{
  const Poly* polys = m.polys->As<Poly>();
  const size_t n = PolyCount(m), np = PointCount(m);
  std::fill(owner, owner + np, -1);
  for (size_t i = 0; i < n; ++i)
    for (Int32 k = 0; k < 4; ++k)
    {
      Int32& o = owner[polys[i][k]];
      if (o >= 0 && o != Int32(i))
        return true;
      o = Int32(i);
    }
  return false;
}

}  // namespace

Bool AlignNormals(Mesh& m)
{
  if (!m.points || !m.polys)
    return false;
  Poly* polys = m.polys->As<Poly>();
  const size_t n = PolyCount(m);
  // Polygons that share no point (such as points copied per corner) have no neighbours to agree with;
  // the same pass over the polygons tells whether their corners are valid.
  Int32 highest = -1;
  if (CornersAscend(m, highest))
    return UInt32(highest) + 1u <= UInt32(PointCount(m));
  if (!IsValid(m))
    return false;
  Int32* owner = Scratch<Int32>(kSlotA, PointCount(m));
  if (!owner)
    return false;
  if (!SharesPoints(m, owner))
    return true;
  Edges edges = CollectEdges(m);
  // Adjacency in compressed rows: neighbour and whether both sides run the same way (the
  // owners' block is free again).
  Int32* count = Scratch<Int32>(kSlotA, n + 1);
  if (!edges.entries || !count)
    return false;
  std::fill(count, count + n + 1, 0);
  ForManifoldEdges(edges, [&](const EdgeSide& x, const EdgeSide& y) {
    ++count[size_t(x.poly) + 1];
    ++count[size_t(y.poly) + 1];
  });
  for (size_t i = 0; i < n; ++i)
    count[i + 1] += count[i];
  const size_t links = size_t(count[n]);
  Int32* fill = Scratch<Int32>(kSlotB, n);
  Int32* next = Scratch<Int32>(kSlotC, links);
  char* same = Scratch<char>(kSlotD, links);
  signed char* flip = Scratch<signed char>(kSlotE, n);
  // The breadth-first queue shares the fill cursors' block once they are done.
  if (!fill || !next || !same || !flip)
    return false;
  std::copy(count, count + n, fill);
  ForManifoldEdges(edges, [&](const EdgeSide& x, const EdgeSide& y) {
    const char s = x.forward == y.forward ? 1 : 0;
    next[size_t(fill[size_t(x.poly)])] = y.poly;
    same[size_t(fill[size_t(x.poly)]++)] = s;
    next[size_t(fill[size_t(y.poly)])] = x.poly;
    same[size_t(fill[size_t(y.poly)]++)] = s;
  });

  Int32* queue = fill;
  std::fill(flip, flip + n, -1);
  for (size_t seed = 0; seed < n; ++seed)
  {
    if (flip[seed] >= 0)
      continue;
    flip[seed] = 0;
    size_t tail = 0;
    queue[tail++] = Int32(seed);
    for (size_t qi = 0; qi < tail; ++qi)
    {
      const Int32 p = queue[qi];
      for (Int32 e = count[size_t(p)]; e < count[size_t(p) + 1]; ++e)
      {
        const Int32 q = next[size_t(e)];
        if (flip[size_t(q)] >= 0)
          continue;
        flip[size_t(q)] = static_cast<signed char>(flip[size_t(p)] ^ same[size_t(e)]);
        queue[tail++] = q;
      }
    }
  }
  for (size_t i = 0; i < n; ++i)
  {
    if (flip[i] != 1)
      continue;
    Poly& p = polys[i];
    if (p.IsTriangle())
    {
      static const Int32 order[4] = {0, 2, 1, 1};
      p = Poly{p.a, p.c, p.b, p.b};
      PermuteCorners(m, i, order);
    }
    else
    {
      static const Int32 order[4] = {0, 3, 2, 1};
      p = Poly{p.a, p.d, p.c, p.b};
      PermuteCorners(m, i, order);
    }
  }
  return true;
}

Bool PhongNormals(const Mesh& m, Float angle, TagStorage& indexes, TagStorage& table, UChar* pairs, Bool* pairsTold)
{
  if (pairsTold)
    *pairsTold = false;
  // The edges' collection tells an invalid mesh.
  if (!m.points || !m.polys)
    return false;
  const Vector* pts = m.points->As<Vector>();
  const Poly* polys = m.polys->As<Poly>();
  const size_t n = PolyCount(m);
  if (n > size_t(0x1FFFFFFF))  // corner slots are numbered in an Int32
    return false;
  // The corners' links live where their table entries go: the numbering below turns each link
  // into its group's number in place.
  TagStorage corners(Int(4 * sizeof(Int32)));
  if (!corners.Resize(Int(n), false))
    return false;
  Int32* parent = corners.As<Int32>();
  Face* face = Scratch<Face>(kSlotA, n);
  Edges edges = CollectEdges(m);
  if (!face || !edges.entries)
    return false;
  // Every corner starts as a group of its own; each join of two groups leaves one fewer. The faces
  // and groups are made a stretch of polygons at a time just ahead of the edges that need them
  // (the edges come about in polygon order), so that they are still at hand when they are read;
  // the polygons that no edge reached follow at the end.
  Int64 groupCount = 0;
  size_t made = 0;
  const AngleLimit limit(angle);
  Bool pairsFit = true;
  if (pairs)
    std::fill(pairs, pairs + n * 3, UChar(0));
  ForManifoldEdges(edges, [&](const EdgeSide& x, const EdgeSide& y) {
    // Untriangulate's pairs: two triangles whose sides run opposite ways (x the lower one).
    if (pairs && x.forward != y.forward && polys[size_t(x.poly)].IsTriangle() && polys[size_t(y.poly)].IsTriangle())
    {
      const Int32 reach = y.poly - x.poly;
      if (reach <= kPairReach)
        pairs[size_t(x.poly) * 3 + size_t(x.corner)] = UChar(reach << 2 | y.corner);
      else
        pairsFit = false;
    }
    // y is the higher polygon.
    if (size_t(y.poly) >= made)
    {
      const size_t end = std::min(n, std::max(size_t(y.poly) + 1, made + 256));
      groupCount += UnitFacesAndGroups(pts, polys, made, end, face, parent);
      made = end;
    }
    const Face& fx = face[size_t(x.poly)];
    const Face& fy = face[size_t(y.poly)];
    if (limit.ExceededSquared(fx.normal, fx.length, fy.normal, fy.length))
      return;
    const Poly& px = polys[size_t(x.poly)];
    const Poly& py = polys[size_t(y.poly)];
    const Int32 qx[4] = {px.a, px.b, px.c, px.d}, qy[4] = {py.a, py.b, py.c, py.d};
    const Int32 nx = CornerCount(px), ny = CornerCount(py);
    // Join the corners of the two polygons at both ends of the edge: x's corner there and the
    // first corner of y at the same point.
    for (Int32 end = 0; end < 2; ++end)
    {
      const Int32 cx = x.corner + end == nx ? 0 : x.corner + end;
      const Int32 point = qx[cx];
      Int32 cy = 0;
      while (cy < ny && qy[cy] != point)
        ++cy;
      if (cy < ny && Join(parent, x.poly * 4 + cx, y.poly * 4 + cy))
        --groupCount;
    }
  });
  groupCount += UnitFacesAndGroups(pts, polys, made, n, face, parent);

  // One table entry per group, numbered in corner order from 1, and the groups' sums, in one pass
  // in corner order: a group's sum starts at its first corner, from zero as a sum does (sum[0]).
  TagStorage sums(Int(sizeof(Vector)));
  if (!sums.Resize(Int(groupCount + 1), false))
    return false;
  Vector* sum = sums.As<Vector>();
  sum[0] = Vector();
  // Every link points to a lower corner (a join hangs the higher root below the lower one), so a
  // group's root is its first corner, and a corner's link was numbered before the corner is met: a
  // corner, once numbered, holds its group's number in place of its link. Joins reach no fourth
  // corner of a triangle, which takes its third corner's number at the end.
  Int32 groups = 1;
  for (size_t i = 0; i < n; ++i)
  {
    const Int32 cc = CornerCount(polys[i]);
    const Vector normal = face[i].normal;
    for (Int32 k = 0; k < cc; ++k)
    {
      const size_t x = i * 4 + size_t(k);
      const Int32 up = parent[x];
      const Bool root = size_t(up) == x;
      const Int32 group = root ? groups : parent[up];
      if (UInt32(group) - 1u >= UInt64(groupCount))  // the count above holds every group
        return false;
      groups += root;
      sum[group] = sum[root ? 0 : group] + normal;
      parent[x] = group;
    }
    if (cc == 3)
      parent[i * 4 + 3] = parent[i * 4 + 2];
  }
  if (groups != groupCount + 1)
    return false;
  NormalizeAll(sum + 1, size_t(groups - 1));
  indexes.Swap(corners);
  table.Swap(sums);
  if (pairsTold)
    *pairsTold = pairs && pairsFit;
  return true;
}

}  // namespace mesh
}  // namespace kirvo
