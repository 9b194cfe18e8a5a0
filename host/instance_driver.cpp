#include "instance_driver.h"

#include <algorithm>
#include <cstdlib>

#include "kirvo_host_dialog.h"

namespace kirvo {
namespace hostprogram {

bool InstanceMarks(const std::string& value, std::vector<std::pair<std::string, std::string>>* out)
{
  std::string item;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    // "\," is a comma of a name and "\\" a backslash; any other backslash stands for itself.
    if (i + 1 < value.size() && value[i] == '\\' && (value[i + 1] == ',' || value[i + 1] == '\\')) {
      item += value[++i];
      continue;
    }
    if (i < value.size() && value[i] != ',') {
      item += value[i];
      continue;
    }
    const std::size_t eq = item.rfind('=');
    if (eq == std::string::npos || eq == 0) return false;
    const std::string mark = item.substr(eq + 1);
    if (mark != "i" && mark != "o" && mark != "k") return false;
    if (out) out->emplace_back(item.substr(0, eq), mark);
    item.clear();
  }
  return true;
}

bool ValidInstances(const std::string& value)
{
  return value == "all" || value == "objects" || value == "none" || value == "cancel" || InstanceMarks(value, nullptr);
}

bool MarkLit(const kirvo::host::TreeViewState& tree, Int32 row, Int32 column)
{
  if (row < 0 || std::size_t(row) >= tree.rows.size()) return false;
  const auto cell = tree.rows[std::size_t(row)].cells.find(column);
  if (cell == tree.rows[std::size_t(row)].cells.end()) return false;
  for (const std::string& line : cell->second) {
    const std::size_t at = line.rfind(" mode ");
    if (line.compare(0, 7, "bitmap ") == 0 && at != std::string::npos)
      return (std::atoi(line.c_str() + at + 6) & BMP_DIMIMAGE) == 0;
  }
  return false;
}

bool MarkLit(GeDialog& dialog, Int32 row, Int32 column)
{
  return MarkLit(kirvo::host::GetTreeViewState(dialog, kInstanceTree), row, column);
}

// A click repaints the whole tree, so that only the rows the pop-ups leave wrong are clicked: a kept
// mark after marking every row as instances, and the rows named.
bool MarkInstanceRows(GeDialog& dialog, const std::string& instances, std::string* error)
{
  std::vector<std::pair<std::string, std::string>> marks;
  if (instances != "all" && instances != "objects" && instances != "none") InstanceMarks(instances, &marks);
  // A misspelt name would otherwise leave its row unmarked without a word.
  for (const auto& m : marks) {
    if (kirvo::host::FindTreeRow(dialog, kInstanceTree, m.first) < 0) {
      *error = "the tree shows no row \"" + m.first + "\"";
      return false;
    }
  }
  auto popup = [&](Int32 gadget, Int32 entry) {
    if (kirvo::host::ChangeGadget(dialog, gadget, GeData(entry))) return true;
    *error = "the pop-up " + std::to_string(gadget) + " refused entry " + std::to_string(entry);
    return false;
  };
  if (instances == "all") {
    if (!popup(kInstancePopup, kPopupMarkAll)) return false;
  } else if (instances == "objects") {
    if (!popup(kObjectPopup, kPopupMarkAll)) return false;
  } else if (!popup(kObjectPopup, kPopupUnmarkAll) || !popup(kInstancePopup, kPopupUnmarkAll)) {
    return false;
  }
  std::vector<std::pair<std::string, std::string>> work;
  if (instances == "all") {
    const kirvo::host::TreeViewState tree = kirvo::host::GetTreeViewState(dialog, kInstanceTree);
    for (std::size_t r = 0; r < tree.rows.size(); ++r)
      if (MarkLit(tree, Int32(r), kKeepColumn)) work.push_back({tree.rows[r].name, "i"});
  } else {
    work = marks;
  }
  for (const auto& w : work) {
    const std::string& name = w.first;
    const std::string& want = w.second;
    // A click may sort the rows again: each row is found by its name.
    auto row = [&] { return kirvo::host::FindTreeRow(dialog, kInstanceTree, name); };
    auto click = [&](Int32 column) {
      if (kirvo::host::ClickTreeCell(dialog, kInstanceTree, row(), column)) return true;
      // The name up to a NUL byte, as the host's messages show every name.
      *error = "the tree refused a click on row \"" + std::string(name.c_str()) + "\"";
      return false;
    };
    if (want == "o" && !MarkLit(dialog, row(), kObjectColumn) && !click(kObjectColumn)) return false;
    if (want == "i" || want == "k") {
      if (!MarkLit(dialog, row(), kInstanceColumn) && !click(kInstanceColumn)) return false;
      if (MarkLit(dialog, row(), kKeepColumn) != (want == "k") && !click(kKeepColumn)) return false;
    }
  }
  return true;
}

}  // namespace hostprogram
}  // namespace kirvo
