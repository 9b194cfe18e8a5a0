// Kirvo host layer: the host control API, for the host program and the tests (not for the plug-in).
//
// Scripted answers: one FIFO queue. Each prompt looks at the FRONT answer; when it fits, the
// prompt takes it off and uses it, otherwise the queue stays and the prompt answers its default at
// once (see c4d_general.h and c4d_gui.h). What fits:
//
//   answer kind      fits                                              host program --answer
//   Yes / No         yes/no and yes/no/cancel boxes, QuestionDialog    yes, no
//   Ok               OK, OK/Cancel boxes; modal dialogs and the        ok
//                    rename dialog (confirm)
//   Cancel           OK/Cancel, yes/no/cancel, retry/cancel boxes;     cancel
//                    file selector (cancel); modal dialogs and the
//                    rename dialog (cancel)
//   Retry            retry/cancel, abort/retry/ignore boxes           retry
//   DialogOk         modal dialogs, rename dialog (confirm)           dialog-ok
//   DialogCancel     modal dialogs, rename dialog (cancel)            dialog-cancel
//   DialogClose      modal dialogs, rename dialog (the window is      dialog-close
//                    closed without a button)
//   Text             the rename dialog (confirm with the text)        text=TEXT
//   File             the file selector (the chosen name)               file=PATH
//   Key              keyboard polling (GetInputEvent/GetInputState)    esc, key=CODE
//   NoKey            keyboard polling: one poll that sees no key       nokey
//
// An OK box also takes Yes (as OK). Nothing else fits anything else.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"
#include "c4d_plugin.h"

class BaseBitmap;
class BaseDocument;

namespace kirvo {
namespace host {

// ---- text ------------------------------------------------------------------------------------------------------
// The length of the UTF-8 sequence at s (of n > 0 bytes) and its character in *c; 0 when the bytes
// there are no character: a cut or overlong sequence, a surrogate, a value past U+10FFFF. Allocates
// nothing, so that the host program's console echo can use it inside the plug-in's calls.
inline std::size_t Utf8Sequence(const unsigned char* s, std::size_t n, char32_t* c)
{
  const unsigned char b = s[0];
  const std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || len > n) return 0;
  char32_t v = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[i] & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kLeast[len] || (v >= 0xD800 && v < 0xE000) || v > 0x10FFFF) return 0;
  *c = v;
  return len;
}

// ---- whole host ------------------------------------------------------------------------------------------
// Frees every document, plug-in registration and object, icon, world container, resource, menu,
// scripted answer and record, and makes the calling thread the main thread. Loaded plug-in files
// are NOT unloaded (call UnloadAllPlugins first). Tests call it in SetUp.
KIRVO_API void Reset();

// ---- plug-in files ----------------------------------------------------------------------------------------
enum class LoadResult : Int32
{
  Ok = 0,
  OpenFailed = 1,    // dlopen failed
  NoEntry = 2,       // no c4d_main symbol
  Refused = 3,       // c4d_main refused the host's API version
  StartFailed = 4,   // OnPluginStart answered false (the plug-in stays loaded)
};
struct LoadReport
{
  LoadResult result = LoadResult::Ok;
  std::string path;
  std::string message;  // dlerror text or a description of the refusal
};
// Loads one plug-in file and runs the host's start-up order (c4d_plugin.h) with the API version.
KIRVO_API LoadReport LoadPlugin(const std::string& soPath, Int32 apiVersion = KIRVO_HOST_API_VERSION);
// Finds every "*.so" file in the folder and its sub-folders (sorted by path) and loads each.
KIRVO_API std::vector<LoadReport> LoadPluginFolder(const std::string& folder, Int32 apiVersion = KIRVO_HOST_API_VERSION);
// Sends C4DPL_ENDACTIVITY, calls END, frees the plug-in's registrations and objects and unloads.
KIRVO_API void UnloadAllPlugins();
// Sends a plug-in message to every loaded plug-in file (in load order; true when any answered true).
KIRVO_API Bool SendPluginMessage(Int32 id, void* data);
// Rebuilds the menus from their templates and sends C4DPL_BUILDMENU.
KIRVO_API Bool BuildMenus();
// Sets the folder that GeGetPluginPath() answers (used by tests that link plug-in code directly).
KIRVO_API void SetPluginPath(const std::string& folder);

// ---- registry ---------------------------------------------------------------------------------------------
struct PluginInfo
{
  PLUGINTYPE type;
  Int32 id = 0;
  std::string name;         // UTF-8
  Int32 info = 0;
  std::string help;
  std::string description;
  std::string icon;         // source file name of the icon ("" when none)
  Int32 iconWidth = 0, iconHeight = 0;
  Int32 disklevel = 0;
};
KIRVO_API std::vector<PluginInfo> GetRegisteredPlugins();  // in registration order
KIRVO_API const PluginInfo* FindPlugin(Int32 id);          // valid until the next registration/reset
KIRVO_API const char* PluginTypeName(PLUGINTYPE t);        // "tag", "command", "sceneloader", ...
// Makes every later registration of the id fail (until Reset).
KIRVO_API void RefuseRegistration(Int32 id);
KIRVO_API void RefuseIcon(Int32 id);
KIRVO_API std::vector<Int32> GetRegisteredIconIds();
// Allocator of a registered tag/node/scene loader plug-in (nullptr when none).
KIRVO_API DataAllocator* GetPluginAllocator(Int32 id);
// Runs a registered command by id on the active document. Answers false when not a command.
KIRVO_API Bool RunCommand(Int32 id);

// ---- scripted answers ---------------------------------------------------------------------------------
enum class AnswerKind : Int32
{
  Yes, No, Ok, Cancel, Retry, DialogOk, DialogCancel, File, Key, NoKey, DialogClose, Text
};
struct Answer
{
  Answer() = default;
  Answer(AnswerKind k, std::string f = std::string(), Int32 code = 0, std::string t = std::string())
    : kind(k), file(std::move(f)), key(code), text(std::move(t))
  {
  }
  AnswerKind kind = AnswerKind::Ok;
  std::string file;  // File
  Int32 key = 0;     // Key
  std::string text;  // Text
};
KIRVO_API void PushAnswer(const Answer& a);
KIRVO_API void PushYes();
KIRVO_API void PushNo();
KIRVO_API void PushOk();
KIRVO_API void PushCancel();
KIRVO_API void PushFile(const std::string& path);
KIRVO_API void PushKey(Int32 key);  // e.g. KEY_ESC
KIRVO_API void PushEsc();
// Parses a host-program answer word (table above); false when unknown.
KIRVO_API Bool ParseAnswer(const std::string& word, Answer* out);
KIRVO_API std::size_t PendingAnswers();
KIRVO_API void ClearAnswers();

struct PromptRecord
{
  std::string kind;    // "box", "question", "fileselect", "key", "dialog", "rename"
  Int32 type = 0;      // box type / selector type / device
  std::string text;    // box text / selector title / dialog title / the name offered for renaming
  Int32 answer = 0;    // GEMB_R_*, 1/0 for selector, dialog and rename, key code or 0
  std::string file;    // chosen file / the confirmed name
  bool scripted = false;  // true when a queued answer was used
};
KIRVO_API std::vector<PromptRecord> GetPromptLog();
KIRVO_API void ClearPromptLog();

// ---- console ------------------------------------------------------------------------------------------
KIRVO_API std::vector<std::string> GetConsole();
KIRVO_API void ClearConsole();
// Called for each captured line (the host program echoes to stdout); nullptr to stop.
KIRVO_API void SetConsoleEcho(std::function<void(const std::string&)> echo);

// ---- status bar, cursor, events -------------------------------------------------------------------------
struct StatusBar
{
  std::string text;
  Int32 percent = -1;  // -1: no bar
  bool spin = false;
};
KIRVO_API StatusBar GetStatusBar();
// History of status calls: "text:<t>", "bar:<p>", "spin", "clear".
KIRVO_API std::vector<std::string> GetStatusHistory();
KIRVO_API Int32 GetMouseCursor();
KIRVO_API std::vector<Int32> GetMouseHistory();
KIRVO_API Int32 GetEventCount();          // EventAdd calls
KIRVO_API Int32 GetStopThreadsCount();    // StopAllThreads calls
KIRVO_API Int32 GetMenuUpdateCount();     // UpdateMenus calls
KIRVO_API std::vector<std::string> GetExecutedFiles();  // GeExecuteFile paths (UTF-8)
KIRVO_API std::vector<std::string> GetOpenedWebAddresses();  // GeOpenHTML addresses (UTF-8)
struct CoreMessageRecord { Int32 id; UInt64 p1, p2; };
KIRVO_API std::vector<CoreMessageRecord> GetPostedCoreMessages();   // all posted (kept)
// Delivers the pending core messages, in the order they were posted, to every message plug-in and
// then to every open dialog (GeDialog::CoreMessage); answers how many were delivered. Messages
// posted meanwhile are delivered in the same call.
KIRVO_API Int32 DeliverCoreMessages();

// ---- files --------------------------------------------------------------------------------------------
struct OpenedFile
{
  std::string path;
  Int32 mode = 0, errorDialog = 0, order = 0, type = 0, creator = 0;
  bool ok = false;
};
KIRVO_API std::vector<OpenedFile> GetOpenedFiles();  // every BaseFile::Open, in order
// Called as each BaseFile::Open and each LoadDocument starts (the latter with FILEOPEN_READ), with the
// file's name and the open mode, before anything is
// opened (a test puts what another process would write there meanwhile); nullptr to stop. Reset
// stops it.
KIRVO_API void SetFileOpenHook(std::function<void(const std::string& path, Int32 mode)> hook);

// ---- timer, allocation -------------------------------------------------------------------------------------
// GeGetTimer() answers `start`, then start+step, start+2*step ... on each call.
KIRVO_API void SetTimerSequence(Int64 start, Int64 step);
// GeGetTimer() asks the function.
KIRVO_API void SetTimerFunction(std::function<Int64()> fn);
// Back to the real clock.
KIRVO_API void SetTimerReal();
// The host allocation number `after` from now (0 = the next one) fails, `count` times in a row.
KIRVO_API void FailAllocations(Int32 after, Int32 count = 1);
// The failures of FailAllocations not yet spent (0 once every one has failed an allocation).
KIRVO_API Int32 PendingAllocationFailures();

// ---- paths, menus -----------------------------------------------------------------------------------------
KIRVO_API void SetHomeFolder(const std::string& folder);
// Replaces a menu template (used from the next rebuild on; BuildMenus rebuilds).
KIRVO_API void SetMenuTemplate(const std::string& name, const BaseContainer& bc);
KIRVO_API void RebuildMenus();
// The menu as text lines (kind and value, indented by depth), for the host program and tests.
KIRVO_API std::vector<std::string> DumpMenu(const std::string& name);

// ---- world containers on disk ------------------------------------------------------------------------------
// The world containers (GetWorldPluginData) kept in a text file between runs of the host program:
//   kirvo-world 1
//   world <id>                     one world container, up to its "end"
//     long <key> <Int32>           (Bools are Int32 in containers)
//     llong <key> <Int64>
//     float <key> <number>         (17 significant digits, inf and nan included)
//     vector <key> <x> <y> <z>
//     string <key> "<text>"        (escapes \" \\ \n \t)
//     filename <key> "<text>"
//     container <key> <id>         a sub-container, up to its "end" (nested at most 64 deep)
//     end
// Values of other kinds are not kept. Save writes to a temporary name beside the file and renames it
// into place (false, with the reason, when that fails); an existing file keeps its permissions, and one
// that may not be written is refused and kept. Load replaces every world container by those of
// the file; a missing file answers true with no world containers; a malformed one, or one that cannot be
// opened or is no regular file (a FIFO, a device, a folder), answers false with "<file>:<line>: <reason>"
// and leaves the world containers as they were.
KIRVO_API Bool SaveWorldContainers(const std::string& path, std::string* error);
KIRVO_API Bool LoadWorldContainers(const std::string& path, std::string* error);

// ---- resources ------------------------------------------------------------------------------------------
// Loads a string table file / res folder directly (tests). See c4d_resource.h for the format.
KIRVO_API Bool LoadResourceFolder(const std::string& resFolder);
KIRVO_API void SetResourceString(Int32 id, const std::string& utf8, const std::string& name = std::string());
KIRVO_API void RemoveResourceString(Int32 id);

// ---- main-thread jobs -------------------------------------------------------------------------------------
// Runs the jobs that other threads queued (call on the main thread). Answers how many ran.
KIRVO_API Int32 RunMainThreadJobs();

// ---- documents (milestone 2) ---------------------------------------------------------------------------
struct UndoRecord
{
  std::string op;       // "start", "add", "end"
  Int32 type = 0;       // UNDOTYPE_* for "add"
  Int64 node = 0;       // serial of the node for "add"
  Int32 nodeType = 0;
  std::string name;     // the node's name at the time of the call
  Int64 document = 0;   // handle of the document
  // The node's place at the time of the call: the serials of its parent (0 at the top of its list)
  // and of the node before it (0 when it is the first).
  Int64 parent = 0;
  Int64 pred = 0;
};
KIRVO_API std::vector<UndoRecord> GetUndoLog();
KIRVO_API void ClearUndoLog();

struct NodeMessageRecord
{
  Int64 node = 0;
  Int32 nodeType = 0;
  Int32 message = 0;
};
KIRVO_API std::vector<NodeMessageRecord> GetNodeMessages();
KIRVO_API void ClearNodeMessages();

// The document tree as text lines: one line per object, indented two blanks per level:
//   <TypeName> "<name>" [tags: <type>("<name>") ...] [layer: "<name>"] [points: P, polygons: Q]
//   [bounds: (x, y, z) .. (x, y, z)] [position: (x, y, z)] [target: (x, y, z)] [focal length: F]
// A grass tag shows its material: 1028463("Grass" -> "<material name>"), or -> none when it links
// none. The variable tags 5600 and 5604 are not listed; points and polygons only for polygon
// objects; the world-space bounds (three decimals) for polygon objects and instances with geometry.
// Lights and cameras show their world-space position, the world-space position of the null that
// their target tag (5676) links when it links one, and a camera its focal length (parameter 500),
// all with three decimals.
// TypeName: Null, Polygon, Light, Camera, Instance, or the type id.
// Below a light, one line per entry of its data container, in container order, indented two blanks
// deeper: "= <id> <value>", the value as a number (reals "%.6g"), "(x, y, z)", "\"text\"",
// "file \"path\"", "gradient [pos (r, g, b) brightness bias interpolation] ...", "link" or "none".
KIRVO_API std::vector<std::string> DumpDocument(const BaseDocument* doc);
// The document's materials, one line each: material "NAME" [texture tags: N], N the texture tags of
// the whole tree that use it; a material that grass tags link adds ", grass tags: G" inside the brackets. One walk of the tree, whatever the number of materials.
KIRVO_API std::vector<std::string> DumpMaterials(const BaseDocument* doc);
// LoadDocument with the materials filter on bytes in memory: the document, or nullptr and the reason.
KIRVO_API BaseDocument* LoadMaterialDocument(const uint8_t* data, size_t size, std::string* error);
// Number of documents in the list.
KIRVO_API Int32 GetDocumentCount();
// Number of nodes alive (documents, objects, tags, materials, layers, list nodes...), whether in a
// document or not: a node that outlives Reset() was made and never freed.
KIRVO_API Int64 GetLiveNodeCount();
// The nodes of one type alive anywhere.
KIRVO_API Int64 GetLiveNodeCount(Int32 type);

}  // namespace host
}  // namespace kirvo
