// Kirvo host layer: the buffered byte file (BaseFile).
//
// Host decisions, tested in tests/hostsdk/basefile_test.cpp:
// - Byte order: BYTEORDER_INTEL (2, little endian) is the default; BYTEORDER_MOTOROLA (1) is big
//   endian. It applies to every typed read and write wider than one byte.
// - Bool is one byte (0 false, anything else true); Char/UChar one byte.
// - Open() on an open file closes it first. Open() clears the error state; a failed open sets
//   FILEERROR_OPEN (-1). The error-dialog flag, the file type and the creator are accepted and
//   recorded (see kirvo_host.h, OpenedFiles) but change nothing.
// - FILEOPEN_READ: the file must exist. FILEOPEN_WRITE creates or truncates. FILEOPEN_READWRITE opens
//   an existing file for both. FILEOPEN_APPEND opens for writing at the end (created when missing).
// - A read past the end reads nothing, leaves the position where it was, zero-fills the target
//   (typed reads answer 0 / false), answers false and sets FILEERROR_READ (-3). The same for a read
//   on a file opened only for writing. ReadBytes(..., justTry = true) reads what is there without
//   an error and answers the count.
// - A write on a file opened only for reading sets FILEERROR_WRITE (-4); a failed disk write too.
// - Seek() to a negative position or past the end of the file (position > length) sets
//   FILEERROR_SEEK (-5) and leaves the position; seeking exactly to the end is allowed.
// - Any operation on a file that is not open sets FILEERROR_INVALID (-6) (Close() excepted: it
//   answers true).
// - The FIRST error is kept: while the error state is non-zero, later failures do not replace it,
//   and every read, write and seek fails at once (answers false, changes nothing). SetError()
//   always replaces the state (SetError(0) clears it and lets operations run again). The state
//   survives Close() and is cleared by the next Open().
// - Close() flushes; a failed flush sets FILEERROR_CLOSE (-2) (when no error was set) and answers
//   false.
// - The file is buffered: writes go through a 64 KiB buffer, reads through the C library's buffer.
#pragma once

#include <cstdio>
#include <memory>

#include "ge_sys.h"
#include "c4d_string.h"

enum : Int32
{
  FILEOPEN_APPEND = 0,
  FILEOPEN_READ = 1,
  FILEOPEN_WRITE = 2,
  FILEOPEN_READWRITE = 3,

  FILEDIALOG_NONE = 0,
  FILEDIALOG_ANY = 1,
  FILEDIALOG_IGNOREOPEN = 2,

  BYTEORDER_MOTOROLA = 1,
  BYTEORDER_INTEL = 2,

  FILESEEK_START = 0,
  FILESEEK_RELATIVE = 2,

  FILEERROR_NONE = 0,
  FILEERROR_OPEN = -1,
  FILEERROR_CLOSE = -2,
  FILEERROR_READ = -3,
  FILEERROR_WRITE = -4,
  FILEERROR_SEEK = -5,
  FILEERROR_INVALID = -6,
  FILEERROR_OUTOFMEMORY = -7,
  FILEERROR_USERBREAK = -8,
  FILEERROR_WRONG_VALUE = -100,
  FILEERROR_CHUNK_NUMBER = -102,
  FILEERROR_VALUE_NO_CHUNK = -103,
  FILEERROR_FILE_END = -104,
  FILEERROR_UNKNOWN_VALUE = -105,
};

// 'C4DC' and 'C4D1' as Int32.
constexpr Int32 KIRVO_FILETYPE_C4DC = 1127498819;
constexpr Int32 KIRVO_CREATOR_C4D1 = 1127498801;

class KIRVO_API BaseFile
{
public:
  static BaseFile* Alloc();
  static void Free(BaseFile*& file);

  BaseFile();
  ~BaseFile();
  BaseFile(const BaseFile&) = delete;
  BaseFile& operator=(const BaseFile&) = delete;

  Bool Open(const Filename& name, Int32 mode = FILEOPEN_READ, Int32 errorDialog = FILEDIALOG_NONE,
            Int32 order = BYTEORDER_INTEL, Int32 type = KIRVO_FILETYPE_C4DC, Int32 creator = KIRVO_CREATOR_C4D1);
  Bool Close();
  Bool IsOpen() const { return _fp != nullptr; }

  Bool Seek(Int64 pos, Int32 mode = FILESEEK_RELATIVE);
  Int64 GetPosition() const;
  Int64 GetLength() const;
  void SetOrder(Int32 order) { _order = order; }
  Int32 GetOrder() const { return _order; }

  Int32 GetError() const { return _error; }
  void SetError(Int32 error) { _error = error; }

  // Bytes: answers the number of bytes read (0 on failure; see justTry above).
  Int ReadBytes(void* data, Int len, Bool justTry = false);
  Bool WriteBytes(const void* data, Int len);

  Bool ReadBool(Bool* v);
  Bool ReadChar(Char* v);
  Bool ReadUChar(UChar* v);
  Bool ReadInt16(Int16* v);
  Bool ReadUInt16(UInt16* v);
  Bool ReadInt32(Int32* v);
  Bool ReadUInt32(UInt32* v);
  Bool ReadInt64(Int64* v);
  Bool ReadUInt64(UInt64* v);
  Bool ReadFloat32(Float32* v);
  Bool ReadFloat64(Float64* v);

  Bool WriteBool(Bool v);
  Bool WriteChar(Char v);
  Bool WriteUChar(UChar v);
  Bool WriteInt16(Int16 v);
  Bool WriteUInt16(UInt16 v);
  Bool WriteInt32(Int32 v);
  Bool WriteUInt32(UInt32 v);
  Bool WriteInt64(Int64 v);
  Bool WriteUInt64(UInt64 v);
  Bool WriteFloat32(Float32 v);
  Bool WriteFloat64(Float64 v);

private:
  Bool Fail(Int32 code);
  Bool ReadRaw(void* data, Int len);
  Bool WriteRaw(const void* data, Int len);
  Bool Flush();
  Bool CanRead();
  Bool CanWrite();

  std::FILE* _fp = nullptr;
  Int32 _mode = FILEOPEN_READ;
  Int32 _order = BYTEORDER_INTEL;
  Int32 _error = FILEERROR_NONE;
  Int64 _pos = 0;
  Int64 _length = 0;
  Int64 _filePos = 0;   // position of the C stream
  std::unique_ptr<UChar[]> _wbuf;
  Int64 _wbufStart = 0;  // file position of _wbuf[0]
  Int64 _wbufLen = 0;
};
