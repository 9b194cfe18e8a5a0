// The colour gradient: knots and their numbering, parameters, container form, copy and equality,
// evaluation, and the value's file form read back by the library's reader.
#include <gtest/gtest.h>

#include <cmath>

#include "c4d_basecontainer.h"
#include "c4d_colorgradient.h"
#include "test_util.h"

using namespace scenelib;

namespace {

// Builds a knot from its fields, defaulting to smooth interpolation, brightness 1, bias 0.5 and
// index 0; the tests below show that AddKnot replaces index 0 with a number of its own.
ColorGradientKnot Knot(Vector3 color, Float64 position, Int32 interpolation = kGradientSmoothKnot, Float64 brightness = 1.0,
                       Float64 bias = 0.5, Int32 index = 0) {
  ColorGradientKnot k;
  k.color = color;
  k.position = position;
  k.interpolation = interpolation;
  k.brightness = brightness;
  k.bias = bias;
  k.index = index;
  return k;
}

// Returns the variant's payload as a gradient if it holds a kCustomColorGradient; the tests read
// and change the gradient in place through this pointer.
ColorGradient* Gradient(ValueVariant& value) {
  return static_cast<ColorGradient*>(value.PayloadOfType(kCustomColorGradient));
}

// Appends each knot container under id 0, giving the list form that kGradientParamKnots accepts.
ValueContainer KnotList(std::initializer_list<ValueContainer> knots) {
  ValueContainer list;
  for (const ValueContainer& k : knots) list.AppendContainer(0, k);
  return list;
}

}  // namespace

TEST(ColorGradient, AddKnotNumbersAndConvertsAlpha) {
  ColorGradient g;
  // AddKnot returns the array slot of the new knot (0 here), and an unnumbered knot gets index 1.
  EXPECT_EQ(g.AddKnot(Knot(Vector3(1, 0, 0), 0.0)), 0);
  EXPECT_EQ(g.GetKnot(0).index, 1);
  // Three more unnumbered knots take the next numbers, so the knot in slot 3 has index 4.
  for (int i = 0; i < 3; ++i) g.AddKnot(Knot(Vector3(), 0.5));
  EXPECT_EQ(g.GetKnot(3).index, 4);
  ColorGradient h;
  h.AddKnot(Knot(Vector3(), 0));
  h.AddKnot(Knot(Vector3(), 0));
  // A knot passed in with index 7 is stored as 8 and lands in slot 2, after the two knots already
  // there.
  EXPECT_EQ(h.AddKnot(Knot(Vector3(), 0, 2, 1, 0.5, 7)), 2);
  EXPECT_EQ(h.GetKnot(2).index, 8);

  ColorGradient alpha;
  // With alpha mode 1 set before adding knots, each added knot is turned into an alpha knot.
  alpha.SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(1)));
  alpha.AddKnot(Knot(Vector3(0.5, 0.2, 0.1), 0.0, 2, 0.8));
  // Clearing and adding again shows that the conversion follows the mode, not the first add.
  alpha.ClearKnots();
  alpha.AddKnot(Knot(Vector3(0.5, 0.2, 0.1), 0.0, 2, 0.8));
  EXPECT_EQ(alpha.KnotCount(), 1);
  // The alpha knot's colour becomes white and its brightness drops from 0.8 to 0.4, the factor 0.5
  // taken from the colour (0.5, 0.2, 0.1).
  EXPECT_EQ(alpha.GetKnot(0).color, Vector3(1, 1, 1));
  EXPECT_DOUBLE_EQ(alpha.GetKnot(0).brightness, 0.4);
  EXPECT_EQ(alpha.GetKnot(5).index, 0);  // the default knot outside the array
}

TEST(ColorGradient, GradientParameters) {
  ColorGradient g;
  g.AddKnot(Knot(Vector3(1, 0, 0), 0.0));
  // Modes 3 and -1 are accepted but leave the alpha flag off.
  EXPECT_TRUE(g.SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(3))));
  EXPECT_TRUE(g.SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(-1))));
  EXPECT_FALSE(g.AlphaFlag());
  // An unknown parameter id is rejected.
  EXPECT_FALSE(g.SetGradientParameter(1000, ValueVariant(static_cast<Int32>(0))));
  // The ignored parameter reports success and leaves the single knot in place, as the count check
  // below confirms.
  EXPECT_TRUE(g.SetGradientParameter(kGradientParamIgnored, ValueVariant()));
  EXPECT_EQ(g.KnotCount(), 1);

  ASSERT_TRUE(g.SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(1))));
  EXPECT_TRUE(g.AlphaFlag());
  // Mode 2 clears this gradient's own alpha flag and gives it a separate alpha gradient, which has
  // the flag set; reading the mode back gives 2.
  ASSERT_TRUE(g.SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(2))));
  EXPECT_FALSE(g.AlphaFlag());
  ASSERT_NE(g.AlphaGradient(), nullptr);
  EXPECT_TRUE(g.AlphaGradient()->AlphaFlag());
  EXPECT_EQ(g.GetGradientParameter(kGradientParamAlphaMode).AsInt32(), 2);
  // Mode 0 removes the alpha gradient again.
  ASSERT_TRUE(g.SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(0))));
  EXPECT_EQ(g.AlphaGradient(), nullptr);

  // Knots from a list: absent fields read as 0; code 4 becomes 3 with bias 0.5; 6 is logarithmic.
  ValueContainer bare;
  // This entry sets only colour and position, so its bias, interpolation and index come back as 0.
  bare.SetVector(kKnotKeyColor, Vector3(0, 1, 0));
  bare.SetFloat(kKnotKeyPosition, 0.25);
  ValueContainer linear;
  linear.SetInt32(kKnotKeyInterpolation, kGradientLinear);
  // This bias of 0.9 is not kept, because the list code forces 0.5.
  linear.SetFloat(kKnotKeyBias, 0.9);
  ValueContainer exponential;
  exponential.SetInt32(kKnotKeyInterpolation, kGradientExponentUp);
  ASSERT_TRUE(g.SetGradientParameter(kGradientParamKnots, ValueVariant(KnotList({bare, linear, exponential}))));
  ASSERT_EQ(g.KnotCount(), 3);
  EXPECT_EQ(g.GetKnot(0).bias, 0.0);
  EXPECT_EQ(g.GetKnot(0).interpolation, 0);
  EXPECT_EQ(g.GetKnot(0).index, 0);  // taken as it comes
  EXPECT_EQ(g.GetKnot(1).interpolation, kGradientLinearKnot);
  EXPECT_EQ(g.GetKnot(1).bias, 0.5);
  EXPECT_TRUE(g.LogarithmicFlag());
  // A value that is not a knot list is rejected, and the three knots stay.
  EXPECT_FALSE(g.SetGradientParameter(kGradientParamKnots, ValueVariant(1.0)));
  EXPECT_EQ(g.KnotCount(), 3);
}

TEST(ColorGradient, DominantInterpolation) {
  struct Case {
    std::vector<std::pair<Int32, Float64>> knots;  // code, position
    Int32 dominant;
  };
  // Each case lists knots as (code, position) and the interpolation code KnotsToContainer should
  // report for the whole gradient: an empty gradient gives 2, and a majority of one code wins, as
  // 3 does over 0.
  const Case cases[] = {
      {{}, 2},
      {{{3, 0.1}, {3, 0.2}, {0, 0.3}}, 3},
      {{{2, 0.6}, {5, 0.2}}, 5},
      {{{0, 0.5}, {7, 0.1}}, 7},
      {{{4, 0.0}, {9, 0.0}}, 4},  // codes outside 0..7 are not counted
  };
  for (const Case& c : cases) {
    ColorGradient g;
    for (const auto& k : c.knots) g.AddKnot(Knot(Vector3(), k.second, k.first));
    ValueContainer out;
    g.KnotsToContainer(&out);
    EXPECT_EQ(out.GetInt32(kGradientParamInterpolation), c.dominant);
    ASSERT_NE(out.GetContainer(kGradientParamKnots), nullptr);
    // The knot list keeps one entry per knot, even for knots whose code is not counted.
    EXPECT_EQ(out.GetContainer(kGradientParamKnots)->Count(), static_cast<Int32>(c.knots.size()));
  }
}

TEST(ColorGradient, EqualityAndCopy) {
  ValueVariant a = ValueVariant::OfType(kCustomColorGradient);
  ValueVariant b = ValueVariant::OfType(kCustomColorGradient);
  ASSERT_NE(Gradient(a), nullptr);
  for (ValueVariant* v : {&a, &b}) {
    Gradient(*v)->AddKnot(Knot(Vector3(1, 0, 0), 0.0));
    Gradient(*v)->AddKnot(Knot(Vector3(0, 0, 1), 1.0, kGradientLinearKnot));
  }
  EXPECT_TRUE(a.Equals(b));  // two equal gradients compare equal
  EXPECT_FALSE(ValueVariant::Differs(a, b));
  // Adding a third knot and removing it again brings the two gradients back to equal.
  Gradient(b)->AddKnot(Knot(Vector3(), 0.5));
  Gradient(b)->RemoveKnot(2);
  EXPECT_TRUE(a.Equals(b));
  ColorGradientKnot k = Gradient(b)->GetKnot(1);
  k.index = 99;  // the index does not count
  Gradient(b)->RemoveKnot(1);
  // Knot 1 comes back at the end of the array with a new index and compares equal, because its
  // fields other than the index match.
  Gradient(b)->AddKnot(k);
  EXPECT_TRUE(a.Equals(b));
  k.bias = 0.4;
  // A changed bias alone makes the gradients differ.
  Gradient(b)->SetKnot(1, k);
  EXPECT_FALSE(a.Equals(b));
  Gradient(b)->SetKnot(1, Gradient(a)->GetKnot(1));
  // After knot 1 is put back, an alpha gradient on one side only is a difference, even though it
  // has no knots.
  Gradient(b)->EnsureAlphaGradient();
  EXPECT_FALSE(a.Equals(b));
  // Both alpha gradients must hold the same knots before the values compare equal again.
  Gradient(a)->EnsureAlphaGradient()->AddKnot(Knot(Vector3(), 0.3));
  EXPECT_FALSE(a.Equals(b));
  Gradient(b)->EnsureAlphaGradient()->AddKnot(Knot(Vector3(), 0.3));
  EXPECT_TRUE(a.Equals(b));

  ValueVariant copy(a);
  EXPECT_TRUE(copy.Equals(a));
  // Copying the variant gives it its own gradient and its own alpha gradient, not shared pointers.
  EXPECT_NE(Gradient(copy), Gradient(a));
  EXPECT_NE(Gradient(copy)->EnsureAlphaGradient(), Gradient(a)->EnsureAlphaGradient());
  // TypeCopy fails when either the target or the source is null, and comparing against null never
  // yields equal.
  EXPECT_FALSE(ColorGradient::TypeCopy(nullptr, Gradient(a), nullptr));
  EXPECT_FALSE(ColorGradient::TypeCopy(Gradient(a), nullptr, nullptr));
  EXPECT_NE(ColorGradient::TypeCompare(Gradient(a), nullptr), 0);

  // A copy that runs out of memory is reported, and the value is released rather than kept short.
  testutil::AllocationGuard guard;
  // Allocation failure is armed only around the copy of a, so the copy alone meets it.
  test_hooks::FailAllocationAfter(2, false);
  ValueVariant failed(a);
  test_hooks::ResetAllocationFailure();
  EXPECT_TRUE(failed.IsEmpty());
}

TEST(ColorGradient, Evaluation) {
  ColorGradient empty;
  // An empty gradient still prepares for rendering and evaluates to black.
  ASSERT_TRUE(empty.InitRender());
  EXPECT_EQ(empty.Evaluate(0.5), Vector3(0, 0, 0));

  ColorGradient one;
  one.AddKnot(Knot(Vector3(0.2, 0.4, 0.6), 0.3));
  one.InitRender();
  // A single knot gives its colour before, at and after its position.
  EXPECT_EQ(one.Evaluate(-1), Vector3(0.2, 0.4, 0.6));
  EXPECT_EQ(one.Evaluate(0.3), Vector3(0.2, 0.4, 0.6));
  EXPECT_EQ(one.Evaluate(9), Vector3(0.2, 0.4, 0.6));

  // Knots added out of order; two at 0.5: the first of them in array order wins at 0.5.
  ColorGradient g;
  g.AddKnot(Knot(Vector3(0, 0, 1), 0.8));
  g.AddKnot(Knot(Vector3(1, 0, 0), 0.2, kGradientLinearKnot));
  g.AddKnot(Knot(Vector3(0, 1, 0), 0.5, kGradientNone));
  g.AddKnot(Knot(Vector3(1, 1, 0), 0.5, kGradientNone));
  ASSERT_TRUE(g.InitRender());
  // InitRender orders a separate render copy by position; the array seen through GetKnot keeps
  // insertion order, while render slot 0 holds the knot at 0.2.
  EXPECT_EQ(g.GetKnot(0).position, 0.8);  // the knots keep their order
  EXPECT_EQ(g.RenderKnot(0)->position, 0.2);
  EXPECT_EQ(g.RenderKnot(0)->index, 1);
  EXPECT_EQ(g.Evaluate(0.5), Vector3(0, 1, 0));
  // Past the last knot, at 0.9, the last knot's colour (0, 0, 1) is held.
  EXPECT_EQ(g.Evaluate(0.9), Vector3(0, 0, 1));
  EXPECT_EQ(g.Evaluate(0.6), Vector3(1, 1, 0));  // "None" holds the left colour
  const Vector3 mid = g.Evaluate(0.35);          // linear, bias 0.5: half way
  EXPECT_DOUBLE_EQ(mid.x, 0.5);
  EXPECT_DOUBLE_EQ(mid.y, 0.5);
  // A NaN position evaluates to black.
  EXPECT_EQ(g.Evaluate(std::nan("")), Vector3(0, 0, 0));

  // Per code, from black (position 0) to white (position 1) at x = 0.25, bias 0.5.
  struct Case {
    Int32 code;
    Float64 value;
  };
  // Smoothstep at x = 0.25: (3 - 0.5) * 0.0625 = 0.15625.
  const Float64 smooth = (3 - 2 * 0.25) * 0.25 * 0.25;
  // Exponent up uses ln(x(e - 1) + 1), about 0.357 at 0.25, and exponent down 1 - ln((1 - x)(e -
  // 1) + 1), about 0.172. None, blend and cubic bias all hold black at 0.25. Catmull-Rom with
  // points 0, 0, 1, 1 gives 0.5 * (0.25 + 3 * 0.0625 - 2 * 0.015625) = 0.203125.
  const Case cases[] = {{kGradientSmoothKnot, smooth},
                        {kGradientLinearKnot, 0.25},
                        {kGradientNone, 0.0},
                        {kGradientExponentUp, std::log(0.25 * 1.7182819 + 1)},
                        {kGradientExponentDown, 1 - std::log(0.75 * 1.7182819 + 1)},
                        {kGradientBlend, 0.0},
                        {kGradientCubicBias, 0.0},
                        {kGradientCubicKnot, 0.203125}};  // Catmull-Rom, end colours repeated
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ColorGradient s;
    s.AddKnot(Knot(Vector3(0, 0, 0), 0.0, c.code));
    s.AddKnot(Knot(Vector3(1, 1, 1), 1.0, c.code));
    s.InitRender();
    EXPECT_NEAR(s.Evaluate(0.25).x, c.value, 1e-12);
  }
  // Brightness scales the evaluated colour; an alpha gradient evaluates its brightness as grey.
  ColorGradient bright;
  bright.AddKnot(Knot(Vector3(0.5, 0.5, 0.5), 0.0, kGradientNone, 4.0));
  bright.InitRender();
  // Colour 0.5 times brightness 4 gives 2 on each channel, which is also the maximum value.
  EXPECT_EQ(bright.Evaluate(0), Vector3(2, 2, 2));
  EXPECT_EQ(bright.MaximumValue(), 2.0);
  bright.ConvertToAlpha();
  bright.InitRender();
  EXPECT_EQ(bright.Evaluate(0), Vector3(2, 2, 2));
}

TEST(ColorGradient, SubParametersAndChecksum) {
  ColorGradient g;
  g.AddKnot(ColorGradientKnot());
  // The checksum of one default knot is fixed, so any change to the knot fields shows up as a
  // different value.
  EXPECT_EQ(g.Checksum(), 0x66907488u);
  ColorGradientKnot renumbered = g.GetKnot(0);
  renumbered.index = 5;
  g.RemoveKnot(0);
  g.AddKnot(renumbered);
  EXPECT_EQ(g.Checksum(), 0x66907488u);  // indexes are not part of it

  ValueVariant v;
  // A two-level sub-parameter id stores a float that reads back unchanged.
  ASSERT_TRUE(g.SetSubParameter(ParameterId(ParameterIdLevel(10000), ParameterIdLevel(1001)), ValueVariant(0.25)));
  ASSERT_TRUE(g.GetSubParameter(ParameterId(ParameterIdLevel(10000), ParameterIdLevel(1001)), &v));
  EXPECT_EQ(v.AsFloat(), 0.25);
  // Single ids count from 10000, 100 per knot: 10004 sets knot 0's interpolation to 5, which
  // changes the checksum, and 10100 would be knot 1.
  ASSERT_TRUE(g.SetSubParameter(ParameterId(10004), ValueVariant(static_cast<Int32>(5))));
  EXPECT_EQ(g.GetKnot(0).interpolation, 5);
  EXPECT_NE(g.Checksum(), 0x66907488u);
  EXPECT_FALSE(g.GetSubParameter(ParameterId(10100), &v));  // no knot 1
  EXPECT_FALSE(g.GetSubParameter(ParameterId(ColorGradient::kAlphaKnotOffset + 10002), &v));  // no alpha gradient
  g.EnsureAlphaGradient()->AddKnot(Knot(Vector3(), 0.7));
  // Adding kAlphaKnotOffset reaches the alpha gradient's knots, where 10002 reads knot 0's
  // position, 0.7.
  ASSERT_TRUE(g.GetSubParameter(ParameterId(ColorGradient::kAlphaKnotOffset + 10002), &v));
  EXPECT_EQ(v.AsFloat(), 0.7);
  // Id 0 reads the whole gradient, and writing it to a new gradient gives an equal one, alpha
  // gradient included.
  ASSERT_TRUE(g.GetSubParameter(ParameterId(0), &v));
  ColorGradient whole;
  ASSERT_TRUE(whole.SetSubParameter(ParameterId(0), v));
  EXPECT_TRUE(whole.Equals(g));
}

TEST(ColorGradient, UnnumberedKnotsReadBackNumberedApart) {
  // Knots stored without an index (0) are numbered on reading, each above every number already
  // in the list, so no two knots share one.
  ValueContainer unnumbered;
  ValueContainer four;
  four.SetInt32(kKnotKeyIndex, 4);
  ValueVariant value = ValueVariant::OfType(kCustomColorGradient);
  ASSERT_TRUE(Gradient(value)->SetGradientParameter(kGradientParamKnots,
                                                    ValueVariant(KnotList({unnumbered, four, unnumbered}))));
  // Mode 2 creates the alpha gradient, whose unnumbered knots are numbered on their own.
  Gradient(value)->SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(2)));
  ASSERT_TRUE(Gradient(value)->AlphaGradient()->SetGradientParameter(kGradientParamKnots,
                                                                     ValueVariant(KnotList({unnumbered, unnumbered}))));
  bool ok = false;
  // The value is written and read back at file version 21000, and ok reports whether that worked.
  // The main list 0, 4, 0 comes back as 5, 4, 6: the first unnumbered knot is numbered above the 4
  // that comes after it. The alpha list 0, 0 comes back as 1, 2.
  ValueVariant read = testutil::ValueRoundTrip(value, 21000, &ok);
  ASSERT_TRUE(ok);
  ColorGradient* g = Gradient(read);
  ASSERT_EQ(g->KnotCount(), 3);
  EXPECT_EQ(g->GetKnot(0).index, 5);
  EXPECT_EQ(g->GetKnot(1).index, 4);
  EXPECT_EQ(g->GetKnot(2).index, 6);
  ASSERT_NE(g->AlphaGradient(), nullptr);
  ASSERT_EQ(g->AlphaGradient()->KnotCount(), 2);
  EXPECT_EQ(g->AlphaGradient()->GetKnot(0).index, 1);
  EXPECT_EQ(g->AlphaGradient()->GetKnot(1).index, 2);
}

TEST(ColorGradient, FileFormReadBack) {
  ValueVariant value = ValueVariant::OfType(kCustomColorGradient);
  ColorGradient* g = Gradient(value);
  g->AddKnot(Knot(Vector3(1, 0.5, 0), 0.1, kGradientCubicKnot, 0.9, 0.3));
  // An exponent-down knot sets the logarithmic flag when the file is read, and a file at 21000
  // does not set the legacy flag.
  g->AddKnot(Knot(Vector3(0, 0, 1), 0.9, kGradientExponentDown));
  bool ok = false;
  ValueVariant read = testutil::ValueRoundTrip(value, 21000, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(read.Equals(value));
  EXPECT_TRUE(Gradient(read)->LogarithmicFlag());
  EXPECT_FALSE(Gradient(read)->LegacyFlag());

  // The alpha flag and the alpha gradient travel with the value.
  g->SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(1)));
  read = testutil::ValueRoundTrip(value, 21000, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(Gradient(read)->AlphaFlag());
  g->SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(2)));
  // The alpha gradient has its own mode set to 0, so its knot keeps the colour (0.5, 0, 0) it is
  // given.
  g->AlphaGradient()->SetGradientParameter(kGradientParamAlphaMode, ValueVariant(static_cast<Int32>(0)));
  g->AlphaGradient()->AddKnot(Knot(Vector3(0.5, 0, 0), 0.4));
  read = testutil::ValueRoundTrip(value, 21000, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(read.Equals(value));

  // Files of version 11004 and older carry an alpha knot's value in its colour.
  read = testutil::ValueRoundTrip(value, 11004, &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(Gradient(read)->AlphaGradient(), nullptr);
  EXPECT_EQ(Gradient(read)->AlphaGradient()->GetKnot(0).color, Vector3(1, 1, 1));
  // At 11004 that colour comes back as white with brightness 0.5, and the gradient is marked
  // legacy.
  EXPECT_EQ(Gradient(read)->AlphaGradient()->GetKnot(0).brightness, 0.5);
  EXPECT_TRUE(Gradient(read)->LegacyFlag());
  // From 11005 the alpha knot's colour is kept as written.
  read = testutil::ValueRoundTrip(value, 11005, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Gradient(read)->AlphaGradient()->GetKnot(0).color, Vector3(0.5, 0, 0));
}
