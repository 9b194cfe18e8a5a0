// Internal: the text rules shared by the resource files (string table, descriptions, dialogs).
#pragma once

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <vector>
#include <cstdint>
#include <memory>
#include <string>

#include "ge_sys.h"
#include "c4d_general.h"

namespace kirvo {
namespace resource_text {

// One console line for a malformed resource file.
inline void ResourceError(const std::string& file, int line, const std::string& reason)
{
  GeConsoleOut(String("Resource error: " + file + ":" + std::to_string(line) + ": " + reason));
}

// Where the text of line number no starts: after a UTF-8 byte order mark on the first line.
inline std::size_t LineStart(const std::string& line, int no)
{
  return no == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

inline void SkipSpace(const std::string& s, std::size_t& i)
{
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
}

// Parses "..." at i (with escapes); false when malformed.
inline bool ParseQuoted(const std::string& s, std::size_t& i, std::string& out)
{
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  out.clear();
  while (i < s.size()) {
    char c = s[i++];
    if (c == '"') return true;
    if (c == '\\' && i < s.size()) {
      char e = s[i++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        default: out += '\\'; out += e; break;
      }
      continue;
    }
    out += c;
  }
  return false;
}

inline bool ParseWord(const std::string& s, std::size_t& i, std::string& out)
{
  out.clear();
  while (i < s.size() && !std::isspace(UChar(s[i])) && s[i] != '"') out += s[i++];
  return !out.empty();
}

inline bool ParseInt(const std::string& w, Int32& v)
{
  if (w.empty()) return false;
  std::size_t k = (w[0] == '-' || w[0] == '+') ? 1 : 0;
  if (k == w.size()) return false;
  long long x = 0;
  for (std::size_t j = k; j < w.size(); ++j) {
    if (!std::isdigit(UChar(w[j]))) return false;
    x = x * 10 + (w[j] - '0');
    if (x > 2147483648LL) return false;  // stops long digit runs before they overflow
  }
  if (w[0] == '-') x = -x;
  if (x < INT32_MIN || x > INT32_MAX) return false;
  v = Int32(x);
  return true;
}

inline bool IsComment(const std::string& s, std::size_t i)
{
  return i >= s.size() || s[i] == '#' || (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/');
}

// The names of the "*.res" files of a folder, sorted (none when the folder is missing).
inline std::vector<std::string> ResFiles(const std::string& folder)
{
  std::vector<std::string> names;
  // Closed also when a name cannot be kept for want of memory.
  struct Closer {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  if (std::unique_ptr<DIR, Closer> dir{::opendir(folder.c_str())}) {
    while (dirent* ent = ::readdir(dir.get())) {
      std::string n = ent->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".res") == 0) names.push_back(n);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace resource_text
}  // namespace kirvo
