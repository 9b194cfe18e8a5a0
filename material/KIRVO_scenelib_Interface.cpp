// The material library's four exports, declared with the records in the header the plug-in shares.
// CreateSceneMaterialFile refuses every call (0) until the material file service exists.
#include "KIRVO_import_c4d_Records.h"

KIRVO_SCENELIB_EXPORT int32_t GetDllVersion() { return kirvo_scenelib::kDllVersion; }

KIRVO_SCENELIB_EXPORT int32_t GetCompilerVersion() { return kirvo_scenelib::kCompilerVersion; }

KIRVO_SCENELIB_EXPORT int32_t GetPlatform() { return kirvo_scenelib::kPlatform; }

KIRVO_SCENELIB_EXPORT int32_t CreateSceneMaterialFile(const char* targetPath, const char* textureFolder,
                                                      const MaterialRecord* records, int32_t recordCount,
                                                      double lengthScale, double unitScale, int32_t unitCode) {
  (void)targetPath;
  (void)textureFolder;
  (void)records;
  (void)recordCount;
  (void)lengthScale;
  (void)unitScale;
  (void)unitCode;
  return 0;
}
