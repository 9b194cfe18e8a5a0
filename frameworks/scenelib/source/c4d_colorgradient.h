// The colour gradient, custom data type 1000481: colour knots with brightness, bias and
// interpolation, optionally paired with a second gradient that carries alpha.
//
// A gradient is held by a ValueVariant whose tag is 1000481; the variant reaches the type through
// its handlers (CustomDataType), completed in the table on its first use. Users build one with
// ColorGradient::Allocate, AddKnot, SetGradientParameter and EnsureAlphaGradient and store it in a
// container, which keeps its own copy.
#pragma once

#include "c4d_customtype.h"
#include "c4d_gedata.h"
#include "c4d_knotarray.h"
#include "c4d_parameterid.h"

namespace scenelib {

class HyperFile;
class ValueContainer;

// Interpolation codes of a knot (the segment from this knot to the next).
enum GradientInterpolation : Int32 {
  kGradientCubicKnot = 0,
  kGradientCubicBias = 1,   // older form, read as 3
  kGradientSmoothKnot = 2,
  kGradientLinearKnot = 3,
  kGradientLinear = 4,      // older form, read as 3 with bias 0.5
  kGradientNone = 5,
  kGradientExponentUp = 6,
  kGradientExponentDown = 7,
  kGradientBlend = 8,
};

// Parameter ids of SetGradientParameter and GetGradientParameter, and the keys of the knot
// container (KnotsToContainer).
enum GradientParameter : Int32 {
  kGradientParamInterpolation = 1000,  // the dominant interpolation (container form only)
  kGradientParamKnots = 1001,          // the knot list container
  kGradientParamAlphaMode = 1002,      // 0 colour, 1 the gradient is an alpha gradient, 2 with an alpha gradient
  kGradientParamIgnored = 1003,
};
enum GradientKnotKey : Int32 {
  kKnotKeyColor = 1000,
  kKnotKeyBrightness = 1001,
  kKnotKeyPosition = 1002,
  kKnotKeyBias = 1003,
  kKnotKeyIndex = 1004,
  kKnotKeyInterpolation = 1005,
};

struct ColorGradientKnot {
  Vector3 color{1.0, 1.0, 1.0};
  Float64 brightness = 1.0;
  Float64 position = 0.0;  // 0 to 1 by convention, never clamped
  Float64 bias = 0.5;      // where between this knot and the next the blend is half way
  Int32 index = 0;         // identity, from 1 upwards; 0 = not numbered yet
  Int32 interpolation = kGradientSmoothKnot;
};

class ColorGradient : public CustomDataType<ColorGradient> {
 public:
  static constexpr Int32 kTypeId = kCustomColorGradient;
  static constexpr Int32 kAlphaKnotOffset = 1000000000;  // sub-parameter ids of the alpha gradient's knots

  ColorGradient() = default;
  ~ColorGradient();
  ColorGradient(const ColorGradient&) = delete;
  ColorGradient& operator=(const ColorGradient&) = delete;

  // A new gradient with the initial values; null when memory runs out.
  static ColorGradient* Allocate();
  static void Free(ColorGradient*& gradient);

  // Appends a copy of the knot and numbers it (the largest of 1 and every knot's index + 1).
  // With the alpha flag set the colour becomes white and the brightness the HSV value of the
  // given colour times the given brightness. Answers the knot's position in the array, -1 when
  // the array cannot grow (nothing is appended then).
  Int32 AddKnot(const ColorGradientKnot& knot);
  // 1002 alpha mode (0, 1, 2; other values ignored), 1001 a knot list container, 1003 ignored;
  // false for other ids, for a knot value that is not a container, and when memory runs out.
  Bool SetGradientParameter(Int32 id, const ValueVariant& value);
  // 1002 the alpha mode, 1001 a copy of the knot list, 1003 Int32 0; otherwise an empty value.
  ValueVariant GetGradientParameter(Int32 id) const;
  // Clears this gradient's alpha flag and answers its alpha gradient, made on demand (empty,
  // alpha flag false); null when memory runs out.
  ColorGradient* EnsureAlphaGradient();
  // Null when this gradient is itself an alpha gradient, else the alpha gradient (may be null).
  ColorGradient* AlphaGradient() const { return alphaFlag_ ? nullptr : alpha_; }

  // Knot list (key 1001, knot containers under key 0 in array order) and dominant interpolation
  // (key 1000) into `out`, whose id becomes -1.
  void KnotsToContainer(ValueContainer* out) const;
  // Appends the knots of the list under 1001 of `container`; the default interpolation is the
  // Int32 under 1000. Codes 1 and 4 become 3 (4 with bias 0.5); `logarithmic` reports codes 6
  // and 7 (left untouched when there is no list). False when a knot cannot be appended.
  static Bool ContainerToKnots(const ValueContainer& container, ColorGradient* gradient, Bool* logarithmic);
  // Numbers the unnumbered knot containers of the list under 1001; with convert and legacy both
  // set, an old alpha knot's colour moves into its brightness (red component).
  static void PrepareKnotContainer(ValueContainer* container, Bool convert, Bool legacy);
  // The code used by most knots; among equally used codes the one whose leftmost knot lies
  // further left, then the lower code; 2 for a gradient without knots.
  Int32 DominantInterpolation() const;

  Int32 KnotCount() const { return static_cast<Int32>(knots_.Count()); }
  void ClearKnots() { knots_.SetCountZero(); }
  // A copy of knot i (white with the alpha flag set); the default knot outside the array.
  ColorGradientKnot GetKnot(Int32 i) const;
  // Overwrites colour, brightness, position, bias and interpolation of knot i (index kept).
  Bool SetKnot(Int32 i, const ColorGradientKnot& knot);
  // Removes knot i; true also when i is outside the array.
  Bool RemoveKnot(Int32 i);
  // Positions times 0.49999, then a copy of every knot at position + 0.5.
  Bool DoubleKnots();
  void ConvertToAlpha();

  Bool AlphaFlag() const { return alphaFlag_; }
  Bool LegacyFlag() const { return legacyFlag_; }
  Bool LogarithmicFlag() const { return logarithmicFlag_; }
  Float64 MaximumValue() const { return maximumValue_; }

  // Prepares evaluation: render knots (colour times brightness, brightness 1, index = array
  // position) sorted by position, and the maximum colour component (at least 1). The knots
  // themselves keep their order. False when memory runs out.
  Bool InitRender();
  Int32 RenderKnotCount() const { return static_cast<Int32>(renderKnots_.Count()); }
  const ColorGradientKnot* RenderKnot(Int32 i) const { return renderKnots_.At(i); }
  // The colour at x on the render knots of the last InitRender.
  Vector3 Evaluate(Float64 x) const;

  // CRC-32 over the alpha flag, the knots (without their indexes) and the alpha gradient's.
  UInt32 Checksum() const;

  // One knot field by id 10000 + 100 x knot + field (0 colour, with a second level 1000 to 1002
  // for one component; 1 brightness, 2 position, 3 bias, 4 interpolation); ids above 1000000000
  // address the alpha gradient's knots; a first level of 0 is the whole gradient.
  Bool GetSubParameter(const ParameterId& id, ValueVariant* out) const;
  Bool SetSubParameter(const ParameterId& id, const ValueVariant& value);

  // This gradient becomes a copy of the source (its alpha gradient included); false when memory
  // runs out.
  Bool CopyFrom(const ColorGradient& source, AliasTranslation* translation = nullptr);
  // Equal when the knots (every field but the index), the alpha flags and the alpha gradients
  // (both absent, or both present and equal) are equal.
  Bool Equals(const ColorGradient& other) const;

  // Writing and reading of the value (the other handlers come from CustomDataType).
  static Bool TypeWrite(const void* object, HyperFile* file);
  static Bool TypeRead(void* object, HyperFile* file, Int32 level);

 private:
  ColorGradientKnot* AppendDefaultKnot();
  bool CopyKnotsFrom(const ColorGradient& source);

  ColorGradient* alpha_ = nullptr;  // owned
  KnotArray<ColorGradientKnot> knots_;
  KnotArray<ColorGradientKnot> renderKnots_;
  Bool alphaFlag_ = false;
  Float64 maximumValue_ = 1.0;
  Bool legacyFlag_ = false;
  Bool logarithmicFlag_ = false;
};


}  // namespace scenelib
