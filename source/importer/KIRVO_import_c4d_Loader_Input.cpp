/*
 * Reads the scene file through one reusable 256 KB buffer, confined to the byte range set by
 * Begin, and decodes the file's primitive values from it. Begin must come before any read: it
 * makes the buffer on first use and positions the file. Take serves bytes from the buffer and
 * calls Refill when they run short; Refill moves the unread tail to the front and reads on from
 * the file's current position. ReadBytesAt reads elsewhere and seeks back to BufferEnd so that
 * position stays right. Every failure goes through Fail, which keeps the first code, marks the
 * file's error state and names the current section and record.
 */
#include "KIRVO_import_c4d_Loader_Input.h"

#include "c4d_basefile.h"
#include "c4d_general.h"

#include "mirc4d_Console.h"
#include "mirc4d_Util.h"

#include "KIRVO_import_c4d_Scene.h"
#include "KIRVO_import_c4d_Util.h"

namespace
{
// Indexed by section number, so the order of the names follows the section constants from 0 to
// SECTION_COUNT - 1.
const char* const kSectionNames[SECTION_COUNT] = {
  "Shader", "Texture", "Shader Internal", "Shader C4D", "Class", "Story", "Layer", "Element",
  "Point", "Uvw", "Normal", "Polygon", "Light", "CameraSet", "Camera"};

// Stops at the first zero byte within `count`: for "ab", 0, "cd" with count 5 only "ab" is
// decoded, and a text that starts with a zero gives an empty String.
String DecodeText(const UChar* bytes, Int count)
{
  const void* zero = std::memchr(bytes, 0, static_cast<size_t>(count));
  if (zero)
    count = static_cast<const UChar*>(zero) - bytes;
  String text;
  if (count > 0)
    text.SetCString(reinterpret_cast<const Char*>(bytes), count, STRINGENCODING::UTF8);
  return text;
}
} // namespace

// Every other value, including CONTEXT_HEADER, is named "Header".
const char* SceneSectionName(Int32 section)
{
  if (section >= 0 && section < SECTION_COUNT)
    return kSectionNames[section];
  if (section == CONTEXT_BODY)
    return "Body";
  if (section == CONTEXT_TRAILER)
    return "Trailer";
  return "Header";
}

Int64 ZeroNotFinite(Vector3& v)
{
  return ZeroNotFinite(v.x) + ZeroNotFinite(v.y) + ZeroNotFinite(v.z);
}

// Called once after a section has been read, so a section prints one total and not one line for
// each bad value.
void WarnNotFinite(Int32 section, Int64 count)
{
  if (count > 0)
    ConsolePrintf("Warning: %s section: %lld values are not numbers, 0 used", SceneSectionName(section),
                  (long long)count);
}

LoaderInput::~LoaderInput()
{
  // The buffer exists only once Begin has run.
  if (buffer_)
    DeleteMem(buffer_);
}

Bool LoaderInput::Begin(Int64 start, Int64 limit, Int32 overrunCode)
{
  // The buffer is made once and reused by every later range; resetting start_, length_ and cursor_
  // below drops whatever the previous range had buffered.
  if (!buffer_)
  {
    buffer_ = static_cast<UChar*>(NewMemClear(kCapacity));
    if (!buffer_)
    {
      ConsolePrintf("Error: %s: out of memory for the input buffer", SceneSectionName(section));
      return Fail(LOADER_OUT_OF_MEMORY);
    }
  }
  start_ = start;
  length_ = 0;
  cursor_ = 0;
  limit_ = limit;
  overrunCode_ = overrunCode;
  // A start outside 0 to limit is never sought to.
  if (start < 0 || start > limit)
    return true;  // every read fails as an overrun
  SeekFile(file_, start);
  // A failed seek is a fault of the file itself, so FailRead marks fileUnreadable.
  if (file_->GetError() != 0)
    return FailRead(file_->GetError());
  return true;
}

Int64 LoaderInput::BytesLeft() const
{
  if (!buffer_)
    return 0;
  // Position counts bytes that are buffered but not yet taken as still to read.
  const Int64 left = limit_ - Position();
  return left > 0 ? left : 0;
}

Bool LoaderInput::Fail(Int32 code)
{
  // Only the first code is kept, so the reads that fail after it cannot hide the cause. The file's
  // own error is replaced only when it has none.
  if (failCode == 0)
    failCode = code;
  if (file_ && file_->GetError() == 0)
    file_->SetError(code);
  return false;
}

Bool LoaderInput::FailRead(Int32 code)
{
  // Set only when this is the first failure, so a read error that follows a bad value keeps the
  // bad value as the cause.
  if (failCode == 0)
    fileUnreadable = true;
  return Fail(code);
}

void LoaderInput::ClearFailure()
{
  // The error state that Fail set on the file is left as it is.
  failCode = 0;
  fileUnreadable = false;
}

// Moves the unread bytes to the front and reads the next block.
const UChar* LoaderInput::Refill(Int count)
{
  // After any failure every later Take returns null at once.
  if (failCode != 0 || !buffer_)
    return nullptr;
  const Int64 at = start_ + cursor_;
  if (at + count > limit_)
  {
    // An overrun is reported as running past the end of the file when the range has the file's end
    // as its limit (header, trailer, or a code other than LOADER_FILE_END); otherwise it is
    // section data running into the trailer.
    if (section == CONTEXT_HEADER || section == CONTEXT_TRAILER || overrunCode_ != LOADER_FILE_END)
      ConsolePrintf("Error: %s: %lld bytes at offset %lld run past the end of the file at offset %lld",
                    SceneSectionName(section), (long long)count, (long long)at, (long long)limit_);
    else if (record >= 0)
      ConsolePrintf("Error: %s section, record %d: %lld bytes at offset %lld run into the trailer at offset %lld",
                    SceneSectionName(section), record, (long long)count, (long long)at, (long long)limit_);
    else
      ConsolePrintf("Error: %s: %lld bytes at offset %lld run into the trailer at offset %lld",
                    SceneSectionName(section), (long long)count, (long long)at, (long long)limit_);
    Fail(overrunCode_);
    return nullptr;
  }
  // The unread tail moves to the front so the returned pointer covers `count` contiguous bytes.
  // For example, with cursor_ 262140 of 262144 bytes, Take(8) keeps 4 bytes and reads up to 262140
  // more.
  const Int rest = length_ - cursor_;
  if (rest > 0)
    std::memmove(buffer_, buffer_ + cursor_, static_cast<size_t>(rest));
  start_ = at;
  cursor_ = 0;
  length_ = rest;
  // The read is capped at the limit. Because at + count is at most limit_ and count is at most
  // kCapacity, length_ still reaches at least count.
  Int64 want = kCapacity - rest;
  if (want > limit_ - (at + rest))
    want = limit_ - (at + rest);
  if (want > 0)
  {
    const Int got = file_->ReadBytes(buffer_ + rest, static_cast<Int>(want));
    if (got != want)
    {
      // A short read with no error from the file is reported as FILEERROR_READ.
      const Int32 error = file_->GetError() != 0 ? file_->GetError() : FILEERROR_READ;
      ConsolePrintf("Error: %s: the file could not be read at offset %lld (error %d)",
                    SceneSectionName(section), (long long)(at + rest), error);
      FailRead(error);
      return nullptr;
    }
    length_ += static_cast<Int>(want);
  }
  // The first `count` bytes of the moved buffer are the ones handed out.
  cursor_ = count;
  return buffer_;
}

Bool LoaderInput::ReadBytesTo(void* target, Int count)
{
  // A zero or negative count reads nothing and only reports whether the input is still sound.
  if (count <= 0)
    return failCode == 0;
  if (!buffer_ || failCode != 0)
    return false;
  UChar* out = static_cast<UChar*>(target);
  if (count <= kCapacity)
  {
    const UChar* p = Take(count);
    if (!p)
      return false;
    std::memcpy(out, p, static_cast<size_t>(count));
    return true;
  }
  // Large blocks: what the buffer holds, then straight from the file.
  const Int64 at = start_ + cursor_;
  // Refill fails before it touches the buffer here, so this call only prints and records the
  // overrun.
  if (at + count > limit_)
    return Refill(count) != nullptr;  // reports the overrun
  // The file stands at start_ + length_ = at + held, so the rest of the block follows directly
  // from it.
  const Int held = length_ - cursor_;
  std::memcpy(out, buffer_ + cursor_, static_cast<size_t>(held));
  const Int rest = count - held;
  const Int got = file_->ReadBytes(out + held, rest);
  if (got != rest)
  {
    const Int32 error = file_->GetError() != 0 ? file_->GetError() : FILEERROR_READ;
    ConsolePrintf("Error: %s section, record %d: the file could not be read at offset %lld (error %d)",
                  SceneSectionName(section), record, (long long)(at + held), error);
    return FailRead(error);
  }
  // The buffer is emptied, so the next Refill starts at the file's current position after the
  // block.
  start_ = at + count;
  length_ = 0;
  cursor_ = 0;
  return true;
}

Bool LoaderInput::ReadBytesAt(Int64 offset, void* target, Int size)
{
  SeekFile(file_, offset);
  const Bool ok = file_->GetError() == 0 && file_->ReadBytes(target, size) == size;
  // Back to where the buffered input reads next.
  SeekFile(file_, BufferEnd());
  if (!ok || file_->GetError() != 0)
  {
    const Int32 error = file_->GetError() != 0 ? file_->GetError() : FILEERROR_READ;
    ConsolePrintf("Error: %s section, record %d: the file could not be read at offset %lld (error %d)",
                  SceneSectionName(section), record, (long long)offset, error);
    return FailRead(error);
  }
  return true;
}

Bool LoaderInput::ReadInt32(Int32& value)
{
  const UChar* p = Take(4);
  if (!p)
  {
    value = 0;
    // An overrun code already recorded by Refill is kept, because Fail stores only the first code.
    return Fail(LOADER_WRONG_VALUE);
  }
  // Little-endian whatever the host is; the float loads instead copy bytes in host order.
  value = LoadInt32(p);
  return true;
}

Bool LoaderInput::ReadBool(Bool& value)
{
  const UChar* p = Take(1);
  if (!p)
  {
    value = false;
    return Fail(LOADER_WRONG_VALUE);
  }
  value = *p != 0;
  return true;
}

Bool LoaderInput::ReadReal(Float64& value)
{
  const UChar* p = Take(realSize);
  if (!p)
  {
    value = 0.0;
    return Fail(LOADER_WRONG_VALUE);
  }
  // Any realSize other than 8 is read as a 4-byte float.
  value = realSize == 8 ? LoadFloat64(p) : static_cast<Float64>(LoadFloat32(p));
  return true;
}

Bool LoaderInput::ReadVector(Float64& x, Float64& y, Float64& z, Float64 factor)
{
  const Int size = 3 * realSize;
  // One Take covers all three parts, so on failure x, y and z are left untouched.
  const UChar* p = Take(size);
  if (!p)
    return Fail(LOADER_WRONG_VALUE);
  if (realSize == 8)
  {
    x = LoadFloat64(p) * factor;
    y = LoadFloat64(p + 8) * factor;
    z = LoadFloat64(p + 16) * factor;
  }
  else
  {
    x = static_cast<Float64>(LoadFloat32(p)) * factor;
    y = static_cast<Float64>(LoadFloat32(p + 4)) * factor;
    z = static_cast<Float64>(LoadFloat32(p + 8)) * factor;
  }
  return true;
}

Bool LoaderInput::FailText(Int32 count, Int32 limit)
{
  if (record >= 0)
    ConsolePrintf("Error: %s section, record %d: text length %d outside 0 to %d",
                  SceneSectionName(section), record, count, limit);
  else
    ConsolePrintf("Error: %s: text length %d outside 0 to %d", SceneSectionName(section), count, limit);
  return Fail(LOADER_WRONG_VALUE);
}

Bool LoaderInput::ReadText(String& value, Int32 count, Int32 limit)
{
  value.Clear();
  // A negative count means the count is read from the file and checked against limit; a count the
  // caller gives is read as exactly that many bytes and is not compared with limit.
  if (count < 0)
  {
    if (!ReadInt32(count))
      return false;
    if (count < 0 || count > limit)
      return FailText(count, limit);
  }
  // A count of 0 reads nothing and succeeds only while no failure is recorded.
  if (count == 0)
    return failCode == 0;
  const UChar* p = Take(count);
  if (!p)
    return Fail(LOADER_WRONG_VALUE);
  value = DecodeText(p, count);
  return true;
}

Bool LoaderInput::ReadText256(char* value, Int32 size)
{
  // `value` is empty whatever fails after this point.
  value[0] = 0;
  Int32 count = 0;
  if (!ReadInt32(count))
    return false;
  if (count < 0 || count > 256)
    return FailText(count, 256);
  if (count == 0)
    return true;
  const UChar* p = Take(count);
  if (!p)
    return Fail(LOADER_WRONG_VALUE);
  const void* zero = std::memchr(p, 0, static_cast<size_t>(count));
  Int32 used = zero ? static_cast<Int32>(static_cast<const UChar*>(zero) - p) : count;
  // The count is at most 256, so used reaches 256 only when all 256 bytes are nonzero.
  if (used >= 256)
  {
    ConsolePrintf("Error: %s section, record %d: text of 256 bytes without a terminating zero",
                  SceneSectionName(section), record);
    return Fail(LOADER_WRONG_VALUE);
  }
  // The text is cut to fit the buffer: with size 64, a 100-byte text keeps 63 bytes and its
  // terminating zero.
  if (used > size - 1)
    used = size - 1;
  std::memcpy(value, p, static_cast<size_t>(used));
  value[used] = 0;
  return true;
}
