// Feeds arbitrary bytes through the reader as a ".KIRVO" file: identify, open
// check and read, with the default settings.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "c4d_basefile.h"
#include "kirvo_host.h"
#include "mirc4d_Util.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/kirvo-fuzz-reader-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  g_path = std::string(folder) + "/input.KIRVO";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(g_path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  kirvo::host::Reset();
  Parameters parameters;
  parameters.sceneFileName = Filename(g_path.c_str());
  BaseFile* file = BaseFile::Alloc();
  if (OpenFileForRead(file, parameters.sceneFileName)) {
    Loader loader(&parameters, file);
    // The controller stops at a failed identify; the reader is driven past it here.
    (void)Loader::Identify(parameters.sceneFileName, data, static_cast<Int>(size));
    {
      if (loader.OpenCheck() == 0 && loader.Read() == 0) {
        // Every index the builders follow must lie inside its array.
        for (Int32 i = 0; i < loader.scene.polygonCount; ++i) {
          const ScenePolygon& p = loader.scene.polygons[i];
          if (p.cornerCount < 3 || p.cornerCount > 4 || p.shaderIndex < 0 ||
              p.shaderIndex >= loader.scene.header.counts[SECTION_SHADER] || p.elementIndex < 0 ||
              p.elementIndex >= loader.scene.header.counts[SECTION_ELEMENT])
            std::abort();
          for (Int32 c = 0; c < p.cornerCount; ++c)
            if (p.pointIndex[c] < 0 || p.pointIndex[c] >= loader.scene.header.counts[SECTION_POINT]) std::abort();
        }
      }
    }
  }
  BaseFile::Free(file);
  return 0;
}
