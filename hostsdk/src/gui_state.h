// Internal: dialog state of the host (not installed).
#pragma once

namespace kirvo {
namespace internal {
// Drops the tests' dialog driver (part of the host reset).
void ResetDialogs();
}  // namespace internal
}  // namespace kirvo
