/*
 * Stores a colour gradient as an array of knots, with an optional second gradient for alpha, and
 * converts it to and from container form, file data and sub-parameters. In alpha mode each knot's
 * colour is folded into its brightness as HSV value times brightness, and the colour becomes
 * white. InitRender copies the knots into a separate render array with brightness multiplied into
 * the colour, sorted by position. Evaluate then searches that array and blends the two knots
 * around x using the left knot's interpolation and bias. Checksum hashes both gradients, and
 * TypeWrite and TypeRead move the container form through a HyperFile, with the fields read
 * depending on the chunk level.
 */
#include "c4d_colorgradient.h"

#include <cmath>
#include <cstring>

#include "c4d_basecontainer.h"
#include "c4d_customdata.h"
#include "c4d_hyperfile.h"

namespace scenelib {

namespace {

// A value-initialised knot, used to fill new slots, as the result of an out-of-range GetKnot and
// as the fill when the render array is resized.
const ColorGradientKnot kDefaultKnot{};

// Only the value component (z) of the HSV conversion is used. This is how a colour's strength
// enters the alpha brightness.
Float64 HsvValue(const Vector3& rgb) {
  Vector3 hsv;
  RgbToHsv(&hsv, rgb);
  return hsv.z;
}

// (v - a) / (e - a) clamped to 0..1; a step at a when a equals e.
Float64 BiasRatio(Float64 a, Float64 e, Float64 v) {
  // Example: with a = e = 0.3, v = 0.2 gives 0 and v = 0.3 gives 1. With a = 0 and e = 0.5, v =
  // 0.25 gives 0.5.
  if (a == e) return a > v ? 0.0 : 1.0;
  const Float64 r = (v - a) / (e - a);
  return r < 0.0 ? 0.0 : (r > 1.0 ? 1.0 : r);
}

// Uniform Catmull-Rom segment from p1 to p2. t = 0 gives p1, and t = 1 also gives p2, because a +
// b + c reduces to p2 - p1. p0 and p3 only shape the tangents.
Float64 CatmullRom(Float64 p0, Float64 p1, Float64 p2, Float64 p3, Float64 t) {
  const Float64 a = -0.5 * p0 + 1.5 * p1 - 1.5 * p2 + 0.5 * p3;
  const Float64 b = p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3;
  const Float64 c = -0.5 * p0 + 0.5 * p2;
  return ((a * t + b) * t + c) * t + p1;
}

Float64 Component(const Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void SetComponent(Vector3* v, int i, Float64 f) { (i == 0 ? v->x : (i == 1 ? v->y : v->z)) = f; }

// index is not compared, so two knots that differ only in their number count as equal.
bool KnotsEqual(const ColorGradientKnot& a, const ColorGradientKnot& b) {
  return a.color == b.color && a.brightness == b.brightness && a.position == b.position && a.bias == b.bias &&
         a.interpolation == b.interpolation;
}

// Reflected CRC-32 (the zlib polynomial), fed in pieces.
class Crc32 {
 public:
  void Bytes(const void* data, size_t n) {
    const UInt8* p = static_cast<const UInt8*>(data);
    for (size_t i = 0; i < n; ++i) {
      value_ ^= p[i];
      // 0u - (value_ & 1u) is all ones when the low bit is set, so the polynomial is XORed in only
      // then, one bit at a time and without a table.
      for (int k = 0; k < 8; ++k) value_ = (value_ >> 1) ^ (0xEDB88320u & (0u - (value_ & 1u)));
    }
  }
  void Le32(UInt32 v) {
    // Bytes are fed in little-endian order whatever the host, so the checksum does not depend on
    // the machine's byte order.
    const UInt8 b[4] = {UInt8(v), UInt8(v >> 8), UInt8(v >> 16), UInt8(v >> 24)};
    Bytes(b, 4);
  }
  void Le64(UInt64 v) {
    Le32(static_cast<UInt32>(v));
    Le32(static_cast<UInt32>(v >> 32));
  }
  void Double(Float64 d) {
    UInt64 bits;
    // The bit pattern is hashed, so 0.0 and -0.0 give different checksums.
    std::memcpy(&bits, &d, sizeof bits);
    Le64(bits);
  }
  UInt32 Final() const { return ~value_; }

 private:
  UInt32 value_ = 0xFFFFFFFFu;
};

// Hashes the alpha flag, the knot count as 64 bits, and then each knot's fields as GetKnot returns
// them. In alpha mode the colour hashed is therefore white whatever is stored. Knot numbers are
// not hashed.
void ChecksumOf(const ColorGradient& g, Crc32* crc) {
  crc->Le32(g.AlphaFlag() ? 1u : 0u);
  crc->Le64(static_cast<UInt64>(g.KnotCount()));
  for (Int32 i = 0; i < g.KnotCount(); ++i) {
    const ColorGradientKnot k = g.GetKnot(i);
    crc->Double(k.color.x);
    crc->Double(k.color.y);
    crc->Double(k.color.z);
    crc->Double(k.brightness);
    crc->Double(k.position);
    crc->Double(k.bias);
    crc->Le32(static_cast<UInt32>(k.interpolation));
  }
}

// Splits a sub-parameter id into the gradient it addresses, the knot and the field.
bool SplitKnotId(Int32 id, Int32* knot, Int32* field, bool* alpha) {
  *alpha = id > ColorGradient::kAlphaKnotOffset;
  // Ids above kAlphaKnotOffset address the alpha gradient, and the offset is removed before
  // decoding.
  if (*alpha) id -= ColorGradient::kAlphaKnotOffset;
  if (id < 10000) return false;
  *knot = (id - 10000) / 100;
  *field = (id - 10000) % 100;
  // Fields 0 to 4 are colour, brightness, position, bias and interpolation. Higher fields are
  // refused.
  return *field <= 4;
}

}  // namespace

// --- lifetime ------------------------------------------------------------------------------------

ColorGradient::~ColorGradient() { Free(alpha_); }

ColorGradient* ColorGradient::Allocate() { return NewObject<ColorGradient>(); }

void ColorGradient::Free(ColorGradient*& gradient) { DeleteObject(gradient); }

ColorGradientKnot* ColorGradient::AppendDefaultKnot() { return knots_.Append(kDefaultKnot); }

// --- knots -----------------------------------------------------------------------------------------

Int32 ColorGradient::AddKnot(const ColorGradientKnot& knot) {
  const ColorGradientKnot given = knot;  // the knot may live in this gradient
  ColorGradientKnot* k = AppendDefaultKnot();
  if (k == nullptr) return -1;
  *k = given;
  // Example: colour (0.5, 0.5, 0.5) at brightness 0.8 is stored as white at 0.4.
  if (alphaFlag_) {
    k->color = Vector3(1.0, 1.0, 1.0);
    k->brightness = HsvValue(given.color) * given.brightness;
  }
  // The new knot gets a number one above the largest in the array, and at least 1. The scan
  // includes the new knot, which still carries given.index. A number equal to INT32_MAX is passed
  // over so that next cannot overflow.
  Int32 next = 1;
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    const Int32 index = knots_[i].index;
    if (index < INT32_MAX && index + 1 > next) next = index + 1;
  }
  k->index = next;
  // Returns the knot's position in the array, not its number.
  return static_cast<Int32>(knots_.Count() - 1);
}

ColorGradientKnot ColorGradient::GetKnot(Int32 i) const {
  const ColorGradientKnot* k = knots_.At(i);
  // Out-of-range access returns the default knot instead of failing.
  if (k == nullptr) return kDefaultKnot;
  ColorGradientKnot copy = *k;
  if (alphaFlag_) copy.color = Vector3(1.0, 1.0, 1.0);
  return copy;
}

// The stored number is kept. Only the five visible fields are replaced, with the same alpha
// folding as AddKnot.
Bool ColorGradient::SetKnot(Int32 i, const ColorGradientKnot& knot) {
  ColorGradientKnot* k = knots_.At(i);
  if (k == nullptr) return false;
  const ColorGradientKnot given = knot;
  k->color = given.color;
  k->brightness = given.brightness;
  k->position = given.position;
  k->bias = given.bias;
  k->interpolation = given.interpolation;
  if (alphaFlag_) {
    k->color = Vector3(1.0, 1.0, 1.0);
    k->brightness = HsvValue(given.color) * given.brightness;
  }
  return true;
}

Bool ColorGradient::RemoveKnot(Int32 i) {
  // Reports success whatever RemoveAt did with i.
  knots_.RemoveAt(i);
  return true;
}

Bool ColorGradient::DoubleKnots() {
  KnotArray<ColorGradientKnot> copy;
  if (!copy.CopyExact(knots_)) return false;
  if (!knots_.Resize(knots_.Count() * 2, 0, nullptr)) return false;
  const Int64 n = copy.Count();
  for (Int64 i = 0; i < n; ++i) {
    knots_[i].position = copy[i].position * 0.49999;
    knots_[n + i] = knots_[i];
    knots_[n + i].position += 0.5;
  }
  return true;
}

void ColorGradient::ConvertToAlpha() {
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    ColorGradientKnot& k = knots_[i];
    // White has HSV value 1, so converting an already converted gradient leaves its brightness
    // unchanged.
    k.brightness = HsvValue(k.color) * k.brightness;
    k.color = Vector3(1.0, 1.0, 1.0);
  }
  alphaFlag_ = true;
}

ColorGradient* ColorGradient::EnsureAlphaGradient() {
  // The own alpha flag is cleared because mode 2 uses the separate gradient instead. The separate
  // gradient is allocated only if missing, and a null result means allocation failed.
  alphaFlag_ = false;
  if (alpha_ == nullptr) alpha_ = Allocate();
  return alpha_;
}

// --- parameters ----------------------------------------------------------------------------------

Bool ColorGradient::SetGradientParameter(Int32 id, const ValueVariant& value) {
  switch (id) {
    case kGradientParamAlphaMode: {
      const Int32 mode = value.AsInt32();
      // Modes match what GetGradientParameter reports: 0 means no alpha, 1 the alpha flag, 2 a
      // separate alpha gradient. Modes outside 0 to 2 are ignored but still reported as handled.
      if (mode < 0 || mode > 2) return true;
      if (mode != 2) {
        // Leaving mode 2 releases the alpha gradient.
        Free(alpha_);
        alphaFlag_ = mode == 1;
        return true;
      }
      ColorGradient* alpha = EnsureAlphaGradient();
      if (alpha == nullptr) return false;
      alpha->alphaFlag_ = true;
      return true;
    }
    case kGradientParamKnots: {
      const ValueContainer* list = value.AsContainer();
      if (list == nullptr) return false;
      ValueContainer holder;
      // The list is wrapped under kGradientParamKnots because ContainerToKnots reads it from that
      // key. No interpolation entry is added, so knots without their own take 0.
      if (holder.SetContainer(kGradientParamKnots, *list) == nullptr) return false;
      // Existing knots are dropped first, because ContainerToKnots only appends.
      knots_.SetCountZero();
      Bool logarithmic = false;
      if (!ContainerToKnots(holder, this, &logarithmic)) return false;
      // This can only raise the logarithmic flag. A list without exponent knots leaves the flag as
      // it was.
      if (logarithmic) logarithmicFlag_ = true;
      return true;
    }
    case kGradientParamIgnored: return true;
    default: return false;
  }
}

ValueVariant ColorGradient::GetGradientParameter(Int32 id) const {
  switch (id) {
    case kGradientParamAlphaMode: return ValueVariant(static_cast<Int32>(alpha_ != nullptr ? 2 : (alphaFlag_ ? 1 : 0)));
    case kGradientParamKnots: {
      ValueContainer out;
      KnotsToContainer(&out);
      const ValueContainer* list = out.GetContainer(kGradientParamKnots);
      return list != nullptr ? ValueVariant(*list) : ValueVariant();
    }
    case kGradientParamIgnored: return ValueVariant(static_cast<Int32>(0));
    default: return ValueVariant();
  }
}

// --- container form ------------------------------------------------------------------------------

Int32 ColorGradient::DominantInterpolation() const {
  // Picks the interpolation code used by the most knots. A tie goes to the code whose leftmost
  // knot lies further left, and codes outside 0 to 7 are not counted. Example: one knot with code
  // 1 at 0.2 and one with code 3 at 0.1 gives 3. With no counted knots the result is 2.
  Int64 counts[8] = {};
  Float64 leftmost[8] = {2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0};
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    const ColorGradientKnot& k = knots_[i];
    if (k.interpolation < 0 || k.interpolation > 7) continue;
    ++counts[k.interpolation];
    if (k.position < leftmost[k.interpolation]) leftmost[k.interpolation] = k.position;
  }
  Int32 best = counts[0] > 0 ? 0 : 2;
  Int64 bestCount = counts[0] > 0 ? counts[0] : 0;
  Float64 bestLeft = counts[0] > 0 ? leftmost[0] : 2.0;
  for (Int32 code = 1; code <= 7; ++code) {
    if (counts[code] > bestCount || (counts[code] != 0 && counts[code] == bestCount && leftmost[code] < bestLeft)) {
      best = code;
      bestCount = counts[code];
      bestLeft = leftmost[code];
    }
  }
  return best;
}

void ColorGradient::KnotsToContainer(ValueContainer* out) const {
  if (out == nullptr) return;
  // The whole list is built before out is touched, so out is replaced only at the end. Each knot
  // is appended under key 0, so the order of the list, not its keys, carries the knot order.
  ValueContainer list;
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    const ColorGradientKnot& k = knots_[i];
    ValueContainer knot;
    knot.SetVector(kKnotKeyColor, alphaFlag_ ? Vector3(1.0, 1.0, 1.0) : k.color);
    knot.SetFloat(kKnotKeyBrightness, k.brightness);
    knot.SetFloat(kKnotKeyPosition, k.position);
    knot.SetFloat(kKnotKeyBias, k.bias);
    knot.SetInt32(kKnotKeyIndex, k.index);
    knot.SetInt32(kKnotKeyInterpolation, k.interpolation);
    list.AppendContainer(0, knot);
  }
  out->RemoveAll();
  out->SetId(-1);
  out->SetContainer(kGradientParamKnots, list);
  out->SetInt32(kGradientParamInterpolation, DominantInterpolation());
}

// Appends to gradient without clearing it. A missing list counts as success with nothing added,
// and entries that are not containers are skipped.
Bool ColorGradient::ContainerToKnots(const ValueContainer& container, ColorGradient* gradient, Bool* logarithmic) {
  if (gradient == nullptr) return false;
  const ValueContainer* list = container.GetContainer(kGradientParamKnots);
  if (list == nullptr) return true;
  // Knots without their own interpolation take the list's value, or 0 if the list has none.
  const Int32 defaultInterpolation = container.GetInt32(kGradientParamInterpolation, 0);
  Bool log = false;
  ValueContainerIterator it(list);
  const ValueVariant* entry = nullptr;
  while (it.Next(nullptr, &entry)) {
    const ValueContainer* k = entry->AsContainer();
    if (k == nullptr) continue;
    ColorGradientKnot knot;
    knot.color = k->GetVector(kKnotKeyColor, Vector3(0, 0, 0));
    knot.brightness = k->GetFloat(kKnotKeyBrightness, 0.0);
    knot.position = k->GetFloat(kKnotKeyPosition, 0.0);
    knot.bias = k->GetFloat(kKnotKeyBias, 0.0);
    knot.index = k->GetInt32(kKnotKeyIndex, 0);
    knot.interpolation = k->GetInt32(kKnotKeyInterpolation, defaultInterpolation);
    // Two codes are rewritten on load. Cubic-bias becomes linear-knot and keeps its bias; plain
    // linear becomes linear-knot with bias 0.5.
    if (knot.interpolation == kGradientCubicBias) knot.interpolation = kGradientLinearKnot;
    if (knot.interpolation == kGradientLinear) {
      knot.interpolation = kGradientLinearKnot;
      knot.bias = 0.5;
    }
    // Either exponent code marks the result as logarithmic through *logarithmic.
    if (knot.interpolation == kGradientExponentUp || knot.interpolation == kGradientExponentDown) log = true;
    ColorGradientKnot* stored = gradient->AppendDefaultKnot();
    if (stored == nullptr) {  // a lost knot is a failure, not only the first one
      if (logarithmic != nullptr) *logarithmic = log;
      return false;
    }
    if (gradient->alphaFlag_) {
      knot.brightness = HsvValue(knot.color) * knot.brightness;
      knot.color = Vector3(1.0, 1.0, 1.0);
    }
    *stored = knot;
  }
  if (logarithmic != nullptr) *logarithmic = log;
  return true;
}

void ColorGradient::PrepareKnotContainer(ValueContainer* container, Bool convert, Bool legacy) {
  if (container == nullptr) return;
  ValueContainer* list = container->GetContainer(kGradientParamKnots);
  if (list == nullptr) return;
  // The first pass finds the largest number and the second numbers every knot still at 0. Example:
  // numbers {3, 0, 0} become {3, 4, 5}.
  Int32 largest = 0;
  ValueContainerIterator scan(list);
  const ValueVariant* entry = nullptr;
  while (scan.Next(nullptr, &entry)) {
    if (const ValueContainer* k = entry->AsContainer()) {
      const Int32 index = k->GetInt32(kKnotKeyIndex, 0);
      if (index > largest) largest = index;
    }
  }
  // Each unnumbered knot takes the next number above all those of the list, the ones given here
  // included, so that no two knots share one.
  ValueContainerIterator it(list);
  while (it.Next(nullptr, &entry)) {
    ValueContainer* k = entry->AsContainer();
    if (k == nullptr) continue;
    if (k->GetInt32(kKnotKeyIndex, 0) == 0) {
      // The increment stops at INT32_MAX instead of overflowing.
      const Int32 next = largest < INT32_MAX ? largest + 1 : largest;
      k->SetInt32(kKnotKeyIndex, next < 1 ? 1 : next);
      if (next > largest) largest = next;
    }
    // TypeRead sets both flags only for alpha knots from files at version 11004 or older. The red
    // channel then scales the brightness and the colour becomes white: red 0.6 at brightness 0.5
    // gives white at 0.3.
    if (convert && legacy) {
      const Vector3 color = k->GetVector(kKnotKeyColor, Vector3(0, 0, 0));
      k->SetFloat(kKnotKeyBrightness, k->GetFloat(kKnotKeyBrightness, 0.0) * color.x);
      k->SetVector(kKnotKeyColor, Vector3(1.0, 1.0, 1.0));
    }
  }
}

// --- copy and compare ----------------------------------------------------------------------------

bool ColorGradient::CopyKnotsFrom(const ColorGradient& source) {
  // Both arrays are copied first. The flags are copied even when an array copy failed, and the
  // caller learns of the failure from the result.
  const bool ok = knots_.CopyExact(source.knots_) && renderKnots_.CopyExact(source.renderKnots_);
  alphaFlag_ = source.alphaFlag_;
  maximumValue_ = source.maximumValue_;
  legacyFlag_ = source.legacyFlag_;
  logarithmicFlag_ = source.logarithmicFlag_;
  return ok;
}

// False when memory ran out: the copy then lacks knots or its alpha gradient, and a value that
// holds it is released rather than kept incomplete.
Bool ColorGradient::CopyFrom(const ColorGradient& source, AliasTranslation*) {
  // Without this check, Free(alpha_) would release the source's own alpha gradient before copying
  // from it.
  if (&source == this) return true;
  bool ok = CopyKnotsFrom(source);
  Free(alpha_);
  if (source.alpha_ != nullptr) {
    alpha_ = Allocate();
    // A nested alpha gradient is copied recursively.
    ok = ok && alpha_ != nullptr && alpha_->CopyFrom(*source.alpha_);
  }
  return ok;
}

Bool ColorGradient::Equals(const ColorGradient& other) const {
  if (&other == this) return true;
  // Knots are compared in array order, so the same knots in a different order are not equal.
  if (alphaFlag_ != other.alphaFlag_ || knots_.Count() != other.knots_.Count()) return false;
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    if (!KnotsEqual(knots_[i], other.knots_[i])) return false;
  }
  if ((alpha_ == nullptr) != (other.alpha_ == nullptr)) return false;
  return alpha_ == nullptr || alpha_->Equals(*other.alpha_);
}

// --- evaluation ------------------------------------------------------------------------------------

Bool ColorGradient::InitRender() {
  // The alpha gradient is prepared first. maximumValue_ starts at 1.0 and rises to the largest
  // multiplied channel, and Evaluate caps cubic results at that value.
  if (alpha_ != nullptr && !alpha_->InitRender()) return false;
  maximumValue_ = 1.0;
  if (!renderKnots_.Resize(knots_.Count(), kResizeGrowExact | kResizeShrinkExact, &kDefaultKnot)) return false;
  for (Int64 i = 0; i < knots_.Count(); ++i) {
    ColorGradientKnot r = knots_[i];
    if (alphaFlag_) {
      // Alpha knots become grey at their brightness. Other knots have brightness multiplied into
      // the colour: (1, 0.5, 0) at 2 becomes (2, 1, 0) and raises maximumValue_ to 2.
      r.color = Vector3(r.brightness, r.brightness, r.brightness);
    } else {
      r.color = Vector3(r.color.x * r.brightness, r.color.y * r.brightness, r.color.z * r.brightness);
    }
    r.brightness = 1.0;
    // index now holds the knot's array position from before sorting.
    r.index = static_cast<Int32>(i);
    renderKnots_[i] = r;
    for (int c = 0; c < 3; ++c) {
      if (Component(r.color, c) > maximumValue_) maximumValue_ = Component(r.color, c);
    }
  }
  // Insertion sort by position: stable, so knots at one position keep their array order.
  for (Int64 i = 1; i < renderKnots_.Count(); ++i) {
    const ColorGradientKnot k = renderKnots_[i];
    Int64 j = i;
    while (j > 0 && renderKnots_[j - 1].position > k.position) {
      renderKnots_[j] = renderKnots_[j - 1];
      --j;
    }
    renderKnots_[j] = k;
  }
  return true;
}

// Reads only the render array, so it needs InitRender to have run after the last edit.
Vector3 ColorGradient::Evaluate(Float64 x) const {
  const Int64 n = renderKnots_.Count();
  const Vector3 empty = alphaFlag_ ? Vector3(1.0, 1.0, 1.0) : Vector3(0.0, 0.0, 0.0);
  if (n == 0) return empty;
  const ColorGradientKnot* k = renderKnots_.Items();
  // NaN with two or more knots returns the empty colour. With a single knot, NaN falls through to
  // that knot's colour.
  if (n >= 2 && std::isnan(x)) return empty;
  // Outside the knot range the colour of the nearest end knot holds.
  if (x <= k[0].position) return k[0].color;
  if (x >= k[n - 1].position) return k[n - 1].color;
  Int64 lo = 0;
  Int64 hi = n - 1;
  Int64 segment = -1;
  // Binary search for the pair of knots around x, limited to 40 steps. Example: positions {0, 0.5,
  // 1} and x = 0.7 find segment 1 on the first step. If no pair is found, the first colour is
  // returned.
  for (int step = 0; step < 40 && lo <= hi; ++step) {
    const Int64 mid = (lo + hi) / 2;
    if (mid + 1 >= n) {
      hi = mid - 1;
      continue;
    }
    if (x < k[mid].position) {
      hi = mid;
    } else if (x > k[mid + 1].position) {
      lo = mid + 1;
    } else {
      segment = mid;
      break;
    }
  }
  if (segment < 0) return k[0].color;
  const ColorGradientKnot& k0 = k[segment];
  const ColorGradientKnot& k1 = k[segment + 1];
  // Equal positions would divide by zero, so the left colour is used.
  if (k0.position == k1.position) return k0.color;
  const Float64 t = (x - k0.position) / (k1.position - k0.position);
  const Float64 b = k0.bias;
  // The bias bends t so that t = b maps to u = 0.5. With b = 0.25, t = 0.125 gives u = 0.25 and t
  // = 0.625 gives u = 0.75.
  const Float64 u = b > t ? 0.5 * BiasRatio(0.0, b, t) : 0.5 + 0.5 * BiasRatio(b, 1.0, t);
  // At the ends, the missing outer neighbours are replaced by the segment's own end colours.
  const Vector3& p0 = segment > 0 ? k[segment - 1].color : k0.color;
  const Vector3& p3 = segment + 2 < n ? k[segment + 2].color : k1.color;
  Vector3 out;
  for (int c = 0; c < 3; ++c) {
    const Float64 c0 = Component(k0.color, c);
    const Float64 c1 = Component(k1.color, c);
    Float64 v;
    switch (k0.interpolation) {
      case kGradientCubicKnot:
        v = CatmullRom(Component(p0, c), c0, c1, Component(p3, c), u);
        if (v > maximumValue_) v = maximumValue_;
        break;
      case kGradientSmoothKnot: {
        // Smoothstep 3u² - 2u³, which stays flat at both ends of the segment.
        const Float64 s = u < 0.0 ? 0.0 : (u >= 1.0 ? 1.0 : (3.0 - 2.0 * u) * u * u);
        v = c0 + (c1 - c0) * s;
        break;
      }
      case kGradientLinearKnot: v = c0 + (c1 - c0) * u; break;
      case kGradientNone: v = c0; break;
      // The exponent curves use the raw t and ignore the bias.
      case kGradientExponentUp: v = c0 + (c1 - c0) * std::log(t * 1.7182819 + 1.0); break;
      case kGradientExponentDown: v = c0 + (c1 - c0) * (1.0 - std::log((1.0 - t) * 1.7182819 + 1.0)); break;
      // Blend holds c0 up to the bias and then ramps linearly to c1 over the rest of the segment.
      case kGradientBlend: v = b > t ? c0 : c0 + (c1 - c0) * BiasRatio(b, 1.0, t); break;
      default: v = 0.0; break;
    }
    // Negative channels are clamped to 0. Only cubic results are capped at the top.
    SetComponent(&out, c, v < 0.0 ? 0.0 : v);
  }
  return out;
}

UInt32 ColorGradient::Checksum() const {
  Crc32 crc;
  ChecksumOf(*this, &crc);
  // The alpha gradient's knots continue the same CRC, so a change in either gradient changes the
  // result. The render array and the maximum are not hashed.
  if (alpha_ != nullptr) ChecksumOf(*alpha_, &crc);
  return crc.Final();
}

// --- sub-parameters --------------------------------------------------------------------------------

Bool ColorGradient::GetSubParameter(const ParameterId& id, ValueVariant* out) const {
  if (out == nullptr) return false;
  const Int32 first = id.LevelAt(0).id;
  // A first-level id of 0 addresses the whole gradient, which is stored as custom data. Other ids
  // are decoded by SplitKnotId.
  if (first == 0) return out->StoreCustomData(kTypeId, this);
  Int32 knot = 0;
  Int32 field = 0;
  bool alpha = false;
  if (!SplitKnotId(first, &knot, &field, &alpha)) return false;
  const ColorGradient* g = alpha ? alpha_ : this;
  if (g == nullptr || g->knots_.At(knot) == nullptr) return false;
  // GetKnot is used here, so alpha-mode colours read back as white.
  const ColorGradientKnot k = g->GetKnot(knot);
  switch (field) {
    case 0: {
      const Int32 component = id.LevelAt(1).id;
      // Second-level ids 1000 to 1002 pick the x, y or z channel. Any other id returns the whole
      // colour.
      if (component >= 1000 && component <= 1002) {
        out->StoreFloat(Component(k.color, component - 1000));
      } else {
        out->StoreVector(k.color);
      }
      return true;
    }
    case 1: out->StoreFloat(k.brightness); return true;
    case 2: out->StoreFloat(k.position); return true;
    case 3: out->StoreFloat(k.bias); return true;
    // Only field 4 reaches this branch, because SplitKnotId refuses higher fields.
    default: out->StoreInt32(k.interpolation); return true;
  }
}

Bool ColorGradient::SetSubParameter(const ParameterId& id, const ValueVariant& value) {
  const Int32 first = id.LevelAt(0).id;
  if (first == 0) {
    const auto* source = static_cast<const ColorGradient*>(value.PayloadOfType(kTypeId));
    // Fails when the value carries no payload of this type. Otherwise the whole gradient is
    // replaced through CopyFrom.
    return source != nullptr && CopyFrom(*source);
  }
  Int32 knot = 0;
  Int32 field = 0;
  bool alpha = false;
  if (!SplitKnotId(first, &knot, &field, &alpha)) return false;
  ColorGradient* g = alpha ? alpha_ : this;
  if (g == nullptr || g->knots_.At(knot) == nullptr) return false;
  // The stored knot is edited directly, without the alpha folding that SetKnot applies.
  ColorGradientKnot k = g->knots_[knot];
  switch (field) {
    case 0: {
      const Int32 component = id.LevelAt(1).id;
      if (component >= 1000 && component <= 1002) {
        SetComponent(&k.color, component - 1000, value.AsFloat());
      } else {
        k.color = value.AsVector();
      }
      break;
    }
    case 1: k.brightness = value.AsFloat(); break;
    case 2: k.position = value.AsFloat(); break;
    case 3: k.bias = value.AsFloat(); break;
    default: k.interpolation = value.AsInt32(); break;
  }
  g->knots_[knot] = k;
  return true;
}

// --- handlers --------------------------------------------------------------------------------------

Bool ColorGradient::TypeWrite(const void* object, HyperFile* file) {
  // Writes the knot container, then whether an alpha gradient exists, then its container if it
  // does, and last the alpha flag. TypeRead reads them back in this order.
  if (object == nullptr || file == nullptr) return false;
  const auto* g = static_cast<const ColorGradient*>(object);
  ValueContainer knots;
  g->KnotsToContainer(&knots);
  file->WriteContainer(knots);
  file->WriteBool(g->alpha_ != nullptr);
  if (g->alpha_ != nullptr) {
    ValueContainer alphaKnots;
    g->alpha_->KnotsToContainer(&alphaKnots);
    file->WriteContainer(alphaKnots);
  }
  file->WriteBool(g->alphaFlag_);
  return true;  // a failed write stays in the file's error state
}

Bool ColorGradient::TypeRead(void* object, HyperFile* file, Int32 level) {
  if (object == nullptr || file == nullptr) return false;
  auto* g = static_cast<ColorGradient*>(object);
  // At level 0 or below nothing is read and the gradient is left as it is.
  if (level <= 0) return true;
  ValueContainer knots;
  Bool hasAlpha = false;
  if (!file->ReadContainer(&knots, true) || !file->ReadBool(&hasAlpha)) return false;
  // Files at version 11004 or older are marked legacy, and their alpha knots are converted below.
  const Bool legacy = file->FileVersion() <= 11004;
  Bool log = false;
  // The main knots are only numbered, not colour-converted. They are appended to any knots g
  // already holds.
  PrepareKnotContainer(&knots, false, false);
  if (!ContainerToKnots(knots, g, &log)) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  if (hasAlpha) {
    // EnsureAlphaGradient clears the alpha flag. The flag read at the end restores it when the
    // file has it.
    ColorGradient* alpha = g->EnsureAlphaGradient();
    if (alpha == nullptr) {
      file->SetError(kHfErrorOutOfMemory);
      return false;
    }
    ValueContainer alphaKnots;
    if (!file->ReadContainer(&alphaKnots, true)) return false;
    PrepareKnotContainer(&alphaKnots, true, legacy);
    Bool alphaLog = false;
    if (!ContainerToKnots(alphaKnots, alpha, &alphaLog)) {
      file->SetError(kHfErrorOutOfMemory);
      return false;
    }
    log = log || alphaLog;
  }
  g->logarithmicFlag_ = log;
  if (legacy) g->legacyFlag_ = true;
  // The alpha flag belongs to level 2, but the writer stores it in its level-1 chunk as well: it
  // is taken whenever it is there.
  Int32 next = 0;
  if (level >= 2 || (file->PeekMarker(&next) && next == kHfBool)) {
    if (!file->ReadBool(&g->alphaFlag_)) return false;
  }
  return true;
}

}  // namespace scenelib
