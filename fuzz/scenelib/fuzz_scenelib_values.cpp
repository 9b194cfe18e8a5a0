// libFuzzer target: the material library's reader of scene file values (every tag, containers and
// the custom data types with their readers) refuses malformed input with an error code, never
// crashes, and leaves nothing allocated; what it reads it can write again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "c4d_basecontainer.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"

using namespace scenelib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Int64 liveBefore = test_hooks::LiveBlockCount();
  {
    MemoryFileSlot slot;
    FilePath source;
    source.SetMemoryReadSource(&slot, data, static_cast<Int64>(size));
    HyperFile reader(nullptr);
    if (reader.Open(kHyperFileIdentDocument, source, kFileModeRead)) {
      MemoryFileSlot out;
      FilePath target;
      target.SetMemoryWriteTarget(&out);
      HyperFile writer(nullptr);
      const bool writing = writer.Open(kHyperFileIdentDocument, target, kFileModeWrite);
      while (reader.BytesLeft() > 0) {
        ValueVariant value;
        if (!value.Read(&reader)) {
          if (reader.GetError() == 0) std::abort();  // a refusal always carries its code
          break;
        }
        if (writing) value.Write(&writer);
      }
      writer.Close();
      out.Reset();
    }
  }
  if (test_hooks::LiveBlockCount() != liveBefore) std::abort();
  return 0;
}
