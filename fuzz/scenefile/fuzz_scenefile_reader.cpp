// libFuzzer target: the host's reader of the chunked scene file must refuse malformed input with
// an error, never crash, and never read or allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "c4d_scenefile.h"

namespace {
// Decodes every container and parameter id chunk of the tree, and tries the top level as values.
void DecodeAll(scenefile::ValueSpan values) {
  for (const scenefile::Value& v : values) {
    if (v.type != scenefile::kChunkStart) continue;
    scenefile::Error error;
    if (v.integer == 132) {
      scenefile::SceneContainer container;
      if (!scenefile::DecodeContainer(v, &container, &error) && error.message.empty()) std::abort();
    } else if (v.integer == 1) {
      std::vector<scenefile::ParameterIdLevel> levels;
      if (!scenefile::DecodeParameterId(v, &levels, &error) && error.message.empty()) std::abort();
    }
    DecodeAll(v.children());
  }
  scenefile::Error error;
  scenefile::ValueCursor cursor(values, 0, &error);
  while (!cursor.AtEnd()) {
    scenefile::SceneValue value;
    if (!cursor.TakeValue(&value)) break;
  }
}

size_t CountValues(scenefile::ValueSpan values) {
  size_t n = values.size();
  for (const scenefile::Value& v : values) n += CountValues(v.children());
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The whole-file parse; every failure carries a message.
  scenefile::Document document;
  scenefile::Error error;
  const bool ok = scenefile::ParseSceneFile(data, size, &document, &error, 0);
  if (!ok && error.message.empty()) std::abort();
  if (ok && CountValues(document.values) > size) std::abort();  // every value takes at least one byte
  // The tree costs at most 16 bytes for each byte of the file (a 2-byte value takes 32), and the
  // file's bytes themselves.
  if (ok && document.MemoryBytes() > 17 * size) std::abort();
  if (ok) DecodeAll(document.values);
  // The document's structure and the readable tree; every refusal carries a message.
  if (ok) {
    scenefile::SceneDocumentTree tree;
    scenefile::Error treeError;
    const bool decoded = scenefile::DecodeSceneDocument(document, &tree, &treeError);
    if (!decoded && treeError.message.empty()) std::abort();
    if (scenefile::DumpSceneFile(document, decoded ? &tree : nullptr).empty()) std::abort();
  }

  // The cursor: typed reads in a fixed pattern and skips, after the header.
  scenefile::Reader reader(data, size);
  if (reader.ReadHeader(nullptr, 0)) {
    while (!reader.AtEnd() && !reader.Failed()) {
      uint8_t code = 0;
      if (!reader.PeekType(&code)) break;
      switch (code) {
        case scenefile::kChunkStart: {
          int32_t id = 0;
          int32_t level = 0;
          if (reader.ReadChunkStart(&id, &level) && (id & 1) != 0) reader.SkipToChunkEnd();
          break;
        }
        case scenefile::kChunkEnd: reader.ReadChunkEnd(); break;
        case scenefile::kString: {
          std::u16string text;
          reader.ReadString(&text);
          break;
        }
        case scenefile::kMemory:
        case scenefile::kLargeMemory: {
          std::vector<uint8_t> bytes;
          reader.ReadMemory(&bytes);
          break;
        }
        default: reader.SkipValue(); break;
      }
    }
    if (reader.Failed() && reader.GetError().message.empty()) std::abort();
  }
  return 0;
}
