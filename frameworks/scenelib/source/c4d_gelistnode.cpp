/*
 * Implements the base behaviour of the node family: chunk reading and writing, placement in lists,
 * the 128 node bits, the kept raw plug-in chunk, and copying. PrivateChunk and NodeData answer
 * that they handled nothing when reading or asked for parameters, and succeed without work when
 * writing or copying. GeListNode stores its bits and, in some cases, its alias goal in chunk
 * 110069. ReadChunkLoop offers each chunk to the virtual ReadChunk and passes over whatever the
 * handler left. CopyIntoWithLinks and CopyWithChildren wrap CopyInto in one alias translation and
 * resolve it only when they created it themselves.
 */
#include "c4d_gelistnode.h"

#include <cstring>

#include "c4d_apphooks.h"
#include "c4d_baselist.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_rootlist.h"

namespace scenelib {

// --- PrivateChunk ------------------------------------------------------------------------------------

Bool PrivateChunk::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  (void)file;
  (void)id;
  (void)level;
  // Answering false marks the chunk as unhandled, so ReadChunkLoop skips all of it.
  return false;
}

Bool PrivateChunk::WriteChunks(HyperFile* file) {
  (void)file;
  return true;
}

Bool PrivateChunk::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  (void)destination;
  (void)flags;
  (void)translation;
  return true;
}

Bool PrivateChunk::GetParameterValue(const ParameterId& id, ValueVariant* value) {
  (void)id;
  (void)value;
  return false;
}

Bool PrivateChunk::SetParameterValue(const ParameterId& id, const ValueVariant& value) {
  (void)id;
  (void)value;
  return false;
}

// --- NodeData ------------------------------------------------------------------------------------------

Bool NodeData::ReadData(HyperFile* file, Int32 id, Int32 level) {
  (void)file;
  (void)id;
  (void)level;
  // False means the data read nothing of its own; the caller still has to pass over the chunk.
  return false;
}

Bool NodeData::HandleMessage(BaseList2D* owner, Int32 type, void* data, void* extra) {
  (void)owner;
  (void)type;
  (void)data;
  (void)extra;
  return false;
}

// --- GeListNode ---------------------------------------------------------------------------------------

GeListNode::GeListNode() : goal_(this) {}

GeListNode::~GeListNode() {
  FreeRawChunk();
  // Deleting the child list deletes every child before this node leaves its own list.
  DeleteObject(childHead_);
  Detach();
}

void GeListNode::FreeRawChunk() {
  FreeMemory(rawData_);
  rawSize_ = 0;
  rawLevel_ = 0;
}

void GeListNode::TakeRawChunk(UInt8* bytes, Int64 size, Int32 level) {
  FreeMemory(rawData_);
  rawData_ = bytes;
  // A null buffer always stores size 0, whatever size was passed, so RawSize never describes
  // missing bytes.
  rawSize_ = bytes != nullptr ? size : 0;
  rawLevel_ = level;
}

Bool GeListNode::CopyRawChunkFrom(const GeListNode& source) {
  FreeMemory(rawData_);
  rawSize_ = 0;
  // The level is taken even when the source holds no bytes; an empty source leaves this node empty
  // and returns true.
  rawLevel_ = source.rawLevel_;
  if (source.rawData_ == nullptr || source.rawSize_ <= 0) return true;
  rawData_ = static_cast<UInt8*>(AllocateMemory(static_cast<UInt64>(source.rawSize_)));
  // If allocation fails, rawData_ is null and rawSize_ is 0, so the node is left consistently
  // empty.
  if (rawData_ == nullptr) return false;
  std::memcpy(rawData_, source.rawData_, static_cast<size_t>(source.rawSize_));
  rawSize_ = source.rawSize_;
  return true;
}

void GeListNode::SetChildList(RootList2D* head) {
  // Without this check, passing the current head would delete it and then store the dangling
  // pointer.
  if (head == childHead_) return;
  DeleteObject(childHead_);
  childHead_ = head;
  // Only a base-list node becomes the owner of its child list; any other node sets a null owner.
  if (head != nullptr) head->SetOwner(IsBaseList() ? static_cast<BaseList2D*>(this) : nullptr);
}

GeListNode* GeListNode::Duplicate(Int32 flags, AliasTranslation* translation) {
  (void)flags;
  (void)translation;
  return nullptr;
}

Bool GeListNode::SendMessage(Int32 type, void* data, void* extra) {
  (void)type;
  (void)data;
  (void)extra;
  return false;
}

GeListNode* GeListNode::Parent() const {
  if (listHead_ == nullptr) return nullptr;
  return listHead_->Owner();
}

GeListNode* GeListNode::FirstChild() const { return childHead_ != nullptr ? childHead_->First() : nullptr; }
GeListNode* GeListNode::LastChild() const { return childHead_ != nullptr ? childHead_->Last() : nullptr; }

void GeListNode::InsertBefore(GeListNode* reference) {
  // A reference that is not in a list leaves this node detached and its document unchanged.
  if (reference == nullptr || reference->listHead_ == nullptr) return;
  reference->listHead_->InsertBefore(this, reference);
  document_ = reference->document_;
}

void GeListNode::InsertAfter(GeListNode* reference) {
  if (reference == nullptr || reference->listHead_ == nullptr) return;
  reference->listHead_->InsertAfter(this, reference);
  document_ = reference->document_;
}

void GeListNode::PrependUnder(GeListNode* parent) {
  // A parent without a child list takes no children; this call never creates one.
  if (parent == nullptr || parent->childHead_ == nullptr) return;
  parent->childHead_->Prepend(this);
  document_ = parent->document_;
}

void GeListNode::AppendUnder(GeListNode* parent) {
  if (parent == nullptr || parent->childHead_ == nullptr) return;
  parent->childHead_->Append(this);
  document_ = parent->document_;
}

void GeListNode::Detach() {
  Remove();
  listHead_ = nullptr;
  document_ = nullptr;
}

Bool GeListNode::TestBit(Int32 bit) const {
  if (bit >= 0) {
    // Indices past the array are clamped to the fourth word. For example, bit 100 gives word 3 and
    // mask 1<<4, and bit 130 gives word 3 (clamped from 4) and mask 1<<2.
    const Int32 word = bit / 32 < 3 ? bit / 32 : 3;
    return (bits_[word] & (1u << (bit % 32))) != 0;
  }
  // Bit -1 tests bits_[0] as a whole and -4 tests bits_[3].
  if (bit >= -4) return bits_[-bit - 1] != 0;
  ReportAssertion(24, "c4d_gelistnode");
  return false;
}

Bool GeListNode::ModifyBit(Int32 bit, Int32 mode) {
  if (bit < 0) return false;
  const Int32 word = bit / 32 < 3 ? bit / 32 : 3;
  const UInt32 mask = 1u << (bit % 32);
  const UInt32 before = bits_[word];
  // Only bits 4 to 7 are masked off. So mode 0x21 acts as a set, while 0x101 matches no case and
  // returns false.
  switch (mode & ~0xF0) {
    case kBitSet: bits_[word] |= mask; break;
    case kBitClear: bits_[word] &= ~mask; break;
    case kBitToggle: bits_[word] ^= mask; break;
    default: return false;
  }
  // Setting a bit that is already set returns false.
  return bits_[word] != before;
}

Bool GeListNode::WriteChunks(HyperFile* file) {
  // The word count comes before the words, so a reader can accept more or fewer than four.
  if (file == nullptr || !file->WriteChunkStart(kChunkListNode, 2) || !file->WriteInt32(4)) return false;
  for (UInt32 word : bits_) {
    if (!file->WriteInt32(static_cast<Int32>(word))) return false;
  }
  // The goal is written only by nodes that are not base lists and whose goal is linked. A flag
  // byte of 1 or 0 tells the reader whether the goal follows.
  const bool withGoal = !IsBaseList() && goal_.IsLinked();
  if (!file->WriteUInt8(withGoal ? 1 : 0)) return false;
  if (withGoal) goal_.Write(file);
  return file->WriteChunkEnd();
}

Bool GeListNode::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (id != kChunkListNode || file == nullptr) return false;
  Int32 count = 0;
  if (!file->ReadInt32(&count) || !file->CheckCount(count, 5)) return false;
  for (Int32 i = 0; i < count; ++i) {
    Int32 word = 0;
    if (!file->ReadInt32(&word)) return false;
    // Words beyond the fourth are still read, keeping the file position right, but they are
    // dropped.
    if (i < 4) bits_[i] = static_cast<UInt32>(word);
  }
  // Chunks below level 2 carry no goal flag byte.
  if (level >= 2) {
    UInt8 linked = 0;
    if (!file->ReadUInt8(&linked)) return false;
    if (linked != 0 && !goal_.Read(file)) return false;
  }
  return true;
}

Bool GeListNode::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<GeListNode*>(destination);
  if (d == nullptr) return false;
  std::memcpy(d->bits_, bits_, sizeof bits_);
  // Bits are copied every time; registering the goal is what lets links to this node follow the
  // copy.
  if ((flags & kCopyNoGoal) == 0) goal_.RegisterCopy(&d->goal_, translation);
  return true;
}

Bool GeListNode::WriteAsChunk(HyperFile* file, Int32 id) {
  return file != nullptr && file->WriteChunkStart(id, 0) && WriteChunks(file) && file->WriteChunkEnd();
}

namespace {
// A chunk marker: true with `end` set for a chunk end; any other value is refused (-100).
bool ReadChunkMarker(HyperFile* file, bool* end) {
  Int32 marker = 0;
  if (!file->ReadMarker(&marker)) return false;
  *end = marker == kHfChunkEnd;
  if (*end || marker == kHfChunkStart) return true;
  file->SetError(kHfErrorValueType);
  return false;
}
}  // namespace

Bool GeListNode::ReadChunkLoop(HyperFile* file, Bool continueAfterUnhandled) {
  if (file == nullptr || file->GetError() != 0) return false;
  for (;;) {
    bool end = false;
    if (!ReadChunkMarker(file, &end)) return false;
    if (end) return file->AcceptChunkEnd();
    // outer is the depth the file must return to once this chunk is finished, whatever the handler
    // did.
    const Int32 outer = file->ChunkDepth() - 1;
    Int32 id = 0;
    Int32 level = 0;
    if (!file->ReadChunkHeader(&id, &level)) return false;
    const Bool handled = ReadChunk(file, id, level);
    if (file->GetError() != 0) return false;
    // Whatever the handler left of the chunk (all of an unhandled one) is passed over.
    while (file->ChunkDepth() > outer) {
      if (!file->SkipToChunkEnd()) return false;
    }
    // A handler that closed more chunks than its own would shift every later read, so it counts as
    // bad data.
    if (file->ChunkDepth() < outer) {  // a handler read past its own chunk
      file->SetError(kHfErrorBadData);
      return false;
    }
    // With continueAfterUnhandled false, the first unhandled chunk ends the loop successfully,
    // after it has been skipped.
    if (!handled && !continueAfterUnhandled) return true;
    const Int32 stop = file->LoadFlags();
    // Load flags 0x800 and 0x400 stop reading early, right after the chunk ids named here, with
    // success.
    if (((stop & 0x800) != 0 && id == 110015) || ((stop & 0x400) != 0 && id == 110024 && level == 2)) return true;
    // Running out of bytes before an end marker counts as an end-of-file error.
    if (file->BytesLeft() <= 0) {
      file->SetError(kHfErrorEnd);
      return false;
    }
  }
}

Bool GeListNode::ReadChunkBlock(HyperFile* file, Bool readEnclosingMarker) {
  if (file == nullptr || file->GetError() != 0) return false;
  if (readEnclosingMarker) {
    bool end = false;
    if (!ReadChunkMarker(file, &end)) return false;
    // An end marker in place of the enclosing start means the block is empty.
    if (end) return file->AcceptChunkEnd();
    if (!file->ReadChunkHeader(nullptr, nullptr)) return false;
  }
  return ReadChunkLoop(file, true);
}

Bool GeListNode::CopyIntoWithLinks(GeListNode* destination, Int32 flags, AliasTranslation* translation) {
  if (destination == nullptr) return false;
  // With a given translation, the caller resolves it; with kCopyExact, no translation is made at
  // all.
  if (translation != nullptr || (flags & kCopyExact) != 0) return CopyInto(destination, flags, translation);
  AliasTranslation temporary;
  if (!AliasTranslation::Create(&temporary)) return false;
  if (!CopyInto(destination, flags, &temporary)) return false;
  // The temporary translation is resolved only after CopyInto succeeds.
  temporary.Resolve(true);
  return true;
}

Bool GeListNode::CopyWithChildren(GeListNode* copy, Int32 flags, AliasTranslation* translation) {
  if (copy == nullptr) return false;
  AliasTranslation temporary;
  AliasTranslation* t = translation;
  // With kCopyExact and no translation given, t stays null for the node and all of its children.
  if (t == nullptr && (flags & kCopyExact) == 0) {
    if (!AliasTranslation::Create(&temporary)) return false;
    t = &temporary;
  }
  if (!CopyInto(copy, flags, t)) return false;
  if ((flags & kCopyNoChildren) == 0) {
    for (GeListNode* c = FirstChild(); c != nullptr; c = c->Next()) {
      // Every child is duplicated with the same translation, so links between siblings point to
      // their copies.
      GeListNode* child = c->Duplicate(flags, t);
      // On failure, the children already appended stay under the copy and the temporary is not
      // resolved.
      if (child == nullptr) return false;
      child->AppendUnder(copy);
    }
  }
  if (t == &temporary) temporary.Resolve(true);
  return true;
}

Bool GeListNode::GetParameterById(Int32 id, ValueVariant* value) {
  // Goes through the virtual GetParameterValue, so derived nodes supply the answer.
  return GetParameterValue(ParameterId(ParameterIdLevel(id, 0, 0)), value);
}

Bool GeListNode::SetParameterById(Int32 id, const ValueVariant& value) {
  return SetParameterValue(ParameterId(ParameterIdLevel(id, 0, 0)), value);
}

}  // namespace scenelib
