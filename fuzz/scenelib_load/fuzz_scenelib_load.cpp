// libFuzzer target: the library's load of a scene document must refuse a damaged file with one of
// its codes, leave nothing allocated behind, and save whatever it loads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "c4d_basedocument.h"
#include "c4d_hyperfile.h"

namespace {
// What the library keeps for the whole run (its code tables, registries) is made by a first load.
void WarmUp() {
  static bool done = false;
  if (done) return;
  done = true;
  scenelib::BaseDocument* document = scenelib::BaseDocument::Allocate();
  scenelib::BaseDocument::Destroy(document);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scenelib;
  WarmUp();
  const Int64 blocks = test_hooks::LiveBlockCount();
  {
    MemoryFileSlot slot;
    FilePath source(Utf16String("input.c4d", kEncodingCodeTable));
    source.SetMemoryReadSource(&slot, data, static_cast<Int64>(size));
    Int32 error = 0;
    BaseDocument* document = LoadDocumentFile(source, kLoadObjects | kLoadMaterials, &error);
    if (document == nullptr) {
      if (error != -3 && error != -7 && error != -100 && error != -104) std::abort();
    } else {
      MemoryFileSlot out;
      FilePath target;
      target.SetMemoryWriteTarget(&out);
      HyperFile file(document);
      if (file.Open(kHyperFileIdentDocument, target, kFileModeWrite)) document->WriteChunks(&file);
      file.Close();
      out.Reset();
      BaseDocument::Destroy(document);
    }
  }
  if (test_hooks::LiveBlockCount() != blocks) std::abort();  // nothing half-built stays behind
  return 0;
}
