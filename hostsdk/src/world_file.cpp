// World containers kept in a text file between runs (format in kirvo_host.h).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <type_traits>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_state.h"
#include "regular_file.h"
#include "resource_text.h"

using namespace kirvo::internal;
using namespace kirvo::resource_text;

namespace {

constexpr int kMaxDepth = 64;

std::string Escaped(const String& s)
{
  std::string out = "\"";
  for (char c : s.GetUtf8()) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c; break;
    }
  }
  return out + "\"";
}

std::string Number(Float v)
{
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

void Write(std::ostream& out, const BaseContainer& bc, int depth)
{
  const std::string indent(std::size_t(depth) * 2, ' ');
  for (Int32 i = 0; i < bc.GetCount(); ++i) {
    const Int32 key = bc.GetIndexId(i);
    const GeData& v = *bc.GetIndexData(i);
    switch (v.GetType()) {
      case DA_LONG: out << indent << "long " << key << " " << v.GetInt32() << "\n"; break;
      case DA_LLONG: out << indent << "llong " << key << " " << v.GetInt64() << "\n"; break;
      case DA_REAL: out << indent << "float " << key << " " << Number(v.GetFloat()) << "\n"; break;
      case DA_VECTOR: {
        const Vector x = v.GetVector();
        out << indent << "vector " << key << " " << Number(x.x) << " " << Number(x.y) << " " << Number(x.z) << "\n";
        break;
      }
      case DA_STRING: out << indent << "string " << key << " " << Escaped(v.GetString()) << "\n"; break;
      case DA_FILENAME: out << indent << "filename " << key << " " << Escaped(v.GetFilename().GetString()) << "\n"; break;
      case DA_CONTAINER:
        // As deep as a load accepts (the world container's values stand at depth 1).
        if (depth <= kMaxDepth) {
          out << indent << "container " << key << " " << v.GetContainer()->GetId() << "\n";
          Write(out, *v.GetContainer(), depth + 1);
          out << indent << "end\n";
        }
        break;
      default: break;
    }
  }
}

bool ParseFloatWord(const std::string& w, Float* out)
{
  if (w.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(w.c_str(), &end);
  if (end != w.c_str() + w.size()) return false;
  *out = v;
  return true;
}

bool ParseInt64Word(const std::string& w, Int64* out)
{
  if (w.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(w.c_str(), &end, 10);
  if (end != w.c_str() + w.size() || errno == ERANGE) return false;
  *out = v;
  return true;
}

class Reader
{
public:
  bool Line(const std::string& line, std::string* reason)
  {
    std::size_t i = 0;
    SkipSpace(line, i);
    if (IsComment(line, i)) return true;
    std::string kw;
    ParseWord(line, i, kw);
    SkipSpace(line, i);
    if (!_header) {
      std::string version;
      if (kw != "kirvo-world" || !ParseWord(line, i, version) || version != "1") return Fail(reason, "not a kirvo-world 1 file");
      _header = true;
      return Rest(line, i, reason);
    }
    if (kw == "end") {
      if (_open.empty()) return Fail(reason, "end without an open container");
      Open done = std::move(_open.back());
      _open.pop_back();
      if (_open.empty()) _world[done.key] = std::move(done.bc);
      else Put(done.key, GeData(done.bc));
      return Rest(line, i, reason);
    }
    Int32 key = 0;
    std::string w;
    if (!ParseWord(line, i, w) || !ParseInt(w, key)) return Fail(reason, "expected a key");
    SkipSpace(line, i);
    if (kw == "world") {
      if (!_open.empty()) return Fail(reason, "world inside a container");
      _open.push_back(Open{key, BaseContainer(key), {}});
      return Rest(line, i, reason);
    }
    if (_open.empty()) return Fail(reason, kw + " outside a world container");
    if (kw == "container") {
      Int32 id = 0;
      if (!ParseWord(line, i, w) || !ParseInt(w, id)) return Fail(reason, "expected a container id");
      if (int(_open.size()) > kMaxDepth) return Fail(reason, "containers nested deeper than 64");
      _open.push_back(Open{key, BaseContainer(id), {}});
      return Rest(line, i, reason);
    }
    if (kw == "long" || kw == "llong") {
      Int64 v = 0;
      if (!ParseWord(line, i, w) || !ParseInt64Word(w, &v) || (kw == "long" && (v < INT32_MIN || v > INT32_MAX)))
        return Fail(reason, "bad " + kw + " value");
      if (kw == "long") Put(key, GeData(Int32(v)));
      else Put(key, GeData(v));
    } else if (kw == "float" || kw == "vector") {
      Float x[3] = {0, 0, 0};
      const int n = kw == "float" ? 1 : 3;
      for (int k = 0; k < n; ++k) {
        SkipSpace(line, i);
        if (!ParseWord(line, i, w) || !ParseFloatWord(w, &x[k])) return Fail(reason, "bad " + kw + " value");
      }
      if (n == 1) Put(key, GeData(x[0]));
      else Put(key, GeData(Vector(x[0], x[1], x[2])));
    } else if (kw == "string" || kw == "filename") {
      std::string text;
      if (!ParseQuoted(line, i, text)) return Fail(reason, "bad text");
      if (kw == "string") Put(key, GeData(String(text)));
      else Put(key, GeData(Filename(String(text))));
    } else {
      return Fail(reason, "unknown value kind " + kw);
    }
    return Rest(line, i, reason);
  }

  bool Finish(std::string* reason)
  {
    if (!_header) return Fail(reason, "not a kirvo-world 1 file");
    if (!_open.empty()) return Fail(reason, "container " + std::to_string(_open.back().key) + " is not closed by end");
    return true;
  }

  std::map<Int32, BaseContainer> _world;

private:
  static bool Fail(std::string* reason, const std::string& r)
  {
    *reason = r;
    return false;
  }
  static bool Rest(const std::string& line, std::size_t i, std::string* reason)
  {
    SkipSpace(line, i);
    return i >= line.size() ? true : Fail(reason, "unexpected text after the value");
  }

  // A container being read, with the keys it holds: a value under a new key is appended without a
  // search through the container, so that a file with many values in one container loads in time
  // linear in its size. A key given again replaces its value in place, as the container's setters do.
  struct Open
  {
    Int32 key;
    BaseContainer bc;
    std::set<Int32> keys;
  };
  void Put(Int32 key, const GeData& value)
  {
    Open& open = _open.back();
    if (open.keys.insert(key).second) open.bc.InsData(key, value);
    else open.bc.SetData(key, value);
  }

  bool _header = false;
  std::vector<Open> _open;
};

// The file that a path names through symbolic links: a world file kept as a link (to a folder of
// settings under version control, say) is written where the link points, and the link stays.
std::string LinkTarget(const std::string& path)
{
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[4096];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    if (n <= 0 || std::size_t(n) >= sizeof buf) return p;
    std::string target(buf, std::size_t(n));
    const std::size_t slash = p.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) target = p.substr(0, slash + 1) + target;
    p = target;
  }
  return p;
}

Bool SaveWorld(const std::string& path, std::string* error)
{
  std::ostringstream out;
  out << "kirvo-world 1\n";
  std::unique_lock<std::mutex> lock(State().worldMutex);
  for (const auto& w : State().world) {
    out << "world " << w.first << "\n";
    Write(out, *w.second, 1);
    out << "end\n";
  }
  lock.unlock();
  // The stream takes memory running short as a failed write and goes on writing nothing: such a
  // text is cut short and must not replace the file.
  if (!out) {
    if (error) *error = "cannot write " + path + ": out of memory";
    return false;
  }
  // Made before the file is begun, so that nothing can fail between its start and its end.
  const std::string text = out.str();
  const std::string target = LinkTarget(path);
  // The file is replaced as it would be written in place: one that may not be written (read-only,
  // say) is refused and kept, and the new file keeps the old one's permissions, so that a world
  // file kept for the user alone does not become readable by all.
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // A short name of its own beside the target: the target's name may be as long as a name can be.
  // The file is made new: whatever is at the name already (a link put there, say) is neither followed
  // nor written, and the next name is tried; so a host of the same process number on another machine
  // or in another container, saving into the same folder at the same moment, takes another name.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string temp;
  {
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      temp = folder + ".kirvo-world.tmp" + std::to_string(::getpid()) + (attempt ? "-" + std::to_string(attempt) : "");
      // Readable by the user alone until it has the permissions it is to keep.
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    int writeError = fd < 0 ? errno : 0;
    for (std::size_t done = 0; writeError == 0 && done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n > 0) done += std::size_t(n);
      else if (n < 0 && errno != EINTR) writeError = errno;
    }
    if (writeError == 0 && exists && ::fchmod(fd, old.st_mode & 07777) != 0) writeError = errno;
    if (fd >= 0 && ::close(fd) != 0 && writeError == 0) writeError = errno;
    if (writeError != 0) {
      if (fd >= 0) std::remove(temp.c_str());
      if (error) *error = "cannot write " + path + ": " + std::strerror(writeError);
      return false;
    }
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    const int renameError = errno;
    std::remove(temp.c_str());
    if (error) *error = "cannot write " + path + ": " + std::strerror(renameError);
    return false;
  }
  return true;
}

Bool LoadWorld(const std::string& path, std::string* error)
{
  // Only a regular file is read: a FIFO would wait for a writer for ever and a device such as
  // /dev/zero never ends. Only a file that is not there starts an empty world: a link that loops or
  // a folder that may not be searched is refused, so that the save at shut-down does not replace it.
  std::FILE* f = kirvo::internal::OpenRegularFile(path, "rb");
  if (!f) {
    const int why = errno;
    if (why == ENOENT) {
      std::lock_guard<std::mutex> lock(State().worldMutex);
      State().world.clear();
      return true;
    }
    if (error)
      *error = path + ":0: cannot open the file: " + (why == EINVAL ? std::string("not a regular file") : std::strerror(why));
    return false;
  }
  struct Close
  {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Close> file(f);
  std::string text;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  const bool readError = std::ferror(f) != 0;
  const int why = errno;
  file.reset();
  if (readError) {
    if (error) *error = path + ":0: cannot read the file: " + std::strerror(why);
    return false;
  }
  Reader r;
  std::string line, reason;
  int no = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    line.assign(text, at, end - at);
    at = end + 1;
    ++no;
    if (!r.Line(line, &reason)) {
      if (error) *error = path + ":" + std::to_string(no) + ": " + reason;
      return false;
    }
  }
  if (!r.Finish(&reason)) {
    if (error) *error = path + ":" + std::to_string(no) + ": " + reason;
    return false;
  }
  // Made whole before it replaces the world containers: memory running short leaves them as they were.
  std::remove_reference_t<decltype(State().world)> world;
  for (auto& w : r._world) world[w.first].reset(new BaseContainer(w.second));
  std::lock_guard<std::mutex> lock(State().worldMutex);
  State().world.swap(world);
  return true;
}

// Gives the reason of a failure where there is memory left to say it; else no reason.
template <class Text>
void Reason(std::string* error, Text&& text) noexcept
{
  if (!error) return;
  try {
    *error = text();
  } catch (const std::bad_alloc&) {
    error->clear();
  }
}

}  // namespace

namespace kirvo {
namespace host {

Bool SaveWorldContainers(const std::string& path, std::string* error)
{
  try {
    return SaveWorld(path, error);
  } catch (const std::bad_alloc&) {
    Reason(error, [&] { return "cannot write " + path + ": out of memory"; });
    return false;
  }
}

Bool LoadWorldContainers(const std::string& path, std::string* error)
{
  try {
    return LoadWorld(path, error);
  } catch (const std::bad_alloc&) {
    Reason(error, [&] { return path + ":0: out of memory"; });
    return false;
  }
}

}  // namespace host
}  // namespace kirvo
