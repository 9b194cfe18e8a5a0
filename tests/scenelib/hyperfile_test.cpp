// The hyper-file writer: header, exact bytes of every value, error stickiness.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <string>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/socket.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "test_util.h"

using namespace scenelib;
using testutil::Body;
using testutil::Bytes;
using testutil::FromHex;
using testutil::Hex;

// An empty body gives these 13 bytes. The reader tests reuse them as the header in front of their
// bodies.
TEST(HyperFile, Header13Bytes) {
  const Bytes all = testutil::WriteScene([](HyperFile&) {});
  EXPECT_EQ(Hex(all), "51 43 34 44 43 34 44 36 00 00 52 08 00");
}

TEST(HyperFile, ConstructedState) {
  HyperFile hf(nullptr);
  EXPECT_EQ(hf.GetError(), 0);
  EXPECT_EQ(hf.Mode(), 1);
  EXPECT_TRUE(hf.SinglePrecision());
  EXPECT_EQ(hf.SaveVersionIndex(), 0);
  // A fresh object already has an alias translation, which is why OpenFailures can fail its
  // allocation during construction.
  EXPECT_NE(hf.GetAliasTranslation(), nullptr);
  EXPECT_TRUE(hf.Close());  // nothing open
  HyperFile* heap = HyperFile::Allocate(nullptr);
  ASSERT_NE(heap, nullptr);
  HyperFile::Free(heap);
  // Free takes the pointer by reference and sets it to null, as this check shows.
  EXPECT_EQ(heap, nullptr);
}

// ValueCase holds a named writing step and the hex that its body must produce. The expected bytes
// leave out the 13-byte header.
struct ValueCase {
  const char* name;
  std::function<void(HyperFile&)> write;
  const char* hex;
};

TEST(HyperFile, ExactBytesOfTypedValues) {
  // NaN and both infinities all expect the same all-zero value bytes, while -0 keeps its sign.
  // Writing a vector with a NaN component zeroes only that component.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Matrix4x3 m;
  m.off = Vector3(1, 2, 3);
  const std::vector<ValueCase> cases = {
      {"Int32 1", [](HyperFile& h) { h.WriteInt32(1); }, "0F 00 00 00 01"},
      {"Int32 -1", [](HyperFile& h) { h.WriteInt32(-1); }, "0F FF FF FF FF"},
      {"Int32 min", [](HyperFile& h) { h.WriteInt32(INT32_MIN); }, "0F 80 00 00 00"},
      {"Int64", [](HyperFile& h) { h.WriteInt64(0x0102030405060708); }, "11 01 02 03 04 05 06 07 08"},
      {"Int64 -2", [](HyperFile& h) { h.WriteInt64(-2); }, "11 FF FF FF FF FF FF FF FE"},
      {"Float 1.0", [](HyperFile& h) { h.WriteFloat(1.0); }, "13 3F F0 00 00 00 00 00 00"},
      {"Float -2.5", [](HyperFile& h) { h.WriteFloat(-2.5); }, "13 C0 04 00 00 00 00 00 00"},
      {"Float NaN", [nan](HyperFile& h) { h.WriteFloat(nan); }, "13 00 00 00 00 00 00 00 00"},
      {"Float +inf", [inf](HyperFile& h) { h.WriteFloat(inf); }, "13 00 00 00 00 00 00 00 00"},
      {"Float -inf", [inf](HyperFile& h) { h.WriteFloat(-inf); }, "13 00 00 00 00 00 00 00 00"},
      {"Float -0", [](HyperFile& h) { h.WriteFloat(-0.0); }, "13 80 00 00 00 00 00 00 00"},
      {"Bool true", [](HyperFile& h) { h.WriteBool(true); }, "15 01"},
      {"Bool false", [](HyperFile& h) { h.WriteBool(false); }, "15 00"},
      {"UInt8 200", [](HyperFile& h) { h.WriteUInt8(200); }, "0C C8"},
      {"time 3/2", [](HyperFile& h) { h.WriteTime(TimeValue::FromSeconds(1.5)); },
       "16 40 08 00 00 00 00 00 00 40 00 00 00 00 00 00 00"},
      {"vector", [](HyperFile& h) { h.WriteVector(Vector3(1, -2, 0.5)); },
       "17 3F F0 00 00 00 00 00 00 C0 00 00 00 00 00 00 00 3F E0 00 00 00 00 00 00"},
      {"vector NaN", [nan](HyperFile& h) { h.WriteVector(Vector3(nan, 1, 0)); },
       "17 00 00 00 00 00 00 00 00 3F F0 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"matrix", [m](HyperFile& h) { h.WriteMatrix(m); },
       "19 3F F0 00 00 00 00 00 00 40 00 00 00 00 00 00 00 40 08 00 00 00 00 00 00"
       " 3F F0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
       " 00 00 00 00 00 00 00 00 3F F0 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
       " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3F F0 00 00 00 00 00 00"},
      {"string ab", [](HyperFile& h) { h.WriteString(Utf16String("ab", 0)); }, "82 00 00 00 04 00 61 00 62"},
      {"string empty", [](HyperFile& h) { h.WriteString(Utf16String()); }, "82 00 00 00 00"},
      {"string non-ASCII", [](HyperFile& h) { h.WriteString(Utf16String("\xC3\xA9\xE2\x80\x93\xE4\xB8\xAD", 4)); },
       "82 00 00 00 06 00 E9 20 13 4E 2D"},
      {"string surrogate pair", [](HyperFile& h) { h.WriteString(Utf16String("\xF0\x9F\x98\x80", 4)); },
       "82 00 00 00 04 D8 3D DE 00"},
      {"strings of changing lengths", [](HyperFile& h) {
         // Each string carries its own length count, so a shorter string after a longer one is
         // written with its own count and not the previous one.
         h.WriteString(Utf16String("abc", 0));
         h.WriteString(Utf16String("wxyz0", 0));
         h.WriteString(Utf16String("k", 0));
       },
       "82 00 00 00 06 00 61 00 62 00 63 82 00 00 00 0A 00 77 00 78 00 79 00 7A 00 30 82 00 00 00 02 00 6B"},
      {"file name", [](HyperFile& h) { h.WriteFilePath(FilePath(Utf16String("/a/", 0))); },
       "83 00 00 00 04 00 2F 00 61"},
      {"file name empty", [](HyperFile& h) { h.WriteFilePath(FilePath()); }, "83 00 00 00 00"},
      {"memory empty", [](HyperFile& h) { h.WriteMemory(nullptr, 0); }, "80 00 00 00 00"},
      {"memory 3", [](HyperFile& h) { const UInt8 b[3] = {1, 2, 0xFF}; h.WriteMemory(b, 3); },
       "80 00 00 00 03 01 02 FF"},
      {"image none", [](HyperFile& h) { h.WriteImage(nullptr, 1104, nullptr, 0); }, "81 00 00 00 00"},
      {"chunk 110069 level 2", [](HyperFile& h) { h.WriteChunkStart(110069, 2); }, "01 00 01 AD F5 00 00 00 02"},
      {"chunk end", [](HyperFile& h) { h.WriteChunkEnd(); }, "02"},
      {"nested chunks", [](HyperFile& h) {
         // Three nested chunks, with the innermost using id -1, take three ends in a row after the
         // Int32.
         h.WriteChunkStart(1, 0);
         h.WriteChunkStart(132, 1);
         h.WriteChunkStart(-1, 7);
         h.WriteInt32(5);
         h.WriteChunkEnd();
         h.WriteChunkEnd();
         h.WriteChunkEnd();
       },
       "01 00 00 00 01 00 00 00 00 01 00 00 00 84 00 00 00 01 01 FF FF FF FF 00 00 00 07 0F 00 00 00 05 02 02 02"},
      {"block null closes", [](HyperFile& h) { h.WriteBlock(nullptr, 0, false); }, "02"},
      {"block null kept open", [](HyperFile& h) { h.WriteBlock(nullptr, 0, true); }, ""},
      {"block raw", [](HyperFile& h) { const UInt8 b[2] = {9, 8}; h.WriteBlock(b, 2, false); }, "09 08"},
      {"Int32 pair", [](HyperFile& h) { h.WriteInt32Pair(3, 1); }, "0F 00 00 00 03 0F 00 00 00 01"},
  };
  // Both sides are compared as hex so that a mismatch prints readable bytes together with the
  // case's name.
  for (const ValueCase& c : cases) {
    EXPECT_EQ(Hex(Body(c.write)), Hex(FromHex(c.hex))) << c.name;
  }
}

TEST(HyperFile, ValuesReturnTrue) {
  bool closed = false;
  // WriteScene reports through closed whether the Close after the body succeeded.
  testutil::WriteScene(
      [](HyperFile& h) {
        EXPECT_TRUE(h.WriteChunkStart(5, 0));
        EXPECT_TRUE(h.WriteInt32(1));
        EXPECT_TRUE(h.WriteString(Utf16String("x", 0)));
        EXPECT_TRUE(h.WriteChunkEnd());
      },
      &closed);
  EXPECT_TRUE(closed);
}

TEST(HyperFile, LargeMemoryCode) {
  // Above 2147483647 bytes: code 139 and an Int64 count. Written into /dev/null to spare the disk.
  HyperFile hf(nullptr);
  ASSERT_TRUE(hf.Open(kHyperFileIdentDocument, testutil::Path("/dev/null")));
  const Int64 size = 2147483648LL;
  // An untouched anonymous mapping reads as zeros without taking memory (and without the heap).
  void* big = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(big, MAP_FAILED) << "no address space for a 2 GiB block";
  EXPECT_TRUE(hf.WriteMemory(big, size));
  // The position is the 13-byte header, plus one code byte and the eight-byte count, plus the
  // data.
  EXPECT_EQ(hf.Position(), 13 + 1 + 8 + size);
  ::munmap(big, static_cast<size_t>(size));
  EXPECT_TRUE(hf.Close());
}

TEST(HyperFile, OpenFailures) {
  testutil::AllocationGuard guard;
  HyperFile a(nullptr);
  // A folder that does not exist gives -1, and every write after that fails.
  EXPECT_FALSE(a.Open(kHyperFileIdentDocument, testutil::Path("/nonexistent-dir/x.c4d")));
  EXPECT_EQ(a.GetError(), -1);
  EXPECT_FALSE(a.WriteInt32(1));

  // Allocation failure covers only the construction and is reset before Open, which still reports
  // -7 because of what the constructor could not get.
  test_hooks::FailAllocationAfter(0);
  HyperFile b(nullptr);  // no alias translation holder
  test_hooks::ResetAllocationFailure();
  EXPECT_FALSE(b.Open(kHyperFileIdentDocument, testutil::Path("/dev/null")));
  EXPECT_EQ(b.GetError(), -7);

  HyperFile c(nullptr);
  const FilePath devnull = testutil::Path("/dev/null");
  test_hooks::FailAllocationAfter(0);  // the table of the alias translation
  EXPECT_FALSE(c.Open(kHyperFileIdentDocument, devnull));
  EXPECT_EQ(c.GetError(), -7);
}

TEST(HyperFile, ErrorIsStickyAndLaterWritesAddNothing) {
  testutil::AllocationGuard guard;
  testutil::TempDir dir;
  const std::string file = dir.File("s.c4d");
  HyperFile hf(nullptr);
  ASSERT_TRUE(hf.Open(kHyperFileIdentDocument, testutil::Path(file)));
  ASSERT_TRUE(hf.WriteInt32(1));
  ASSERT_TRUE(hf.WriteString(Utf16String("ab", 0)));
  // A string longer than the byte file's buffer takes goes through a temporary buffer of its
  // own, which cannot be had.
  const Utf16String text(10000, 'x');
  test_hooks::FailAllocationAfter(0);  // the string's buffer
  EXPECT_FALSE(hf.WriteString(text));
  test_hooks::ResetAllocationFailure();
  EXPECT_EQ(hf.GetError(), -7);
  // After the error every kind of write fails, including ones that would take no memory.
  EXPECT_FALSE(hf.WriteInt32(2));
  EXPECT_FALSE(hf.WriteChunkStart(1, 0));
  EXPECT_FALSE(hf.WriteChunkEnd());
  EXPECT_FALSE(hf.WriteFloat(1));
  EXPECT_FALSE(hf.WriteBool(true));
  EXPECT_FALSE(hf.WriteUInt8(1));
  EXPECT_FALSE(hf.WriteInt64(1));
  EXPECT_FALSE(hf.WriteTime(TimeValue()));
  EXPECT_FALSE(hf.WriteVector(Vector3()));
  EXPECT_FALSE(hf.WriteMatrix(Matrix4x3()));
  EXPECT_FALSE(hf.WriteMemory(nullptr, 0));
  EXPECT_FALSE(hf.WriteImage(nullptr, 1104, nullptr, 0));
  EXPECT_FALSE(hf.WriteBlock(nullptr, 0, false));
  EXPECT_FALSE(hf.WriteFilePath(FilePath()));
  EXPECT_EQ(hf.GetError(), -7);  // the first error stays
  EXPECT_FALSE(hf.Close());      // the file is closed, and the failure reported
  // The file holds only the header and the two values written before the failure. Nothing after it
  // reached the file.
  EXPECT_EQ(testutil::Hex(testutil::ReadFile(file)),
            "51 43 34 44 43 34 44 36 00 00 52 08 00 0F 00 00 00 01 82 00 00 00 04 00 61 00 62");
}

TEST(HyperFile, FailedLastWriteIsAFailure) {
  // /dev/full: the buffered values only fail when the close flushes them.
  HyperFile hf(nullptr);
  ASSERT_TRUE(hf.Open(kHyperFileIdentDocument, testutil::Path("/dev/full")));
  EXPECT_TRUE(hf.WriteInt32(1));
  EXPECT_FALSE(hf.Close());
  // Close reports the flush failure as -4.
  EXPECT_EQ(hf.GetError(), -4);

  HyperFile big(nullptr);  // a write larger than the buffer fails at once
  ASSERT_TRUE(big.Open(kHyperFileIdentDocument, testutil::Path("/dev/full")));
  // 40000 bytes exceed the buffer, so WriteMemory goes to the byte file at once and fails there
  // instead of at Close.
  std::vector<UInt8> bytes(40000, 1);
  EXPECT_FALSE(big.WriteMemory(bytes.data(), static_cast<Int64>(bytes.size())));
  EXPECT_EQ(big.GetError(), -4);
  EXPECT_FALSE(big.WriteInt32(1));
  EXPECT_FALSE(big.Close());

  HyperFile raw(nullptr);  // a raw block: the byte file's failure is taken over at once
  ASSERT_TRUE(raw.Open(kHyperFileIdentDocument, testutil::Path("/dev/full")));
  // The raw block with true keeps the chunk open, yet the byte file's failure still shows at once
  // as -4.
  EXPECT_FALSE(raw.WriteBlock(bytes.data(), static_cast<Int64>(bytes.size()), true));
  EXPECT_EQ(raw.GetError(), -4);
  EXPECT_FALSE(raw.Close());
}

TEST(HyperFile, MemoryTargetWrite) {
  MemoryFileSlot slot;
  FilePath name;
  name.SetMemoryWriteTarget(&slot);
  {
    HyperFile hf(nullptr);
    ASSERT_TRUE(hf.Open(kHyperFileIdentDocument, name));
    ASSERT_TRUE(hf.WriteBool(true));
    ASSERT_TRUE(hf.Close());
  }
  const UInt8* data = nullptr;
  Int64 size = 0;
  // The slot holds the output as numbered pieces. The first piece holds the whole small file here.
  ASSERT_TRUE(slot.GetChunk(0, &data, &size));
  EXPECT_EQ(Hex(Bytes(data, data + size)), "51 43 34 44 43 34 44 36 00 00 52 08 00 15 01");
  slot.Reset();
}

TEST(HyperFile, DiskAndMemoryTargetGetTheSameBytes) {
  // Over 2 MB of values of every kind: on disk they are built in the byte file's buffer while it
  // has room and staged at its edges; a memory target takes every value staged.
  const auto body = [](HyperFile& h) {
    Matrix4x3 m;
    for (Int32 i = 0; i < 40000; ++i) {
      h.WriteChunkStart(1000 + i % 7, 1);
      h.WriteInt32(i);
      h.WriteFloat(i * 0.25);
      h.WriteVector(Vector3(i, -i, 0.5));
      h.WriteInt64(-static_cast<Int64>(i) * 1048576);
      h.WriteBool(i % 3 == 0);
      h.WriteUInt8(static_cast<UInt8>(i));
      h.WriteTime(TimeValue::FromFraction(i, 30));
      m.off = Vector3(i, 2, 3);
      if (i % 5 == 0) h.WriteMatrix(m);
      h.WriteString(Utf16String(i % 23, static_cast<UInt16>(0x100 + i % 300)));
      const UInt8 block[3] = {static_cast<UInt8>(i), 2, 3};
      h.WriteMemory(block, i % 4);
      h.WriteChunkEnd();
    }
  };
  const Bytes disk = testutil::WriteScene(body);
  // The check requires more than 4 MiB (4 << 20 bytes) on disk.
  ASSERT_GT(disk.size(), 4u << 20);
  MemoryFileSlot slot;
  FilePath name;
  name.SetMemoryWriteTarget(&slot);
  {
    HyperFile hf(nullptr);
    ASSERT_TRUE(hf.Open(kHyperFileIdentDocument, name));
    body(hf);
    ASSERT_TRUE(hf.Close());
  }
  Bytes memory;
  const UInt8* data = nullptr;
  Int64 size = 0;
  // GetChunk fails past the last piece. The pieces joined in order must equal the disk file byte
  // for byte.
  for (Int32 i = 0; slot.GetChunk(i, &data, &size); ++i) memory.insert(memory.end(), data, data + size);
  slot.Reset();
  EXPECT_TRUE(disk == memory);
}

namespace {
// FakeBitmap is passed as a BaseBitmap pointer through reinterpret_cast, and the registered
// services read its fields back. encoded is what encodedData returns, width is what pixelWidth
// reports, produced holds the bytes saveBitmap writes, and answer is saveBitmap's result.
struct FakeBitmap {
  std::vector<UInt8> encoded;
  Int32 width = 0;
  Int32 answer = 1;
  std::vector<UInt8> produced;
};
}  // namespace

TEST(HyperFile, ImagesThroughTheBitmapServices) {
  BitmapServices services;
  services.encodedData = [](const BaseBitmap* b, Int64* length) -> const void* {
    auto* f = reinterpret_cast<const FakeBitmap*>(b);
    *length = static_cast<Int64>(f->encoded.size());
    return f->encoded.empty() ? nullptr : f->encoded.data();
  };
  services.pixelWidth = [](const BaseBitmap* b) { return reinterpret_cast<const FakeBitmap*>(b)->width; };
  // saveBitmap returns -3 for any saver other than 1104 and -1 when the target cannot be opened.
  // Otherwise it writes produced and returns answer.
  services.saveBitmap = [](BaseBitmap* b, const FilePath& target, Int32 saverId, const ValueContainer*, Int32) -> Int32 {
    auto* f = reinterpret_cast<FakeBitmap*>(b);
    if (saverId != 1104) return -3;
    BaseFile file;
    if (!file.Open(target, kFileModeWrite, 1)) return -1;
    file.WriteBytes(f->produced.data(), static_cast<Int64>(f->produced.size()));
    file.Close();
    return f->answer;
  };
  // The services in place are kept and restored at the end, so later tests see them unchanged.
  const BitmapServices saved = GetBitmapServices();
  RegisterBitmapServices(services);
  FakeBitmap withBlock;
  // With encoded bytes present, those bytes are written as they are, without calling the saver.
  withBlock.encoded = {0xFF, 0xD8, 0xFF};
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { h.WriteImage(reinterpret_cast<BaseBitmap*>(&withBlock), 1104, nullptr, 0); })),
            "81 00 00 00 03 FF D8 FF");
  FakeBitmap noPixels;
  // With no encoded data and a width of 0, an empty image is written.
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { h.WriteImage(reinterpret_cast<BaseBitmap*>(&noPixels), 1104, nullptr, 0); })),
            "81 00 00 00 00");
  FakeBitmap pixels;
  pixels.width = 4;
  pixels.produced.assign(120000, 0x5A);  // two memory chunks (50000 + 70000 of 100000)
  Bytes body = Body([&](HyperFile& h) { EXPECT_TRUE(h.WriteImage(reinterpret_cast<BaseBitmap*>(&pixels), 1104, nullptr, 0)); });
  ASSERT_EQ(body.size(), 5u + 120000u);
  // As the size check shows, five bytes come before the data. The sixth byte is the first produced
  // byte.
  EXPECT_EQ(Hex(Bytes(body.begin(), body.begin() + 6)), "81 00 01 D4 C0 5A");
  FakeBitmap failing;
  failing.width = 4;
  // When the saver answers 0, WriteImage still returns true but writes an empty image.
  failing.answer = 0;
  failing.produced = {1, 2};
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { EXPECT_TRUE(h.WriteImage(reinterpret_cast<BaseBitmap*>(&failing), 1104, nullptr, 0)); })),
            "81 00 00 00 00");
  RegisterBitmapServices(saved);
}

// --- written to a temporary name and renamed into place only on success --------------------------

TEST(HyperFile, AtomicWriteSucceeds) {
  // A target name as long as a file name can be is written too: the temporary name must fit beside it.
  for (const std::string& name : {std::string("scene.c4d"), std::string(251, 'n') + ".c4d"}) {
    // The second name is 251 'n' characters plus ".c4d", which is 255 characters.
    SCOPED_TRACE(name.size());
    testutil::TempDir dir;
    const FilePath target = testutil::Path(dir.File(name));
    ASSERT_TRUE(WriteHyperFileAtomically(nullptr, kHyperFileIdentDocument, target,
                                         [](HyperFile* h, void*) -> Bool { return h->WriteInt32(1); }, nullptr));
    // Only the target is left in the folder, with no temporary file beside it.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{name});
    EXPECT_EQ(Hex(testutil::ReadFile(dir.File(name))), "51 43 34 44 43 34 44 36 00 00 52 08 00 0F 00 00 00 01");
  }
}

// The temporary file beside the target is made new: a link left at its name was followed, and the
// scene file was written over the file the link named.
TEST(HyperFile, AtomicWriteWritesThroughNoLinkAtItsTemporaryName) {
  testutil::TempDir dir;
  const FilePath target = testutil::Path(dir.File("scene.c4d"));
  testutil::WriteFile(dir.File("victim"), Bytes{9, 9, 9});
  // The names the next writes take, from the name taken now.
  char* probe = MakeTemporarySibling(target).Text().NewEncodedText(kEncodingUtf8);
  ASSERT_NE(probe, nullptr);
  std::string name(probe);
  FreeMemory(probe);
  // The number after the last dash of the probed name is read, and links to victim are placed at
  // the next three numbers.
  const size_t dash = name.rfind('-');
  const long taken = std::stol(name.substr(dash + 1));
  for (long next = taken + 1; next <= taken + 3; ++next) {
    const std::string link = name.substr(0, dash + 1) + std::to_string(next);
    ASSERT_EQ(::symlink(dir.File("victim").c_str(), link.c_str()), 0) << link;
  }
  ASSERT_TRUE(WriteHyperFileAtomically(nullptr, kHyperFileIdentDocument, target,
                                       [](HyperFile* h, void*) -> Bool { return h->WriteInt32(1); }, nullptr));
  // victim is unchanged, and lstat shows the target as a regular file, not a link.
  EXPECT_EQ(testutil::ReadFile(dir.File("victim")), (Bytes{9, 9, 9}));
  EXPECT_EQ(Hex(testutil::ReadFile(dir.File("scene.c4d"))), "51 43 34 44 43 34 44 36 00 00 52 08 00 0F 00 00 00 01");
  struct stat st;
  ASSERT_EQ(::lstat(dir.File("scene.c4d").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir.Names().size(), 5u);  // the target, the file the links name and the three links
}

// Only a file at the target's name is replaced: a folder, a pipe or a socket there, or a link to a
// folder, is refused and stays as it was (the rename put the file in its place).
TEST(HyperFile, AtomicWriteReplacesNothingButAFile) {
  testutil::TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("folder", dir.File("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.File("socket");
  // The path must fit in sun_path together with its terminating zero.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const struct {
    const char* name;
    mode_t type;
  } refused[] = {{"folder", S_IFDIR}, {"link", S_IFLNK}, {"pipe", S_IFIFO}, {"socket", S_IFSOCK}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(WriteHyperFileAtomically(nullptr, kHyperFileIdentDocument, testutil::Path(dir.File(r.name)),
                                          [](HyperFile* h, void*) -> Bool { return h->WriteInt32(1); }, nullptr));
    // Each time the four entries remain, so a refused write leaves no temporary file and adds
    // nothing.
    EXPECT_EQ(dir.Names().size(), 4u);
    struct stat st;
    ASSERT_EQ(::lstat(dir.File(r.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, r.type);
  }
  ::close(listening);
}

TEST(HyperFile, AtomicWriteKeepsTheReplacedFilesPermissions) {
  testutil::TempDir dir;
  const std::string name = dir.File("private.c4d");
  for (const mode_t mode : {0600, 0640, 0755}) {
    SCOPED_TRACE(mode);
    { std::ofstream(name) << "old"; }
    ASSERT_EQ(::chmod(name.c_str(), mode), 0);
    ASSERT_TRUE(WriteHyperFileAtomically(nullptr, kHyperFileIdentDocument, testutil::Path(name),
                                         [](HyperFile* h, void*) -> Bool { return h->WriteInt32(1); }, nullptr));
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // The mask 07777 covers the permission bits and the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, mode);
    // A size greater than 3 shows the content was replaced, while the mode stayed the same.
    EXPECT_GT(st.st_size, 3);
  }
}

TEST(HyperFile, AtomicWriteFailureLeavesNoFile) {
  testutil::AllocationGuard guard;
  testutil::TempDir dir;
  const FilePath target = testutil::Path(dir.File("scene.c4d"));
  // The body fails.
  EXPECT_FALSE(WriteHyperFileAtomically(nullptr, kHyperFileIdentDocument, target,
                                        [](HyperFile* h, void*) -> Bool { h->WriteInt32(1); return false; }, nullptr));
  EXPECT_TRUE(dir.Names().empty());
  // A write fails inside (out of memory for a long string's buffer) although the body answers true.
  EXPECT_FALSE(WriteHyperFileAtomically(nullptr, kHyperFileIdentDocument, target,
                                        [](HyperFile* h, void*) -> Bool {
                                          // Allocation fails for the long string's buffer. That
                                          // failed write makes the whole call fail even though the
                                          // body returns true.
                                          const Utf16String text(10000, 'x');
                                          test_hooks::FailAllocationAfter(0);
                                          h->WriteString(text);
                                          return true;
                                        },
                                        nullptr));
  EXPECT_TRUE(dir.Names().empty());
  // An earlier file of the same name stays as it was.
  testutil::WriteFile(dir.File("scene.c4d"), Bytes{1, 2, 3});
  EXPECT_FALSE(WriteHyperFileAtomically(nullptr, kHyperFileIdentDocument, target,
                                        [](HyperFile*, void*) -> Bool { return false; }, nullptr));
  EXPECT_EQ(testutil::ReadFile(dir.File("scene.c4d")), (Bytes{1, 2, 3}));
  // Only the earlier file remains, with no temporary left beside it.
  EXPECT_EQ(dir.Names().size(), 1u);
  // A folder that does not exist.
  EXPECT_FALSE(WriteHyperFileAtomically(nullptr, kHyperFileIdentDocument, testutil::Path(dir.File("no/x.c4d")),
                                        [](HyperFile*, void*) -> Bool { return true; }, nullptr));
}
