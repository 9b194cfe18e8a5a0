// The take system (unit c4d_takesystemhook): a tree of takes hangs off the document's scene hook
// 431000055, whose data is a TakeSystemHook. A take is a plug-in node of type 431000054 carrying a
// BaseTakeData (its override folders and groups); a fresh document has one take, "Main". Overrides
// live in a scene node's plug-in node list and are listed in their take's entry 20000.
//
// The main take keeps its data in its first data slot, a take added later also as attached data;
// every take operation uses the attached data and, for a take without, its first slot, so the main
// take answers like any other.
#pragma once

#include "c4d_pluginnode.h"

namespace scenelib {

class BaseDocument;
class BaseTag;
class BaseTakeData;

constexpr Int32 kTakeType = 431000054;
constexpr Int32 kOverrideFolderType = 431000073;
constexpr Int32 kOverrideGroupType = 431000075;
constexpr Int32 kOverrideType = 431000051;
constexpr Int32 kTakeOverridesKey = 20000;
constexpr Int32 kTakeCameraKey = 10002;
constexpr Int32 kTakeRenderDataKey = 10003;
constexpr Int32 kTakeCounterKey = 1000;
constexpr UInt32 kTakeFlagHasChildren = 64;
// A take's overrides and override groups, collected (the array does not own them).
using GeListNodeArray = GeTempDynArray<GeListNode>;
// InsertTake modes.
enum TakeInsertMode : Int32 { kTakeInsertAfter = 0, kTakeInsertBefore = 1, kTakeInsertUnder = 4 };

// A growable list of links (the hook's camera and render data choices).
class BaseLinkArray {
 public:
  BaseLinkArray() = default;
  BaseLinkArray(const BaseLinkArray&) = delete;
  BaseLinkArray& operator=(const BaseLinkArray&) = delete;
  ~BaseLinkArray() { Free(); }
  void Free();
  Int32 Count() const { return links_.Count(); }
  BaseList2D* At(Int32 index) const;
  Int32 IndexOf(const BaseList2D* node) const;  // -1 when absent
  Bool Append(BaseList2D* node);

 private:
  GeTempDynArray<BaseLink> links_;
};

class TakeSystemHook : public NodeData {
 public:
  TakeSystemHook() = default;
  ~TakeSystemHook() override;
  Int32 ChunkLevel() const override { return 3; }
  // Makes the take list and, when it holds no take, the main take "Main".
  Bool InitDefaults() override;
  void FreeResources() override;
  Bool WriteChunks(HyperFile* file) override;
  Bool ReadData(HyperFile* file, Int32 id, Int32 level) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;

  RootPluginNode* TakeList() const { return takeList_; }
  PluginNode* MainTake(BaseDocument* document) const;
  PluginNode* CurrentTake(BaseDocument* document) const;
  // Leaves the current take and enters the new one; nothing changes when either fails.
  void SetCurrentTake(BaseDocument* document, PluginNode* take);
  // A new take named `name` ("New Take" when empty, made unique among its siblings) as the first
  // child of `parent` (which must stand in the take list) or the last child of the main take.
  PluginNode* AddTake(BaseDocument* document, const Utf16String& name, PluginNode* parent);
  // Never the main take or a take without parent; resets the take and everything below it.
  void DeleteTake(BaseDocument* document, PluginNode* take);
  static void MakeTakeNameUnique(PluginNode* take);
  Int32 TakeFlags() const { return takeFlags_; }
  BaseLinkArray& CameraChoices() { return cameraChoices_; }
  BaseLinkArray& RenderDataChoices() { return renderDataChoices_; }

 private:
  RootPluginNode* takeList_ = nullptr;
  Utf16String branchName_;
  BaseLink currentTake_;
  Int32 value1_ = 0;
  Bool value2_ = false;
  Int32 value3_ = 3;
  Bool value4_ = false;
  BaseLinkArray cameraChoices_;
  BaseLinkArray renderDataChoices_;
  Int32 takeFlags_ = 4095;
  void* cache_ = nullptr;
};

class BaseTakeData : public NodeData {
 public:
  BaseTakeData();
  ~BaseTakeData() override;
  Int32 ChunkLevel() const override { return 2; }
  // Entry 20000 of the take (an empty link list), the two lists' names and owners, and the seven
  // override folders ("None" with the six others under it).
  Bool InitDefaults() override;
  Bool WriteChunks(HyperFile* file) override;
  Bool ReadData(HyperFile* file, Int32 id, Int32 level) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  // 10004 (camera as an index) and 10005 (render data as an index).
  Bool GetParameterValue(const ParameterId& id, ValueVariant* value) override;
  Bool SetParameterValue(const ParameterId& id, const ValueVariant& value) override;

  Bool IsMainTake() const { return isMainTake_; }
  void SetMainTake(Bool main) { isMainTake_ = main; }
  RootPluginNode* OverrideFolders() const { return folders_; }
  RootPluginNode* OverrideGroups() const { return groups_; }
  PluginNode* AddOverrideFolder(Int32 kind);
  PluginNode* FindOrAddFolder(Int32 kind);
  PluginNode* FindFolderOnly(Int32 kind) const;
  GeListNode* AddOverrideGroup();
  GeListNode* FirstOverrideGroup() const { return groups_ != nullptr ? groups_->First() : nullptr; }
  BaseList2D* GetCamera() const;
  BaseList2D* GetEffectiveCamera(PluginNode** from) const;
  void SetCamera(BaseDocument* document, BaseList2D* camera);
  BaseList2D* GetRenderData() const;
  BaseList2D* GetEffectiveRenderData(PluginNode** from) const;
  void SetRenderData(BaseDocument* document, BaseList2D* renderData);
  // Clears the camera, deletes every override and group, then camera and render data to none.
  void Reset();
  Bool Enter(BaseDocument* document);
  Bool Leave(BaseDocument* document);
  // The override listed in 20000 whose scene node is the node.
  PluginNode* FindOverride(BaseDocument* document, BaseList2D* node) const;
  // Appends every override listed in 20000 (true also without a list) / every override group.
  Bool GetOverrides(GeListNodeArray* overrides) const;
  Bool GetOverrideGroups(GeListNodeArray* groups) const;

 private:
  PluginNode* Take() const;
  Bool isMainTake_ = false;
  RootPluginNode* folders_ = nullptr;
  Utf16String foldersName_;
  RootPluginNode* groups_ = nullptr;
  Utf16String groupsName_;
};

// What a take asks of an override: the document, the scene node, the take, the parameter with its
// value and the node's own value (restored when the take is left), and optionally the override of
// the node that redirected the parameter (second) or the override to use (existing).
struct OverrideRequest {
  BaseDocument* document = nullptr;
  BaseList2D* node = nullptr;
  PluginNode* take = nullptr;
  ParameterId id;
  ValueVariant value;
  ValueVariant backup;
  Int32 flags = 0;
  PluginNode* second = nullptr;
  PluginNode* existing = nullptr;
};

// The document's take handle: the document pointer.
class TakeData {
 public:
  Bool Bind(BaseDocument* document);
  BaseDocument* GetDocument() const { return document_; }
  PluginNode* GetMainTake() const;
  PluginNode* GetCurrentTake() const;
  Bool SetCurrentTake(PluginNode* take);  // null: the main take
  PluginNode* AddTake(const Utf16String& name, PluginNode* parent);
  void DeleteTake(PluginNode* take);
  void InsertTake(PluginNode* take, PluginNode* reference, Int32 mode);
  Int32 GetTakeFlags() const;
  Bool TestTakeFlags(Int32 mask) const;
  // The first override in the node's plug-in node list that belongs to the take.
  PluginNode* FindOverrideNode(PluginNode* take, BaseList2D* node) const;
  // The take's override of the node (made, listed in the take and linked to the take's first group
  // that holds the node when missing), holding the value under the parameter; with a second
  // override it gets flag 512 and the two are linked. Null for parameters of kinds that cannot be
  // overridden.
  PluginNode* FindOrAddOverride(const OverrideRequest& request);
  PluginNode* FindOrAddOverride(PluginNode* take, BaseList2D* node, const ParameterId& id, const ValueVariant& value);
  // Removes the parameter from the take's override of the node; an override left empty goes. When
  // the nearest ancestor holding the parameter is the main take and no take below the main take
  // still overrides it, the main take's override loses it too.
  void DeleteOverride(const OverrideRequest& request);
  void DeleteOverride(PluginNode* take, BaseList2D* node, const ParameterId& id);
  // From the parent of the override's take upwards (from the take itself), the first take whose
  // override of the node holds the parameter; the take in `from`.
  PluginNode* FindOverrideUp(PluginNode* override, const ParameterId& id, PluginNode** from) const;
  PluginNode* FindOverrideFrom(PluginNode* take, BaseList2D* node, const ParameterId& id, PluginNode** from) const;

 private:
  BaseDocument* document_ = nullptr;
};

// Take operations on a take node.
namespace Take {
BaseTakeData* Data(const GeListNode* take);
Bool IsMain(const GeListNode* take);
PluginNode* Parent(const GeListNode* take);
Bool IsSelfOrAncestorOf(const GeListNode* take, const GeListNode* other);
Bool GetOverrides(const GeListNode* take, GeListNodeArray* overrides);
Bool GetOverrideGroups(const GeListNode* take, GeListNodeArray* groups);
// The take's override of the node, when the node belongs to no document or the take lists it.
PluginNode* FindOverride(TakeData* takes, PluginNode* take, BaseList2D* node);
// The node may hand the parameter to another node (message kMsgRedirectParameter); the take's
// override of the resulting node holding the parameter is returned as it is, else the value is
// stored (with the first node's override as the second override when redirected) and, while the
// take is current, given to the node.
PluginNode* AddOverrideParameter(TakeData* takes, PluginNode* take, BaseList2D* node, const ParameterId& id,
                                 const ValueVariant& value, const ValueVariant& backup, Int32 flags);
void RemoveOverrideParameter(TakeData* takes, PluginNode* take, BaseList2D* node, const ParameterId& id);
}  // namespace Take

// Override groups: objects of type 431000075 in a take's group list; their members are listed in
// entry 1000, their two mode values in 1001 and 1002 (2: the member keeps its own value). The tags
// a group gives its members are recorded in one child object (431000076) per member.
namespace OverrideGroup {
Bool Contains(const GeListNode* group, const BaseList2D* node);
Bool AddMember(GeListNode* group, BaseList2D* node);
PluginNode* OwningTake(const GeListNode* group);
// Gives every member the mode (bit 89 set while it is 0 or 1, cleared by 2), only while the group's
// take is the current take or an ancestor of it; the mode is kept either way.
void SetPrimaryMode(GeListNode* group, Int32 mode);
void SetSecondaryMode(GeListNode* group, Int32 mode);
// Copies the group's tags onto each member object that has not got them yet and records each copy;
// false when a copy or its record cannot be made.
Bool ApplyTags(GeListNode* group);
// Takes every recorded copy off its member and deletes the records.
void RemoveTags(GeListNode* group);
// Records the group's tag and its copy on the member in the member's record (made when missing):
// in the sub-container keyed by the tag's type, 10000 counts the entries and entry i links the
// group's tag at 20000 + i and the copy at 21000 + i. False when the record cannot be made or
// holds 1000 entries of the type.
Bool RecordTag(GeListNode* group, BaseList2D* member, BaseList2D* groupTag, BaseList2D* memberTag);

// The same on any object: false, null, nothing or mode 2 for a node that is no override group.
Bool ContainsNode(const GeListNode* node, const BaseList2D* member);
PluginNode* OwningTakeOf(const GeListNode* node);
void SetPrimaryModeOf(GeListNode* node, Int32 mode);
void SetSecondaryModeOf(GeListNode* node, Int32 mode);
Int32 PrimaryModeOf(const GeListNode* node);
Int32 SecondaryModeOf(const GeListNode* node);
BaseTag* FirstTagOfType(const GeListNode* node, Int32 type);
}  // namespace OverrideGroup

TakeSystemHook* FindTakeSystemHook(BaseDocument* document);
// A take node: plug-in type 431000054 with one data slot of that type, initialised.
PluginNode* AllocateTake();
// The overrides' data: an override keeps its take (1), its scene node (2) and the overridden
// values (3, by parameter id) in its container.
constexpr Int32 kOverrideTakeKey = 1;
constexpr Int32 kOverrideNodeKey = 2;
constexpr Int32 kOverrideValuesKey = 3;
constexpr Int32 kOverrideGroupKey = 4;    // the override group that holds the node
constexpr Int32 kOverridePartnerKey = 5;  // the other override of a redirected parameter
constexpr Int32 kOverrideBackupsKey = 6;  // the node's own values, by parameter id
constexpr UInt32 kOverrideFlagRedirected = 512;
constexpr Int32 kGroupMembersKey = 1000;
constexpr Int32 kGroupPrimaryModeKey = 1001;
constexpr Int32 kGroupSecondaryModeKey = 1002;
constexpr Int32 kGroupPrimaryBit = 89;
constexpr Int32 kGroupSecondaryBit = 90;
constexpr Int32 kGroupRecordType = 431000076;
constexpr Int32 kGroupRecordMemberKey = 10000;
constexpr Int32 kGroupRecordCountKey = 10000;
constexpr Int32 kGroupRecordGroupTagKey = 20000;
constexpr Int32 kGroupRecordMemberTagKey = 21000;
// Sent to a scene node with a ParameterRedirect: the node may name another node for the parameter.
constexpr Int32 kMsgRedirectParameter = 431000065;
struct ParameterRedirect {
  ParameterId id;
  BaseList2D* node = nullptr;
};

}  // namespace scenelib
