// Basic value types of the scene document core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scenelib {

using Int8 = std::int8_t;
using UInt8 = std::uint8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Float32 = float;
using Float64 = double;
using Float = double;  // the document's Float is 64-bit
using Bool = bool;

struct Vector3 {
  Float64 x = 0.0;
  Float64 y = 0.0;
  Float64 z = 0.0;
  Vector3() = default;
  Vector3(Float64 ax, Float64 ay, Float64 az) : x(ax), y(ay), z(az) {}
  bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Vector3& o) const { return !(*this == o); }
};

// Memory order: offset, then the three axis vectors.
struct Matrix4x3 {
  Vector3 off;
  Vector3 v1{1.0, 0.0, 0.0};
  Vector3 v2{0.0, 1.0, 0.0};
  Vector3 v3{0.0, 0.0, 1.0};
  bool operator==(const Matrix4x3& o) const { return off == o.off && v1 == o.v1 && v2 == o.v2 && v3 == o.v3; }
};

}  // namespace scenelib
