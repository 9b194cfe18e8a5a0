// A random program of writes, applied to the scene file writer: the reader's round-trip tests
// compare the reader's tree with it, and the scene file fuzzer's seeds are made from it.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "c4d_hyperfile.h"

namespace testutil {

// One write of the program: kind picks the HyperFile call in Apply (0 to 12), and RandomProgram
// fills only the fields that kind reads. i holds integers, a bool as 0 or 1 and a chunk id; level
// holds only a chunk start's level; f holds one, three or twelve reals; text holds a string or a
// path; bytes holds a memory block.
struct Op {
  int kind;
  int64_t i = 0;
  int32_t level = 0;
  std::vector<double> f;
  std::u16string text;
  std::vector<uint8_t> bytes;
};

// The same seed always gives the same program, since every draw comes from one mt19937 in a fixed
// order. depth counts the chunks left open, so a chunk end is only drawn while one is open. The
// result can be longer than count, because the ends of chunks still open are appended after the
// loop.
inline std::vector<Op> RandomProgram(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::vector<Op> ops;
  int depth = 0;
  // rng() modulo n, so the result lies in 0..n-1 and n must be positive.
  auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  // The reals give the float writer both zeros, 1e308, a 32-bit integer scaled by 2^-100 up to
  // 2^99, negative sevenths, and exact multiples of 0.125 from 0 to 124.875.
  auto real = [&]() {
    switch (rnd(6)) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return std::ldexp(static_cast<double>(rng()), rnd(200) - 100);
      case 3: return -static_cast<double>(rng()) / 7.0;
      case 4: return 1e308;
      default: return static_cast<double>(rnd(1000)) * 0.125;
    }
  };
  for (int k = 0; k < count; ++k) {
    Op op;
    op.kind = rnd(13);
    // A chunk end with nothing open would leave the chunks unbalanced, so it becomes a chunk start
    // instead; at depth 0 a start is therefore drawn twice as often.
    if (op.kind == 11 && depth == 0) op.kind = 10;
    switch (op.kind) {
      case 0: op.i = static_cast<int32_t>(rng()); break;  // Int32
      // Two 32-bit draws are joined with the first as the high word; the cast gives a negative
      // value whenever that word's top bit is set.
      case 1: op.i = static_cast<int64_t>((uint64_t(rng()) << 32) | rng()); break;  // Int64
      case 2: op.f = {real()}; break;  // Float
      case 3: op.i = rnd(2); break;  // Bool
      case 4: op.i = rnd(256); break;  // UInt8
      // Whole milliseconds from 0 to 99.999 seconds.
      case 5: op.f = {static_cast<double>(rnd(100000)) / 1000.0}; break;  // time from seconds
      case 6: op.f = {real(), real(), real()}; break;  // vector
      case 7: {  // string with any code units, some empty
        // One string in four is empty outright; the others have 0 to 39 units, so rnd(40) can also
        // give an empty one.
        const int n = rnd(4) == 0 ? 0 : rnd(40);
        // One unit in three is any 16-bit value, unpaired surrogates included; the rest are
        // printable ASCII from 32 to 126.
        for (int j = 0; j < n; ++j) op.text.push_back(static_cast<char16_t>(rnd(3) == 0 ? rng() & 0xFFFF : 32 + rnd(95)));
        break;
      }
      case 8: {  // memory block
        // One block in three is empty; the others hold 0 to 299 random bytes.
        const int n = rnd(3) == 0 ? 0 : rnd(300);
        for (int j = 0; j < n; ++j) op.bytes.push_back(static_cast<uint8_t>(rng()));
        break;
      }
      // Apply reads these twelve reals as three components each for off, v1, v2 and v3, in that
      // order.
      case 9: for (int j = 0; j < 12; ++j) op.f.push_back(real()); break;  // matrix
      case 10:
        op.i = static_cast<int32_t>(rng());
        op.level = rnd(12);
        ++depth;
        break;  // chunk start
      case 11: --depth; break;  // chunk end
      case 12: {  // file name
        const int n = rnd(20);
        // Units from 47 to 106: '/', the digits, some punctuation, the capitals and 'a' to 'j'.
        for (int j = 0; j < n; ++j) op.text.push_back(static_cast<char16_t>(47 + rnd(60)));
        break;
      }
    }
    ops.push_back(op);
  }
  // Closes every chunk still open, so the writer always ends with balanced chunks.
  while (depth-- > 0) {
    Op end;
    end.kind = 11;
    ops.push_back(end);
  }
  return ops;
}

// Widens each char16_t to UInt16 in order and hands the units with their count to
// SetFromCodeUnits, so kind 7's arbitrary units reach the writer as they were drawn.
inline scenelib::Utf16String ToString(const std::u16string& s) {
  scenelib::Utf16String out;
  std::vector<scenelib::UInt16> units(s.begin(), s.end());
  out.SetFromCodeUnits(units.data(), static_cast<scenelib::Int32>(units.size()));
  return out;
}

// Replays the ops on h in order. Kinds 2, 5, 6 and 9 index f directly, so ops built by hand must
// fill f with 1, 1, 3 and 12 values.
inline void Apply(const std::vector<Op>& ops, scenelib::HyperFile& h) {
  using namespace scenelib;
  for (const Op& op : ops) {
    switch (op.kind) {
      case 0: h.WriteInt32(static_cast<Int32>(op.i)); break;
      case 1: h.WriteInt64(op.i); break;
      case 2: h.WriteFloat(op.f[0]); break;
      case 3: h.WriteBool(op.i != 0); break;
      case 4: h.WriteUInt8(static_cast<UInt8>(op.i)); break;
      case 5: h.WriteTime(TimeValue::FromSeconds(op.f[0])); break;
      case 6: h.WriteVector(Vector3(op.f[0], op.f[1], op.f[2])); break;
      case 7: h.WriteString(ToString(op.text)); break;
      case 8: h.WriteMemory(op.bytes.data(), static_cast<Int64>(op.bytes.size())); break;
      case 9: {
        Matrix4x3 m;
        // Triples 0-2, 3-5, 6-8 and 9-11 of op.f go to off, v1, v2 and v3.
        Vector3* v[4] = {&m.off, &m.v1, &m.v2, &m.v3};
        for (int j = 0; j < 4; ++j) *v[j] = Vector3(op.f[3 * j], op.f[3 * j + 1], op.f[3 * j + 2]);
        h.WriteMatrix(m);
        break;
      }
      case 10: h.WriteChunkStart(static_cast<Int32>(op.i), op.level); break;
      case 11: h.WriteChunkEnd(); break;
      case 12: {
        FilePath p;
        p.SetPathText(ToString(op.text));
        h.WriteFilePath(p);
        break;
      }
    }
  }
}

}  // namespace testutil
