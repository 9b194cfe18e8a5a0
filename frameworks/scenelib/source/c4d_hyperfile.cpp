#include "c4d_hyperfile.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

namespace {
BitmapServices g_bitmapTable;
}

void RegisterBitmapServices(const BitmapServices& services) {
  EnsureModelRegistered();  // a later first registration never replaces an explicit one
  g_bitmapTable = services;
}
const BitmapServices& GetBitmapServices() {
  EnsureModelRegistered();
  return g_bitmapTable;
}

namespace {
std::atomic<UInt64> g_serial{0};
}

HyperFile::HyperFile(BaseDocument* document) : document_(document), serial_(g_serial.fetch_add(1) + 1) {
  aliasTranslation_ = NewObject<AliasTranslation>();
}

HyperFile::~HyperFile() {
  DeleteObject(aliasTranslation_);
  FreeMemory(units_);
  file_.Close();
}

bool HyperFile::Fail() {
  const Int32 code = file_.GetError();
  SetError(code != 0 ? code : kFileShortWrite);
  return false;
}

Bool HyperFile::Open(Int32 ident, const FilePath& path, Int32 mode) {
  mode_ = mode;
  error_ = 0;
  if (!AliasTranslation::Create(aliasTranslation_)) {
    error_ = kHfErrorOutOfMemory;
    return false;
  }
  aliasCounter_ = 0;
  chunkDepth_ = 0;
  if (mode == kFileModeRead) return OpenForReading(ident, path);
  if (mode != kFileModeWrite) {
    error_ = kFileWrongUse;
    return false;
  }
  // The many small values of a scene file reach the system in pieces of 1 MB.
  file_.SetWriteBufferSize(kWriteBufferSize);
  if (!file_.Open(path, mode, kByteOrderBigEndian)) {
    error_ = file_.GetError() != 0 ? file_.GetError() : kFileOpenFailed;
    return false;
  }
  singlePrecision_ = 0;
  if (!file_.WriteInt32(kHyperFileMagic) || !file_.WriteInt32(ident) || !file_.WriteInt32(kHyperFileVersion) ||
      !file_.WriteUInt8(singlePrecision_)) {
    error_ = kHfErrorHeader;
    file_.Close();
    return false;
  }
  return true;
}

Bool HyperFile::Close() {
  const bool closed = file_.Close();
  if (error_ == 0 && file_.GetError() != 0) error_ = file_.GetError();
  return closed && error_ == 0;
}

bool HyperFile::Code(UInt8 code) { return file_.WriteUInt8(code) || Fail(); }

bool HyperFile::WriteUnits(UInt8 code, const Utf16String& text) {
  if (!Ok()) return false;
  const Int32 n = text.Length();
  if (n > INT32_MAX / 2) {  // the byte count would not fit its Int32
    SetError(kFileWrongUse);
    return false;
  }
  // A text that fits the byte file's buffer goes there at once, each unit turned big-endian on
  // the way, whatever the byte order of the byte file.
  const Int64 size = 2 * static_cast<Int64>(n);
  const UInt16* units = text.Units();
  if (units != nullptr || n == 0) {
    if (UInt8* room = file_.WriteRoom(5 + size)) {
      room[0] = code;
      Put32(room + 1, static_cast<UInt32>(size));
      UInt8* out = room + 5;
      for (Int32 i = 0; i < n; ++i) {
        out[2 * i] = static_cast<UInt8>(units[i] >> 8);
        out[2 * i + 1] = static_cast<UInt8>(units[i]);
      }
      file_.CommitRoom(5 + size);
      return true;
    }
  }
  // Else the string's temporary buffer of n + 1 units; one buffer serves the strings that follow
  // while it is large enough.
  if (units_ == nullptr || unitCapacity_ < static_cast<Int64>(n) + 1) {
    FreeMemory(units_);
    unitCapacity_ = 0;
    units_ = static_cast<UInt16*>(AllocateMemoryCleared((static_cast<UInt64>(n) + 1) * sizeof(UInt16)));
    if (units_ == nullptr) {
      SetError(kHfErrorOutOfMemory);
      return false;
    }
    unitCapacity_ = static_cast<Int64>(n) + 1;
  }
  text.CopyUnitsOut(units_, n);
  // Every code unit big-endian, whatever the byte order of the byte file.
  for (Int32 i = 0; i < n; ++i) units_[i] = static_cast<UInt16>(units_[i] >> 8 | units_[i] << 8);
  UInt8 head[5] = {code};
  Put32(head + 1, static_cast<UInt32>(2 * n));
  return Emit(head, 5) && (file_.WriteBytes(units_, 2 * static_cast<Int64>(n)) || Fail());
}

Bool HyperFile::WriteString(const Utf16String& text) { return WriteUnits(kHfString, text); }

Bool HyperFile::WriteFilePath(const FilePath& path) { return WriteUnits(kHfFilePath, path.Text()); }

Bool HyperFile::WriteMemory(const void* bytes, Int64 size) {
  if (!Ok()) return false;
  if (size < 0 || (bytes == nullptr && size > 0)) {
    SetError(kFileWrongUse);
    return false;
  }
  if (size <= 64) {  // a small block (a link's) goes into the buffer with its head in one piece
    if (UInt8* room = file_.WriteRoom(5 + size)) {
      room[0] = kHfMemory;
      Put32(room + 1, static_cast<UInt32>(size));
      if (size > 0) std::memcpy(room + 5, bytes, static_cast<size_t>(size));
      file_.CommitRoom(5 + size);
      return true;
    }
  }
  UInt8 head[9];
  Int64 headLength = 5;
  if (size <= INT32_MAX) {
    head[0] = kHfMemory;
    Put32(head + 1, static_cast<UInt32>(size));
  } else {
    head[0] = kHfLargeMemory;
    Put64(head + 1, static_cast<UInt64>(size));
    headLength = 9;
  }
  if (!Emit(head, headLength)) return false;
  return file_.WriteBytes(bytes, size) || Fail();
}

Bool HyperFile::WriteImage(BaseBitmap* bitmap, Int32 saverId, const ValueContainer* settings, Int32 saverFlags) {
  if (!Ok()) return false;
  if (!Code(kHfImage)) return false;
  if (bitmap == nullptr) return file_.WriteInt32(0) || Fail();
  Int64 encodedLength = 0;
  const void* encoded = GetBitmapServices().encodedData != nullptr ? GetBitmapServices().encodedData(bitmap, &encodedLength) : nullptr;
  if (encoded != nullptr && encodedLength > 0 && encodedLength <= INT32_MAX) {
    return (file_.WriteInt32(static_cast<Int32>(encodedLength)) || Fail()) &&
           (file_.WriteBytes(encoded, encodedLength) || Fail());
  }
  const Int32 width = GetBitmapServices().pixelWidth != nullptr ? GetBitmapServices().pixelWidth(bitmap) : 0;
  if (width <= 0 || GetBitmapServices().saveBitmap == nullptr) return file_.WriteInt32(0) || Fail();

  MemoryFileSlot slot;
  FilePath target;
  target.SetMemoryWriteTarget(&slot);
  const Int32 answer = GetBitmapServices().saveBitmap(bitmap, target, saverId, settings, saverFlags);
  bool ok = true;
  if (answer != 1) {
    ok = file_.WriteInt32(0) || Fail();  // the image counts as absent
  } else {
    Int64 total = 0;
    const Int32 chunks = slot.ChunkCount();
    for (Int32 i = 0; i < chunks; ++i) {
      const UInt8* data = nullptr;
      Int64 size = 0;
      if (!slot.GetChunk(i, &data, &size)) {
        ok = false;
        break;
      }
      total += size;
    }
    if (ok && total > INT32_MAX) {
      SetError(kFileWrongUse);
      ok = false;
    }
    if (ok) ok = file_.WriteInt32(static_cast<Int32>(total)) || Fail();
    for (Int32 i = 0; ok && i < chunks; ++i) {
      const UInt8* data = nullptr;
      Int64 size = 0;
      ok = slot.GetChunk(i, &data, &size) && (file_.WriteBytes(data, size) || Fail());
    }
  }
  slot.Reset();
  return ok;
}

Bool HyperFile::WriteBlock(const void* bytes, Int64 size, Bool keepOpen) {
  if (!Ok()) return false;
  if (size < 0 || (bytes == nullptr && size > 0)) {
    SetError(kFileWrongUse);
    return false;
  }
  if (size > 0 && !file_.WriteBytes(bytes, size)) return Fail();
  if (bytes == nullptr && !keepOpen) return WriteChunkEnd();
  return Ok();
}

Bool WriteHyperFileAtomically(BaseDocument* document, Int32 ident, const FilePath& target, HyperFileBody write,
                              void* context) {
  if (write == nullptr || target.IsEmpty()) return false;
  // Writers build containers and texts on the way and write what they got; an allocation that
  // failed anywhere in the save leaves the file short, so it is not put in place.
  const Int64 failedBefore = FailedAllocationCount();
  // Both names as bytes before anything is written: the clean-up after a failure (memory may be
  // what ran out) needs no allocation. The temporary file is made new: a link found at its name is
  // never written through.
  char* temporaryBytes = nullptr;
  const FilePath temporary = CreateTemporarySibling(target, &temporaryBytes);
  if (temporaryBytes == nullptr) return false;
  char* targetBytes = target.Text().NewEncodedText(kEncodingUtf8);
  // Only a file (or a link to one) at the target's name is replaced. A folder, a device, a pipe or a
  // socket there, or a link to one, is not a file to write: the rename would put the file in its
  // place (a device node, for a writer allowed to write in /dev).
  struct stat existing;
  const bool notAFile =
      targetBytes != nullptr && ::stat(targetBytes, &existing) == 0 && !S_ISREG(existing.st_mode);
  HyperFile* file = targetBytes != nullptr && !notAFile && std::strcmp(temporaryBytes, targetBytes) != 0
                        ? HyperFile::Allocate(document)
                        : nullptr;
  bool ok = file != nullptr && file->Open(ident, temporary, kFileModeWrite);
  if (ok) ok = write(file, context) && file->GetError() == 0;
  if (file != nullptr) {
    const bool closed = file->Close();
    ok = ok && closed;
    HyperFile::Free(file);
  }
  // A file that is replaced keeps its permissions: a file the user kept private stays private.
  if (ok && targetBytes != nullptr && !notAFile && ::stat(targetBytes, &existing) == 0)
    ::chmod(temporaryBytes, existing.st_mode & 07777);
  if (ok) ok = FailedAllocationCount() == failedBefore && std::rename(temporaryBytes, targetBytes) == 0;
  if (!ok) ::unlink(temporaryBytes);
  FreeMemory(temporaryBytes);
  FreeMemory(targetBytes);
  return ok;
}

}  // namespace scenelib
