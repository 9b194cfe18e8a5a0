// Host services: console, world containers, timer, status bar, cursor, prompts, events, paths.
#include "host_state.h"
#include "regular_file.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using kirvo::host::Answer;
using kirvo::host::AnswerKind;
using kirvo::host::PromptRecord;

namespace kirvo {
namespace internal {

// Built once on first use, since a function-local static is initialised only once even with
// several threads calling. The thread that makes that first call becomes the main thread that
// GeIsMainThread compares against.
HostState& State()
{
  static HostState* state = [] {
    HostState* s = new HostState();
    s->mainThread = std::this_thread::get_id();
    s->home = DefaultHome();
    return s;
  }();
  return *state;
}

std::string DefaultHome()
{
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  const char* t = std::getenv("TMPDIR");
  return (t && *t) ? t : "/tmp";
}

// Appends one line to the console log and, when an echo callback is set, passes the line on. The
// callback is copied under consoleMutex and called after the lock is released, so it may itself
// write to the console. Without an echo the string is moved into the log; with one it is copied,
// because echo still needs it.
void ConsoleLine(std::string utf8)
{
  HostState& s = State();
  std::function<void(const std::string&)> echo;
  {
    std::lock_guard<std::mutex> lock(s.consoleMutex);
    if (s.echo) Logged([&] { echo = s.echo; });
    if (!echo) {
      Logged([&] { s.console.push_back(std::move(utf8)); });
      return;
    }
    Logged([&] { s.console.push_back(utf8); });
  }
  Logged([&] { echo(utf8); });
}

// Consumes the front answer only when fits accepts it. An unfitting front answer stays for a later
// prompt, and the answers behind it are not looked at. out may be null to drop the answer.
bool TakeAnswer(const std::function<bool(const Answer&)>& fits, Answer* out)
{
  HostState& s = State();
  if (s.answers.empty() || !fits(s.answers.front())) return false;
  if (out) *out = s.answers.front();
  s.answers.pop_front();
  return true;
}

void RecordPrompt(const PromptRecord& r)
{
  Logged([&] { State().prompts.push_back(r); });
}

}  // namespace internal
}  // namespace kirvo

using namespace kirvo::internal;

// ---- console ------------------------------------------------------------------------------------------------
void GeConsoleOut(const String& text, const char*, Int32)
{
  // Splits on '\n', strips one trailing '\r' from each piece and sends each piece as its own
  // console line. For example, "a\r\nb" gives "a" and "b", "a\n\nb" keeps the empty middle line,
  // and an empty text still gives one empty line. The file and line arguments are not used.
  std::string u = text.GetUtf8();
  std::size_t start = 0;
  while (true) {
    std::size_t nl = u.find('\n', start);
    // A text of one line is taken as it is.
    std::string line = start == 0 && nl == std::string::npos
                         ? std::move(u)
                         : u.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (nl == std::string::npos) {
      ConsoleLine(std::move(line));
      break;
    }
    ConsoleLine(std::move(line));
    start = nl + 1;
    if (start == u.size()) break;  // a trailing line break ends the last line
  }
}

void GePrint(const String& text) { GeConsoleOut(text); }

// ---- world containers -----------------------------------------------------------------------------------------
BaseContainer* GetWorldPluginData(Int32 id)
{
  // Returns the stored container itself, not a copy, or null for an unknown id; the lock covers
  // only the lookup.
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.worldMutex);
  auto it = s.world.find(id);
  return it == s.world.end() ? nullptr : it->second.get();
}

Bool GetWorldPluginDataCopy(Int32 id, BaseContainer& out)
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.worldMutex);
  auto it = s.world.find(id);
  if (it == s.world.end()) return false;
  out = *it->second;
  return true;
}

Bool SetWorldPluginData(Int32 id, const BaseContainer& bc, Bool add)
{
  // With add false, or no container yet, this stores a copy of bc. With add true it stores a copy
  // of the old container with each entry of bc written over it: an old container with ids 1, 2 and
  // 3 and a bc with 1 and 2 keeps 3 and takes 1 and 2 from bc.
  HostState& s = State();
  // The containers replaced are freed once the lock is given back.
  std::unique_ptr<BaseContainer> old;
  std::vector<std::unique_ptr<BaseContainer>> kept;
  std::lock_guard<std::mutex> lock(s.worldMutex);
  auto it = s.world.find(id);
  std::unique_ptr<BaseContainer> fresh(new BaseContainer(!add || it == s.world.end() ? bc : *it->second));
  if (add && it != s.world.end())
    for (Int32 i = 0; i < bc.GetCount(); ++i) fresh->SetData(bc.GetIndexId(i), *bc.GetIndexData(i));
  std::unique_ptr<BaseContainer>& slot = s.world[id];
  old = std::move(slot);
  slot = std::move(fresh);
  // A container replaced off the main thread is parked in worldReplaced rather than freed, so a
  // pointer that GetWorldPluginData handed out earlier still reaches live data. A later call for
  // the same id that does not park (a main-thread replacement) moves all parked ones into kept,
  // and they are freed then.
  if (old && !GeIsMainThread()) {
    s.worldReplaced[id].push_back(std::move(old));
  } else {
    auto replaced = s.worldReplaced.find(id);
    if (replaced != s.worldReplaced.end()) {
      kept = std::move(replaced->second);
      s.worldReplaced.erase(replaced);
    }
  }
  return true;
}

BaseContainer GetWorldContainer() { return BaseContainer(); }

// ---- resource strings -------------------------------------------------------------------------------------------
String GeLoadString(Int32 id)
{
  auto& t = State().strings;
  auto it = t.find(id);
  return it == t.end() ? String() : it->second.text;
}

String GeLoadString(Int32 id, const String& p1, const String& p2, const String& p3, const String& p4)
{
  // Replaces the first four '#' marks in turn with p1..p4. The search resumes after each inserted
  // text, so a '#' inside a parameter is never replaced. For example, "Copy # to #" with "a" and
  // "b" gives "Copy a to b". Marks past the fourth stay; with fewer marks the later parameters are
  // dropped.
  String s = GeLoadString(id);
  const String* params[4] = {&p1, &p2, &p3, &p4};
  Int32 from = 0;
  for (const String* p : params) {
    Int32 pos = 0;
    if (!s.FindFirst(U'#', &pos, from)) break;
    s.Delete(pos, 1);
    s.Insert(pos, *p);
    from = pos + p->GetLength();
  }
  return s;
}

// ---- timer --------------------------------------------------------------------------------------------------------
Int64 GeGetMilliSeconds()
{
  // With timerMode 1 this returns timerNext and then advances it by timerStep, so next 100 and
  // step 10 give 100, 110, 120. With timerMode 2 it asks timerFn when one is set. Anything else,
  // including mode 2 without a function, uses the steady clock.
  HostState& s = State();
  if (s.timerMode == 1) {
    Int64 v = s.timerNext;
    s.timerNext += s.timerStep;
    return v;
  }
  if (s.timerMode == 2 && s.timerFn) return s.timerFn();
  // Measured from the first call that reaches the clock, so that call returns 0.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

Int32 GeGetTimer() { return Int32(GeGetMilliSeconds()); }

// ---- status bar ---------------------------------------------------------------------------------------------------
void StatusSetText(const String& text)
{
  // Each status call also appends a tag to statusHistory ("text:...", "bar:N", "spin", "clear"),
  // so the sequence of changes can be read back, not only the final state.
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.statusMutex);
  Logged([&] { s.status.text = text.GetUtf8(); });
  Logged([&] { s.statusHistory.push_back("text:" + s.status.text); });
}
void StatusSetBar(Int32 percent)
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.statusMutex);
  // A percentage ends a spinning bar; setting the text changes neither.
  s.status.percent = percent;
  s.status.spin = false;
  Logged([&] { s.statusHistory.push_back("bar:" + std::to_string(percent)); });
}
void StatusSetSpin()
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.statusMutex);
  s.status.spin = true;
  Logged([&] { s.statusHistory.push_back("spin"); });
}
void StatusClear()
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.statusMutex);
  s.status = kirvo::host::StatusBar();
  Logged([&] { s.statusHistory.push_back("clear"); });
}

// ---- mouse --------------------------------------------------------------------------------------------------------
void GeShowMouse(Int32 kind)
{
  HostState& s = State();
  s.mouse = kind;
  Logged([&] { s.mouseHistory.push_back(kind); });
}

// ---- message boxes ------------------------------------------------------------------------------------------------
Int32 MessageDialog(Int32 type, const String& text)
{
  // The low four bits of type choose the buttons; higher bits such as GEMB_ICONQUESTION only reach
  // the record. Each button set accepts only the scripted answers it could produce. Without one,
  // the result is OK for GEMB_OK, No for yes/no, Cancel for the sets that have it, and Abort
  // otherwise.
  Int32 buttons = type & 0x0F;
  Int32 def = GEMB_R_OK;
  std::function<bool(const Answer&)> fits;
  switch (buttons) {
    case GEMB_OK:
      def = GEMB_R_OK;
      fits = [](const Answer& a) { return a.kind == AnswerKind::Ok || a.kind == AnswerKind::Yes; };
      break;
    case GEMB_OKCANCEL:
      def = GEMB_R_CANCEL;
      fits = [](const Answer& a) { return a.kind == AnswerKind::Ok || a.kind == AnswerKind::Cancel; };
      break;
    case GEMB_YESNO:
      def = GEMB_R_NO;
      fits = [](const Answer& a) { return a.kind == AnswerKind::Yes || a.kind == AnswerKind::No; };
      break;
    case GEMB_YESNOCANCEL:
      def = GEMB_R_CANCEL;
      fits = [](const Answer& a) {
        return a.kind == AnswerKind::Yes || a.kind == AnswerKind::No || a.kind == AnswerKind::Cancel;
      };
      break;
    case GEMB_RETRYCANCEL:
      def = GEMB_R_CANCEL;
      fits = [](const Answer& a) { return a.kind == AnswerKind::Retry || a.kind == AnswerKind::Cancel; };
      break;
    case GEMB_ABORTRETRYIGNORE:
    default:
      def = GEMB_R_ABORT;
      fits = [](const Answer& a) { return a.kind == AnswerKind::Retry; };
      break;
  }
  Answer a;
  bool scripted = TakeAnswer(fits, &a);
  Int32 result = def;
  if (scripted) {
    switch (a.kind) {
      // Yes answers an OK-only box, so there it maps to GEMB_R_OK.
      case AnswerKind::Yes: result = buttons == GEMB_OK ? GEMB_R_OK : GEMB_R_YES; break;
      case AnswerKind::No: result = GEMB_R_NO; break;
      case AnswerKind::Ok: result = GEMB_R_OK; break;
      case AnswerKind::Cancel: result = GEMB_R_CANCEL; break;
      case AnswerKind::Retry: result = GEMB_R_RETRY; break;
      default: break;
    }
  }
  PromptRecord r;
  r.kind = (buttons == GEMB_YESNO || buttons == GEMB_YESNOCANCEL) ? "question" : "box";
  r.type = type;
  r.text = text.GetUtf8();
  r.answer = result;
  r.scripted = scripted;
  RecordPrompt(r);
  return result;
}

void MessageDialog(const String& text) { MessageDialog(GEMB_OK, text); }

Bool QuestionDialog(const String& text) { return MessageDialog(GEMB_YESNO | GEMB_ICONQUESTION, text) == GEMB_R_YES; }

// ---- file selector ------------------------------------------------------------------------------------------------
Bool Filename::FileSelect(Int32 type, Int32 mode, const String& title, const String& forceSuffix)
{
  // Takes a scripted File or Cancel answer; only File picks a file, whose path FullPath makes full
  // before it is stored in this Filename. Cancel, or no answer, leaves the Filename as it was and
  // returns false. mode and forceSuffix are ignored.
  Answer a;
  bool scripted = TakeAnswer([](const Answer& x) { return x.kind == AnswerKind::File || x.kind == AnswerKind::Cancel; }, &a);
  bool chosen = scripted && a.kind == AnswerKind::File;
  const std::string file = chosen ? kirvo::internal::FullPath(a.file) : std::string();
  if (chosen) _path = String(file);
  PromptRecord r;
  r.kind = "fileselect";
  r.type = type;
  r.text = title.GetUtf8();
  r.answer = chosen ? 1 : 0;
  r.file = file;
  r.scripted = scripted;
  RecordPrompt(r);
  (void)mode;
  (void)forceSuffix;
  return chosen;
}

// ---- input --------------------------------------------------------------------------------------------------------
static bool PollKey(Int32 device, Int32* key)
{
  // Only the keyboard has scripted keys; any other device returns false without touching the
  // queue. A Key answer means pressed with its key code, and NoKey means nothing pressed; both are
  // consumed and recorded. An empty queue leaves key at 0 and records nothing.
  if (device != BFM_INPUT_KEYBOARD) return false;
  Answer a;
  bool scripted = TakeAnswer([](const Answer& x) { return x.kind == AnswerKind::Key || x.kind == AnswerKind::NoKey; }, &a);
  bool pressed = scripted && a.kind == AnswerKind::Key;
  *key = pressed ? a.key : 0;
  if (scripted) {
    PromptRecord r;
    r.kind = "key";
    r.type = device;
    r.answer = *key;
    r.scripted = true;
    RecordPrompt(r);
  }
  return pressed;
}

Bool GetInputEvent(Int32 device, BaseContainer& res)
{
  res.FlushAll();
  Int32 key = 0;
  if (!PollKey(device, &key)) return false;
  res.SetInt32(BFM_INPUT_DEVICE, device);
  res.SetInt32(BFM_INPUT_CHANNEL, key);
  res.SetInt32(BFM_INPUT_VALUE, 1);
  return true;
}

Bool GetInputState(Int32 device, Int32 channel, BaseContainer& res)
{
  res.FlushAll();
  res.SetInt32(BFM_INPUT_DEVICE, device);
  res.SetInt32(BFM_INPUT_CHANNEL, channel);
  Int32 key = 0;
  // A waiting key is consumed even when it is for another channel, and then reads as not pressed.
  // Any keyboard query reports success, pressed or not.
  bool pressed = PollKey(device, &key) && key == channel;
  res.SetInt32(BFM_INPUT_VALUE, pressed ? 1 : 0);
  return device == BFM_INPUT_KEYBOARD;
}

// ---- events, threads ----------------------------------------------------------------------------------------------
void EventAdd(Int32) { State().eventCount++; }

void SpecialEventAdd(Int32 messageId, UInt64 p1, UInt64 p2)
{
  // coreMessages keeps every message ever posted, while pendingCore is the queue still to be
  // delivered. corePosted counts posts, so HoldPostedCoreMessages can tell how many came during a
  // job.
  HostState& s = State();
  kirvo::host::CoreMessageRecord r{messageId, p1, p2};
  std::lock_guard<std::mutex> lock(s.coreMutex);
  Logged([&] { s.coreMessages.push_back(r); });
  Logged([&] {
    s.pendingCore.push_back(r);
    ++s.corePosted;
  });
}

namespace kirvo {
namespace internal {

OpenOnOtherThread*& CurrentOpenOnOtherThread()
{
  // One slot per thread, returned by reference so the caller can set and clear it; it starts null
  // on every thread.
  static thread_local OpenOnOtherThread* open = nullptr;
  return open;
}

std::size_t CoreMessagesPosted()
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.coreMutex);
  return s.corePosted;
}

// Moves the newest min(posted, pending) messages, in their order, into open.held. For example,
// pending [a, b, c] with posted 2 leaves [a] and appends b and c. Messages already delivered are
// not taken back.
void HoldPostedCoreMessages(OpenOnOtherThread& open, std::size_t posted)
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.coreMutex);
  // Delivery takes messages from the front and posting adds them at the back: the pending ones of
  // the last `posted` are the last ones pending.
  const std::size_t n = std::min(posted, s.pendingCore.size());
  Logged([&] {
    open.held.insert(open.held.end(), s.pendingCore.end() - std::ptrdiff_t(n), s.pendingCore.end());
    s.pendingCore.erase(s.pendingCore.end() - std::ptrdiff_t(n), s.pendingCore.end());
  });
}

}  // namespace internal
}  // namespace kirvo

void StopAllThreads() { State().stopThreadsCount++; }

Bool GeIsMainThread() { return std::this_thread::get_id() == State().mainThread; }

// A null job returns false, and on the main thread the job runs at once. From another thread it is
// queued under jobMutex and jobCv waiters are woken. With wait false this returns true at once;
// otherwise it blocks, with jobMutex released while waiting, until the job is done, and returns
// whether it ran.
Bool ExecuteOnMainThread(std::function<void()> job, Bool wait)
{
  if (!job) return false;
  HostState& s = State();
  if (GeIsMainThread()) return Shielded(false, [&] { job(); return true; });
  std::shared_ptr<MainJob> j;
  std::unique_lock<std::mutex> lock(s.jobMutex);
  const bool queued = Shielded(false, [&] {
    j = std::make_shared<MainJob>();
    j->fn = std::move(job);
    OpenOnOtherThread* open = wait ? CurrentOpenOnOtherThread() : nullptr;
    if (open) {
      // A job of a scene loader that the host runs on this thread: the messages it posts wait for
      // the open to finish, also when the job ends by an exception.
      j->fn = [open, inner = std::move(j->fn)] {
        // Hold's destructor runs after inner returns or throws. It counts the posts made since
        // Hold was built and moves that many from the pending queue to the open.
        struct Hold
        {
          OpenOnOtherThread* open;
          std::size_t before;
          ~Hold() { HoldPostedCoreMessages(*open, CoreMessagesPosted() - before); }
        } hold{open, CoreMessagesPosted()};
        inner();
      };
    }
    s.jobs.push_back(j);
    return true;
  });
  if (!queued) return false;
  s.jobCv.notify_all();
  if (!wait) return true;
  s.jobCv.wait(lock, [&] { return j->done; });
  return j->ran;
}

// ---- paths and files ----------------------------------------------------------------------------------------------
// Makes the folder and every missing folder above it; `made` (when given) gets those this call
// made, outermost first.
static void MakeDirs(const std::string& path, std::vector<std::string>* made = nullptr)
{
  // Tries mkdir on each prefix ending before a '/' and on the full path, so "/a/b" tries "/a" then
  // "/a/b". The empty prefix before a leading '/' is skipped. A failed mkdir, for a folder that
  // exists or any other reason, is ignored; only successes are listed.
  std::string cur;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!cur.empty() && ::mkdir(cur.c_str(), 0777) == 0 && made) made->push_back(cur);
    }
    if (i < path.size()) cur += path[i];
  }
}

Filename GeGetC4DPath(Int32 kind)
{
  HostState& s = State();
  std::string p;
  // Every kind except C4D_PATH_HOME is created on the way. Resource and online help come from the
  // plugin path and are not created, and an unknown kind gives an empty Filename.
  switch (kind) {
    case C4D_PATH_PREFS: p = s.home + "/.kirvo-host/prefs"; break;
    case C4D_PATH_RESOURCE: return GeGetPluginPath() + Filename("res");
    case C4D_PATH_LIBRARY:
    case C4D_PATH_LIBRARY_USER: p = s.home + "/.kirvo-host/library"; break;
    case C4D_PATH_ONLINE_HELP: return GeGetPluginPath();
    case C4D_PATH_DESKTOP: p = s.home + "/Desktop"; break;
    case C4D_PATH_HOME: p = s.home; break;
    case C4D_PATH_STARTUPWRITE: p = s.home + "/.kirvo-host"; break;
    case C4D_PATH_MYDOCUMENTS: p = s.home + "/Documents"; break;
    default: return Filename();
  }
  if (kind != C4D_PATH_HOME) MakeDirs(p);
  return Filename(String(p));
}

Filename GeGetPluginPath() { return Filename(String(State().pluginPath)); }

// stat follows symbolic links; with isDirectory false only a regular file counts, so a directory
// gives false.
Bool GeFExist(const Filename& name, Bool isDirectory)
{
  struct stat st;
  if (::stat(name.GetUtf8().c_str(), &st) != 0) return false;
  return isDirectory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

Bool GeFKill(const Filename& name) { return ::unlink(name.GetUtf8().c_str()) == 0; }

// Succeeds when the folder exists afterward, whether it was made now or was already there; an
// empty name fails at once.
Bool GeFCreateDir(const Filename& name)
{
  std::string p = name.GetUtf8();
  if (p.empty()) return false;
  std::vector<std::string> made;
  MakeDirs(p, &made);
  if (GeFExist(name, true)) return true;
  // A folder that cannot be made (a path too long, a file on the way) leaves none of the folders
  // above it that this call made: only empty ones go, those that were there stay.
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
  return false;
}

// Nothing is run: the path is logged, and the result only tells whether it names an existing
// regular file.
Bool GeExecuteFile(const Filename& path)
{
  Logged([&] { State().executed.push_back(path.GetUtf8()); });
  return GeFExist(path);
}

Bool GeOpenHTML(const String& webaddress)
{
  Logged([&] { State().webAddresses.push_back(webaddress.GetUtf8()); });
  return true;
}

// ---- memory -------------------------------------------------------------------------------------------------------
Bool GeAllocationShouldFail()
{
  // While allocFailCount is above 0, the first allocSkip calls still succeed, then each call fails
  // and uses up one failure. For example, count 2 with skip 1 gives pass, fail, fail, and then
  // passes again.
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.allocMutex);
  if (s.allocFailCount <= 0) return false;
  if (s.allocSkip > 0) {
    s.allocSkip--;
    return false;
  }
  s.allocFailCount--;
  return true;
}

void* NewMemClear(Int size)
{
  // Negative sizes fail; a zero size still gets one zeroed byte, so success always gives a
  // non-null pointer that DeleteMem frees.
  if (size < 0 || GeAllocationShouldFail()) return nullptr;
  return std::calloc(std::size_t(size ? size : 1), 1);
}

void DeleteMem(void* p) { std::free(p); }
