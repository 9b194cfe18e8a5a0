// The allocation layer of the scene document core.
// Blocks come straight from the C runtime heap (no header, no rounding), so a block of this
// layer may go to free() and a malloc() block through FreeMemory.
#pragma once

#include <new>
#include <utility>

#include "c4d_types.h"

namespace scenelib {

void* AllocateMemory(UInt64 size);
void* AllocateMemoryCleared(UInt64 size);
void* ReallocateMemory(void* block, UInt64 size);
void FreeMemoryBlock(void* block);
// Allocations of this layer on the calling thread that gave null so far. Work that drops what it
// cannot allocate (table rows, container entries) compares the count before and after to tell a
// complete result.
Int64 FailedAllocationCount();

// Frees the block when the pointer is not null and nulls the pointer.
template <typename T>
inline void FreeMemory(T*& block) {
  if (block != nullptr) {
    FreeMemoryBlock(const_cast<void*>(static_cast<const void*>(block)));
    block = nullptr;
  }
}

// An object in a block of the allocation layer: AllocateMemory, then the constructor.
// Null when the block cannot be obtained (constructors of this library never throw).
template <typename T, typename... Args>
inline T* NewObject(Args&&... args) {
  void* block = AllocateMemory(sizeof(T));
  if (block == nullptr) return nullptr;
  return new (block) T(std::forward<Args>(args)...);
}

// Runs the destructor and hands the block back; nulls the pointer. Nothing for null.
template <typename T>
inline void DeleteObject(T*& object) {
  if (object != nullptr) {
    object->~T();
    void* block = const_cast<void*>(static_cast<const void*>(object));
    FreeMemoryBlock(block);
    object = nullptr;
  }
}

// Failure injection for tests (not part of the library's interface).
namespace test_hooks {
// From now on, let `successes` more allocations succeed, then fail: only the next one when
// `failOnce` is true, else every one until ResetAllocationFailure. A negative count switches off.
void FailAllocationAfter(Int64 successes, bool failOnce = true);
void ResetAllocationFailure();
// Allocations (successful or failed) counted since the last reset.
Int64 AllocationCount();
// Blocks handed out and not yet freed through this layer (tests check for leaks).
Int64 LiveBlockCount();
}  // namespace test_hooks

}  // namespace scenelib
