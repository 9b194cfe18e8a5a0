// The map object: creating operations with their duplicate and failure lines, lookups, default
// rules, versions, and the light tables it builds.
#include <gtest/gtest.h>

#include "KIRVO_import_XmlMap_Light.h"
#include "mapping_support.h"

using namespace mappingtest;

namespace {

// The version name of the built-in tables, passed to every lookup that should reach them.
const Text kAll("ALL");

Value IntValue(Int32 v)
{
	Value value;
	SetIntValue(value, v);
	return value;
}

Value RealValue(Float64 v)
{
	Value value;
	SetRealValue(value, v);
	return value;
}

class XmlMapTest : public ::testing::Test
{
protected:
	void SetUp() override { kirvo::host::ClearConsole(); }
	void TearDown() override { kirvo::host::ClearConsole(); }
};

} // namespace

// A map constructed with only a scale fills its tables and writes nothing but a four-line banner,
// the last line empty. It then holds one version "ALL" at 0_0, 13 enum codes, 8 channels keyed by
// their own names, three shader kinds and three shader default sets, but no channel default sets.
TEST_F(XmlMapTest, LightTablesHoldEveryRowAndPrintOnlyTheBanner)
{
	XmlMap map(100.0);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"-------------------------------------------", "       Xml Mapper",
														"-------------------------------------------", ""}));
	ASSERT_EQ(map.versions.Count(), 1);
	EXPECT_EQ(map.versions[0].name, kAll);
	EXPECT_EQ(map.versions[0].main, 0);
	EXPECT_EQ(map.versions[0].sub, 0);

	const EnumMap* enums = map.enumMaps.Find(kAll);
	ASSERT_NE(enums, nullptr);
	EXPECT_EQ(enums->Count(), 13);
	Int32 names = 0;
	for (const auto& code : *enums)
		names += code.value.Count();
	EXPECT_EQ(names, 107 + 2);  // "Linear Knot" and "Inverse Volumetric" twice

	const LightChannelMap* channels = map.channelMaps.Find(kAll);
	ASSERT_NE(channels, nullptr);
	EXPECT_EQ(channels->Count(), 8);
	Int32 params = 0;
	for (const auto& channel : *channels)
	{
		EXPECT_EQ(channel.value.name, channel.key);
		params += channel.value.params.Count();
	}
	EXPECT_EQ(params, 112);

	EXPECT_EQ(map.shaderMapsStr.Find(kAll)->Count(), 3);
	EXPECT_EQ(map.shaderMapsInt.Find(kAll)->Count(), 3);
	EXPECT_EQ(map.shaderDefaultMaps.Find(kAll)->sets.Count(), 3);
	EXPECT_TRUE(map.channelDefaultMaps.IsEmpty());
}

// Enum names match ignoring case and spaces, so "InverseVolumetric" and "linear knot" both
// resolve. Parameter names must be upper case: "AreaX" fails with an error line.
TEST_F(XmlMapTest, LightTableEdgeCases)
{
	XmlMap map(100.0);
	TakeConsole();
	EXPECT_EQ(map.FindChannelEnum(kAll, 201, String("spot"))->value, 1);
	EXPECT_EQ(map.FindChannelEnum(kAll, 202, String("InverseVolumetric"))->value, 3);
	EXPECT_EQ(map.FindChannelEnum(kAll, 101, String("linear knot"))->value, 3);
	EXPECT_EQ(map.FindChannelEnum(kAll, 210, String("1750"))->value, 6);

	const XmlParam* areaX = map.FindLightParam(kAll, String("DET"), String("AREAX"));
	ASSERT_NE(areaX, nullptr);
	EXPECT_EQ(areaX->c4dId, 100010);
	EXPECT_EQ(areaX->type, 4);
	// Type 4 is a length code, so this default has already been multiplied by the map's 100.
	EXPECT_DOUBLE_EQ(RealOfValue(areaX->defaultValue), 200.0);
	EXPECT_TRUE(TakeConsole().empty());
	EXPECT_EQ(map.FindLightParam(kAll, String("DET"), String("AreaX")), nullptr);
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Error: Cannot find LightParam: AreaX"});

	struct Row
	{
		const char* channel;
		const char* name;
		Int32 c4dId;
		Int32 type;
	};
	// Ids that break the pattern, and names matched as the exporter spells them.
	const Row rows[] = {{"SHA", "SHADOWMAPSIZE", 1002, 210}, {"DET", "COLOR", 100025, 1001},
						{"VIS", "COLOR", 100026, 1001}, {"GEN", "NOIILUMINATION", 90009, 1},
						{"DET", "INFINITANGLE", 100024, 7}, {"SHA", "PARALELLWIDTH", 50002, 4},
						{"SHA", "MINSSMPLES", 100005, 2}, {"SHA", "MAXSSMPLES", 100006, 2},
						{"NOI", "VISIBILITYSCALE", 60009, 11}};
	for (const Row& row : rows)
	{
		const XmlParam* param = map.FindLightParam(kAll, String(row.channel), String(row.name));
		ASSERT_NE(param, nullptr) << row.name;
		EXPECT_EQ(param->c4dId, row.c4dId) << row.name;
		EXPECT_EQ(param->type, row.type) << row.name;
	}
	// Defaults: texts upper-cased, lengths scaled, angles in radians, vectors of lengths scaled.
	EXPECT_EQ(TextOfValue(map.FindLightParam(kAll, String("GEN"), String("TYPE"))->defaultValue), String("OMNI"));
	const XmlParam* file = map.FindLightParam(kAll, String("PHO"), String("FILE"));
	EXPECT_EQ(ValueKind(file->defaultValue), VALUE_TEXT);
	EXPECT_TRUE(TextOfValue(file->defaultValue).IsEmpty());
	// 0.5235987755982988 is pi/6, the radian form of a 30 degree angle, since angle defaults are
	// stored converted.
	EXPECT_DOUBLE_EQ(RealOfValue(map.FindLightParam(kAll, String("DET"), String("OUTERANGLE"))->defaultValue),
					 0.5235987755982988);
	EXPECT_EQ(ValueKind(map.FindLightParam(kAll, String("DET"), String("SAMPLES"))->defaultValue), VALUE_INT);
	Float64 scaleVector[3];
	VectorOfValue(map.FindLightParam(kAll, String("NOI"), String("VISIBILITYSCALE"))->defaultValue, scaleVector);
	// A vector of lengths, so each component carries the map's factor of 100, whereas
	// RELATIVESCALE below keeps 1.0 unscaled.
	EXPECT_DOUBLE_EQ(scaleVector[2], 100.0);
	Float64 relative[3];
	VectorOfValue(map.FindLightParam(kAll, String("VIS"), String("RELATIVESCALE"))->defaultValue, relative);
	EXPECT_DOUBLE_EQ(relative[0], 1.0);

	// A shader default set holds a KNOTS text that names further sets, each looked up
	// case-insensitively as "lightgrrgbknots2" is. The set's root is the shader kind with id 1001.
	const DefaultValues* gradient = map.FindShaderDefault(kAll, String("LightGRRGB"));
	ASSERT_NE(gradient, nullptr);
	ASSERT_EQ(gradient->params.Count(), 1);
	EXPECT_EQ(gradient->params[0].name, String("KNOTS"));
	EXPECT_EQ(TextOfValue(gradient->params[0].value), String("LIGHTGRRGBKNOTS1,LIGHTGRRGBKNOTS2"));
	EXPECT_EQ(gradient->root, map.FindShaderKindById(kAll, 1001));
	const DefaultValues* knot2 = map.FindShaderDefault(kAll, String("lightgrrgbknots2"));
	ASSERT_NE(knot2, nullptr);
	ASSERT_EQ(knot2->params.Count(), 5);
	EXPECT_EQ(knot2->params[2].name, String("POSITION"));
	EXPECT_DOUBLE_EQ(RealOfValue(knot2->params[2].value), 1.0);
	EXPECT_EQ(TextOfValue(knot2->params[4].value), String("SMOOTHKNOT"));

	// The same kind is reached by id 1003 and by the name "gkRGB", and GradientRGB points to id
	// 1002 as its parent.
	ShaderMap* knot = map.FindShaderKindById(kAll, 1003);
	ASSERT_NE(knot, nullptr);
	EXPECT_EQ(map.FindShaderKind(kAll, String("gkRGB")), knot);
	EXPECT_EQ(knot->params.Count(), 5);
	EXPECT_EQ(map.FindShaderKind(kAll, String("GradientRGB"))->parentId, 1002);
	EXPECT_TRUE(TakeConsole().empty());
}

TEST_F(XmlMapTest, EnumMapsAndValues)
{
	// Passing false gives a map without built-in tables, so the first create calls succeed and
	// later ones show duplicate handling.
	XmlMap map(1.0, false);
	EnumMap* enums = map.CreateEnumMap(nullptr);
	ASSERT_NE(enums, nullptr);
	// A null name stands for "ALL", and "all" clashes with it too. Either way the duplicate
	// returns null and logs an error, whereas a duplicate EnumValueMap code returns the existing
	// map.
	EXPECT_EQ(map.CreateEnumMap(nullptr), nullptr);
	EXPECT_EQ(map.CreateEnumMap("all"), nullptr);
	EnumValueMap* values = map.CreateEnumValueMap(enums, 5);
	EXPECT_EQ(map.CreateEnumValueMap(enums, 5), values);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Duplicated EnumMap: ALL", "Error: Duplicated EnumMap: all",
														"Error: Duplicated EnumValueMap: 5"}));

	EXPECT_TRUE(map.AddEnumValue(values, "Linear Knot", 3));
	// Lookups ignore case and spaces; the entry's data holds the number as an integer unless
	// AddEnumValueData gives other data.
	for (const char* name : {"Linear Knot", "LINEAR KNOT", "linearknot", "LinearKnot"})
	{
		const EnumValue* entry = map.FindChannelEnum(kAll, 5, String(name));
		ASSERT_NE(entry, nullptr) << name;
		EXPECT_EQ(entry->value, 3);
		EXPECT_EQ(IntOfValue(entry->data), 3);
	}
	// A name equal after that normalising is refused and the first entry keeps its value 3.
	EXPECT_FALSE(map.AddEnumValue(values, "linear knot", 9));
	EXPECT_FALSE(map.AddEnumValue(values, "LinearKnot", 9));
	EXPECT_EQ(map.FindChannelEnum(kAll, 5, String("LINEARKNOT"))->value, 3);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Duplicated EnumValue: linear knot",
														"Error: Duplicated EnumValue: LinearKnot"}));
	// Data can name a default set.
	Value setName;
	SetTextValue(setName, String("Plastic"));
	EXPECT_TRUE(map.AddEnumValueData(values, "Shiny", 4, setName));
	EXPECT_EQ(TextOfValue(map.FindChannelEnum(kAll, 5, String("shiny"))->data), String("Plastic"));

	EXPECT_EQ(map.FindChannelEnum(kAll, 6, String("Shiny")), nullptr);
	EXPECT_EQ(map.FindChannelEnum(kAll, 5, String("Dull")), nullptr);
	// An unknown version logs a Fatal line, while an unknown code or name under a known version
	// logs an Error.
	EXPECT_EQ(map.FindChannelEnum(String("1_5"), 5, String("Shiny")), nullptr);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Cannot find Channel Enum: 6 Shiny",
														"Error: Cannot find Channel Enum: 5 Dull",
														"Fatal: Missing EnumMap: 1_5"}));
}

TEST_F(XmlMapTest, ChannelParametersAndDefaults)
{
	XmlMap map(100.0, false);
	LightChannelMap* channels = map.CreateLightChannelMap(nullptr);
	EXPECT_EQ(map.CreateLightChannelMap("ALL"), channels);
	// Channel names are stored upper-cased; a repeat returns the existing channel and logs an
	// error.
	LightChannel* det = map.AddLightChannel(channels, "det");
	EXPECT_EQ(map.AddLightChannel(channels, "DET"), det);
	EXPECT_EQ(det->name, String("DET"));
	EXPECT_TRUE(map.AddLightParam(det, "AreaX", 100010, 4, RealValue(2.0)));
	// Parameter names clash regardless of case, so "areax" is refused after "AreaX".
	EXPECT_FALSE(map.AddLightParam(det, "areax", 7, 2, IntValue(1)));
	// An integer default on a type 4 parameter is accepted with a warning and kept as integer 2,
	// unscaled. Text defaults are upper-cased, and an empty Value stays VALUE_NONE.
	EXPECT_TRUE(map.AddLightParam(det, "Size", 1, 4, IntValue(2)));
	Value text;
	SetTextValue(text, String("Rectangle"));
	EXPECT_TRUE(map.AddLightParam(det, "Shape", 2, 203, text));
	EXPECT_TRUE(map.AddLightParam(det, "Empty", 3, 5, Value()));
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Duplicated LightChannelMap: ALL",
														"Error: Duplicated LightChannel: DET",
														"Error: Duplicated LightParam: areax",
														"Warning: wrong default type: Size"}));
	const XmlParam* areaX = map.FindLightParam(kAll, String("DET"), String("AREAX"));
	EXPECT_EQ(areaX->c4dId, 100010);
	EXPECT_DOUBLE_EQ(RealOfValue(areaX->defaultValue), 200.0);
	EXPECT_EQ(IntOfValue(map.FindLightParam(kAll, String("DET"), String("SIZE"))->defaultValue), 2);
	EXPECT_EQ(TextOfValue(map.FindLightParam(kAll, String("DET"), String("SHAPE"))->defaultValue), String("RECTANGLE"));
	EXPECT_EQ(ValueKind(map.FindLightParam(kAll, String("DET"), String("EMPTY"))->defaultValue), VALUE_NONE);

	// Lookups by channel code use it as given.
	EXPECT_EQ(map.FindLightChannel(kAll, String("det")), nullptr);
	EXPECT_EQ(map.FindLightChannel(String("V9"), String("DET")), nullptr);
	EXPECT_EQ(map.FindLightParam(String("V9"), String("DET"), String("AREAX")), nullptr);
	EXPECT_EQ(map.FindLightParam(kAll, String("GEN"), String("AREAX")), nullptr);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Cannot find LightChannel: det",
														"Fatal: Missing LightChannelMap: V9",
														"Fatal: Missing LightChannelMap:",
														"Error: Cannot find LightChannel: GEN"}));

	// Channel default sets hold the channel's ids and types; the channel code and the set name are
	// looked up as given, so a code in lower case binds no channel.
	DefaultMap* sets = map.CreateChannelDefaultMap(nullptr);
	EXPECT_EQ(map.CreateChannelDefaultValues(sets, "Wide", "XYZ"), nullptr);
	EXPECT_EQ(map.CreateChannelDefaultValues(sets, "Wide", "det"), nullptr);
	DefaultValues* wide = map.CreateChannelDefaultValues(sets, "Wide", "DET");
	ASSERT_NE(wide, nullptr);
	EXPECT_EQ(wide->channel, det);
	// Set names are upper-cased: "WIDE" returns the "Wide" set with a duplicate error, and
	// FindChannelDefault finds it only by "WIDE".
	EXPECT_EQ(map.CreateChannelDefaultValues(sets, "WIDE", "DET"), wide);
	// Parameter names resolve regardless of case against the bound channel, and the value 3.0 is
	// scaled to 300; an unknown name is refused.
	EXPECT_TRUE(map.AddChannelDefaultParam(wide, "areax", RealValue(3.0)));
	EXPECT_FALSE(map.AddChannelDefaultParam(wide, "AreaZ", RealValue(3.0)));
	ASSERT_EQ(wide->params.Count(), 1);
	EXPECT_EQ(wide->params[0].c4dId, 100010);
	EXPECT_DOUBLE_EQ(RealOfValue(wide->params[0].value), 300.0);
	EXPECT_EQ(map.FindChannelDefault(kAll, String("Wide")), nullptr);
	EXPECT_EQ(map.FindChannelDefault(kAll, String("WIDE")), wide);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Cannot find LightChannel: XYZ",
														"Error: Cannot found DefaultChannelMap channel: XYZ",
														"Error: Cannot find LightChannel: det",
														"Error: Cannot found DefaultChannelMap channel: det",
														"Error: Duplicated DefaultValues: WIDE",
														"Error: Cannot find MatParam: AreaZ",
														"Error: Cannot find Default: Wide"}));
}

TEST_F(XmlMapTest, ShaderKindsAndTheirDefaultSets)
{
	XmlMap map(1.0, false);
	const ShaderMaps maps = map.CreateShaderMaps(nullptr);
	// A second CreateShaderMaps returns two null maps, and adding a kind to them returns null with
	// a Fatal line.
	const ShaderMaps again = map.CreateShaderMaps(nullptr);
	EXPECT_EQ(again.byName, nullptr);
	EXPECT_EQ(again.byId, nullptr);
	EXPECT_EQ(map.AddShaderKind(again, "Lost", 1, 0, 0), nullptr);
	ShaderMap* first = map.AddShaderKind(maps, "Noise", 1010, 0, 0);
	// Both kinds share id 1010, so the by-id map holds the later one while the by-name map holds
	// both.
	ShaderMap* second = map.AddShaderKind(maps, "Turbulence", 1010, 1901, 5);
	// Names clash regardless of case, so "NOISE" is refused even with a new id.
	EXPECT_EQ(map.AddShaderKind(maps, "NOISE", 1011, 0, 0), nullptr);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Duplicated ShaderMap: ALL",
														"Error: Duplicated ShaderMap: ALL", "Fatal: Missing ShaderMapsInt:",
														"Error: Duplicated ShaderMapInt: NOISE"}));
	EXPECT_EQ(map.FindShaderKind(kAll, String("noise")), first);
	EXPECT_EQ(map.FindShaderKind(kAll, String("turbulence")), second);
	EXPECT_EQ(map.FindShaderKindById(kAll, 1010), second);
	EXPECT_EQ(second->shaderType, 5);

	EXPECT_TRUE(map.AddShaderParam(first, "Scale", 10, 4, RealValue(2.0)));
	EXPECT_TRUE(map.AddShaderParamNoDefault(first, "Seed", 11, 2));
	EXPECT_FALSE(map.AddShaderParam(first, "SCALE", 12, 2, IntValue(1)));
	EXPECT_EQ(XmlMap::FindShaderParam(first, String("scale"))->c4dId, 10);
	// Noise was added with parent id 0, so no parent parameter is found.
	EXPECT_EQ(XmlMap::FindParentShaderParam(first, String("scale")), nullptr);

	DefaultMap* sets = map.CreateShaderDefaultMap(nullptr);
	// A second default map for the same version returns null.
	EXPECT_EQ(map.CreateShaderDefaultMap(nullptr), nullptr);
	DefaultValues* big = map.CreateShaderDefaultValues(sets, "BigNoise", 1010);
	EXPECT_EQ(big->root, second);  // the later kind of that id
	// An unknown shader id still yields a set, but with a null root, and adding parameters to it
	// fails.
	DefaultValues* orphan = map.CreateShaderDefaultValues(sets, "Orphan", 4444);
	ASSERT_NE(orphan, nullptr);
	EXPECT_EQ(orphan->root, nullptr);
	EXPECT_FALSE(map.AddShaderDefaultParam(orphan, "Scale", RealValue(1.0)));
	// "Scale" belongs to Noise while this set's root is Turbulence, the later kind of id 1010.
	EXPECT_FALSE(map.AddShaderDefaultParam(big, "Scale", RealValue(1.0)));  // not a parameter of the root
	EXPECT_EQ(map.FindShaderDefault(kAll, String("bignoise")), big);
	EXPECT_EQ(map.FindShaderDefault(String("1_2"), String("BigNoise")), nullptr);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Duplicated ShaderParam: SCALE",
														"Error: Duplicated DefaultMap: ALL", "Error: Cannot find Shader ID: 4444",
														"Error: Cannot found ShaderRoot: Scale",
														"Error: Cannot found DefaultParam c4dId: Scale",
														"Fatal: Missing DefaultMap: 1_2"}));
	EXPECT_EQ(map.FindShaderKind(String("V9"), String("Noise")), nullptr);
	EXPECT_EQ(map.FindShaderKindById(String("V9"), 1010), nullptr);
	EXPECT_EQ(map.FindShaderKind(kAll, String("Cloud")), nullptr);
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Fatal: Missing ShaderMapStr: V9", "Fatal: Missing ShaderMapInt: V9",
														"Error: Cannot find Shader ID: Cloud"}));
}

TEST_F(XmlMapTest, VersionsFromNamesAndNumbers)
{
	struct Case
	{
		const char* name;
		Int32 main, sub;
	};
	// Only "main_sub" parses; "ALL", a bare number and three parts give 0, 0, and the name is
	// always kept as given.
	const Case cases[] = {{"ALL", 0, 0}, {"1_5", 1, 5}, {"1_10", 1, 10}, {"15", 0, 0}, {"1_2_3", 0, 0}};
	for (const Case& c : cases)
	{
		const XmlVersion version{String(c.name)};
		EXPECT_EQ(version.main, c.main) << c.name;
		EXPECT_EQ(version.sub, c.sub) << c.name;
		EXPECT_EQ(version.name, String(c.name));
	}
	EXPECT_EQ(XmlVersion(2, 0).name, String("2_0"));
}

// Only ASCII letters and ü, ö, ä are raised to upper case.
TEST_F(XmlMapTest, KeysUpperCaseOnlyTheLayersLetters)
{
	EXPECT_EQ(UpperKey(String("grün öl ä")), String("GRÜN ÖL Ä"));
	// Not the host's wider rule: é, ß and Greek letters stay.
	EXPECT_EQ(UpperKey(String("café ßα")), String("CAFé ßα"));
}
