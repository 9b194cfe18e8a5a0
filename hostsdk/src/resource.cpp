// The plug-in's resources: string table and descriptions (format in c4d_resource.h).
#include "c4d_resource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "host_state.h"
#include "resource_text.h"

using namespace kirvo::internal;
using namespace kirvo::resource_text;

// The one resource object of the plug-in; the loaded string table and descriptions it serves live
// in the host state.
GeResource g_resource;

namespace {

// Each line that is not a comment holds an integer id, an optional name word, a quoted text and
// then nothing but a comment. The first bad line ends the load with false, and entries read before
// it stay in `out`.
bool LoadStringTable(const std::string& path, std::map<Int32, StringEntry>& out)
{
  // A folder opens but reads nothing: it would pass for an empty table.
  struct stat st;
  std::ifstream in;
  // A path that is missing and one that is not a regular file give the same error below.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    ResourceError(path, 0, "cannot open the string table");
    return false;
  }
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    std::size_t i = LineStart(line, no);
    SkipSpace(line, i);
    if (IsComment(line, i)) continue;
    std::string word;
    Int32 id = 0;
    if (!ParseWord(line, i, word) || !ParseInt(word, id)) {
      ResourceError(path, no, "expected a string id");
      return false;
    }
    SkipSpace(line, i);
    StringEntry e;
    // A word before the opening quote is taken as the entry's name; a line whose text starts right
    // after the id has no name.
    if (i < line.size() && line[i] != '"') {
      ParseWord(line, i, e.name);
      SkipSpace(line, i);
    }
    std::string text;
    if (!ParseQuoted(line, i, text)) {
      ResourceError(path, no, "expected a quoted text");
      return false;
    }
    SkipSpace(line, i);
    if (!IsComment(line, i)) {
      ResourceError(path, no, "unexpected text after the string");
      return false;
    }
    e.text = String(text);
    // An id given twice keeps the entry of its last line.
    out[id] = e;
  }
  // Reaching the end sets only eof and fail, so bad() is set only by a real read error.
  if (in.bad()) {
    ResourceError(path, no, "cannot read the string table");
    return false;
  }
  return true;
}

// A known keyword gives its type constant and a number gives itself, so "REAL" gives DTYPE_REAL
// and "17" gives 17. Anything else gives -1, which the element parser rejects, as it does any
// negative number.
Int32 TypeByWord(const std::string& w)
{
  static const std::pair<const char*, Int32> names[] = {
    {"BOOL", DTYPE_BOOL}, {"LONG", DTYPE_LONG}, {"REAL", DTYPE_REAL}, {"VECTOR", DTYPE_VECTOR},
    {"STRING", DTYPE_STRING}, {"FILENAME", DTYPE_FILENAME}, {"STATICTEXT", DTYPE_STATICTEXT},
    {"GROUP", DTYPE_GROUP}, {"SEPARATOR", DTYPE_SEPARATOR}, {"LINK", DTYPE_BASELISTLINK},
  };
  for (auto& n : names)
    if (w == n.first) return n.second;
  Int32 v = 0;
  return ParseInt(w, v) ? v : -1;
}

// DESCRIPTION must come before every other statement. ID may list several ids on one line, and
// ELEMENT takes an id, a type and an optional quoted name. DEFAULT applies to an element declared
// earlier in the same file.
bool LoadDescriptionFile(const std::string& path, DescriptionResource& d)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ResourceError(path, 0, "cannot open the description");
    return false;
  }
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    std::size_t i = LineStart(line, no);
    SkipSpace(line, i);
    if (IsComment(line, i)) continue;
    std::string kw;
    ParseWord(line, i, kw);
    SkipSpace(line, i);
    if (kw == "DESCRIPTION") {
      if (!ParseWord(line, i, d.name)) { ResourceError(path, no, "expected a name"); return false; }
    } else if (d.name.empty()) {
      ResourceError(path, no, "DESCRIPTION must come first");
      return false;
    } else if (kw == "ID") {
      std::string w;
      while (ParseWord(line, i, w)) {
        Int32 id = 0;
        if (!ParseInt(w, id)) { ResourceError(path, no, "bad id"); return false; }
        d.ids.push_back(id);
        SkipSpace(line, i);
      }
    } else if (kw == "ELEMENT") {
      std::string w, t;
      Description::Element e;
      if (!ParseWord(line, i, w) || !ParseInt(w, e.id)) { ResourceError(path, no, "bad element id"); return false; }
      SkipSpace(line, i);
      if (!ParseWord(line, i, t) || (e.type = TypeByWord(t)) < 0) { ResourceError(path, no, "bad element type"); return false; }
      SkipSpace(line, i);
      if (i < line.size() && line[i] == '"') {
        std::string name;
        if (!ParseQuoted(line, i, name)) { ResourceError(path, no, "bad element name"); return false; }
        e.data.SetString(DESC_NAME, String(name));
        e.data.SetString(DESC_SHORT_NAME, String(name));
      }
      d.elements.push_back(e);
    } else if (kw == "DEFAULT") {
      std::string w;
      Int32 id = 0;
      if (!ParseWord(line, i, w) || !ParseInt(w, id)) { ResourceError(path, no, "bad default id"); return false; }
      SkipSpace(line, i);
      Description::Element* el = nullptr;
      // The loop runs to the end, so when two elements share an id the last one gets the default.
      for (auto& e : d.elements)
        if (e.id == id) el = &e;
      if (!el) { ResourceError(path, no, "DEFAULT of an unknown element"); return false; }
      if (i < line.size() && line[i] == '"') {
        std::string text;
        if (!ParseQuoted(line, i, text)) { ResourceError(path, no, "bad default text"); return false; }
        el->data.SetString(DESC_DEFAULT, String(text));
      } else {
        std::string v;
        ParseWord(line, i, v);
        Bool err = false;
        // The float parse rejects text that is not a number, or that is infinite or NaN, for both
        // kinds of default. Then "3" is stored as Int32 3, while "3.0" and "1e3" are stored as
        // Float 3.0 and 1000.0.
        Float f = String(v).ToFloat(&err);
        if (err || !std::isfinite(f)) { ResourceError(path, no, "bad default value"); return false; }
        if (v.find_first_of(".eE") == std::string::npos) {
          Int32 n = 0;
          if (!ParseInt(v, n)) { ResourceError(path, no, "bad default value"); return false; }
          el->data.SetInt32(DESC_DEFAULT, n);
        } else {
          el->data.SetFloat(DESC_DEFAULT, f);
        }
      }
    } else {
      ResourceError(path, no, "unknown statement " + kw);
      return false;
    }
  }
  // A file holding only comments or blank lines fails here.
  if (d.name.empty()) {
    ResourceError(path, no, "no DESCRIPTION");
    return false;
  }
  return true;
}

}  // namespace

Bool GeResource::Init() { return Init(GeGetPluginPath() + Filename("res")); }

Bool GeResource::Init(const Filename& resFolder)
{
  return kirvo::host::LoadResourceFolder(resFolder.GetUtf8());
}

String GeResource::LoadString(Int32 id) const { return GeLoadString(id); }

String GeGetStringResourceName(Int32 id)
{
  auto& t = State().strings;
  auto it = t.find(id);
  return it == t.end() ? String() : String(it->second.name);
}

// Everything is parsed into locals first and handed to the host state only once every file has
// loaded. A bad string table or description therefore leaves the resources loaded before
// untouched.
Bool kirvo::host::LoadResourceFolder(const std::string& resFolder)
{
  std::map<Int32, StringEntry> strings;
  if (!LoadStringTable(resFolder + "/strings_en-US/c4d_strings.str", strings)) return false;
  std::vector<DescriptionResource> descs;
  std::string ddir = resFolder + "/description";
  for (const auto& n : ResFiles(ddir)) {
    DescriptionResource d;
    if (!LoadDescriptionFile(ddir + "/" + n, d)) return false;
    descs.push_back(d);
  }
  HostState& s = State();
  s.strings = strings;
  s.descriptions = descs;
  s.resFolder = resFolder;
  return true;
}

// This replaces any entry that already has the id, name included.
void kirvo::host::SetResourceString(Int32 id, const std::string& utf8, const std::string& name)
{
  StringEntry e;
  e.name = name;
  e.text = String(utf8);
  State().strings[id] = e;
}

void kirvo::host::RemoveResourceString(Int32 id) { State().strings.erase(id); }

// ---- Description ----------------------------------------------------------------------------------------------
Description::Description() = default;
Description::~Description() = default;

// The first description whose ID list holds `id` wins. Its elements are copied, so SetParameter
// changes only this Description. On no match the earlier contents stay as they are.
Bool Description::LoadDescription(Int32 id)
{
  for (const auto& d : State().descriptions)
    for (Int32 x : d.ids)
      if (x == id) {
        _name = String(d.name);
        _elements = d.elements;
        _loaded = true;
        return true;
      }
  return false;
}

// The name must match the description's UTF-8 name exactly; `_name` keeps the caller's String.
Bool Description::LoadDescription(const String& name)
{
  std::string n = name.GetUtf8();
  for (const auto& d : State().descriptions)
    if (d.name == n) {
      _name = name;
      _elements = d.elements;
      _loaded = true;
      return true;
    }
  return false;
}

// Only the first level of the DescID is compared. The returned pointer points into `_elements`, so
// an append by SetParameter can invalidate it.
BaseContainer* Description::GetParameterI(const DescID& id)
{
  for (auto& e : _elements)
    if (e.id == id.GetFirst()) return &e.data;
  return nullptr;
}

// An element with the same first id gets its data and type replaced; otherwise a new element is
// appended. Both ways return true.
Bool Description::SetParameter(const DescID& id, const BaseContainer& data, Int32 type)
{
  for (auto& e : _elements)
    if (e.id == id.GetFirst()) {
      e.data = data;
      e.type = type;
      return true;
    }
  Element e;
  e.id = id.GetFirst();
  e.type = type;
  e.data = data;
  _elements.push_back(e);
  return true;
}

const Description::Element* Description::FindElement(Int32 id) const
{
  for (const auto& e : _elements)
    if (e.id == id) return &e;
  return nullptr;
}

// An index outside 0 to count-1 gives nullptr.
const Description::Element* Description::GetElement(Int32 index) const
{
  return (index >= 0 && index < GetElementCount()) ? &_elements[std::size_t(index)] : nullptr;
}
