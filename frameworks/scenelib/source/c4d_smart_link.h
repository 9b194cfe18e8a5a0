// Links between nodes (unit c4d_smart_link): a link never holds a pointer to its target. It hangs,
// as a small cell, in the list of the target's alias goal; when the target dies its goal detaches
// every cell and the links answer that they have no target.
//
// In a file, a linked goal writes an "agoal1" block with an identity and each link an "alias2"
// block with the identity of its target. Identities are counters of the file being written (1, 2,
// 3, ... in the order the goals are first met), so two writes of the same document give the same
// bytes. Reading and copying re-bind links through an alias translation.
#pragma once

#include "c4d_aliastrans.h"
#include "c4d_string.h"
#include "private_ge_mtools.h"

namespace scenelib {

class GeListNode;
class BaseList2D;
class BaseDocument;
class HyperFile;
class GoalLinkList;
class GeAliasGoal;

// A link's cell in its goal's list; owned by its link.
class GeAliasXLink : public GeToolNode2D {
 public:
  ~GeAliasXLink() override;
  GoalLinkList* list = nullptr;  // the list it hangs in; null when it hangs nowhere
  void* ownerValue = nullptr;
};

// The list of incoming links of one goal, made on demand.
class GoalLinkList {
 public:
  GeAliasGoal* goal = nullptr;
  GeToolList2D cells;  // GeAliasXLink cells, owned by their links
  UInt64 fileSerial = 0;    // the file whose identity below is valid
  UInt64 fileIdentity = 0;
  // Unlinks every cell (each then hangs nowhere) and frees the list.
  static void Free(GoalLinkList*& list);
};

class GeAliasGoal {
 public:
  GeAliasGoal() = default;
  explicit GeAliasGoal(GeListNode* owner) : owner_(owner) {}
  GeAliasGoal(const GeAliasGoal&) = delete;
  GeAliasGoal& operator=(const GeAliasGoal&) = delete;
  // Frees the link list: the links stay with their owners and answer null.
  virtual ~GeAliasGoal();
  virtual Bool IsAlive() const { return alive_ != 0; }
  virtual Bool Unused1() const { return false; }
  virtual void* Unused2() const { return nullptr; }

  GeListNode* Owner() const { return owner_; }
  void SetOwner(GeListNode* owner) { owner_ = owner; }
  void SetAlive(Bool alive) { alive_ = alive ? 1 : 0; }
  Bool IsLinked() const;
  Int32 LinkCount() const;
  GoalLinkList* List() const { return list_; }
  GoalLinkList* EnsureList();  // null when memory is exhausted
  void FreeLinks() { GoalLinkList::Free(list_); }
  // Every cell moves into the other goal's list (made on demand); then this goal's list is freed.
  void MoveLinksTo(GeAliasGoal* other);
  // The identity inside a copy (the list's address while linked, else 0).
  UInt64 MemoryIdentity() const;
  // The identity inside the file being written (a counter of the file while linked, else 0).
  UInt64 FileIdentity(HyperFile* file) const;
  // During a copy: registers the destination goal as the copy of this one.
  void RegisterCopy(GeAliasGoal* destination, AliasTranslation* translation) const;
  // The 14-byte "agoal1" block; true (the block write's result is left to the file's error).
  Bool Write(HyperFile* file) const;
  // Reads the block and registers this goal under its identity in the file's translation.
  Bool Read(HyperFile* file);

 private:
  GeListNode* owner_ = nullptr;
  UInt8 alive_ = 1;
  GoalLinkList* list_ = nullptr;
};

class BaseLink {
 public:
  BaseLink() = default;
  // Copies the source's target (with an assertion report: links are copied with CopyInto).
  BaseLink(const BaseLink& other);
  BaseLink& operator=(const BaseLink&) = delete;
  virtual ~BaseLink();
  virtual BaseLink* Duplicate(AliasTranslation* translation);
  virtual void CopyInto(BaseLink* destination, AliasTranslation* translation);

  // Exchanges the two links' targets, paths and owner values.
  void Swap(BaseLink& other);
  static BaseLink* Allocate();
  static void Destroy(BaseLink*& link);

  // Points at the node (null clears the link); false when the cell cannot be made.
  Bool SetTarget(BaseList2D* node);
  Bool AttachTo(GeAliasGoal* goal);
  BaseList2D* GetTarget() const;
  GeAliasGoal* TargetGoal() const;
  void Clear();
  Bool HasPath() const { return path_ != nullptr && path_->HasText(); }
  const Utf16String* Path() const { return path_; }
  Bool SetPath(const Utf16String& path);
  // The target, which must answer IsOfType of the type when one other than 0 is given.
  BaseList2D* GetTargetVia(BaseDocument* document, Int32 type) const;
  void Rebind(UInt64 identity, AliasTranslation* translation, GeAliasGoal* sourceGoal);
  // The "alias2" block; false only when its buffer cannot be had.
  Bool Write(HyperFile* file) const;
  // The block's bytes at `out` when they fit `capacity`: their count, else 0 (nothing put).
  Int64 EncodeBlock(HyperFile* file, UInt8* out, Int64 capacity) const;
  // The mirror, re-bound through the file's translation; false only when no block can be read.
  Bool Read(HyperFile* file);

 private:
  GeAliasXLink* EnsureCell();
  Utf16String* path_ = nullptr;
  GeAliasXLink* cell_ = nullptr;
  void* ownerValue_ = nullptr;
};

struct TransEntry {
  UInt64 identity = 0;
  GeAliasGoal placeholder;  // alive, no owner: links wait here while no real goal is known
  BaseLink current;         // always hangs on the goal that stands for the identity now
  BaseLink source;          // when copying: hangs on the source node's goal
};

// The translation table: entries by identity (unsigned), kept sorted and found by bisection.
class TransArray : public GeToolDynArray {
 public:
  TransArray() : GeToolDynArray(1, 0) {}
  ~TransArray() override;
  // The entry of the identity, made (at its sorted place) when missing; null when memory fails.
  TransEntry* FindOrCreate(UInt64 identity, Bool* created, Int32* index);
  TransEntry* Find(UInt64 identity) const;
  void RegisterGoal(UInt64 identity, GeAliasGoal* goal);
  void Resolve(Bool keepOutsideLinks);
  void FreeEntries();
  TransEntry* EntryAt(Int32 index) const { return static_cast<TransEntry*>(At(index)); }
};

}  // namespace scenelib
