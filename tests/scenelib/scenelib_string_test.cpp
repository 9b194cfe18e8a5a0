// Utf16String, its encodings and its operations.
#include <gtest/gtest.h>

#include <cstring>

#include "c4d_memory.h"
#include "c4d_string.h"
#include "test_util.h"

using namespace scenelib;
using testutil::ToU16;

namespace {
// The buffer is prefilled with 'X' so that a missing terminator shows up as a wrong strlen. A
// capacity of 0 or less still gets a 1-byte buffer, and its result is returned as empty without
// checks.
std::string Enc(const Utf16String& s, Int32 encoding, Int32 capacity = 256) {
  std::vector<char> buf(static_cast<size_t>(capacity > 0 ? capacity : 1), 'X');
  const Int32 n = s.EncodeTo(buf.data(), capacity, encoding);
  if (capacity <= 0) return std::string();
  // The returned count must equal the length up to the terminator, so EncodeTo writes a 0 right
  // after its n bytes.
  EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf.data()));
  return std::string(buf.data(), static_cast<size_t>(n));
}
// Builds a string straight from UTF-16 units without any decoding, so tests can place unit 0, lone
// surrogates or units that have no byte.
Utf16String Units(std::initializer_list<UInt16> units) {
  Utf16String s;
  std::vector<UInt16> v(units);
  s.SetFromCodeUnits(v.data(), static_cast<Int32>(v.size()));
  return s;
}
}  // namespace

TEST(Utf16String, EmptyAndNull) {
  Utf16String a;
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_FALSE(a.HasText());
  EXPECT_EQ(Utf16String(nullptr, 0).Length(), 0);
  EXPECT_EQ(Utf16String("", 4).Length(), 0);
  // An empty string gives no encoded copy at all.
  EXPECT_EQ(a.NewEncodedText(4), nullptr);
}

TEST(Utf16String, CafeUtf8AndCodeTable) {
  const char text[] = "Caf\xC3\xA9";
  // Under UTF-8 the two-byte sequence becomes one unit (233), giving 4 units. Under the code table
  // each byte is its own unit, giving 5.
  Utf16String u8(text, kEncodingUtf8);
  ASSERT_EQ(u8.Length(), 4);
  EXPECT_EQ(u8.UnitAt(3), 233);
  Utf16String cp(text, kEncodingCodeTable);
  ASSERT_EQ(cp.Length(), 5);
  EXPECT_EQ(cp.UnitAt(3), 195);
  EXPECT_EQ(cp.UnitAt(4), 169);
}

TEST(Utf16String, EnDashStaysEnDash) {
  // UTF-8 decodes to its real code point: the en dash is no line feed.
  Utf16String s("\xE2\x80\x93", kEncodingUtf8);
  ASSERT_EQ(s.Length(), 1);
  EXPECT_EQ(s.UnitAt(0), 8211);
  // Unit 8211 encodes back to the same three bytes.
  EXPECT_EQ(Enc(Units({8211}), kEncodingUtf8), "\xE2\x80\x93");
}

TEST(Utf16String, Utf8RealCodePoints) {
  // Four-byte sequences decode to their surrogate pair and encode back to four bytes.
  Utf16String s("a\xF0\x9F\x98\x80z", kEncodingUtf8);
  // Six bytes decode to four units because the four-byte sequence becomes two. EncodedLength gives
  // 6, which excludes the terminator.
  ASSERT_EQ(s.Length(), 4);
  EXPECT_EQ(s.UnitAt(1), 0xD83D);
  EXPECT_EQ(s.UnitAt(2), 0xDE00);
  EXPECT_EQ(Enc(s, kEncodingUtf8), "a\xF0\x9F\x98\x80z");
  EXPECT_EQ(s.EncodedLength(kEncodingUtf8), 6);
  // Invalid input: one underscore per byte that starts no valid sequence.
  EXPECT_EQ(ToU16(Utf16String("\x80x", 4)), u"_x");
  EXPECT_EQ(ToU16(Utf16String("\xC3", 4)), u"_");
  EXPECT_EQ(ToU16(Utf16String("\xC0\x80", 4)), u"__");   // overlong
  EXPECT_EQ(ToU16(Utf16String("\xE2\x28\xA1", 4)), u"_(_");  // bad continuation
  // 0xF8 starts no valid sequence, and each of the four continuation bytes then stands alone,
  // giving five underscores.
  EXPECT_EQ(ToU16(Utf16String("\xF8\x88\x80\x80\x80", 4)), u"_____");
  // Lone surrogates encode as three bytes each and decode back.
  Utf16String lone = Units({0xD800, 'a'});
  EXPECT_EQ(Enc(lone, kEncodingUtf8), "\xED\xA0\x80" "a");
  EXPECT_EQ(ToU16(Utf16String("\xED\xA0\x80" "a", 4)), ToU16(lone));
}

TEST(Utf16String, CodeTableBytes) {
  EXPECT_EQ(Utf16String("\xFF", 0).UnitAt(0), 255);
  EXPECT_EQ(Enc(Units({255}), kEncodingCodeTable), "\xFF");
  // A byte with no character decodes to unit 1, not to 0.
  EXPECT_EQ(Utf16String("\x81", 0).UnitAt(0), 1);  // no character: unit 1
  EXPECT_EQ(Utf16String("\x80", 0).UnitAt(0), 8364);
  EXPECT_EQ(Utf16String("\x9F", 0).UnitAt(0), 376);
  EXPECT_EQ(Enc(Units({8364, 8211, 376}), kEncodingCodeTable), "\x80\x96\x9F");
  // A unit with no byte in the table encodes as an underscore.
  EXPECT_EQ(Enc(Units({0x4E2D}), kEncodingCodeTable), "_");
  EXPECT_EQ(CodeTableUnitToByte(0), 0);
  // Bytes 128 to 159 as Windows-1252 maps them; 0 = no character.
  const UInt16 high[32] = {8364, 0,    8218, 402,  8222, 8230, 8224, 8225, 710,  8240, 352,
                           8249, 338,  0,    381,  0,    0,    8216, 8217, 8220, 8221, 8226,
                           8211, 8212, 732,  8482, 353,  8250, 339,  0,    382,  376};
  for (UInt32 b = 0; b < 256; ++b) {
    const UInt16 unit = (b >= 128 && b < 160) ? high[b - 128] : static_cast<UInt16>(b);
    EXPECT_EQ(CodeTableByteToUnit(b), unit) << b;
    if (unit != 0) {
      EXPECT_EQ(CodeTableUnitToByte(unit), b) << b;
    }
  }
  // Units 128 to 159 have no byte of their own, since those bytes hold other characters.
  for (UInt32 u = 128; u < 160; ++u) EXPECT_EQ(CodeTableUnitToByte(static_cast<UInt16>(u)), 0) << u;
  // Only single bytes are mapped; any value from 256 up decodes to 0.
  for (UInt32 i = 256; i < 65536; ++i) ASSERT_EQ(CodeTableByteToUnit(i), 0) << i;  // no two-byte characters
}

TEST(Utf16String, Windows1252TableRoundTrip) {
  // Every byte of the table decodes (encoding 0) and encodes back to itself (encodings 0 and 1).
  const UInt8 missing[] = {129, 141, 143, 144, 157};
  // Byte 0 is left out because it would end the C text.
  for (int b = 1; b < 256; ++b) {
    char text[2] = {static_cast<char>(b), 0};
    Utf16String s(text, kEncodingCodeTable);
    ASSERT_EQ(s.Length(), 1);
    bool isMissing = false;
    for (UInt8 m : missing) isMissing |= (m == b);
    if (isMissing) {
      EXPECT_EQ(s.UnitAt(0), 1) << b;
      continue;
    }
    EXPECT_EQ(Enc(s, kEncodingCodeTable), std::string(text)) << b;
    EXPECT_EQ(Enc(s, kEncodingCodeTableSingleByte), std::string(text)) << b;
    EXPECT_EQ(Enc(s, 99), std::string(text)) << b;  // unknown codes encode as 1
    EXPECT_EQ(ToU16(Utf16String(text, 99)), ToU16(s));  // and decode as 0
  }
}

TEST(Utf16String, Escapes) {
  Utf16String s("\\u00e9", kEncodingCodeTable);
  ASSERT_EQ(s.Length(), 1);
  EXPECT_EQ(s.UnitAt(0), 233);
  EXPECT_EQ(Utf16String("\\u00e9", kEncodingUtf8).Length(), 6);
  // Exactly four hexadecimal digits; what strtoul would also take is no escape.
  EXPECT_EQ(Utf16String("\\u 0E9", 0).Length(), 6);
  EXPECT_EQ(Utf16String("\\u+0E9", 0).Length(), 6);
  EXPECT_EQ(Utf16String("\\u0x1F", 0).Length(), 6);
  EXPECT_EQ(Utf16String("\\u-001", 0).Length(), 6);
  EXPECT_EQ(Utf16String("\\u00E", 0).Length(), 5);  // too short
  // Upper- and lowercase hex digits are both accepted, and the text after the escape is kept.
  EXPECT_EQ(ToU16(Utf16String("\\u00E9z", 0)), u"\u00e9z");
  EXPECT_EQ(ToU16(Utf16String("\\u0000", 0)), u"_");  // a zero result becomes the underscore
  EXPECT_EQ(ToU16(Utf16String("\\u20AC", 2)), u"\u20ac");  // escapes in seven-bit text too
  // Entities only with encoding 5.
  EXPECT_EQ(ToU16(Utf16String("&#x00E9;", kEncodingHexEntities)), u"\u00e9");
  EXPECT_EQ(Utf16String("&#x00E9;", kEncodingCodeTable).Length(), 8);
  // Without the closing semicolon the entity stays as its seven units.
  EXPECT_EQ(Utf16String("&#x00E9", kEncodingHexEntities).Length(), 7);
}

// A unit 0 never becomes a 0 byte inside the text: every encoding gives the underscore.
TEST(Utf16String, UnitZeroIsAnUnderscoreInEveryEncoding) {
  for (Int32 encoding = 0; encoding <= 5; ++encoding) {
    // Covers encodings 0 to 5.
    EXPECT_EQ(Enc(Units({'a', 0, 'b'}), encoding), "a_b") << encoding;
  }
}

TEST(Utf16String, SevenBit) {
  // Decoding keeps 0x7E but turns both 0x7F and 0xE9 into underscores, while encoding keeps unit
  // 127.
  EXPECT_EQ(ToU16(Utf16String("a\x7E\x7F\xE9", kEncodingSevenBit)), u"a~__");
  EXPECT_EQ(Enc(Units({'a', 127, 233}), kEncodingSevenBit), "a\x7F_");  // units below 128 as themselves
}

TEST(Utf16String, EncodingTableRoundTrips) {
  // The six encodings on one text with ASCII, Latin-1, Windows-1252 and CJK.
  const Utf16String text = Units({'A', 'z', 233, 8364, 0x4E2D, '\\'});
  // Encodings 0 and 1 write 233 and 8364 as single bytes and turn the CJK unit into an underscore.
  // Encoding 2 keeps only the ASCII units. None of the encodings escapes the backslash.
  EXPECT_EQ(Enc(text, 0), "Az\xE9\x80_\\");
  EXPECT_EQ(Enc(text, 1), "Az\xE9\x80_\\");
  EXPECT_EQ(Enc(text, 2), "Az___\\");
  EXPECT_EQ(Enc(text, 3), "Az\\u00E9\\u20AC\\u4E2D\\");
  EXPECT_EQ(Enc(text, 4), "Az\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\\");
  EXPECT_EQ(Enc(text, 5), "Az&#x00E9;&#x20AC;&#x4E2D;\\");
  // Only encodings 3, 4 and 5 round-trip, since 0 to 2 lose the CJK unit.
  for (Int32 e : {3, 4, 5}) {
    const std::string bytes = Enc(text, e);
    EXPECT_EQ(text.EncodedLength(e), static_cast<Int32>(bytes.size())) << e;
    EXPECT_EQ(ToU16(Utf16String(bytes.c_str(), e)), ToU16(text)) << e;
  }
  EXPECT_EQ(text.EncodedLength(0), 6);
  // Two ASCII units, three 6-byte escapes and the backslash: 21 bytes. Entities take 8 bytes each,
  // giving 27.
  EXPECT_EQ(text.EncodedLength(3), 2 + 6 * 3 + 1);
  EXPECT_EQ(text.EncodedLength(5), 2 + 8 * 3 + 1);
  // In UTF-8, 233 takes 2 bytes and both 8364 and the CJK unit take 3 each.
  EXPECT_EQ(text.EncodedLength(4), 2 + 2 + 3 + 3 + 1);
}

TEST(Utf16String, EncodeToCapacity) {
  // The capacity counts the terminator, so the 6-byte escape needs 7. With 6 it becomes an
  // underscore. An 8-byte entity likewise needs 9.
  EXPECT_EQ(Enc(Units({233}), kEncodingUnicodeEscapes, 7), "\\u00E9");
  EXPECT_EQ(Enc(Units({233}), kEncodingUnicodeEscapes, 6), "_");
  EXPECT_EQ(Enc(Units({233}), kEncodingHexEntities, 8), "_");
  // UTF-8 leaves a unit out when it does not fit; a later, shorter one may still fit.
  EXPECT_EQ(Enc(Units({'a', 0x4E2D, 'b'}), kEncodingUtf8, 4), "ab");
  EXPECT_EQ(Enc(Units({'a', 'b', 'c'}), kEncodingUtf8, 3), "ab");
  char one = 'X';
  // Capacity 1 leaves room for the terminator alone, so the count is 0.
  EXPECT_EQ(Units({'a'}).EncodeTo(&one, 1, 0), 0);
  EXPECT_EQ(one, 0);
  EXPECT_EQ(Units({'a'}).EncodeTo(&one, 0, 0), 0);
  char* copy = Units({'h', 233}).NewEncodedText(kEncodingUtf8);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "h\xC3\xA9");
  FreeMemory(copy);
  // FreeMemory releases the copy and also nulls the caller's pointer.
  EXPECT_EQ(copy, nullptr);
}

TEST(Utf16String, CapacityGrowth) {
  Utf16String s(16, 'x');
  EXPECT_EQ(s.Capacity(), 16);
  s.Append(Utf16String("y", 0));
  // Appending one unit to a full 16-unit string doubles the capacity to 32.
  EXPECT_EQ(s.Capacity(), 32);
  EXPECT_EQ(s.Length(), 17);
  // Even a 3-unit string starts with capacity 16.
  EXPECT_EQ(Utf16String(3, 'a').Capacity(), 16);
  Utf16String t("abc", 0);
  t.Assign(t);  // self-assignment keeps it
  EXPECT_EQ(ToU16(t), u"abc");
}

TEST(Utf16String, SetFromItsOwnUnits) {
  Utf16String s("abcdef", 0);
  // The source lies inside the string's own buffer, and the copy still comes out right. A count of
  // -1 takes the whole text.
  s.SetFromCodeUnits(s.Units() + 2, 3);
  EXPECT_EQ(ToU16(s), u"cde");
  Utf16String t("xyz", 0);
  t.SetFromCodeUnits(t.Units(), -1);
  EXPECT_EQ(ToU16(t), u"xyz");
}

TEST(Utf16String, InsertSubstringRemove) {
  Utf16String s("abc", 0);
  // The source is taken from index 1 to its end, which gives "YZ".
  s.Insert(1, Utf16String("XYZ", 0), 1, -1);
  EXPECT_EQ(ToU16(s), u"aYZbc");
  // Position 9 is past the length of 5, so nothing is inserted.
  s.Insert(9, Utf16String("Q", 0));
  EXPECT_EQ(ToU16(s), u"aYZbc");
  s.Insert(0, s);  // inserting itself
  EXPECT_EQ(ToU16(s), u"aYZbcaYZbc");
  // A range running past the end is clipped. A negative start, or a start equal to the length,
  // gives an empty string.
  EXPECT_EQ(ToU16(s.Substring(8, 99)), u"bc");
  EXPECT_EQ(s.Substring(-1, 2).Length(), 0);
  EXPECT_EQ(s.Substring(10, 1).Length(), 0);
  EXPECT_EQ(ToU16(s.Prefix(2)), u"aY");
  Utf16String r("abc", 0);
  // The count is clipped to the units that remain, so 99 removes all but the first.
  r.RemoveRange(1, 99);
  EXPECT_EQ(ToU16(r), u"a");
  Utf16String m("abcde", 0);
  m.RemoveRange(1, 2);
  EXPECT_EQ(ToU16(m), u"ade");
  EXPECT_EQ(ToU16(ConcatenateStrings(Utf16String("ab", 0), Utf16String("cd", 0))), u"abcd");
}

TEST(Utf16String, SearchAndCharAt) {
  Utf16String s("abcabc", 0);
  Int32 at = 7;
  EXPECT_TRUE(s.IndexOf(Utf16String("ca", 0), &at, 0));
  EXPECT_EQ(at, 2);
  // A failed search sets the index to -1.
  EXPECT_FALSE(s.IndexOf(Utf16String("ca", 0), &at, 3));
  EXPECT_EQ(at, -1);
  // An empty needle is never found.
  EXPECT_FALSE(s.IndexOf(Utf16String(), &at, 0));
  EXPECT_FALSE(s.IndexOf(Utf16String("c", 0), &at, 6));
  // A start of -1 searches backward from the last unit. A start of 2 finds index 0, and a start of
  // 6, which equals the length, fails.
  EXPECT_TRUE(s.LastIndexOfUnit('a', &at, -1));
  EXPECT_EQ(at, 3);
  EXPECT_TRUE(s.LastIndexOfUnit('a', &at, 2));
  EXPECT_EQ(at, 0);
  EXPECT_FALSE(s.LastIndexOfUnit('a', &at, 6));
  // Here the start comes before the output pointer, unlike IndexOf.
  EXPECT_TRUE(s.LastIndexOf(Utf16String("bc", 0), -1, &at));
  EXPECT_EQ(at, 4);
  EXPECT_EQ(s.CharAt(1).Value(), 'b');
  // Out of range, CharAt gives index -1 and value 0.
  EXPECT_EQ(s.CharAt(6).index, -1);
  EXPECT_EQ(s.CharAt(6).Value(), 0);
  EXPECT_EQ(s.CharAt(-1).Value(), 0);
}

TEST(Utf16String, Compare) {
  // The result is the difference of the first differing units, with a missing unit counted as 0: 0
  // - 'c' = -99 and 'B' - 'a' = 66 - 97 = -31.
  EXPECT_EQ(Utf16String("ab", 0).CompareTo(Utf16String("abc", 0)), -99);
  EXPECT_EQ(Utf16String("abc", 0).CompareTo(Utf16String("ab", 0)), 99);
  EXPECT_EQ(Utf16String("B", 0).CompareTo(Utf16String("a", 0)), -31);
  EXPECT_EQ(Utf16String().CompareTo(Utf16String("a", 0)), -97);
  EXPECT_EQ(Utf16String("a", 0).CompareTo(Utf16String()), 97);
  EXPECT_EQ(Utf16String().CompareTo(Utf16String()), 0);
  // Units compare as unsigned, so 0xFFFF - 1 = 0xFFFE.
  EXPECT_EQ(Units({0xFFFF}).CompareTo(Units({1})), 0xFFFE);
  EXPECT_EQ(Units({228}).CompareIgnoringCase(Units({196})), 0);
  EXPECT_TRUE(Utf16String("Abc", 0).EqualsIgnoringCase(Utf16String("aBC", 0)));
  // Equal units are enough; the encoding a string came from does not matter.
  EXPECT_TRUE(StringsEqual(Utf16String("x", 0), Utf16String("x", 4)));
  EXPECT_TRUE(Utf16String("x", 0).Differs(Utf16String("xy", 0)));
  // ASCII letters and the three umlauts change case, while 233 and 201 are left as they are.
  EXPECT_EQ(ToU16(Units({'a', 'z', 228, 246, 252, 233}).Uppercased()), u"AZ\u00c4\u00d6\u00dc\u00e9");
  EXPECT_EQ(ToU16(Units({'A', 196, 214, 220, 201}).Lowercased()), u"a\u00e4\u00f6\u00fc\u00c9");
}

TEST(Utf16String, ParseInt32) {
  auto parse = [](const char* text, bool* error) {
    *error = false;
    return Utf16String(text, 0).ParseInt32(error);
  };
  bool error = false;
  // Parsing stops at the first non-digit without an error. Text with no digits, like "x", gives 0
  // with an error.
  EXPECT_EQ(parse("-12x", &error), -12);
  EXPECT_FALSE(error);
  EXPECT_EQ(parse("x", &error), 0);
  EXPECT_TRUE(error);
  // On overflow the result keeps the digits read before the overflowing one, and the error is set.
  EXPECT_EQ(parse("2147483648", &error), 214748364);
  EXPECT_TRUE(error);
  EXPECT_EQ(parse("- 5", &error), 5);
  EXPECT_FALSE(error);
  EXPECT_EQ(parse("", &error), 0);
  EXPECT_TRUE(error);
  EXPECT_EQ(parse("2147483647", &error), 2147483647);
  EXPECT_FALSE(error);
  error = true;  // never cleared
  EXPECT_EQ(Utf16String("7", 0).ParseInt32(&error), 7);
  EXPECT_TRUE(error);
}

TEST(Utf16String, Int32ToText) {
  // INT_MIN is written as -2147483647 - 1 because 2147483648 is no int literal. Its text is 11
  // units long.
  EXPECT_EQ(ToU16(Int32ToText(-2147483647 - 1)), u"-2147483648");
  EXPECT_EQ(Int32ToText(-2147483647 - 1).Length(), 11);
  EXPECT_EQ(ToU16(Int32ToText(0)), u"0");
  EXPECT_EQ(ToU16(Int32ToText(42)), u"42");
}

TEST(Utf16String, CopyOut) {
  Utf16String s("abc", 0);
  UInt16 buf[4] = {9, 9, 9, 9};
  // The count includes the terminator, so a count of 2 copies one unit plus a 0.
  s.CopyToUnits(buf, 2);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(buf[1], 0);
  s.CopyToUnits(buf, 4);
  EXPECT_EQ(buf[2], 'c');
  EXPECT_EQ(buf[3], 0);
  UInt16 out[2] = {9, 9};
  // CopyUnitsOut copies exactly two units and adds no terminator.
  s.CopyUnitsOut(out, 2);
  EXPECT_EQ(out[1], 'b');
}

TEST(Utf16String, AllocationFailure) {
  testutil::AllocationGuard guard;
  // FailAllocationAfter(0) makes the next allocation fail.
  test_hooks::FailAllocationAfter(0);
  Utf16String s("abc", 0);  // a decoding constructor leaves the string empty
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Capacity(), 0);
  Utf16String t("abc", 0);
  test_hooks::FailAllocationAfter(0);
  // The temporary Utf16String(20, 'x') allocates first, so its failure comes before t is touched.
  t.Append(Utf16String(20, 'x'));  // the source itself fails first: nothing changes
  EXPECT_EQ(ToU16(t), u"abc");
  // big is built before the hook is armed, so the failing allocation is t's growth.
  Utf16String big(20, 'x');
  test_hooks::FailAllocationAfter(0);
  t.Append(big);  // growth fails: the string stays unchanged
  EXPECT_EQ(ToU16(t), u"abc");
  test_hooks::FailAllocationAfter(0);
  EXPECT_EQ(t.NewEncodedText(0), nullptr);
}
