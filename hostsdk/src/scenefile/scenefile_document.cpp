// The host's decoding of a scene document's structure from a parsed tree (c4d_scenefile.h): node
// records, lists, plug-in data, links by identity, and the registry through which node kinds,
// plug-in types and custom types add their decoders.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "c4d_scenefile.h"
#include "scenefile_text.h"

namespace scenefile {

namespace {
// --- registry -----------------------------------------------------------------------------------------

struct Registry {
  // Keyed by (node chunk id, child chunk id), so one child id can have different decoders under
  // different node kinds.
  std::vector<std::pair<std::pair<int32_t, int32_t>, NodeChunkDecoder>> nodeChunks;
  // Keyed by the plug-in type read from a plug-in data chunk.
  std::vector<std::pair<int32_t, PluginDataDecoder>> pluginData;
  std::vector<std::pair<int32_t, CustomValueDecoder>> customValues;
  // Display names for node kinds, looked up by NodeKindName.
  std::vector<std::pair<int32_t, const char*>> names;
};

// Function-local static, so registration from static initialisers in other units finds the tables
// already built.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Head of a list linked through each extension's next_; it is constant-initialised, so static
// constructors elsewhere can prepend to it safely.
const SceneFileExtension* g_firstExtension = nullptr;  // constant-initialised
// Makes RunAll a one-time step.
bool g_extensionsRun = false;

// Registering a key again replaces the old value instead of adding a second entry.
template <typename T>
void Put(std::vector<std::pair<int32_t, T>>& table, int32_t key, T value) {
  for (auto& e : table) {
    if (e.first == key) {
      e.second = value;
      return;
    }
  }
  table.emplace_back(key, value);
}

// Linear search; a missing key gives a value-initialised T, which is nullptr for the decoder and
// name tables.
template <typename K, typename T>
T Get(const std::vector<std::pair<K, T>>& table, const K& key) {
  for (const auto& e : table) {
    if (e.first == key) return e.second;
  }
  return T();
}

// Only the first failure is recorded, so the deepest cause survives as callers unwind. It always
// returns false, so callers can return its result directly.
bool Refuse(Error* error, uint64_t offset, const std::string& text) {
  if (error != nullptr && !error->failed()) {
    error->kind = ErrorKind::kTypeMismatch;
    error->offset = offset;
    error->message = Format("offset %" PRIu64 ": ", offset) + text;
  }
  return false;
}

constexpr int32_t kChunkList = 110100;
constexpr int32_t kChunkRecord = 110050;
constexpr int32_t kChunkUniqueIds = 110068;
constexpr int32_t kChunkListNode = 110069;
constexpr int32_t kChunkPluginData = 110064;
constexpr int32_t kSubLists[] = {110417, 431000052, 110131, 310006009, 431000139};
// Limits recursion depth through DecodeNode, counting nodes inside lists at any depth.
constexpr int kMaxNodeDepth = 64;  // nodes inside nodes (the chunk nesting is capped by the parse)
// Thread-local, so decodes on different threads keep separate depth counts.
thread_local int g_nodeDepth = 0;
// Set only for the span of DecodeSceneNode by its Mode guard.
thread_local bool g_containersAsChunks = false;  // the decode leaves records' containers as parsed

// Decrements on every return path of DecodeNode, including exceptions.
struct DepthGuard {
  DepthGuard() { ++g_nodeDepth; }
  ~DepthGuard() { --g_nodeDepth; }
};

// Declared ahead because list and node decoding call each other recursively.
bool DecodeNode(const Value& chunk, SceneNode* node, Error* error);

// A node list held by `holder`: chunks 110100 (nested ones unwrapped) whose chunks are nodes.
bool DecodeListContent(const Value& holder, SceneList* list, Error* error) {
  // Every child must be a chunk. Nested list chunks are flattened into the same list, so a list
  // inside a list adds its nodes in order.
  for (const Value& v : holder.children()) {
    if (v.type != kChunkStart) {
      return Refuse(error, v.offset, Format("list chunk %" PRId64 " holds a %s where a node chunk belongs",
                                            holder.integer, TypeName(v.type)));
    }
    if (v.integer == kChunkList) {
      if (!DecodeListContent(v, list, error)) return false;
      continue;
    }
    // The node is appended before it is decoded, so a failure leaves a partly filled node at the
    // back.
    list->nodes.emplace_back();
    if (!DecodeNode(v, &list->nodes.back(), error)) return false;
  }
  return true;
}

// Requires at least 14 bytes, with the first six matching tag. Bytes 6 to 13 are read as a
// little-endian 64-bit value: byte 6 = 1 and the rest 0 gives 1. A short block or a wrong tag
// gives 0, meaning no identity.
uint64_t BlockIdentity(ByteSpan block, const char* tag) {
  if (block.size() < 14 || !std::equal(tag, tag + 6, block.begin())) return 0;
  uint64_t v = 0;
  for (int i = 13; i >= 6; --i) v = (v << 8) | block[static_cast<size_t>(i)];
  return v;
}

// The goal flag and, when it is set, the "agoal1" block with the node's identity.
bool TakeGoal(ValueCursor& c, SceneNode* node) {
  // A zero flag means no goal block follows, and node->goal keeps its value.
  const Value* linked = c.Take(kUInt8, "the goal flag");
  if (linked == nullptr) return false;
  if (linked->integer == 0) return true;
  const Value* goal = c.Take(kMemory, "the goal block");
  if (goal == nullptr) return false;
  node->goal = BlockIdentity(goal->bytes(), "agoal1");
  return true;
}

// The record 110050 by its level (the layout every named node writes).
bool DecodeRecord(const Value& chunk, SceneNode* node, Error* error) {
  // Fields are taken in the order below. Each level adds fields after those of the lower levels,
  // so a level-8 record carries all of them.
  ValueCursor c(chunk.children(), chunk.endOffset(), error);
  int32_t flags = 0;
  int32_t dropped = 0;
  // The second value is read only to move past it.
  if (!c.TakeInt32(&flags, "the node flags") || !c.TakeInt32(&dropped, "the record's second value")) return false;
  node->named = true;
  node->flags = static_cast<uint32_t>(flags);
  const Value* container = c.Take(kChunkStart, "the data container");
  if (container == nullptr) return false;
  // The parsed chunk is kept even when it is also decoded, so the parse tree must outlive the
  // node.
  node->dataChunk = container;
  // When containers are taken as chunks, node->data is left undecoded.
  if (!g_containersAsChunks && !DecodeContainer(*container, &node->data, error)) return false;
  if (!TakeGoal(c, node)) return false;
  const Value* name = c.Take(kString, "the node name");
  if (name == nullptr) return false;
  node->name = name->text();
  if (chunk.level() >= 1) {
    int32_t withUser = 0;
    if (!c.TakeInt32(&withUser, "the user data flag")) return false;
    if (withUser > 0) {
      const Value* user = c.Take(kChunkStart, "the user data container");
      if (user == nullptr || !DecodeContainer(*user, &node->userData, error)) return false;
    }
  }
  if (chunk.level() >= 2) {
    int32_t version = 0;
    int32_t count = 0;
    if (!c.TakeInt32(&version, "the list version")) return false;
    // The count and the listed chunks appear only for version 1; the chunks are skipped, not
    // decoded.
    if (version == 1) {
      if (!c.TakeInt32(&count, "the list count")) return false;
      for (int32_t i = 0; i < count; ++i) {
        if (c.Take(kChunkStart, "a listed chunk") == nullptr) return false;
      }
    }
  }
  if (chunk.level() >= 5) {
    const Value* link = c.Take(kMemory, "the embedded link");
    if (link == nullptr) return false;
    node->link = BlockIdentity(link->bytes(), "alias2");
  }
  if (chunk.level() >= 6) {
    // The version byte is read but not checked. If it is missing, the GUID is not looked for, and
    // the record fails.
    const Value* version = c.Take(kUInt8, "the GUID's version");
    const Value* guid = version != nullptr ? c.Take(kMemory, "the GUID") : nullptr;
    if (guid == nullptr) return false;
    node->guid = guid->bytes().ToVector();
  }
  if (chunk.level() >= 7) {
    const Value* items = c.Take(kBool, "the node items flag");
    if (items == nullptr) return false;
    if (items->integer != 0) {
      int32_t count = 0;
      if (!c.TakeInt32(&count, "the node item count")) return false;
      for (int32_t i = 0; i < count; ++i) {
        int32_t v = 0;
        SceneContainer itemData;
        const Value* container2 = nullptr;
        // Each item is decoded to check its layout, then thrown away.
        if (!c.TakeInt32(&v, "an item's flags") || !c.TakeInt32(&v, "an item's id") ||
            (container2 = c.Take(kChunkStart, "an item's container")) == nullptr ||
            !DecodeContainer(*container2, &itemData, error) || c.Take(kMemory, "an item's link") == nullptr) {
          return false;
        }
      }
    }
  }
  if (chunk.level() >= 8) {
    int32_t version = 0;
    int32_t count = 0;
    if (!c.TakeInt32(&version, "the parameter states' version") || !c.TakeInt32(&count, "the parameter state count")) {
      return false;
    }
    // A count larger than the record's own values cannot be met, so it is refused before the loop
    // and before any allocation.
    if (count < 0 || static_cast<size_t>(count) > chunk.children().size()) {
      return Refuse(error, chunk.offset, Format("parameter state count %d exceeds the %zu values of the record", count,
                                                chunk.children().size()));
    }
    for (int32_t i = 0; i < count; ++i) {
      std::vector<ParameterIdLevel> levels;
      SceneValue value;
      const Value* id = c.Take(kChunkStart, "a parameter state's id");
      if (id == nullptr || !DecodeParameterId(*id, &levels, error) || !c.TakeValue(&value)) return false;
      node->states.emplace_back(std::move(levels), std::move(value));
    }
  }
  return true;
}

bool DecodeUniqueIds(const Value& chunk, SceneNode* node, Error* error) {
  ValueCursor c(chunk.children(), chunk.endOffset(), error);
  int32_t count = 0;
  if (!c.TakeInt32(&count, "the unique id count")) return false;
  // Each id takes two values, an application id and a byte block, so count * 2 must fit within the
  // chunk; a non-negative int32 doubled cannot overflow size_t.
  if (count < 0 || static_cast<size_t>(count) * 2 > chunk.children().size()) {
    return Refuse(error, chunk.offset, Format("unique id count %d exceeds the %zu values of its chunk", count,
                                              chunk.children().size()));
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t app = 0;
    if (!c.TakeInt32(&app, "an application id")) return false;
    const Value* bytes = c.Take(kMemory, "a unique id");
    if (bytes == nullptr) return false;
    node->uniqueIds.emplace_back(app, bytes->bytes().ToVector());
  }
  return true;
}

bool DecodeListNode(const Value& chunk, SceneNode* node, Error* error) {
  ValueCursor c(chunk.children(), chunk.endOffset(), error);
  int32_t count = 0;
  if (!c.TakeInt32(&count, "the bit word count")) return false;
  // Every word is read, but only the first four are stored in node->bits.
  if (count < 0 || static_cast<size_t>(count) > chunk.children().size()) {
    return Refuse(error, chunk.offset, Format("bit word count %d exceeds the %zu values of its chunk", count,
                                              chunk.children().size()));
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t word = 0;
    if (!c.TakeInt32(&word, "a bit word")) return false;
    if (i < 4) node->bits[i] = static_cast<uint32_t>(word);
  }
  // Levels 0 and 1 end after the words; from level 2 on, a goal flag follows.
  return chunk.level() < 2 || TakeGoal(c, node);
}

// The entry is stored first, and a registered decoder then fills it in place; with no decoder for
// its type, the generic fields alone count as success.
bool DecodePluginData(const Value& chunk, SceneNode* node, Error* error) {
  ValueCursor c(chunk.children(), chunk.endOffset(), error);
  PluginData data;
  data.offset = chunk.offset;
  data.level = chunk.level();
  const Value* name = nullptr;
  if (!c.TakeInt32(&data.type, "the plug-in type") || !c.TakeInt32(&data.index, "the slot index") ||
      (name = c.Take(kString, "the plug-in data's name")) == nullptr) {
    return false;
  }
  data.name = name->text();
  data.chunk = &chunk;
  // Matches the three values taken above: type, index and name.
  data.first = 3;
  node->pluginData.push_back(std::move(data));
  const PluginDataDecoder decoder = Get(TheRegistry().pluginData, node->pluginData.back().type);
  return decoder == nullptr || decoder(&node->pluginData.back(), error);
}

// The depth is tested before the guard is made, so a refused node does not change the count.
bool DecodeNode(const Value& chunk, SceneNode* node, Error* error) {
  if (g_nodeDepth >= kMaxNodeDepth) return Refuse(error, chunk.offset, "nodes nested deeper than the reader's limit of 64");
  DepthGuard guard;
  node->chunkId = static_cast<int32_t>(chunk.integer);
  node->offset = chunk.offset;
  for (const Value& v : chunk.children()) {
    if (v.type != kChunkStart) {
      return Refuse(error, v.offset, Format("node chunk %" PRId64 " holds a %s where a chunk belongs", chunk.integer,
                                            TypeName(v.type)));
    }
    const int32_t id = static_cast<int32_t>(v.integer);
    bool ok = true;
    // Known record chunks come first, then list chunks, then decoders registered for this node
    // kind, and anything else is kept as a pointer into the parse tree.
    if (id == kChunkRecord) {
      ok = DecodeRecord(v, node, error);
    } else if (id == kChunkUniqueIds) {
      ok = DecodeUniqueIds(v, node, error);
    } else if (id == kChunkListNode) {
      ok = DecodeListNode(v, node, error);
    } else if (id == kChunkPluginData) {
      ok = DecodePluginData(v, node, error);
    } else if (std::find(std::begin(kSubLists), std::end(kSubLists), id) != std::end(kSubLists) || id == kChunkList) {
      node->lists.emplace_back();
      node->lists.back().chunkId = id;
      node->lists.back().offset = v.offset;
      ok = DecodeListContent(v, &node->lists.back(), error);
    } else if (const NodeChunkDecoder decoder = Get(TheRegistry().nodeChunks, std::make_pair(node->chunkId, id))) {
      ok = decoder(v, node, error);
    } else {
      node->unknown.push_back(&v);
    }
    if (!ok) return false;
  }
  return true;
}

// Visits the node, its lists, and the lists that plug-in decoders put in its plug-in data; nodes
// with goal 0 are skipped.
void CollectGoals(const SceneNode& node, std::vector<std::pair<uint64_t, const SceneNode*>>* goals) {
  if (node.goal != 0) goals->emplace_back(node.goal, &node);
  for (const SceneList& l : node.lists) {
    for (const SceneNode& n : l.nodes) CollectGoals(n, goals);
  }
  for (const PluginData& d : node.pluginData) {
    for (const SceneList& l : d.lists) {
      for (const SceneNode& n : l.nodes) CollectGoals(n, goals);
    }
  }
}
}  // namespace

// --- public ---------------------------------------------------------------------------------------------

SceneFileExtension::SceneFileExtension(void (*registerUnit)()) : registerUnit_(registerUnit), next_(g_firstExtension) {
  // Prepends, so RunAll calls the units in reverse order of construction.
  g_firstExtension = this;
}

// The flag is set before the loop, so a unit whose registration reaches RunAll again returns at
// once. Extensions built after the first run are never run.
void SceneFileExtension::RunAll() {
  if (g_extensionsRun) return;
  g_extensionsRun = true;
  for (const SceneFileExtension* e = g_firstExtension; e != nullptr; e = e->next_) {
    if (e->registerUnit_ != nullptr) e->registerUnit_();
  }
}

// Same replace-or-append rule as Put, but with a pair key.
void RegisterNodeChunkDecoder(int32_t nodeChunkId, int32_t chunkId, NodeChunkDecoder decoder) {
  auto& table = TheRegistry().nodeChunks;
  const auto key = std::make_pair(nodeChunkId, chunkId);
  for (auto& e : table) {
    if (e.first == key) {
      e.second = decoder;
      return;
    }
  }
  table.emplace_back(key, decoder);
}

void RegisterPluginDataDecoder(int32_t pluginType, PluginDataDecoder decoder) {
  Put(TheRegistry().pluginData, pluginType, decoder);
}

void RegisterCustomValueDecoder(int32_t typeId, CustomValueDecoder decoder) {
  Put(TheRegistry().customValues, typeId, decoder);
}

// Registration runs first, so lookups made before any document decode still see every unit.
CustomValueDecoder FindCustomValueDecoder(int32_t typeId) {
  SceneFileExtension::RunAll();
  return Get(TheRegistry().customValues, typeId);
}

void RegisterNodeKindName(int32_t id, const char* name) { Put(TheRegistry().names, id, name); }

// Unknown ids give nullptr.
const char* NodeKindName(int32_t id) {
  SceneFileExtension::RunAll();
  return Get(TheRegistry().names, id);
}

uint64_t LinkIdentity(ByteSpan block) { return BlockIdentity(block, "alias2"); }

// Mode saves and restores the thread's container flag, including when an exception leaves the
// function, so nested calls get back their caller's mode.
bool DecodeSceneNode(const Value& chunk, SceneNode* node, Error* error, NodeContainers containers) {
  struct Mode {
    explicit Mode(bool asChunks) : outer(g_containersAsChunks) { g_containersAsChunks = asChunks; }
    ~Mode() { g_containersAsChunks = outer; }
    bool outer;
  } mode(containers == NodeContainers::kAsChunk);
  // Allocation failure anywhere in the decode turns into an ordinary refusal.
  try {
    if (chunk.type != kChunkStart) return Refuse(error, chunk.offset, "a node must be a chunk");
    return DecodeNode(chunk, node, error);
  } catch (const std::bad_alloc&) {
    return Refuse(error, chunk.offset, "out of memory");
  }
}

// Unlike DecodeSceneNode, this does not run the extensions or change the container mode.
bool DecodeNodeList(const Value& holder, SceneList* list, Error* error) {
  try {
    list->chunkId = static_cast<int32_t>(holder.integer);
    list->offset = holder.offset;
    return DecodeListContent(holder, list, error);
  } catch (const std::bad_alloc&) {
    return Refuse(error, holder.offset, "out of memory");
  }
}

// Binary search, so goals must be sorted by identity, as DecodeSceneDocument leaves them. Identity
// 0 never matches, even if stored.
const SceneNode* SceneDocumentTree::Target(uint64_t identity) const {
  auto it = std::lower_bound(goals.begin(), goals.end(), identity,
                             [](const std::pair<uint64_t, const SceneNode*>& e, uint64_t id) { return e.first < id; });
  return (it != goals.end() && it->first == identity && identity != 0) ? it->second : nullptr;
}

// Decodes into a local tree and moves it out only on success; a null tree only validates the file.
bool DecodeSceneDocument(const Document& file, SceneDocumentTree* tree, Error* error) {
  SceneFileExtension::RunAll();
  Error local;
  Error* e = error != nullptr ? error : &local;
  try {
    SceneDocumentTree t;
    t.header = file.header;
    // Any other shape is refused. An empty file is reported at kHeaderSize, since it has no value
    // offset to point to.
    if (file.values.size() != 1 || file.values[0].type != kChunkStart || file.values[0].integer != 110059) {
      const uint64_t at = file.values.empty() ? kHeaderSize : file.values[0].offset;
      return Refuse(e, at, Format("a document is one chunk 110059; the file holds %zu top-level values", file.values.size()));
    }
    const Value& root = file.values[0];
    if (!DecodeNode(root, &t.document, e)) return false;
    // Every version chunk found among the root's children is read, so a later one overwrites an
    // earlier one.
    for (const Value& v : root.children()) {
      if (v.integer == 110024 && v.type == kChunkStart) {
        ValueCursor c(v.children(), v.endOffset(), e);
        if (!c.TakeInt32(&t.version, "the document's version")) return false;
        // Only the preview's size is kept; its bytes are not copied.
        if (v.level() >= 2 && v.children().size() >= 4 && v.children()[3].type == kImage) t.previewBytes = v.children()[3].bytes().size();
      }
    }
    // Sorting puts equal identities next to each other, so one pass over neighbours finds any that
    // belong to two nodes.
    CollectGoals(t.document, &t.goals);
    std::sort(t.goals.begin(), t.goals.end(),
              [](const std::pair<uint64_t, const SceneNode*>& a, const std::pair<uint64_t, const SceneNode*>& b) {
                return a.first < b.first;
              });
    for (size_t i = 1; i < t.goals.size(); ++i) {
      if (t.goals[i].first == t.goals[i - 1].first) {
        return Refuse(e, t.goals[i].second->offset,
                      Format("link identity %" PRIu64 " belongs to two nodes (the first at offset %" PRIu64 ")",
                             t.goals[i].first, t.goals[i - 1].second->offset));
      }
    }
    // With no tree to fill, the duplicate check above is the only result.
    if (tree != nullptr) {
      *tree = std::move(t);
      // The node pointers in `goals` point into the moved-from tree's nodes, which moved with it.
      tree->goals.clear();
      // The root node is a member of the tree and now sits at tree->document, so the list is
      // rebuilt from the nodes' final addresses and sorted again for Target.
      CollectGoals(tree->document, &tree->goals);
      std::sort(tree->goals.begin(), tree->goals.end(),
                [](const std::pair<uint64_t, const SceneNode*>& a, const std::pair<uint64_t, const SceneNode*>& b) {
                  return a.first < b.first;
                });
    }
    return true;
  } catch (const std::bad_alloc&) {
    // A failure here is reported at offset 0, since it cannot be tied to one value.
    return Refuse(e, 0, "out of memory");
  }
}

}  // namespace scenefile
