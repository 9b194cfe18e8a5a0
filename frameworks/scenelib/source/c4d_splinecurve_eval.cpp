// Evaluation of the spline curve and knot insertion along it. Slopes are dy/dx on every kind of
// segment, and 0 beyond the end knots, where the curve stays level.
#include <cmath>

#include "c4d_splinecurve.h"

namespace scenelib {

// Writes the segment's x as the cubic a s^3 + b s^2 + c s + d, with the target already subtracted
// (d = x0 - x). It then halves 0..1 twenty times, keeping the half in which the cubic changes
// sign. Example: x0 0, x1 1 and d0 = d1 = 0 give a -2, b 3, c 0; for x 0.5 the cubic is -2s^3 +
// 3s^2 - 0.5, which is zero at s 0.5.
Float64 SplineCurve::SolveHermiteX(Float64 x, Float64 x0, Float64 x1, Float64 d0, Float64 d1) {
  // Outside the segment the parameter is clamped, so the bisection only runs for an x strictly
  // between x0 and x1.
  if (x <= x0) return 0.0;
  if (x >= x1) return 1.0;
  const Float64 a = 2.0 * (x0 - x1) + d0 - d1;
  const Float64 b = d1 - (2.0 * d0 + 3.0 * (x0 - x1));
  const Float64 c = d0;
  const Float64 d = x0 - x;
  Float64 lo = 0.0;
  Float64 hi = 1.0;
  Float64 m = 0.5;
  for (int step = 0; step < 20; ++step) {
    m = (lo + hi) / 2.0;
    const Float64 p = ((a * m + b) * m + c) * m + d;
    // d is the cubic's value at s 0. When it is negative the cubic starts below zero, so a
    // positive value at m puts the root below m and moves the upper bound; otherwise the signs are
    // swapped.
    if (d < 0.0) {
      (p > 0.0 ? hi : lo) = m;
    } else {
      (p < 0.0 ? hi : lo) = m;
    }
  }
  // The answer is the midpoint of the last tested interval, within 2^-20 of the bracketed root.
  return m;
}

// Evaluates the segment from knot i to knot i + 1, where callers pass i with i + 1 < count. It
// finds the parameter s at which the segment's x reaches x. It then returns y, or dy/dx, at s from
// the same cubic, using the knot's right tangent and the next knot's left tangent, each times 4,
// as handles.
Vector3 SplineCurve::HermitePoint(Int64 i, Float64 x, Bool slope) const {
  const SplineCurveKnot& k0 = knots_[i];
  const SplineCurveKnot& k1 = knots_[i + 1];
  const Float64 x0 = k0.position.x, y0 = k0.position.y;
  const Float64 x1 = k1.position.x, y1 = k1.position.y;
  Float64 rx = k0.rightTangent.x, ry = k0.rightTangent.y;
  Float64 lx = k1.leftTangent.x, ly = k1.leftTangent.y;
  // w is the segment's width, and rx - lx is the summed x reach of both handles.
  const Float64 w = x1 - x0;
  if (rx - lx > w) {  // the handles overlap: shorten them to the segment's width
    if (rx > w) {
      ry *= w / rx;
      rx = w;
    }
    if (lx > w) {
      ly *= w / lx;
      lx = w;
    }
    // After the clamps, both handles scale together so that their summed x reach equals the width.
    // For example w 1, rx 0.8 and lx -0.6 give span 1.4, so rx becomes about 0.571 and lx about
    // -0.429.
    const Float64 span = rx - lx;
    if (span > 0.0) {
      const Float64 f = w / span;
      rx *= f;
      ry *= f;
      lx *= f;
      ly *= f;
    }
  }
  // The handles enter the x cubic multiplied by 4, the same factor the y formula uses, so x and y
  // share one parameter s.
  const Float64 s = SolveHermiteX(x, x0, x1, 4.0 * rx, 4.0 * lx);
  const Float64 s2 = s * s;
  const Float64 s3 = s2 * s;
  if (!slope) {
    // Hermite basis on y: the left handle points backwards, so its term enters with the sign
    // flipped.
    const Float64 y = (2 * s3 - 3 * s2 + 1) * y0 + (3 * s2 - 2 * s3) * y1 + 4.0 * ((s3 - 2 * s2 + s) * ry - (s3 - s2) * ly);
    return Vector3(x, y, 0.0);
  }
  // dx/ds and dy/ds are derivatives of the same two cubics, so their quotient is dy/dx by the
  // chain rule.
  const Float64 dx = 6 * (s2 - s) * (x0 - x1) + 4.0 * ((3 * s2 - 4 * s + 1) * rx - (3 * s2 - 2 * s) * lx);
  // A zero dx/ds answers slope 0 instead of dividing.
  if (dx == 0.0) return Vector3(x, 0.0, 0.0);
  const Float64 dy = 6 * (s2 - s) * (y0 - y1) + 4.0 * ((3 * s2 - 4 * s + 1) * ry - (3 * s2 - 2 * s) * ly);
  return Vector3(x, dy / dx, 0.0);
}

// Finds the segment whose half-open x span holds x by a linear scan, then evaluates it by its
// start knot's interpolation. The soft flag sends every segment through Catmull-Rom. Any
// interpolation other than Hermite or Catmull-Rom takes the straight line.
Vector3 SplineCurve::GetPoint(Float64 x, Bool slope) const {
  const Int64 n = knots_.Count();
  if (n == 0) return Vector3(x, 0.0, 0.0);
  // Beyond the first knot the answer is that knot's position, or a default Vector3 for the slope.
  if (x < knots_[0].position.x) return slope ? Vector3() : knots_[0].position;
  // An x equal to the last knot's x also lands here, so the search below only meets spans [x_i,
  // x_i+1).
  if (x >= knots_[n - 1].position.x) return slope ? Vector3() : knots_[n - 1].position;
  Int64 i = 0;
  while (i + 1 < n && !(knots_[i].position.x <= x && x < knots_[i + 1].position.x)) ++i;
  if (i + 1 >= n) return knots_[0].position;  // knots out of order
  const SplineCurveKnot& k0 = knots_[i];
  if (soft_ || k0.interpolation == kSplineCatmullRom) return CatmullRomPoint(x, slope);
  if (k0.interpolation == kSplineHermite) return HermitePoint(i, x, slope);
  const SplineCurveKnot& k1 = knots_[i + 1];
  const Float64 w = k1.position.x - k0.position.x;
  const Float64 rise = k1.position.y - k0.position.y;
  // Straight segment: knots (0,0) and (2,1) give slope 0.5, and y 0.25 at x 0.5. A zero width
  // gives slope 0 and the start knot's y.
  if (slope) return Vector3(x, w == 0.0 ? 0.0 : rise / w, 0.0);
  return Vector3(x, w == 0.0 ? k0.position.y : k0.position.y + (x - k0.position.x) / w * rise, 0.0);
}

// Bisects over the segment start indices 0..n-2, then evaluates the uniform Catmull-Rom cubic in y
// through the segment's two knots and their neighbours, with t = (x - xa) / w. At either end the
// missing neighbour is the end knot itself.
Vector3 SplineCurve::CatmullRomPoint(Float64 x, Bool slope) const {
  const Int64 n = knots_.Count();
  if (n == 0) return Vector3(x, 0.0, 0.0);
  // Unlike GetPoint, an x equal to the first knot's x also returns that knot here.
  if (x <= knots_[0].position.x) return slope ? Vector3() : knots_[0].position;
  if (x >= knots_[n - 1].position.x) return slope ? Vector3() : knots_[n - 1].position;
  // Only an x that is not a number gets here with one knot: there is no segment to search.
  if (n < 2) return Vector3(x, 0.0, 0.0);
  Int64 lo = 0;
  Int64 hi = n - 2;
  Int64 mid = -1;
  // lo and hi bound the start index. The loop stops on a segment with x0 <= x <= x1, or after the
  // pass in which lo had reached hi, which leaves mid at -1 when no segment held x.
  for (;;) {
    const bool last = lo >= hi;
    const Int64 m = (lo + hi) / 2;
    if (knots_[m].position.x > x) {
      hi = m;
    } else if (x > knots_[m + 1].position.x) {
      lo = m + 1;
    } else {
      mid = m;
      break;
    }
    if (last) break;
  }
  if (mid < 0) return Vector3(x, 0.0, 0.0);
  // With three knots and mid 1, p3 repeats knot 2's y because there is no knot 3.
  const Float64 p0 = knots_[mid > 0 ? mid - 1 : mid].position.y;
  const Float64 p1 = knots_[mid].position.y;
  const Float64 p2 = knots_[mid + 1].position.y;
  const Float64 p3 = knots_[mid + 2 < n ? mid + 2 : mid + 1].position.y;
  const Float64 xa = knots_[mid].position.x;
  const Float64 w = knots_[mid + 1].position.x - xa;
  Float64 t;
  // A zero-width segment takes its start or end y instead of dividing.
  if (w == 0.0) {
    t = xa > x ? 0.0 : 1.0;
  } else {
    t = (x - xa) / w;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  }
  // Coefficients of a t^3 + b t^2 + c t + p1, which passes p1 at t 0 and p2 at t 1. For example p2
  // = 1 and all others 0 give a -1.5, b 2, c 0.5, so y is 0.5625 at t 0.5 and 1 at t 1.
  const Float64 a = -0.5 * p0 + 1.5 * p1 - 1.5 * p2 + 0.5 * p3;
  const Float64 b = p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3;
  const Float64 c = -0.5 * p0 + 0.5 * p2;
  if (!slope) return Vector3(x, ((a * t + b) * t + c) * t + p1, 0.0);
  // The derivative in t divided by the width gives dy/dx.
  return Vector3(x, w == 0.0 ? 0.0 : ((3.0 * a * t + 2.0 * b) * t + c) / w, 0.0);
}

// Stores the knot id in the high half of the flags word and keeps only the caller's low 16 bits,
// so kKnotSplitSegment is never stored in the knot. The new knot inherits the interpolation of the
// knot before it, or of the first knot when inserted at the front.
Int32 SplineCurve::InsertKnot(Float64 x, Float64 y, Int32 flags) {
  x = x < xMin_ ? xMin_ : (x > xMax_ ? xMax_ : x);
  y = y < yMin_ ? yMin_ : (y > yMax_ ? yMax_ : y);
  SplineCurveKnot knot;
  knot.position = Vector3(x, y, 0.0);
  knot.flags = static_cast<Int32>((static_cast<UInt32>(NextKnotId()) << 16) | (static_cast<UInt32>(flags) & 0xFFFFu));
  // The slope is taken before insertion, so it describes the curve without the new knot; with no
  // knots it is 0.
  const Float64 slope = GetPoint(x, true).y;
  const Int64 n = knots_.Count();
  // The slope is dy/dx in the curve's own units, so both parts take the x span.
  TangentsAlong(&knot, slope, static_cast<Float64>(n + 1), xMax_ - xMin_, xMax_ - xMin_);
  if (n == 0) {
    knot.interpolation = kSplineHermite;
    return knots_.Append(knot) != nullptr ? 0 : -1;
  }
  // A knot whose x equals an existing one goes after it; the scan stops at the first strictly
  // larger x, or at n to append.
  Int64 index = 0;
  while (index < n && !(knots_[index].position.x > x)) ++index;
  knot.interpolation = knots_[index > 0 ? index - 1 : 0].interpolation;
  if (knots_.InsertAt(index, knot) == nullptr) return -1;
  // Splitting needs a knot on each side; at either end the new knot keeps only its own tangents.
  if ((flags & kKnotSplitSegment) != 0 && index > 0 && index + 1 < knots_.Count()) {
    SubdivideAt(static_cast<Int32>(index - 1), static_cast<Int32>(index + 1));
  }
  return static_cast<Int32>(index);
}

// Cuts the Hermite segment from left to right at the knot between them. It solves the parameter s
// at the middle knot's x and shortens the outer handles to s and 1 - s of their length. It then
// gives the middle knot handles along the segment's derivative at s, scaled by the same two
// fractions.
Bool SplineCurve::SubdivideAt(Int32 left, Int32 right) {
  // Only an adjacent triple inside the array qualifies.
  if (left < 0 || right != left + 2 || right >= knots_.Count()) return false;
  SplineCurveKnot& q = knots_[left];
  SplineCurveKnot& nk = knots_[left + 1];
  SplineCurveKnot& p = knots_[right];
  const Vector3 r = q.rightTangent;
  const Vector3 l = p.leftTangent;
  const Float64 s = SolveHermiteX(nk.position.x, q.position.x, p.position.x, 4.0 * r.x, 4.0 * l.x);
  q.rightTangent = Vector3(r.x * s, r.y * s, r.z * s);
  p.leftTangent = Vector3(l.x * (1 - s), l.y * (1 - s), l.z * (1 - s));
  const Float64 s2 = s * s;
  // The segment's derivative at s divided by 4, in the units the tangents are stored in. With s
  // 0.5 the middle knot's two handles come out equal and opposite.
  auto derivative = [&](Float64 qc, Float64 pc, Float64 rc, Float64 lc) {
    return 0.25 * (6 * (s2 - s) * (qc - pc) + 4.0 * ((3 * s2 - 4 * s + 1) * rc - (3 * s2 - 2 * s) * lc));
  };
  const Vector3 d(derivative(q.position.x, p.position.x, r.x, l.x), derivative(q.position.y, p.position.y, r.y, l.y),
                  derivative(q.position.z, p.position.z, r.z, l.z));
  nk.leftTangent = Vector3(-s * d.x, -s * d.y, -s * d.z);
  nk.rightTangent = Vector3((1 - s) * d.x, (1 - s) * d.y, (1 - s) * d.z);
  nk.flags |= kKnotFromSplit;
  // Only an exact half split leaves the broken-tangents flag as it was.
  if (s != 0.5) nk.flags |= kKnotBrokenTangents;
  return true;
}

}  // namespace scenelib
