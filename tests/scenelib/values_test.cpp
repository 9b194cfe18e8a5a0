// Value variant, parameter id, value container, custom data types, preview data, colour
// conversion; exact bytes and round trips through the host reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include "c4d_basecontainer.h"
#include "c4d_customdata.h"
#include "c4d_hyperfile.h"
#include "c4d_previewdata.h"
#include "c4d_scenefile.h"
#include "fake_links.h"
#include "test_util.h"

using namespace scenelib;
using testutil::Body;
using testutil::Bytes;
using testutil::FromHex;
using testutil::Hex;
using testutil::FakeLinks;

namespace {
// Tests for the scene library's value types: they write values, parameter ids, containers and
// custom data records through the file writer and compare the exact bytes, check their compare,
// copy and lookup rules, and read files back through the host's scenefile parser. ValueHex and
// Body strip the 13-byte file header, so each expected string starts with the value itself.
// RoundTrip keeps its parsed document in a static object, so a decoded container is only valid
// until the next call. Tests that use FakeLinks or the allocation hooks change shared state, and
// they reset it when they end.
std::string ValueHex(const ValueVariant& v) { return Hex(Body([&](HyperFile& h) { EXPECT_TRUE(v.Write(&h)); })); }

// Writes the container, parses the file with the host's reader and decodes the container. The parsed
// file stays until the next round trip: the values of custom types it does not know point into it.
scenefile::SceneContainer RoundTrip(const ValueContainer& c) {
  const Bytes bytes = testutil::WriteScene([&](HyperFile& h) { EXPECT_TRUE(h.WriteContainer(c)); });
  static scenefile::Document doc;
  scenefile::Error error;
  EXPECT_TRUE(scenefile::ParseSceneFile(bytes.data(), bytes.size(), &doc, &error)) << error.message;
  scenefile::SceneContainer out;
  // The body writes exactly one container, so the parsed document must hold exactly one top-level
  // value; anything else counts as a test failure, and an empty container is returned.
  if (doc.values.size() == 1) {
    EXPECT_TRUE(scenefile::DecodeContainer(doc.values[0], &out, &error)) << error.message;
  } else {
    ADD_FAILURE() << "expected one container chunk";
  }
  return out;
}

Utf16String S(const char* utf8) { return Utf16String(utf8, kEncodingUtf8); }
}  // namespace

// --- value variant -------------------------------------------------------------------------------

TEST(ValueVariant, ExactBytesOfEveryTag) {
  // The fake link handlers have to be installed before the link row below can be created and
  // written.
  FakeLinks fakeLinks;
  Matrix4x3 m;
  m.off = Vector3(1, 0, 0);
  const UInt8 bytes[2] = {0xAB, 0xCD};
  MemoryBlock block;
  block.size = 2;
  block.bytes = const_cast<UInt8*>(bytes);
  ValueContainer sub(5);
  sub.SetInt32(1000, 7);
  GuidValue guid;
  guid.bytes[0] = 1;
  // Each row pairs a value with its expected bytes: an Int32 holding the type tag, then the tagged
  // payload. For example, Int32 -2 becomes tag 15 (0F 00 00 00 0F) followed by 0F FF FF FF FE.
  struct Row {
    const char* name;
    ValueVariant value;
    const char* hex;
  };
  std::vector<Row> rows;
  // An empty value and a pointer value write only their tags (0 and 14) and no payload, so a
  // pointer's address never reaches the file.
  rows.push_back({"empty", ValueVariant(), "0F 00 00 00 00"});
  rows.push_back({"pointer", ValueVariant(static_cast<void*>(&rows)), "0F 00 00 00 0E"});
  rows.push_back({"Int32", ValueVariant(static_cast<Int32>(-2)), "0F 00 00 00 0F 0F FF FF FF FE"});
  rows.push_back({"Float", ValueVariant(0.5), "0F 00 00 00 13 13 3F E0 00 00 00 00 00 00"});
  // A time is stored as two doubles, numerator then denominator: FromFraction(1, 4) gives 1.0 (3F
  // F0…) and 4.0 (40 10…).
  rows.push_back({"time", ValueVariant(TimeValue::FromFraction(1, 4)),
                  "0F 00 00 00 16 16 3F F0 00 00 00 00 00 00 40 10 00 00 00 00 00 00"});
  rows.push_back({"vector", ValueVariant(Vector3(0, 1, 0)),
                  "0F 00 00 00 17 17 00 00 00 00 00 00 00 00 3F F0 00 00 00 00 00 00 00 00 00 00 00 00 00 00"});
  // An Int64 carries tag 26 (0x1A), which differs from its payload marker 0x11; 1 << 40 fills the
  // fifth-lowest byte.
  rows.push_back({"Int64", ValueVariant(static_cast<Int64>(1) << 40), "0F 00 00 00 1A 11 00 00 01 00 00 00 00 00"});
  rows.push_back({"memory", ValueVariant(block), "0F 00 00 00 80 80 00 00 00 02 AB CD"});
  // A string is written as a byte count followed by big-endian UTF-16 units. The two UTF-8 bytes
  // here become one unit (count 2), and the 8-bit "ab" becomes two units (count 4).
  rows.push_back({"string", ValueVariant(S("\xC3\xA9")), "0F 00 00 00 82 82 00 00 00 02 00 E9"});
  rows.push_back({"string from 8-bit", ValueVariant("ab"), "0F 00 00 00 82 82 00 00 00 04 00 61 00 62"});
  rows.push_back({"file name", ValueVariant(FilePath(S("/x"))), "0F 00 00 00 83 83 00 00 00 04 00 2F 00 78"});
  // A container value writes tag 132 and then the container as a chunk: chunk start 01 with id 132
  // and level 1, the container id 5, then key 1000 (03 E8), value tag 15, value 7, and the end
  // marker 02.
  rows.push_back({"container", ValueVariant(sub),
                  "0F 00 00 00 84 01 00 00 00 84 00 00 00 01 0F 00 00 00 05 0F 00 00 03 E8 0F 00 00 00 0F 0F 00 00 00 07 02"});
  // A GUID value writes only tag 256 here, with no bytes after it.
  rows.push_back({"GUID", ValueVariant(guid), "0F 00 00 01 00"});
  // A link value writes tag 133 followed by a 6-byte memory block that the fake link handlers
  // produce.
  rows.push_back({"link", ValueVariant::OfType(kTagLink), "0F 00 00 00 85 80 00 00 00 06 61 6C 69 61 73 32"});
  for (const Row& r : rows) EXPECT_EQ(ValueHex(r.value), Hex(FromHex(r.hex))) << r.name;
  EXPECT_EQ(ValueHex(ValueVariant(m)).substr(0, 20), "0F 00 00 00 19 19 3F");
  // A matrix is tag (5 bytes) plus marker (1) plus twelve doubles (96), so 102 bytes; each byte
  // takes two hex digits and a space, except the last, which gives 102 * 3 - 1 characters.
  EXPECT_EQ(ValueHex(ValueVariant(m)).size(), (5 + 1 + 96) * 3 - 1);
}

TEST(ValueVariant, RawCustomDataIsWrittenBack) {
  ValueVariant raw;
  const UInt8 content[] = {0x0F, 0, 0, 0, 9, 0x02};  // an Int32 9 and the chunk's end marker
  ASSERT_TRUE(raw.StoreRawCustomData(1234567, 3, content, sizeof content));
  EXPECT_EQ(raw.TypeTag(), 0);
  // The raw record writes its tag 1234567 (00 12 D6 87), then a chunk start with id 0 and the
  // given level 3, then the stored content unchanged.
  EXPECT_EQ(ValueHex(raw), "0F 00 12 D6 87 01 00 00 00 00 00 00 00 03 0F 00 00 00 09 02");
  ValueVariant dropped;
  ASSERT_TRUE(dropped.StoreRawCustomData(1234567, -1, nullptr, 0));
  // A level of -1 with no content still gets a chunk start (level FF FF FF FF) and an end marker.
  EXPECT_EQ(ValueHex(dropped), "0F 00 12 D6 87 01 00 00 00 00 FF FF FF FF 02");
  ValueVariant copy(raw);
  EXPECT_EQ(ValueHex(copy), ValueHex(raw));
  EXPECT_FALSE(raw.Equals(copy));  // raw records never compare equal
}

TEST(ValueVariant, CustomTypesOfTheCore) {
  // Core custom types are written as tag, chunk start with id 0 and the type's level, the payload,
  // then 02. The unit scale has level 0 and a payload of Float 2.54 followed by Int32 6.
  ValueVariant unit = ValueVariant::OfType(kCustomUnitScale);
  UnitScaleData::Set(static_cast<UnitScaleData*>(unit.PayloadOfType(kCustomUnitScale)), 2.54, 6);
  EXPECT_EQ(ValueHex(unit),
            "0F 0B EB C3 13 01 00 00 00 00 00 00 00 00 13 40 04 51 EB 85 1E B8 52 0F 00 00 00 06 02");
  // A fresh date record writes level 0 and six Int32 fields, the first being 2000 (07 D0), and the
  // next two being 1.
  ValueVariant date = ValueVariant::OfType(kCustomDateTime);
  EXPECT_EQ(ValueHex(date),
            "0F 00 0F 66 F6 01 00 00 00 00 00 00 00 00 0F 00 00 07 D0 0F 00 00 00 01 0F 00 00 00 01 0F 00 00 00 00 "
            "0F 00 00 00 00 0F 00 00 00 00 02");
  ValueVariant profile = ValueVariant::OfType(kCustomColorProfile);
  ColorProfileData::SetBuiltInProfile(static_cast<ColorProfileData*>(profile.PayloadOfType(kCustomColorProfile)), 664);
  const std::string h = ValueHex(profile);
  // The first 29 bytes cover the tag, the chunk start with level 2, an Int32 0, and the start of a
  // memory block whose length is 664 (02 98).
  EXPECT_EQ(h.substr(0, 3 * 29 - 1), "0F 0B EB C3 0A 01 00 00 00 00 00 00 00 02 0F 00 00 00 00 80 00 00 02 98 00 00 02 98 6C");
  // That comes to 689 bytes in all: the 664 profile bytes plus the framing counted in the sum.
  EXPECT_EQ(h.size(), static_cast<size_t>(5 + 9 + 5 + 5 + 664 + 1) * 3 - 1);
  // A type id with no table entry cannot be initialised, and OfType leaves the value empty for it.
  EXPECT_FALSE(ValueVariant::OfType(1000001).InitType(1000001));  // outside the table
  EXPECT_TRUE(ValueVariant::OfType(1000001).IsEmpty());
}

TEST(ValueVariant, RegistrationPointForModelTypes) {
  // The document model's types are declared with their levels and complete on first use.
  EXPECT_TRUE(IsKnownCustomDataType(kCustomColorGradient));
  // Each model type has a fixed chunk level, and an unknown type reports -1.
  EXPECT_EQ(CustomDataChunkLevel(kCustomColorGradient), 1);
  EXPECT_EQ(CustomDataChunkLevel(kCustomSplineCurve), 9);
  EXPECT_EQ(CustomDataChunkLevel(kCustomReflectanceLayers), 11);
  EXPECT_EQ(CustomDataChunkLevel(424242), -1);
  // Completing an id that was never declared fails, even when the handlers are given.
  EXPECT_FALSE(CompleteCustomDataType(424242, CustomDataHandlers()));
  EXPECT_TRUE(IsCustomDataTypeComplete(kCustomColorGradient));
  EXPECT_TRUE(IsCustomDataTypeComplete(kCustomSplineCurve));
  // Completing a type again replaces its handlers (here stand-ins on an Int32 object).
  CustomDataHandlers h;
  h.allocate = []() -> void* { return NewObject<Int32>(41); };
  h.free = [](void* o) {
    auto* p = static_cast<Int32*>(o);
    DeleteObject(p);
  };
  h.copy = [](const void* s, void* d, AliasTranslation*) -> Bool {
    *static_cast<Int32*>(d) = *static_cast<const Int32*>(s);
    return true;
  };
  h.compare = [](const void*, const void*) -> Int32 { return 1; };  // gradients never compare equal
  h.write = [](const void* o, HyperFile* f) -> Bool { return f->WriteInt32(*static_cast<const Int32*>(o)); };
  // The handlers replace the declared ones for kCustomSplineCurve until RegisterDocumentModelTypes
  // restores them at the end.
  ASSERT_TRUE(CompleteCustomDataType(kCustomSplineCurve, h));
  ValueVariant spline = ValueVariant::OfType(kCustomSplineCurve);
  ASSERT_FALSE(spline.IsEmpty());
  EXPECT_EQ(ValueHex(spline), "0F 00 0F 65 A4 01 00 00 00 00 00 00 00 09 0F 00 00 00 29 02");
  ValueVariant copy(spline);
  // The copy allocates a new object (41) and then copies the source's 41 into it through h.copy.
  EXPECT_EQ(*static_cast<Int32*>(copy.PayloadOfType(kCustomSplineCurve)), 41);
  // Equals goes through h.compare, which here always returns non-zero, so even a copy is unequal.
  EXPECT_FALSE(copy.Equals(spline));
  spline.Release();
  copy.Release();
  RegisterDocumentModelTypes();  // the real handlers back for the tests that follow
}

TEST(ValueVariant, CompareRules) {
  // Int32 and Float are compared by number in both directions; 7 and 7.5 differ.
  EXPECT_TRUE(ValueVariant(static_cast<Int32>(7)).Equals(ValueVariant(7.0)));
  EXPECT_TRUE(ValueVariant(7.0).Equals(ValueVariant(static_cast<Int32>(7))));
  EXPECT_FALSE(ValueVariant(static_cast<Int32>(7)).Equals(ValueVariant(7.5)));
  // Times compare by their value, so 1/2 equals 2/4.
  EXPECT_TRUE(ValueVariant(TimeValue::FromFraction(1, 2)).Equals(ValueVariant(TimeValue::FromFraction(2, 4))));
  EXPECT_FALSE(ValueVariant(TimeValue::FromFraction(3, 2)).Equals(ValueVariant(TimeValue::FromFraction(7, 5))));
  EXPECT_TRUE(ValueVariant(TimeValue::FromFields(1.5, 1)).Equals(ValueVariant(TimeValue::FromFields(1.25, 1))));
  UInt8 a[3] = {1, 2, 3};
  UInt8 b[3] = {4, 5, 6};
  MemoryBlock ma{3, a};
  MemoryBlock mb{3, b};
  MemoryBlock mc{2, b};
  // Memory blocks of equal size compare equal whatever their bytes; a block of a different size
  // does not.
  EXPECT_TRUE(ValueVariant(ma).Equals(ValueVariant(mb)));
  EXPECT_FALSE(ValueVariant(ma).Equals(ValueVariant(mc)));
  // Two empty values never compare equal, and neither does a GUID with its own copy.
  EXPECT_FALSE(ValueVariant().Equals(ValueVariant()));
  GuidValue g;
  ValueVariant gv(g);
  ValueVariant gcopy(gv);
  EXPECT_FALSE(gv.Equals(gcopy));
  // File paths compare without regard to case, while strings compare with case.
  EXPECT_TRUE(ValueVariant(FilePath(S("/A/b"))).Equals(ValueVariant(FilePath(S("/a/B")))));
  EXPECT_FALSE(ValueVariant(S("A")).Equals(ValueVariant(S("a"))));
  // NaN equals nothing, not even another NaN value.
  EXPECT_FALSE(ValueVariant(std::nan("")).Equals(ValueVariant(std::nan(""))));
  EXPECT_TRUE(ValueVariant::Differs(ValueVariant(1.0), ValueVariant(2.0)));
  ValueVariant u1 = ValueVariant::OfType(kCustomUnitScale);
  ValueVariant u2 = ValueVariant::OfType(kCustomUnitScale);
  // Two fresh unit scales compare equal through the type's compare handler until one of them
  // changes.
  EXPECT_TRUE(u1.Equals(u2));
  UnitScaleData::Set(static_cast<UnitScaleData*>(u2.PayloadOfType(kCustomUnitScale)), 1.0, 4);
  EXPECT_FALSE(u1.Equals(u2));
  FakeLinks fakeLinks;
  EXPECT_TRUE(ValueVariant::OfType(kTagLink).Equals(ValueVariant::OfType(kTagLink)));  // two unlinked links
}

TEST(ValueVariant, AccessorsAndSetters) {
  // Conversion to Int32 truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  EXPECT_EQ(ValueVariant(2.9).AsInt32(), 2);
  EXPECT_EQ(ValueVariant(-2.9).AsInt32(), -2);
  EXPECT_EQ(ValueVariant(static_cast<Int32>(3)).AsFloat(), 3.0);
  EXPECT_TRUE(ValueVariant(static_cast<Int32>(1)).AsBool());
  // AsBool is true only for a non-zero Int32; a Float 1.0 still gives false.
  EXPECT_FALSE(ValueVariant(1.0).AsBool());
  // An accessor of the wrong kind returns its kind's default: a zero vector, an empty string, a
  // time with denominator 1, a null container, and a null payload.
  EXPECT_EQ(ValueVariant(S("x")).AsVector(), Vector3());
  EXPECT_EQ(ValueVariant(1.0).AsString().Length(), 0);
  EXPECT_EQ(ValueVariant(1.0).AsTime().GetDenominator(), 1.0);
  EXPECT_EQ(ValueVariant(1.0).AsContainer(), nullptr);
  EXPECT_EQ(ValueVariant(1.0).PayloadOfType(kTagInt32), nullptr);
  ValueVariant v(static_cast<Int32>(5));
  EXPECT_EQ(*static_cast<Int32*>(v.PayloadOfType(kTagInt32)), 5);
  v.StoreString(S("abc"));
  EXPECT_EQ(v.TypeTag(), kTagString);
  // Storing a shorter string reuses the held buffer, so the address of the held string stays the
  // same.
  const Utf16String* held = &v.AsString();
  v.StoreString(S("de"));
  EXPECT_EQ(&v.AsString(), held);  // the held string is reused
  // Storing the value's own string must not free it first; the text stays "de".
  v.StoreString(v.AsString());     // storing its own string keeps it
  EXPECT_EQ(testutil::ToU16(v.AsString()), u"de");
  v.StoreVector(Vector3(1, 2, 3));
  EXPECT_EQ(v.AsVector(), Vector3(1, 2, 3));
  v.StoreFilePath(FilePath(S("/p/")));
  // A trailing slash is dropped from a stored path, so "/p/" reads back as "/p".
  EXPECT_EQ(testutil::ToU16(v.AsFilePath().PathText()), u"/p");
  // A value built from type 3 with a null source stays empty.
  EXPECT_TRUE(ValueVariant(3, nullptr).IsEmpty());
  // OfType maps some numeric type ids onto built-in tags, as the three checks show.
  ValueVariant aliased = ValueVariant::OfType(3);  // 3 becomes a vector
  EXPECT_EQ(aliased.TypeTag(), kTagVector);
  EXPECT_EQ(ValueVariant::OfType(7).TypeTag(), kTagString);
  EXPECT_EQ(ValueVariant::OfType(400006001).TypeTag(), kTagInt32);
}

TEST(ValueVariant, CopyIncludingSelfCopy) {
  ValueContainer c(3);
  c.SetString(1, S("one"));
  ValueVariant v(c);
  // Self-assignment, CopyTo onto itself and Assign of itself all have to keep the held container
  // and string rather than release them before copying.
  v = v;  // a value copied onto itself keeps it
  ASSERT_NE(v.AsContainer(), nullptr);
  EXPECT_EQ(testutil::ToU16(v.AsContainer()->GetString(1)), u"one");
  v.CopyTo(v, nullptr);
  EXPECT_EQ(v.AsContainer()->GetId(), 3);
  ValueVariant s(S("text"));
  s.Assign(s);
  EXPECT_EQ(testutil::ToU16(s.AsString()), u"text");
  // Copying a container value into a value that holds a container replaces it.
  ValueContainer other;
  other.SetInt32(9, 9);
  ValueVariant w(other);
  // Assigning a container value replaces the held container completely (key 9 is gone), and the
  // result is a separate object from v's.
  w = v;
  EXPECT_EQ(w.AsContainer()->Count(), 1);
  EXPECT_TRUE(w.AsContainer()->GetValue(9).IsEmpty());
  EXPECT_NE(w.AsContainer(), v.AsContainer());
  // Copying a value into an entry of its own container.
  ValueVariant outer(c);
  // The outer value is copied into an entry of its own container; the copy has to be made before
  // the container changes, otherwise it would read a half-updated container.
  outer.AsContainer()->SetValue(2, outer);
  EXPECT_EQ(outer.AsContainer()->GetContainer(2)->GetId(), 3);
  // Links are duplicated, and re-bound through a translation.
  FakeLinks fakeLinks;
  // The address only stands for a node for the fake links; it is never dereferenced.
  BaseList2D* node = reinterpret_cast<BaseList2D*>(0x1000);
  ValueContainer withLink;
  withLink.SetLink(4, node);
  EXPECT_EQ(withLink.GetLink(4), node);
  ValueVariant linkValue(withLink.GetValue(4));
  // Copying a link value makes a new link object that still points at the same node.
  EXPECT_NE(linkValue.AsLink(), withLink.GetValue(4).AsLink());
  EXPECT_EQ(linkValue.LinkedNode(), node);
  AliasTranslation translation;
  ValueVariant translated;
  // With a translation, the fake handlers re-bind the link to the next address, 0x1001.
  withLink.GetValue(4).CopyTo(translated, &translation);
  EXPECT_EQ(translated.LinkedNode(), reinterpret_cast<BaseList2D*>(0x1001));
}

TEST(ValueVariant, AllocationFailureLeavesEmpty) {
  testutil::AllocationGuard guard;
  const Utf16String text("abc", 0);
  // FailAllocationAfter(0) makes the next allocation fail; the later loops show that only one
  // fails, unless false is passed as the second argument.
  test_hooks::FailAllocationAfter(0);
  ValueVariant s(text);
  EXPECT_TRUE(s.IsEmpty());
  ValueVariant held(S("keep?"));
  const Utf16String longer(100, 'x');
  test_hooks::FailAllocationAfter(0);
  // 100 units do not fit the buffer held for "keep?", so a new one is needed; when that allocation
  // fails the value becomes empty rather than keeping the old text.
  held.StoreString(longer);  // more units than its buffer holds
  EXPECT_TRUE(held.IsEmpty());
  test_hooks::FailAllocationAfter(0);
  EXPECT_FALSE(ValueVariant().InitType(kTagMatrix));
  ValueVariant src{Matrix4x3()};
  ValueVariant dst(S("keep?"));
  test_hooks::FailAllocationAfter(0);
  // A failed copy of a matrix leaves the target empty; it loses its previous string.
  src.CopyTo(dst, nullptr);
  EXPECT_TRUE(dst.IsEmpty());
  // Numbers, vectors and times live inside the value: they need no memory.
  test_hooks::FailAllocationAfter(0, false);
  ValueVariant v(Vector3(1, 2, 3));
  ValueVariant w;
  v.CopyTo(w, nullptr);
  EXPECT_TRUE(ValueVariant().InitType(kTagTime));
  test_hooks::ResetAllocationFailure();
  EXPECT_EQ(w.AsVector(), Vector3(1, 2, 3));
}

// --- parameter id ----------------------------------------------------------------------------------

TEST(ParameterId, LevelsAndEquality) {
  // Trailing zero levels are ignored when comparing, so 1000 equals 1000 followed by a zero level.
  ParameterId a(1000);
  ParameterId b(ParameterIdLevel(1000), ParameterIdLevel(0));
  EXPECT_TRUE(a.Equals(b));
  EXPECT_TRUE(b.Equals(a));
  // A zero data type or qualifier on either side matches any value; two non-zero data types that
  // differ (23 against 19) do not match.
  EXPECT_TRUE(ParameterId(ParameterIdLevel(1000, 23)).Equals(ParameterId(ParameterIdLevel(1000, 0))));
  EXPECT_TRUE(ParameterId(ParameterIdLevel(1000, 23)).Equals(ParameterId(ParameterIdLevel(1000, 0, 5))));
  EXPECT_FALSE(ParameterId(ParameterIdLevel(1000, 23)).Equals(ParameterId(ParameterIdLevel(1000, 19))));
  ParameterId two(ParameterIdLevel(1000), ParameterIdLevel(1001));
  EXPECT_FALSE(a.Equals(two));
  EXPECT_FALSE(two.Equals(a));
  ParameterId p;
  p.PushLevel(ParameterIdLevel(5));
  p.PushLevel(ParameterIdLevel(0));
  p.PushLevel(ParameterIdLevel(0));
  // LevelAt(-1) gives the last non-zero level: 5 here, where both later levels are zero.
  EXPECT_EQ(p.LevelAt(-1).id, 5);
  ParameterId q;
  q.PushLevel(ParameterIdLevel(5));
  q.PushLevel(ParameterIdLevel(7));
  q.PushLevel(ParameterIdLevel(0));
  EXPECT_EQ(q.LevelAt(-1).id, 7);
  // Depth counts levels up to the first zero id (2), while LevelCount counts every pushed level (3
  // for the copy).
  EXPECT_EQ(q.Depth(), 2);
  // An index that is out of range, in either direction, returns a zero level instead of failing.
  EXPECT_EQ(q.LevelAt(9).id, 0);
  EXPECT_EQ(q.LevelAt(-5).id, 0);
  EXPECT_EQ(ParameterId().Depth(), 0);
  ParameterId copy(q);
  EXPECT_TRUE(copy.Equals(q));
  copy = copy;
  EXPECT_EQ(copy.LevelCount(), 3);
  // TailFrom(1) drops the first level, leaving only 7.
  EXPECT_EQ(q.TailFrom(1).LevelAt(0).id, 7);
  EXPECT_EQ(q.TailFrom(1).LevelCount(), 1);
}

TEST(ParameterId, WriteBytes) {
  ParameterId id(ParameterIdLevel(1000, 23), ParameterIdLevel(1001, 19));
  // The id is written as chunk 1 of level 2 holding the level count, then id, data type and
  // qualifier for each level: 1000/23/0 and 1001/19/0 (03 E8, 17, 03 E9, 13).
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { EXPECT_TRUE(id.Write(&h)); })),
            "01 00 00 00 01 00 00 00 02 0F 00 00 00 02 0F 00 00 03 E8 0F 00 00 00 17 0F 00 00 00 00 "
            "0F 00 00 03 E9 0F 00 00 00 13 0F 00 00 00 00 02");
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { ParameterId().Write(&h); })),
            "01 00 00 00 01 00 00 00 02 0F 00 00 00 00 02");
  ParameterId cut;
  cut.PushLevel(ParameterIdLevel(8, 5, 1));
  cut.PushLevel(ParameterIdLevel(0));
  // Writing stops at the first zero id, so the 9 is lost; the host decoder reads back one level
  // with its data type 5 and qualifier 1.
  cut.PushLevel(ParameterIdLevel(9));  // after the first zero id: not written
  const Bytes bytes = testutil::WriteScene([&](HyperFile& h) { cut.Write(&h); });
  scenefile::Document doc;
  scenefile::Error error;
  ASSERT_TRUE(scenefile::ParseSceneFile(bytes.data(), bytes.size(), &doc, &error));
  std::vector<scenefile::ParameterIdLevel> levels;
  ASSERT_TRUE(scenefile::DecodeParameterId(doc.values[0], &levels, &error)) << error.message;
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].id, 8);
  EXPECT_EQ(levels[0].dataType, 5);
  EXPECT_EQ(levels[0].qualifier, 1);
}

// --- value container ---------------------------------------------------------------------------------

TEST(ValueContainer, SetRulesAndOrder) {
  ValueContainer c;
  // A default container has id -1, and RemoveAll restores that id as well as emptying it.
  EXPECT_EQ(c.GetId(), -1);
  c.SetFloat(1, 2.5);
  // Setting a number on a key that already holds another number keeps the stored kind and
  // converts: Int32 3 becomes Float 3.0, and Float 2.7 becomes Int32 2.
  c.SetInt32(1, 3);
  EXPECT_EQ(c.GetValue(1).TypeTag(), kTagFloat);
  EXPECT_EQ(c.GetFloat(1), 3.0);
  c.SetInt32(2, 1);
  c.SetFloat(2, 2.7);
  EXPECT_EQ(c.GetValue(2).TypeTag(), kTagInt32);
  EXPECT_EQ(c.GetInt32(2), 2);
  // A value that is not a number replaces the entry's kind outright.
  c.SetString(2, S("s"));
  EXPECT_EQ(c.GetValue(2).TypeTag(), kTagString);
  EXPECT_EQ(c.KeyAt(0), 1);
  EXPECT_EQ(c.KeyAt(1), 2);
  // A negative key is stored under -1; as the count of 4 shows, each such set adds an entry, and
  // lookups of -1 find the first.
  c.SetValue(-5, ValueVariant(static_cast<Int32>(1)));
  EXPECT_TRUE(c.FindValue(-1) != nullptr);
  EXPECT_TRUE(c.FindValue(-5) == nullptr);
  c.SetValue(-5, ValueVariant(static_cast<Int32>(2)));
  EXPECT_EQ(c.Count(), 4);
  EXPECT_EQ(c.GetInt32(-1), 1);
  // AppendValue adds duplicates, and lookups see the first; removing it exposes 71. The entries
  // are then 1, 2, -1, -1, 7, so key 7 is at index 4.
  c.AppendValue(7, ValueVariant(static_cast<Int32>(70)));
  c.AppendValue(7, ValueVariant(static_cast<Int32>(71)));
  EXPECT_EQ(c.GetInt32(7), 70);
  EXPECT_TRUE(c.RemoveValue(7));
  EXPECT_EQ(c.GetInt32(7), 71);
  EXPECT_EQ(c.IndexOfKey(7), 4);
  EXPECT_FALSE(c.RemoveValue(99));
  c.SetFloat(9, 1.0);
  // A stored value of the wrong kind gives the kind's zero and not the passed default; only a
  // missing key gives the default.
  EXPECT_EQ(c.GetVector(9, Vector3(5, 5, 5)), Vector3());
  EXPECT_EQ(c.GetVector(10, Vector3(5, 5, 5)), Vector3(5, 5, 5));
  EXPECT_EQ(c.GetInt32(10, 77), 77);
  EXPECT_EQ(testutil::ToU16(c.GetString(10, S("d"))), u"d");
  EXPECT_EQ(c.GetTime(10).GetDenominator(), 1.0);
  EXPECT_EQ(c.IndexOfKey(10), -1);
  EXPECT_EQ(c.KeyAt(99), -1);
  c.SetBool(11, true);
  EXPECT_TRUE(c.GetBool(11));
  // SetBool stores an Int32.
  EXPECT_EQ(c.GetValue(11).TypeTag(), kTagInt32);
  c.SetInt64(12, 1LL << 40);
  EXPECT_EQ(c.GetInt64(12), 1LL << 40);
  c.SetTime(13, TimeValue::FromSeconds(2));
  EXPECT_EQ(c.GetTime(13).GetNumerator(), 2);
  c.SetFilePath(14, FilePath(S("/f")));
  EXPECT_EQ(testutil::ToU16(c.GetFilePath(14).PathText()), u"/f");
  c.RemoveAll();
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.GetId(), -1);
}

TEST(ValueContainer, SubContainersAndParameterIds) {
  ValueContainer c;
  ValueContainer sub(8);
  sub.SetInt32(1, 1);
  c.SetContainer(5, sub);
  ValueContainer* held = c.GetContainer(5);
  ASSERT_NE(held, nullptr);
  // SetContainer stores a copy, so the held container is a different object from sub.
  EXPECT_NE(held, &sub);
  // Passing the held container itself returns the existing entry and leaves the object in place.
  EXPECT_EQ(c.SetContainer(5, *held), c.FindValue(5));  // the very same object: no change
  EXPECT_EQ(c.GetContainer(5), held);
  EXPECT_EQ(c.GetContainerCopy(5).GetId(), 8);
  // A copy of a missing container is a default one with id -1.
  EXPECT_EQ(c.GetContainerCopy(6).GetId(), -1);
  c.SetInt32(6, 1);
  EXPECT_EQ(c.GetContainer(6), nullptr);

  ValueContainer v;
  v.SetVector(40001, Vector3(1, 1, 1));
  // A level of data type 23 addresses a vector's component: 1001 sets the second component of
  // (1,1,1) to 2, and no key 1001 is created.
  ASSERT_TRUE(v.SetValueByParameterId(ParameterId(ParameterIdLevel(40001, 23), ParameterIdLevel(1001, 19)), ValueVariant(2.0)));
  EXPECT_EQ(v.GetVector(40001), Vector3(1, 2, 1));
  EXPECT_EQ(v.FindValue(1001), nullptr);
  ValueVariant out;
  // Reading 1002 returns the third component, 1, as a Float.
  ASSERT_TRUE(v.GetValueByParameterId(ParameterId(ParameterIdLevel(40001, 23), ParameterIdLevel(1002, 19)), &out));
  EXPECT_EQ(out.TypeTag(), kTagFloat);
  EXPECT_EQ(out.AsFloat(), 1.0);

  ValueContainer e;
  // A first level of data type 5 creates a sub-container (id -1) under key 5 when there is none,
  // and the value is stored in it under key 7.
  ASSERT_TRUE(e.SetValueByParameterId(ParameterId(ParameterIdLevel(5, 5), ParameterIdLevel(7)), ValueVariant(static_cast<Int32>(3))));
  ASSERT_NE(e.GetContainer(5), nullptr);
  EXPECT_EQ(e.GetContainer(5)->GetId(), -1);
  EXPECT_EQ(e.GetContainer(5)->GetInt32(7), 3);
  ASSERT_TRUE(e.GetValueByParameterId(ParameterId(ParameterIdLevel(5, 5), ParameterIdLevel(7)), &out));
  EXPECT_EQ(out.AsInt32(), 3);
  // A path to a missing sub-container still succeeds but yields an empty value.
  ASSERT_TRUE(e.GetValueByParameterId(ParameterId(ParameterIdLevel(6, 5), ParameterIdLevel(7)), &out));
  EXPECT_TRUE(out.IsEmpty());
  ASSERT_TRUE(e.GetValueByParameterId(ParameterId(5), &out));
  EXPECT_EQ(out.TypeTag(), kTagContainer);
  // A first level of data type 0 does not reach into the sub-container, so nothing is removed;
  // with data type 5 key 7 is removed and the now empty container stays.
  EXPECT_FALSE(e.RemoveByParameterId(ParameterId(ParameterIdLevel(5, 0), ParameterIdLevel(7))));
  EXPECT_TRUE(e.RemoveByParameterId(ParameterId(ParameterIdLevel(5, 5), ParameterIdLevel(7))));
  EXPECT_EQ(e.GetContainer(5)->Count(), 0);
  EXPECT_TRUE(e.RemoveByParameterId(ParameterId(5)));
  EXPECT_EQ(e.Count(), 0);
  // A level of data type 1 is passed over by the getter.
  ValueContainer f;
  f.SetInt32(3, 33);
  ASSERT_TRUE(f.GetValueByParameterId(ParameterId(ParameterIdLevel(99, 1), ParameterIdLevel(3)), &out));
  EXPECT_EQ(out.AsInt32(), 33);
}

TEST(ValueContainer, EqualityCopyMerge) {
  ValueContainer a;
  a.SetInt32(1, 3);
  a.SetInt32(2, 4);
  ValueContainer b;
  b.SetInt32(2, 4);
  b.SetInt32(1, 3);
  // Equality also compares the order of entries: the same pairs inserted in another order are
  // unequal.
  EXPECT_FALSE(a.Equals(b));
  ValueContainer c(a);
  EXPECT_TRUE(a.Equals(c));
  c.SetId(4);
  // The container id takes part in equality.
  EXPECT_FALSE(a.Equals(c));
  ValueContainer d;
  d.Assign(a);
  EXPECT_TRUE(d.Equals(a));
  // Assigning a container to itself leaves it unchanged.
  d.Assign(d);
  EXPECT_TRUE(d.Equals(a));
  ValueContainer m;
  m.SetInt32(2, 0);
  // MergeFrom overwrites existing keys in place (key 2 becomes 4 at index 0) and appends new keys
  // in the source's order.
  m.MergeFrom(b);
  EXPECT_EQ(m.KeyAt(0), 2);
  EXPECT_EQ(m.GetInt32(2), 4);
  EXPECT_EQ(m.KeyAt(1), 1);
  ValueContainerIterator it(&m);
  Int32 key = 0;
  const ValueVariant* value = nullptr;
  std::vector<Int32> keys;
  while (it.Next(&key, &value)) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<Int32>{2, 1}));
  // An iterator over a null container yields nothing.
  ValueContainerIterator none(nullptr);
  EXPECT_FALSE(none.Next(&key, &value));
}

TEST(ValueContainer, WrittenBytes) {
  // An empty container writes chunk 132 of level 1, its id, and the end marker.
  EXPECT_EQ(Hex(Body([](HyperFile& h) { h.WriteContainer(ValueContainer(0)); })),
            "01 00 00 00 84 00 00 00 01 0F 00 00 00 00 02");
  ValueContainer one(5);
  one.SetInt32(1000, 7);
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { h.WriteContainer(one); })),
            "01 00 00 00 84 00 00 00 01 0F 00 00 00 05 0F 00 00 03 E8 0F 00 00 00 0F 0F 00 00 00 07 02");
  ValueContainer mixed(-1);
  mixed.SetInt32(1, 3);
  mixed.SetValue(2, ValueVariant(static_cast<void*>(&mixed)));
  mixed.SetValue(3, ValueVariant());
  // The pointer entry at key 2 is left out entirely; the entries written are key 1 (Int32 3) and
  // key 3 with tag 0 and no payload.
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { h.WriteContainer(mixed); })),
            "01 00 00 00 84 00 00 00 01 0F FF FF FF FF 0F 00 00 00 01 0F 00 00 00 0F 0F 00 00 00 03 "
            "0F 00 00 00 03 0F 00 00 00 00 02");
  ValueContainer pointers(0);
  pointers.SetValue(1, ValueVariant(static_cast<void*>(&mixed)));
  // A container that holds only pointers writes just its id.
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { h.WriteContainer(pointers); })),
            "01 00 00 00 84 00 00 00 01 0F 00 00 00 00 02");
}

TEST(ValueContainer, ValuesKeepTheirAddressesWhileEntriesAreAdded) {
  ValueContainer c;
  // The returned entry pointers must stay valid through thousands of insertions, so entries are
  // kept in blocks that are never moved.
  const ValueVariant* vector = c.SetVector(1, Vector3(1, 2, 3));
  const ValueVariant* text = c.SetString(2, S("two"));
  const Vector3* inside = &c.GetValue(1).AsVector();
  for (Int32 k = 3; k < 5000; ++k) c.SetInt32(k, k);  // many blocks
  // Replacing a value with one of another kind reuses the same entry.
  c.SetFloat(1, 0.5);  // replaced by a value of another kind: same entry
  EXPECT_EQ(c.FindValue(1), vector);
  EXPECT_EQ(c.FindValue(2), text);
  EXPECT_EQ(testutil::ToU16(text->AsString()), u"two");
  EXPECT_EQ(c.GetFloat(1), 0.5);
  c.SetVector(1, Vector3(4, 5, 6));
  // The vector's payload is inside the value, so a new vector is written over the same address.
  EXPECT_EQ(&c.GetValue(1).AsVector(), inside);
  EXPECT_EQ(*inside, Vector3(4, 5, 6));
  // A value appended from an entry of the same container is copied before anything moves.
  c.AppendValue(9000, *c.FindValue(2));
  EXPECT_EQ(testutil::ToU16(c.GetString(9000)), u"two");
}

TEST(ValueContainer, RemovalsLeaveGapsThatAreClosedInOrder) {
  // Keys 0..999 of several kinds; every key not divisible by 3 is removed, front to back, so the
  // gaps come to outnumber the entries and are closed while entries still follow them.
  ValueContainer c(8);
  ValueContainer sub;
  sub.SetInt32(1, 1);
  // Key k gets an Int32, string, vector or sub-container depending on k % 4, so key 3 holds a
  // container, 6 a vector and 9 the string "9".
  for (Int32 k = 0; k < 1000; ++k) {
    switch (k % 4) {
      case 0: c.SetInt32(k, k); break;
      case 1: c.SetString(k, Int32ToText(k)); break;
      case 2: c.SetVector(k, Vector3(k, 0, 0)); break;
      default: c.SetContainer(k, sub); break;
    }
  }
  c.AppendValue(999, ValueVariant(static_cast<Int32>(-1)));  // a second entry with key 999
  const ValueContainer* held = c.GetContainer(3);
  for (Int32 k = 0; k < 1000; ++k) {
    if (k % 3 != 0) {
      ASSERT_TRUE(c.RemoveValue(k)) << k;
    }
  }
  ValueContainer expected(8);
  for (Int32 k = 0; k < 1000; k += 3) expected.AppendValue(k, c.GetValue(k));
  expected.AppendValue(999, ValueVariant(static_cast<Int32>(-1)));
  // The keys 0, 3, …, 999 are 334 entries, plus the second 999, giving 335. The 333 keys below 999
  // fill indexes 0 to 332, so the first 999 is at 333.
  EXPECT_EQ(c.Count(), 335);
  EXPECT_TRUE(c.Equals(expected));
  EXPECT_EQ(c.GetContainer(3), held);  // a sub-container is an object of its own: it never moves
  EXPECT_EQ(testutil::ToU16(c.GetString(9)), u"9");
  EXPECT_EQ(c.GetVector(6), Vector3(6, 0, 0));
  EXPECT_EQ(c.KeyAt(2), 6);
  EXPECT_EQ(c.IndexOfKey(999), 333);
  // A removed key reads back as an empty value.
  EXPECT_EQ(c.GetValue(1).TypeTag(), kTagEmpty);
  // The gaps must leave no trace in the written bytes or in a copy.
  EXPECT_EQ(Body([&](HyperFile& h) { h.WriteContainer(c); }), Body([&](HyperFile& h) { h.WriteContainer(expected); }));
  ValueContainer copy(c);
  EXPECT_TRUE(copy.Equals(expected));
  // The first entry of a key goes first; entries added later go to the end.
  ASSERT_TRUE(c.RemoveValue(999));
  EXPECT_EQ(c.GetInt32(999), -1);
  // Key 1 had been removed, so setting it again adds an entry at the end rather than filling its
  // old place.
  c.SetInt32(1, 1);
  EXPECT_EQ(c.KeyAt(c.Count() - 1), 1);
  // After Reserve, 1000 new keys are added with each one looked up straight away.
  ASSERT_TRUE(c.Reserve(2000));
  for (Int32 k = 1000; k < 2000; ++k) c.SetInt32(k, k);
  for (Int32 k = 1000; k < 2000; ++k) ASSERT_EQ(c.GetInt32(k, -1), k);
  EXPECT_EQ(c.KeyAt(c.Count() - 1), 1999);
}

TEST(ValueContainer, LargeContainerIsNotQuadratic) {
  // 200000 distinct keys with a lookup each: linear with the index (a linear scan per lookup
  // would take 2e10 steps). The order of the entries stays the insertion order.
  ValueContainer c;
  const auto start = std::chrono::steady_clock::now();
  // 7 shares no factor with 200003, so k * 7 % 200003 is distinct for each k: 200000 keys in a
  // scattered order.
  for (Int32 k = 0; k < 200000; ++k) {
    c.SetInt32(k * 7 % 200003, k);
    ASSERT_EQ(c.GetInt32(k * 7 % 200003, -1), k);
  }
  for (Int32 k = 0; k < 200000; k += 3) c.SetInt32(k * 7 % 200003, -k);  // overwrite in place
  for (Int32 k = 1; k < 200000; k += 5) ASSERT_TRUE(c.RemoveValue(k * 7 % 200003));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 20.0);
  // The removal loop covers k = 1, 6, 11, …, 40000 keys, which leaves 160000.
  EXPECT_EQ(c.Count(), 160000);
  EXPECT_EQ(c.KeyAt(0), 0);
  EXPECT_EQ(c.KeyAt(1), 14);  // k = 2 (k = 1 was removed)
  // Key 21 comes from k = 3, overwritten with -3; key 7 comes from k = 1, which was removed, so
  // the default 99 is returned.
  EXPECT_EQ(c.GetInt32(21, 0), -3);
  EXPECT_EQ(c.GetInt32(7, 99), 99);
  // Duplicate keys through AppendValue keep "first entry" lookups with the index.
  for (Int32 i = 0; i < 3; ++i) c.AppendValue(14, ValueVariant(static_cast<Int32>(100 + i)));
  // Key 14 (k = 2) already holds 2; the three appended duplicates come after it and show up one by
  // one as the earlier entries are removed.
  EXPECT_EQ(c.GetInt32(14), 2);
  ASSERT_TRUE(c.RemoveValue(14));
  EXPECT_EQ(c.GetInt32(14), 100);
  ASSERT_TRUE(c.RemoveValue(14));
  EXPECT_EQ(c.GetInt32(14), 101);
}

TEST(ValueContainer, KeysThatShareTheirLowBitsAreNotQuadratic) {
  // A file's container whose keys are multiples of 2^14 (their low bits alike): merged into a
  // node's container, as a node's record is read, each key once had to walk past all before it.
  ValueContainer read;
  // 2^17 - 1 keys, each a multiple of 2^14, appended behind 10 small keys.
  for (Int32 i = 1; i < (1 << 17); ++i) read.AppendValue(i << 14, ValueVariant(i));
  ValueContainer node;
  for (Int32 k = 0; k < 10; ++k) node.SetInt32(k, -k);
  const auto start = std::chrono::steady_clock::now();
  node.MergeFrom(read);
  for (Int32 i = 1; i < (1 << 17); ++i) {
    ASSERT_EQ(node.GetInt32(i << 14, -1), i) << i;
    ASSERT_NE(node.FindValue(i << 14), nullptr) << i;
  }
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);  // a fraction of a second
  EXPECT_EQ(node.Count(), 10 + (1 << 17) - 1);
  EXPECT_EQ(node.KeyAt(10), 1 << 14);  // in the order read
  EXPECT_EQ(node.GetInt32(9, 1), -9);
  // 3 << 13 is not a multiple of 2^14, so the lookup must miss even though its low bits match.
  EXPECT_EQ(node.FindValue(3 << 13), nullptr);
}

TEST(ValueContainer, AllocationFailure) {
  testutil::AllocationGuard guard;
  ValueContainer c;
  const ValueVariant v(static_cast<Int32>(1));
  test_hooks::FailAllocationAfter(0);
  // The single failing allocation is the first block, so the set returns null and nothing is
  // added.
  EXPECT_EQ(c.SetValue(1, v), nullptr);
  EXPECT_EQ(c.Count(), 0);
  for (Int32 k = 0; k < 20; ++k) c.SetInt32(k, k);
  // Entries that fit the blocks' room need no memory; the first that needs a block fails, and so
  // does every one after it.
  test_hooks::FailAllocationAfter(0, false);
  Int32 refusedAt = -1;
  for (Int32 k = 20; k < 80; ++k) {
    if (c.SetInt32(k, k) == nullptr) {
      if (refusedAt < 0) refusedAt = k;
    } else {
      EXPECT_LT(refusedAt, 0) << k;
    }
  }
  // Some entries after 20 still fit the existing block; the first refused key marks the point
  // where a new block is needed, and the count stops there.
  EXPECT_GT(refusedAt, 20);
  EXPECT_EQ(c.Count(), refusedAt);
  // Reserve needs memory too, so it fails while the failure is still on.
  EXPECT_FALSE(c.Reserve(200));
  test_hooks::ResetAllocationFailure();
  for (Int32 k = refusedAt; k < 80; ++k) c.SetInt32(k, k);
  for (Int32 k = 0; k < 80; ++k) ASSERT_EQ(c.GetInt32(k, -1), k);

  // The index cannot grow while the blocks have room: lookups stay right, in list order.
  ValueContainer d;
  // Reserve allocates the blocks for 100 entries beforehand, so every set succeeds even though the
  // index cannot grow.
  ASSERT_TRUE(d.Reserve(100));
  for (Int32 k = 0; k < 20; ++k) d.SetInt32(k, k);
  test_hooks::FailAllocationAfter(0, false);
  for (Int32 k = 20; k < 100; ++k) ASSERT_NE(d.SetInt32(k, k), nullptr);
  test_hooks::ResetAllocationFailure();
  for (Int32 k = 0; k < 100; ++k) ASSERT_EQ(d.GetInt32(k, -1), k);
}

// --- custom data types ----------------------------------------------------------------------------------

TEST(ColorProfile, BuiltInProfiles) {
  struct Case {
    Int32 selector;
    Int32 size;
    const char16_t* name;
    const char* space;
  };
  // Selectors 0 and 1000 fall back to the 664-byte profile; each selector that is served gives a
  // profile whose size equals the selector.
  const Case cases[] = {{664, 664, u"sRGB IEC61966-2.1", "RGB "},
                        {0, 664, u"sRGB IEC61966-2.1", "RGB "},
                        {1000, 664, u"sRGB IEC61966-2.1", "RGB "},
                        {372, 372, u"Grey Gamma 2.2", "GRAY"},
                        {376, 376, u"Linear Color Space (Gray)", "GRAY"},
                        {620, 620, u"Linear Color Space", "RGB "}};
  for (const Case& c : cases) {
    ColorProfileData* p = ColorProfileData::Allocate();
    ColorProfileData::SetBuiltInProfile(p, c.selector);
    ASSERT_EQ(p->size, c.size) << c.selector;
    EXPECT_EQ(testutil::ToU16(p->name), c.name);
    const UInt8* b = p->bytes;
    // Reads a big-endian 32-bit field at a byte offset of the profile.
    auto u32 = [&](Int32 at) { return (UInt32(b[at]) << 24) | (UInt32(b[at + 1]) << 16) | (UInt32(b[at + 2]) << 8) | b[at + 3]; };
    EXPECT_EQ(u32(0), static_cast<UInt32>(c.size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 4), 4), "lcms");
    EXPECT_EQ(u32(8), 0x04200000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 12), 4), "mntr");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 16), 4), c.space);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 36), 4), "acsp");
    EXPECT_EQ(u32(68), 0xF6D6u);
    EXPECT_EQ(u32(72), 0x10000u);
    EXPECT_EQ(u32(76), 0xD32Du);
    // Every tag inside the profile, on a 4-byte boundary, the data in table order.
    const UInt32 count = u32(128);
    UInt32 previousEnd = 128 + 4 + 12 * count;
    for (UInt32 t = 0; t < count; ++t) {
      const UInt32 offset = u32(static_cast<Int32>(132 + 12 * t + 4));
      const UInt32 size = u32(static_cast<Int32>(132 + 12 * t + 8));
      EXPECT_EQ(offset % 4, 0u);
      EXPECT_GE(offset, previousEnd);
      EXPECT_LE(offset + size, static_cast<UInt32>(c.size));
      previousEnd = offset + size;
    }
    // The last tag has to end exactly at the profile's size, leaving no bytes past it.
    EXPECT_EQ(previousEnd, static_cast<UInt32>(c.size));
    ColorProfileData::Free(p);
  }
}

TEST(ColorProfile, SrgbTagContent) {
  UInt8 b[664];
  const char* name = nullptr;
  ASSERT_EQ(BuildBuiltInProfile(664, b, &name), 664);
  // desc at 264: "mluc", one record en-US, 36 bytes at offset 28.
  EXPECT_EQ(Hex(Bytes(b + 264, b + 264 + 32)),
            "6D 6C 75 63 00 00 00 00 00 00 00 01 00 00 00 0C 65 6E 55 53 00 00 00 24 00 00 00 1C 00 73 00 52");
  // rTRC: parametric type 3 with the sRGB parameters.
  const UInt32 count = 11;
  UInt32 rTrc = 0;
  for (UInt32 t = 0; t < count; ++t) {
    if (std::memcmp(b + 132 + 12 * t, "rTRC", 4) == 0) {
      // The offset field of each entry comes 4 bytes after its signature.
      const UInt8* o = b + 136 + 12 * t;
      rTrc = (UInt32(o[0]) << 24) | (UInt32(o[1]) << 16) | (UInt32(o[2]) << 8) | o[3];
    }
  }
  ASSERT_NE(rTrc, 0u);
  EXPECT_EQ(Hex(Bytes(b + rTrc, b + rTrc + 32)),
            "70 61 72 61 00 00 00 00 00 03 00 00 00 02 66 66 00 00 F2 A7 00 00 0D 59 00 00 13 D0 00 00 0A 5B");
  // The table's tag order.
  std::string order;
  for (UInt32 t = 0; t < count; ++t) order += std::string(reinterpret_cast<const char*>(b + 132 + 12 * t), 4) + " ";
  EXPECT_EQ(order, "desc cprt wtpt chad rXYZ bXYZ gXYZ rTRC gTRC bTRC chrm ");
}

TEST(ColorProfile, CopyAndCompare) {
  ColorProfileData* a = ColorProfileData::Allocate();
  ColorProfileData* b = ColorProfileData::Allocate();
  ColorProfileData* g = ColorProfileData::Allocate();
  // Copying from a profile that has no bytes fails.
  EXPECT_FALSE(ColorProfileData::Copy(a, b, nullptr));  // no bytes: the copy fails
  ColorProfileData::SetBuiltInProfile(a, 664);
  ColorProfileData::SetBuiltInProfile(g, 372);
  ASSERT_TRUE(ColorProfileData::Copy(a, b, nullptr));
  b->name.SetFromText("other", -1, 0);
  // Compare ignores the name, and the shorter grey profile orders before sRGB; a null side
  // compares equal.
  EXPECT_EQ(ColorProfileData::Compare(a, b), 0);
  EXPECT_LT(ColorProfileData::Compare(g, a), 0);
  EXPECT_EQ(ColorProfileData::Compare(nullptr, a), 0);
  ValueVariant empty = ValueVariant::OfType(kCustomColorProfile);
  ValueVariant copy(empty);
  // Copying the value runs the profile's copy, which fails here, so the copy is left empty.
  EXPECT_TRUE(copy.IsEmpty());  // a profile without bytes cannot be copied
  ColorProfileData::Free(a);
  ColorProfileData::Free(b);
  ColorProfileData::Free(g);
}

TEST(UnitScale, HandlersAndBytes) {
  UnitScaleData* u = UnitScaleData::Allocate();
  ASSERT_NE(u, nullptr);
  // A fresh unit scale holds 1.0 and unit code 3.
  EXPECT_EQ(u->scale, 1.0);
  EXPECT_EQ(u->unitCode, 3);
  UnitScaleData::Set(u, 2.54, 6);
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { UnitScaleData::TypeWrite(u, &h); })),
            "13 40 04 51 EB 85 1E B8 52 0F 00 00 00 06");
  EXPECT_EQ(UnitScaleData::TypeCompare(u, nullptr), 1);
  EXPECT_FALSE(UnitScaleData::TypeCopy(u, nullptr, nullptr));
  UnitScaleData::Free(u);
  // Free also clears the caller's pointer.
  EXPECT_EQ(u, nullptr);
}

TEST(DateTimeType, CopyToMissingTarget) {
  DateTimeData d;
  // A missing copy target fails; comparing against null gives 0, while a record that differs gives
  // 1.
  EXPECT_FALSE(DateTimeHandlers::TypeCopy(&d, nullptr, nullptr));
  EXPECT_EQ(DateTimeHandlers::TypeCompare(&d, nullptr), 0);
  DateTimeData e;
  e.second = 1;
  EXPECT_EQ(DateTimeHandlers::TypeCompare(&d, &e), 1);
}

TEST(Guid, WriteGuidBytes) {
  GuidValue g;
  // A default GUID writes marker 0C 01, then a memory block (80) of 16 (0x10) zero bytes.
  EXPECT_EQ(Hex(Body([&](HyperFile& h) { EXPECT_TRUE(WriteGuid(g, &h)); })),
            "0C 01 80 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(PreviewData, FreshRecordBytesAndCompare) {
  ValueVariant v = ValueVariant::OfType(kCustomPreview);
  auto* p = static_cast<PreviewData*>(v.PayloadOfType(kCustomPreview));
  ASSERT_NE(p, nullptr);
  PreviewData::SetPreviewKind(p, 1010);
  const std::string unit =
      "19 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3F F0 00 00 00 00 00 00 "
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3F F0 00 00 00 00 00 00 "
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3F F0 00 00 00 00 00 00";
  // The preview record is written as a level-7 chunk and ends with two -1 Int32 fields before the
  // end marker.
  const std::string expected = "0F 00 0F 6D D1 01 00 00 00 00 00 00 00 07 15 00 0F 00 00 03 F2 0F 00 00 07 D0 " + unit +
                               " 15 00 82 00 00 00 00 13 3F F0 00 00 00 00 00 00 13 00 00 00 00 00 00 00 00 "
                               "17 3F F0 00 00 00 00 00 00 3F F0 00 00 00 00 00 00 3F F0 00 00 00 00 00 00 "
                               "13 00 00 00 00 00 00 00 00 13 00 00 00 00 00 00 00 00 13 3F F0 00 00 00 00 00 00 "
                               "13 3F F0 00 00 00 00 00 00 15 00 15 01 0F FF FF FF FF 0F FF FF FF FF 02";
  EXPECT_EQ(ValueHex(v), Hex(FromHex(expected)));
  PreviewData* a = PreviewData::Allocate();
  PreviewData* b = PreviewData::Allocate();
  // Compare gives 0 for equal records and 1 when they differ or one side is null.
  EXPECT_EQ(PreviewData::Compare(a, b), 0);
  PreviewData::SetPreviewKind(b, 1010);
  EXPECT_EQ(PreviewData::Compare(a, b), 1);
  EXPECT_EQ(PreviewData::Compare(a, nullptr), 1);
  // A copy links the same node (or its translated counterpart) and has no cache pointer.
  FakeLinks fakeLinks;
  b->link = GetLinkHandlers().make();
  GetLinkHandlers().setTarget(b->link, reinterpret_cast<BaseList2D*>(0x2000));
  b->cachePointer = b;
  // Copy keeps the link's target and the kind, but always clears the cache pointer.
  ASSERT_TRUE(PreviewData::Copy(b, a, nullptr));
  EXPECT_EQ(GetLinkHandlers().target(a->link), reinterpret_cast<BaseList2D*>(0x2000));
  EXPECT_EQ(a->cachePointer, nullptr);
  EXPECT_EQ(a->previewKind, 1010);
  AliasTranslation t;
  // With a translation, the copied link points at the translated node, 0x2001.
  ASSERT_TRUE(PreviewData::Copy(b, a, &t));
  EXPECT_EQ(GetLinkHandlers().target(a->link), reinterpret_cast<BaseList2D*>(0x2001));
  PreviewData::Free(a);
  PreviewData::Free(b);
}

TEST(PreviewData, UpdatePreviewData) {
  ValueContainer c;
  ValueVariant given = ValueVariant::OfType(kCustomPreview);
  // Updating a key that holds no preview fails and adds nothing.
  EXPECT_FALSE(c.UpdatePreviewData(given, 7));
  EXPECT_EQ(c.Count(), 0);
  c.SetValue(7, ValueVariant::OfType(kCustomPreview));
  auto* held = static_cast<PreviewData*>(c.GetCustomData(7, kCustomPreview));
  held->itemId = 42;
  auto* g = static_cast<PreviewData*>(given.PayloadOfType(kCustomPreview));
  g->previewKind = 1010;
  g->text.SetFromText("t", -1, 0);
  g->itemId = 5;
  ASSERT_TRUE(c.UpdatePreviewData(given, 7));
  EXPECT_EQ(held->previewKind, 1010);
  EXPECT_EQ(testutil::ToU16(held->text), u"t");
  // The update copies the given settings into the held record but keeps its item id.
  EXPECT_EQ(held->itemId, 42);  // kept
}

TEST(PreviewData, CopyAndUpdateCarryEverySetting) {
  // A source with every setting away from its default, the time included.
  PreviewData* source = PreviewData::Allocate();
  source->flag = true;
  source->previewKind = 1010;
  source->previewMode = 2001;
  source->text.SetFromText("t", -1, 0);
  source->factor = 0.5;
  source->matrixSet = true;
  source->matrix.off = Vector3(1, 2, 3);
  source->time = TimeValue::FromFraction(3, 2);
  source->extraNumber = 4;
  source->extraVector = Vector3(2, 3, 4);
  source->regionSet = true;
  source->regionA = 0.1;
  source->regionB = 0.2;
  source->regionC = 0.8;
  source->regionD = 0.9;
  source->sourceStamp = 5;
  source->extraId = 6;
  source->itemId = 7;
  source->cacheStamp = 8;
  auto expectTime = [&](const PreviewData* p) {
    EXPECT_EQ(p->time.GetNumerator(), 3);
    EXPECT_EQ(p->time.GetDenominator(), 2);
  };

  PreviewData* copy = PreviewData::Allocate();
  ASSERT_TRUE(PreviewData::Copy(source, copy, nullptr));
  // Copy carries every setting, and so the copy compares equal to the source.
  EXPECT_EQ(PreviewData::Compare(copy, source), 0);
  expectTime(copy);

  ValueContainer c;
  c.SetValue(7, ValueVariant::OfType(kCustomPreview));
  auto* held = static_cast<PreviewData*>(c.GetCustomData(7, kCustomPreview));
  ValueVariant given = ValueVariant::OfType(kCustomPreview);
  ASSERT_TRUE(PreviewData::Copy(source, given.PayloadOfType(kCustomPreview), nullptr));
  ASSERT_TRUE(c.UpdatePreviewData(given, 7));
  expectTime(held);
  EXPECT_EQ(held->regionD, 0.9);
  // The held record keeps its own item id, -1, and takes every other setting, the time included.
  EXPECT_EQ(held->itemId, -1);  // its own identity stays
  PreviewData::Free(copy);
  PreviewData::Free(source);
}

// --- colour conversion ---------------------------------------------------------------------------------

TEST(ColorConversion, ReferenceColours) {
  struct Case {
    Vector3 rgb;
    Vector3 hsv;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 1}},          {{0, 1, 0}, {1.0 / 3, 1, 1}},  {{0, 0, 1}, {2.0 / 3, 1, 1}},
      {{1, 0, 1}, {5.0 / 6, 1, 1}},    {{1, 1, 0}, {1.0 / 6, 1, 1}},  {{0.5, 0.5, 0.5}, {0, 0, 0.5}},
      {{1, 1, 0.9995}, {0, 0, 0.9995}}, {{0, 0, 0}, {0, 0, 0}},        {{-1, -2, -3}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The output starts as 9s, so each component has to be written.
    Vector3 out(9, 9, 9);
    RgbToHsv(&out, c.rgb);
    EXPECT_NEAR(out.x, c.hsv.x, 1e-12) << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z;
    EXPECT_NEAR(out.y, c.hsv.y, 1e-12);
    EXPECT_NEAR(out.z, c.hsv.z, 1e-12);
  }
}

// --- round trips through the host's reader -------------------------------------------------------------

TEST(HostReader, RoundTripOfEveryType) {
  FakeLinks fakeLinks;
  ValueContainer c(77);
  testutil::FillPlainKinds(&c);
  // The address is only a target for the fake links.
  c.SetLink(12, reinterpret_cast<BaseList2D*>(0x10));
  c.SetValue(13, ValueVariant(GuidValue()));
  c.SetValue(14, ValueVariant());
  ValueVariant unit = ValueVariant::OfType(kCustomUnitScale);
  UnitScaleData::Set(static_cast<UnitScaleData*>(unit.PayloadOfType(kCustomUnitScale)), 2.54, 6);
  c.SetValue(15, unit);
  ValueVariant profile = ValueVariant::OfType(kCustomColorProfile);
  ColorProfileData::SetBuiltInProfile(static_cast<ColorProfileData*>(profile.PayloadOfType(kCustomColorProfile)), 664);
  c.SetValue(16, profile);
  ValueVariant date = ValueVariant::OfType(kCustomDateTime);
  static_cast<DateTimeData*>(date.PayloadOfType(kCustomDateTime))->year = 2038;
  c.SetValue(17, date);
  ValueVariant preview = ValueVariant::OfType(kCustomPreview);
  auto* p = static_cast<PreviewData*>(preview.PayloadOfType(kCustomPreview));
  p->previewKind = 1010;
  p->text.SetFromText("prev", -1, 0);
  p->regionSet = true;
  p->extraId = 12;
  c.SetValue(18, preview);
  // The pointer at key 19 is not written, so the decoded list skips from 18 to 20 and holds 19
  // entries.
  c.SetValue(19, ValueVariant(static_cast<void*>(&c)));  // left out
  const UInt8 rawContent[] = {0x0F, 0, 0, 0, 9, 0x02};
  ValueVariant rawValue;
  rawValue.StoreRawCustomData(1234567, 3, rawContent, sizeof rawContent);
  c.SetValue(20, rawValue);

  const scenefile::SceneContainer r = RoundTrip(c);
  EXPECT_EQ(r.id, 77);
  ASSERT_EQ(r.entries.size(), 19u);
  std::vector<int32_t> keys;
  for (const auto& e : r.entries) keys.push_back(e.first);
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20}));
  EXPECT_EQ(r.Find(1)->tag, 15);
  EXPECT_EQ(r.Find(1)->integer, -5);
  EXPECT_EQ(r.Find(2)->numbers, std::vector<double>{0.25});
  EXPECT_EQ(r.Find(3)->numbers, (std::vector<double>{3, 2}));
  EXPECT_EQ(r.Find(4)->numbers, (std::vector<double>{1, 2, 3}));
  // The matrix decodes as the offset (4,5,6) followed by the three axes of the identity.
  EXPECT_EQ(r.Find(5)->numbers, (std::vector<double>{4, 5, 6, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(r.Find(6)->tag, 26);
  EXPECT_EQ(r.Find(6)->integer, -(1LL << 50));
  EXPECT_EQ(r.Find(7)->bytes, (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_EQ(r.Find(8)->text, u"M\u00e4terial \u2013 \u4e2d");
  EXPECT_EQ(r.Find(9)->text, u"");
  EXPECT_EQ(r.Find(10)->tag, 131);
  EXPECT_EQ(r.Find(10)->text, u"/tex/wood.jpg");
  ASSERT_NE(r.Find(11)->container, nullptr);
  EXPECT_EQ(r.Find(11)->container->id, 3);
  ASSERT_NE(r.Find(11)->container->Find(2), nullptr);
  ASSERT_NE(r.Find(11)->container->Find(2)->container, nullptr);
  EXPECT_EQ(r.Find(11)->container->Find(2)->container->id, 4);
  EXPECT_EQ(r.Find(11)->container->Find(2)->container->Find(2)->text, u"deep");
  EXPECT_EQ(r.Find(12)->tag, 133);
  // The link arrives as its 6-byte memory block under tag 133.
  EXPECT_EQ(r.Find(12)->bytes.size(), 6u);
  EXPECT_EQ(r.Find(13)->tag, 256);
  EXPECT_EQ(r.Find(14)->tag, 0);
  ASSERT_TRUE(r.Find(15)->unitScale.has_value());
  EXPECT_EQ(r.Find(15)->unitScale->scale, 2.54);
  EXPECT_EQ(r.Find(15)->unitScale->unitCode, 6);
  ASSERT_TRUE(r.Find(16)->colorProfile.has_value());
  EXPECT_EQ(r.Find(16)->colorProfile->bytes.size(), 664u);
  // The parser reports the chunk level each custom record was written with: 2 for the profile and
  // 3 for the raw record.
  EXPECT_EQ(r.Find(16)->customLevel, 2);
  ASSERT_TRUE(r.Find(17)->dateTime.has_value());
  EXPECT_EQ(r.Find(17)->dateTime->year, 2038);
  ASSERT_TRUE(r.Find(18)->preview.has_value());
  EXPECT_EQ(r.Find(18)->preview->kind, 1010);
  EXPECT_EQ(r.Find(18)->preview->text, u"prev");
  EXPECT_TRUE(r.Find(18)->preview->regionSet);
  EXPECT_EQ(r.Find(18)->preview->extraId, -1);  // level 7 carries it without its being read back
  EXPECT_EQ(r.Find(20)->tag, 1234567);
  EXPECT_EQ(r.Find(20)->customLevel, 3);
  // The raw content is parsed as values: one Int32, 9.
  ASSERT_EQ(r.Find(20)->customContent.size(), 1u);
  EXPECT_EQ(r.Find(20)->customContent[0].integer, 9);
}

TEST(HostReader, RefusesMalformedContainers) {
  auto decode = [](const std::string& hex, std::string* message) {
    // The 13 bytes in front form a file header that the parser accepts, so the first chunk starts
    // at offset 13.
    const Bytes b = FromHex("51 43 34 44 43 34 44 36 00 00 52 08 00 " + hex);
    scenefile::Document doc;
    scenefile::Error error;
    if (!scenefile::ParseSceneFile(b.data(), b.size(), &doc, &error)) {
      *message = error.message;
      return false;
    }
    scenefile::SceneContainer c;
    const bool ok = scenefile::DecodeContainer(doc.values[0], &c, &error);
    *message = error.message;
    return ok;
  };
  std::string m;
  EXPECT_FALSE(decode("01 00 00 00 84 00 00 00 01 02", &m));
  // Offset 22 is 13 + 9, just past the chunk start, where the container id should be.
  EXPECT_EQ(m, "offset 22: expected the container id (Int32) but the chunk ends");
  EXPECT_FALSE(decode("01 00 00 00 84 00 00 00 01 0F 00 00 00 00 0F 00 00 00 01 0F 00 00 00 13 0F 00 00 00 01 02", &m));
  // Offset 32 is after the id and the key (two 5-byte Int32 values), and 37 is after the tag 19
  // (0x13), where a Float is expected.
  EXPECT_EQ(m, "offset 37: expected a Float value (Float) but found Int32");
  EXPECT_FALSE(decode("01 00 00 00 84 00 00 00 01 0F 00 00 00 00 0F 00 00 00 01 0F 00 00 00 63 02", &m));
  EXPECT_EQ(m, "offset 32: value type tag 99 is not known");
  EXPECT_FALSE(decode("01 00 00 00 85 00 00 00 01 02", &m));
  // A container has to be chunk 132; 133 is refused at the chunk's start.
  EXPECT_EQ(m, "offset 13: a container must be chunk 132");
  EXPECT_FALSE(decode("01 00 00 00 84 00 00 00 01 0F 00 00 00 00 0F 00 00 00 01 02", &m));
  EXPECT_EQ(m, "offset 32: expected a value's type tag (Int32) but the chunk ends");
}

TEST(ValueContainer, MergeFromANestedContainer) {
  ValueContainer c;
  ValueContainer sub;
  sub.SetInt32(5, 1);  // key 5 is also the key under which the sub-container sits
  sub.SetString(6, S("six"));
  c.SetContainer(5, sub);
  // The source is the container held at key 5, and key 5 is overwritten during the merge, so
  // MergeFrom has to keep reading the source after that entry is replaced.
  c.MergeFrom(*c.GetContainer(5));  // replaces entry 5 while merging from it
  EXPECT_EQ(c.GetValue(5).TypeTag(), kTagInt32);
  EXPECT_EQ(c.GetInt32(5), 1);
  EXPECT_EQ(testutil::ToU16(c.GetString(6)), u"six");
}
