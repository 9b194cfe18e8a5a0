// Kirvo host layer: objects.
//
// Host decisions:
// - BaseObject::Alloc(type) knows null 5140, polygon 5100 (a PolygonObject), light 5102, camera
//   5103 and instance 5126; other types answer nullptr.
// - Default names: "Null", "Polygon", "Light", "Camera", "Instance".
// - A new light has parameters 90002 and 90042 set to Int32 0.
// - Position, rotation (HPB, radians) and scale are members (GetRelPos, ...); GetParameter and
//   SetParameter reach them as ids ID_BASEOBJECT_REL_POSITION 903, ID_BASEOBJECT_REL_ROTATION 904,
//   ID_BASEOBJECT_REL_SCALE 905 (Vector). The editor and render modes are ids 901 and 902 (Int32,
//   MODE_ON 0, MODE_OFF 1, MODE_UNDEF 2, default MODE_UNDEF). The instance link is id 1001 of
//   instance objects (a link in the data container). Every other id is a key of the data container.
// - The layer of an object is a link to a LayerObject (SetLayerObject(nullptr) removes it).
// - Tags: MakeTag/InsertTag with pred nullptr put the tag FIRST; GetTag(type, nr)
//   answers the nr-th tag of that type (0 = the first).
// - Freeing an object frees its children and tags; freeing a node that is still in a tree removes
//   it first.
// - GetMg(): the product of the local matrices up the tree; GetMl(): from position, rotation
//   (H about Y, P about X, B about Z, applied B, P, H) and scale.
#pragma once

#include "c4d_baselist.h"
#include "c4d_basetag.h"

class LayerObject;

enum : Int32
{
  Onull = 5140,
  Opolygon = 5100,
  Olight = 5102,
  Ocamera = 5103,
  Oinstance = 5126,

  ID_BASEOBJECT_EDITOR_MODE = 901,
  ID_BASEOBJECT_RENDER_MODE = 902,
  ID_BASEOBJECT_REL_POSITION = 903,
  ID_BASEOBJECT_REL_ROTATION = 904,
  ID_BASEOBJECT_REL_SCALE = 905,
  INSTANCEOBJECT_LINK = 1001,

  MODE_ON = 0,
  MODE_OFF = 1,
  MODE_UNDEF = 2,
};

class KIRVO_API BaseObject : public BaseList2D
{
public:
  static BaseObject* Alloc(Int32 type);
  static void Free(BaseObject*& op);
  ~BaseObject() override;

  BaseObject* GetNext() const { return static_cast<BaseObject*>(GeListNode::GetNext()); }
  BaseObject* GetPred() const { return static_cast<BaseObject*>(GeListNode::GetPred()); }
  BaseObject* GetUp() const { return static_cast<BaseObject*>(GeListNode::GetUp()); }
  BaseObject* GetDown() const { return static_cast<BaseObject*>(GeListNode::GetDown()); }
  BaseObject* GetDownLast() const { return static_cast<BaseObject*>(GeListNode::GetDownLast()); }
  BaseDocument* GetDocument() const override;

  // Tags.
  BaseTag* GetFirstTag() const;
  BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
  BaseTag* MakeTag(Int32 type, BaseTag* pred = nullptr);
  void InsertTag(BaseTag* tag, BaseTag* pred = nullptr);
  // Removes and frees the nr-th tag of the type; false when there is none.
  Bool KillTag(Int32 type, Int32 nr = 0);
  Int32 GetTagCount() const;

  // Placement.
  Vector GetRelPos() const { return _pos; }
  void SetRelPos(const Vector& v) { _pos = v; }
  Vector GetRelRot() const { return _rot; }
  void SetRelRot(const Vector& v) { _rot = v; }
  Vector GetRelScale() const { return _scale; }
  void SetRelScale(const Vector& v) { _scale = v; }
  Matrix GetMl() const;
  Matrix GetMg() const;

  Int32 GetEditorMode() const { return _editorMode; }
  void SetEditorMode(Int32 mode) { _editorMode = mode; }
  Int32 GetRenderMode() const { return _renderMode; }
  void SetRenderMode(Int32 mode) { _renderMode = mode; }

  LayerObject* GetLayerObject(const BaseDocument* doc = nullptr) const;
  Bool SetLayerObject(LayerObject* layer);

  Bool GetParameter(const DescID& id, GeData& t_data, Int32 flags = DESCFLAGS_GET_NONE) const override;
  Bool SetParameter(const DescID& id, const GeData& t_data, Int32 flags = DESCFLAGS_SET_NONE) override;

  // Deep copy: name, data, placement, modes, layer, tags and (unless noChildren) the children.
  BaseObject* GetClone(Bool noChildren = false) const;

protected:
  explicit BaseObject(Int32 type);
  virtual BaseObject* AllocSame() const;
  virtual void CopyTo(BaseObject* dest) const;

private:
  GeListHead* _tags = nullptr;
  Vector _pos;
  Vector _rot;
  Vector _scale{1.0, 1.0, 1.0};
  Int32 _editorMode = MODE_UNDEF;
  Int32 _renderMode = MODE_UNDEF;
  Int64 _layer = 0;  // serial of the layer
};

// Polygon objects: their points and polygons live in variable tags (c4d_polygonobject.h).
class KIRVO_API PolygonObject : public BaseObject
{
public:
  static PolygonObject* Alloc(Int32 pointCount = 0, Int32 polygonCount = 0);
  ~PolygonObject() override;

protected:
  PolygonObject();
  BaseObject* AllocSame() const override;
  friend class BaseObject;
};
