// The multi-level parameter id.
#pragma once

#include "c4d_types.h"

namespace scenelib {

class HyperFile;

// The deepest parameter id a file may hold (real ids have a handful of levels).
constexpr Int32 kMaxParameterIdDepth = 64;

struct ParameterIdLevel {
  Int32 id = 0;
  Int32 dataType = 0;   // 0 = any; 5 sub-container, 23 vector, 1 passed over by the getter
  Int32 qualifier = 0;  // 0 = any
  ParameterIdLevel() = default;
  ParameterIdLevel(Int32 i, Int32 type = 0, Int32 q = 0) : id(i), dataType(type), qualifier(q) {}
  Bool Matches(const ParameterIdLevel& other) const {
    return id == other.id && (dataType == 0 || other.dataType == 0 || dataType == other.dataType) &&
           (qualifier == 0 || other.qualifier == 0 || qualifier == other.qualifier);
  }
  Bool IsZero() const { return id == 0 && dataType == 0 && qualifier == 0; }
};

class ParameterId {
 public:
  ParameterId() = default;
  ParameterId(const ParameterId& other) { Assign(other); }
  explicit ParameterId(Int32 id) { PushLevel(ParameterIdLevel(id)); }
  explicit ParameterId(const ParameterIdLevel& level) { PushLevel(level); }
  ParameterId(const ParameterIdLevel& a, const ParameterIdLevel& b) {
    PushLevel(a);
    PushLevel(b);
  }
  ~ParameterId();
  ParameterId& operator=(const ParameterId& other) { return Assign(other); }

  ParameterId& Assign(const ParameterId& other);
  void Swap(ParameterId& other) {
    const Int32 c = count_;
    ParameterIdLevel* l = levels_;
    count_ = other.count_;
    levels_ = other.levels_;
    other.count_ = c;
    other.levels_ = l;
  }
  void PushLevel(const ParameterIdLevel& level);
  // The level at the index (-1: the last level whose id is not 0); the shared zero level outside.
  const ParameterIdLevel& LevelAt(Int32 index) const;
  Int32 LevelCount() const { return count_; }
  Int32 Depth() const;
  Bool Equals(const ParameterId& other) const;
  ParameterId TailFrom(Int32 index) const;  // the levels from the index up to the first zero id
  Bool Write(HyperFile* file) const;
  // The mirror: chunk 1 by its level (2: id, data type and qualifier per level; 1: without the
  // qualifier; 0: no levels). The depth is checked against the bytes left.
  Bool Read(HyperFile* file);

 private:
  Int32 count_ = 0;
  ParameterIdLevel* levels_ = nullptr;
};

}  // namespace scenelib
