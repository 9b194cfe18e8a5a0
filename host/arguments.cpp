/*
 * Turns kirvo-host's argv into Options in one left-to-right pass, and holds the text that --help
 * prints. Global options may stand anywhere. Step words append a Step, and the import options
 * --mode, --set, --instances and --dialog change whichever step was appended last, so they must
 * follow it. Every value is checked as it is read: the first bad argument prints one message on
 * the error output and ends parsing with the usage exit code. ParseInt converts every numeric
 * value, and ExeDir supplies the default plug-ins folder once all arguments have been seen.
 */
#include "arguments.h"

#include <map>
#include <unistd.h>

#include "c4d.h"
#include "exit_code.h"
#include "instance_driver.h"
#include "output.h"

namespace kirvo {
namespace hostprogram {

namespace {

// The text that --help writes as a whole. Its option, step and exit-code lists describe what Parse
// below accepts, so a new option or step word needs an entry both here and in Parse.
const char* const kHelp =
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
  "  tree             print the document tree now; a light or camera shows where it stands in the\n"
  "                   world, [position: (x, y, z)], where its target null stands, [target: (x, y, z)],\n"
  "                   and a camera its [focal length: F]\n"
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
  "                     and in a tree view (rows as shown, from 0, or a row's name in quotes;\n"
  "                     columns by code):\n"
  "                       <id> cell <row> <col> click|double|right [shift|ctrl] [menu N]\n"
  "                                              a click in a cell: shift adds the row to the\n"
  "                                              selection, ctrl adds or removes it; menu N picks\n"
  "                                              entry N of a right click's menu, e.g.\n"
  "                                              20002 cell \"Chair\" cins click (a mark),\n"
  "                                              20002 cell 1 name click shift (select a row),\n"
  "                                              20002 cell 0 name double (a double click)\n"
  "                       <id> header <col> [right|double]\n"
  "                                              a click on a column's header, e.g.\n"
  "                                              20002 header cnt0 (sorts; again: the other way)\n"
  "                       <id> fold <row>        a click on a row's fold mark, e.g. 20002 fold 0\n"
  "                       <id> print             prints the tree's rows as the dialog shows them, in\n"
  "                                              their order: the name, each column's icons (lit or\n"
  "                                              dimmed) and texts, whether selected, e.g.\n"
  "                                              20002 print; any other gadget: its value, entries\n"
  "                                              and link as kirvo_host_dialog.h DumpDialog shows\n"
  "                                              them, e.g. 21505 print (the update dialog's link)\n"
  "                     \"#\" starts a comment. A line goes to the dialog that has its gadget: from\n"
  "                     the first line whose gadget the options dialog lacks on, the lines wait for\n"
  "                     the instance dialog and run there after --instances; a line that no dialog\n"
  "                     of the step has fails the step. Gadgets of the options dialog: run mode\n"
  "                     11304 to 11306, earlier imports 11307, presets 11404 (list) and 11406 to\n"
  "                     11409 (save, rename, new, delete), help 11102; options by their preset keys.\n"
  "                     Gadgets of the instance dialog: its tree 20002 (columns cobj, cins and cupd:\n"
  "                     the marks objects, instances and kept; name, type and cnt0: the count) and\n"
  "                     the pop-ups above the marks, 20003 (objects) and 20004 (instances), whose\n"
  "                     entries are 1 mark all, 2 none, 3 invert, e.g. \"20004 set 3\"\n"
  "    --instances I    what the user does in the instance dialog, which opens when the scene places\n"
  "                     repeated elements; its tree shows one row per definition with three marks\n"
  "                     (objects, instances, instance source kept unchanged by updates). I is all\n"
  "                     (every row as instances), objects (every row as separate objects), none\n"
  "                     (no row), cancel (the dialog is cancelled: no instances this run) or marks\n"
  "                     by definition name, NAME=i|o|k,... (i instances, o objects, k instances\n"
  "                     kept unchanged; rows not named: none; a NAME that no row shows is refused;\n"
  "                     in a NAME, \\, stands for a comma and \\\\ for a backslash, e.g.\n"
  "                     'Chair\\, red=i,A=B=o' for the rows \"Chair, red\" and \"A=B\").\n"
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
  "     the file through a scene loader; run, import, open: a dialog refused a scripted action;\n"
  "     import, open: a script line named a gadget that no dialog of the step had\n"
  "  7  check: the tree has faults\n"
  "  8  run, import, open: the step answered success, but the plug-in showed a warning or error box\n"
  "     during it (the File > Open route answers success for a file the plug-in refused)\n"
  "  9  the host program itself ran out of memory\n"
  "  10 dump: the file could not be read or is malformed, or its tree could not be written; any\n"
  "     step (and --help): the standard output could not be written (a full disk), said once on the\n"
  "     error output\n"
  "  The first failing step sets the exit code; later steps still run.\n";

// The folder that holds the running executable, read from the /proc/self/exe link; "." when the
// link cannot be read or holds no slash.
std::string ExeDir()
{
  // readlink does not add a terminating NUL, so at most sizeof buf - 1 bytes are read and the
  // terminator is written by hand after them.
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // On failure readlink answers -1, and the current folder stands in, so the default plug-ins
  // folder becomes "./../plugins".
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string p(buf);
  // Cuts off the last path component: "/opt/kirvo/bin/kirvo-host" gives "/opt/kirvo/bin".
  std::size_t s = p.rfind('/');
  return s == std::string::npos ? "." : p.substr(0, s);
}

// Converts through the SDK String's ToInt32. *out is written only when no error is flagged, so a
// refused value leaves the caller's field as it was.
bool ParseInt(const std::string& s, Int32* out)
{
  Bool err = false;
  Int32 v = String(s).ToInt32(&err);
  if (err) return false;
  *out = v;
  return true;
}

}  // namespace

// Answers -1 when the host should go on, otherwise an exit code. Options are filled in place, so
// on a usage error some fields may already hold values from earlier arguments.
int Parse(int argc, char** argv, Options& o)
{
  // Each step takes a fixed number of arguments; new subcommands are added to this table.
  const std::map<std::string, int> stepArgs = {{"run", 1}, {"message", 1}, {"menu", 0}, {"tree", 0}, {"import", 1}, {"open", 1}, {"merge", 1}, {"check", 0}};
  // Starts at 1 to skip the program name. The need lambdas advance i past each value they take, so
  // the loop resumes after that value.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the current one and consumes it. At the end of argv it reports, for
    // example, "--api needs a number" and answers null, which every caller turns into the usage
    // exit code.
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
      // need accepts an empty argument; only path options add the refusal of an empty name.
      const char* v = need(what);
      if (v && !*v) {
        ErrorLine("kirvo-host: %s needs %s, not an empty name (see --help)\n", a.c_str(), what);
        return nullptr;
      }
      return v;
    };
    // Ends parsing at once: later arguments are not checked and no step is run. A failed write of
    // the help text turns into the output-failure exit code.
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
      // Any number the conversion accepts is stored; an API version below 21000 is refused later
      // by the plug-in, not here.
      if (!ParseInt(v, &o.api)) {
        ErrorLine("kirvo-host: --api needs a number\n");
        return EXIT_USAGE;
      }
    } else if (a == "--answer") {
      const char* v = need("an answer word");
      if (!v) return EXIT_USAGE;
      // Each answer word is checked now, so a typo fails with a usage error rather than at its
      // prompt. Answers are queued in command-line order.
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
      // Zero and negative values are refused, so the Options default of 0 can only remain when the
      // option is absent.
      if (!ParseInt(v, &o.updateTimeout) || o.updateTimeout <= 0) {
        ErrorLine("kirvo-host: --update-timeout needs a positive number of milliseconds\n");
        return EXIT_USAGE;
      }
    } else if (a == "--dialog" && !o.steps.empty() && o.steps.back().kind == "run") {
      const char* v = needPath("a file");
      if (!v) return EXIT_USAGE;
      o.steps.back().dialogScript = v;
    } else if (a == "--mode" || a == "--set" || a == "--instances" || a == "--dialog") {
      // The value is taken before the step check, so a trailing "--mode" reports a missing value
      // rather than a missing import step.
      const char* v = a == "--dialog" ? needPath("a file") : need("a value");
      if (!v) return EXIT_USAGE;
      // Attaches only to the step appended last: in "import a.c4d --mode new open b.c4d", a.c4d
      // gets mode new and b.c4d keeps "active". A dump step takes none of these options.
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
        // Splits at the first '=': "12112=/" gives key 12112 and value "/", and "1=a=b" gives key
        // 1 and value "a=b". Repeated keys are all kept, in order.
        std::size_t eq = value.find('=');
        Int32 key = 0;
        if (eq == std::string::npos || !ParseInt(value.substr(0, eq), &key)) {
          ErrorLine("kirvo-host: --set needs KEY=VALUE with a numeric key\n");
          return EXIT_USAGE;
        }
        s.settings.emplace_back(key, value.substr(eq + 1));
      } else if (a == "--dialog") {
        // A second --dialog on the same step replaces the first.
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
      // Any other word ends parsing, including a misspelt option or a stray value.
      ErrorLine("kirvo-host: unknown argument '%s' (see --help)\n", a.c_str());
      return EXIT_USAGE;
    }
  }
  // Filled in only after the loop, so --plugins wins wherever it stands. The default is relative
  // to the executable's folder, not the working folder: for example "/opt/kirvo/bin/../plugins".
  if (o.plugins.empty()) o.plugins = ExeDir() + "/../plugins";
  // -1 cannot be confused with an exit code, since all of those are zero or positive.
  return -1;
}

}  // namespace hostprogram
}  // namespace kirvo
