/*
 * Exercises the host SDK's BaseFile against real temporary files. Each test writes bytes with
 * TempFile, opens them through BaseFile, and checks the values read, the position and the error
 * code. The error model pinned here is sticky: the first failure stays in GetError and later
 * operations fail at once, until SetError(FILEERROR_NONE) or a new successful Open clears it.
 * kirvo::host::Reset runs before every test, so the host's list of opened files starts empty, and
 * the first test counts on that.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "c4d.h"
#include "kirvo_host.h"
#include "kirvo_host_open.h"

namespace {
// Creates a uniquely named file under /tmp holding the given bytes and unlinks it when the test
// ends. If the write comes up short, the path is cleared, so a later Open fails instead of reading
// a partial file.
struct TempFile
{
  std::string path;
  explicit TempFile(const std::string& bytes)
  {
    // mkstemp replaces the six X characters in place, so the array must be writable and the final
    // path is read back from it.
    char tmpl[] = "/tmp/kirvo_bf_XXXXXX";
    int fd = mkstemp(tmpl);
    path = tmpl;
    if (fd >= 0) {
      if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) path.clear();
      ::close(fd);
    }
  }
  ~TempFile() { ::unlink(path.c_str()); }
};

class BaseFileTest : public ::testing::Test
{
protected:
  void SetUp() override { kirvo::host::Reset(); }
};
}  // namespace

TEST_F(BaseFileTest, LittleEndianInt32)
{
  // Bytes 01 00 00 00 read least significant byte first give the Int32 value 1.
  TempFile t(std::string("\x01\x00\x00\x00", 4));
  BaseFile* f = BaseFile::Alloc();
  ASSERT_TRUE(f->Open(Filename(t.path.c_str()), FILEOPEN_READ, FILEDIALOG_NONE, BYTEORDER_INTEL, KIRVO_FILETYPE_C4DC,
                      KIRVO_CREATOR_C4D1));
  Int32 v = 0;
  EXPECT_TRUE(f->ReadInt32(&v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(f->GetError(), FILEERROR_NONE);
  BaseFile::Free(f);
  // Free must also clear the caller's pointer, not only release the file.
  EXPECT_EQ(f, nullptr);
  // The host records each Open with its type, creator and byte order. Exactly one record exists
  // because SetUp reset the list.
  auto opened = kirvo::host::GetOpenedFiles();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].type, 1127498819);
  EXPECT_EQ(opened[0].creator, 1127498801);
  EXPECT_EQ(opened[0].order, 2);
}

TEST_F(BaseFileTest, BigEndianOrder)
{
  // The same value stored most significant byte first: 00 00 00 01 read with BYTEORDER_MOTOROLA
  // also gives 1.
  TempFile t(std::string("\x00\x00\x00\x01", 4));
  BaseFile f;
  ASSERT_TRUE(f.Open(Filename(t.path.c_str()), FILEOPEN_READ, FILEDIALOG_NONE, BYTEORDER_MOTOROLA));
  Int32 v = 0;
  EXPECT_TRUE(f.ReadInt32(&v));
  EXPECT_EQ(v, 1);
}

TEST_F(BaseFileTest, OpenFailure)
{
  BaseFile f;
  EXPECT_FALSE(f.Open(Filename("/nonexistent/dir/file.KIRVO")));
  EXPECT_EQ(f.GetError(), FILEERROR_OPEN);
  // FILEERROR_OPEN must keep the numeric value -1.
  EXPECT_EQ(f.GetError(), -1);
}

// What is not a regular file is refused at once, in every mode, as an open failure: a FIFO with no
// writer would otherwise block the open for ever.
TEST_F(BaseFileTest, OnlyRegularFilesOpen)
{
  char folder[] = "/tmp/kirvo_bf_dir_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/pipe.KIRVO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Three kinds that are not regular files (a FIFO, a directory and the /dev/null device), each
  // tried in all four open modes.
  for (const std::string& path : {fifo, std::string(folder), std::string("/dev/null")}) {
    for (Int32 mode : {FILEOPEN_READ, FILEOPEN_WRITE, FILEOPEN_READWRITE, FILEOPEN_APPEND}) {
      BaseFile f;
      EXPECT_FALSE(f.Open(Filename(path.c_str()), mode)) << path << " " << mode;
      EXPECT_EQ(f.GetError(), FILEERROR_OPEN) << path << " " << mode;
    }
  }
  // The scene opener goes through the same refusal, so a FIFO reports OpenFailed instead of
  // hanging.
  const kirvo::host::OpenReport r = kirvo::host::OpenSceneFile(fifo);
  EXPECT_EQ(r.result, kirvo::host::OpenResult::OpenFailed);
  ::unlink(fifo.c_str());
  ::rmdir(folder);
}

TEST_F(BaseFileTest, ReadPastEndFailsWithReadError)
{
  TempFile t(std::string("\x01\x02", 2));
  BaseFile f;
  ASSERT_TRUE(f.Open(Filename(t.path.c_str())));
  Int32 v = 77;
  // Only two bytes exist, so the four-byte read fails. It zeroes the output and leaves the
  // position at 0 instead of consuming the partial bytes.
  EXPECT_FALSE(f.ReadInt32(&v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(f.GetError(), FILEERROR_READ);
  EXPECT_EQ(f.GetPosition(), 0);
  // The first error is kept and later operations fail at once.
  UChar c = 9;
  EXPECT_FALSE(f.ReadUChar(&c));
  EXPECT_EQ(c, 0);
  EXPECT_FALSE(f.Seek(5, FILESEEK_START));
  EXPECT_EQ(f.GetError(), FILEERROR_READ);
  // SetError replaces; clearing lets reads run again.
  f.SetError(FILEERROR_WRONG_VALUE);
  EXPECT_EQ(f.GetError(), -100);
  f.SetError(FILEERROR_NONE);
  // The failed reads never moved the position, so once the error is cleared the next byte read is
  // the first one, 0x01.
  EXPECT_TRUE(f.ReadUChar(&c));
  EXPECT_EQ(c, 1);
}

TEST_F(BaseFileTest, JustTryReadsWhatIsThere)
{
  TempFile t(std::string("abc", 3));
  BaseFile f;
  ASSERT_TRUE(f.Open(Filename(t.path.c_str())));
  char buf[8] = {};
  // With the third argument true, a short read is not an error: it returns the 3 bytes available
  // out of 8 asked for. Without it, a read at end of file returns 0 and sets FILEERROR_READ.
  EXPECT_EQ(f.ReadBytes(buf, 8, true), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(f.GetError(), FILEERROR_NONE);
  EXPECT_EQ(f.ReadBytes(buf, 1), 0);
  EXPECT_EQ(f.GetError(), FILEERROR_READ);
}

TEST_F(BaseFileTest, WriteToReadFile)
{
  TempFile t(std::string("abcd", 4));
  BaseFile f;
  ASSERT_TRUE(f.Open(Filename(t.path.c_str()), FILEOPEN_READ));
  EXPECT_FALSE(f.WriteInt32(5));
  EXPECT_EQ(f.GetError(), FILEERROR_WRITE);
}

TEST_F(BaseFileTest, SeekPastEnd)
{
  TempFile t(std::string("abcd", 4));
  BaseFile f;
  ASSERT_TRUE(f.Open(Filename(t.path.c_str())));
  // Seeking exactly to the length is allowed. A relative -2 from 4 lands on 2. A relative +3 from
  // 2 would reach 5, past the end, so it fails and the position stays 2.
  EXPECT_TRUE(f.Seek(4, FILESEEK_START));
  EXPECT_EQ(f.GetPosition(), 4);
  EXPECT_TRUE(f.Seek(-2));
  EXPECT_EQ(f.GetPosition(), 2);
  EXPECT_FALSE(f.Seek(3));
  EXPECT_EQ(f.GetError(), FILEERROR_SEEK);
  EXPECT_EQ(f.GetPosition(), 2);
}

TEST_F(BaseFileTest, SeekByHugeRelativeOffsets)
{
  TempFile t(std::string("abcd", 4));
  // From position 2, these offsets would overflow Int64 or go far below zero. Each must be refused
  // with FILEERROR_SEEK without moving.
  for (Int64 offset : {INT64_MAX, INT64_MIN, INT64_MIN + 1}) {
    BaseFile f;
    ASSERT_TRUE(f.Open(Filename(t.path.c_str())));
    ASSERT_TRUE(f.Seek(2, FILESEEK_START));
    EXPECT_FALSE(f.Seek(offset, FILESEEK_RELATIVE)) << offset;
    EXPECT_EQ(f.GetError(), FILEERROR_SEEK);
    EXPECT_EQ(f.GetPosition(), 2);
  }
}

TEST_F(BaseFileTest, SeekNegative)
{
  TempFile t(std::string("abcd", 4));
  BaseFile f;
  ASSERT_TRUE(f.Open(Filename(t.path.c_str())));
  // A negative absolute target fails with code -5.
  EXPECT_FALSE(f.Seek(-1, FILESEEK_START));
  EXPECT_EQ(f.GetError(), -5);
}

TEST_F(BaseFileTest, NotOpenIsInvalid)
{
  BaseFile f;
  Int32 v;
  // A BaseFile that was never opened reports FILEERROR_INVALID for operations, yet Close on it
  // still succeeds.
  EXPECT_FALSE(f.ReadInt32(&v));
  EXPECT_EQ(f.GetError(), FILEERROR_INVALID);
  EXPECT_TRUE(f.Close());
}

TEST_F(BaseFileTest, ReadOnWriteOnlyFile)
{
  TempFile t("");
  BaseFile f;
  ASSERT_TRUE(f.Open(Filename(t.path.c_str()), FILEOPEN_WRITE));
  Int32 v;
  // A file opened for writing only refuses reads with FILEERROR_READ.
  EXPECT_FALSE(f.ReadInt32(&v));
  EXPECT_EQ(f.GetError(), FILEERROR_READ);
}

TEST_F(BaseFileTest, WriteThenReadBack)
{
  TempFile t("");
  {
    BaseFile f;
    ASSERT_TRUE(f.Open(Filename(t.path.c_str()), FILEOPEN_WRITE));
    EXPECT_TRUE(f.WriteInt32(1));
    EXPECT_TRUE(f.WriteBool(true));
    EXPECT_TRUE(f.WriteFloat64(2.5));
    EXPECT_TRUE(f.WriteFloat32(1.25f));
    EXPECT_TRUE(f.WriteInt16(-2));
    EXPECT_TRUE(f.WriteInt64(-3));
    EXPECT_TRUE(f.WriteUInt32(0xDEADBEEFu));
    std::string big(200000, 'x');
    // A 200000-byte block written in one call. The expected length 200031 is 4+1+8+4+2+8+4 bytes
    // of scalars plus the block, so a Bool takes one byte.
    EXPECT_TRUE(f.WriteBytes(big.data(), Int(big.size())));
    EXPECT_EQ(f.GetLength(), 4 + 1 + 8 + 4 + 2 + 8 + 4 + 200000);
    EXPECT_TRUE(f.Close());
  }
  std::ifstream in(t.path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 200031u);
  // The default byte order is little-endian: Int32 1 is written as 01 00 00 00, followed by the
  // single Bool byte 01.
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x01\x00\x00\x00\x01", 5));
  BaseFile f;
  ASSERT_TRUE(f.Open(Filename(t.path.c_str())));
  Int32 i;
  Bool b;
  Float64 d;
  Float32 s;
  Int16 h;
  Int64 l;
  UInt32 u;
  // Reads in the same order and widths as the writes, so every value comes back exactly.
  EXPECT_TRUE(f.ReadInt32(&i) && f.ReadBool(&b) && f.ReadFloat64(&d) && f.ReadFloat32(&s) && f.ReadInt16(&h) &&
              f.ReadInt64(&l) && f.ReadUInt32(&u));
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(b);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(s, 1.25f);
  EXPECT_EQ(h, -2);
  EXPECT_EQ(l, -3);
  EXPECT_EQ(u, 0xDEADBEEFu);
  EXPECT_EQ(f.GetLength(), 200031);
}

TEST_F(BaseFileTest, OpenClearsError)
{
  TempFile t(std::string("ab", 2));
  BaseFile f;
  // A failed Open leaves -1, and the following successful Open resets the error to 0.
  EXPECT_FALSE(f.Open(Filename("/nonexistent/x")));
  EXPECT_EQ(f.GetError(), -1);
  EXPECT_TRUE(f.Open(Filename(t.path.c_str())));
  EXPECT_EQ(f.GetError(), 0);
}
