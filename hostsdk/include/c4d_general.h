// Kirvo host layer: host services (console, world containers, resource strings, timer, status bar,
// mouse cursor, message boxes, file selector, keyboard polling, events, threads, paths).
//
// Everything here is scripted or recorded by the in-memory host; kirvo_host.h reads and drives it.
//
// Host decisions, tested in tests/hostsdk:
// - Console: every GeConsoleOut()/GePrint() call is captured as one line (UTF-8); a text holding
//   line breaks ("\n", "\r\n") is captured as several lines; an empty text is one empty line.
//   The host program echoes each line to stdout as it is captured.
// - World containers: GetWorldPluginData(id) answers a pointer to the host's own copy (valid until
//   the next SetWorldPluginData of the same id or a host reset), nullptr when the id was never
//   set. SetWorldPluginData(id, bc, add) replaces the stored container when add is false; when
//   add is true it merges: keys of bc overwrite or are appended to the stored ones. Tests start
//   with no world containers.
// - GeLoadString(id): the text of the string resource id of the loaded string table; an empty
//   String when the id is missing (or no table is loaded). GeLoadString(id, p1..p4) replaces "#"
//   placeholders one after another with the given texts.
// - Timer: GeGetTimer() answers milliseconds since the host started (steady clock) unless a test or
//   the host program injected a timer (kirvo_host.h SetTimer*).
// - Status bar: text, percent bar, spin and clear are kept as the current state and as a history.
//   StatusSetBar(p) stores p as given (no clamping); StatusClear() empties text, bar (-1 = none)
//   and spin.
// - Mouse cursor: GeShowMouse(kind) stores the kind (MOUSE_NORMAL at start).
// - Message boxes and questions take their answer from the scripted answer queue (kirvo_host.h):
//   the box looks at the FRONT of the queue; when that answer fits the box (see the table in
//   kirvo_host.h) it is taken off and used; otherwise the queue is left as it is and the box
//   answers its default at once: OK box -> GEMB_R_OK, OK/Cancel -> GEMB_R_CANCEL, Yes/No -> GEMB_R_NO,
//   Yes/No/Cancel -> GEMB_R_CANCEL, Retry/Cancel -> GEMB_R_CANCEL. Every box is recorded (type,
//   text, answer).
// - The file selector takes a queued file name (or a queued cancel); with anything else at the front
//   it answers false (cancel) at once. The force-suffix argument is recorded, not applied.
// - Keyboard polling: GetInputEvent(BFM_INPUT_KEYBOARD, bc) takes a queued key answer when one is at
//   the front and answers true with bc = { BFM_INPUT_DEVICE: device, BFM_INPUT_CHANNEL: key };
//   otherwise it answers false and bc is emptied (no key pressed). Other devices: false.
// - EventAdd(), SpecialEventAdd() and StopAllThreads() are counted/recorded; nothing else happens.
// - GeExecuteFile() records the path and answers true when the file exists; nothing is executed.
// - GeOpenHTML() records the address as it is given and answers true; no browser is started.
// - GeGetC4DPath(C4D_PATH_MYDOCUMENTS = 9): "<home>/Documents" where <home> is the configured home
//   folder (kirvo_host.h SetHomeFolder; default: $HOME, else the temporary folder); the folder is
//   created when missing. Other kinds: C4D_PATH_PREFS 1 -> "<home>/.kirvo-host/prefs",
//   C4D_PATH_RESOURCE 2 -> the plug-in folder + "/res", C4D_PATH_LIBRARY 3 / C4D_PATH_LIBRARY_USER 4
//   -> "<home>/.kirvo-host/library", C4D_PATH_ONLINE_HELP 5 -> the plug-in folder, C4D_PATH_DESKTOP 6
//   -> "<home>/Desktop", C4D_PATH_HOME 7 -> <home>, C4D_PATH_STARTUPWRITE 8 -> "<home>/.kirvo-host";
//   anything else: an empty Filename.
// - GeGetPluginPath(): the folder of the plug-in file that the host is currently running (set by the
//   host while it loads a plug-in and calls into it; tests set it with kirvo_host.h SetPluginPath).
// - Main thread: the thread that first used the host (or called kirvo::host::Reset) is the main
//   thread. ExecuteOnMainThread() runs the job directly on the main thread; from another thread it
//   queues the job and, when wait is true, blocks until the main thread has run it (the host
//   program and the tests run queued jobs with kirvo::host::RunMainThreadJobs()).
#pragma once

#include <functional>

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"

// ---- console -------------------------------------------------------------------------------
// Writes one line to the host console. file/line: the source location of the caller (recorded).
KIRVO_API void GeConsoleOut(const String& text, const char* file = nullptr, Int32 line = 0);
KIRVO_API void GePrint(const String& text);

// ---- world containers ----------------------------------------------------------------------
KIRVO_API BaseContainer* GetWorldPluginData(Int32 id);
KIRVO_API Bool GetWorldPluginDataCopy(Int32 id, BaseContainer& out);  // false when missing
KIRVO_API Bool SetWorldPluginData(Int32 id, const BaseContainer& bc, Bool add = true);
KIRVO_API BaseContainer GetWorldContainer();  // the host's general settings (empty container 0)

// ---- resource strings ----------------------------------------------------------------------
KIRVO_API String GeLoadString(Int32 id);
KIRVO_API String GeLoadString(Int32 id, const String& p1, const String& p2 = String(),
                              const String& p3 = String(), const String& p4 = String());

// ---- timer ---------------------------------------------------------------------------------
KIRVO_API Int32 GeGetTimer();
KIRVO_API Int64 GeGetMilliSeconds();

// ---- status bar ----------------------------------------------------------------------------
KIRVO_API void StatusSetText(const String& text);
KIRVO_API void StatusSetBar(Int32 percent);
KIRVO_API void StatusSetSpin();
KIRVO_API void StatusClear();

// ---- mouse cursor --------------------------------------------------------------------------
enum : Int32
{
  MOUSE_HIDE = 0,
  MOUSE_SHOW = 1,
  MOUSE_NORMAL = 2,
  MOUSE_BUSY = 3,
  MOUSE_CROSS = 4,
  MOUSE_QUESTION = 5,
};
KIRVO_API void GeShowMouse(Int32 kind);

// ---- message boxes and questions ---------------------------------------------------------------
// Box types (buttons + icon flags) and answers use the host's values (36 = question with yes
// and no, 16 stop, 48 warning, 64 information; answer 6 = yes).
enum : Int32
{
  GEMB_OK = 0x0000,
  GEMB_OKCANCEL = 0x0001,
  GEMB_ABORTRETRYIGNORE = 0x0002,
  GEMB_YESNOCANCEL = 0x0003,
  GEMB_YESNO = 0x0004,
  GEMB_RETRYCANCEL = 0x0005,
  GEMB_ICONSTOP = 0x0010,
  GEMB_ICONQUESTION = 0x0020,
  GEMB_ICONEXCLAMATION = 0x0030,
  GEMB_ICONASTERISK = 0x0040,
  GEMB_MULTILINE = 0x0080,

  GEMB_R_UNDEFINED = 0,
  GEMB_R_OK = 1,
  GEMB_R_CANCEL = 2,
  GEMB_R_ABORT = 3,
  GEMB_R_RETRY = 4,
  GEMB_R_IGNORE = 5,
  GEMB_R_YES = 6,
  GEMB_R_NO = 7,
};
// A box of the given type; answers GEMB_R_*.
KIRVO_API Int32 MessageDialog(Int32 type, const String& text);
// An OK box (type GEMB_OK).
KIRVO_API void MessageDialog(const String& text);
// A yes/no question (type GEMB_YESNO | GEMB_ICONQUESTION); true on yes.
KIRVO_API Bool QuestionDialog(const String& text);

// ---- keyboard and input events -------------------------------------------------------------------
enum : Int32
{
  BFM_INPUT_KEYBOARD = 1801812322,  // 'keyb'
  BFM_INPUT_MOUSE = 1836021107,     // 'mous'
  BFM_INPUT_DEVICE = 1768973430,    // 'idev'
  BFM_INPUT_CHANNEL = 1768973153,   // 'ipca'
  BFM_INPUT_QUALIFIER = 1768976737, // 'iqua'
  KEY_ESC = 61723,
  KEY_ENTER = 61724,
};
KIRVO_API Bool GetInputEvent(Int32 device, BaseContainer& res);
// Current state of a key (scripted like GetInputEvent; BFM_INPUT_VALUE 1 when pressed).
KIRVO_API Bool GetInputState(Int32 device, Int32 channel, BaseContainer& res);
enum : Int32 { BFM_INPUT_VALUE = 1768978017 };  // 'ival'

// ---- events, threads, commands -----------------------------------------------------------------
enum : Int32
{
  EVENT_NONE = 0,
  EVENT_FORCEREDRAW = 1,
  EVENT_ANIMATE = 2,
  EVENT_NOEXPRESSION = 4,
};
KIRVO_API void EventAdd(Int32 flags = EVENT_NONE);
// Posts a core message to every message plug-in and open dialog (delivered by the host at the next
// kirvo::host::DeliverCoreMessages(), which the host program calls after each command and the host
// after each user action on a tree view).
KIRVO_API void SpecialEventAdd(Int32 messageId, UInt64 p1 = 0, UInt64 p2 = 0);
KIRVO_API void StopAllThreads();
KIRVO_API Bool GeIsMainThread();
// Runs `job` on the main thread (see above). Answers false when the job could not be queued, or
// (waiting) when a host reset dropped it before it ran; the waiting thread is released then.
KIRVO_API Bool ExecuteOnMainThread(std::function<void()> job, Bool wait = true);

// ---- paths and files -----------------------------------------------------------------------------
enum : Int32
{
  C4D_PATH_PREFS = 1,
  C4D_PATH_RESOURCE = 2,
  C4D_PATH_LIBRARY = 3,
  C4D_PATH_LIBRARY_USER = 4,
  C4D_PATH_ONLINE_HELP = 5,
  C4D_PATH_DESKTOP = 6,
  C4D_PATH_HOME = 7,
  C4D_PATH_STARTUPWRITE = 8,
  C4D_PATH_MYDOCUMENTS = 9,
};
KIRVO_API Filename GeGetC4DPath(Int32 kind);
KIRVO_API Filename GeGetPluginPath();
KIRVO_API Bool GeFExist(const Filename& name, Bool isDirectory = false);
KIRVO_API Bool GeFKill(const Filename& name);
// Makes the folder with the missing folders above it; true when it is a folder afterwards. On false
// the folders that the call made are gone again.
KIRVO_API Bool GeFCreateDir(const Filename& name);
KIRVO_API Bool GeExecuteFile(const Filename& path);
// Opens a web address in the system's browser.
KIRVO_API Bool GeOpenHTML(const String& webaddress);

// ---- memory ----------------------------------------------------------------------------------------
// Host allocation (zero-filled). Answers nullptr when the host's allocation failure is injected
// (kirvo_host.h FailAllocations). Free with DeleteMem.
KIRVO_API void* NewMemClear(Int size);
KIRVO_API void DeleteMem(void* p);
// True when the next host allocation must fail (consumes one injected failure). Used by every
// Alloc() of the host layer; plug-in code may call it before its own allocations.
KIRVO_API Bool GeAllocationShouldFail();
