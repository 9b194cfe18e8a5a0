// Tool lists (intrusive doubly linked lists) and dynamic arrays.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "c4d_memory.h"
#include "c4d_types.h"

namespace scenelib {

class HyperFile;

// --- intrusive list --------------------------------------------------------------------------

class GeToolNode2D {
 public:
  GeToolNode2D() = default;
  GeToolNode2D(const GeToolNode2D&) = delete;
  GeToolNode2D& operator=(const GeToolNode2D&) = delete;
  // Destroying a cell unlinks it first, so a list never keeps a pointer to a dead cell.
  virtual ~GeToolNode2D() { Remove(); }

  // Acts only when both links are set. An unlinked cell, or a sentinel with one null link, is left
  // as is. The links are nulled afterwards, so a second call does nothing.
  void Remove() {
    if (prev_ != nullptr && next_ != nullptr) {
      prev_->next_ = next_;
      next_->prev_ = prev_;
      prev_ = nullptr;
      next_ = nullptr;
    }
  }
  bool IsLinked() const { return prev_ != nullptr && next_ != nullptr; }
  // The following / preceding cell, or null at the ends (sentinels are never returned).
  GeToolNode2D* NextCell() const { return (next_ != nullptr && next_->next_ != nullptr) ? next_ : nullptr; }
  // The head sentinel's prev_ is null, so a preceding node whose own prev_ is null is the head,
  // and null is returned instead.
  GeToolNode2D* PrevCell() const { return (prev_ != nullptr && prev_->prev_ != nullptr) ? prev_ : nullptr; }

 private:
  // Lets the list set the private links of its sentinels and of the cells it inserts.
  friend class GeToolList2D;
  GeToolNode2D* next_ = nullptr;
  GeToolNode2D* prev_ = nullptr;
};

// Owns its cells: FreeAll and the destructor destroy them and release their memory through the
// allocation layer, so cells that a list frees come from AllocateMemory (NewObject).
class GeToolList2D {
 public:
  // Starts empty, with head and tail pointing at each other. Copying is deleted because the cells'
  // links point at these member sentinels.
  GeToolList2D() { Relink(); }
  GeToolList2D(const GeToolList2D&) = delete;
  GeToolList2D& operator=(const GeToolList2D&) = delete;
  virtual ~GeToolList2D() { FreeAll(); }

  // Empty exactly when the head sentinel points straight at the tail sentinel.
  bool IsEmpty() const { return head_.next_ == &tail_; }
  GeToolNode2D* First() const { return IsEmpty() ? nullptr : head_.next_; }
  GeToolNode2D* Last() const { return IsEmpty() ? nullptr : tail_.prev_; }

  // The old first node is read through head_.next_ before that pointer is overwritten on the last
  // step. Reversing the steps would lose it.
  void InsertFirst(GeToolNode2D* cell) {
    cell->next_ = head_.next_;
    cell->prev_ = &head_;
    head_.next_->prev_ = cell;
    head_.next_ = cell;
  }
  // As in InsertFirst, tail_.prev_ still names the old last node until the final assignment.
  void InsertLast(GeToolNode2D* cell) {
    cell->next_ = &tail_;
    cell->prev_ = tail_.prev_;
    tail_.prev_->next_ = cell;
    tail_.prev_ = cell;
  }
  // Static because the links of `after` are enough to locate the splice point. The old
  // after->next_ is copied into cell before it is overwritten, and the back link is then set
  // through that copy.
  static void InsertAfter(GeToolNode2D* cell, GeToolNode2D* after) {
    cell->next_ = after->next_;
    after->next_ = cell;
    cell->prev_ = after;
    cell->next_->prev_ = cell;
  }
  void FreeAll();
  void UnlinkAll();
  Int32 Count() const;

 private:
  // The sentinels' outer links stay null. NextCell, PrevCell and Remove rely on that to recognise
  // the ends and to leave sentinels in place.
  void Relink() {
    head_.next_ = &tail_;
    head_.prev_ = nullptr;
    tail_.prev_ = &head_;
    tail_.next_ = nullptr;
  }
  GeToolNode2D head_;
  GeToolNode2D tail_;
};

template <typename T>
class GeTempPublicNode2D : public GeToolNode2D {
 public:
  // The cast presumes every cell in the list is a T.
  T* GetNext() const { return static_cast<T*>(NextCell()); }
  T* GetPrev() const { return static_cast<T*>(PrevCell()); }
};

template <typename T>
class GeTempPublicList2D : public GeToolList2D {
 public:
  T* GetFirst() const { return static_cast<T*>(First()); }
  T* GetLast() const { return static_cast<T*>(Last()); }
  void Append(T* cell) { InsertLast(cell); }
  void Prepend(T* cell) { InsertFirst(cell); }
};

// --- pointer array -----------------------------------------------------------------------------

class GeToolDynArray {
 public:
  // Only records the sizing; no storage is allocated here and items_ stays null.
  GeToolDynArray(Int32 initialCapacity, Int32 growBy) : initialCapacity_(initialCapacity), growBy_(growBy) {}
  GeToolDynArray(const GeToolDynArray&) = delete;
  GeToolDynArray& operator=(const GeToolDynArray&) = delete;
  virtual ~GeToolDynArray() { Clear(); }

  // Inserting at index count_ places the pointer at the end.
  Bool Append(void* pointer) { return InsertAt(pointer, count_); }
  Bool InsertAt(void* pointer, Int32 index);
  Bool RemoveAt(Int32 index);
  Bool RemoveItem(void* pointer) { return RemoveAt(IndexOf(pointer)); }
  Int32 IndexOf(const void* pointer) const;
  void Clear();
  Int32 Count() const { return count_; }
  Int32 Capacity() const { return capacity_; }
  // Out-of-range indices give null, which looks the same as a stored null pointer.
  void* At(Int32 index) const { return (index >= 0 && index < count_) ? items_[index] : nullptr; }

 private:
  bool Grow();
  void** items_ = nullptr;
  Int32 count_ = 0;
  Int32 capacity_ = 0;
  Int32 initialCapacity_ = 0;
  Int32 growBy_ = 0;
};

template <typename T>
class GeTempDynArray : public GeToolDynArray {
 public:
  GeTempDynArray(Int32 initialCapacity = 1, Int32 growBy = 0) : GeToolDynArray(initialCapacity, growBy) {}
  Bool Append(T* p) { return GeToolDynArray::Append(p); }
  Bool InsertAt(T* p, Int32 index) { return GeToolDynArray::InsertAt(p, index); }
  Int32 IndexOf(const T* p) const { return GeToolDynArray::IndexOf(p); }
  T* At(Int32 index) const { return static_cast<T*>(GeToolDynArray::At(index)); }
};

// --- element array with a fill value -------------------------------------------------------------

template <typename T>
class CDynArray {
  // Elements are moved with memcpy and memmove and never constructed or destroyed, so only
  // trivially copyable types fit.
  static_assert(std::is_trivially_copyable<T>::value, "CDynArray holds plain values (usually pointers)");

 public:
  CDynArray() = default;
  CDynArray(const CDynArray&) = delete;
  CDynArray& operator=(const CDynArray&) = delete;
  virtual ~CDynArray() { FreeMemory(items_); }

  // The fill value is dropped too, so growth after Clear leaves new slots as allocated.
  virtual void Clear() {
    FreeMemory(items_);
    count_ = 0;
    capacity_ = 0;
    fillValue_ = nullptr;
  }
  // Exchanges all four members, including the fill pointer, without copying any elements.
  virtual void Swap(CDynArray& other) {
    std::swap(items_, other.items_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
    std::swap(fillValue_, other.fillValue_);
  }
  virtual Bool Placeholder1() { return false; }
  virtual Bool Placeholder2() { return false; }

  // Makes room for `needed` more elements past count_. The new capacity is count_ plus the larger
  // of growBy and needed. Example: count 10, capacity 10, needed 20, growBy -1 gives a capacity of
  // 30. The Int64 arithmetic and the INT32_MAX check keep the byte size from overflowing, and a
  // negative `needed` is refused.
  Bool EnsureSpace(Int32 needed, Int32 growBy, Bool cleared) {
    if (needed < 0) return false;
    if (static_cast<Int64>(count_) + needed <= capacity_) return true;
    const Int32 grow = growBy > needed ? growBy : needed;
    const Int64 newCapacity = static_cast<Int64>(count_) + grow;
    if (newCapacity > INT32_MAX / static_cast<Int64>(sizeof(T))) return false;
    const UInt64 bytes = static_cast<UInt64>(newCapacity) * sizeof(T);
    T* fresh = static_cast<T*>(cleared ? AllocateMemoryCleared(bytes) : AllocateMemory(bytes));
    if (fresh == nullptr) return false;
    // The whole old capacity is copied, not just count_ slots. The fill loop below then overwrites
    // every slot from count_ on.
    if (items_ != nullptr && capacity_ > 0) std::memcpy(fresh, items_, static_cast<size_t>(capacity_) * sizeof(T));
    FreeMemory(items_);
    items_ = fresh;
    capacity_ = static_cast<Int32>(newCapacity);
    if (fillValue_ != nullptr) {
      for (Int32 i = count_; i < capacity_; ++i) items_[i] = *fillValue_;
    }
    return true;
  }
  // Appends one element, growing by at least 20 slots (the owned-element arrays' rule).
  Bool Append(const T& value) {
    if (count_ >= capacity_) {
      // Grows by count_/100 slots, but at least 20. Example: count 3000 gives 30 slots. growBy -1
      // makes `needed` decide, and the new slots come zeroed unless a fill value is set.
      const Int32 needed = count_ / 100 > 20 ? count_ / 100 : 20;
      if (!EnsureSpace(needed, -1, true)) return false;
    }
    items_[count_++] = value;
    return true;
  }
  Bool RemoveAt(Int32 index) {
    if (index < 0 || index >= count_) return false;
    // memmove because the ranges overlap. Removing the last element moves zero bytes.
    std::memmove(items_ + index, items_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(T));
    --count_;
    return true;
  }
  // Only the pointer is kept, so the pointed-to value must outlive every later growth.
  void SetFillValue(const T* value) { fillValue_ = value; }
  // Clamps to the range 0 to capacity_ without writing any slots.
  void SetCount(Int32 n) { count_ = n < 0 ? 0 : (n > capacity_ ? capacity_ : n); }

  Int32 Count() const { return count_; }
  Int32 Capacity() const { return capacity_; }
  const T* FillValue() const { return fillValue_; }
  T* Items() const { return items_; }
  // No bounds check, unlike At.
  T& operator[](Int32 i) const { return items_[i]; }

 private:
  T* items_ = nullptr;
  Int32 count_ = 0;
  Int32 capacity_ = 0;
  const T* fillValue_ = nullptr;
};

// An array of owned elements; the derived class supplies the element operations.
template <typename T>
class CDynObjectArray {
 public:
  CDynObjectArray() = default;
  CDynObjectArray(const CDynObjectArray&) = delete;
  CDynObjectArray& operator=(const CDynObjectArray&) = delete;
  virtual ~CDynObjectArray() = default;  // frees the pointer array only

  // Each slot's address is passed, so an override can free the element and reset the slot before
  // the pointer array is released.
  virtual void FreeAll() {
    for (Int32 i = 0; i < elements_.Count(); ++i) FreeElement(&elements_[i]);
    elements_.Clear();
  }
  virtual Int32 DerivedOperation() { return 0; }
  // The base version does nothing; freeing an element is left to a derived override.
  virtual void FreeElement(T** place) { (void)place; }
  virtual T* NewElement(Int32 kind) { (void)kind; return nullptr; }
  virtual Int32 Placeholder3() { return 0; }
  virtual Int32 Placeholder4() { return 0; }
  virtual Int32 Placeholder5() { return 0; }
  virtual Int32 Placeholder6() { return 0; }
  virtual Bool WriteElement(HyperFile* file, T* element) { (void)file; (void)element; return false; }
  virtual Bool ReadElement(HyperFile* file, T** element, Int32 level) { (void)file; (void)element; (void)level; return false; }
  virtual Int32 Placeholder7() { return 0; }

  Int32 Count() const { return elements_.Count(); }
  // Bounds-checked access; indices out of range give null.
  T* At(Int32 i) const { return (i >= 0 && i < elements_.Count()) ? elements_[i] : nullptr; }
  CDynArray<T*>& Elements() { return elements_; }

 protected:
  CDynArray<T*> elements_;
};

}  // namespace scenelib
