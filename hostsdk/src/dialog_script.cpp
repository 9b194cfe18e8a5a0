// Dialog scripts: user actions on a dialog's gadgets, one per line (kirvo_host_dialog.h).
#include <sstream>

#include "kirvo_host.h"
#include "kirvo_host_dialog.h"

namespace kirvo {
namespace host {

namespace {

constexpr Float kDegree = 0.017453292519943295;

bool ParseNumber(const std::string& text, Float* out)
{
  Bool err = false;
  const Float v = String(text).ToFloat(&err);
  if (err) return false;
  *out = v;
  return true;
}

bool ParseInt(const std::string& text, Int32* out)
{
  Bool err = false;
  const Int32 v = String(text).ToInt32(&err);
  if (err) return false;
  *out = v;
  return true;
}

bool ParseSwitch(const std::string& text, bool* out)
{
  if (text == "1" || text == "on" || text == "true") *out = true;
  else if (text == "0" || text == "off" || text == "false") *out = false;
  else return false;
  return true;
}

// The value of "set" as the gadget takes it; false with a reason when the text does not fit.
bool ValueFor(const DialogGadget& g, const std::string& text, GeData* out, std::string* reason)
{
  if (g.kind == "checkbox" || g.kind == "radiobutton") {
    bool on = false;
    if (!ParseSwitch(text, &on)) {
      *reason = "expected 0 or 1";
      return false;
    }
    if (g.kind == "radiobutton" && !on) {
      *reason = "a radio button is turned off by choosing another";
      return false;
    }
    *out = GeData(Int32(on ? 1 : 0));
  } else if (g.kind == "editnumber") {
    Float v = 0.0;
    if (!ParseNumber(text, &v)) {
      *reason = "expected a number";
      return false;
    }
    if (g.format == "degree") v *= kDegree;
    if (g.value.GetType() == DA_LONG && text.find_first_of(".eE") == std::string::npos) *out = GeData(Int32(v));
    else *out = GeData(v);
  } else if (g.kind == "combobox" || g.kind == "listbox" || g.kind == "radiogroup") {
    Int32 v = 0;
    if (!ParseInt(text, &v)) {
      *reason = "expected an entry id";
      return false;
    }
    bool known = false;
    for (const DialogGadget& e : g.children)
      known = known || (e.id == v && (e.kind == "radiobutton" || !e.label.empty()));
    if (!known) {
      *reason = "gadget " + std::to_string(g.id) + " has no entry " + text + " to choose";
      return false;
    }
    *out = GeData(v);
  } else if (g.kind == "edittext" || g.kind == "text") {
    *out = GeData(String(text));
  } else {
    *reason = "gadget " + std::to_string(g.id) + " (" + g.kind + ") takes no value";
    return false;
  }
  return true;
}

// Why an action on the gadget was refused.
std::string Refusal(GeDialog& dialog, Int32 id)
{
  if (!FindDialogGadget(dialog, id, nullptr)) return "no gadget " + std::to_string(id);
  if (!IsDialogOpen(dialog)) return "the dialog is closed";
  if (!dialog.IsEnabled(id)) return "gadget " + std::to_string(id) + " is disabled";
  return "gadget " + std::to_string(id) + " refused the action";
}

bool RunLine(GeDialog& dialog, const std::string& line, std::string* reason)
{
  std::istringstream in(line);
  std::string first, action;
  in >> first;
  if (first.empty() || first[0] == '#') return true;
  if (first == "answer") {
    std::string word;
    std::getline(in >> std::ws, word);
    Answer a;
    if (!ParseAnswer(word, &a)) {
      *reason = "unknown answer '" + word + "'";
      return false;
    }
    PushAnswer(a);
    return true;
  }
  Int32 id = 0;
  if (!ParseInt(first, &id)) {
    *reason = "expected a gadget id or answer";
    return false;
  }
  in >> action;
  DialogGadget g;
  const bool found = FindDialogGadget(dialog, id, &g);
  bool done = false;
  if (action == "click") {
    done = ClickGadget(dialog, id);
  } else if (action == "set") {
    std::string text;
    if (in.peek() == ' ') in.get();
    std::getline(in, text);
    if (!found) {
      *reason = Refusal(dialog, id);
      return false;
    }
    if (g.kind != "edittext" && g.kind != "text") {
      std::istringstream word(text);
      word >> text;
    }
    GeData value;
    if (!ValueFor(g, text, &value, reason)) return false;
    done = ChangeGadget(dialog, id, value);
  } else if (action == "select") {
    std::vector<Int32> items;
    std::string word;
    while (in >> word) {
      if (word == "none") continue;
      Int32 item = 0;
      if (!ParseInt(word, &item)) {
        *reason = "expected item ids";
        return false;
      }
      items.push_back(item);
    }
    if (found && g.kind != "listview") {
      *reason = "gadget " + std::to_string(id) + " is not a list view";
      return false;
    }
    const ListViewState list = GetListViewState(dialog, id);
    for (Int32 item : items) {
      bool known = false;
      for (const auto& it : list.items) known = known || it.first == item;
      if (found && !known) {
        *reason = "list view " + std::to_string(id) + " has no item " + std::to_string(item);
        return false;
      }
    }
    if (found && items.size() > 1 && !list.multipleSelection) {
      *reason = "list view " + std::to_string(id) + " takes one item";
      return false;
    }
    done = SelectListViewItems(dialog, id, items);
  } else {
    *reason = "unknown action '" + action + "' (click, set, select)";
    return false;
  }
  // A command may answer false for its own reasons; the action itself was taken when the gadget took it.
  if (!done && (!found || !IsDialogOpen(dialog) || !dialog.IsEnabled(id))) {
    *reason = Refusal(dialog, id);
    return false;
  }
  return true;
}

}  // namespace

Bool RunDialogScript(GeDialog& dialog, const std::vector<std::string>& lines, std::string* error)
{
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string reason;
    if (!RunLine(dialog, lines[i], &reason)) {
      if (error) *error = "line " + std::to_string(i + 1) + ": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace host
}  // namespace kirvo
