// Kirvo host layer: the dialogs' gadget model for the host program and the tests (not for the plug-in).
//
// A "user action" (ClickGadget, ChangeGadget) is refused (false, the dialog's Command is not called)
// when the dialog has no gadget of the id or the gadget or one of its groups is disabled; otherwise
// it answers the dialog's Command(id, msg) result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ge_sys.h"
#include "c4d_gedata.h"
#include "c4d_gui.h"

namespace kirvo {
namespace host {

struct DialogGadget
{
  Int32 id = 0;
  // "group", "text", "edittext", "editnumber", "checkbox", "radiogroup", "combobox", "entry",
  // "button", "userarea", "listview", "separator", "customgui"
  std::string kind;
  std::string label;  // title, name or entry text (UTF-8)
  GeData value;
  bool enabled = true;
  Int32 flags = 0;
  Int32 customGui = 0;  // the custom GUI type of a "customgui" gadget
  std::vector<DialogGadget> children;
};

// The dialog's top-level gadgets, in layout order.
KIRVO_API std::vector<DialogGadget> GetDialogGadgets(const GeDialog& dialog);
// The first gadget of the id (depth first); false when none.
KIRVO_API Bool FindDialogGadget(const GeDialog& dialog, Int32 id, DialogGadget* out);
// The model as text lines, two blanks of indent per level:
//   <kind> <id> ["<label>"] [= <value>] [gui <type>] [disabled]
KIRVO_API std::vector<std::string> DumpDialog(const GeDialog& dialog);

// Runs the layout step outside Open: empties the model, then CreateLayout() and InitValues().
KIRVO_API Bool LayoutDialog(GeDialog& dialog);
// The user clicks the gadget: a check box toggles, then Command(id, msg).
KIRVO_API Bool ClickGadget(GeDialog& dialog, Int32 id, const BaseContainer& msg = BaseContainer());
// The user changes the gadget's value, then Command(id, msg). A combo box or radio group takes only
// the id of one of its entries (else refused).
KIRVO_API Bool ChangeGadget(GeDialog& dialog, Int32 id, const GeData& value, const BaseContainer& msg = BaseContainer());

// What a bitmap button's image setter received, in call order (empty when the gadget has none).
KIRVO_API std::vector<BitmapButtonCustomGui::Image> GetBitmapButtonImages(const GeDialog& dialog, Int32 id);

// Called by every modal Open that took an answer, after InitValues and before the closing
// command: the test drives the dialog's gadgets there. nullptr: none (the default, also after Reset).
KIRVO_API void SetDialogDriver(std::function<void(GeDialog&)> driver);

}  // namespace host
}  // namespace kirvo
