// The record of view redraws and called commands (kirvo_host_view.h).
#pragma once

#include "ge_sys.h"

namespace kirvo {
namespace host {

void RecordCalledCommand(Int32 id);

}  // namespace host
}  // namespace kirvo
