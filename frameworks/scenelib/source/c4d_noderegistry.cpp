#include "c4d_noderegistry.h"

#include <mutex>

#include "c4d_customdata.h"

namespace scenelib {

namespace {
// Fixed tables: registration runs before anything else of the library and allocates nothing.
constexpr Int32 kMaxClasses = 256;
constexpr Int32 kMaxData = 128;

struct ClassEntry {
  Int32 family;
  Int32 type;
  NodeAllocator allocate;
};
struct DataEntry {
  Int32 family;
  Int32 type;
  NodeDataAllocator allocate;
};

ClassEntry g_classes[kMaxClasses];
Int32 g_classCount = 0;
DataEntry g_data[kMaxData];
Int32 g_dataCount = 0;

// Constant-initialised: records may link themselves in before any dynamic initialisation.
const ModelRegistration* g_firstRecord = nullptr;
// The registration runs once, on the first thread that needs it: a call on another thread meanwhile
// waits for the tables rather than reading them half filled. The registering thread's own look-ups
// from inside the registration go on with what is there so far.
std::once_flag g_registerOnce;
thread_local bool t_registering = false;

template <typename Entry>
Entry* FindEntry(Entry* table, Int32 count, Int32 family, Int32 type) {
  for (Int32 i = 0; i < count; ++i) {
    if (table[i].family == family && table[i].type == type) return &table[i];
  }
  return nullptr;
}

// Replaces the entry of the family and type, or adds one; false when the table is full.
template <typename Entry, typename Allocator>
bool Store(Entry* table, Int32* count, Int32 capacity, Int32 family, Int32 type, Allocator allocate) {
  if (allocate == nullptr) return false;
  if (Entry* e = FindEntry(table, *count, family, type)) {
    e->allocate = allocate;
    return true;
  }
  if (*count >= capacity) return false;
  table[(*count)++] = Entry{family, type, allocate};
  return true;
}

const ClassEntry* FindClass(Int32 family, Int32 type) { return FindEntry(g_classes, g_classCount, family, type); }
const DataEntry* FindData(Int32 family, Int32 type) { return FindEntry(g_data, g_dataCount, family, type); }
}  // namespace

ModelRegistration::ModelRegistration(void (*registerUnit)()) : registerUnit_(registerUnit), next_(g_firstRecord) {
  g_firstRecord = this;
}

void EnsureModelRegistered() {
  if (t_registering) return;  // registration functions look things up themselves
  std::call_once(g_registerOnce, [] {
    t_registering = true;
    RegisterCoreCustomDataTypes();
    for (const ModelRegistration* r = g_firstRecord; r != nullptr; r = r->next_) {
      if (r->registerUnit_ != nullptr) r->registerUnit_();
    }
    t_registering = false;
  });
}

Bool RegisterNodeClass(Int32 family, Int32 type, NodeAllocator allocate) {
  return Store(g_classes, &g_classCount, kMaxClasses, family, type, allocate);
}

Bool RegisterNodeData(Int32 family, Int32 type, NodeDataAllocator allocate) {
  return Store(g_data, &g_dataCount, kMaxData, family, type, allocate);
}

Bool HasNodeClass(Int32 family, Int32 type) {
  EnsureModelRegistered();
  return FindClass(family, type) != nullptr || FindClass(family, kAnyType) != nullptr;
}

GeListNode* AllocateRegisteredNode(Int32 family, Int32 type) {
  EnsureModelRegistered();
  const ClassEntry* e = FindClass(family, type);
  if (e == nullptr) e = FindClass(family, kAnyType);
  return e != nullptr ? e->allocate(type) : nullptr;
}

NodeData* CreateRegisteredNodeData(Int32 family, BaseList2D* owner, Int32 type, Bool* known) {
  EnsureModelRegistered();
  const DataEntry* e = FindData(family, type);
  if (known != nullptr) *known = e != nullptr;
  return e != nullptr ? e->allocate(owner, type) : nullptr;
}

}  // namespace scenelib
