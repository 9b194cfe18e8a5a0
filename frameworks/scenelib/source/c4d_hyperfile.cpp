#include "c4d_hyperfile.h"

#include <cstdio>
#include <cstring>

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
UInt64 g_serial = 0;
}

HyperFile::HyperFile(BaseDocument* document) : document_(document), serial_(++g_serial) {
  aliasTranslation_ = NewObject<AliasTranslation>();
}

HyperFile::~HyperFile() {
  DeleteObject(aliasTranslation_);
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

bool HyperFile::Float(Float64 value) {
  if (singlePrecision_ != 0) return file_.WriteFloat32(static_cast<Float32>(value)) || Fail();
  return file_.WriteFloat64(value) || Fail();
}

Bool HyperFile::WriteChunkStart(Int32 id, Int32 level) {
  if (!Ok()) return false;
  return Code(kHfChunkStart) && (file_.WriteInt32(id) || Fail()) && (file_.WriteInt32(level) || Fail());
}

Bool HyperFile::WriteChunkEnd() {
  if (!Ok()) return false;
  return Code(kHfChunkEnd);
}

Bool HyperFile::WriteUInt8(UInt8 value) {
  if (!Ok()) return false;
  return Code(kHfUInt8) && (file_.WriteUInt8(value) || Fail());
}

Bool HyperFile::WriteInt32(Int32 value) {
  if (!Ok()) return false;
  return Code(kHfInt32) && (file_.WriteInt32(value) || Fail());
}

Bool HyperFile::WriteInt64(Int64 value) {
  if (!Ok()) return false;
  return Code(kHfInt64) && (file_.WriteInt64(value) || Fail());
}

Bool HyperFile::WriteFloat(Float64 value) {
  if (!Ok()) return false;
  return Code(kHfFloat) && Float(value);
}

Bool HyperFile::WriteBool(Bool value) {
  if (!Ok()) return false;
  return Code(kHfBool) && (file_.WriteUInt8(value ? 1 : 0) || Fail());
}

Bool HyperFile::WriteTime(const TimeValue& value) {
  if (!Ok()) return false;
  return Code(kHfTime) && Float(value.GetNumerator()) && Float(value.GetDenominator());
}

Bool HyperFile::WriteVector(const Vector3& v) {
  if (!Ok()) return false;
  return Code(kHfVector) && Float(v.x) && Float(v.y) && Float(v.z);
}

Bool HyperFile::WriteMatrix(const Matrix4x3& m) {
  if (!Ok()) return false;
  if (!Code(kHfMatrix)) return false;
  const Vector3* parts[4] = {&m.off, &m.v1, &m.v2, &m.v3};
  for (const Vector3* v : parts) {
    if (!Float(v->x) || !Float(v->y) || !Float(v->z)) return false;
  }
  return true;
}

bool HyperFile::WriteUnits(UInt8 code, const Utf16String& text) {
  if (!Ok()) return false;
  const Int32 n = text.Length();
  if (n > INT32_MAX / 2) {  // the byte count would not fit its Int32
    SetError(kFileWrongUse);
    return false;
  }
  UInt16* units = static_cast<UInt16*>(AllocateMemoryCleared((static_cast<UInt64>(n) + 1) * sizeof(UInt16)));
  if (units == nullptr) {
    SetError(kHfErrorOutOfMemory);
    return false;
  }
  text.CopyUnitsOut(units, n);
  // Every code unit big-endian, whatever the byte order of the byte file.
  UInt8* bytes = reinterpret_cast<UInt8*>(units);
  for (Int32 i = 0; i < n; ++i) {
    const UInt16 u = units[i];
    bytes[2 * i] = static_cast<UInt8>(u >> 8);
    bytes[2 * i + 1] = static_cast<UInt8>(u & 0xFF);
  }
  const bool ok = Code(code) && (file_.WriteInt32(2 * n) || Fail()) && (file_.WriteBytes(bytes, 2 * static_cast<Int64>(n)) || Fail());
  FreeMemory(units);
  return ok;
}

Bool HyperFile::WriteString(const Utf16String& text) { return WriteUnits(kHfString, text); }

Bool HyperFile::WriteFilePath(const FilePath& path) { return WriteUnits(kHfFilePath, path.PathText()); }

Bool HyperFile::WriteMemory(const void* bytes, Int64 size) {
  if (!Ok()) return false;
  if (size < 0 || (bytes == nullptr && size > 0)) {
    SetError(kFileWrongUse);
    return false;
  }
  if (size <= INT32_MAX) {
    if (!Code(kHfMemory) || !(file_.WriteInt32(static_cast<Int32>(size)) || Fail())) return false;
  } else {
    if (!Code(kHfLargeMemory) || !(file_.WriteInt64(size) || Fail())) return false;
  }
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
  const FilePath temporary = MakeTemporarySibling(target);
  // Both names as bytes before anything is written: the clean-up after a failure (memory may be
  // what ran out) needs no allocation.
  char* temporaryBytes = temporary.Text().NewEncodedText(kEncodingUtf8);
  char* targetBytes = target.Text().NewEncodedText(kEncodingUtf8);
  HyperFile* file = temporaryBytes != nullptr && targetBytes != nullptr && temporary.Text().Length() > target.Text().Length()
                        ? HyperFile::Allocate(document)
                        : nullptr;
  bool ok = file != nullptr && file->Open(ident, temporary, kFileModeWrite);
  if (ok) ok = write(file, context) && file->GetError() == 0;
  if (file != nullptr) {
    const bool closed = file->Close();
    ok = ok && closed;
    HyperFile::Free(file);
  }
  if (ok) ok = std::rename(temporaryBytes, targetBytes) == 0;
  if (!ok && temporaryBytes != nullptr) ::unlink(temporaryBytes);  // whether it was made or not
  FreeMemory(temporaryBytes);
  FreeMemory(targetBytes);
  return ok;
}

}  // namespace scenelib
