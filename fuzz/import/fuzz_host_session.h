// What the fuzz targets that run the plug-in inside the host share: the host started for each
// input, the input written as a scene file in a folder of its own, and a trap on checker faults.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "c4d.h"
#include "kirvo_host.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Parameters.h"

namespace fuzzhost {

// The material library is loaded and unloaded by each import that writes a material file. Its
// coverage counters belong to libFuzzer for the whole run, so the library is held here once and
// never unmapped; the import's own load and unload still run as they would.
inline void HoldMaterialLibrary(const char* target)
{
  static const bool held = [target] {
    const std::string path = std::string(KIRVO_FUZZ_PLUGIN_DIR) + "/scenelib/KIRVO_scenelib_v21.so";
    if (!::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
      std::fprintf(stderr, "%s: the material library did not load: %s\n", target, ::dlerror());
      std::abort();
    }
    return true;
  }();
  (void)held;
}

// A fresh host with the plug-in started, its home in `home`.
inline void Start(const std::string& home, const char* target)
{
  HoldMaterialLibrary(target);
  kirvo::host::Reset();
  kirvo::host::SetHomeFolder(home);
  kirvo::host::SetPluginPath(KIRVO_FUZZ_PLUGIN_DIR);
  if (!kirvo::host::LoadResourceFolder(std::string(KIRVO_FUZZ_PLUGIN_DIR) + "/res") || !OnPluginStart() ||
      !OnPluginMessage(MSG_KIRVO_INIT_RESOURCES, nullptr)) {
    std::fprintf(stderr, "%s: the plug-in did not start\n", target);
    std::abort();
  }
}

// Writes the bytes as Scene.KIRVO into a new folder (the texture files land beside it); the folder.
inline std::string WriteScene(const uint8_t* data, size_t size, const char* folderPattern)
{
  std::string made = folderPattern;
  if (!mkdtemp(&made[0])) std::abort();
  const std::string path = made + "/Scene.KIRVO";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return made;
}

// The settings both targets take from the low five bits of their first settings byte.
inline void SetCommonSettings(BaseContainer& preset, uint8_t a)
{
  preset.SetInt32(SETTING_INSTANCES, a & 1);
  preset.SetInt32(SETTING_ELEMENT_LEVEL, (a >> 1) & 1);
  preset.SetInt32(SETTING_OPTIMIZE, (a >> 2) & 1);
  preset.SetInt32(SETTING_SORT, (a >> 3) & 1);
  preset.SetInt32(SETTING_CENTRE_OFFSET, (a >> 4) & 1);
}

// Traps when the whole-tree checker found faults in an accepted run.
inline void TrapOnFaults(const std::vector<std::string>& faults, const char* target, const char* what)
{
  if (faults.empty()) return;
  std::fprintf(stderr, "%s: %s accepted, %zu checker fault(s):\n", target, what, faults.size());
  for (const std::string& f : faults) std::fprintf(stderr, "  %s\n", f.c_str());
  __builtin_trap();
}

}  // namespace fuzzhost
