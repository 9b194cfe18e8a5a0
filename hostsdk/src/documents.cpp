// Nodes, objects, tags, layers, documents, the document list and undo.
#include "host_state.h"
#include "c4d_basematerial.h"
#include "c4d_polygonobject.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

using namespace kirvo::internal;

namespace {

// The nodes by serial, the document list and its active document. A scene loader that the host
// calls on another thread reaches them too (the active document, and the load document made and
// listed for it), so every use holds the registry's lock; it is recursive because a host call that
// holds it may make or free nodes.
struct NodeRegistry
{
  // Recursive mutex: for example, GetActiveDocument calls IsDocumentInList and InsertBaseDocument,
  // and each of them takes this same lock again.
  std::recursive_mutex mutex;
  // Every live GeListNode, heads included, keyed by serial. The node constructor adds an entry and
  // the node destructor erases it, so a lookup never finds a deleted node.
  std::unordered_map<Int64, GeListNode*> nodes;
  // Starts at 1, so that 0 can mean "no node" wherever a serial stands in for a pointer: links,
  // the active document, an object's layer and its document's active object.
  Int64 nextSerial = 1;
  GeListHead* docs = nullptr;  // the document list
  // Serial of the active document, or 0 for none. A freed document then fails the lookup instead
  // of leaving a dangling pointer.
  Int64 activeDoc = 0;
  // Numbers the "Untitled n" names. ResetDocuments sets it back to 0.
  Int32 docCounter = 0;
  // The undo log and the node message log, filled by LogUndo and GeListNode::Message and read or
  // cleared through the control API at the end of this file.
  std::vector<kirvo::host::UndoRecord> undo;
  std::vector<kirvo::host::NodeMessageRecord> messages;
};

NodeRegistry& Reg()
{
  // Made once and never deleted, so a node destroyed however late can still take the lock and
  // erase its entry.
  static NodeRegistry* r = new NodeRegistry();
  return *r;
}

using RegistryLock = std::lock_guard<std::recursive_mutex>;

GeListHead* DocList()
{
  NodeRegistry& r = Reg();
  RegistryLock lock(r.mutex);
  // The document list head is made on first use. ResetDocuments deletes it, and the next call
  // makes a fresh one.
  if (!r.docs) r.docs = new GeListHead();
  return r.docs;
}

// A list head is told apart from other nodes only by its type. GetUp and GetListHead treat a head
// parent as "no parent".
bool IsHead(const GeListNode* n) { return n && n->GetType() == KIRVO_TYPE_LISTHEAD; }

}  // namespace

namespace kirvo {
namespace internal {

BaseList2D* FindNodeBySerial(Int64 serial)
{
  RegistryLock lock(Reg().mutex);
  auto& m = Reg().nodes;
  auto it = m.find(serial);
  // The map also holds list heads and other non-BaseList2D nodes; for those the cast yields
  // nullptr, as an unknown serial does.
  return it == m.end() ? nullptr : dynamic_cast<BaseList2D*>(it->second);
}

Int64 SerialOfNode(const BaseList2D* node) { return node ? node->GetSerial() : 0; }

void ResetDocuments()
{
  NodeRegistry& r = Reg();
  RegistryLock lock(r.mutex);
  if (r.docs) {
    // The pointer is cleared before the delete, so nothing reached while the documents are torn
    // down sees the dying head.
    GeListHead* h = r.docs;
    r.docs = nullptr;
    delete h;
  }
  r.activeDoc = 0;
  // With the counter at 0, the next document made is named "Untitled 1" again.
  r.docCounter = 0;
  r.undo.clear();
  r.messages.clear();
}

BaseDocument* ActiveDocumentForCommands() { return GetActiveDocument(); }

}  // namespace internal
}  // namespace kirvo

// ---- GeListNode ----------------------------------------------------------------------------------------------
GeListNode::GeListNode(Int32 type) : _type(type)
{
  NodeRegistry& r = Reg();
  RegistryLock lock(r.mutex);
  // The serial is taken under the lock because nodes are also made on the scene loader's thread.
  // Serials are never reused, even after ResetDocuments.
  _serial = r.nextSerial++;
  r.nodes[_serial] = this;
}

void GeListNode::ReleaseNodeData()
{
  if (_data) {
    NodeData* d = _data;
    // Free runs while the node data is still attached. The pointer is cleared before the delete,
    // so a second call, as from ~GeListNode after ~BaseTag, does nothing.
    d->Free(this);
    _data = nullptr;
    delete d;
  }
}

GeListNode::~GeListNode()
{
  // Order: node data first, then the children are deleted, then this node leaves its siblings and
  // parent, then the registry entry goes. The node stays findable by serial until its subtree is
  // gone.
  ReleaseNodeData();
  FreeChildren();
  Unlink();
  RegistryLock lock(Reg().mutex);
  Reg().nodes.erase(_serial);
}

void GeListNode::AttachNodeData(NodeData* data)
{
  _data = data;
  if (data) data->SetNode(this);
}

void GeListNode::FreeChildren()
{
  while (_down) {
    GeListNode* c = _down;
    // Unlinking the child moves _down to its next sibling, which is what ends the loop. The
    // child's own destructor then finds its links already null.
    c->Unlink();
    delete c;
  }
}

// A top-level node, whose parent is a list head such as a document's object list, reports no
// parent.
GeListNode* GeListNode::GetUp() const { return IsHead(_parent) ? nullptr : _parent; }

GeListNode* GeListNode::GetDownLast() const
{
  // Walks the siblings, so the cost grows with the child count; nullptr when there are no
  // children.
  GeListNode* c = _down;
  while (c && c->_next) c = c->_next;
  return c;
}

GeListHead* GeListNode::GetListHead() const
{
  const GeListNode* n = this;
  while (n->_parent && !IsHead(n->_parent)) n = n->_parent;
  return IsHead(n->_parent) ? static_cast<GeListHead*>(n->_parent) : nullptr;
}

BaseDocument* GeListNode::GetDocument() const
{
  GeListHead* h = GetListHead();
  return h ? h->GetDocument() : nullptr;
}

void GeListNode::Unlink()
{
  // When the node is the first child, the parent's _down moves on to the next sibling. The node's
  // own children stay with it.
  if (_pred) _pred->_next = _next;
  else if (_parent && _parent->_down == this) _parent->_down = _next;
  if (_next) _next->_pred = _pred;
  _next = _pred = _parent = nullptr;
}

bool GeListNode::IsAncestorOf(const GeListNode* node) const
{
  // Counts the node itself, so a.IsAncestorOf(a) is true. The Insert calls use this to refuse
  // moving a node into its own subtree, which would make a cycle.
  for (const GeListNode* n = node; n; n = n->_parent)
    if (n == this) return true;
  return false;
}

void GeListNode::LinkAfter(GeListNode* pred)
{
  // Precondition: this node is unlinked. It takes pred's parent, which may be null for a
  // free-standing chain.
  _parent = pred->_parent;
  _pred = pred;
  _next = pred->_next;
  if (_next) _next->_pred = this;
  pred->_next = this;
}

void GeListNode::LinkAsFirst(GeListNode* parent)
{
  _parent = parent;
  _pred = nullptr;
  _next = parent->_down;
  if (_next) _next->_pred = this;
  parent->_down = this;
}

void GeListNode::LinkAsLast(GeListNode* parent)
{
  GeListNode* last = parent->GetDownLast();
  // No children yet: the node becomes the first one.
  if (!last) LinkAsFirst(parent);
  else LinkAfter(last);
}

void GeListNode::InsertBefore(GeListNode* node)
{
  if (!node || node == this || IsAncestorOf(node)) return;
  Unlink();
  // Three cases: node has a predecessor, so this goes after that predecessor; node is a first
  // child, so this becomes the parent's first child.
  if (node->_pred) LinkAfter(node->_pred);
  else if (node->_parent) {
    _parent = node->_parent;
    _pred = nullptr;
    _next = node;
    node->_pred = this;
    _parent->_down = this;
  } else {
    _next = node;
    node->_pred = this;
  }
}

void GeListNode::InsertAfter(GeListNode* node)
{
  if (!node || node == this || IsAncestorOf(node)) return;
  Unlink();
  LinkAfter(node);
}

void GeListNode::InsertUnder(GeListNode* parent)
{
  if (!parent || parent == this || IsAncestorOf(parent)) return;
  Unlink();
  LinkAsFirst(parent);
}

void GeListNode::InsertUnderLast(GeListNode* parent)
{
  if (!parent || parent == this || IsAncestorOf(parent)) return;
  Unlink();
  LinkAsLast(parent);
}

void GeListNode::Remove() { Unlink(); }

// Bits outside 0..63 read as false rather than shifting out of range.
Bool GeListNode::GetNBit(Int32 bit) const { return bit >= 0 && bit < 64 && ((_nbits >> bit) & 1u) != 0; }

Bool GeListNode::ChangeNBit(Int32 bit, Int32 control)
{
  if (bit < 0 || bit >= 64) return false;
  // For example, bit 3 gives mask 0x8. SET ors it in, CLEAR ands with its complement, TOGGLE xors.
  // An unknown control returns false and changes nothing.
  const UInt64 mask = UInt64(1) << bit;
  switch (control) {
    case NBITCONTROL_SET: _nbits |= mask; return true;
    case NBITCONTROL_CLEAR: _nbits &= ~mask; return true;
    case NBITCONTROL_TOGGLE: _nbits ^= mask; return true;
    default: return false;
  }
}

// A plain node has no parameters: both calls fail. BaseList2D and BaseObject supply real ones.
Bool GeListNode::GetParameter(const DescID&, GeData&, Int32) const { return false; }
Bool GeListNode::SetParameter(const DescID&, const GeData&, Int32) { return false; }

Bool GeListNode::Message(Int32 type, void* data)
{
  // Every message is recorded (node serial, node type, message type) under the registry lock
  // before it is passed on, whatever node data answers.
  Logged([&] {
    RegistryLock lock(Reg().mutex);
    Reg().messages.push_back(kirvo::host::NodeMessageRecord{_serial, _type, type});
  });
  // A node without node data accepts every message.
  return _data ? _data->Message(this, type, data) : true;
}

// ---- GeListHead ------------------------------------------------------------------------------------------------
GeListHead::GeListHead() : GeListNode(KIRVO_TYPE_LISTHEAD) {}
// Deleting a head deletes everything listed under it, along with their subtrees.
GeListHead::~GeListHead() { FreeChildren(); }
GeListHead* GeListHead::Alloc() { return GeAllocationShouldFail() ? nullptr : new GeListHead(); }
void GeListHead::Free(GeListHead*& head)
{
  delete head;
  head = nullptr;
}
// Deletes every listed node, as the destructor does, but keeps the head.
void GeListHead::FlushAll() { FreeChildren(); }
BaseDocument* GeListHead::GetDocument() const
{
  // _main is the object or document that owns this list. A head without one belongs to no
  // document.
  if (!_main) return nullptr;
  return _main->GetDocument();
}

// ---- BaseList2D ------------------------------------------------------------------------------------------------
BaseList2D::~BaseList2D() = default;

void BaseList2D::SetData(const BaseContainer& bc, Bool add)
{
  // Replace mode copies the whole container but keeps this node's container id.
  if (!add) {
    Int32 id = _bc.GetId();
    _bc = bc;
    _bc.SetId(id);
    return;
  }
  // Add mode merges entry by entry: ids already present are overwritten, and new ids are appended
  // in bc's order.
  for (Int32 i = 0; i < bc.GetCount(); ++i) _bc.SetData(bc.GetIndexId(i), *bc.GetIndexData(i));
}

Bool BaseList2D::GetParameter(const DescID& id, GeData& t_data, Int32) const
{
  // Only the first level of the DescID is used, as a container id. A missing entry gives false and
  // leaves t_data as it was.
  const GeData* d = _bc.GetDataPointer(id.GetFirst());
  if (!d) return false;
  t_data = *d;
  return true;
}

Bool BaseList2D::SetParameter(const DescID& id, const GeData& t_data, Int32)
{
  // Always succeeds: an id not present yet is appended.
  _bc.SetData(id.GetFirst(), t_data);
  return true;
}

void BaseList2D::CopyBaseTo(BaseList2D* dest) const
{
  // Copies name, container and bits only. Links in the tree, children and serial stay those of
  // dest.
  dest->_name = _name;
  dest->_bc = _bc;
  dest->SetAllBits(GetAllBits());
}

// ---- BaseTag ----------------------------------------------------------------------------------------------------
namespace {
// Exists only to make the protected AttachNodeData reachable from BaseTag::Alloc.
class HostTag : public BaseTag
{
public:
  explicit HostTag(Int32 type) : BaseTag(type) {}
  using BaseTag::AttachNodeData;
};
}  // namespace

BaseTag* BaseTag::Alloc(Int32 type)
{
  // Types 0 and below are refused before anything is allocated.
  if (type <= 0 || GeAllocationShouldFail()) return nullptr;
  const kirvo::host::PluginInfo* info = kirvo::host::FindPlugin(type);
  DataAllocator* alloc = kirvo::host::GetPluginAllocator(type);
  HostTag* tag = new HostTag(type);
  // A tag that cannot be set up for want of memory is freed before the failure goes on.
  try {
    // A registered tag plugin gets its node data from the plugin's allocator. If the allocator
    // returns nothing or Init fails, the half-made tag is deleted and nullptr is returned.
    if (info && info->type == PLUGINTYPE::TAG && alloc) {
      tag->SetName(String(info->name));
      NodeData* data = alloc();
      if (!data) {
        delete tag;
        return nullptr;
      }
      tag->AttachNodeData(data);
      if (!data->Init(tag)) {
        delete tag;
        return nullptr;
      }
    } else if (type == Tgrass) {
      tag->SetName(String("Grass"));
      // A grass tag starts with an empty material link, stored under serial 0.
      tag->GetDataInstance()->SetLink(GRASSTAG_MATERIAL, nullptr);
    } else {
      tag->SetName(String("Tag"));
    }
  } catch (...) {
    delete tag;
    throw;
  }
  return tag;
}

void BaseTag::Free(BaseTag*& tag)
{
  delete tag;
  tag = nullptr;
}

// Runs before ~GeListNode, so the node data is freed while the object is still a BaseTag.
// ReleaseNodeData clears _data, which makes the later call in ~GeListNode do nothing.
BaseTag::~BaseTag() { ReleaseNodeData(); }

BaseObject* BaseTag::GetObject() const
{
  GeListHead* h = GetListHead();
  // A tag's head is the object's tag list, whose main is set to the object in the BaseObject
  // constructor.
  return h ? dynamic_cast<BaseObject*>(h->GetMain()) : nullptr;
}

BaseDocument* BaseTag::GetDocument() const
{
  BaseObject* op = GetObject();
  return op ? op->GetDocument() : nullptr;
}

BaseTag* BaseTag::GetClone() const
{
  // The clone gets fresh node data from Alloc plus a copy of name, container and bits. Any state
  // held inside the node data is not carried over.
  BaseTag* t = BaseTag::Alloc(GetType());
  if (!t) return nullptr;
  CopyBaseTo(t);
  return t;
}

Int32 BaseTag::Execute(BaseDocument* doc, BaseObject* op)
{
  TagData* d = dynamic_cast<TagData*>(GetNodeData());
  // Tags without TagData, including built-in ones, report EXECUTIONRESULT_OK.
  return d ? d->Execute(this, doc, op, nullptr, 0, 0) : EXECUTIONRESULT_OK;
}

// ---- BaseObject -------------------------------------------------------------------------------------------------
namespace {
// Name of a known object type, nullptr for the others.
const char* KnownObjectTypeName(Int32 type)
{
  switch (type) {
    case Onull: return "Null";
    case Opolygon: return "Polygon";
    case Olight: return "Light";
    case Ocamera: return "Camera";
    case Oinstance: return "Instance";
    default: return nullptr;
  }
}

const char* DefaultObjectName(Int32 type)
{
  const char* name = KnownObjectTypeName(type);
  return name ? name : "Object";
}

class HostObject : public BaseObject
{
public:
  explicit HostObject(Int32 type) : BaseObject(type) {}

protected:
  // Keeps the source's type, so clones of a light or camera stay lights or cameras.
  BaseObject* AllocSame() const override { return new HostObject(GetType()); }
};

Matrix HpbToMatrix(const Vector& hpb)
{
  // H about Y, P about X, B about Z; applied B, then P, then H.
  Float ch = std::cos(hpb.x), sh = std::sin(hpb.x);
  Float cp = std::cos(hpb.y), sp = std::sin(hpb.y);
  Float cb = std::cos(hpb.z), sb = std::sin(hpb.z);
  // Matrix arguments are offset, v1, v2, v3. With all angles 0 each factor is the identity. For H
  // = pi/2: ch = 0 and sh = 1, so v1 = (0,0,-1) and v3 = (1,0,0).
  Matrix H(Vector(), Vector(ch, 0, -sh), Vector(0, 1, 0), Vector(sh, 0, ch));
  Matrix P(Vector(), Vector(1, 0, 0), Vector(0, cp, sp), Vector(0, -sp, cp));
  Matrix B(Vector(), Vector(cb, sb, 0), Vector(-sb, cb, 0), Vector(0, 0, 1));
  return H * P * B;
}
}  // namespace

BaseObject::BaseObject(Int32 type) : BaseList2D(type)
{
  // The tag list is made first, with this object as main, so a tag can find its object through
  // GetListHead.
  _tags = new GeListHead();
  _tags->SetMain(this);
  // The list of tags goes when the object cannot be set up for want of memory.
  try {
    SetName(String(DefaultObjectName(type)));
    if (type == Olight) {  // a fresh host light has these two set
      GetDataInstance()->SetInt32(90002, 0);
      GetDataInstance()->SetInt32(90042, 0);
    }
  } catch (...) {
    // The destructor does not run when a constructor throws, so the tag list is freed here.
    delete _tags;
    _tags = nullptr;
    throw;
  }
}

BaseObject::~BaseObject()
{
  // Children go first. The tags are deleted explicitly, and ~GeListNode later finds no children
  // left.
  FreeChildren();
  delete _tags;
  _tags = nullptr;
}

BaseObject* BaseObject::Alloc(Int32 type)
{
  // Only these five types can be made. Every other type gives nullptr. A polygon object starts
  // with no points and no polygons.
  switch (type) {
    case Opolygon: return PolygonObject::Alloc(0, 0);
    case Onull:
    case Olight:
    case Ocamera:
    case Oinstance:
      if (GeAllocationShouldFail()) return nullptr;
      return new HostObject(type);
    default: return nullptr;
  }
}

void BaseObject::Free(BaseObject*& op)
{
  delete op;
  op = nullptr;
}

BaseObject* BaseObject::AllocSame() const { return new HostObject(GetType()); }

BaseDocument* BaseObject::GetDocument() const { return GeListNode::GetDocument(); }

BaseTag* BaseObject::GetFirstTag() const { return static_cast<BaseTag*>(_tags->GetFirst()); }

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const
{
  for (BaseTag* t = GetFirstTag(); t; t = t->GetNext())
    if (t->GetType() == type && nr-- == 0) return t;
  return nullptr;
}

BaseTag* BaseObject::MakeTag(Int32 type, BaseTag* pred)
{
  BaseTag* t = BaseTag::Alloc(type);
  if (t) InsertTag(t, pred);
  return t;
}

void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred)
{
  if (!tag) return;
  // pred is used only when it sits on this object. Otherwise the tag becomes the first tag.
  if (pred && pred->GetObject() == this) tag->InsertAfter(pred);
  else tag->InsertUnder(_tags);
}

Bool BaseObject::KillTag(Int32 type, Int32 nr)
{
  BaseTag* t = GetTag(type, nr);
  if (!t) return false;
  // Unlinked before the free. Free also clears the local pointer.
  t->Remove();
  BaseTag::Free(t);
  return true;
}

Int32 BaseObject::GetTagCount() const
{
  // Walks the whole tag list on each call.
  Int32 n = 0;
  for (BaseTag* t = GetFirstTag(); t; t = t->GetNext()) ++n;
  return n;
}

Matrix BaseObject::GetMl() const
{
  Matrix r = HpbToMatrix(_rot);
  // Each rotated axis is scaled by its own factor. For scale (2,1,1), v1 doubles in length while
  // v2 and v3 stay unit length.
  r.v1 *= _scale.x;
  r.v2 *= _scale.y;
  r.v3 *= _scale.z;
  r.off = _pos;
  return r;
}

Matrix BaseObject::GetMg() const
{
  Matrix m = GetMl();
  // Parents are multiplied on the left, one level up each step. For A > B > C, C's global matrix
  // is Ml(A) * Ml(B) * Ml(C).
  for (BaseObject* p = GetUp(); p; p = p->GetUp()) m = p->GetMl() * m;
  return m;
}

LayerObject* BaseObject::GetLayerObject(const BaseDocument*) const
{
  // The layer is held as a serial. Once that layer is freed, the lookup fails and nullptr comes
  // back.
  return _layer ? dynamic_cast<LayerObject*>(FindNodeBySerial(_layer)) : nullptr;
}

Bool BaseObject::SetLayerObject(LayerObject* layer)
{
  // Always true. Passing nullptr clears the layer.
  _layer = layer ? layer->GetSerial() : 0;
  return true;
}

Bool BaseObject::GetParameter(const DescID& id, GeData& t_data, Int32 flags) const
{
  switch (id.GetFirst()) {
    // These five values live in fields, not in the container. Every other id falls through to the
    // container.
    case ID_BASEOBJECT_REL_POSITION: t_data = GeData(_pos); return true;
    case ID_BASEOBJECT_REL_ROTATION: t_data = GeData(_rot); return true;
    case ID_BASEOBJECT_REL_SCALE: t_data = GeData(_scale); return true;
    case ID_BASEOBJECT_EDITOR_MODE: t_data = GeData(_editorMode); return true;
    case ID_BASEOBJECT_RENDER_MODE: t_data = GeData(_renderMode); return true;
    default: return BaseList2D::GetParameter(id, t_data, flags);
  }
}

Bool BaseObject::SetParameter(const DescID& id, const GeData& t_data, Int32 flags)
{
  switch (id.GetFirst()) {
    // Values of the wrong type set the field to GeData's fallback, for example a zero vector or 0.
    case ID_BASEOBJECT_REL_POSITION: _pos = t_data.GetVector(); return true;
    case ID_BASEOBJECT_REL_ROTATION: _rot = t_data.GetVector(); return true;
    case ID_BASEOBJECT_REL_SCALE: _scale = t_data.GetVector(); return true;
    case ID_BASEOBJECT_EDITOR_MODE: _editorMode = t_data.GetInt32(); return true;
    case ID_BASEOBJECT_RENDER_MODE: _renderMode = t_data.GetInt32(); return true;
    default: return BaseList2D::SetParameter(id, t_data, flags);
  }
}

void BaseObject::CopyTo(BaseObject* dest) const
{
  CopyBaseTo(dest);
  dest->_pos = _pos;
  dest->_rot = _rot;
  dest->_scale = _scale;
  dest->_editorMode = _editorMode;
  dest->_renderMode = _renderMode;
  // The clone shares the source's layer by serial.
  dest->_layer = _layer;
  BaseTag* last = nullptr;
  for (BaseTag* t = GetFirstTag(); t; t = t->GetNext()) {
    BaseTag* c = t->GetClone();
    if (!c) continue;
    // Cloned tags keep their order: each one goes after the previous clone. A tag that fails to
    // clone is skipped.
    dest->InsertTag(c, last);
    last = c;
  }
}

BaseObject* BaseObject::GetClone(Bool noChildren) const
{
  if (GeAllocationShouldFail()) return nullptr;
  BaseObject* c = AllocSame();
  CopyTo(c);
  if (!noChildren) {
    for (BaseObject* ch = GetDown(); ch; ch = ch->GetNext()) {
      // Children are cloned recursively and appended in order. A child whose clone fails is left
      // out, and the clone itself is still returned.
      BaseObject* cc = ch->GetClone(false);
      if (cc) cc->InsertUnderLast(c);
    }
  }
  return c;
}

// ---- PolygonObject ------------------------------------------------------------------------------------------------
PolygonObject::PolygonObject() : BaseObject(Opolygon) {}
PolygonObject::~PolygonObject() = default;
PolygonObject* PolygonObject::Alloc(Int32 pointCount, Int32 polygonCount)
{
  // The counts are only checked for being negative. The object starts empty in either case.
  if (pointCount < 0 || polygonCount < 0 || GeAllocationShouldFail()) return nullptr;
  return new PolygonObject();
}
BaseObject* PolygonObject::AllocSame() const { return new PolygonObject(); }

// ---- LayerObject --------------------------------------------------------------------------------------------------
LayerObject::LayerObject() : BaseList2D(KIRVO_TYPE_LAYER) { SetName(String("Layer")); }
LayerObject::~LayerObject() = default;
LayerObject* LayerObject::Alloc() { return GeAllocationShouldFail() ? nullptr : new LayerObject(); }
void LayerObject::Free(LayerObject*& layer)
{
  delete layer;
  layer = nullptr;
}

// ---- BaseDocument -------------------------------------------------------------------------------------------------
BaseDocument::BaseDocument() : BaseList2D(KIRVO_TYPE_DOCUMENT)
{
  // The lists go when the document cannot be set up for want of memory.
  try {
    // Both lists name this document as main, so objects and layers find their document through
    // their head.
    _objects = new GeListHead();
    _objects->SetMain(this);
    _layers = new GeListHead();
    _layers->SetMain(this);
    Int32 n = 0;
    {
      RegistryLock lock(Reg().mutex);
      // Taken under the lock because documents are also made on the scene loader's thread. Every
      // new document gets the next number.
      n = ++Reg().docCounter;
    }
    _docName = Filename(String("Untitled " + std::to_string(n)));
    SetName(_docName.GetString());
    // New documents measure in centimetres, with scale 1.
    _documentSettings.SetData(DOCUMENT_UNITS, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(1.0, DOCUMENT_UNIT_CM)));
  } catch (...) {
    delete _objects;
    delete _layers;
    _objects = _layers = nullptr;
    throw;
  }
}

BaseContainer* BaseDocument::GetSettingsInstance(Int32 type)
{
  // Only the document settings container exists. Every other type gives nullptr.
  return type == DOCUMENTSETTINGS_DOCUMENT ? &_documentSettings : nullptr;
}

Bool UnitScaleData::IsEqual(const CustomDataType& other) const
{
  const UnitScaleData* o = dynamic_cast<const UnitScaleData*>(&other);
  // Both sides must be UnitScaleData with equal scale and unit. Any other custom type compares
  // unequal.
  return o && o->_scale == _scale && o->_unit == _unit;
}

BaseDocument::~BaseDocument()
{
  // Deleting the heads deletes every object and layer with their subtrees.
  delete _objects;
  delete _layers;
}

BaseDocument* BaseDocument::Alloc() { return GeAllocationShouldFail() ? nullptr : new BaseDocument(); }

void BaseDocument::Free(BaseDocument*& doc)
{
  RegistryLock lock(Reg().mutex);
  // The active document is cleared when it is this one. The destructor itself unlinks the document
  // from the list.
  if (doc && Reg().activeDoc == doc->GetSerial()) Reg().activeDoc = 0;
  delete doc;
  doc = nullptr;
}

BaseObject* BaseDocument::GetFirstObject() const { return static_cast<BaseObject*>(_objects->GetFirst()); }

void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred, Bool)
{
  if (!op) return;
  // pred wins over parent. With neither usable, the object becomes the first top-level object.
  if (pred && pred != op) op->InsertAfter(pred);
  else if (parent && parent != op) op->InsertUnder(parent);
  else op->InsertUnder(_objects);
}

namespace {
BaseObject* SearchIn(BaseObject* op, const String& name)
{
  // Depth-first: each object is checked before its children, and the first match wins.
  for (; op; op = op->GetNext()) {
    if (op->GetName() == name) return op;
    if (BaseObject* r = SearchIn(op->GetDown(), name)) return r;
  }
  return nullptr;
}
Int32 CountIn(BaseObject* op)
{
  Int32 n = 0;
  // Counts every object at every depth. For example, two top-level objects with three children
  // between them give 5.
  for (; op; op = op->GetNext()) n += 1 + CountIn(op->GetDown());
  return n;
}
}  // namespace

BaseObject* BaseDocument::SearchObject(const String& name) const { return SearchIn(GetFirstObject(), name); }
Int32 BaseDocument::CountObjects() const { return CountIn(GetFirstObject()); }

BaseObject* BaseDocument::GetActiveObject() const
{
  // Held as a serial. An object that was freed, or that now belongs to no document or to another
  // one, reads as none.
  BaseObject* op = _activeObject ? dynamic_cast<BaseObject*>(FindNodeBySerial(_activeObject)) : nullptr;
  return (op && op->GetDocument() == this) ? op : nullptr;
}

void BaseDocument::SetActiveObject(BaseObject* op) { _activeObject = op ? op->GetSerial() : 0; }

namespace {
void LogUndo(const char* op, Int32 type, const BaseList2D* node, const BaseDocument* doc)
{
  Logged([&] {
    kirvo::host::UndoRecord r;
    r.op = op;
    r.type = type;
    if (node) {
      r.node = node->GetSerial();
      r.nodeType = node->GetType();
      r.name = node->GetName().GetUtf8();
      // Parent and predecessor are recorded as they stand when the call is logged, with 0 for
      // none. doc must not be null, since it is dereferenced.
      r.parent = node->GetUp() ? node->GetUp()->GetSerial() : 0;
      r.pred = node->GetPred() ? node->GetPred()->GetSerial() : 0;
    }
    r.document = doc->GetHandle();
    RegistryLock lock(Reg().mutex);
    Reg().undo.push_back(r);
  });
}
}  // namespace

Bool BaseDocument::StartUndo()
{
  // One open group per document. A second start fails until EndUndo, and AddUndo and EndUndo fail
  // outside a group.
  if (_undoOpen) return false;
  _undoOpen = true;
  LogUndo("start", 0, nullptr, this);
  return true;
}

Bool BaseDocument::AddUndo(Int32 type, BaseList2D* node)
{
  if (!_undoOpen) return false;
  LogUndo("add", type, node, this);
  return true;
}

Bool BaseDocument::EndUndo()
{
  if (!_undoOpen) return false;
  _undoOpen = false;
  LogUndo("end", 0, nullptr, this);
  return true;
}

// ---- document list --------------------------------------------------------------------------------------------------
BaseDocument* GetFirstDocument()
{
  RegistryLock lock(Reg().mutex);
  // The lock is recursive, so this can run inside the other list calls that already hold it.
  return static_cast<BaseDocument*>(DocList()->GetFirst());
}

Bool IsDocumentInList(const BaseDocument* doc)
{
  if (!doc) return false;
  RegistryLock lock(Reg().mutex);
  // Linear walk over the document list.
  for (BaseDocument* d = GetFirstDocument(); d; d = d->GetNext())
    if (d == doc) return true;
  return false;
}

void InsertBaseDocument(BaseDocument* doc)
{
  RegistryLock lock(Reg().mutex);
  // A document already listed is left where it is, so it is never linked twice.
  if (!doc || IsDocumentInList(doc)) return;
  doc->InsertUnderLast(DocList());
}

BaseDocument* GetActiveDocument()
{
  NodeRegistry& r = Reg();
  RegistryLock lock(r.mutex);
  // A stale serial, or a document taken out of the list, is not returned.
  BaseDocument* d = r.activeDoc ? dynamic_cast<BaseDocument*>(FindNodeBySerial(r.activeDoc)) : nullptr;
  if (d && IsDocumentInList(d)) return d;
  // Without a usable active document one is made, listed and made active. nullptr comes back only
  // when allocation fails.
  d = BaseDocument::Alloc();
  if (!d) return nullptr;
  InsertBaseDocument(d);
  r.activeDoc = d->GetSerial();
  return d;
}

void SetActiveDocument(BaseDocument* doc)
{
  if (!doc) return;
  RegistryLock lock(Reg().mutex);
  // A document not yet listed is appended before it becomes active.
  InsertBaseDocument(doc);
  Reg().activeDoc = doc->GetSerial();
}

void KillDocument(BaseDocument*& doc)
{
  if (!doc) return;
  NodeRegistry& r = Reg();
  RegistryLock lock(r.mutex);
  if (r.activeDoc == doc->GetSerial()) {
    // The predecessor is preferred, then the next document. With A, B, C listed and B active,
    // killing B makes A active. A document outside the list leaves no active document.
    BaseDocument* other = doc->GetPred() ? doc->GetPred() : doc->GetNext();
    if (!IsDocumentInList(doc)) other = nullptr;
    r.activeDoc = other ? other->GetSerial() : 0;
  }
  doc->Remove();
  delete doc;
  doc = nullptr;
}

BaseDocument* GetDocumentByHandle(Int64 handle)
{
  RegistryLock lock(Reg().mutex);
  // Linear walk: the first document whose handle matches.
  for (BaseDocument* d = GetFirstDocument(); d; d = d->GetNext())
    if (d->GetHandle() == handle) return d;
  return nullptr;
}

// ---- control API -----------------------------------------------------------------------------------------------------
namespace kirvo {
namespace host {

std::vector<UndoRecord> GetUndoLog()
{
  RegistryLock lock(Reg().mutex);
  // Copies are returned, so callers read them without holding the lock.
  return Reg().undo;
}
void ClearUndoLog()
{
  RegistryLock lock(Reg().mutex);
  Reg().undo.clear();
}
std::vector<NodeMessageRecord> GetNodeMessages()
{
  RegistryLock lock(Reg().mutex);
  return Reg().messages;
}
void ClearNodeMessages()
{
  RegistryLock lock(Reg().mutex);
  Reg().messages.clear();
}

Int32 GetDocumentCount()
{
  RegistryLock lock(Reg().mutex);
  Int32 n = 0;
  for (BaseDocument* d = GetFirstDocument(); d; d = d->GetNext()) ++n;
  return n;
}

Int64 GetLiveNodeCount()
{
  RegistryLock lock(Reg().mutex);
  // Counts every registered node, list heads included.
  return Int64(Reg().nodes.size());
}

Int64 GetLiveNodeCount(Int32 type)
{
  RegistryLock lock(Reg().mutex);
  Int64 n = 0;
  for (const auto& entry : Reg().nodes)
    if (entry.second->GetType() == type) ++n;
  return n;
}

namespace {
std::string TypeName(Int32 type)
{
  const char* name = KnownObjectTypeName(type);
  // Types without a known name are printed as their number.
  return name ? std::string(name) : std::to_string(type);
}

std::string Number(Float value)
{
  char b[40];
  // Six significant digits: 0.1 prints as "0.1" and 1234567 prints as "1.23457e+06".
  std::snprintf(b, sizeof b, "%.6g", value);
  return b;
}

std::string VectorText(const Vector& v)
{
  return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
}

// One value of a container, for the dump.
std::string DescribeValue(const GeData& data)
{
  switch (data.GetType()) {
    case DA_NIL: return "none";
    case DA_LONG: return std::to_string(data.GetInt32());
    case DA_LLONG: return std::to_string(data.GetInt64());
    case DA_REAL: return Number(data.GetFloat());
    case DA_VECTOR: return VectorText(data.GetVector());
    case DA_STRING: return "\"" + data.GetString().GetUtf8() + "\"";
    case DA_FILENAME: return "file \"" + data.GetFilename().GetString().GetUtf8() + "\"";
    case DA_ALIASLINK: return "link";
    // Each knot prints as [position colour brightness bias interpolation].
    case CUSTOMDATATYPE_GRADIENT: {
      const Gradient* g = static_cast<const Gradient*>(data.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
      std::string text = "gradient";
      for (Int32 i = 0; g && i < g->GetKnotCount(); ++i) {
        const GradientKnot k = g->GetKnot(i);
        text += " [" + Number(k.pos) + " " + VectorText(k.col) + " " + Number(k.brightness) + " " + Number(k.bias) + " " +
                std::to_string(k.interpolation) + "]";
      }
      return text;
    }
    // Types without a format print their type number.
    default: return "type " + std::to_string(data.GetType());
  }
}

std::string PointText(const char* what, const Vector& p)
{
  char b[160];
  std::snprintf(b, sizeof b, " [%s: (%.3f, %.3f, %.3f)]", what, p.x, p.y, p.z);
  return b;
}

// Where a light or camera stands in world space, where its target null stands (target tag 5676,
// link 1001) and a camera's focal length (parameter 500).
std::string Placement(const BaseObject* op)
{
  // Uses the world position from GetMg, so parents are included.
  std::string text = PointText("position", op->GetMg().off);
  const BaseTag* tag = op->GetTag(5676);
  // A target is shown only when the tag's link resolves to a live object.
  const BaseObject* target = tag ? dynamic_cast<const BaseObject*>(tag->GetDataInstance()->GetLink(1001)) : nullptr;
  if (target) text += PointText("target", target->GetMg().off);
  const GeData* focal = op->GetType() == Ocamera ? op->GetDataInstance()->GetDataPointer(500) : nullptr;
  if (focal && focal->GetType() == DA_REAL) {
    char b[80];
    std::snprintf(b, sizeof b, " [focal length: %.3f]", focal->GetFloat());
    text += b;
  }
  return text;
}

void DumpObjects(const BaseObject* op, int depth, std::vector<std::string>& out)
{
  for (; op; op = op->GetNext()) {
    // Two spaces of indent per depth level. A top-level null prints as: Null "Null".
    std::string line(std::size_t(depth) * 2, ' ');
    line += TypeName(op->GetType()) + " \"" + op->GetName().GetUtf8() + "\"";
    std::string tags;
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) {
      if (t->GetType() == Tpoint || t->GetType() == Tpolygon) continue;  // variable tags are not listed
      tags += " " + std::to_string(t->GetType()) + "(\"" + t->GetName().GetUtf8() + "\"";
      if (t->GetType() == Tgrass) {
        const BaseList2D* grass = t->GetDataInstance()->GetLink(GRASSTAG_MATERIAL);
        tags += grass ? " -> \"" + grass->GetName().GetUtf8() + "\"" : std::string(" -> none");
      }
      tags += ")";
    }
    if (!tags.empty()) line += " [tags:" + tags + "]";
    if (LayerObject* l = op->GetLayerObject()) line += " [layer: \"" + l->GetName().GetUtf8() + "\"]";
    if (op->GetType() == Opolygon)
      line += " [points: " + std::to_string(PolygonMesh::GetPointCount(op)) + ", polygons: " +
              std::to_string(PolygonMesh::GetPolygonCount(op)) + "]";
    Vector lo, hi;
    // Bounds are appended only when WorldBounds reports success.
    if (WorldBounds(op, &lo, &hi)) {
      char b[200];
      std::snprintf(b, sizeof b, " [bounds: (%.3f, %.3f, %.3f) .. (%.3f, %.3f, %.3f)]", lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
      line += b;
    }
    if (op->GetType() == Olight || op->GetType() == Ocamera) line += Placement(op);
    out.push_back(line);
    // A light's parameters, one a line, in the order they were set.
    if (op->GetType() == Olight) {
      const BaseContainer* data = op->GetDataInstance();
      for (Int32 i = 0; i < data->GetCount(); ++i)
        out.push_back(std::string(std::size_t(depth) * 2 + 2, ' ') + "= " + std::to_string(data->GetIndexId(i)) + " " +
                      DescribeValue(*data->GetIndexData(i)));
    }
    // Children follow their parent's line (and a light's parameter lines), one level deeper.
    DumpObjects(op->GetDown(), depth + 1, out);
  }
}
}  // namespace

std::vector<std::string> DumpDocument(const BaseDocument* doc)
{
  std::vector<std::string> out;
  // A null document gives an empty dump.
  if (doc) DumpObjects(doc->GetFirstObject(), 0, out);
  return out;
}

}  // namespace host
}  // namespace kirvo
