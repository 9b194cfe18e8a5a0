// The document (unit c4d_basedocument): the root of a scene, a named node of type 110059 that owns
// six node lists (objects, materials, layers, render data, view panels, scene hooks), its
// preferences, a preview image, six settings containers and a few scene values; its save, load and
// merge entries.
//
// A fresh document holds one render data, one view panel, the settings scene hook (four
// OMSettings and four TLSettings nodes) and the take system hook with its main take "Main".
// Written, it is chunk 110059 holding the header chunk 110024, the node record, each non-empty
// list (materials 110308, objects 110107, layers 110134, render data 110106, view panels 110123,
// scene hooks 110125), the preferences 110015 and the settings chunk 110059 of level 16.
#pragma once

#include "c4d_basebitmap.h"
#include "c4d_baselist.h"
#include "c4d_documentpref.h"
#include "c4d_takesystemhook.h"

namespace scenelib {

class BaseDraw;
class BaseObject;
class LayerObject;
class RenderData;
class ViewPanel;
class BaseSceneHook;

constexpr Int32 kDocumentType = 110059;
constexpr Int32 kDocumentSaveVersion = 21100;
constexpr Int32 kUnitScaleParameter = 2117;

// Load flags.
enum DocumentLoadFlags : Int32 {
  kLoadObjects = 1,
  kLoadMaterials = 2,
  kLoadRefuseOld = 0x200,      // refuse files of version 12599 or lower
  kLoadHeaderOnly = 0x400,     // stop after the header chunk
  kLoadUpToPrefs = 0x800,      // stop after the preferences chunk
};

// The settings of one animation key that the document's key defaults fill and take back.
struct KeySettings {
  Int32 values[3] = {0, 0, 0};
  Bool flags[15] = {};
};

class BaseDocument : public BaseList2D {
 public:
  BaseDocument();
  ~BaseDocument() override;

  // A new document with its creation stamp (writer identity, creation day number); null when
  // memory is exhausted.
  static BaseDocument* Allocate();
  static void Destroy(BaseDocument*& document);

  Bool IsOfType(Int32 id) const override { return id == kDocumentType || BaseList2D::IsOfType(id); }
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Int32 TypeId() const override { return kDocumentType; }
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  Bool GetParameterValue(const ParameterId& id, ValueVariant* value) override;
  Bool SetParameterValue(const ParameterId& id, const ValueVariant& value) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;

  // Material insertion (after the predecessor, else at the end); false without a material list.
  Bool AddMaterial(GeListNode* material, GeListNode* predecessor);
  Bool InsertObject(GeListNode* object, GeListNode* parent, GeListNode* predecessor);
  Bool InsertRenderData(GeListNode* renderData, GeListNode* predecessor);
  Bool AppendRenderData(GeListNode* renderData);
  Bool InsertLayer(GeListNode* layer, GeListNode* parent, GeListNode* predecessor);
  void FreeMainLists();  // every node of the material, object and layer lists

  GeListNode* FirstObject() const;
  GeListNode* FirstMaterial() const;
  GeListNode* FirstLayer() const;
  RenderData* FirstRenderData() const;
  ViewPanel* FirstViewPanel() const;
  BaseSceneHook* FirstSceneHook() const;
  BaseSceneHook* FindSceneHook(Int32 type) const;
  RootMaterial* MaterialList() const { return materials_; }
  RootObject* ObjectList() const { return objects_; }
  RootLayer* LayerList() const { return layers_; }
  RootRenderData* RenderDataList() const { return renderData_; }
  RootViewPanel* ViewPanelList() const { return viewPanels_; }
  RootSceneHook* SceneHookList() const { return sceneHooks_; }

  RenderData* GetActiveRenderData();
  void SetActiveRenderData(RenderData* renderData);
  BaseDraw* GetView(Int32 index);
  BaseDraw* GetRenderView();
  Int32 ViewCount() const;
  BaseDraw* GetActiveView();
  BaseList2D* GetViewCamera() const;
  Bool SetViewCamera(BaseList2D* object);
  // The step and limit of the unit preset (the given value, else entry 2114).
  void GetUnitRange(Float64* step, Float64* limit, const ValueVariant* preset) const;

  DocumentPref& Preferences() { return preferences_; }
  BaseBitmap& Preview() { return preview_; }
  ValueContainer& Settings(Int32 index) { return settings_[index < 0 ? 0 : (index > 5 ? 5 : index)]; }
  const Bool* ModeFlags() const;
  TakeData* TakeAccess();
  TimeValue DocumentTime() const { return documentTime_; }
  void SetDocumentTime(const TimeValue& t) { documentTime_ = t; }
  Int32 ModeIndex() const { return modeIndex_; }
  Int32 ActiveMode() const { return activeMode_; }
  Int32 SecondaryMode() const { return secondaryMode_; }
  Bool HeaderFlag() const { return headerFlag_; }
  Int32 LoadFlags() const { return loadFlags_; }
  void SetLoadFlags(Int32 flags) { loadFlags_ = flags; }
  Int32 LoadedVersion() const { return loadedVersion_; }
  const FilePath& Folder() const { return folder_; }
  const FilePath& FileName() const { return fileName_; }
  void SetFileLocation(const FilePath& folder, const FilePath& name) {
    folder_ = folder;
    fileName_ = name;
  }

  // An object "Sky" (1011146) and its sky material (1011149), appended to their lists and linked
  // to each other; null (nothing added) when either cannot be made.
  BaseObject* CreateSky();
  // The key defaults into a key (changed: whether the key's settings differed) and back from a
  // key (only when changed is true).
  void KeyDefaultsToKey(KeySettings* key, Bool* changed) const;
  void KeyDefaultsFromKey(const KeySettings* key, Bool changed);

  // The visits: the document, every material, every layer and every object with their children.
  virtual Bool VisitAll();
  virtual Bool VisitHook() { return true; }
  virtual Bool VisitObject(GeListNode* object);
  virtual Bool VisitLayer(LayerObject* layer);
  virtual Bool VisitDocument() { return true; }

  // The save stamp (2022, 2003, 2004), refreshed before every write.
  void StampSave();

 private:
  void StampCreation();
  Bool PlaceNode(GeListNode* node, RootList2D* list, GeListNode* parent, GeListNode* predecessor);
  Bool ReadSettingsChunk(HyperFile* file, Int32 level);
  void VisitLayers();
  Bool WriteSettingsChunk(HyperFile* file);

  RootObject* objects_ = nullptr;
  RootMaterial* materials_ = nullptr;
  RootLayer* layers_ = nullptr;
  RootRenderData* renderData_ = nullptr;
  RootViewPanel* viewPanels_ = nullptr;
  RootSceneHook* sceneHooks_ = nullptr;
  Bool headerFlag_ = false;
  BaseBitmap preview_;
  Int32 loadFlags_ = 3;
  Int32 loadedVersion_ = 0;
  TimeValue documentTime_;
  Int32 modeIndex_ = 11;
  Int32 activeMode_ = 200000088;
  Int32 secondaryMode_ = 200000083;
  Bool modeFlags_[4][4] = {{true, true, true, false}, {true, true, true, false}, {true, true, true, false},
                           {true, true, true, false}};
  FilePath folder_;
  FilePath fileName_;
  DocumentPref preferences_;
  ValueContainer settings_[6];
  TakeData takeAccess_;
  Int32 keyInts_[3] = {1, 1, 0};
  Bool keyBools_[15] = {false, false, true, false, true, false, false, false, false, false, false, false, false, true, false};
};

// "21.007" and "Scenelib SDK 21.007".
Utf16String VersionNumberText();
Utf16String VersionText();

// Saves through a temporary file beside the target, renamed into place only when the whole write
// succeeded; a failed save leaves neither the file nor the temporary.
Bool WriteDocumentFile(BaseDocument* document, const FilePath& path);
// Loads a document: null, with the reason in `error` (-3 a refused file, -7 no memory, -100 an
// unexpected value, -104 an unexpected end, or the byte file's code when it cannot be opened), and
// nothing left behind when the file cannot be read.
BaseDocument* LoadDocumentFile(const FilePath& path, Int32 loadFlags, Int32* error = nullptr);
// Loads the file aside and moves its materials (bit 1), objects (bit 0), render data and layers
// into the target; false (the target unchanged) when the file cannot be loaded.
Bool MergeDocumentFile(BaseDocument* target, const FilePath& path, Int32 loadFlags, Int32* error = nullptr);

// The settings hook's first node list and a node added to it.
GeListNode* FirstSceneHookNode(BaseDocument* document);
PluginNode* AddSceneHookNode(BaseDocument* document, GeListNode* after, const TimeValue& time, const Utf16String& name);

}  // namespace scenelib
