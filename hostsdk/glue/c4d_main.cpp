// The c4d_main glue that every plug-in compiles in (NOT part of libkirvohost).
// Protocol: see hostsdk/include/c4d_plugin.h. It refuses host API versions below 21000 and
// dispatches to the plug-in's OnPluginStart, OnPluginEnd and OnPluginMessage.
#include <cstdint>

#include "c4d.h"

namespace {
bool g_refused = false;
bool g_initialised = false;
}  // namespace

namespace {
Int32 Dispatch(Int32 action, void* p1, void* p2)
{
  switch (action) {
    case C4DPL_INIT_SYS: {
      const Int32* api = static_cast<const Int32*>(p1);
      if (!api || *api < KIRVO_REQUIRED_API_VERSION) {
        g_refused = true;
        g_initialised = false;
        return 0;
      }
      g_refused = false;
      g_initialised = true;
      return 1;
    }
    case C4DPL_INIT:
      if (g_refused || !g_initialised) return 0;
      return OnPluginStart() ? 1 : 0;
    case C4DPL_END:
      if (g_refused || !g_initialised) return 0;
      OnPluginEnd();
      return 1;
    case C4DPL_MESSAGE:
      if (g_refused || !g_initialised) return 0;
      return OnPluginMessage(Int32(reinterpret_cast<std::intptr_t>(p1)), p2) ? 1 : 0;
    default:
      return 0;
  }
}
}  // namespace

// No exception leaves the plug-in: memory that runs short inside a call answers it with failure.
extern "C" __attribute__((visibility("default"))) Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3)
{
  (void)p3;
  try {
    return Dispatch(action, p1, p2);
  } catch (...) {
    return 0;
  }
}
