/*
 * A growable list of LinkListEntry records built by placement new into cleared raw memory, with
 * each destructor run by hand; count_ entries are live out of capacity_ slots. Reserve moves
 * entries into a larger block by swapping their link and container, so nothing is copied; Resize,
 * InsertObject and CopyFrom all grow through it. TypeWrite stores only entries whose link still
 * has a target, and TypeRead reads that layout back, taking the containers only from level 2. The
 * document argument of the lookups is not used.
 */
#include "c4d_linklist.h"

#include <new>

#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

void LinkListData::Clear() {
  // Destroyed from last to first, then the block goes; capacity drops to zero, so the next growth
  // allocates anew.
  for (Int64 i = count_ - 1; i >= 0; --i) entries_[i].~LinkListEntry();
  FreeMemory(entries_);
  count_ = 0;
  capacity_ = 0;
}

Bool LinkListData::Reserve(Int64 capacity) {
  if (capacity <= capacity_) return true;
  // The cap keeps the byte size within INT32_MAX; a larger request fails without touching the
  // list.
  if (capacity > INT32_MAX / static_cast<Int64>(sizeof(LinkListEntry))) return false;
  auto* fresh = static_cast<LinkListEntry*>(AllocateMemoryCleared(static_cast<UInt64>(capacity) * sizeof(LinkListEntry)));
  if (fresh == nullptr) return false;
  for (Int64 i = 0; i < count_; ++i) {
    // Each fresh slot gets an empty entry and swaps in the old link and container, so the old slot
    // holds empty ones when its destructor runs.
    LinkListEntry* e = new (&fresh[i]) LinkListEntry();
    e->link.Swap(entries_[i].link);
    e->data.Swap(entries_[i].data);
    e->flags = entries_[i].flags;
    e->mark = entries_[i].mark;
    entries_[i].~LinkListEntry();
  }
  FreeMemory(entries_);
  entries_ = fresh;
  capacity_ = capacity;
  return true;
}

Bool LinkListData::Resize(Int64 n) {
  if (n < 0) return false;
  // Reserve is the only step that can fail, and it runs before any entry is destroyed or built, so
  // a failure leaves the list as it was.
  if (n > capacity_ && !Reserve(n)) return false;
  while (count_ > n) entries_[--count_].~LinkListEntry();
  while (count_ < n) new (&entries_[count_++]) LinkListEntry();
  return true;
}

BaseList2D* LinkListData::GetObjectAt(BaseDocument* document, Int32 index) const {
  (void)document;
  const LinkListEntry* e = EntryAt(index);
  // Null both for an index outside the list and for a link whose target is gone.
  return e != nullptr ? e->link.GetTarget() : nullptr;
}

Int32 LinkListData::FindObjectIndex(BaseDocument* document, BaseList2D* node) const {
  (void)document;
  if (node == nullptr) return -1;
  for (Int64 i = 0; i < count_; ++i) {
    // The first matching entry wins; a node linked twice reports the lower index.
    if (entries_[i].link.GetTarget() == node) return static_cast<Int32>(i);
  }
  return -1;
}

Bool LinkListData::InsertObject(BaseList2D* node, Int32 flags) {
  // Growth: 0 slots to 4, then 4 to 8, 8 to 16.
  if (count_ >= capacity_ && !Reserve(capacity_ < 4 ? 4 : capacity_ * 2)) return false;
  LinkListEntry* e = new (&entries_[count_++]) LinkListEntry();
  e->flags = flags;
  // When the link cannot be bound, the new entry is destroyed and the count goes back, so the list
  // is as before the call.
  if (!e->link.SetTarget(node)) {
    entries_[--count_].~LinkListEntry();
    return false;
  }
  return true;
}

LinkListData* LinkListData::Allocate() { return NewObject<LinkListData>(); }

void LinkListData::Free(LinkListData*& list) { DeleteObject(list); }

Bool LinkListData::CopyFrom(const LinkListData& source, AliasTranslation* translation) {
  if (&source == this) return true;
  // The list is cleared first, so a failing Resize leaves it empty rather than partly copied.
  Clear();
  if (source.count_ == 0) return true;
  if (!Resize(source.count_)) return false;
  for (Int64 i = 0; i < source.count_; ++i) {
    LinkListEntry& from = source.entries_[i];
    LinkListEntry& to = entries_[i];
    to.flags = from.flags;
    // The link and the container go through the translation, so links can be re-bound to copied
    // nodes.
    from.link.CopyInto(&to.link, translation);
    from.data.CopyTo(&to.data, translation);
    to.mark = from.mark;
  }
  return true;
}

Bool LinkListData::Equals(const LinkListData& other) const {
  if (count_ != other.count_) return false;
  for (Int64 i = 0; i < count_; ++i) {
    const LinkListEntry& p = entries_[i];
    const LinkListEntry& q = other.entries_[i];
    // Targets are compared by pointer; two links to the same node are equal.
    if (p.flags != q.flags || p.link.GetTarget() != q.link.GetTarget() || p.data.Differs(q.data) || p.mark != q.mark) {
      return false;
    }
  }
  return true;
}

Bool LinkListData::TypeWrite(const void* list, HyperFile* file) {
  const auto* l = static_cast<const LinkListData*>(list);
  if (l == nullptr || file == nullptr) return false;
  // Dead links are skipped in all three passes so the count matches what follows: 3 entries with
  // one dead write 2, then two flag and link pairs, then two containers.
  Int32 live = 0;
  for (Int64 i = 0; i < l->count_; ++i) {
    if (l->entries_[i].link.GetTarget() != nullptr) ++live;
  }
  if (!file->WriteInt32(live)) return false;
  for (Int64 i = 0; i < l->count_; ++i) {
    const LinkListEntry& e = l->entries_[i];
    if (e.link.GetTarget() == nullptr) continue;
    if (!file->WriteInt32(e.flags) || !e.link.Write(file)) return false;
  }
  for (Int64 i = 0; i < l->count_; ++i) {
    const LinkListEntry& e = l->entries_[i];
    if (e.link.GetTarget() != nullptr && !file->WriteContainer(e.data)) return false;
  }
  // Individual writes can fail quietly; the file's error state decides the answer.
  return file->GetError() == 0;
}

Bool LinkListData::TypeRead(void* list, HyperFile* file, Int32 level) {
  auto* l = static_cast<LinkListData*>(list);
  if (l == nullptr || file == nullptr) return false;
  Int32 count = 0;
  // An entry takes an Int32 and a memory block: at least 10 bytes.
  if (!file->ReadInt32(&count) || !file->CheckCount(count, 10)) return false;
  // Clearing before Resize makes every one of the count entries new and empty.
  l->Clear();
  if (!l->Resize(count)) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  for (Int32 i = 0; i < count; ++i) {
    // A failing read returns false with the list still holding count entries, only some filled.
    if (!file->ReadInt32(&l->entries_[i].flags) || !l->entries_[i].link.Read(file)) return false;
  }
  // Level-1 data has no containers; the entries keep empty ones.
  if (level > 1) {
    for (Int32 i = 0; i < count; ++i) {
      if (!file->ReadContainer(&l->entries_[i].data, true)) return false;
    }
  }
  return true;
}

namespace {
void RegisterLinkList() { LinkListData::Register(); }
const ModelRegistration kLinkList(&RegisterLinkList);
}  // namespace

}  // namespace scenelib
