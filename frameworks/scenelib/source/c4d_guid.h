// GUIDs of the scene document; the GUID source is injectable so that written files are reproducible.
#pragma once

#include "c4d_types.h"

namespace scenelib {

// 16 bytes in the system GUID layout (Int32, two Int16, eight bytes; machine byte order).
struct GuidValue {
  UInt8 bytes[16] = {};
  void Clear();
  bool IsZero() const;
  bool operator==(const GuidValue& o) const;
};

void CopyGuid(GuidValue* destination, const GuidValue* source);

// Clears the GUID, then fills it from the GUID source; it stays zero when the source fails.
void GenerateGuid(GuidValue* guid);

// A GUID source fills 16 bytes and answers true, or false on failure.
// Null restores the system generator (random bytes of the kernel, version 4 layout).
using GuidSource = bool (*)(void* context, UInt8 out[16]);
void SetGuidSource(GuidSource source, void* context);

// A reproducible source for tests and reproducible files: the counter's value big-endian in the
// last eight bytes, a fixed tag in the first eight; counts up from the given start.
struct CounterGuidSource {
  UInt64 next = 1;
  static bool Generate(void* context, UInt8 out[16]);
};

}  // namespace scenelib
