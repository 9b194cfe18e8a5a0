// The host's cursor over a chunked scene file (see c4d_scenefile.h).
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "c4d_scenefile.h"

namespace scenefile {

namespace {
// The printf attribute lets GCC and Clang check each call's arguments against its format.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  // vsnprintf cuts longer messages to 511 characters plus the terminator.
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}
}  // namespace

// Names a type code for messages; any other code gives 'unknown'.
const char* TypeName(uint8_t code) {
  switch (code) {
    case kChunkStart: return "chunk start";
    case kChunkEnd: return "chunk end";
    case kUInt8: return "UInt8";
    case kInt32: return "Int32";
    case kInt64: return "Int64";
    case kFloat: return "Float";
    case kBool: return "Bool";
    case kTime: return "time";
    case kVector: return "vector";
    case kMatrix: return "matrix";
    case kMemory: return "memory block";
    case kImage: return "image";
    case kString: return "string";
    case kFilePath: return "file name";
    case kLargeMemory: return "large memory block";
    default: return "unknown";
  }
}

// A null `data` is treated as empty, so the first Need fails as truncated instead of reading
// through the null pointer.
Reader::Reader(const uint8_t* data, size_t size, const Limits& limits)
    : data_(data), size_(data == nullptr ? 0 : size), limits_(limits) {}

// Keeps only the first failure and prefixes its message with the offset, e.g. 'offset 17: ...'. It
// returns false so callers can return its result.
bool Reader::Fail(ErrorKind kind, uint64_t offset, const std::string& text) {
  if (!error_.failed()) {
    error_.kind = kind;
    error_.offset = offset;
    error_.message = Format("offset %" PRIu64 ": ", offset) + text;
  }
  return false;
}

// Once the reader has failed, every later Need returns false, so a chain of reads stops at the
// first error. Comparing n with size_ - pos_, rather than pos_ + n with size_, keeps the sum from
// overflowing; it relies on pos_ never passing size_.
bool Reader::Need(size_t n, const char* what) {
  if (Failed()) return false;
  if (n > size_ - pos_) {
    return Fail(ErrorKind::kTruncated, pos_,
                Format("%s needs %zu bytes but only %zu remain", what, n, size_ - pos_));
  }
  return true;
}

// Big-endian, with no bounds check of its own: callers must have passed Need for four bytes first.
uint32_t Reader::U32() {
  const uint8_t* p = data_ + pos_;
  pos_ += 4;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Big-endian: the first four bytes are the high half.
uint64_t Reader::U64() {
  const uint64_t hi = U32();
  return (hi << 32) | U32();
}

// A Float whose exponent bits are all set (infinity or NaN) reads as 0.0.
double Reader::FloatValue() {
  // The width comes from the header's flag: four bytes for single precision, eight otherwise.
  if (floatWidth_ == 4) {
    uint32_t bits = U32();
    if ((bits & 0x7F800000u) == 0x7F800000u) bits = 0;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  uint64_t bits = U64();
  if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) bits = 0;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// The header is 13 bytes: magic, ident and version as big-endian 32-bit words, then a one-byte
// float-width flag.
bool Reader::ReadHeader(Header* header, uint32_t expectedIdent) {
  if (!Need(kHeaderSize, "the 13-byte header")) return false;
  Header h;
  const size_t start = pos_;
  h.magic = U32();
  if (h.magic != kMagic) {
    return Fail(ErrorKind::kBadMagic, start, Format("magic 0x%08X is not 0x%08X", h.magic, kMagic));
  }
  h.ident = U32();
  // An expected ident of 0 accepts any ident.
  if (expectedIdent != 0 && h.ident != expectedIdent) {
    return Fail(ErrorKind::kBadIdent, start + 4, Format("ident 0x%08X is not 0x%08X", h.ident, expectedIdent));
  }
  h.version = static_cast<int32_t>(U32());
  h.singlePrecision = data_[pos_++];
  if (h.singlePrecision > 1) {
    return Fail(ErrorKind::kBadFlag, start + 12, Format("float-width flag %u is neither 0 nor 1", h.singlePrecision));
  }
  // The flag sets the width for every later Float, time, vector and matrix.
  floatWidth_ = h.singlePrecision == 1 ? 4 : 8;
  // `header` may be null when only the check and the float width are wanted.
  if (header != nullptr) *header = h;
  return true;
}

// Places the reader inside a file whose header was read elsewhere. An offset past the end is
// clamped to the end, the nesting depth restarts at 0, and the float width comes from the given
// header.
void Reader::StartAt(size_t offset, const Header& header) {
  pos_ = offset < size_ ? offset : size_;
  depth_ = 0;
  floatWidth_ = header.singlePrecision == 1 ? 4 : 8;
}

// Looks at the next type byte without consuming it.
bool Reader::PeekType(uint8_t* code) {
  if (!Need(1, "a type byte")) return false;
  *code = data_[pos_];
  return true;
}

bool Reader::ExpectType(uint8_t code) {
  uint8_t found = 0;
  if (!PeekType(&found)) return false;
  // On a mismatch the position stays on the type byte, so the error offset points at it.
  if (found != code) {
    return Fail(ErrorKind::kTypeMismatch, pos_,
                Format("expected %s (type %u) but found %s (type %u)", TypeName(code), code, TypeName(found), found));
  }
  ++pos_;
  return true;
}

bool Reader::ReadChunkStart(int32_t* id, int32_t* level) {
  // The type byte's offset is kept so errors point at the chunk's start, not at its id.
  const size_t at = pos_;
  if (!ExpectType(kChunkStart)) return false;
  if (!Need(8, "a chunk start")) return false;
  const int32_t i = static_cast<int32_t>(U32());
  const int32_t l = static_cast<int32_t>(U32());
  // The id and level are read before the depth check so the message can name the chunk. At the
  // limit, the error is recorded and the depth is left unchanged.
  if (depth_ >= limits_.maxDepth) {
    return Fail(ErrorKind::kTooDeep, at, Format("chunk %d nested deeper than the limit of %u", i, limits_.maxDepth));
  }
  ++depth_;
  if (id != nullptr) *id = i;
  if (level != nullptr) *level = l;
  return true;
}

bool Reader::ReadChunkEnd() {
  const size_t at = pos_;
  if (!ExpectType(kChunkEnd)) return false;
  // A chunk end is accepted only while a chunk is open.
  if (depth_ == 0) return Fail(ErrorKind::kUnbalancedEnd, at, "chunk end without an open chunk");
  --depth_;
  return true;
}

bool Reader::ReadUInt8(uint8_t* value) {
  if (!ExpectType(kUInt8) || !Need(1, "a UInt8")) return false;
  *value = data_[pos_++];
  return true;
}

bool Reader::ReadBool(bool* value) {
  if (!ExpectType(kBool) || !Need(1, "a Bool")) return false;
  *value = data_[pos_++] != 0;
  return true;
}

bool Reader::ReadInt32(int32_t* value) {
  if (!ExpectType(kInt32) || !Need(4, "an Int32")) return false;
  *value = static_cast<int32_t>(U32());
  return true;
}

bool Reader::ReadInt64(int64_t* value) {
  if (!ExpectType(kInt64) || !Need(8, "an Int64")) return false;
  *value = static_cast<int64_t>(U64());
  return true;
}

bool Reader::ReadFloat(double* value) {
  if (!ExpectType(kFloat) || !Need(floatWidth_, "a Float")) return false;
  *value = FloatValue();
  return true;
}

bool Reader::ReadTime(double* numerator, double* denominator) {
  if (!ExpectType(kTime) || !Need(2 * floatWidth_, "a time")) return false;
  *numerator = FloatValue();
  *denominator = FloatValue();
  return true;
}

bool Reader::ReadVector(double xyz[3]) {
  if (!ExpectType(kVector) || !Need(3 * floatWidth_, "a vector")) return false;
  for (int i = 0; i < 3; ++i) xyz[i] = FloatValue();
  return true;
}

bool Reader::ReadMatrix(double m[12]) {
  if (!ExpectType(kMatrix) || !Need(12 * floatWidth_, "a matrix")) return false;
  for (int i = 0; i < 12; ++i) m[i] = FloatValue();
  return true;
}

// Reads a string or file path: a signed 32-bit byte count, then that many bytes as big-endian
// UTF-16 code units. For example, a count of 6 gives three units.
bool Reader::ReadUnits(uint8_t code, std::u16string* text) {
  if (!ExpectType(code) || !Need(4, "a byte count")) return false;
  const size_t at = pos_;
  const int32_t count = static_cast<int32_t>(U32());
  // A negative count, or an odd one that could not hold whole two-byte units, fails as a bad
  // length.
  if (count < 0 || (count & 1) != 0) {
    return Fail(ErrorKind::kBadLength, at, Format("%s byte count %d is negative or odd", TypeName(code), count));
  }
  if (static_cast<size_t>(count) > size_ - pos_) {
    return Fail(ErrorKind::kBadLength, at,
                Format("%s byte count %d exceeds the %zu bytes left", TypeName(code), count, size_ - pos_));
  }
  const size_t n = static_cast<size_t>(count) / 2;
  // With a null `text`, the units are checked and skipped without being copied.
  if (text != nullptr) {
    text->resize(n);
    for (size_t i = 0; i < n; ++i) {
      (*text)[i] = static_cast<char16_t>((data_[pos_ + 2 * i] << 8) | data_[pos_ + 2 * i + 1]);
    }
  }
  pos_ += static_cast<size_t>(count);
  return true;
}

bool Reader::ReadString(std::u16string* text) { return ReadUnits(kString, text); }
bool Reader::ReadFilePath(std::u16string* text) { return ReadUnits(kFilePath, text); }

bool Reader::ReadMemory(std::vector<uint8_t>* bytes) {
  uint8_t code = 0;
  if (!PeekType(&code)) return false;
  // Any other code goes to ExpectType, which records a mismatch naming a memory block.
  if (code != kMemory && code != kLargeMemory) return ExpectType(kMemory);
  ++pos_;
  const size_t at = pos_;
  uint64_t count = 0;
  // A memory block carries a signed 32-bit count and a large memory block a signed 64-bit one.
  // Either must be non-negative and fit in the bytes left.
  if (code == kMemory) {
    if (!Need(4, "a byte count")) return false;
    const int32_t c = static_cast<int32_t>(U32());
    if (c < 0) return Fail(ErrorKind::kBadLength, at, Format("memory block byte count %d is negative", c));
    count = static_cast<uint64_t>(c);
  } else {
    if (!Need(8, "a byte count")) return false;
    const int64_t c = static_cast<int64_t>(U64());
    if (c < 0) return Fail(ErrorKind::kBadLength, at, Format("large memory block byte count %" PRId64 " is negative", c));
    count = static_cast<uint64_t>(c);
  }
  if (count > size_ - pos_) {
    return Fail(ErrorKind::kBadLength, at,
                Format("%s byte count %" PRIu64 " exceeds the %zu bytes left", TypeName(code), count, size_ - pos_));
  }
  if (bytes != nullptr) bytes->assign(data_ + pos_, data_ + pos_ + count);
  pos_ += static_cast<size_t>(count);
  return true;
}

bool Reader::ReadImage(std::vector<uint8_t>* bytes) {
  if (!ExpectType(kImage) || !Need(4, "a byte count")) return false;
  const size_t at = pos_;
  const int32_t c = static_cast<int32_t>(U32());
  if (c < 0) return Fail(ErrorKind::kBadLength, at, Format("image byte count %d is negative", c));
  if (static_cast<size_t>(c) > size_ - pos_) {
    return Fail(ErrorKind::kBadLength, at, Format("image byte count %d exceeds the %zu bytes left", c, size_ - pos_));
  }
  // A null `bytes` skips the image without copying.
  if (bytes != nullptr) bytes->assign(data_ + pos_, data_ + pos_ + c);
  pos_ += static_cast<size_t>(c);
  return true;
}

// Fixed-size payloads are skipped by arithmetic once Need confirms the bytes are there; with a
// float width of 8, a vector skips 24 bytes.
bool Reader::SkipPayload(uint8_t code, size_t typeOffset) {
  // The type byte at typeOffset has been consumed already.
  switch (code) {
    case kUInt8:
    case kBool: return Need(1, TypeName(code)) && (pos_ += 1, true);
    case kInt32: return Need(4, TypeName(code)) && (pos_ += 4, true);
    case kInt64: return Need(8, TypeName(code)) && (pos_ += 8, true);
    case kFloat: return Need(floatWidth_, TypeName(code)) && (pos_ += floatWidth_, true);
    case kTime: return Need(2 * floatWidth_, TypeName(code)) && (pos_ += 2 * floatWidth_, true);
    case kVector: return Need(3 * floatWidth_, TypeName(code)) && (pos_ += 3 * floatWidth_, true);
    case kMatrix: return Need(12 * floatWidth_, TypeName(code)) && (pos_ += 12 * floatWidth_, true);
    case kString:
    case kFilePath:
    case kMemory:
    case kLargeMemory:
    case kImage:
      // Length-prefixed values rewind to their type byte so the regular read methods recheck the
      // type, validate the count and skip with a null destination.
      pos_ = typeOffset;
      if (code == kString || code == kFilePath) return ReadUnits(code, nullptr);
      if (code == kImage) return ReadImage(nullptr);
      return ReadMemory(nullptr);
    default:
      return Fail(ErrorKind::kUnknownType, typeOffset, Format("unknown type code %u", code));
  }
}

// Skips one whole value. For a chunk, it walks every nested value until the depth returns to its
// level before the chunk opened, so inner chunks must balance too.
bool Reader::SkipValue() {
  uint8_t code = 0;
  if (!PeekType(&code)) return false;
  const size_t at = pos_;
  // A chunk end is not a value, so it cannot be skipped here.
  if (code == kChunkEnd) {
    return Fail(ErrorKind::kTypeMismatch, at, "expected a value but found a chunk end");
  }
  if (code != kChunkStart) {
    ++pos_;
    return SkipPayload(code, at);
  }
  const uint32_t outer = depth_;
  if (!ReadChunkStart(nullptr, nullptr)) return false;
  // Inner chunks still count against the depth limit through ReadChunkStart.
  while (depth_ > outer) {
    if (AtEnd()) {
      return Fail(ErrorKind::kUnclosedChunk, pos_, Format("the input ends inside the chunk opened at offset %zu", at));
    }
    // The type byte is read directly, since AtEnd has just shown that one remains.
    uint8_t c = data_[pos_];
    if (c == kChunkStart) {
      if (!ReadChunkStart(nullptr, nullptr)) return false;
    } else if (c == kChunkEnd) {
      if (!ReadChunkEnd()) return false;
    } else {
      const size_t valueAt = pos_++;
      if (!SkipPayload(c, valueAt)) return false;
    }
  }
  return true;
}

// Skips the rest of the innermost open chunk, including its end marker, leaving the depth one
// lower. Values and nested chunks inside are checked as they are skipped.
bool Reader::SkipToChunkEnd() {
  if (Failed()) return false;
  // With no chunk open there is nothing to skip to, and this is recorded as an unbalanced end.
  if (depth_ == 0) return Fail(ErrorKind::kUnbalancedEnd, pos_, "no open chunk to skip to the end of");
  const uint32_t target = depth_ - 1;
  while (depth_ > target) {
    if (AtEnd()) return Fail(ErrorKind::kUnclosedChunk, pos_, "the input ends inside a chunk");
    const uint8_t c = data_[pos_];
    if (c == kChunkStart) {
      if (!ReadChunkStart(nullptr, nullptr)) return false;
    } else if (c == kChunkEnd) {
      if (!ReadChunkEnd()) return false;
    } else {
      const size_t valueAt = pos_++;
      if (!SkipPayload(c, valueAt)) return false;
    }
  }
  return true;
}

}  // namespace scenefile
