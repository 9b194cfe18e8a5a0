// The in-house library: console print, string helpers and the pointer array.
#include "plugin_fixture.h"

#include <thread>

#include "mirc4d_Console.h"
#include "mirc4d_String.h"
#include "mirc4d_Vector.h"

namespace {

std::vector<std::string> Pieces(const PtrArray<String>& array)
{
	std::vector<std::string> out;
	for (int i = 0; i < array.count; ++i)
		out.push_back(array[i].GetUtf8());
	return out;
}

std::vector<Int32> Numbers(const PtrArray<Int32>& array)
{
	std::vector<Int32> out;
	for (int i = 0; i < array.count; ++i)
		out.push_back(array[i]);
	return out;
}

using LibraryTest = PluginTest;

} // namespace

TEST_F(LibraryTest, ConsolePrintfWritesOneLine)
{
	ConsolePrintf("Error: Group Name is empty: %s\n", "Walls");
	// A newline inside a text from a file joins the two halves.
	ConsolePrintf("Name: %s", "first\nsecond\n");
	// File text is only an argument: its conversions are printed as they are.
	ConsolePrintf("Layer: %s", "100%s %d%n");
	ConsolePrintf("%d of %d", 1, 3);
	ConsolePrintString(String("a\nb"));
	const std::vector<std::string> expected = {"Error: Group Name is empty: Walls", "Name: firstsecond",
											   "Layer: 100%s %d%n", "1 of 3", "ab"};
	EXPECT_EQ(Console(), expected);
}

TEST_F(LibraryTest, ConsoleLinesAreCutAt2047Bytes)
{
	const std::string longText(3000, 'x');
	ConsolePrintf("%s", longText.c_str());
	ConsolePrintString(String(longText));
	// Newlines are removed after the cut.
	ConsolePrintf("%s", (std::string(2046, 'y') + "\nzz").c_str());
	// A cut never leaves half a UTF-8 character.
	ConsolePrintf("%s", (std::string(2046, 'u') + "\xC3\xA9").c_str());
	const std::vector<std::string> lines = Console();
	ASSERT_EQ(lines.size(), 4u);
	EXPECT_EQ(lines[0], std::string(2047, 'x'));
	EXPECT_EQ(lines[1], std::string(2047, 'x'));
	EXPECT_EQ(lines[2], std::string(2046, 'y'));
	EXPECT_EQ(lines[3], std::string(2046, 'u'));
}

// The scene loader may print on a thread of the host's (File > Open) while the main thread keeps
// what a light's parameters say: the capture keeps the lines of its own thread only, the console
// gets them all.
TEST_F(LibraryTest, ACaptureKeepsOnlyTheLinesOfItsOwnThread)
{
	std::vector<std::string> kept;
	{
		ConsoleCapture said;
		std::thread loader([] {
			for (int i = 0; i < 200; ++i)
				ConsolePrintf("loader %d", i);
		});
		for (int i = 0; i < 200; ++i)
			ConsolePrintf("main %d", i);
		loader.join();
		kept = said.lines;
	}
	ASSERT_EQ(kept.size(), 200u);
	for (size_t i = 0; i < kept.size(); ++i)
		EXPECT_EQ(kept[i], "main " + std::to_string(i));
	EXPECT_EQ(Console().size(), 400u);
}

TEST_F(LibraryTest, RemoveNewlinesInPlace)
{
	char text[] = "\na\n\nb\n";
	EXPECT_EQ(RemoveNewlines(text), 2u);
	EXPECT_STREQ(text, "ab");
	EXPECT_EQ(RemoveNewlines(nullptr), 0u);
}

TEST_F(LibraryTest, SplitString)
{
	struct Case
	{
		const char* text;
		const char* delimiter;
		std::vector<std::string> pieces;
	};
	const Case cases[] = {
		{"1_5", "_", {"1", "5"}},
		{"", "_", {""}},
		{"abc", "_", {"abc"}},
		{"_a__b_", "_", {"", "a", "", "b", ""}},
		{"C4D_MAT_COLOR_2", "_", {"C4D", "MAT", "COLOR", "2"}},
		{"a,b", ",;", {"a", "b"}},
		{"\xC3\xA4" "x\xC3\xA4", "\xC3\xA4", {"", "x", ""}},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(Pieces(SplitString(String(c.text), String(c.delimiter))), c.pieces) << c.text;
		std::vector<String> array;
		SplitStringToArray(String(c.text), String(c.delimiter), array);
		EXPECT_EQ(array.size(), c.pieces.size()) << c.text;
	}
}

TEST_F(LibraryTest, SplitStringToInts)
{
	EXPECT_EQ(Numbers(SplitStringToInts(String("1_5"), String("_"))), (std::vector<Int32>{1, 5}));
	EXPECT_EQ(Numbers(SplitStringToInts(String(" 12x,-3,,abc,+7"), String(","))), (std::vector<Int32>{12, -3, 0, 0, 7}));
	EXPECT_EQ(Numbers(SplitStringToInts(String("99999999999,-99999999999"), String(","))),
			  (std::vector<Int32>{2147483647, -2147483647 - 1}));
}

TEST_F(LibraryTest, StringHelpers)
{
	EXPECT_EQ(RemoveWhitespace(String("Linear Knot")).GetUtf8(), "LinearKnot");
	EXPECT_EQ(RemoveWhitespace(String(" \t\n\v\f\rA B\xC2\xA0")).GetUtf8(), "AB\xC2\xA0");
	EXPECT_TRUE(StringContains(String("Metal Frame"), String("al F")));
	EXPECT_FALSE(StringContains(String("Metal"), String("metal")));
	EXPECT_TRUE(IsSameString(nullptr, String()));
	EXPECT_FALSE(IsSameString(nullptr, String("a")));
	EXPECT_TRUE(IsSameString(String("a"), String("a")));
	EXPECT_TRUE(IsStringEmpty(nullptr));
	EXPECT_TRUE(IsStringEmpty(String()));
	EXPECT_TRUE(IsFilenameEmpty(Filename()));
	EXPECT_EQ(StringFromInt(-42).GetUtf8(), "-42");
	EXPECT_EQ(StringFromUtf8("Caf\xC3\xA9").GetLength(), 4);
	EXPECT_TRUE(StringFromUtf8(nullptr).IsEmpty());
	EXPECT_EQ(StringFromBit7Hex("Gr\\u00fcn").GetUtf8(), "Gr\xC3\xBCn");

	String texts[2] = {String("a"), String("b")};
	ReleaseStrings(texts, 2);
	EXPECT_TRUE(texts[0].IsEmpty());
	EXPECT_TRUE(texts[1].IsEmpty());
}

TEST_F(LibraryTest, PtrArrayGrowsAndKeepsItemsWhenMemoryIsShort)
{
	PtrArray<String> array;
	const int capacities[] = {2, 2, 4, 4, 8};
	for (int i = 0; i < 5; ++i)
	{
		ASSERT_TRUE(array.Append(StringFromInt(i)));
		EXPECT_EQ(array.capacity, capacities[i]);
	}
	// The item array cannot grow: the append leaves everything as it was.
	for (int i = 5; i < 8; ++i)
		ASSERT_TRUE(array.Append(StringFromInt(i)));
	kirvo::host::FailAllocations(0);
	EXPECT_FALSE(array.Append(String("x")));
	EXPECT_EQ(array.count, 8);
	EXPECT_EQ(array.capacity, 8);
	EXPECT_EQ(array[7].GetUtf8(), "7");
	// The copy itself cannot be made.
	kirvo::host::FailAllocations(1);
	EXPECT_FALSE(array.Append(String("y")));
	EXPECT_EQ(array.count, 8);
	EXPECT_TRUE(array.Append(String("z")));
	EXPECT_EQ(array.count, 9);
	EXPECT_EQ(array[8].GetUtf8(), "z");
}
