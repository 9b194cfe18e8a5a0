/*
 * Holds text as a growable buffer of 16-bit code units and converts it to and from byte text in
 * several encodings. Two 65536-entry tables map bytes to units and back; they are filled once from
 * a 256-entry code table at start-up or on first use. DecodeOne and EncodeOne apply one encoding
 * to one character, and both the counting pass and the writing pass use them, so a measured length
 * matches what is written. Buffers are allocated zeroed, in multiples of 16 units.
 */
#include "c4d_string.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "c4d_memory.h"

namespace scenelib {

// ---------------------------------------------------------------------------------------------
// Code table: built once from the Windows-1252 table.
namespace {

// Indexed by a byte, or by a byte pair as first * 256 + second; an entry of 0 means no character.
UInt16 g_byteToUnit[65536];
// Indexed by a unit. A value below 256 is one byte; a larger one is a byte pair with the first
// byte in its high half.
UInt16 g_unitToByte[65536];
bool g_tablesBuilt = false;

// Code units of the bytes 128 to 159; 0 = no character (129, 141, 143, 144, 157).
const UInt16 kWindows1252High[32] = {
    8364, 0,    8218, 402,  8222, 8230, 8224, 8225, 710,  8240, 352,  8249, 338,  0, 381, 0,
    0,    8216, 8217, 8220, 8221, 8226, 8211, 8212, 732,  8482, 353,  8250, 339,  0, 382, 376};

// A static instance builds the tables during static initialisation; EnsureTables covers calls made
// before it has run.
struct TableBuilder {
  TableBuilder() { BuildCodeTables(); }
} g_tableBuilder;  // the library's start-up

inline void EnsureTables() {
  if (!g_tablesBuilt) BuildCodeTables();
}

constexpr UInt16 kUnderscore = 95;

inline bool IsHexDigit(UInt8 c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline UInt32 HexValue(UInt8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
// Exactly four hexadecimal digits (no sign, blank or "0x" prefix as strtoul would take).
inline bool ReadFourHex(const UInt8* p, UInt32* value) {
  UInt32 v = 0;
  for (int i = 0; i < 4; ++i) {
    if (!IsHexDigit(p[i])) return false;
    v = v * 16 + HexValue(p[i]);
  }
  *value = v;
  return true;
}

inline bool IsContinuation(UInt8 c) { return (c & 0xC0) == 0x80; }

// Decodes the code units at p; returns how many units (1 or 2) and sets the bytes used.
Int32 DecodeOne(const UInt8* text, Int32 length, Int32 p, Int32 encoding, UInt16 out[2], Int32* used) {
  // left counts the bytes from p to the end, and every look-ahead checks it first, so no sequence
  // reads past length.
  const UInt8 b = text[p];
  const Int32 left = length - p;
  if (encoding == kEncodingUtf8) {
    // UTF-8 decodes to its real code points (U+2013 stays an en dash); an invalid byte gives one
    // underscore.
    UInt32 cp = kUnderscore;
    Int32 n = 1;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF && left >= 2 && IsContinuation(text[p + 1])) {
      // Lead bytes start at C2, because C0 and C1 could only encode values below 0x80; those bytes
      // become an underscore.
      cp = ((b & 31u) << 6) | (text[p + 1] & 63u);
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF && left >= 3 && IsContinuation(text[p + 1]) && IsContinuation(text[p + 2])) {
      UInt32 v = ((b & 15u) << 12) | ((text[p + 1] & 63u) << 6) | (text[p + 2] & 63u);
      // Three-byte forms below 0x800 are overlong, so they become an underscore and consume one
      // byte.
      if (v >= 0x800) {
        cp = v;
        n = 3;
      }
    } else if (b >= 0xF0 && b <= 0xF4 && left >= 4 && IsContinuation(text[p + 1]) && IsContinuation(text[p + 2]) &&
               IsContinuation(text[p + 3])) {
      UInt32 v = ((b & 7u) << 18) | ((text[p + 1] & 63u) << 12) | ((text[p + 2] & 63u) << 6) | (text[p + 3] & 63u);
      // A valid four-byte value becomes a surrogate pair. For example 0x1F600 minus 0x10000 is
      // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
      if (v >= 0x10000 && v <= 0x10FFFF) {
        v -= 0x10000;
        out[0] = static_cast<UInt16>(0xD800 + (v >> 10));
        out[1] = static_cast<UInt16>(0xDC00 + (v & 0x3FF));
        *used = 4;
        return 2;
      }
    }
    // A zero byte also becomes an underscore, so decoding never yields a 0 unit.
    if (cp == 0) cp = kUnderscore;
    out[0] = static_cast<UInt16>(cp);
    *used = n;
    return 1;
  }
  UInt32 value = 0;
  // Every encoding except UTF-8 reads a backslash, 'u' and four hex digits as that unit, consuming
  // six bytes. This test comes before the seven-bit rule; entities are read only in their own
  // encoding.
  if (b == '\\' && left >= 6 && text[p + 1] == 'u' && ReadFourHex(text + p + 2, &value)) {
    *used = 6;
  } else if (encoding == kEncodingHexEntities && b == '&' && left >= 8 && text[p + 1] == '#' && text[p + 2] == 'x' &&
             ReadFourHex(text + p + 3, &value) && text[p + 7] == ';') {
    *used = 8;
  } else if (encoding == kEncodingSevenBit) {
    // Seven-bit maps every byte above 126 to the underscore.
    value = b <= 126 ? b : kUnderscore;
    *used = 1;
  } else if (g_byteToUnit[b] != 0) {
    // A single-byte table entry takes precedence over the two-byte lookup at first * 256 + second.
    value = g_byteToUnit[b];
    *used = 1;
  } else if (left >= 2 && g_byteToUnit[b * 256u + text[p + 1]] != 0) {
    value = g_byteToUnit[b * 256u + text[p + 1]];
    *used = 2;
  } else {
    // A byte with no table entry becomes the unit 1.
    value = 1;
    *used = 1;
  }
  // An escape or entity that spells 0 also becomes an underscore.
  if (value == 0) value = kUnderscore;
  out[0] = static_cast<UInt16>(value);
  return 1;
}

// The bytes of one code unit in an encoding (or of a surrogate pair in UTF-8).
// Returns the byte count; sets *pairUsed when two units were consumed;
// *fallback is the underscore form when the sequence does not fit (0 = leave it out).
Int32 EncodeOne(const UInt16* units, Int32 count, Int32 i, Int32 encoding, char out[8], bool* pairUsed,
                bool* underscoreWhenShort) {
  // underscoreWhenShort tells EncodeTo whether a multi-byte sequence that no longer fits is
  // replaced by one underscore.
  const UInt16 u = units[i];
  *pairUsed = false;
  *underscoreWhenShort = false;
  switch (encoding) {
    case kEncodingCodeTable: {
      const UInt16 e = g_unitToByte[u];
      if (u == 0 || e == 0) {
        out[0] = '_';
        return 1;
      }
      if (e < 256) {
        out[0] = static_cast<char>(e);
        return 1;
      }
      // A table value of 256 or more is a byte pair, written high byte first.
      out[0] = static_cast<char>(e >> 8);
      out[1] = static_cast<char>(e & 0xFF);
      *underscoreWhenShort = true;
      return 2;
    }
    case kEncodingSevenBit:
      out[0] = (u != 0 && u < 128) ? static_cast<char>(u) : '_';
      return 1;
    case kEncodingUnicodeEscapes:
    case kEncodingHexEntities: {
      if (u != 0 && u < 128) {
        out[0] = static_cast<char>(u);
        return 1;
      }
      if (u == 0) {
        out[0] = '_';
        return 1;
      }
      char tmp[16];
      int n = std::snprintf(tmp, sizeof tmp, encoding == kEncodingUnicodeEscapes ? "\\u%4X" : "&#x%4X;",
                            static_cast<unsigned>(u));
      n = n < 0 ? 0 : (n > 8 ? 8 : n);  // 6 or 8 for a 16-bit unit
      for (int k = 0; k < n; ++k) out[k] = tmp[k] == ' ' ? '0' : tmp[k];
      *underscoreWhenShort = true;
      return n;
    }
    case kEncodingUtf8: {
      if (u == 0) {
        out[0] = '_';
        return 1;
      }
      if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
      }
      if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 63));
        return 2;
      }
      // A high surrogate followed by a low one is a single code point in four bytes. An unpaired
      // surrogate falls through to the three-byte form.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        const UInt32 cp = 0x10000 + ((static_cast<UInt32>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
        out[0] = static_cast<char>(0xF0 | (cp >> 18));
        out[1] = static_cast<char>(0x80 | ((cp >> 12) & 63));
        out[2] = static_cast<char>(0x80 | ((cp >> 6) & 63));
        out[3] = static_cast<char>(0x80 | (cp & 63));
        *pairUsed = true;
        return 4;
      }
      out[0] = static_cast<char>(0xE0 | (u >> 12));
      out[1] = static_cast<char>(0x80 | ((u >> 6) & 63));
      out[2] = static_cast<char>(0x80 | (u & 63));
      return 3;
    }
    default: {  // 1 and every unknown code: single bytes of the code table
      const UInt16 e = g_unitToByte[u];
      out[0] = (u == 0 || e == 0 || e >= 256) ? '_' : static_cast<char>(e);
      return 1;
    }
  }
}

// Rounds up to a multiple of 16: 17 becomes 32, and 16 stays 16.
inline Int32 RoundUp16(Int32 n) { return (n + 15) & ~15; }
// The largest length that RoundUp16 can round without overflowing Int32.
constexpr Int32 kMaxUnits = INT32_MAX - 15;

}  // namespace

// Each byte 0 to 255 maps to the unit of the same value, except 128 to 159, which take the listed
// units. Entries without a character are skipped and stay 0 in both tables. The flag is set first,
// so any later call returns at once.
void BuildCodeTables() {
  if (g_tablesBuilt) return;
  g_tablesBuilt = true;
  for (UInt32 b = 0; b < 256; ++b) {
    UInt16 u = static_cast<UInt16>(b);
    if (b >= 128 && b < 160) u = kWindows1252High[b - 128];
    if (b >= 128 && b < 160 && u == 0) continue;  // no character
    g_byteToUnit[b] = u;
    g_unitToByte[u] = static_cast<UInt16>(b);
  }
}

// Indexes above 65535 answer 0.
UInt16 CodeTableByteToUnit(UInt32 index) {
  EnsureTables();
  return index < 65536 ? g_byteToUnit[index] : 0;
}

UInt16 CodeTableUnitToByte(UInt16 unit) {
  EnsureTables();
  return g_unitToByte[unit];
}

// ---------------------------------------------------------------------------------------------

UInt16 Utf16CharRef::Value() const {
  // An out-of-range reference, including the -1 index that CharAt stores, reads as 0.
  if (string == nullptr || index < 0 || index >= string->Length() || string->Units() == nullptr) return 0;
  return string->Units()[index];
}

Utf16String::Utf16String() = default;

// Copying an empty string leaves this one without a buffer; a failed allocation also leaves it
// empty.
Utf16String::Utf16String(const Utf16String& other) { Insert(0, other); }

Utf16String::Utf16String(const char* text, Int32 encoding) { SetFromText(text, -1, encoding); }

// A count outside 1..kMaxUnits, or a failed allocation, leaves the string empty.
Utf16String::Utf16String(Int32 count, UInt16 unit) {
  if (count <= 0 || count > kMaxUnits) return;
  if (!ResetTo(count)) return;
  for (Int32 i = 0; i < count; ++i) buffer_[i] = unit;
}

Utf16String::~Utf16String() { ReleaseBuffer(); }

// Only a buffer with a nonzero capacity is freed; all three fields return to the empty state.
void Utf16String::ReleaseBuffer() {
  if (buffer_ != nullptr && capacity_ != 0) FreeMemory(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

// Allocates only when needed exceeds the capacity, copies the current units into the zeroed,
// rounded-up buffer, and frees the old one. On failure the old buffer and length are untouched.
bool Utf16String::GrowTo(Int32 needed) {
  if (needed <= capacity_) return true;
  if (needed > kMaxUnits) return false;
  const Int32 cap = RoundUp16(needed);
  UInt16* fresh = static_cast<UInt16*>(AllocateMemoryCleared(static_cast<UInt64>(cap) * sizeof(UInt16)));
  if (fresh == nullptr) return false;
  if (length_ > 0) std::memcpy(fresh, buffer_, static_cast<size_t>(length_) * sizeof(UInt16));
  FreeMemory(buffer_);
  buffer_ = fresh;
  capacity_ = cap;
  return true;
}

// Makes the string newLength zero units and drops the old contents. It reuses the buffer when it
// is large enough and otherwise releases it first, so a failed allocation leaves the string empty
// with no buffer.
bool Utf16String::ResetTo(Int32 newLength) {
  if (newLength <= 0) {
    length_ = 0;
    return true;
  }
  if (newLength > capacity_) {
    ReleaseBuffer();
    if (newLength > kMaxUnits) return false;
    const Int32 cap = RoundUp16(newLength);
    buffer_ = static_cast<UInt16*>(AllocateMemoryCleared(static_cast<UInt64>(cap) * sizeof(UInt16)));
    if (buffer_ == nullptr) return false;
    capacity_ = cap;
  } else {
    std::memset(buffer_, 0, static_cast<size_t>(newLength) * sizeof(UInt16));
  }
  length_ = newLength;
  return true;
}

// Clearing only the length keeps the buffer for Insert to reuse; assigning an empty string leaves
// this one empty.
Utf16String& Utf16String::Assign(const Utf16String& other) {
  if (&other == this) return *this;
  length_ = 0;
  Insert(0, other);
  return *this;
}

// A negative byteLength means the text ends at its first zero byte. The method answers the new
// length in units, or 0 for empty input or failure; a failure also releases the buffer.
Int32 Utf16String::SetFromText(const char* text, Int32 byteLength, Int32 encoding) {
  EnsureTables();
  Int32 L = 0;
  if (text != nullptr) {
    if (byteLength < 0) {
      const size_t n = std::strlen(text);
      L = n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<Int32>(n);
    } else {
      L = byteLength;
    }
  }
  if (L == 0) {
    length_ = 0;
    return 0;
  }
  const UInt8* bytes = reinterpret_cast<const UInt8*>(text);
  if (encoding == kEncodingUtf8) {
    // Plain ASCII (names, keys, most texts) is one unit a byte.
    Int32 ascii = 0;
    while (ascii < L && bytes[ascii] != 0 && bytes[ascii] < 0x80) ++ascii;
    // A zero byte stops the scan early, so such text takes the general path, where the zero
    // becomes an underscore.
    if (ascii == L) {
      if (!ResetTo(L)) {
        ReleaseBuffer();
        return 0;
      }
      for (Int32 i = 0; i < L; ++i) buffer_[i] = bytes[i];
      return length_;
    }
  }
  // Count the units first (the same rules without storing).
  Int64 units = 0;
  // The first pass sums units per character (2 for a UTF-8 surrogate pair), and the second writes
  // them into a buffer of exactly that size.
  for (Int32 p = 0; p < L;) {
    UInt16 out[2];
    Int32 used = 1;
    units += DecodeOne(bytes, L, p, encoding, out, &used);
    p += used;
  }
  if (units > kMaxUnits || !ResetTo(static_cast<Int32>(units))) {
    ReleaseBuffer();
    return 0;
  }
  Int32 k = 0;
  // Writes are bounded by the length the first pass allocated.
  for (Int32 p = 0; p < L && k < length_;) {
    UInt16 out[2];
    Int32 used = 1;
    const Int32 n = DecodeOne(bytes, L, p, encoding, out, &used);
    for (Int32 j = 0; j < n && k < length_; ++j) buffer_[k++] = out[j];
    p += used;
  }
  return length_;
}

// A negative count means the units end at the first 0 unit, up to kMaxUnits. A null pointer leaves
// the string unchanged.
void Utf16String::SetFromCodeUnits(const UInt16* units, Int32 count) {
  if (units == nullptr) return;
  if (count < 0) {
    count = 0;
    while (count < kMaxUnits && units[count] != 0) ++count;
  }
  // std::less_equal gives a total order even for pointers into different arrays, so the overlap
  // test below is well defined.
  const std::less_equal<const UInt16*> notAfter;
  if (buffer_ != nullptr && count > 0 && notAfter(buffer_, units) && notAfter(units, buffer_ + capacity_ - 1)) {
    // Units of this string itself: copied out before the buffer is reused or released.
    Utf16String copy;
    copy.SetFromCodeUnits(units, count);
    if (copy.length_ != count) {
      ReleaseBuffer();
      return;
    }
    // The copy takes over the old buffer and frees it when it leaves scope.
    std::swap(capacity_, copy.capacity_);
    std::swap(length_, copy.length_);
    std::swap(buffer_, copy.buffer_);
    return;
  }
  if (!ResetTo(count)) {
    ReleaseBuffer();
    return;
  }
  if (count > 0) std::memcpy(buffer_, units, static_cast<size_t>(count) * sizeof(UInt16));
}

// An index outside the string is stored as -1.
Utf16CharRef Utf16String::CharAt(Int32 index) const {
  Utf16CharRef ref;
  ref.string = this;
  ref.index = (index >= 0 && index < length_) ? index : -1;
  return ref;
}

// Copies the source units from from up to, but not including, to into position, and shifts the
// tail right. A negative from counts as 0, and a negative or too large to counts as the source's
// end. An invalid position, an empty range or a failed growth changes nothing.
void Utf16String::Insert(Int32 position, const Utf16String& source, Int32 from, Int32 to) {
  if (position < 0 || position > length_ || source.length_ == 0 || source.buffer_ == nullptr) return;
  // A self-insert goes through a copy, because GrowTo may free the buffer the source reads from.
  // If the copy comes out short, nothing is inserted.
  if (&source == this) {
    const Utf16String copy(source);
    if (copy.length_ == source.length_) Insert(position, copy, from, to);
    return;
  }
  if (from < 0) from = 0;
  if (to < 0 || to > source.length_) to = source.length_;
  if (from >= to) return;
  const Int32 n = to - from;
  // Checks that length_ + n stays within kMaxUnits without forming a sum that could overflow.
  if (length_ > kMaxUnits - n) return;
  if (!GrowTo(length_ + n)) return;
  if (position < length_) {
    std::memmove(buffer_ + position + n, buffer_ + position, static_cast<size_t>(length_ - position) * sizeof(UInt16));
  }
  std::memcpy(buffer_ + position, source.buffer_ + from, static_cast<size_t>(n) * sizeof(UInt16));
  length_ += n;
}

void Utf16String::Append(const Utf16String& source) { Insert(length_, source); }

// If the growth fails, the result is just a copy of a.
Utf16String ConcatenateStrings(const Utf16String& a, const Utf16String& b) {
  Utf16String result(a);
  result.Append(b);
  return result;
}

// A count beyond the end is cut to the remaining units: length 5, index 3 and count 10 give units
// 3 and 4.
Utf16String Utf16String::Substring(Int32 index, Int32 count) const {
  Utf16String result;
  if (index < 0 || index >= length_ || count <= 0) return result;
  if (count > length_ - index) count = length_ - index;
  result.Insert(0, *this, index, index + count);
  return result;
}

void Utf16String::RemoveRange(Int32 index, Int32 count) {
  if (buffer_ == nullptr || index < 0 || index >= length_ || count <= 0) return;
  if (count > length_ - index) count = length_ - index;
  if (index + count < length_) {
    std::memmove(buffer_ + index, buffer_ + index + count,
                 static_cast<size_t>(length_ - index - count) * sizeof(UInt16));
  } else {
    // When the range reaches the end no units move, and the unit at index is zeroed.
    buffer_[index] = 0;
  }
  length_ -= count;
}

// Compares m units at each position from start upwards: "abcabc" searched for "bc" from 2 finds 4.
// A start at or past the end fails.
Bool Utf16String::IndexOf(const Utf16String& pattern, Int32* position, Int32 start) const {
  if (position != nullptr) *position = -1;
  const Int32 m = pattern.length_;
  if (m == 0 || start < 0 || start >= length_ || length_ - start < m) return false;
  for (Int32 p = start; p <= length_ - m; ++p) {
    if (std::memcmp(buffer_ + p, pattern.buffer_, static_cast<size_t>(m) * sizeof(UInt16)) == 0) {
      if (position != nullptr) *position = p;
      return true;
    }
  }
  return false;
}

// A from of -1 means the last unit; any other value outside the string fails.
Bool Utf16String::LastIndexOfUnit(UInt16 unit, Int32* position, Int32 from) const {
  if (position != nullptr) *position = -1;
  if (from == -1) from = length_ - 1;
  if (from < 0 || from >= length_) return false;
  for (Int32 p = from; p >= 0; --p) {
    if (buffer_[p] == unit) {
      if (position != nullptr) *position = p;
      return true;
    }
  }
  return false;
}

// Searches backwards from the lower of start and the last position where a full match fits; a
// negative start means from that last position.
Bool Utf16String::LastIndexOf(const Utf16String& pattern, Int32 start, Int32* position) const {
  if (position != nullptr) *position = -1;
  const Int32 m = pattern.length_;
  if (m == 0 || m > length_) return false;
  Int32 p = length_ - m;
  if (start >= 0) {
    if (start >= length_) return false;
    if (start < p) p = start;
  }
  for (; p >= 0; --p) {
    if (std::memcmp(buffer_ + p, pattern.buffer_, static_cast<size_t>(m) * sizeof(UInt16)) == 0) {
      if (position != nullptr) *position = p;
      return true;
    }
  }
  return false;
}

namespace {
// Answers the difference of the first differing mapped units. When one string is a prefix of the
// other, or empty, it answers the longer one's next mapped unit, negated when that unit belongs to
// b: "ab" against "a" gives 98, and "a" against "ab" gives -98.
template <typename Map>
Int32 CompareUnits(const Utf16String& a, const Utf16String& b, Map map) {
  const Int32 la = a.Length();
  const Int32 lb = b.Length();
  if (la == 0 && lb == 0) return 0;
  if (la == 0) return -static_cast<Int32>(map(b.Units()[0]));
  if (lb == 0) return static_cast<Int32>(map(a.Units()[0]));
  const Int32 n = la < lb ? la : lb;
  for (Int32 i = 0; i < n; ++i) {
    const Int32 ua = map(a.Units()[i]);
    const Int32 ub = map(b.Units()[i]);
    if (ua != ub) return ua - ub;
  }
  if (la == lb) return 0;
  if (la > lb) return static_cast<Int32>(map(a.Units()[n]));
  return -static_cast<Int32>(map(b.Units()[n]));
}
}  // namespace

Int32 Utf16String::CompareTo(const Utf16String& other) const {
  return CompareUnits(*this, other, [](UInt16 u) { return u; });
}

Int32 Utf16String::CompareIgnoringCase(const Utf16String& other) const {
  return CompareUnits(*this, other, [](UInt16 u) { return ToUpperUnit(u); });
}

// Folds only the ASCII letters and three further units; every other unit is returned unchanged.
UInt16 ToUpperUnit(UInt16 unit) {
  if ((unit >= 97 && unit <= 122) || unit == 228 || unit == 246 || unit == 252) return static_cast<UInt16>(unit - 32);
  return unit;
}

UInt16 ToLowerUnit(UInt16 unit) {
  if ((unit >= 65 && unit <= 90) || unit == 196 || unit == 214 || unit == 220) return static_cast<UInt16>(unit + 32);
  return unit;
}

Utf16String Utf16String::Uppercased() const {
  Utf16String result(*this);
  for (Int32 i = 0; i < result.length_; ++i) result.buffer_[i] = ToUpperUnit(result.buffer_[i]);
  return result;
}

Utf16String Utf16String::Lowercased() const {
  Utf16String result(*this);
  for (Int32 i = 0; i < result.length_; ++i) result.buffer_[i] = ToLowerUnit(result.buffer_[i]);
  return result;
}

Int32 Utf16String::ParseInt32(Bool* error) const {
  // Encoding 0 maps exactly the units 0 to 127 to the bytes of the same value (and no other unit
  // to a digit or a minus sign), so the digits and the sign can be read from the units directly.
  Int32 value = 0;
  Int32 sign = 1;
  bool digits = false;
  // Each character before the first digit resets the sign, so only a minus directly before the
  // digits counts, and the first non-digit after them ends the number. For example "x-12y" gives
  // -12 and "-a5" gives 5.
  for (Int32 i = 0; i < length_; ++i) {
    const UInt16 u = buffer_[i];
    if (u >= '0' && u <= '9') {
      const Int32 d = u - '0';
      // Stops before overflow, keeping the digits read so far: 2147483648 stops at 214748364.
      // error is only ever set to true, never cleared.
      if (value > (INT32_MAX - d) / 10) {
        if (error != nullptr) *error = true;
        break;
      }
      value = value * 10 + d;
      digits = true;
    } else if (digits) {
      break;
    } else {
      sign = (u == '-') ? -1 : 1;
    }
  }
  if (!digits && error != nullptr) *error = true;
  return value * sign;
}

Utf16String Int32ToText(Int32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return Utf16String(text, kEncodingCodeTable);
}

Utf16String FloatToText(Float64 value, Int32 digitsBefore, Int32 precision) {
  // NaN fails value == value, and an infinity gives NaN for value - value, so both print as 0.
  if (!(value == value) || value - value != 0.0) value = 0.0;  // NaN, infinities
  if (precision < 0) precision = 0;
  if (precision > 17) precision = 17;
  int width = 0;
  // The width pads with leading zeros to digitsBefore integer digits (at most 40), plus the point,
  // the decimals and a minus sign. For example 3.5 with 3 and 2 gives width 6 and "003.50".
  if (digitsBefore > 0) width = (digitsBefore > 40 ? 40 : digitsBefore) + (precision > 0 ? precision + 1 : 0) + (value < 0 ? 1 : 0);
  char text[512];
  std::snprintf(text, sizeof text, "%0*.*f", width, precision, value);
  return Utf16String(text, kEncodingCodeTable);
}

// Counts bytes by the same EncodeOne rules that EncodeTo uses, capped at INT32_MAX; a surrogate
// pair encoded as one UTF-8 character advances two units.
Int32 Utf16String::EncodedLength(Int32 encoding) const {
  EnsureTables();
  Int64 total = 0;
  for (Int32 i = 0; i < length_;) {
    char out[8];
    bool pair = false;
    bool fallback = false;
    total += EncodeOne(buffer_, length_, i, encoding, out, &pair, &fallback);
    i += pair ? 2 : 1;
  }
  return total > INT32_MAX ? INT32_MAX : static_cast<Int32>(total);
}

// Writes at most capacity - 1 bytes followed by a zero and answers the bytes written. A sequence
// that would cross the limit becomes one underscore when EncodeOne allows it.
Int32 Utf16String::EncodeTo(char* buffer, Int32 capacity, Int32 encoding) const {
  EnsureTables();
  if (buffer == nullptr || capacity <= 0) return 0;
  const Int32 limit = capacity - 1;
  Int32 written = 0;
  for (Int32 i = 0; i < length_ && written < limit;) {
    char out[8];
    bool pair = false;
    bool fallback = false;
    const Int32 n = EncodeOne(buffer_, length_, i, encoding, out, &pair, &fallback);
    i += pair ? 2 : 1;
    if (written + n <= limit) {
      std::memcpy(buffer + written, out, static_cast<size_t>(n));
      written += n;
    } else if (fallback) {
      buffer[written++] = '_';
    }  // UTF-8: left out; a later, shorter unit may still fit
  }
  buffer[written] = 0;
  return written;
}

// Returns a newly allocated, zero-terminated text, or null for an empty string or a failed
// allocation. The capacity n + 1 leaves room for every counted byte plus the terminator.
char* Utf16String::NewEncodedText(Int32 encoding) const {
  if (length_ == 0) return nullptr;
  const Int32 n = EncodedLength(encoding);
  char* text = static_cast<char*>(AllocateMemoryCleared(static_cast<UInt64>(n) + 2));
  if (text == nullptr) return nullptr;
  EncodeTo(text, n == INT32_MAX ? n : n + 1, encoding);
  return text;
}

// Copies at most size units and always ends with a 0, so a string of size units or more loses its
// last kept unit to the terminator: length 3 into size 3 gives two units and a 0.
void Utf16String::CopyToUnits(UInt16* buffer, Int32 size) const {
  if (buffer == nullptr || size < 1) return;
  const Int32 n = length_ < size ? length_ : size;
  if (n > 0) std::memcpy(buffer, buffer_, static_cast<size_t>(n) * sizeof(UInt16));
  if (n < size) {
    buffer[n] = 0;
  } else {
    buffer[size - 1] = 0;
  }
}

// Unlike CopyToUnits, this writes no terminator and leaves the rest of the buffer untouched.
void Utf16String::CopyUnitsOut(UInt16* buffer, Int32 count) const {
  if (buffer == nullptr || count <= 0) return;
  const Int32 n = length_ < count ? length_ : count;
  if (n > 0) std::memcpy(buffer, buffer_, static_cast<size_t>(n) * sizeof(UInt16));
}

}  // namespace scenelib
