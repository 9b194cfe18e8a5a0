// Cancel test and progress display of the import.
#pragma once

#include "c4d.h"

// Polls the keyboard; on Esc asks whether to cancel. True when the user confirmed the cancel.
Bool IsImportCancelled();
// Status bar percent of current against total, truncated; a total of 0 or less shows 0.
void SetProgressPercent(Int32 current, Int32 total);
