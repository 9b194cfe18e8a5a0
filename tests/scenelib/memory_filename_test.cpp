// The allocation layer, the writer identity, file names and memory files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "c4d_apphooks.h"
#include "c4d_filename.h"
#include "c4d_memory.h"
#include "test_util.h"

using namespace scenelib;
using testutil::ToU16;
using testutil::U;

// The test relies on FreeMemory clearing the caller's own variable: after the first call p is
// null, so the second call receives null and must do nothing.
TEST(Allocation, FreeMemoryNullsAndIgnoresNull) {
  void* p = AllocateMemory(10);
  ASSERT_NE(p, nullptr);
  FreeMemory(p);
  EXPECT_EQ(p, nullptr);
  FreeMemory(p);  // a second call does nothing
  EXPECT_EQ(p, nullptr);
}

TEST(Allocation, ClearedBlockIsZero) {
  // All 4096 bytes are checked; ASSERT_EQ stops at the first nonzero byte, so a bad block reports
  // one failure instead of thousands.
  auto* p = static_cast<unsigned char*>(AllocateMemoryCleared(4096));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0);
  FreeMemory(p);
}

TEST(Allocation, InteroperatesWithCRuntime) {
  // Blocks cross in both directions between the library and std::malloc/std::free. This only holds
  // while AllocateMemory returns the pointer it got from the C runtime, with nothing placed in
  // front of it.
  void* a = AllocateMemory(8);
  std::free(a);  // no header: the C runtime may free it
  void* b = std::malloc(8);
  FreeMemory(b);
  EXPECT_EQ(b, nullptr);
}

TEST(Allocation, ReallocateKeepsOldBlockOnFailure) {
  testutil::AllocationGuard guard;
  auto* p = static_cast<char*>(AllocateMemory(4));
  p[0] = 'k';
  test_hooks::FailAllocationAfter(0);
  // The result is compared and not stored in p: a failed reallocation returns null and must leave
  // the old block valid, so p still reads 'k' afterwards.
  EXPECT_EQ(ReallocateMemory(p, 1 << 20), nullptr);
  EXPECT_EQ(p[0], 'k');
  // With the default second argument the injected failure hit only the one call above, so this
  // reallocation succeeds and the first byte survives the move.
  p = static_cast<char*>(ReallocateMemory(p, 64));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 'k');
  FreeMemory(p);
}

TEST(Allocation, FailureInjection) {
  testutil::AllocationGuard guard;
  // Trace: with a count of 2 and true, the first two allocations succeed, the third fails and the
  // fourth succeeds again, so the failure happens once. c stays null and is never freed.
  test_hooks::FailAllocationAfter(2, true);
  void* a = AllocateMemory(1);
  void* b = AllocateMemory(1);
  void* c = AllocateMemory(1);
  void* d = AllocateMemory(1);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);  // only one failure
  // With false the failure does not wear off: both the cleared and the plain allocation fail until
  // ResetAllocationFailure is called.
  test_hooks::FailAllocationAfter(0, false);
  EXPECT_EQ(AllocateMemoryCleared(1), nullptr);
  EXPECT_EQ(AllocateMemory(1), nullptr);
  test_hooks::ResetAllocationFailure();
  void* e = AllocateMemory(1);
  EXPECT_NE(e, nullptr);
  FreeMemory(a);
  FreeMemory(b);
  FreeMemory(d);
  FreeMemory(e);
}

// A call of the library tells from the failures counted on its own thread whether its work is
// whole: one that ran short of memory on another thread meanwhile does not fail it.
TEST(Allocation, AFailureCountsOnTheThreadThatHadIt) {
  testutil::AllocationGuard guard;
  const Int64 here = FailedAllocationCount();
  // The -1 starting values show up in the expectations if the thread body never ran.
  Int64 thereBefore = -1;
  Int64 thereAfter = -1;
  std::thread other([&] {
    thereBefore = FailedAllocationCount();
    test_hooks::FailAllocationAfter(0);
    EXPECT_EQ(AllocateMemory(8), nullptr);
    thereAfter = FailedAllocationCount();
  });
  // join() comes before the counters are read, so the thread's writes to thereBefore and
  // thereAfter are finished and visible here.
  other.join();
  EXPECT_EQ(thereAfter, thereBefore + 1);
  // One failure forced on the other thread raised that thread's count by exactly 1, while this
  // thread's count is still the value read before the thread started.
  EXPECT_EQ(FailedAllocationCount(), here);
}

TEST(WriterInfo, AnswersTheSameEveryTime) {
  for (int i = 0; i < 3; ++i) {
    Int32 id = -5;
    // Both outputs start with values of the caller's own (-5 and a caller's text). Each of the
    // three calls must overwrite them with the same fixed answer.
    Utf16String name("changed by the caller", 0);
    ProvideWriterInfo(&id, &name);
    EXPECT_EQ(id, 1033608);
    EXPECT_EQ(ToU16(name), u"Kirvo importer");
  }
  Int32 id = 0;
  Utf16String name;
  ProvideWriterInfo(&id, &name);
  // MakeWriterText appends " - " and the name to the fixed saver text. With an empty name it
  // returns the saver text alone, with no separator.
  EXPECT_EQ(ToU16(MakeWriterText(name)), u"Scenelib Saver 21.007 - Kirvo importer");
  EXPECT_EQ(ToU16(MakeWriterText(Utf16String())), u"Scenelib Saver 21.007");
  // RecordedWriterId replaces 0 with a fixed default id and passes any nonzero id through
  // unchanged.
  EXPECT_EQ(RecordedWriterId(0), 200000219);
  EXPECT_EQ(RecordedWriterId(1033608), 1033608);
}

// --- file names (Linux: "/" is the separator) ---------------------------------------------------

TEST(FilePath, SetPathTextRules) {
  // One final separator is removed first and blanks are trimmed afterwards. So "/dir/" becomes
  // "/dir", while in "/dir/ " the blank is last when the separator check runs: the separator stays
  // and only the blank goes. A path of only blanks ends empty, and "/" alone is kept as the root.
  EXPECT_EQ(ToU16(FilePath(U("/dir/")).PathText()), u"/dir");
  EXPECT_EQ(ToU16(FilePath(U("/dir/ ")).PathText()), u"/dir/");  // separator first, then blanks
  EXPECT_EQ(ToU16(FilePath(U("preset://lib/")).PathText()), u"preset://lib");
  EXPECT_EQ(ToU16(FilePath(U("   ")).PathText()), u"");
  EXPECT_EQ(ToU16(FilePath(U("/a/b.c4d  ")).PathText()), u"/a/b.c4d");
  EXPECT_EQ(ToU16(FilePath(U("/")).PathText()), u"/");  // the root stays
  // Only text that begins with the preset prefix counts; a leading "/" in front of it makes it an
  // ordinary path.
  EXPECT_TRUE(FilePath(U("preset://x")).IsPresetPath());
  EXPECT_FALSE(FilePath(U("/preset://x")).IsPresetPath());
}

TEST(FilePath, JoinFilePath) {
  auto join = [](const char* dir, const char* file) {
    return ToU16(JoinFilePath(FilePath(U(dir)), FilePath(U(file))).PathText());
  };
  // The file argument is reduced to its last component, whether it is separated by backslashes or
  // slashes, and then appended to the directory. With an empty directory only that component
  // remains.
  EXPECT_EQ(join("/tex", "D:\\a\\b\\wood.jpg"), u"/tex/wood.jpg");  // a Windows path lands under its last part
  EXPECT_EQ(join("/tex", "/home/x/wood.jpg"), u"/tex/wood.jpg");
  EXPECT_EQ(join("", "/home/x/wood.jpg"), u"wood.jpg");
  EXPECT_EQ(join("/tex", "wood.jpg"), u"/tex/wood.jpg");
  // Trace: "/a/" first loses its final separator and becomes "/a". Its last component "a" is then
  // joined to give "/tex/a".
  EXPECT_EQ(join("/tex", "/a/"), u"/tex/a");  // the file name drops its final separator first
  EXPECT_EQ(join("/tex", "wood.jpg  "), u"/tex/wood.jpg");
  // Joining under the root "/" gives no doubled separator.
  EXPECT_EQ(join("/", "wood.jpg"), u"/wood.jpg");
  EXPECT_EQ(ToU16(FilePath::DirectoryPart(FilePath(U("/a/b/c.jpg"))).PathText()), u"/a/b");
  // A name without any separator has an empty directory part.
  EXPECT_EQ(ToU16(FilePath::DirectoryPart(FilePath(U("c.jpg"))).PathText()), u"");
  EXPECT_EQ(ToU16(FilePath::LastComponent(FilePath(U("/a/b/c.jpg"))).PathText()), u"c.jpg");
}

TEST(MemoryFile, ChunkSizes) {
  // Chunk capacities start at 50000 bytes. Trace: 60000 bytes appended fill chunk 0 to 50000 and
  // put 10000 into chunk 1. GetChunk reports those used sizes, while table[1].size holds chunk 1's
  // capacity of 100000.
  MemoryFileSlot slot;
  std::vector<unsigned char> bytes(30000, 7);
  EXPECT_EQ(slot.ChunkCount(), 0);
  ASSERT_TRUE(slot.Append(bytes.data(), 30000));
  ASSERT_TRUE(slot.Append(bytes.data(), 30000));
  EXPECT_EQ(slot.ChunkCount(), 2);
  const UInt8* data = nullptr;
  Int64 size = 0;
  ASSERT_TRUE(slot.GetChunk(0, &data, &size));
  EXPECT_EQ(size, 50000);
  ASSERT_TRUE(slot.GetChunk(1, &data, &size));
  EXPECT_EQ(size, 10000);
  EXPECT_EQ(slot.chunks->table[1].size, 100000);
  // Asking for an index at or beyond ChunkCount() returns false.
  EXPECT_FALSE(slot.GetChunk(2, &data, &size));
  // Reset frees the chunks, sets chunks to null and clears modeFlags.
  slot.Reset();
  EXPECT_EQ(slot.modeFlags, 0);
  EXPECT_EQ(slot.chunks, nullptr);
}

TEST(MemoryFile, LargeFirstWriteAndSequence) {
  MemoryFileSlot slot;
  // A first write larger than the first capacity step gets a single chunk of exactly its own size.
  std::vector<unsigned char> big(3000000, 1);
  ASSERT_TRUE(slot.Append(big.data(), static_cast<Int64>(big.size())));
  EXPECT_EQ(slot.ChunkCount(), 1);
  EXPECT_EQ(slot.chunks->table[0].size, 3000000);
  slot.Reset();

  MemoryFileSlot small;
  unsigned char b = 0;
  std::vector<Int64> sizes;
  Int64 total = 0;
  while (small.ChunkCount() < 8) {
    ASSERT_TRUE(small.Append(&b, 1));
    ++total;
    if (static_cast<size_t>(small.ChunkCount()) > sizes.size()) sizes.push_back(small.chunks->table[small.ChunkCount() - 1].size);
  }
  EXPECT_EQ(sizes, (std::vector<Int64>{50000, 100000, 200000, 400000, 800000, 1600000, 2000000, 2000000}));
  small.Reset();
}

TEST(MemoryFile, AppendFailureReleasesEverything) {
  testutil::AllocationGuard guard;
  MemoryFileSlot slot;
  std::vector<unsigned char> bytes(60000, 3);
  // 40000 bytes fit in chunk 0 (capacity 50000). The 60000-byte append needs a new chunk, and with
  // that allocation failing the slot drops every chunk, including the one that already held data,
  // not just the new one.
  ASSERT_TRUE(slot.Append(bytes.data(), 40000));
  test_hooks::FailAllocationAfter(0);
  EXPECT_FALSE(slot.Append(bytes.data(), 60000));
  EXPECT_EQ(slot.ChunkCount(), 0);
  slot.Reset();
}

TEST(FilePath, WriteTargetCopyDoesNotOwn) {
  MemoryFileSlot slot;
  {
    FilePath name;
    // Attaching the slot as write target sets its modeFlags to 6.
    name.SetMemoryWriteTarget(&slot);
    EXPECT_EQ(slot.modeFlags, 6);
    unsigned char b = 1;
    ASSERT_TRUE(slot.Append(&b, 1));
    // The copy points at the same slot. When both names go out of scope below, the slot still
    // holds its one chunk, so only the caller's Reset frees it.
    FilePath copy(name);
    EXPECT_EQ(copy.AttachedSlot(), &slot);
  }  // neither name releases the slot
  EXPECT_EQ(slot.ChunkCount(), 1);
  slot.Reset();
}
