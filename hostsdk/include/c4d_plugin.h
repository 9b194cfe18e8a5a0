// Kirvo host layer: plug-in interfaces, registration, plug-in messages and the c4d_main protocol.
//
// The c4d_main protocol (our host and hostsdk/glue/c4d_main.cpp):
//   extern "C" Int32 c4d_main(Int32 action, void* p1, void* p2, void* p3)
//   action C4DPL_INIT_SYS (1): p1 points to the host's Int32 API version. The glue answers 0 and
//                              refuses everything afterwards when it is below 21000, else 1.
//   action C4DPL_INIT (2):     calls OnPluginStart(); answers 1 when it returned true.
//   action C4DPL_MESSAGE (4):  p1 = the message id (as an integer in the pointer), p2 = its data;
//                              answers OnPluginMessage(id, data) as 0/1.
//   action C4DPL_END (3):      calls OnPluginEnd(); answers 1.
// The host's order (kirvo::host::LoadPlugin): INIT_SYS, MESSAGE C4DPL_INIT_SYS (1: initialise the
// resources), INIT (start), MESSAGE C4DPL_BUILDMENU (1001188, after the host rebuilt its menus);
// then commands and other messages; at shut-down MESSAGE C4DPL_ENDACTIVITY (1001), END, unload.
//
// Registration decisions:
// - A registration fails (answers false) for an id that is already registered, for an id refused by
//   a test (kirvo_host.h RefuseRegistration), for id <= 0, or when a needed allocator/object is
//   missing. A failed registration registers nothing.
// - Ownership: RegisterCommandPlugin/RegisterMessagePlugin take the CommandData/MessageData object
//   in every case (deleted by the host at once on failure, at unload otherwise). Icons are copied:
//   the caller keeps its bitmap. An icon of nullptr registers without icon.
// - The registry keeps, per plug-in: kind, id, name, info flags, help text, description name, icon
//   (the bitmap's source name and size), disk level, and the plug-in file that registered it.
#pragma once

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"
#include "c4d_resource.h"

class GeListNode;
class BaseList2D;
class BaseDocument;
class BaseObject;
class BaseTag;
class BaseThread;
class BaseBitmap;
class BaseSceneLoader;

// ---- plug-in messages and c4d_main actions -----------------------------------------------------------
enum : Int32
{
  C4DPL_INIT_SYS = 1,
  C4DPL_INIT = 2,
  C4DPL_END = 3,
  C4DPL_MESSAGE = 4,
  C4DPL_ENDACTIVITY = 1001,
  C4DPL_BUILDMENU = 1001188,
  C4DPL_VERSION_QUERY = 0,  // message 0 (data: Int32* to fill)
};
constexpr Int32 KIRVO_REQUIRED_API_VERSION = 21000;
constexpr Int32 KIRVO_HOST_API_VERSION = 21000;

// ---- node data -----------------------------------------------------------------------------------
// Results of TagData::Execute.
enum : Int32
{
  EXECUTIONRESULT_OK = 0,
  EXECUTIONRESULT_USERBREAK = 1,
  EXECUTIONRESULT_OUTOFMEMORY = 2,
};
// Results of CommandData::GetState.
enum : Int32
{
  CMD_ENABLED = 1 << 1,
  CMD_VALUE = 1 << 2,
};
// Node messages the host sends.
enum : Int32
{
  MSG_UPDATE = 5,        // sent to documents and objects after a change
  MSG_CHANGE = 7,
  MSG_DESCRIPTION_COMMAND = 1000,
};

// Base of every node plug-in's data (tags, scene loaders, nodes). The host calls Init() after
// allocating the node and Free() before freeing it.
class KIRVO_API NodeData
{
public:
  NodeData();
  virtual ~NodeData();
  virtual Bool Init(GeListNode* node);
  virtual void Free(GeListNode* node);
  virtual Bool Message(GeListNode* node, Int32 type, void* data);
  // Default: answers true without touching the description.
  virtual Bool GetDDescription(GeListNode* node, Description* description, Int32& flags);
  // Default: true (enabled).
  virtual Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& data, Int32 flags,
                            const BaseContainer* itemdesc);
  // The node this data belongs to (set by the host).
  GeListNode* Get() const { return _node; }
  void SetNode(GeListNode* node) { _node = node; }

private:
  GeListNode* _node = nullptr;
};

using DataAllocator = NodeData*();

class KIRVO_API TagData : public NodeData
{
public:
  // Default: EXECUTIONRESULT_OK.
  virtual Int32 Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, Int32 priority, Int32 flags);
};

class KIRVO_API SceneLoaderData : public NodeData
{
public:
  // Default: false.
  virtual Bool Identify(BaseSceneLoader* node, const Filename& name, UChar* probe, Int32 size);
  // Answers a FILEERROR_* code (0 = loaded). Default: FILEERROR_UNKNOWN_VALUE.
  virtual Int32 Load(BaseSceneLoader* node, const Filename& name, BaseDocument* doc, Int32 filterflags,
                     String* error, BaseThread* bt);
};

// Scene filter flags passed to SceneLoaderData::Load.
enum : Int32
{
  SCENEFILTER_NONE = 0,
  SCENEFILTER_OBJECTS = 1 << 0,
  SCENEFILTER_MATERIALS = 1 << 1,
  SCENEFILTER_DIALOGSALLOWED = 1 << 3,
  SCENEFILTER_PROGRESSALLOWED = 1 << 4,
  SCENEFILTER_MERGESCENE = 1 << 5,  // "bit 5"
};

class KIRVO_API CommandData
{
public:
  CommandData();
  virtual ~CommandData();
  // Default: false.
  virtual Bool Execute(BaseDocument* doc);
  // Default: CMD_ENABLED.
  virtual Int32 GetState(BaseDocument* doc);
  virtual Bool Message(Int32 type, void* data);
};

class KIRVO_API MessageData
{
public:
  MessageData();
  virtual ~MessageData();
  // Milliseconds between Timer() calls; 0 = no timer. Default 0.
  virtual Int32 GetTimer();
  virtual void Timer(const BaseContainer& msg);
  // Default: true.
  virtual Bool CoreMessage(Int32 id, const BaseContainer& bc);
};

// ---- registration -------------------------------------------------------------------------------------
enum : Int32
{
  PLUGINFLAG_HIDE = 1 << 29,          // 0x20000000
  PLUGINFLAG_HIDEPLUGINMENU = 1 << 29,
  PLUGINFLAG_REFRESHALWAYS = 1 << 28,
  PLUGINFLAG_SMALLNODE = 1 << 30,     // 0x40000000
  TAG_VISIBLE = 1,
  TAG_MULTIPLE = 1 << 3,
};

enum class PLUGINTYPE : Int32
{
  TAG = 1,
  COMMAND = 2,
  SCENELOADER = 3,
  MESSAGE = 4,
  NODE = 5,
};

KIRVO_API Bool RegisterTagPlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc,
                                 const String& description, BaseBitmap* icon, Int32 disklevel);
KIRVO_API Bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, BaseBitmap* icon,
                                     const String& help, CommandData* data);
KIRVO_API Bool RegisterSceneLoaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc,
                                         const String& description);
KIRVO_API Bool RegisterMessagePlugin(Int32 id, const String& name, Int32 info, MessageData* data);
KIRVO_API Bool RegisterNodePlugin(Int32 id, const String& name, Int32 info, DataAllocator* alloc,
                                  BaseBitmap* icon, Int32 disklevel);

// A list node of a registered node plug-in: a GeListNode of that type whose NodeData comes from the
// plug-in's allocator and has had Init() called. nullptr when the id is not a registered node
// plug-in, when the allocator or Init() fails, or when allocation fails. The caller owns the node
// and frees it with FreeListNode (children inserted under it go with it), before the plug-in is
// unloaded.
KIRVO_API GeListNode* AllocListNode(Int32 id);
// Frees the node and its children (NodeData::Free runs first) and sets the pointer to nullptr.
KIRVO_API void FreeListNode(GeListNode*& node);

// The registered command object of an id (nullptr when none).
KIRVO_API CommandData* FindCommandPlugin(Int32 id);
// Runs a registered command on the active document (CallCommand of the host). False when the id
// is not a registered command or its GetState lacks CMD_ENABLED.
KIRVO_API Bool CallCommand(Int32 id);
// Sends a plug-in message to every loaded plug-in (in load order); true when any answered true.
KIRVO_API Bool GePluginMessage(Int32 id, void* data);

// ---- plug-in side of c4d_main (implemented by the plug-in) ------------------------------------------
Bool OnPluginStart();
void OnPluginEnd();
Bool OnPluginMessage(Int32 id, void* data);
