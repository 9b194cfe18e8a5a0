// Dialog resources: the text format of c4d_gui.h, read from <res>/dialogs/*.res.
#include <algorithm>
#include <dirent.h>
#include <cstdio>
#include <set>

#include "c4d_gui.h"
#include "gui_state.h"
#include "host_state.h"
#include "resource_text.h"

using namespace kirvo::resource_text;

namespace kirvo {
namespace internal {

namespace {

// Groups nested deeper than this are rejected.
constexpr int kMaxDepth = 32;

const std::set<std::string>& GadgetWords()
{
  static const std::set<std::string> words = {"GROUP",   "STATICTEXT", "EDITTEXT", "EDITNUMBER", "CHECKBOX",
                                              "RADIOGROUP", "RADIOBUTTON", "COMBOBOX", "LISTBOX",  "BUTTON", "POPUPBUTTON",
                                              "USERAREA", "LISTVIEW",   "SEPARATOR", "CUSTOMGUI"};
  return words;
}

// Only these statements may carry quoted text after their id.
bool TakesText(const std::string& kw)
{
  return kw == "GROUP" || kw == "STATICTEXT" || kw == "CHECKBOX" || kw == "RADIOBUTTON" || kw == "BUTTON" ||
         kw == "CUSTOMGUI" || kw == "POPUPBUTTON";
}

// Maps a type word, or a positive number, to a custom GUI type. 0 means unknown, so "0" and "-3"
// are refused.
Int32 CustomTypeByWord(const std::string& w)
{
  if (w == "BITMAPBUTTON" || w == "HYPERLINK") return CUSTOMGUI_BITMAPBUTTON;
  if (w == "TREEVIEW") return CUSTOMGUI_TREEVIEW;
  Int32 v = 0;
  return (ParseInt(w, v) && v > 0) ? v : 0;
}

// Lines are fed in order to Line, and the result is checked once with Finish. _open is the stack
// of open groups. Only the innermost open group's children, or the top-level list, ever grow, so
// pointers to enclosing groups stay in place.
class Parser
{
public:
  Parser(DialogResource* out) : _out(out) {}

  // Returns false with reason set at the first bad statement. DIALOG must be the first statement.
  bool Line(const std::string& line, std::string* reason)
  {
    std::size_t i = 0;
    SkipSpace(line, i);
    if (IsComment(line, i)) return true;
    std::string kw;
    if (!ParseWord(line, i, kw)) return Fail(reason, "expected a statement");
    SkipSpace(line, i);
    if (kw == "DIALOG") return Dialog(line, i, reason);
    if (!_seenDialog) return Fail(reason, "DIALOG must come first");
    if (kw == "END") {
      if (_open.empty()) return Fail(reason, "END without an open group");
      // END closes the innermost group and ends any CHILD list.
      _open.pop_back();
      _lastChoice = nullptr;
      return Rest(line, i, reason);
    }
    if (kw == "CHILD") return Child(line, i, reason);
    if (!GadgetWords().count(kw)) return Fail(reason, "unknown statement " + kw);
    return Gadget(kw, line, i, reason);
  }

  bool Finish(std::string* reason)
  {
    if (!_seenDialog) return Fail(reason, "no DIALOG");
    // The message names the innermost group left open.
    if (!_open.empty()) return Fail(reason, "GROUP " + std::to_string(_open.back()->id) + " is not closed by END");
    return true;
  }

private:
  static bool Fail(std::string* reason, const std::string& r)
  {
    *reason = r;
    return false;
  }

  // Nothing but blanks or a comment may follow a statement.
  static bool Rest(const std::string& line, std::size_t i, std::string* reason)
  {
    SkipSpace(line, i);
    return IsComment(line, i) ? true : Fail(reason, "unexpected text after the statement");
  }

  bool Id(const std::string& line, std::size_t& i, Int32* id, std::string* reason)
  {
    std::string w;
    if (!ParseWord(line, i, w) || !ParseInt(w, *id)) return Fail(reason, "expected an id");
    SkipSpace(line, i);
    return true;
  }

  // The quoted title is optional; hasTitle tells whether one was given.
  bool Dialog(const std::string& line, std::size_t i, std::string* reason)
  {
    if (_seenDialog) return Fail(reason, "a second DIALOG");
    if (!Id(line, i, &_out->id, reason)) return false;
    if (!ParseWord(line, i, _out->name)) return Fail(reason, "expected the dialog's name");
    SkipSpace(line, i);
    if (i < line.size() && line[i] == '"') {
      if (!ParseQuoted(line, i, _out->title)) return Fail(reason, "bad title text");
      _out->hasTitle = true;
    }
    _seenDialog = true;
    return Rest(line, i, reason);
  }

  // Adds an (id, text) entry to the most recent choice gadget. The text is optional.
  bool Child(const std::string& line, std::size_t i, std::string* reason)
  {
    if (!_lastChoice) return Fail(reason, "CHILD without a COMBOBOX, LISTBOX, POPUPBUTTON or RADIOGROUP above it");
    Int32 sub = 0;
    if (!Id(line, i, &sub, reason)) return false;
    std::string text;
    if (i < line.size() && line[i] == '"' && !ParseQuoted(line, i, text)) return Fail(reason, "bad text");
    _lastChoice->entries.emplace_back(sub, text);
    return Rest(line, i, reason);
  }

  bool Gadget(const std::string& kw, const std::string& line, std::size_t i, std::string* reason)
  {
    ResourceGadget g;
    g.kind = kw;
    // SEPARATOR takes no id. Nonzero ids must be unique across the whole dialog, so a second
    // "BUTTON 5" fails with "id 5 is used twice". Id 0 may repeat.
    if (kw != "SEPARATOR" && !Id(line, i, &g.id, reason)) return false;
    if (g.id != 0 && !_ids.insert(g.id).second) return Fail(reason, "id " + std::to_string(g.id) + " is used twice");
    if (kw == "CUSTOMGUI") {
      std::string w;
      if (!ParseWord(line, i, w) || (g.customType = CustomTypeByWord(w)) == 0)
        return Fail(reason, "expected a custom GUI type");
      SkipSpace(line, i);
    }
    if (TakesText(kw) && i < line.size() && line[i] == '"') {
      if (!ParseQuoted(line, i, g.text)) return Fail(reason, "bad text");
      SkipSpace(line, i);
    }
    if (!Options(kw, line, i, &g, reason)) return false;
    ResourceGadget* parent = _open.empty() ? nullptr : _open.back();
    if (kw == "RADIOBUTTON" && (!parent || parent->kind != "RADIOGROUP"))
      return Fail(reason, "RADIOBUTTON outside a RADIOGROUP");
    std::vector<ResourceGadget>& list = parent ? parent->children : _out->gadgets;
    list.push_back(g);
    ResourceGadget* added = &list.back();
    // Only choice gadgets accept CHILD lines that follow them. Any other gadget ends the list.
    _lastChoice = (kw == "COMBOBOX" || kw == "LISTBOX" || kw == "POPUPBUTTON" || kw == "RADIOGROUP") ? added : nullptr;
    if (kw == "GROUP" || kw == "RADIOGROUP") {
      // The group is already added when this check fails, but the parse as a whole fails. The 33rd
      // nested group is rejected.
      if (int(_open.size()) >= kMaxDepth) return Fail(reason, "groups nested deeper than 32");
      _open.push_back(added);
    } else if (kw == "RADIOBUTTON") {
      // After a radio button, CHILD lines go to its RADIOGROUP.
      _lastChoice = parent;
    }
    return true;
  }

  // Options may come in any order. The loop stops at the first thing that is not a word, and Rest
  // then checks that only a comment or blanks are left.
  bool Options(const std::string& kw, const std::string& line, std::size_t& i, ResourceGadget* g, std::string* reason)
  {
    std::string w;
    while (ParseWord(line, i, w)) {
      SkipSpace(line, i);
      std::string a, b;
      if (w == "DISABLED") {
        g->disabled = true;
      } else if (w == "ARROWS" && kw == "EDITNUMBER") {
        g->arrows = true;
      } else if ((w == "COLS" || w == "ROWS") && kw == "GROUP") {
        Int32 n = 0;
        if (!ParseWord(line, i, a) || !ParseInt(a, n) || n < 0) return Fail(reason, "bad " + w + " count");
        (w == "COLS" ? g->cols : g->rows) = n;
      } else if (w == "SIZE") {
        if (!ParseWord(line, i, a)) return Fail(reason, "bad SIZE");
        SkipSpace(line, i);
        if (!ParseWord(line, i, b) || !ParseInt(a, g->width) || !ParseInt(b, g->height) || g->width < 0 || g->height < 0)
          return Fail(reason, "bad SIZE");
      } else if (w == "H" || w == "V") {
        if (!ParseWord(line, i, a)) return Fail(reason, "bad " + w + " placement");
        const bool h = w == "H";
        // LEFT and RIGHT need H, TOP and BOTTOM need V, and FIT works with both. CENTER adds no
        // flag, and "H TOP" fails.
        if (a == "LEFT" && h) g->flags |= BFH_LEFT;
        else if (a == "RIGHT" && h) g->flags |= BFH_RIGHT;
        else if (a == "TOP" && !h) g->flags |= BFV_TOP;
        else if (a == "BOTTOM" && !h) g->flags |= BFV_BOTTOM;
        else if (a == "FIT") g->flags |= h ? BFH_SCALEFIT : BFV_SCALEFIT;
        else if (a != "CENTER") return Fail(reason, "bad " + w + " placement " + a);
      } else {
        return Fail(reason, "unknown option " + w);
      }
      SkipSpace(line, i);
    }
    return Rest(line, i, reason);
  }

  DialogResource* _out;
  bool _seenDialog = false;
  std::vector<ResourceGadget*> _open;
  ResourceGadget* _lastChoice = nullptr;
  std::set<Int32> _ids;
};

// Calls `line` with each line of the text (without its line end) and its number, until it answers
// false. Plain string work, so running out of memory throws instead of ending the text early.
template <typename Fn>
bool EachLine(const std::string& text, Fn line)
{
  std::size_t start = 0;
  // Lines are numbered from 1. A final line end adds no empty line, and an empty text calls
  // nothing.
  for (int no = 1; start < text.size(); ++no) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (!line(text.substr(start, end - start), no)) return false;
    start = end + 1;
  }
  return true;
}

// The whole file; false when it cannot be opened or read.
bool ReadText(const std::string& path, std::string* text)
{
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text->clear();
  char buf[4096];
  std::size_t n = 0;
  bool ok = true;
  try {
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  } catch (...) {
    // The file is closed before an allocation error is passed on.
    std::fclose(f);
    throw;
  }
  ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The id of the text's first statement when it is "DIALOG <id>".
bool FirstDialogId(const std::string& text, Int32* id)
{
  // Looks only at the first line that is not a comment, reading from the offset LineStart gives.
  // The lambda answers false there to stop, and EachLine's result is not needed.
  bool found = false;
  EachLine(text, [&](const std::string& line, int no) {
    std::size_t i = LineStart(line, no);
    SkipSpace(line, i);
    if (IsComment(line, i)) return true;
    std::string kw, w;
    if (ParseWord(line, i, kw) && kw == "DIALOG") {
      SkipSpace(line, i);
      found = ParseWord(line, i, w) && ParseInt(w, *id);
    }
    return false;
  });
  return found;
}

}  // namespace

bool ParseDialogResource(const std::string& text, DialogResource* out, int* errorLine, std::string* reason)
{
  *out = DialogResource();
  Parser p(out);
  int last = 0;
  const bool ok = EachLine(text, [&](std::string line, int no) {
    last = no;
    line.erase(0, LineStart(line, no));
    // Dropping a trailing carriage return lets files with CRLF line ends parse.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return p.Line(line, reason);
  });
  // For a bad statement errorLine is that line. For a failure found by Finish it is the last line,
  // or 0 for an empty text.
  if (!ok || !p.Finish(reason)) {
    *errorLine = last;
    return false;
  }
  return true;
}

bool LoadDialogResourceFile(Int32 id, DialogResource* out)
{
  const std::string& res = State().resFolder;
  if (res.empty()) return false;
  const std::string folder = res + "/dialogs";
  // Uses the first file whose first statement is DIALOG with this id. Unreadable files and files
  // with other ids are skipped.
  for (const auto& n : ResFiles(folder)) {
    const std::string path = folder + "/" + n;
    std::string text;
    Int32 first = 0;
    if (!ReadText(path, &text) || !FirstDialogId(text, &first) || first != id) continue;
    int line = 0;
    std::string reason;
    // A matching but malformed file is reported and ends the search with false, even if a later
    // file also matches.
    if (!ParseDialogResource(text, out, &line, &reason)) {
      ResourceError(path, line, reason);
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace internal
}  // namespace kirvo
