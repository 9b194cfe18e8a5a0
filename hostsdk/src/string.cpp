// String and Filename.
#include "c4d_string.h"
#include "kirvo_host.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Code points for bytes 0x80 to 0x9F of the 8-bit encoding, indexed by byte minus 0x80; Decode
// indexes it and Encode searches it.
const char32_t kCp1252High[32] = {
  0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one code point as 1 to 4 UTF-8 bytes, chosen by range. Example: 0xE9 is below 0x800, so
// it becomes 0xC0|0x3 = 0xC3 and then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t c)
{
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The non-ASCII rest goes through Utf8Sequence; a byte that does not start a valid sequence
// becomes U+FFFD and decoding resumes at the next byte.
std::u32string DecodeUtf8(const unsigned char* p, std::size_t n)
{
  // Most texts are plain ASCII: those characters are widened in one pass.
  std::size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  std::u32string out(p, p + i);
  if (i == n) return out;
  // n is enough room, since no byte yields more than one character.
  out.reserve(n);
  while (i < n) {
    char32_t c = 0;
    const std::size_t len = kirvo::host::Utf8Sequence(p + i, n - i, &c);
    if (len > 0) { out += c; i += len; }
    else { out += char32_t(0xFFFD); ++i; }
  }
  return out;
}

// Value of one hex digit of either case, or -1.
int HexVal(unsigned char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::u32string DecodeBit7Hex(const unsigned char* p, std::size_t n)
{
  std::u32string out;
  std::size_t i = 0;
  char32_t pendingHigh = 0;
  auto flushHigh = [&]() {
    if (pendingHigh) { out += char32_t(0xFFFD); pendingHigh = 0; }
  };
  while (i < n) {
    // A backslash not followed by "u" and four hex digits falls through and is copied literally.
    if (p[i] == '\\' && i + 6 <= n && p[i + 1] == 'u') {
      int h0 = HexVal(p[i + 2]), h1 = HexVal(p[i + 3]), h2 = HexVal(p[i + 4]), h3 = HexVal(p[i + 5]);
      if (h0 >= 0 && h1 >= 0 && h2 >= 0 && h3 >= 0) {
        char32_t u = char32_t((h0 << 12) | (h1 << 8) | (h2 << 4) | h3);
        i += 6;
        if (u >= 0xD800 && u <= 0xDBFF) { flushHigh(); pendingHigh = u; continue; }
        if (u >= 0xDC00 && u <= 0xDFFF) {
          if (pendingHigh) { out += char32_t(0x10000 + ((pendingHigh - 0xD800) << 10) + (u - 0xDC00)); pendingHigh = 0; }
          else out += char32_t(0xFFFD);
          continue;
        }
        flushHigh();
        out += u;
        continue;
      }
    }
    flushHigh();
    out += char32_t(p[i]);
    ++i;
  }
  flushHigh();
  return out;
}

void AppendEscape(std::string& out, unsigned u)
{
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", u & 0xFFFFu);
  out += buf;
}

std::string Encode(const std::u32string& s, STRINGENCODING enc)
{
  // The ASCII start of a text is the same in UTF-8.
  std::size_t ascii = 0;
  // Only UTF-8 takes the ASCII start as is, since HTML and the escaping encodings rewrite some
  // ASCII characters such as '&' and '\\'.
  if (enc == STRINGENCODING::UTF8)
    while (ascii < s.size() && s[ascii] < 0x80) ++ascii;
  std::string out(s.begin(), s.begin() + std::ptrdiff_t(ascii));
  if (ascii == s.size()) return out;
  out.reserve(s.size());
  for (std::size_t k = ascii; k < s.size(); ++k) {
    const char32_t c = s[k];
    switch (enc) {
      case STRINGENCODING::UTF8:
        AppendUtf8(out, c);
        break;
      case STRINGENCODING::BIT7:
        out += c < 0x80 ? char(c) : '?';
        break;
      case STRINGENCODING::BIT8: {
        // ASCII and 0xA0 to 0xFF pass through as the same byte; anything else is looked up in
        // kCp1252High and written as 0x80 plus its index.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) { out += char(c); break; }
        int found = -1;
        for (int k = 0; k < 32; ++k)
          if (kCp1252High[k] == c) { found = k; break; }
        out += found >= 0 ? char(0x80 + found) : '?';
        break;
      }
      case STRINGENCODING::HTML:
        // Example: '&' becomes "&#38;" and 0xE9 becomes "&#233;".
        if (c < 0x80 && c != '&') out += char(c);
        else out += "&#" + std::to_string(unsigned(c)) + ";";
        break;
      case STRINGENCODING::XBIT:
      case STRINGENCODING::BIT7HEX:
      default:
        if (c >= 0x20 && c <= 0x7E && c != '\\') out += char(c);
        else if (c > 0xFFFF) {
          unsigned v = unsigned(c) - 0x10000;
          AppendEscape(out, 0xD800 + (v >> 10));
          AppendEscape(out, 0xDC00 + (v & 0x3FF));
        } else AppendEscape(out, unsigned(c));
        break;
    }
  }
  return out;
}

std::u32string Decode(const Char* bytes, Int count, STRINGENCODING enc)
{
  if (!bytes) return std::u32string();
  std::size_t n = count < 0 ? std::strlen(bytes) : std::size_t(count);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  switch (enc) {
    case STRINGENCODING::UTF8:
      return DecodeUtf8(p, n);
    case STRINGENCODING::BIT7: {
      std::u32string out;
      for (std::size_t i = 0; i < n; ++i) out += p[i] < 0x80 ? char32_t(p[i]) : char32_t(0xFFFD);
      return out;
    }
    case STRINGENCODING::BIT8: {
      std::u32string out;
      for (std::size_t i = 0; i < n; ++i) out += (p[i] >= 0x80 && p[i] < 0xA0) ? kCp1252High[p[i] - 0x80] : char32_t(p[i]);
      return out;
    }
    default:
      return DecodeBit7Hex(p, n);
  }
}

// Changes case only for ASCII, the 0xE0 to 0xFF range, the alternating pairs from 0x100 to 0x17E,
// and the basic Greek and Cyrillic letters; every other code point comes back unchanged.
char32_t Upper(char32_t c)
{
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  // 0xF7, the division sign, has no case partner and is skipped.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  // Here upper and lower case alternate, so the lower-case letter sits one above its capital; in
  // 0x139 to 0x148 the parity is reversed.
  if (c >= 0x100 && c <= 0x137) return (c & 1) ? c - 1 : c;
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
  if (c >= 0x14A && c <= 0x177) return (c & 1) ? c - 1 : c;
  if (c == 0x17A || c == 0x17C || c == 0x17E) return c - 1;
  // Final sigma is checked before the range below, which would otherwise give 0x3A2.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3C9) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

char32_t Lower(char32_t c)
{
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x137) return (c & 1) ? c : c + 1;
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return (c & 1) ? c : c + 1;
  if (c == 0x179 || c == 0x17B || c == 0x17D) return c + 1;
  // 0x3A2 is left unchanged.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Trimmed ASCII copy of the text for number parsing; false when a non-ASCII character is inside.
bool TrimmedAscii(const std::u32string& s, std::string& out)
{
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  out.clear();
  for (std::size_t i = b; i < e; ++i) {
    if (s[i] >= 0x80) return false;
    out += char(s[i]);
  }
  // A text that is empty after trimming also yields false.
  return !out.empty();
}

}  // namespace

// Text is stored as UTF-32 code points; a null pointer gives an empty string.
String::String(const char* utf8) { if (utf8) _s = DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8), std::strlen(utf8)); }
String::String(const std::string& utf8) : _s(DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size())) {}
String::String(const Char* bytes, Int count, STRINGENCODING enc) : _s(Decode(bytes, count, enc)) {}
// A count of zero or less gives an empty string.
String::String(Int32 count, Utf32Char fill) : _s(count > 0 ? std::size_t(count) : 0, fill) {}

void String::SetCString(const Char* bytes, Int count, STRINGENCODING enc) { _s = Decode(bytes, count, enc); }

std::string String::GetCStringCopy(STRINGENCODING enc) const { return Encode(_s, enc); }

// Copies at most max-1 bytes plus a NUL and returns the bytes written without the NUL. In UTF-8 a
// cut backs up to the start of a character: "aé" is 61 C3 A9, and with max 3, n drops from 2 to 1
// because e[2] is a continuation byte, giving "a".
Int String::GetCString(Char* buffer, Int max, STRINGENCODING enc) const
{
  if (!buffer || max <= 0) return 0;
  std::string e = Encode(_s, enc);
  Int n = Int(e.size());
  if (n > max - 1) {
    n = max - 1;
    if (enc == STRINGENCODING::UTF8)
      while (n > 0 && (UChar(e[std::size_t(n)]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, e.data(), std::size_t(n));
  buffer[n] = 0;
  return n;
}

// Encodes the whole text just to measure it.
Int String::GetCStringLen(STRINGENCODING enc) const { return Int(Encode(_s, enc).size()); }

// Out-of-range positions read as 0, and writes to them are ignored.
Utf32Char String::operator[](Int32 pos) const { return (pos >= 0 && pos < GetLength()) ? _s[std::size_t(pos)] : 0; }
void String::SetChr(Int32 pos, Utf32Char c) { if (pos >= 0 && pos < GetLength()) _s[std::size_t(pos)] = c; }

// A negative start counts as 0 and count is cut at the text's end; a start past the end or a count
// of zero or less gives an empty string.
String String::SubStr(Int32 start, Int32 count) const
{
  Int32 len = GetLength();
  if (start < 0) start = 0;
  if (start >= len || count <= 0) return String();
  if (count > len - start) count = len - start;
  return String(_s.substr(std::size_t(start), std::size_t(count)));
}
String String::Left(Int32 count) const { return SubStr(0, count); }
// Example: "abcdef".Right(2) is SubStr(4, 2), "ef"; a count above the length returns the whole
// text.
String String::Right(Int32 count) const
{
  Int32 len = GetLength();
  if (count > len) count = len;
  return SubStr(len - count, count);
}

// A start equal to the length is allowed, so an empty pattern is found at the end.
Bool String::FindFirst(const String& pattern, Int32* pos, Int32 start) const
{
  if (start < 0) start = 0;
  if (start > GetLength()) return false;
  std::size_t f = _s.find(pattern._s, std::size_t(start));
  if (f == std::u32string::npos) return false;
  if (pos) *pos = Int32(f);
  return true;
}
Bool String::FindFirst(Utf32Char c, Int32* pos, Int32 start) const { return FindFirst(String(std::u32string(1, c)), pos, start); }
// A negative start searches from the end; otherwise a match must begin at or before start.
Bool String::FindLast(const String& pattern, Int32* pos, Int32 start) const
{
  std::size_t from = start < 0 ? std::u32string::npos : std::size_t(start);
  std::size_t f = _s.rfind(pattern._s, from);
  if (f == std::u32string::npos) return false;
  if (pos) *pos = Int32(f);
  return true;
}
Bool String::FindLast(Utf32Char c, Int32* pos, Int32 start) const { return FindLast(String(std::u32string(1, c)), pos, start); }

// Positions out of range and counts of zero or less do nothing; count is cut at the end.
void String::Delete(Int32 pos, Int32 count)
{
  Int32 len = GetLength();
  if (pos < 0 || pos >= len || count <= 0) return;
  if (count > len - pos) count = len - pos;
  _s.erase(std::size_t(pos), std::size_t(count));
}
// pos is clamped to the range 0 to length, so a position past the end appends.
void String::Insert(Int32 pos, const String& s)
{
  if (pos < 0) pos = 0;
  if (pos > GetLength()) pos = GetLength();
  _s.insert(std::size_t(pos), s._s);
}

String String::ToUpper() const
{
  std::u32string r(_s);
  for (auto& c : r) c = Upper(c);
  return String(r);
}
String String::ToLower() const
{
  std::u32string r(_s);
  for (auto& c : r) c = Lower(c);
  return String(r);
}

// Orders by code point value, not by locale.
Int32 String::Compare(const String& o) const
{
  int c = _s.compare(o._s);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
// Compares after mapping both sides through Upper.
Int32 String::LexCompare(const String& o) const { return ToUpper().Compare(o.ToUpper()); }

Int32 String::Compare(const String& o, STRINGCOMPARISON mode) const
{
  switch (mode) {
    case STRINGCOMPARISON::CASEINSENSITIVE: return LexCompare(o);
    case STRINGCOMPARISON::DICTIONARY: {
      const Int32 c = LexCompare(o);
      // Texts that differ only in case fall back to the exact comparison, so "a" and "A" still
      // order apart.
      return c != 0 ? c : Compare(o);
    }
    default: return Compare(o);
  }
}

// Accepts base-10 digits with an optional sign and surrounding whitespace; empty, non-ASCII,
// partly numeric or out-of-range text sets error and returns 0. Example: " 42 " gives 42, while
// "4x" fails.
Int64 String::ToInt64(Bool* error) const
{
  std::string a;
  if (error) *error = false;
  if (!TrimmedAscii(_s, a)) { if (error) *error = true; return 0; }
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(a.c_str(), &end, 10);
  if (errno != 0 || end == a.c_str() || *end != 0) { if (error) *error = true; return 0; }
  return Int64(v);
}
Int32 String::ToInt32(Bool* error) const
{
  Bool err = false;
  Int64 v = ToInt64(&err);
  // Example: "3000000000" parses as an Int64 but exceeds INT32_MAX, so it reports an error and
  // returns 0.
  if (!err && (v < INT32_MIN || v > INT32_MAX)) err = true;
  if (error) *error = err;
  return err ? 0 : Int32(v);
}
Float String::ToFloat(Bool* error) const
{
  std::string a;
  if (error) *error = false;
  if (!TrimmedAscii(_s, a)) { if (error) *error = true; return 0.0; }
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(a.c_str(), &end);
  // A partial parse or an ERANGE result sets error and returns 0.
  if (end == a.c_str() || *end != 0 || errno == ERANGE) { if (error) *error = true; return 0.0; }
  return v;
}

String String::IntToString(Int32 v) { return String(std::to_string(v)); }
String String::IntToString(Int64 v) { return String(std::to_string(v)); }
String String::UIntToString(UInt32 v) { return String(std::to_string(v)); }
String String::HexToString(UInt32 v, Bool prefix0x)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, prefix0x ? "0x%X" : "%X", unsigned(v));
  return String(buf);
}

// nnk picks the decimals: 0 or more is used directly, -1 means 6 with trailing zeros then
// stripped, and other negatives use their magnitude capped at 60. vvk pads the integer part with
// leading zeros to that width. Example: (3.5, 3, -1) gives "3.500000", then "3.5", then "003.5".
String String::FloatToString(Float v, Int32 vvk, Int32 nnk)
{
  if (std::isnan(v)) return String("nan");
  if (std::isinf(v)) return String(v < 0 ? "-inf" : "inf");
  int decimals = nnk >= 0 ? nnk : (nnk == -1 ? 6 : (nnk < -60 ? 60 : -nnk));
  if (decimals > 60) decimals = 60;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s(buf);
  if (nnk == -1) {
    std::size_t dot = s.find('.');
    if (dot != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
  }
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.erase(0, 1);
  if (vvk > 0) {
    std::size_t intLen = s.find('.');
    if (intLen == std::string::npos) intLen = s.size();
    if (intLen < std::size_t(vvk)) s.insert(0, std::size_t(vvk) - intLen, '0');
  }
  // A result made only of zeros drops the minus: -0.001 with nnk 2 prints "0.00", not "-0.00".
  bool allZero = s.find_first_not_of("0.") == std::string::npos;
  if (neg && !allZero) s.insert(0, 1, '-');
  return String(s);
}

// ---- Filename ------------------------------------------------------------------------------------------

Filename Filename::GetFile() const
{
  // Returns the part after the last '/', or the whole path when there is none; "a/b/" gives an
  // empty name.
  Int32 pos = 0;
  if (_path.FindLast(U'/', &pos)) return Filename(_path.SubStr(pos + 1, _path.GetLength()));
  return *this;
}

// Part before the last '/': "a/b" gives "a", "/a" gives "/", and a path without '/' gives an empty
// Filename.
Filename Filename::GetDirectory() const
{
  Int32 pos = 0;
  if (!_path.FindLast(U'/', &pos)) return Filename();
  if (pos == 0) return Filename(String("/"));
  return Filename(_path.Left(pos));
}

// Position of the suffix dot, or -1 when the last file part has no dot or starts with one.
// "dir/.hidden" and "a.b/c" both give -1, while "x/a.b" gives 3.
Int32 Filename::SuffixDot() const
{
  Int32 slash = -1;
  _path.FindLast(U'/', &slash);
  Int32 dot = -1;
  if (!_path.FindLast(U'.', &dot)) return -1;
  if (dot <= slash + 1) return -1;  // no dot in the file part, or the file part starts with it
  return dot;
}

String Filename::GetSuffix() const
{
  Int32 dot = SuffixDot();
  return dot < 0 ? String() : _path.SubStr(dot + 1, _path.GetLength());
}

void Filename::ClearSuffix()
{
  Int32 dot = SuffixDot();
  if (dot >= 0) _path = _path.Left(dot);
}

// An empty suffix only removes the existing one.
void Filename::SetSuffix(const String& suffix)
{
  ClearSuffix();
  if (suffix.IsPopulated()) _path += String(".") + suffix;
}

// Compares without regard to case; a path without a suffix never matches, not even an empty
// suffix.
Bool Filename::CheckSuffix(const String& suffix) const
{
  if (SuffixDot() < 0) return false;
  return GetSuffix().ToUpper() == suffix.ToUpper();
}

// Joins with exactly one '/', dropping leading slashes of the right side and trailing slashes of
// the left, except that a left side of "/" is kept whole. Example: "a/" += "/b" gives "a/b", and
// "/" += "b" gives "/b".
Filename& Filename::operator+=(const Filename& o)
{
  if (o._path.IsEmpty()) return *this;
  if (_path.IsEmpty()) { _path = o._path; return *this; }
  String right = o._path;
  while (right.GetLength() > 0 && right[0] == U'/') right.Delete(0, 1);
  String left = _path;
  while (left.GetLength() > 1 && left[left.GetLength() - 1] == U'/') left.Delete(left.GetLength() - 1, 1);
  if (left == String("/")) _path = left + right;
  else _path = left + String("/") + right;
  return *this;
}
