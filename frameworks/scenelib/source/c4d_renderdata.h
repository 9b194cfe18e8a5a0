// Render settings (unit c4d_renderdata): RenderData, a named node of type 110304 whose data
// container holds the render settings (157 entries set by the constructor, in the order they are
// written), with its lists of video posts and multipasses and its own child render data.
#pragma once

#include "c4d_baselist.h"

namespace scenelib {

constexpr Int32 kRenderDataType = 110304;
constexpr Int32 kVideoPostType = 110066;
constexpr Int32 kMultipassType = 300001048;
constexpr UInt32 kRenderDataActive = 0x10000000;  // node flag of the active render data

// A video post: a named node that stands for a video post type (its TypeId); nothing in this system
// makes one, a read one is kept with its record and type.
class BaseVideoPost : public BaseList2D {
 public:
  explicit BaseVideoPost(Int32 postType);
  Int32 TypeId() const override { return postType_; }
  Bool IsOfType(Int32 id) const override { return id == postType_ || BaseList2D::IsOfType(id); }
  Int32 ListChunkId() const override { return kVideoPostType; }
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;  // chunk 110066: the type
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;

 private:
  Int32 postType_;
};

class MultipassObject : public BaseList4D {
 public:
  MultipassObject();
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;
  Int32 PassType() const { return DataContainer().GetInt32(1000); }
  Int32 SubId() const { return PassType() == 110 ? DataContainer().GetInt32(1002) : -1; }
  ValueContainer& PassContainer() { return passContainer_; }

 private:
  ValueContainer passContainer_;
};

class RootVideoPost : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
};

class RootMultipass : public RootList2D {
 public:
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
};

class RenderData : public BaseList4D {
 public:
  RenderData();
  ~RenderData() override;
  static void Free(RenderData*& data);

  Bool IsOfType(Int32 id) const override { return id == kRenderDataType || BaseList2D::IsOfType(id); }
  Bool ReadChunk(HyperFile* file, Int32 id, Int32 level) override;
  Bool WriteChunks(HyperFile* file) override;
  Bool CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) override;
  // 5020 rounds the frame rate; 5300 requests a video post of the type; the rest as a named node.
  Bool SetParameterValue(const ParameterId& id, const ValueVariant& value) override;
  GeListNode* Duplicate(Int32 flags, AliasTranslation* translation) override;

  RenderData* NextData() const { return static_cast<RenderData*>(Next()); }
  RenderData* FirstChildData() const { return static_cast<RenderData*>(FirstChild()); }
  BaseList2D* FirstVideoPost() const { return static_cast<BaseList2D*>(videoPosts_.First()); }
  BaseList2D* FirstMultipass() const { return static_cast<BaseList2D*>(multipasses_.First()); }
  void InsertVideoPost(BaseList2D* node, BaseList2D* predecessor);
  void InsertMultipass(BaseList2D* node, BaseList2D* predecessor);
  void AppendVideoPost(BaseList2D* node) { videoPosts_.Append(node); }
  void AppendMultipass(BaseList2D* node) { multipasses_.Append(node); }
  void RemoveVideoPost(Int32 postType);
  void GetFrameSize(Float64* width, Float64* height, Float64* aspect, Float64* ratio) const;
  void SetFrameSize(Float64 width, Float64 height, Float64 aspect, Float64 ratio);
  void GetFrameSequence(Int32* a, Float64* rate, TimeValue* start, TimeValue* end, Int32* b) const;
  void SetFrameSequence(Int32 a, Float64 rate, const TimeValue& start, const TimeValue& end, Int32 b);
  void UseSrgbProfile() { UseProfile(664); }
  void UseLinearProfile() { UseProfile(620); }
  void UseLinearGrayProfile() { UseProfile(376); }
  void UseGrayGammaProfile() { UseProfile(372); }
  ValueContainer& AuxContainer() { return aux_; }

  // Files below version 7500 keep the whole settings container in the node's own chunk; these
  // turn their video post switches into video posts and update their sample counts.
  void ConvertLegacySettings();
  static void UpgradeLegacyContainer(ValueContainer* container, Bool flag);

 private:
  void UseProfile(Int32 size);
  RootVideoPost videoPosts_;
  RootMultipass multipasses_;
  ValueContainer aux_;
};

RenderData* AllocateRenderData();
MultipassObject* AllocateMultipass();
BaseVideoPost* AllocateVideoPost(Int32 postType);

}  // namespace scenelib
