// The byte file, time values, date-time values and GUIDs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "c4d_basefile.h"
#include "c4d_guid.h"
#include "c4d_time.h"
#include "test_util.h"

using namespace scenelib;
using testutil::Bytes;
using testutil::Path;
using testutil::ReadFile;

namespace {
// Opens a fresh temporary file with the given byte order, lets body write, then closes it. The
// inner scope destroys the BaseFile before the bytes are read back, so what is returned is the
// file as closed.
Bytes WriteWith(Int32 order, const std::function<void(BaseFile&)>& body) {
  testutil::TempDir dir;
  const std::string f = dir.File("b.bin");
  {
    BaseFile file;
    EXPECT_TRUE(file.Open(Path(f), kFileModeWrite, order));
    body(file);
    EXPECT_TRUE(file.Close());
  }
  return ReadFile(f);
}
}  // namespace

TEST(BaseFile, ByteOrders) {
  // Order 1 writes the most significant byte first: 0x01020304 comes out 01 02 03 04. Order 2
  // reverses it.
  EXPECT_EQ(WriteWith(1, [](BaseFile& f) { f.WriteInt32(0x01020304); }), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(WriteWith(2, [](BaseFile& f) { f.WriteInt32(0x01020304); }), (Bytes{4, 3, 2, 1}));
  // Mixed widths keep the same order and are packed with no padding: 2 bytes of the Int16, then 8
  // of the Int64, 10 in all.
  EXPECT_EQ(WriteWith(1, [](BaseFile& f) { f.WriteInt16(0x0102); f.WriteInt64(0x0102030405060708); }),
            (Bytes{1, 2, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Order 0 gives the same layout as order 2 here: 0xA1B2C3D4 comes out D4 C3 B2 A1.
  EXPECT_EQ(WriteWith(0, [](BaseFile& f) { f.WriteUInt32(0xA1B2C3D4u); }), (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
}

TEST(BaseFile, FloatsWithoutInfinityOrNaN) {
  // NaN and either infinity are written as zeros of the same width (8 bytes for Float64, 4 for
  // Float32), so a reader never meets them.
  EXPECT_EQ(WriteWith(1, [](BaseFile& f) { f.WriteFloat64(std::numeric_limits<double>::quiet_NaN()); }), Bytes(8, 0));
  EXPECT_EQ(WriteWith(1, [](BaseFile& f) { f.WriteFloat64(std::numeric_limits<double>::infinity()); }), Bytes(8, 0));
  EXPECT_EQ(WriteWith(1, [](BaseFile& f) { f.WriteFloat32(-std::numeric_limits<float>::infinity()); }), Bytes(4, 0));
  // Finite extremes pass through unchanged: the largest double in order 2 ends in EF 7F, and 1.0f
  // in order 1 is 3F 80 00 00.
  EXPECT_EQ(WriteWith(2, [](BaseFile& f) { f.WriteFloat64(std::numeric_limits<double>::max()); }),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F}));
  EXPECT_EQ(WriteWith(1, [](BaseFile& f) { f.WriteFloat32(1.0f); }), (Bytes{0x3F, 0x80, 0, 0}));
}

TEST(BaseFile, BufferPieces) {
  testutil::TempDir dir;
  const std::string f = dir.File("p.bin");
  BaseFile file;
  // The buffer holds 16384 bytes. A write that exactly fills it is kept back, and only the next
  // byte forces it out. A write larger than the buffer first flushes what is pending, then goes to
  // the file whole.
  ASSERT_TRUE(file.Open(Path(f), kFileModeWrite, 1));
  std::vector<unsigned char> block(16384, 0xAB);
  ASSERT_TRUE(file.WriteBytes(block.data(), 16384));
  EXPECT_EQ(ReadFile(f).size(), 0u);  // stays in the buffer
  ASSERT_TRUE(file.WriteUInt8(1));
  EXPECT_EQ(ReadFile(f).size(), 16384u);  // handed over first
  std::vector<unsigned char> large(16385, 0xCD);
  ASSERT_TRUE(file.WriteBytes(large.data(), 16385));
  EXPECT_EQ(ReadFile(f).size(), 16384u + 1 + 16385);  // pending byte, then the large write whole
  EXPECT_EQ(file.GetPosition(), 16384 + 1 + 16385);
  ASSERT_TRUE(file.Close());
  // 16384 + 1 + 16385 = 32770 bytes once Close flushes everything.
  EXPECT_EQ(ReadFile(f).size(), 32770u);
}

TEST(BaseFile, ModesAndWrongUse) {
  testutil::TempDir dir;
  const std::string f = dir.File("m.bin");
  testutil::WriteFile(f, Bytes(10, 1));
  BaseFile file;
  // Append mode places the position at the current end, 10, so the next byte makes 11.
  ASSERT_TRUE(file.Open(Path(f), kFileModeAppend, 1));
  EXPECT_EQ(file.GetPosition(), 10);
  ASSERT_TRUE(file.WriteUInt8(2));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(f).size(), 11u);
  ASSERT_TRUE(file.Open(Path(f), kFileModeWrite, 1));  // empties the file
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(f).size(), 0u);
  // Mode 7 is not a known mode, and wrong use of this kind is reported as -6.
  EXPECT_FALSE(file.Open(Path(f), 7, 1));
  EXPECT_EQ(file.GetError(), -6);
  ASSERT_TRUE(file.Open(Path(f), kFileModeRead, 1));
  // A write on a file opened for reading is refused with the same -6.
  EXPECT_FALSE(file.WriteUInt8(1));
  EXPECT_EQ(file.GetError(), -6);
  BaseFile never;
  // Closing a file that was never opened is not an error; writing to it is, with -6.
  EXPECT_TRUE(never.Close());
  EXPECT_FALSE(never.WriteUInt8(1));
  EXPECT_EQ(never.GetError(), -6);
  BaseFile missing;
  // A path whose folders do not exist cannot be opened, and that gives -1.
  EXPECT_FALSE(missing.Open(Path(dir.File("no/such/dir/x")), kFileModeWrite, 1));
  EXPECT_EQ(missing.GetError(), -1);
}

TEST(BaseFile, ShortWriteIsStickyAndCloses) {
  // /dev/full refuses every byte: the flush fails with -4, which stays.
  BaseFile file;
  ASSERT_TRUE(file.Open(Path("/dev/full"), kFileModeWrite, 1));
  std::vector<unsigned char> large(20000, 1);
  // 20000 bytes exceed the buffer, so they go straight to the device, and the device refusal shows
  // at once as -4. The file is then closed.
  EXPECT_FALSE(file.WriteBytes(large.data(), 20000));
  EXPECT_EQ(file.GetError(), -4);
  EXPECT_FALSE(file.IsOpen());
  // Once set, -4 is kept: later writes fail without replacing it, and Close on the now-closed file
  // succeeds but leaves it.
  EXPECT_FALSE(file.WriteUInt8(1));
  EXPECT_EQ(file.GetError(), -4);
  EXPECT_TRUE(file.Close());  // nothing open
  EXPECT_EQ(file.GetError(), -4);

  BaseFile late;  // the failure shows only at close: close reports it
  ASSERT_TRUE(late.Open(Path("/dev/full"), kFileModeWrite, 1));
  // One byte fits in the buffer, so the write succeeds; the device refusal surfaces only when
  // Close flushes it.
  EXPECT_TRUE(late.WriteUInt8(1));
  EXPECT_FALSE(late.Close());
  EXPECT_EQ(late.GetError(), -4);
}

TEST(BaseFile, MemoryTarget) {
  testutil::AllocationGuard guard;
  MemoryFileSlot slot;
  FilePath name;
  // The name points writes at an in-memory slot rather than at a path; the slot collects what was
  // written as chunks.
  name.SetMemoryWriteTarget(&slot);
  BaseFile file;
  ASSERT_TRUE(file.Open(name, kFileModeWrite, 1));
  ASSERT_TRUE(file.WriteInt32(7));
  ASSERT_TRUE(file.Close());
  ASSERT_EQ(slot.ChunkCount(), 1);
  const UInt8* data = nullptr;
  Int64 size = 0;
  ASSERT_TRUE(slot.GetChunk(0, &data, &size));
  ASSERT_EQ(size, 4);
  // Order 1 puts the low byte of 7 last, at data[3].
  EXPECT_EQ(data[3], 7);
  // Out of memory: -7 and the target loses its chunks.
  ASSERT_TRUE(file.Open(name, kFileModeWrite, 1));
  // Makes the next allocation fail, so the write cannot grow the chunk and reports -7. The hook is
  // cleared again before the slot is checked.
  test_hooks::FailAllocationAfter(0, false);
  EXPECT_FALSE(file.WriteInt32(1));
  EXPECT_EQ(file.GetError(), -7);
  test_hooks::ResetAllocationFailure();
  EXPECT_EQ(slot.ChunkCount(), 0);
  // Any other failure on an open target releases what was written too, not only a failed append.
  ASSERT_TRUE(file.Open(name, kFileModeWrite, 1));
  ASSERT_TRUE(file.WriteInt32(2));
  ASSERT_EQ(slot.ChunkCount(), 1);
  // A negative length counts as wrong use, -6, and the chunk written just before is dropped with
  // it.
  EXPECT_FALSE(file.WriteBytes("x", -1));
  EXPECT_EQ(file.GetError(), -6);
  EXPECT_EQ(slot.ChunkCount(), 0);
  ASSERT_TRUE(file.Open(name, kFileModeWrite, 1));
  ASSERT_TRUE(file.WriteInt32(3));
  Int32 unread = 0;
  EXPECT_FALSE(file.ReadInt32(&unread));  // a read on a target opened for writing
  EXPECT_EQ(file.GetError(), -6);
  EXPECT_EQ(slot.ChunkCount(), 0);
  // Empties the slot before the allocation guard goes out of scope.
  slot.Reset();
}

TEST(BaseFile, ReadBack) {
  testutil::TempDir dir;
  const std::string f = dir.File("r.bin");
  // 00 00 00 05 reads back as 5 in order 1, and 3F F0 followed by six zeros is the Float64 1.0.
  // After those 12 bytes nothing is left, so the third read fails with -3.
  testutil::WriteFile(f, Bytes{0, 0, 0, 5, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0});
  BaseFile file;
  ASSERT_TRUE(file.Open(Path(f), kFileModeRead, 1));
  Int32 i = 0;
  Float64 d = 0;
  ASSERT_TRUE(file.ReadInt32(&i));
  ASSERT_TRUE(file.ReadFloat64(&d));
  EXPECT_EQ(i, 5);
  EXPECT_EQ(d, 1.0);
  EXPECT_FALSE(file.ReadInt32(&i));
  EXPECT_EQ(file.GetError(), -3);
}

TEST(BaseFile, ReadsThroughItsBufferInPiecesOfAnySize) {
  testutil::TempDir dir;
  const std::string f = dir.File("pieces.bin");
  Bytes all(40000);
  // Adding i / 251 shifts the byte pattern every 251 bytes, so a piece copied from the wrong
  // offset is unlikely to match by chance.
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(i * 7 + i / 251);
  testutil::WriteFile(f, all);
  // Pieces that end on, just before and just after the buffer's edges, and pieces larger than it.
  for (const std::vector<Int64>& pieces : std::vector<std::vector<Int64>>{
           {1}, {16383, 1, 1}, {16384}, {16385}, {3, 40000}, {20000, 7}, {5000, 16384, 13}}) {
    BaseFile file;
    ASSERT_TRUE(file.Open(Path(f), kFileModeRead, 1));
    Bytes got;
    // Cycles through the piece sizes until all 40000 bytes are in. The third argument allows a
    // short read, so the last piece may return fewer bytes than asked. The position must follow
    // the bytes actually taken.
    for (size_t i = 0; got.size() < all.size(); ++i) {
      const Int64 want = pieces[i % pieces.size()];
      Bytes piece(static_cast<size_t>(want));
      const Int64 n = file.ReadBytes(piece.data(), want, true);
      ASSERT_GT(n, 0);
      got.insert(got.end(), piece.begin(), piece.begin() + n);
      ASSERT_EQ(file.GetPosition(), static_cast<Int64>(got.size()));
    }
    EXPECT_EQ(got, all);
    UInt8 b = 0;
    EXPECT_EQ(file.ReadBytes(&b, 1, true), 0);  // at the end: nothing, and no error when allowed
    EXPECT_EQ(file.GetError(), 0);
    EXPECT_EQ(file.ReadBytes(&b, 1), 0);
    EXPECT_EQ(file.GetError(), -3);
    EXPECT_FALSE(file.ReadUInt8(&b));  // the error stays
  }
  // A short read that is not allowed takes nothing, sets -3 and ends the reading.
  BaseFile file;
  ASSERT_TRUE(file.Open(Path(f), kFileModeRead, 1));
  Bytes head(39990);
  // 39990 of 40000 bytes leaves 10. Asking for 20 without the allowance returns 0, not the 10 that
  // remain.
  ASSERT_EQ(file.ReadBytes(head.data(), 39990), 39990);
  Bytes tail(20);
  EXPECT_EQ(file.ReadBytes(tail.data(), 20), 0);
  EXPECT_EQ(file.GetError(), -3);
}

TEST(BaseFile, ByteSwapArrays) {
  UInt16 a[2] = {0x0102, 0x0304};
  ByteSwapArray16(a, 2);
  EXPECT_EQ(a[0], 0x0201);
  EXPECT_EQ(a[1], 0x0403);
  UInt32 b[1] = {0x01020304};
  ByteSwapArray32(b, 1);
  EXPECT_EQ(b[0], 0x04030201u);
  // A count of zero leaves the array as it was.
  ByteSwapArray32(b, 0);
  EXPECT_EQ(b[0], 0x04030201u);
}

TEST(BaseFile, TemporaryNameAndRename) {
  testutil::TempDir dir;
  const FilePath target = Path(dir.File("scene.c4d"));
  // The temporary name is a sibling of the target. Writing there leaves the target absent until
  // RenameFileInto moves the file over.
  const FilePath tmp = MakeTemporarySibling(target);
  BaseFile file;
  ASSERT_TRUE(file.Open(tmp, kFileModeWrite, 1));
  ASSERT_TRUE(file.WriteUInt8(1));
  ASSERT_TRUE(file.Close());
  EXPECT_FALSE(FileExists(target));
  ASSERT_TRUE(RenameFileInto(tmp, target));
  EXPECT_TRUE(FileExists(target));
  EXPECT_FALSE(FileExists(tmp));
  EXPECT_TRUE(RemoveFile(target));
  // After removing the target the folder is empty, so the rename moved the temporary file instead
  // of copying it.
  EXPECT_TRUE(dir.Names().empty());
}

// --- time values ---------------------------------------------------------------------------------

TEST(TimeValue, Seconds) {
  // 1.5 s is kept as the reduced fraction 3/2.
  TimeValue t = TimeValue::FromSeconds(1.5);
  EXPECT_EQ(t.GetNumerator(), 3);
  EXPECT_EQ(t.GetDenominator(), 2);
  // 0.0004 s is too small to be kept and becomes 0/1.
  t = TimeValue::FromSeconds(0.0004);
  EXPECT_EQ(t.GetNumerator(), 0);
  EXPECT_EQ(t.GetDenominator(), 1);
  // 2e15 s does not survive as given: it reads back as 1e15.
  EXPECT_EQ(TimeValue::FromSeconds(2e15).GetSeconds(), 1e15);
  t = TimeValue::FromSeconds(3.0);
  EXPECT_EQ(t.GetNumerator(), 3);
  EXPECT_EQ(t.GetDenominator(), 1);
  // A default TimeValue has denominator 1, not 0.
  EXPECT_EQ(TimeValue().GetDenominator(), 1);
}

TEST(TimeValue, Fractions) {
  // The fraction is reduced and the sign moves to the numerator: -6/4 becomes -3/2.
  TimeValue t = TimeValue::FromFraction(-6, 4);
  EXPECT_EQ(t.GetNumerator(), -3);
  EXPECT_EQ(t.GetDenominator(), 2);
  // Non-integer parts do not stay: 6 over 0.2 gives 6/1, and 2.4 over 1 gives 2/1.
  t = TimeValue::FromFraction(6, 0.2);
  EXPECT_EQ(t.GetNumerator(), 6);
  EXPECT_EQ(t.GetDenominator(), 1);
  t = TimeValue::FromFraction(2.4, 1);
  EXPECT_EQ(t.GetNumerator(), 2);
  EXPECT_EQ(t.GetDenominator(), 1);
  // 90/60 is divided by their common factor 30, giving 3/2; -2/30 is divided by 2, giving -1/15.
  t = TimeValue::FromFraction(90, 60);
  EXPECT_EQ(t.GetNumerator(), 3);
  EXPECT_EQ(t.GetDenominator(), 2);
  t = TimeValue::FromFraction(-2, 30);
  EXPECT_EQ(t.GetNumerator(), -1);
  EXPECT_EQ(t.GetDenominator(), 15);
  t = TimeValue::FromFraction(6e12, 4e12);  // the large-value path
  EXPECT_DOUBLE_EQ(t.GetSeconds(), 1.5);
}

TEST(DateTime, DayNumbers) {
  DateTimeData d;
  EXPECT_EQ(d.year, 2000);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.hour + d.minute + d.second, 0);
  auto jd = [](int y, int m, int dd, int h, int mi, int s) {
    DateTimeData x;
    x.year = y;
    x.month = m;
    x.day = dd;
    x.hour = h;
    x.minute = mi;
    x.second = s;
    return x.ToJulianDay();
  };
  // Midnight at the start of 1970 maps to 2440588.0 here, and noon at the start of 2000 lies
  // 10957.5 days later.
  EXPECT_EQ(jd(1970, 1, 1, 0, 0, 0), 2440588.0);
  EXPECT_EQ(jd(2000, 1, 1, 12, 0, 0), 2440588.0 + 10957.5);
  // The two 1582 values are consecutive day numbers, so the days between them are skipped at the
  // calendar switch.
  EXPECT_EQ(jd(1582, 10, 15, 0, 0, 0), 2299161.0);
  EXPECT_EQ(jd(1582, 10, 4, 0, 0, 0), 2299160.0);
  EXPECT_EQ(jd(2000, 3, 1, 0, 0, 0) - jd(2000, 2, 28, 0, 0, 0), 2.0);  // leap year
  // 1900 is a century year not divisible by 400, so February has 28 days and the step is 1. In
  // 2000, which is divisible by 400, the step is 2.
  EXPECT_EQ(jd(1900, 3, 1, 0, 0, 0) - jd(1900, 2, 28, 0, 0, 0), 1.0);  // no leap year
  EXPECT_NEAR(jd(2038, 1, 19, 3, 14, 7), 2465443.134803, 1e-6);
  EXPECT_NEAR(jd(2038, 1, 18, 19, 0, 0), 2465442.7916666665, 1e-9);
  // 2 h 0 min 1 s is 7201 / 86400 = 0.0833449... of a day past the whole day number.
  EXPECT_NEAR(jd(1970, 1, 1, 2, 0, 1), 2440588.0833449075, 1e-9);
}

TEST(DateTime, FromJulianDayRoundTrip) {
  // The round trip covers year 1, year 9999, a leap day, the last second of a day and both sides
  // of the 1582 switch. All six fields must come back equal.
  const int dates[][6] = {{1970, 1, 1, 0, 0, 0},    {2000, 1, 1, 12, 0, 0},  {1582, 10, 15, 0, 0, 0},
                          {1582, 10, 4, 23, 59, 59}, {2038, 1, 19, 3, 14, 7}, {2024, 2, 29, 6, 30, 15},
                          {1, 1, 1, 0, 0, 0},        {9999, 12, 31, 23, 59, 59}};
  for (const auto& v : dates) {
    DateTimeData d;
    d.year = v[0];
    d.month = v[1];
    d.day = v[2];
    d.hour = v[3];
    d.minute = v[4];
    d.second = v[5];
    DateTimeData back;
    back.FromJulianDay(d.ToJulianDay());
    EXPECT_TRUE(back == d) << v[0] << "-" << v[1] << "-" << v[2] << " got " << back.year << "-" << back.month << "-"
                           << back.day << " " << back.hour << ":" << back.minute << ":" << back.second;
  }
}

TEST(DateTime, FromJulianDayOutOfRangeKeepsFields) {
  DateTimeData d;
  // -1.0 still converts, to year -4714, and converts back exactly.
  d.FromJulianDay(-1.0);  // still a date: 4714 BC
  EXPECT_EQ(d.year, -4714);
  EXPECT_EQ(d.ToJulianDay(), -1.0);
  // Values too large in either direction, NaN and infinity leave the default fields untouched
  // instead of producing a garbage date.
  for (const double x : {1e300, -1e13, 8e11, std::nan(""), static_cast<double>(INFINITY)}) {
    DateTimeData e;
    e.FromJulianDay(x);
    EXPECT_TRUE(e == DateTimeData()) << x;
  }
  DateTimeData far;
  // 7.8e11 is still accepted, giving a year above two billion, while 8e11 above is refused. The
  // cut therefore lies between the two.
  far.FromJulianDay(7.8e11);
  EXPECT_GT(far.year, 2000000000);
  EXPECT_EQ(far.ToJulianDay(), 7.8e11);
}

TEST(DateTime, InjectedClock) {
  // 946728000 s / 86400 = 10957.5 days after the 1970 day number, the same value checked below.
  SetClockSource([](void*) -> Int64 { return 946728000; }, nullptr);  // 2000-01-01 12:00:00 UTC
  DateTimeData d;
  d.SetCurrentUtc();
  // Passing null restores the system clock for later callers.
  SetClockSource(nullptr, nullptr);
  EXPECT_EQ(d.year, 2000);
  EXPECT_EQ(d.hour, 12);
  EXPECT_EQ(d.ToJulianDay(), 2440588.0 + 10957.5);
  DateTimeData now;
  now.SetCurrentUtc();  // the system clock: some date after 2020
  EXPECT_GE(now.year, 2020);
}

TEST(Guid, SourcesAndFailure) {
  GuidValue g;
  EXPECT_TRUE(g.IsZero());
  // With no source installed, GenerateGuid fills a nonzero value.
  GenerateGuid(&g);
  EXPECT_FALSE(g.IsZero());
  CounterGuidSource counter;
  SetGuidSource(&CounterGuidSource::Generate, &counter);
  GuidValue a;
  GuidValue b;
  GenerateGuid(&a);
  GenerateGuid(&b);
  // The counter source numbers its values in the last byte, 1 then 2.
  EXPECT_EQ(a.bytes[15], 1);
  EXPECT_EQ(b.bytes[15], 2);
  // A source that reports failure leaves the GUID all zero.
  SetGuidSource([](void*, UInt8*) { return false; }, nullptr);
  GenerateGuid(&a);
  EXPECT_TRUE(a.IsZero());
  SetGuidSource(nullptr, nullptr);
  GuidValue c;
  CopyGuid(&c, &b);
  EXPECT_TRUE(c == b);
  // A null source leaves the destination unchanged.
  CopyGuid(&c, nullptr);
  EXPECT_TRUE(c == b);
}

TEST(DateTime, UtcToLocalAndFormat) {
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TZ", "UTC-2", 1);  // two hours east of UTC
  ::tzset();
  DateTimeData utc;
  utc.year = 2024;
  utc.month = 12;
  utc.day = 31;
  utc.hour = 23;
  utc.minute = 30;
  DateTimeData local;
  ASSERT_TRUE(utc.UtcToLocal(&local));
  Utf16String text;
  // 23:30 on the last day of the year plus two hours rolls over the month and the year, to 01:30
  // of the next day.
  FormatDateTime(&text, "%Y/%m/%d %H:%M:%S", local);
  EXPECT_EQ(testutil::ToU16(text), u"2025/01/01 01:30:00");
  // The process time zone is restored so later tests see the zone they started with.
  if (old != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  // An empty format gives empty text.
  FormatDateTime(&text, "", local);
  EXPECT_EQ(text.Length(), 0);
}

// The system clock is read as UTC whatever the process's time zone. Taken through the local fields
// (which do not say whether daylight time is in effect), the moment came out one second early in
// these zones, whose daylight time is one second ahead; so too in real zones with half-hour daylight
// time, and in the repeated hour when daylight time ends.
TEST(DateTime, SystemClockIsUtcInEveryZone) {
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  // Daylight time from April to October, and from October to April: one of them is off now.
  for (const char* zone : {"AAA-10:30BBB-10:30:01,M4.1.0/3,M10.1.0", "AAA-10:30BBB-10:30:01,M10.1.0,M4.1.0/3"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    // The fields from SetCurrentUtc are turned back into seconds with timegm, which treats them as
    // UTC. The result must fall between two system-clock readings taken around the call.
    const std::time_t before = std::time(nullptr);
    DateTimeData now;
    now.SetCurrentUtc();
    const std::time_t after = std::time(nullptr);
    std::tm fields{};
    fields.tm_year = now.year - 1900;
    fields.tm_mon = now.month - 1;
    fields.tm_mday = now.day;
    fields.tm_hour = now.hour;
    fields.tm_min = now.minute;
    fields.tm_sec = now.second;
    const std::time_t got = ::timegm(&fields);
    EXPECT_GE(got, before) << zone;
    EXPECT_LE(got, after) << zone;
  }
  if (old != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(FloatToText, Decimals) {
  // The third argument is the count of decimals: 2.0 gets trailing zeros, and 0.0125 rounds to
  // 0.013.
  EXPECT_EQ(testutil::ToU16(FloatToText(21.007, -1, 3)), u"21.007");
  EXPECT_EQ(testutil::ToU16(FloatToText(2.0, -1, 3)), u"2.000");
  EXPECT_EQ(testutil::ToU16(FloatToText(0.0125, -1, 3)), u"0.013");
  // A second argument of 3 pads the integer part to three digits after the sign. -1 pads nothing.
  EXPECT_EQ(testutil::ToU16(FloatToText(-1.5, 3, 1)), u"-001.5");
  // NaN is written as zero with the requested decimals.
  EXPECT_EQ(testutil::ToU16(FloatToText(std::nan(""), -1, 2)), u"0.00");
}
