// Scene hooks (unit c4d_basescenehook): a named node of the document's hook list (type 110065)
// that stands for one document-wide plug-in (its hook id) and carries that plug-in's data. The
// document makes hook 100004808, whose data keeps eleven plug-in node lists (the manager settings
// among them), and hook 431000055, the take system. A hook of an id without data keeps the bytes
// of its data chunk and writes them back unchanged.
#pragma once

#include "c4d_baselist.h"

namespace scenelib {

constexpr Int32 kSceneHookType = 110065;
constexpr Int32 kSettingsHookId = 100004808;
constexpr Int32 kTakeHookId = 431000055;

class BaseSceneHook : public BaseList2D {
 public:
  explicit BaseSceneHook(Int32 hookId = 0);
  Bool IsOfType(Int32 id) const override;  // 0, 110065, 110050 and the hook id
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Int32 TypeId() const override { return PluginId() != 0 ? PluginId() : kSceneHookType; }
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
  Int32 ListChunkId() const override { return kSceneHookType; }
  Int32 HookId() const { return PluginId(); }
};

class BaseSceneHookData : public NodeData {
 public:
  static constexpr Int32 kLists = 11;
  ~BaseSceneHookData() override;
  Int32 ChunkLevel() const override { return 2; }
  // Makes the missing lists (8, 9, 10, 11, 1, ... 7), then four OMSettings nodes in list 10 and
  // four TLSettings nodes in list 11.
  Bool InitDefaults() override;
  Bool WriteChunks(HyperFile* file) override;  // seven chunks 110063
  Bool ReadData(HyperFile* file, Int32 id, Int32 level) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;  // list 1 only
  // List n (1 to 11), or null.
  RootPluginNode* List(Int32 n) const { return (n >= 1 && n <= kLists) ? lists_[n - 1] : nullptr; }

 private:
  RootPluginNode* lists_[kLists] = {};
};

// New data for the hook id; `known` false (and null) for an id without data.
NodeData* CreateSceneHookData(BaseList2D* hook, Int32 hookId, Bool* known);

}  // namespace scenelib
