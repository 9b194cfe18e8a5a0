#include "c4d_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace scenelib {

namespace {
// Test hooks: the failure injection is set and spent by one thread; the counts are kept for calls
// of the library on several threads at once.
Int64 g_countdown = -1;
bool g_failOnce = true;
bool g_failing = false;
std::atomic<Int64> g_allocations{0};
std::atomic<Int64> g_live{0};
// Every allocation that gave null, injected or not, on this thread: a call of the library tells
// from it whether its own work is whole, whatever a call on another thread ran short of.
thread_local Int64 t_failed = 0;

void* Counted(void* block) {
  if (block == nullptr) ++t_failed;
  return block;
}

bool InjectFailure() {
  ++g_allocations;
  if (g_failing) return true;
  if (g_countdown < 0) return false;
  if (g_countdown == 0) {
    if (g_failOnce) {
      g_countdown = -1;
    } else {
      g_failing = true;
    }
    return true;
  }
  --g_countdown;
  return false;
}
}  // namespace

void* AllocateMemory(UInt64 size) {
  if (InjectFailure()) return Counted(nullptr);
  if (size > static_cast<UInt64>(PTRDIFF_MAX)) return Counted(nullptr);
  void* block = std::malloc(size == 0 ? 1 : static_cast<size_t>(size));
  if (block != nullptr) ++g_live;
  return Counted(block);
}

void* AllocateMemoryCleared(UInt64 size) {
  if (InjectFailure()) return Counted(nullptr);
  if (size > static_cast<UInt64>(PTRDIFF_MAX)) return Counted(nullptr);
  void* block = std::calloc(size == 0 ? 1 : static_cast<size_t>(size), 1);
  if (block != nullptr) ++g_live;
  return Counted(block);
}

void* ReallocateMemory(void* block, UInt64 size) {
  if (InjectFailure()) return Counted(nullptr);
  if (size > static_cast<UInt64>(PTRDIFF_MAX)) return Counted(nullptr);
  void* result = std::realloc(block, size == 0 ? 1 : static_cast<size_t>(size));
  if (result != nullptr && block == nullptr) ++g_live;
  return Counted(result);
}

Int64 FailedAllocationCount() { return t_failed; }

void FreeMemoryBlock(void* block) {
  if (block == nullptr) return;
  --g_live;
  std::free(block);
}

namespace test_hooks {
void FailAllocationAfter(Int64 successes, bool failOnce) {
  g_failing = false;
  g_failOnce = failOnce;
  g_countdown = successes < 0 ? -1 : successes;
}
void ResetAllocationFailure() {
  g_failing = false;
  g_countdown = -1;
  g_allocations = 0;
}
Int64 AllocationCount() { return g_allocations; }
Int64 LiveBlockCount() { return g_live; }
}  // namespace test_hooks

}  // namespace scenelib
