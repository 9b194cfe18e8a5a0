// The roots of the node family (unit c4d_gelistnode): PrivateChunk, the smallest thing that reads
// and writes itself as chunks; GeListNode, a chunk that sits in a list, may own a child list,
// knows its document, carries the alias goal that links point to and 128 node bits; NodeData,
// the plug-in data a named node may carry.
//
// Writing: a node writes its content as a flat sequence of chunks (start with id and level, typed
// values, end); the level is the version of the chunk's layout. An owner writes a child node as
// one chunk whose id is the child's ListChunkId, level 0, holding the child's WriteChunks.
//
// Reading: every chunk of a node's content is offered to its ReadChunk, the most derived class
// first; a handler reads the fields its level holds and may leave the rest of the chunk (the
// loop passes over it); an unhandled chunk is passed over. A bad chunk sets the file's error.
#pragma once

#include "c4d_smart_link.h"
#include "c4d_types.h"
#include "private_ge_mtools.h"

namespace scenelib {

class HyperFile;
class BaseDocument;
class BaseList2D;
class RootList2D;
class ParameterId;
class ValueVariant;

// Copy flags (Int32 bit set).
enum CopyFlags : Int32 {
  kCopyExact = 0x1,            // GUID and unique ids are copied; no temporary translation
  kCopyNoChildren = 0x4,       // children are not duplicated (list heads clear it for their nodes)
  kCopyNoTracks = 0x8,
  kCopyKeepFlags = 0x10,       // the destination keeps its node flags
  kCopyNoPreview = 0x20,
  kCopyNoLists = 0x80,         // list heads copy nothing; no shader or plug-in node lists
  kCopyNoGoal = 0x100,         // the alias goal is not registered in the translation
  kCopyNoPluginData = 0x200,
  kCopyDocument = 0x400,       // set by the document's copy for its lists
  kCopyNoPluginList = 0x4000,  // no plug-in node list and no third shader list
};

// Modes of ModifyBit.
enum BitMode : Int32 { kBitSet = 1, kBitClear = 2, kBitToggle = 3 };

// Chunk ids of the node records.
enum NodeChunkId : Int32 {
  kChunkListNode = 110069,
  kChunkNodeRecord = 110050,
  kChunkUniqueIds = 110068,
  kChunkList = 110100,
  kChunkPluginData = 110064,
  kChunkTrackList = 110417,
  kChunkPluginNodeList = 431000052,
  kChunkShaderList = 110131,
  kChunkShaderList2 = 310006009,
  kChunkShaderList3 = 431000139,
  kChunkListBlock = 110063,  // a list head written as one chunk by its owner
};

class PrivateChunk : public GeToolNode2D {
 public:
  PrivateChunk() = default;
  ~PrivateChunk() override = default;
  virtual Bool IsOfType(Int32 id) const { return id == 0; }
  virtual Bool ReadChunk(HyperFile* file, Int32 id, Int32 level);
  virtual Bool IsListHead() const { return false; }
  virtual Int32 TypeId() const { return 0; }
  virtual Int32 ClassId() const { return 0; }
  virtual Bool WriteChunks(HyperFile* file);
  virtual Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation);
  virtual Bool GetParameterValue(const ParameterId& id, ValueVariant* value);
  virtual Bool SetParameterValue(const ParameterId& id, const ValueVariant& value);
  virtual Int32 ChunkLevel() const { return 0; }
};

class GeListNode : public PrivateChunk {
 public:
  GeListNode();
  // Frees the raw chunk, deletes the child list (and every child), unlinks the node and destroys
  // the alias goal, which leaves every link to this node pointing at nothing.
  ~GeListNode() override;

  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;  // chunk 110069
  Bool WriteChunks(HyperFile* file) override;                        // chunk 110069
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  virtual GeListNode* Duplicate(Int32 flags, AliasTranslation* translation);
  virtual Bool SendMessage(Int32 type, void* data, void* extra);
  virtual Bool IsBaseList() const { return false; }
  // Bit n >= 0 tests bit n mod 32 of word n / 32 (96 and up fall into the fourth word); -1 to -4
  // answer whether that word is non-zero; other negatives report an assertion and answer false.
  virtual Bool TestBit(Int32 bit) const;
  // Mode 1 sets, 2 clears, 3 toggles (bits 4 to 7 of the mode are ignored); true when the word
  // changed.
  virtual Bool ModifyBit(Int32 bit, Int32 mode);
  virtual Int32 InfoFlags() const { return 0; }
  virtual Int32 ListChunkId() const { return TypeId(); }

  GeListNode* Next() const { return static_cast<GeListNode*>(NextCell()); }
  GeListNode* Previous() const { return static_cast<GeListNode*>(PrevCell()); }
  GeListNode* Parent() const;
  GeListNode* FirstChild() const;
  GeListNode* LastChild() const;
  RootList2D* ListHead() const { return listHead_; }
  BaseDocument* Document() const { return document_; }
  void SetDocument(BaseDocument* document) { document_ = document; }

  // The insert operations expect a detached node and copy the reference's list head and document.
  void InsertBefore(GeListNode* reference);
  void InsertAfter(GeListNode* reference);
  void PrependUnder(GeListNode* parent);
  void AppendUnder(GeListNode* parent);
  // Unlinks the node; list head and document become null; the node is not freed.
  void Detach();

  // Chunk start (id, level 0), WriteChunks, chunk end.
  Bool WriteAsChunk(HyperFile* file, Int32 id);
  // Reads the chunks of the chunk open now up to its end marker (see the reading convention).
  Bool ReadChunkLoop(HyperFile* file, Bool continueAfterUnhandled);
  // The same loop with every unhandled chunk passed over; optionally it first takes the marker of
  // the enclosing chunk (a chunk start, whose id and level are dropped, or a chunk end).
  Bool ReadChunkBlock(HyperFile* file, Bool readEnclosingMarker);
  // CopyInto with link re-binding: without a translation (and without kCopyExact) a temporary one
  // is made, used and resolved so that links into the copied part follow the copies.
  Bool CopyIntoWithLinks(GeListNode* destination, Int32 flags, AliasTranslation* translation);
  // The copy of Duplicate for nodes whose children are copied with them: CopyInto, then (unless
  // kCopyNoChildren) every child duplicated under the copy, with one translation for all so that
  // links between them follow the copies. False when a copy fails (the caller deletes `copy`).
  Bool CopyWithChildren(GeListNode* copy, Int32 flags, AliasTranslation* translation);
  Bool GetParameterById(Int32 id, ValueVariant* value);
  Bool SetParameterById(Int32 id, const ValueVariant& value);

  GeAliasGoal& Goal() { return goal_; }
  const GeAliasGoal& Goal() const { return goal_; }
  RootList2D* ChildList() const { return childHead_; }
  // Takes ownership of the list head (an old one is deleted with its children); sets its owner.
  void SetChildList(RootList2D* head);
  UInt32 BitWord(Int32 index) const { return (index >= 0 && index < 4) ? bits_[index] : 0; }
  void SetBitWord(Int32 index, UInt32 word) {
    if (index >= 0 && index < 4) bits_[index] = word;
  }
  Int32 PluginId() const { return pluginId_; }
  void SetPluginId(Int32 id) { pluginId_ = id; }
  // The bytes of a plug-in data chunk that no data could read, kept to be written back.
  const UInt8* RawData() const { return rawData_; }
  Int64 RawSize() const { return rawSize_; }
  Int32 RawLevel() const { return rawLevel_; }
  void TakeRawChunk(UInt8* bytes, Int64 size, Int32 level);  // takes ownership of the bytes
  Bool CopyRawChunkFrom(const GeListNode& source);          // false when memory fails
  void FreeRawChunk();

 private:
  friend class RootList2D;
  GeAliasGoal goal_;
  UInt32 bits_[4] = {0, 0, 0, 0};
  RootList2D* listHead_ = nullptr;
  RootList2D* childHead_ = nullptr;
  BaseDocument* document_ = nullptr;
  UInt8* rawData_ = nullptr;
  Int64 rawSize_ = 0;
  Int32 rawLevel_ = 0;
  Int32 pluginId_ = 0;
};

class NodeData : public PrivateChunk {
 public:
  NodeData() = default;
  ~NodeData() override = default;
  // Fills the data's defaults (its own fields and, through its owner, the owner's container);
  // false stops the creation of the node.
  virtual Bool InitDefaults() { return true; }
  // Runs just before the data is deleted; may run more than once.
  virtual void FreeResources() {}
  // Reads the data's part of a chunk 110064. A bad chunk sets the file's error; the answer only
  // tells whether the data read anything of its own.
  virtual Bool ReadData(HyperFile* file, Int32 id, Int32 level);
  virtual Bool TestState() { return false; }
  virtual Int32 BaseTypeId() const { return 5154; }
  virtual Bool HandleMessage(BaseList2D* owner, Int32 type, void* data, void* extra);

  BaseList2D* Owner() const { return owner_; }
  void SetOwner(BaseList2D* owner) { owner_ = owner; }

 private:
  BaseList2D* owner_ = nullptr;
};

// The plain data of plug-in types that keep nothing of their own.
class PlainNodeData : public NodeData {};

}  // namespace scenelib
