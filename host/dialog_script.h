// Dialog scripts of kirvo-host: the user actions of a step (--mode, --set, --dialog FILE) and the
// driver that runs them, and --instances, in the dialogs that the step opens.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kirvo_host.h"

namespace kirvo {
namespace hostprogram {

struct Step;

// One user action of a step, with where it came from for the error message.
struct DialogAction
{
  std::string line;
  std::string origin;
  // A script file's line goes to the dialog of the step that has its gadget: it waits, with the
  // lines after it, for the next dialog when the driven one has none of that id.
  bool waits = false;
};

// The lines of a dialog script file (none for an empty name); false (with a message) when it
// cannot be read.
bool ReadDialogScript(const std::string& path, std::vector<DialogAction>* out);

// The step's options as actions on the options dialog: the run mode, the settings, the script.
// False (with a message) when the script file cannot be read.
bool DialogActions(const Step& s, std::vector<DialogAction>* out);

// What the driving of a step's dialogs did so far.
struct DialogDriving
{
  std::vector<DialogAction> actions;
  std::size_t next = 0;  // the first action not run yet
  bool driven = false;   // the first dialog took its actions
  bool refused = false;  // a dialog refused an action (and was cancelled)
};

// Drives the dialogs of the step: the first modal dialog that has the marker gadget (the options
// dialog has its run-mode group 11303; 0: any dialog) with the actions, and the instance dialog with
// --instances and then the script lines that waited for it (not for marker 0). A refused action is
// reported, cancels the dialog, as Esc would, and sets `refused`. The `later` answers (for the
// dialogs that open after the driven one) are queued once its actions ran, behind the answers that
// the actions queued for its own prompts.
std::shared_ptr<DialogDriving> DriveDialogs(std::vector<DialogAction> actions, const std::string& instances,
                                            std::vector<kirvo::host::Answer> later = {},
                                            const char* what = "options dialog", Int32 marker = 11303);

// Once the step's dialogs closed: reports a script line that waited for a dialog that never showed
// its gadget, which fails the step (sets `refused`).
void ReportWaitingActions(DialogDriving& driving);

}  // namespace hostprogram
}  // namespace kirvo
