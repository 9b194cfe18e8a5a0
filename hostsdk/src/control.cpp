// The host control API (kirvo_host.h).
#include "host_state.h"

using namespace kirvo::internal;

namespace kirvo {
namespace host {

void Reset()
{
  // Puts the host back to its starting state. Each group of fields guarded by a mutex is cleared
  // under that mutex.
  HostState& s = State();
  ResetDocuments();
  ResetRegistry();
  {
    std::lock_guard<std::mutex> lock(s.consoleMutex);
    s.console.clear();
  }
  {
    std::lock_guard<std::mutex> lock(s.worldMutex);
    s.world.clear();
    s.worldReplaced.clear();
  }
  s.strings.clear();
  s.descriptions.clear();
  s.resFolder.clear();
  s.timerMode = 0;
  s.timerFn = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.statusMutex);
    s.status = StatusBar();
    s.statusHistory.clear();
  }
  s.mouse = MOUSE_NORMAL;
  s.mouseHistory.clear();
  s.eventCount = 0;
  s.stopThreadsCount = 0;
  s.executed.clear();
  s.webAddresses.clear();
  {
    std::lock_guard<std::mutex> lock(s.coreMutex);
    s.coreMessages.clear();
    s.pendingCore.clear();
  }
  s.answers.clear();
  s.prompts.clear();
  s.opened.clear();
  s.openHook = nullptr;
  s.home = DefaultHome();
  {
    std::lock_guard<std::mutex> lock(s.allocMutex);
    s.allocSkip = -1;
    s.allocFailCount = 0;
  }
  ResetMenus();
  // The thread that calls Reset becomes the main thread.
  s.mainThread = std::this_thread::get_id();
  {
    // Dropped jobs release their waiting threads.
    std::lock_guard<std::mutex> lock(s.jobMutex);
    // Each dropped job is marked done and waiting threads are woken, so none of them blocks on a
    // job that will never run.
    for (auto& j : s.jobs) j->done = true;
    s.jobs.clear();
  }
  s.jobCv.notify_all();
  // The plugin path is cleared only when no plugin files are loaded.
  if (s.files.empty()) s.pluginPath.clear();
}

Bool RunCommand(Int32 id)
{
  HostState& s = State();
  // Unknown ids answer false.
  CommandData* cmd = FindCommandPlugin(id);
  if (!cmd) return false;
  int owner = -1;
  // If several plugins share the id, the last one's owning file wins.
  for (const auto& p : s.plugins)
    if (p->info.id == id) owner = p->ownerFile;
  std::string saved = s.pluginPath;
  // While the command runs, pluginPath points at its owning file's folder; afterwards the previous
  // value is restored.
  if (owner >= 0 && std::size_t(owner) < s.files.size()) s.pluginPath = s.files[std::size_t(owner)].folder;
  BaseDocument* doc = ActiveDocumentForCommands();
  Bool ok = false;
  // Execute runs only when GetState reports CMD_ENABLED, so a disabled command answers false
  // without running.
  ok = Shielded(false, [&] { return (cmd->GetState(doc) & CMD_ENABLED) && cmd->Execute(doc); });
  s.pluginPath = saved;
  return ok;
}

// ---- answers --------------------------------------------------------------------------------------------------
void PushAnswer(const Answer& a) { State().answers.push_back(a); }
// Each Push call appends one answer to the end of the queue.
void PushYes() { PushAnswer(Answer{AnswerKind::Yes, std::string(), 0}); }
void PushNo() { PushAnswer(Answer{AnswerKind::No, std::string(), 0}); }
void PushOk() { PushAnswer(Answer{AnswerKind::Ok, std::string(), 0}); }
void PushCancel() { PushAnswer(Answer{AnswerKind::Cancel, std::string(), 0}); }
void PushFile(const std::string& path) { PushAnswer(Answer{AnswerKind::File, path, 0}); }
void PushKey(Int32 key) { PushAnswer(Answer{AnswerKind::Key, std::string(), key}); }
void PushEsc() { PushKey(KEY_ESC); }

// Turns a word into an answer. Unknown words, "file=" or "key=" with nothing after them, and a key
// that does not parse all answer false and leave out untouched. "text=" may carry empty text, and
// "key=13" gives a Key answer of 13. out may be null to only check the word.
Bool ParseAnswer(const std::string& w, Answer* out)
{
  Answer a{AnswerKind::Ok, std::string(), 0};
  if (w == "yes") a.kind = AnswerKind::Yes;
  else if (w == "no") a.kind = AnswerKind::No;
  else if (w == "ok") a.kind = AnswerKind::Ok;
  else if (w == "cancel") a.kind = AnswerKind::Cancel;
  else if (w == "retry") a.kind = AnswerKind::Retry;
  else if (w == "dialog-ok") a.kind = AnswerKind::DialogOk;
  else if (w == "dialog-cancel") a.kind = AnswerKind::DialogCancel;
  else if (w == "dialog-close") a.kind = AnswerKind::DialogClose;
  else if (w.compare(0, 5, "text=") == 0) { a.kind = AnswerKind::Text; a.text = w.substr(5); }
  else if (w == "esc") { a.kind = AnswerKind::Key; a.key = KEY_ESC; }
  else if (w == "nokey") a.kind = AnswerKind::NoKey;
  else if (w.compare(0, 5, "file=") == 0 && w.size() > 5) { a.kind = AnswerKind::File; a.file = w.substr(5); }
  else if (w.compare(0, 4, "key=") == 0 && w.size() > 4) {
    Bool err = false;
    a.kind = AnswerKind::Key;
    a.key = String(w.substr(4)).ToInt32(&err);
    if (err) return false;
  } else return false;
  if (out) *out = a;
  return true;
}

std::size_t PendingAnswers() { return State().answers.size(); }
void ClearAnswers() { State().answers.clear(); }
std::vector<PromptRecord> GetPromptLog() { return State().prompts; }
void ClearPromptLog() { State().prompts.clear(); }

// ---- console --------------------------------------------------------------------------------------------------
std::vector<std::string> GetConsole()
{
  // The console functions return and change the console only under its mutex, so GetConsole hands
  // back a copy.
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.consoleMutex);
  return s.console;
}
void ClearConsole()
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.consoleMutex);
  s.console.clear();
}
void SetConsoleEcho(std::function<void(const std::string&)> echo)
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.consoleMutex);
  s.echo = std::move(echo);
}

void SetFileOpenHook(std::function<void(const std::string&, Int32)> hook) { State().openHook = std::move(hook); }

// ---- status and records -------------------------------------------------------------------------------------
StatusBar GetStatusBar()
{
  std::lock_guard<std::mutex> lock(State().statusMutex);
  return State().status;
}
std::vector<std::string> GetStatusHistory()
{
  std::lock_guard<std::mutex> lock(State().statusMutex);
  return State().statusHistory;
}
Int32 GetMouseCursor() { return State().mouse; }
std::vector<Int32> GetMouseHistory() { return State().mouseHistory; }
Int32 GetEventCount() { return State().eventCount; }
Int32 GetStopThreadsCount() { return State().stopThreadsCount; }
std::vector<std::string> GetExecutedFiles() { return State().executed; }
std::vector<std::string> GetOpenedWebAddresses() { return State().webAddresses; }
std::vector<CoreMessageRecord> GetPostedCoreMessages()
{
  std::lock_guard<std::mutex> lock(State().coreMutex);
  return State().coreMessages;
}
std::vector<OpenedFile> GetOpenedFiles() { return State().opened; }

// ---- timer, allocation, paths -----------------------------------------------------------------------------------
void SetTimerSequence(Int64 start, Int64 step)
{
  // The timer mode is 1 for a fixed sequence, 2 for a function and 0 for the real clock.
  HostState& s = State();
  s.timerMode = 1;
  s.timerNext = start;
  s.timerStep = step;
}
void SetTimerFunction(std::function<Int64()> fn)
{
  HostState& s = State();
  // An empty function falls back to the real clock.
  s.timerMode = fn ? 2 : 0;
  s.timerFn = std::move(fn);
}
void SetTimerReal() { State().timerMode = 0; }

void FailAllocations(Int32 after, Int32 count)
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.allocMutex);
  // A negative after counts as 0, so failures begin at once.
  s.allocSkip = after < 0 ? 0 : after;
  s.allocFailCount = count;
}

Int32 PendingAllocationFailures()
{
  std::lock_guard<std::mutex> lock(State().allocMutex);
  return State().allocFailCount;
}

void SetHomeFolder(const std::string& folder) { State().home = folder; }

// ---- main-thread jobs ---------------------------------------------------------------------------------------------
Int32 RunMainThreadJobs()
{
  // Runs queued jobs until the queue is empty and returns how many ran.
  HostState& s = State();
  Int32 n = 0;
  while (true) {
    std::shared_ptr<MainJob> j;
    {
      // Each job is taken under the lock but run without it. A job may therefore queue more jobs,
      // and this same call runs them too.
      std::lock_guard<std::mutex> lock(s.jobMutex);
      if (s.jobs.empty()) break;
      j = s.jobs.front();
      s.jobs.pop_front();
    }
    Shielded(false, [&] { j->fn(); return true; });
    {
      std::lock_guard<std::mutex> lock(s.jobMutex);
      // done and ran are set under the job lock and then waiters are notified, so a thread waiting
      // on jobCv sees the finished state.
      j->done = true;
      j->ran = true;
    }
    s.jobCv.notify_all();
    ++n;
  }
  return n;
}

}  // namespace host
}  // namespace kirvo
