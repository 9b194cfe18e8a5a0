// Plug-in interfaces, registry, loading of plug-in files.
#include "c4d_plugin.h"
#include "c4d_basematerial.h"

#include <algorithm>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include "gui_state.h"
#include "host_state.h"
#include "regular_file.h"
#include "view_log.h"

using namespace kirvo::internal;
using kirvo::host::LoadReport;
using kirvo::host::LoadResult;
using kirvo::host::PluginInfo;

// ---- interface defaults -------------------------------------------------------------------------------------
NodeData::NodeData() = default;
NodeData::~NodeData() = default;
Bool NodeData::Init(GeListNode*) { return true; }
void NodeData::Free(GeListNode*) {}
Bool NodeData::Message(GeListNode*, Int32, void*) { return true; }
Bool NodeData::GetDDescription(GeListNode*, Description*, Int32&) { return true; }
Bool NodeData::GetDEnabling(GeListNode*, const DescID&, const GeData&, Int32, const BaseContainer*) { return true; }

Int32 TagData::Execute(BaseTag*, BaseDocument*, BaseObject*, BaseThread*, Int32, Int32) { return EXECUTIONRESULT_OK; }

Bool SceneLoaderData::Identify(BaseSceneLoader*, const Filename&, UChar*, Int32) { return false; }
Int32 SceneLoaderData::Load(BaseSceneLoader*, const Filename&, BaseDocument*, Int32, String*, BaseThread*)
{
  return FILEERROR_UNKNOWN_VALUE;
}

CommandData::CommandData() = default;
CommandData::~CommandData() = default;
Bool CommandData::Execute(BaseDocument*) { return false; }
Int32 CommandData::GetState(BaseDocument*) { return CMD_ENABLED; }
Bool CommandData::Message(Int32, void*) { return true; }

MessageData::MessageData() = default;
MessageData::~MessageData() = default;
Int32 MessageData::GetTimer() { return 0; }
void MessageData::Timer(const BaseContainer&) {}
Bool MessageData::CoreMessage(Int32, const BaseContainer&) { return true; }

// ---- registry -----------------------------------------------------------------------------------------------
namespace {

bool CanRegister(Int32 id)
{
  HostState& s = State();
  // Ids of zero or below and the grass tag's id are refused, as is any id passed to
  // RefuseRegistration or already taken by an earlier registration, so the first registration of
  // an id wins.
  if (id <= 0 || id == Tgrass) return false;  // the grass tag is the host's own
  if (std::find(s.refusedIds.begin(), s.refusedIds.end(), id) != s.refusedIds.end()) return false;
  for (const auto& p : s.plugins)
    if (p->info.id == id) return false;
  return true;
}

// Appends a new entry to HostState::plugins, which owns it, and returns a pointer to it. The entry
// keeps the bitmap from GetClone along with the icon's source name and size. Its owner is
// s.currentFile, which CallMain sets while a file's c4d_main runs.
RegisteredPlugin* Add(PLUGINTYPE type, Int32 id, const String& name, Int32 info, BaseBitmap* icon)
{
  HostState& s = State();
  std::unique_ptr<RegisteredPlugin> p(new RegisteredPlugin());
  p->info.type = type;
  p->info.id = id;
  p->info.name = name.GetUtf8();
  p->info.info = info;
  if (icon) {
    p->icon.reset(icon->GetClone());
    p->info.icon = icon->GetSourceName().GetUtf8();
    p->info.iconWidth = icon->GetBw();
    p->info.iconHeight = icon->GetBh();
  }
  p->ownerFile = s.currentFile;
  s.plugins.push_back(std::move(p));
  return s.plugins.back().get();
}

// A linear search returning the first match; CanRegister rejects duplicate ids, so there is at
// most one.
RegisteredPlugin* Find(Int32 id)
{
  for (auto& p : State().plugins)
    if (p->info.id == id) return p.get();
  return nullptr;
}

}  // namespace

Bool RegisterTagPlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc, const String& description,
                       BaseBitmap* icon, Int32 disklevel)
{
  // Tag, scene loader and node plug-ins need an allocator; nothing is added when it is missing or
  // the id is refused.
  if (!alloc || !CanRegister(id)) return false;
  RegisteredPlugin* p = Add(PLUGINTYPE::TAG, id, name, info, icon);
  p->alloc = alloc;
  p->info.description = description.GetUtf8();
  p->info.disklevel = disklevel;
  return true;
}

Bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, BaseBitmap* icon, const String& help,
                           CommandData* data)
{
  // Ownership is taken before any check, so the command data is deleted on a refused or null
  // registration as well.
  std::unique_ptr<CommandData> own(data);
  if (!data || !CanRegister(id)) return false;
  RegisteredPlugin* p = Add(PLUGINTYPE::COMMAND, id, name, info, icon);
  p->info.help = help.GetUtf8();
  p->command = std::move(own);
  return true;
}

Bool RegisterSceneLoaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc,
                               const String& description)
{
  if (!alloc || !CanRegister(id)) return false;
  RegisteredPlugin* p = Add(PLUGINTYPE::SCENELOADER, id, name, info, nullptr);
  p->alloc = alloc;
  p->info.description = description.GetUtf8();
  return true;
}

Bool RegisterMessagePlugin(Int32 id, const String& name, Int32 info, MessageData* data)
{
  // Ownership is taken before any check, so the message data is deleted on a refused registration
  // as well.
  std::unique_ptr<MessageData> own(data);
  if (!data || !CanRegister(id)) return false;
  RegisteredPlugin* p = Add(PLUGINTYPE::MESSAGE, id, name, info, nullptr);
  p->message = std::move(own);
  return true;
}

Bool RegisterNodePlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc, BaseBitmap* icon,
                        Int32 disklevel)
{
  if (!alloc || !CanRegister(id)) return false;
  RegisteredPlugin* p = Add(PLUGINTYPE::NODE, id, name, info, icon);
  p->alloc = alloc;
  p->info.disklevel = disklevel;
  return true;
}

namespace {
class HostListNode : public BaseList2D
{
public:
  explicit HostListNode(Int32 type) : BaseList2D(type) {}
  ~HostListNode() override { ReleaseNodeData(); }
  using GeListNode::AttachNodeData;
};
}  // namespace

GeListNode* AllocListNode(Int32 id)
{
  RegisteredPlugin* p = Find(id);
  // Only node plug-ins with an allocator qualify, and nothing is made when GeAllocationShouldFail
  // answers true.
  if (!p || p->info.type != PLUGINTYPE::NODE || !p->alloc || GeAllocationShouldFail()) return nullptr;
  NodeData* data = p->alloc();
  if (!data) return nullptr;
  // The plug-in's data is freed when the node cannot be made.
  HostListNode* node = nullptr;
  try {
    node = new HostListNode(id);
  } catch (...) {
    delete data;
    throw;
  }
  node->AttachNodeData(data);
  // A node whose Init answers false is deleted, and the caller gets nullptr.
  if (!data->Init(node)) {
    delete node;
    return nullptr;
  }
  return node;
}

// The caller's pointer is set to null after the node is deleted.
void FreeListNode(GeListNode*& node)
{
  delete node;
  node = nullptr;
}

CommandData* FindCommandPlugin(Int32 id)
{
  RegisteredPlugin* p = Find(id);
  return (p && p->info.type == PLUGINTYPE::COMMAND) ? p->command.get() : nullptr;
}

Bool CallCommand(Int32 id)
{
  // The id is recorded before the command runs, so a command that fails is recorded too.
  kirvo::host::RecordCalledCommand(id);
  return kirvo::host::RunCommand(id);
}

Bool GePluginMessage(Int32 id, void* data) { return kirvo::host::SendPluginMessage(id, data); }

// ---- loading ------------------------------------------------------------------------------------------------
namespace {

// "/a/b.so" gives "/a", "/b.so" gives "/", and "b.so" (no slash) gives ".".
std::string FolderOf(const std::string& path)
{
  std::size_t s = path.rfind('/');
  if (s == std::string::npos) return ".";
  if (s == 0) return "/";
  return path.substr(0, s);
}

std::string Absolute(const std::string& path)
{
  // When realpath cannot resolve the path, it is kept as given, and the later open or dlopen
  // reports the failure.
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return path;
  std::string out(r);
  std::free(r);
  return out;
}

// Calls the file's c4d_main with currentFile and pluginPath pointing at that file, so
// registrations made inside are credited to it. Both are restored afterwards, except that an empty
// saved path is replaced by the file's folder.
Int32 CallMain(int fileIndex, Int32 action, void* p1, void* p2)
{
  HostState& s = State();
  LoadedFile& f = s.files[std::size_t(fileIndex)];
  int savedFile = s.currentFile;
  std::string savedPath = s.pluginPath;
  s.currentFile = fileIndex;
  s.pluginPath = f.folder;
  Int32 r = f.main(action, p1, p2, nullptr);
  s.currentFile = savedFile;
  s.pluginPath = savedPath.empty() ? f.folder : savedPath;
  return r;
}

Bool MessageFile(int fileIndex, Int32 id, void* data)
{
  // The message id travels as a pointer-sized integer in the first argument; a nonzero answer
  // counts as handled.
  return CallMain(fileIndex, C4DPL_MESSAGE, reinterpret_cast<void*>(static_cast<intptr_t>(id)), data) != 0;
}

void FindSo(const std::string& dir, std::vector<std::string>& out, int depth)
{
  // The depth limit bounds the recursion, including through folder links, because stat follows
  // them.
  if (depth > 8) return;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string p = dir + "/" + n;
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // The material library's folder is loaded by the plug-in itself, never by the host.
      if (n != "scenelib") FindSo(p, out, depth + 1);
    } else if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) {
      out.push_back(p);
    }
  }
  ::closedir(d);
}

}  // namespace

LoadReport kirvo::host::LoadPlugin(const std::string& soPath, Int32 apiVersion)
{
  LoadReport rep;
  rep.path = Absolute(soPath);
  // The loader opens the file with a blocking open: a FIFO named like a plug-in would hold the
  // start-up for ever. Only a regular file is handed over.
  std::FILE* probe = kirvo::internal::OpenRegularFile(rep.path, "rb");
  // Only an EINVAL failure stops here; any other failure to open is left to dlopen to report.
  if (!probe && errno == EINVAL) {
    rep.result = LoadResult::OpenFailed;
    rep.message = rep.path + ": not a regular file";
    return rep;
  }
  if (probe) std::fclose(probe);
  // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than during a
  // later call; RTLD_LOCAL keeps this file's symbols from resolving references in files loaded
  // later.
  void* h = ::dlopen(rep.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = ::dlerror();
    rep.result = LoadResult::OpenFailed;
    rep.message = e ? e : "dlopen failed";
    return rep;
  }
  void* sym = ::dlsym(h, "c4d_main");
  if (!sym) {
    ::dlclose(h);
    rep.result = LoadResult::NoEntry;
    rep.message = "no c4d_main in " + rep.path;
    return rep;
  }
  HostState& s = State();
  LoadedFile f;
  f.path = rep.path;
  f.folder = FolderOf(rep.path);
  f.handle = h;
  f.main = reinterpret_cast<LoadedFile::MainFn>(sym);
  // The file is added before C4DPL_INIT_SYS, so CallMain can find it by index and credit
  // registrations to it.
  s.files.push_back(f);
  int idx = int(s.files.size()) - 1;
  s.pluginPath = f.folder;

  Int32 api = apiVersion;
  // The host API version is passed by address. An answer of 0 refuses the load: the library is
  // closed and the file record removed.
  if (CallMain(idx, C4DPL_INIT_SYS, &api, nullptr) == 0) {
    rep.result = LoadResult::Refused;
    rep.message = "the plug-in refused host API version " + std::to_string(apiVersion) + " (it needs " +
                  std::to_string(KIRVO_REQUIRED_API_VERSION) + " or later)";
    ::dlclose(h);
    s.files.pop_back();
    return rep;
  }
  // Resources first (message 1), then the start, then the menus (rebuilt first).
  MessageFile(idx, C4DPL_INIT_SYS, nullptr);
  // A file whose start fails stays mapped and listed, unstarted, and still receives ENDACTIVITY
  // and END at unload.
  if (CallMain(idx, C4DPL_INIT, nullptr, nullptr) == 0) {
    rep.result = LoadResult::StartFailed;
    rep.message = "OnPluginStart answered false";
    return rep;
  }
  s.files[std::size_t(idx)].started = true;
  RebuildMenus();
  MessageFile(idx, C4DPL_BUILDMENU, nullptr);
  return rep;
}

std::vector<LoadReport> kirvo::host::LoadPluginFolder(const std::string& folder, Int32 apiVersion)
{
  std::vector<std::string> found;
  FindSo(folder, found, 0);
  // Sorting by path makes the load order independent of directory order, which also decides which
  // file wins a duplicate id.
  std::sort(found.begin(), found.end());
  std::vector<LoadReport> out;
  for (const auto& p : found) out.push_back(LoadPlugin(p, apiVersion));
  return out;
}

namespace kirvo {
namespace internal {
// Clears registered plug-ins, refused ids and icons, icons, automatic bitmaps and dialogs, but
// leaves loaded files untouched.
void ResetRegistry()
{
  HostState& s = State();
  // Objects of the plug-ins first (their code may live in a plug-in file).
  s.plugins.clear();
  s.refusedIds.clear();
  s.refusedIcons.clear();
  s.icons.clear();
  s.autoBitmaps.clear();
  ResetDialogs();
}
}  // namespace internal
}  // namespace kirvo

// Every loaded file, started or not, gets ENDACTIVITY and then END in load order. Documents and
// registry entries are then freed, and the libraries are closed last.
void kirvo::host::UnloadAllPlugins()
{
  HostState& s = State();
  for (std::size_t i = 0; i < s.files.size(); ++i) {
    MessageFile(int(i), C4DPL_ENDACTIVITY, nullptr);
    CallMain(int(i), C4DPL_END, nullptr, nullptr);
  }
  // Free documents and registered objects while the plug-in code is still mapped.
  ResetDocuments();
  ResetRegistry();
  // Libraries are closed in reverse load order.
  for (auto it = s.files.rbegin(); it != s.files.rend(); ++it)
    if (it->handle) ::dlclose(it->handle);
  s.files.clear();
  s.currentFile = -1;
}

Bool kirvo::host::SendPluginMessage(Int32 id, void* data)
{
  HostState& s = State();
  bool any = false;
  // Every file receives the message with no early stop; the result is true if any file answered
  // nonzero.
  for (std::size_t i = 0; i < s.files.size(); ++i)
    if (MessageFile(int(i), id, data)) any = true;
  return any;
}

Bool kirvo::host::BuildMenus()
{
  RebuildMenus();
  // Menus are rebuilt before any file is asked to add to them, matching the order used in
  // LoadPlugin.
  return SendPluginMessage(C4DPL_BUILDMENU, nullptr);
}

void kirvo::host::SetPluginPath(const std::string& folder) { State().pluginPath = folder; }

// Returns copies of the info records in registration order.
std::vector<PluginInfo> kirvo::host::GetRegisteredPlugins()
{
  std::vector<PluginInfo> out;
  for (const auto& p : State().plugins) out.push_back(p->info);
  return out;
}

const PluginInfo* kirvo::host::FindPlugin(Int32 id)
{
  RegisteredPlugin* p = Find(id);
  return p ? &p->info : nullptr;
}

const char* kirvo::host::PluginTypeName(PLUGINTYPE t)
{
  switch (t) {
    case PLUGINTYPE::TAG: return "tag";
    case PLUGINTYPE::COMMAND: return "command";
    case PLUGINTYPE::SCENELOADER: return "sceneloader";
    case PLUGINTYPE::MESSAGE: return "message";
    case PLUGINTYPE::NODE: return "node";
  }
  return "?";
}

// A refused id only blocks later registrations; an entry already registered under it stays.
void kirvo::host::RefuseRegistration(Int32 id) { State().refusedIds.push_back(id); }
void kirvo::host::RefuseIcon(Int32 id) { State().refusedIcons.push_back(id); }

std::vector<Int32> kirvo::host::GetRegisteredIconIds()
{
  std::vector<Int32> out;
  // The icon ids come in the iteration order of State().icons.
  for (const auto& i : State().icons) out.push_back(i.first);
  return out;
}

DataAllocator* kirvo::host::GetPluginAllocator(Int32 id)
{
  RegisteredPlugin* p = Find(id);
  return p ? p->alloc : nullptr;
}

// Drains the pending queue one record at a time, holding coreMutex only while popping, so records
// queued during delivery are handled in the same call. Returns how many records were delivered.
Int32 kirvo::host::DeliverCoreMessages()
{
  HostState& s = State();
  Int32 n = 0;
  while (true) {
    kirvo::host::CoreMessageRecord r;
    {
      std::lock_guard<std::mutex> lock(s.coreMutex);
      if (s.pendingCore.empty()) break;
      r = s.pendingCore.front();
      s.pendingCore.pop_front();
    }
    BaseContainer bc(r.id);
    // The record's two values are stored under container ids 1 and 2 as Int64.
    bc.SetInt64(1, Int64(r.p1));
    bc.SetInt64(2, Int64(r.p2));
    // The message plug-ins are gathered before any handler runs, so the loop does not iterate
    // State().plugins while handlers run.
    std::vector<MessageData*> targets;
    for (const auto& p : s.plugins)
      if (p->message) targets.push_back(p->message.get());
    for (MessageData* m : targets) Shielded(false, [&] { return m->CoreMessage(r.id, bc); });
    // Dialogs receive each message after every message plug-in has had it.
    kirvo::internal::DeliverCoreMessageToDialogs(r.id, bc);
    ++n;
  }
  return n;
}
