// Kirvo host layer: basic types, Vector and Matrix.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cmath>

#include "kirvo_export.h"

using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Int = Int64;         // sizes and indexes of memory blocks
using Float = double;      // the host's real
using Float32 = float;
using Float64 = double;
using Bool = bool;
using Char = char;
using UChar = unsigned char;
using Utf32Char = char32_t;

// Four-character code as an Int32 ('C4DC' = 1127498819).
constexpr Int32 KirvoFourCC(char a, char b, char c, char d)
{
  return Int32((UInt32(UChar(a)) << 24) | (UInt32(UChar(b)) << 16) | (UInt32(UChar(c)) << 8) | UInt32(UChar(d)));
}

// Three doubles. Arithmetic is component-wise except for the dot product (operator*) and the
// cross product (operator%), scaling by a Float, and the comparison (exact).
struct Vector
{
  Float x = 0.0, y = 0.0, z = 0.0;

  constexpr Vector() = default;
  constexpr explicit Vector(Float v) : x(v), y(v), z(v) {}
  constexpr Vector(Float ax, Float ay, Float az) : x(ax), y(ay), z(az) {}

  Vector& operator+=(const Vector& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector& operator-=(const Vector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector& operator*=(Float s) { x *= s; y *= s; z *= s; return *this; }
  Vector& operator/=(Float s) { x /= s; y /= s; z /= s; return *this; }
  friend Vector operator+(Vector a, const Vector& b) { return a += b; }
  friend Vector operator-(Vector a, const Vector& b) { return a -= b; }
  friend Vector operator-(const Vector& a) { return Vector(-a.x, -a.y, -a.z); }
  friend Vector operator*(Vector a, Float s) { return a *= s; }
  friend Vector operator*(Float s, Vector a) { return a *= s; }
  friend Vector operator/(Vector a, Float s) { return a /= s; }
  // Dot product.
  friend Float operator*(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Cross product.
  friend Vector operator%(const Vector& a, const Vector& b)
  {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  }
  friend bool operator==(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  friend bool operator!=(const Vector& a, const Vector& b) { return !(a == b); }
  // Component-wise product.
  Vector Mul(const Vector& o) const { return Vector(x * o.x, y * o.y, z * o.z); }
  Float GetLength() const { return std::sqrt(x * x + y * y + z * z); }
  Float GetSquaredLength() const { return x * x + y * y + z * z; }
  // The unit vector; a zero vector stays zero.
  Vector GetNormalized() const
  {
    Float l = GetLength();
    return l > 0.0 ? Vector(x / l, y / l, z / l) : Vector();
  }
};

inline Float Dot(const Vector& a, const Vector& b) { return a * b; }
inline Vector Cross(const Vector& a, const Vector& b) { return a % b; }

// Affine matrix: offset and three axes. A point p maps to off + v1*p.x + v2*p.y + v3*p.z.
struct Matrix
{
  Vector off;
  Vector v1{1.0, 0.0, 0.0};
  Vector v2{0.0, 1.0, 0.0};
  Vector v3{0.0, 0.0, 1.0};

  constexpr Matrix() = default;
  constexpr Matrix(const Vector& o, const Vector& a, const Vector& b, const Vector& c) : off(o), v1(a), v2(b), v3(c) {}

  Vector Transform(const Vector& p) const { return off + v1 * p.x + v2 * p.y + v3 * p.z; }
  Vector TransformVector(const Vector& p) const { return v1 * p.x + v2 * p.y + v3 * p.z; }
  friend Vector operator*(const Matrix& m, const Vector& p) { return m.Transform(p); }
  friend Matrix operator*(const Matrix& a, const Matrix& b)
  {
    return Matrix(a.Transform(b.off), a.TransformVector(b.v1), a.TransformVector(b.v2), a.TransformVector(b.v3));
  }
  friend bool operator==(const Matrix& a, const Matrix& b)
  {
    return a.off == b.off && a.v1 == b.v1 && a.v2 == b.v2 && a.v3 == b.v3;
  }
  friend bool operator!=(const Matrix& a, const Matrix& b) { return !(a == b); }
};

constexpr Float PI = 3.14159265358979323846;
inline Float DegToRad(Float d) { return d * (PI / 180.0); }
inline Float RadToDeg(Float r) { return r * (180.0 / PI); }

// Generic "not found" index and the host's maximum Int32.
constexpr Int32 NOTOK = -1;
constexpr Int32 LIMIT_INT32_MAX = 2147483647;
