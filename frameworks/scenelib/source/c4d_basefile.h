// The buffered byte file in either byte order.
#pragma once

#include <cstdio>
#include <cstring>

#include "c4d_filename.h"
#include "c4d_types.h"

namespace scenelib {

enum BaseFileError : Int32 {
  kFileOk = 0,
  kFileOpenFailed = -1,
  kFileCloseFailed = -2,
  kFileShortRead = -3,
  kFileShortWrite = -4,
  kFileSeekFailed = -5,
  kFileWrongUse = -6,
  kFileOutOfMemory = -7,
};

enum BaseFileMode : Int32 {
  kFileModeAppend = 0,
  kFileModeRead = 1,
  kFileModeWrite = 2,
  kFileModeReadWrite = 3,
  kFileModeRead4 = 4,
  kFileModeReadShared = 5,
};

enum ByteOrder : Int32 {
  kByteOrderBigEndian = 1,     // most significant byte first (the scene file)
  kByteOrderLittleEndian = 2,  // any other value: as in memory on the target platforms
};

class BaseFile {
 public:
  static constexpr Int64 kBufferSize = 16384;

  BaseFile() = default;
  ~BaseFile();
  BaseFile(const BaseFile&) = delete;
  BaseFile& operator=(const BaseFile&) = delete;

  Bool Open(const FilePath& name, Int32 mode, Int32 byteOrder = kByteOrderBigEndian);
  // The size of the buffer that the following opens of disk files for writing take: kBufferSize
  // unless a writer of many small values asks for more, to hand the system fewer and larger
  // pieces. Writes larger than kBufferSize go out whole whatever the size.
  void SetWriteBufferSize(Int64 size) { writeBufferSize_ = size > kBufferSize ? size : kBufferSize; }
  // True when no error is set; true at once when nothing is open, also after an error closed the
  // stream: callers that must know whether everything reached the file ask GetError.
  Bool Close();
  Bool IsOpen() const { return file_ != nullptr || memoryMode_; }

  // Bytes that fit behind the pending ones go straight into the buffer; everything else (the
  // first write, a full buffer, a large block, memory files, wrong use) takes the full path.
  Bool WriteBytes(const void* bytes, Int64 length) {
    if (length > 0 && length <= kBufferSize && bytes != nullptr && pendingEnd_ + length <= fastLimit_) {
      std::memcpy(buffer_ + pendingEnd_, bytes, static_cast<size_t>(length));
      pendingEnd_ += length;
      position_ += length;
      return true;
    }
    return WriteBytesFully(bytes, length);
  }
  // Room for `length` bytes behind the pending ones, to be written in place and then taken with
  // CommitRoom; null when they do not fit the buffer that way (WriteBytes then takes them).
  UInt8* WriteRoom(Int64 length) {
    return length <= kBufferSize && pendingEnd_ + length <= fastLimit_ ? buffer_ + pendingEnd_ : nullptr;
  }
  void CommitRoom(Int64 length) {
    pendingEnd_ += length;
    position_ += length;
  }
  // Reads go through the buffer (a memory file is read in place): what it holds is copied out at
  // once, everything else takes the full path.
  Int64 ReadBytes(void* destination, Int64 length, Bool allowShort = false) {
    if (length > 0 && destination != nullptr && readAt_ + length <= readEnd_) {
      std::memcpy(destination, readData_ + readAt_, static_cast<size_t>(length));
      readAt_ += length;
      position_ += length;
      return length;
    }
    return ReadBytesFully(destination, length, allowShort);
  }
  // The next `length` bytes where they lie read ahead, left in place; null when fewer lie there.
  // SkipRead takes them as read.
  const UInt8* ReadWindow(Int64 length) const {
    return length >= 0 && readAt_ + length <= readEnd_ ? readData_ + readAt_ : nullptr;
  }
  void SkipRead(Int64 length) {
    readAt_ += length;
    position_ += length;
  }
  Int64 GetPosition();
  Int64 GetLength() const { return cachedLength_; }  // of a file opened for reading; -1 unknown
  Int32 GetError() const { return error_; }
  Int32 GetByteOrder() const { return byteOrder_; }


  Bool WriteInt8(Int8 v) { return WriteBytes(&v, 1); }
  Bool WriteUInt8(UInt8 v) { return WriteBytes(&v, 1); }
  Bool WriteInt16(Int16 v);
  Bool WriteInt32(Int32 v);
  Bool WriteUInt32(UInt32 v);
  Bool WriteInt64(Int64 v);
  Bool WriteFloat32(Float32 v);
  Bool WriteFloat64(Float64 v);

  Bool ReadUInt8(UInt8* v);
  Bool ReadInt16(Int16* v);
  Bool ReadInt32(Int32* v);
  Bool ReadInt64(Int64* v);
  Bool ReadFloat32(Float32* v);
  Bool ReadFloat64(Float64* v);

 private:
  void SetError(Int32 code);
  void CloseStream(bool flushPending);
  Int64 Room(Int64 n);
  bool FlushPending();
  Bool WriteBytesFully(const void* bytes, Int64 length);
  Int64 ReadBytesFully(void* destination, Int64 length, Bool allowShort);
  void DropReadAhead() {
    readData_ = nullptr;
    readAt_ = readEnd_ = 0;
  }
  Bool WriteOrdered(UInt64 bits, int width);
  Bool ReadOrdered(UInt64* bits, int width);

  std::FILE* file_ = nullptr;
  bool memoryMode_ = false;
  Int32 error_ = 0;
  Int32 byteOrder_ = kByteOrderBigEndian;
  Int32 access_ = kFileModeRead;
  Int64 memorySize_ = 0;
  Int64 cachedLength_ = -1;
  Int64 position_ = 0;
  UInt8* buffer_ = nullptr;
  Int64 bufferCapacity_ = -1;
  Int64 writeBufferSize_ = kBufferSize;
  Int64 bufferStart_ = -1;
  Int64 pendingStart_ = -1;
  Int64 pendingEnd_ = -1;
  // The buffer capacity while writes may take the short way in WriteBytes, else -1.
  Int64 fastLimit_ = -1;
  MemoryFileSlot* memoryTarget_ = nullptr;
  // Reading: bytes [readAt_, readEnd_) of readData_ (the buffer, or a memory file's bytes) come
  // next; streamOffset_ counts the bytes taken from the C runtime stream.
  const UInt8* readData_ = nullptr;
  Int64 readAt_ = 0;
  Int64 readEnd_ = 0;
  Int64 streamOffset_ = 0;
};

// The bits a byte file stores for a floating-point number: an infinity or a NaN becomes +0.0.
inline UInt64 StoredFloatBits64(Float64 v) {
  UInt64 bits;
  std::memcpy(&bits, &v, 8);
  return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull ? 0 : bits;
}
inline UInt32 StoredFloatBits32(Float32 v) {
  UInt32 bits;
  std::memcpy(&bits, &v, 4);
  return (bits & 0x7F800000u) == 0x7F800000u ? 0 : bits;
}

void ByteSwapArray16(void* values, Int64 count);
void ByteSwapArray32(void* values, Int64 count);

// Atomic writes: a temporary name beside the target, the rename into place, and removal.
FilePath MakeTemporarySibling(const FilePath& target);
// A temporary file made new beside the target (empty, closed): what is at a name already, a link
// among them, is neither followed nor written, and the next name is tried. Empty when none was made;
// else *bytes holds its name as UTF-8 (the caller frees it with FreeMemory).
FilePath CreateTemporarySibling(const FilePath& target, char** bytes);
Bool RenameFileInto(const FilePath& from, const FilePath& to);
Bool RemoveFile(const FilePath& path);
Bool FileExists(const FilePath& path);

}  // namespace scenelib
