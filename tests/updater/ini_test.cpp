// The reader of "key=value" version files.
#include <string>

#include "KIRVO_import_c4d_Ini.h"
#include "UpdaterSupport.h"

namespace {

class IniTest : public UpdaterTest
{
protected:
	// Every call overwrites the same version.ini. EXPECT is used instead of ASSERT because a fatal
	// assertion cannot be used in a function that returns a value.
	std::string Write(const std::string& bytes)
	{
		const std::string path = home + "/version.ini";
		EXPECT_TRUE(WriteFile(path, bytes));
		return path;
	}
};

// When found is false, value is not compared.
struct Lookup
{
	const char* what;
	std::string file;
	const char* key;
	bool found;
	std::string value;
};

TEST_F(IniTest, LookupsFollowTheLineRules)
{
	// These 4090-byte runs place a line's start, and a whole line, beyond and across the reader's
	// chunk border, as the case texts name.
	const std::string pad(4090, 'p');
	// The two zero-byte cases build their strings with an explicit length of 19, so the embedded
	// zero byte is kept. Without the length, the string would stop at it.
	const Lookup cases[] = {
		{"blanks around key, sign and value", "  name  =  Kirvo importer  \n", "name", true, "Kirvo importer"},
		{"a tab is part of the key", "\tversion=2.61\n", "version", false, ""},
		{"the key with its tab", "\tversion=2.61\n", "\tversion", true, "2.61"},
		{"case counts", "Version=2.61\n", "version", false, ""},
		{"the first of two lines", "date=first\ndate=second\n", "date", true, "first"},
		{"a value keeps later signs", "download=https://k.example/get?a=b&c=d\n", "download", true, "https://k.example/get?a=b&c=d"},
		{"only a sign: an empty key", "=\n", "", true, ""},
		{"an empty value is found", "name=\n", "name", true, ""},
		{"blanks only: an empty value", "name=    \n", "name", true, ""},
		{"CR LF line ends", "a=1\r\nb=2\r\n", "b", true, "2"},
		{"no line end at the end", "a=1\nb=2", "b", true, "2"},
		{"byte 23 ends a line", std::string("a=1\x17") + "b=2", "b", true, "2"},
		{"empty lines vanish", "\n\n\r\n\nb=2\n\n", "b", true, "2"},
		{"the fourth line", "x=1\ny=2\nz=3\nname=Kirvo\n", "name", true, "Kirvo"},
		{"a line that starts behind the first chunk", "pad=" + pad + "\n" + pad + "\nversion=2.61\n", "version", true, "2.61"},
		{"a line across the chunk border", std::string(4090, '\n') + "version=2.61\n", "version", true, "2.61"},
		{"a zero byte ends the line's text", std::string("name=Kir\0vo\nnext=1\n", 19), "name", true, "Kir"},
		{"the line after a zero byte", std::string("name=Kir\0vo\nnext=1\n", 19), "next", true, "1"},
		{"no comments", "#name=Kirvo\n", "#name", true, "Kirvo"},
		{"no sections", "[updates]\nname=Kirvo\n", "name", true, "Kirvo"},
		{"quotes stay", "name=\"Kirvo\"\n", "name", true, "\"Kirvo\""},
		{"a line without a sign carries no key", "version\nversion 2.61\n", "version", false, ""},
		{"an empty file", "", "version", false, ""},
	};
	for (const Lookup& c : cases)
	{
		SCOPED_TRACE(c.what);
		Ini ini{Filename(Write(c.file).c_str())};
		ASSERT_EQ(ini.error, 0);
		// The buffer holds TEXT_SIZE bytes. It is preset so that a lookup which finds nothing
		// leaves recognizable text, though only found lookups are checked.
		char value[Ini::TEXT_SIZE] = "unchanged";
		ASSERT_EQ(ini.GetValue(c.key, value), c.found);
		if (c.found)
		{
			EXPECT_EQ(std::string(value), c.value);
		}
	}
}

TEST_F(IniTest, LongLinesAreCutAfter255Bytes)
{
	// 300 bytes: the first 255 are one line, the remaining 45 the next.
	const std::string head = "long=" + std::string(250, 'x');
	const std::string tail = "tail=" + std::string(40, 'y');
	// There is no line end between head and tail. Only the cut after 255 bytes separates the two
	// lines.
	Ini ini{Filename(Write(head + tail + "\n").c_str())};
	char value[Ini::TEXT_SIZE];
	ASSERT_TRUE(ini.GetValue("long", value));
	EXPECT_EQ(std::string(value), std::string(250, 'x'));
	ASSERT_TRUE(ini.GetValue("tail", value));
	EXPECT_EQ(std::string(value), std::string(40, 'y'));
	// A line of nothing but one key and 10000 value bytes never overruns the buffers.
	Ini huge{Filename(Write("k=" + std::string(10000, 'v')).c_str())};
	ASSERT_TRUE(huge.GetValue("k", value));
	// 253 is the 255-byte cut line minus the 2 bytes of "k=".
	EXPECT_EQ(std::string(value).size(), 253u);
}

TEST_F(IniTest, LookupsAreIndependentAndTextIsUtf8)
{
	// The multi-byte UTF-8 characters must pass through GetString byte for byte.
	Ini ini{Filename(Write("name=Kirvö – Importer\nversion=2.61\n").c_str())};
	const String fallback("UNKNOWN");
	EXPECT_EQ(ini.GetString("version", fallback).GetUtf8(), "2.61");
	EXPECT_EQ(ini.GetString("name", fallback).GetUtf8(), "Kirvö – Importer");
	EXPECT_EQ(ini.GetString("date", fallback).GetUtf8(), "UNKNOWN");
	// Asking for "version" again after a miss shows that one lookup does not change the next.
	EXPECT_EQ(ini.GetString("version", fallback).GetUtf8(), "2.61");
}

TEST_F(IniTest, AFileThatDoesNotOpenFindsNothing)
{
	Ini ini{Filename((home + "/absent.ini").c_str())};
	EXPECT_NE(ini.error, 0);
	// A file that does not open leaves the reader with nothing read, length 0.
	EXPECT_EQ(ini.length, 0);
	EXPECT_EQ(ini.GetString("version", String("UNKNOWN")).GetUtf8(), "UNKNOWN");
	// A host that cannot allocate the file object: a failed reader, not a crash.
	const std::string path = Write("version=2.61\n");
	// Makes the host's allocation fail, so the reader cannot make its file object.
	kirvo::host::FailAllocations(0);
	Ini starved{Filename(path.c_str())};
	EXPECT_NE(starved.error, 0);
	char value[Ini::TEXT_SIZE];
	// A reader that failed to open answers false instead of reading.
	EXPECT_FALSE(starved.GetValue("version", value));
}

} // namespace
