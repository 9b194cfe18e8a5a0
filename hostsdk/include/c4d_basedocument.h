// Kirvo host layer: documents, layers, the document list, undo.
//
// Host decisions:
// - InsertObject(op, parent, pred): with pred, behind pred (under pred's parent); without pred,
//   the FIRST child of parent, or the first top-level object when parent is nullptr. The name
//   check renames nothing. An op already in a tree is taken out first.
// - Documents have a handle = their node serial, so stored references never hold a raw pointer:
//   GetDocumentByHandle() answers the listed
//   document with that handle or nullptr.
// - The document list: InsertBaseDocument() appends (a document already listed stays where it is);
//   SetActiveDocument() of a document that is not listed inserts it first; KillDocument() removes
//   the document from the list and frees it; when it was the active one, the previous listed
//   document (else the next, else none) becomes active. GetActiveDocument() with no documents
//   creates, lists and activates a new empty document (as the real host always has one).
// - Default document name "Untitled 1", "Untitled 2", ... (counting allocations since the host
//   reset); the path is empty until set.
// - Layers: LayerObject::Alloc() is named "Layer" (numbered only by the caller); the document's
//   layer root is a GeListHead; inserting with InsertFirst/InsertUnder makes a layer the first.
// - Undo: StartUndo() opens a step (false when one is open: the step stays as it is); AddUndo(type,
//   node) adds a record to the open step (false when none is open, nothing recorded); EndUndo()
//   closes it (false when none is open). Every start/add/end is appended to the host's undo log
//   (kirvo_host.h GetUndoLog), with the node's serial, type, name and place (parent and
//   predecessor) at the time of the call.
// - Message(MSG_UPDATE) to a document is recorded like any node message.
// - Document settings: GetSettingsInstance(DOCUMENTSETTINGS_DOCUMENT) answers the document's own
//   settings container (nullptr for other kinds). A new document holds its length unit there under
//   DOCUMENT_UNITS (2117): a UnitScaleData of scale 1 in centimetres.
#pragma once

#include "c4d_baselist.h"
#include "c4d_baseobject.h"

class BaseMaterial;
class BaseDraw;
class BaseThread;

// The document's material list and view; made and freed with the document (c4d_basematerial.h,
// c4d_basedraw.h).
class KIRVO_API DocumentExtras
{
public:
  DocumentExtras();
  ~DocumentExtras();
  DocumentExtras(const DocumentExtras&) = delete;
  DocumentExtras& operator=(const DocumentExtras&) = delete;
  GeListHead* materials = nullptr;
  BaseDraw* view = nullptr;
};

enum : Int32
{
  UNDOTYPE_NONE = 0,
  UNDOTYPE_CHANGE = 40,
  UNDOTYPE_CHANGE_NOCHILDREN = 41,
  UNDOTYPE_CHANGE_SMALL = 42,
  UNDOTYPE_CHANGE_SELECTION = 43,
  UNDOTYPE_NEW = 44,
  UNDOTYPE_DELETE = 45,
  UNDOTYPE_ACTIVATE = 46,
  UNDOTYPE_DEACTIVATE = 47,
  UNDOTYPE_BITS = 48,

  KIRVO_TYPE_DOCUMENT = 110059,
  KIRVO_TYPE_LAYER = 100004801,
};

enum : Int32
{
  DOCUMENTSETTINGS_DOCUMENT = 2,
  DOCUMENT_UNITS = 2117,
  CUSTOMDATATYPE_UNITSCALE = 200000275,
};

// Length units of a document.
enum : Int32
{
  DOCUMENT_UNIT_UNDEFINED = 0,
  DOCUMENT_UNIT_KM = 1,
  DOCUMENT_UNIT_M = 2,
  DOCUMENT_UNIT_CM = 3,
  DOCUMENT_UNIT_MM = 4,
  DOCUMENT_UNIT_UM = 5,
  DOCUMENT_UNIT_NM = 6,
  DOCUMENT_UNIT_MILE = 7,
  DOCUMENT_UNIT_YARD = 8,
  DOCUMENT_UNIT_FOOT = 9,
  DOCUMENT_UNIT_INCH = 10,
};

// A scale and a length unit (custom data type 200000275).
class KIRVO_API UnitScaleData : public CustomDataType
{
public:
  UnitScaleData() = default;
  UnitScaleData(Float scale, Int32 unit) : _scale(scale), _unit(unit) {}
  CustomDataType* Clone() const override { return new UnitScaleData(*this); }
  Bool IsEqual(const CustomDataType& other) const override;
  void SetUnitScale(Float scale, Int32 unit)
  {
    _scale = scale;
    _unit = unit;
  }
  void GetUnitScale(Float& scale, Int32& unit) const
  {
    scale = _scale;
    unit = _unit;
  }

private:
  Float _scale = 1.0;
  Int32 _unit = DOCUMENT_UNIT_CM;
};

class KIRVO_API LayerObject : public BaseList2D
{
public:
  static LayerObject* Alloc();
  static void Free(LayerObject*& layer);
  ~LayerObject() override;
  LayerObject* GetNext() const { return static_cast<LayerObject*>(GeListNode::GetNext()); }
  LayerObject* GetPred() const { return static_cast<LayerObject*>(GeListNode::GetPred()); }
  LayerObject* GetUp() const { return static_cast<LayerObject*>(GeListNode::GetUp()); }
  LayerObject* GetDown() const { return static_cast<LayerObject*>(GeListNode::GetDown()); }

protected:
  LayerObject();
};

class KIRVO_API BaseDocument : public BaseList2D
{
public:
  static BaseDocument* Alloc();
  static void Free(BaseDocument*& doc);
  ~BaseDocument() override;

  BaseDocument* GetNext() const { return static_cast<BaseDocument*>(GeListNode::GetNext()); }
  BaseDocument* GetPred() const { return static_cast<BaseDocument*>(GeListNode::GetPred()); }
  BaseDocument* GetDocument() const override { return const_cast<BaseDocument*>(this); }

  // Objects.
  BaseObject* GetFirstObject() const;
  void InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred = nullptr, Bool checknames = false);
  BaseObject* SearchObject(const String& name) const;  // depth first, first match
  BaseObject* GetActiveObject() const;
  void SetActiveObject(BaseObject* op);
  GeListHead* GetObjectRoot() const { return _objects; }
  Int32 CountObjects() const;

  // Layers.
  GeListHead* GetLayerObjectRoot() const { return _layers; }

  // Materials (c4d_basematerial.h).
  BaseMaterial* GetFirstMaterial() const;
  void InsertMaterial(BaseMaterial* mat, BaseMaterial* pred = nullptr);
  BaseMaterial* SearchMaterial(const String& name) const;
  GeListHead* GetMaterialRoot() const;

  // The view (c4d_basedraw.h).
  BaseDraw* GetActiveBaseDraw() const { return _extras.view; }
  void ForceCreateBaseDraw();

  // Name and path.
  Filename GetDocumentName() const { return _docName; }
  void SetDocumentName(const Filename& name) { _docName = name; }
  Filename GetDocumentPath() const { return _docPath; }
  void SetDocumentPath(const Filename& path) { _docPath = path; }
  Bool GetChanged() const { return _changed; }
  void SetChanged() { _changed = true; }

  // The document's handle (its serial; see GetDocumentByHandle).
  Int64 GetHandle() const { return GetSerial(); }

  // Settings of a kind (DOCUMENTSETTINGS_DOCUMENT only); nullptr for other kinds.
  BaseContainer* GetSettingsInstance(Int32 type);

  // Undo.
  Bool StartUndo();
  Bool AddUndo(Int32 type, BaseList2D* node);
  Bool EndUndo();
  Bool IsUndoOpen() const { return _undoOpen; }

protected:
  BaseDocument();

private:
  GeListHead* _objects = nullptr;
  GeListHead* _layers = nullptr;
  DocumentExtras _extras;
  Filename _docName;
  Filename _docPath;
  BaseContainer _documentSettings;
  Int64 _activeObject = 0;
  bool _undoOpen = false;
  bool _changed = false;
};

// The document list.
KIRVO_API BaseDocument* GetActiveDocument();
KIRVO_API void SetActiveDocument(BaseDocument* doc);
KIRVO_API void InsertBaseDocument(BaseDocument* doc);
KIRVO_API void KillDocument(BaseDocument*& doc);
KIRVO_API BaseDocument* GetFirstDocument();
KIRVO_API Bool IsDocumentInList(const BaseDocument* doc);
KIRVO_API BaseDocument* GetDocumentByHandle(Int64 handle);

// Loads a scene file (.c4d) as a new document that is not in the document list; the caller frees it.
// The host loads what the materials filter (SCENEFILTER_MATERIALS) asks for and nothing else: the
// file's materials in their order, standard materials (5703) and plug-in materials (5705, each as a
// material of the type id its plug-in data names), with their containers, channel flags (parameters
// 2000 to 2013), channels and shader trees; links between them point at the nodes they name, links
// to anything else are empty. A standard material's channels show its parameters: the colour and
// brightness of the channel (BASECHANNEL_COLOR_EX, 1001) and the file of a bitmap shader linked as
// its texture (BASECHANNEL_TEXTURE). Custom values other than units and gradients are kept as the
// host's reader decoded them. The file is checked like any file from outside: a file that is not a
// scene document or is damaged gives nullptr and, in errorString, the reader's message naming the
// offset; nothing half-built is left.
KIRVO_API BaseDocument* LoadDocument(const Filename& name, Int32 loadFlags, BaseThread* thread = nullptr,
                                     String* errorString = nullptr);
