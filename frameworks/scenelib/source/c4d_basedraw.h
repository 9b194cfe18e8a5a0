// View panels and views (unit c4d_basedraw): a document keeps a list of view panels; a panel keeps
// a container and up to four views (BaseDraw), made on first use; a view carries its display
// preferences (BaseDrawPref), a link to a scene camera and a camera object of its own.
#pragma once

#include "c4d_baseobject.h"

namespace scenelib {

constexpr Int32 kViewPanelType = 110306;
constexpr Int32 kBaseDrawType = 110305;
constexpr Int32 kChunkDrawPref = 110008;
constexpr Int32 kChunkViews = 110124;

// The display mode of a shading (0 to 7) and a style (0 to 3; others count as the last column).
Int32 DisplayModeFor(Int32 shading, Int32 style);

class BaseDrawPref {
 public:
  virtual ~BaseDrawPref() = default;
  virtual Bool Write(HyperFile* file) const;            // chunk 110008 level 12
  virtual Bool Read(HyperFile* file, Int32 id, Int32 level);  // chunk 110008 by its level

  Bool hideObjects = false;        // 1: parameter 1000, stored inverted
  Bool showSecond = true;          // 2: 1001, stored inverted
  Bool field3 = true;              // 3: 1002
  Bool field4 = false;             // 4: not written
  Int32 displayMode = 0;           // 5: 1003 with 1042
  Int32 secondMode = 0;            // 6: 1004 with 1043
  Bool switches[6] = {true, true, true, true, true, false};  // 7-12: 1005-1010
  FilePath file;                   // 13: 1011
  Float64 frame[4] = {0.0, 0.0, 800.0, 600.0};              // 14-17: 1012-1015
  Bool field18 = false;
  Vector3 direction{-0.258819, 0.0, -0.9659258};            // 19: 1016, normalised
  Bool refreshed = true;           // 20
  Int32 filterMask = 0;            // 21: not written
  Bool field22 = true;             // 22, 23: 1030, 1063 (read only)
  Bool field23 = true;
  Int32 field24 = 3;               // 24: 1033
  Int32 field25 = 5;               // 25: 1100
  Int32 field26 = 2;               // 26: 1101
  Int32 field27 = 0;               // 27: bit 0 = 1035, bit 1 = 1036
  Int32 field28 = 0;
  Bool flags29[8] = {false, false, true, true, false, false, false, false};  // 29-36
  Float64 field37 = 2.0;           // 37: 1105
  Int32 derived = 0;               // 38: derived by the refresh, not written
  Bool derivedFlags[4] = {false, false, false, false};
  Bool field39 = false;            // 39: 1086
  Bool field40 = false;            // 40: 1081
  Float64 field41[4] = {0.01, 0.0, 0.25, 0.5};               // 41-44
  Bool field45 = true;             // 45: 1106
  Bool field46 = false;            // 46: 1107 (read only)
};

class BaseDraw : public BaseList2D {
 public:
  BaseDraw();
  ~BaseDraw() override;
  static void Free(BaseDraw*& view);

  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
  virtual Bool GetViewParameter(const ParameterId& id, ValueVariant* value);
  virtual Bool SetViewParameter(const ParameterId& id, const ValueVariant& value);

  BaseObject* EditorCamera() const { return editorCamera_; }
  BaseList2D* ViewCamera() const;
  void SetSceneCamera(BaseList2D* node) { cameraLink_.SetTarget(node); }
  BaseLink& CameraLink() { return cameraLink_; }
  // Int32 0 for 1070 to 1072, else the view parameter (starting from the default).
  ValueVariant GetParameterData(Int32 id, const ValueVariant& value);
  // Brings the preferences up to date from the view's data container.
  BaseDrawPref& RefreshPref();
  BaseDrawPref& Pref() { return pref_; }

 private:
  BaseDrawPref pref_;
  BaseLink cameraLink_;
  BaseObject* editorCamera_ = nullptr;
};

class RootBaseDraw : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
};

class ViewPanel : public BaseList2D {
 public:
  ViewPanel();
  Bool IsOfType(Int32 id) const override { return id == kViewPanelType || BaseList2D::IsOfType(id); }
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
  // -1: the first view (none made). Otherwise the index is clamped to 0..3 and the four default
  // views are made when fewer exist; null when a view cannot be made.
  BaseDraw* GetBaseDraw(Int32 index);
  ViewPanel* NextPanel() const { return static_cast<ViewPanel*>(Next()); }
  RootBaseDraw& Views() { return views_; }
  ValueContainer& PanelContainer() { return panelContainer_; }

 private:
  ValueContainer panelContainer_;
  RootBaseDraw views_;
};

BaseDraw* AllocateBaseDraw();

}  // namespace scenelib
