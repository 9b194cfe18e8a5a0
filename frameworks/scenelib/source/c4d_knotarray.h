// The growable knot array shared by the colour gradient and the spline curve: plain elements,
// an Int64 count and capacity, storage from the allocation layer.
#pragma once

#include <cstring>
#include <type_traits>

#include "c4d_memory.h"
#include "c4d_types.h"

namespace scenelib {

enum KnotArrayResizeFlags : Int32 {
  kResizeShrinkExact = 1,  // shrinking releases the storage beyond the new count
  kResizeGrowExact = 2,    // growing allocates exactly the new count
  kResizeNoClear = 4,      // new elements are left as they are (not set to the fill value)
};

template <typename T>
class KnotArray {
  static_assert(std::is_trivially_copyable<T>::value, "knots are plain values");

 public:
  // Sanity bound of an array: no knot list of a scene document comes near it, and every size
  // computation below stays far from overflowing.
  static constexpr Int64 kMaxCount = (Int64(1) << 40) / static_cast<Int64>(sizeof(T));

  KnotArray() = default;
  KnotArray(const KnotArray&) = delete;
  KnotArray& operator=(const KnotArray&) = delete;
  ~KnotArray() { Free(); }

  Int64 Count() const { return count_; }
  Int64 Capacity() const { return capacity_; }
  T* Items() const { return items_; }
  T& operator[](Int64 i) const { return items_[i]; }
  T* At(Int64 i) const { return (i >= 0 && i < count_) ? items_ + i : nullptr; }

  void Free() {
    FreeMemory(items_);
    count_ = 0;
    capacity_ = 0;
  }
  void SetCountZero() { count_ = 0; }  // storage kept

  // The capacity after making room for `more` elements: (capacity + more) * 3 / 2, rounded up to a
  // multiple of 16, at least 16.
  static Int64 GrownCapacity(Int64 capacity, Int64 more) {
    Int64 c = (capacity + more) * 3 / 2;
    c = (c + 15) / 16 * 16;
    return c < 16 ? 16 : c;
  }

  // Sets the count; new elements take `fill` (or zero bytes when it is null) unless kResizeNoClear.
  // False (nothing changed) when the storage cannot be had or the count is out of bounds.
  bool Resize(Int64 count, Int32 flags, const T* fill) {
    if (count < 0 || count > kMaxCount) return false;
    if (count > capacity_) {
      const Int64 capacity = (flags & kResizeGrowExact) != 0 ? count : GrownCapacity(capacity_, count - count_);
      if (!Reallocate(capacity < count ? count : capacity)) return false;
    } else if (count < count_ && (flags & kResizeShrinkExact) != 0) {
      if (count == 0) {
        Free();
        return true;
      }
      if (!Reallocate(count)) return false;
    }
    if ((flags & kResizeNoClear) == 0) {
      for (Int64 i = count_; i < count; ++i) {
        if (fill != nullptr) {
          items_[i] = *fill;
        } else {
          std::memset(static_cast<void*>(items_ + i), 0, sizeof(T));
        }
      }
    }
    count_ = count;
    return true;
  }

  // Appends one element; null when the storage cannot grow.
  T* Append(const T& value) { return InsertAt(count_, value); }

  // Inserts a copy at index 0..count (later elements move up); null when the index is outside or
  // the storage cannot grow.
  T* InsertAt(Int64 index, const T& value) {
    if (index < 0 || index > count_ || count_ >= kMaxCount) return nullptr;
    const T copy = value;  // the value may live in this array
    if (count_ == capacity_ && !Reallocate(GrownCapacity(capacity_, 1))) return nullptr;
    std::memmove(static_cast<void*>(items_ + index + 1), items_ + index, static_cast<size_t>(count_ - index) * sizeof(T));
    items_[index] = copy;
    ++count_;
    return items_ + index;
  }

  // Removes the element at the index; false when it is outside.
  bool RemoveAt(Int64 index) {
    if (index < 0 || index >= count_) return false;
    std::memmove(static_cast<void*>(items_ + index), items_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(T));
    --count_;
    return true;
  }

  // This array becomes a copy of the source with exactly as much capacity as it has elements;
  // when the storage cannot be had it is left empty and the answer is false.
  bool CopyExact(const KnotArray& source) {
    if (&source == this) return true;
    Free();
    if (source.count_ == 0) return true;
    items_ = static_cast<T*>(AllocateMemory(static_cast<UInt64>(source.count_) * sizeof(T)));
    if (items_ == nullptr) return false;
    std::memcpy(static_cast<void*>(items_), source.items_, static_cast<size_t>(source.count_) * sizeof(T));
    count_ = capacity_ = source.count_;
    return true;
  }

 private:
  bool Reallocate(Int64 capacity) {
    if (capacity > kMaxCount) return false;
    T* fresh = static_cast<T*>(AllocateMemory(static_cast<UInt64>(capacity) * sizeof(T)));
    if (fresh == nullptr) return false;
    const Int64 keep = count_ < capacity ? count_ : capacity;
    if (keep > 0) std::memcpy(static_cast<void*>(fresh), items_, static_cast<size_t>(keep) * sizeof(T));
    FreeMemory(items_);
    items_ = fresh;
    capacity_ = capacity;
    if (count_ > capacity) count_ = capacity;
    return true;
  }

  T* items_ = nullptr;
  Int64 count_ = 0;
  Int64 capacity_ = 0;
};

}  // namespace scenelib
