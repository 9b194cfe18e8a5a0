// The material library's four exports, as far as they exist now.
// The three version answers are the ones the plug-in checks before it calls the library. CreateSceneMaterialFile refuses every call (0) until
// the material file service exists.
#include <cstdint>

#define KIRVO_SCENELIB_EXPORT extern "C" __attribute__((visibility("default")))

KIRVO_SCENELIB_EXPORT int32_t GetDllVersion() { return 260; }

KIRVO_SCENELIB_EXPORT int32_t GetCompilerVersion() { return 1916; }

KIRVO_SCENELIB_EXPORT int32_t GetPlatform() { return 64; }

// Arguments as the plug-in calls them: target path and texture folder (UTF-8),
// the first MaterialRecord (2072-byte records), their count, the length scale, the
// unit scale and the unit code of the target document. 1 = written, 0 = refused or failed.
KIRVO_SCENELIB_EXPORT int32_t CreateSceneMaterialFile(const char* targetPath, const char* textureFolder,
                                                      const void* records, int32_t recordCount, double lengthScale,
                                                      double unitScale, int32_t unitCode) {
  (void)targetPath;
  (void)textureFolder;
  (void)records;
  (void)recordCount;
  (void)lengthScale;
  (void)unitScale;
  (void)unitCode;
  return 0;
}
