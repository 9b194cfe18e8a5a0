// The spline curve, custom data type 1009060: a two-dimensional function curve given by knots
// with tangents, with its value ranges, grid steps, a formula text and a few settings.
//
// A curve is held by a ValueVariant whose tag is 1009060 (handlers from CustomDataType, completed
// in the table on its first use). Builders make one with SplineCurve::Allocate and SetKnotCount,
// then edit the knots in place through KnotAt; GetPoint evaluates it.
#pragma once

#include "c4d_customtype.h"
#include "c4d_gedata.h"
#include "c4d_knotarray.h"
#include "c4d_parameterid.h"
#include "c4d_string.h"

namespace scenelib {

class HyperFile;

// Interpolation of the segment from a knot to the next.
enum SplineInterpolation : Int32 {
  kSplineHermite = 0,     // cubic, through both knots, end slopes from the tangents
  kSplineLinear = 1,      // straight (also any value other than 0 and 2)
  kSplineCatmullRom = 2,  // through the neighbouring knots
};

// Knot flag bits (low half of the flags word; the high half is the knot id).
enum SplineKnotFlags : Int32 {
  kKnotBrokenTangents = 0x10,
  kKnotLockX = 0x20,
  kKnotLockY = 0x40,
  kKnotLockTangentAngle = 0x80,
  kKnotLockTangentLength = 0x100,
  kKnotFromSplit = 0x200,
  kKnotSplitSegment = 0x10000,  // InsertKnot: split the segment the new knot lies on
};

struct SplineCurveKnot {
  Vector3 position;
  Int32 flags = 0;  // low 16 bits flags, high 16 bits the knot id
  Bool selected = false;
  Vector3 leftTangent;   // relative to the position; x is 0 or negative
  Vector3 rightTangent;  // x is 0 or positive
  Int32 interpolation = kSplineHermite;

  Int32 Id() const { return static_cast<Int32>(static_cast<UInt32>(flags) >> 16); }
};

class SplineCurve : public CustomDataType<SplineCurve> {
 public:
  static constexpr Int32 kTypeId = kCustomSplineCurve;
  static constexpr Float64 kVerticalSlope = 1.7976931348623157e308;  // stands for a vertical tangent

  SplineCurve();
  ~SplineCurve() = default;
  SplineCurve(const SplineCurve&) = delete;
  SplineCurve& operator=(const SplineCurve&) = delete;

  static SplineCurve* Allocate();  // null when memory runs out
  static void Free(SplineCurve*& curve);

  Int32 KnotCount() const { return static_cast<Int32>(knots_.Count()); }
  // The knot at i for reading and writing in place; null outside 0..count-1.
  SplineCurveKnot* KnotAt(Int32 i) const { return knots_.At(i); }

  // Replaces all knots by `count` knots (two for 1) evenly on the diagonal of the ranges, ids
  // 1, 2, ..., Hermite interpolation; with 0 or less the knots present are placed again. False
  // when memory runs out (the old knots are gone then).
  Bool SetKnotCount(Int32 count);
  // Presets: count knots on f(u) mapped into the ranges (see the unit for the list).
  Bool PresetLinear(Int32 count);
  Bool PresetSquare(Int32 count);
  Bool PresetCube(Int32 count);
  Bool PresetRoot(Int32 count);
  Bool PresetInverseSquare(Int32 count);
  Bool PresetSine(Int32 count);
  Bool PresetBounce(Int32 count);

  // Editing.
  Bool SetKnot(Int32 i, const SplineCurveKnot& knot);  // tangent x clamped to its side
  // Removes knot i and pins the first knot to x 0 and the last to x 1; true also for an index
  // outside the curve (nothing removed).
  Bool DeleteKnot(Int32 i);
  void ClearKnots() { knots_.Free(); }
  // Sets the count (flags of KnotArrayResizeFlags); new knots are zero unless kResizeNoClear.
  Bool Resize(Int64 count, Int32 flags) { return knots_.Resize(count, flags, nullptr); }
  SplineCurveKnot* InsertKnotAt(Int64 i, const SplineCurveKnot& knot) { return knots_.InsertAt(i, knot); }
  void CopyKnot(Int32 from, Int32 to);
  Int32 NextKnotId() const;  // one more than the largest id, at least 1
  Bool SetKnotFlags(Int32 i, Int32 flags);  // i = -1: every knot
  // Sorts by x (shell sort; a knot moves only past larger x); `index`, when it names a knot,
  // follows that knot to its new place.
  void SortKnots(Int32* index);
  void SelectAllKnots();
  Int32 SelectedKnotCount() const;
  void MirrorVertical();
  void MirrorHorizontal();
  void FlattenTop();
  void FlattenBottom();
  Bool SetTangentMode(Int32 mode, Bool all);  // 1 to 5 on the selected knots (or all)
  Bool ZeroTangentComponent(Bool y, Bool all);

  // Ranges: x and y minimum and maximum, grid steps; the range flag tells whether they were set.
  Bool GetRange(Float64* xMin, Float64* xMax, Float64* xStep, Float64* yMin, Float64* yMax, Float64* yStep) const;
  void SetRange(Float64 xMin, Float64 xMax, Float64 xStep, Float64 yMin, Float64 yMax, Float64 yStep);

  // 1000 the curve parameter; 11000 + 100 x knot id + field (0 x, 1 y, 2/3 left tangent x/y,
  // 4/5 right tangent x/y; the setter also 6 broken tangents, 7 interpolation, 8 to 11 the lock
  // flags). Setting sorts the knots afterwards.
  Bool GetSubParameter(const ParameterId& id, ValueVariant* out) const;
  Bool SetSubParameter(const ParameterId& id, const ValueVariant& value);

  // Evaluation: the curve at x as (x, y, 0), or with slope true (x, dy/dx, 0). Below the first
  // knot the first knot's position, above the last the last's (slope 0 there).
  Vector3 GetPoint(Float64 x, Bool slope) const;
  Vector3 CatmullRomPoint(Float64 x, Bool slope) const;
  // The parameter s in 0..1 at which a Hermite segment from x0 to x1, with the scaled handle x
  // components d0 and d1, reaches x (20 bisection steps).
  static Float64 SolveHermiteX(Float64 x, Float64 x0, Float64 x1, Float64 d0, Float64 d1);
  // Inserts a knot at (x, y) clamped to the ranges, with tangents along the curve; with
  // kKnotSplitSegment in flags the segment it lies on is split so that the curve keeps its shape.
  // Answers the new knot's index, -1 when memory runs out.
  Int32 InsertKnot(Float64 x, Float64 y, Int32 flags);
  Bool SubdivideAt(Int32 left, Int32 right);  // the knot between them becomes a split point

  Float64 CurveParameter() const { return curveParameter_; }
  void SetCurveParameter(Float64 v) { curveParameter_ = v; }
  const Utf16String& Formula() const { return formula_; }
  void SetFormula(const Utf16String& text) { formula_.Assign(text); }
  Bool SoftFlag() const { return soft_; }
  void SetSoftFlag(Bool on) { soft_ = on; }

  // This curve becomes a copy of the source; false when memory runs out (no knots then).
  Bool CopyFrom(const SplineCurve& source, AliasTranslation* translation = nullptr);
  // Every field compared as stored (a NaN never equals).
  Bool Equals(const SplineCurve& other) const;

  static Bool TypeWrite(const void* object, HyperFile* file);
  static Bool TypeRead(void* object, HyperFile* file, Int32 level);

 private:
  bool ResizeKnots(Int32 count);
  void SetKnotTangents(SplineCurveKnot* knot, Int32 interpolation, Float64 slope, Int32 n) const;
  // Tangents along a slope (kVerticalSlope: upright), of length 0.25 / n in the unit square, the x
  // part scaled by xSpan and the y part by ySpan.
  static void TangentsAlong(SplineCurveKnot* knot, Float64 slope, Float64 n, Float64 xSpan, Float64 ySpan);
  template <typename F, typename S>
  Bool ApplyPreset(Int32 count, Int32 interpolation, bool startAtTop, F f, S slope);
  bool AppliesTo(const SplineCurveKnot& k, Bool all) const;
  Vector3 HermitePoint(Int64 i, Float64 x, Bool slope) const;

  KnotArray<SplineCurveKnot> knots_;
  Float64 curveParameter_ = 1.0;
  Float64 xMin_ = 0.0, yMin_ = 0.0, xMax_ = 1.0, yMax_ = 1.0;
  Float64 xStep_ = 0.1, yStep_ = 0.1;
  Float64 xMin2_ = 0.0, yMin2_ = 0.0, xMax2_ = 1.0, yMax2_ = 1.0;  // second range: kept, copied, compared
  Bool setting1_ = false, setting2_ = false, setting3_ = false;
  Int32 rangeFlag_ = 0;
  Utf16String formula_;
  Bool soft_ = false;
  Bool extra_ = false;  // copied and compared, not written
};


}  // namespace scenelib
