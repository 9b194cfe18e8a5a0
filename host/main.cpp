// kirvo-host: the headless host. Loads every plug-in of the plug-ins folder exactly as the host
// does (dlopen, c4d_main), prints the console and the registered plug-ins, runs commands with
// scripted answers, prints the document tree and shuts the plug-ins down.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "c4d.h"
#include "c4d_basematerial.h"
#include "c4d_scenefile.h"
#include "kirvo_host.h"
#include "kirvo_host_check.h"
#include "kirvo_host_dialog.h"
#include "kirvo_host_tree.h"
#include "kirvo_host_open.h"
#include "regular_file.h"

namespace {

enum ExitCode : int
{
  EXIT_OK = 0,
  EXIT_USAGE = 1,
  EXIT_NO_PLUGIN = 2,
  EXIT_REFUSED = 3,
  EXIT_START_FAILED = 4,
  EXIT_UNKNOWN_COMMAND = 5,
  EXIT_COMMAND_FAILED = 6,
  EXIT_CHECK_FAILED = 7,
  EXIT_ERROR_BOX = 8,
  EXIT_OUT_OF_MEMORY = 9,
  EXIT_DUMP_FAILED = 10,
  EXIT_OUTPUT_FAILED = 10,  // the same code: any step's output, as dump's tree
};

const char* kHelp =
  "Usage: kirvo-host [OPTIONS] [STEP ...]\n"
  "\n"
  "Loads every plug-in (*.so) of the plug-ins folder with dlopen and calls c4d_main as the host\n"
  "does: API check (c4d_main init), plug-in message 1 (resources), start, menu message 1001188.\n"
  "Console lines of the plug-ins are echoed as they are written. Then it lists the registered\n"
  "plug-ins, runs the steps in order, prints the document tree, sends the end messages and unloads.\n"
  "In the lines it prints (console lines, names, box texts, its messages on the error output; not in\n"
  "dump's tree, which shows them its own way) control characters other than the tab, and bytes that\n"
  "are no UTF-8, are shown as \\xNN\n"
  "(NN the character's code or the byte in hex), so that no text of a scene acts on the terminal.\n"
  "\n"
  "Options:\n"
  "  --plugins DIR    plug-ins folder (default: ../plugins beside the executable)\n"
  "  --api N          host API version given to c4d_main (default 21000; below 21000 the plug-in\n"
  "                   refuses to start)\n"
  "  --answer WORD    queue one scripted answer (repeatable, used in order):\n"
  "                     yes, no, ok, cancel, retry      message boxes and questions\n"
  "                     dialog-ok, dialog-cancel        modal dialogs (ok/cancel also fit)\n"
  "                     dialog-close                    a modal dialog's window is closed\n"
  "                     text=TEXT                       the name dialog (rename, new preset)\n"
  "                     file=PATH                       the file selector\n"
  "                     esc, key=CODE, nokey            keyboard polling (Esc = 61723)\n"
  "                   A prompt takes the front answer only when it fits; otherwise it answers its\n"
  "                   default at once (box: OK/No/Cancel, file selector: cancel, key: none,\n"
  "                   modal dialog: fails to open).\n"
  "  --home DIR       home folder for host paths (documents folder = DIR/Documents)\n"
  "  --world FILE     keep the world containers (the import presets among them) in FILE between\n"
  "                   runs: read at start-up when FILE exists, written at shut-down. Without it\n"
  "                   every run starts with no world containers. A malformed FILE, or one that\n"
  "                   is no regular file, is refused (exit code 1) and left as it is; a FILE that\n"
  "                   cannot be written at shut-down is reported (exit code 1)\n"
  "  --quiet          do not echo console lines (they are still captured)\n"
  "  --update-url URL base address of the update server that the updater command (1028635) asks\n"
  "                   for its version file (URL/files/updates/...); https only. Default: none, so\n"
  "                   the check makes no request and reports that it failed\n"
  "  --update-ca FILE PEM file of the certificate authorities that the update server's\n"
  "                   certificate must chain to (default: the system's)\n"
  "  --update-timeout MS\n"
  "                   connection and transfer time-out of the update check in milliseconds\n"
  "  --help           this text\n"
  "\n"
  "Steps:\n"
  "  run ID           run the command plug-in ID on the active document; a --dialog FILE after it\n"
  "                   drives the first modal dialog that the command opens (queue an --answer that\n"
  "                   opens it), e.g. the update dialog: \"21507 click\" (download), \"21506 click\".\n"
  "                   A command that is disabled on the document (the sorter and the cleaner with\n"
  "                   no object selected) is not run and counts as answering false\n"
  "  message ID       send plug-in message ID (no data) to every plug-in\n"
  "  menu             print the host menu M_EDITOR\n"
  "  tree             print the document tree now\n"
  "  import FILE      import a scene file through the import command (1027288): the file selector\n"
  "                   gets FILE and the dialogs are confirmed (when no --answer is queued at that\n"
  "                   time; otherwise the queued answers are used as they are). The options are\n"
  "                   chosen in the real options dialog, whose gadgets these options drive in\n"
  "                   this order (any refused action cancels the dialog: the import fails):\n"
  "    --mode M         new (a new document), active (the active document, default), update (the\n"
  "                     earlier import the dialog proposes, the one named after the file, else the\n"
  "                     first listed) or proposed (the dialog's own choice: update when an earlier\n"
  "                     import is named after the file, else active)\n"
  "    --set KEY=VALUE  sets the option gadget KEY as a user would (e.g. 12110=1, 12505=0.5,\n"
  "                     12112=/, 12371=45 in degrees as shown); repeatable. The dialog opens with\n"
  "                     the settings of the last confirmed import of this run (or of --world)\n"
  "    --dialog FILE    a dialog script: one user action per line, run after --mode and --set:\n"
  "                       <id> click             a button, check box or radio button\n"
  "                       <id> set <value>       a value as shown (entry id of a list)\n"
  "                       <id> select <item>...  list view items (\"none\" for none)\n"
  "                       answer <word>          an --answer word for the next prompt, e.g.\n"
  "                                              \"answer text=Walls\" before 11408 click (a new\n"
  "                                              preset named Walls)\n"
  "                     \"#\" starts a comment. Gadgets of the options dialog: run mode 11304 to\n"
  "                     11306, earlier imports 11307, presets 11404 (list) and 11406 to 11409\n"
  "                     (save, rename, new, delete), help 11102; options by their preset keys\n"
  "    --instances I    what the user does in the instance dialog, which opens when the scene places\n"
  "                     repeated elements; its tree shows one row per definition with three marks\n"
  "                     (objects, instances, instance source kept unchanged by updates). I is all\n"
  "                     (every row as instances), objects (every row as separate objects), none\n"
  "                     (no row), cancel (the dialog is cancelled: no instances this run) or marks\n"
  "                     by definition name, NAME=i|o|k,... (i instances, o objects, k instances\n"
  "                     kept unchanged; rows not named: none; a NAME that no row shows is refused).\n"
  "                     The host sets whole columns through the dialog's Objects and Instances\n"
  "                     pop-ups, clicks the marks of each row that still shows otherwise, then\n"
  "                     confirms; a refused entry or mark cancels the dialog. Without --instances the\n"
  "                     dialog is confirmed as it opens (a new import marks no row; an update\n"
  "                     marks the rows as the earlier import built them)\n"
  "  open FILE        open a scene file through File > Open: the host asks its scene loaders, makes\n"
  "                   the load document and runs the chosen loader (the plug-in's hidden import);\n"
  "                   the dialogs are confirmed as for import, which options open takes too\n"
  "  merge FILE       merge a scene file into the active document through File > Merge: as open,\n"
  "                   with the active document as the load document; takes the options of open\n"
  "  check            check the active document's whole tree (see kirvo_host_check.h), each import\n"
  "                   with the separator and UVW option that its root's tag keeps; prints every fault\n"
  "  dump FILE        print the readable tree of a scene file (.c4d): a document's nodes with their\n"
  "                   names, containers, plug-in data and links resolved to the nodes they name;\n"
  "                   any other scene file value by value. A malformed file gets one message naming\n"
  "                   the offset and the limit. Only dump steps: no plug-in is loaded\n"
  "\n"
  "Exit codes:\n"
  "  0  success\n"
  "  1  usage error, or the --world file could not be read or written\n"
  "  2  no plug-in found, or a plug-in file could not be loaded (dlopen failed, no c4d_main)\n"
  "  3  a plug-in refused the host API version (below 21000)\n"
  "  4  a plug-in's start (OnPluginStart) answered false\n"
  "  5  run: the id is not a registered command\n"
  "  6  run: the command answered false; import: the import failed; open: the host could not open\n"
  "     the file through a scene loader; run, import, open: a dialog refused a scripted action\n"
  "  7  check: the tree has faults\n"
  "  8  run, import, open: the step answered success, but the plug-in showed a warning or error box\n"
  "     during it (the File > Open route answers success for a file the plug-in refused)\n"
  "  9  the host program itself ran out of memory\n"
  "  10 dump: the file could not be read or is malformed, or its tree could not be written; any\n"
  "     step (and --help): the standard output could not be written (a full disk), said once on the\n"
  "     error output\n"
  "  The first failing step sets the exit code; later steps still run.\n";

// ---- standard output ----------------------------------------------------------------------------
// Every line of the host program goes through Line. Texts from the plug-ins and from scene files
// (console lines, names, box texts) may hold control characters: a terminal would act on them (an
// escape sequence in a texture name could recolour or rewrite the screen), so that they are shown as
// \xNN instead. A write that fails (a full disk) is noted once; the run then ends with its exit code.

std::atomic<int> g_outputError{0};  // errno of the first failed write to the standard output, 0: none
bool g_outputReported = false;  // its message was shown

// Notes a failed write to the standard output (with the errno of the moment) once.
void NoteOutput()
{
  if (g_outputError == 0 && std::ferror(stdout)) g_outputError = errno != 0 ? errno : EIO;
}

// Writes n bytes of text and a line end to `to`; control characters (but the tab) and bytes that
// are no UTF-8 as \xNN. Allocates nothing: the console echo runs inside the plug-in's calls.
void WriteLine(const char* text, std::size_t n, std::FILE* to = stdout)
{
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  // One line at a time, also when the plug-in writes to the console from another thread.
  ::flockfile(to);
  for (std::size_t i = 0; i < n;) {
    char32_t c = 0;
    const std::size_t len = kirvo::host::Utf8Sequence(s + i, n - i, &c);
    if (len == 0 || (c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0)) {
      std::fprintf(to, "\\x%02X", len == 0 ? unsigned(s[i]) : unsigned(c));
      i += len == 0 ? 1 : len;
    } else {
      std::fwrite(s + i, 1, len, to);
      i += len;
    }
  }
  std::fputc('\n', to);
  if (to == stdout) NoteOutput();
  ::funlockfile(to);
}

std::string Formatted(const char* format, va_list args)
{
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text(n > 0 ? std::size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string text = Formatted(format, args);
  va_end(args);
  WriteLine(text.data(), text.size());
}

// A message on the error output, shown as safely as the lines: it may quote names from a scene (the
// rows of the instance dialog) or from the command line. The format ends with its line end.
void ErrorLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ErrorLine(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = Formatted(format, args);
  va_end(args);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  WriteLine(text.data(), text.size(), stderr);
}

// Writes text as it is (it is shown safely already); false when it did not reach the output.
bool WriteRaw(const std::string& text)
{
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  NoteOutput();
  return g_outputError == 0;
}

// Flushes the standard output; when a write to it failed, says so once. True when it failed.
bool OutputFailed()
{
  std::fflush(stdout);
  NoteOutput();
  if (g_outputError != 0 && !g_outputReported) {
    g_outputReported = true;
    ErrorLine("kirvo-host: the standard output could not be written: %s\n", std::strerror(g_outputError));
  }
  return g_outputError != 0;
}

std::string ExeDir()
{
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string p(buf);
  std::size_t s = p.rfind('/');
  return s == std::string::npos ? "." : p.substr(0, s);
}

struct Step
{
  std::string kind;
  Int32 id = 0;
  std::string file;
  std::string mode = "active";
  std::string dialogScript;
  std::vector<std::pair<Int32, std::string>> settings;
  std::string instances;
};

struct Options
{
  std::string plugins;
  Int32 api = KIRVO_HOST_API_VERSION;
  std::vector<kirvo::host::Answer> answers;
  std::string home;
  std::string world;
  bool quiet = false;
  std::string updateAddress;
  std::string updateCa;
  Int32 updateTimeout = 0;
  std::vector<Step> steps;
};

bool ParseInt(const std::string& s, Int32* out)
{
  Bool err = false;
  Int32 v = String(s).ToInt32(&err);
  if (err) return false;
  *out = v;
  return true;
}

// The marks of --instances by definition name ("i", "o", "k"); false when malformed.
bool InstanceMarks(const std::string& value, std::vector<std::pair<std::string, std::string>>* out)
{
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    const std::string item = value.substr(start, comma - start);
    const std::size_t eq = item.rfind('=');
    if (eq == std::string::npos || eq == 0) return false;
    const std::string mark = item.substr(eq + 1);
    if (mark != "i" && mark != "o" && mark != "k") return false;
    if (out) out->emplace_back(item.substr(0, eq), mark);
    start = comma + 1;
  }
  return true;
}

bool ValidInstances(const std::string& value)
{
  return value == "all" || value == "objects" || value == "none" || value == "cancel" || InstanceMarks(value, nullptr);
}

// Parses the command line; answers -1 to go on, else an exit code.
int Parse(int argc, char** argv, Options& o)
{
  // Each step takes a fixed number of arguments; new subcommands are added to this table.
  const std::map<std::string, int> stepArgs = {{"run", 1}, {"message", 1}, {"menu", 0}, {"tree", 0}, {"import", 1}, {"open", 1}, {"merge", 1}, {"check", 0}};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto need = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        ErrorLine("kirvo-host: %s needs %s (see --help)\n", a.c_str(), what);
        return nullptr;
      }
      return argv[++i];
    };
    // A file or folder: an empty one (an unset variable in a script, say) is no name, and taking it
    // as the option left out would use the default in silence (the user's own home, no world file).
    auto needPath = [&](const char* what) -> const char* {
      const char* v = need(what);
      if (v && !*v) {
        ErrorLine("kirvo-host: %s needs %s, not an empty name (see --help)\n", a.c_str(), what);
        return nullptr;
      }
      return v;
    };
    if (a == "--help" || a == "-h") {
      WriteRaw(kHelp);
      return OutputFailed() ? EXIT_OUTPUT_FAILED : EXIT_OK;
    } else if (a == "--plugins") {
      const char* v = needPath("a folder");
      if (!v) return EXIT_USAGE;
      o.plugins = v;
    } else if (a == "--api") {
      const char* v = need("a number");
      if (!v) return EXIT_USAGE;
      if (!ParseInt(v, &o.api)) {
        ErrorLine("kirvo-host: --api needs a number\n");
        return EXIT_USAGE;
      }
    } else if (a == "--answer") {
      const char* v = need("an answer word");
      if (!v) return EXIT_USAGE;
      kirvo::host::Answer ans;
      if (!kirvo::host::ParseAnswer(v, &ans)) {
        ErrorLine("kirvo-host: unknown answer '%s' (see --help)\n", v);
        return EXIT_USAGE;
      }
      o.answers.push_back(ans);
    } else if (a == "--home") {
      const char* v = needPath("a folder");
      if (!v) return EXIT_USAGE;
      o.home = v;
    } else if (a == "--world") {
      const char* v = needPath("a file");
      if (!v) return EXIT_USAGE;
      o.world = v;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--update-url" || a == "--update-ca") {
      // An empty address is the default (no server); a CA file needs a name.
      const char* v = a == "--update-url" ? need("an address") : needPath("a file");
      if (!v) return EXIT_USAGE;
      (a == "--update-url" ? o.updateAddress : o.updateCa) = v;
    } else if (a == "--update-timeout") {
      const char* v = need("milliseconds");
      if (!v) return EXIT_USAGE;
      if (!ParseInt(v, &o.updateTimeout) || o.updateTimeout <= 0) {
        ErrorLine("kirvo-host: --update-timeout needs a positive number of milliseconds\n");
        return EXIT_USAGE;
      }
    } else if (a == "--dialog" && !o.steps.empty() && o.steps.back().kind == "run") {
      const char* v = needPath("a file");
      if (!v) return EXIT_USAGE;
      o.steps.back().dialogScript = v;
    } else if (a == "--mode" || a == "--set" || a == "--instances" || a == "--dialog") {
      const char* v = a == "--dialog" ? needPath("a file") : need("a value");
      if (!v) return EXIT_USAGE;
      if (o.steps.empty() || (o.steps.back().kind != "import" && o.steps.back().kind != "open" && o.steps.back().kind != "merge")) {
        ErrorLine("kirvo-host: %s belongs to an import step (see --help)\n", a.c_str());
        return EXIT_USAGE;
      }
      Step& s = o.steps.back();
      std::string value = v;
      if (a == "--mode") {
        if (value != "new" && value != "active" && value != "update" && value != "proposed") {
          ErrorLine("kirvo-host: --mode is new, active, update or proposed\n");
          return EXIT_USAGE;
        }
        s.mode = value;
      } else if (a == "--set") {
        std::size_t eq = value.find('=');
        Int32 key = 0;
        if (eq == std::string::npos || !ParseInt(value.substr(0, eq), &key)) {
          ErrorLine("kirvo-host: --set needs KEY=VALUE with a numeric key\n");
          return EXIT_USAGE;
        }
        s.settings.emplace_back(key, value.substr(eq + 1));
      } else if (a == "--dialog") {
        s.dialogScript = value;
      } else {
        if (!ValidInstances(value)) {
          ErrorLine("kirvo-host: --instances is all, objects, none, cancel or NAME=i|o|k,...\n");
          return EXIT_USAGE;
        }
        s.instances = value;
      }
    } else if (a == "import" || a == "open" || a == "merge" || a == "dump") {
      const char* v = need("a file");
      if (!v) return EXIT_USAGE;
      Step s;
      s.kind = a;
      s.file = v;
      o.steps.push_back(s);
    } else if (stepArgs.count(a)) {
      Step s;
      s.kind = a;
      if (stepArgs.at(a) == 1) {
        const char* v = need("an id");
        if (!v) return EXIT_USAGE;
        if (!ParseInt(v, &s.id)) {
          ErrorLine("kirvo-host: %s needs a numeric id\n", a.c_str());
          return EXIT_USAGE;
        }
      }
      o.steps.push_back(s);
    } else {
      ErrorLine("kirvo-host: unknown argument '%s' (see --help)\n", a.c_str());
      return EXIT_USAGE;
    }
  }
  if (o.plugins.empty()) o.plugins = ExeDir() + "/../plugins";
  return -1;
}

// Prints the readable tree of a scene file; false (with one message) when it cannot be read.
bool DumpFile(const std::string& path)
{
  scenefile::Document file;
  scenefile::Error error;
  if (!scenefile::LoadSceneFile(path, &file, &error, 0)) {
    ErrorLine("kirvo-host: %s: %s\n", path.c_str(), error.message.c_str());
    return false;
  }
  scenefile::SceneDocumentTree tree;
  const bool document = file.header.ident == scenefile::kIdentDocument;
  if (document && !scenefile::DecodeSceneDocument(file, &tree, &error)) {
    ErrorLine("kirvo-host: %s: %s\n", path.c_str(), error.message.c_str());
    return false;
  }
  // A tree that does not reach the output (a full disk, for one) is no dump.
  const std::string text = scenefile::DumpSceneFile(file, document ? &tree : nullptr);
  if (!WriteRaw(text)) {
    if (!g_outputReported)
      ErrorLine("kirvo-host: %s: the tree could not be written: %s\n", path.c_str(), std::strerror(g_outputError));
    g_outputReported = true;
    return false;
  }
  return true;
}

std::string Hex(Int32 v)
{
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", unsigned(v));
  return b;
}

void PrintPlugins()
{
  auto list = kirvo::host::GetRegisteredPlugins();
  Line("host: registered plug-ins: %zu", list.size());
  for (const auto& p : list) {
    char head[64];
    std::snprintf(head, sizeof head, "host:   %-11s %-8d ", kirvo::host::PluginTypeName(p.type), p.id);
    std::string line = head + ("\"" + p.name + "\" flags " + Hex(p.info));
    if (!p.icon.empty())
      line += " icon " + p.icon + " (" + std::to_string(p.iconWidth) + "x" + std::to_string(p.iconHeight) + ")";
    if (!p.description.empty()) line += " description " + p.description;
    if (!p.help.empty()) line += " help \"" + p.help + "\"";
    WriteLine(line.data(), line.size());
  }
  auto icons = kirvo::host::GetRegisteredIconIds();
  if (!icons.empty()) {
    std::string line = "host: registered icons:";
    for (Int32 id : icons) {
      const BaseBitmap* b = GetIcon(id);
      line += " " + std::to_string(id) + " (" + std::to_string(b ? b->GetBw() : 0) + "x" + std::to_string(b ? b->GetBh() : 0) + ")";
    }
    WriteLine(line.data(), line.size());
  }
}

void PrintTree()
{
  BaseDocument* doc = GetActiveDocument();
  Line("host: document \"%s\" (%d document%s open)", doc ? doc->GetDocumentName().GetUtf8().c_str() : "",
              kirvo::host::GetDocumentCount(), kirvo::host::GetDocumentCount() == 1 ? "" : "s");
  auto lines = kirvo::host::DumpDocument(doc);
  if (lines.empty()) Line("host:   (no objects)");
  for (const auto& l : lines) Line("host:   %s", l.c_str());
  for (const auto& l : kirvo::host::DumpMaterials(doc)) Line("host:   %s", l.c_str());
}

// A warning or error box (exclamation or stop icon) among the prompts from `from` on.
bool ErrorBoxSince(std::size_t from)
{
  const auto log = kirvo::host::GetPromptLog();
  for (std::size_t i = from; i < log.size(); ++i) {
    const Int32 icon = log[i].type & 0x70;
    if (log[i].kind == "box" && (icon == GEMB_ICONSTOP || icon == GEMB_ICONEXCLAMATION)) return true;
  }
  return false;
}

// The exit code of a step that answered `ok`, with the prompts it showed from `from` on.
int StepExitCode(bool ok, std::size_t from)
{
  if (!ok) return EXIT_COMMAND_FAILED;
  return ErrorBoxSince(from) ? EXIT_ERROR_BOX : EXIT_OK;
}

std::size_t g_promptsShown = 0;
std::size_t g_addressesShown = 0;
void PrintNewPrompts()
{
  const auto addresses = kirvo::host::GetOpenedWebAddresses();
  for (; g_addressesShown < addresses.size(); ++g_addressesShown)
    Line("host: opened web address %s", addresses[g_addressesShown].c_str());
  auto log = kirvo::host::GetPromptLog();
  for (; g_promptsShown < log.size(); ++g_promptsShown) {
    const auto& p = log[g_promptsShown];
    Line("host: prompt %s \"%s\" -> %d%s%s", p.kind.c_str(), p.text.c_str(), p.answer,
                p.file.empty() ? "" : (" " + p.file).c_str(), p.scripted ? " (scripted)" : " (default)");
  }
}

// The instance dialog's tree (the plug-in's dialog resource 20000) and its mark columns.
constexpr Int32 kInstanceTree = 20002;
const Int32 kObjectColumn = KirvoFourCC('c', 'o', 'b', 'j');
const Int32 kInstanceColumn = KirvoFourCC('c', 'i', 'n', 's');
const Int32 kKeepColumn = KirvoFourCC('c', 'u', 'p', 'd');

// Whether a mark icon of a row is lit, as the tree last drew it (an unlit mark is dimmed).
bool MarkLit(const kirvo::host::TreeViewState& tree, Int32 row, Int32 column)
{
  if (row < 0 || std::size_t(row) >= tree.rows.size()) return false;
  const auto cell = tree.rows[std::size_t(row)].cells.find(column);
  if (cell == tree.rows[std::size_t(row)].cells.end()) return false;
  for (const std::string& line : cell->second) {
    const std::size_t at = line.rfind(" mode ");
    if (line.compare(0, 7, "bitmap ") == 0 && at != std::string::npos)
      return (std::atoi(line.c_str() + at + 6) & BMP_DIMIMAGE) == 0;
  }
  return false;
}

bool MarkLit(GeDialog& dialog, Int32 row, Int32 column)
{
  return MarkLit(kirvo::host::GetTreeViewState(dialog, kInstanceTree), row, column);
}

// The pop-ups above the instance dialog's mark columns and their entries.
constexpr Int32 kObjectPopup = 20003;
constexpr Int32 kInstancePopup = 20004;
constexpr Int32 kPopupMarkAll = 1;
constexpr Int32 kPopupUnmarkAll = 2;

// Makes the instance dialog's rows show what --instances asks, as a user would: whole columns through
// their pop-ups, then the marks of single rows ("o", "i", "k" or "" for none) by clicks. A click
// repaints the whole tree, so that only the rows the pop-ups leave wrong are clicked: a kept mark
// after marking every row as instances, and the rows named. False (with a message) when the dialog
// refuses an action.
bool MarkInstanceRows(GeDialog& dialog, const std::string& instances)
{
  std::vector<std::pair<std::string, std::string>> marks;
  if (instances != "all" && instances != "objects" && instances != "none") InstanceMarks(instances, &marks);
  // A misspelt name would otherwise leave its row unmarked without a word.
  for (const auto& m : marks) {
    if (kirvo::host::FindTreeRow(dialog, kInstanceTree, m.first) < 0) {
      ErrorLine("kirvo-host: instance dialog: --instances: the tree shows no row \"%s\"\n", m.first.c_str());
      return false;
    }
  }
  auto popup = [&](Int32 gadget, Int32 entry) {
    if (kirvo::host::ChangeGadget(dialog, gadget, GeData(entry))) return true;
    ErrorLine("kirvo-host: instance dialog: --instances: the pop-up %d refused entry %d\n", gadget, entry);
    return false;
  };
  if (instances == "all") {
    if (!popup(kInstancePopup, kPopupMarkAll)) return false;
  } else if (instances == "objects") {
    if (!popup(kObjectPopup, kPopupMarkAll)) return false;
  } else if (!popup(kObjectPopup, kPopupUnmarkAll) || !popup(kInstancePopup, kPopupUnmarkAll)) {
    return false;
  }
  std::vector<std::pair<std::string, std::string>> work;
  if (instances == "all") {
    const kirvo::host::TreeViewState tree = kirvo::host::GetTreeViewState(dialog, kInstanceTree);
    for (std::size_t r = 0; r < tree.rows.size(); ++r)
      if (MarkLit(tree, Int32(r), kKeepColumn)) work.push_back({tree.rows[r].name, "i"});
  } else {
    work = marks;
  }
  for (const auto& w : work) {
    const std::string& name = w.first;
    const std::string& want = w.second;
    // A click may sort the rows again: each row is found by its name.
    auto row = [&] { return kirvo::host::FindTreeRow(dialog, kInstanceTree, name); };
    auto click = [&](Int32 column) {
      if (kirvo::host::ClickTreeCell(dialog, kInstanceTree, row(), column)) return true;
      ErrorLine("kirvo-host: instance dialog: --instances: the tree refused a click on row \"%s\"\n",
                   name.c_str());
      return false;
    };
    if (want == "o" && !MarkLit(dialog, row(), kObjectColumn) && !click(kObjectColumn)) return false;
    if (want == "i" || want == "k") {
      if (!MarkLit(dialog, row(), kInstanceColumn) && !click(kInstanceColumn)) return false;
      if (MarkLit(dialog, row(), kKeepColumn) != (want == "k") && !click(kKeepColumn)) return false;
    }
  }
  return true;
}

// One action for the options dialog, with where it came from for the error message.
struct DialogAction
{
  std::string line;
  std::string origin;
};

bool ReadDialogScript(const std::string& path, std::vector<DialogAction>* out);

// The step's options as actions on the options dialog: the run mode, the settings, the script.
// False (with a message) when the script file cannot be read.
bool DialogActions(const Step& s, std::vector<DialogAction>* out)
{
  if (s.mode != "proposed") {
    const char* gadget = s.mode == "new" ? "11304" : s.mode == "update" ? "11306" : "11305";
    out->push_back({std::string(gadget) + " click", "--mode " + s.mode});
  }
  for (const auto& kv : s.settings)
    out->push_back({std::to_string(kv.first) + " set " + kv.second, "--set " + std::to_string(kv.first) + "=" + kv.second});
  return ReadDialogScript(s.dialogScript, out);
}

// The lines of a dialog script file (none for an empty name); false (with a message) when it
// cannot be read.
bool ReadDialogScript(const std::string& path, std::vector<DialogAction>* out)
{
  if (path.empty()) return true;
  // A regular file only: a FIFO would wait for a writer for ever, a device such as /dev/zero never
  // ends, and a folder would read as a script without actions.
  std::FILE* f = kirvo::internal::OpenRegularFile(path, "rb");
  if (!f) {
    const int why = errno;
    ErrorLine("kirvo-host: --dialog: cannot read %s: %s\n", path.c_str(),
                 why == EINVAL ? "not a regular file" : std::strerror(why));
    return false;
  }
  std::string line;
  int no = 0;
  for (int c = std::fgetc(f);; c = std::fgetc(f)) {
    if (c == EOF || c == '\n') {
      ++no;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (c != EOF || !line.empty()) out->push_back({line, path + ":" + std::to_string(no)});
      line.clear();
      if (c == EOF) break;
    } else {
      line += char(c);
    }
  }
  std::fclose(f);
  return true;
}

// Drives the dialogs of the step: the first modal dialog that has the marker gadget (the options
// dialog has its run-mode group 11303; 0: any dialog) with the actions, and the instance dialog with
// --instances. A refused action is reported, cancels the dialog, as Esc would, and sets *refused.
// The `later` answers (for the dialogs that open after the driven one) are queued once its actions
// ran, behind the answers that the actions queued for its own prompts.
void DriveDialogs(std::vector<DialogAction> actions, const std::string& instances, std::shared_ptr<bool> refused,
                  std::vector<kirvo::host::Answer> later = {}, const char* what = "options dialog", Int32 marker = 11303)
{
  auto done = std::make_shared<bool>(false);
  kirvo::host::SetDialogDriver([actions, done, instances, refused, later, what, marker](GeDialog& dialog) {
    if (!instances.empty() && kirvo::host::GetTreeViewState(dialog, kInstanceTree).exists) {
      if (instances == "cancel" || MarkInstanceRows(dialog, instances)) return;
      *refused = true;
      if (kirvo::host::IsDialogOpen(dialog)) dialog.Command(IDC_CANCEL, BaseContainer());
      return;
    }
    if (*done || (marker != 0 && !kirvo::host::FindDialogGadget(dialog, marker, nullptr))) return;
    *done = true;
    for (const DialogAction& a : actions) {
      std::string error;
      if (kirvo::host::RunDialogScript(dialog, {a.line}, &error)) continue;
      const std::size_t colon = error.find(": ");
      ErrorLine("kirvo-host: %s: %s: %s\n", what, a.origin.c_str(),
                   colon == std::string::npos ? error.c_str() : error.c_str() + colon + 2);
      *refused = true;
      if (kirvo::host::IsDialogOpen(dialog)) dialog.Command(IDC_CANCEL, BaseContainer());
      return;
    }
    for (const kirvo::host::Answer& a : later) kirvo::host::PushAnswer(a);
  });
}

void Settle()
{
  kirvo::host::RunMainThreadJobs();
  kirvo::host::DeliverCoreMessages();
  kirvo::host::RunMainThreadJobs();
  PrintNewPrompts();
  std::fflush(stdout);
}

// One import or open step's dialogs while it runs.
struct ImportDriving
{
  bool scripted = false;
  std::shared_ptr<bool> refused = std::make_shared<bool>(false);
  std::size_t prompts = 0;

  // The step's exit code: a dialog action that was refused fails the step, also when the import
  // went on without what it asked (the instance dialog's cancel is no failure of the import).
  int ExitCode(bool ok) const { return *refused ? EXIT_COMMAND_FAILED : StepExitCode(ok, prompts); }
};

// Drives the dialogs of an import step as it asks; when no --answer word is queued, the file
// selector (withFile) gets the step's file and the two dialogs are confirmed (the instance dialog
// cancelled for --instances cancel).
ImportDriving BeginImport(const Step& s, const std::vector<DialogAction>& actions, bool withFile)
{
  using kirvo::host::Answer;
  using kirvo::host::AnswerKind;
  ImportDriving d;
  d.scripted = kirvo::host::PendingAnswers() == 0;
  std::vector<Answer> later;
  if (d.scripted) {
    if (withFile) kirvo::host::PushFile(s.file);
    kirvo::host::PushAnswer(Answer{AnswerKind::DialogOk, std::string(), 0});
    later.push_back(Answer{s.instances == "cancel" ? AnswerKind::DialogCancel : AnswerKind::DialogOk, std::string(), 0});
  }
  DriveDialogs(actions, s.instances, d.refused, later);
  d.prompts = kirvo::host::GetPromptLog().size();
  return d;
}

void EndImport(const ImportDriving& d)
{
  kirvo::host::SetDialogDriver(nullptr);
  // The instance dialog opens only when the scene has definitions.
  if (d.scripted) kirvo::host::ClearAnswers();
  Settle();
}

int Main(int argc, char** argv)
{
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options o;
  int rc = Parse(argc, argv, o);
  if (rc >= 0) return rc;

  bool onlyDumps = !o.steps.empty();
  for (const auto& s : o.steps) onlyDumps = onlyDumps && s.kind == "dump";
  if (onlyDumps) {
    int dumpCode = EXIT_OK;
    for (const auto& s : o.steps) {
      if (!DumpFile(s.file)) dumpCode = EXIT_DUMP_FAILED;
    }
    return OutputFailed() ? EXIT_OUTPUT_FAILED : dumpCode;
  }

  kirvo::host::Reset();
  if (!o.world.empty()) {
    std::string error;
    if (!kirvo::host::LoadWorldContainers(o.world, &error)) {
      ErrorLine("kirvo-host: --world: %s\n", error.c_str());
      return EXIT_USAGE;
    }
  }
  if (!o.home.empty()) kirvo::host::SetHomeFolder(o.home);
  // The updater asks no server unless one is named here; the settings of this run replace those
  // that --world kept, so that a CA file or time-out given once does not stay.
  BaseContainer updater;
  updater.SetString(1000, String(o.updateAddress));
  if (!o.updateCa.empty()) updater.SetString(1001, String(o.updateCa));
  if (o.updateTimeout > 0) {
    updater.SetInt32(1002, o.updateTimeout);
    updater.SetInt32(1003, o.updateTimeout);
  }
  SetWorldPluginData(1028635, updater, false);
  if (!o.quiet) kirvo::host::SetConsoleEcho([](const std::string& line) { WriteLine(line.data(), line.size()); });
  for (const auto& a : o.answers) kirvo::host::PushAnswer(a);

  Line("host: kirvo-host, API %d, plug-ins folder %s", o.api, o.plugins.c_str());
  auto reports = kirvo::host::LoadPluginFolder(o.plugins, o.api);
  int exitCode = EXIT_OK;
  if (reports.empty()) {
    ErrorLine("kirvo-host: no plug-in (*.so) found in %s\n", o.plugins.c_str());
    return EXIT_NO_PLUGIN;
  }
  bool usable = false;
  for (const auto& r : reports) {
    switch (r.result) {
      case kirvo::host::LoadResult::Ok:
        Line("host: loaded %s", r.path.c_str());
        usable = true;
        break;
      case kirvo::host::LoadResult::OpenFailed:
      case kirvo::host::LoadResult::NoEntry:
        ErrorLine("kirvo-host: cannot load %s: %s\n", r.path.c_str(), r.message.c_str());
        if (exitCode == EXIT_OK) exitCode = EXIT_NO_PLUGIN;
        break;
      case kirvo::host::LoadResult::Refused:
        ErrorLine("kirvo-host: %s: %s\n", r.path.c_str(), r.message.c_str());
        if (exitCode == EXIT_OK) exitCode = EXIT_REFUSED;
        break;
      case kirvo::host::LoadResult::StartFailed:
        ErrorLine("kirvo-host: %s: the plug-in's start failed (OnPluginStart answered false)\n", r.path.c_str());
        if (exitCode == EXIT_OK) exitCode = EXIT_START_FAILED;
        break;
    }
  }
  Settle();
  PrintPlugins();
  if (OutputFailed() && exitCode == EXIT_OK) exitCode = EXIT_OUTPUT_FAILED;

  if (usable || exitCode == EXIT_START_FAILED) {
    for (const auto& s : o.steps) {
      if (s.kind == "run") {
        Line("host: run %d", s.id);
        if (!FindCommandPlugin(s.id)) {
          ErrorLine("kirvo-host: %d is not a registered command\n", s.id);
          if (exitCode == EXIT_OK) exitCode = EXIT_UNKNOWN_COMMAND;
          continue;
        }
        std::vector<DialogAction> actions;
        if (!ReadDialogScript(s.dialogScript, &actions)) {
          if (exitCode == EXIT_OK) exitCode = EXIT_USAGE;
          continue;
        }
        auto refused = std::make_shared<bool>(false);
        if (!actions.empty()) DriveDialogs(actions, std::string(), refused, {}, "dialog", 0);
        const std::size_t prompts = kirvo::host::GetPromptLog().size();
        // The host runs no command that is disabled on the document (the sorter and the cleaner
        // need selected objects).
        if (!(FindCommandPlugin(s.id)->GetState(GetActiveDocument()) & CMD_ENABLED))
          ErrorLine("kirvo-host: command %d is disabled on the active document: not run\n", s.id);
        Bool ok = kirvo::host::RunCommand(s.id);
        kirvo::host::SetDialogDriver(nullptr);
        Settle();
        Line("host: command %d answered %s", s.id, ok ? "true" : "false");
        if (exitCode == EXIT_OK) exitCode = *refused ? EXIT_COMMAND_FAILED : StepExitCode(ok, prompts);
      } else if (s.kind == "message") {
        Bool ok = kirvo::host::SendPluginMessage(s.id, nullptr);
        Settle();
        Line("host: message %d answered %s", s.id, ok ? "true" : "false");
      } else if (s.kind == "menu") {
        Line("host: menu M_EDITOR");
        for (const auto& l : kirvo::host::DumpMenu("M_EDITOR")) Line("host:   %s", l.c_str());
      } else if (s.kind == "tree") {
        PrintTree();
      } else if (s.kind == "import") {
        const Int32 importCommand = 1027288;
        Line("host: import %s (mode %s)", s.file.c_str(), s.mode.c_str());
        if (!FindCommandPlugin(importCommand)) {
          ErrorLine("kirvo-host: the import command %d is not registered\n", importCommand);
          if (exitCode == EXIT_OK) exitCode = EXIT_UNKNOWN_COMMAND;
          continue;
        }
        std::vector<DialogAction> actions;
        if (!DialogActions(s, &actions)) {
          if (exitCode == EXIT_OK) exitCode = EXIT_USAGE;
          continue;
        }
        const ImportDriving driving = BeginImport(s, actions, true);
        Bool ok = kirvo::host::RunCommand(importCommand);
        EndImport(driving);
        Line("host: import answered %s", ok ? "true" : "false");
        if (exitCode == EXIT_OK) exitCode = driving.ExitCode(ok);
      } else if (s.kind == "open" || s.kind == "merge") {
        Line("host: %s %s", s.kind.c_str(), s.file.c_str());
        std::vector<DialogAction> actions;
        if (!DialogActions(s, &actions)) {
          if (exitCode == EXIT_OK) exitCode = EXIT_USAGE;
          continue;
        }
        const ImportDriving driving = BeginImport(s, actions, false);
        const kirvo::host::OpenReport r = kirvo::host::OpenSceneFile(s.file, s.kind == "merge");
        EndImport(driving);
        Line("host: %s answered %d%s%s", s.kind.c_str(), int(r.result), r.message.empty() ? "" : ": ", r.message.c_str());
        if (exitCode == EXIT_OK) exitCode = driving.ExitCode(r.result == kirvo::host::OpenResult::Ok);
      } else if (s.kind == "dump") {
        if (!DumpFile(s.file) && exitCode == EXIT_OK) exitCode = EXIT_DUMP_FAILED;
      } else if (s.kind == "check") {
        const auto faults = kirvo::host::CheckDocument(GetActiveDocument());
        for (const auto& f : faults) Line("host: check fault: %s", f.c_str());
        Line("host: check %s (%zu fault%s)", faults.empty() ? "passed" : "failed", faults.size(), faults.size() == 1 ? "" : "s");
        if (!faults.empty() && exitCode == EXIT_OK) exitCode = EXIT_CHECK_FAILED;
      }
      // What a step printed is part of its result: a step whose lines are lost fails.
      if (OutputFailed() && exitCode == EXIT_OK) exitCode = EXIT_OUTPUT_FAILED;
    }
  }

  PrintTree();
  std::size_t left = kirvo::host::PendingAnswers();
  if (left) Line("host: %zu scripted answer%s not used", left, left == 1 ? "" : "s");
  kirvo::host::UnloadAllPlugins();
  if (!o.world.empty()) {
    std::string error;
    if (!kirvo::host::SaveWorldContainers(o.world, &error)) {
      ErrorLine("kirvo-host: --world: %s\n", error.c_str());
      if (exitCode == EXIT_OK) exitCode = EXIT_USAGE;
    }
  }
  kirvo::host::SetConsoleEcho(nullptr);
  if (OutputFailed() && exitCode == EXIT_OK) exitCode = EXIT_OUTPUT_FAILED;
  Line("host: shut down, exit code %d", exitCode);
  return OutputFailed() && exitCode == EXIT_OK ? EXIT_OUTPUT_FAILED : exitCode;
}

}  // namespace

#if defined(KIRVO_SANITIZE_DEFAULTS)
// Built with the address sanitizer: its record of the thread-local blocks of libraries loaded with
// dlopen (the plug-ins and what they link) can be misread on this C library, and its leak check
// then crashes at exit. Nothing here keeps memory only in such a block.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
  return "intercept_tls_get_addr=0";
}
#endif

// Memory that runs short outside the plug-in's calls ends the program with a code of its own.
int main(int argc, char** argv)
{
  try {
    return Main(argc, argv);
  } catch (...) {
    std::fputs("kirvo-host: out of memory\n", stderr);
    return EXIT_OUT_OF_MEMORY;
  }
}
