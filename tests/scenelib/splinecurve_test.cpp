// The spline curve: knot sets and presets, editing, evaluation against values computed by hand,
// knot insertion, copy and equality, and the value's file form at every reader level.
#include <gtest/gtest.h>

#include <cmath>

#include "c4d_basecontainer.h"
#include "c4d_splinecurve.h"
#include "test_util.h"

using namespace scenelib;
using testutil::Bytes;

namespace {

SplineCurve* Curve(const ValueVariant& value) { return static_cast<SplineCurve*>(value.PayloadOfType(kCustomSplineCurve)); }

// A curve through the points, every knot with the interpolation and no tangents.
void SetPoints(SplineCurve* c, std::initializer_list<std::pair<double, double>> points, Int32 interpolation) {
  c->Resize(static_cast<Int64>(points.size()), kResizeGrowExact);
  Int32 i = 0;
  for (const auto& p : points) {
    SplineCurveKnot* k = c->KnotAt(i);
    k->position = Vector3(p.first, p.second, 0);
    k->interpolation = interpolation;
    k->flags = (i + 1) << 16;
    ++i;
  }
}

}  // namespace

TEST(SplineCurve, KnotSetsAndPresets) {
  SplineCurve c;
  ASSERT_TRUE(c.SetKnotCount(1));
  ASSERT_EQ(c.KnotCount(), 2);
  EXPECT_EQ(c.KnotAt(0)->position, Vector3(0, 0, 0));
  EXPECT_EQ(c.KnotAt(1)->position, Vector3(1, 1, 0));
  EXPECT_EQ(c.KnotAt(0)->Id(), 1);
  EXPECT_EQ(c.KnotAt(1)->Id(), 2);
  EXPECT_EQ(c.KnotAt(0)->leftTangent, Vector3(-0.125, -0.125, 0));
  EXPECT_EQ(c.KnotAt(0)->rightTangent, Vector3(0.125, 0.125, 0));
  EXPECT_TRUE(std::signbit(c.KnotAt(0)->rightTangent.z));
  EXPECT_EQ(c.KnotAt(-1), nullptr);
  EXPECT_EQ(c.KnotAt(2), nullptr);

  ASSERT_TRUE(c.SetKnotCount(3));
  EXPECT_EQ(c.KnotAt(1)->position.x, 0.5);
  EXPECT_EQ(c.KnotAt(2)->flags, 0x30000);
  EXPECT_DOUBLE_EQ(c.KnotAt(1)->rightTangent.x, 0.25 / 3);
  EXPECT_DOUBLE_EQ(c.KnotAt(1)->rightTangent.y, 0.25 / 3);

  ASSERT_TRUE(c.PresetRoot(2));
  EXPECT_EQ(c.KnotAt(0)->leftTangent, Vector3(0, -0.125, 0));
  EXPECT_EQ(c.KnotAt(0)->rightTangent, Vector3(0, 0.125, 0));
  EXPECT_TRUE(std::signbit(c.KnotAt(0)->rightTangent.x));

  ASSERT_TRUE(c.PresetBounce(5));  // odd: the middle knot's tangents both rise
  EXPECT_EQ(c.KnotAt(2)->position.x, 0.5);
  EXPECT_NEAR(c.KnotAt(2)->position.y, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(c.KnotAt(2)->leftTangent.y, 3.141592653589793 * 0.05);
  EXPECT_DOUBLE_EQ(c.KnotAt(2)->rightTangent.y, c.KnotAt(2)->leftTangent.y);
  EXPECT_EQ(c.KnotAt(0)->position.y, 1.0);

  // With ranges of unequal spans the diagonal's tangents still follow its straight line.
  c.SetRange(0, 2, 0.1, 0, 10, 1);
  ASSERT_TRUE(c.SetKnotCount(2));
  EXPECT_DOUBLE_EQ(c.KnotAt(0)->rightTangent.y / c.KnotAt(0)->rightTangent.x, 5.0);
  EXPECT_EQ(c.KnotAt(1)->position, Vector3(2, 10, 0));

  // A single knot left from before a preset with no count.
  SplineCurve single;
  single.Resize(1, kResizeGrowExact);
  ASSERT_TRUE(single.PresetSine(0));
  EXPECT_EQ(single.KnotAt(0)->position, Vector3(0, 1, 0));
  ASSERT_TRUE(single.PresetSquare(-3));
  EXPECT_EQ(single.KnotAt(0)->position, Vector3(0, 0, 0));
}

TEST(SplineCurve, Editing) {
  SplineCurve c;
  c.SetKnotCount(4);
  // Removing the last knot pins the ends like any other removal.
  EXPECT_TRUE(c.DeleteKnot(3));
  EXPECT_EQ(c.KnotCount(), 3);
  EXPECT_EQ(c.KnotAt(2)->position.x, 1.0);
  EXPECT_TRUE(c.DeleteKnot(0));
  EXPECT_EQ(c.KnotAt(0)->position.x, 0.0);
  EXPECT_TRUE(c.DeleteKnot(7));
  EXPECT_EQ(c.KnotCount(), 2);
  EXPECT_EQ(c.NextKnotId(), 4);

  SplineCurve s;
  SetPoints(&s, {{0.9, 0}, {0.1, 1}, {0.5, 2}, {0.3, 3}}, kSplineLinear);
  s.KnotAt(2)->selected = true;
  Int32 index = 2;
  s.SortKnots(&index);
  EXPECT_EQ(s.KnotAt(0)->position.x, 0.1);
  EXPECT_EQ(s.KnotAt(3)->position.x, 0.9);
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(s.KnotAt(index)->selected);
  EXPECT_EQ(s.SelectedKnotCount(), 1);

  SplineCurveKnot k;
  k.leftTangent = Vector3(0.2, 1, 0);
  k.rightTangent = Vector3(-0.2, 1, 0);
  ASSERT_TRUE(s.SetKnot(0, k));
  EXPECT_EQ(s.KnotAt(0)->leftTangent.x, 0.0);
  EXPECT_EQ(s.KnotAt(0)->rightTangent.x, 0.0);
  EXPECT_FALSE(s.SetKnot(4, k));
  EXPECT_FALSE(s.SetKnotFlags(9, 1));
  ASSERT_TRUE(s.SetKnotFlags(-1, kKnotLockX));
  EXPECT_EQ(s.KnotAt(3)->flags, (1 << 16) | kKnotLockX);  // the knot at 0.9, id 1

  SplineCurve m;
  SetPoints(&m, {{0, 0}, {0.25, 1}, {1, 0.5}}, kSplineLinear);
  m.KnotAt(1)->rightTangent = Vector3(0.1, 0.2, 0);
  m.MirrorHorizontal();
  EXPECT_EQ(m.KnotAt(0)->position, Vector3(0, 0.5, 0));
  EXPECT_EQ(m.KnotAt(1)->position, Vector3(0.75, 1, 0));
  EXPECT_EQ(m.KnotAt(1)->leftTangent, Vector3(-0.1, 0.2, 0));
  m.MirrorVertical();
  EXPECT_EQ(m.KnotAt(1)->position.y, 0.0);
  EXPECT_EQ(m.KnotAt(1)->leftTangent.y, -0.2);

  // Sub-parameters: a tangent edit mirrors onto the other tangent unless it points out of the curve.
  SplineCurve p;
  p.SetKnotCount(3);
  const auto field = [](Int32 id, Int32 f) { return ParameterId(11000 + 100 * id + f); };
  ASSERT_TRUE(p.SetSubParameter(field(2, 3), ValueVariant(0.3)));
  EXPECT_EQ(p.KnotAt(1)->leftTangent.y, 0.3);
  EXPECT_EQ(p.KnotAt(1)->rightTangent.y, -0.3);
  ASSERT_TRUE(p.SetSubParameter(field(1, 3), ValueVariant(0.4)));
  EXPECT_DOUBLE_EQ(p.KnotAt(0)->rightTangent.y, 0.25 / 3);  // the first knot's left tangent points outward
  ASSERT_TRUE(p.SetSubParameter(field(2, 8), ValueVariant(static_cast<Int32>(1))));
  ASSERT_TRUE(p.SetSubParameter(field(2, 0), ValueVariant(0.9)));
  EXPECT_EQ(p.KnotAt(1)->position.x, 0.5);  // x locked
  ASSERT_TRUE(p.SetSubParameter(field(3, 0), ValueVariant(0.2)));
  EXPECT_EQ(p.KnotAt(1)->Id(), 3);  // sorted after the change
  ASSERT_TRUE(p.SetSubParameter(ParameterId(1000), ValueVariant(3.0)));
  EXPECT_EQ(p.CurveParameter(), 1.0);
  ValueVariant v;
  ASSERT_TRUE(p.GetSubParameter(field(3, 0), &v));
  EXPECT_EQ(v.AsFloat(), 0.2);
  EXPECT_FALSE(p.GetSubParameter(field(9, 0), &v));
  EXPECT_FALSE(p.GetSubParameter(field(3, 6), &v));
}

TEST(SplineCurve, EvaluationAgainstHandValues) {
  SplineCurve empty;
  EXPECT_EQ(empty.GetPoint(0.3, false), Vector3(0.3, 0, 0));

  SplineCurve c;
  c.SetKnotCount(2);  // (0, 0) and (1, 1), tangents of 0.125
  const double bisection = 2e-6;  // 20 halvings of the segment parameter
  EXPECT_NEAR(c.GetPoint(0.5, false).y, 0.5, bisection);
  EXPECT_NEAR(c.GetPoint(0.5, true).y, 1.0, bisection);
  EXPECT_NEAR(c.GetPoint(0.25, false).y, 0.25, bisection);  // the handles lie on the diagonal
  EXPECT_EQ(c.GetPoint(0.0, false).y, 0.0);             // at a knot
  EXPECT_EQ(c.GetPoint(1.0, false), Vector3(1, 1, 0));  // at the last knot
  EXPECT_EQ(c.GetPoint(-0.5, false), Vector3(0, 0, 0));  // before the first: its position
  EXPECT_EQ(c.GetPoint(1.5, true), Vector3(0, 0, 0));    // level beyond the ends

  SplineCurve linear;
  SetPoints(&linear, {{0, 0}, {1, 2}}, kSplineLinear);
  EXPECT_EQ(linear.GetPoint(0.5, false).y, 1.0);
  EXPECT_EQ(linear.GetPoint(0.5, true).y, 2.0);
  linear.KnotAt(0)->interpolation = 7;  // any other code is straight too
  EXPECT_EQ(linear.GetPoint(0.25, false).y, 0.5);

  // Catmull-Rom through (0, 0), (0.5, 1), (1, 0) at x 0.25: t 0.5, A -1.5, B 2, C 0.5.
  SplineCurve soft;
  SetPoints(&soft, {{0, 0}, {0.5, 1}, {1, 0}}, kSplineHermite);
  soft.SetSoftFlag(true);
  EXPECT_DOUBLE_EQ(soft.GetPoint(0.25, false).y, 0.5625);
  EXPECT_DOUBLE_EQ(soft.GetPoint(0.25, true).y, 2.75);
  EXPECT_EQ(soft.GetPoint(0.5, false).y, 1.0);
  soft.SetSoftFlag(false);
  soft.KnotAt(0)->interpolation = kSplineCatmullRom;
  EXPECT_DOUBLE_EQ(soft.GetPoint(0.25, false).y, 0.5625);
  EXPECT_NEAR(soft.GetPoint(0.75, false).y, 0.5, bisection);  // the second segment: Hermite without tangents
  EXPECT_EQ(soft.CatmullRomPoint(-1, false), Vector3(0, 0, 0));

  // An x that is not a number lies in no segment; a single knot, stored without spare room, is all
  // the search may read.
  SplineCurve single;
  SetPoints(&single, {{0.5, 0.5}}, kSplineCatmullRom);
  const Vector3 nan = single.CatmullRomPoint(std::nan(""), false);
  EXPECT_TRUE(std::isnan(nan.x));
  EXPECT_EQ(nan.y, 0.0);
  EXPECT_EQ(single.GetPoint(std::nan(""), false), Vector3(0.5, 0.5, 0));

  EXPECT_EQ(SplineCurve::SolveHermiteX(0.2, 0.2, 1, 0.5, -0.5), 0.0);
  EXPECT_EQ(SplineCurve::SolveHermiteX(1.2, 0.2, 1, 0.5, -0.5), 1.0);
  EXPECT_NEAR(SplineCurve::SolveHermiteX(0.6, 0.2, 1, 0.8, -0.8), 0.5, 1e-6);  // x(0.5) = 0.1 + 0.5 + 0.1 - 0.1
}

TEST(SplineCurve, InsertKnot) {
  SplineCurve c;
  EXPECT_EQ(c.InsertKnot(2.0, 0.5, 0), 0);
  EXPECT_EQ(c.KnotAt(0)->position, Vector3(1, 0.5, 0));
  EXPECT_EQ(c.KnotAt(0)->Id(), 1);

  // Splitting a segment keeps the curve's shape.
  SplineCurve s;
  s.PresetSquare(2);
  SplineCurve before;
  before.CopyFrom(s);
  const Int32 at = s.InsertKnot(0.4, before.GetPoint(0.4, false).y, kKnotSplitSegment);
  ASSERT_EQ(at, 1);
  EXPECT_EQ(s.KnotCount(), 3);
  EXPECT_NE(s.KnotAt(1)->flags & kKnotFromSplit, 0);
  for (double x = 0.05; x < 1.0; x += 0.05) EXPECT_NEAR(s.GetPoint(x, false).y, before.GetPoint(x, false).y, 1e-4) << x;

  // At the end there is no right neighbour: inserted without a split.
  const Int32 end = s.InsertKnot(1.0, 0.2, kKnotSplitSegment);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(s.KnotAt(3)->flags & kKnotFromSplit, 0);
  EXPECT_EQ(s.KnotAt(3)->Id(), 4);
}

TEST(SplineCurve, EqualityAndCopy) {
  ValueVariant a = ValueVariant::OfType(kCustomSplineCurve);
  ValueVariant b = ValueVariant::OfType(kCustomSplineCurve);
  ASSERT_NE(Curve(a), nullptr);
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(SplineCurve::TypeCompare(Curve(a), nullptr), 1);
  Curve(b)->SetRange(0, 1, 0.2, 0, 1, 0.1);  // one grid step and the range flag
  EXPECT_FALSE(a.Equals(b));
  Curve(a)->PresetCube(4);
  ValueVariant copy(a);
  EXPECT_TRUE(copy.Equals(a));
  Curve(copy)->KnotAt(2)->selected = true;
  EXPECT_FALSE(copy.Equals(a));
  Curve(copy)->KnotAt(2)->selected = false;
  Curve(copy)->KnotAt(2)->position.y = std::nan("");
  Curve(a)->KnotAt(2)->position.y = std::nan("");
  EXPECT_FALSE(copy.Equals(a));  // a NaN never equals
  EXPECT_FALSE(SplineCurve::TypeCopy(nullptr, Curve(a), nullptr));
  EXPECT_FALSE(SplineCurve::TypeCopy(Curve(a), nullptr, nullptr));
  EXPECT_EQ(Curve(a)->KnotCount(), 4);
}

TEST(SplineCurve, FileForm) {
  // A fresh curve: no knots, the formula, the ranges, four Bools.
  ValueVariant fresh = ValueVariant::OfType(kCustomSplineCurve);
  const Bytes body = testutil::Body([&](HyperFile& h) { fresh.Write(&h); });
  EXPECT_EQ(testutil::Hex(body),
            "0F 00 0F 65 A4 01 00 00 00 00 00 00 00 09 "
            "0F 00 00 00 00 13 3F F0 00 00 00 00 00 00 "
            "82 00 00 00 16 00 73 00 69 00 6E 00 28 00 78 00 20 00 2A 00 20 00 70 00 69 00 29 "
            "0F 00 00 00 00 0F 00 00 00 00 "
            "13 00 00 00 00 00 00 00 00 13 3F F0 00 00 00 00 00 00 13 00 00 00 00 00 00 00 00 13 3F F0 00 00 00 00 00 00 "
            "13 00 00 00 00 00 00 00 00 13 3F F0 00 00 00 00 00 00 13 00 00 00 00 00 00 00 00 13 3F F0 00 00 00 00 00 00 "
            "15 00 15 00 15 00 15 00 02");

  ValueVariant value = ValueVariant::OfType(kCustomSplineCurve);
  Curve(value)->PresetSine(5);
  Curve(value)->KnotAt(1)->selected = true;
  Curve(value)->SetRange(0, 1, 0.1, -1, 1, 0.1);
  bool ok = false;
  ValueVariant read = testutil::ValueRoundTrip(value, 21000, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(read.Equals(value));
  read = testutil::ValueRoundTrip(value, 12605, &ok);  // files before 12606 evaluate softly
  ASSERT_TRUE(ok);
  EXPECT_TRUE(Curve(read)->SoftFlag());
  EXPECT_FALSE(Curve(testutil::ValueRoundTrip(value, 12606, &ok))->SoftFlag());
  Curve(value)->SetCurveParameter(0.5);
  EXPECT_TRUE(Curve(testutil::ValueRoundTrip(value, 21000, &ok))->SoftFlag());
}

TEST(SplineCurve, OlderLevelsRead) {
  // Levels 2 and 3 of a two-knot curve, written field by field.
  auto file = [](Int32 level) {
    return testutil::WriteScene([level](HyperFile& h) {
      h.WriteInt32(kCustomSplineCurve);
      h.WriteChunkStart(0, level);
      h.WriteInt32(2);
      h.WriteFloat(1.0);
      for (double x : {0.0, 1.0}) {
        h.WriteBool(true);
        h.WriteVector(Vector3(x, x, 0));
      }
      h.WriteInt32(0);
      h.WriteInt32(0);
      h.WriteChunkEnd();
    });
  };
  for (Int32 level : {2, 3}) {
    SCOPED_TRACE(level);
    ValueVariant read;
    ASSERT_TRUE(testutil::ReadScene(file(level), [&](HyperFile& h) { EXPECT_TRUE(read.Read(&h)); }));
    SplineCurve* c = Curve(read);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->KnotCount(), 2);
    EXPECT_EQ(c->KnotAt(1)->position, Vector3(1, 1, 0));
    EXPECT_EQ(c->KnotAt(1)->flags, level == 2 ? 0x20000 : 0);
    EXPECT_EQ(c->Formula().Length(), 0);
  }
  // A knot count far beyond the bytes of the file is refused before anything is allocated.
  const Bytes huge = testutil::WriteScene([](HyperFile& h) {
    h.WriteInt32(kCustomSplineCurve);
    h.WriteChunkStart(0, 9);
    h.WriteInt32(100000000);
    h.WriteFloat(1.0);
    h.WriteChunkEnd();
  });
  testutil::ReadScene(huge, [](HyperFile& h) {
    ValueVariant read;
    const Int64 before = test_hooks::AllocationCount();
    EXPECT_FALSE(read.Read(&h));
    EXPECT_EQ(h.GetError(), kHfErrorEnd);
    EXPECT_LT(test_hooks::AllocationCount() - before, 5);
    EXPECT_TRUE(read.IsEmpty());
  });
}
