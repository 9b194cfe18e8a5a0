// The host's whole-file parse of a chunked scene file into a tree of values (c4d_scenefile.h).
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <cstdio>
#include <new>
#include <sys/stat.h>

#include "../regular_file.h"
#include "c4d_scenefile.h"

namespace scenefile {

// Builds a document's tree in two passes over the bytes: the first checks every value and counts the
// values of each chunk, the second lays each chunk's values out in one run of a single allocation of
// exactly the size counted. Nothing is allocated before the whole file has been checked.
class TreeBuilder {
 public:
  TreeBuilder(const Limits& limits) : limits_(limits) {}

  bool Build(std::vector<uint8_t> bytes, Document* document, Error* error, uint32_t expectedIdent) {
    Document local;
    local.bytes_ = std::move(bytes);
    const uint8_t* data = local.bytes_.data();
    return Parse(data, local.bytes_.size(), &local, document, error, false,
                 [&](Reader& r, Header* header) { return r.ReadHeader(header, expectedIdent); });
  }

  // The one value at `offset` (a chunk with all it holds) of a file whose header was read.
  bool BuildOne(const uint8_t* data, size_t size, size_t offset, const Header& header, Document* document,
                Error* error) {
    Document local;
    local.header = header;
    return Parse(data, size, &local, document, error, true, [&](Reader& r, Header*) {
      r.StartAt(offset, header);
      return true;
    });
  }

 private:
  // Checks and counts with one reader, then fills with another, each placed by `start` at the first
  // value; `document` gets the result only when both passes succeed.
  template <typename Start>
  bool Parse(const uint8_t* data, size_t size, Document* local, Document* document, Error* error, bool oneValue,
             const Start& start) {
    Reader check(data, size, limits_);
    bool ok = false;
    try {
      if (size > UINT32_MAX) {
        check.Fail(ErrorKind::kLimit, 0, "the file is larger than the reader's limit of 4 GB");
      } else if (start(check, &local->header) && Count(check, oneValue)) {
        Reader fill(data, size, limits_);
        start(fill, nullptr);
        ok = Fill(fill, local, data, oneValue);
      }
    } catch (const std::bad_alloc&) {
      check.Fail(ErrorKind::kLimit, check.Offset(), "out of memory");
      ok = false;
    }
    if (error != nullptr) *error = check.GetError();
    if (ok && document != nullptr) *document = std::move(*local);
    return ok;
  }

  // Reads one value that is neither a chunk start nor a chunk end, with the reader's checks, and
  // fills `v` when one is given: numbers, texts and blocks as their place in the file's bytes.
  static bool ReadValue(Reader& reader, uint8_t code, uint64_t at, const uint8_t* data, Value* v) {
    int64_t integer = 0;
    double numbers[12];
    bool ok = false;
    switch (code) {
      case kUInt8: {
        uint8_t b = 0;
        ok = reader.ReadUInt8(&b);
        integer = b;
        break;
      }
      case kBool: {
        bool b = false;
        ok = reader.ReadBool(&b);
        integer = b ? 1 : 0;
        break;
      }
      case kInt32: {
        int32_t i = 0;
        ok = reader.ReadInt32(&i);
        integer = i;
        break;
      }
      case kInt64: ok = reader.ReadInt64(&integer); break;
      case kFloat: ok = reader.ReadFloat(numbers); break;
      case kTime: ok = reader.ReadTime(numbers, numbers + 1); break;
      case kVector: ok = reader.ReadVector(numbers); break;
      case kMatrix: ok = reader.ReadMatrix(numbers); break;
      case kString: ok = reader.ReadString(nullptr); break;
      case kFilePath: ok = reader.ReadFilePath(nullptr); break;
      case kMemory:
      case kLargeMemory: ok = reader.ReadMemory(nullptr); break;
      case kImage: ok = reader.ReadImage(nullptr); break;
      default: return reader.Fail(ErrorKind::kUnknownType, at, "unknown type code " + std::to_string(code));
    }
    if (!ok || v == nullptr) return ok;
    v->type = code;
    v->offset = at;
    v->integer = integer;
    const uint64_t payload = at + (code == kLargeMemory ? 9 : (code == kString || code == kFilePath || code == kMemory || code == kImage) ? 5 : 1);
    const uint64_t length = reader.Offset() - payload;
    if (payload < reader.Offset()) v->data_ = data + payload;
    switch (code) {
      case kFloat:
      case kTime:
      case kVector:
      case kMatrix:
        v->floatWidth_ = static_cast<uint8_t>(reader.FloatWidth());
        v->count_ = static_cast<uint32_t>(length / reader.FloatWidth());
        break;
      case kString:
      case kFilePath: v->count_ = static_cast<uint32_t>(length / 2); break;
      case kMemory:
      case kLargeMemory:
      case kImage: v->count_ = static_cast<uint32_t>(length); break;
      default: v->data_ = nullptr; break;
    }
    return true;
  }

  // First pass: every value read and checked; the values of the top level and of each chunk (in
  // the order the chunks open) counted.
  bool Count(Reader& reader, bool oneValue) {
    struct Open {
      size_t index;  // into chunkValues_
      int32_t id;
      int32_t level;
      uint64_t offset;
    };
    std::vector<Open> open;  // the chunks being read, innermost last
    uint64_t count = 0;
    while (!reader.AtEnd() && !(oneValue && open.empty() && topValues_ == 1)) {
      uint8_t code = 0;
      if (!reader.PeekType(&code)) return false;
      const uint64_t at = reader.Offset();
      if (++count > limits_.maxValues) {
        return reader.Fail(ErrorKind::kLimit, at, "more values than the reader's limit");
      }
      if (code == kChunkEnd) {
        if (open.empty()) return reader.Fail(ErrorKind::kUnbalancedEnd, at, "chunk end without an open chunk");
        if (!reader.ReadChunkEnd()) return false;
        open.pop_back();
        continue;
      }
      ++(open.empty() ? topValues_ : chunkValues_[open.back().index]);
      ++values_;
      if (code != kChunkStart) {
        if (!ReadValue(reader, code, at, nullptr, nullptr)) return false;
        continue;
      }
      int32_t id = 0;
      int32_t level = 0;
      if (!reader.ReadChunkStart(&id, &level)) return false;
      open.push_back(Open{chunkValues_.size(), id, level, at});
      chunkValues_.push_back(0);
    }
    if (oneValue && topValues_ == 0) return reader.Fail(ErrorKind::kTruncated, reader.Offset(), "no value to read");
    if (!open.empty()) {
      char text[160];
      std::snprintf(text, sizeof text, "the input ends inside chunk %d (level %d) opened at offset %" PRIu64,
                    open.back().id, open.back().level, open.back().offset);
      return reader.Fail(ErrorKind::kUnclosedChunk, reader.Offset(), text);
    }
    return true;
  }

  // Second pass: the values of the checked file into their runs.
  bool Fill(Reader& reader, Document* document, const uint8_t* data, bool oneValue) {
    const size_t total = values_ + chunkValues_.size();  // every chunk's run ends with its end marker
    document->values_.reset(new Value[total]);
    document->valueCount_ = total;
    Value* all = document->values_.get();
    document->values = ValueSpan(all, topValues_);
    size_t next = topValues_;  // the first free value
    size_t chunk = 0;          // the next chunk in opening order
    struct Open {
      Value* run;
      uint32_t count;
      uint32_t filled;
    };
    std::vector<Open> open;
    size_t topFilled = 0;
    while (!reader.AtEnd() && !reader.Failed() && !(oneValue && open.empty() && topFilled == topValues_)) {
      uint8_t code = 0;
      reader.PeekType(&code);
      const uint64_t at = reader.Offset();
      if (code == kChunkEnd) {
        reader.ReadChunkEnd();
        open.back().run[open.back().count].offset = at;  // the chunk's end marker
        open.pop_back();
        continue;
      }
      Value& v = open.empty() ? all[topFilled++] : open.back().run[open.back().filled++];
      if (code != kChunkStart) {
        ReadValue(reader, code, at, data, &v);
        continue;
      }
      int32_t id = 0;
      int32_t level = 0;
      reader.ReadChunkStart(&id, &level);
      const uint32_t n = chunkValues_[chunk++];
      v.type = code;
      v.offset = at;
      v.integer = id;
      v.data_ = all + next;
      v.count_ = n;
      Value& end = all[next + n];
      end.type = kChunkEnd;
      end.integer = level;
      open.push_back(Open{all + next, n, 0});
      next += size_t(n) + 1;
    }
    return !reader.Failed();
  }

  Limits limits_;
  uint64_t values_ = 0;
  uint32_t topValues_ = 0;
  std::vector<uint32_t> chunkValues_;  // values of each chunk, in the order the chunks open
};

// --- values -----------------------------------------------------------------------------------------------

namespace {
uint64_t BigEndian(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}
}  // namespace

int32_t Value::level() const {
  return type == kChunkStart && data_ != nullptr ? static_cast<int32_t>(static_cast<const Value*>(data_)[count_].integer) : 0;
}

uint64_t Value::endOffset() const {
  return type == kChunkStart && data_ != nullptr ? static_cast<const Value*>(data_)[count_].offset : 0;
}

ValueSpan Value::children() const {
  return type == kChunkStart && data_ != nullptr ? ValueSpan(static_cast<const Value*>(data_), count_) : ValueSpan();
}

// A Float whose exponent bits are all set (infinity or NaN) reads as 0.0, as the reader's own.
double Value::number(size_t i) const {
  if ((type != kFloat && type != kTime && type != kVector && type != kMatrix) || i >= count_) return 0.0;
  const uint8_t* p = static_cast<const uint8_t*>(data_) + i * floatWidth_;
  if (floatWidth_ == 4) {
    uint32_t bits = static_cast<uint32_t>(BigEndian(p, 4));
    if ((bits & 0x7F800000u) == 0x7F800000u) bits = 0;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  uint64_t bits = BigEndian(p, 8);
  if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) bits = 0;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

std::vector<double> Value::numbers() const {
  std::vector<double> out;
  if (type != kFloat && type != kTime && type != kVector && type != kMatrix) return out;
  out.reserve(count_);
  for (uint32_t i = 0; i < count_; ++i) out.push_back(number(i));
  return out;
}

std::u16string Value::text() const {
  std::u16string out;
  if (type != kString && type != kFilePath) return out;
  const uint8_t* p = static_cast<const uint8_t*>(data_);
  out.resize(count_);
  for (uint32_t i = 0; i < count_; ++i) out[i] = static_cast<char16_t>((p[2 * i] << 8) | p[2 * i + 1]);
  return out;
}

ByteSpan Value::bytes() const {
  if (type != kMemory && type != kLargeMemory && type != kImage) return ByteSpan();
  return ByteSpan(static_cast<const uint8_t*>(data_), count_);
}

bool ParseSceneValue(const uint8_t* data, size_t size, size_t offset, const Header& header, Document* document,
                     Error* error, const Limits& limits) {
  return TreeBuilder(limits).BuildOne(data, size, offset, header, document, error);
}

bool ParseSceneFile(const uint8_t* data, size_t size, Document* document, Error* error, uint32_t expectedIdent,
                    const Limits& limits) {
  std::vector<uint8_t> bytes;
  try {
    if (data != nullptr) bytes.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    if (error != nullptr) {
      error->kind = ErrorKind::kLimit;
      error->offset = 0;
      error->message = "offset 0: out of memory";
    }
    return false;
  }
  return TreeBuilder(limits).Build(std::move(bytes), document, error, expectedIdent);
}

bool ReadSceneFileBytes(const std::string& path, std::vector<uint8_t>* bytes, Error* error, const Limits& limits) {
  Error local;
  auto fail = [&](const std::string& text) {
    local.kind = ErrorKind::kIo;
    local.offset = 0;
    local.message = "offset 0: " + text;
    if (error != nullptr) *error = local;
    return false;
  };
  std::FILE* f = kirvo::internal::OpenRegularFile(path, "rb");
  if (f == nullptr) {
    const int why = errno;
    return fail("cannot open \"" + path + "\": " +
                (why == EINVAL ? std::string("not a regular file") : std::string(std::strerror(why))));
  }
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) {
    std::fclose(f);
    return fail("cannot open \"" + path + "\" as a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > limits.maxFileBytes) {
    std::fclose(f);
    return fail("\"" + path + "\" is larger than the reader's limit");
  }
  try {
    bytes->resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    return fail("out of memory");
  }
  const size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), f);
  std::fclose(f);
  if (got != bytes->size()) return fail("short read of \"" + path + "\"");
  return true;
}

bool LoadSceneFile(const std::string& path, Document* document, Error* error, uint32_t expectedIdent,
                   const Limits& limits) {
  std::vector<uint8_t> bytes;
  if (!ReadSceneFileBytes(path, &bytes, error, limits)) return false;
  return TreeBuilder(limits).Build(std::move(bytes), document, error, expectedIdent);
}

}  // namespace scenefile
