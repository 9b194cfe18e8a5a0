// The host's independent reader (hostsdk/src/scenefile): refusals with exact messages, sweeps of
// truncated and corrupted files, and round trips of whatever the writer writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "c4d_hyperfile.h"
#include "c4d_scenefile.h"
#include "random_writes.h"
#include "test_util.h"

using testutil::Bytes;
using testutil::FromHex;
using testutil::Apply;
using testutil::Op;
using testutil::RandomProgram;
using testutil::ToString;

namespace {
// The 13-byte header that the hand-made bodies below follow: a 4-byte magic, a 4-byte ident, four
// more bytes, then the float-width flag at offset 12. Here that flag is 0, so Floats in these
// bodies take 8 bytes.
const char kHeader[] = "51 43 34 44 43 34 44 36 00 00 52 08 00 ";

// Only the error comes back. When no document is passed, the parse fills a local one and discards
// it, so callers that only test refusals need not keep one.
scenefile::Error ParseHex(const std::string& hex, scenefile::Document* doc = nullptr) {
  const Bytes b = FromHex(hex);
  scenefile::Error error;
  scenefile::Document local;
  scenefile::ParseSceneFile(b.data(), b.size(), doc != nullptr ? doc : &local, &error);
  return error;
}

// Compares the reader's values with the program, consuming ops from `k`.
void Compare(scenefile::ValueSpan values, const std::vector<Op>& ops, size_t& k) {
  // Values form a tree, but ops are one flat list in the writer's order. Each value consumes one
  // op. A chunk also consumes its children's ops through the recursion, and then one op of kind 11
  // for its end.
  for (const scenefile::Value& v : values) {
    ASSERT_LT(k, ops.size());
    const Op& op = ops[k++];
    switch (op.kind) {
      case 0: ASSERT_EQ(v.type, scenefile::kInt32); EXPECT_EQ(v.integer, op.i); break;
      case 1: ASSERT_EQ(v.type, scenefile::kInt64); EXPECT_EQ(v.integer, op.i); break;
      // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared separately to catch a
      // lost negative zero.
      case 2: ASSERT_EQ(v.type, scenefile::kFloat); EXPECT_EQ(v.number(0), op.f[0]); EXPECT_EQ(std::signbit(v.number(0)), std::signbit(op.f[0])); break;
      case 3: ASSERT_EQ(v.type, scenefile::kBool); EXPECT_EQ(v.integer, op.i); break;
      case 4: ASSERT_EQ(v.type, scenefile::kUInt8); EXPECT_EQ(v.integer, op.i); break;
      case 5: {
        // A Time reads back as two numbers. The expected pair is the numerator and denominator
        // that TimeValue::FromSeconds gives for the op's seconds.
        ASSERT_EQ(v.type, scenefile::kTime);
        const scenelib::TimeValue t = scenelib::TimeValue::FromSeconds(op.f[0]);
        EXPECT_EQ(v.number(0), t.GetNumerator());
        EXPECT_EQ(v.number(1), t.GetDenominator());
        break;
      }
      case 6: ASSERT_EQ(v.type, scenefile::kVector); EXPECT_EQ(v.numbers(), op.f); break;
      case 7: ASSERT_EQ(v.type, scenefile::kString); EXPECT_EQ(v.text(), op.text); break;
      case 8: ASSERT_EQ(v.type, scenefile::kMemory); EXPECT_EQ(v.bytes().ToVector(), op.bytes); break;
      case 9: ASSERT_EQ(v.type, scenefile::kMatrix); EXPECT_EQ(v.numbers(), op.f); break;
      case 10:
        ASSERT_EQ(v.type, scenefile::kChunkStart);
        EXPECT_EQ(v.integer, op.i);
        EXPECT_EQ(v.level(), op.level);
        Compare(v.children(), ops, k);
        ASSERT_LT(k, ops.size());
        EXPECT_EQ(ops[k++].kind, 11);  // the chunk's end
        break;
      case 12: {
        ASSERT_EQ(v.type, scenefile::kFilePath);
        // The expected text is the op's text after a round trip through FilePath's SetPathText and
        // PathText, not the raw op text.
        scenelib::FilePath p;
        p.SetPathText(ToString(op.text));
        EXPECT_EQ(v.text(), testutil::ToU16(p.PathText()));
        break;
      }
      // Kind 11 is consumed only after a chunk's children in case 10, so an end op found here, or
      // any other kind, fails.
      default: FAIL() << "unexpected op " << op.kind;
    }
  }
}

// Built from RandomProgram with seed 7 and 60 ops. LoadFromDisk and both sweeps share this file.
Bytes Sample() {
  return testutil::WriteScene([](scenelib::HyperFile& h) { Apply(RandomProgram(7, 60), h); });
}
}  // namespace

TEST(SceneFileReader, RoundTripRandomPrograms) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    // Forty seeds of 200 ops each.
    const std::vector<Op> ops = RandomProgram(seed, 200);
    bool closed = false;
    const Bytes bytes = testutil::WriteScene([&](scenelib::HyperFile& h) { Apply(ops, h); }, &closed);
    // The writer's own report that it closed; without it the bytes are not expected to parse.
    ASSERT_TRUE(closed);
    scenefile::Document doc;
    scenefile::Error error;
    ASSERT_TRUE(scenefile::ParseSceneFile(bytes.data(), bytes.size(), &doc, &error)) << error.message;
    EXPECT_EQ(doc.header.magic, scenefile::kMagic);
    EXPECT_EQ(doc.header.ident, scenefile::kIdentDocument);
    EXPECT_EQ(doc.header.version, 21000);
    EXPECT_EQ(doc.header.singlePrecision, 0);
    size_t k = 0;
    Compare(doc.values, ops, k);
    // Compare only checks that each value matches an op. This check also fails when ops are left
    // over that the reader never produced.
    EXPECT_EQ(k, ops.size()) << "seed " << seed;
  }
}

// Writer-produced NaN and infinities read as 0. The finite third component, 1, is kept.
TEST(SceneFileReader, SpecialFloatsReadAsZero) {
  const Bytes bytes = testutil::WriteScene([](scenelib::HyperFile& h) {
    h.WriteFloat(std::nan(""));
    h.WriteVector(scenelib::Vector3(INFINITY, -INFINITY, 1));
  });
  scenefile::Document doc;
  scenefile::Error error;
  ASSERT_TRUE(scenefile::ParseSceneFile(bytes.data(), bytes.size(), &doc, &error));
  EXPECT_EQ(doc.values[0].number(0), 0.0);
  EXPECT_EQ(doc.values[1].numbers(), (std::vector<double>{0, 0, 1}));
}

TEST(SceneFileReader, SpecialFloatsInTheFileReadAsZero) {
  // Bytes as another writer might leave them: NaN and infinities in both Float widths.
  scenefile::Document doc;
  // The body holds a Float (type 0x13) with NaN bytes, then a value of type 0x16 that reads as two
  // 8-byte numbers: negative infinity and 1.0.
  EXPECT_FALSE(ParseHex(std::string(kHeader) + "13 7F F8 00 00 00 00 00 00 16 FF F0 00 00 00 00 00 00 3F F0 00 00 00 00 00 00",
                        &doc)
                   .failed());
  ASSERT_EQ(doc.values.size(), 2u);
  EXPECT_EQ(doc.values[0].numbers(), (std::vector<double>{0.0}));
  EXPECT_EQ(doc.values[1].numbers(), (std::vector<double>{0.0, 1.0}));
  // Flag byte 01 makes Floats 4 bytes wide. The one value of type 0x17 holds three 4-byte numbers,
  // and both special ones read as 0.
  EXPECT_FALSE(ParseHex("51 43 34 44 43 34 44 36 00 00 52 08 01 17 7F C0 00 00 FF 80 00 00 3F 80 00 00", &doc).failed());
  ASSERT_EQ(doc.values.size(), 1u);
  EXPECT_EQ(doc.values[0].numbers(), (std::vector<double>{0.0, 0.0, 1.0}));
}

// The parsed tree is a small multiple of the file whatever the file holds: a file of nothing but
// 2-byte values, nested and flat, costs 16 bytes a byte beside its own bytes, and a document moved
// elsewhere keeps its values where they were.
TEST(SceneFileReader, TreeOfSmallValuesStaysCompact) {
  // Each chunk is a start (0x01, id 7, level 2, 9 bytes), 500 two-byte values and an end byte. 200
  // such chunks plus 500 top-level Bools and the header make 13 + 200 × 1010 + 1000 = 203013
  // bytes.
  std::string hex = kHeader;
  const int kChunks = 200;
  const int kBools = 500;
  for (int c = 0; c < kChunks; ++c) {
    hex += "01 00 00 00 07 00 00 00 02 ";
    // Even b gives a UInt8 (0x0C) of 42, odd b a Bool (0x15) of 1.
    for (int b = 0; b < kBools; ++b) hex += b % 2 ? "15 01 " : "0C 2A ";
    hex += "02 ";
  }
  for (int b = 0; b < kBools; ++b) hex += "15 00 ";
  const Bytes bytes = FromHex(hex);
  scenefile::Document parsed;
  scenefile::Error error;
  ASSERT_TRUE(scenefile::ParseSceneFile(bytes.data(), bytes.size(), &parsed, &error)) << error.message;
  // 17 times the size bounds the tree at 16 bytes per file byte plus the file's own bytes.
  EXPECT_LE(parsed.MemoryBytes(), 17 * bytes.size());
  const scenefile::Document doc = std::move(parsed);
  // Only top-level values count here: 200 chunks and 500 Bools. The chunks' children live under
  // them.
  ASSERT_EQ(doc.values.size(), size_t(kChunks + kBools));
  const scenefile::Value& last = doc.values[kChunks - 1];
  EXPECT_EQ(last.integer, 7);
  EXPECT_EQ(last.level(), 2);
  ASSERT_EQ(last.children().size(), size_t(kBools));
  EXPECT_EQ(last.children()[0].type, scenefile::kUInt8);
  EXPECT_EQ(last.children()[0].integer, 42);
  EXPECT_EQ(last.children()[1].integer, 1);
  // endOffset is the offset of the chunk's end byte. The 1000 trailing Bool bytes follow it, so
  // 203013 - 1000 - 1 = 202012.
  EXPECT_EQ(last.endOffset(), bytes.size() - 2 * kBools - 1);
  EXPECT_EQ(doc.values.back().type, scenefile::kBool);
  // Accessors of another kind answer nothing.
  EXPECT_TRUE(last.text().empty());
  EXPECT_TRUE(last.bytes().empty());
  EXPECT_TRUE(last.numbers().empty());
  EXPECT_TRUE(doc.values.back().children().empty());
  EXPECT_EQ(doc.values.back().level(), 0);
}

// One value in the middle of a file, parsed on its own: its values keep their offsets in the file
// and lie in the caller's bytes; a chunk cut short is refused as in a whole file.
TEST(SceneFileReader, OneValueOfAFile) {
  // Layout after the 13-byte header: an Int32 5 at 13, a chunk start (id 9, level 3) at 18, a Bool
  // at 27, a UInt8 7 at 29, the chunk end at 31 and a Bool at 32, for 34 bytes in all.
  const Bytes bytes = FromHex(std::string(kHeader) + "0F 00 00 00 05 01 00 00 00 09 00 00 00 03 15 01 0C 07 02 15 00");
  scenefile::Header header;
  scenefile::Reader reader(bytes.data(), bytes.size());
  ASSERT_TRUE(reader.ReadHeader(&header));
  scenefile::Document one;
  scenefile::Error error;
  // Starting at offset 18 parses just the chunk. The header is passed in because it was read
  // separately by the cursor.
  ASSERT_TRUE(scenefile::ParseSceneValue(bytes.data(), bytes.size(), 18, header, &one, &error)) << error.message;
  ASSERT_EQ(one.values.size(), 1u);
  EXPECT_EQ(one.values[0].integer, 9);
  EXPECT_EQ(one.values[0].level(), 3);
  ASSERT_EQ(one.values[0].children().size(), 2u);
  EXPECT_EQ(one.values[0].children()[1].offset, 29u);
  EXPECT_EQ(one.values[0].endOffset(), 31u);
  EXPECT_EQ(one.MemoryBytes(), 4 * sizeof(scenefile::Value));  // the bytes stay the caller's
  // Offset 32 starts the trailing Bool, which also parses on its own.
  EXPECT_TRUE(scenefile::ParseSceneValue(bytes.data(), bytes.size(), 32, header, &one, &error));
  EXPECT_EQ(one.values[0].type, scenefile::kBool);
  // A length of 31 stops just before the end byte, so the chunk is refused with the same message
  // as an unclosed chunk in a whole file.
  EXPECT_FALSE(scenefile::ParseSceneValue(bytes.data(), 31, 18, header, &one, &error));
  EXPECT_EQ(error.message, "offset 31: the input ends inside chunk 9 (level 3) opened at offset 18");
  // An offset equal to the size leaves no value to read, and the call fails.
  EXPECT_FALSE(scenefile::ParseSceneValue(bytes.data(), bytes.size(), bytes.size(), header, &one, &error));
}

TEST(SceneFileReader, LoadFromDisk) {
  testutil::TempDir dir;
  const std::string f = dir.File("x.c4d");
  testutil::WriteFile(f, Sample());
  scenefile::Document doc;
  scenefile::Error error;
  EXPECT_TRUE(scenefile::LoadSceneFile(f, &doc, &error)) << error.message;
  // A missing file is an I/O error. A directory is refused too, though its kind is not checked.
  EXPECT_FALSE(scenefile::LoadSceneFile(dir.File("missing.c4d"), &doc, &error));
  EXPECT_EQ(error.kind, scenefile::ErrorKind::kIo);
  EXPECT_FALSE(scenefile::LoadSceneFile(dir.Path(), &doc, &error));
}

TEST(SceneFileReader, CursorReads) {
  const Bytes bytes = testutil::WriteScene([](scenelib::HyperFile& h) {
    h.WriteChunkStart(110069, 2);
    h.WriteInt32(7);
    h.WriteChunkStart(5, 0);
    h.WriteString(scenelib::Utf16String("skip me", 0));
    h.WriteChunkEnd();
    h.WriteFloat(3.5);
    h.WriteChunkEnd();
    h.WriteBool(true);
  });
  scenefile::Reader r(bytes.data(), bytes.size());
  scenefile::Header header;
  ASSERT_TRUE(r.ReadHeader(&header));
  int32_t id = 0;
  int32_t level = 0;
  ASSERT_TRUE(r.ReadChunkStart(&id, &level));
  EXPECT_EQ(id, 110069);
  EXPECT_EQ(level, 2);
  int32_t i = 0;
  ASSERT_TRUE(r.ReadInt32(&i));
  EXPECT_EQ(i, 7);
  // From inside chunk 110069, this skips the nested chunk 5 with its string and the Float 3.5,
  // then consumes 110069's end, so the depth is back to 0.
  ASSERT_TRUE(r.SkipToChunkEnd());  // the nested chunk and the Float
  EXPECT_EQ(r.Depth(), 0u);
  bool b = false;
  // The next value is the top-level Bool, so asking for an Int32 fails without consuming it.
  EXPECT_FALSE(r.ReadInt32(&i));  // type mismatch is an error
  EXPECT_EQ(r.GetError().kind, scenefile::ErrorKind::kTypeMismatch);
  EXPECT_EQ(r.GetError().message, "offset 66: expected Int32 (type 15) but found Bool (type 21)");
  // The error is sticky: even a Bool read, which would match, now fails.
  EXPECT_FALSE(r.ReadBool(&b));  // sticky
}

TEST(SceneFileReader, RefusalsWithExactMessages) {
  struct Case {
    const char* name;
    std::string hex;
    scenefile::ErrorKind kind;
    const char* message;
  };
  const std::string h = kHeader;
  // The messages show that counts are big-endian and signed 32-bit: 80 00 00 00 reads as
  // -2147483648, and the large memory block has a 64-bit count.
  const std::vector<Case> cases = {
      {"empty", "", scenefile::ErrorKind::kTruncated, "offset 0: the 13-byte header needs 13 bytes but only 0 remain"},
      {"short header", "51 43 34 44 43", scenefile::ErrorKind::kTruncated,
       "offset 0: the 13-byte header needs 13 bytes but only 5 remain"},
      {"magic", "51 43 34 45 43 34 44 36 00 00 52 08 00", scenefile::ErrorKind::kBadMagic,
       "offset 0: magic 0x51433445 is not 0x51433444"},
      {"ident", "51 43 34 44 43 34 44 37 00 00 52 08 00", scenefile::ErrorKind::kBadIdent,
       "offset 4: ident 0x43344437 is not 0x43344436"},
      {"flag", "51 43 34 44 43 34 44 36 00 00 52 08 02", scenefile::ErrorKind::kBadFlag,
       "offset 12: float-width flag 2 is neither 0 nor 1"},
      {"unknown type", h + "0F 00 00 00 01 0B 00", scenefile::ErrorKind::kUnknownType, "offset 18: unknown type code 11"},
      {"truncated Int32", h + "0F 00 00", scenefile::ErrorKind::kTruncated,
       "offset 14: an Int32 needs 4 bytes but only 2 remain"},
      {"truncated Float", h + "13 3F F0", scenefile::ErrorKind::kTruncated,
       "offset 14: a Float needs 8 bytes but only 2 remain"},
      {"truncated chunk start", h + "01 00 00", scenefile::ErrorKind::kTruncated,
       "offset 14: a chunk start needs 8 bytes but only 2 remain"},
      {"string too long", h + "82 7F FF FF FE 00 41", scenefile::ErrorKind::kBadLength,
       "offset 14: string byte count 2147483646 exceeds the 2 bytes left"},
      {"string odd", h + "82 00 00 00 03 00 41 00", scenefile::ErrorKind::kBadLength,
       "offset 14: string byte count 3 is negative or odd"},
      {"string negative", h + "83 FF FF FF FE", scenefile::ErrorKind::kBadLength,
       "offset 14: file name byte count -2 is negative or odd"},
      {"memory negative", h + "80 80 00 00 00", scenefile::ErrorKind::kBadLength,
       "offset 14: memory block byte count -2147483648 is negative"},
      {"memory too long", h + "80 00 00 00 05 01", scenefile::ErrorKind::kBadLength,
       "offset 14: memory block byte count 5 exceeds the 1 bytes left"},
      {"large memory too long", h + "8B 00 00 01 00 00 00 00 00", scenefile::ErrorKind::kBadLength,
       "offset 14: large memory block byte count 1099511627776 exceeds the 0 bytes left"},
      {"large memory negative", h + "8B FF FF FF FF FF FF FF FF", scenefile::ErrorKind::kBadLength,
       "offset 14: large memory block byte count -1 is negative"},
      {"image too long", h + "81 00 00 10 00", scenefile::ErrorKind::kBadLength,
       "offset 14: image byte count 4096 exceeds the 0 bytes left"},
      {"end without start", h + "15 01 02", scenefile::ErrorKind::kUnbalancedEnd,
       "offset 15: chunk end without an open chunk"},
      {"unclosed chunk", h + "01 00 00 00 84 00 00 00 01 0F 00 00 00 01", scenefile::ErrorKind::kUnclosedChunk,
       "offset 27: the input ends inside chunk 132 (level 1) opened at offset 13"},
  };
  for (const Case& c : cases) {
    const scenefile::Error e = ParseHex(c.hex);
    // The kinds are compared as int so gtest can print them on failure.
    EXPECT_EQ(static_cast<int>(e.kind), static_cast<int>(c.kind)) << c.name;
    EXPECT_EQ(e.message, c.message) << c.name;
  }
}

TEST(SceneFileReader, DepthLimit) {
  std::string hex = kHeader;
  // Each start is 9 bytes: type 0x01, id 1, level 0. None is ever closed.
  for (int i = 0; i < 300; ++i) hex += "01 00 00 00 01 00 00 00 00 ";
  const scenefile::Error e = ParseHex(hex);
  EXPECT_EQ(e.kind, scenefile::ErrorKind::kTooDeep);
  // With the limit at 256, the 257th start is refused. It sits at 13 + 256 × 9 = 2317.
  EXPECT_EQ(e.message, "offset 2317: chunk 1 nested deeper than the limit of 256");
}

TEST(SceneFileReader, EmptyBodyAndAnyIdent) {
  scenefile::Document doc;
  // A header with no body parses and leaves no values.
  EXPECT_FALSE(ParseHex(kHeader, &doc).failed());
  EXPECT_TRUE(doc.values.empty());
  // This header has an ident the "ident" refusal case rejects and flag 01, so its one Float is 4
  // bytes. Passed with 0 as the last argument, it is accepted.
  const Bytes other = FromHex("51 43 34 44 11 22 33 44 00 00 00 01 01 13 3F 80 00 00");  // 4-byte Floats
  scenefile::Error error;
  ASSERT_TRUE(scenefile::ParseSceneFile(other.data(), other.size(), &doc, &error, 0));
  EXPECT_EQ(doc.header.singlePrecision, 1);
  EXPECT_EQ(doc.values[0].number(0), 1.0);
}

TEST(SceneFileReader, TruncationSweep) {
  const Bytes full = Sample();
  size_t accepted = 0;
  // Every proper prefix of the sample, from 0 bytes up to one short of the whole.
  for (size_t n = 0; n < full.size(); ++n) {
    scenefile::Document doc;
    scenefile::Error error;
    const bool ok = scenefile::ParseSceneFile(full.data(), n, &doc, &error);
    if (ok) {
      ++accepted;  // only at a value boundary outside every chunk
    } else {
      EXPECT_FALSE(error.message.empty()) << n;
      // A reported offset never lies beyond the cut.
      EXPECT_LE(error.offset, n) << n;
    }
  }
  // At least the header-only prefix of 13 bytes parses, as EmptyBodyAndAnyIdent shows for a bare
  // header.
  EXPECT_GT(accepted, 0u);
}

TEST(SceneFileReader, CorruptionSweep) {
  const Bytes full = Sample();
  const uint8_t patterns[] = {0x00, 0xFF, 0x80, 0x01, 0x7F};
  for (size_t i = 0; i < full.size(); ++i) {
    for (uint8_t p : patterns) {
      Bytes b = full;
      // Pattern 0 would leave the byte unchanged, so 0x5A is used in its place; every pass alters
      // byte i.
      b[i] ^= p == 0 ? 0x5A : p;
      scenefile::Document doc;
      scenefile::Error error;
      // A corrupted file may still parse. It is only required that a refusal carries a message.
      if (!scenefile::ParseSceneFile(b.data(), b.size(), &doc, &error)) {
        ASSERT_FALSE(error.message.empty());
      }
      scenefile::Reader r(b.data(), b.size());
      // The header is read with nullptr, so nothing is stored. The skip loop must then end, either
      // at the end of the input or at the first failure.
      if (r.ReadHeader(nullptr)) {
        while (!r.AtEnd() && r.SkipValue()) {
        }
      }
    }
  }
}
