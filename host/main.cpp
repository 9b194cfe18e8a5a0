// kirvo-host: the headless host. Loads every plug-in of the plug-ins folder exactly as the host
// does (dlopen, c4d_main), prints the console and the registered plug-ins, runs commands with
// scripted answers, prints the document tree and shuts the plug-ins down.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "arguments.h"
#include "c4d.h"
#include "c4d_basematerial.h"
#include "dialog_script.h"
#include "dump.h"
#include "exit_code.h"
#include "kirvo_host.h"
#include "kirvo_host_check.h"
#include "kirvo_host_dialog.h"
#include "kirvo_host_open.h"
#include "output.h"

using namespace kirvo::hostprogram;

namespace {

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
  std::shared_ptr<DialogDriving> dialogs;
  std::size_t prompts = 0;

  // The step's exit code: a dialog action that was refused fails the step, also when the import
  // went on without what it asked (the instance dialog's cancel is no failure of the import).
  int ExitCode(bool ok) const { return dialogs->refused ? EXIT_COMMAND_FAILED : StepExitCode(ok, prompts); }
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
  d.dialogs = DriveDialogs(actions, s.instances, later);
  d.prompts = kirvo::host::GetPromptLog().size();
  return d;
}

void EndImport(const ImportDriving& d)
{
  kirvo::host::SetDialogDriver(nullptr);
  // The instance dialog opens only when the scene has definitions.
  if (d.scripted) kirvo::host::ClearAnswers();
  Settle();
  ReportWaitingActions(*d.dialogs);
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
        std::shared_ptr<DialogDriving> dialogs = std::make_shared<DialogDriving>();
        if (!actions.empty()) dialogs = DriveDialogs(actions, std::string(), {}, "dialog", 0);
        const std::size_t prompts = kirvo::host::GetPromptLog().size();
        // The host runs no command that is disabled on the document (the sorter and the cleaner
        // need selected objects).
        if (!(FindCommandPlugin(s.id)->GetState(GetActiveDocument()) & CMD_ENABLED))
          ErrorLine("kirvo-host: command %d is disabled on the active document: not run\n", s.id);
        Bool ok = kirvo::host::RunCommand(s.id);
        kirvo::host::SetDialogDriver(nullptr);
        Settle();
        Line("host: command %d answered %s", s.id, ok ? "true" : "false");
        if (exitCode == EXIT_OK) exitCode = dialogs->refused ? EXIT_COMMAND_FAILED : StepExitCode(ok, prompts);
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
