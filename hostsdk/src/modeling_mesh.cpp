// Geometry of the modeling commands.
#include "modeling_mesh.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kirvo {
namespace mesh {

namespace {

Int32 CornerCount(const Poly& p) { return p.IsTriangle() ? 3 : 4; }

// Reorders the corner data of polygon i by `order` (new corner k takes old corner order[k]).
void PermuteCorners(Mesh& m, size_t i, const Int32 (&order)[4])
{
  for (CornerData* cd : m.cornerData)
  {
    if (!cd || cd->size() != m.polys->size())
      continue;
    const UVWStruct old = (*cd)[i];
    for (Int32 k = 0; k < 4; ++k)
      (*cd)[i][k] = old[order[k]];
  }
}

// Keeps the polygons (and their corner data) whose flag is set, in order.
void KeepPolygons(Mesh& m, const std::vector<char>& keep)
{
  const size_t n = m.polys->size();
  for (CornerData* cd : m.cornerData)
  {
    if (!cd)
      continue;
    if (cd->size() != n)
    {
      cd->clear();
      continue;
    }
    size_t w = 0;
    for (size_t i = 0; i < n; ++i)
      if (keep[i])
        (*cd)[w++] = (*cd)[i];
    cd->resize(w);
  }
  size_t w = 0;
  for (size_t i = 0; i < n; ++i)
    if (keep[i])
      (*m.polys)[w++] = (*m.polys)[i];
  m.polys->resize(w);
}

// Keeps the points marked 0 in newIndex, in their order, and renumbers the polygons' corners;
// newIndex then holds each kept point's new index.
void KeepMarkedPoints(std::vector<Vector>& pts, std::vector<Poly>& polys, std::vector<Int32>& newIndex)
{
  size_t w = 0;
  for (size_t i = 0; i < pts.size(); ++i)
    if (newIndex[i] == 0)
    {
      newIndex[i] = Int32(w);
      pts[w++] = pts[i];
    }
  pts.resize(w);
  for (Poly& p : polys)
    for (Int32 k = 0; k < 4; ++k)
      p[k] = newIndex[size_t(p[k])];
}

// Exact coordinates as a hash key; -0.0 and 0.0 are the same point.
struct ExactKey
{
  UInt64 x, y, z;
  bool operator==(const ExactKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

UInt64 Bits(Float v)
{
  if (v == 0.0)
    v = 0.0;
  UInt64 b;
  std::memcpy(&b, &v, sizeof b);
  return b;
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

struct ExactHash
{
  size_t operator()(const ExactKey& k) const { return size_t(Mix(k.x ^ Mix(k.y ^ Mix(k.z)))); }
};

struct CellKey
{
  Int64 x, y, z;
  bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct CellHash
{
  size_t operator()(const CellKey& k) const { return size_t(Mix(UInt64(k.x) ^ Mix(UInt64(k.y) ^ Mix(UInt64(k.z))))); }
};

Int64 Cell(Float v, Float size)
{
  const Float c = std::floor(v / size);
  const Float limit = 4.0e18;
  if (!(c > -limit))
    return -Int64(4e18);
  if (!(c < limit))
    return Int64(4e18);
  return Int64(c);
}

// Open-addressing table from a three-part key to an Int32 (linear probing, power-of-two size). Its
// storage is kept per thread between commands, so that large meshes do not fault fresh pages in.
template <typename Key, typename Hash>
class FlatMap
{
public:
  explicit FlatMap(size_t expected)
  {
    static thread_local std::vector<Key> keys;
    static thread_local std::vector<Int32> values;
    size_t cap = 16;
    while (cap < expected * 2)
      cap <<= 1;
    if (keys.size() < cap)
      keys.resize(cap);
    values.assign(cap, -1);
    keys_ = keys.data();
    values_ = values.data();
    mask_ = cap - 1;
  }
  // The value slot of the key; *isNew tells whether the key was missing (its value is then -1).
  Int32& Find(const Key& k, Bool* isNew)
  {
    size_t i = Hash()(k) & mask_;
    while (values_[i] != -1)
    {
      if (keys_[i] == k)
      {
        *isNew = false;
        return values_[i];
      }
      i = (i + 1) & mask_;
    }
    keys_[i] = k;
    *isNew = true;
    return values_[i];
  }
  // The value of the key or -1.
  Int32 Get(const Key& k) const
  {
    size_t i = Hash()(k) & mask_;
    while (values_[i] != -1)
    {
      if (keys_[i] == k)
        return values_[i];
      i = (i + 1) & mask_;
    }
    return -1;
  }

private:
  Key* keys_ = nullptr;
  Int32* values_ = nullptr;
  size_t mask_ = 0;
};

// rep[i]: the index of the first point that point i merges into (itself when none).
void WeldMap(const std::vector<Vector>& pts, Float tol, std::vector<Int32>& rep)
{
  const size_t n = pts.size();
  rep.resize(n);
  if (!(tol > 0.0) || !std::isfinite(tol))
  {
    FlatMap<ExactKey, ExactHash> seen(n);
    for (size_t i = 0; i < n; ++i)
    {
      const Vector& p = pts[i];
      Bool isNew = false;
      Int32& slot = seen.Find(ExactKey{Bits(p.x), Bits(p.y), Bits(p.z)}, &isNew);
      if (isNew)
        slot = Int32(i);
      rep[i] = slot;
    }
    return;
  }
  // Grid of cells of twice the tolerance; each cell chains its kept points (newest first). A point
  // within the tolerance lies in the point's cell or in the neighbour on the nearer side of each
  // axis (8 cells). The kept points of one cell lie at least the tolerance apart: chains stay short.
  FlatMap<CellKey, CellHash> grid(n);
  static thread_local std::vector<Int32> next;
  next.assign(n, -1);
  const Float size = tol * 2.0;
  const Float tol2 = tol * tol;
  for (size_t i = 0; i < n; ++i)
  {
    const Vector& p = pts[i];
    const CellKey c{Cell(p.x, size), Cell(p.y, size), Cell(p.z, size)};
    const Int64 sx = p.x - std::floor(p.x / size) * size < tol ? -1 : 1;
    const Int64 sy = p.y - std::floor(p.y / size) * size < tol ? -1 : 1;
    const Int64 sz = p.z - std::floor(p.z / size) * size < tol ? -1 : 1;
    // The lowest index among the kept points within reach wins (first occurrence).
    Int32 found = -1;
    for (Int32 m = 0; m < 8; ++m)
    {
      const CellKey q{c.x + ((m & 1) ? sx : 0), c.y + ((m & 2) ? sy : 0), c.z + ((m & 4) ? sz : 0)};
      for (Int32 k = grid.Get(q); k >= 0; k = next[size_t(k)])
        if ((found < 0 || k < found) && (pts[size_t(k)] - p).GetSquaredLength() < tol2)
          found = k;
    }
    if (found >= 0)
    {
      rep[i] = found;
      continue;
    }
    rep[i] = Int32(i);
    Bool isNew = false;
    Int32& head = grid.Find(c, &isNew);
    next[i] = isNew ? -1 : head;
    head = Int32(i);
  }
}

// One side of an edge: the polygon, the corner the edge starts at, and whether it runs from the
// lower point index to the higher one.
struct EdgeSide
{
  UInt64 key;
  Int32 poly;
  Int16 corner;
  Bool forward;
};

UInt64 EdgeKey(Int32 p, Int32 q)
{
  const UInt32 lo = UInt32(std::min(p, q)), hi = UInt32(std::max(p, q));
  return (UInt64(lo) << 32) | hi;
}

// Every edge side, sorted by edge (then by polygon and corner, so ties are deterministic).
const std::vector<EdgeSide>& CollectEdges(const std::vector<Poly>& polys)
{
  static thread_local std::vector<EdgeSide> edges;
  edges.clear();
  edges.reserve(polys.size() * 4);
  for (size_t i = 0; i < polys.size(); ++i)
  {
    const Poly& p = polys[i];
    const Int32 n = CornerCount(p);
    for (Int32 k = 0; k < n; ++k)
    {
      const Int32 s = p[k], e = p[(k + 1) % n];
      if (s == e)
        continue;
      edges.push_back(EdgeSide{EdgeKey(s, e), Int32(i), Int16(k), s < e});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const EdgeSide& x, const EdgeSide& y) {
    if (x.key != y.key)
      return x.key < y.key;
    if (x.poly != y.poly)
      return x.poly < y.poly;
    return x.corner < y.corner;
  });
  return edges;
}

// Calls fn(sideA, sideB) for every edge that exactly two different polygons share.
template <typename Fn>
void ForManifoldEdges(const std::vector<EdgeSide>& edges, Fn fn)
{
  size_t i = 0;
  while (i < edges.size())
  {
    size_t j = i + 1;
    while (j < edges.size() && edges[j].key == edges[i].key)
      ++j;
    if (j - i == 2 && edges[i].poly != edges[i + 1].poly)
      fn(edges[i], edges[i + 1]);
    i = j;
  }
}

Float AngleBetween(const Vector& a, const Vector& b)
{
  const Float la = a.GetLength(), lb = b.GetLength();
  if (!(la > 0.0) || !(lb > 0.0))
    return PI;
  Float c = (a * b) / (la * lb);
  c = std::max(-1.0, std::min(1.0, c));
  return std::acos(c);
}

struct UnionFind
{
  std::vector<Int32>& parent;
  explicit UnionFind(std::vector<Int32>& storage, size_t n) : parent(storage)
  {
    parent.resize(n);
    std::iota(parent.begin(), parent.end(), 0);
  }
  Int32 Find(Int32 x)
  {
    while (parent[size_t(x)] != x)
    {
      parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
      x = parent[size_t(x)];
    }
    return x;
  }
  void Join(Int32 a, Int32 b)
  {
    a = Find(a);
    b = Find(b);
    if (a != b)
      parent[size_t(std::max(a, b))] = std::min(a, b);
  }
};

}  // namespace

Bool IsValid(const Mesh& m)
{
  if (!m.points || !m.polys)
    return false;
  const Int64 n = Int64(m.points->size());
  for (const Poly& p : *m.polys)
    for (Int32 k = 0; k < 4; ++k)
      if (p[k] < 0 || p[k] >= n)
        return false;
  return true;
}

Vector FaceNormal(const std::vector<Vector>& pts, const Poly& p)
{
  if (p.IsTriangle())
    return (pts[size_t(p.b)] - pts[size_t(p.a)]) % (pts[size_t(p.c)] - pts[size_t(p.a)]);
  // Quad: the cross product of the diagonals.
  return (pts[size_t(p.c)] - pts[size_t(p.a)]) % (pts[size_t(p.d)] - pts[size_t(p.b)]);
}

Bool Optimize(Mesh& m, const OptimizeOptions& o)
{
  if (!IsValid(m))
    return false;
  std::vector<Vector>& pts = *m.points;
  std::vector<Poly>& polys = *m.polys;

  if (o.weld)
  {
    static thread_local std::vector<Int32> rep;
    WeldMap(pts, o.tolerance, rep);
    for (Poly& p : polys)
      for (Int32 k = 0; k < 4; ++k)
        p[k] = rep[size_t(p[k])];
    // Merged points are gone; the kept ones keep their order.
    static thread_local std::vector<Int32> newIndex;
    newIndex.assign(pts.size(), -1);
    for (size_t i = 0; i < pts.size(); ++i)
      if (rep[i] == Int32(i))
        newIndex[i] = 0;
    KeepMarkedPoints(pts, polys, newIndex);
  }

  if (o.removeDegenerate)
  {
    static thread_local std::vector<char> keep;
    keep.assign(polys.size(), 1);
    Bool any = false;
    for (size_t i = 0; i < polys.size(); ++i)
    {
      const Poly& p = polys[i];
      Int32 distinct = 1;
      for (Int32 k = 1; k < 4; ++k)
      {
        Bool seen = false;
        for (Int32 j = 0; j < k; ++j)
          seen = seen || p[j] == p[k];
        distinct += seen ? 0 : 1;
      }
      if (distinct < 3)
      {
        keep[i] = 0;
        any = true;
      }
    }
    if (any)
      KeepPolygons(m, keep);
  }

  if (o.removeUnusedPoints)
  {
    static thread_local std::vector<Int32> newIndex;
    newIndex.assign(pts.size(), -1);
    for (const Poly& p : polys)
      for (Int32 k = 0; k < 4; ++k)
        newIndex[size_t(p[k])] = 0;
    KeepMarkedPoints(pts, polys, newIndex);
  }
  return true;
}

Bool Untriangulate(Mesh& m, Bool useAngle, Float angle)
{
  if (!IsValid(m))
    return false;
  std::vector<Vector>& pts = *m.points;
  std::vector<Poly>& polys = *m.polys;
  const size_t n = polys.size();

  // For each triangle side: the partner triangle across that edge (-1 when none qualifies).
  static thread_local std::vector<Int32> partner, partnerCorner;
  partner.assign(n * 3, -1);
  partnerCorner.assign(n * 3, -1);
  const std::vector<EdgeSide>& edges = CollectEdges(polys);
  ForManifoldEdges(edges, [&](const EdgeSide& x, const EdgeSide& y) {
    if (!polys[size_t(x.poly)].IsTriangle() || !polys[size_t(y.poly)].IsTriangle())
      return;
    if (x.forward == y.forward)  // same direction: windings disagree
      return;
    partner[size_t(x.poly) * 3 + size_t(x.corner)] = y.poly;
    partnerCorner[size_t(x.poly) * 3 + size_t(x.corner)] = y.corner;
    partner[size_t(y.poly) * 3 + size_t(y.corner)] = x.poly;
    partnerCorner[size_t(y.poly) * 3 + size_t(y.corner)] = x.corner;
  });

  static thread_local std::vector<char> keep, used;
  keep.assign(n, 1);
  used.assign(n, 0);
  Bool any = false;
  for (size_t t = 0; t < n; ++t)
  {
    if (used[t] || !polys[t].IsTriangle())
      continue;
    for (Int32 k = 0; k < 3; ++k)
    {
      const Int32 u = partner[t * 3 + size_t(k)];
      if (u < 0 || used[size_t(u)] || size_t(u) == t)
        continue;
      if (useAngle && AngleBetween(FaceNormal(pts, polys[t]), FaceNormal(pts, polys[size_t(u)])) > angle)
        continue;
      const Poly tp = polys[t], up = polys[size_t(u)];
      const Int32 j = partnerCorner[t * 3 + size_t(k)];  // u's edge j runs e1 -> e0
      const Int32 ck0 = k, ck1 = (k + 1) % 3, cx = (k + 2) % 3, cw = (j + 2) % 3;
      Poly q;
      q.a = tp[cx];
      q.b = tp[ck0];
      q.c = up[cw];
      q.d = tp[ck1];
      polys[t] = q;
      for (CornerData* cd : m.cornerData)
      {
        if (!cd || cd->size() != n)
          continue;
        const UVWStruct ta = (*cd)[t], ua = (*cd)[size_t(u)];
        (*cd)[t] = UVWStruct(ta[cx], ta[ck0], ua[cw], ta[ck1]);
      }
      used[t] = used[size_t(u)] = 1;
      keep[size_t(u)] = 0;
      any = true;
      break;
    }
  }
  if (any)
    KeepPolygons(m, keep);
  return true;
}

Bool AlignNormals(Mesh& m)
{
  if (!IsValid(m))
    return false;
  std::vector<Poly>& polys = *m.polys;
  const size_t n = polys.size();
  const std::vector<EdgeSide>& edges = CollectEdges(polys);

  // Adjacency in compressed rows: neighbour and whether both sides run the same way.
  static thread_local std::vector<Int32> count, fill, next;
  static thread_local std::vector<char> same;
  count.assign(n + 1, 0);
  ForManifoldEdges(edges, [&](const EdgeSide& x, const EdgeSide& y) {
    ++count[size_t(x.poly) + 1];
    ++count[size_t(y.poly) + 1];
  });
  for (size_t i = 0; i < n; ++i)
    count[i + 1] += count[i];
  fill.assign(count.begin(), count.end() - 1);
  next.resize(size_t(count[n]));
  same.resize(size_t(count[n]));
  ForManifoldEdges(edges, [&](const EdgeSide& x, const EdgeSide& y) {
    const char s = x.forward == y.forward ? 1 : 0;
    next[size_t(fill[size_t(x.poly)])] = y.poly;
    same[size_t(fill[size_t(x.poly)]++)] = s;
    next[size_t(fill[size_t(y.poly)])] = x.poly;
    same[size_t(fill[size_t(y.poly)]++)] = s;
  });

  static thread_local std::vector<signed char> flip;
  static thread_local std::vector<Int32> queue;
  flip.assign(n, -1);
  queue.reserve(n);
  for (size_t seed = 0; seed < n; ++seed)
  {
    if (flip[seed] >= 0)
      continue;
    flip[seed] = 0;
    queue.clear();
    queue.push_back(Int32(seed));
    for (size_t qi = 0; qi < queue.size(); ++qi)
    {
      const Int32 p = queue[qi];
      for (Int32 e = count[size_t(p)]; e < count[size_t(p) + 1]; ++e)
      {
        const Int32 q = next[size_t(e)];
        if (flip[size_t(q)] >= 0)
          continue;
        flip[size_t(q)] = static_cast<signed char>(flip[size_t(p)] ^ same[size_t(e)]);
        queue.push_back(q);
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

Bool PhongNormals(const Mesh& m, Float angle, CornerData& out)
{
  if (!IsValid(m))
    return false;
  const std::vector<Vector>& pts = *m.points;
  const std::vector<Poly>& polys = *m.polys;
  const size_t n = polys.size();
  static thread_local std::vector<Vector> face, sum;
  face.resize(n);
  for (size_t i = 0; i < n; ++i)
    face[i] = FaceNormal(pts, polys[i]).GetNormalized();

  static thread_local std::vector<Int32> groupStorage;
  UnionFind groups(groupStorage, n * 4);
  const std::vector<EdgeSide>& edges = CollectEdges(polys);
  ForManifoldEdges(edges, [&](const EdgeSide& x, const EdgeSide& y) {
    if (AngleBetween(face[size_t(x.poly)], face[size_t(y.poly)]) > angle)
      return;
    const Poly& px = polys[size_t(x.poly)];
    const Poly& py = polys[size_t(y.poly)];
    const Int32 nx = CornerCount(px), ny = CornerCount(py);
    // Join the corners of the two polygons at both ends of the edge.
    for (Int32 end = 0; end < 2; ++end)
    {
      const Int32 cx = (x.corner + end) % nx;
      const Int32 point = px[cx];
      for (Int32 cy = 0; cy < ny; ++cy)
        if (py[cy] == point)
        {
          groups.Join(x.poly * 4 + cx, y.poly * 4 + cy);
          break;
        }
    }
  });
  sum.assign(n * 4, Vector());
  for (size_t i = 0; i < n; ++i)
    for (Int32 k = 0; k < CornerCount(polys[i]); ++k)
      sum[size_t(groups.Find(Int32(i * 4 + size_t(k))))] += face[i];
  out.resize(n);
  for (size_t i = 0; i < n; ++i)
  {
    const Int32 cc = CornerCount(polys[i]);
    for (Int32 k = 0; k < cc; ++k)
      out[i][k] = sum[size_t(groups.Find(Int32(i * 4 + size_t(k))))].GetNormalized();
    if (cc == 3)
      out[i][3] = out[i][2];
  }
  return true;
}

}  // namespace mesh
}  // namespace kirvo
