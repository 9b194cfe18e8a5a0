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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
  // Goes on reading at an offset of the input, with the Float width of a header read before and
  // no chunk open.
  void StartAt(size_t offset, const Header& header);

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

struct Value;

// A run of values or bytes inside a parsed file; it does not own them.
template <typename T>
class Span {
 public:
  Span() = default;
  Span(const T* data, size_t size) : data_(data), size_(size) {}
  Span(const std::vector<T>& v) : data_(v.data()), size_(v.size()) {}  // NOLINT: a view of the vector
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }
  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }
  friend bool operator==(Span a, const std::vector<T>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(Span a, const std::vector<T>& b) { return !(a == b); }

 private:
  const T* data_ = nullptr;
  size_t size_ = 0;
};
using ValueSpan = Span<Value>;
using ByteSpan = Span<uint8_t>;

// One value of a parsed file, 32 bytes whatever its kind, so that a tree costs a small multiple of
// the file: numbers, texts and blocks stay in the file's bytes (which the document keeps) and are
// decoded when asked for; a chunk's values lie in one run behind it, followed by an end marker
// that holds the chunk's level and the offset of its end.
struct Value {
  uint8_t type = 0;

 private:
  friend class TreeBuilder;
  uint8_t floatWidth_ = 8;
  uint32_t count_ = 0;             // values, Floats, code units or bytes behind data_

 public:
  uint64_t offset = 0;             // of the type byte
  int64_t integer = 0;             // UInt8, Int32, Int64, Bool (0/1); chunk id

  int32_t level() const;           // chunk level (0 for other values)
  uint64_t endOffset() const;      // chunk: the offset of its end marker
  ValueSpan children() const;      // chunk content (empty for other values)
  std::vector<double> numbers() const;  // Float (1), time (2), vector (3), matrix (12)
  double number(size_t i) const;   // one of them (0 past the end)
  std::u16string text() const;     // string, file name
  ByteSpan bytes() const;          // memory block, image

 private:
  const void* data_ = nullptr;     // the chunk's run of values, or the payload in the file's bytes
};
static_assert(sizeof(Value) == 32, "a parsed value stays small");

// A parsed file: its header and its top-level values. It keeps the file's bytes and every value of
// the tree; moving it keeps both in place, so spans and pointers into it stay valid.
class KIRVO_SCENEFILE_API Document {
 public:
  Header header;
  ValueSpan values;  // top-level values after the header

  Document() = default;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The memory the tree holds: the file's bytes and the values.
  size_t MemoryBytes() const { return bytes_.capacity() + valueCount_ * sizeof(Value); }

 private:
  friend class TreeBuilder;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Value[]> values_;
  size_t valueCount_ = 0;
};

// Parses a whole file: header, then values up to the end; every chunk must be closed. The document
// keeps a copy of the bytes (LoadSceneFile keeps the bytes it read).
KIRVO_SCENEFILE_API bool ParseSceneFile(const uint8_t* data, size_t size, Document* document, Error* error,
                                        uint32_t expectedIdent = kIdentDocument, const Limits& limits = Limits());
KIRVO_SCENEFILE_API bool LoadSceneFile(const std::string& path, Document* document, Error* error,
                                       uint32_t expectedIdent = kIdentDocument, const Limits& limits = Limits());
// Reads a whole file (a regular file within the limit's size) into `bytes`.
KIRVO_SCENEFILE_API bool ReadSceneFileBytes(const std::string& path, std::vector<uint8_t>* bytes, Error* error,
                                            const Limits& limits = Limits());
// Parses the one value at `offset` of a file whose header was read before (a chunk with all it
// holds) into a document of its own, with the same checks. The document's values lie in `data`,
// which it does not copy: `data` must outlive it.
KIRVO_SCENEFILE_API bool ParseSceneValue(const uint8_t* data, size_t size, size_t offset, const Header& header,
                                         Document* document, Error* error, const Limits& limits = Limits());

// "Int32", "chunk start", ... ; "unknown" for other codes.
KIRVO_SCENEFILE_API const char* TypeName(uint8_t code);

// ---------------------------------------------------------------------------------------------
// Values, containers and parameter ids as the scene file stores them (decoded from a parsed tree).
//
// A value is an Int32 tag followed by its payload: 0, 14 and 256 nothing; 15 Int32; 19 Float;
// 22 time; 23 vector; 25 matrix; 26 Int64; 128 memory block; 130 string; 131 file name;
// 132 a container chunk (id 132, level 1: Int32 container id, then pairs of Int32 key and value);
// 133 a link (one memory block); a tag of 1000000 and above a chunk (id 0, the type's level) with
// the custom type's fields. A parameter id is a chunk (id 1; level 2: Int32 depth, then id, data
// type and qualifier per level; level 1 without qualifiers; level 0 without levels).

constexpr int32_t kCustomUnitScale = 200000275;
constexpr int32_t kCustomColorProfile = 200000266;
constexpr int32_t kCustomPreview = 1011153;
constexpr int32_t kCustomDateTime = 1009398;

struct UnitScale {
  double scale = 1.0;
  int32_t unitCode = 3;
};
struct ColorProfile {
  int32_t flag = 0;
  std::vector<uint8_t> bytes;
};
struct DateTime {
  int32_t year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
struct Preview {  // the fields as a reader takes them by the chunk's level
  bool flag = false;
  int32_t kind = 999;
  int32_t mode = 2000;
  double matrix[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool matrixSet = false;
  std::u16string text;
  double factor = 1.0;
  double extraNumber = 0.0;
  double extraVector[3] = {1, 1, 1};
  double region[4] = {0, 0, 1, 1};
  bool regionSet = false;
  int32_t extraId = -1;
  int32_t itemId = -1;  // never read back
};

struct SceneContainer;
struct Gradient;           // c4d_scenefile_material.h
struct Spline;
struct BlendLayers;
struct ReflectanceLayers;

struct SceneValue {
  int32_t tag = 0;
  uint64_t offset = 0;              // of the tag's type byte
  int64_t integer = 0;              // 15, 26
  std::vector<double> numbers;      // 19 (1), 22 (2), 23 (3), 25 (12)
  std::u16string text;              // 130, 131
  std::vector<uint8_t> bytes;       // 128, 133
  std::shared_ptr<SceneContainer> container;  // 132
  int32_t customLevel = -1;         // custom types: the chunk's level
  ValueSpan customContent;          // custom types: the chunk's values as read; they lie in the parsed
                                    // file and are valid while its Document lives
  std::optional<UnitScale> unitScale;
  std::optional<ColorProfile> colorProfile;
  std::optional<DateTime> dateTime;
  std::optional<Preview> preview;
  std::shared_ptr<Gradient> gradient;  // the material-side custom types
  std::shared_ptr<Spline> spline;
  std::shared_ptr<BlendLayers> blendLayers;
  std::shared_ptr<ReflectanceLayers> reflectanceLayers;
  std::string customText;                    // a custom type's readable form, from its decoder
  std::shared_ptr<const void> customObject;  // a custom type's decoded object, from its decoder
};

struct SceneContainer {
  int32_t id = -1;
  std::vector<std::pair<int32_t, SceneValue>> entries;  // in file order
  const SceneValue* Find(int32_t key) const {          // the first entry with the key
    for (const auto& e : entries) {
      if (e.first == key) return &e.second;
    }
    return nullptr;
  }
};

struct ParameterIdLevel {
  int32_t id = 0;
  int32_t dataType = 0;
  int32_t qualifier = 0;
};

// A cursor over the values of one chunk (or of the top level) of a parsed tree.
class KIRVO_SCENEFILE_API ValueCursor {
 public:
  ValueCursor(ValueSpan values, uint64_t endOffset, Error* error)
      : values_(values), end_(endOffset), error_(error) {}
  bool AtEnd() const { return index_ >= values_.size(); }
  const Value* Peek() const { return AtEnd() ? nullptr : &values_[index_]; }
  const Value* Take(uint8_t type, const char* what);  // null (and an error) on a mismatch
  bool TakeInt32(int32_t* v, const char* what);
  bool TakeValue(SceneValue* value);                   // an Int32 tag, then its payload
  bool Fail(uint64_t offset, const std::string& text);
  Error* error() const { return error_; }

 private:
  bool TakeValueImpl(SceneValue* value);
  ValueSpan values_;
  size_t index_ = 0;
  uint64_t end_;
  Error* error_;
};

// Decodes a container chunk (id 132); the values of custom types it knows are decoded as well.
KIRVO_SCENEFILE_API bool DecodeContainer(const Value& chunk, SceneContainer* container, Error* error);
// Decodes a parameter id chunk (id 1) by its level.
KIRVO_SCENEFILE_API bool DecodeParameterId(const Value& chunk, std::vector<ParameterIdLevel>* levels, Error* error);
// Decodes the content of a custom value's chunk (id 0) for the known custom types.
KIRVO_SCENEFILE_API bool DecodeCustomData(int32_t typeId, const Value& chunk, SceneValue* value, Error* error);

// ---------------------------------------------------------------------------------------------
// The document's structure (decoded from a parsed tree).
//
// A document is chunk 110059 holding its header chunk 110024, its node record and each non-empty
// list as a chunk (materials 110308, objects 110107, layers 110134, render data 110106, view panels
// 110123, scene hooks 110125) with a chunk 110100 inside, one chunk per node; then its preferences
// 110015 and its settings chunk 110059. Every named node writes its sub-lists, record 110050, unique
// ids 110068 and list-node chunk 110069, then chunks of its own; plug-in data stands in chunks
// 110064 (type, slot index, name, the data's values). Links name their target by an identity that
// the target's "agoal1" block carries.
//
// Extensions: a node kind adds decoders for its own chunks (RegisterNodeChunkDecoder, by the chunk
// id its list writes it under and the chunk's id), a plug-in type for its data chunk
// (RegisterPluginDataDecoder), a custom data type for its values (RegisterCustomValueDecoder, with
// a text for the dump), and names for the dump (RegisterNodeKindName). Units of the reader register
// at start-up with a SceneFileExtension record; nothing else changes.

struct SceneNode;
struct SceneList {
  int32_t chunkId = 0;            // the chunk that holds the list (110308, 110131, 110063, ...)
  uint64_t offset = 0;
  std::vector<SceneNode> nodes;
};

// One chunk 110064: the data of a plug-in (or scene hook) type.
struct PluginData {
  uint64_t offset = 0;
  int32_t level = 0;
  int32_t type = 0;
  int32_t index = 0;              // the slot; 0 for data attached to the node
  std::u16string name;
  std::vector<SceneList> lists;   // the node lists the data keeps
  std::vector<std::pair<std::string, std::string>> fields;  // what its decoder read, in order
  std::vector<uint64_t> links;    // identities of the links it holds
  const Value* chunk = nullptr;   // the chunk as parsed (values from `first` on are the data's)
  size_t first = 3;
};

struct SceneNode {
  int32_t chunkId = 0;            // the id its list wrote it under (its kind)
  uint64_t offset = 0;
  bool named = false;             // carries a record 110050
  uint32_t flags = 0;
  SceneContainer data;
  const Value* dataChunk = nullptr;  // the record's container as parsed
  std::u16string name;
  uint64_t goal = 0;              // identity links use for this node (0: none points here)
  uint64_t link = 0;              // the embedded link's target identity
  std::vector<uint8_t> guid;
  SceneContainer userData;
  std::vector<std::pair<std::vector<ParameterIdLevel>, SceneValue>> states;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> uniqueIds;
  uint32_t bits[4] = {0, 0, 0, 0};
  std::vector<SceneList> lists;   // sub-lists, and children (chunk id 110100)
  std::vector<PluginData> pluginData;
  std::vector<std::pair<std::string, std::string>> fields;  // its own chunks, as decoded
  std::vector<uint64_t> links;    // identities of links in its own chunks
  std::vector<const Value*> unknown;  // own chunks no decoder took
};

struct SceneDocumentTree {
  Header header;
  int32_t version = 0;            // from the header chunk 110024
  size_t previewBytes = 0;
  SceneNode document;             // the document node (chunk 110059), its lists in `lists`
  std::vector<std::pair<uint64_t, const SceneNode*>> goals;  // identity -> node, sorted
  const SceneNode* Target(uint64_t identity) const;          // null when no node has it
};

// Decodes the structure of a parsed document file; false with one error naming the offset.
KIRVO_SCENEFILE_API bool DecodeSceneDocument(const Document& file, SceneDocumentTree* tree, Error* error);
// The readable tree of any scene file: a document's structure, or the values of another file.
KIRVO_SCENEFILE_API std::string DumpSceneFile(const Document& file, const SceneDocumentTree* tree);
// A value as text ("Int32 5", "vector (1, 0, 0)", "link -> #2", a custom type's own text).
KIRVO_SCENEFILE_API std::string FormatValue(const SceneValue& value);

// A decoder of a node's own chunk; false (with the error set) refuses the file.
using NodeChunkDecoder = bool (*)(const Value& chunk, SceneNode* node, Error* error);
// A decoder of a plug-in type's data, from data->chunk->children[data->first] on.
using PluginDataDecoder = bool (*)(PluginData* data, Error* error);
// A decoder of a custom type's value chunk (id 0, the type's level) into the value.
using CustomValueDecoder = bool (*)(const Value& chunk, SceneValue* value, Error* error);

KIRVO_SCENEFILE_API void RegisterNodeChunkDecoder(int32_t nodeChunkId, int32_t chunkId, NodeChunkDecoder decoder);
KIRVO_SCENEFILE_API void RegisterPluginDataDecoder(int32_t pluginType, PluginDataDecoder decoder);
KIRVO_SCENEFILE_API void RegisterCustomValueDecoder(int32_t typeId, CustomValueDecoder decoder);
// Names for the dump: of a node kind (by its list chunk id) or of a plug-in type.
KIRVO_SCENEFILE_API void RegisterNodeKindName(int32_t id, const char* name);
KIRVO_SCENEFILE_API const char* NodeKindName(int32_t id);  // null when none is registered

// A unit's registration function, run once before the first decode.
class KIRVO_SCENEFILE_API SceneFileExtension {
 public:
  explicit SceneFileExtension(void (*registerUnit)());
  SceneFileExtension(const SceneFileExtension&) = delete;
  SceneFileExtension& operator=(const SceneFileExtension&) = delete;
  static void RunAll();

 private:
  void (*registerUnit_)();
  const SceneFileExtension* next_;
};

// How the records' containers of a decoded node are kept: decoded into `data`, or only as parsed in
// `dataChunk`, for a caller that takes the entries one by one instead of holding them all decoded.
enum class NodeContainers { kDecoded, kAsChunk };
// Decodes one node of a list (its chunk) with the nodes of its own lists.
KIRVO_SCENEFILE_API bool DecodeSceneNode(const Value& chunk, SceneNode* node, Error* error,
                                         NodeContainers containers = NodeContainers::kDecoded);

// Helpers for decoders: a node list inside a chunk (its chunk 110100 with one chunk per node).
KIRVO_SCENEFILE_API bool DecodeNodeList(const Value& holder, SceneList* list, Error* error);
// A link's "alias2" block: its target identity.
KIRVO_SCENEFILE_API uint64_t LinkIdentity(ByteSpan block);

}  // namespace scenefile
