// Kirvo host layer: String (Unicode text) and Filename.
//
// Host decisions, all tested in tests/hostsdk:
// - A String holds Unicode code points (UTF-32). GetLength() counts code points.
// - UTF-8 decoding: every byte that does not start a valid, shortest-form sequence of a code point
//   up to U+10FFFF (surrogates excluded) decodes to U+FFFD, one per bad byte; decoding stops at the
//   first zero byte when no length is given.
// - STRINGENCODING::BIT7HEX (the host's 7-bit encoding with hexadecimal escapes): printable ASCII
//   stays as it is; encoding writes every code point outside 0x20..0x7E (and the backslash itself)
//   as "\uXXXX" (lower-case hex digits, four of them; code points above U+FFFF as a UTF-16 surrogate
//   pair of two escapes). Decoding turns "\u" followed by exactly four hex digits (either case) into
//   that code unit (a surrogate pair is joined; a lone surrogate becomes U+FFFD); any other byte,
//   a backslash not followed by "u" and four hex digits included, stays as it is (bytes above 0x7F
//   are taken as Latin-1).
// - STRINGENCODING::BIT7: code points above 0x7F encode as '?'; bytes above 0x7F decode as U+FFFD.
// - STRINGENCODING::BIT8 is Windows-1252, as in the material library, so both walk their maps in
//   the same order. The five undefined bytes 0x81, 0x8D, 0x8F, 0x90,
//   0x9D decode to the code points of the same value; code points that Windows-1252 cannot show
//   encode as '?'.
// - ToUpper(): a to z, the Latin-1 letters U+00E0..U+00FE except U+00F7 (minus 0x20), U+00FF to
//   U+0178, the Latin Extended-A pairs U+0100..U+017F (odd or even lower member, as Unicode pairs
//   them), Greek U+03B1..U+03C9 (except final sigma U+03C2 to U+03A3) and Cyrillic U+0430..U+045F.
//   Everything else (U+00DF sharp s included) stays. ToLower() is the inverse of the same table.
// - Compare() compares code points one by one (shorter prefix first); it is the host's string
//   comparison used by "equal" tests (case-sensitive). LexCompare() ignores case by ToUpper().
//   Compare(other, mode) is the three-way comparison of a STRINGCOMPARISON mode: MEMORY (0) is
//   Compare(); CASEINSENSITIVE (1) is LexCompare(); DICTIONARY (2) orders as LexCompare() and
//   breaks its ties by Compare(), so only equal strings compare equal ("apple" < "Banana" <
//   "banana", where Compare() puts "Banana" first). Any other mode is MEMORY.
// - FloatToString(v, vvk, nnk): nnk >= 0 prints exactly nnk decimals; nnk == -1 prints six decimals
//   and then drops trailing zeros (and the point when no decimal remains); nnk <= -2 prints exactly
//   -nnk decimals, so (-1, -3) prints exactly three decimals ("0.012"). vvk > 0 pads the integer
//   part with leading zeros to at least vvk digits; vvk <= 0 pads nothing. Rounding is the C
//   library's ("%.*f"). A result that rounds to zero prints without a minus sign. NaN prints "nan",
//   infinities "inf" and "-inf".
// - ToInt32()/ToInt64()/ToFloat(): leading and trailing white space is skipped; anything else that is
//   not part of the number, an empty text, or a value out of range sets *error to true and answers 0.
//   ToFloat accepts the C library's forms with a '.' decimal point.
#pragma once

#include <string>
#include <vector>

#include "ge_sys.h"

enum class STRINGENCODING : Int32
{
  XBIT = 0,     // same as BIT7HEX
  BIT7 = 1,     // plain 7-bit ASCII
  BIT7HEX = 2,  // 7-bit ASCII with "\uXXXX" escapes
  UTF8 = 3,
  BIT8 = 4,     // Windows-1252
  HTML = 5,     // ASCII with "&#N;" for everything else (encoding only; decoding as BIT7HEX)
};

enum class STRINGCOMPARISON : Int32
{
  MEMORY = 0,
  CASEINSENSITIVE = 1,
  DICTIONARY = 2,
};

class KIRVO_API String
{
public:
  String() = default;
  String(const char* utf8);                 // UTF-8, zero-terminated (nullptr = empty)
  String(const std::string& utf8);          // UTF-8
  String(const std::u32string& text) : _s(text) {}
  String(const Char* bytes, Int count, STRINGENCODING enc);  // count -1: zero-terminated
  String(Int32 count, Utf32Char fill);

  // Replaces the content by decoded bytes (count -1: up to the first zero byte).
  void SetCString(const Char* bytes, Int count = -1, STRINGENCODING enc = STRINGENCODING::XBIT);
  // Encoded copy (without a terminating zero in the std::string).
  std::string GetCStringCopy(STRINGENCODING enc = STRINGENCODING::XBIT) const;
  std::string GetUtf8() const { return GetCStringCopy(STRINGENCODING::UTF8); }
  // Bounded copy into a buffer of `max` bytes, always zero-terminated when max > 0 (cut at max-1
  // bytes; a UTF-8 sequence is never cut in the middle). Answers the number of bytes written without
  // the zero.
  Int GetCString(Char* buffer, Int max, STRINGENCODING enc = STRINGENCODING::XBIT) const;
  // Length of the encoded text in bytes (without zero).
  Int GetCStringLen(STRINGENCODING enc = STRINGENCODING::XBIT) const;

  Int32 GetLength() const { return Int32(_s.size()); }
  Bool IsEmpty() const { return _s.empty(); }
  Bool IsPopulated() const { return !_s.empty(); }
  Bool Content() const { return !_s.empty(); }
  void Clear() { _s.clear(); }
  // Code point at a position; 0 outside the text.
  Utf32Char operator[](Int32 pos) const;
  void SetChr(Int32 pos, Utf32Char c);

  // Sub-strings; positions and counts are clamped to the text.
  String SubStr(Int32 start, Int32 count) const;
  String Left(Int32 count) const;
  String Right(Int32 count) const;
  // Search from `start` (clamped at 0); true and the position when found. An empty pattern is
  // found at `start` when start <= length.
  Bool FindFirst(const String& pattern, Int32* pos, Int32 start = 0) const;
  Bool FindFirst(Utf32Char c, Int32* pos, Int32 start = 0) const;
  // Search backwards from `start` (-1: the end).
  Bool FindLast(const String& pattern, Int32* pos, Int32 start = -1) const;
  Bool FindLast(Utf32Char c, Int32* pos, Int32 start = -1) const;
  void Delete(Int32 pos, Int32 count);
  void Insert(Int32 pos, const String& s);

  String ToUpper() const;
  String ToLower() const;

  // <0, 0, >0 by code points.
  Int32 Compare(const String& other) const;
  // The same on upper-cased copies.
  Int32 LexCompare(const String& other) const;
  // <0, 0, >0 in a comparison mode (above).
  Int32 Compare(const String& other, STRINGCOMPARISON mode) const;
  Bool IsEqual(const String& other) const { return _s == other._s; }

  String& operator+=(const String& o) { _s += o._s; return *this; }
  friend String operator+(String a, const String& b) { return a += b; }
  friend bool operator==(const String& a, const String& b) { return a._s == b._s; }
  friend bool operator!=(const String& a, const String& b) { return a._s != b._s; }
  friend bool operator<(const String& a, const String& b) { return a.Compare(b) < 0; }

  Int32 ToInt32(Bool* error = nullptr) const;
  Int64 ToInt64(Bool* error = nullptr) const;
  Float ToFloat(Bool* error = nullptr) const;

  static String IntToString(Int32 v);
  static String IntToString(Int64 v);
  static String UIntToString(UInt32 v);
  static String FloatToString(Float v, Int32 vvk = -1, Int32 nnk = -1);
  static String HexToString(UInt32 v, Bool prefix0x = true);

  const std::u32string& GetU32() const { return _s; }

private:
  std::u32string _s;
};

// Free helpers in the spirit of the host SDK.
inline String IntToString(Int32 v) { return String::IntToString(v); }
inline String FloatToString(Float v, Int32 vvk = -1, Int32 nnk = -1) { return String::FloatToString(v, vvk, nnk); }

// A file name: the path text, "/" separated.
//
// Host decisions:
// - GetFile() is the part after the last "/" (the whole text when there is none); GetDirectory() is
//   the part before the last "/" ("" when there is none; "/" for a file in the root).
// - The suffix is the text after the last "." of the file part, when that dot is not the file
//   part's first character ("a.tar.gz" -> "gz", ".profile" -> none, "name." -> "" but a suffix
//   position exists, so ClearSuffix() removes the dot).
// - CheckSuffix() compares case-insensitively without the dot ("KIRVO" matches "x.kirvo").
// - SetSuffix("x") replaces the suffix or adds ".x"; SetSuffix("") is ClearSuffix().
// - operator+ joins with exactly one "/" (no doubled separator); joining with an empty side gives
//   the other side unchanged.
class KIRVO_API Filename
{
public:
  Filename() = default;
  Filename(const String& path) : _path(path) {}
  Filename(const char* utf8) : _path(utf8) {}

  const String& GetString() const { return _path; }
  void SetString(const String& s) { _path = s; }
  Filename GetFile() const;
  String GetFileString() const { return GetFile().GetString(); }
  Filename GetDirectory() const;
  String GetSuffix() const;
  void SetSuffix(const String& suffix);
  void ClearSuffix();
  Bool CheckSuffix(const String& suffix) const;
  Bool IsEmpty() const { return _path.IsEmpty(); }
  Bool IsPopulated() const { return _path.IsPopulated(); }
  Bool Content() const { return _path.IsPopulated(); }
  std::string GetUtf8() const { return _path.GetUtf8(); }

  // The host's file selector (scripted, see c4d_general.h): type FILESELECTTYPE_*, mode
  // FILESELECT_LOAD/SAVE/DIRECTORY. True when a file name was chosen (then stored here).
  Bool FileSelect(Int32 type, Int32 mode, const String& title, const String& forceSuffix = String());

  Filename& operator+=(const Filename& o);
  friend Filename operator+(Filename a, const Filename& b) { return a += b; }
  friend bool operator==(const Filename& a, const Filename& b) { return a._path == b._path; }
  friend bool operator!=(const Filename& a, const Filename& b) { return a._path != b._path; }

private:
  Int32 SuffixDot() const;  // position of the suffix dot in _path, -1 when none
  String _path;
};

// File selector types and modes.
enum : Int32
{
  FILESELECTTYPE_ANYTHING = 0,
  FILESELECTTYPE_IMAGES = 1,
  FILESELECTTYPE_SCENES = 2,
  FILESELECTTYPE_BODYPAINT = 3,

  FILESELECT_LOAD = 0,
  FILESELECT_SAVE = 1,
  FILESELECT_DIRECTORY = 2,
};
