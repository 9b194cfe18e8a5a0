// The reading half of the hyper-file: header check, typed values, chunk skipping.
#include <cstring>

#include "c4d_hyperfile.h"
#include "c4d_memory.h"

namespace scenelib {

// Bytes kept while ReadChunkAsBlock passes over a chunk.
struct HyperFileCapture {
  UInt8* bytes = nullptr;
  Int64 size = 0;
  Int64 capacity = 0;
  bool failed = false;
  ~HyperFileCapture() { FreeMemory(bytes); }
  // Grows from at least 256 bytes by doubling. With capacity 256 and size 250, adding 10 bytes
  // gives 512. After one failed allocation it sets failed and ignores all later data, so the
  // caller must check failed rather than size.
  void Add(const void* data, Int64 n) {
    if (failed || n <= 0) return;
    if (size + n > capacity) {
      Int64 c = capacity < 256 ? 256 : capacity;
      while (c < size + n) c *= 2;
      UInt8* fresh = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(c)));
      if (fresh == nullptr) {
        failed = true;
        return;
      }
      if (size > 0) std::memcpy(fresh, bytes, static_cast<size_t>(size));
      FreeMemory(bytes);
      bytes = fresh;
      capacity = c;
    }
    std::memcpy(bytes + size, data, static_cast<size_t>(n));
    size += n;
  }
};

Bool HyperFile::OpenForReading(Int32 ident, const FilePath& path) {
  if (!file_.Open(path, kFileModeRead, kByteOrderBigEndian)) {
    error_ = file_.GetError() != 0 ? file_.GetError() : kFileOpenFailed;
    return false;
  }
  fileLength_ = file_.GetLength();
  Int32 magic = 0;
  Int32 fileIdent = 0;
  Int32 version = 0;
  UInt8 width = 0;
  // The header is 13 bytes: magic, ident and version as Int32, then a width byte. A shorter file
  // fails with -104 before anything is read.
  if (fileLength_ < 13 || !file_.ReadInt32(&magic) || !file_.ReadInt32(&fileIdent) || !file_.ReadInt32(&version) ||
      !file_.ReadUInt8(&width)) {
    error_ = kHfErrorEnd;
    file_.Close();
    return false;
  }
  // A width above 1 is refused. A width of 1 makes every Float 4 bytes instead of 8 for the rest
  // of the read.
  if (magic != kHyperFileMagic || fileIdent != ident || width > 1) {
    error_ = kHfErrorBadData;
    file_.Close();
    return false;
  }
  fileVersion_ = version;
  singlePrecision_ = width;
  nesting_ = 0;
  return true;
}

Int64 HyperFile::BytesLeft() {
  if (!file_.IsOpen()) return 0;
  // A peeked type byte has already moved the file position but is not yet consumed, so it counts
  // as one byte left.
  const Int64 left = fileLength_ - file_.GetPosition() + (peeked_ >= 0 ? 1 : 0);
  return left > 0 ? left : 0;
}

Bool HyperFile::CheckCount(Int64 count, Int64 minimumBytes) {
  if (!Ok()) return false;
  if (count < 0) {
    SetError(kHfErrorBadData);
    return false;
  }
  if (minimumBytes < 1) minimumBytes = 1;
  // Dividing instead of multiplying keeps count * minimumBytes from overflowing. With 100 bytes
  // left and a minimum of 8, at most 12 records pass.
  if (count > BytesLeft() / minimumBytes) {
    SetError(kHfErrorEnd);
    return false;
  }
  return true;
}

// Each successful call must be paired with LeaveNesting, or the count drifts and later reads hit
// the cap of 128 early.
Bool HyperFile::EnterNesting() {
  if (!Ok()) return false;
  if (nesting_ >= kHyperFileMaxNesting) {
    SetError(kHfErrorBadData);
    return false;
  }
  ++nesting_;
  return true;
}

// This is the slow path, taken when the read-ahead window is unavailable. A length beyond the
// bytes left fails with -104 before the byte file is touched. While ReadChunkAsBlock runs, every
// byte read is also appended to the capture.
bool HyperFile::RawBytesChecked(void* destination, Int64 n) {
  if (!Ok()) return false;
  if (n > BytesLeft()) {
    SetError(kHfErrorEnd);
    return false;
  }
  if (n > 0 && peeked_ >= 0) {  // the byte read ahead comes first (and was kept when it was read)
    UInt8* d = static_cast<UInt8*>(destination);
    d[0] = static_cast<UInt8>(peeked_);
    peeked_ = -1;
    return RawBytesChecked(d + 1, n - 1);
  }
  if (n > 0 && file_.ReadBytes(destination, n) != n) {
    SetError(kHfErrorEnd);
    return false;
  }
  if (capture_ != nullptr) capture_->Add(destination, n);
  return true;
}

// Skipped bytes are read through a 4096-byte stack buffer rather than sought past. That way they
// are still length-checked and reach a running capture.
bool HyperFile::SkipBytes(Int64 n) {
  UInt8 buffer[4096];
  while (n > 0) {
    const Int64 step = n < static_cast<Int64>(sizeof buffer) ? n : static_cast<Int64>(sizeof buffer);
    if (!RawBytes(buffer, step)) return false;
    n -= step;
  }
  return true;
}

Bool HyperFile::ReadMarker(Int32* marker) {
  if (const UInt8* w = Window(1)) {  // a value's type byte: no chunk to count
    if (w[0] != kHfChunkStart && w[0] != kHfChunkEnd) {
      if (marker != nullptr) *marker = w[0];
      file_.SkipRead(1);
      return true;
    }
  }
  // Chunk markers, a peeked byte or a running capture take this path, where chunkDepth_ is kept. A
  // start beyond 128 open chunks, or an end with none open, fails with -3.
  UInt8 b = 0;
  if (!RawBytes(&b, 1)) return false;
  if (b == kHfChunkStart) {
    if (chunkDepth_ >= kHyperFileMaxNesting) {
      SetError(kHfErrorBadData);
      return false;
    }
    ++chunkDepth_;
  } else if (b == kHfChunkEnd) {
    if (chunkDepth_ <= 0) {
      SetError(kHfErrorBadData);
      return false;
    }
    --chunkDepth_;
  }
  if (marker != nullptr) *marker = b;
  return true;
}

// Depth is not counted here. The byte is counted by the ReadMarker that later consumes it, since
// the window is bypassed while peeked_ is set. Repeated peeks answer the same byte.
Bool HyperFile::PeekMarker(Int32* marker) {
  if (peeked_ < 0) {
    UInt8 b = 0;
    if (!RawBytes(&b, 1)) return false;
    peeked_ = b;
  }
  if (marker != nullptr) *marker = peeked_;
  return true;
}

Bool HyperFile::ExpectValueType(Int32 type) {
  Int32 marker = 0;
  if (!ReadMarker(&marker)) return false;
  if (marker != type) {
    SetError(kHfErrorValueType);
    return false;
  }
  return true;
}

namespace {
Int32 BigEndian32(const UInt8* b) {
  return static_cast<Int32>((UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | UInt32(b[3]));
}
Int64 BigEndian64(const UInt8* b) {
  UInt64 v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
  return static_cast<Int64>(v);
}
}  // namespace

// Reads the 8 bytes that follow a chunk-start marker: id, then level. Either output may be null to
// discard it.
Bool HyperFile::ReadChunkHeader(Int32* id, Int32* level) {
  UInt8 b[8];
  if (!RawBytes(b, 8)) return false;
  if (id != nullptr) *id = BigEndian32(b);
  if (level != nullptr) *level = BigEndian32(b + 4);
  return true;
}

Bool HyperFile::ReadChunkStart(Int32* id, Int32* level) {
  Int32 marker = 0;
  if (!ReadMarker(&marker)) return false;
  if (marker != kHfChunkStart) {
    SetError(kHfErrorValueType);
    return false;
  }
  return ReadChunkHeader(id, level);
}

Bool HyperFile::ReadUInt8(UInt8* value) { return ExpectValueType(kHfUInt8) && RawBytes(value, 1); }

Bool HyperFile::ReadInt32(Int32* value) {
  // Decodes straight from the read-ahead window when the type byte matches. Otherwise the slow
  // path reports a wrong type with -100, or a short file with -104.
  if (const UInt8* w = Window(5)) {
    if (w[0] == kHfInt32) {
      *value = BigEndian32(w + 1);
      file_.SkipRead(5);
      return true;
    }
  }
  UInt8 b[4];
  if (!ExpectValueType(kHfInt32) || !RawBytes(b, 4)) return false;
  *value = BigEndian32(b);
  return true;
}

Bool HyperFile::ReadInt64(Int64* value) {
  UInt8 b[8];
  if (!ExpectValueType(kHfInt64) || !RawBytes(b, 8)) return false;
  *value = BigEndian64(b);
  return true;
}

bool HyperFile::ReadFloatBits(Float64* value) {
  UInt8 b[8];
  if (singlePrecision_ != 0) {
    if (!RawBytes(b, 4)) return false;
    UInt32 bits = static_cast<UInt32>(BigEndian32(b));
    if ((bits & 0x7F800000u) == 0x7F800000u) bits = 0;  // infinities and NaN read as 0
    Float32 f;
    std::memcpy(&f, &bits, 4);
    *value = f;
    return true;
  }
  if (!RawBytes(b, 8)) return false;
  UInt64 bits = static_cast<UInt64>(BigEndian64(b));
  if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) bits = 0;
  std::memcpy(value, &bits, 8);
  return true;
}

Bool HyperFile::ReadFloat(Float64* value) {
  // This shortcut only applies to double-precision files, where the value is exactly 9 bytes.
  // Single-precision files go through ReadFloatBits.
  if (singlePrecision_ == 0) {
    if (const UInt8* w = Window(9)) {
      if (w[0] == kHfFloat) {
        UInt64 bits = static_cast<UInt64>(BigEndian64(w + 1));
        if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) bits = 0;  // infinities and NaN read as 0
        std::memcpy(value, &bits, 8);
        file_.SkipRead(9);
        return true;
      }
    }
  }
  return ExpectValueType(kHfFloat) && ReadFloatBits(value);
}

Bool HyperFile::ReadBool(Bool* value) {
  UInt8 b = 0;
  if (!ExpectValueType(kHfBool) || !RawBytes(&b, 1)) return false;
  *value = b != 0;
  return true;
}

Bool HyperFile::ReadTime(TimeValue* value) {
  Float64 n = 0.0;
  Float64 d = 1.0;
  // The two Floats carry no type bytes of their own. The outputs are replaced only when all reads
  // succeed.
  if (!ExpectValueType(kHfTime) || !ReadFloatBits(&n) || !ReadFloatBits(&d)) return false;
  *value = TimeValue::FromFields(n, d);
  return true;
}

Bool HyperFile::ReadVector(Vector3* value) {
  Vector3 v;
  if (!ExpectValueType(kHfVector) || !ReadFloatBits(&v.x) || !ReadFloatBits(&v.y) || !ReadFloatBits(&v.z)) return false;
  *value = v;
  return true;
}

Bool HyperFile::ReadMatrix(Matrix4x3* value) {
  Matrix4x3 m;
  if (!ExpectValueType(kHfMatrix)) return false;
  Vector3* parts[4] = {&m.off, &m.v1, &m.v2, &m.v3};
  for (Vector3* v : parts) {
    if (!ReadFloatBits(&v->x) || !ReadFloatBits(&v->y) || !ReadFloatBits(&v->z)) return false;
  }
  *value = m;
  return true;
}

bool HyperFile::ReadUnits(UInt8 code, Utf16String* text) {
  UInt8 b[4];
  if (!ExpectValueType(code) || !RawBytes(b, 4)) return false;
  // The length is in bytes, so an odd value cannot hold whole UTF-16 units and is refused with -3.
  const Int32 bytes = BigEndian32(b);
  if (bytes % 2 != 0) {
    SetError(kHfErrorBadData);
    return false;
  }
  UInt8* raw = nullptr;
  Int64 size = 0;
  if (!ReadSizedBlock(bytes, &raw, &size, nullptr, 0)) return false;
  const Int32 n = bytes / 2;
  if (n == 0) {  // no block: the text is emptied here, as setting from no units would change nothing
    text->SetFromText("", 0, kEncodingCodeTable);
    return true;
  }
  // In-place decoding works because unit i is stored over bytes 2i and 2i+1 only after both were
  // read. For example, bytes 00 41 become unit 0x0041.
  UInt16* units = reinterpret_cast<UInt16*>(raw);  // decoded in place, front to back
  for (Int32 i = 0; i < n; ++i) units[i] = static_cast<UInt16>((UInt16(raw[2 * i]) << 8) | raw[2 * i + 1]);
  text->SetFromCodeUnits(units, n);
  // A length other than n after setting the text is reported as -7, out of memory.
  const bool ok = text->Length() == n;
  FreeMemory(raw);
  if (!ok) SetError(kHfErrorOutOfMemory);
  return ok;
}

Bool HyperFile::ReadString(Utf16String* text) { return ReadUnits(kHfString, text); }

Bool HyperFile::ReadFilePath(FilePath* path) {
  Utf16String text;
  if (!ReadUnits(kHfFilePath, &text)) return false;
  path->SetPathText(text);
  return true;
}

// The length is checked against the bytes left before anything is allocated, so a size claimed
// beyond the file never allocates. For n == 0 the outputs are left as the callers set them. The
// caller's buffer is used when n fits its capacity; otherwise a new block is allocated and owned
// by the caller.
bool HyperFile::ReadSizedBlock(Int64 n, UInt8** bytes, Int64* size, UInt8* buffer, Int64 capacity) {
  if (n < 0) {
    SetError(kHfErrorBadData);
    return false;
  }
  if (n > BytesLeft()) {
    SetError(kHfErrorEnd);
    return false;
  }
  if (n == 0) return true;
  UInt8* block = n <= capacity ? buffer : static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(n)));
  if (block == nullptr) {
    SetError(kHfErrorOutOfMemory);
    return false;
  }
  if (!RawBytes(block, n)) {
    if (block != buffer) FreeMemory(block);
    return false;
  }
  *bytes = block;
  *size = n;
  return true;
}

Bool HyperFile::ReadMemory(UInt8** bytes, Int64* size) { return ReadMemoryInto(nullptr, 0, bytes, size); }

Bool HyperFile::ReadMemoryInto(UInt8* buffer, Int64 capacity, UInt8** bytes, Int64* size) {
  *bytes = nullptr;
  *size = 0;
  Int32 type = 0;
  if (!ReadMarker(&type)) return false;
  UInt8 b[8];
  // Type 128 carries a 4-byte length and type 139 an 8-byte one. Any other type byte fails with
  // -100.
  if (type == kHfMemory) return RawBytes(b, 4) && ReadSizedBlock(BigEndian32(b), bytes, size, buffer, capacity);
  if (type == kHfLargeMemory) return RawBytes(b, 8) && ReadSizedBlock(BigEndian64(b), bytes, size, buffer, capacity);
  SetError(kHfErrorValueType);
  return false;
}

Bool HyperFile::ReadImageBytes(UInt8** bytes, Int64* size) {
  *bytes = nullptr;
  *size = 0;
  UInt8 b[4];
  return ExpectValueType(kHfImage) && RawBytes(b, 4) && ReadSizedBlock(BigEndian32(b), bytes, size, nullptr, 0);
}

bool HyperFile::SkipPayload(UInt8 type) {
  // Fixed-size payloads depend on the file's float width. For example, a matrix skips 48 bytes in
  // single precision and 96 in double. Length-prefixed types read their length first, then skip
  // that many bytes.
  const Int64 f = singlePrecision_ != 0 ? 4 : 8;
  UInt8 b[8];
  switch (type) {
    case kHfUInt8:
    case kHfBool: return SkipBytes(1);
    case kHfInt32: return SkipBytes(4);
    case kHfInt64: return SkipBytes(8);
    case kHfFloat: return SkipBytes(f);
    case kHfTime: return SkipBytes(2 * f);
    case kHfVector: return SkipBytes(3 * f);
    case kHfMatrix: return SkipBytes(12 * f);
    case kHfMemory:
    case kHfImage:
    case kHfString:
    case kHfFilePath:
    case kHfLargeMemory: {
      const bool large = type == kHfLargeMemory;
      if (!RawBytes(b, large ? 8 : 4)) return false;
      const Int64 n = large ? BigEndian64(b) : BigEndian32(b);
      if (n < 0) {
        SetError(kHfErrorBadData);
        return false;
      }
      return SkipBytes(n);
    }
    default: SetError(kHfErrorValueType); return false;
  }
}

// Assumes the chunk's start marker was already read. The counter tracks only chunks opened during
// the skip, so the end marker seen while it is 0 closes the chunk being skipped. ReadMarker keeps
// chunkDepth_ in step for every marker passed.
Bool HyperFile::SkipToChunkEnd() {
  Int64 open = 0;  // chunks opened inside the one being skipped
  for (;;) {
    Int32 marker = 0;
    if (!ReadMarker(&marker)) return false;
    if (marker == kHfChunkStart) {
      if (!ReadChunkHeader(nullptr, nullptr)) return false;
      ++open;
    } else if (marker == kHfChunkEnd) {
      if (open == 0) return true;
      --open;
    } else if (!SkipPayload(static_cast<UInt8>(marker))) {
      return false;
    }
  }
}

Bool HyperFile::ReadChunkAsBlock(UInt8** bytes, Int64* size, Bool dropLast) {
  *bytes = nullptr;
  *size = 0;
  HyperFileCapture capture;
  HyperFileCapture* outer = capture_;
  // A running capture disables the read-ahead window, so every byte of the skip passes through
  // RawBytesChecked and is recorded.
  capture_ = &capture;
  const bool ok = SkipToChunkEnd();
  capture_ = outer;
  // Any outer capture still receives these bytes, even on failure, so nested captures see the
  // whole stream.
  if (outer != nullptr) outer->Add(capture.bytes, capture.size);
  if (!ok) return false;
  if (capture.failed) {
    SetError(kHfErrorOutOfMemory);
    return false;
  }
  *size = dropLast ? capture.size - 1 : capture.size;
  if (*size < 0) *size = 0;
  *bytes = capture.bytes;
  // Clearing the pointer hands the buffer to the caller, so the capture's destructor does not free
  // it.
  capture.bytes = nullptr;
  return true;
}

}  // namespace scenelib
