// Internal state of the in-memory host (not installed, not used by the plug-in).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "c4d.h"
#include "kirvo_host.h"

namespace kirvo {
namespace internal {

// An icon of RegisterIcon: the copied rectangle, and the whole picture it was cut from.
struct RegisteredIcon
{
  std::unique_ptr<BaseBitmap> part;
  std::unique_ptr<BaseBitmap> strip;
  Int32 x = 0, y = 0;
};

struct RegisteredPlugin
{
  kirvo::host::PluginInfo info;
  std::unique_ptr<BaseBitmap> icon;  // a copy of the registration's icon
  DataAllocator* alloc = nullptr;
  std::unique_ptr<CommandData> command;
  std::unique_ptr<MessageData> message;
  int ownerFile = -1;  // index into HostState::files, -1 when registered by directly linked code
};

struct LoadedFile
{
  std::string path;
  std::string folder;
  void* handle = nullptr;
  using MainFn = Int32 (*)(Int32, void*, void*, void*);
  MainFn main = nullptr;
  bool started = false;
};

struct StringEntry
{
  std::string name;
  String text;
};

struct DescriptionResource
{
  std::string name;
  std::vector<Int32> ids;
  std::vector<Description::Element> elements;
};

struct MainJob
{
  std::function<void()> fn;
  bool done = false;
  bool ran = false;  // false when a host reset dropped the job
};

struct HostState
{
  // console
  std::mutex consoleMutex;
  std::vector<std::string> console;
  std::function<void(const std::string&)> echo;
  std::function<void(const std::string&, Int32)> openHook;

  // world containers; a container replaced from another thread than the main thread is kept (under
  // its id) until the main thread replaces that id again, so that pointers the main thread holds stay
  // valid
  std::mutex worldMutex;
  std::map<Int32, std::unique_ptr<BaseContainer>> world;
  std::map<Int32, std::vector<std::unique_ptr<BaseContainer>>> worldReplaced;

  // resources
  std::map<Int32, StringEntry> strings;
  std::vector<DescriptionResource> descriptions;
  std::string resFolder;  // the loaded resource folder (dialog resources are read from it)

  // timer
  int timerMode = 0;  // 0 real, 1 sequence, 2 function
  Int64 timerNext = 0, timerStep = 0;
  std::function<Int64()> timerFn;

  // status, cursor, events
  std::mutex statusMutex;  // the status bar and its history
  kirvo::host::StatusBar status;
  std::vector<std::string> statusHistory;
  Int32 mouse = MOUSE_NORMAL;
  std::vector<Int32> mouseHistory;
  Int32 eventCount = 0;
  Int32 stopThreadsCount = 0;
  Int32 menuUpdateCount = 0;
  std::vector<std::string> executed;
  std::vector<std::string> webAddresses;
  std::mutex coreMutex;  // the posted and pending core messages
  std::vector<kirvo::host::CoreMessageRecord> coreMessages;
  std::deque<kirvo::host::CoreMessageRecord> pendingCore;
  std::size_t corePosted = 0;  // every message posted, never reset

  // answers and prompts
  std::deque<kirvo::host::Answer> answers;
  std::vector<kirvo::host::PromptRecord> prompts;

  // files
  std::vector<kirvo::host::OpenedFile> opened;

  // paths
  std::string pluginPath;
  std::string home;

  // registry
  std::vector<std::unique_ptr<RegisteredPlugin>> plugins;
  std::vector<Int32> refusedIds;
  std::vector<Int32> refusedIcons;
  std::map<Int32, RegisteredIcon> icons;
  std::vector<std::unique_ptr<BaseBitmap>> autoBitmaps;
  std::vector<LoadedFile> files;
  int currentFile = -1;

  // menus
  std::map<std::string, BaseContainer> menuTemplates;
  std::map<std::string, BaseContainer> menus;

  // allocation failure injection
  std::mutex allocMutex;
  Int32 allocSkip = -1;
  Int32 allocFailCount = 0;

  // main thread
  std::thread::id mainThread;
  std::mutex jobMutex;
  std::condition_variable jobCv;
  std::deque<std::shared_ptr<MainJob>> jobs;
};

HostState& State();

// Runs one append to a log of the host. When memory is short the entry is dropped: a log never
// ends the program nor throws into the plug-in.
template <class Append>
void Logged(Append&& append) noexcept
{
  try {
    append();
  } catch (...) {
  }
}

// Runs a call of the host into a plug-in: an exception leaving the plug-in (or the host's own
// bookkeeping running out of memory) answers `failed` instead of ending the host.
template <class Result, class Call>
Result Shielded(Result failed, Call&& call) noexcept
{
  try {
    return call();
  } catch (...) {
    return failed;
  }
}

// A File > Open running on another thread than the main thread. The core messages that its
// loader's main-thread jobs post and that are still pending when a job ends wait here until the
// host has finished the open (listed and activated its load document, or freed it): a loader
// defers the close of the load document through a core message, so that the host has finished
// with that document first.
struct OpenOnOtherThread
{
  std::vector<kirvo::host::CoreMessageRecord> held;
};
// The open that the calling thread runs, or nullptr.
OpenOnOtherThread*& CurrentOpenOnOtherThread();

// Moves to `open` the pending core messages among the last `posted` ones posted.
void HoldPostedCoreMessages(OpenOnOtherThread& open, std::size_t posted);
// Number of core messages posted since the host started.
std::size_t CoreMessagesPosted();

// Records a console line (thread-safe).
void ConsoleLine(std::string utf8);

// Takes the front answer when `fits` accepts it.
bool TakeAnswer(const std::function<bool(const kirvo::host::Answer&)>& fits, kirvo::host::Answer* out);
void RecordPrompt(const kirvo::host::PromptRecord& r);

// Node registry used by links (implemented with the documents).
BaseList2D* FindNodeBySerial(Int64 serial);
Int64 SerialOfNode(const BaseList2D* node);

// Resets parts of the state (implemented in their units).
void ResetMenus();
void ResetDocuments();
void ResetRegistry();

std::string DefaultHome();

}  // namespace internal
}  // namespace kirvo

namespace kirvo {
namespace internal {
// The active document for commands (created on demand by the document unit).
BaseDocument* ActiveDocumentForCommands();
// A material of any type id, as a loaded file names it (nullptr when the host's allocation fails).
BaseMaterial* AllocMaterialOfType(Int32 type);
}  // namespace internal
}  // namespace kirvo
