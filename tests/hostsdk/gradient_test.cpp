// The host's colour gradient custom data and the tree dump of a light's parameters.
#include <gtest/gtest.h>

#include "c4d.h"
#include "kirvo_host.h"

namespace h = kirvo::host;

namespace {

// Resets the host before and after each test so no state crosses between tests.
class HostGradient : public ::testing::Test
{
protected:
  void SetUp() override { h::Reset(); }
  void TearDown() override { h::Reset(); }
};

// Leaves the knot's index as constructed; the gradient assigns the index that the tests read back.
GradientKnot Knot(Float pos, Vector col, Int32 interpolation)
{
  GradientKnot k;
  k.pos = pos;
  k.col = col;
  k.interpolation = interpolation;
  return k;
}

}  // namespace

TEST_F(HostGradient, KnotsKeepTheirOrderAndIndexes)
{
  Gradient* g = Gradient::Alloc();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->InsertKnot(Knot(0.0, Vector(1, 0, 0), GRADIENT_INTERPOLATION_SMOOTHKNOT)), 0);
  EXPECT_EQ(g->InsertKnot(Knot(1.0, Vector(0, 0, 1), GRADIENT_INTERPOLATION_LINEAR)), 1);
  // With one knot left, the insert answers list position 1 even though 0.5 lies before 1.0: knots
  // keep their insertion order, and their indexes run 1 and 2.
  EXPECT_TRUE(g->RemoveKnot(0));
  EXPECT_EQ(g->InsertKnot(Knot(0.5, Vector(0, 1, 0), GRADIENT_INTERPOLATION_NONE)), 1);
  ASSERT_EQ(g->GetKnotCount(), 2);
  EXPECT_EQ(g->GetKnot(0).index, 1);
  EXPECT_EQ(g->GetKnot(1).index, 2);  // indexes are never reused
  EXPECT_EQ(g->GetKnot(1).col, Vector(0, 1, 0));
  EXPECT_TRUE(g->SetKnot(1, Knot(0.25, Vector(1, 1, 1), GRADIENT_INTERPOLATION_BLEND)));
  EXPECT_EQ(g->GetKnot(1).index, 2);
  EXPECT_EQ(g->GetKnot(1).pos, 0.25);
  // Position 2 is past the end of two knots and -1 is negative, so both calls answer false;
  // position 7 reads as a default knot.
  EXPECT_FALSE(g->SetKnot(2, GradientKnot()));
  EXPECT_FALSE(g->RemoveKnot(-1));
  EXPECT_EQ(g->GetKnot(7).pos, GradientKnot().pos);

  // Carried in a value: copied, and equal by knots.
  GeData value(CUSTOMDATATYPE_GRADIENT, *g);
  GeData copy = value;
  EXPECT_EQ(copy, value);
  const Gradient* held = static_cast<const Gradient*>(copy.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetKnotCount(), 2);
  // Flushing the original leaves the value's gradient with its two knots, so the two gradients now
  // differ.
  g->FlushKnots();
  EXPECT_EQ(g->GetKnotCount(), 0);
  EXPECT_FALSE(g->IsEqual(*held));
  Gradient::Free(g);
  EXPECT_EQ(g, nullptr);

  // After h::FailAllocations(0) the test expects Alloc to answer nullptr.
  h::FailAllocations(0);
  EXPECT_EQ(Gradient::Alloc(), nullptr);
}

TEST_F(HostGradient, TheDumpListsALightsParameters)
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* light = BaseObject::Alloc(Olight);
  light->SetName("Lamp");
  Gradient* g = Gradient::Alloc();
  g->InsertKnot(Knot(0.5, Vector(1, 0.5, 0), GRADIENT_INTERPOLATION_SMOOTHKNOT));
  light->SetParameter(DescID(90001), GeData(0.8));
  light->SetParameter(DescID(90000), GeData(Vector(1, 0.9, 0.75)));
  light->SetParameter(DescID(90036), GeData(Filename("/tex/lamp.ies")));
  light->SetParameter(DescID(100025), GeData(CUSTOMDATATYPE_GRADIENT, *g));
  // The dump below still prints this knot, so the parameter keeps a gradient of its own.
  Gradient::Free(g);
  doc->InsertObject(light, nullptr);
  BaseObject* holder = BaseObject::Alloc(Onull);
  doc->InsertObject(holder, nullptr);
  // Moves the light from the top level to under the holder, which went in first, so the Null leads
  // the dump and the light is indented beneath it.
  light->InsertUnder(holder);
  // 90002 and 90042 at 0 come with a new light and print ahead of the four parameters set above,
  // which follow in their order of setting.
  EXPECT_EQ(h::DumpDocument(doc), (std::vector<std::string>{
                                       "Null \"Null\"",
                                       "  Light \"Lamp\" [position: (0.000, 0.000, 0.000)]",
                                       "    = 90002 0",
                                       "    = 90042 0",
                                       "    = 90001 0.8",
                                       "    = 90000 (1, 0.9, 0.75)",
                                       "    = 90036 file \"/tex/lamp.ies\"",
                                       "    = 100025 gradient [0.5 (1, 0.5, 0) 1 0.5 2]",
                                   }));
  BaseDocument::Free(doc);
}
