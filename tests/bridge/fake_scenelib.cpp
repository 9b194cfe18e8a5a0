// A stand-in for the material library, built only for tests of the plug-in's binding. Each test sets
// its answers through the environment before the plug-in loads it:
//   KIRVO_FAKE_DLL_VERSION, KIRVO_FAKE_COMPILER, KIRVO_FAKE_PLATFORM  the identity answers (the right
//                                                                    ones when unset)
//   KIRVO_FAKE_RESULT   what CreateSceneMaterialFile answers (1 when unset)
//   KIRVO_FAKE_WRITE    a file whose bytes it writes to the target path (nothing written when unset)
//   KIRVO_FAKE_LOG      a file it appends one line per call to: every argument, and each record's
//                       index, valid count and name
// Built once with every export and once without each of them (FAKE_WITHOUT_<export>).
#include <cstdio>
#include <cstdlib>

#include "KIRVO_import_c4d_Records.h"

namespace {

int32_t Answer(const char* variable, int32_t fallback)
{
  const char* text = std::getenv(variable);
  return text && *text ? int32_t(std::strtol(text, nullptr, 10)) : fallback;
}

[[maybe_unused]] bool CopyFile(const char* from, const char* to)
{
  std::FILE* in = std::fopen(from, "rb");
  if (!in) return false;
  std::FILE* out = std::fopen(to, "wb");
  bool ok = out != nullptr;
  char buffer[4096];
  size_t n = 0;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
  if (out && std::fclose(out) != 0) ok = false;
  std::fclose(in);
  return ok;
}

}  // namespace

#ifndef FAKE_WITHOUT_GetDllVersion
KIRVO_SCENELIB_EXPORT int32_t GetDllVersion() { return Answer("KIRVO_FAKE_DLL_VERSION", kirvo_scenelib::kDllVersion); }
#endif
#ifndef FAKE_WITHOUT_GetCompilerVersion
KIRVO_SCENELIB_EXPORT int32_t GetCompilerVersion() { return Answer("KIRVO_FAKE_COMPILER", kirvo_scenelib::kCompilerVersion); }
#endif
#ifndef FAKE_WITHOUT_GetPlatform
KIRVO_SCENELIB_EXPORT int32_t GetPlatform() { return Answer("KIRVO_FAKE_PLATFORM", kirvo_scenelib::kPlatform); }
#endif
#ifndef FAKE_WITHOUT_CreateSceneMaterialFile
KIRVO_SCENELIB_EXPORT int32_t CreateSceneMaterialFile(const char* targetPath, const char* textureFolder,
                                                      const MaterialRecord* records, int32_t recordCount,
                                                      double lengthScale, double unitScale, int32_t unitCode)
{
  if (const char* log = std::getenv("KIRVO_FAKE_LOG")) {
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "target=%s textures=%s records=%d length=%g unit=%g code=%d", targetPath, textureFolder,
                   recordCount, lengthScale, unitScale, unitCode);
      for (int32_t i = 0; records && i < recordCount; ++i)
        std::fprintf(f, " [%d %d %.*s]", i, records[i].validCount, int(sizeof records[i].name), records[i].name);
      std::fprintf(f, "\n");
      std::fclose(f);
    }
  }
  const char* write = std::getenv("KIRVO_FAKE_WRITE");
  if (write && *write && !CopyFile(write, targetPath)) return 0;
  return Answer("KIRVO_FAKE_RESULT", 1);
}
#endif
