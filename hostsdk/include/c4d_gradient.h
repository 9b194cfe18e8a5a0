// Kirvo host layer: the colour gradient (custom data type 1000481).
//
// Host decisions:
// - A gradient is a list of knots in insertion order; InsertKnot gives each knot the next index
//   (0, 1, 2, ...; indexes are never reused) and answers the knot's place in the list.
// - Interpolation codes are the ones the light tables name: cubic knot 0, cubic bias 1, smooth
//   knot 2, linear knot 3, linear 4, none 5, exponent up 6, exponent down 7, blend 8.
// - Two gradients are equal when their knots (all fields but the index) are equal, in order.
#pragma once

#include <vector>

#include "c4d_gedata.h"

enum : Int32
{
  CUSTOMDATATYPE_GRADIENT = 1000481,

  GRADIENT_INTERPOLATION_CUBICKNOT = 0,
  GRADIENT_INTERPOLATION_CUBICBIAS = 1,
  GRADIENT_INTERPOLATION_SMOOTHKNOT = 2,
  GRADIENT_INTERPOLATION_LINEARKNOT = 3,
  GRADIENT_INTERPOLATION_LINEAR = 4,
  GRADIENT_INTERPOLATION_NONE = 5,
  GRADIENT_INTERPOLATION_EXP_UP = 6,
  GRADIENT_INTERPOLATION_EXP_DOWN = 7,
  GRADIENT_INTERPOLATION_BLEND = 8,
};

struct GradientKnot
{
  Vector col{1.0, 1.0, 1.0};
  Float brightness = 1.0;
  Float pos = 0.0;
  Float bias = 0.5;
  Int32 interpolation = GRADIENT_INTERPOLATION_SMOOTHKNOT;
  Int32 index = 0;
};

class KIRVO_API Gradient : public CustomDataType
{
public:
  // nullptr when the host's allocation fails.
  static Gradient* Alloc();
  static void Free(Gradient*& gradient);

  CustomDataType* Clone() const override;
  Bool IsEqual(const CustomDataType& other) const override;

  Int32 GetKnotCount() const { return Int32(_knots.size()); }
  // A default knot for an index outside the list.
  GradientKnot GetKnot(Int32 index) const;
  // Appends the knot with the next index; answers its place in the list.
  Int32 InsertKnot(const GradientKnot& knot);
  // Replaces the knot at a place (its index stays); false outside the list.
  Bool SetKnot(Int32 index, const GradientKnot& knot);
  Bool RemoveKnot(Int32 index);
  void FlushKnots();

private:
  std::vector<GradientKnot> _knots;
  Int32 _nextIndex = 0;
};
