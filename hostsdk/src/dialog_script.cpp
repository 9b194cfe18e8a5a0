// Dialog scripts: user actions on a dialog's gadgets, one per line (kirvo_host_dialog.h).
#include <cmath>
#include <sstream>

#include "kirvo_host.h"
#include "kirvo_host_dialog.h"
#include "kirvo_host_tree.h"

namespace kirvo {
namespace host {

namespace {

// One degree in radians. An editnumber whose format is "degree" takes its script value in degrees
// and stores radians, so "90" becomes about 1.5708.
constexpr Float kDegree = 0.017453292519943295;

// Writes *out only when String::ToFloat reports no error, so on failure the caller's value is left
// as it was.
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

// Only these six exact, case-sensitive spellings are accepted. "On", "yes" or "2" make the caller
// report its own reason.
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
  // Checkboxes and radio buttons both take a switch word and are stored as Int32 1 or 0.
  if (g.kind == "checkbox" || g.kind == "radiobutton") {
    bool on = false;
    if (!ParseSwitch(text, &on)) {
      *reason = "expected 0 or 1";
      return false;
    }
    // Setting a radio button to 0 is refused rather than sent. Only "1" can reach ChangeGadget for
    // a radio button.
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
    // The value stays an Int32 only if the gadget already holds a DA_LONG and the text has no '.',
    // 'e' or 'E'. Otherwise "2.5" or "1e3" goes as a Float. For example, "3000000000" parses to
    // 3e9, which is at least 2147483647, so 2147483647 is sent.
    if (g.value.GetType() == DA_LONG && text.find_first_of(".eE") == std::string::npos) {
      // A whole number field: a number beyond the Int32 range stands at its end (the gadget's own
      // range applies after), and a value that is no number is none.
      if (std::isnan(v)) {
        *reason = "expected a number";
        return false;
      }
      *out = GeData(v >= 2147483647.0 ? Int32(2147483647) : v <= -2147483648.0 ? Int32(-2147483647 - 1) : Int32(v));
    } else {
      *out = GeData(v);
    }
  } else if (g.kind == "combobox" || g.kind == "listbox" || g.kind == "radiogroup" || g.kind == "popupbutton") {
    // Choice gadgets take an entry id. It must match a child that is a radio button or has a
    // non-empty label. With children 1 "Low" and 2 "", "2" is refused.
    Int32 v = 0;
    if (!ParseInt(text, &v)) {
      *reason = "expected an entry id";
      return false;
    }
    bool known = false;
    // The loop runs over every child without stopping, and once known is true it stays true.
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
  // Checks run in this order: a missing gadget first, then a closed dialog, then a disabled one,
  // and a generic refusal last. A disabled gadget in a closed dialog is therefore reported as
  // closed.
  if (!FindDialogGadget(dialog, id, nullptr)) return "no gadget " + std::to_string(id);
  if (!IsDialogOpen(dialog)) return "the dialog is closed";
  if (!dialog.IsEnabled(id)) return "gadget " + std::to_string(id) + " is disabled";
  return "gadget " + std::to_string(id) + " refused the action";
}

// A tree row: a number, or a name in double quotes (the rest of the word up to the closing quote).
bool ReadTreeRow(GeDialog& dialog, Int32 id, std::istringstream& in, Int32* row, std::string* reason)
{
  in >> std::ws;
  // getline reads across spaces up to the next quote. In '"Cube 1" 0' the row is named Cube 1, and
  // the 0 stays in the stream for the column.
  if (in.peek() == '"') {
    in.get();
    std::string name;
    if (!std::getline(in, name, '"')) {
      *reason = "a row name without its closing quote";
      return false;
    }
    *row = FindTreeRow(dialog, id, name);
    // A negative result from FindTreeRow means no shown row carries that name.
    if (*row < 0) {
      *reason = "tree " + std::to_string(id) + " shows no row \"" + name + "\"";
      return false;
    }
    return true;
  }
  // Any Int32 is accepted as a row number here, and the tree call decides whether the row exists.
  std::string word;
  in >> word;
  if (!ParseInt(word, row)) {
    *reason = "expected a row number or a quoted row name";
    return false;
  }
  return true;
}

// The column is the next whitespace-separated word. At the end of the line that word is empty, and
// it still goes to ParseTreeColumn to judge.
bool ReadTreeColumn(std::istringstream& in, Int32* column, std::string* reason)
{
  std::string word;
  in >> word;
  if (ParseTreeColumn(word, column)) return true;
  *reason = "expected a column code or number";
  return false;
}

// Tree view actions: cell, header, fold.
bool RunTreeAction(GeDialog& dialog, Int32 id, const std::string& action, std::istringstream& in, std::string* reason)
{
  // The tree state is asked first so that a gadget that exists but is no tree view gets its own
  // reason.
  if (!GetTreeViewState(dialog, id).exists) {
    *reason = FindDialogGadget(dialog, id, nullptr) ? "gadget " + std::to_string(id) + " is not a tree view"
                                                    : "no gadget " + std::to_string(id);
    return false;
  }
  Int32 row = 0, column = 0;
  bool done = false;
  // The syntax is: cell <row> <column> click|double|right [shift] [ctrl] [menu <entry>]. An
  // example is 'cell 2 0 right menu 5'.
  if (action == "cell") {
    std::string click, word;
    if (!ReadTreeRow(dialog, id, in, &row, reason) || !ReadTreeColumn(in, &column, reason)) return false;
    in >> click;
    Int32 qualifier = QUALIFIER_NONE, entry = 0;
    // After "menu" the next word is read into word itself. For "menu 0" or "menu x" the else
    // branch reports that word, giving "unexpected '0'".
    while (in >> word) {
      if (word == "shift") qualifier |= QUALIFIER_SHIFT;
      else if (word == "ctrl") qualifier |= QUALIFIER_CTRL;
      else if (word == "menu" && (in >> word) && ParseInt(word, &entry) && entry != 0) continue;
      else {
        *reason = "unexpected '" + word + "' (shift, ctrl, menu <entry>)";
        return false;
      }
    }
    // Only a left click passes the qualifiers, and only a right click passes the menu entry.
    if (click == "click") done = ClickTreeCell(dialog, id, row, column, qualifier);
    else if (click == "double") done = DoubleClickTreeCell(dialog, id, row, column);
    else if (click == "right") done = RightClickTreeCell(dialog, id, row, column, nullptr, entry);
    else {
      *reason = "expected click, double or right";
      return false;
    }
    if (entry != 0 && click != "right") {
      *reason = "a menu entry follows a right click only";
      return false;
    }
  } else if (action == "header") {
    std::string word;
    if (!ReadTreeColumn(in, &column, reason)) return false;
    in >> word;
    if (!word.empty() && word != "right" && word != "double") {
      *reason = "expected right or double";
      return false;
    }
    // With no word this is a single click with button 1. "right" uses button 2, and "double" uses
    // button 1 with the double flag set.
    done = ClickTreeHeader(dialog, id, column, word == "right" ? 2 : 1, word == "double");
  } else {
    // Any action reaching this branch is "fold", because RunLine only routes cell, header and fold
    // here.
    if (!ReadTreeRow(dialog, id, in, &row, reason)) return false;
    done = FoldTreeRow(dialog, id, row);
  }
  if (done) return true;
  // A closed dialog or a disabled gadget gets the specific reason from Refusal. Any other false
  // from the tree call gets the generic tree refusal.
  if (!IsDialogOpen(dialog) || !dialog.IsEnabled(id)) *reason = Refusal(dialog, id);
  else *reason = "tree " + std::to_string(id) + " refused the action";
  return false;
}

bool RunLine(GeDialog& dialog, const std::string& line, std::string* reason)
{
  std::istringstream in(line);
  std::string first, action;
  in >> first;
  // Blank lines and lines whose first word starts with '#' succeed without acting.
  if (first.empty() || first[0] == '#') return true;
  if (first == "answer") {
    std::string word;
    // The answer is the whole rest of the line after leading whitespace, so it may contain spaces.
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
  // The gadget is looked up before the action is read. Its kind drives "set" and "select", while
  // the tree actions do their own lookup.
  const bool found = FindDialogGadget(dialog, id, &g);
  bool done = false;
  if (action == "cell" || action == "header" || action == "fold") return RunTreeAction(dialog, id, action, in, reason);
  if (action == "click") {
    done = ClickGadget(dialog, id);
  } else if (action == "set") {
    std::string text;
    // Exactly one separating space is dropped. For edittext and text, "7 set  a b" sets " a b",
    // keeping the second space and the inner space.
    if (in.peek() == ' ') in.get();
    std::getline(in, text);
    if (!found) {
      *reason = Refusal(dialog, id);
      return false;
    }
    // Every other kind takes only the first word, so "set 1 extra" sets "1" and an empty text
    // stays empty.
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
      // "none" words are skipped, so "select none" passes an empty list to SelectListViewItems.
      if (word == "none") continue;
      Int32 item = 0;
      if (!ParseInt(word, &item)) {
        *reason = "expected item ids";
        return false;
      }
      items.push_back(item);
    }
    // When the gadget is not found, the kind, item and count checks are skipped, and
    // SelectListViewItems decides. Refusal then explains a false result.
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
    // More than one item is only accepted when the list view allows multiple selection.
    if (found && items.size() > 1 && !list.multipleSelection) {
      *reason = "list view " + std::to_string(id) + " takes one item";
      return false;
    }
    done = SelectListViewItems(dialog, id, items);
  } else {
    *reason = "unknown action '" + action + "' (click, set, select, cell, header, fold)";
    return false;
  }
  // A command may answer false for its own reasons; the action itself was taken when the gadget took it.
  if (!done && (!found || !IsDialogOpen(dialog) || !dialog.IsEnabled(id))) {
    *reason = Refusal(dialog, id);
    // A false from a found, open and enabled gadget falls through to success.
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
