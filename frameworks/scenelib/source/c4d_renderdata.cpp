/*
 * Makes and persists the render-settings node and the video-post and multipass nodes it owns. The
 * RenderData constructor fills the data container from kDefaults, setting each row's entry by its
 * kind, and creates a child list. It then keeps three pieces of state beside that container: a
 * list of video posts, a list of multipasses, and the auxiliary container aux_. These are written
 * after the base chunks as chunks 110130, 300001049 and 300001047, and ReadChunk takes them back
 * by the same ids. ReadChunk also turns the old container chunk of files below version 7500 into
 * current settings and video posts. Setting parameter 5020 snaps the value, and setting 5300 makes
 * sure a video post of that type is in the list.
 */
#include "c4d_renderdata.h"

#include <cmath>

#include "c4d_customdata.h"
#include "c4d_hyperfile.h"
#include "c4d_linklist.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

namespace {
// Row kinds; the constructor's switch picks the container setter from this value.
enum RdKind { kRdBool, kRdInt, kRdFloat, kRdVector, kRdPath, kRdTime, kRdContainer, kRdCustom, kRdLink };

// Bool, Int and Float rows take their value from number, and Vector rows from v. Path, Time,
// Container, Custom and Link rows use neither field; their value comes from the constructor.
struct RdRow {
  Int32 key;
  RdKind kind;
  Float64 number = 0.0;
  Float64 v[3] = {0.0, 0.0, 0.0};
};

// The defaults in the order the constructor sets them (which is the order they are written).
// Numbers the settings do not name are 0 (switches false) unless a neighbour suggests otherwise.
const RdRow kDefaults[] = {
    {6014, kRdBool, 0.0}, {5008, kRdFloat, 1280.0}, {5009, kRdFloat, 720.0}, {6004, kRdFloat, 72.0},
    {6006, kRdFloat, 1.7777777777777777}, {6002, kRdInt, 0.0}, {6008, kRdFloat, 1.0}, {5001, kRdInt, 3.0},
    {5300, kRdInt, 0.0}, {5002, kRdInt, 1.0}, {6016, kRdBool, 0.0}, {6017, kRdBool, 0.0}, {6018, kRdBool, 0.0},
    {6019, kRdBool, 0.0}, {6020, kRdBool, 0.0}, {6021, kRdBool, 0.0}, {5007, kRdInt, 0.0}, {5010, kRdInt, 0.0},
    {5011, kRdFloat, 320.0}, {5012, kRdFloat, 240.0}, {5013, kRdInt, 0.0}, {5014, kRdInt, 0.0},
    {5016, kRdInt, 1.0}, {5081, kRdBool, 0.0}, {5017, kRdTime}, {5018, kRdTime}, {5019, kRdInt, 0.0},
    {5020, kRdFloat, 30.0}, {5021, kRdInt, 0.0}, {5022, kRdInt, 0.0}, {5024, kRdInt, 0.0}, {5025, kRdInt, 15.0},
    {5026, kRdInt, 15.0}, {5027, kRdFloat, 0.001}, {5028, kRdFloat, 0.5}, {28508, kRdFloat, 2.0},
    {28509, kRdFloat, 2.0}, {28510, kRdFloat, 2.0}, {5029, kRdVector, 0.0, {0.0, 0.0, 0.0}},
    {5059, kRdVector, 0.0, {1.0, 1.0, 1.0}}, {5060, kRdBool, 0.0}, {5061, kRdBool, 0.0}, {5062, kRdFloat, 1.0},
    {5063, kRdBool, 0.0}, {5030, kRdBool, 0.0}, {5064, kRdFloat, 1.0}, {5032, kRdBool, 0.0},
    {5033, kRdInt, 1100.0}, {5035, kRdInt, 0.0}, {5076, kRdBool, 0.0}, {5077, kRdBool, 0.0}, {5036, kRdInt, 0.0},
    {5038, kRdInt, 0.0}, {5039, kRdInt, 0.0}, {5040, kRdInt, 0.0}, {5065, kRdInt, 320.0}, {5066, kRdInt, 240.0},
    {5041, kRdPath}, {5042, kRdPath}, {5043, kRdInt, 36.0}, {5044, kRdFloat, 0.0},
    {5045, kRdFloat, 6.283185307179586}, {5046, kRdInt, 19.0}, {5047, kRdFloat, 1.5707963267948966},
    {5048, kRdFloat, -1.5707963267948966}, {5050, kRdBool, 0.0}, {5051, kRdBool, 0.0}, {5052, kRdBool, 0.0},
    {5079, kRdBool, 0.0}, {5080, kRdBool, 0.0}, {5053, kRdInt, 0.0}, {5056, kRdInt, 0.0}, {10022, kRdInt, 72.0},
    {5069, kRdFloat, 0.0}, {5071, kRdFloat, 1.0}, {5078, kRdBool, 0.0}, {5070, kRdInt, 0.0}, {5072, kRdInt, 0.0},
    {5073, kRdInt, 0.0}, {5074, kRdInt, 0.0}, {5082, kRdBool, 0.0}, {5075, kRdInt, 0.0}, {5200, kRdInt, 0.0},
    {5201, kRdInt, 0.0}, {5606, kRdBool, 0.0}, {5211, kRdBool, 0.0}, {5212, kRdBool, 0.0}, {5202, kRdInt, 0.0},
    {5203, kRdInt, 1106.0}, {5205, kRdInt, 0.0}, {5206, kRdPath}, {5207, kRdInt, 0.0}, {5208, kRdInt, 0.0},
    {5210, kRdInt, 0.0}, {5401, kRdInt, 0.0}, {5301, kRdBool, 0.0}, {5603, kRdInt, 0.0}, {5604, kRdInt, 0.0},
    {6023, kRdBool, 0.0}, {6024, kRdBool, 0.0}, {5502, kRdFloat, 128.0}, {6013, kRdInt, 0.0},
    {6012, kRdInt, 0.0}, {7002, kRdInt, 0.0}, {7000, kRdInt, 64.0}, {7001, kRdInt, 64.0}, {7003, kRdBool, 0.0},
    {7004, kRdBool, 0.0}, {7005, kRdBool, 0.0}, {7006, kRdBool, 0.0}, {7007, kRdBool, 0.0}, {7008, kRdBool, 0.0},
    {6003, kRdBool, 0.0}, {6005, kRdBool, 0.0}, {28507, kRdCustom}, {5204, kRdContainer}, {5702, kRdContainer},
    {8000, kRdInt, 0.0}, {8018, kRdBool, 0.0}, {8001, kRdBool, 0.0}, {8023, kRdBool, 0.0}, {8002, kRdBool, 0.0},
    {8003, kRdBool, 0.0}, {8004, kRdBool, 0.0}, {8007, kRdBool, 0.0}, {8005, kRdFloat, 1.0},
    {8006, kRdFloat, 0.0}, {8013, kRdBool, 0.0}, {8014, kRdVector, 0.0, {1.0, 0.0, 0.0}},
    {8015, kRdVector, 0.0, {0.0, 1.0, 0.0}}, {8009, kRdBool, 0.0}, {8011, kRdBool, 0.0}, {8010, kRdBool, 0.0},
    {8012, kRdBool, 0.0}, {8017, kRdBool, 0.0}, {8021, kRdBool, 0.0}, {8022, kRdBool, 0.0}, {8500, kRdBool, 0.0},
    {8501, kRdBool, 0.0}, {8502, kRdBool, 0.0}, {9000, kRdBool, 0.0}, {9001, kRdBool, 0.0}, {9002, kRdBool, 0.0},
    {9003, kRdFloat, 1.0}, {9004, kRdBool, 0.0}, {10002, kRdBool, 0.0}, {10003, kRdCustom},
    {10004, kRdBool, 0.0}, {10006, kRdBool, 0.0}, {10007, kRdBool, 0.0}, {10008, kRdBool, 0.0},
    {10011, kRdBool, 0.0}, {10012, kRdBool, 0.0}, {10013, kRdBool, 0.0}, {10015, kRdBool, 0.0},
    {10000, kRdBool, 0.0}, {10001, kRdLink}

};
// Keeps the table at exactly 157 rows, so adding or dropping a default breaks the build until the
// count is changed on purpose.
static_assert(sizeof(kDefaults) / sizeof(kDefaults[0]) == 157, "the render data sets 157 entries");
}  // namespace

// --- video posts and multipasses ---------------------------------------------------------------------

BaseVideoPost::BaseVideoPost(Int32 postType) : postType_(postType) { SetTypeId(kVideoPostType); }

// The base class gets the first chance at each chunk. Only a kVideoPostType chunk carries the post
// type, and any other id returns false so the caller can try it.
Bool BaseVideoPost::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  if (id != kVideoPostType) return false;
  file->ReadInt32(&postType_);
  return true;
}

// Base chunks come first, then one kVideoPostType chunk holding postType_. The && chain stops at
// the first failed write.
Bool BaseVideoPost::WriteChunks(HyperFile* file) {
  return BaseList2D::WriteChunks(file) && file->WriteChunkStart(kVideoPostType, 0) && file->WriteInt32(postType_) &&
         file->WriteChunkEnd();
}

// The destination must really be a BaseVideoPost, because the cast only catches null. The post
// type is copied before the base data.
Bool BaseVideoPost::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseVideoPost*>(destination);
  if (d == nullptr) return false;
  d->postType_ = postType_;
  return BaseList2D::CopyInto(destination, flags, translation);
}

// The copy is allocated with the same post type, so it is the same kind of post, and its data
// comes from CopyIntoWithLinks.
GeListNode* BaseVideoPost::Duplicate(Int32 flags, AliasTranslation* translation) {
  BaseVideoPost* copy = AllocateVideoPost(postType_);
  if (copy != nullptr && !CopyIntoWithLinks(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

// Every new multipass starts with 1002 set to 1 in its data container.
MultipassObject::MultipassObject() {
  SetTypeId(kMultipassType);
  DataContainer().SetInt32(1002, 1);
}

// Only the kMultipassType chunk holds passContainer_; other ids fall back to the caller.
Bool MultipassObject::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  if (id != kMultipassType) return false;
  file->ReadContainer(&passContainer_, true);
  return true;
}

Bool MultipassObject::WriteChunks(HyperFile* file) {
  return BaseList2D::WriteChunks(file) && file->WriteChunkStart(kMultipassType, 0) &&
         file->WriteContainer(passContainer_) && file->WriteChunkEnd();
}

// The pass container is copied first, and if that copy fails the whole copy fails before the base
// data is touched.
Bool MultipassObject::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<MultipassObject*>(destination);
  if (d == nullptr || !passContainer_.CopyTo(&d->passContainer_, translation)) return false;
  return BaseList2D::CopyInto(destination, flags, translation);
}

GeListNode* MultipassObject::Duplicate(Int32 flags, AliasTranslation* translation) {
  MultipassObject* copy = AllocateMultipass();
  if (copy != nullptr && !CopyIntoWithLinks(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

// Each kVideoPostType chunk becomes a new post, allocated with type kVideoPostType. Its own
// ReadChunk then overwrites postType_ from the stored value.
Bool RootVideoPost::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (RootList2D::ReadChunk(file, id, level)) return true;
  if (id != kVideoPostType) return false;
  return ReadNodeChunk(file, AllocateVideoPost(kVideoPostType));
}

Bool RootVideoPost::WriteChunks(HyperFile* file) { return WriteNodeChunks(file, kVideoPostType); }

// Each kMultipassType chunk in the list becomes a newly allocated multipass that reads itself.
Bool RootMultipass::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (RootList2D::ReadChunk(file, id, level)) return true;
  if (id != kMultipassType) return false;
  return ReadNodeChunk(file, AllocateMultipass());
}

Bool RootMultipass::WriteChunks(HyperFile* file) { return WriteNodeChunks(file, kMultipassType); }

// --- RenderData ---------------------------------------------------------------------------------------------

RenderData::RenderData() {
  SetTypeId(kRenderDataType);
  ValueContainer& c = DataContainer();
  // Rows are set in table order, which is also the order the entries are written.
  for (const RdRow& r : kDefaults) {
    switch (r.kind) {
      case kRdBool: c.SetBool(r.key, r.number != 0.0); break;
      case kRdInt: c.SetInt32(r.key, static_cast<Int32>(r.number)); break;
      case kRdFloat: c.SetFloat(r.key, r.number); break;
      case kRdVector: c.SetVector(r.key, Vector3(r.v[0], r.v[1], r.v[2])); break;
      case kRdPath: c.SetFilePath(r.key, FilePath()); break;
      case kRdTime: c.SetTime(r.key, TimeValue()); break;
      case kRdContainer: {
        ValueContainer sub;
        // Of the two container rows, only 5702 gets a starting entry (10024 = 353); 5204 stays
        // empty.
        if (r.key == 5702) sub.SetInt32(10024, 353);
        c.SetContainer(r.key, sub);
        break;
      }
      case kRdCustom:
        // 28507 gets a built-in colour profile through UseProfile; the other custom row, 10003,
        // gets an empty link-list value.
        if (r.key == 28507) {
          UseProfile(664);
        } else {
          c.SetValue(r.key, ValueVariant::OfType(kCustomLinkList));
        }
        break;
      case kRdLink: c.SetLink(r.key, nullptr); break;
    }
  }
  // Every render data starts with a child list; ReadChunk re-creates it only if it is missing.
  SetChildList(AllocateRootRenderData());
}

RenderData::~RenderData() = default;

void RenderData::Free(RenderData*& data) { DeleteObject(data); }

void RenderData::UseProfile(Int32 size) {
  // Built aside: an empty profile cannot be copied into a value.
  ColorProfileData* profile = ColorProfileData::Allocate();
  // If allocation fails, 28507 is left unset.
  if (profile == nullptr) return;
  ColorProfileData::SetBuiltInProfile(profile, size);
  DataContainer().SetValue(28507, ValueVariant(kCustomColorProfile, profile));
  ColorProfileData::Free(profile);
}

// The node goes after the predecessor only when that predecessor sits in this list. A null
// predecessor, or one from another list, makes the node go to the end.
void RenderData::InsertVideoPost(BaseList2D* node, BaseList2D* predecessor) {
  if (predecessor != nullptr && predecessor->ListHead() == &videoPosts_) {
    videoPosts_.InsertAfter(node, predecessor);
  } else {
    videoPosts_.Append(node);
  }
}

// Same rule as InsertVideoPost, applied to the multipass list.
void RenderData::InsertMultipass(BaseList2D* node, BaseList2D* predecessor) {
  if (predecessor != nullptr && predecessor->ListHead() == &multipasses_) {
    multipasses_.InsertAfter(node, predecessor);
  } else {
    multipasses_.Append(node);
  }
}

// Only the first node whose TypeId matches is deleted; if none matches, nothing changes.
void RenderData::RemoveVideoPost(Int32 postType) {
  for (GeListNode* n = videoPosts_.First(); n != nullptr; n = n->Next()) {
    if (n->TypeId() == postType) {
      DeleteObject(n);
      return;
    }
  }
}

// Each out pointer may be null and is then skipped. A missing entry reads as 0.0.
void RenderData::GetFrameSize(Float64* width, Float64* height, Float64* aspect, Float64* ratio) const {
  const ValueContainer& c = DataContainer();
  if (width != nullptr) *width = c.GetFloat(5008, 0.0);
  if (height != nullptr) *height = c.GetFloat(5009, 0.0);
  if (aspect != nullptr) *aspect = c.GetFloat(6008, 0.0);
  if (ratio != nullptr) *ratio = c.GetFloat(6006, 0.0);
}

void RenderData::SetFrameSize(Float64 width, Float64 height, Float64 aspect, Float64 ratio) {
  ValueContainer& c = DataContainer();
  // A width or height of zero or less is stored as 1.0, so the frame never gets a zero size.
  // Aspect and ratio are stored as given.
  c.SetFloat(5008, width <= 0.0 ? 1.0 : width);
  c.SetFloat(5009, height <= 0.0 ? 1.0 : height);
  c.SetFloat(6008, aspect);
  c.SetFloat(6006, ratio);
}

void RenderData::GetFrameSequence(Int32* a, Float64* rate, TimeValue* start, TimeValue* end, Int32* b) const {
  const ValueContainer& c = DataContainer();
  if (a != nullptr) *a = c.GetInt32(5016);
  if (rate != nullptr) *rate = c.GetFloat(5020);
  if (start != nullptr) *start = c.GetTime(5017);
  if (end != nullptr) *end = c.GetTime(5018);
  if (b != nullptr) *b = c.GetInt32(5019);
}

void RenderData::SetFrameSequence(Int32 a, Float64 rate, const TimeValue& start, const TimeValue& end, Int32 b) {
  ValueContainer& c = DataContainer();
  c.SetInt32(5016, a);
  c.SetFloat(5020, rate);
  c.SetTime(5017, start);
  c.SetTime(5018, end);
  c.SetInt32(5019, b);
}

// Rate 5020 is kept when it lies within 0.001 of a whole number, of 23.976 or of 29.97. Any other
// value becomes trunc(x + 0.1): 24.5 gives 24, and 29.95 gives 30. This branch returns true
// without calling the base class.
Bool RenderData::SetParameterValue(const ParameterId& id, const ValueVariant& value) {
  const Int32 first = id.LevelAt(0).id;
  if (first == 5020) {
    Float64 x = value.AsFloat();
    if (std::fabs(x - std::trunc(x)) > 0.001 && std::fabs(x - 23.976) > 0.001 && std::fabs(x - 29.97) > 0.001) {
      x = std::trunc(x + 0.1);
    }
    DataContainer().SetFloat(5020, x);
    return true;
  }
  // Only an Int32 above 1 triggers this. A post whose TypeId matches loses flag 4; otherwise a new
  // post of that type is appended. If that allocation fails, 5300 is reset to 0 and the base
  // setter is skipped. In every other case the value is then stored by the base class.
  if (first == 5300 && value.TypeTag() == kTagInt32 && value.AsInt32() > 1) {
    const Int32 type = value.AsInt32();
    GeListNode* found = nullptr;
    for (GeListNode* n = videoPosts_.First(); n != nullptr && found == nullptr; n = n->Next()) {
      if (n->TypeId() == type) found = n;
    }
    if (found != nullptr) {
      static_cast<BaseList2D*>(found)->ClearFlags(4);
    } else {
      BaseVideoPost* post = AllocateVideoPost(type);
      if (post == nullptr) {
        DataContainer().SetInt32(5300, 0);
        return true;
      }
      videoPosts_.Append(post);
    }
  }
  return BaseList2D::SetParameterValue(id, value);
}

// The child list, video posts and multipasses are each written only when non-empty, in that order.
// The aux_ chunk is always written, and it is written last.
Bool RenderData::WriteChunks(HyperFile* file) {
  if (!BaseList2D::WriteChunks(file)) return false;
  if (ChildList() != nullptr && ChildList()->First() != nullptr &&
      !(file->WriteChunkStart(kChunkList, 0) && ChildList()->WriteChunks(file) && file->WriteChunkEnd())) {
    return false;
  }
  if (videoPosts_.First() != nullptr &&
      !(file->WriteChunkStart(110130, 0) && videoPosts_.WriteChunks(file) && file->WriteChunkEnd())) {
    return false;
  }
  if (multipasses_.First() != nullptr &&
      !(file->WriteChunkStart(300001049, 0) && multipasses_.WriteChunks(file) && file->WriteChunkEnd())) {
    return false;
  }
  return file->WriteChunkStart(300001047, 0) && file->WriteContainer(aux_) && file->WriteChunkEnd();
}

namespace {
// Chunks 110130 and 300001049 hold one list chunk (or nothing): its marker, then the list.
void ReadListChunk(HyperFile* file, RootList2D* list) {
  // An end marker right away means the chunk is empty. Any marker other than a chunk start sets a
  // value-type error. Only one nested chunk is handed to the list.
  Int32 marker = 0;
  if (!file->ReadMarker(&marker) || marker == kHfChunkEnd) return;
  Int32 id = 0;
  Int32 level = 0;
  if (marker != kHfChunkStart) {
    file->SetError(kHfErrorValueType);
    return;
  }
  if (file->ReadChunkHeader(&id, &level)) list->ReadChunk(file, id, level);
}
}  // namespace

Bool RenderData::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  switch (id) {
    case kChunkList:
      // If the child list cannot be created, an out-of-memory error is set on the file, but the
      // chunk still counts as handled.
      if (ChildList() == nullptr) SetChildList(AllocateRootRenderData());
      if (ChildList() == nullptr) {
        file->SetError(kHfErrorOutOfMemory);
        return true;
      }
      ChildList()->ReadChunkLoop(file, true);
      return true;
    case 110130:
      ReadListChunk(file, &videoPosts_);
      // For files below version 8010, posts carrying flag 16 also get flag 4.
      if (file->FileVersion() < 8010) {
        for (GeListNode* n = videoPosts_.First(); n != nullptr; n = n->Next()) {
          auto* post = static_cast<BaseList2D*>(n);
          if (post->TestFlags(16)) post->SetFlags(4);
        }
      }
      return true;
    case 300001049: ReadListChunk(file, &multipasses_); return true;
    case 300001047: file->ReadContainer(&aux_, true); return true;
    case kRenderDataType:
      // This chunk is taken only from files below version 7500; for newer files it is left
      // unhandled. After the container is read, level 0 or 1 data is converted, the node name is
      // taken from 5000, and the container is upgraded.
      if (!file->IsFileVersionBelow7500()) return false;
      if (!file->ReadContainer(&DataContainer(), false)) return true;
      if (level < 2) ConvertLegacySettings();
      SetNodeName(DataContainer().GetString(5000));
      UpgradeLegacyContainer(&DataContainer(), true);
      return true;
    default: return false;
  }
}

// Clamps 5002 to at most 2. It then turns legacy entries into posts: 5001 set to 1 or 2 gives a
// 1001009 post, a non-zero 5053 gives a 1001010 post holding 5053 - 1, and a non-empty 5042 path
// gives a 1001015 post. Any failed allocation returns at once and skips every later step,
// including the removals. Cleared 5050 or 5051 removes a 1001049 or 1001007 post.
void RenderData::ConvertLegacySettings() {
  ValueContainer& c = DataContainer();
  if (c.GetInt32(5002) > 2) c.SetInt32(5002, 2);
  const Int32 legacy = c.GetInt32(5001);
  if (legacy == 1 || legacy == 2) {
    BaseVideoPost* post = AllocateVideoPost(1001009);
    if (post == nullptr) return;
    ValueContainer& p = post->DataContainer();
    p.SetBool(1000, legacy == 2);
    p.SetBool(1001, c.GetBool(5030));
    p.SetBool(1002, c.GetBool(5032));
    p.SetBool(1003, c.GetBool(5060));
    p.SetVector(1004, c.GetVector(5029));
    p.SetVector(1005, c.GetVector(5059));
    p.SetBool(1006, true);
    p.SetInt32(1007, 6);
    videoPosts_.Append(post);
  }
  if (c.GetInt32(5053) != 0) {
    BaseVideoPost* post = AllocateVideoPost(1001010);
    if (post == nullptr) return;
    post->DataContainer().SetInt32(1000, c.GetInt32(5053) - 1);
    post->DataContainer().SetFloat(1002, c.GetFloat(5062));
    videoPosts_.Append(post);
  }
  const FilePath legacyFile = c.GetFilePath(5042);
  if (!legacyFile.IsEmpty()) {
    BaseVideoPost* post = AllocateVideoPost(1001015);
    if (post == nullptr) return;
    post->DataContainer().SetFilePath(1000, legacyFile);
    videoPosts_.Append(post);
  }
  if (!c.GetBool(5050)) RemoveVideoPost(1001049);
  if (!c.GetBool(5051)) RemoveVideoPost(1001007);
}

void RenderData::UpgradeLegacyContainer(ValueContainer* c, Bool flag) {
  if (c == nullptr) return;
  // With flag, 5100 and 5126 all set, 5129 becomes 0 and 5128 is recomputed from n. First b =
  // round(sqrt(n/pi)), then b is multiplied by round(b*pi), then half of b is added, and the
  // result is clamped to 1..10000. For n = 100: b = 6, then 6*19 = 114, then 114 + 57 = 171. Any n
  // of 0 or less ends at the clamp and gives 1.
  if (flag && c->GetBool(5100) && c->GetBool(5126)) {
    c->SetFloat(5129, 0.0);
    const Int32 n = c->GetInt32(5128);
    const Float64 pi = 3.141592653589793;
    Int64 b = static_cast<Int64>(std::sqrt((n > 0 ? n : 0) / pi) + 0.5);
    b = b * static_cast<Int64>(static_cast<Float64>(b) * pi + 0.5);
    b = b + b / 2;
    c->SetInt32(5128, static_cast<Int32>(b < 1 ? 1 : (b > 10000 ? 10000 : b)));
  }
  // 5126 takes precedence over 5124. If neither is set, 5131 keeps its value.
  if (c->GetBool(5126)) {
    c->SetInt32(5131, 1);
  } else if (c->GetBool(5124)) {
    c->SetInt32(5131, 2);
  }
}

// Both lists are copied with links before aux_ and the base data. If either list copy fails, the
// method returns false before those later steps run.
Bool RenderData::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<RenderData*>(destination);
  if (d == nullptr || !videoPosts_.CopyIntoWithLinks(&d->videoPosts_, flags, translation) ||
      !multipasses_.CopyIntoWithLinks(&d->multipasses_, flags, translation)) {
    return false;
  }
  aux_.CopyTo(&d->aux_, translation);
  return BaseList2D::CopyInto(destination, flags, translation);
}

// CopyWithChildren is used, so the child list travels with the copy.
GeListNode* RenderData::Duplicate(Int32 flags, AliasTranslation* translation) {
  RenderData* copy = AllocateRenderData();
  if (copy != nullptr && !CopyWithChildren(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

RenderData* AllocateRenderData() { return NewObject<RenderData>(); }
MultipassObject* AllocateMultipass() { return NewObject<MultipassObject>(); }
BaseVideoPost* AllocateVideoPost(Int32 postType) { return NewObject<BaseVideoPost>(postType); }

namespace {
// Factories for all three families accept any type; only the video-post factory passes the type
// on.
void RegisterRenderData() {
  RegisterNodeClass(kFamilyRenderData, kAnyType, [](Int32) -> GeListNode* { return AllocateRenderData(); });
  RegisterNodeClass(kFamilyVideoPost, kAnyType, [](Int32 type) -> GeListNode* { return AllocateVideoPost(type); });
  RegisterNodeClass(kFamilyMultipass, kAnyType, [](Int32) -> GeListNode* { return AllocateMultipass(); });
}
// Hands RegisterRenderData to the model registration.
const ModelRegistration kRenderDataUnit(&RegisterRenderData);
}  // namespace

}  // namespace scenelib
