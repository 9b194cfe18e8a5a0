// The host's whole-file parse of a chunked scene file into a tree of values (c4d_scenefile.h).
#include <cinttypes>
#include <cstdio>
#include <new>
#include <sys/stat.h>

#include "../regular_file.h"
#include "c4d_scenefile.h"

namespace scenefile {

namespace {

bool ParseValues(Reader& reader, Document* document, const Limits& limits) {
  // Iterative: `open` holds the chunk values being filled, innermost last. A chunk's children are
  // only appended to while it is innermost, so pointers to outer chunks stay valid.
  std::vector<Value*> open;
  uint64_t count = 0;
  auto target = [&]() -> std::vector<Value>& { return open.empty() ? document->values : open.back()->children; };
  while (!reader.AtEnd()) {
    uint8_t code = 0;
    if (!reader.PeekType(&code)) return false;
    const uint64_t at = reader.Offset();
    if (++count > limits.maxValues) {
      return reader.Fail(ErrorKind::kLimit, at, "more values than the reader's limit");
    }
    if (code == kChunkEnd) {
      if (open.empty()) return reader.Fail(ErrorKind::kUnbalancedEnd, at, "chunk end without an open chunk");
      if (!reader.ReadChunkEnd()) return false;
      open.back()->endOffset = at;
      open.pop_back();
      continue;
    }
    Value v;
    v.type = code;
    v.offset = at;
    bool ok = true;
    switch (code) {
      case kChunkStart: {
        int32_t id = 0;
        int32_t level = 0;
        ok = reader.ReadChunkStart(&id, &level);
        v.integer = id;
        v.level = level;
        break;
      }
      case kUInt8: {
        uint8_t b = 0;
        ok = reader.ReadUInt8(&b);
        v.integer = b;
        break;
      }
      case kBool: {
        bool b = false;
        ok = reader.ReadBool(&b);
        v.integer = b ? 1 : 0;
        break;
      }
      case kInt32: {
        int32_t i = 0;
        ok = reader.ReadInt32(&i);
        v.integer = i;
        break;
      }
      case kInt64: {
        int64_t i = 0;
        ok = reader.ReadInt64(&i);
        v.integer = i;
        break;
      }
      case kFloat: {
        double d = 0;
        ok = reader.ReadFloat(&d);
        v.numbers.assign(1, d);
        break;
      }
      case kTime: {
        double n = 0;
        double d = 0;
        ok = reader.ReadTime(&n, &d);
        v.numbers = {n, d};
        break;
      }
      case kVector: {
        double xyz[3] = {};
        ok = reader.ReadVector(xyz);
        v.numbers.assign(xyz, xyz + 3);
        break;
      }
      case kMatrix: {
        double m[12] = {};
        ok = reader.ReadMatrix(m);
        v.numbers.assign(m, m + 12);
        break;
      }
      case kString: ok = reader.ReadString(&v.text); break;
      case kFilePath: ok = reader.ReadFilePath(&v.text); break;
      case kMemory:
      case kLargeMemory: ok = reader.ReadMemory(&v.bytes); break;
      case kImage: ok = reader.ReadImage(&v.bytes); break;
      default:
        return reader.Fail(ErrorKind::kUnknownType, at, "unknown type code " + std::to_string(code));
    }
    if (!ok) return false;
    std::vector<Value>& into = target();
    into.push_back(std::move(v));
    if (code == kChunkStart) open.push_back(&into.back());
  }
  if (!open.empty()) {
    const Value* chunk = open.back();
    char text[160];
    std::snprintf(text, sizeof text, "the input ends inside chunk %" PRId64 " (level %d) opened at offset %" PRIu64,
                  chunk->integer, chunk->level, chunk->offset);
    return reader.Fail(ErrorKind::kUnclosedChunk, reader.Offset(), text);
  }
  return true;
}

}  // namespace

bool ParseSceneFile(const uint8_t* data, size_t size, Document* document, Error* error, uint32_t expectedIdent,
                    const Limits& limits) {
  Document local;
  Reader reader(data, size, limits);
  bool ok = false;
  try {
    ok = reader.ReadHeader(&local.header, expectedIdent) && ParseValues(reader, &local, limits);
  } catch (const std::bad_alloc&) {
    reader.Fail(ErrorKind::kLimit, reader.Offset(), "out of memory");
    ok = false;
  }
  if (error != nullptr) *error = reader.GetError();
  if (ok && document != nullptr) *document = std::move(local);
  return ok;
}

bool LoadSceneFile(const std::string& path, Document* document, Error* error, uint32_t expectedIdent,
                   const Limits& limits) {
  Error local;
  auto fail = [&](const std::string& text) {
    local.kind = ErrorKind::kIo;
    local.offset = 0;
    local.message = "offset 0: " + text;
    if (error != nullptr) *error = local;
    return false;
  };
  std::FILE* f = kirvo::internal::OpenRegularFile(path, "rb");
  if (f == nullptr) return fail("cannot open \"" + path + "\" as a regular file");
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) {
    std::fclose(f);
    return fail("cannot open \"" + path + "\" as a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > limits.maxFileBytes) {
    std::fclose(f);
    return fail("\"" + path + "\" is larger than the reader's limit");
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    return fail("out of memory");
  }
  const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (got != bytes.size()) return fail("short read of \"" + path + "\"");
  return ParseSceneFile(bytes.data(), bytes.size(), document, error, expectedIdent, limits);
}

}  // namespace scenefile
