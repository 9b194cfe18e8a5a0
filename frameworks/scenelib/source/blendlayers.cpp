/*
 * Describes ten kinds of blend layer through one static table and drives their parameters,
 * copying, comparison and file reading and writing from it, while folder, shader and colorize
 * layers add their own extra data through the Extra hooks. Each layer keeps its own values in
 * slots indexed by a field's position in its kind's row, so a field id becomes a slot through a
 * linear search of that row. CBlendLayers holds an ordered list of layers and deletes them when
 * freed; folders hold nested lists, and searches such as selection and id lookup descend into
 * folders depth first. iBlendDataType wraps one list plus a setting and maps a flat parameter id
 * onto a layer id and a data index.
 */
#include "blendlayers.h"

#include <cmath>

#include "c4d_apphooks.h"
#include "c4d_basecontainer.h"
#include "c4d_baseshader.h"
#include "c4d_colorgradient.h"
#include "c4d_hyperfile.h"

namespace scenelib {

// --- the kinds ---------------------------------------------------------------------------------------

namespace {

// The storage type of an own field picks which slot member (i, f or v) is used and which HyperFile
// call reads or writes it; kBool lives in the integer member as 0 or 1.
enum FieldType : Int8 { kInt32, kFloat, kBool, kVector };

// How a data parameter takes a value.
enum RangeKind : Int8 {
  kRangeNone,
  kRangeClamp,      // lo..hi
  kRangeBool,       // ValueVariant::AsBool
  kRangeColorized,  // lo..hi while colorize (2003) is set, else lo2..hi2
  kRangeLevel,      // 0 or less becomes 1, 256 or more 255
  kRangeVector,     // the whole vector, or one component by a level 1000 to 1002
  kRangeGradient,   // the colorize layer's gradient, through a container
};

// The constructor puts the default into all three slot members, so a kInt32 default of 5 also
// gives f 5.0 and v (5,5,5); later code uses only the member that matches type.
struct FieldSpec {
  Int32 id;
  FieldType type;
  Float64 value;  // vectors: every component
};

// ReadData skips a step whose minLevel is above the file's level, leaving that slot at its
// default, while WriteData writes every step whatever the level.
struct WriteStep {
  Int32 field;     // index into the fields; -1: the kind's extra
  Int32 minLevel;  // read only from this layer data level on
};

// lo and hi apply to kRangeClamp and kRangeColorized, lo2 and hi2 only to kRangeColorized; the
// other ranges ignore all four.
struct DataSpec {
  Int32 field;  // index into the fields; -1 with kRangeGradient
  RangeKind range;
  Float64 lo, hi, lo2, hi2;
};

// Caps on the fixed arrays in KindSpec; every row's counts must stay within them.
constexpr Int32 kMaxSteps = 8;
constexpr Int32 kMaxData = 5;
constexpr Float64 kBlendFlagOff = 0.0;

}  // namespace

// One table row; each count says how many leading entries of its array are used, and aggregate
// initialization zero-fills the rest.
struct BlendLayer::KindSpec {
  Int32 kind;
  const char* name;  // the name of a new layer
  Int32 fieldCount;
  FieldSpec fields[kMaxFields];
  Int32 stepCount;
  WriteStep steps[kMaxSteps];  // the order in which the own data is written
  Int32 dataCount;
  DataSpec data[kMaxData];
};

namespace {

// One row per kind: the own fields with their defaults, the written order, the data parameters.
const BlendLayer::KindSpec* KindTable() {
  // Spec indexes this array with kind_ - 1, so a kind's row must sit at that position. Colorize,
  // for example, writes 2000, then its gradient, then 2002, then 2003 only from level 1, and
  // posterize writes 2001 before 2000.
  static const BlendLayer::KindSpec kKinds[] = {
      {kBlendFolder, "Folder", 3, {{2000, kInt32, 1}, {2001, kFloat, 1.0}, {2002, kBool, 1}},
       4, {{0, 0}, {1, 0}, {2, 0}, {-1, 0}},
       1, {{1, kRangeClamp, 0, 1, 0, 0}}},
      {kBlendShader, "", 2, {{2000, kInt32, 1}, {2001, kFloat, 1.0}},
       3, {{0, 0}, {1, 0}, {-1, 0}},
       1, {{1, kRangeClamp, 0, 1, 0, 0}}},
      {kBlendBrightnessContrast, "B/C/G", 3, {{2000, kFloat, 0.0}, {2001, kFloat, 0.0}, {2002, kFloat, 1.0}},
       3, {{0, 0}, {1, 0}, {2, 0}},
       3, {{0, kRangeClamp, -1, 1, 0, 0}, {1, kRangeClamp, -1, 1, 0, 0}, {2, kRangeClamp, 0.1, 10, 0, 0}}},
      {kBlendHsl, "HLS", 4, {{2000, kFloat, 0.0}, {2001, kFloat, 0.0}, {2002, kFloat, 0.0}, {2003, kBool, kBlendFlagOff}},
       4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
       4, {{0, kRangeColorized, 0, 360, -180, 180}, {1, kRangeColorized, 0, 1, -1, 1}, {2, kRangeClamp, -1, 1, 0, 0},
           {3, kRangeBool, 0, 0, 0, 0}}},
      {kBlendPosterize, "Posterize", 2, {{2000, kInt32, 5}, {2001, kFloat, 0.1}},
       2, {{1, 0}, {0, 0}},
       2, {{1, kRangeClamp, 0, 1, 0, 0}, {0, kRangeLevel, 0, 0, 0, 0}}},
      {kBlendColorize, "Colorize", 3, {{2000, kInt32, 0}, {2002, kBool, kBlendFlagOff}, {2003, kBool, kBlendFlagOff}},
       4, {{0, 0}, {-1, 0}, {1, 0}, {2, 1}},
       3, {{0, kRangeClamp, 0, 6, 0, 0}, {-1, kRangeGradient, 0, 0, 0, 0}, {2, kRangeBool, 0, 0, 0, 0}}},
      {kBlendClamp, "Clamp", 2, {{2000, kFloat, 0.0}, {2001, kFloat, 1.0}},
       2, {{0, 0}, {1, 0}},
       2, {{0, kRangeClamp, 0, 1000, 0, 0}, {1, kRangeClamp, 0, 1000, 0, 0}}},
      {kBlendClip, "Clip", 2, {{2000, kFloat, 0.0}, {2001, kFloat, 1.0}},
       2, {{0, 0}, {1, 0}},
       2, {{0, kRangeClamp, 0, 1000, 0, 0}, {1, kRangeClamp, 0, 1000, 0, 0}}},
      {kBlendDistorter, "Distort", 7,
       {{2000, kInt32, 13}, {2001, kFloat, 0.1}, {2002, kFloat, 5.0}, {2003, kFloat, 1.0}, {2004, kFloat, 1.0},
        {2005, kBool, kBlendFlagOff}, {2006, kInt32, 3}},
       7, {{0, 0}, {1, 0}, {6, 0}, {5, 0}, {2, 0}, {3, 0}, {4, 0}},
       4, {{1, kRangeClamp, -1, 1, 0, 0}, {2, kRangeClamp, 0, 20, 0, 0}, {3, kRangeNone, 0, 0, 0, 0},
           {4, kRangeNone, 0, 0, 0, 0}}},
      {kBlendTransform, "Transform", 5,
       {{2000, kFloat, 0.0}, {2001, kBool, kBlendFlagOff}, {2002, kBool, kBlendFlagOff}, {2003, kVector, 1.0},
        {2004, kVector, 0.0}},
       5, {{0, 0}, {1, 0}, {2, 0}, {3, 3}, {4, 3}},
       5, {{0, kRangeNone, 0, 0, 0, 0}, {1, kRangeBool, 0, 0, 0, 0}, {2, kRangeBool, 0, 0, 0, 0},
           {3, kRangeVector, 0, 0, 0, 0}, {4, kRangeVector, 0, 0, 0, 0}}},
  };
  return kKinds;
}

// A NaN v fails both tests and passes through unchanged; Clamp(1.5, 0, 1) gives 1.
Float64 Clamp(Float64 v, Float64 lo, Float64 hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool SameFloat(Float64 a, Float64 b) { return a == b; }  // a NaN on either side differs

}  // namespace

// The name comes from the kind's row, so a shader layer starts with an empty name until
// DisplayName fills it; slots past fieldCount are left as they are.
BlendLayer::BlendLayer(Int32 kind) : kind_(kind) {
  const KindSpec& spec = Spec();
  name_.SetFromText(spec.name, -1, kEncodingCodeTable);
  for (Int32 i = 0; i < spec.fieldCount; ++i) {
    const FieldSpec& f = spec.fields[i];
    slots_[i].i = static_cast<Int32>(f.value);
    slots_[i].f = f.value;
    slots_[i].v = Vector3(f.value, f.value, f.value);
  }
}

// There is no range check, so kind_ must be a kind that has a row in the table.
const BlendLayer::KindSpec& BlendLayer::Spec() const { return KindTable()[kind_ - 1]; }

// The returned position doubles as the slot index; -1 means the kind has no field with this id.
Int32 BlendLayer::SlotOf(Int32 id) const {
  const KindSpec& spec = Spec();
  for (Int32 i = 0; i < spec.fieldCount; ++i) {
    if (spec.fields[i].id == id) return i;
  }
  return -1;
}

// Float fields give f, int and bool fields give i widened, and vector fields and unknown ids give
// 0.0, so a colorize layer's 2002 reads as 0.0 or 1.0.
Float64 BlendLayer::Field(Int32 id) const {
  const Int32 s = SlotOf(id);
  if (s < 0) return 0.0;
  const FieldType type = Spec().fields[s].type;
  return type == kFloat ? slots_[s].f : (type == kVector ? 0.0 : slots_[s].i);
}

// Anything but a vector field, including an unknown id, yields a default-constructed Vector3.
Vector3 BlendLayer::VectorField(Int32 id) const {
  const Int32 s = SlotOf(id);
  return (s >= 0 && Spec().fields[s].type == kVector) ? slots_[s].v : Vector3();
}

// Searches the owner's list for this layer; having no owner, being last, or being absent from the
// owner's list all give null.
BlendLayer* BlendLayer::NextLayer() const {
  if (owner_ == nullptr) return nullptr;
  for (Int32 i = 0; i + 1 < owner_->Count(); ++i) {
    if (owner_->At(i) == this) return owner_->At(i + 1);
  }
  return nullptr;
}

// The base form copies the stored name; BlendShader refreshes name_ before calling it.
void BlendLayer::DisplayName(Utf16String* out) {
  if (out != nullptr) out->Assign(name_);
}

// --- parameters ----------------------------------------------------------------------------------------

Bool BlendLayer::GetLayerParameter(Int32 id, ValueVariant* out) const {
  if (out == nullptr) return false;
  switch (id) {
    // Enabled, selected and flags are answered before the field lookup, so they win over any field
    // with the same id.
    case kBlendParamEnabled: out->StoreInt32(enabled_ ? 1 : 0); return true;
    case kBlendParamSelected: out->StoreInt32(selected_ ? 1 : 0); return true;
    case kBlendParamFlags: out->StoreInt32(flags_); return true;
    default: break;
  }
  const Int32 s = SlotOf(id);
  if (s < 0) return false;
  // Bool fields come back as Int32 0 or 1, the same as int fields.
  switch (Spec().fields[s].type) {
    case kFloat: out->StoreFloat(slots_[s].f); break;
    case kVector: out->StoreVector(slots_[s].v); break;
    default: out->StoreInt32(slots_[s].i); break;
  }
  return true;
}

Bool BlendLayer::SetLayerParameter(Int32 id, const ValueVariant& value) {
  switch (id) {
    case kBlendParamEnabled: enabled_ = value.AsInt32() != 0; return true;
    case kBlendParamSelected: selected_ = value.AsInt32() != 0; return true;
    case kBlendParamFlags: flags_ = value.AsInt32(); return true;
    default: break;
  }
  const Int32 s = SlotOf(id);
  if (s < 0) return false;
  switch (Spec().fields[s].type) {
    case kInt32: slots_[s].i = value.AsInt32(); break;
    // Any nonzero input is stored as 1, keeping bools at 0 or 1 for Compare and WriteData.
    case kBool: slots_[s].i = value.AsInt32() != 0 ? 1 : 0; break;
    case kFloat: slots_[s].f = value.AsFloat(); break;
    case kVector: slots_[s].v = value.AsVector(); break;
  }
  return true;
}

void BlendLayer::GetDataParameter(Int32 index, const ParameterId& id, ValueVariant* out, Int32* handled) const {
  const KindSpec& spec = Spec();
  // Out-of-range indexes and the gradient row (field -1) return without touching out or handled;
  // BlendEffectColorize serves the gradient row itself.
  if (out == nullptr || index < 0 || index >= spec.dataCount || spec.data[index].field < 0) return;
  const DataSpec& d = spec.data[index];
  const Slot& slot = slots_[d.field];
  switch (spec.fields[d.field].type) {
    case kFloat: out->StoreFloat(slot.f); break;
    case kVector: {
      // A first level of 1000, 1001 or 1002 selects x, y or z and answers a Float; any other first
      // level answers the whole vector.
      const Int32 component = id.LevelAt(0).id;
      if (id.LevelCount() > 0 && component >= 1000 && component <= 1002) {
        out->StoreFloat(component == 1000 ? slot.v.x : (component == 1001 ? slot.v.y : slot.v.z));
      } else {
        out->StoreVector(slot.v);
      }
      break;
    }
    default: out->StoreInt32(slot.i); break;
  }
  // handled is OR-ed rather than assigned, so flags set by earlier handlers survive.
  if (handled != nullptr) *handled |= kBlendParameterHandled;
}

void BlendLayer::SetDataParameter(Int32 index, const ParameterId& id, const ValueVariant& value, Int32* handled) {
  const KindSpec& spec = Spec();
  if (index < 0 || index >= spec.dataCount || spec.data[index].field < 0) return;
  const DataSpec& d = spec.data[index];
  Slot& slot = slots_[d.field];
  const FieldType type = spec.fields[d.field].type;
  // The range kind decides the conversion, and the field type matters only in the default branch.
  switch (d.range) {
    case kRangeBool: slot.i = value.AsBool() ? 1 : 0; break;
    case kRangeLevel: {
      const Int32 level = value.AsInt32();
      // For example 0 or -4 store 1, 300 stores 255 and 12 stays 12, so the result always lies in
      // 1..255.
      slot.i = level <= 0 ? 1 : (level >= 256 ? 255 : level);
      break;
    }
    case kRangeVector: {
      const Int32 component = id.LevelAt(0).id;
      // An empty or zero first level replaces the whole vector and 1000..1002 set one component
      // from a Float; any other level changes nothing, yet handled is still set below.
      if (id.LevelCount() == 0 || id.LevelAt(0).IsZero()) {
        slot.v = value.AsVector();
      } else if (component >= 1000 && component <= 1002) {
        (component == 1000 ? slot.v.x : (component == 1001 ? slot.v.y : slot.v.z)) = value.AsFloat();
      }
      break;
    }
    default: {
      Float64 lo = d.lo;
      Float64 hi = d.hi;
      // Reads the HSL colorize flag: a hue of 270 stays 270 with the flag set but becomes 180 with
      // it clear, where the range is -180..180.
      if (d.range == kRangeColorized && slots_[SlotOf(2003)].i == 0) {
        lo = d.lo2;
        hi = d.hi2;
      }
      // kRangeNone stores the value unchanged, as for the distorter's 2003 and 2004 and the
      // transform's 2000.
      const bool ranged = d.range == kRangeClamp || d.range == kRangeColorized;
      if (type == kFloat) {
        slot.f = ranged ? Clamp(value.AsFloat(), lo, hi) : value.AsFloat();
      } else {
        // Int fields are clamped as Float64 and truncated back, so setting colorize's 2000 to 9
        // stores 6.
        slot.i = ranged ? static_cast<Int32>(Clamp(value.AsInt32(), lo, hi)) : value.AsInt32();
      }
      break;
    }
  }
  if (handled != nullptr) *handled |= kBlendParameterHandled;
}

// --- copy, compare, same structure ------------------------------------------------------------------

Bool BlendLayer::CopyInto(BlendLayer* destination, AliasTranslation* translation) const {
  if (destination == nullptr) return false;
  // Kinds must match because CopyExtra casts destination to the source's subclass; a mismatch
  // fails before anything is written.
  if (destination->kind_ != kind_) {
    if (kind_ == kBlendFolder) ReportAssertion(639, "blendlayers");
    if (kind_ == kBlendShader) ReportAssertion(837, "blendlayers");
    return false;
  }
  // Extra data is copied first, so when it fails the destination's name, flags and slots stay as
  // they were.
  if (!CopyExtra(destination, translation)) return false;
  destination->name_.Assign(name_);
  destination->selected_ = selected_;
  destination->id_ = id_;
  destination->flags_ = flags_;
  destination->enabled_ = enabled_;
  // All kMaxFields slots are copied, not only fieldCount of them, so unused slots match as well.
  for (Int32 i = 0; i < kMaxFields; ++i) destination->slots_[i] = slots_[i];
  return true;
}

Int32 BlendLayer::Compare(const BlendLayer* other) const {
  // Returns 0 for equal and 1 for any difference; null, another kind or a differing header value
  // ends the check before the slots are looked at.
  if (other == nullptr || other->kind_ != kind_ || !StringsEqual(name_, other->name_) || selected_ != other->selected_ ||
      id_ != other->id_ || flags_ != other->flags_ || enabled_ != other->enabled_) {
    return 1;
  }
  const KindSpec& spec = Spec();
  // Only the kind's used slots are compared, each by its field type; exact float equality means
  // 0.0 and -0.0 count as the same.
  for (Int32 i = 0; i < spec.fieldCount; ++i) {
    const Slot& a = slots_[i];
    const Slot& b = other->slots_[i];
    switch (spec.fields[i].type) {
      case kFloat:
        if (!SameFloat(a.f, b.f)) return 1;
        break;
      case kVector:
        if (!SameFloat(a.v.x, b.v.x) || !SameFloat(a.v.y, b.v.y) || !SameFloat(a.v.z, b.v.z)) return 1;
        break;
      default:
        if (a.i != b.i) return 1;
        break;
    }
  }
  // Once header and slots agree, CompareExtra decides the result.
  return CompareExtra(other);
}

// Only kind and name count here; the base form ignores deep and all slot values.
Bool BlendLayer::IsSameLayer(const BlendLayer* other, Bool) const {
  return other != nullptr && other->kind_ == kind_ && StringsEqual(name_, other->name_);
}

// --- file form ---------------------------------------------------------------------------------------

Bool BlendLayer::WriteData(HyperFile* file) const {
  const KindSpec& spec = Spec();
  // The file order is the row's step order, not field order, and a -1 step hands the file to
  // WriteExtra at that point.
  for (Int32 s = 0; s < spec.stepCount; ++s) {
    const WriteStep& step = spec.steps[s];
    if (step.field < 0) {
      if (!WriteExtra(file)) return false;
      continue;
    }
    const Slot& slot = slots_[step.field];
    bool ok = true;
    switch (spec.fields[step.field].type) {
      case kInt32: ok = file->WriteInt32(slot.i); break;
      case kBool: ok = file->WriteBool(slot.i != 0); break;
      case kFloat: ok = file->WriteFloat(slot.f); break;
      case kVector: ok = file->WriteVector(slot.v); break;
    }
    // The colorize layer's trailing cycle flag is written without its result counting.
    if (!ok && !(kind_ == kBlendColorize && s == spec.stepCount - 1)) return false;
  }
  return true;
}

Bool BlendLayer::ReadData(HyperFile* file, Int32 level) {
  const KindSpec& spec = Spec();
  for (Int32 s = 0; s < spec.stepCount; ++s) {
    const WriteStep& step = spec.steps[s];
    // The -1 step is handled before the level check, so extra data is expected at every level.
    if (step.field < 0) {
      if (!ReadExtra(file, level)) return false;
      continue;
    }
    Slot& slot = slots_[step.field];
    if (level < step.minLevel) continue;  // an older layout without the field: it keeps its default
    bool ok = true;
    switch (spec.fields[step.field].type) {
      case kInt32: ok = file->ReadInt32(&slot.i); break;
      case kBool: {
        Bool b = false;
        ok = file->ReadBool(&b);
        // Normalized to 0 or 1, the same form SetLayerParameter keeps.
        slot.i = b ? 1 : 0;
        break;
      }
      case kFloat: ok = file->ReadFloat(&slot.f); break;
      case kVector: ok = file->ReadVector(&slot.v); break;
    }
    // A failed read stops at once, and slots already read keep their new values.
    if (!ok) return false;
  }
  return true;
}

// --- folder --------------------------------------------------------------------------------------------

Bool BlendFolder::WriteExtra(HyperFile* file) const { return children_.WriteLayers(file); }

Bool BlendFolder::ReadExtra(HyperFile* file, Int32) {
  // Children are read with clearFirst true, so existing children are freed; LeaveNesting runs even
  // when reading fails, keeping the nesting calls paired.
  if (!file->EnterNesting()) return false;
  const Bool ok = children_.ReadLayers(file, true);
  file->LeaveNesting();
  return ok;
}

Bool BlendFolder::CopyExtra(BlendLayer* destination, AliasTranslation* translation) const {
  // The cast holds because CopyInto has already checked that both layers are the same kind.
  return children_.CopyLayersInto(static_cast<BlendFolder*>(destination)->Children(), translation);
}

// Compare reaches this only after matching kinds, and the children are compared in order.
Int32 BlendFolder::CompareExtra(const BlendLayer* other) const {
  return children_.Compare(static_cast<const BlendFolder*>(other)->Children());
}

// Beyond kind and name, the children must match one to one in order, each checked recursively with
// the same deep flag.
Bool BlendFolder::IsSameLayer(const BlendLayer* other, Bool deep) const {
  if (!BlendLayer::IsSameLayer(other, deep)) return false;
  const CBlendLayers* theirs = static_cast<const BlendFolder*>(other)->Children();
  if (theirs->Count() != children_.Count()) return false;
  for (Int32 i = 0; i < children_.Count(); ++i) {
    if (!children_.At(i)->IsSameLayer(theirs->At(i), deep)) return false;
  }
  return true;
}

// 2003 lies outside the folder's own fields 2000..2002, so it never reaches a slot.
Bool BlendFolder::GetLayerParameter(Int32 id, ValueVariant* out) const {
  if (id == 2003 && out != nullptr) {  // the first child, read only
    *out = ValueVariant(static_cast<void*>(children_.At(0)));
    return true;
  }
  return BlendLayer::GetLayerParameter(id, out);
}

Bool BlendFolder::SetLayerParameter(Int32 id, const ValueVariant& value) {
  // Writes to 2003 are refused, so the child pointer cannot be set through parameters.
  return id == 2003 ? false : BlendLayer::SetLayerParameter(id, value);
}

// --- shader layer --------------------------------------------------------------------------------------

BlendShader::~BlendShader() {
  const LinkHandlers& links = GetLinkHandlers();
  // link_ belongs to this layer and is destroyed only when a destroy handler exists.
  if (link_ != nullptr && links.destroy != nullptr) links.destroy(link_);
}

Bool BlendShader::Init() {
  const LinkHandlers& links = GetLinkHandlers();
  // Init fails when no make handler is present or it yields null, and NewLayer discards such
  // layers.
  link_ = links.make != nullptr ? links.make() : nullptr;
  return link_ != nullptr;
}

BaseList2D* BlendShader::LinkedNode() const {
  const LinkHandlers& links = GetLinkHandlers();
  return (link_ != nullptr && links.target != nullptr) ? links.target(link_) : nullptr;
}

Bool BlendShader::SetLinkedNode(BaseList2D* node) {
  const LinkHandlers& links = GetLinkHandlers();
  return link_ != nullptr && links.setTarget != nullptr && links.setTarget(link_, node);
}

Bool BlendShader::WriteExtra(HyperFile* file) const {
  const LinkHandlers& links = GetLinkHandlers();
  return link_ != nullptr && links.write != nullptr && links.write(link_, file);
}

Bool BlendShader::ReadExtra(HyperFile* file, Int32) {
  const LinkHandlers& links = GetLinkHandlers();
  if (link_ == nullptr || links.read == nullptr) {
    file->SetError(kHfErrorBadData);
    return false;
  }
  return links.read(link_, file);
}

Bool BlendShader::CopyExtra(BlendLayer* destination, AliasTranslation* translation) const {
  auto* d = static_cast<BlendShader*>(destination);
  const LinkHandlers& links = GetLinkHandlers();
  // The destroy handler is required as well, since replacing the destination's link needs it.
  if (link_ == nullptr || links.duplicate == nullptr || links.destroy == nullptr) return false;
  // The copy is made before the old link is destroyed, so a failed duplicate leaves the
  // destination's link in place.
  BaseLink* copy = links.duplicate(link_, translation);
  if (copy == nullptr) return false;
  if (d->link_ != nullptr) links.destroy(d->link_);
  d->link_ = copy;
  return true;
}

// Shader layers compare the nodes their links point to: both none is equal, one none differs,
// otherwise both must be shaders with the same settings.
Int32 BlendShader::CompareExtra(const BlendLayer* other) const {
  const BaseList2D* mine = LinkedNode();
  const BaseList2D* theirs = static_cast<const BlendShader*>(other)->LinkedNode();
  if (mine == nullptr || theirs == nullptr) return mine == theirs ? 0 : 1;
  if (!mine->IsOfType(kShaderClass) || !theirs->IsOfType(kShaderClass)) return 1;
  return CompareShaderSettings(static_cast<const BaseShader*>(mine), static_cast<const BaseShader*>(theirs)) ? 0 : 1;
}

void BlendShader::DisplayName(Utf16String* out) {
  const BaseList2D* node = LinkedNode();
  if (node != nullptr) {
    // name_ is rewritten on each call, so IsSameLayer and Compare, which read name_, see the name
    // as of the last DisplayName; without a node it falls back to fixed text.
    name_.Assign(node->NodeName());
  } else {
    name_.SetFromText("BlendShader", -1, kEncodingCodeTable);
  }
  BlendLayer::DisplayName(out);
}

// Also the names of the nodes the two links point to (where they point anywhere) must be the
// layer's name.
Bool BlendShader::IsSameLayer(const BlendLayer* other, Bool deep) const {
  if (!BlendLayer::IsSameLayer(other, deep)) return false;
  for (const BaseList2D* node : {LinkedNode(), static_cast<const BlendShader*>(other)->LinkedNode()}) {
    if (node != nullptr && !StringsEqual(node->NodeName(), name_)) return false;
  }
  return true;
}

void BlendShader::FreeLinkedShaders(void*, void*) {
  BaseList2D* node = LinkedNode();
  if (node == nullptr) return;
  // The node is unlinked from its list before it is deleted; both arguments are ignored.
  node->Unlink();
  GeListNode* doomed = node;
  DeleteObject(doomed);
}

Bool BlendShader::GetLayerParameter(Int32 id, ValueVariant* out) const {
  if (id == 2002 && out != nullptr) {  // the link object, read only
    *out = ValueVariant(static_cast<void*>(link_));
    return true;
  }
  return BlendLayer::GetLayerParameter(id, out);
}

Bool BlendShader::SetLayerParameter(Int32 id, const ValueVariant& value) {
  // The link object can be read through 2002 but never replaced.
  return id == 2002 ? false : BlendLayer::SetLayerParameter(id, value);
}

// --- colorize layer ------------------------------------------------------------------------------------

Bool BlendEffectColorize::Init() { return gradient_.InitType(kCustomColorGradient); }

Bool BlendEffectColorize::WriteExtra(HyperFile* file) const {
  // The gradient goes into a container under key 1 so HyperFile can write it, and ReadExtra looks
  // for the same key.
  ValueContainer holder(-1);
  if (holder.SetValue(1, gradient_) == nullptr) return false;
  return file->WriteContainer(holder);
}

Bool BlendEffectColorize::ReadExtra(HyperFile* file, Int32) {
  ValueContainer holder;
  if (!file->ReadContainer(&holder, true)) return false;
  const ValueVariant& value = holder.GetValue(1);
  // Any other type under key 1 is treated as bad data and the gradient stays unchanged.
  if (value.TypeTag() != kCustomColorGradient) {
    file->SetError(kHfErrorBadData);
    return false;
  }
  gradient_.Assign(value);
  // Succeeds only if the assignment kept the gradient type.
  return gradient_.TypeTag() == kCustomColorGradient;
}

Bool BlendEffectColorize::CopyExtra(BlendLayer* destination, AliasTranslation*) const {
  auto* d = static_cast<BlendEffectColorize*>(destination);
  d->gradient_.Assign(gradient_);
  return d->gradient_.TypeTag() == kCustomColorGradient;
}

Int32 BlendEffectColorize::CompareExtra(const BlendLayer* other) const {
  return ValueVariant::Differs(gradient_, static_cast<const BlendEffectColorize*>(other)->gradient_) ? 1 : 0;
}

Bool BlendEffectColorize::IsSameLayer(const BlendLayer* other, Bool deep) const {
  // Also compares 2002 through Field, which reads it as 0.0 or 1.0.
  return BlendLayer::IsSameLayer(other, deep) && Field(2002) == other->Field(2002);
}

Bool BlendEffectColorize::GetLayerParameter(Int32 id, ValueVariant* out) const {
  // 2001 is not among the colorize fields (2000, 2002, 2003), so it names the gradient itself.
  if (id == 2001 && out != nullptr) {
    out->Assign(gradient_);
    return true;
  }
  return BlendLayer::GetLayerParameter(id, out);
}

Bool BlendEffectColorize::SetLayerParameter(Int32 id, const ValueVariant& value) {
  if (id != 2001) return BlendLayer::SetLayerParameter(id, value);
  // Values of any other type are refused, leaving the gradient as it was.
  if (value.TypeTag() != kCustomColorGradient) return false;
  gradient_.Assign(value);
  return gradient_.TypeTag() == kCustomColorGradient;
}

// The gradient is reached through a container that holds it under key 1000, so that a sub-id of
// the gradient resolves as it does in any container.
void BlendEffectColorize::GetDataParameter(Int32 index, const ParameterId& id, ValueVariant* out, Int32* handled) const {
  // Index 1 is the gradient row (field -1) in the kind table; the other indexes use the slot-based
  // base form.
  if (index != 1) {
    BlendLayer::GetDataParameter(index, id, out, handled);
    return;
  }
  if (out == nullptr) return;
  ValueContainer holder;
  holder.SetValue(1000, gradient_);
  ParameterId path(ParameterIdLevel(1000, kCustomColorGradient));
  // Copies the caller's levels up to the first zero one, so levels (5, 0, 7) give the path (1000,
  // 5) and the 7 is dropped.
  for (Int32 i = 0; i < id.LevelCount() && !id.LevelAt(i).IsZero(); ++i) path.PushLevel(id.LevelAt(i));
  // A failed lookup is reported, yet handled is still set.
  if (!holder.GetValueByParameterId(path, out)) ReportAssertion(1515, "blendlayers");
  if (handled != nullptr) *handled |= kBlendParameterHandled;
}

void BlendEffectColorize::SetDataParameter(Int32 index, const ParameterId& id, const ValueVariant& value, Int32* handled) {
  if (index != 1) {
    BlendLayer::SetDataParameter(index, id, value, handled);
    return;
  }
  ValueContainer holder;
  holder.SetValue(1000, gradient_);
  ParameterId path(ParameterIdLevel(1000, kCustomColorGradient));
  for (Int32 i = 0; i < id.LevelCount() && !id.LevelAt(i).IsZero(); ++i) path.PushLevel(id.LevelAt(i));
  if (!holder.SetValueByParameterId(path, value)) ReportAssertion(1547, "blendlayers");
  // The edited gradient is read back from the container and kept only if it still has the gradient
  // type; otherwise gradient_ keeps its old value.
  const ValueVariant& result = holder.GetValue(1000);
  if (result.TypeTag() == kCustomColorGradient) gradient_.Assign(result);
  if (handled != nullptr) *handled |= kBlendParameterHandled;
}

// --- the list ------------------------------------------------------------------------------------------

BlendLayer* CBlendLayers::NewLayer(Int32 kind) {
  // Shader and colorize layers also need Init, other kinds are ready once constructed, and an
  // unknown kind reports an assertion and gives null.
  switch (kind) {
    case kBlendFolder: return NewObject<BlendFolder>();
    case kBlendShader: {
      BlendShader* layer = NewObject<BlendShader>();
      if (layer != nullptr && !layer->Init()) DeleteObject(layer);
      return layer;
    }
    case kBlendColorize: {
      BlendEffectColorize* layer = NewObject<BlendEffectColorize>();
      if (layer != nullptr && !layer->Init()) DeleteObject(layer);
      return layer;
    }
    case kBlendBrightnessContrast: return NewObject<BlendEffectBC>();
    case kBlendHsl: return NewObject<BlendEffectHSL>();
    case kBlendPosterize: return NewObject<BlendEffectPosterize>();
    case kBlendClamp: return NewObject<BlendEffectClamp>();
    case kBlendClip: return NewObject<BlendEffectClip>();
    case kBlendDistorter: return NewObject<BlendEffectDistorter>();
    case kBlendTransform: return NewObject<BlendEffectTransform>();
    default: ReportAssertion(62, "blendlayers"); return nullptr;
  }
}

void CBlendLayers::FreeElement(BlendLayer** place) {
  if (place != nullptr) DeleteObject(*place);
}

// Deletes every layer, then empties the list.
void CBlendLayers::FreeAll() {
  for (Int32 i = 0; i < elements_.Count(); ++i) FreeElement(&elements_[i]);
  elements_.Clear();
}

bool CBlendLayers::AppendLayer(BlendLayer* layer) {
  // On failure the caller still holds the layer, and CreateLayer then deletes it.
  if (elements_.Append(layer)) return true;
  ReportAssertion(1433, "private_ge_mtools");
  return false;
}

bool CBlendLayers::InsertAtIndex(BlendLayer* layer, Int32 index) {
  const Int32 n = elements_.Count();
  if (index < 0 || index > n) return false;
  // Grows by 20 once the list is nearly full, so there is room for one more item before the shift.
  if (n + 1 >= elements_.Capacity() && !elements_.EnsureSpace(20, -1, true)) return false;
  BlendLayer** items = elements_.Items();
  // Shifts items right from the end: [A,B,C] with index 1 gives [A,X,B,C], and an index equal to
  // Count appends.
  for (Int32 i = n; i > index; --i) items[i] = items[i - 1];
  items[index] = layer;
  elements_.SetCount(n + 1);
  return true;
}

bool CBlendLayers::PrependLayer(BlendLayer* layer) { return InsertAtIndex(layer, 0); }

Int32 CBlendLayers::IndexOf(const BlendLayer* layer) const {
  for (Int32 i = 0; i < elements_.Count(); ++i) {
    if (elements_[i] == layer) return i;
  }
  return -1;
}

BlendLayer* CBlendLayers::CreateLayer(Int32 kind, Int32 id, Bool append) {
  BlendLayer* layer = NewLayer(kind);
  if (layer == nullptr) return nullptr;
  // On insertion failure the new layer is deleted, so null means nothing was added.
  if (!(append ? AppendLayer(layer) : PrependLayer(layer))) {
    DeleteObject(layer);
    return nullptr;
  }
  // Owner is set only after insertion, selection and flags are reset, and id is stored without a
  // uniqueness check.
  layer->SetOwner(this);
  layer->SetSelected(false);
  layer->SetId(id);
  layer->SetFlags(0);
  return layer;
}

Bool CBlendLayers::CopyLayersInto(CBlendLayers* destination, AliasTranslation* translation) const {
  if (destination == nullptr) return false;
  // Copying into itself returns at once, because FreeAll below would otherwise destroy the source.
  if (destination == this) return true;
  // The destination is emptied first, and a later failure leaves it holding the layers copied so
  // far.
  destination->FreeAll();
  for (Int32 i = 0; i < Count(); ++i) {
    const BlendLayer* source = At(i);
    if (source == nullptr) return false;
    BlendLayer* copy = NewLayer(source->Kind());
    if (copy == nullptr) return false;
    if (!destination->AppendLayer(copy)) {
      DeleteObject(copy);
      return false;
    }
    // These header values are set before CopyInto, which then overwrites selection, id and flags
    // with the source's.
    copy->SetOwner(destination);
    copy->SetSelected(false);
    copy->SetId(source->Id());
    copy->SetFlags(0);
    if (!source->CopyInto(copy, translation)) return false;
  }
  return destination->Count() == Count();
}

Int32 CBlendLayers::Compare(const CBlendLayers* other) const {
  // Lists match only with equal counts and pairwise equal layers in the same order; 0 means equal
  // and 1 different.
  if (other == nullptr || other->Count() != Count()) return 1;
  for (Int32 i = 0; i < Count(); ++i) {
    if (At(i) == nullptr || other->At(i) == nullptr || At(i)->Compare(other->At(i)) != 0) return 1;
  }
  return 0;
}

Bool CBlendLayers::InsertLayer(BlendLayer* layer, BlendLayer* reference, Int32 mode) {
  if (layer == nullptr) return false;
  switch (mode) {
    // Mode 1 prepends into a folder's children, so reference must be a folder.
    case 1: {
      if (reference == nullptr || reference->Kind() != kBlendFolder) return false;
      CBlendLayers* children = static_cast<BlendFolder*>(reference)->Children();
      if (!children->PrependLayer(layer)) return false;
      layer->SetOwner(children);
      return true;
    }
    // Mode 0 inserts before reference and mode 2 after it, and with no reference both use index 0;
    // reference B in [A,B] gives index 1 for mode 0 and index 2 for mode 2.
    case 0:
    case 2: {
      Int32 index = 0;
      if (reference != nullptr) {
        const Int32 at = IndexOf(reference);
        if (at < 0) {  // the reference is not in this list: the layer stays outside it
          layer->SetOwner(this);
          return true;
        }
        index = mode == 0 ? at : at + 1;
      }
      if (!InsertAtIndex(layer, index)) return false;
      layer->SetOwner(this);
      return true;
    }
    // Other modes change nothing and still report success.
    default: return true;
  }
}

void CBlendLayers::RemoveLayer(BlendLayer* layer, void* first, void* second) {
  const Int32 index = IndexOf(layer);
  if (index < 0) return;
  // Only this list is searched, not folder children; linked shaders are freed before the layer is
  // removed and deleted.
  layer->FreeLinkedShaders(first, second);
  elements_.RemoveAt(index);
  DeleteObject(layer);
}

// Takes the layer out without deleting it, and the caller holds it afterwards.
void CBlendLayers::UnlinkLayer(BlendLayer* layer) {
  const Int32 index = IndexOf(layer);
  if (index < 0) {
    ReportAssertion(327, "blendlayers");
    return;
  }
  elements_.RemoveAt(index);
  layer->SetOwner(nullptr);
}

// Clears selection recursively through all nested folders.
void CBlendLayers::DeselectAll() {
  for (Int32 i = 0; i < Count(); ++i) {
    At(i)->SetSelected(false);
    if (At(i)->Kind() == kBlendFolder) static_cast<BlendFolder*>(At(i))->Children()->DeselectAll();
  }
}

// Depth first: a selected folder is returned before any of its children, and an earlier sibling's
// subtree is searched before later siblings.
BlendLayer* CBlendLayers::FirstSelected() const {
  for (Int32 i = 0; i < Count(); ++i) {
    BlendLayer* layer = At(i);
    if (layer->Selected()) return layer;
    if (layer->Kind() == kBlendFolder) {
      if (BlendLayer* found = static_cast<BlendFolder*>(layer)->Children()->FirstSelected()) return found;
    }
  }
  return nullptr;
}

// Uses the same depth-first order, so with duplicate ids the first one reached wins.
BlendLayer* CBlendLayers::FindLayerById(Int32 id) const {
  for (Int32 i = 0; i < Count(); ++i) {
    BlendLayer* layer = At(i);
    if (layer->Id() == id) return layer;
    if (layer->Kind() == kBlendFolder) {
      if (BlendLayer* found = static_cast<BlendFolder*>(layer)->Children()->FindLayerById(id)) return found;
    }
  }
  return nullptr;
}

// Compares top-level pairs only; folders recurse through their own IsSameLayer.
Bool CBlendLayers::IsSameStructure(const CBlendLayers* other, Bool deep) const {
  if (other == nullptr || other->Count() != Count()) return false;
  for (Int32 i = 0; i < Count(); ++i) {
    if (!At(i)->IsSameLayer(other->At(i), deep)) return false;
  }
  return true;
}

void CBlendLayers::FreeLinkedShaders(void* first, void* second) {
  for (Int32 i = 0; i < Count(); ++i) At(i)->FreeLinkedShaders(first, second);
}

Bool CBlendLayers::WriteLayer(HyperFile* file, const BlendLayer* layer) const {
  if (file == nullptr || layer == nullptr) return false;
  // The record order is kind, selected, name, id, flags, kind data, then enabled, and ReadLayer
  // reads in the same order.
  if (!file->WriteInt32(layer->Kind()) || !file->WriteBool(layer->Selected()) || !file->WriteString(layer->Name()) ||
      !file->WriteInt32(layer->Id()) || !file->WriteInt32(layer->Flags()) || !layer->WriteData(file)) {
    return false;
  }
  file->WriteBool(layer->Enabled());  // its result is left to the file's error state
  return true;
}

Bool CBlendLayers::WriteLayers(HyperFile* file) const {
  // The count and kLayerDataLevel come first, so readers know the level for every layer in this
  // list; a folder writes its own pair for its children.
  if (!file->WriteInt32Pair(Count(), kLayerDataLevel)) return false;
  for (Int32 i = 0; i < Count(); ++i) {
    if (!WriteLayer(file, At(i))) return false;
  }
  return true;
}

Bool CBlendLayers::ReadLayer(HyperFile* file, BlendLayer** out, Int32 level) {
  *out = nullptr;
  Int32 kind = 0;
  if (!file->ReadInt32(&kind)) return false;
  // Kinds from kBlendFolder through kBlendTransform count as known.
  const bool known = kind >= kBlendFolder && kind <= kBlendTransform;
  if (!known) ReportAssertion(196, "blendlayers");
  BlendLayer* layer = known ? NewLayer(kind) : nullptr;
  if (layer == nullptr) {
    // A known kind that could not be built is reported as out of memory, an unknown kind as bad
    // data.
    file->SetError(known ? kHfErrorOutOfMemory : kHfErrorBadData);
    return false;
  }
  Bool selected = false;
  Utf16String name;
  Int32 id = 0;
  Int32 flags = 0;
  bool ok = file->ReadBool(&selected) && file->ReadString(&name) && file->ReadInt32(&id) && file->ReadInt32(&flags) &&
            layer->ReadData(file, level);
  Bool enabled = true;
  // The enabled flag exists only from level 2, so older files leave it true.
  if (ok && level >= 2) ok = file->ReadBool(&enabled);
  // On any failure the half-built layer is deleted and *out stays null.
  if (!ok) {
    DeleteObject(layer);
    return false;
  }
  layer->SetSelected(selected);
  layer->SetName(name);
  layer->SetId(id);
  layer->SetFlags(flags);
  layer->SetEnabled(enabled);
  layer->SetOwner(this);
  *out = layer;
  return true;
}

// A layer takes at least its kind, selected flag, name, id and flags.
Bool CBlendLayers::ReadLayers(HyperFile* file, Bool clearFirst) {
  if (clearFirst) FreeAll();
  Int32 count = 0;
  Int32 level = 0;
  if (!file->ReadInt32Pair(&count, &level)) return false;
  // With clearFirst set, an empty list returns here once the old layers are freed.
  if (clearFirst && count == 0) return true;
  // The sum is 22, the least one layer can take by the rule above.
  if (!file->CheckCount(count, 5 + 2 + 5 + 5 + 5)) return false;
  // Space for every layer is reserved up front, before the loop appends them.
  if (!elements_.EnsureSpace(count, -1, true)) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  for (Int32 i = 0; i < count; ++i) {
    BlendLayer* layer = nullptr;
    // A failure stops reading, and layers appended before it stay in the list.
    if (!ReadLayer(file, &layer, level)) return false;
    if (!AppendLayer(layer)) {
      DeleteObject(layer);
      file->SetError(kHfErrorOutOfMemory);
      return false;
    }
  }
  return true;
}

// --- the custom type ---------------------------------------------------------------------------------

Bool iBlendDataType::CopyFrom(const iBlendDataType& source, AliasTranslation* translation) {
  if (&source == this) return true;
  // setting_ is copied even when the layer copy then fails.
  setting_ = source.setting_;
  return source.layers_.CopyLayersInto(&layers_, translation);
}

Bool iBlendDataType::Equals(const iBlendDataType& other) const {
  // Equal when the settings match and the layer lists compare equal in order.
  return setting_ == other.setting_ && layers_.Compare(&other.layers_) == 0;
}

Bool iBlendDataType::GetParameterById(const ParameterId& id, ValueVariant* out, Int32* handled) const {
  // The first level packs 10000 + layer id * 20 + data index, so 10043 gives layer 2 and data
  // index 3; the remaining levels go to the layer.
  const Int32 first = id.LevelAt(0).id - 10000;
  if (first < 0) return false;
  const BlendLayer* layer = layers_.FindLayerById(first / 20);
  if (layer == nullptr) return false;
  // True means the layer was found; whether the index was served shows only through handled.
  layer->GetDataParameter(first % 20, id.TailFrom(1), out, handled);
  return true;
}

Bool iBlendDataType::SetParameterById(const ParameterId& id, const ValueVariant& value, Int32* handled) {
  const Int32 first = id.LevelAt(0).id - 10000;
  if (first < 0) return false;
  BlendLayer* layer = layers_.FindLayerById(first / 20);
  if (layer == nullptr) return false;
  layer->SetDataParameter(first % 20, id.TailFrom(1), value, handled);
  return true;
}

Bool iBlendDataType::TypeWrite(const void* object, HyperFile* file) {
  if (object == nullptr || file == nullptr) return false;
  const auto* data = static_cast<const iBlendDataType*>(object);
  // Layers go first and setting_ last, the order TypeRead expects.
  if (!data->layers_.WriteLayers(file)) return false;
  file->WriteInt32(data->setting_);  // its result is left to the file's error state
  return true;
}

Bool iBlendDataType::TypeRead(void* object, HyperFile* file, Int32) {
  if (object == nullptr || file == nullptr) return false;
  auto* data = static_cast<iBlendDataType*>(object);
  // ReadLayers frees the current layers before reading.
  if (!data->layers_.ReadLayers(file, true)) return false;
  return file->ReadInt32(&data->setting_);
}

}  // namespace scenelib
