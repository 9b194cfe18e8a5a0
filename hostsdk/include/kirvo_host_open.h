// Kirvo host layer: the host's File > Open route through the registered scene loaders (for the host
// program and the tests, not for the plug-in).
//
// OpenSceneFile(path, merge), as the host does it:
// 1. Reads the file's first bytes (up to 1024) as the probe; a file that cannot be read: OpenFailed.
// 2. Asks every registered scene loader, in registration order, to identify the file (a fresh
//    SceneLoaderData from the loader's allocator for each question, freed afterwards); the first
//    that answers true loads it. None: NotRecognised.
// 3. The load document: for an open, a new document named after the file (its file part) with the
//    file's folder as its path, not yet in the document list; for a merge, the active document.
// 4. Calls the loader's Load with the load document and the filter flags SCENEFILTER_OBJECTS |
//    SCENEFILTER_MATERIALS | SCENEFILTER_DIALOGSALLOWED | SCENEFILTER_PROGRESSALLOWED, plus
//    SCENEFILTER_MERGESCENE for a merge.
// 5. An open that the loader answered with 0 inserts the load document into the document list and
//    makes it active; any other answer frees it (LoadFailed with the loader's code).
// Main-thread jobs and core messages that the loader posted are NOT run here: the caller runs them
// afterwards (kirvo::host::RunMainThreadJobs, DeliverCoreMessages), as the host's event loop would.
// OpenSceneFile may be called from a thread other than the main thread. Then steps 3 and 5 (the
// load document and the document list) run on the main thread as jobs that the caller waits for,
// and the core messages that the loader's main-thread jobs post, where still pending when such a
// job ends, are delivered only after step 5: a loader that asks for its load document to be closed
// through a core message always finds it listed.
// The host state that a loader reaches from another thread is guarded: the document list and its
// active document, nodes made and freed, world containers (a container replaced from another
// thread stays valid for the main thread until the main thread replaces it), the status bar, the
// console, core messages, main-thread jobs and allocation failures.
#pragma once

#include <string>

#include "ge_sys.h"

namespace kirvo {
namespace host {

enum class OpenResult : Int32
{
  Ok = 0,
  OpenFailed = 1,     // the file cannot be read
  NotRecognised = 2,  // no scene loader identified the file
  LoadFailed = 3,     // the loader's Load answered non-zero
  NoDocument = 4,     // the load document could not be allocated
};

struct OpenReport
{
  OpenResult result = OpenResult::Ok;
  Int32 loaderId = 0;   // the loader that identified the file
  Int32 loadCode = 0;   // the loader's answer
  Int64 loadDocument = 0;  // handle of the load document
  std::string message;
};

KIRVO_API OpenReport OpenSceneFile(const std::string& path, Bool merge = false);
// Number of main-thread jobs that other threads queued and that have not run yet.
KIRVO_API Int32 PendingMainThreadJobs();

}  // namespace host
}  // namespace kirvo
