// The buffered byte file.
#include "c4d_basefile.h"

#include <cstring>
#include <sys/stat.h>

#include "host_state.h"
#include "regular_file.h"

namespace {
// Size of the write buffer, 64 KiB; WriteRaw flushes it each time it fills.
constexpr Int64 kWriteBuffer = 64 * 1024;

// Copies the lowest-addressed byte of the value 1, which is 1 only on a little-endian host.
bool HostIsLittle()
{
  const UInt16 one = 1;
  UChar b;
  std::memcpy(&b, &one, 1);
  return b == 1;
}

// Reverses n bytes in place. For n = 4, bytes 0 and 3 swap, then bytes 1 and 2. With an odd n the
// middle byte stays where it is.
void Swap(void* p, Int n)
{
  UChar* b = static_cast<UChar*>(p);
  for (Int i = 0; i < n / 2; ++i) {
    UChar t = b[i];
    b[i] = b[n - 1 - i];
    b[n - 1 - i] = t;
  }
}
}  // namespace

BaseFile* BaseFile::Alloc()
{
  // Returns null without allocating when GeAllocationShouldFail answers true, so callers must
  // check the result.
  if (GeAllocationShouldFail()) return nullptr;
  return new BaseFile();
}

void BaseFile::Free(BaseFile*& file)
{
  delete file;
  file = nullptr;
}

BaseFile::BaseFile() = default;
// The destructor closes the file, so buffered writes are flushed before the object goes.
BaseFile::~BaseFile() { Close(); }

// Keeps only the first error code. Later failures still return false but leave _error naming the
// first cause until the next Open.
Bool BaseFile::Fail(Int32 code)
{
  if (_error == FILEERROR_NONE) _error = code;
  return false;
}

Bool BaseFile::Open(const Filename& name, Int32 mode, Int32 errorDialog, Int32 order, Int32 type, Int32 creator)
{
  // Reopening closes the old stream first. Any error from that close is wiped by the reset of
  // _error just below.
  if (_fp) Close();
  _error = FILEERROR_NONE;
  _mode = mode;
  _order = order;
  _pos = 0;
  _length = 0;
  _filePos = 0;
  _wbufLen = 0;
  std::string path = name.GetUtf8();
  const char* how = "rb";
  switch (mode) {
    case FILEOPEN_READ: how = "rb"; break;
    case FILEOPEN_WRITE: how = "wb"; break;
    case FILEOPEN_READWRITE: how = "r+b"; break;
    case FILEOPEN_APPEND: how = "ab"; break;
    // An unknown mode leaves no fopen mode string, so nothing is opened and Open fails with
    // FILEERROR_OPEN. The hook and the record still see the attempt.
    default: how = nullptr; break;
  }
  // The hook sees every attempt, even one with an empty path or an unknown mode, before anything
  // is opened.
  if (const auto& hook = kirvo::internal::State().openHook) hook(path, mode);
  if (how && !path.empty()) _fp = kirvo::internal::OpenRegularFile(path, how);
  kirvo::internal::Logged([&] {
    kirvo::host::OpenedFile rec;
    rec.path = path;
    rec.mode = mode;
    rec.errorDialog = errorDialog;
    rec.order = order;
    rec.type = type;
    rec.creator = creator;
    rec.ok = _fp != nullptr;
    kirvo::internal::State().opened.push_back(rec);
  });
  if (!_fp) {
    _error = FILEERROR_OPEN;
    return false;
  }
  // The length is taken from the end position; if that seek fails, the length stays 0.
  if (std::fseek(_fp, 0, SEEK_END) == 0) _length = Int64(std::ftell(_fp));
  // Append mode starts at the end, matching where "ab" writes. Other modes rewind, so the stream
  // position matches _filePos, which is 0.
  if (mode == FILEOPEN_APPEND) {
    _pos = _length;
    _filePos = _length;
  } else {
    std::fseek(_fp, 0, SEEK_SET);
  }
  return true;
}

// Writes the buffered bytes at _wbufStart. If that seek fails, the bytes are dropped; a failed
// seek or a short write is recorded as FILEERROR_WRITE.
Bool BaseFile::Flush()
{
  if (_wbufLen == 0) return true;
  // Always position the stream before writing (the C library needs a seek between reads and writes).
  if (_mode != FILEOPEN_APPEND && std::fseek(_fp, long(_wbufStart), SEEK_SET) != 0) {
    _wbufLen = 0;
    return Fail(FILEERROR_WRITE);
  }
  std::size_t n = std::fwrite(_wbuf.get(), 1, std::size_t(_wbufLen), _fp);
  _filePos = -1;  // force a seek before the next read
  bool ok = Int64(n) == _wbufLen;
  _wbufLen = 0;
  if (!ok) return Fail(FILEERROR_WRITE);
  return true;
}

// Flushes the buffer, then the C stream, then closes. Any failure gives FILEERROR_CLOSE unless an
// earlier error is already held. The stream and the buffer are released either way.
Bool BaseFile::Close()
{
  if (!_fp) return true;
  bool ok = Flush();
  if (std::fflush(_fp) != 0) ok = false;
  if (std::fclose(_fp) != 0) ok = false;
  _fp = nullptr;
  _wbuf.reset();
  if (!ok) return Fail(FILEERROR_CLOSE);
  return true;
}

// Moves only the logical position. The stream is positioned later, by ReadRaw comparing against
// _filePos or by Flush seeking to _wbufStart. Any mode other than FILESEEK_START counts from the
// current position.
Bool BaseFile::Seek(Int64 pos, Int32 mode)
{
  if (!_fp) return Fail(FILEERROR_INVALID);
  if (_error != FILEERROR_NONE) return false;
  // Relative offsets are checked against the room on either side, so no sum can overflow.
  if (mode == FILESEEK_START ? (pos < 0 || pos > _length) : (pos < -_pos || pos > _length - _pos))
    return Fail(FILEERROR_SEEK);
  // Example: with _pos 10 and _length 100, a relative -10 lands on 0 and 90 lands on the end,
  // which is allowed. A relative 91 fails and leaves _pos at 10.
  Int64 target = mode == FILESEEK_START ? pos : _pos + pos;
  _pos = target;
  return true;
}

Int64 BaseFile::GetPosition() const { return _pos; }
Int64 BaseFile::GetLength() const { return _length; }

// A held error blocks all further reads. Streams opened for write or append cannot be read.
Bool BaseFile::CanRead()
{
  if (!_fp) return Fail(FILEERROR_INVALID);
  if (_error != FILEERROR_NONE) return false;
  if (_mode == FILEOPEN_WRITE || _mode == FILEOPEN_APPEND) return Fail(FILEERROR_READ);
  return true;
}

Bool BaseFile::CanWrite()
{
  if (!_fp) return Fail(FILEERROR_INVALID);
  if (_error != FILEERROR_NONE) return false;
  if (_mode == FILEOPEN_READ) return Fail(FILEERROR_WRITE);
  return true;
}

// The output is zeroed first, so on any failure the caller sees zeros rather than stale data.
Bool BaseFile::ReadRaw(void* data, Int len)
{
  if (len > 0 && data) std::memset(data, 0, std::size_t(len));
  if (!CanRead()) return false;
  if (len < 0 || !data) return Fail(FILEERROR_READ);
  if (len == 0) return true;
  // A read past the end fails as a whole and reads nothing. With _length 8 and _pos 6, asking for
  // 4 bytes fails.
  if (len > _length - _pos) return Fail(FILEERROR_READ);
  // Buffered writes go out first, so the read sees them.
  if (!Flush()) return false;
  // Seeks only when the stream is not already at the read position. Flush sets _filePos to -1,
  // which forces a seek after any write.
  if (_filePos != _pos && std::fseek(_fp, long(_pos), SEEK_SET) != 0) return Fail(FILEERROR_READ);
  std::size_t n = std::fread(data, 1, std::size_t(len), _fp);
  _filePos = _pos + Int64(n);
  if (Int64(n) != len) {
    std::memset(data, 0, std::size_t(len));
    return Fail(FILEERROR_READ);
  }
  _pos += len;
  return true;
}

Bool BaseFile::WriteRaw(const void* data, Int len)
{
  if (!CanWrite()) return false;
  if (len < 0 || (len > 0 && !data)) return Fail(FILEERROR_WRITE);
  if (len == 0) return true;
  if (_mode == FILEOPEN_APPEND) _pos = _length;  // append always writes at the end
  // The buffer is allocated on the first write and kept until Close.
  if (!_wbuf) _wbuf.reset(new UChar[std::size_t(kWriteBuffer)]);
  // A write extends the buffer only if it starts where the buffered bytes end. Example: after 10
  // bytes are buffered from 0, a write at position 5 flushes first and starts a new buffer at 5.
  if (_wbufLen > 0 && _pos != _wbufStart + _wbufLen) {
    if (!Flush()) return false;
  }
  if (_wbufLen == 0) _wbufStart = _pos;
  const UChar* src = static_cast<const UChar*>(data);
  Int left = len;
  // Copies in pieces no larger than the free room and flushes each full buffer. Writing 100000
  // bytes into an empty buffer at 0 flushes 65536 bytes and leaves 34464 buffered from 65536.
  while (left > 0) {
    Int room = kWriteBuffer - _wbufLen;
    Int n = left < room ? left : room;
    std::memcpy(_wbuf.get() + _wbufLen, src, std::size_t(n));
    _wbufLen += n;
    src += n;
    left -= n;
    if (_wbufLen == kWriteBuffer) {
      if (!Flush()) return false;
      _wbufStart = _wbufStart + kWriteBuffer;
    }
  }
  _pos += len;
  // Writing past the end grows the length that Seek and ReadRaw check against.
  if (_pos > _length) _length = _pos;
  return true;
}

// Without justTry the read is all or nothing: it returns len on success, else 0. With justTry it
// reads whatever remains; asking for 10 with 4 left reads and returns 4, and at the end it returns
// 0.
Int BaseFile::ReadBytes(void* data, Int len, Bool justTry)
{
  if (!justTry) return ReadRaw(data, len) ? len : 0;
  if (!CanRead() || len <= 0 || !data) return 0;
  Int avail = _length - _pos;
  Int n = len < avail ? len : avail;
  if (n <= 0) return 0;
  return ReadRaw(data, n) ? n : 0;
}

Bool BaseFile::WriteBytes(const void* data, Int len) { return WriteRaw(data, len); }

// Reads sizeof(T) bytes and swaps them when the file's order differs from the host's.
// BYTEORDER_INTEL counts as little-endian and any other order as big-endian. On failure *v gets
// T{}, and v may be null.
#define KIRVO_READ(NAME, T)                                                                          \
  Bool BaseFile::NAME(T* v)                                                                          \
  {                                                                                                  \
    T tmp{};                                                                                         \
    Bool ok = ReadRaw(&tmp, Int(sizeof(T)));                                                         \
    if (ok && sizeof(T) > 1 && ((_order == BYTEORDER_INTEL) != HostIsLittle())) Swap(&tmp, Int(sizeof(T))); \
    if (v) *v = ok ? tmp : T{};                                                                      \
    return ok;                                                                                       \
  }
// Swaps a copy into the file's byte order, by the same rule as the read macro, then writes it.
#define KIRVO_WRITE(NAME, T)                                                                         \
  Bool BaseFile::NAME(T v)                                                                           \
  {                                                                                                  \
    T tmp = v;                                                                                       \
    if (sizeof(T) > 1 && ((_order == BYTEORDER_INTEL) != HostIsLittle())) Swap(&tmp, Int(sizeof(T)));  \
    return WriteRaw(&tmp, Int(sizeof(T)));                                                           \
  }

Bool BaseFile::ReadBool(Bool* v)
{
  UChar b = 0;
  Bool ok = ReadRaw(&b, 1);
  // Any nonzero byte reads as true; a failed read gives false.
  if (v) *v = ok && b != 0;
  return ok;
}
Bool BaseFile::WriteBool(Bool v)
{
  UChar b = v ? 1 : 0;
  return WriteRaw(&b, 1);
}

KIRVO_READ(ReadChar, Char)
KIRVO_READ(ReadUChar, UChar)
KIRVO_READ(ReadInt16, Int16)
KIRVO_READ(ReadUInt16, UInt16)
KIRVO_READ(ReadInt32, Int32)
KIRVO_READ(ReadUInt32, UInt32)
KIRVO_READ(ReadInt64, Int64)
KIRVO_READ(ReadUInt64, UInt64)
KIRVO_READ(ReadFloat32, Float32)
KIRVO_READ(ReadFloat64, Float64)
KIRVO_WRITE(WriteChar, Char)
KIRVO_WRITE(WriteUChar, UChar)
KIRVO_WRITE(WriteInt16, Int16)
KIRVO_WRITE(WriteUInt16, UInt16)
KIRVO_WRITE(WriteInt32, Int32)
KIRVO_WRITE(WriteUInt32, UInt32)
KIRVO_WRITE(WriteInt64, Int64)
KIRVO_WRITE(WriteUInt64, UInt64)
KIRVO_WRITE(WriteFloat32, Float32)
KIRVO_WRITE(WriteFloat64, Float64)
