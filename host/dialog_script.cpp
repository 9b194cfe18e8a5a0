#include "dialog_script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "arguments.h"
#include "instance_driver.h"
#include "kirvo_host_dialog.h"
#include "kirvo_host_tree.h"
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
      if (c != EOF || !line.empty()) out->push_back({line, path + ":" + std::to_string(no), true});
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

namespace {

// The gadget id that a script line starts with; 0 for a line that names none (answer, a comment).
Int32 GadgetOf(const std::string& line)
{
  std::size_t i = line.find_first_not_of(" \t");
  const std::size_t start = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == start || i == std::string::npos || (i < line.size() && line[i] != ' ' && line[i] != '\t')) return 0;
  return Int32(std::strtol(line.c_str() + start, nullptr, 10));
}

// The text between the first double quote of a drawing line and the last one before `end`.
std::string Quoted(const std::string& line, std::size_t end)
{
  const std::size_t open = line.find('"');
  const std::size_t close = line.rfind('"', end);
  return open == std::string::npos || close == std::string::npos || close <= open ? std::string()
                                                                                  : line.substr(open + 1, close - open - 1);
}

// One cell as the tree drew it: its icons, lit or dimmed, and its texts.
std::string CellText(const std::vector<std::string>& drawing)
{
  std::string text;
  for (const std::string& line : drawing) {
    std::string shown;
    if (line.compare(0, 7, "bitmap ") == 0) {
      const std::size_t mode = line.rfind(" mode ");
      const bool dimmed = mode != std::string::npos && (std::atoi(line.c_str() + mode + 6) & BMP_DIMIMAGE) != 0;
      shown = dimmed ? "dimmed" : "lit";
    } else if (line.compare(0, 5, "text ") == 0) {
      shown = "\"" + Quoted(line, line.rfind(" flags ")) + "\"";
    }
    if (!shown.empty()) text += (text.empty() ? "" : " ") + shown;
  }
  return text;
}

// Any other gadget of "<id> print": its line of the dialog's model and those of its children.
bool PrintGadget(GeDialog& dialog, Int32 id, std::string* error)
{
  std::size_t indent = std::string::npos;
  for (const std::string& line : kirvo::host::DumpDialog(dialog)) {
    const std::size_t at = line.find_first_not_of(' ');
    if (indent != std::string::npos && at <= indent) break;
    std::istringstream words(line);
    std::string kind, number;
    if (indent == std::string::npos && words >> kind >> number && number == std::to_string(id)) indent = at;
    if (indent != std::string::npos) Line("host: gadget %s", line.c_str() + indent);
  }
  if (indent == std::string::npos) *error = "no gadget " + std::to_string(id);
  return indent != std::string::npos;
}

// The "<id> print" line: the rows of a tree view as the dialog shows them, in their order.
bool PrintTreeRows(GeDialog& dialog, Int32 id, std::string* error)
{
  const kirvo::host::TreeViewState tree = kirvo::host::GetTreeViewState(dialog, id);
  if (!tree.exists) return PrintGadget(dialog, id, error);
  std::string sorted;
  for (const kirvo::host::TreeViewColumn& c : tree.columns)
    if (c.sortArrow != 0)
      sorted = ", sorted by " + kirvo::host::TreeColumnName(c.id) + (c.sortArrow > 0 ? " ascending" : " descending");
  Line("host: tree %d: %zu row%s%s", id, tree.rows.size(), tree.rows.size() == 1 ? "" : "s", sorted.c_str());
  for (std::size_t r = 0; r < tree.rows.size(); ++r) {
    const kirvo::host::TreeViewRow& row = tree.rows[r];
    std::string line = "host:   row " + std::to_string(r) + " \"" + row.name + "\":";
    const char* separator = " ";
    for (const kirvo::host::TreeViewColumn& c : tree.columns) {
      const auto cell = row.cells.find(c.id);
      if (c.type == LV_TREE || cell == row.cells.end()) continue;
      line += separator + kirvo::host::TreeColumnName(c.id) + " " + CellText(cell->second);
      separator = ", ";
    }
    if (row.hasChildren) line += row.opened ? ", open" : ", folded";
    if (row.selected) line += ", selected";
    WriteLine(line.data(), line.size());
  }
  return true;
}

// Runs one script line in the dialog; false with the reason when it is malformed or refused.
bool RunAction(GeDialog& dialog, const std::string& line, std::string* error)
{
  std::istringstream words(line);
  std::string id, verb, more;
  if (words >> id >> verb && verb == "print" && !(words >> more) && GadgetOf(line) != 0)
    return PrintTreeRows(dialog, GadgetOf(line), error);
  if (kirvo::host::RunDialogScript(dialog, {line}, error)) return true;
  // The script runner's "line 1: " goes: the action's origin names the line.
  const std::size_t colon = error->find(": ");
  if (colon != std::string::npos) error->erase(0, colon + 2);
  return false;
}

void Refuse(GeDialog& dialog, DialogDriving& driving)
{
  driving.refused = true;
  if (kirvo::host::IsDialogOpen(dialog)) dialog.Command(IDC_CANCEL, BaseContainer());
}

// Runs the actions from the first not run yet; a line that waits stops there when the dialog has
// no gadget of its id (`wait`). False when an action was refused (the dialog is cancelled).
bool RunActions(GeDialog& dialog, DialogDriving& driving, const char* what, bool wait)
{
  for (; driving.next < driving.actions.size(); ++driving.next) {
    const DialogAction& a = driving.actions[driving.next];
    const Int32 id = GadgetOf(a.line);
    if (wait && a.waits && id != 0 && !kirvo::host::FindDialogGadget(dialog, id, nullptr)) return true;
    std::string error;
    if (RunAction(dialog, a.line, &error)) continue;
    ErrorLine("kirvo-host: %s: %s: %s\n", what, a.origin.c_str(), error.c_str());
    Refuse(dialog, driving);
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<DialogDriving> DriveDialogs(std::vector<DialogAction> actions, const std::string& instances,
                                            std::vector<kirvo::host::Answer> later, const char* what, Int32 marker)
{
  auto driving = std::make_shared<DialogDriving>();
  driving->actions = std::move(actions);
  kirvo::host::SetDialogDriver([driving, instances, later, what, marker](GeDialog& dialog) {
    // The instance dialog: --instances first, then the script lines that waited for it.
    if (marker != 0 && kirvo::host::GetTreeViewState(dialog, kInstanceTree).exists) {
      std::string error;
      if (!instances.empty() && instances != "cancel" && !MarkInstanceRows(dialog, instances, &error)) {
        ErrorLine("kirvo-host: instance dialog: --instances: %s\n", error.c_str());
        Refuse(dialog, *driving);
        return;
      }
      RunActions(dialog, *driving, "instance dialog", false);
      return;
    }
    if (driving->driven || (marker != 0 && !kirvo::host::FindDialogGadget(dialog, marker, nullptr))) return;
    driving->driven = true;
    if (!RunActions(dialog, *driving, what, marker != 0)) return;
    for (const kirvo::host::Answer& a : later) kirvo::host::PushAnswer(a);
  });
  return driving;
}

void ReportWaitingActions(DialogDriving& driving)
{
  if (!driving.driven || driving.refused || driving.next >= driving.actions.size()) return;
  const DialogAction& a = driving.actions[driving.next];
  ErrorLine("kirvo-host: %s: no dialog of the step has gadget %d (the instance dialog opens only for a scene that "
            "places repeated elements)\n", a.origin.c_str(), GadgetOf(a.line));
  driving.refused = true;
}

}  // namespace hostprogram
}  // namespace kirvo
