/*
 * Keeps a document's takes: a scene hook owns a tree of take nodes whose first entry is the main
 * take, and each take carries data with override folders, override groups, and camera and render
 * data links. Switching the current take first leaves the old one, writing backed-up parameter
 * values back and taking group tags off. It then enters the new one, applying camera, render data,
 * override values and group tags from that take and its ancestors. A TakeData handle finds the
 * hook again through its bound document on every call, and uses it to add, move and delete takes
 * and overrides. Each override is a node linked to its take and its scene node, and is listed both
 * in the take's override list and in the scene node's plugin node list; override groups copy their
 * own tags onto member objects and record each copy in child record nodes so it can be taken off
 * again.
 */
#include "c4d_takesystemhook.h"

#include "c4d_apphooks.h"
#include "c4d_basedocument.h"
#include "c4d_basedraw.h"
#include "c4d_baseobject.h"
#include "c4d_basescenehook.h"
#include "c4d_hyperfile.h"
#include "c4d_linklist.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"
#include "c4d_renderdata.h"

namespace scenelib {

namespace {
// Builds a string from 8-bit text with the code-table encoding; every fixed name in this file goes
// through it.
Utf16String Text(const char* s) { return Utf16String(s, kEncodingCodeTable); }

struct FolderKind {
  const char* name;
  Int32 nodeType;
};
// One entry per folder kind, indexed by kind 0 to 6: the folder's name and the node type stored
// with it. AddOverrideFolder gives kinds outside this range neither.
const FolderKind kFolderKinds[7] = {{"None", 0},     {"Object", 5155},   {"Tag", 5694},  {"Shader", 5707},
                                    {"Material", 5702}, {"Layer", 100004801}, {"Other", -1}};

// An object of the group type with its group data attached.
const BaseObject* AsGroup(const GeListNode* node) {
  // Null unless the node is of the object class and has the override group type; even then, a
  // group node without attached data counts as no group.
  if (node == nullptr || !node->IsOfType(kObjectClass) || node->TypeId() != kOverrideGroupType) return nullptr;
  const auto* object = static_cast<const BaseObject*>(node);
  return object->AttachedData() != nullptr ? object : nullptr;
}

// The take's override list is a link-list custom value under kTakeOverridesKey in its container.
// Null for a null node, a node not of the named-node class, or a missing entry.
LinkListData* OverrideList(const GeListNode* take) {
  if (take == nullptr || !take->IsOfType(kClassNamedNode)) return nullptr;
  return static_cast<LinkListData*>(
      static_cast<const BaseList2D*>(take)->DataContainer().GetCustomData(kTakeOverridesKey, kCustomLinkList));
}
}  // namespace

// --- links arrays ------------------------------------------------------------------------------------

void BaseLinkArray::Free() {
  // Each link is destroyed before the array is cleared, so the array owns its links; the targets
  // themselves are untouched.
  for (Int32 i = 0; i < links_.Count(); ++i) {
    BaseLink* l = links_.At(i);
    BaseLink::Destroy(l);
  }
  links_.Clear();
}

BaseList2D* BaseLinkArray::At(Int32 index) const {
  const BaseLink* l = links_.At(index);
  // A missing link gives null rather than a target.
  return l != nullptr ? l->GetTarget() : nullptr;
}

Int32 BaseLinkArray::IndexOf(const BaseList2D* node) const {
  // A null node is never found and gives -1; otherwise the result is the first matching index.
  for (Int32 i = 0; i < links_.Count() && node != nullptr; ++i) {
    if (links_.At(i)->GetTarget() == node) return i;
  }
  return -1;
}

Bool BaseLinkArray::Append(BaseList2D* node) {
  BaseLink* l = BaseLink::Allocate();
  // On any failed step the link is destroyed and the array is unchanged, so a false return leaves
  // nothing behind.
  if (l == nullptr || !l->SetTarget(node) || !links_.Append(l)) {
    BaseLink::Destroy(l);
    return false;
  }
  return true;
}

// --- take nodes -----------------------------------------------------------------------------------------

namespace Take {
BaseTakeData* Data(const GeListNode* take) {
  if (take == nullptr || !take->IsOfType(kPluginNodeType)) return nullptr;
  const auto* node = static_cast<const PluginNode*>(take);
  // Data attached to the node wins; otherwise the result is the data in slot 0, which AllocateTake
  // creates.
  if (node->AttachedData() != nullptr) return static_cast<BaseTakeData*>(node->AttachedData());
  return static_cast<BaseTakeData*>(node->SlotData(0));
}

Bool IsMain(const GeListNode* take) {
  const BaseTakeData* data = Data(take);
  return data != nullptr && data->IsMainTake();
}

PluginNode* Parent(const GeListNode* take) {
  GeListNode* parent = take != nullptr ? take->Parent() : nullptr;
  // Only a parent of the plugin node type counts, so walking up stops at the take list's root.
  return (parent != nullptr && parent->IsOfType(kPluginNodeType)) ? static_cast<PluginNode*>(parent) : nullptr;
}

Bool IsSelfOrAncestorOf(const GeListNode* take, const GeListNode* other) {
  // Walks up from other, so a take counts as its own ancestor. True when other is take or lies
  // below it; false when other is null.
  for (const GeListNode* t = other; t != nullptr; t = Parent(t)) {
    if (t == take) return true;
  }
  return false;
}

Bool GetOverrides(const GeListNode* take, GeListNodeArray* overrides) {
  const BaseTakeData* data = Data(take);
  return data != nullptr && data->GetOverrides(overrides);
}

Bool GetOverrideGroups(const GeListNode* take, GeListNodeArray* groups) {
  const BaseTakeData* data = Data(take);
  return data != nullptr && data->GetOverrideGroups(groups);
}
}  // namespace Take

PluginNode* AllocateTake() {
  PluginNode* take = PluginNode::Allocate(kTakeType);
  if (take == nullptr) return nullptr;
  const Int32 types[1] = {kTakeType};
  // Slot 0 gets take data of kTakeType; when the slots cannot be set up, the node is deleted and
  // null returned.
  if (!take->InitDataSlots(types, 1)) {
    DeleteObject(take);
    return nullptr;
  }
  return take;
}

TakeSystemHook* FindTakeSystemHook(BaseDocument* document) {
  if (document == nullptr) return nullptr;
  // The hook is found by kTakeHookId among the document's scene hooks, and its attached node data
  // is taken as a TakeSystemHook.
  BaseSceneHook* hook = document->FindSceneHook(kTakeHookId);
  return hook != nullptr ? static_cast<TakeSystemHook*>(hook->AttachedData()) : nullptr;
}

// --- the hook ---------------------------------------------------------------------------------------------

TakeSystemHook::~TakeSystemHook() { FreeResources(); }

void TakeSystemHook::FreeResources() {
  cameraChoices_.Free();
  renderDataChoices_.Free();
  cache_ = nullptr;
  // Both choice arrays are freed and the cache pointer dropped before the take list is deleted
  // together with every take in it.
  DeleteObject(takeList_);
}

Bool TakeSystemHook::InitDefaults() {
  // The list is made only once; a hook that already has one keeps it and its takes.
  if (takeList_ == nullptr) takeList_ = NewObject<RootPluginNode>();
  if (takeList_ == nullptr) return false;
  value1_ = 0;
  branchName_ = Text("Take System Branch");
  if (Owner() == nullptr) return false;
  // Owner entry 5000 is the counter AddTake numbers takes with, and it is reset here; entry 5001
  // is set true.
  Owner()->DataContainer().SetInt32(5000, 0);
  Owner()->DataContainer().SetBool(5001, true);
  // A list that already holds takes, as after reading, gets no new main take.
  if (takeList_->First() != nullptr) return true;
  PluginNode* main = AllocateTake();
  if (main == nullptr) return false;
  // The main take is placed first in the list, which MainTake relies on. It becomes current
  // without being entered.
  takeList_->Prepend(main);
  main->SetNodeName(Text("Main"));
  currentTake_.SetTarget(main);
  BaseTakeData* data = static_cast<BaseTakeData*>(main->SlotData(0));
  // Slot 0 data is what AllocateTake made; if it is absent, an assertion is reported and
  // initialisation fails.
  if (data == nullptr) {
    ReportAssertion(56, "c4d_takesystemhook");
    return false;
  }
  data->SetMainTake(true);
  return true;
}

Bool TakeSystemHook::WriteChunks(HyperFile* file) {
  if (file == nullptr || takeList_ == nullptr) return false;
  // This is the order ReadData reads: list block, current take link, value1_, value2_ as a bool,
  // value3_, value4_ as a 0 or 1 Int32, then takeFlags_.
  return takeList_->WriteAsChunk(file, kChunkListBlock) && currentTake_.Write(file) && file->WriteInt32(value1_) &&
         file->WriteBool(value2_) && file->WriteInt32(value3_) && file->WriteInt32(value4_ ? 1 : 0) &&
         file->WriteInt32(takeFlags_);
}

Bool TakeSystemHook::ReadData(HyperFile* file, Int32 id, Int32 level) {
  (void)id;
  if (level <= 0 || takeList_ == nullptr) return false;
  // The take list is read first; a level below 3 then fails even though the list has already been
  // read.
  if (!takeList_->ReadChunkBlock(file, true) || level < 3) return false;
  Int32 fourth = 0;
  // The comma operator stores value4_ from the Int32 just read before takeFlags_ is read, so
  // value4_ is set whenever the fourth value could be read.
  return currentTake_.Read(file) && file->ReadInt32(&value1_) && file->ReadBool(&value2_) && file->ReadInt32(&value3_) &&
         file->ReadInt32(&fourth) && (value4_ = fourth != 0, file->ReadInt32(&takeFlags_));
}

Bool TakeSystemHook::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<TakeSystemHook*>(destination);
  // The destination is taken to be a TakeSystemHook. Both hooks need a take list, and the takes
  // are copied with links translated before the current-take link and the plain values follow.
  if (d == nullptr || takeList_ == nullptr || d->takeList_ == nullptr ||
      !takeList_->CopyIntoWithLinks(d->takeList_, flags, translation)) {
    return false;
  }
  // The current take link is translated through the same alias table, so it points into the copied
  // takes.
  currentTake_.CopyInto(&d->currentTake_, translation);
  d->value1_ = value1_;
  d->value2_ = value2_;
  d->value3_ = value3_;
  d->value4_ = value4_;
  d->takeFlags_ = takeFlags_;
  return true;
}

PluginNode* TakeSystemHook::MainTake(BaseDocument* document) const {
  if (document == nullptr || takeList_ == nullptr) return nullptr;
  // The main take is whatever sits first in the take list; the document is only checked for null.
  return static_cast<PluginNode*>(takeList_->First());
}

PluginNode* TakeSystemHook::CurrentTake(BaseDocument* document) const {
  if (document == nullptr) return nullptr;
  BaseList2D* take = currentTake_.GetTarget();
  // The stored link may name nothing or a node of another type; both give null.
  return take != nullptr && take->IsOfType(kPluginNodeType) ? static_cast<PluginNode*>(take) : nullptr;
}

void TakeSystemHook::SetCurrentTake(BaseDocument* document, PluginNode* take) {
  if (document == nullptr || take == nullptr) return;
  PluginNode* current = CurrentTake(document);
  // Setting the take that is already current does nothing, so it is neither left nor entered
  // again.
  if (current == take) return;
  if (current != nullptr) {
    BaseTakeData* data = Take::Data(current);
    // The old take must be left successfully before the new one is tried; a failure returns with
    // the link unchanged.
    if (data == nullptr || !data->Leave(document)) return;
  }
  BaseTakeData* data = Take::Data(take);
  if (data == nullptr || !data->Enter(document)) return;
  // The link moves only after Enter has succeeded.
  currentTake_.SetTarget(take);
}

void TakeSystemHook::MakeTakeNameUnique(PluginNode* take) {
  if (take == nullptr || take->ListHead() == nullptr) return;
  RootList2D* siblings = take->ListHead();
  // Compares the name against every sibling in the same list except the take itself.
  auto taken = [&](const Utf16String& name) {
    for (GeListNode* s = siblings->First(); s != nullptr; s = s->Next()) {
      if (s != take && StringsEqual(static_cast<BaseList2D*>(s)->NodeName(), name)) return true;
    }
    return false;
  };
  // A name that no sibling has is kept as it is.
  if (!taken(take->NodeName())) return;
  // The base: the name without a trailing "." followed only by digits (a lone "." goes too).
  Utf16String base(take->NodeName());
  Int32 dot = -1;
  if (base.LastIndexOfUnit('.', &dot)) {
    bool digits = true;
    for (Int32 i = dot + 1; i < base.Length() && digits; ++i) digits = base.UnitAt(i) >= '0' && base.UnitAt(i) <= '9';
    // Example: "Take.12" gives "Take" and "Take." gives "Take". "v1.2a" is kept whole because a
    // non-digit follows its last dot.
    if (digits) base.RemoveRange(dot, base.Length() - dot);
  }
  // The candidates are the base, then base.1, base.2, ...: the first that no sibling has. With m
  // siblings one of the first m + 1 is free, so one walk marks the numbers in use. The count goes
  // on past 999: the take never keeps a name a sibling has.
  const Int32 m = siblings->Count();
  // Allocates m + 2 cleared marks, for the numbers 0 to m + 1; mark 0 stands for the bare base.
  UInt8* used = static_cast<UInt8*>(AllocateMemoryCleared(static_cast<UInt64>(m) + 2));
  Int32 chosen = -1;
  if (used != nullptr) {
    for (GeListNode* s = siblings->First(); s != nullptr; s = s->Next()) {
      if (s == take) continue;
      const Utf16String& name = static_cast<BaseList2D*>(s)->NodeName();
      if (StringsEqual(name, base)) {
        used[0] = 1;
        continue;
      }
      const Int32 n = base.Length();
      // Only the base followed by a dot and one to nine digits, without a leading zero, can match.
      // So "Take.01" is not read as 1, and the nine-digit cap keeps the number well within Int64.
      if (name.Length() <= n + 1 || name.UnitAt(n) != '.' || name.UnitAt(n + 1) == '0' || name.Length() - n - 1 > 9 ||
          !StringsEqual(name.Prefix(n), base)) {
        continue;
      }
      Int64 number = 0;
      bool digits = true;
      for (Int32 i = n + 1; i < name.Length() && digits; ++i) {
        const UInt16 u = name.UnitAt(i);
        digits = u >= '0' && u <= '9';
        number = number * 10 + (u - '0');
      }
      // Numbers above m + 1 cannot be the first free one, so they are not marked, which keeps
      // every index inside the marks.
      if (digits && number <= m + 1) used[number] = 1;
    }
    // Example with base "Take" and siblings "Take", "Take.1" and "Take.3": marks 0, 1 and 3 are
    // set, so 2 is chosen and the name becomes "Take.2".
    for (Int32 i = 0; i <= m + 1 && chosen < 0; ++i) {
      if (used[i] == 0) chosen = i;
    }
    FreeMemory(used);
  }
  Utf16String candidate(base);
  // Chosen 0 means the bare base is free, and it is used unchanged.
  if (chosen > 0) {
    candidate.Append(Text("."));
    candidate.Append(Int32ToText(chosen));
  } else if (chosen < 0) {  // no memory for the marks: the candidates one by one
    // The first test is of the bare base, so a free base is kept; each later round rebuilds the
    // candidate from the base with the next number.
    for (Int32 n = 1; taken(candidate) && n > 0; ++n) {
      candidate = base;
      candidate.Append(Text("."));
      candidate.Append(Int32ToText(n));
    }
  }
  take->SetNodeName(candidate);
}

PluginNode* TakeSystemHook::AddTake(BaseDocument* document, const Utf16String& name, PluginNode* parent) {
  if (document == nullptr || takeList_ == nullptr) return nullptr;
  PluginNode* take = AllocateTake();
  if (take == nullptr) return nullptr;
  BaseTakeData* data = NewObject<BaseTakeData>();
  if (data == nullptr) {
    DeleteObject(take);
    return nullptr;
  }
  data->SetOwner(take);
  // The take owns the data through AttachData, and the owner is set first so the data's
  // InitDefaults can write the override list into the take's container.
  take->AttachData(data);
  PluginNode* main = MainTake(document);
  // A given parent must sit directly in the hook's take list, and without a parent a main take is
  // needed. Either failure deletes the take along with its data.
  if (!data->InitDefaults() || (parent != nullptr && parent->ListHead() != takeList_) ||
      (parent == nullptr && main == nullptr)) {
    DeleteObject(take);
    return nullptr;
  }
  PluginNode* under = parent != nullptr ? parent : main;
  // A given parent gets the take as its first child; otherwise the take goes last under the main
  // take.
  if (parent != nullptr) {
    take->PrependUnder(parent);
  } else {
    take->AppendUnder(main);
  }
  if (take->ListHead() == nullptr) {  // no child list to go into
    DeleteObject(take);
    return nullptr;
  }
  // The take that received the new child is flagged as having children.
  under->SetFlags(kTakeFlagHasChildren);
  // An empty name becomes "New Take" before it is made unique among the take's new siblings.
  take->SetNodeName(name.HasText() ? name : Text("New Take"));
  MakeTakeNameUnique(take);
  ValueContainer& counters = Owner()->DataContainer();
  // Each new take gets the next value of owner entry 5000, stored under kTakeCounterKey; for
  // example, a counter at 2 gives the take 3.
  const Int32 counter = counters.GetInt32(5000) + 1;
  counters.SetInt32(5000, counter);
  take->DataContainer().SetInt32(kTakeCounterKey, counter);
  take->SetDocument(document);
  return take;
}

void TakeSystemHook::DeleteTake(BaseDocument* document, PluginNode* take) {
  // The main take, and any take without a parent, is never deleted.
  if (document == nullptr || take == nullptr || Take::IsMain(take) || take->Parent() == nullptr) return;
  // If the current take is this one or lies below it, the main take is made current first, so the
  // take is left while its data still exists.
  if (Take::IsSelfOrAncestorOf(take, CurrentTake(document))) SetCurrentTake(document, MainTake(document));
  // Depth first: every take below it is reset, then the take itself.
  struct Walk {
    static void Reset(GeListNode* t) {
      for (GeListNode* c = t->FirstChild(); c != nullptr; c = c->Next()) Reset(c);
      if (BaseTakeData* data = Take::Data(t)) data->Reset();
    }
  };
  // Reset runs on children before their parent, clearing overrides, groups, camera and render data
  // of the whole subtree before FreeNode removes it.
  Walk::Reset(take);
  GeListNode* node = take;
  FreeNode(node);
}

// --- take data ----------------------------------------------------------------------------------------------

BaseTakeData::BaseTakeData() {
  // Both roots are made here, and InitDefaults fails when either is missing.
  folders_ = NewObject<RootPluginNode>();
  groups_ = NewObject<RootPluginNode>();
}

BaseTakeData::~BaseTakeData() {
  DeleteObject(folders_);
  DeleteObject(groups_);
}

PluginNode* BaseTakeData::Take() const {
  BaseList2D* owner = Owner();
  // The owner counts as the take only when it is a plugin node.
  return owner != nullptr && owner->IsOfType(kPluginNodeType) ? static_cast<PluginNode*>(owner) : nullptr;
}

Bool BaseTakeData::InitDefaults() {
  BaseList2D* take = Owner();
  // A take that is read or copied has its list of overrides in its container before its data is
  // made: that list stays.
  if (take != nullptr && take->DataContainer().GetCustomData(kTakeOverridesKey, kCustomLinkList) == nullptr) {
    take->DataContainer().SetValue(kTakeOverridesKey, ValueVariant::OfType(kCustomLinkList));
  }
  if (folders_ == nullptr || groups_ == nullptr) return false;
  // Both roots get the take as owner, which OverrideGroup::OwningTake uses to find a group's take.
  folders_->SetOwner(take);
  foldersName_ = Text("Override Folders");
  groups_->SetOwner(take);
  groupsName_ = Text("Override Groups");
  // Kind 0 comes first so the other six can be placed inside it. Each later kind is prepended, so
  // the kind-0 folder's children end in reverse order, "Other" first.
  for (Int32 kind = 0; kind < 7; ++kind) {
    if (AddOverrideFolder(kind) == nullptr) return false;
  }
  return true;
}

PluginNode* BaseTakeData::FindFolderOnly(Int32 kind) const {
  if (folders_ == nullptr) return nullptr;
  for (GeListNode* f = folders_->First(); f != nullptr; f = f->Next()) {
    // Walks only the top level of folders_ and compares entry 10000, where each folder keeps its
    // kind; -1 is the value read for a missing entry.
    if (static_cast<BaseList2D*>(f)->DataContainer().GetInt32(10000, -1) == kind) return static_cast<PluginNode*>(f);
  }
  return nullptr;
}

PluginNode* BaseTakeData::FindOrAddFolder(Int32 kind) {
  PluginNode* found = FindFolderOnly(kind);
  return found != nullptr ? found : AddOverrideFolder(kind);
}

PluginNode* BaseTakeData::AddOverrideFolder(Int32 kind) {
  if (folders_ == nullptr) return nullptr;
  const bool known = kind >= 0 && kind < 7;
  PluginNode* folder = PluginNode::Allocate(kOverrideFolderType);
  if (folder == nullptr) return nullptr;
  // Kinds outside 0 to 6 get no name, and they store node type -1.
  if (known) folder->SetNodeName(Text(kFolderKinds[kind].name));
  folder->DataContainer().SetInt32(10000, kind);
  folder->DataContainer().SetInt32(10001, known ? kFolderKinds[kind].nodeType : -1);
  // A kind-0 folder goes at the top level. Every other kind is prepended into a kind-0 folder's
  // child list, which is found or made first.
  if (kind == 0) {
    folders_->Append(folder);
    return folder;
  }
  PluginNode* none = FindOrAddFolder(0);
  // Without a kind-0 folder or its child list, the new folder is deleted and null returned.
  if (none == nullptr || none->ChildList() == nullptr) {
    DeleteObject(folder);
    return nullptr;
  }
  none->ChildList()->Prepend(folder);
  return folder;
}

GeListNode* BaseTakeData::AddOverrideGroup() {
  PluginNode* take = Take();
  // A group is only made for a take that belongs to a document.
  if (groups_ == nullptr || take == nullptr || take->Document() == nullptr) return nullptr;
  // Groups are registered objects of kOverrideGroupType, appended last to groups_.
  GeListNode* group = AllocateRegisteredNode(kFamilyObject, kOverrideGroupType);
  if (group == nullptr) return nullptr;
  static_cast<BaseList2D*>(group)->SetNodeName(Text("New Group"));
  groups_->Append(group);
  return group;
}

Bool BaseTakeData::WriteChunks(HyperFile* file) {
  if (file == nullptr || folders_ == nullptr || groups_ == nullptr) return false;
  // The order matches ReadData: main-take flag, folder chunk, then group chunk.
  return file->WriteBool(isMainTake_) && folders_->WriteAsChunk(file, 0) && groups_->WriteAsChunk(file, kOverrideGroupType);
}

Bool BaseTakeData::ReadData(HyperFile* file, Int32 id, Int32 level) {
  (void)id;
  if (file == nullptr || !file->ReadBool(&isMainTake_)) return false;
  // At level 0 only the main-take flag is read, and the folders and groups stay as made.
  if (level > 0 && folders_ != nullptr && groups_ != nullptr) {
    return folders_->ReadChunkBlock(file, true) && groups_->ReadChunkBlock(file, true);
  }
  return true;
}

Bool BaseTakeData::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseTakeData*>(destination);
  if (d == nullptr || folders_ == nullptr || groups_ == nullptr || d->folders_ == nullptr || d->groups_ == nullptr) {
    return false;
  }
  // The flag is copied even if a later list copy fails.
  d->isMainTake_ = isMainTake_;
  return folders_->CopyIntoWithLinks(d->folders_, flags, translation) &&
         groups_->CopyIntoWithLinks(d->groups_, flags, translation);
}

BaseList2D* BaseTakeData::GetCamera() const {
  PluginNode* take = Take();
  // Reads only the take's own link; GetEffectiveCamera also looks at ancestors.
  return take != nullptr ? take->DataContainer().GetLink(kTakeCameraKey) : nullptr;
}

BaseList2D* BaseTakeData::GetRenderData() const {
  PluginNode* take = Take();
  return take != nullptr ? take->DataContainer().GetLink(kTakeRenderDataKey) : nullptr;
}

namespace {
BaseList2D* Effective(PluginNode* take, Int32 key, PluginNode** from) {
  // The nearest take from take upward with a link under key wins and is reported in from; with
  // none, from is set to null. Example: a child without a camera under a main take with camera C
  // gives C, with from the main take.
  for (PluginNode* t = take; t != nullptr; t = Take::Parent(t)) {
    if (BaseList2D* found = t->DataContainer().GetLink(key)) {
      if (from != nullptr) *from = t;
      return found;
    }
  }
  if (from != nullptr) *from = nullptr;
  return nullptr;
}

// Whether the take is the document's current take or one of its ancestors.
bool TakeIsActive(BaseDocument* document, PluginNode* take) {
  TakeSystemHook* hook = FindTakeSystemHook(document);
  // False without a hook; the take is active when it is the current take or one of its ancestors.
  return hook != nullptr && Take::IsSelfOrAncestorOf(take, hook->CurrentTake(document));
}

void ApplyCamera(BaseDocument* document, BaseList2D* camera) {
  BaseDraw* view = document != nullptr ? document->GetRenderView() : nullptr;
  if (view == nullptr) return;
  // The view's editor camera is set as no scene camera, which is what a null camera gives too.
  view->SetSceneCamera(camera == view->EditorCamera() ? nullptr : camera);
}

void ApplyRenderData(BaseDocument* document, BaseList2D* renderData) {
  if (document == nullptr) return;
  // A null link, or one that is not render data, falls back to the document's first render data;
  // nothing happens when there is none.
  RenderData* target = renderData != nullptr && renderData->IsOfType(kRenderDataType) ? static_cast<RenderData*>(renderData)
                                                                                      : document->FirstRenderData();
  if (target != nullptr) document->SetActiveRenderData(target);
}
}  // namespace

BaseList2D* BaseTakeData::GetEffectiveCamera(PluginNode** from) const { return Effective(Take(), kTakeCameraKey, from); }

BaseList2D* BaseTakeData::GetEffectiveRenderData(PluginNode** from) const {
  return Effective(Take(), kTakeRenderDataKey, from);
}

void BaseTakeData::SetCamera(BaseDocument* document, BaseList2D* camera) {
  PluginNode* take = Take();
  if (take == nullptr) return;
  take->DataContainer().SetLink(kTakeCameraKey, camera);
  // The link is always stored, but the view only follows when the take is active. The effective
  // camera is applied then, which comes from an ancestor when camera is null.
  if (TakeIsActive(document, take)) ApplyCamera(document, GetEffectiveCamera(nullptr));
}

void BaseTakeData::SetRenderData(BaseDocument* document, BaseList2D* renderData) {
  PluginNode* take = Take();
  if (take == nullptr) return;
  take->DataContainer().SetLink(kTakeRenderDataKey, renderData);
  // Same rule as SetCamera: the link is stored, and the active render data changes only for an
  // active take, falling back to ancestors or to the first render data.
  if (TakeIsActive(document, take)) ApplyRenderData(document, GetEffectiveRenderData(nullptr));
}

Bool BaseTakeData::GetParameterValue(const ParameterId& id, ValueVariant* value) {
  const Int32 first = id.LevelAt(0).id;
  // Only parameters 10004 (the camera choice) and 10005 (the render data choice) are handled here;
  // any other gives false.
  if (first != 10004 && first != 10005) return false;
  PluginNode* take = Take();
  TakeSystemHook* hook = take != nullptr ? FindTakeSystemHook(take->Document()) : nullptr;
  if (hook == nullptr || value == nullptr) return false;
  // Camera choice as Int32: 0 for no camera, 1 for the editor camera, 2 + i for the i-th camera
  // choice of the hook. Example: a camera at choice index 3 gives 5. A camera in no choice leaves
  // value unset and still returns true.
  if (first == 10004) {
    BaseList2D* camera = GetCamera();
    BaseDraw* view = take->Document()->GetRenderView();
    if (camera == nullptr) {
      value->StoreInt32(0);
    } else if (view != nullptr && camera == view->EditorCamera()) {
      value->StoreInt32(1);
    } else if (hook->CameraChoices().IndexOf(camera) >= 0) {
      value->StoreInt32(2 + hook->CameraChoices().IndexOf(camera));
    }
    return true;
  }
  BaseList2D* renderData = GetRenderData();
  if (renderData == nullptr) {
    value->StoreInt32(0);
  } else if (hook->RenderDataChoices().IndexOf(renderData) >= 0) {
    // Render data choice: 0 for none, 1 + i for the i-th render data choice.
    value->StoreInt32(1 + hook->RenderDataChoices().IndexOf(renderData));
  }
  return true;
}

Bool BaseTakeData::SetParameterValue(const ParameterId& id, const ValueVariant& value) {
  const Int32 first = id.LevelAt(0).id;
  if (first != 10004 && first != 10005) return false;
  PluginNode* take = Take();
  TakeSystemHook* hook = take != nullptr ? FindTakeSystemHook(take->Document()) : nullptr;
  if (hook == nullptr) return false;
  // Decoding mirrors GetParameterValue; an index outside every range changes nothing and still
  // returns true.
  const Int32 index = value.AsInt32();
  if (first == 10004) {
    BaseDraw* view = take->Document()->GetRenderView();
    if (index == 0) {
      SetCamera(take->Document(), nullptr);
    } else if (index == 1 && view != nullptr) {
      SetCamera(take->Document(), view->EditorCamera());
    } else if (index >= 2 && index - 2 < hook->CameraChoices().Count()) {
      SetCamera(take->Document(), hook->CameraChoices().At(index - 2));
    }
    return true;
  }
  if (index == 0) {
    SetRenderData(take->Document(), nullptr);
  } else if (index >= 1 && index - 1 < hook->RenderDataChoices().Count()) {
    SetRenderData(take->Document(), hook->RenderDataChoices().At(index - 1));
  }
  return true;
}

void BaseTakeData::Reset() {
  PluginNode* take = Take();
  if (take == nullptr) return;
  // The camera link is cleared directly first; SetCamera at the end stores null again and updates
  // the view when the take is active.
  take->DataContainer().SetLink(kTakeCameraKey, nullptr);
  if (LinkListData* list = OverrideList(take)) {
    // Each override node is freed, from the last index down, before the list itself is emptied.
    for (Int32 i = list->GetCount() - 1; i >= 0; --i) {
      GeListNode* override = list->GetObjectAt(nullptr, i);
      if (override != nullptr) FreeNode(override);
    }
    list->Clear();
  }
  // All groups go too, with their record children.
  if (groups_ != nullptr) groups_->FreeChildren();
  // Clearing through the setters re-applies the effective camera and render data from ancestors
  // when the take is active.
  SetRenderData(take->Document(), nullptr);
  SetCamera(take->Document(), nullptr);
}

namespace {
// Calls `step` for every stored parameter of the container, rebuilding its id from the nesting.
template <typename Step>
void ForEachParameter(const ValueContainer& values, ParameterId& prefix, const Step& step) {
  for (Int32 i = 0; i < values.Count(); ++i) {
    const Int32 key = values.KeyAt(i);
    // Each key starts from a copy of prefix, so sibling keys do not collect each other's levels.
    ParameterId id(prefix);
    if (const ValueContainer* sub = values.GetContainer(key)) {
      // A nested container adds a level with 5 as second argument and recurses; a plain value adds
      // a level with the key alone. Only values reach step.
      id.PushLevel(ParameterIdLevel(key, 5));
      ForEachParameter(*sub, id, step);
    } else if (const ValueVariant* value = values.FindValue(key)) {
      id.PushLevel(ParameterIdLevel(key));
      step(id, *value);
    }
  }
}

BaseList2D* OverrideNode(const GeListNode* override) {
  // The scene node an override applies to, taken from its kOverrideNodeKey link.
  return static_cast<const BaseList2D*>(override)->DataContainer().GetLink(kOverrideNodeKey);
}

// The overrides of the take and its ancestors, nearest first, one for each scene node.
template <typename Step>
void ForEachEffectiveOverride(PluginNode* take, const Step& step) {
  // The scene nodes already handled across the whole walk; each check is linear in their number.
  GeListNodeArray seen;
  for (PluginNode* t = take; t != nullptr; t = Take::Parent(t)) {
    GeListNodeArray overrides;
    Take::GetOverrides(t, &overrides);
    for (Int32 i = 0; i < overrides.Count(); ++i) {
      BaseList2D* node = OverrideNode(overrides.At(i));
      if (node == nullptr) continue;
      bool handled = false;
      for (Int32 k = 0; k < seen.Count() && !handled; ++k) handled = seen.At(k) == node;
      // Once a nearer take has an override of a node, an ancestor's override of the same node is
      // skipped whole, even for parameters the nearer one does not hold.
      if (handled) continue;
      seen.Append(node);
      step(static_cast<BaseList2D*>(overrides.At(i)), node);
    }
  }
}

// Gives the members of the groups of the take and its ancestors their group's tags and sets their
// mode bits, or takes both off again; false when a group's tags cannot be given.
bool ApplyGroups(PluginNode* take, bool enter) {
  bool ok = true;
  for (PluginNode* t = take; t != nullptr; t = Take::Parent(t)) {
    GeListNodeArray groups;
    Take::GetOverrideGroups(t, &groups);
    for (Int32 i = 0; i < groups.Count(); ++i) {
      auto* group = static_cast<BaseList2D*>(groups.At(i));
      const auto* members = static_cast<const LinkListData*>(group->DataContainer().GetCustomData(kGroupMembersKey, kCustomLinkList));
      // A missing mode entry counts as 2, and while entering, any mode other than 2 sets its bit.
      const Int32 primary = group->DataContainer().GetInt32(kGroupPrimaryModeKey, 2);
      const Int32 secondary = group->DataContainer().GetInt32(kGroupSecondaryModeKey, 2);
      for (Int32 m = 0; members != nullptr && m < members->GetCount(); ++m) {
        BaseList2D* member = members->GetObjectAt(nullptr, m);
        if (member == nullptr) continue;
        // Bits are set or cleared for every member of every group in the chain, before the tag
        // step and also for groups that give no tags.
        member->ModifyBit(kGroupPrimaryBit, enter && primary != 2 ? kBitSet : kBitClear);
        member->ModifyBit(kGroupSecondaryBit, enter && secondary != 2 ? kBitSet : kBitClear);
      }
      // A group read from a file is a plain node, which gives no tags.
      if (AsGroup(group) == nullptr) continue;
      if (enter) {
        // Once a group's tags fail, ok stays false and later groups' tags are not tried, though
        // their bits still change.
        ok = ok && OverrideGroup::ApplyTags(group);
      } else {
        OverrideGroup::RemoveTags(group);
      }
    }
  }
  return ok;
}
}  // namespace

// Entering gives every overridden node its take's values (the take's own overrides first, then
// those of its ancestors for nodes not yet handled) and the groups' tags and modes to their members.
Bool BaseTakeData::Enter(BaseDocument* document) {
  if (document == nullptr) return false;
  ApplyCamera(document, GetEffectiveCamera(nullptr));
  BaseList2D* renderData = GetEffectiveRenderData(nullptr);
  // With no render data link anywhere in the chain, the document's active render data is
  // reapplied.
  if (renderData == nullptr) renderData = document->GetActiveRenderData();
  ApplyRenderData(document, renderData);
  bool ok = true;
  // The values go through each node's SetParameterValue in turn; the first failure stops all
  // remaining values but not the groups.
  ForEachEffectiveOverride(Take(), [&](BaseList2D* override, BaseList2D* node) {
    const ValueContainer* values = override->DataContainer().GetContainer(kOverrideValuesKey);
    ParameterId none;
    if (values != nullptr && ok) {
      ForEachParameter(*values, none, [&](const ParameterId& id, const ValueVariant& value) {
        ok = ok && node->SetParameterValue(id, value);
      });
    }
  });
  // ApplyGroups is evaluated before ok, so groups are applied even when a value failed.
  return ApplyGroups(Take(), true) && ok;
}

// Leaving gives the overridden nodes back the values they had of their own and takes the groups'
// tags and modes off their members.
Bool BaseTakeData::Leave(BaseDocument* document) {
  if (document == nullptr) return false;
  PluginNode* take = Take();
  if (isMainTake_ && take != nullptr) {
    BaseDraw* view = document->GetRenderView();
    // Leaving the main take captures the view's camera and the active render data into its links,
    // so entering it again restores them.
    if (view != nullptr) take->DataContainer().SetLink(kTakeCameraKey, view->ViewCamera());
    take->DataContainer().SetLink(kTakeRenderDataKey, document->GetActiveRenderData());
  }
  bool ok = true;
  // Backups are written back with the same nearest-first rule as in Enter.
  ForEachEffectiveOverride(take, [&](BaseList2D* override, BaseList2D* node) {
    const ValueContainer* backups = override->DataContainer().GetContainer(kOverrideBackupsKey);
    ParameterId none;
    if (backups != nullptr && ok) {
      ForEachParameter(*backups, none, [&](const ParameterId& id, const ValueVariant& value) {
        ok = ok && node->SetParameterValue(id, value);
      });
    }
  });
  // The result of taking groups off is not part of the return value.
  ApplyGroups(take, false);
  return ok;
}

PluginNode* BaseTakeData::FindOverride(BaseDocument* document, BaseList2D* node) const {
  (void)document;
  const LinkListData* list = OverrideList(Take());
  // Linear search of the take's override list for the first override linked to node; document is
  // unused.
  for (Int32 i = 0; list != nullptr && i < list->GetCount(); ++i) {
    BaseList2D* override = list->GetObjectAt(nullptr, i);
    if (override != nullptr && override->DataContainer().GetLink(kOverrideNodeKey) == node) {
      return static_cast<PluginNode*>(override);
    }
  }
  return nullptr;
}

Bool BaseTakeData::GetOverrides(GeListNodeArray* overrides) const {
  const LinkListData* list = OverrideList(Take());
  // Appends to overrides without clearing it, and returns true even when the take has no list or
  // overrides is null.
  for (Int32 i = 0; list != nullptr && overrides != nullptr && i < list->GetCount(); ++i) {
    if (BaseList2D* o = list->GetObjectAt(nullptr, i)) overrides->Append(o);
  }
  return true;
}

Bool BaseTakeData::GetOverrideGroups(GeListNodeArray* groups) const {
  // Appends the take's groups in list order, starting at FirstOverrideGroup.
  for (GeListNode* g = FirstOverrideGroup(); g != nullptr && groups != nullptr; g = g->Next()) groups->Append(g);
  return true;
}

// --- the document's handle ----------------------------------------------------------------------------------

Bool TakeData::Bind(BaseDocument* document) {
  // Stores the document even when it is null; every later call finds the hook anew through it.
  document_ = document;
  return document != nullptr;
}

PluginNode* TakeData::GetMainTake() const {
  TakeSystemHook* hook = FindTakeSystemHook(document_);
  return hook != nullptr ? hook->MainTake(document_) : nullptr;
}

PluginNode* TakeData::GetCurrentTake() const {
  TakeSystemHook* hook = FindTakeSystemHook(document_);
  return hook != nullptr ? hook->CurrentTake(document_) : nullptr;
}

Bool TakeData::SetCurrentTake(PluginNode* take) {
  TakeSystemHook* hook = FindTakeSystemHook(document_);
  if (document_ == nullptr || hook == nullptr) return false;
  // A null take selects the main take. True means the hook was found, whether or not the switch
  // took place.
  hook->SetCurrentTake(document_, take != nullptr ? take : hook->MainTake(document_));
  return true;
}

PluginNode* TakeData::AddTake(const Utf16String& name, PluginNode* parent) {
  TakeSystemHook* hook = FindTakeSystemHook(document_);
  return hook != nullptr ? hook->AddTake(document_, name, parent) : nullptr;
}

void TakeData::DeleteTake(PluginNode* take) {
  if (TakeSystemHook* hook = FindTakeSystemHook(document_)) hook->DeleteTake(document_, take);
}

void TakeData::InsertTake(PluginNode* take, PluginNode* reference, Int32 mode) {
  TakeSystemHook* hook = FindTakeSystemHook(document_);
  if (hook == nullptr || take == nullptr) return;
  PluginNode* main = hook->MainTake(document_);
  PluginNode* current = hook->CurrentTake(document_);
  // The main take is never moved, and nothing is done without both a main and a current take.
  if (main == nullptr || current == nullptr || take == main) return;
  const bool moveCurrent = Take::IsSelfOrAncestorOf(take, current);
  // Moving the current take, or a take above it, first makes the main take current, so the moved
  // take is left before it moves.
  if (moveCurrent) hook->SetCurrentTake(document_, main);
  if (reference != nullptr && Take::IsSelfOrAncestorOf(take, reference)) reference = nullptr;  // never under itself
  // Detach takes the take and its subtree out of their list before the take is placed again.
  take->Detach();
  // Nothing goes beside the main take, which must stay first in the take list: "before the main
  // take" places the take as the main take's first child.
  if (mode == kTakeInsertBefore && reference != nullptr && reference != main) {
    take->InsertBefore(reference);
  } else if (mode == kTakeInsertUnder && reference != nullptr) {
    take->PrependUnder(reference);
  } else if (reference == nullptr || reference == main) {
    if (reference == nullptr && mode == kTakeInsertAfter) {
      take->AppendUnder(main);
    } else {
      take->PrependUnder(main);
    }
  } else {
    // The remaining case, a reference other than main with kTakeInsertAfter or any other mode,
    // places the take right after the reference.
    take->InsertAfter(reference);
  }
  if (take->ListHead() == nullptr) take->AppendUnder(main);  // a reference that placed it nowhere
  take->SetDocument(document_);
  // The earlier current take is entered again at its new place.
  if (moveCurrent) hook->SetCurrentTake(document_, current);
}

Int32 TakeData::GetTakeFlags() const {
  TakeSystemHook* hook = FindTakeSystemHook(document_);
  return hook != nullptr ? hook->TakeFlags() : 0;
}

Bool TakeData::TestTakeFlags(Int32 mask) const {
  const Int32 flags = GetTakeFlags();
  // Bit 64 must be set as well as any bit of mask, so a mask of 0 always gives false.
  return (flags & 64) != 0 && (flags & mask) != 0;
}

PluginNode* TakeData::FindOverrideNode(PluginNode* take, BaseList2D* node) const {
  if (take == nullptr || node == nullptr) return nullptr;
  // Walks the node's plugin node list, where FindOrAddOverride appends each override, and returns
  // the override whose take link is take.
  for (GeListNode* n = node->PluginNodeList().First(); n != nullptr; n = n->Next()) {
    BaseList2D* owner = static_cast<BaseList2D*>(n)->DataContainer().GetLink(kOverrideTakeKey);
    if (owner == nullptr) return nullptr;  // the walk stops at a node that names no take
    if (owner == take) return static_cast<PluginNode*>(n);
  }
  return nullptr;
}

namespace {
Bool HoldsParameter(const GeListNode* override, const ParameterId& id) {
  const ValueContainer* values = static_cast<const BaseList2D*>(override)->DataContainer().GetContainer(kOverrideValuesKey);
  if (values == nullptr) return false;
  const ValueContainer* current = values;
  const Int32 depth = id.Depth();
  // Follows every level but the last through nested containers under kOverrideValuesKey, then
  // looks the last level up as a value. Example: id (a, b, c) looks up c in values[a][b]. An id of
  // depth 0 holds nothing.
  for (Int32 i = 0; i + 1 < depth && current != nullptr; ++i) current = current->GetContainer(id.LevelAt(i).id);
  return current != nullptr && depth > 0 && current->FindValue(id.LevelAt(depth - 1).id) != nullptr;
}

Bool StoresParameter(const ValueContainer* values) {
  if (values == nullptr) return false;
  bool any = false;
  ParameterId none;
  // True when at least one value sits anywhere in the nesting; an empty container, or one with
  // only empty sub-containers, gives false.
  ForEachParameter(*values, none, [&](const ParameterId&, const ValueVariant&) { any = true; });
  return any;
}

// Whether any take below the take (depth first) overrides the parameter of the node.
bool OverriddenBelow(const TakeData& takes, GeListNode* take, BaseList2D* node, const ParameterId& id) {
  // Checks every child and, recursively, all their descendants; the take itself is not checked.
  for (GeListNode* c = take->FirstChild(); c != nullptr; c = c->Next()) {
    PluginNode* o = takes.FindOverrideNode(static_cast<PluginNode*>(c), node);
    if ((o != nullptr && HoldsParameter(o, id)) || OverriddenBelow(takes, c, node, id)) return true;
  }
  return false;
}
}  // namespace

PluginNode* TakeData::FindOverrideFrom(PluginNode* take, BaseList2D* node, const ParameterId& id, PluginNode** from) const {
  if (from != nullptr) *from = nullptr;
  // Starts at take itself and goes up, returning the nearest override that holds the parameter,
  // with its take in from.
  for (PluginNode* t = take; t != nullptr && node != nullptr; t = Take::Parent(t)) {
    PluginNode* o = FindOverrideNode(t, node);
    if (o != nullptr && HoldsParameter(o, id)) {
      if (from != nullptr) *from = t;
      return o;
    }
  }
  return nullptr;
}

PluginNode* TakeData::FindOverrideUp(PluginNode* override, const ParameterId& id, PluginNode** from) const {
  if (from != nullptr) *from = nullptr;
  if (override == nullptr) return nullptr;
  BaseList2D* take = override->DataContainer().GetLink(kOverrideTakeKey);
  if (take == nullptr || !take->IsOfType(kPluginNodeType)) return nullptr;
  // The search starts at the parent of the override's own take, so the override itself is never
  // found.
  return FindOverrideFrom(Take::Parent(take), OverrideNode(override), id, from);
}

PluginNode* TakeData::FindOrAddOverride(const OverrideRequest& r) {
  if (r.document == nullptr || r.take == nullptr || r.node == nullptr) return nullptr;
  const Int32 type = r.id.LevelAt(-1).dataType;
  // Parameters whose data type at level -1 is 1, 8, 11, 12 or 14 are never overridden.
  if (type == 1 || type == 8 || type == 11 || type == 12 || type == 14) return nullptr;
  // A given existing override is used as it is; otherwise the take's override of the node is
  // looked up.
  PluginNode* override = r.existing != nullptr ? r.existing : FindOverrideNode(r.take, r.node);
  if (override == nullptr) {
    override = PluginNode::Allocate(kOverrideType);
    // A node whose data cannot be attached is freed before returning null.
    if (override == nullptr || !override->AttachNewData()) {
      GeListNode* n = override;
      FreeNode(n);
      return nullptr;
    }
    override->DataContainer().SetLink(kOverrideTakeKey, r.take);
    override->DataContainer().SetLink(kOverrideNodeKey, r.node);
    // A new override is listed twice: in the node's plugin node list, which FindOverrideNode
    // walks, and at the front of the take's override list, which Enter, Leave and Reset walk.
    r.node->PluginNodeList().Append(override);
    LinkListData* list = OverrideList(r.take);
    if (list != nullptr && list->FindObjectIndex(r.document, override) < 0) list->InsertObject(override, 0);
    // The override links the first of the take's groups that contains the node, if there is one.
    for (GeListNode* g = Take::Data(r.take) != nullptr ? Take::Data(r.take)->FirstOverrideGroup() : nullptr; g != nullptr;
         g = g->Next()) {
      if (OverrideGroup::Contains(g, r.node)) {
        override->DataContainer().SetLink(kOverrideGroupKey, static_cast<BaseList2D*>(g));
        break;
      }
    }
  }
  if (r.second != nullptr) {
    // A redirected override and its partner link each other, but only this side gets the
    // redirected flag.
    override->SetFlags(kOverrideFlagRedirected);
    override->DataContainer().SetLink(kOverridePartnerKey, r.second);
    r.second->DataContainer().SetLink(kOverridePartnerKey, override);
  }
  ValueContainer* values = override->DataContainer().GetContainer(kOverrideValuesKey);
  if (values == nullptr) values = override->DataContainer().AppendContainer(kOverrideValuesKey, ValueContainer());
  // The value is stored at the id's nesting, in a values container made when it is missing.
  if (values == nullptr || !values->SetValueByParameterId(r.id, r.value)) return nullptr;
  // A backup is only stored when one was given, so overrides made by the four-argument form have
  // no backup for Leave to restore.
  if (!r.backup.IsEmpty()) {
    ValueContainer* backups = override->DataContainer().GetContainer(kOverrideBackupsKey);
    if (backups == nullptr) backups = override->DataContainer().AppendContainer(kOverrideBackupsKey, ValueContainer());
    if (backups != nullptr) backups->SetValueByParameterId(r.id, r.backup);
  }
  return override;
}

PluginNode* TakeData::FindOrAddOverride(PluginNode* take, BaseList2D* node, const ParameterId& id, const ValueVariant& value) {
  OverrideRequest r;
  r.document = document_;
  r.take = take;
  r.node = node;
  r.id = id;
  // No backup, partner or existing override is passed: only the value travels.
  value.CopyTo(r.value, nullptr);
  return FindOrAddOverride(r);
}

void TakeData::DeleteOverride(const OverrideRequest& r) {
  PluginNode* override = FindOverrideNode(r.take, r.node);
  if (r.document == nullptr || override == nullptr) return;
  PluginNode* up = nullptr;
  // The upper take holding the parameter is found before the parameter is removed here.
  FindOverrideUp(override, r.id, &up);
  ValueContainer* values = override->DataContainer().GetContainer(kOverrideValuesKey);
  // A values container that exists but cannot remove the id ends the call with nothing removed.
  if (values != nullptr && !values->RemoveByParameterId(r.id)) return;
  if (ValueContainer* backups = override->DataContainer().GetContainer(kOverrideBackupsKey)) backups->RemoveByParameterId(r.id);
  // The override node is freed once it stores no parameter and has no partner.
  if (!StoresParameter(values) && override->DataContainer().GetLink(kOverridePartnerKey) == nullptr) {
    GeListNode* n = override;
    FreeNode(n);
  }
  // If the nearest upper holder is the main take and no take below main still overrides the
  // parameter now that this take's value is gone, the main take's value is removed as well. From
  // main there is no upper take, so the recursion ends there.
  if (up != nullptr && up != r.take && Take::IsMain(up) && !OverriddenBelow(*this, up, r.node, r.id)) {
    OverrideRequest main(r);
    main.take = up;
    DeleteOverride(main);
  }
}

void TakeData::DeleteOverride(PluginNode* take, BaseList2D* node, const ParameterId& id) {
  OverrideRequest r;
  r.document = document_;
  r.take = take;
  r.node = node;
  r.id = id;
  DeleteOverride(r);
}

// --- take operations on overrides ------------------------------------------------------------------------------

namespace Take {
PluginNode* FindOverride(TakeData* takes, PluginNode* take, BaseList2D* node) {
  BaseTakeData* data = Data(take);
  if (takes == nullptr || data == nullptr || node == nullptr) return nullptr;
  PluginNode* override = takes->FindOverrideNode(take, node);
  // The override found through the node's list counts only when the take's own override list also
  // holds one for the node; a node without a document skips that check.
  if (node->Document() != nullptr && data->FindOverride(node->Document(), node) == nullptr) return nullptr;
  return override;
}

PluginNode* AddOverrideParameter(TakeData* takes, PluginNode* take, BaseList2D* node, const ParameterId& id,
                                 const ValueVariant& value, const ValueVariant& backup, Int32 flags) {
  if (takes == nullptr || take == nullptr || node == nullptr) return nullptr;
  ParameterRedirect redirect;
  redirect.id = id;
  redirect.node = node;
  // The node may answer the redirect message by naming another node or id, and that node then
  // carries the override.
  node->SendMessage(kMsgRedirectParameter, &redirect, nullptr);
  BaseList2D* target = redirect.node != nullptr ? redirect.node : node;
  PluginNode* existing = takes->FindOverrideNode(take, target);
  // An override that already holds the parameter is returned unchanged; the new value is not
  // stored.
  if (existing != nullptr && HoldsParameter(existing, redirect.id)) return existing;
  OverrideRequest r;
  r.document = takes->GetDocument();
  r.node = target;
  r.take = take;
  r.id = redirect.id;
  value.CopyTo(r.value, nullptr);
  backup.CopyTo(r.backup, nullptr);
  r.flags = flags;
  // When the parameter was redirected, the take's override of the original node, possibly null,
  // becomes the partner.
  if (target != node) r.second = takes->FindOverrideNode(take, node);
  PluginNode* override = takes->FindOrAddOverride(r);
  // In the current take the value is applied to the target at once, since Enter has already run
  // for that take.
  if (override != nullptr && takes->GetCurrentTake() == take) target->SetParameterValue(r.id, value);
  return override;
}

void RemoveOverrideParameter(TakeData* takes, PluginNode* take, BaseList2D* node, const ParameterId& id) {
  if (takes == nullptr) return;
  takes->DeleteOverride(take, node, id);
}
}  // namespace Take

// --- override groups -----------------------------------------------------------------------------------------

namespace OverrideGroup {
namespace {
LinkListData* Members(const GeListNode* group) {
  if (group == nullptr || !group->IsOfType(kClassNamedNode)) return nullptr;
  // Members sit as a link-list custom value under kGroupMembersKey; null for a null node or one
  // not of the named-node class.
  return static_cast<LinkListData*>(
      static_cast<const BaseList2D*>(group)->DataContainer().GetCustomData(kGroupMembersKey, kCustomLinkList));
}

void SetMode(GeListNode* group, Int32 key, Int32 bit, Int32 mode) {
  if (group == nullptr || !group->IsOfType(kClassNamedNode)) return;
  static_cast<BaseList2D*>(group)->DataContainer().SetInt32(key, mode);
  PluginNode* take = OwningTake(group);
  BaseDocument* document = take != nullptr ? take->Document() : nullptr;
  // The mode is always stored, but member bits change at once only when the group's take is
  // active; otherwise Enter applies them later.
  if (!TakeIsActive(document, take)) return;
  const LinkListData* members = Members(group);
  for (Int32 i = 0; members != nullptr && i < members->GetCount(); ++i) {
    if (BaseList2D* member = members->GetObjectAt(nullptr, i)) member->ModifyBit(bit, mode != 2 ? kBitSet : kBitClear);
  }
}
}  // namespace

Bool Contains(const GeListNode* group, const BaseList2D* node) {
  const LinkListData* members = Members(group);
  // Looks the node up in the members list without a document; a null node is never contained.
  return members != nullptr && node != nullptr && members->FindObjectIndex(nullptr, const_cast<BaseList2D*>(node)) >= 0;
}

Bool AddMember(GeListNode* group, BaseList2D* node) {
  LinkListData* members = Members(group);
  if (members == nullptr || node == nullptr) return false;
  // A node already present counts as success, and a new member is inserted at the front.
  return Contains(group, node) || members->InsertObject(node, 0);
}

PluginNode* OwningTake(const GeListNode* group) {
  // The group's take is the owner of the list that holds it, which InitDefaults sets to the take
  // for groups_.
  GeListNode* owner = group != nullptr && group->ListHead() != nullptr ? group->ListHead()->Owner() : nullptr;
  return owner != nullptr && owner->IsOfType(kPluginNodeType) ? static_cast<PluginNode*>(owner) : nullptr;
}

void SetPrimaryMode(GeListNode* group, Int32 mode) { SetMode(group, kGroupPrimaryModeKey, kGroupPrimaryBit, mode); }
void SetSecondaryMode(GeListNode* group, Int32 mode) { SetMode(group, kGroupSecondaryModeKey, kGroupSecondaryBit, mode); }

namespace {
// The group's child that records what the group gave the member.
BaseList2D* RecordOf(const GeListNode* group, const BaseList2D* member) {
  for (GeListNode* c = group->FirstChild(); c != nullptr; c = c->Next()) {
    auto* record = static_cast<BaseList2D*>(c);
    // A record is a child of the group's record type whose member link names member; the first
    // match is used.
    if (c->TypeId() == kGroupRecordType && record->DataContainer().GetLink(kGroupRecordMemberKey) == member) return record;
  }
  return nullptr;
}

// Whether the member still carries a recorded copy of the group's tag.
bool HasCopyOf(const BaseList2D* record, const BaseList2D* member, const BaseList2D* groupTag) {
  const ValueContainer* entries = record != nullptr ? record->DataContainer().GetContainer(groupTag->TypeId()) : nullptr;
  const Int32 count = entries != nullptr ? entries->GetInt32(kGroupRecordCountKey) : 0;
  // Per tag type, a record keeps a count and pairs of links: the group tag at
  // kGroupRecordGroupTagKey + i and its copy at kGroupRecordMemberTagKey + i. At most as many
  // pairs as the two keys differ by are read.
  for (Int32 i = 0; i < count && i < kGroupRecordMemberTagKey - kGroupRecordGroupTagKey; ++i) {
    const BaseList2D* copy = entries->GetLink(kGroupRecordMemberTagKey + i);
    // A copy counts only while it is still a child of the member.
    if (entries->GetLink(kGroupRecordGroupTagKey + i) == groupTag && copy != nullptr && copy->Parent() == member) return true;
  }
  return false;
}
}  // namespace

Bool RecordTag(GeListNode* group, BaseList2D* member, BaseList2D* groupTag, BaseList2D* memberTag) {
  if (AsGroup(group) == nullptr || member == nullptr || groupTag == nullptr || memberTag == nullptr) return false;
  // The member's link and the tag types share the record's keys.
  const Int32 type = groupTag->TypeId();
  // A tag type equal to kGroupRecordMemberKey would overwrite the member link, so it is refused.
  if (type == kGroupRecordMemberKey) return false;
  BaseList2D* record = RecordOf(group, member);
  if (record == nullptr) {
    GeListNode* made = BaseObject::Allocate(kGroupRecordType);
    if (made == nullptr) return false;
    record = static_cast<BaseList2D*>(made);
    // A new record links the member and is only appended under the group once that link is set;
    // otherwise it is freed.
    if (record->DataContainer().SetLink(kGroupRecordMemberKey, member) == nullptr) {
      FreeNode(made);
      return false;
    }
    made->AppendUnder(group);
  }
  ValueContainer& data = record->DataContainer();
  // The first tag of a type starts a sub-container with count 0.
  if (data.GetContainer(type) == nullptr) {
    ValueContainer empty;
    empty.SetInt32(kGroupRecordCountKey, 0);
    data.SetContainer(type, empty);
  }
  ValueContainer* entries = data.GetContainer(type);
  const Int32 count = entries != nullptr ? entries->GetInt32(kGroupRecordCountKey) : -1;
  // Entry 1000 would meet the copies' links.
  if (count < 0 || count >= kGroupRecordMemberTagKey - kGroupRecordGroupTagKey) return false;
  if (entries->SetLink(kGroupRecordGroupTagKey + count, groupTag) == nullptr ||
      entries->SetLink(kGroupRecordMemberTagKey + count, memberTag) == nullptr) {
    return false;
  }
  // The count rises only after both links of the pair are stored.
  return entries->SetInt32(kGroupRecordCountKey, count + 1) != nullptr;
}

Bool ApplyTags(GeListNode* group) {
  const BaseObject* g = AsGroup(group);
  const LinkListData* members = Members(group);
  if (g == nullptr || members == nullptr) return false;
  for (Int32 i = 0; i < members->GetCount(); ++i) {
    BaseList2D* member = members->GetObjectAt(nullptr, i);
    // Tags go on objects only, and a group listing itself gets nothing.
    if (member == nullptr || member == g || !member->IsOfType(kObjectClass)) continue;
    // Every tag of the group is duplicated onto each object member unless the record shows a copy
    // still on it, so calling again adds only the missing copies.
    for (BaseTag* tag = g->FirstTag(); tag != nullptr; tag = static_cast<BaseTag*>(tag->Next())) {
      if (HasCopyOf(RecordOf(group, member), member, tag)) continue;
      GeListNode* copy = tag->Duplicate(0, nullptr);
      // A failure returns at once; copies already placed stay on their members and stay recorded.
      if (copy == nullptr) return false;
      if (!static_cast<BaseObject*>(member)->AppendTag(copy) ||
          !RecordTag(group, member, tag, static_cast<BaseList2D*>(copy))) {
        // A copy that could not be appended or recorded is freed.
        FreeNode(copy);
        return false;
      }
    }
  }
  return true;
}

void RemoveTags(GeListNode* group) {
  if (AsGroup(group) == nullptr) return;
  GeListNode* next = nullptr;
  for (GeListNode* c = group->FirstChild(); c != nullptr; c = next) {
    // The next sibling is taken before the record is freed.
    next = c->Next();
    if (c->TypeId() != kGroupRecordType) continue;
    const ValueContainer& data = static_cast<BaseList2D*>(c)->DataContainer();
    const BaseList2D* member = data.GetLink(kGroupRecordMemberKey);
    for (Int32 k = 0; k < data.Count(); ++k) {
      // Every key of the record is tried as a sub-container; the member link gives none and so a
      // count of 0.
      const ValueContainer* entries = data.GetContainer(data.KeyAt(k));
      const Int32 count = entries != nullptr ? entries->GetInt32(kGroupRecordCountKey) : 0;
      for (Int32 i = 0; i < count && i < kGroupRecordMemberTagKey - kGroupRecordGroupTagKey; ++i) {
        GeListNode* copy = entries->GetLink(kGroupRecordMemberTagKey + i);
        // Only a copy still on its member goes; the member may have dropped or moved it.
        if (copy != nullptr && member != nullptr && copy->IsOfType(kTagClass) && copy->Parent() == member) FreeNode(copy);
      }
    }
    // The record goes even when some of its copies were no longer on the member.
    FreeNode(c);
  }
}

// These wrappers accept any node and act only on real override groups; the mode getters give 2 for
// anything else.
Bool ContainsNode(const GeListNode* node, const BaseList2D* member) { return AsGroup(node) != nullptr && Contains(node, member); }

PluginNode* OwningTakeOf(const GeListNode* node) { return AsGroup(node) != nullptr ? OwningTake(node) : nullptr; }

void SetPrimaryModeOf(GeListNode* node, Int32 mode) {
  if (AsGroup(node) != nullptr) SetPrimaryMode(node, mode);
}

void SetSecondaryModeOf(GeListNode* node, Int32 mode) {
  if (AsGroup(node) != nullptr) SetSecondaryMode(node, mode);
}

Int32 PrimaryModeOf(const GeListNode* node) {
  const BaseObject* group = AsGroup(node);
  return group != nullptr ? group->DataContainer().GetInt32(kGroupPrimaryModeKey, 2) : 2;
}

Int32 SecondaryModeOf(const GeListNode* node) {
  const BaseObject* group = AsGroup(node);
  return group != nullptr ? group->DataContainer().GetInt32(kGroupSecondaryModeKey, 2) : 2;
}

BaseTag* FirstTagOfType(const GeListNode* node, Int32 type) {
  const BaseObject* group = AsGroup(node);
  // The tag of the given type, found on the group object itself.
  return group != nullptr ? group->FindTag(type) : nullptr;
}
}  // namespace OverrideGroup

namespace {
void RegisterTakes() {
  // Factories for the hook, the take data, plain data for overrides and plain data for override
  // groups.
  RegisterNodeData(kDataSceneHook, kTakeHookId, [](BaseList2D*, Int32) -> NodeData* { return NewObject<TakeSystemHook>(); });
  RegisterNodeData(kDataPlugin, kTakeType, [](BaseList2D*, Int32) -> NodeData* { return NewObject<BaseTakeData>(); });
  RegisterNodeData(kDataPlugin, kOverrideType, [](BaseList2D*, Int32) -> NodeData* { return NewObject<PlainNodeData>(); });
  // An override group keeps its members in entry 1000.
  RegisterNodeData(kDataObject, kOverrideGroupType, [](BaseList2D* owner, Int32) -> NodeData* {
    // The list is set before the data object exists, so a new group starts with an empty list of
    // members.
    if (owner != nullptr) owner->DataContainer().SetValue(1000, ValueVariant::OfType(kCustomLinkList));
    return NewObject<PlainNodeData>();
  });
}
// A ModelRegistration object holding RegisterTakes, through which the registrations above are
// made.
const ModelRegistration kTakes(&RegisterTakes);
}  // namespace

}  // namespace scenelib
