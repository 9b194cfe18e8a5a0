/*
 * Holds an editable curve of knots within x and y ranges, with presets, knot editing,
 * sub-parameter access, copying, comparison and a stream form. Presets go through ApplyPreset,
 * which resizes the knots with ResizeKnots, giving each knot an id in the upper 16 bits of its
 * flags, then places knots and tangents from a function and its slope. SetSubParameter finds a
 * knot by that id, respects its lock and broken-tangent flags, and re-sorts the knots by x with
 * SortKnots. TypeWrite and TypeRead share one field order; TypeRead reads only the sections its
 * level says are present.
 */
#include "c4d_splinecurve.h"

#include <cmath>

#include "c4d_customdata.h"
#include "c4d_hyperfile.h"

namespace scenelib {

namespace {
constexpr Float64 kPi = 3.141592653589793;

// Both lock bits are needed; AppliesTo and SetSubParameter only leave the tangents of such knots
// alone.
bool BothTangentLocks(const SplineCurveKnot& k) {
  return (k.flags & kKnotLockTangentAngle) != 0 && (k.flags & kKnotLockTangentLength) != 0;
}
Int32 WithId(Int64 id, Int32 lowFlags) {
  // The id goes in the upper 16 bits and the low flags in the lower 16: id 3 with no flags gives
  // 0x30000. SetKnotFlags keeps the upper half for this reason.
  return static_cast<Int32>((static_cast<UInt32>(id) << 16) | (static_cast<UInt32>(lowFlags) & 0xFFFFu));
}
Vector3 Negated(const Vector3& v) { return Vector3(-v.x, -v.y, -v.z); }
}  // namespace

SplineCurve::SplineCurve() : formula_("sin(x * pi)", kEncodingCodeTable) {}

SplineCurve* SplineCurve::Allocate() { return NewObject<SplineCurve>(); }

void SplineCurve::Free(SplineCurve*& curve) { DeleteObject(curve); }

// --- knot sets and presets ---------------------------------------------------------------------

bool SplineCurve::ResizeKnots(Int32 count) {
  // One knot becomes two; zero or a negative count returns true and leaves the knots as they were,
  // which is how ApplyPreset can still meet a single knot.
  const Int32 n = count == 1 ? 2 : count;
  if (n <= 0) return true;
  knots_.Free();
  if (!knots_.Resize(n, kResizeGrowExact, nullptr)) return false;
  // Ids run 1 to n in array order.
  for (Int32 i = 0; i < n; ++i) knots_[i].flags = WithId(i + 1, 0);
  return true;
}

void SplineCurve::TangentsAlong(SplineCurveKnot* knot, Float64 slope, Float64 n, Float64 xSpan, Float64 ySpan) {
  // The tangent length shrinks with the knot count: with n = 5, k = 1 and the left tangent is
  // (-0.05 xSpan, -0.05 slope ySpan); with n = 10 it is half as long. The right tangent is always
  // the left one negated.
  const Float64 k = 5.0 / n;
  const Float64 a = -0.05 * k;
  Float64 tx = a;
  Float64 ty = slope * -0.05 * k;
  // kVerticalSlope is a marker, not a number to scale: the left tangent then runs along y alone,
  // (0, a ySpan).
  if (slope == kVerticalSlope) {
    tx = 0.0;
    ty = a;
  }
  knot->leftTangent = Vector3(xSpan * tx, ySpan * ty, 0.0);
  knot->rightTangent = Vector3(-knot->leftTangent.x, -knot->leftTangent.y, -0.0);
}

void SplineCurve::SetKnotTangents(SplineCurveKnot* knot, Int32 interpolation, Float64 slope, Int32 n) const {
  knot->interpolation = interpolation;
  TangentsAlong(knot, slope, n, xMax_ - xMin_, yMax_ - yMin_);
}

// The knots are placed on (u, f(u)) of the unit square mapped into the ranges, u = i / (n - 1), with
// the unit-square slope of f. A single knot left from an earlier set goes to (0, 0) or, for the
// presets that start at the top, (0, 1).
template <typename F, typename S>
Bool SplineCurve::ApplyPreset(Int32 count, Int32 interpolation, bool startAtTop, F f, S slope) {
  if (!ResizeKnots(count)) return false;
  const Int64 n = knots_.Count();
  if (n == 1) {
    knots_[0].position = Vector3(0.0, startAtTop ? 1.0 : 0.0, 0.0);
    return true;
  }
  for (Int64 i = 0; i < n; ++i) {
    // With n = 3, u is 0, 0.5 and 1; for PresetSquare over unit ranges the knots land at (0,0),
    // (0.5,0.25), (1,1) with slopes 0, 1, 2.
    const Float64 u = static_cast<Float64>(i) / static_cast<Float64>(n - 1);
    SplineCurveKnot& k = knots_[i];
    SetKnotTangents(&k, interpolation, slope(u, i), static_cast<Int32>(n));
    k.position = Vector3(xMin_ + (xMax_ - xMin_) * u, yMin_ + (yMax_ - yMin_) * f(u), 0.0);
  }
  return true;
}

// The diagonal presets pass the unit-square slope 1, so that their tangents follow the straight
// line through the knots whatever spans the ranges have.
Bool SplineCurve::SetKnotCount(Int32 count) {
  return ApplyPreset(count, kSplineHermite, false, [](Float64 u) { return u; }, [](Float64, Int64) { return 1.0; });
}

Bool SplineCurve::PresetLinear(Int32 count) {
  return ApplyPreset(count, kSplineLinear, false, [](Float64 u) { return u; }, [](Float64, Int64) { return 1.0; });
}

Bool SplineCurve::PresetSquare(Int32 count) {
  return ApplyPreset(count, kSplineHermite, false, [](Float64 u) { return u * u; },
                     [](Float64 u, Int64) { return 2.0 * u; });
}

Bool SplineCurve::PresetCube(Int32 count) {
  return ApplyPreset(count, kSplineHermite, false, [](Float64 u) { return u * u * u; },
                     [](Float64 u, Int64) { return 3.0 * u * u; });
}

Bool SplineCurve::PresetRoot(Int32 count) {
  return ApplyPreset(count, kSplineHermite, false, [](Float64 u) { return std::sqrt(u); },
                     [](Float64 u, Int64 i) { return i == 0 ? kVerticalSlope : 0.5 / std::sqrt(u); });
}

Bool SplineCurve::PresetInverseSquare(Int32 count) {
  return ApplyPreset(count, kSplineHermite, true, [](Float64 u) { return 1.0 - u * u; },
                     [](Float64 u, Int64) { return -2.0 * u; });
}

Bool SplineCurve::PresetSine(Int32 count) {
  return ApplyPreset(count, kSplineHermite, true, [](Float64 u) { return 0.5 * std::sin(2.0 * kPi * u) + 0.5; },
                     [](Float64 u, Int64) { return kPi * std::cos(2.0 * kPi * u); });
}

Bool SplineCurve::PresetBounce(Int32 count) {
  if (!ApplyPreset(count, kSplineHermite, true, [](Float64 u) { return std::fabs(std::cos(kPi * u)); },
                   [](Float64 u, Int64) { return std::sin(kPi * u) * (u < 0.5 ? -kPi : kPi); })) {
    return false;
  }
  const Int64 n = knots_.Count();
  // With an odd count the middle knot sits at u = 0.5; for n = 5 that is index 2, and y = ySpan *
  // pi * 0.05, about 0.157 ySpan. Even counts have no knot there and keep the preset's tangents.
  if (n >= 3 && n % 2 == 1) {  // the middle knot: both tangents rise from it
    SplineCurveKnot& k = knots_[n / 2];
    const Float64 u = static_cast<Float64>(n / 2) / static_cast<Float64>(n - 1);
    const Float64 y = (yMax_ - yMin_) * std::sin(kPi * u) * kPi * 0.05;
    k.interpolation = kSplineHermite;
    k.leftTangent = Vector3((xMax_ - xMin_) * -0.05, y, 0.0);
    k.rightTangent = Vector3((xMax_ - xMin_) * 0.05, y, 0.0);
  }
  return true;
}

// --- editing -----------------------------------------------------------------------------------------

Bool SplineCurve::SetKnot(Int32 i, const SplineCurveKnot& knot) {
  SplineCurveKnot* k = knots_.At(i);
  // At gives null for an index out of range.
  if (k == nullptr) return false;
  *k = knot;
  // The clamp keeps the left tangent from pointing right and the right tangent from pointing left.
  if (k->leftTangent.x > 0.0) k->leftTangent.x = 0.0;
  if (k->rightTangent.x < 0.0) k->rightTangent.x = 0.0;
  return true;
}

Bool SplineCurve::DeleteKnot(Int32 i) {
  // An index out of range still reports success, with nothing changed.
  if (i < 0 || i >= knots_.Count()) return true;
  if (knots_.Count() == 1) {
    knots_.Free();
    return true;
  }
  knots_.RemoveAt(i);
  // After the removal the first and last knots are pinned to x 0 and 1; with a single knot left,
  // both writes hit it and its x ends at 1.
  knots_[0].position.x = 0.0;
  knots_[knots_.Count() - 1].position.x = 1.0;
  return true;
}

void SplineCurve::CopyKnot(Int32 from, Int32 to) {
  const SplineCurveKnot* a = knots_.At(from);
  SplineCurveKnot* b = knots_.At(to);
  if (a != nullptr && b != nullptr) *b = *a;
}

Int32 SplineCurve::NextKnotId() const {
  Int32 largest = 0;
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    // Ids need not be contiguous after deletions: ids {1, 3} give 4; no knots give 1.
    if (knots_[i].Id() > largest) largest = knots_[i].Id();
  }
  return largest + 1;
}

Bool SplineCurve::SetKnotFlags(Int32 i, Int32 flags) {
  // Index -1 sets the low flags of every knot. flags is ORed in unmasked, so callers pass only the
  // low 16 bits; a higher bit would change the knot's id.
  if (i == -1) {
    for (Int64 j = 0; j < knots_.Count(); ++j) knots_[j].flags = (knots_[j].flags & ~0xFFFF) | flags;
    return true;
  }
  SplineCurveKnot* k = knots_.At(i);
  if (k == nullptr) return false;
  k->flags = (k->flags & ~0xFFFF) | flags;
  return true;
}

void SplineCurve::SortKnots(Int32* index) {
  const Int64 n = knots_.Count();
  // Fewer than three knots are left in their order.
  if (n < 3) return;
  const bool follow = index != nullptr && *index >= 0 && *index < n;
  // The followed knot is copied by value before sorting and found again by position, flags and
  // selection. Its flags carry the id, so it is found reliably when ids are unique.
  const SplineCurveKnot followed = follow ? knots_[*index] : SplineCurveKnot();
  // Shell sort on x with gaps 1, 4, 13, ... up to about n/9; for n = 20 the gaps are 4, then 1.
  // Knots with equal x can change order.
  Int64 h = 1;
  if (n / 9 >= 1) {
    while (h <= n / 9) h = 3 * h + 1;
  }
  for (; h >= 1; h /= 3) {
    for (Int64 i = h; i < n; ++i) {
      const SplineCurveKnot k = knots_[i];
      Int64 j = i;
      while (j >= h && knots_[j - h].position.x > k.position.x) {
        knots_[j] = knots_[j - h];
        j -= h;
      }
      knots_[j] = k;
    }
  }
  if (!follow) return;
  for (Int64 i = 0; i < n; ++i) {
    const SplineCurveKnot& k = knots_[i];
    if (k.position == followed.position && k.flags == followed.flags && k.selected == followed.selected) {
      *index = static_cast<Int32>(i);
      return;
    }
  }
}

void SplineCurve::SelectAllKnots() {
  for (Int64 i = 0; i < knots_.Count(); ++i) knots_[i].selected = true;
}

Int32 SplineCurve::SelectedKnotCount() const {
  Int32 n = 0;
  for (Int64 i = 0; i < knots_.Count(); ++i) n += knots_[i].selected ? 1 : 0;
  return n;
}

void SplineCurve::MirrorVertical() {
  if (knots_.Count() == 0) return;
  // The flip is about the middle of the knots' own y extent, not the y range: with ys from 0.2 to
  // 0.8, 0.2 becomes 0.8.
  Float64 yMax = knots_[0].position.y;
  Float64 yMin = yMax;
  for (Int64 i = 1; i < knots_.Count(); ++i) {
    yMax = std::fmax(yMax, knots_[i].position.y);
    yMin = std::fmin(yMin, knots_[i].position.y);
  }
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    SplineCurveKnot& k = knots_[i];
    k.position.y = yMax + yMin - k.position.y;
    k.leftTangent.y = -k.leftTangent.y;
    k.rightTangent.y = -k.rightTangent.y;
  }
}

void SplineCurve::MirrorHorizontal() {
  const Int64 n = knots_.Count();
  if (n == 0) return;
  for (Int64 i = 0; i < n; ++i) {
    SplineCurveKnot& k = knots_[i];
    // x becomes the last knot's x minus its own, then is clamped to the x range: with a last x of
    // 1, a knot at 0.3 goes to 0.7. The last knot is written only in the final iteration, so every
    // earlier one reads its original x.
    Float64 x = knots_[n - 1].position.x - k.position.x;
    x = x < xMin_ ? xMin_ : (x > xMax_ ? xMax_ : x);
    k.position.x = x;
    const Vector3 left = k.leftTangent;
    k.leftTangent = k.rightTangent;
    k.rightTangent = left;
    // The tangents swap sides and their x is negated, so left tangents still point left.
    k.leftTangent.x = -k.leftTangent.x;
    k.rightTangent.x = -k.rightTangent.x;
  }
  // Reversing the array restores ascending x after the mirror.
  for (Int64 i = 0, j = n - 1; i < j; ++i, --j) {
    const SplineCurveKnot t = knots_[i];
    knots_[i] = knots_[j];
    knots_[j] = t;
  }
}

void SplineCurve::FlattenTop() {
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    knots_[i].position.y = yMax_;
    knots_[i].leftTangent.y = 0.0;
    knots_[i].rightTangent.y = 0.0;
  }
}

void SplineCurve::FlattenBottom() {
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    knots_[i].position.y = yMin_;
    knots_[i].leftTangent.y = 0.0;
    knots_[i].rightTangent.y = 0.0;
  }
}

// A knot is edited when all are asked for or it is selected, and never when both tangent locks are
// set.
bool SplineCurve::AppliesTo(const SplineCurveKnot& k, Bool all) const { return (all || k.selected) && !BothTangentLocks(k); }

Bool SplineCurve::SetTangentMode(Int32 mode, Bool all) {
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    SplineCurveKnot& k = knots_[i];
    if (!AppliesTo(k, all)) continue;
    const Int32 was = k.interpolation;
    // Every affected knot becomes Hermite, even for an unknown mode.
    k.interpolation = kSplineHermite;
    switch (mode) {
      case 1:
        k.flags |= kKnotBrokenTangents;
        k.leftTangent.y = 0.0;
        // Mode 1 breaks the tangents and flattens the left one; a knot that was not Hermite before
        // also has its right tangent zeroed. Mode 2 is the mirror of this.
        if (was != kSplineHermite) k.rightTangent.x = k.rightTangent.y = 0.0;
        break;
      case 2:
        k.flags |= kKnotBrokenTangents;
        k.rightTangent.y = 0.0;
        if (was != kSplineHermite) k.leftTangent.x = k.leftTangent.y = 0.0;
        break;
      case 3: k.leftTangent.y = k.rightTangent.y = 0.0; break;
      case 4: k.leftTangent = k.rightTangent = Vector3(0.0, 0.0, 0.0); break;
      // Mode 5 rebuilds the left tangent as the mirror of the right one.
      case 5: k.leftTangent = Negated(k.rightTangent); break;
      default: break;
    }
  }
  return true;
}

Bool SplineCurve::ZeroTangentComponent(Bool y, Bool all) {
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    SplineCurveKnot& k = knots_[i];
    if (!AppliesTo(k, all)) continue;
    if (y) {
      k.leftTangent.y = k.rightTangent.y = 0.0;
    } else {
      k.leftTangent.x = k.rightTangent.x = 0.0;
    }
  }
  return true;
}

Bool SplineCurve::GetRange(Float64* xMin, Float64* xMax, Float64* xStep, Float64* yMin, Float64* yMax, Float64* yStep) const {
  if (xMin != nullptr) *xMin = xMin_;
  if (xMax != nullptr) *xMax = xMax_;
  if (xStep != nullptr) *xStep = xStep_;
  if (yMin != nullptr) *yMin = yMin_;
  if (yMax != nullptr) *yMax = yMax_;
  if (yStep != nullptr) *yStep = yStep_;
  // The result says whether SetRange or a read ever set the ranges; the outputs are filled in
  // either case.
  return rangeFlag_ != 0;
}

void SplineCurve::SetRange(Float64 xMin, Float64 xMax, Float64 xStep, Float64 yMin, Float64 yMax, Float64 yStep) {
  xMin_ = xMin;
  xMax_ = xMax;
  xStep_ = xStep;
  yMin_ = yMin;
  yMax_ = yMax;
  yStep_ = yStep;
  // Nothing checks that a minimum stays below its maximum.
  rangeFlag_ = 1;
}

// --- sub-parameters ----------------------------------------------------------------------------------

Bool SplineCurve::GetSubParameter(const ParameterId& id, ValueVariant* out) const {
  if (out == nullptr) return false;
  // 1000 addresses the curve parameter. From 11000 up, the id is 11000 + 100 * knot id + field,
  // with fields 0 to 5 being position x and y, left tangent x and y, and right tangent x and y.
  // 11305 reads knot 3's right tangent y.
  const Int32 first = id.LevelAt(0).id;
  if (first == 1000) {
    out->StoreFloat(curveParameter_);
    return true;
  }
  if (first < 11000) return false;
  const Int32 knotId = (first - 11000) / 100;
  const Int32 field = (first - 11000) % 100;
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    const SplineCurveKnot& k = knots_[i];
    if (k.Id() != knotId) continue;
    const Float64 values[6] = {k.position.x, k.position.y, k.leftTangent.x, k.leftTangent.y, k.rightTangent.x,
                               k.rightTangent.y};
    if (field > 5) return false;
    out->StoreFloat(values[field]);
    return true;
  }
  return false;
}

// Editing one tangent component of a knot whose tangents move together mirrors it onto the other
// tangent, except where the edited tangent points out of the curve: the left tangent of the first
// knot and the right tangent of the last.
Bool SplineCurve::SetSubParameter(const ParameterId& id, const ValueVariant& value) {
  const Int32 first = id.LevelAt(0).id;
  if (first == 1000) {
    const Float64 v = value.AsFloat();
    // The parameter is clamped to [0, 1].
    curveParameter_ = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    return true;
  }
  if (first < 11000) return false;
  const Int32 knotId = (first - 11000) / 100;
  const Int32 field = (first - 11000) % 100;
  // Fields 6 and 7 are the broken flag and the interpolation; 8 to 11 are the lock bits.
  if (field > 11) return false;
  Int64 index = -1;
  Int64 firstKnot = 0;  // smallest and largest x
  Int64 lastKnot = 0;
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    // The first knot carrying the id is the one edited.
    if (knots_[i].Id() == knotId && index < 0) index = i;
    // First and last are judged by x, not by index, since the knots may be out of order until the
    // sort at the end.
    if (knots_[i].position.x < knots_[firstKnot].position.x) firstKnot = i;
    if (knots_[i].position.x > knots_[lastKnot].position.x) lastKnot = i;
  }
  if (index < 0) return false;
  SplineCurveKnot& k = knots_[index];
  const Float64 f = value.AsFloat();
  const bool broken = (k.flags & kKnotBrokenTangents) != 0;
  const bool tangentsLocked = BothTangentLocks(k);
  switch (field) {
    case 0:
      if ((k.flags & kKnotLockX) == 0) k.position.x = f;
      break;
    case 1:
      if ((k.flags & kKnotLockY) == 0) k.position.y = f;
      break;
    case 2:
    case 3:
    case 4:
    case 5: {
      if (tangentsLocked) break;
      const bool left = field <= 3;
      Vector3& edited = left ? k.leftTangent : k.rightTangent;
      Vector3& other = left ? k.rightTangent : k.leftTangent;
      const bool isX = field == 2 || field == 4;
      (isX ? edited.x : edited.y) = f;
      // Unbroken tangents mirror the edit: setting a middle knot's left x to -0.2 sets its right x
      // to 0.2. A broken knot only loses its split flag.
      if (broken) {
        k.flags &= ~kKnotFromSplit;
      } else if (index != (left ? firstKnot : lastKnot)) {
        (isX ? other.x : other.y) = -f;
      }
      break;
    }
    case 6:
      if (value.AsBool()) {
        k.flags |= kKnotBrokenTangents;
      } else {
        k.flags &= ~kKnotBrokenTangents;
        // Joining the tangents again rebuilds the right one from the left.
        k.rightTangent = Negated(k.leftTangent);
      }
      break;
    case 7: k.interpolation = value.AsInt32(); break;
    default: {
      static const Int32 kBits[4] = {kKnotLockX, kKnotLockY, kKnotLockTangentAngle, kKnotLockTangentLength};
      // Fields 8 to 11 map to index 0 to 3 of kBits.
      const Int32 bit = kBits[field - 8];
      k.flags = value.AsBool() ? (k.flags | bit) : (k.flags & ~bit);
      break;
    }
  }
  // An x edit can reorder the knots; success is reported even when a lock made the edit a no-op.
  SortKnots(nullptr);
  return true;
}

// --- copy, compare, file form ------------------------------------------------------------------------

Bool SplineCurve::CopyFrom(const SplineCurve& source, AliasTranslation*) {
  if (&source == this) return true;
  // All other fields are copied even when the knot copy fails; the result then reports false.
  const bool ok = knots_.CopyExact(source.knots_);
  curveParameter_ = source.curveParameter_;
  xMin_ = source.xMin_;
  yMin_ = source.yMin_;
  xMax_ = source.xMax_;
  yMax_ = source.yMax_;
  xStep_ = source.xStep_;
  yStep_ = source.yStep_;
  xMin2_ = source.xMin2_;
  yMin2_ = source.yMin2_;
  xMax2_ = source.xMax2_;
  yMax2_ = source.yMax2_;
  setting1_ = source.setting1_;
  setting2_ = source.setting2_;
  setting3_ = source.setting3_;
  rangeFlag_ = source.rangeFlag_;
  formula_.Assign(source.formula_);
  soft_ = source.soft_;
  extra_ = source.extra_;
  return ok && formula_.Length() == source.formula_.Length();
}

Bool SplineCurve::Equals(const SplineCurve& o) const {
  // Knots are compared index by index, so the same knots in another order are unequal.
  if (knots_.Count() != o.knots_.Count() || curveParameter_ != o.curveParameter_) return false;
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    const SplineCurveKnot& a = knots_[i];
    const SplineCurveKnot& b = o.knots_[i];
    if (a.position != b.position || a.leftTangent != b.leftTangent || a.rightTangent != b.rightTangent ||
        a.selected != b.selected || a.flags != b.flags || a.interpolation != b.interpolation) {
      return false;
    }
  }
  return xMin_ == o.xMin_ && xMax_ == o.xMax_ && yMin_ == o.yMin_ && yMax_ == o.yMax_ && xStep_ == o.xStep_ &&
         yStep_ == o.yStep_ && rangeFlag_ == o.rangeFlag_ && StringsEqual(formula_, o.formula_) && soft_ == o.soft_ &&
         xMin2_ == o.xMin2_ && xMax2_ == o.xMax2_ && yMin2_ == o.yMin2_ && yMax2_ == o.yMax2_ &&
         setting1_ == o.setting1_ && setting2_ == o.setting2_ && setting3_ == o.setting3_ && extra_ == o.extra_;
}

Bool SplineCurve::TypeWrite(const void* object, HyperFile* file) {
  if (object == nullptr || file == nullptr) return false;
  const auto* c = static_cast<const SplineCurve*>(object);
  const Int64 n = c->knots_.Count();
  // Field order: count and parameter, a true Bool and position per knot, a zero Int32 per knot,
  // the formula, per knot selection, tangents, flags and interpolation, a zero Int32, the range
  // flag, eight ranges and four Bools. TypeRead at level 9 and above reads this order back.
  if (!file->WriteInt32(static_cast<Int32>(n)) || !file->WriteFloat(c->curveParameter_)) return false;
  for (Int64 i = 0; i < n; ++i) {
    if (!file->WriteBool(true) || !file->WriteVector(c->knots_[i].position)) return false;
  }
  for (Int64 i = 0; i < n; ++i) {
    if (!file->WriteInt32(0)) return false;
  }
  if (!file->WriteString(c->formula_)) return false;
  for (Int64 i = 0; i < n; ++i) {
    const SplineCurveKnot& k = c->knots_[i];
    if (!file->WriteBool(k.selected) || !file->WriteVector(k.leftTangent) || !file->WriteVector(k.rightTangent) ||
        !file->WriteInt32(k.flags) || !file->WriteInt32(k.interpolation)) {
      return false;
    }
  }
  return file->WriteInt32(0) && file->WriteInt32(c->rangeFlag_) && file->WriteFloat(c->xMin_) &&
         file->WriteFloat(c->xMax_) && file->WriteFloat(c->yMin_) && file->WriteFloat(c->yMax_) &&
         file->WriteFloat(c->xMin2_) && file->WriteFloat(c->xMax2_) && file->WriteFloat(c->yMin2_) &&
         file->WriteFloat(c->yMax2_) && file->WriteBool(c->setting1_) && file->WriteBool(c->setting2_) &&
         file->WriteBool(c->setting3_) && file->WriteBool(c->soft_);
}

Bool SplineCurve::TypeRead(void* object, HyperFile* file, Int32 level) {
  if (object == nullptr || file == nullptr) return false;
  auto* c = static_cast<SplineCurve*>(object);
  Int32 n = 0;
  if (!file->ReadInt32(&n) || !file->ReadFloat(&c->curveParameter_)) return false;
  // A negative count is rejected as bad data before any allocation.
  if (n < 0) {
    file->SetError(kHfErrorBadData);
    return false;
  }
  if (level >= 1 && n > 0) {
    // A knot is at least a Bool and a Vector of 4-byte Floats.
    if (!file->CheckCount(n, 2 + 13)) return false;
    if (!c->knots_.Resize(n, kResizeGrowExact, nullptr)) {
      file->SetError(kHfErrorOutOfMemory);
      return false;
    }
    for (Int32 i = 0; i < n; ++i) {
      Bool ignored = false;
      if (!file->ReadBool(&ignored) || !file->ReadVector(&c->knots_[i].position)) return false;
    }
  }
  const Int32 knots = static_cast<Int32>(c->knots_.Count());  // 0 at level 0
  if (level >= 2) {
    // Level 2 and above carry one Int32 per knot, read and dropped.
    if (!file->CheckCount(n, 5)) return false;
    for (Int32 i = 0; i < n; ++i) {
      Int32 ignored = 0;
      if (!file->ReadInt32(&ignored)) return false;
    }
  }
  // Files up to level 2 carry no flags, so ids 1 to n are assigned here.
  if (level <= 2) {
    for (Int32 i = 0; i < knots; ++i) c->knots_[i].flags = WithId(i + 1, 0);
  }
  if (level >= 4) {
    if (!file->ReadString(&c->formula_)) return false;
  } else {
    // Before level 4 there is no formula, and the formula is emptied.
    c->formula_.Assign(Utf16String());
  }
  if (level >= 5) {
    for (Int32 i = 0; i < knots; ++i) {
      SplineCurveKnot& k = c->knots_[i];
      if (!file->ReadBool(&k.selected) || !file->ReadVector(&k.leftTangent) || !file->ReadVector(&k.rightTangent) ||
          !file->ReadInt32(&k.flags) || !file->ReadInt32(&k.interpolation)) {
        return false;
      }
    }
    Int32 ignored = 0;
    if (!file->ReadInt32(&ignored)) return false;
  }
  if (level >= 6) {
    // From level 9 the range flag is an Int32; levels 6 to 8 store a Bool.
    if (level >= 9) {
      if (!file->ReadInt32(&c->rangeFlag_)) return false;
    } else {
      Bool flag = false;
      if (!file->ReadBool(&flag)) return false;
      c->rangeFlag_ = flag ? 1 : 0;
    }
    // This order must match the writes in TypeWrite.
    Float64* ranges[8] = {&c->xMin_, &c->xMax_, &c->yMin_, &c->yMax_, &c->xMin2_, &c->xMax2_, &c->yMin2_, &c->yMax2_};
    for (Float64* r : ranges) {
      if (!file->ReadFloat(r)) return false;
    }
  }
  if (level >= 7 && (!file->ReadBool(&c->setting1_) || !file->ReadBool(&c->setting2_) || !file->ReadBool(&c->setting3_))) {
    return false;
  }
  if (level >= 8 && !file->ReadBool(&c->soft_)) return false;
  const Int32 version = file->FileVersion();
  // Whatever was read, soft is set for files with a version above 0 and below 12606, and for any
  // curve parameter below 1.0.
  if ((version > 0 && version < 12606) || c->curveParameter_ < 1.0) c->soft_ = true;
  return true;
}

}  // namespace scenelib
