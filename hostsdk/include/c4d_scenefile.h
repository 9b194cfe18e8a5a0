// The host's reader of the chunked Cinema 4D scene file (.c4d), written independently of the
// material library's writer (frameworks/scenelib) and sharing no code with it.
//
// Format (as the host understands it): a 13-byte header (Int32 magic 0x51433444, Int32 ident,
// Int32 version, one flag byte: 0 = Floats are 8 bytes, 1 = 4 bytes), then typed values, all
// numbers most significant byte first. Each value is a type byte and its payload; type 1
// (Int32 id, Int32 level) opens a chunk, type 2 closes it.
//
// The reader refuses malformed input with an error that names the offset and the bound; it never
// reads outside its input and allocates nothing from a length that it has not checked against the
// bytes that remain. Errors are sticky: after the first one every read answers false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define KIRVO_SCENEFILE_API __attribute__((visibility("default")))

namespace scenefile {

constexpr uint32_t kMagic = 0x51433444u;          // "QC4D"
constexpr uint32_t kIdentDocument = 0x43344436u;  // "C4D6"
constexpr size_t kHeaderSize = 13;

enum TypeCode : uint8_t {
  kChunkStart = 1,
  kChunkEnd = 2,
  kUInt8 = 12,
  kInt32 = 15,
  kInt64 = 17,
  kFloat = 19,
  kBool = 21,
  kTime = 22,
  kVector = 23,
  kMatrix = 25,
  kMemory = 128,
  kImage = 129,
  kString = 130,
  kFilePath = 131,
  kLargeMemory = 139,
};

enum class ErrorKind {
  kNone,
  kTruncated,      // the input ends inside a header, value or payload
  kBadMagic,
  kBadIdent,
  kBadFlag,        // the header's float-width flag is neither 0 nor 1
  kUnknownType,    // a type code the reader does not know
  kBadLength,      // a negative, odd (text) or oversized byte count
  kUnbalancedEnd,  // a chunk end without an open chunk
  kUnclosedChunk,  // the input ends inside a chunk
  kTooDeep,        // chunks nested deeper than the limit
  kTypeMismatch,   // a typed read found another type
  kLimit,          // a limit of the reader (values, bytes, memory) was reached
  kIo,             // the file could not be read
};

struct KIRVO_SCENEFILE_API Error {
  ErrorKind kind = ErrorKind::kNone;
  uint64_t offset = 0;
  std::string message;  // "offset N: ..."
  bool failed() const { return kind != ErrorKind::kNone; }
};

struct Header {
  uint32_t magic = 0;
  uint32_t ident = 0;
  int32_t version = 0;
  uint8_t singlePrecision = 0;
};

struct Limits {
  uint32_t maxDepth = 256;              // nested chunks
  uint64_t maxValues = 1ull << 26;      // values in one parse
  uint64_t maxFileBytes = 1ull << 31;   // LoadSceneFile
};

// A cursor over the bytes of a scene file (not owned; they must outlive the reader).
class KIRVO_SCENEFILE_API Reader {
 public:
  Reader(const uint8_t* data, size_t size, const Limits& limits = Limits());

  // Reads and checks the header; the ident must be the expected one (0 = any).
  bool ReadHeader(Header* header, uint32_t expectedIdent = kIdentDocument);

  bool AtEnd() const { return pos_ >= size_; }
  size_t Offset() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  uint32_t Depth() const { return depth_; }
  bool PeekType(uint8_t* code);

  bool ReadChunkStart(int32_t* id, int32_t* level);
  bool ReadChunkEnd();
  bool ReadUInt8(uint8_t* value);
  bool ReadInt32(int32_t* value);
  bool ReadInt64(int64_t* value);
  bool ReadFloat(double* value);
  bool ReadBool(bool* value);  // any non-zero byte reads as true
  bool ReadTime(double* numerator, double* denominator);
  bool ReadVector(double xyz[3]);
  bool ReadMatrix(double m[12]);  // offset x, y, z, then the axes v1, v2, v3
  bool ReadString(std::u16string* text);
  bool ReadFilePath(std::u16string* text);
  bool ReadMemory(std::vector<uint8_t>* bytes);  // type 128 or 139
  bool ReadImage(std::vector<uint8_t>* bytes);   // empty: no image

  // Passes over one value; a chunk start passes over the whole chunk with its end marker.
  bool SkipValue();
  // Passes over values and nested chunks up to and including the end marker of the chunk
  // that is open at the current depth.
  bool SkipToChunkEnd();

  bool Failed() const { return error_.failed(); }
  const Error& GetError() const { return error_; }
  // Records an error of the caller's own (the first error stays).
  bool Fail(ErrorKind kind, uint64_t offset, const std::string& text);

  // Float width of the values: 8 bytes unless the header's flag said 4.
  size_t FloatWidth() const { return floatWidth_; }

 private:
  bool Need(size_t n, const char* what);
  bool ExpectType(uint8_t code);
  uint32_t U32();
  uint64_t U64();
  double FloatValue();
  bool ReadUnits(uint8_t code, std::u16string* text);
  bool SkipPayload(uint8_t code, size_t typeOffset);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  uint32_t depth_ = 0;
  size_t floatWidth_ = 8;
  Limits limits_;
  Error error_;
};

// One value of a parsed file. Chunks hold their values in `children`.
struct Value {
  uint8_t type = 0;
  uint64_t offset = 0;             // of the type byte
  int64_t integer = 0;             // UInt8, Int32, Int64, Bool (0/1); chunk id
  int32_t level = 0;               // chunk level
  std::vector<double> numbers;     // Float (1), time (2), vector (3), matrix (12)
  std::u16string text;             // string, file name
  std::vector<uint8_t> bytes;      // memory block, image
  std::vector<Value> children;     // chunk content
};

struct Document {
  Header header;
  std::vector<Value> values;  // top-level values after the header
};

// Parses a whole file: header, then values up to the end; every chunk must be closed.
KIRVO_SCENEFILE_API bool ParseSceneFile(const uint8_t* data, size_t size, Document* document, Error* error,
                                        uint32_t expectedIdent = kIdentDocument, const Limits& limits = Limits());
KIRVO_SCENEFILE_API bool LoadSceneFile(const std::string& path, Document* document, Error* error,
                                       uint32_t expectedIdent = kIdentDocument, const Limits& limits = Limits());

// "Int32", "chunk start", ... ; "unknown" for other codes.
KIRVO_SCENEFILE_API const char* TypeName(uint8_t code);

}  // namespace scenefile
