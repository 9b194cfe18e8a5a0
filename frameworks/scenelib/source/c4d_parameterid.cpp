/*
 * Holds a multi-level parameter id as a heap array of levels, each with an id, a data type and a
 * qualifier. PushLevel grows the array by one level at a time, and Assign makes a deep copy.
 * LevelAt returns a shared all-zero level for any index outside the array, so Equals can walk two
 * ids of different lengths side by side. Depth, TailFrom and Write stop at the first level whose
 * id is 0. Read builds a separate id and assigns it only after the whole chunk has been read, so a
 * failed read leaves the id unchanged.
 */
#include "c4d_parameterid.h"

#include <cstring>

#include "c4d_hyperfile.h"
#include "c4d_memory.h"

namespace scenelib {

namespace {
// Returned by reference from LevelAt for out-of-range indexes, so it must live at namespace scope
// rather than on the stack.
const ParameterIdLevel kZeroLevel;
}

ParameterId::~ParameterId() {
  FreeMemory(levels_);
  count_ = 0;
}

ParameterId& ParameterId::Assign(const ParameterId& other) {
  if (&other == this) return *this;
  // The copy is made before the old levels are freed, so a failed allocation keeps the old levels
  // and count.
  ParameterIdLevel* copy = nullptr;
  if (other.count_ > 0) {
    copy = static_cast<ParameterIdLevel*>(
        AllocateMemoryCleared(static_cast<UInt64>(other.count_) * sizeof(ParameterIdLevel)));
    if (copy == nullptr) return *this;  // the id stays as it was
    std::memcpy(static_cast<void*>(copy), other.levels_, static_cast<size_t>(other.count_) * sizeof(ParameterIdLevel));
  }
  FreeMemory(levels_);
  levels_ = copy;
  // An empty source leaves copy null, so the id ends with no levels and a count of 0.
  count_ = copy != nullptr ? other.count_ : 0;
  return *this;
}

void ParameterId::PushLevel(const ParameterIdLevel& level) {
  const ParameterIdLevel copy = level;  // the level may live in this id
  auto* grown = static_cast<ParameterIdLevel*>(
      AllocateMemoryCleared(static_cast<UInt64>(count_ + 1) * sizeof(ParameterIdLevel)));
  // On allocation failure the id is untouched and count_ does not grow; Read detects the failure
  // by comparing the count before and after.
  if (grown == nullptr) return;
  if (count_ > 0) std::memcpy(static_cast<void*>(grown), levels_, static_cast<size_t>(count_) * sizeof(ParameterIdLevel));
  // This may free the storage that `level` points into, which is why the value was copied first.
  FreeMemory(levels_);
  levels_ = grown;
  levels_[count_++] = copy;
}

const ParameterIdLevel& ParameterId::LevelAt(Int32 index) const {
  // With -1 the search goes back from the end past zero ids. For ids {7, 3, 0} it starts at index
  // 2, steps to 1 and returns the level with id 3. It never goes below index 0, even if that
  // level's id is 0.
  if (index == -1 && count_ > 0) {
    index = count_ - 1;
    while (index > 0 && levels_[index].id == 0) --index;
  }
  if (index < 0 || index >= count_) return kZeroLevel;
  return levels_[index];
}

Int32 ParameterId::Depth() const {
  Int32 d = 0;
  while (d < count_ && levels_[d].id != 0) ++d;
  return d;
}

Bool ParameterId::Equals(const ParameterId& other) const {
  // Levels past either end compare as all-zero, and Matches treats a data type or qualifier of 0
  // as a wildcard. An all-zero level in `other` ends the comparison as equal, so any levels after
  // it are ignored. {7,3} against {7} is unequal, because id 3 fails to match the zero level.
  for (Int32 i = 0;; ++i) {
    const ParameterIdLevel& a = LevelAt(i);
    const ParameterIdLevel& b = other.LevelAt(i);
    if (!a.Matches(b)) return false;
    if (b.IsZero()) return true;
    if (i >= count_ && i >= other.count_) return true;  // both past their ends (b is then zero)
  }
}

ParameterId ParameterId::TailFrom(Int32 index) const {
  ParameterId tail;
  // A negative index starts at 0. For {7, 3, 0, 5}, TailFrom(1) gives {3}. A level that PushLevel
  // fails to add is simply missing from the tail.
  for (Int32 i = index < 0 ? 0 : index; i < count_ && levels_[i].id != 0; ++i) tail.PushLevel(levels_[i]);
  return tail;
}

Bool ParameterId::Write(HyperFile* file) const {
  if (file == nullptr) return false;
  // Levels after the first zero id are not written.
  const Int32 depth = Depth();
  file->WriteChunkStart(1, 2);
  file->WriteInt32(depth);
  for (Int32 i = 0; i < depth; ++i) {
    file->WriteInt32(levels_[i].id);
    file->WriteInt32(levels_[i].dataType);
    file->WriteInt32(levels_[i].qualifier);
  }
  file->WriteChunkEnd();
  return true;  // a failed write shows in the HyperFile's error state
}

Bool ParameterId::Read(HyperFile* file) {
  if (file == nullptr) return false;
  ParameterId fresh;
  Int32 chunkId = 0;
  Int32 level = 0;
  if (!file->ReadChunkStart(&chunkId, &level)) return false;
  if (chunkId != 1) {
    file->SetError(kHfErrorBadData);
    return false;
  }
  // A level 0 chunk carries no levels and reads as an empty id.
  if (level >= 1) {
    Int32 depth = 0;
    const Int64 perLevel = level >= 2 ? 15 : 10;  // two or three typed Int32 values
    // The depth is checked before the loop, so an oversized count fails before any level is
    // allocated.
    if (!file->ReadInt32(&depth) || !file->CheckCount(depth, perLevel)) return false;
    if (depth > kMaxParameterIdDepth) {
      file->SetError(kHfErrorBadData);
      return false;
    }
    for (Int32 i = 0; i < depth; ++i) {
      ParameterIdLevel l;
      if (!file->ReadInt32(&l.id) || !file->ReadInt32(&l.dataType)) return false;
      if (level >= 2 && !file->ReadInt32(&l.qualifier)) return false;
      const Int32 before = fresh.count_;
      fresh.PushLevel(l);
      if (fresh.count_ == before) {
        file->SetError(kHfErrorOutOfMemory);
        return false;
      }
    }
  }
  // Skips whatever the chunk holds after the levels this code reads.
  if (!file->SkipToChunkEnd()) return false;
  Assign(fresh);
  // Assign keeps the old levels when its allocation fails, and a count mismatch shows that
  // failure.
  if (count_ != fresh.count_) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  return true;
}

}  // namespace scenelib
