// Dialog resources: the text format of c4d_gui.h, read from <res>/dialogs/*.res.
#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>

#include "c4d_gui.h"
#include "gui_state.h"
#include "host_state.h"
#include "resource_text.h"

using namespace kirvo::resource_text;

namespace kirvo {
namespace internal {

namespace {

constexpr int kMaxDepth = 32;

const std::set<std::string>& GadgetWords()
{
  static const std::set<std::string> words = {"GROUP",   "STATICTEXT", "EDITTEXT", "EDITNUMBER", "CHECKBOX",
                                              "RADIOGROUP", "RADIOBUTTON", "COMBOBOX", "LISTBOX",  "BUTTON",
                                              "USERAREA", "LISTVIEW",   "SEPARATOR", "CUSTOMGUI"};
  return words;
}

bool TakesText(const std::string& kw)
{
  return kw == "GROUP" || kw == "STATICTEXT" || kw == "CHECKBOX" || kw == "RADIOBUTTON" || kw == "BUTTON" ||
         kw == "CUSTOMGUI";
}

Int32 CustomTypeByWord(const std::string& w)
{
  if (w == "BITMAPBUTTON" || w == "HYPERLINK") return CUSTOMGUI_BITMAPBUTTON;
  if (w == "TREEVIEW") return CUSTOMGUI_TREEVIEW;
  Int32 v = 0;
  return (ParseInt(w, v) && v > 0) ? v : 0;
}

class Parser
{
public:
  Parser(DialogResource* out) : _out(out) {}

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

  bool Child(const std::string& line, std::size_t i, std::string* reason)
  {
    if (!_lastChoice) return Fail(reason, "CHILD without a COMBOBOX, LISTBOX or RADIOGROUP above it");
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
    _lastChoice = (kw == "COMBOBOX" || kw == "LISTBOX" || kw == "RADIOGROUP") ? added : nullptr;
    if (kw == "GROUP" || kw == "RADIOGROUP") {
      if (int(_open.size()) >= kMaxDepth) return Fail(reason, "groups nested deeper than 32");
      _open.push_back(added);
    } else if (kw == "RADIOBUTTON") {
      _lastChoice = parent;
    }
    return true;
  }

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

// The id of the file's first statement when it is "DIALOG <id>".
bool FirstDialogId(const std::string& path, Int32* id)
{
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t i = 0;
    SkipSpace(line, i);
    if (IsComment(line, i)) continue;
    std::string kw, w;
    if (!ParseWord(line, i, kw) || kw != "DIALOG") return false;
    SkipSpace(line, i);
    return ParseWord(line, i, w) && ParseInt(w, *id);
  }
  return false;
}

}  // namespace

bool ParseDialogResource(const std::string& text, DialogResource* out, int* errorLine, std::string* reason)
{
  *out = DialogResource();
  Parser p(out);
  std::istringstream in(text);
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    if (no == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (!p.Line(line, reason)) {
      *errorLine = no;
      return false;
    }
  }
  if (!p.Finish(reason)) {
    *errorLine = no;
    return false;
  }
  return true;
}

bool LoadDialogResourceFile(Int32 id, DialogResource* out)
{
  const std::string& res = State().resFolder;
  if (res.empty()) return false;
  const std::string folder = res + "/dialogs";
  for (const auto& n : ResFiles(folder)) {
    const std::string path = folder + "/" + n;
    Int32 first = 0;
    if (!FirstDialogId(path, &first) || first != id) continue;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    int line = 0;
    std::string reason;
    if (!in || !ParseDialogResource(text.str(), out, &line, &reason)) {
      ResourceError(path, line, in ? reason : "cannot read the dialog resource");
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace internal
}  // namespace kirvo
