// Kirvo host layer: the dialogs' gadget model for the host program and the tests (not for the plug-in).
//
// A "user action" (ClickGadget, ChangeGadget, SelectListViewItems, a dialog script line) is refused
// (false, the dialog's Command is not called) when the dialog has no gadget of the id, the gadget or
// one of its groups is disabled, or the dialog was closed (Close(), or the end of its modal Open);
// otherwise it answers the dialog's Command(id, msg) result.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ge_sys.h"
#include "c4d_gedata.h"
#include "c4d_gui.h"

namespace kirvo {
namespace host {

struct DialogGadget
{
  Int32 id = 0;
  // "group", "text", "edittext", "editnumber", "checkbox", "radiogroup", "radiobutton", "combobox",
  // "listbox", "popupbutton", "entry", "button", "userarea", "listview", "separator", "customgui"
  std::string kind;
  std::string label;  // title, name or entry text (UTF-8)
  GeData value;
  bool enabled = true;
  Int32 flags = 0;
  Int32 customGui = 0;  // the custom GUI type of a "customgui" gadget
  std::string format;   // how a number is shown: "" plain, "meter", "degree" (value in radians)
  std::vector<DialogGadget> children;
};

// The dialog's top-level gadgets, in layout order.
KIRVO_API std::vector<DialogGadget> GetDialogGadgets(const GeDialog& dialog);
// The first gadget of the id (depth first); false when none.
KIRVO_API Bool FindDialogGadget(const GeDialog& dialog, Int32 id, DialogGadget* out);
// The model as text lines, two blanks of indent per level:
//   <kind> <id> ["<label>"] [= <value>] [gui <type>] [link "<address>" "<text>"] [disabled]
// Entries always show their text ("" for a separator line); a number shown in degrees or metres
// ends with " deg" or " m" (the value in degrees); a list view's items follow it, one line each:
//   item <id> "<text of each column>" ... [selected]
KIRVO_API std::vector<std::string> DumpDialog(const GeDialog& dialog);

// Runs the layout step outside Open: empties the model, then CreateLayout() and InitValues(), then
// lays out and draws the attached user areas.
KIRVO_API Bool LayoutDialog(GeDialog& dialog);
// True while the dialog takes user actions (laid out and not closed).
KIRVO_API Bool IsDialogOpen(const GeDialog& dialog);
// The user clicks the gadget: a check box toggles, a radio button is chosen (reported under its
// radio group's id), then Command(id, msg).
KIRVO_API Bool ClickGadget(GeDialog& dialog, Int32 id, const BaseContainer& msg = BaseContainer());
// The user changes the gadget's value, then Command(id, msg). A combo box, list box, pop-up button
// or radio group takes only the id of one of its entries (not a separator line) or radio buttons;
// a number is clamped into the range its last setter gave; a radio button takes only "on" (a
// choice). A pop-up button keeps no value: its Command gets BFM_ACTION_VALUE = the entry's id.
KIRVO_API Bool ChangeGadget(GeDialog& dialog, Int32 id, const GeData& value, const BaseContainer& msg = BaseContainer());

// ---- list views -----------------------------------------------------------------------------------------------
struct ListViewState
{
  bool exists = false;
  std::vector<std::pair<Int32, Int32>> columns;  // column id, LV_COLUMN_* kind
  std::vector<std::pair<Int32, BaseContainer>> items;
  std::vector<Int32> selection;  // ascending
  bool multipleSelection = true;
  Int32 dataChanged = 0;         // DataChanged() calls
};
KIRVO_API ListViewState GetListViewState(const GeDialog& dialog, Int32 id);
// The user selects exactly these items (none: an empty list); refused for an unknown item or more
// than one item while multiple selection is off. Then Command(id, msg with BFM_ACTION_VALUE =
// LV_SIMPLE_SELECTIONCHANGED and LV_SIMPLE_ITEM_ID = the first item, -1 for none).
KIRVO_API Bool SelectListViewItems(GeDialog& dialog, Int32 id, const std::vector<Int32>& items,
                                   const BaseContainer& msg = BaseContainer());

// ---- user areas and custom GUIs ----------------------------------------------------------------------------
// The drawing list of the user area attached to the gadget (format in c4d_gui.h; empty when none).
KIRVO_API std::vector<std::string> GetUserAreaDrawing(const GeDialog& dialog, Int32 id);
// Gives the attached user area the size and draws it again (Sized, DrawMsg); false when none.
KIRVO_API Bool LayoutUserArea(GeDialog& dialog, Int32 id, Int32 width, Int32 height);
// What a bitmap button's image setter received, in call order (empty when the gadget has none).
KIRVO_API std::vector<BitmapButtonCustomGui::Image> GetBitmapButtonImages(const GeDialog& dialog, Int32 id);
// Every link set on the gadget's custom GUI 1009180, in call order (each the state after the call).
KIRVO_API std::vector<BitmapButtonCustomGui::Link> GetHyperLinks(const GeDialog& dialog, Int32 id);

// ---- driving a modal Open ----------------------------------------------------------------------------------
// Called by every modal Open that took an answer, after InitValues and before the closing
// command: the test drives the dialog's gadgets there. nullptr: none (the default, also after Reset).
KIRVO_API void SetDialogDriver(std::function<void(GeDialog&)> driver);

// Dialog script: user actions as text, one per line ("#" comments and blank lines are skipped):
//   <id> click                 ClickGadget: a button, a check box (toggles), a radio button
//   <id> set <value>           ChangeGadget with the value as the gadget takes it: a check box or
//                              radio button 0/1 (also on/off), a number as shown (degrees for an
//                              angle), a choice its entry id, a text field the rest of the line
//                              after one blank (nothing: an empty text)
//   <id> select <item> ...     SelectListViewItems with those item ids ("none": no item)
//   <id> cell <row> <column> <click> [shift|ctrl] [menu <entry>]
//                              a tree view action (kirvo_host_tree.h): <click> is click, double or
//                              right; <row> a row number of the tree as last drawn (from 0) or a
//                              row's name in double quotes; <column> a column code ("cobj") or
//                              number; "menu <entry>" (right only) picks that context menu entry
//   <id> header <column> [right|double]
//                              a click on a tree view's column header (left button by default)
//   <id> fold <row>            a click on a tree row's fold mark
//   answer <word>              queues a scripted answer (kirvo_host.h ParseAnswer) for the next
//                              prompt, e.g. "answer text=Walls only" before a button that asks a name
// Runs the lines in order and stops at the first that is malformed or refused: false, with
// "line <n>: <reason>" in *error (e.g. "line 3: gadget 12110 is disabled").
KIRVO_API Bool RunDialogScript(GeDialog& dialog, const std::vector<std::string>& lines, std::string* error);

}  // namespace host
}  // namespace kirvo
