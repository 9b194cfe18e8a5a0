/*
 * Implements BaseFile, a byte file that either lives in a memory slot attached to its path or goes
 * to disk through a C stdio stream opened over a POSIX descriptor, along with byte-order codecs,
 * byte swaps and helpers for temporary files, renames, removal and existence checks. Writes gather
 * in buffer_ between pendingStart_ and pendingEnd_ and go out when the buffer fills, a large block
 * arrives or the file closes. Reads refill the same buffer and serve the window readData_[readAt_,
 * readEnd_) that the inline header methods use. Open resets every field and must come first. The
 * first error is kept, drops buffered data and closes the stream, so later calls fail.
 */
#include "c4d_basefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "c4d_memory.h"

namespace scenelib {

namespace {
// The path as zero-terminated UTF-8 (Linux paths are bytes); null for an empty path.
char* PathBytes(const FilePath& name) { return name.Text().NewEncodedText(kEncodingUtf8); }

// Open folds modes 4 and 5 into kFileModeRead, so this one comparison marks every reading mode.
inline bool IsReadAccess(Int32 access) { return access == kFileModeRead; }

}  // namespace

BaseFile::~BaseFile() { Close(); }

// Only the first code is kept: a later failure, such as the kFileWrongUse of a call on the now
// closed file, leaves it unchanged.
void BaseFile::SetError(Int32 code) {
  if (error_ != 0) return;
  error_ = code;
  // With -1 the inline WriteBytes test pendingEnd_ + length <= fastLimit_ fails for every positive
  // length, so each write reaches WriteBytesFully and sees the error.
  fastLimit_ = -1;
  DropReadAhead();
  // Taken before the stream is closed: closing forgets the target, whose buffers go as well.
  MemoryFileSlot* target = memoryMode_ ? memoryTarget_ : nullptr;
  CloseStream(false);  // pending bytes dropped
  if (target != nullptr) target->ReleaseBuffers();
  memoryMode_ = false;
}

// Close uses this with flushing and SetError without it. A flush runs only for an open writing
// stream with no earlier error; its failure, or that of fclose, becomes the error only when none
// is set yet, and then also empties a memory target's buffers.
void BaseFile::CloseStream(bool flushPending) {
  Int32 code = 0;
  if (file_ != nullptr) {
    if (buffer_ != nullptr && flushPending && error_ == 0 && !IsReadAccess(access_)) {
      if (!FlushPending()) code = kFileShortWrite;
    }
    FreeMemory(buffer_);
    if (std::fclose(file_) != 0) code = kFileCloseFailed;  // takes precedence over -4
    file_ = nullptr;
  }
  memoryMode_ = false;
  // Every buffer index goes back to -1, which Room, FlushPending and the inline fast paths read as
  // an unused buffer.
  bufferCapacity_ = bufferStart_ = pendingStart_ = pendingEnd_ = fastLimit_ = -1;
  DropReadAhead();
  if (code != 0 && error_ == 0) {
    error_ = code;
    if (memoryTarget_ != nullptr) memoryTarget_->ReleaseBuffers();
  }
  memoryTarget_ = nullptr;
}

Bool BaseFile::Open(const FilePath& name, Int32 mode, Int32 byteOrder) {
  Close();
  byteOrder_ = byteOrder;
  // Example: mode 4 or mode 5 (kFileModeReadShared) both become kFileModeRead; the mode as passed
  // still picks the open flags below.
  access_ = (mode == kFileModeRead4 || mode == kFileModeReadShared) ? kFileModeRead : mode;
  error_ = 0;
  position_ = 0;
  memorySize_ = 0;
  cachedLength_ = -1;
  bufferCapacity_ = bufferStart_ = pendingStart_ = pendingEnd_ = fastLimit_ = -1;
  buffer_ = nullptr;
  memoryTarget_ = nullptr;
  memoryMode_ = false;
  DropReadAhead();
  streamOffset_ = 0;
  if (mode < 0 || mode > 5) {
    error_ = kFileWrongUse;
    return false;
  }

  MemoryFileSlot* slot = name.AttachedSlot();
  const bool read = IsReadAccess(access_);
  // A slot marked as write target is used for any mode, one marked as read source only for
  // reading; any other path goes to disk.
  if (slot != nullptr && ((slot->modeFlags & kMemoryFileWriteTarget) != 0 ||
                          (read && (slot->modeFlags & kMemoryFileReadSource) != 0))) {
    memoryMode_ = true;
    memoryTarget_ = slot;
    if (!read) {
      // Writing starts the slot empty and marks it as owning what WriteBytesFully appends.
      slot->ReleaseBuffers();
      slot->modeFlags |= kMemoryFileOwns;
    } else {
      memorySize_ = slot->size;
      cachedLength_ = slot->size;
      // The read window points straight at the slot's bytes, so ReadBytes copies from them without
      // buffer_; an empty slot leaves the window empty and reads take ReadBytesFully's memory
      // branch.
      if (slot->data != nullptr && slot->size > 0) {  // read in place
        readData_ = static_cast<const UInt8*>(slot->data);
        readEnd_ = slot->size;
      }
    }
    return true;
  }

  char* path = PathBytes(name);
  if (path == nullptr) {
    error_ = kFileOpenFailed;
    return false;
  }
  // Append neither truncates nor uses O_APPEND: it seeks to the end once below. fdopen does not
  // truncate, so the "wb" stream mode keeps the existing bytes.
  int flags = O_CLOEXEC;
  const char* streamMode = "rb";
  switch (mode) {
    case kFileModeAppend: flags |= O_WRONLY | O_CREAT; streamMode = "wb"; break;
    case kFileModeWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; streamMode = "wb"; break;
    case kFileModeReadWrite: flags |= O_RDWR | O_CREAT; streamMode = "w+b"; break;
    default: flags |= O_RDONLY; streamMode = "rb"; break;
  }
  const int fd = ::open(path, flags, 0666);
  FreeMemory(path);
  if (fd >= 0) {
    file_ = ::fdopen(fd, streamMode);
    // A descriptor that fdopen refused has no stream to close it, so it is closed here.
    if (file_ == nullptr) ::close(fd);
  }
  if (file_ != nullptr) {
    // Read-write leaves buffer_ null and lets stdio buffer 32768 bytes; Room then returns 0, so
    // every write and read calls fwrite or fread directly.
    if (mode == kFileModeReadWrite) {
      std::setvbuf(file_, nullptr, _IOFBF, 32768);
    } else {
      std::setvbuf(file_, nullptr, _IONBF, 0);
      Int64 size = read ? kBufferSize : writeBufferSize_;
      if (read) {
        struct stat st;
        if (::fstat(fd, &st) == 0) {
          cachedLength_ = st.st_size;
          // Example: a 100-byte file gets a 102-byte buffer instead of 16384; a read of all 100
          // bytes stays below the capacity, still goes through the buffer, and is capped at 100 by
          // cachedLength_.
          if (st.st_size < kBufferSize) size = st.st_size + 2;
        }
      }
      // A larger write buffer is never read before it is written: it is not cleared.
      buffer_ = static_cast<UInt8*>(size > kBufferSize ? AllocateMemory(static_cast<UInt64>(size))
                                                       : AllocateMemoryCleared(static_cast<UInt64>(size)));
      // The stream is closed here directly, not through SetError, and the open fails with
      // kFileOutOfMemory.
      if (buffer_ == nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        error_ = kFileOutOfMemory;
        return false;
      }
      bufferCapacity_ = size;
    }
    // position_ starts at the old length, so GetPosition counts from the end of the existing
    // bytes.
    if (mode == kFileModeAppend) {
      if (std::fseek(file_, 0, SEEK_END) != 0) {
        SetError(kFileSeekFailed);
        return false;
      }
      position_ = std::ftell(file_);
    }
    return true;
  }
  if (error_ == 0) error_ = kFileOpenFailed;
  return false;
}

Bool BaseFile::Close() {
  if (!IsOpen()) return true;
  // A memory file only detaches: nothing is pending, since its writes append to the slot at once.
  if (memoryMode_) {
    memoryMode_ = false;  // the target keeps its chunks for the reader
    memoryTarget_ = nullptr;
    DropReadAhead();
    return error_ == 0;
  }
  CloseStream(true);
  return error_ == 0;
}

// Returns true with nothing to do before the first buffered write, while bufferStart_ is still -1.
// On a short fwrite the indices stay as they were and the caller sets kFileShortWrite.
bool BaseFile::FlushPending() {
  if (buffer_ == nullptr || bufferStart_ < 0) return true;
  const Int64 n = pendingEnd_ - pendingStart_;
  if (n > 0) {
    const size_t done = std::fwrite(buffer_ + pendingStart_, 1, static_cast<size_t>(n), file_);
    if (static_cast<Int64>(done) < n) return false;
  }
  pendingStart_ = pendingEnd_ = 0;
  return true;
}

// Returns n when n bytes may be copied to buffer_ + pendingEnd_, and 0 when the caller must fwrite
// them itself: no buffer, a large block or an error. The first call starts the indices at 0.
// Example: capacity 16384, pendingEnd_ 16000, n 500: the bytes do not fit, the 16000 pending bytes
// are flushed, the indices restart at 0 and 500 is returned.
Int64 BaseFile::Room(Int64 n) {
  if (buffer_ == nullptr) return 0;
  if (bufferStart_ < 0) bufferStart_ = pendingStart_ = pendingEnd_ = 0;
  if (n > kBufferSize || n > bufferCapacity_) {  // a large write goes out whole, after the pending bytes
    if (!FlushPending()) {
      SetError(kFileShortWrite);
      return 0;
    }
    // The flush comes first so the large block lands after the bytes written before it. The
    // indices go back to -1, which keeps the inline fast path off until the next small write sets
    // them up again.
    bufferStart_ = pendingStart_ = pendingEnd_ = fastLimit_ = -1;
    return 0;
  }
  // From here on the buffer holds valid pending bytes: small writes may take the short way.
  fastLimit_ = error_ == 0 ? bufferCapacity_ : -1;
  if (pendingEnd_ + n <= bufferCapacity_) return n;
  if (!FlushPending()) {
    SetError(kFileShortWrite);
    return 0;
  }
  pendingStart_ = pendingEnd_ = 0;
  return n;
}

Bool BaseFile::WriteBytesFully(const void* bytes, Int64 length) {
  // A closed or reading file, a negative length, or null bytes with a positive length count as
  // misuse. A zero length writes nothing and reports whether an error is set.
  if (!IsOpen() || IsReadAccess(access_) || length < 0 || (bytes == nullptr && length > 0)) {
    SetError(kFileWrongUse);
    return false;
  }
  if (length == 0) return error_ == 0;
  Int64 taken = 0;
  if (memoryMode_) {
    // The position advances by the whole length even when Append fails; memorySize_ keeps the
    // largest position reached.
    if (!memoryTarget_->Append(bytes, length)) SetError(kFileOutOfMemory);
    taken = length;  // counted as taken
    position_ += taken;
    if (position_ > memorySize_) memorySize_ = position_;
    return error_ == 0;
  }
  // Fast path: room behind the pending end.
  if (buffer_ != nullptr && bufferStart_ >= 0 && length <= kBufferSize && pendingEnd_ + length <= bufferCapacity_) {
    std::memcpy(buffer_ + pendingEnd_, bytes, static_cast<size_t>(length));
    pendingEnd_ += length;
    position_ += length;
    return error_ == 0;
  }
  if (Room(length) == length) {
    std::memcpy(buffer_ + pendingEnd_, bytes, static_cast<size_t>(length));
    pendingEnd_ += length;
    taken = length;
  } else {
    // Room returned 0 either for a large block, which is written directly, or after a failed flush
    // that closed the stream through SetError.
    if (error_ != 0 || file_ == nullptr) return false;
    taken = static_cast<Int64>(std::fwrite(bytes, 1, static_cast<size_t>(length), file_));
  }
  position_ += taken;
  // A partial fwrite still advances position_ by the bytes taken before the error is set.
  if (taken < length) SetError(kFileShortWrite);
  return error_ == 0;
}

Int64 BaseFile::ReadBytesFully(void* destination, Int64 length, Bool allowShort) {
  if (!IsOpen() || !IsReadAccess(access_) || length < 0 || (destination == nullptr && length > 0)) {
    SetError(kFileWrongUse);
    return 0;
  }
  if (length == 0) return 0;
  Int64 got = 0;
  if (memoryMode_) {
    const Int64 left = memorySize_ - position_;
    // Example: size 10, position 8, length 4: got is 2, and without allowShort the call then fails
    // with kFileShortRead.
    got = left < length ? (left > 0 ? left : 0) : length;
    if (got > 0 && memoryTarget_->data != nullptr) {
      std::memcpy(destination, static_cast<const UInt8*>(memoryTarget_->data) + position_, static_cast<size_t>(got));
    } else {
      got = 0;
    }
    position_ += got;
    // When the slot is read in place, readAt_ follows position_ so the inline ReadBytes window
    // continues from here.
    if (readData_ != nullptr) readAt_ = position_;
  } else {
    UInt8* out = static_cast<UInt8*>(destination);
    const Int64 held = readEnd_ - readAt_;  // the bytes read ahead come first
    if (held > 0) {
      std::memcpy(out, readData_ + readAt_, static_cast<size_t>(held));
      got = held;
      DropReadAhead();
    }
    while (got < length) {
      const Int64 want = length - got;
      if (buffer_ == nullptr || want >= bufferCapacity_) {  // a large read goes straight to the caller
        const Int64 n = static_cast<Int64>(std::fread(out + got, 1, static_cast<size_t>(want), file_));
        streamOffset_ += n;
        got += n;
        break;
      }
      // Refill, no further than the length the file had when it was opened.
      Int64 fill = bufferCapacity_;
      // Example: capacity 16384, cachedLength_ 20000, streamOffset_ 16384, want 100: fill becomes
      // 3616, so fread is asked for no more than the file held. readAt_ ends at 100 and readEnd_
      // at 3616, which leaves 3516 bytes for later ReadBytes calls.
      if (cachedLength_ >= 0 && cachedLength_ - streamOffset_ < fill) fill = cachedLength_ - streamOffset_;
      if (fill < want) fill = want;  // past the known length: ask for what is wanted alone
      const Int64 n = static_cast<Int64>(std::fread(buffer_, 1, static_cast<size_t>(fill), file_));
      streamOffset_ += n;
      if (n <= 0) break;
      const Int64 take = n < want ? n : want;
      std::memcpy(out + got, buffer_, static_cast<size_t>(take));
      got += take;
      readData_ = buffer_;
      readAt_ = take;
      readEnd_ = n;
      if (n < fill) break;  // the stream ended
    }
    position_ += got;
  }
  // The result is then 0 and SetError closes the stream, although position_ already counts the
  // bytes copied.
  if (got < length && !allowShort) {
    SetError(kFileShortRead);
    return 0;
  }
  return got;
}

// Counts the bytes written or read since Open, starting from the old length in append mode; it is
// tracked here, not asked of the stream.
Int64 BaseFile::GetPosition() {
  if (!IsOpen()) {
    SetError(kFileWrongUse);
    return 0;
  }
  return position_;
}

// Keeps the low width bytes of bits. Example: width 4 and bits 0x0A0B0C0D give 0A 0B 0C 0D
// big-endian and 0D 0C 0B 0A in any other order.
Bool BaseFile::WriteOrdered(UInt64 bits, int width) {
  UInt8 bytes[8];
  if (byteOrder_ == kByteOrderBigEndian) {
    for (int i = 0; i < width; ++i) bytes[i] = static_cast<UInt8>(bits >> (8 * (width - 1 - i)));
  } else {
    for (int i = 0; i < width; ++i) bytes[i] = static_cast<UInt8>(bits >> (8 * i));
  }
  return WriteBytes(bytes, width);
}

// The inverse of WriteOrdered: big-endian shifts the bytes in from the first, any other order from
// the last, so both turn the bytes above back into 0x0A0B0C0D. A short read leaves *bits unset.
Bool BaseFile::ReadOrdered(UInt64* bits, int width) {
  UInt8 bytes[8];
  if (ReadBytes(bytes, width) != width) return false;
  UInt64 v = 0;
  if (byteOrder_ == kByteOrderBigEndian) {
    for (int i = 0; i < width; ++i) v = (v << 8) | bytes[i];
  } else {
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes[i];
  }
  *bits = v;
  return true;
}

Bool BaseFile::WriteInt16(Int16 v) { return WriteOrdered(static_cast<UInt16>(v), 2); }
Bool BaseFile::WriteInt32(Int32 v) { return WriteOrdered(static_cast<UInt32>(v), 4); }
Bool BaseFile::WriteUInt32(UInt32 v) { return WriteOrdered(v, 4); }
Bool BaseFile::WriteInt64(Int64 v) { return WriteOrdered(static_cast<UInt64>(v), 8); }
Bool BaseFile::WriteFloat32(Float32 v) { return WriteOrdered(StoredFloatBits32(v), 4); }
Bool BaseFile::WriteFloat64(Float64 v) { return WriteOrdered(StoredFloatBits64(v), 8); }

Bool BaseFile::ReadUInt8(UInt8* v) { return ReadBytes(v, 1) == 1; }
Bool BaseFile::ReadInt16(Int16* v) {
  UInt64 b;
  if (!ReadOrdered(&b, 2)) return false;
  *v = static_cast<Int16>(static_cast<UInt16>(b));
  return true;
}
Bool BaseFile::ReadInt32(Int32* v) {
  UInt64 b;
  if (!ReadOrdered(&b, 4)) return false;
  *v = static_cast<Int32>(static_cast<UInt32>(b));
  return true;
}
Bool BaseFile::ReadInt64(Int64* v) {
  UInt64 b;
  if (!ReadOrdered(&b, 8)) return false;
  *v = static_cast<Int64>(b);
  return true;
}
Bool BaseFile::ReadFloat32(Float32* v) {
  UInt64 b;
  if (!ReadOrdered(&b, 4)) return false;
  UInt32 bits = static_cast<UInt32>(b);
  // An all-ones exponent, meaning an infinity or a NaN, reads as +0.0, the same value
  // StoredFloatBits32 writes for it.
  if ((bits & 0x7F800000u) == 0x7F800000u) bits = 0;
  std::memcpy(v, &bits, 4);
  return true;
}
Bool BaseFile::ReadFloat64(Float64* v) {
  UInt64 bits;
  if (!ReadOrdered(&bits, 8)) return false;
  if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) bits = 0;
  std::memcpy(v, &bits, 8);
  return true;
}

// Swaps each pair in place; count is in elements, so 2 * count bytes must be present.
void ByteSwapArray16(void* values, Int64 count) {
  UInt8* p = static_cast<UInt8*>(values);
  for (Int64 i = 0; i < count; ++i, p += 2) {
    const UInt8 t = p[0];
    p[0] = p[1];
    p[1] = t;
  }
}

// Reverses each group of four bytes in place: 01 02 03 04 becomes 04 03 02 01.
void ByteSwapArray32(void* values, Int64 count) {
  UInt8* p = static_cast<UInt8*>(values);
  for (Int64 i = 0; i < count; ++i, p += 4) {
    UInt8 t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
  }
}

// The new name keeps the target's folder and replaces its last component. Example: /a/b/scene
// gives /a/b/ followed by the prefix, the process id and the counter; a target with no slash gives
// the bare name, relative to the current folder.
FilePath MakeTemporarySibling(const FilePath& target) {
  // One number per name, also for calls on several threads at once.
  static std::atomic<UInt32> counter{0};
  char name[64];
  std::snprintf(name, sizeof name, ".kirvo-tmp-%ld-%u", static_cast<long>(::getpid()), counter.fetch_add(1) + 1);
  // A short name of its own in the target's folder: the target's name may already be as long as a
  // file name can be.
  Utf16String text(target.Text());
  const Int32 end = text.Length();
  Int32 folderEnd = end;
  while (folderEnd > 0 && text.UnitAt(folderEnd - 1) != '/') --folderEnd;
  // Appending before removing keeps folderEnd and end valid, since the appended units lie past
  // end.
  text.Append(Utf16String(name, kEncodingCodeTable));
  text.RemoveRange(folderEnd, end - folderEnd);
  return FilePath(text);
}

FilePath CreateTemporarySibling(const FilePath& target, char** bytes) {
  *bytes = nullptr;
  for (Int32 tries = 0; tries < 100; ++tries) {
    const FilePath candidate = MakeTemporarySibling(target);
    char* path = PathBytes(candidate);
    if (path == nullptr) return FilePath();
    // O_EXCL fails on any existing name and O_NOFOLLOW refuses a symbolic link there, so nothing
    // already present is opened.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // errno is saved before FreeMemory can change it.
    const int error = errno;
    if (fd >= 0) {
      ::close(fd);
      *bytes = path;
      return candidate;
    }
    FreeMemory(path);
    // Only a name already in use moves on to the next try, up to 100 in all; any other failure,
    // such as a missing folder or a denied permission, ends the search with an empty path.
    if (error != EEXIST) break;
  }
  return FilePath();
}

Bool RenameFileInto(const FilePath& from, const FilePath& to) {
  char* a = PathBytes(from);
  char* b = PathBytes(to);
  // On POSIX, rename replaces an existing target in one step; an empty name on either side fails
  // without a call.
  const bool ok = a != nullptr && b != nullptr && std::rename(a, b) == 0;
  FreeMemory(a);
  FreeMemory(b);
  return ok;
}

Bool RemoveFile(const FilePath& path) {
  char* a = PathBytes(path);
  const bool ok = a != nullptr && ::unlink(a) == 0;
  FreeMemory(a);
  return ok;
}

Bool FileExists(const FilePath& path) {
  char* a = PathBytes(path);
  struct stat st;
  // stat follows links, so a link whose target is gone counts as absent.
  const bool ok = a != nullptr && ::stat(a, &st) == 0;
  FreeMemory(a);
  return ok;
}

}  // namespace scenelib
