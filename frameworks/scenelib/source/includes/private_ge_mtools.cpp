/*
 * Implements two helper containers. The first is an intrusive doubly linked list of GeToolNode2D
 * cells held between the head_ and tail_ sentinels; the second is a growable array of untyped
 * pointers tracked by count_ and capacity_. The list can either free its cells or only unlink
 * them, and the array grows on demand in InsertAt.
 */
#include "private_ge_mtools.h"

namespace scenelib {

void GeToolList2D::FreeAll() {
  GeToolNode2D* cell = head_.next_;
  while (cell != nullptr && cell != &tail_) {
    GeToolNode2D* following = cell->next_;
    if (following == &tail_) following = nullptr;
    // The destructor unlinks the cell, so its successor is taken first. FreeMemory needs the start
    // of the block, which dynamic_cast<void*> gives even for a cell inside a derived object.
    void* block = dynamic_cast<void*>(cell);  // the start of the most derived object
    cell->~GeToolNode2D();                    // virtual destructor (unlinks itself)
    FreeMemory(block);
    cell = following;
  }
  Relink();
}

void GeToolList2D::UnlinkAll() {
  while (!IsEmpty()) head_.next_->Remove();
}

Int32 GeToolList2D::Count() const {
  Int32 n = 0;
  for (GeToolNode2D* c = First(); c != nullptr; c = c->NextCell()) ++n;
  return n;
}

bool GeToolDynArray::Grow() {
  Int64 cap;
  if (capacity_ == 0) {
    cap = initialCapacity_;
  } else {
    cap = growBy_ == 0 ? static_cast<Int64>(capacity_) * 2 : static_cast<Int64>(capacity_) + growBy_;
  }
  // Growth goes to initialCapacity_ first, then doubles or adds growBy_: 8 becomes 16 with growBy_
  // 0. No growth, or more than INT32_MAX bytes, fails. Cleared memory keeps the spare slots null.
  if (cap <= capacity_ || cap > INT32_MAX / static_cast<Int64>(sizeof(void*))) return false;
  void** fresh = static_cast<void**>(AllocateMemoryCleared(static_cast<UInt64>(cap) * sizeof(void*)));
  if (fresh == nullptr) return false;
  if (count_ > 0) std::memcpy(fresh, items_, static_cast<size_t>(count_) * sizeof(void*));
  FreeMemory(items_);
  items_ = fresh;
  capacity_ = static_cast<Int32>(cap);
  return true;
}

Bool GeToolDynArray::InsertAt(void* pointer, Int32 index) {
  if (count_ >= capacity_ && !Grow()) return false;
  // An index past the end appends, and a negative index inserts at the front.
  if (index > count_) index = count_;
  if (index < 0) index = 0;
  if (index < count_) {
    std::memmove(items_ + index + 1, items_ + index, static_cast<size_t>(count_ - index) * sizeof(void*));
  }
  items_[index] = pointer;
  ++count_;
  return true;
}

Bool GeToolDynArray::RemoveAt(Int32 index) {
  if (index < 0 || index >= count_) return false;
  std::memmove(items_ + index, items_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(void*));
  --count_;
  items_[count_] = nullptr;
  return true;
}

Int32 GeToolDynArray::IndexOf(const void* pointer) const {
  for (Int32 i = 0; i < count_; ++i) {
    if (items_[i] == pointer) return i;
  }
  return -1;
}

void GeToolDynArray::Clear() {
  FreeMemory(items_);
  count_ = 0;
  capacity_ = 0;
}

}  // namespace scenelib
