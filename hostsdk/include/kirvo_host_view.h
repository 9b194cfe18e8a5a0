// Kirvo host layer: what was asked of the views, for the host program and the tests.
#pragma once

#include <string>
#include <vector>

#include "ge_sys.h"

namespace kirvo {
namespace host {

// One call, in call order: "draw" (value: the draw flags, view: serial of the view or 0) or
// "command" (value: the id given to CallCommand).
struct ViewRecord
{
  std::string kind;
  Int32 value = 0;
  Int64 view = 0;
};
KIRVO_API std::vector<ViewRecord> GetViewLog();
KIRVO_API void ClearViewLog();

}  // namespace host
}  // namespace kirvo
