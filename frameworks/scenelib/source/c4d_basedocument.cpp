/*
 * Builds, edits, copies, writes and reads a scene document. The constructor makes the root lists
 * (objects, materials, layers, render data, view panels, scene hooks) holding one render data, one
 * view panel and the settings and take hooks, then fills default values into the data container
 * and settings_[0]. Insertion methods point each placed node at this document, and
 * GetParameterValue and SetParameterValue map parameter ids onto member fields before falling back
 * to the base node. WriteChunks emits a header chunk, the base node's chunks, each non-empty root
 * list, the preferences and a settings chunk whose field order ReadSettingsChunk follows level by
 * level, while ReadChunk dispatches incoming chunk ids. LoadDocumentFile and MergeDocumentFile
 * wrap these into whole-file loading and merging, and they count failed allocations so that a
 * short load becomes an out-of-memory error.
 */
#include "c4d_basedocument.h"

#include <cstring>

#include "c4d_apphooks.h"
#include "c4d_basedraw.h"
#include "c4d_basescenehook.h"
#include "c4d_customdata.h"
#include "c4d_hyperfile.h"
#include "c4d_layerobject.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"
#include "c4d_renderdata.h"

namespace scenelib {

namespace {
// Chunk ids under which each part of the document is written; ReadChunk dispatches on the same
// values, so writer and reader must agree on them.
constexpr Int32 kChunkHeader = 110024;
constexpr Int32 kChunkMaterials = 110308;
constexpr Int32 kChunkObjects = 110107;
constexpr Int32 kChunkLayers = 110134;
constexpr Int32 kChunkRenderData = 110106;
constexpr Int32 kChunkViewPanels = 110123;
constexpr Int32 kChunkSceneHooks = 110125;
// Level written on the settings chunk. ReadSettingsChunk reads the fields gated up to level 15,
// and from level 16 on it skips converting keys 2077 to 2079 from float, so the values written are
// taken as stored.
constexpr Int32 kSettingsLevel = 16;

// Wraps a narrow literal as a string decoded through kEncodingCodeTable.
Utf16String Text(const char* s) { return Utf16String(s, kEncodingCodeTable); }

// The day number of the current UTC time, as the Int64 holding its Float64 bits.
Int64 NowAsDayBits() {
  DateTimeData now;
  now.SetCurrentUtc();
  const Float64 day = now.ToJulianDay();
  Int64 bits = 0;
  // The bits are copied rather than cast so the Int64 carries the exact Float64; StampDate copies
  // them back, and there stored bits of zero mean no date.
  std::memcpy(&bits, &day, sizeof bits);
  return bits;
}

// "Scenelib Saver 21.007", then " - " and the writer's name when it has one.
Utf16String SaverText(const Utf16String& writer) {
  Utf16String text = Text("Scenelib Saver ");
  text.Append(VersionNumberText());
  if (writer.HasText()) {
    text.Append(Text(" - "));
    text.Append(writer);
  }
  return text;
}

// Writes a day stamp, saver text and writer id under the three given keys through SetInt64,
// SetString and SetInt32; StampCreation and StampSave pass separate key triples, so the creation
// stamp and the last save stamp stay apart.
void Stamp(ValueContainer* c, Int32 dayKey, Int32 textKey, Int32 idKey) {
  Int32 application = 0;
  Utf16String writer;
  // Fills the application code and the writer name; a writer with no text gives the bare saver
  // text.
  ProvideWriterInfo(&application, &writer);
  c->SetInt64(dayKey, NowAsDayBits());
  c->SetString(textKey, SaverText(writer));
  // The application code is stored through RecordedWriterId, and StampText shows it back as
  // "(#id)".
  c->SetInt32(idKey, RecordedWriterId(application));
}

// The saver text of a stamp with its id: "text (#id)", or "#id" for an empty text.
Utf16String StampText(const ValueContainer& c, Int32 textKey, Int32 idKey) {
  // With text "Saver" and id 5 the result is "Saver (#5)"; with an empty text and id 5 it is "#5";
  // an id of 0, which is also the default for a missing key, returns the text alone.
  Utf16String text = c.GetString(textKey);
  const Int32 id = c.GetInt32(idKey);
  if (id == 0) return text;
  if (text.HasText()) {
    text.Append(Text(" (#"));
    text.Append(Int32ToText(id));
    text.Append(Text(")"));
  } else {
    text = Text("#");
    text.Append(Int32ToText(id));
  }
  return text;
}

Utf16String StampDate(const ValueContainer& c, Int32 dayKey) {
  // A missing key gives the default 0 and so an empty string, as does a failed conversion to local
  // time below.
  const Int64 bits = c.GetInt64(dayKey, 0);
  if (bits == 0) return Utf16String();
  Float64 day = 0.0;
  std::memcpy(&day, &bits, sizeof day);
  DateTimeData utc;
  utc.FromJulianDay(day);
  DateTimeData local;
  if (!utc.UtcToLocal(&local)) return Utf16String();
  Utf16String out;
  FormatDateTime(&out, "%Y/%m/%d %H:%M:%S", local);
  return out;
}

// Folds a mode id into one of four rows of modeFlags_: the three listed ids get rows 0 to 2 and
// every other id shares row 3, so ModeFlags and parameters 1014 to 1017 work on the row of
// activeMode_.
Int32 ModeGroup(Int32 mode) {
  if (mode == 200000088) return 0;
  if (mode == 200000089) return 1;
  if (mode == 200000090) return 2;
  return 3;
}

// Translates a mode id read from a settings chunk to the id kept in memory, and ids not listed
// pass through unchanged; WriteSettingsChunk writes 12574 in that slot, which reads back as
// 200000083.
Int32 MappedMode(Int32 mode) {
  switch (mode) {
    case 12110: return 200000089;
    case 12111: return 200000090;
    case 12152: return 200000088;
    case 12256: return 200000086;
    case 12572: return 200000084;
    case 12573: return 200000085;
    case 12574: return 200000083;
    default: return mode;
  }
}
}  // namespace

// Appends "21", then ".", then the digits 0, 0 and 7 one at a time, giving "21.007"; appending
// each digit separately keeps the leading zeros of the minor part.
Utf16String VersionNumberText() {
  Utf16String text = Int32ToText(21);
  text.Append(Text("."));
  for (Int32 digit : {0, 0, 7}) text.Append(Int32ToText(digit));
  return text;
}

Utf16String VersionText() {
  Utf16String text = Text("Scenelib SDK ");
  text.Append(VersionNumberText());
  return text;
}

// --- construction ----------------------------------------------------------------------------------------

BaseDocument::BaseDocument() {
  // Each root list may come back null when allocation fails, so the code below checks these
  // members before using them, and LoadDocumentFile turns such a failure into an out-of-memory
  // error through the allocation count.
  objects_ = AllocateRootObject();
  materials_ = AllocateRootMaterial();
  layers_ = AllocateRootLayer();
  renderData_ = AllocateRootRenderData();
  if (renderData_ != nullptr) {
    // A new document starts with one render data placed first and owned by the document; if it
    // cannot be made the list stays empty, and GetActiveRenderData then reports an assertion and
    // returns null.
    if (RenderData* data = AllocateRenderData()) {
      renderData_->Prepend(data);
      data->SetDocument(this);
    }
  }
  viewPanels_ = AllocateRootViewPanel();
  if (viewPanels_ != nullptr) {
    // Likewise one view panel, which gives GetView, GetViewCamera and SetViewCamera a first panel
    // to work on.
    if (ViewPanel* panel = NewObject<ViewPanel>()) {
      viewPanels_->Prepend(panel);
      panel->SetDocument(this);
    }
  }
  sceneHooks_ = NewObject<RootSceneHook>();
  if (sceneHooks_ != nullptr) {
    // The settings hook gets a BaseSceneHookData whose defaults are set before it is attached;
    // FirstSceneHookNode and AddSceneHookNode reach its list 1 through this hook.
    if (BaseSceneHook* hook = NewObject<BaseSceneHook>(kSettingsHookId)) {
      sceneHooks_->Append(hook);
      hook->SetDocument(this);
      if (BaseSceneHookData* data = NewObject<BaseSceneHookData>()) {
        data->InitDefaults();
        data->SetOwner(hook);
        hook->AttachData(data);
      }
    }
    if (BaseSceneHook* hook = NewObject<BaseSceneHook>(kTakeHookId)) {
      sceneHooks_->Append(hook);
      hook->SetDocument(this);
      // Here InitDefaults runs only after the data is attached to the hook, and the main take it
      // yields is then pointed at this document.
      if (TakeSystemHook* takes = NewObject<TakeSystemHook>()) {
        takes->SetOwner(hook);
        hook->AttachData(takes);
        takes->InitDefaults();
        if (PluginNode* main = takes->MainTake(this)) main->SetDocument(this);
      }
    }
  }
  // Default document values by key. Some are read back below: 10001 by GetRenderView, 2113 as the
  // preset behind parameter 2112 (the 2112 vector here equals what preset 1 reports), and 2114 to
  // 2116 by GetUnitRange.
  ValueContainer& c = DataContainer();
  c.SetInt32(10001, 0);
  c.SetInt32(2101, 0);
  c.SetBool(2102, true);
  c.SetValue(kUnitScaleParameter, ValueVariant::OfType(kCustomUnitScale));
  c.SetInt32(2113, 1);
  c.SetVector(2112, Vector3(0.35, 0.38, 0.41));
  // Unit 1 with step 1.0 and limit 100000.0 agrees with case 1 of GetUnitRange.
  c.SetInt32(2114, 1);
  c.SetFloat(2115, 1.0);
  c.SetFloat(2116, 100000.0);
  // Defaults for settings_[0]. WriteSettingsChunk does not write them: it puts empty containers
  // where ReadSettingsChunk loads settings_[0] to [3].
  ValueContainer& s = settings_[0];
  for (Int32 key : {10014, 10015, 10016, 10018}) s.SetBool(key, true);
  s.SetBool(10019, false);
  s.SetBool(10020, false);
  s.SetInt32(10051, 0);
  s.SetBool(10052, true);
  s.SetBool(10046, true);
  s.SetInt32(10034, 1);
  s.SetBool(10035, true);
  s.SetBool(10036, true);
  s.SetInt32(10037, -1);
  s.SetFloat(10039, 0.0);
  c.SetInt32(50006, 0);
  c.SetBool(50008, false);
  c.SetInt32(465001520, 0);
  for (Int32 bit = 18; bit <= 21; ++bit) ModifyBit(bit, kBitSet);
  SetTypeId(kDocumentType);
}

BaseDocument::~BaseDocument() {
  DeleteObject(objects_);
  DeleteObject(materials_);
  DeleteObject(layers_);
  DeleteObject(renderData_);
  DeleteObject(viewPanels_);
  DeleteObject(sceneHooks_);
}

// Creation and save use separate key triples (2020/2000/2001 and 2022/2003/2004), which
// GetParameterValue formats as parameters 2002, 2021, 2005 and 2023.
void BaseDocument::StampCreation() { Stamp(&DataContainer(), 2020, 2000, 2001); }
void BaseDocument::StampSave() { Stamp(&DataContainer(), 2022, 2003, 2004); }

// Stamping happens here and not in the constructor, so a document made with NewObject alone, as
// Duplicate does, gets no creation stamp of its own.
BaseDocument* BaseDocument::Allocate() {
  BaseDocument* document = NewObject<BaseDocument>();
  if (document != nullptr) document->StampCreation();
  return document;
}

void BaseDocument::Destroy(BaseDocument*& document) { DeleteObject(document); }

// --- lists ------------------------------------------------------------------------------------------------

Bool BaseDocument::AddMaterial(GeListNode* material, GeListNode* predecessor) {
  // The material goes after the predecessor only when that node stands in this document's material
  // list; any other predecessor, or none, appends it at the end.
  if (materials_ == nullptr || material == nullptr) return false;
  if (predecessor != nullptr && predecessor->ListHead() == materials_) {
    materials_->InsertAfter(material, predecessor);
  } else {
    materials_->Append(material);
  }
  material->SetDocument(this);
  return true;
}

// After the predecessor when it stands in a list, else last under the parent when that has a child
// list, else last in the document's list (false when there is none); then the node is this
// document's.
Bool BaseDocument::PlaceNode(GeListNode* node, RootList2D* list, GeListNode* parent, GeListNode* predecessor) {
  if (node == nullptr) return false;
  // A predecessor in any list decides the place, and `list` is then not consulted.
  if (predecessor != nullptr && predecessor->ListHead() != nullptr) {
    node->InsertAfter(predecessor);
  } else if (parent != nullptr && parent->ChildList() != nullptr) {
    node->AppendUnder(parent);
  } else {
    if (list == nullptr) return false;
    list->Append(node);
  }
  node->SetDocument(this);
  return true;
}

Bool BaseDocument::InsertObject(GeListNode* object, GeListNode* parent, GeListNode* predecessor) {
  return PlaceNode(object, objects_, parent, predecessor);
}

Bool BaseDocument::InsertRenderData(GeListNode* renderData, GeListNode* predecessor) {
  // A null render-data list fails before PlaceNode is called, so no predecessor can place the node
  // then.
  return renderData_ != nullptr && PlaceNode(renderData, renderData_, nullptr, predecessor);
}

Bool BaseDocument::AppendRenderData(GeListNode* renderData) { return InsertRenderData(renderData, nullptr); }

Bool BaseDocument::InsertLayer(GeListNode* layer, GeListNode* parent, GeListNode* predecessor) {
  // After placement, a layer whose parameter 1000 holds a non-zero Int32 sets document bit 32; a
  // value of another type leaves the bit alone, and nothing here clears it.
  if (!PlaceNode(layer, layers_, parent, predecessor)) return false;
  ValueVariant flag;
  if (layer->GetParameterById(1000, &flag) && flag.TypeTag() == kTagInt32 && flag.AsInt32() != 0) ModifyBit(32, kBitSet);
  return true;
}

void BaseDocument::FreeMainLists() {
  // Only materials, objects and layers are emptied; render data, view panels and scene hooks keep
  // their nodes.
  if (materials_ != nullptr) materials_->FreeChildren();
  if (objects_ != nullptr) objects_->FreeChildren();
  if (layers_ != nullptr) layers_->FreeChildren();
}

// Copies the three integers and fifteen flags of the key defaults into key and reports through
// changed whether any of them differed before; with a null key nothing is copied and changed gets
// false. KeyDefaultsFromKey is the inverse and copies back only when changed is true.
void BaseDocument::KeyDefaultsToKey(KeySettings* key, Bool* changed) const {
  Bool differs = false;
  if (key != nullptr) {
    for (Int32 i = 0; i < 3; ++i) {
      // differs is or-ed before the assignment, so it compares against the old value.
      differs = differs || key->values[i] != keyInts_[i];
      key->values[i] = keyInts_[i];
    }
    for (Int32 i = 0; i < 15; ++i) {
      differs = differs || key->flags[i] != keyBools_[i];
      key->flags[i] = keyBools_[i];
    }
  }
  if (changed != nullptr) *changed = differs;
}

void BaseDocument::KeyDefaultsFromKey(const KeySettings* key, Bool changed) {
  if (key == nullptr || !changed) return;
  for (Int32 i = 0; i < 3; ++i) keyInts_[i] = key->values[i];
  for (Int32 i = 0; i < 15; ++i) keyBools_[i] = key->flags[i];
}

void BaseDocument::VisitLayers() {
  for (GeListNode* l = FirstLayer(); l != nullptr; l = l->Next()) VisitLayer(static_cast<LayerObject*>(l));
}

// Objects keep no visit step of their own here: the walk goes through the children.
Bool BaseDocument::VisitObject(GeListNode* object) {
  // Recurses through all descendants, does nothing per node and always returns true.
  if (object == nullptr) return true;
  for (GeListNode* c = object->FirstChild(); c != nullptr; c = c->Next()) VisitObject(c);
  return true;
}

Bool BaseDocument::VisitLayer(LayerObject* layer) {
  if (layer == nullptr) return true;
  // Each layer is visited before its children.
  layer->Visit();
  for (GeListNode* c = layer->FirstChild(); c != nullptr; c = c->Next()) VisitLayer(static_cast<LayerObject*>(c));
  return true;
}

GeListNode* BaseDocument::FirstObject() const { return objects_ != nullptr ? objects_->First() : nullptr; }
GeListNode* BaseDocument::FirstMaterial() const { return materials_ != nullptr ? materials_->First() : nullptr; }
GeListNode* BaseDocument::FirstLayer() const { return layers_ != nullptr ? layers_->First() : nullptr; }
RenderData* BaseDocument::FirstRenderData() const {
  return renderData_ != nullptr ? static_cast<RenderData*>(renderData_->First()) : nullptr;
}
ViewPanel* BaseDocument::FirstViewPanel() const {
  return viewPanels_ != nullptr ? static_cast<ViewPanel*>(viewPanels_->First()) : nullptr;
}
BaseSceneHook* BaseDocument::FirstSceneHook() const {
  return sceneHooks_ != nullptr ? static_cast<BaseSceneHook*>(sceneHooks_->First()) : nullptr;
}

// Linear search that returns the first hook of the type; ReadChunk relies on it to swap a default
// hook for the read one of the same type.
BaseSceneHook* BaseDocument::FindSceneHook(Int32 type) const {
  for (BaseSceneHook* h = FirstSceneHook(); h != nullptr; h = static_cast<BaseSceneHook*>(h->Next())) {
    if (h->TypeId() == type) return h;
  }
  return nullptr;
}

RenderData* BaseDocument::GetActiveRenderData() {
  // With no render data at all it reports an assertion and returns null.
  RenderData* first = FirstRenderData();
  if (first == nullptr) {
    ReportAssertion(0, "c4d_basedocument");
    return nullptr;
  }
  // The first flagged node wins; when none is flagged the first one gets flagged here, so this
  // getter can change state.
  for (RenderData* r = first; r != nullptr; r = r->NextData()) {
    if (r->TestFlags(kRenderDataActive)) return r;
  }
  first->SetFlags(kRenderDataActive);
  return first;
}

void BaseDocument::SetActiveRenderData(RenderData* renderData) {
  // The flag is cleared on every node first, so at most the given node is active; passing null
  // leaves none active, and the next GetActiveRenderData flags the first.
  for (RenderData* r = FirstRenderData(); r != nullptr; r = r->NextData()) r->ClearFlags(kRenderDataActive);
  if (renderData != nullptr) renderData->SetFlags(kRenderDataActive);
}

BaseDraw* BaseDocument::GetView(Int32 index) {
  ViewPanel* panel = FirstViewPanel();
  // Four views per panel: index 6 skips one panel (6 / 4 = 1) and takes view 2 (6 % 4) of the
  // second. A missing panel or view, or a negative index, gives null and an assertion report.
  for (Int32 i = 0; i < index / 4 && panel != nullptr; ++i) panel = panel->NextPanel();
  BaseDraw* view = (panel != nullptr && index >= 0) ? panel->GetBaseDraw(index % 4) : nullptr;
  if (view == nullptr) ReportAssertion(0, "c4d_basedocument");
  return view;
}

// Key 10001 defaults to 0 in the constructor, so the render view starts as view 0 of the first
// panel.
BaseDraw* BaseDocument::GetRenderView() { return GetView(DataContainer().GetInt32(10001)); }

Int32 BaseDocument::ViewCount() const {
  Int32 panels = 0;
  // Counting stops at the first panel without a first view, so later panels are not counted; the
  // result is four per counted panel.
  for (ViewPanel* p = FirstViewPanel(); p != nullptr && p->Views().First() != nullptr; p = p->NextPanel()) ++panels;
  return 4 * panels;
}

BaseDraw* BaseDocument::GetActiveView() {
  const Int32 count = ViewCount();
  for (Int32 i = 0; i < count; ++i) {
    BaseDraw* view = GetView(i);
    // View flag 2 marks the active view; with none flagged view 0 is returned, which is null with
    // an assertion when there is no panel.
    if (view != nullptr && view->TestFlags(2)) return view;
  }
  return GetView(0);
}

BaseList2D* BaseDocument::GetViewCamera() const {
  ViewPanel* panel = FirstViewPanel();
  // Only the first view of the first panel is consulted, and its camera link is resolved to its
  // target.
  GeListNode* view = panel != nullptr ? panel->Views().First() : nullptr;
  return view != nullptr ? static_cast<BaseDraw*>(view)->CameraLink().GetTarget() : nullptr;
}

Bool BaseDocument::SetViewCamera(BaseList2D* object) {
  // Accepts only a node whose list chunk id is 5154 and whose type is kObjectCamera.
  if (object == nullptr || object->ListChunkId() != 5154 || object->TypeId() != kObjectCamera) return false;
  if (FirstViewPanel() == nullptr) {
    // A document without panels gets one appended; if that fails, the new panel is deleted and the
    // document is unchanged.
    ViewPanel* panel = NewObject<ViewPanel>();
    if (panel == nullptr || viewPanels_ == nullptr) {
      DeleteObject(panel);
      return false;
    }
    viewPanels_->Append(panel);
    panel->SetDocument(this);
  }
  // The camera is set on view 0 of the first panel, the same view GetViewCamera reads.
  BaseDraw* view = FirstViewPanel()->GetBaseDraw(0);
  if (view == nullptr) return false;
  view->SetSceneCamera(object);
  return true;
}

void BaseDocument::GetUnitRange(Float64* step, Float64* limit, const ValueVariant* preset) const {
  const ValueContainer& c = DataContainer();
  // A preset passed in, as SetParameterValue does for 2114, wins over the unit stored in key 2114.
  const Int32 unit = preset != nullptr ? preset->AsInt32() : c.GetInt32(2114);
  Float64 s = 0.0;
  Float64 l = 0.0;
  switch (unit) {
    // Each preset unit has a fixed step and limit; any other unit uses the stored custom pair in
    // keys 2115 and 2116.
    case 0: s = 0.1, l = 10000.0; break;
    case 1: s = 1.0, l = 100000.0; break;
    case 2: s = 10.0, l = 1000000.0; break;
    case 3: s = 0.01, l = 1000.0; break;
    case 4: s = 100.0, l = 10000000.0; break;
    default: s = c.GetFloat(2115), l = c.GetFloat(2116); break;
  }
  // Custom 0.00001 and 0.00005 give step 0.0001 after this clamp; the limit 0.00005 is then not
  // above the step, so it becomes 1.0001.
  if (s < 0.0001) s = 0.0001;
  if (!(s < l)) l = s + 1.0;
  if (step != nullptr) *step = s;
  if (limit != nullptr) *limit = l;
}

// The row of modeFlags_ for the active mode, chosen through ModeGroup.
const Bool* BaseDocument::ModeFlags() const { return modeFlags_[ModeGroup(activeMode_)]; }

TakeData* BaseDocument::TakeAccess() {
  // The same member object comes back each time, rebound to this document on every call.
  takeAccess_.Bind(this);
  return &takeAccess_;
}

// --- parameters ---------------------------------------------------------------------------------------------

Bool BaseDocument::GetParameterValue(const ParameterId& id, ValueVariant* value) {
  // A null output fails; otherwise only the first level of the id picks the field, except for
  // 2112, which also reads the second level.
  if (value == nullptr) return false;
  const Int32 first = id.LevelAt(0).id;
  DocumentPref& p = preferences_;
  switch (first) {
    case 1000: *value = ValueVariant(documentTime_); return true;
    case 1001: value->StoreInt32(p.GetFramesPerSecond()); return true;
    case 1002: *value = ValueVariant(p.GetMinTime()); return true;
    case 1003: *value = ValueVariant(p.GetMaxTime()); return true;
    case 1004: *value = ValueVariant(p.GetInnerMinTime()); return true;
    case 1005: *value = ValueVariant(p.GetInnerMaxTime()); return true;
    case 1006: value->StoreFloat(p.GetRealSetting()); return true;
    case 1007: value->StoreInt32(p.GetFlagSetting() ? 1 : 0); return true;
    // Ids 1008 to 1011 map to preference switches 0 to 3, and ids 1014 to 1017 to flags 0 to 3 of
    // the active mode's row.
    case 1008: case 1009: case 1010: case 1011: value->StoreInt32(p.GetSwitch(first - 1008) ? 1 : 0); return true;
    case 1012: value->StoreFilePath(folder_); return true;
    case 1013: value->StoreFilePath(fileName_); return true;
    case 1014: case 1015: case 1016: case 1017: value->StoreInt32(ModeFlags()[first - 1014] ? 1 : 0); return true;
    case 1019: value->StoreInt32(modeIndex_); return true;
    case 1020: value->StoreInt32(activeMode_); return true;
    // Parameter 1022 is the inverse of the Bool under key 100004828, so a stored true reads as 0;
    // the setter for 1022 stores the inverse back.
    case 1022: value->StoreInt32(DataContainer().GetBool(100004828) ? 0 : 1); return true;
    case 2002: value->StoreString(StampText(DataContainer(), 2000, 2001)); return true;
    case 2005: value->StoreString(StampText(DataContainer(), 2003, 2004)); return true;
    case 2009: value->StoreString(Text("CINEMA 4D (*.c4d)")); return true;
    // The loaded version is divided by 1000 before formatting, so 21100 becomes 21.1; a version of
    // 0 gives an empty string.
    case 2010: value->StoreString(loadedVersion_ == 0 ? Utf16String() : FloatToText(loadedVersion_ / 1000.0, -1, 3)); return true;
    case 2011: value->StoreInt32(loadedVersion_); return true;
    case 2021: value->StoreString(StampDate(DataContainer(), 2020)); return true;
    case 2023: value->StoreString(StampDate(DataContainer(), 2022)); return true;
    // Presets 0 and 1 report a fixed vector whatever key 2112 stores, and other presets fall
    // through to the stored value. The second level picks the whole vector (0) or a component
    // (1000 to 1002); any other sub-id leaves value untouched yet returns true.
    case 2112: {
      const Int32 preset = DataContainer().GetInt32(2113);
      if (preset != 0 && preset != 1) return BaseList2D::GetParameterValue(id, value);
      const Vector3 v = preset == 1 ? Vector3(0.35, 0.38, 0.41) : Vector3(0.8, 0.8, 0.8);
      switch (id.LevelAt(1).id) {
        case 0: value->StoreVector(v); break;
        case 1000: value->StoreFloat(v.x); break;
        case 1001: value->StoreFloat(v.y); break;
        case 1002: value->StoreFloat(v.z); break;
        default: break;
      }
      return true;
    }
    default: return BaseList2D::GetParameterValue(id, value);
  }
}

Bool BaseDocument::SetParameterValue(const ParameterId& id, const ValueVariant& value) {
  // Setter counterpart of GetParameterValue; the preference setters also receive the document, but
  // the switches do not.
  const Int32 first = id.LevelAt(0).id;
  DocumentPref& p = preferences_;
  switch (first) {
    case 1000: documentTime_ = value.AsTime(); return true;
    case 1001: p.SetFramesPerSecond(value.AsInt32(), this); return true;
    case 1002: p.SetMinTime(value.AsTime(), this); return true;
    case 1003: p.SetMaxTime(value.AsTime(), this); return true;
    case 1004: p.SetInnerMinTime(value.AsTime(), this); return true;
    case 1005: p.SetInnerMaxTime(value.AsTime(), this); return true;
    case 1006: p.SetRealSetting(value.AsFloat(), this); return true;
    case 1007: p.SetFlagSetting(value.AsBool(), this); return true;
    case 1008: case 1009: case 1010: case 1011: p.SetSwitch(first - 1008, value.AsBool()); return true;
    case 1012: folder_ = value.AsFilePath(); return true;
    case 1013: fileName_ = value.AsFilePath(); return true;
    // Writes into the row of the mode active now, so changing 1020 first moves where later writes
    // to 1014 to 1017 land.
    case 1014: case 1015: case 1016: case 1017: modeFlags_[ModeGroup(activeMode_)][first - 1014] = value.AsBool(); return true;
    case 1019: modeIndex_ = value.AsInt32(); return true;
    case 1020: activeMode_ = value.AsInt32(); return true;
    case 1022: DataContainer().SetBool(100004828, value.AsInt32() == 0); return true;
    // Only the derived range is stored: step and limit are recomputed from the incoming unit (an
    // empty value uses the stored one) and written to 2115 and 2116, so for the custom unit the
    // stored pair is replaced by its clamped form.
    case 2114: {
      Float64 step = 0.0;
      Float64 limit = 0.0;
      GetUnitRange(&step, &limit, value.IsEmpty() ? nullptr : &value);
      DataContainer().SetFloat(2115, step);
      DataContainer().SetFloat(2116, limit);
      return true;
    }
    default: return BaseList2D::SetParameterValue(id, value);
  }
}

// --- writing ------------------------------------------------------------------------------------------------

Bool BaseDocument::WriteSettingsChunk(HyperFile* f) {
  // The field order must match ReadSettingsChunk level by level; fields with no state behind them
  // are written as zeros, false, empty paths and empty containers so the layout can still be read.
  if (!f->WriteChunkStart(kDocumentType, kSettingsLevel) || !f->WriteTime(documentTime_) || !f->WriteInt32(modeIndex_) ||
      !f->WriteInt32(12574)) {
    return false;
  }
  for (const auto& group : modeFlags_) {
    for (Bool flag : group) {
      if (!f->WriteBool(flag)) return false;
    }
  }
  for (Int32 i = 0; i < 16; ++i) {
    if (!f->WriteBool(false)) return false;
  }
  const FilePath none;
  const ValueContainer empty;
  if (!f->WriteFilePath(none) || !f->WriteBool(false) || !f->WriteInt32(0) || !f->WriteFilePath(none) || !f->WriteInt32(0)) {
    return false;
  }
  // Five empty containers stand where the reader loads settings_[0] to [3] and one container it
  // drops.
  for (Int32 i = 0; i < 5; ++i) {
    if (!f->WriteContainer(empty)) return false;
  }
  // settings_[4], then the empty container that the reader drops at level 1.
  if (!f->WriteContainer(settings_[4]) || !f->WriteContainer(empty)) return false;
  for (Int32 i = 0; i < 3; ++i) {
    if (!f->WriteVector(Vector3())) return false;
  }
  BaseList2D discarded;  // an empty node record (with a new GUID) that readers skip
  if (!discarded.WriteAsChunk(f, 0)) return false;
  // The fields of levels 4 to 9. On reading, activeMode_ at level 8 overwrites the value mapped
  // from the earlier 12574 slot.
  if (!f->WriteBool(false) || !f->WriteInt32(0) || !f->WriteInt32(0) || !f->WriteFloat(0.5) || !f->WriteFloat(0.5) ||
      !f->WriteBool(false) || !f->WriteBool(false) || !f->WriteInt32(0) || !f->WriteBool(false) ||
      !f->WriteContainer(settings_[5]) || !f->WriteInt32(activeMode_) || !f->WriteInt32(keyInts_[0])) {
    return false;
  }
  // Twelve flags are written in one run; the reader takes eleven at level 9 and the twelfth at
  // level 12, which comes to the same stream position.
  for (Int32 i = 0; i < 12; ++i) {
    if (!f->WriteBool(keyBools_[i])) return false;
  }
  if (!f->WriteContainer(empty) || !f->WriteInt32(keyInts_[1])) return false;
  for (Int32 i = 12; i < 15; ++i) {
    if (!f->WriteBool(keyBools_[i])) return false;
  }
  return f->WriteInt32(keyInts_[2]) && f->WriteChunkEnd();
}

Bool BaseDocument::WriteChunks(HyperFile* f) {
  // The save is stamped first, so the data container that gets written already holds the new save
  // stamp.
  if (f == nullptr) return false;
  StampSave();
  // Opens the outer document chunk and a level-2 header chunk holding the save version, a false
  // flag, whether a preview follows, and the preview itself.
  if (!f->WriteChunkStart(kDocumentType, 0) || !f->WriteChunkStart(kChunkHeader, 2)) return false;
  f->SetDocument(this);
  // The save version follows the file's version index: indexes 1 to 7 pick from the table (3 gives
  // 16025), and any other index writes kDocumentSaveVersion.
  static const Int32 kSaveVersions[8] = {21100, 14034, 15050, 16025, 17050, 18015, 19039, 20021};
  const Int32 index = f->SaveVersionIndex();
  // A preview counts as present when its width is above zero; ReadChunk reads the same flag at
  // header level 2.
  const bool withPreview = preview_.PixelWidth() > 0;
  if (!f->WriteInt32(index >= 1 && index <= 7 ? kSaveVersions[index] : kDocumentSaveVersion) || !f->WriteBool(false) ||
      !f->WriteBool(withPreview)) {
    return false;
  }
  if (withPreview && !f->WriteImage(&preview_, kImageFormatJpeg, nullptr, 0)) return false;
  if (!f->WriteChunkEnd() || !BaseList2D::WriteChunks(f)) return false;
  const struct {
    RootList2D* list;
    Int32 chunk;
  } lists[6] = {{materials_, kChunkMaterials},   {objects_, kChunkObjects},       {layers_, kChunkLayers},
                {renderData_, kChunkRenderData}, {viewPanels_, kChunkViewPanels}, {sceneHooks_, kChunkSceneHooks}};
  for (const auto& l : lists) {
    // Missing or empty lists are left out entirely, so a reader keeps its own constructor defaults
    // for them.
    if (l.list == nullptr || l.list->First() == nullptr) continue;
    if (!l.list->WriteAsChunk(f, l.chunk)) return false;
  }
  // Preferences come next, then the settings chunk and the end of the outer chunk; the file's
  // error state is checked last.
  return preferences_.WriteChunks(f) && WriteSettingsChunk(f) && f->WriteChunkEnd() && f->GetError() == 0;
}

// --- reading ------------------------------------------------------------------------------------------------

Bool BaseDocument::ReadSettingsChunk(HyperFile* f, Int32 level) {
  // Scratch values take fields that are read only to move through the stream.
  Int32 i32 = 0;
  Bool b = false;
  Float64 d = 0.0;
  FilePath path;
  ValueContainer dropped;
  Vector3 v;
  if (!f->ReadTime(&documentTime_) || !f->ReadInt32(&modeIndex_)) return false;
  // Mode index 2 becomes 11 and sets key 50016; the other rejected values (below 0, above 18, 8,
  // 10, 15 to 17) become 11 without it.
  if (modeIndex_ == 2) {
    modeIndex_ = 11;
    DataContainer().SetBool(50016, true);
  } else if (modeIndex_ < 0 || modeIndex_ > 18 || modeIndex_ == 8 || modeIndex_ == 10 || (modeIndex_ >= 15 && modeIndex_ <= 17)) {
    modeIndex_ = 11;
  }
  if (!f->ReadInt32(&i32)) return false;
  // The stored id is mapped to the in-memory id; files of level 8 or more overwrite it below.
  activeMode_ = MappedMode(i32);
  for (auto& group : modeFlags_) {
    for (Bool& flag : group) {
      if (!f->ReadBool(&flag)) return false;
    }
  }
  for (Int32 k = 0; k < 16; ++k) {
    if (!f->ReadBool(&b)) return false;
  }
  if (!f->ReadFilePath(&path) || !f->ReadBool(&b) || !f->ReadInt32(&i32) || !f->ReadFilePath(&path) || !f->ReadInt32(&i32)) {
    return false;
  }
  // settings_[0] to [3] are read, then one container is dropped, then settings_[4] is read.
  for (Int32 k = 0; k < 4; ++k) {
    if (!f->ReadContainer(&settings_[k], true)) return false;
  }
  if (!f->ReadContainer(&dropped, true) || !f->ReadContainer(&settings_[4], true)) return false;
  // Below level 16, keys 2077 to 2079 of settings_[4] held floats, and each float becomes the
  // Int32 1 when non-zero, else 0; a missing key or one of another type is left as it is.
  if (level < 16) {
    for (Int32 key : {2077, 2078, 2079}) {
      const ValueVariant* old = settings_[4].FindValue(key);
      if (old != nullptr && old->TypeTag() == kTagFloat) settings_[4].SetValue(key, ValueVariant(static_cast<Int32>(old->AsFloat() != 0.0)));
    }
  }
  // Each following field is read only from the level shown, in the order WriteSettingsChunk writes
  // it.
  if (level >= 1 && !f->ReadContainer(&dropped, true)) return false;
  if (level >= 2) {
    for (Int32 k = 0; k < 3; ++k) {
      if (!f->ReadVector(&v)) return false;
    }
  }
  if (level >= 3) {
    BaseList2D discarded;
    // An embedded node record is read into a throwaway node and then discarded.
    if (!discarded.ReadChunkBlock(f, true)) return false;
  }
  if (level >= 4 && (!f->ReadBool(&b) || !f->ReadInt32(&i32) || !f->ReadInt32(&i32) || !f->ReadFloat(&d) ||
                     !f->ReadFloat(&d) || !f->ReadBool(&b) || !f->ReadBool(&b))) {
    return false;
  }
  if (level >= 5 && !f->ReadInt32(&i32)) return false;
  if (level >= 6 && !f->ReadBool(&b)) return false;
  if (level >= 7 && !f->ReadContainer(&settings_[5], true)) return false;
  if (level >= 8 && !f->ReadInt32(&activeMode_)) return false;
  if (level >= 9) {
    if (!f->ReadInt32(&keyInts_[0])) return false;
    for (Int32 k = 0; k < 11; ++k) {
      if (!f->ReadBool(&keyBools_[k])) return false;
    }
  }
  // Level 10 ends with one extra integer after the first eleven key flags; level 11 reads nothing
  // more, so keyBools_[11] and later keep their values.
  if (level == 10) return f->ReadInt32(&i32);
  if (level >= 12 && !f->ReadBool(&keyBools_[11])) return false;
  if (level >= 13 && !f->ReadContainer(&dropped, true)) return false;
  if (level >= 14) {
    if (!f->ReadInt32(&keyInts_[1])) return false;
    for (Int32 k = 12; k < 15; ++k) {
      if (!f->ReadBool(&keyBools_[k])) return false;
    }
  }
  if (level >= 15 && !f->ReadInt32(&keyInts_[2])) return false;
  return true;
}

Bool BaseDocument::ReadChunk(HyperFile* f, Int32 id, Int32 level) {
  // The base node gets first pick of each chunk; only ids it does not take are handled here, and
  // false marks the chunk as unknown.
  if (BaseList2D::ReadChunk(f, id, level)) return true;
  switch (id) {
    case kChunkDocumentPref: return preferences_.ReadPrefChunk(f, id, level);
    case kChunkHeader: {
      // Every exit of this case returns true, so the chunk counts as handled even when a field
      // could not be read.
      if (!f->ReadInt32(&loadedVersion_)) return true;
      // The loaded version is handed to the file before the further reads, and the document
      // becomes the file's document.
      f->SetFileVersion(loadedVersion_);
      f->SetDocument(this);
      if (level >= 1 && !f->ReadBool(&headerFlag_)) return true;
      if (level >= 2) {
        Bool withPreview = false;
        if (!f->ReadBool(&withPreview)) return true;
        if (withPreview) {
          UInt8* bytes = nullptr;
          Int64 size = 0;
          if (!f->ReadImageBytes(&bytes, &size)) return true;
          // With the flag set but no bytes, the preview is left as it was; a failed set or decode
          // marks the file bad, and the read bytes are freed either way.
          const Int32 set = bytes != nullptr ? preview_.SetEncodedData(bytes, size) : kImageOk;
          FreeMemory(bytes);
          if (set != kImageOk || (preview_.EncodedData() != nullptr && DecodeEncodedJpeg(&preview_, f->DecodedImageBytes()) != kImageOk)) {
            f->SetError(kHfErrorBadData);  // a preview that does not decode fails the read
          }
        }
      }
      return true;
    }
    case kDocumentType:
      // A settings chunk that fails to read marks the file bad unless an error is already
      // recorded.
      if (!ReadSettingsChunk(f, level) && f->GetError() == 0) f->SetError(kHfErrorBadData);
      return true;
    case kChunkRenderData:
    case kChunkViewPanels:
    case kChunkLayers: {
      // Render data, view panels and layers are always read into their existing lists; objects and
      // materials only when the load flags ask for them.
      RootList2D* list = id == kChunkRenderData ? static_cast<RootList2D*>(renderData_)
                                                : (id == kChunkViewPanels ? static_cast<RootList2D*>(viewPanels_) : layers_);
      if (list != nullptr) list->ReadChunkLoop(f, true);
      return true;
    }
    case kChunkObjects:
      if ((loadFlags_ & kLoadObjects) != 0 && objects_ != nullptr) objects_->ReadChunkLoop(f, true);
      return true;
    case kChunkMaterials:
      if ((loadFlags_ & kLoadMaterials) != 0 && materials_ != nullptr) materials_->ReadChunkLoop(f, true);
      return true;
    case kChunkSceneHooks: {
      if (sceneHooks_ == nullptr) return true;
      // Hooks are read into a temporary list and moved over one by one: a read hook takes the
      // place of the document's hook of the same type (inserted after it, then the old one is
      // deleted), and a hook of a new type is appended.
      RootSceneHook read;
      if (!read.ReadChunkLoop(f, true)) return true;
      while (GeListNode* node = read.First()) {
        read.Remove(node);
        BaseSceneHook* old = FindSceneHook(node->TypeId());
        if (old != nullptr) {
          sceneHooks_->InsertAfter(node, old);
          GeListNode* gone = old;
          DeleteObject(gone);
        } else {
          sceneHooks_->Append(node);
        }
        node->SetDocument(this);
      }
      return true;
    }
    default: return false;
  }
}

// --- copying ------------------------------------------------------------------------------------------------

namespace {
// Every node of the list and of the lists below it gets the document.
void GiveDocument(RootList2D* list, BaseDocument* document) {
  // Recursive: each node's child list is walked too, so a whole take tree gets the document.
  for (GeListNode* n = list != nullptr ? list->First() : nullptr; n != nullptr; n = n->Next()) {
    n->SetDocument(document);
    GiveDocument(n->ChildList(), document);
  }
}
}  // namespace

Bool BaseDocument::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseDocument*>(destination);
  if (d == nullptr) return false;
  // Without a caller's translation a temporary one is made, then resolved only after all lists are
  // copied.
  AliasTranslation temporary;
  AliasTranslation* t = translation;
  if (t == nullptr) {
    if (!AliasTranslation::Create(&temporary)) return false;
    t = &temporary;
  }
  // The base copy runs with kCopyDocument added, and the plain fields are then copied member by
  // member.
  if (!BaseList2D::CopyInto(destination, flags | kCopyDocument, t)) return false;
  d->folder_ = folder_;
  d->fileName_ = fileName_;
  preferences_.CopyFieldsTo(&d->preferences_);
  d->documentTime_ = documentTime_;
  d->modeIndex_ = modeIndex_;
  d->activeMode_ = activeMode_;
  if (!preview_.CopyInto(&d->preview_)) return false;
  // All six settings containers are copied through the translation.
  for (Int32 i = 0; i < 6; ++i) settings_[i].CopyTo(&d->settings_[i], t);
  // Lists always copy their children: kCopyNoChildren is cleared even when the caller set it.
  const Int32 listFlags = (flags | kCopyDocument) & ~kCopyNoChildren;
  // Lists are copied in this order (render data, view panels, scene hooks, materials, objects,
  // layers); both arrays must list them in the same order.
  RootList2D* from[6] = {renderData_, viewPanels_, sceneHooks_, materials_, objects_, layers_};
  RootList2D* to[6] = {d->renderData_, d->viewPanels_, d->sceneHooks_, d->materials_, d->objects_, d->layers_};
  for (Int32 i = 0; i < 6; ++i) {
    if (from[i] == nullptr || to[i] == nullptr) continue;
    if (!from[i]->CopyIntoWithLinks(to[i], listFlags, t)) {
      // A failed list copy empties the destination's materials, objects and layers and returns
      // false.
      d->FreeMainLists();
      return false;
    }
  }
  // The copied nodes belong to the copy, and so do the copied takes: the take operations reach the
  // document through them.
  for (RootList2D* list : to) {
    // Only the top-level nodes are reassigned here; the takes are handled next through
    // GiveDocument.
    for (GeListNode* n = list != nullptr ? list->First() : nullptr; n != nullptr; n = n->Next()) n->SetDocument(d);
  }
  if (TakeSystemHook* takes = FindTakeSystemHook(d)) GiveDocument(takes->TakeList(), d);
  if (t == &temporary) temporary.Resolve(true);
  return true;
}

GeListNode* BaseDocument::Duplicate(Int32 flags, AliasTranslation* translation) {
  // The copy is made with NewObject and not through Allocate, so it is not stamped.
  BaseDocument* copy = NewObject<BaseDocument>();
  if (copy != nullptr && !CopyIntoWithLinks(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

// --- the settings hook's nodes ------------------------------------------------------------------------------

GeListNode* FirstSceneHookNode(BaseDocument* document) {
  // List 1 of the settings hook's data; a missing hook, data or list along the way gives null.
  BaseSceneHook* hook = document != nullptr ? document->FindSceneHook(kSettingsHookId) : nullptr;
  auto* data = hook != nullptr ? static_cast<BaseSceneHookData*>(hook->AttachedData()) : nullptr;
  RootPluginNode* list = data != nullptr ? data->List(1) : nullptr;
  return list != nullptr ? list->First() : nullptr;
}

PluginNode* AddSceneHookNode(BaseDocument* document, GeListNode* after, const TimeValue& time, const Utf16String& name) {
  BaseSceneHook* hook = document != nullptr ? document->FindSceneHook(kSettingsHookId) : nullptr;
  auto* data = hook != nullptr ? static_cast<BaseSceneHookData*>(hook->AttachedData()) : nullptr;
  RootPluginNode* list = data != nullptr ? data->List(1) : nullptr;
  if (list == nullptr) return nullptr;
  // A node of type 465001514 with new data attached; if either step fails, the node is freed and
  // null is returned.
  PluginNode* node = PluginNode::Allocate(465001514);
  if (node == nullptr || !node->AttachNewData()) {
    GeListNode* n = node;
    FreeNode(n);
    return nullptr;
  }
  // Key 1000 gets the given time and key 1008 a default TimeValue.
  node->DataContainer().SetTime(1000, time);
  node->DataContainer().SetTime(1008, TimeValue());
  node->SetNodeName(name);
  // The node goes after `after` only when that is a node of the same type in this list; otherwise
  // it is appended.
  if (after != nullptr && after->TypeId() == 465001514 && after->ListHead() == list) {
    list->InsertAfter(node, after);
  } else {
    list->Append(node);
  }
  node->SetDocument(document);
  return node;
}

// --- the file entries ---------------------------------------------------------------------------------------

namespace {
// Callback for WriteHyperFileAtomically, whose context pointer is the document being written.
Bool WriteBody(HyperFile* file, void* context) { return static_cast<BaseDocument*>(context)->WriteChunks(file); }
}  // namespace

Bool WriteDocumentFile(BaseDocument* document, const FilePath& path) {
  if (document == nullptr) return false;
  return WriteHyperFileAtomically(document, kHyperFileIdentDocument, path, &WriteBody, document);
}

BaseDocument* LoadDocumentFile(const FilePath& path, Int32 loadFlags, Int32* error) {
  Int32 local = 0;
  // code refers to the caller's error slot or to a local one, so the rest can write it
  // unconditionally; 0 means success.
  Int32& code = error != nullptr ? *error : local;
  code = 0;
  // A document that could not make one of its lists, or a node or value of the file that could not
  // be allocated, would come back short of what the file holds: any allocation that fails during
  // the load fails it, with the out-of-memory code whatever step noticed it.
  const Int64 failedBefore = FailedAllocationCount();
  BaseDocument* document = BaseDocument::Allocate();
  if (document == nullptr) {
    code = kHfErrorOutOfMemory;
    return nullptr;
  }
  HyperFile* file = HyperFile::Allocate(document);
  if (file == nullptr) {
    BaseDocument::Destroy(document);
    code = kHfErrorOutOfMemory;
    return nullptr;
  }
  // The folder and file name are split from the path and stored before reading.
  document->SetFileLocation(FilePath::DirectoryPart(path), FilePath::LastComponent(path));
  document->SetLoadFlags(loadFlags);
  file->SetLoadFlags(loadFlags);
  bool ok = file->Open(kHyperFileIdentDocument, path, kFileModeRead);
  // With kLoadRefuseOld, a file of version 12599 or below is refused as bad data.
  if (ok && (loadFlags & kLoadRefuseOld) != 0 && file->FileVersion() <= 12599) {
    file->SetError(kHfErrorBadData);
    ok = false;
  }
  if (ok) {
    // Success needs the chunk block read, no file error and no failed allocation since
    // failedBefore; otherwise the main lists are freed.
    ok = document->ReadChunkBlock(file, true) && file->GetError() == 0 && FailedAllocationCount() == failedBefore;
    if (!ok) document->FreeMainLists();
  }
  if (!ok) {
    const bool memoryShort = FailedAllocationCount() != failedBefore;
    // Error precedence: out of memory first, then the file's own error, then bad data as the
    // fallback.
    code = memoryShort ? kHfErrorOutOfMemory : (file->GetError() != 0 ? file->GetError() : kHfErrorBadData);
    BaseDocument::Destroy(document);
  }
  // The file is closed and freed on success and on failure alike.
  file->Close();
  HyperFile::Free(file);
  return document;
}

Bool MergeDocumentFile(BaseDocument* target, const FilePath& path, Int32 loadFlags, Int32* error) {
  if (target == nullptr) return false;
  // The file is loaded into a separate document whose nodes are then moved across; on a failed
  // load, error holds the code.
  BaseDocument* read = LoadDocumentFile(path, loadFlags, error);
  if (read == nullptr) return false;
  GeListNode* previous = nullptr;
  // Materials move in order, each placed after the one before, and each gets a new GUID in place
  // of the one read from the file.
  if ((loadFlags & kLoadMaterials) != 0) {
    while (GeListNode* m = read->FirstMaterial()) {
      m->Detach();
      GuidValue fresh;
      GenerateGuid(&fresh);
      static_cast<BaseList2D*>(m)->SetGuidBytes(fresh);
      target->AddMaterial(m, previous);
      previous = m;
    }
  }
  previous = nullptr;
  if ((loadFlags & kLoadObjects) != 0) {
    while (GeListNode* o = read->FirstObject()) {
      o->Detach();
      // Objects follow the previously moved object, which keeps their top-level order in the
      // target.
      target->InsertObject(o, nullptr, previous);
      previous = o;
    }
  }
  previous = nullptr;
  // Render data moves whatever the load flags, also kept in order.
  while (GeListNode* r = read->FirstRenderData()) {
    r->Detach();
    target->InsertRenderData(r, previous);
    previous = r;
  }
  // Layers are appended one by one, which keeps their order; InsertLayer may set the target's bit
  // 32.
  while (GeListNode* l = read->FirstLayer()) {
    l->Detach();
    target->InsertLayer(l, nullptr, nullptr);
  }
  // The emptied document is destroyed along with what was not moved, such as its view panels and
  // scene hooks.
  BaseDocument::Destroy(read);
  return true;
}

}  // namespace scenelib
