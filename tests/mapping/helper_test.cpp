// Value conversion: every value-type code, the record shapes each accepts, file names, enums.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "mapping_support.h"

using namespace mappingtest;

namespace {

class HelperTest : public ::testing::Test
{
protected:
	// Clearing the console before and after each test means TakeConsole returns only the lines
	// written by that test's own calls.
	void SetUp() override { kirvo::host::ClearConsole(); }
	void TearDown() override { kirvo::host::ClearConsole(); }

	// The map's 10.0 matches the helper's; length codes multiply by 10, so the type 4 case turns
	// 2.5 into 25.
	XmlMap map{10.0};
	// The folder "/textures" is the prefix that every accepted file name in the type 13 cases is
	// joined to.
	XmlHelper helper{&map, 10.0, Filename("/textures")};
};

// Renders a Value as a kind prefix plus content, so one string comparison checks both; "%.17g"
// prints enough digits to tell doubles apart, so 0.1 shows as 0.10000000000000001.
std::string Describe(const Value& v)
{
	char text[160];
	switch (ValueKind(v))
	{
		case VALUE_INT: return "I:" + std::to_string(IntOfValue(v));
		case VALUE_REAL: std::snprintf(text, sizeof text, "F:%.17g", RealOfValue(v)); return text;
		case VALUE_VECTOR:
		{
			Float64 c[3];
			VectorOfValue(v, c);
			std::snprintf(text, sizeof text, "V:%.17g,%.17g,%.17g", c[0], c[1], c[2]);
			return text;
		}
		case VALUE_TEXT: return "S:" + Utf8(TextOfValue(v));
		case VALUE_FILE: return "N:" + Utf8(FileNameToText(FileOfValue(v)));
		// VALUE_NONE, and any kind not listed, renders as "none", which is what an untouched Value
		// gives.
		default: return "none";
	}
}

} // namespace

TEST_F(HelperTest, ConvertsEveryTypeCode)
{
	const double inf = std::numeric_limits<double>::infinity();
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case
	{
		Int32 type;
		Record record;
		Int32 result;
		std::string value;
		std::vector<std::string> console;
	};
	const std::string notFound = "Warning: Not found GetXmlValue: 'C4D_GEN_X'";
	const std::string notFinite = "Warning: Value is not a finite number: 'C4D_GEN_X'";
	// Traced: type 1 truncates toward zero (-1.7 to -1); type 2 clamps 1e20 to 2147483647; type 7
	// turns 90 degrees into pi/2; type 4 multiplies 1e308 by 10, overflows to infinity and is
	// refused as not finite; type 13 keeps only the last path part, even of a Windows path or
	// "../../wood.jpg", and refuses ".."; codes 0, 14 and 1000 convert nothing.
	const Case cases[] = {
		{1, Record("C4D_GEN_X").Number(0.9), 1, "I:0", {}},
		{1, Record("C4D_GEN_X").Number(-1.7), 1, "I:-1", {}},
		{2, Record("C4D_GEN_X").Number(40.0), 1, "I:40", {}},
		{2, Record("C4D_GEN_X").Number(1e20), 1, "I:2147483647", {}},
		{3, Record("C4D_GEN_X").Number(0.25), 1, "F:0.25", {}},
		{5, Record("C4D_GEN_X").Number(-3.0), 1, "F:-3", {}},
		{6, Record("C4D_GEN_X").Number(7.5), 1, "F:7.5", {}},
		{4, Record("C4D_GEN_X").Number(2.5), 1, "F:25", {}},
		{7, Record("C4D_GEN_X").Number(90.0), 1, "F:1.5707963267948966", {}},
		{3, Record("C4D_GEN_X").Textual("1.5"), 0, "none", {notFound}},
		{3, Record("C4D_GEN_X").Number(nan), 0, "none", {notFinite}},
		{4, Record("C4D_GEN_X").Number(1e308), 0, "none", {notFinite}},
		{2, Record("C4D_GEN_X").Number(-inf), 0, "none", {notFinite}},
		{12, Record("C4D_GEN_X").Numbers(3, 0, {0.1, 0.2, 0.3}), 1, "V:0.10000000000000001,0.20000000000000001,0.29999999999999999", {}},
		{8, Record("C4D_GEN_X").Numbers(4, 0, {1, 2, 3, 4}), 1, "V:1,2,3", {}},
		{10, Record("C4D_GEN_X").Numbers(3, 2, {1, 2, 3, 4, 5, 6}), 1, "V:1,2,3", {}},
		{12, Record("C4D_GEN_X").Numbers(2, 0, {1, 2}), 0, "none", {notFound}},
		{12, Record("C4D_GEN_X").Numbers(1, 3, {1, 2, 3}), 0, "none", {notFound}},
		{12, Record("C4D_GEN_X").Number(1.0), 0, "none", {notFound}},
		{9, Record("C4D_GEN_X").Numbers(3, 0, {90, 0, -180}), 1, "V:1.5707963267948966,0,-3.1415926535897931", {}},
		{11, Record("C4D_GEN_X").Numbers(3, 0, {1, 2, 3}), 1, "V:10,20,30", {}},
		{11, Record("C4D_GEN_X").Numbers(3, 0, {1, nan, 3}), 0, "none", {notFinite}},
		{13, Record("C4D_PHO_FILE").Textual("lamp.ies"), 1, "N:/textures/lamp.ies", {}},
		{13, Record("C4D_PHO_FILE").Textual("C:\\ies\\lamp.ies"), 1, "N:/textures/lamp.ies", {}},
		{13, Record("C4D_SHIMAGE_FILE").Textual("../../wood.jpg"), 1, "N:/textures/wood.jpg", {}},
		{13, Record("C4D_PHO_FILE").Textual(".."), 0, "none", {"Warning: File name refused: 'C4D_PHO_FILE' '..'"}},
		{13, Record("C4D_GEN_X").Textual("a.txt"), 1, "S:a.txt", {"Warning: String value set: 'C4D_GEN_X' 'a.txt'"}},
		{13, Record("C4D_PHO_FILE").Number(1.0), 0, "none", {"Warning: Not found GetXmlValue: 'C4D_PHO_FILE'"}},
		{201, Record("C4D_GEN_X").Textual("Spot"), 1, "S:Spot", {}},
		{201, Record("C4D_GEN_X").Textual(""), 1, "S:", {}},
		{201, Record("C4D_GEN_X").Number(1.0), 0, "none", {notFound}},
		{1001, Record("C4D_GEN_X").Textual("12,13"), 1, "S:12,13", {}},
		{1001, Record("C4D_GEN_X").Textual(""), 0, "S:", {notFound}},
		{1001, Record("C4D_GEN_X").Number(12), 0, "none", {notFound}},
		{1000, Record("C4D_GEN_X").Number(1.0), 0, "none", {notFound}},
		{14, Record("C4D_GEN_X").Number(1.0), 0, "none", {notFound}},
		{0, Record("C4D_GEN_X").Number(1.0), 0, "none", {notFound}},
	};
	// A fresh Value per case makes a failed conversion show "none"; the type and key are streamed
	// so a failing row can be found.
	for (const Case& c : cases)
	{
		Value out;
		EXPECT_EQ(helper.GetParamValue(c.type, c.record.record, out), c.result) << c.type << " " << c.record.record.key;
		EXPECT_EQ(Describe(out), c.value) << c.type << " " << c.record.record.key;
		EXPECT_EQ(TakeConsole(), c.console) << c.type << " " << c.record.record.key;
	}
	// A failed conversion leaves what the target held.
	Value kept;
	// GetXmlValue is given the same two-number record that made GetParamValue warn, yet writes no
	// console line and leaves the earlier integer 5 in place.
	SetIntValue(kept, 5);
	EXPECT_EQ(helper.GetXmlValue(12, Record("C4D_GEN_X").Numbers(2, 0, {1, 2}).record, kept), 0);
	EXPECT_EQ(Describe(kept), "I:5");
	EXPECT_TRUE(TakeConsole().empty());
}

// The boundaries checked are: enum codes 101 to 999, shader links from 1001 (not 1000 or
// negatives), and shader roots 1901 to 1999. A file parameter needs type 13 and the exact
// upper-case name "FILE".
TEST_F(HelperTest, TypeRangesAndFileParameters)
{
	EXPECT_FALSE(XmlHelper::IsEnumType(100));
	EXPECT_TRUE(XmlHelper::IsEnumType(101));
	EXPECT_TRUE(XmlHelper::IsEnumType(999));
	EXPECT_FALSE(XmlHelper::IsEnumType(1000));
	EXPECT_FALSE(XmlHelper::IsEnumType(-5));
	EXPECT_FALSE(XmlHelper::IsShaderLink(1000));
	EXPECT_TRUE(XmlHelper::IsShaderLink(1001));
	EXPECT_FALSE(XmlHelper::IsShaderLink(-2000));
	EXPECT_FALSE(XmlHelper::IsShaderRoot(1900));
	EXPECT_TRUE(XmlHelper::IsShaderRoot(1901));
	EXPECT_TRUE(XmlHelper::IsShaderRoot(1999));
	EXPECT_FALSE(XmlHelper::IsShaderRoot(2000));
	EXPECT_FALSE(XmlHelper::IsShaderRoot(-1));
	XmlParam param;
	param.type = 13;
	EXPECT_TRUE(XmlHelper::IsFileParam(String("FILE"), param));
	EXPECT_FALSE(XmlHelper::IsFileParam(String("File"), param));
	param.type = 130;
	EXPECT_FALSE(XmlHelper::IsFileParam(String("FILE"), param));
	EXPECT_EQ(helper.GetMap(), &map);
}

// Enum texts match regardless of case ("spot" gives 1). An unknown name, an empty text and a
// non-text value each return -1 and write one line, in the order listed below.
TEST_F(HelperTest, EnumValuesOfTexts)
{
	const XmlVersion all{String("ALL")};
	Value value;
	SetTextValue(value, String("spot"));
	EXPECT_EQ(helper.GetEnumValue(all, 201, value), 1);
	SetTextValue(value, String("Square Spot"));
	EXPECT_EQ(helper.GetEnumValue(all, 201, value), -1);
	SetTextValue(value, String(""));
	EXPECT_EQ(helper.GetEnumValue(all, 201, value), -1);
	SetIntValue(value, 1);
	EXPECT_EQ(helper.GetEnumValue(all, 201, value), -1);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Cannot find Channel Enum: 201 Square Spot",
														"Warning: Enum value is empty:", "Warning: Enum value is not string:"}));
}
