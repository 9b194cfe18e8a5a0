// The hyper-file writer: the 13-byte header, typed values and chunks of a .c4d file.
#pragma once

#include <cstring>

#include "c4d_aliastrans.h"
#include "c4d_basefile.h"
#include "c4d_filename.h"
#include "c4d_memory.h"
#include "c4d_string.h"
#include "c4d_time.h"
#include "c4d_types.h"

namespace scenelib {

class BaseDocument;
class BaseBitmap;
class ValueContainer;
class ValueVariant;
struct LinkHandlers;
struct HyperFileCapture;

constexpr Int32 kHyperFileMagic = 0x51433444;     // "QC4D"
constexpr Int32 kHyperFileIdentDocument = 0x43344436;  // "C4D6"
constexpr Int32 kHyperFileVersion = 21000;
constexpr Int64 kWriteBufferSize = 1 << 20;  // the byte file's buffer when writing a scene file

enum HyperFileType : UInt8 {
  kHfChunkStart = 1,
  kHfChunkEnd = 2,
  kHfUInt8 = 12,
  kHfInt32 = 15,
  kHfInt64 = 17,
  kHfFloat = 19,
  kHfBool = 21,
  kHfTime = 22,
  kHfVector = 23,
  kHfMatrix = 25,
  kHfMemory = 128,
  kHfImage = 129,
  kHfString = 130,
  kHfFilePath = 131,
  kHfLargeMemory = 139,
};

// Sticky error codes. A bad file read fails with -3 (a refusal of its content), -7 (no memory),
// -100 (an unexpected value type, a marker where a value belongs or the other way round) or
// -104 (the file ends before what it announces).
enum HyperFileError : Int32 {
  kHfErrorNone = 0,
  kHfErrorBadData = -3,       // a value or record that cannot be right
  kHfErrorOutOfMemory = -7,
  kHfErrorHeader = -100,      // the header could not be written
  kHfErrorValueType = -100,   // a value of another type than expected
  kHfErrorEnd = -104,         // the file ends inside a value or chunk
};

// Nesting allowed while reading: containers in containers, custom values, chunks read by nodes.
constexpr Int32 kHyperFileMaxNesting = 128;

// Registration point for the bitmaps of the document model: the writer reads a bitmap's
// encoded block and its pixel width and encodes it with SaveBitmapFile into a memory target.
struct BitmapServices {
  const void* (*encodedData)(const BaseBitmap* bitmap, Int64* length) = nullptr;
  Int32 (*pixelWidth)(const BaseBitmap* bitmap) = nullptr;
  Int32 (*saveBitmap)(BaseBitmap* bitmap, const FilePath& target, Int32 saverId, const ValueContainer* settings,
                      Int32 flags) = nullptr;
  BaseBitmap* (*clone)(const BaseBitmap* bitmap) = nullptr;  // a preview record's cached bitmap
  void (*destroy)(BaseBitmap* bitmap) = nullptr;
};
const BitmapServices& GetBitmapServices();
void RegisterBitmapServices(const BitmapServices& services);

class HyperFile {
 public:
  explicit HyperFile(BaseDocument* document = nullptr);
  virtual ~HyperFile();
  HyperFile(const HyperFile&) = delete;
  HyperFile& operator=(const HyperFile&) = delete;

  // Allocation through the allocation layer ("allocated with AllocateMemory").
  static HyperFile* Allocate(BaseDocument* document) { return NewObject<HyperFile>(document); }
  static void Free(HyperFile*& file) { DeleteObject(file); }

  // Write mode writes the header; read mode checks the magic and the ident and takes the
  // header's version and float width.
  Bool Open(Int32 ident, const FilePath& path, Int32 mode = kFileModeWrite);
  // False when the final flush or the close fails, and (stricter than BaseFile::Close) whenever
  // an error was recorded before, so that a failed last write is never reported as success.
  Bool Close();

  BaseDocument* Document() const { return document_; }
  void SetDocument(BaseDocument* document) { document_ = document; }
  Int32 SaveVersionIndex() const { return saveVersionIndex_; }
  Int32 GetError() const { return error_; }
  void SetError(Int32 code) {
    if (error_ == 0) error_ = code;
  }
  Int32 Mode() const { return mode_; }
  Bool SinglePrecision() const { return singlePrecision_ != 0; }
  AliasTranslation* GetAliasTranslation() const { return aliasTranslation_; }
  Int64 Position() { return file_.IsOpen() ? file_.GetPosition() : 0; }
  // Link identities of the file being written: a per-file serial number (two files never share
  // it) and counters that start at 1 in every file.
  UInt64 Serial() const { return serial_; }
  UInt64 NextAliasIdentity() { return ++aliasCounter_; }

  // Scalar values and chunk markers: the code byte and its payload go to the byte file as one
  // piece, big-endian (the byte order the file is opened with).
  Bool WriteChunkStart(Int32 id, Int32 level) {
    return Place<9>([&](UInt8* p) {
      p[0] = kHfChunkStart;
      Put32(p + 1, UInt32(id));
      Put32(p + 5, UInt32(level));
      return Int64(9);
    });
  }
  Bool WriteChunkEnd() {
    return Place<1>([](UInt8* p) {
      p[0] = kHfChunkEnd;
      return Int64(1);
    });
  }
  Bool WriteUInt8(UInt8 value) {
    return Place<2>([&](UInt8* p) {
      p[0] = kHfUInt8;
      p[1] = value;
      return Int64(2);
    });
  }
  Bool WriteInt32(Int32 value) {
    return Place<5>([&](UInt8* p) {
      p[0] = kHfInt32;
      Put32(p + 1, UInt32(value));
      return Int64(5);
    });
  }
  Bool WriteInt64(Int64 value) {
    return Place<9>([&](UInt8* p) {
      p[0] = kHfInt64;
      Put64(p + 1, UInt64(value));
      return Int64(9);
    });
  }
  Bool WriteFloat(Float64 value) {
    return Place<9>([&](UInt8* p) {
      p[0] = kHfFloat;
      return 1 + PutFloat(p + 1, value);
    });
  }
  Bool WriteBool(Bool value) {
    return Place<2>([&](UInt8* p) {
      p[0] = kHfBool;
      p[1] = UInt8(value ? 1 : 0);
      return Int64(2);
    });
  }
  Bool WriteTime(const TimeValue& value) {
    return Place<17>([&](UInt8* p) {
      p[0] = kHfTime;
      Int64 n = 1 + PutFloat(p + 1, value.GetNumerator());
      return n + PutFloat(p + n, value.GetDenominator());
    });
  }
  Bool WriteVector(const Vector3& v) {
    return Place<25>([&](UInt8* p) {
      p[0] = kHfVector;
      Int64 n = 1 + PutFloat(p + 1, v.x);
      n += PutFloat(p + n, v.y);
      return n + PutFloat(p + n, v.z);
    });
  }
  Bool WriteMatrix(const Matrix4x3& m) {
    return Place<97>([&](UInt8* p) {
      p[0] = kHfMatrix;
      Int64 n = 1;
      for (const Vector3* v : {&m.off, &m.v1, &m.v2, &m.v3}) {
        n += PutFloat(p + n, v->x);
        n += PutFloat(p + n, v->y);
        n += PutFloat(p + n, v->z);
      }
      return n;
    });
  }
  Bool WriteString(const Utf16String& text);
  Bool WriteFilePath(const FilePath& path);
  Bool WriteContainer(const ValueContainer& container);  // in c4d_basecontainer.cpp
  Bool WriteImage(BaseBitmap* bitmap, Int32 saverId, const ValueContainer* settings, Int32 saverFlags);
  Bool WriteMemory(const void* bytes, Int64 size);
  Bool WriteBlock(const void* bytes, Int64 size, Bool keepOpen);
  Bool WriteInt32Pair(Int32 a, Int32 b) { return WriteInt32(a) && WriteInt32(b); }

  // --- reading (a file opened with kFileModeRead) ---
  // Every read checks the type byte, answers false at the first failure and records the error
  // (-100 another value type, -104 the file ends, -7 no memory, -3 a length that cannot be right).
  // Lengths and counts are checked against the bytes left before anything is allocated.
  Int32 FileVersion() const { return fileVersion_; }
  void SetFileVersion(Int32 version) { fileVersion_ = version; }
  Bool IsFileVersionBelow7500() const { return fileVersion_ < 7500; }
  Bool IsFileVersionBelow11600() const { return fileVersion_ < 11600; }
  Int64 FileLength() const { return fileLength_; }
  Int64 BytesLeft();  // between the read position and the end of the file
  // True when `count` records of at least `minimumBytes` each can still follow; else error -104.
  Bool CheckCount(Int64 count, Int64 minimumBytes);
  // Nesting of readers that call each other (containers, custom values, nodes); false past the
  // cap, with error -3.
  Bool EnterNesting();
  void LeaveNesting() { --nesting_; }

  // Chunks open at the read position (counted by the markers read); a chunk end with none open,
  // or chunks nested past kHyperFileMaxNesting, are refused with error -3.
  Int32 ChunkDepth() const { return chunkDepth_; }
  // Load flags of the document being read: 0x400 stops the chunk loops after the document's
  // header chunk 110024, 0x800 after its preferences chunk 110015.
  Int32 LoadFlags() const { return loadFlags_; }
  void SetLoadFlags(Int32 flags) { loadFlags_ = flags; }
  // Bytes of the pixel stores that the images decoded during this read took, together; the
  // readers hand it to the decoder, which keeps the sum within one store's largest size.
  Int64* DecodedImageBytes() { return &decodedImageBytes_; }

  Bool ReadMarker(Int32* marker);  // one type byte: 1 chunk start, 2 chunk end, else a value type
  Bool PeekMarker(Int32* marker);  // the next type byte, left for the next read
  Bool ReadChunkHeader(Int32* id, Int32* level);  // after a chunk-start marker
  Bool ReadChunkStart(Int32* id, Int32* level);   // a chunk-start marker (else -100) and its header
  Bool ExpectValueType(Int32 type);
  Bool AcceptChunkEnd() { return Ok(); }
  // Passes over values and nested chunks through the end marker of the chunk that is open.
  Bool SkipToChunkEnd();
  // The rest of the open chunk, through its end marker, as raw bytes (owned by the caller, freed
  // with FreeMemory); with dropLast the end marker is not included.
  Bool ReadChunkAsBlock(UInt8** bytes, Int64* size, Bool dropLast);
  Bool ReadUInt8(UInt8* value);
  Bool ReadInt32(Int32* value);
  Bool ReadInt64(Int64* value);
  Bool ReadFloat(Float64* value);
  Bool ReadBool(Bool* value);
  Bool ReadTime(TimeValue* value);
  Bool ReadVector(Vector3* value);
  Bool ReadMatrix(Matrix4x3* value);
  Bool ReadString(Utf16String* text);
  Bool ReadFilePath(FilePath* path);
  Bool ReadMemory(UInt8** bytes, Int64* size);  // a new buffer owned by the caller (FreeMemory)
  // ReadMemory into the caller's buffer when the block fits its capacity (*bytes is then the
  // buffer), else into a new one as ReadMemory does (*bytes then differs from the buffer).
  Bool ReadMemoryInto(UInt8* buffer, Int64 capacity, UInt8** bytes, Int64* size);
  Bool ReadImageBytes(UInt8** bytes, Int64* size);  // type 129: the encoded block, none for size 0
  Bool ReadInt32Pair(Int32* a, Int32* b) { return ReadInt32(a) && ReadInt32(b); }
  Bool ReadContainer(ValueContainer* container, Bool clearFirst);  // in c4d_basecontainer.cpp

 private:
  // Reading helpers.
  Bool OpenForReading(Int32 ident, const FilePath& path);
  // The next n bytes; what the byte file holds read ahead is taken at once (it never reaches past
  // the file's length), everything else is checked against the bytes left first.
  bool RawBytes(void* destination, Int64 n) {
    if (const UInt8* w = Window(n)) {
      std::memcpy(destination, w, static_cast<size_t>(n));
      file_.SkipRead(n);
      return true;
    }
    return RawBytesChecked(destination, n);
  }
  // The next n bytes read ahead in the byte file, when nothing else stands before them (no error,
  // no type byte peeked, no capture running); else null.
  const UInt8* Window(Int64 n) const {
    return error_ == 0 && peeked_ < 0 && capture_ == nullptr ? file_.ReadWindow(n) : nullptr;
  }
  bool RawBytesChecked(void* destination, Int64 n);
  Int32 DecodeEntry(ValueContainer* read);  // in c4d_basecontainer.cpp
  bool SkipBytes(Int64 n);
  bool ReadSizedBlock(Int64 n, UInt8** bytes, Int64* size, UInt8* buffer, Int64 capacity);
  bool SkipPayload(UInt8 type);
  bool ReadUnits(UInt8 code, Utf16String* text);
  bool ReadFloatBits(Float64* value);

  static constexpr Int64 kLargestEntry = 48;  // a container entry put whole: a vector's 35 bytes, a link's 29
  Int64 EncodeEntry(UInt8* out, Int32 key, const ValueVariant& value, const LinkHandlers& links);  // in c4d_basecontainer.cpp
  bool Ok() const { return error_ == 0; }
  bool Fail();  // takes the byte file's error code; false
  bool Code(UInt8 code);
  bool WriteUnits(UInt8 code, const Utf16String& text);
  // One value's bytes to the byte file; false (nothing written) once an error is set.
  bool Emit(const UInt8* bytes, Int64 length) { return Ok() && (file_.WriteBytes(bytes, length) || Fail()); }
  // One value of at most Max bytes, which `put` writes and counts: built where the byte file's
  // buffer has room (a copy staged on the stack and read back at once costs more than the bytes
  // themselves), else staged and handed over whole; false (nothing written) once an error is set.
  template <Int64 Max, class Put>
  bool Place(Put put) {
    if (!Ok()) return false;
    if (UInt8* room = file_.WriteRoom(Max)) {
      file_.CommitRoom(put(room));
      return true;
    }
    UInt8 b[Max];
    return file_.WriteBytes(b, put(b)) || Fail();
  }
  static void Put32(UInt8* p, UInt32 v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
  }
  static void Put64(UInt8* p, UInt64 v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
  }
  // A Float at the file's precision; answers its width.
  Int64 PutFloat(UInt8* p, Float64 value) const {
    if (singlePrecision_ != 0) {
      Put32(p, StoredFloatBits32(static_cast<Float32>(value)));
      return 4;
    }
    Put64(p, StoredFloatBits64(value));
    return 8;
  }

  BaseFile file_;
  Int32 error_ = 0;
  Int32 mode_ = 1;
  UInt8 singlePrecision_ = 1;
  BaseDocument* document_ = nullptr;
  Int32 saveVersionIndex_ = 0;
  AliasTranslation* aliasTranslation_ = nullptr;
  Int32 fileVersion_ = 6000;
  Int64 fileLength_ = 0;
  Int32 nesting_ = 0;
  Int32 peeked_ = -1;  // a type byte read ahead by PeekMarker
  HyperFileCapture* capture_ = nullptr;  // ReadChunkAsBlock: the bytes read are kept
  Int32 chunkDepth_ = 0;
  Int32 loadFlags_ = 0;
  Int64 decodedImageBytes_ = 0;
  UInt64 serial_ = 0;
  UInt64 aliasCounter_ = 0;
  UInt16* units_ = nullptr;  // the strings' temporary buffer
  Int64 unitCapacity_ = 0;
};

// Writes a scene file to a temporary name beside the target (MakeTemporarySibling),
// lets `write` fill it, closes it, and renames it into place only when the open, every write
// (write answers true and the HyperFile holds no error) and the close succeeded; otherwise the
// temporary file is removed and the target is left as it was. The document is given to the
// HyperFile at construction. A failed write never leaves a half-written file under the target name.
using HyperFileBody = Bool (*)(HyperFile* file, void* context);
Bool WriteHyperFileAtomically(BaseDocument* document, Int32 ident, const FilePath& target, HyperFileBody write,
                              void* context);

}  // namespace scenelib
