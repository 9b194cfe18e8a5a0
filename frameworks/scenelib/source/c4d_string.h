// Text strings (16-bit code units) and the six 8-bit encodings.
#pragma once

#include "c4d_types.h"

namespace scenelib {

// Encoding codes.
enum TextEncoding : Int32 {
  kEncodingCodeTable = 0,
  kEncodingCodeTableSingleByte = 1,
  kEncodingSevenBit = 2,
  kEncodingUnicodeEscapes = 3,
  kEncodingUtf8 = 4,
  kEncodingHexEntities = 5,
};

class Utf16String;

// A position in a string; index -1 when the position was outside the string.
struct Utf16CharRef {
  const Utf16String* string = nullptr;
  Int32 index = -1;
  UInt16 Value() const;
  operator UInt16() const { return Value(); }
};

class Utf16String {
 public:
  Utf16String();
  Utf16String(const Utf16String& other);
  Utf16String(const char* text, Int32 encoding);
  Utf16String(Int32 count, UInt16 unit);
  ~Utf16String();
  Utf16String& operator=(const Utf16String& other) { return Assign(other); }
  // A moved-from string is empty.
  Utf16String(Utf16String&& other) noexcept : capacity_(other.capacity_), length_(other.length_), buffer_(other.buffer_) {
    other.capacity_ = 0;
    other.length_ = 0;
    other.buffer_ = nullptr;
  }
  Utf16String& operator=(Utf16String&& other) noexcept {
    if (&other != this) {
      ReleaseBuffer();
      capacity_ = other.capacity_;
      length_ = other.length_;
      buffer_ = other.buffer_;
      other.capacity_ = 0;
      other.length_ = 0;
      other.buffer_ = nullptr;
    }
    return *this;
  }

  Utf16String& Assign(const Utf16String& other);
  Int32 SetFromText(const char* text, Int32 byteLength, Int32 encoding);
  void SetFromCodeUnits(const UInt16* units, Int32 count);

  Int32 Length() const { return length_; }
  Int32 Capacity() const { return capacity_; }
  Bool HasText() const { return buffer_ != nullptr && length_ != 0; }
  const UInt16* Units() const { return buffer_; }  // no terminator; null when capacity is 0
  Utf16CharRef CharAt(Int32 index) const;
  UInt16 UnitAt(Int32 index) const { return CharAt(index).Value(); }

  void Insert(Int32 position, const Utf16String& source, Int32 from = 0, Int32 to = -1);
  void Append(const Utf16String& source);
  Utf16String Substring(Int32 index, Int32 count) const;
  Utf16String Prefix(Int32 count) const { return Substring(0, count); }
  void RemoveRange(Int32 index, Int32 count);
  Bool IndexOf(const Utf16String& pattern, Int32* position, Int32 start = 0) const;
  Bool LastIndexOfUnit(UInt16 unit, Int32* position, Int32 from = -1) const;
  Bool LastIndexOf(const Utf16String& pattern, Int32 start, Int32* position) const;

  Int32 CompareTo(const Utf16String& other) const;
  Bool Differs(const Utf16String& other) const { return CompareTo(other) != 0; }
  Int32 CompareIgnoringCase(const Utf16String& other) const;
  Bool EqualsIgnoringCase(const Utf16String& other) const { return CompareIgnoringCase(other) == 0; }
  Utf16String Uppercased() const;
  Utf16String Lowercased() const;

  Int32 ParseInt32(Bool* error) const;

  Int32 EncodedLength(Int32 encoding) const;
  Int32 EncodeTo(char* buffer, Int32 capacity, Int32 encoding) const;
  char* NewEncodedText(Int32 encoding) const;  // release with FreeMemory
  void CopyToUnits(UInt16* buffer, Int32 size) const;
  void CopyUnitsOut(UInt16* buffer, Int32 count) const;

 private:
  bool GrowTo(Int32 needed);          // growth of Insert: keeps the units; false leaves the string
  bool ResetTo(Int32 newLength);      // growth of the replacing operations; false leaves it empty
  void ReleaseBuffer();

  Int32 capacity_ = 0;
  Int32 length_ = 0;
  UInt16* buffer_ = nullptr;
};

Utf16String ConcatenateStrings(const Utf16String& a, const Utf16String& b);
inline Bool StringsEqual(const Utf16String& a, const Utf16String& b) { return a.CompareTo(b) == 0; }
UInt16 ToUpperUnit(UInt16 unit);
UInt16 ToLowerUnit(UInt16 unit);
Utf16String Int32ToText(Int32 value);
// Decimal text of a Float64 with `precision` decimals (0 to 17); at least `digitsBefore` digits
// before the point, padded with zeros (a negative count: no padding). NaN and infinities give "0".
Utf16String FloatToText(Float64 value, Int32 digitsBefore, Int32 precision);

// The process-wide code table, built once; a second call does nothing.
void BuildCodeTables();
UInt16 CodeTableByteToUnit(UInt32 index);   // index b or lead * 256 + trail
UInt16 CodeTableUnitToByte(UInt16 unit);

}  // namespace scenelib
