// Documents and nodes (milestone 2 fills this in).
#include "host_state.h"

namespace kirvo {
namespace internal {
BaseList2D* FindNodeBySerial(Int64) { return nullptr; }
Int64 SerialOfNode(const BaseList2D*) { return 0; }
void ResetDocuments() {}
BaseDocument* ActiveDocumentForCommands() { return nullptr; }
}  // namespace internal
}  // namespace kirvo
