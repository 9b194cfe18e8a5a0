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

  // world containers
  std::map<Int32, std::unique_ptr<BaseContainer>> world;

  // resources
  std::map<Int32, StringEntry> strings;
  std::vector<DescriptionResource> descriptions;
  std::string resFolder;  // the loaded resource folder (dialog resources are read from it)

  // timer
  int timerMode = 0;  // 0 real, 1 sequence, 2 function
  Int64 timerNext = 0, timerStep = 0;
  std::function<Int64()> timerFn;

  // status, cursor, events
  kirvo::host::StatusBar status;
  std::vector<std::string> statusHistory;
  Int32 mouse = MOUSE_NORMAL;
  std::vector<Int32> mouseHistory;
  Int32 eventCount = 0;
  Int32 stopThreadsCount = 0;
  Int32 menuUpdateCount = 0;
  std::vector<std::string> executed;
  std::vector<std::string> webAddresses;
  std::vector<kirvo::host::CoreMessageRecord> coreMessages;
  std::deque<kirvo::host::CoreMessageRecord> pendingCore;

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
