// Kirvo host layer: list nodes (GeListNode, GeListHead, BaseList2D).
//
// Host decisions:
// - Every node gets a serial number, unique for the whole process (never reused), at creation.
//   Links (GeData links) and document handles store serials; a freed node's serial resolves to
//   nothing.
// - InsertUnder(parent) makes the node the FIRST child; InsertUnderLast the last. Inserting a
//   node that is already in a tree removes it from there first. Inserting a node relative to
//   itself, or under one of its own descendants, does nothing.
// - Remove() takes the node (with its children) out of its tree; the caller then owns it.
// - Message(type, data): recorded in the host's node message log (kirvo_host.h GetNodeMessages) and
//   passed to the node's NodeData (plug-in nodes); answers the NodeData's answer, true without one.
// - Bits: SetBit/DelBit/GetBit/ToggleBit work on a 32-bit mask per node; the host defines BIT_ACTIVE.
//   Apart from them every node has 64 numbered bits (NBits 0 to 63, all clear at creation) that
//   GetNBit reads and ChangeNBit changes (NBITCONTROL_SET, _CLEAR, _TOGGLE); a bit number outside
//   0 to 63 reads as clear and changes nothing (ChangeNBit answers false).
// - GetParameter/SetParameter use the first level of the DescID as the key of the node's data
//   container (GetParameter answers false when the key is not there), except for the ids that a
//   class documents as its own (see BaseObject). A node of a registered node plug-in
//   (AllocListNode) is a BaseList2D and keeps its parameters so; other nodes without a container
//   (list heads) answer false.
#pragma once

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"
#include "c4d_resource.h"

class NodeData;
class BaseDocument;

enum : Int32
{
  BIT_ACTIVE = 1 << 1,
  BIT_ACTIVE2 = 1 << 29,
};

enum : Int32
{
  DESCFLAGS_GET_NONE = 0,
  DESCFLAGS_SET_NONE = 0,
};

enum : Int32
{
  NBITCONTROL_SET = 1,
  NBITCONTROL_CLEAR = 2,
  NBITCONTROL_TOGGLE = 3,
};

class KIRVO_API GeListNode
{
public:
  virtual ~GeListNode();
  GeListNode(const GeListNode&) = delete;
  GeListNode& operator=(const GeListNode&) = delete;

  GeListNode* GetNext() const { return _next; }
  GeListNode* GetPred() const { return _pred; }
  GeListNode* GetUp() const;     // the parent node, nullptr for a top-level node under a head
  GeListNode* GetDown() const { return _down; }
  GeListNode* GetDownLast() const;
  class GeListHead* GetListHead() const;  // the head the node's top-level ancestor lies under

  void InsertBefore(GeListNode* node);
  void InsertAfter(GeListNode* node);
  void InsertUnder(GeListNode* parent);
  void InsertUnderLast(GeListNode* parent);
  void Remove();

  Int32 GetType() const { return _type; }
  Bool IsInstanceOf(Int32 type) const { return _type == type; }
  Int64 GetSerial() const { return _serial; }
  NodeData* GetNodeData() const { return _data; }
  // The document the node belongs to (through its tree), or nullptr.
  virtual BaseDocument* GetDocument() const;

  void SetBit(Int32 mask) { _bits |= mask; }
  void DelBit(Int32 mask) { _bits &= ~mask; }
  void ToggleBit(Int32 mask) { _bits ^= mask; }
  Bool GetBit(Int32 mask) const { return (_bits & mask) != 0; }
  Int32 GetAllBits() const { return _bits; }
  void SetAllBits(Int32 bits) { _bits = bits; }

  Bool GetNBit(Int32 bit) const;
  Bool ChangeNBit(Int32 bit, Int32 control);

  Bool Message(Int32 type, void* data = nullptr);

  virtual Bool GetParameter(const DescID& id, GeData& t_data, Int32 flags = DESCFLAGS_GET_NONE) const;
  virtual Bool SetParameter(const DescID& id, const GeData& t_data, Int32 flags = DESCFLAGS_SET_NONE);

protected:
  explicit GeListNode(Int32 type);
  // Attaches plug-in node data (the node owns it; NodeData::Free and delete in the destructor).
  void AttachNodeData(NodeData* data);
  // Frees the children (used by destructors of owning classes).
  void FreeChildren();
  // Calls NodeData::Free(this) and deletes the node data (destructors of derived classes call it
  // first, so NodeData::Free still sees the full node).
  void ReleaseNodeData();

private:
  void Unlink();
  void LinkAfter(GeListNode* pred);
  void LinkAsFirst(GeListNode* parent);
  void LinkAsLast(GeListNode* parent);
  bool IsAncestorOf(const GeListNode* node) const;

  Int32 _type;
  Int64 _serial;
  Int32 _bits = 0;
  UInt64 _nbits = 0;
  NodeData* _data = nullptr;
  GeListNode* _next = nullptr;
  GeListNode* _pred = nullptr;
  GeListNode* _parent = nullptr;  // parent node or head
  GeListNode* _down = nullptr;
  friend class GeListHead;
};

// A list head: its children are the list (objects of a document, layers, tags of an object).
class KIRVO_API GeListHead : public GeListNode
{
public:
  static GeListHead* Alloc();
  static void Free(GeListHead*& head);
  GeListHead();
  ~GeListHead() override;

  GeListNode* GetFirst() const { return GetDown(); }
  GeListNode* GetLast() const { return GetDownLast(); }
  void InsertFirst(GeListNode* node) { if (node) node->InsertUnder(this); }
  void InsertLast(GeListNode* node) { if (node) node->InsertUnderLast(this); }
  void FlushAll();
  // The node that owns this head (document or object), nullptr when none.
  GeListNode* GetMain() const { return _main; }
  void SetMain(GeListNode* main) { _main = main; }
  BaseDocument* GetDocument() const override;

private:
  GeListNode* _main = nullptr;
};

constexpr Int32 KIRVO_TYPE_LISTHEAD = 100001;

// A node with a name and a data container.
class KIRVO_API BaseList2D : public GeListNode
{
public:
  ~BaseList2D() override;

  String GetName() const { return _name; }
  void SetName(const String& name) { _name = name; }
  BaseContainer* GetDataInstance() { return &_bc; }
  const BaseContainer* GetDataInstance() const { return &_bc; }
  BaseContainer GetData() const { return _bc; }
  // add true: merge the keys in; false: replace the container.
  void SetData(const BaseContainer& bc, Bool add = true);

  Bool GetParameter(const DescID& id, GeData& t_data, Int32 flags = DESCFLAGS_GET_NONE) const override;
  Bool SetParameter(const DescID& id, const GeData& t_data, Int32 flags = DESCFLAGS_SET_NONE) override;

  BaseList2D* GetNext() const { return static_cast<BaseList2D*>(GeListNode::GetNext()); }
  BaseList2D* GetPred() const { return static_cast<BaseList2D*>(GeListNode::GetPred()); }

protected:
  explicit BaseList2D(Int32 type) : GeListNode(type) {}
  void CopyBaseTo(BaseList2D* dest) const;

private:
  String _name;
  BaseContainer _bc;
};
