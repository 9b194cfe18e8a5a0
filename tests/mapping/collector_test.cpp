// The parameter collector: channels with their defaults and values, shader nodes from node numbers
// and default sets, inheritance, enum default sets, and the guards against loops and depth.
#include <gtest/gtest.h>

#include "mapping_support.h"

using namespace mappingtest;

namespace {

const Text kAll("ALL");

// Builds a Value holding text, for the defaults and set values the tests hand to AddLightParam,
// AddShaderParam and the set builders.
Value TextValue(const char* text)
{
	Value v;
	SetTextValue(v, String(text));
	return v;
}

// Builds a Value holding a real number; RealOfValue on a parameter read back from the tree gives
// this number when nothing overrides it.
Value RealValue(Float64 x)
{
	Value v;
	SetRealValue(v, x);
	return v;
}

class CollectorTest : public ::testing::Test
{
protected:
	// Clearing the console before and after each test keeps one test's lines out of the next
	// test's TakeConsole checks.
	void SetUp() override { kirvo::host::ClearConsole(); }
	void TearDown() override { kirvo::host::ClearConsole(); }
};

} // namespace

TEST_F(CollectorTest, OneRecordGivesTheWholeChannel)
{
	XmlMap map(1.0);
	// Drains what building the map printed, so the empty check after Run sees only the
	// collection's own messages.
	TakeConsole();
	Collection c(map);
	// "C4D_GEN_Color" splits into prefix C4D, group GEN and name COLOR with node number 0, so Run
	// passes it to AddGroupParam; the three numbers fill the colour vector.
	c.Run({Record("C4D_GEN_Color").Numbers(3, 0, {1.0, 0.5, 0.25})});
	EXPECT_TRUE(TakeConsole().empty());
	ASSERT_EQ(c.tree.Count(), 1);
	const KirChannel* gen = c.tree.Find(String("GEN"));
	ASSERT_NE(gen, nullptr);
	EXPECT_EQ(gen->name, String("GEN"));
	// One record brings all ten parameters of GEN into the tree, and the nine that are not given
	// take their table defaults.
	EXPECT_EQ(gen->params.Count(), 10);
	Float64 colour[3];
	VectorOfValue(c.Param("GEN", "COLOR")->value, colour);
	EXPECT_EQ(colour[1], 0.5);
	// The others hold their defaults.
	EXPECT_EQ(TextOfValue(c.Param("GEN", "TYPE")->value), String("OMNI"));
	EXPECT_EQ(RealOfValue(c.Param("GEN", "INTENSITY")->value), 1.0);
	EXPECT_EQ(IntOfValue(c.Param("GEN", "DIFFUSE")->value), 1);
	for (const auto& p : gen->params)
		EXPECT_NE(ValueKind(p.value.value), VALUE_NONE) << Utf8(p.key);
	EXPECT_TRUE(c.shaders.IsEmpty());
}

TEST_F(CollectorTest, UnknownChannelsAndParametersAddNothing)
{
	XmlMap map(1.0);
	TakeConsole();
	Collection c(map);
	// The last record splits into an empty group, so its key is "C4D__INTENSITY".
	c.Run({Record("C4D_XYZ_Color").Number(1.0), Record("C4D_GEN_Shine").Number(1.0), Record("C4D_GEN_Intensity").Number(2.0),
		   Record("C4D__Intensity").Number(2.0)});
	// The empty-group error comes first although its record is last, because it is reported while
	// Run adds the records, before the channel walk reports the unknown channel and parameter.
	EXPECT_EQ(TakeConsole(),
			  (std::vector<std::string>{"Error: Group Name is empty: C4D__INTENSITY", "Error: Cannot find LightChannel: XYZ",
										"Error: Cannot find LightParam: SHINE"}));
	EXPECT_EQ(c.tree.Find(String("XYZ")), nullptr);
	EXPECT_EQ(c.Param("GEN", "SHINE"), nullptr);
	// The errors of the other records do not stop the known one from setting its value.
	EXPECT_EQ(RealOfValue(c.Param("GEN", "INTENSITY")->value), 2.0);
}

TEST_F(CollectorTest, ValueOfAnotherKindThanTheDefaultIsKeptWithAWarning)
{
	XmlMap map(1.0, false);
	// The test adds the GEN channel and its Mode parameter itself, and Mode's default is text.
	LightChannel* channel = map.AddLightChannel(map.CreateLightChannelMap(nullptr), "GEN");
	map.AddLightParam(channel, "Mode", 1, 3, TextValue("Auto"));
	Collection c(map);
	c.Run({Record("C4D_GEN_Mode").Number(0.5)});
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Warning: XmlParam type is different: 'MODE' 130 - 19"});
	// The number from the record replaces the text default despite the warning.
	EXPECT_EQ(RealOfValue(c.Param("GEN", "MODE")->value), 0.5);
}

TEST_F(CollectorTest, GradientDefaultBuildsItsKnotShaders)
{
	XmlMap map(1.0);
	TakeConsole();
	Collection c(map);
	// Only the DET channel is named. Its COLOR default is the name of a gradient shader, which the
	// collection builds along with the two knots that the gradient's KNOTS text lists.
	c.Run({Record("C4D_DET_AreaX").Number(3.0)});
	EXPECT_TRUE(TakeConsole().empty());
	EXPECT_EQ(TextOfValue(c.Param("DET", "COLOR")->value), String("LIGHTGRRGB"));
	// There are three shaders: the gradient and its two knots.
	ASSERT_EQ(c.shaders.Count(), 3);
	const ShaderMap* gradient = c.shaders.Find(String("LIGHTGRRGB"));
	ASSERT_NE(gradient, nullptr);
	EXPECT_EQ(gradient->id, 1001);
	EXPECT_EQ(TextOfValue(gradient->params.Find(String("KNOTS"))->value), String("LIGHTGRRGBKNOTS1,LIGHTGRRGBKNOTS2"));
	EXPECT_TRUE(gradient->parentParams.IsEmpty());
	for (const char* name : {"LIGHTGRRGBKNOTS1", "LIGHTGRRGBKNOTS2"})
	{
		const ShaderMap* knot = c.shaders.Find(String(name));
		ASSERT_NE(knot, nullptr) << name;
		EXPECT_EQ(knot->id, 1003);
		EXPECT_EQ(TextOfValue(knot->params.Find(String("INTERPOL"))->value), String("SMOOTHKNOT"));
	}
	EXPECT_EQ(RealOfValue(c.shaders.Find(String("LIGHTGRRGBKNOTS2"))->params.Find(String("POSITION"))->value), 1.0);
	// A light without a DET record has no DET channel and no gradient.
	Collection plain(map);
	plain.Run({Record("C4D_GEN_Intensity").Number(1.0)});
	EXPECT_TRUE(plain.shaders.IsEmpty());
}

TEST_F(CollectorTest, NumberedShadersFromTheirRecords)
{
	XmlMap map(1.0);
	TakeConsole();
	Collection c(map);
	// A record with a fourth part carries a node number, so "C4D_GKRGB_Position_12" goes to
	// AddNumberedParam as node 12 of kind GKRGB. The empty item in "12,,13" makes no shader.
	c.Run({Record("C4D_DET_Color").Textual("12,,13"), Record("C4D_GKRGB_Position_12").Number(0.25),
		   Record("C4D_GKRGB_Color_12").Numbers(3, 0, {1, 0, 0}), Record("C4D_GKRGB_Position_13").Number(0.75),
		   Record("C4D_GKRGB_Shine_13").Number(1.0), Record("C4D_NOPE_Position_14").Number(1.0),
		   Record("C4D_VIS_Color").Textual("14")});
	// In the walk order of the channels: VIS, then DET.
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Error: Cannot find Shader ID: NOPE",
														"Fatal: DefaultShaderName is empty:",
														"Error: not found ShaderParam: 'GKRGB'-'SHINE'"}));
	// Only 12 and 13 are built, because 14's record names the unknown kind NOPE; the SHINE record
	// of 13 only gives an error, since GKRGB has no such parameter.
	ASSERT_EQ(c.shaders.Count(), 2);
	const ShaderMap* first = c.shaders.Find(String("12"));
	const ShaderMap* second = c.shaders.Find(String("13"));
	ASSERT_TRUE(first && second);
	EXPECT_EQ(RealOfValue(first->params.Find(String("POSITION"))->value), 0.25);
	EXPECT_EQ(RealOfValue(second->params.Find(String("POSITION"))->value), 0.75);
	// What the records do not give keeps the kind's default; nothing was inherited.
	EXPECT_EQ(RealOfValue(second->params.Find(String("BIAS"))->value), 0.5);
	EXPECT_TRUE(second->parentParams.IsEmpty());
	// The link to the unknown kind stays as text.
	EXPECT_EQ(TextOfValue(c.Param("VIS", "COLOR")->value), String("14"));
	EXPECT_EQ(c.shaders.Find(String("14")), nullptr);
}

TEST_F(CollectorTest, InheritedParametersFromRootAndOrdinaryParents)
{
	XmlMap map(1.0, false);
	// The Shader parameter's type 1100 is the Leaf kind's id, so the link "7" in the records
	// becomes a Leaf node.
	LightChannel* channel = map.AddLightChannel(map.CreateLightChannelMap(nullptr), "GEN");
	map.AddLightParam(channel, "Shader", 1, 1100, TextValue(""));
	const ShaderMaps kinds = map.CreateShaderMaps(nullptr);
	// The kinds chain through their parent ids: Leaf 1100 to Mid 1060 to Base 1050 to Root 1901,
	// and Root has no parent.
	ShaderMap* root = map.AddShaderKind(kinds, "Root", 1901, 0, 0);
	ShaderMap* base = map.AddShaderKind(kinds, "Base", 1050, 1901, 0);
	ShaderMap* mid = map.AddShaderKind(kinds, "Mid", 1060, 1050, 0);
	ShaderMap* leaf = map.AddShaderKind(kinds, "Leaf", 1100, 1060, 0);
	map.AddShaderParam(root, "Enabled", 10, 1, RealValue(1.0));
	map.AddShaderParam(base, "Size", 20, 3, RealValue(1.0));
	map.AddShaderParam(base, "Tint", 21, 3, RealValue(1.0));
	map.AddShaderParam(mid, "Size", 30, 3, RealValue(2.0));
	map.AddShaderParam(leaf, "Own", 40, 3, RealValue(4.0));
	Collection c(map);
	// Tint is defined only on Base, yet the record's 9.0 reaches it through the node's
	// parentParams.
	c.Run({Record("C4D_GEN_Shader").Textual("7"), Record("C4D_LEAF_Own_7").Number(5.0), Record("C4D_LEAF_Tint_7").Number(9.0)});
	EXPECT_TRUE(TakeConsole().empty());
	const ShaderMap* node = c.shaders.Find(String("7"));
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->params.Count(), 2);  // its own and the root kind's
	EXPECT_NE(node->params.Find(String("ENABLED")), nullptr);
	EXPECT_EQ(RealOfValue(node->params.Find(String("OWN"))->value), 5.0);
	// These are SIZE and TINT from Mid and Base; Root's ENABLED counts among the node's own params
	// instead.
	ASSERT_EQ(node->parentParams.Count(), 2);
	// The farthest ancestor's definition of a name is kept.
	const XmlParam* size = node->parentParams.Find(String("SIZE"));
	// Base (id 20, default 1.0) and Mid (id 30, default 2.0) both define Size, and Base's values
	// are the ones expected here.
	EXPECT_EQ(size->c4dId, 20);
	EXPECT_EQ(size->ownerKindId, 1050);
	EXPECT_EQ(RealOfValue(size->value), 1.0);
	EXPECT_EQ(RealOfValue(node->parentParams.Find(String("TINT"))->value), 9.0);
}

TEST_F(CollectorTest, LoopsAndDeepChainsAreRefused)
{
	XmlMap map(1.0, false);
	LightChannel* channel = map.AddLightChannel(map.CreateLightChannelMap(nullptr), "GEN");
	// Shader's default "S0" starts the chain of default sets below whenever GEN is collected, even
	// without a Shader record.
	map.AddLightParam(channel, "Shader", 1, 1070, TextValue("S0"));
	map.AddLightParam(channel, "Alt", 2, 1080, TextValue(""));
	const ShaderMaps kinds = map.CreateShaderMaps(nullptr);
	ShaderMap* link = map.AddShaderKind(kinds, "Link", 1070, 0, 0);
	// Next has no default, and its type is the Link kind's own id, so its text names further Link
	// shaders.
	map.AddShaderParamNoDefault(link, "Next", 0, 1070);
	// Parents that point at each other.
	map.AddShaderKind(kinds, "Ping", 1080, 1081, 0);
	// Ping's parent is 1081 and this kind's parent is 1080, so climbing the parents of either one
	// never reaches a kind without a parent.
	map.AddShaderKind(kinds, "Pong", 1081, 1080, 0);
	DefaultMap* sets = map.CreateShaderDefaultMap(nullptr);
	// A chain S0 -> S1 -> ... -> S39, and a set whose link comes back to S0.
	for (int i = 0; i < 40; ++i)
	{
		const std::string name = "S" + std::to_string(i);
		DefaultValues* set = map.CreateShaderDefaultValues(sets, name.c_str(), 1070);
		map.AddShaderDefaultParam(set, "Next", TextValue(("S" + std::to_string(i + 1)).c_str()));
	}
	DefaultValues* loop = map.CreateShaderDefaultValues(sets, "Loop", 1070);
	map.AddShaderDefaultParam(loop, "Next", TextValue("Loop"));
	TakeConsole();

	Collection deep(map);
	// The empty Alt text gives the GetXmlValue warning. Meanwhile the Shader default walks S0, S1
	// and onward until the depth guard stops at S32.
	deep.Run({Record("C4D_GEN_Alt").Textual("")});
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Warning: Not found GetXmlValue: 'C4D_GEN_ALT'",
														"Warning: Shader links nested too deeply: S32"}));
	// S0 to S31 make 32 shaders before the guard refuses S32, so the sets S32 to S39 are never
	// used.
	EXPECT_EQ(deep.shaders.Count(), 32);

	Collection looped(map);
	// "Loop" names a set whose Next names Loop again, and node 9's record links 9 to itself. Alt,
	// of type 1080, makes node 11 a Ping, whose parent climb runs around the Ping and Pong pair.
	looped.Run({Record("C4D_GEN_Shader").Textual("Loop,9"), Record("C4D_LINK_Next_9").Textual("9"),
				Record("C4D_PING_Next_11").Number(1.0), Record("C4D_GEN_Alt").Textual("11")});
	// Because the parent climb of PING is refused, its NEXT parameter is not found for node 11.
	EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Warning: Shader link loops back to shader: LOOP",
														"Warning: Shader link loops back to shader: 9",
														"Warning: Shader kind parents nested too deeply: PING",
														"Error: not found ShaderParam: 'PING'-'NEXT'"}));
	// The shaders themselves are kept; only the link back is refused.
	EXPECT_NE(looped.shaders.Find(String("LOOP")), nullptr);
	EXPECT_NE(looped.shaders.Find(String("9")), nullptr);
	EXPECT_NE(looped.shaders.Find(String("11")), nullptr);
}

// Each shader of a chain names the next one three times: every shader is built once.
TEST_F(CollectorTest, AShaderNamedManyTimesIsBuiltOnce)
{
	XmlMap map(1.0, false);
	LightChannel* channel = map.AddLightChannel(map.CreateLightChannelMap(nullptr), "GEN");
	map.AddLightParam(channel, "Shader", 1, 1070, TextValue(""));
	ShaderMap* fan = map.AddShaderKind(map.CreateShaderMaps(nullptr), "Fan", 1070, 0, 0);
	for (const char* name : {"A", "B", "C"})
		map.AddShaderParamNoDefault(fan, name, 0, 1070);
	// Node 1 starts the chain through the channel's Shader parameter, and each node from 1 to 29
	// links to the next one by A, B and C.
	std::vector<Record> records = {Record("C4D_GEN_Shader").Textual("1")};
	const int length = 30;
	for (int i = 1; i < length; ++i)
	{
		const std::string next = std::to_string(i + 1);
		for (const char* name : {"A", "B", "C"})
			records.push_back(Record("C4D_FAN_" + std::string(name) + "_" + std::to_string(i)).Textual(next));
	}
	// Node 30 ends the chain with an empty A, which gives the single warning.
	records.push_back(Record("C4D_FAN_A_" + std::to_string(length)).Textual(""));
	TakeConsole();
	Collection c(map);
	c.Run(records);
	// Each of the 30 names gives one shader, although every node from 2 to 30 is named three times
	// by the node before it.
	EXPECT_EQ(c.shaders.Count(), length);
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Warning: Not found GetXmlValue: 'C4D_FAN_A'"});
}

TEST_F(CollectorTest, EnumValuesThatNameDefaultSets)
{
	XmlMap map(1.0, false);
	LightChannelMap* channels = map.CreateLightChannelMap(nullptr);
	LightChannel* surface = map.AddLightChannel(channels, "SURF");
	LightChannel* gloss = map.AddLightChannel(channels, "GLOSS");
	// Preset's type 150 is the id of the enum value map created below, so its text is looked up
	// there.
	map.AddLightParam(surface, "Preset", 1, 150, TextValue("Plain"));
	map.AddLightParam(surface, "Shader", 2, 1090, TextValue(""));
	map.AddLightParam(gloss, "Amount", 3, 3, RealValue(0.0));
	map.AddLightParam(gloss, "Width", 4, 3, RealValue(0.0));
	// Values 1 to 3 carry set names as data, while Plain carries none.
	EnumValueMap* presets = map.CreateEnumValueMap(map.CreateEnumMap(nullptr), 150);
	map.AddEnumValue(presets, "Plain", 0);
	map.AddEnumValueData(presets, "Shiny", 1, TextValue("ShinySet"));  // found upper-cased
	map.AddEnumValueData(presets, "Odd", 2, TextValue("ODDSET"));
	map.AddEnumValueData(presets, "Wood", 3, TextValue("WOODSET"));
	DefaultMap* channelSets = map.CreateChannelDefaultMap(nullptr);
	// The channel set ShinySet fills GLOSS, which is a different channel from the SURF channel
	// whose enum names the set.
	DefaultValues* shiny = map.CreateChannelDefaultValues(channelSets, "ShinySet", "GLOSS");
	map.AddChannelDefaultParam(shiny, "Amount", RealValue(0.8));
	const ShaderMaps kinds = map.CreateShaderMaps(nullptr);
	// Neither Wood nor Other has a parent, so each is its own root.
	ShaderMap* wood = map.AddShaderKind(kinds, "Wood", 1090, 0, 0);
	ShaderMap* other = map.AddShaderKind(kinds, "Other", 1091, 0, 0);
	map.AddShaderParam(wood, "Style", 5, 150, TextValue("Plain"));
	map.AddShaderParam(wood, "Ring", 6, 3, RealValue(1.0));
	map.AddShaderParam(other, "Ring", 7, 3, RealValue(1.0));
	DefaultMap* shaderSets = map.CreateShaderDefaultMap(nullptr);
	DefaultValues* woodSet = map.CreateShaderDefaultValues(shaderSets, "WoodSet", 1090);
	map.AddShaderDefaultParam(woodSet, "Ring", RealValue(3.0));
	DefaultValues* oddSet = map.CreateShaderDefaultValues(shaderSets, "OddSet", 1091);
	map.AddShaderDefaultParam(oddSet, "Ring", RealValue(5.0));
	TakeConsole();

	Collection c(map);
	// The GLOSS_Width record puts GLOSS in the tree. Node 4's Style "Wood" names WOODSET, a set
	// for the Wood kind, and node 5's "Odd" names ODDSET, a set for Other.
	c.Run({Record("C4D_SURF_Preset").Textual("Shiny"), Record("C4D_GLOSS_Width").Number(0.1),
		   Record("C4D_SURF_Shader").Textual("4,5"), Record("C4D_WOOD_Style_4").Textual("Wood"),
		   Record("C4D_WOOD_Style_5").Textual("Odd")});
	// ODDSET belongs to the Other root while node 5 is a Wood, so the set is refused and node 5's
	// Ring keeps its default of 1.0.
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Error: Different Shader root: 'WOOD' - 'OTHER'"});
	// The set of the enum text fills another channel of the tree.
	EXPECT_EQ(RealOfValue(c.Param("GLOSS", "AMOUNT")->value), 0.8);
	EXPECT_EQ(RealOfValue(c.shaders.Find(String("4"))->params.Find(String("RING"))->value), 3.0);
	EXPECT_EQ(RealOfValue(c.shaders.Find(String("5"))->params.Find(String("RING"))->value), 1.0);

	// Without the set's channel in the tree.
	Collection alone(map);
	// Without a GLOSS record, GLOSS is not in the tree, so ShinySet has no channel to fill.
	alone.Run({Record("C4D_SURF_Preset").Textual("Shiny")});
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Error: Missing EnumChannel: ShinySet"});
}

// What the records give, and the sets that they name, hold over the sets that table defaults name;
// a set that a given enum value names holds over the records' own values.
TEST_F(CollectorTest, GivenValuesHoldOverTheSetsThatDefaultsName)
{
	XmlMap map(1.0, false);
	LightChannelMap* channels = map.CreateLightChannelMap(nullptr);
	LightChannel* surface = map.AddLightChannel(channels, "SURF");
	map.AddLightParam(surface, "Shader", 1, 1090, TextValue(""));
	map.AddLightParam(surface, "Finish", 2, 151, TextValue("Matte"));
	map.AddLightParam(surface, "Gloss", 3, 3, RealValue(0.0));
	EnumMap* enums = map.CreateEnumMap(nullptr);
	EnumValueMap* presets = map.CreateEnumValueMap(enums, 150);
	// Enum 150 holds the shader presets and enum 151 the channel finishes, and each of their
	// values carries a set name.
	map.AddEnumValueData(presets, "Water", 0, TextValue("WaterSet"));
	map.AddEnumValueData(presets, "Glass", 1, TextValue("GlassSet"));
	EnumValueMap* finishes = map.CreateEnumValueMap(enums, 151);
	map.AddEnumValueData(finishes, "Matte", 0, TextValue("MatteSet"));
	map.AddEnumValueData(finishes, "Shiny", 1, TextValue("ShinySet"));
	ShaderMap* fresnel = map.AddShaderKind(map.CreateShaderMaps(nullptr), "Fresnel", 1090, 0, 0);
	// Preset's default Water means WaterSet applies to a Fresnel node unless the records choose
	// another preset.
	map.AddShaderParam(fresnel, "Preset", 5, 150, TextValue("Water"));
	map.AddShaderParam(fresnel, "IOR", 6, 3, RealValue(1.0));
	map.AddShaderParam(fresnel, "Tint", 7, 3, RealValue(0.0));
	DefaultMap* shaderSets = map.CreateShaderDefaultMap(nullptr);
	DefaultValues* water = map.CreateShaderDefaultValues(shaderSets, "WaterSet", 1090);
	map.AddShaderDefaultParam(water, "IOR", RealValue(1.333));
	map.AddShaderDefaultParam(water, "Tint", RealValue(0.5));
	map.AddShaderDefaultParam(map.CreateShaderDefaultValues(shaderSets, "GlassSet", 1090), "IOR", RealValue(1.517));
	map.AddShaderDefaultParam(map.CreateShaderDefaultValues(shaderSets, "GoldSet", 1090), "IOR", RealValue(1.166));
	DefaultMap* channelSets = map.CreateChannelDefaultMap(nullptr);
	map.AddChannelDefaultParam(map.CreateChannelDefaultValues(channelSets, "MatteSet", "SURF"), "Gloss", RealValue(0.2));
	map.AddChannelDefaultParam(map.CreateChannelDefaultValues(channelSets, "ShinySet", "SURF"), "Gloss", RealValue(0.8));
	TakeConsole();

	// Returns -1 for a shader that was not built, so a missing node fails the comparison rather
	// than being dereferenced.
	auto real = [](const ShaderMap* node, const char* name) {
		return node ? RealOfValue(node->params.Find(String(name))->value) : -1.0;
	};
	Collection c(map);
	// "GoldSet" is a set name rather than a number, so it becomes a node named GoldSet with that
	// set's values. Nodes 1 to 3 each pit records against presets in a different way.
	c.Run({Record("C4D_SURF_Shader").Textual("GoldSet,1,2,3"), Record("C4D_SURF_Gloss").Number(0.9),
		   Record("C4D_FRESNEL_IOR_1").Number(2.0), Record("C4D_FRESNEL_Preset_2").Textual("Glass"),
		   Record("C4D_FRESNEL_IOR_2").Number(2.0), Record("C4D_FRESNEL_Tint_3").Number(0.25)});
	EXPECT_TRUE(TakeConsole().empty());
	// A set that a link names: its IOR over the default preset's, which fills only the tint.
	EXPECT_EQ(real(c.shaders.Find(String("GoldSet")), "IOR"), 1.166);
	EXPECT_EQ(real(c.shaders.Find(String("GoldSet")), "TINT"), 0.5);
	// The records' own IOR over the default preset's.
	EXPECT_EQ(real(c.shaders.Find(String("1")), "IOR"), 2.0);
	EXPECT_EQ(real(c.shaders.Find(String("1")), "TINT"), 0.5);
	// A preset that the records choose holds over their own IOR; the default one is not applied.
	EXPECT_EQ(real(c.shaders.Find(String("2")), "IOR"), 1.517);
	EXPECT_EQ(real(c.shaders.Find(String("2")), "TINT"), 0.0);
	// Only the default preset: it holds over the kind's defaults.
	EXPECT_EQ(real(c.shaders.Find(String("3")), "IOR"), 1.333);
	EXPECT_EQ(real(c.shaders.Find(String("3")), "TINT"), 0.25);
	// A channel: the record's gloss over the set of the default finish.
	EXPECT_EQ(RealOfValue(c.Param("SURF", "GLOSS")->value), 0.9);
	Collection plain(map);
	// With no Gloss or Finish record, the default finish Matte applies MatteSet's gloss of 0.2.
	plain.Run({Record("C4D_SURF_Shader").Textual("")});
	EXPECT_EQ(RealOfValue(plain.Param("SURF", "GLOSS")->value), 0.2);
	Collection shiny(map);
	// The chosen finish Shiny brings ShinySet's 0.8, which holds over the record's own 0.9.
	shiny.Run({Record("C4D_SURF_Finish").Textual("Shiny"), Record("C4D_SURF_Gloss").Number(0.9)});
	EXPECT_EQ(RealOfValue(shiny.Param("SURF", "GLOSS")->value), 0.8);
}
