// Drives the plug-in's instance dialog as a user would, through its tree's marks and the pop-ups
// above the mark columns. Shared by kirvo-host (--instances) and the import tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "c4d_gui.h"
#include "kirvo_host_tree.h"

namespace kirvo {
namespace hostprogram {

// The instance dialog's tree (the plug-in's dialog resource 20000) and its mark columns.
constexpr Int32 kInstanceTree = 20002;
constexpr Int32 kObjectColumn = KirvoFourCC('c', 'o', 'b', 'j');
constexpr Int32 kInstanceColumn = KirvoFourCC('c', 'i', 'n', 's');
constexpr Int32 kKeepColumn = KirvoFourCC('c', 'u', 'p', 'd');

// The pop-ups above the instance dialog's mark columns and their entries.
constexpr Int32 kObjectPopup = 20003;
constexpr Int32 kInstancePopup = 20004;
constexpr Int32 kPopupMarkAll = 1;
constexpr Int32 kPopupUnmarkAll = 2;

// The marks by definition name ("i", "o", "k") of NAME=i|o|k,...; false when malformed. In a NAME,
// "\," stands for a comma and "\\" for a backslash; the last "=" of an entry ends its NAME.
bool InstanceMarks(const std::string& value, std::vector<std::pair<std::string, std::string>>* out);
// Whether the value is one that MarkInstanceRows takes, or cancel.
bool ValidInstances(const std::string& value);

// Whether a mark icon of a row is lit, as the tree last drew it (an unlit mark is dimmed).
bool MarkLit(const kirvo::host::TreeViewState& tree, Int32 row, Int32 column);
bool MarkLit(GeDialog& dialog, Int32 row, Int32 column);

// Makes the instance dialog's rows show what `instances` asks, as a user would: all (every row as
// instances), objects (every row as objects), none (no row) or NAME=i|o|k,... (the rows named, the
// others none). Whole columns are set through their pop-ups, then the marks of single rows by
// clicks. False, with the reason in *error, when the dialog refuses an action or shows no row of
// a name.
bool MarkInstanceRows(GeDialog& dialog, const std::string& instances, std::string* error);

}  // namespace hostprogram
}  // namespace kirvo
