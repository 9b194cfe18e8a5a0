// Kirvo host layer: the tree views of dialogs for the host program and the tests (not for the
// plug-in). What a tree shows and what an action calls: c4d_treeview.h.
//
// A tree action is refused (false, no callback is called) when the dialog has no tree view gadget
// of the id, the gadget or one of its groups is disabled, the dialog is closed, the tree has no
// functions, the row is not one of the last paint or the column is not in the layout. Otherwise it
// answers true, whatever the callbacks answered.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ge_sys.h"
#include "c4d_gui.h"
#include "c4d_treeview.h"

namespace kirvo {
namespace host {

struct TreeViewColumn
{
  Int32 id = 0;
  Int32 type = 0;        // LV_TREE, LV_USER
  Int32 fixedWidth = 0;  // SetColumnWidth
  Int32 x = 0, width = 0;
  Int32 sortArrow = 0;   // GetHeaderSortArrow at the last paint
  std::vector<std::string> header;  // the drawing lines of the header cell (the arrow included)
};

struct TreeViewRow
{
  void* item = nullptr;
  Int32 depth = 0;
  std::string name;  // GetName (UTF-8)
  Int id = 0;        // GetId
  bool selected = false, opened = false, hasChildren = false;
  Int32 y = 0, height = 0;
  // Per column id, the drawing lines of the cell (for a row: after the row's background).
  std::map<Int32, std::vector<std::string>> cells;
};

struct TreeViewState
{
  bool exists = false;    // the gadget is a tree view
  bool hasRoot = false;   // SetRoot was given functions
  void* root = nullptr;
  Int32 refreshes = 0;    // Refresh() calls of the plug-in
  Int32 paints = 0;       // paints (Refresh and the host's own after actions)
  std::vector<TreeViewColumn> columns;  // layout order
  std::vector<TreeViewRow> rows;        // of the last paint
  std::vector<std::string> drawing;     // the whole picture of the last paint
};

KIRVO_API TreeViewState GetTreeViewState(const GeDialog& dialog, Int32 id);
// The row of the last paint whose name is `name`; -1 when none.
KIRVO_API Int32 FindTreeRow(const GeDialog& dialog, Int32 id, const std::string& name);

KIRVO_API Bool ClickTreeCell(GeDialog& dialog, Int32 id, Int32 row, Int32 column, Int32 qualifier = QUALIFIER_NONE);
KIRVO_API Bool DoubleClickTreeCell(GeDialog& dialog, Int32 id, Int32 row, Int32 column);
// A right click. `menu` receives the entries the context menu showed (id, text; empty when none was
// shown); a non-zero `choose` then picks that entry (refused when the menu did not show it).
KIRVO_API Bool RightClickTreeCell(GeDialog& dialog, Int32 id, Int32 row, Int32 column,
                                  std::vector<std::pair<Int32, std::string>>* menu = nullptr, Int32 choose = 0);
// A header click; channel 1 is the left mouse button, 2 the right one.
KIRVO_API Bool ClickTreeHeader(GeDialog& dialog, Int32 id, Int32 column, Int32 channel = 1, Bool doubleClick = false);
// A click on the fold mark of a row with children (refused for a row without).
KIRVO_API Bool FoldTreeRow(GeDialog& dialog, Int32 id, Int32 row);

// A column code as text: four printable characters ("cobj") for a four-character code, else the
// decimal number.
KIRVO_API std::string TreeColumnName(Int32 column);
// The inverse: four characters or a decimal number; false when it is neither.
KIRVO_API Bool ParseTreeColumn(const std::string& text, Int32* column);

}  // namespace host
}  // namespace kirvo
