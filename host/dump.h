// The dump step of kirvo-host: the readable tree of a scene file.
#pragma once

#include <string>

namespace kirvo {
namespace hostprogram {

// Prints the readable tree of a scene file; false (with one message) when it cannot be read.
bool DumpFile(const std::string& path);

}  // namespace hostprogram
}  // namespace kirvo
