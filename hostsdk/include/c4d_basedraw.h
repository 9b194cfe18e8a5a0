// Kirvo host layer: the document's view (BaseDraw).
//
// Host decisions, tested in tests/cameras:
// - Every document has one view, made with the document. BaseDocument::GetActiveBaseDraw()
//   answers it; BaseDocument::ForceCreateBaseDraw() makes it when it is missing.
// - The view's parameters are keys of its data container; BASEDRAW_DATA_PROJECTION 1018 (Int32,
//   0 = perspective) is set to 0 when the view is made.
// - The scene camera is a link (SetSceneCamera(nullptr) goes back to the editor camera).
//   GetSceneCamera(doc) answers the camera while it exists.
// - IsViewLocked() is the host's camera lock of the view: false unless a test locked it
//   (SetViewLocked). A locked view keeps its camera.
// - DrawViews() draws nothing: it records its flags and view (kirvo_host_view.h), and so does
//   CallCommand() with the command id.
#pragma once

#include "c4d_baselist.h"

class BaseDocument;
class BaseObject;

enum : Int32
{
  KIRVO_TYPE_BASEDRAW = 110305,
  BASEDRAW_DATA_PROJECTION = 1018,
  // Redraw of the given view only.
  DRAWFLAGS_ONLY_VIEW = 0x8000,
};

class KIRVO_API BaseDraw : public BaseList2D
{
public:
  ~BaseDraw() override;

  BaseObject* GetSceneCamera(const BaseDocument* doc) const;
  void SetSceneCamera(BaseObject* op);
  Bool IsViewLocked() const { return _locked; }
  void SetViewLocked(Bool locked) { _locked = locked; }

private:
  BaseDraw();
  Bool _locked = false;
  friend class BaseDocument;
  friend class DocumentExtras;
};

// Redraws the views (the given one with DRAWFLAGS_ONLY_VIEW); recorded, answers true.
KIRVO_API Bool DrawViews(Int32 flags, BaseDraw* bd = nullptr);
