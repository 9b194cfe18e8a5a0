// The host's File > Open route through the scene loaders.
#include "host_state.h"
#include "kirvo_host_open.h"
#include "regular_file.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

using namespace kirvo::internal;

namespace kirvo {
namespace host {

namespace {

// Number of leading bytes read from the file and shown to each scene loader's Identify.
constexpr std::size_t kProbeSize = 1024;

// Builds the plugin registered under id and keeps it only if it is a SceneLoaderData; any other
// object is deleted when data goes out of scope. release() hands ownership from the NodeData
// pointer to the returned one, so the object is freed once.
std::unique_ptr<SceneLoaderData> MakeLoader(Int32 id)
{
  DataAllocator* alloc = GetPluginAllocator(id);
  if (!alloc) return nullptr;
  std::unique_ptr<NodeData> data(alloc());
  SceneLoaderData* loader = dynamic_cast<SceneLoaderData*>(data.get());
  if (!loader) return nullptr;
  data.release();
  return std::unique_ptr<SceneLoaderData>(loader);
}

}  // namespace

// Picks the first registered scene loader whose Identify accepts the file's opening bytes. It then
// loads into a new document, or into the active one when merge is set, doing the document-list
// work on the main thread. The report carries the loader id, the document handle and the loader's
// result code.
OpenReport OpenSceneFile(const std::string& path, Bool merge)
{
  OpenReport report;
  std::vector<UChar> probe(kProbeSize);
  std::FILE* f = kirvo::internal::OpenRegularFile(path, "rb");
  if (!f) {
    report.result = OpenResult::OpenFailed;
    report.message = "cannot read " + path;
    return report;
  }
  // A file shorter than kProbeSize gives a shorter probe, and an empty file makes Identify receive
  // nullptr with size 0.
  const std::size_t got = std::fread(probe.data(), 1, probe.size(), f);
  std::fclose(f);
  probe.resize(got);

  const Filename name(String(kirvo::internal::FullPath(path).c_str()));
  std::unique_ptr<SceneLoaderData> chosen;
  for (const PluginInfo& p : GetRegisteredPlugins()) {
    if (p.type != PLUGINTYPE::SCENELOADER) continue;
    std::unique_ptr<SceneLoaderData> loader = MakeLoader(p.id);
    if (!loader) continue;
    // Each loader gets its own copy, so a loader that writes into the buffer cannot change what
    // later loaders see.
    std::vector<UChar> copy(probe);
    if (Shielded(false, [&] { return loader->Identify(nullptr, name, copy.empty() ? nullptr : copy.data(), Int32(copy.size())); })) {
      // Loaders that decline are destroyed at the end of their iteration; only the chosen one is
      // kept.
      chosen = std::move(loader);
      report.loaderId = p.id;
      break;
    }
  }
  if (!chosen) {
    report.result = OpenResult::NotRecognised;
    report.message = "no scene loader recognises " + path;
    return report;
  }

  // On another thread the host's own work on the document list is done on the main thread, and
  // what the loader's main-thread jobs post waits until the open has finished.
  const bool onMain = GeIsMainThread();
  OpenOnOtherThread open;
  // Runs a step directly when already on the main thread, otherwise through ExecuteOnMainThread
  // with true, and returns whether the step finished.
  auto onMainThread = [onMain](const std::function<void()>& step) {
    return onMain ? Shielded(false, [&] { step(); return true; }) : ExecuteOnMainThread(step, true);
  };

  BaseDocument* doc = nullptr;
  onMainThread([&] {
    if (merge) {
      doc = GetActiveDocument();
    } else {
      doc = BaseDocument::Alloc();
      if (doc) {
        doc->SetDocumentName(name.GetFile());
        doc->SetName(name.GetFileString());
        doc->SetDocumentPath(name.GetDirectory());
      }
    }
  });
  if (!doc) {
    report.result = OpenResult::NoDocument;
    report.message = "no load document";
    return report;
  }
  report.loadDocument = doc->GetHandle();

  // merge adds SCENEFILTER_MERGESCENE to these load flags.
  Int32 flags = SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS | SCENEFILTER_DIALOGSALLOWED | SCENEFILTER_PROGRESSALLOWED;
  if (merge) flags |= SCENEFILTER_MERGESCENE;
  String error;
  // Set only off the main thread, so main-thread jobs the loader posts during Load are gathered in
  // open.held; it is cleared right after Load, however Load ended.
  if (!onMain) CurrentOpenOnOtherThread() = &open;
  // FILEERROR_OUTOFMEMORY is passed to Shielded as the fallback load code.
  report.loadCode = Shielded(Int32(FILEERROR_OUTOFMEMORY), [&] { return chosen->Load(nullptr, name, doc, flags, &error, nullptr); });
  CurrentOpenOnOtherThread() = nullptr;
  // The loader is destroyed before the final main-thread step.
  chosen.reset();
  const bool finished = onMainThread([&] {
    // In a merge the active document is used, so it is neither freed nor inserted again.
    if (!merge) {
      if (report.loadCode != 0) {
        BaseDocument::Free(doc);
      } else {
        InsertBaseDocument(doc);
        SetActiveDocument(doc);
      }
    }
    std::lock_guard<std::mutex> lock(State().coreMutex);
    // Jobs the loader posted during the load are queued only now, after the document has been
    // listed or freed, and under coreMutex.
    Logged([&] { State().pendingCore.insert(State().pendingCore.end(), open.held.begin(), open.held.end()); });
  });
  // A host reset dropped the step: the load document, listed nowhere, goes.
  if (!finished && !merge) BaseDocument::Free(doc);
  // A loadCode of 0 is success; any other code reports the loader's error text.
  if (report.loadCode != 0) {
    report.result = OpenResult::LoadFailed;
    report.message = error.GetUtf8();
  }
  return report;
}

// Counts the queued main-thread jobs while holding jobMutex.
Int32 PendingMainThreadJobs()
{
  HostState& s = State();
  std::lock_guard<std::mutex> lock(s.jobMutex);
  return Int32(s.jobs.size());
}

}  // namespace host
}  // namespace kirvo
