// The reader's byte input: buffered reads over the host file within a limit, the primitive values
// of the scene file, and the context (section and record) that every error line names.
#pragma once

#include <cstring>

#include "ge_sys.h"
#include "c4d_string.h"

#include "KIRVO_import_c4d_Codes.h"

class BaseFile;

// Contexts outside the sections.
enum : Int32
{
  CONTEXT_HEADER = -1,
  CONTEXT_BODY = -2,
  CONTEXT_TRAILER = -3,
};

// Name of a section, or of a context outside the sections, in messages ("Polygon").
const char* SceneSectionName(Int32 section);

struct Vector3;
// Each part of v that is not a finite number set to 0; answers how many there were.
Int64 ZeroNotFinite(Vector3& v);
// The "Warning: " line of a section that held `count` values that are not numbers (none when 0).
void WarnNotFinite(Int32 section, Int64 count);

inline Float64 LoadFloat64(const UChar* p)
{
  Float64 v;
  std::memcpy(&v, p, 8);
  return v;
}

inline Float32 LoadFloat32(const UChar* p)
{
  Float32 v;
  std::memcpy(&v, p, 4);
  return v;
}

inline Int32 LoadInt32(const UChar* p)
{
  UInt32 v = UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
  return static_cast<Int32>(v);
}

class LoaderInput
{
public:
  static constexpr Int kCapacity = 256 * 1024;

  explicit LoaderInput(BaseFile* file) : file_(file) {}
  ~LoaderInput();
  LoaderInput(const LoaderInput&) = delete;
  LoaderInput& operator=(const LoaderInput&) = delete;

  // Reads from `start` on, never at or past `limit`; a read that would is refused with
  // `overrunCode`. False when the buffer cannot be made or the file not positioned.
  Bool Begin(Int64 start, Int64 limit, Int32 overrunCode);
  Int64 Position() const { return buffer_ ? start_ + cursor_ : 0; }
  // Bytes left before the limit.
  Int64 BytesLeft() const;
  // File offset of the first byte not yet in the buffer.
  Int64 BufferEnd() const { return start_ + length_; }

  // The next `count` bytes (at most kCapacity), or null with the failure recorded.
  const UChar* Take(Int count)
  {
    if (buffer_ && length_ - cursor_ >= count)
    {
      cursor_ += count;
      return buffer_ + cursor_ - count;
    }
    return Refill(count);
  }
  Bool ReadBytesTo(void* target, Int count);
  // `size` bytes at `offset`, outside the buffered input, which goes on where it stood.
  Bool ReadBytesAt(Int64 offset, void* target, Int size);

  Bool ReadInt32(Int32& value);
  Bool ReadBool(Bool& value);
  // 8 or 4 bytes by the header's flag (realSize).
  Bool ReadReal(Float64& value);
  // Three Reals times `factor`.
  Bool ReadVector(Float64& x, Float64& y, Float64& z, Float64 factor);
  // A counted text of at most `limit` bytes (count -1: the count is read first), else exactly
  // `count` bytes; decoded as UTF-8 up to the first zero byte.
  Bool ReadText(String& value, Int32 count, Int32 limit);
  // A counted ShortText into a zero-terminated buffer of `size` bytes.
  Bool ReadText256(char* value, Int32 size);

  // Records the first failure and sets the file's error state; always false.
  Bool Fail(Int32 code);
  // The file itself cannot be read or positioned (not a value in it that is wrong).
  Bool FailRead(Int32 code);
  // Clears the failure before the header is read again.
  void ClearFailure();

  void SetContext(Int32 section, Int32 record)
  {
    this->section = section;
    this->record = record;
  }

  Int32 failCode = 0;
  Bool fileUnreadable = false;  // failCode came from the file failing to read or seek
  Int32 section = -1;
  Int32 record = -1;
  Int32 realSize = 4;

private:
  const UChar* Refill(Int count);
  Bool FailText(Int32 count, Int32 limit);

  BaseFile* file_;
  UChar* buffer_ = nullptr;
  Int64 start_ = 0;   // file offset of buffer_[0]
  Int length_ = 0;    // valid bytes in the buffer
  Int cursor_ = 0;
  Int64 limit_ = 0;   // first offset that may not be read
  Int32 overrunCode_ = LOADER_WRONG_VALUE;
};
