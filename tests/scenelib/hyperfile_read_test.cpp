// The hyper-file reader: typed values and containers read back what the writer wrote; bad and
// truncated input is refused with its error code and never over-allocates.
#include <gtest/gtest.h>

#include "c4d_basecontainer.h"
#include "c4d_customdata.h"
#include "c4d_hyperfile.h"
#include "test_util.h"

using namespace scenelib;
using testutil::Bytes;
using testutil::FromHex;

namespace {

// S is shorthand that builds a Utf16String from UTF-8 text.
Utf16String S(const char* utf8) { return Utf16String(utf8, kEncodingUtf8); }

// SampleContainer builds container 77 holding the plain kinds from FillPlainKinds, a GUID, an
// empty value and a unit-scale custom value. It also holds a custom value of type 1234567 at level
// 3 that is given only as raw bytes. Reads therefore exercise both a custom type's own reader and
// the path that keeps unknown bytes.
ValueContainer SampleContainer() {
  ValueContainer c(77);
  testutil::FillPlainKinds(&c);
  c.SetValue(12, ValueVariant(GuidValue()));
  c.SetValue(13, ValueVariant());
  ValueVariant unit = ValueVariant::OfType(kCustomUnitScale);
  // The unit-scale payload is filled in place through the pointer that PayloadOfType returns for
  // the value's own storage.
  UnitScaleData::Set(static_cast<UnitScaleData*>(unit.PayloadOfType(kCustomUnitScale)), 2.54, 6);
  c.SetValue(14, unit);
  const UInt8 rawContent[] = {0x0F, 0, 0, 0, 9, 0x02};
  ValueVariant rawValue;
  rawValue.StoreRawCustomData(1234567, 3, rawContent, sizeof rawContent);
  c.SetValue(15, rawValue);
  c.AppendValue(1, ValueVariant(static_cast<Int32>(99)));  // a second entry with key 1 stays
  return c;
}

// WriteContainerFile writes a whole scene file, header included, holding only the container. It
// serves both as the reference output and for writing a read container again.
Bytes WriteContainerFile(const ValueContainer& c) {
  return testutil::WriteScene([&](HyperFile& hf) { hf.WriteContainer(c); });
}

}  // namespace

// The values are read back in the order they were written. Each typed read checks the value's type
// code, as the wrong-type refusal case below shows.
TEST(HyperFileRead, TypedValuesReadBack) {
  Matrix4x3 m;
  m.v2 = Vector3(0, 2, 0);
  const Bytes file = testutil::WriteScene([&](HyperFile& h) {
    h.WriteChunkStart(5703, 3);
    h.WriteInt32(INT32_MIN);
    h.WriteInt64(-2);
    h.WriteFloat(-2.5);
    h.WriteBool(true);
    h.WriteUInt8(200);
    h.WriteTime(TimeValue::FromSeconds(1.5));
    h.WriteVector(Vector3(1, -2, 0.5));
    h.WriteMatrix(m);
    h.WriteString(S("\xC3\xA9\xE2\x80\x93"));
    h.WriteFilePath(FilePath(S("/a/b")));
    const UInt8 block[2] = {1, 2};
    h.WriteMemory(block, 2);
    h.WriteChunkEnd();
  });
  ASSERT_TRUE(testutil::ReadScene(file, [&](HyperFile& h) {
    // A freshly written file reports version 21000.
    EXPECT_EQ(h.FileVersion(), 21000);
    Int32 marker = 0, id = 0, level = 0;
    ASSERT_TRUE(h.ReadMarker(&marker));
    EXPECT_EQ(marker, kHfChunkStart);
    ASSERT_TRUE(h.ReadChunkHeader(&id, &level));
    EXPECT_EQ(id, 5703);
    EXPECT_EQ(level, 3);
    Int32 i = 0;
    Int64 l = 0;
    Float64 f = 0;
    Bool b = false;
    UInt8 u = 0;
    TimeValue t;
    Vector3 v;
    Matrix4x3 mm;
    Utf16String s;
    FilePath p;
    UInt8* bytes = nullptr;
    Int64 size = 0;
    // The reads are chained with &&, so the first one that fails skips the rest and the whole
    // chain shows up as a single failed expectation.
    EXPECT_TRUE(h.ReadInt32(&i) && h.ReadInt64(&l) && h.ReadFloat(&f) && h.ReadBool(&b) && h.ReadUInt8(&u) &&
                h.ReadTime(&t) && h.ReadVector(&v) && h.ReadMatrix(&mm) && h.ReadString(&s) && h.ReadFilePath(&p) &&
                h.ReadMemory(&bytes, &size));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(f, -2.5);
    EXPECT_TRUE(b);
    EXPECT_EQ(u, 200);
    // 1.5 seconds is stored as the fraction 3/2, so the numerator and denominator are checked
    // separately.
    EXPECT_EQ(t.GetNumerator(), 3.0);
    EXPECT_EQ(t.GetDenominator(), 2.0);
    EXPECT_EQ(v, Vector3(1, -2, 0.5));
    EXPECT_TRUE(mm == m);
    EXPECT_EQ(testutil::ToU16(s), u"\u00e9\u2013");
    EXPECT_EQ(testutil::ToU16(p.Text()), u"/a/b");
    ASSERT_EQ(size, 2);
    EXPECT_EQ(bytes[1], 2);
    // ReadMemory hands back a block that the caller frees with FreeMemory.
    FreeMemory(bytes);
    ASSERT_TRUE(h.ReadMarker(&marker));
    EXPECT_EQ(marker, kHfChunkEnd);
    EXPECT_EQ(h.BytesLeft(), 0);
    // Once BytesLeft is 0, any further read fails and sets kHfErrorEnd.
    EXPECT_FALSE(h.ReadInt32(&i));  // past the end
    EXPECT_EQ(h.GetError(), kHfErrorEnd);
  }));
}

// An empty string or path must clear what the target held before, not leave the old text in place.
TEST(HyperFileRead, AnEmptyTextReplacesWhatTheTargetHeld) {
  const Bytes file = testutil::WriteScene([&](HyperFile& h) {
    h.WriteString(Utf16String());
    h.WriteFilePath(FilePath());
    h.WriteString(S("x"));
  });
  ASSERT_TRUE(testutil::ReadScene(file, [&](HyperFile& h) {
    Utf16String s = S("old");
    FilePath p(S("/old"));
    EXPECT_TRUE(h.ReadString(&s));
    // Reading an empty string is a success and leaves the error at 0.
    EXPECT_EQ(h.GetError(), 0);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_TRUE(h.ReadFilePath(&p));
    EXPECT_TRUE(p.IsEmpty());
    // The third value reads correctly, so the empty values consumed exactly their own bytes.
    EXPECT_TRUE(h.ReadString(&s));
    EXPECT_EQ(testutil::ToU16(s), u"x");
  }));
}

TEST(HyperFileRead, ContainerWrittenAgainGivesTheSameBytes) {
  const ValueContainer c = SampleContainer();
  const Bytes first = WriteContainerFile(c);
  ValueContainer read;
  read.SetInt32(500, 1);  // cleared by the read
  ASSERT_TRUE(testutil::ReadScene(first, [&](HyperFile& h) {
    EXPECT_TRUE(h.ReadContainer(&read, true));
    EXPECT_EQ(h.GetError(), 0);
  }));
  EXPECT_EQ(read.GetId(), 77);
  // The counts match, including the second entry with key 1, which stays last in order as the next
  // line checks.
  EXPECT_EQ(read.Count(), c.Count());
  EXPECT_EQ(read.GetInt32(1), -5);
  EXPECT_EQ(read.KeyAt(read.Count() - 1), 1);
  EXPECT_EQ(testutil::ToU16(read.GetString(8)), u"M\u00e4terial \u2013 \u4e2d");
  EXPECT_EQ(testutil::ToU16(read.GetContainer(11)->GetContainer(2)->GetString(2)), u"deep");
  EXPECT_NE(static_cast<UnitScaleData*>(read.GetCustomData(14, kCustomUnitScale)), nullptr);  // its own reader
  // Writing the read container again must give identical bytes. Both sides are compared as hex so
  // that a mismatch prints readably.
  EXPECT_EQ(testutil::Hex(WriteContainerFile(read)), testutil::Hex(first));
}

// Chunk 1 holds a string and a nested chunk 2. SkipToChunkEnd must pass the nested chunk's end as
// well and stop after chunk 1's own end, so that chunk 3 comes next.
TEST(HyperFileRead, SkipAndBlockOfAChunk) {
  const Bytes file = testutil::WriteScene([&](HyperFile& h) {
    h.WriteChunkStart(1, 0);
    h.WriteString(S("skipped"));
    h.WriteChunkStart(2, 0);
    h.WriteVector(Vector3());
    h.WriteChunkEnd();
    h.WriteChunkEnd();
    h.WriteChunkStart(3, 0);
    h.WriteInt32(7);
    h.WriteChunkEnd();
    h.WriteInt32(42);
  });
  ASSERT_TRUE(testutil::ReadScene(file, [&](HyperFile& h) {
    Int32 marker = 0, id = 0, level = 0, value = 0;
    ASSERT_TRUE(h.ReadMarker(&marker) && h.ReadChunkHeader(&id, &level));
    EXPECT_TRUE(h.SkipToChunkEnd());
    ASSERT_TRUE(h.ReadMarker(&marker) && h.ReadChunkHeader(&id, &level));
    EXPECT_EQ(id, 3);
    UInt8* bytes = nullptr;
    Int64 size = 0;
    // Passing false returns the rest of chunk 3 as raw bytes: its Int32 and its end, matching the
    // writer's bytes for those in ExactBytesOfTypedValues. The reader is left after the chunk,
    // where 42 follows.
    ASSERT_TRUE(h.ReadChunkAsBlock(&bytes, &size, false));
    EXPECT_EQ(testutil::Hex(Bytes(bytes, bytes + size)), "0F 00 00 00 07 02");
    FreeMemory(bytes);
    EXPECT_TRUE(h.ReadInt32(&value));
    EXPECT_EQ(value, 42);
  }));
}

// Each case: the body after the header, the read, the expected error.
TEST(HyperFileRead, RefusalsWithTheirCodes) {
  // Case pairs a damaged body with the read to try and the error code it must leave.
  struct Case {
    const char* name;
    const char* body;
    int read;  // 0 ReadString, 1 ReadContainer, 2 ReadInt32, 3 ReadMemory, 4 SkipToChunkEnd
    Int32 error;
  };
  const Case cases[] = {
      {"string longer than the file", "82 7F FF FF FE 00 41", 0, kHfErrorEnd},
      {"odd string length", "82 00 00 00 03 00 41 00", 0, kHfErrorBadData},
      {"negative string length", "82 FF FF FF FE", 0, kHfErrorBadData},
      {"wrong type", "13 00 00 00 00 00 00 00 00", 2, kHfErrorValueType},
      {"memory longer than the file", "80 40 00 00 00 01", 3, kHfErrorEnd},
      {"large memory longer than the file", "8B 00 00 01 00 00 00 00 00 01", 3, kHfErrorEnd},
      {"container of another chunk id", "01 00 00 00 05 00 00 00 01 0F FF FF FF FF 02", 1, kHfErrorBadData},
      {"container key of another type", "01 00 00 00 84 00 00 00 01 0F FF FF FF FF 13", 1, kHfErrorValueType},
      {"container without its end", "01 00 00 00 84 00 00 00 01 0F FF FF FF FF", 1, kHfErrorEnd},
      {"value tag that names no kind", "01 00 00 00 84 00 00 00 01 0F FF FF FF FF 0F 00 00 00 01 0F 00 00 00 07 02", 1,
       kHfErrorValueType},
      {"custom value without its chunk", "01 00 00 00 84 00 00 00 01 0F FF FF FF FF 0F 00 00 00 01 0F 00 98 96 80 0F", 1,
       kHfErrorValueType},
      {"chunk never closed", "0F 00 00 00 01", 4, kHfErrorEnd},
      {"unknown type byte while skipping", "63 00", 4, kHfErrorValueType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each body follows the same 13 header bytes that the writer emits (see Header13Bytes), so
    // only the body decides the refusal.
    const Bytes file = FromHex("51 43 34 44 43 34 44 36 00 00 52 08 00 " + std::string(c.body));
    // The live block count taken before and after shows that every refused read frees all it
    // allocated, partial containers included.
    const Int64 liveBefore = test_hooks::LiveBlockCount();
    ASSERT_TRUE(testutil::ReadScene(file, [&](HyperFile& h) {
      Utf16String s;
      ValueContainer container;
      Int32 i = 0;
      UInt8* bytes = nullptr;
      Int64 size = 0;
      bool ok = false;
      switch (c.read) {
        case 0: ok = h.ReadString(&s); break;
        case 1: ok = h.ReadContainer(&container, true); break;
        case 2: ok = h.ReadInt32(&i); break;
        case 3: ok = h.ReadMemory(&bytes, &size); break;
        default: ok = h.SkipToChunkEnd(); break;
      }
      // Besides failing, a refused read must leave its outputs empty: no memory block and no
      // container entries.
      EXPECT_FALSE(ok);
      EXPECT_EQ(bytes, nullptr);
      EXPECT_EQ(h.GetError(), c.error);
      EXPECT_EQ(container.Count(), 0);
    }));
    EXPECT_EQ(test_hooks::LiveBlockCount(), liveBefore);
  }
}

TEST(HyperFileRead, FromDiskAcrossTheBufferEdges) {
  // About 60 KB of entries of every plain kind, so that values straddle the edges of the byte
  // file's 16384-byte buffer: read from disk they give the container that was written.
  ValueContainer big(3);
  // 600 sub-containers of every plain kind give roughly 60 KB, which spans three buffer edges.
  for (Int32 i = 0; i < 600; ++i) {
    ValueContainer part(i);
    testutil::FillPlainKinds(&part);
    // The string length i % 37 (0 to 36 units) shifts the offsets of later values, so values cross
    // the buffer edges at many different points.
    part.SetString(100, Utf16String(i % 37, static_cast<UInt16>('a' + i % 26)));
    big.SetContainer(i, part);
  }
  const Bytes file = WriteContainerFile(big);
  // The file must be larger than 50000 bytes so that the edges at 16384, 32768 and 49152 all fall
  // inside it.
  ASSERT_GT(file.size(), 50000u);
  testutil::TempDir dir;
  // readFromDisk rewrites the same file name each time and reads it through a HyperFile opened on
  // disk, so the byte file's buffer is used. It returns the error code, which is 0 on success.
  const auto readFromDisk = [&](const Bytes& bytes, ValueContainer* into) {
    const std::string name = dir.File("disk.c4d");
    testutil::WriteFile(name, bytes);
    HyperFile h(nullptr);
    if (!h.Open(kHyperFileIdentDocument, testutil::Path(name), kFileModeRead)) return h.GetError();
    h.ReadContainer(into, true);
    return h.GetError();
  };
  ValueContainer read;
  EXPECT_EQ(readFromDisk(file, &read), 0);
  EXPECT_TRUE(read.Equals(big));
  // Cut at bytes around the buffer's edges: the file ends inside the container.
  for (size_t edge : {size_t(16384), size_t(32768), size_t(49152)}) {
    // Each edge gets 25 cuts, from 12 bytes before it to 12 bytes after. Every truncated file must
    // fail with kHfErrorEnd and leave the container empty.
    for (size_t cut = edge - 12; cut <= edge + 12; ++cut) {
      SCOPED_TRACE(cut);
      ValueContainer partial;
      EXPECT_EQ(readFromDisk(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)), &partial), kHfErrorEnd);
      EXPECT_EQ(partial.Count(), 0);
    }
  }
}

TEST(HyperFileRead, BytesAddedAfterTheOpenAreNotRead) {
  // The reader holds to the length the file had when it was opened, also where the byte file
  // fills its buffer after the file grew (the values run past the buffer's first 16384 bytes).
  const auto values = [](Int32 n) {
    return testutil::WriteScene([&](HyperFile& h) {
      for (Int32 i = 0; i < n; ++i) h.WriteInt32(i);
    });
  };
  testutil::TempDir dir;
  const std::string name = dir.File("grows.c4d");
  // Each Int32 takes five bytes (see ExactBytesOfTypedValues), so 4000 values give a body of 20000
  // bytes, which runs past the first buffer.
  testutil::WriteFile(name, values(4000));
  HyperFile h(nullptr);
  ASSERT_TRUE(h.Open(kHyperFileIdentDocument, testutil::Path(name), kFileModeRead));
  // The file is rewritten with one more value while it is still open, so only a reader that keeps
  // the length from the open stops after 4000.
  testutil::WriteFile(name, values(4001));
  Int32 value = -1;
  for (Int32 i = 0; i < 4000; ++i) {
    ASSERT_TRUE(h.ReadInt32(&value));
    ASSERT_EQ(value, i);
  }
  EXPECT_FALSE(h.ReadInt32(&value));
  EXPECT_EQ(h.GetError(), kHfErrorEnd);
}

TEST(HyperFileRead, HeaderChecks) {
  // An empty body gives the bare header.
  const Bytes good = testutil::WriteScene([](HyperFile&) {});
  Bytes badMagic = good;
  badMagic[0] = 0;
  Bytes badWidth = good;
  // Byte 12 is the float-width flag. A value of 7 there is refused, as are a changed first byte
  // and a header cut one byte short.
  badWidth[12] = 7;
  EXPECT_TRUE(testutil::ReadScene(good, [](HyperFile&) {}));
  EXPECT_FALSE(testutil::ReadScene(badMagic, [](HyperFile&) {}));
  EXPECT_FALSE(testutil::ReadScene(badWidth, [](HyperFile&) {}));
  EXPECT_FALSE(testutil::ReadScene(Bytes(good.begin(), good.begin() + 12), [](HyperFile&) {}));
  Bytes single = good;  // the float-width flag: Floats of 4 bytes
  single[12] = 1;
  // This Float is appended after a header whose flag is 1, so it must be read as four bytes and
  // come out as 1.5.
  const Bytes value = FromHex("13 3F C0 00 00");
  single.insert(single.end(), value.begin(), value.end());
  EXPECT_TRUE(testutil::ReadScene(single, [](HyperFile& h) {
    Float64 f = 0;
    EXPECT_TRUE(h.ReadFloat(&f));
    EXPECT_EQ(f, 1.5);
  }));
}

TEST(HyperFileRead, NestingIsCapped) {
  ValueContainer inner(1);
  // Each pass wraps the previous container in a new one, so the final depth exceeds
  // kHyperFileMaxNesting. The read stops with kHfErrorBadData instead of descending further.
  for (int i = 0; i < kHyperFileMaxNesting + 5; ++i) {
    ValueContainer outer(1);
    outer.SetContainer(1, inner);
    inner = outer;
  }
  const Bytes file = WriteContainerFile(inner);
  ASSERT_TRUE(testutil::ReadScene(file, [&](HyperFile& h) {
    ValueContainer read;
    EXPECT_FALSE(h.ReadContainer(&read, true));
    EXPECT_EQ(h.GetError(), kHfErrorBadData);
  }));
}

TEST(HyperFileRead, TruncationAndBitFlipSweep) {
  const Bytes file = WriteContainerFile(SampleContainer());
  const Int64 liveBefore = test_hooks::LiveBlockCount();
  // Every truncated or bit-flipped copy of the sample file goes through the shared damaged-read
  // check. The live block count around the sweep shows that no damaged read leaks memory.
  testutil::ForEachDamagedCopy(file, 8, [](const Bytes& damaged, bool truncated) {
    testutil::CheckDamagedContainerRead(damaged, truncated);
  });
  EXPECT_EQ(test_hooks::LiveBlockCount(), liveBefore);
}
