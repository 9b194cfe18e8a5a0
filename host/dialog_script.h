// Dialog scripts of kirvo-host: the user actions of a step (--mode, --set, --dialog FILE) and the
// driver that runs them, and --instances, in the dialogs that the step opens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kirvo_host.h"

namespace kirvo {
namespace hostprogram {

struct Step;

// One action for the options dialog, with where it came from for the error message.
struct DialogAction
{
  std::string line;
  std::string origin;
};

// The lines of a dialog script file (none for an empty name); false (with a message) when it
// cannot be read.
bool ReadDialogScript(const std::string& path, std::vector<DialogAction>* out);

// The step's options as actions on the options dialog: the run mode, the settings, the script.
// False (with a message) when the script file cannot be read.
bool DialogActions(const Step& s, std::vector<DialogAction>* out);

// Drives the dialogs of the step: the first modal dialog that has the marker gadget (the options
// dialog has its run-mode group 11303; 0: any dialog) with the actions, and the instance dialog with
// --instances. A refused action is reported, cancels the dialog, as Esc would, and sets *refused.
// The `later` answers (for the dialogs that open after the driven one) are queued once its actions
// ran, behind the answers that the actions queued for its own prompts.
void DriveDialogs(std::vector<DialogAction> actions, const std::string& instances, std::shared_ptr<bool> refused,
                  std::vector<kirvo::host::Answer> later = {}, const char* what = "options dialog", Int32 marker = 11303);

}  // namespace hostprogram
}  // namespace kirvo
