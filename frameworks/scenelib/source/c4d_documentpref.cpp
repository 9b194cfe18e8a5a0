/*
 * Document preferences: frames per second, a time range with an inner range, four switches, two
 * settings and their chunk format. Each setter clamps its new time against the bounds already in
 * place: min not below -600 seconds and not above max, max not below min, inner times within min
 * and max, and inner min not above inner max. Because of this, the order of calls decides which
 * value gives way. WriteChunks and ReadPrefChunk share one field order, and the later fields are
 * read only at higher chunk levels.
 */
#include "c4d_documentpref.h"

#include <cmath>

#include "c4d_hyperfile.h"

namespace scenelib {

namespace {
// The floor applied to the minimum time by SetMinTime and after reading.
const TimeValue kLowestTime = TimeValue::FromSeconds(-600.0);
}

// Compares the times as fractions by cross-multiplying; 1/2 against 2/3 compares 3 with 4 and
// answers true. Identical numerator and denominator answer false at once. Both products are
// floored, so products that differ only in their fractional part count as equal.
Bool TimeIsLess(const TimeValue& a, const TimeValue& b) {
  if (a.GetNumerator() == b.GetNumerator() && a.GetDenominator() == b.GetDenominator()) return false;
  return std::floor(a.GetNumerator() * b.GetDenominator()) < std::floor(b.GetNumerator() * a.GetDenominator());
}

Bool TimeIsGreater(const TimeValue& a, const TimeValue& b) {
  if (a.GetNumerator() == b.GetNumerator() && a.GetDenominator() == b.GetDenominator()) return false;
  return std::floor(a.GetNumerator() * b.GetDenominator()) > std::floor(b.GetNumerator() * a.GetDenominator());
}

DocumentPref::DocumentPref()
    : maxTime_(TimeValue::FromSeconds(3.0)), innerMaxTime_(TimeValue::FromSeconds(3.0)) {}

void DocumentPref::SetFramesPerSecond(Int32 fps, BaseDocument*) {
  // Clamped to 1..1000, so 0 becomes 1 and 2400 becomes 1000. The document argument is not used
  // here or in the other setters.
  framesPerSecond_ = fps <= 0 ? 1 : (fps > 1000 ? 1000 : fps);
}

void DocumentPref::SetRealSetting(Float64 value, BaseDocument*) { realSetting_ = value; }
void DocumentPref::SetFlagSetting(Bool value, BaseDocument*) { flagSetting_ = value; }

void DocumentPref::ClampInnerTimes() {
  // Pulls both inner times into [min, max] after either bound moves. An inner pair that was
  // ordered stays ordered, because both are clamped the same way.
  for (TimeValue* t : {&innerMinTime_, &innerMaxTime_}) {
    if (TimeIsLess(*t, minTime_)) *t = minTime_;
    if (TimeIsGreater(*t, maxTime_)) *t = maxTime_;
  }
}

void DocumentPref::SetMinTime(const TimeValue& t, BaseDocument*) {
  // The -600-second floor is applied before the cap at maxTime, so when max lies below that floor
  // the cap wins.
  minTime_ = t;
  if (TimeIsLess(minTime_, kLowestTime)) minTime_ = kLowestTime;
  if (TimeIsGreater(minTime_, maxTime_)) minTime_ = maxTime_;
  ClampInnerTimes();
}

void DocumentPref::SetMaxTime(const TimeValue& t, BaseDocument*) {
  maxTime_ = t;
  // Max is only held at or above min; no floor is applied here.
  if (TimeIsLess(maxTime_, minTime_)) maxTime_ = minTime_;
  ClampInnerTimes();
}

void DocumentPref::SetInnerMinTime(const TimeValue& t, BaseDocument*) {
  innerMinTime_ = t;
  if (TimeIsLess(innerMinTime_, minTime_)) innerMinTime_ = minTime_;
  if (TimeIsGreater(innerMinTime_, maxTime_)) innerMinTime_ = maxTime_;
  // The check against the inner max runs last, so it overrides the range clamps above it.
  if (TimeIsGreater(innerMinTime_, innerMaxTime_)) innerMinTime_ = innerMaxTime_;
}

void DocumentPref::SetInnerMaxTime(const TimeValue& t, BaseDocument*) {
  innerMaxTime_ = t;
  if (TimeIsLess(innerMaxTime_, minTime_)) innerMaxTime_ = minTime_;
  if (TimeIsGreater(innerMaxTime_, maxTime_)) innerMaxTime_ = maxTime_;
  if (TimeIsLess(innerMaxTime_, innerMinTime_)) innerMaxTime_ = innerMinTime_;
}

// Copies the fields directly, so no clamping runs and the target takes the values as they are.
void DocumentPref::CopyFieldsTo(DocumentPref* d) const {
  if (d == nullptr) return;
  d->realSetting_ = realSetting_;
  d->framesPerSecond_ = framesPerSecond_;
  d->minTime_ = minTime_;
  d->maxTime_ = maxTime_;
  d->innerMinTime_ = innerMinTime_;
  d->innerMaxTime_ = innerMaxTime_;
  d->flagSetting_ = flagSetting_;
  for (Int32 i = 0; i < 4; ++i) d->switches_[i] = switches_[i];
}

Bool DocumentPref::WriteChunks(HyperFile* file) {
  // Chunk level 4 means every optional trailing field is written. The first Int32 is a 0 that
  // ReadPrefChunk reads and drops.
  if (file == nullptr || !file->WriteChunkStart(kChunkDocumentPref, 4) || !file->WriteInt32(0) ||
      !file->WriteInt32(framesPerSecond_) || !file->WriteTime(minTime_) || !file->WriteTime(maxTime_) ||
      !file->WriteTime(innerMinTime_) || !file->WriteTime(innerMaxTime_)) {
    return false;
  }
  for (Bool s : switches_) {
    if (!file->WriteBool(s)) return false;
  }
  // The two trailing false values fill the slots that levels 3 and 4 read and ignore.
  return file->WriteFloat(realSetting_) && file->WriteBool(flagSetting_) && file->WriteBool(false) &&
         file->WriteBool(false) && file->WriteChunkEnd();
}

// False only for a wrong chunk id or a null file. A read that fails partway still answers true and
// keeps the fields already read. Only the minimum time is floored afterwards; max and inner times
// are taken without clamping.
Bool DocumentPref::ReadPrefChunk(HyperFile* file, Int32 id, Int32 level) {
  if (id != kChunkDocumentPref || file == nullptr) return false;
  Int32 dropped = 0;
  Bool ignored = false;
  if (!file->ReadInt32(&dropped) || !file->ReadInt32(&framesPerSecond_) || !file->ReadTime(&minTime_) ||
      !file->ReadTime(&maxTime_) || !file->ReadTime(&innerMinTime_) || !file->ReadTime(&innerMaxTime_)) {
    return true;
  }
  if (TimeIsLess(minTime_, kLowestTime)) minTime_ = kLowestTime;
  for (Bool& s : switches_) {
    if (!file->ReadBool(&s)) return true;
  }
  // Each level adds one trailing field: level 1 the real setting, level 2 the flag, levels 3 and 4
  // two bools that are ignored.
  if (level > 0 && !file->ReadFloat(&realSetting_)) return true;
  if (level > 1 && !file->ReadBool(&flagSetting_)) return true;
  if (level > 2 && !file->ReadBool(&ignored)) return true;
  if (level > 3) file->ReadBool(&ignored);
  return true;
}

}  // namespace scenelib
