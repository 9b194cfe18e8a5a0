/*
 * Tests the SDK String and Filename types. String stores code points decoded from UTF-8, with one
 * replacement character for each bad byte. It converts to and from escaped 7-bit text and 8-bit
 * text, maps case, compares, searches and cuts substrings. It also parses and formats numbers and
 * copies into bounded buffers. Filename splits paths into folder, name and suffix and joins them.
 */
#include <gtest/gtest.h>

#include "c4d.h"
#include "kirvo_host.h"

// GetLength and indexing count code points, not bytes, so a four-byte sequence is a single element
// at index 8.
TEST(String, Utf8RoundTrip)
{
  String s("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xF0\x9F\x98\x80");
  EXPECT_EQ(s.GetLength(), 9);
  EXPECT_EQ(s[2], U'\u00FC');
  EXPECT_EQ(s[6], U'\u2013');
  EXPECT_EQ(s[8], U'\U0001F600');
  EXPECT_EQ(s.GetUtf8(), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xF0\x9F\x98\x80");
}

TEST(String, InvalidUtf8BecomesReplacementPerByte)
{
  // Each bad byte becomes one U+FFFD: a lead byte with no continuation, then the "(" and "b", and
  // the last byte give five elements in all.
  String s(std::string("a\xC3(b\xFF"));
  ASSERT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s[1], U'\uFFFD');
  EXPECT_EQ(s[2], U'(');
  EXPECT_EQ(s[4], U'\uFFFD');
  // overlong form of '/'
  EXPECT_EQ(String(std::string("\xC0\xAF")).GetLength(), 2);
}

TEST(String, Bit7Hex)
{
  String s;
  s.SetCString("K\\u00e4se \\u2013 \\ud83d\\ude00 \\x \\u12", -1, STRINGENCODING::BIT7HEX);
  EXPECT_EQ(s[1], U'\u00E4');
  EXPECT_EQ(s[5], U'\u2013');
  EXPECT_EQ(s[7], U'\U0001F600');
  EXPECT_EQ(s.SubStr(8, 8).GetUtf8(), " \\x \\u12");
  // Escapes use lowercase hex, the backslash itself is escaped, and XBIT writes code points above
  // U+FFFF as surrogate pairs.
  EXPECT_EQ(String("K\xC3\xA4se\\").GetCStringCopy(STRINGENCODING::BIT7HEX), "K\\u00e4se\\u005c");
  EXPECT_EQ(String("\xF0\x9F\x98\x80").GetCStringCopy(STRINGENCODING::XBIT), "\\ud83d\\ude00");
}

TEST(String, Windows1252)
{
  const char bytes[] = "\x80\x96\xE4\x81";
  // BIT8 is read as Windows-1252. A byte with no mapping, here the last one, passes through as the
  // same code point, so the round trip gives back the original bytes.
  String s(bytes, 4, STRINGENCODING::BIT8);
  EXPECT_EQ(s[0], U'\u20AC');
  EXPECT_EQ(s[1], U'\u2013');
  EXPECT_EQ(s[2], U'\u00E4');
  EXPECT_EQ(s[3], U'\u0081');
  EXPECT_EQ(s.GetCStringCopy(STRINGENCODING::BIT8), std::string(bytes, 4));
  // A character with no byte in the target encoding is written as "?".
  EXPECT_EQ(String("\xE2\x98\x83").GetCStringCopy(STRINGENCODING::BIT8), "?");
  EXPECT_EQ(String("\xC3\xA4").GetCStringCopy(STRINGENCODING::BIT7), "?");
}

TEST(String, UpperCase)
{
  EXPECT_EQ(String("abc xyz \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F \xC3\xBF \xC4\x8D").ToUpper().GetUtf8(),
            "ABC XYZ \xC3\x84\xC3\x96\xC3\x9C \xC3\x9F \xC5\xB8 \xC4\x8C");
  EXPECT_EQ(String("\xC3\x84" "Bc").ToLower().GetUtf8(), "\xC3\xA4" "bc");
  EXPECT_EQ(String("\xCF\x82\xD0\xB6").ToUpper().GetUtf8(), "\xCE\xA3\xD0\x96");
}

// Compare is case-sensitive while LexCompare ignores case, and a prefix sorts before the longer
// string. FindFirst with start 2 skips the first "_" and finds the one at 3. SubStr clips the
// count at the end and gives an empty string when the start is past the end.
TEST(String, CompareFindSub)
{
  String a("Kirvo"), b("kirvo");
  EXPECT_NE(a.Compare(b), 0);
  EXPECT_EQ(a.LexCompare(b), 0);
  EXPECT_LT(String("abc").Compare(String("abd")), 0);
  EXPECT_LT(String("ab").Compare(String("abc")), 0);
  Int32 pos = -1;
  EXPECT_TRUE(String("1_5_7").FindFirst(String("_"), &pos));
  EXPECT_EQ(pos, 1);
  EXPECT_TRUE(String("1_5_7").FindFirst(U'_', &pos, 2));
  EXPECT_EQ(pos, 3);
  EXPECT_TRUE(String("1_5_7").FindLast(U'_', &pos));
  EXPECT_EQ(pos, 3);
  EXPECT_FALSE(String("abc").FindFirst(String("x"), &pos));
  EXPECT_EQ(String("abcdef").SubStr(2, 3).GetUtf8(), "cde");
  EXPECT_EQ(String("abcdef").SubStr(4, 99).GetUtf8(), "ef");
  EXPECT_EQ(String("abcdef").SubStr(9, 1).GetUtf8(), "");
  EXPECT_EQ(String("abcdef").Left(2).GetUtf8(), "ab");
  EXPECT_EQ(String("abcdef").Right(2).GetUtf8(), "ef");
  String d("abcdef");
  d.Delete(1, 2);
  EXPECT_EQ(d.GetUtf8(), "adef");
  d.Insert(1, String("XY"));
  EXPECT_EQ(d.GetUtf8(), "aXYdef");
}

// ToInt32 accepts surrounding spaces. Trailing text, an empty string or a value beyond Int32
// returns 0 and sets err. ToFloat accepts an exponent but refuses a decimal comma.
TEST(String, Numbers)
{
  EXPECT_EQ(String::IntToString(Int32(-42)).GetUtf8(), "-42");
  EXPECT_EQ(String::IntToString(Int64(1) << 40).GetUtf8(), "1099511627776");
  Bool err = true;
  EXPECT_EQ(String(" 17 ").ToInt32(&err), 17);
  EXPECT_FALSE(err);
  EXPECT_EQ(String("17x").ToInt32(&err), 0);
  EXPECT_TRUE(err);
  EXPECT_EQ(String("").ToInt32(&err), 0);
  EXPECT_TRUE(err);
  EXPECT_EQ(String("3000000000").ToInt32(&err), 0);
  EXPECT_TRUE(err);
  EXPECT_DOUBLE_EQ(String("2.5e1").ToFloat(&err), 25.0);
  EXPECT_FALSE(err);
  EXPECT_EQ(String("2,5").ToFloat(&err), 0.0);
  EXPECT_TRUE(err);
}

TEST(String, FloatToText)
{
  // A negative third argument prints that many decimals. -0.0001 rounds to zero and is printed
  // without a minus sign.
  EXPECT_EQ(String::FloatToString(0.0123, -1, -3).GetUtf8(), "0.012");
  EXPECT_EQ(String::FloatToString(2.0, -1, -3).GetUtf8(), "2.000");
  EXPECT_EQ(String::FloatToString(-1.23456, -1, -3).GetUtf8(), "-1.235");
  EXPECT_EQ(String::FloatToString(-0.0001, -1, -3).GetUtf8(), "0.000");
  // With the default arguments the shortest form is printed, so 3.0 prints as "3".
  EXPECT_EQ(String::FloatToString(1.5).GetUtf8(), "1.5");
  EXPECT_EQ(String::FloatToString(3.0).GetUtf8(), "3");
  EXPECT_EQ(String::FloatToString(3.14159, -1, 2).GetUtf8(), "3.14");
  // A second argument of 3 pads the integer part to three digits. -7.5 with no decimals becomes
  // -8, printed as "-008".
  EXPECT_EQ(String::FloatToString(7.5, 3, 1).GetUtf8(), "007.5");
  EXPECT_EQ(String::FloatToString(-7.5, 3, 0).GetUtf8(), "-008");
  // Digit counts beyond 60 print 60 decimals, the lowest Int32 included.
  EXPECT_EQ(String::FloatToString(0.5, -1, -2147483647 - 1).GetUtf8(), "0." + std::string(1, '5') + std::string(59, '0'));
}

// The size includes the terminator, and a multi-byte sequence is never split. So "a" plus a
// two-byte character fits in 3 bytes, while "ab" plus that character would need 5 and stops at
// "ab".
TEST(String, BoundedCopy)
{
  char buf[4];
  EXPECT_EQ(String("a\xC3\xA4xyz").GetCString(buf, 4, STRINGENCODING::UTF8), 3);
  EXPECT_STREQ(buf, "a\xC3\xA4");
  EXPECT_EQ(String("ab\xC3\xA4").GetCString(buf, 4, STRINGENCODING::UTF8), 2);
  EXPECT_STREQ(buf, "ab");
}

// CheckSuffix ignores case but needs a dot after a non-empty name, so "kirvo" and ".kirvo" have no
// suffix. ClearSuffix also removes the dot.
TEST(Filename, Parts)
{
  Filename f("/home/user/House.KIRVO");
  EXPECT_EQ(f.GetFileString().GetUtf8(), "House.KIRVO");
  EXPECT_EQ(f.GetDirectory().GetUtf8(), "/home/user");
  EXPECT_EQ(f.GetSuffix().GetUtf8(), "KIRVO");
  EXPECT_TRUE(f.CheckSuffix(String("kirvo")));  // case-insensitive
  EXPECT_TRUE(Filename("a.kirvo").CheckSuffix(String("KIRVO")));
  EXPECT_FALSE(Filename("kirvo").CheckSuffix(String("KIRVO")));
  EXPECT_FALSE(Filename("/x/.kirvo").CheckSuffix(String("KIRVO")));
  Filename g = f;
  g.ClearSuffix();
  EXPECT_EQ(g.GetUtf8(), "/home/user/House");
  g.SetSuffix(String("c4d"));
  EXPECT_EQ(g.GetUtf8(), "/home/user/House.c4d");
  g.SetSuffix(String("tif"));
  EXPECT_EQ(g.GetUtf8(), "/home/user/House.tif");
  // A file at the root keeps "/" as its folder, and a bare name has an empty folder.
  EXPECT_EQ(Filename("/file").GetDirectory().GetUtf8(), "/");
  EXPECT_EQ(Filename("file").GetDirectory().GetUtf8(), "");
  // Joining puts exactly one separator between the parts, also when the right part is absolute. An
  // empty part leaves the other part unchanged.
  EXPECT_EQ((Filename("/a/b/") + Filename("c")).GetUtf8(), "/a/b/c");
  EXPECT_EQ((Filename("/a") + Filename("/c")).GetUtf8(), "/a/c");
  EXPECT_EQ((Filename("") + Filename("c")).GetUtf8(), "c");
  EXPECT_EQ((Filename("a") + Filename("")).GetUtf8(), "a");
  EXPECT_TRUE(Filename().IsEmpty());
  EXPECT_FALSE(Filename("x").IsEmpty());
}
