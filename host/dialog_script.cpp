#include "dialog_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "arguments.h"
#include "instance_driver.h"
#include "kirvo_host_dialog.h"
#include "output.h"
#include "regular_file.h"

namespace kirvo {
namespace hostprogram {

bool ReadDialogScript(const std::string& path, std::vector<DialogAction>* out)
{
  if (path.empty()) return true;
  // A regular file only: a FIFO would wait for a writer for ever, a device such as /dev/zero never
  // ends, and a folder would read as a script without actions.
  std::FILE* f = kirvo::internal::OpenRegularFile(path, "rb");
  if (!f) {
    const int why = errno;
    ErrorLine("kirvo-host: --dialog: cannot read %s: %s\n", path.c_str(),
              why == EINVAL ? "not a regular file" : std::strerror(why));
    return false;
  }
  std::string line;
  int no = 0;
  for (int c = std::fgetc(f);; c = std::fgetc(f)) {
    if (c == EOF || c == '\n') {
      ++no;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (c != EOF || !line.empty()) out->push_back({line, path + ":" + std::to_string(no)});
      line.clear();
      if (c == EOF) break;
    } else {
      line += char(c);
    }
  }
  std::fclose(f);
  return true;
}

bool DialogActions(const Step& s, std::vector<DialogAction>* out)
{
  if (s.mode != "proposed") {
    const char* gadget = s.mode == "new" ? "11304" : s.mode == "update" ? "11306" : "11305";
    out->push_back({std::string(gadget) + " click", "--mode " + s.mode});
  }
  for (const auto& kv : s.settings)
    out->push_back({std::to_string(kv.first) + " set " + kv.second, "--set " + std::to_string(kv.first) + "=" + kv.second});
  return ReadDialogScript(s.dialogScript, out);
}

void DriveDialogs(std::vector<DialogAction> actions, const std::string& instances, std::shared_ptr<bool> refused,
                  std::vector<kirvo::host::Answer> later, const char* what, Int32 marker)
{
  auto done = std::make_shared<bool>(false);
  kirvo::host::SetDialogDriver([actions, done, instances, refused, later, what, marker](GeDialog& dialog) {
    if (!instances.empty() && kirvo::host::GetTreeViewState(dialog, kInstanceTree).exists) {
      std::string error;
      if (instances == "cancel" || MarkInstanceRows(dialog, instances, &error)) return;
      ErrorLine("kirvo-host: instance dialog: --instances: %s\n", error.c_str());
      *refused = true;
      if (kirvo::host::IsDialogOpen(dialog)) dialog.Command(IDC_CANCEL, BaseContainer());
      return;
    }
    if (*done || (marker != 0 && !kirvo::host::FindDialogGadget(dialog, marker, nullptr))) return;
    *done = true;
    for (const DialogAction& a : actions) {
      std::string error;
      if (kirvo::host::RunDialogScript(dialog, {a.line}, &error)) continue;
      const std::size_t colon = error.find(": ");
      ErrorLine("kirvo-host: %s: %s: %s\n", what, a.origin.c_str(),
                colon == std::string::npos ? error.c_str() : error.c_str() + colon + 2);
      *refused = true;
      if (kirvo::host::IsDialogOpen(dialog)) dialog.Command(IDC_CANCEL, BaseContainer());
      return;
    }
    for (const kirvo::host::Answer& a : later) kirvo::host::PushAnswer(a);
  });
}

}  // namespace hostprogram
}  // namespace kirvo
