// Geometry of the modeling commands, on the storage of a polygon object's variable tags (internal
// to the host layer).
//
// A polygon is four point indexes; a triangle repeats its third index (c == d). Per-corner data
// (UVW, stored normal indexes) are records of four equal corners per polygon, kept in step with the
// polygons by every operation that removes, merges or turns polygons. Every operation answers
// false, with nothing changed, on an invalid mesh or when its working memory cannot be had.
#pragma once

#include <vector>

#include "c4d_polygonobject.h"

namespace kirvo {
namespace mesh {

using Poly = CPolygon;

struct Mesh
{
  TagStorage* points = nullptr;  // Vector records
  TagStorage* polys = nullptr;   // Poly records
  // Records with one entry per polygon that follow the polygons (a store whose count differs from
  // the polygon count is left alone and emptied).
  std::vector<TagStorage*> cornerData;
};

// True when every corner index lies inside the point array.
Bool IsValid(const Mesh& m);

struct OptimizeOptions
{
  Bool weld = true;              // merge points closer than `tolerance` (0: identical coordinates)
  Bool removeUnusedPoints = true;
  Bool removeDegenerate = false; // polygons with fewer than three distinct corners
  Float tolerance = 0.0;
  Bool cornersValid = false;     // the corners are known to lie within the points (not tested again)
};

// Weld, degenerate removal, unused point removal, in that order; first occurrence kept, order stable.
// Hashed: linear in the points and polygons.
Bool Optimize(Mesh& m, const OptimizeOptions& o);

// The triangles that untriangulate may pair, as Phong normals tell them while walking the same edges:
// for each triangle side (three per polygon), 0, or the triangle above it across that edge (sharing
// it with opposite directions, no third polygon on it) and that triangle's side, as
// (partner - triangle) * 4 + side, for partners at most kPairReach polygons above.
constexpr Int32 kPairReach = 63;

// Merges pairs of triangles that share an edge (with opposite directions, no third polygon on it)
// into quads; with useAngle only when their normals differ by at most `angle` radians. Triangles
// are visited in order and take the first edge (a-b, b-c, c-a) that qualifies; the quad takes the
// first triangle's place. `pairs`: the pairs of these very polygons as Phong normals told them, with
// as many points as then (their corners are then known to be valid), or nullptr (the edges are then
// collected here).
Bool Untriangulate(Mesh& m, Bool useAngle, Float angle, const UChar* pairs = nullptr);

// Makes the winding of connected polygons (sharing an edge with exactly one other polygon)
// consistent; the lowest-index polygon of each connected part keeps its winding. A flipped polygon
// (a, b, c, d) becomes (a, d, c, b); a triangle (a, b, c) becomes (a, c, b).
Bool AlignNormals(Mesh& m);

// Per-corner normals: a corner's normal is the normalised sum of the face normals of the corners
// around its point that are joined through edges whose faces differ by at most `angle`. Written as
// one table entry per group of joined corners (entry 0 the zero vector) and four indexes per polygon.
// With `pairs` (room for three bytes per polygon), the pairs untriangulate may take are written there
// on the way; *pairsTold answers whether every one fitted.
Bool PhongNormals(const Mesh& m, Float angle, TagStorage& indexes, TagStorage& table, UChar* pairs = nullptr,
                  Bool* pairsTold = nullptr);

// Face normal (not normalised) of a polygon.
Vector FaceNormal(const Vector* points, const Poly& p);

// Gives back working memory above the size kept between commands.
void TrimScratch();

}  // namespace mesh
}  // namespace kirvo
