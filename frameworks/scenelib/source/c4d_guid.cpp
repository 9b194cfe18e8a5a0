/*
 * Makes 16-byte GUIDs from a process-wide source function and its context, installed by
 * SetGuidSource. When no source is set, it uses kernel random bytes stamped with the version-4 and
 * variant bits. GenerateGuid zeroes the target first, so a failing source leaves it all zero.
 * CounterGuidSource produces predictable values by passing its own object as the context.
 */
#include "c4d_guid.h"

#include <sys/random.h>

#include <cstring>

namespace scenelib {

namespace {
GuidSource g_source = nullptr;
void* g_context = nullptr;

bool SystemGuid(UInt8 out[16]) {
  size_t got = 0;
  // getrandom may return fewer bytes than asked, so the loop continues from where it stopped. An
  // error or a zero return gives up.
  while (got < 16) {
    const ssize_t n = ::getrandom(out + got, 16 - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  out[7] = static_cast<UInt8>((out[7] & 0x0F) | 0x40);  // version 4 (Data3 is little-endian)
  out[8] = static_cast<UInt8>((out[8] & 0x3F) | 0x80);  // variant
  return true;
}
}  // namespace

void GuidValue::Clear() { std::memset(bytes, 0, sizeof bytes); }

bool GuidValue::IsZero() const {
  for (UInt8 b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

bool GuidValue::operator==(const GuidValue& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }

void CopyGuid(GuidValue* destination, const GuidValue* source) {
  if (destination != nullptr && source != nullptr) std::memcpy(destination->bytes, source->bytes, 16);
}

void GenerateGuid(GuidValue* guid) {
  if (guid == nullptr) return;
  guid->Clear();
  UInt8 out[16] = {};
  const bool ok = g_source != nullptr ? g_source(g_context, out) : SystemGuid(out);
  if (ok) std::memcpy(guid->bytes, out, 16);
}

void SetGuidSource(GuidSource source, void* context) {
  g_source = source;
  g_context = context;
}

bool CounterGuidSource::Generate(void* context, UInt8 out[16]) {
  auto* self = static_cast<CounterGuidSource*>(context);
  if (self == nullptr) return false;
  static const UInt8 kTag[8] = {'K', 'I', 'R', 'V', 'O', 'G', 'I', 'D'};
  std::memcpy(out, kTag, 8);
  const UInt64 v = self->next++;
  // Big-endian counter. For example, next = 0x0102 gives bytes 8 to 15 as 00 00 00 00 00 00 01 02,
  // and next becomes 0x0103.
  for (int i = 0; i < 8; ++i) out[8 + i] = static_cast<UInt8>(v >> (8 * (7 - i)));
  return true;
}

}  // namespace scenelib
