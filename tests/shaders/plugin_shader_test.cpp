// The shader builder in the plug-in's build: the gradients of light records through the light
// tables, and the builder's core on the host's shaders (kinds numbered as in the material tables):
// simple shaders and their parameters, parameter groups, parent parameters, placements, and the
// refusal of names that loop back or nest too deeply.
#include <functional>

#include <gtest/gtest.h>

#include "c4d_baseobject.h"
#include "KIRVO_import_c4d_LightData.h"
#include "KIRVO_import_XmlShader.h"
#include "mapping_support.h"

#include "shader_tree.h"

using namespace mappingtest;
using namespace shadertest;

namespace {

const XmlVersion kAll{String("ALL")};

// The gradient under id of a node, or nullptr.
const Gradient* GradientAt(BaseList2D* node, Int32 id)
{
	return static_cast<const Gradient*>(node->GetDataInstance()->GetCustomDataType(id, CUSTOMDATATYPE_GRADIENT));
}

struct Block
{
	explicit Block(const std::vector<Record>& input) : records(input)
	{
		for (const Record& r : records)
			params.push_back(r.record);
		block.validCount = static_cast<int32_t>(params.size());
		block.paramCount = static_cast<int32_t>(params.size());
		block.params = params.data();
	}
	std::vector<Record> records;
	std::vector<ParamRecord> params;
	MaterialRecord block{};
};

// The light that a parameter block makes, and what making it said.
struct MadeLight
{
	explicit MadeLight(const std::vector<Record>& input) : map(1.0), helper(&map, 1.0, Filename("/tex")), block(input)
	{
		TakeConsole();
		LightData data(&helper, nullptr, &block.block, 4);
		data.Build();
		light = data.TakeLightObject();
		lines = TakeConsole();
	}
	~MadeLight() { BaseObject::Free(light); }

	XmlMap map;
	XmlHelper helper;
	Block block;
	BaseObject* light = nullptr;
	std::vector<std::string> lines;
};

class PluginShaderTest : public ::testing::Test
{
protected:
	void SetUp() override { TakeConsole(); }
};

} // namespace

TEST_F(PluginShaderTest, LightGradientFromNumberedRecords)
{
	// The colour names gradient 1, whose knots are 2, an absent 9 and 3, in that order.
	MadeLight made({Record("C4D_DET_Color").Textual("1"), Record("C4D_GradientRGB_Knots_1").Textual("2,9,3"),
					Record("C4D_GKRGB_Color_2").Numbers(3, 0, {1, 0, 0}), Record("C4D_GKRGB_Position_2").Number(0.25),
					Record("C4D_GKRGB_Intensity_2").Number(0.5), Record("C4D_GKRGB_Bias_2").Number(0.4),
					Record("C4D_GKRGB_Color_3").Numbers(3, 0, {0, 0, 1}), Record("C4D_GKRGB_Position_3").Number(0.75)});
	ASSERT_NE(made.light, nullptr);
	const Gradient* gradient = GradientAt(made.light, 100025);
	ASSERT_NE(gradient, nullptr);
	ASSERT_EQ(gradient->GetKnotCount(), 2);
	const GradientKnot first = gradient->GetKnot(0);
	EXPECT_EQ(first.col, Vector(1, 0, 0));
	EXPECT_EQ(first.pos, 0.25);
	EXPECT_EQ(first.brightness, 0.5);
	EXPECT_EQ(first.bias, 0.4);
	EXPECT_EQ(first.interpolation, GRADIENT_INTERPOLATION_SMOOTHKNOT);
	// What the records leave out keeps the knot kind's defaults.
	const GradientKnot second = gradient->GetKnot(1);
	EXPECT_EQ(second.col, Vector(0, 0, 1));
	EXPECT_EQ(second.pos, 0.75);
	EXPECT_EQ(second.brightness, 1.0);
	EXPECT_EQ(second.bias, 0.5);
	EXPECT_EQ(second.index, 1);
	// The absent knot is the collector's to report; the builder passes over it.
	for (const std::string& line : made.lines)
		EXPECT_EQ(line.find("shader"), std::string::npos) << line;
}

TEST_F(PluginShaderTest, LightTablesBuildGradientsOnly)
{
	struct Case
	{
		const char* link;
		std::vector<std::string> lines;
	} cases[] = {
		// A knot is no gradient: the lights' build makes nothing else.
		{"2", {"Error: Shader without allocation: GKRGB '2'", "Error: Cannot set shader: '2'", "Error: Cannot set shader: DET_COLOR 2"}},
		{"7", {"Error: Not found shader in tree: 7", "Error: Cannot set shader: '7'", "Error: Cannot set shader: DET_COLOR 7"}},
		{"2,2", {"Error: Wrong root shader count: DET_COLOR 2"}},
	};
	for (const Case& c : cases)
	{
		MadeLight made({Record("C4D_DET_Color").Textual(c.link), Record("C4D_GKRGB_Position_2").Number(0.25)});
		ASSERT_NE(made.light, nullptr);
		EXPECT_EQ(GradientAt(made.light, 100025), nullptr) << c.link;
		EXPECT_TRUE(HasInOrder(made.lines, c.lines)) << c.link;
	}
}

TEST_F(PluginShaderTest, PlacementsByResultKind)
{
	BaseObject* light = BaseObject::Alloc(Olight);
	ShaderTree tree;
	XmlMap map(1.0, false);
	XmlHelper helper(&map, 1.0, Filename("/tex"));
	XmlShader builder(&helper, &tree, kAll, kLightShaderProfile);
	struct Case
	{
		ShaderResult::Kind kind;
		Bool placed;
		std::vector<std::string> lines;
	} cases[] = {
		{ShaderResult::NONE, false, {"Error: Cannot set shader: 'x'"}},
		{ShaderResult::SHADER, false, {"Error: Cannot set shader: 'x'"}},  // nothing held
		{ShaderResult::GRADIENT, false, {"Error: Cannot set shader: 'x'"}},
		{ShaderResult::LAYER_IMAGE_ALPHA, false,
		 {"Error: LayerImgAlpha is not allowed in material: 'x'", "Error: Cannot set shader: 'x'"}},
		{ShaderResult::REFLECTANCE_LAYER, false, {"Error: Cannot set shader: 'x'"}},
		{ShaderResult::APPLIED, true, {}},
	};
	for (const Case& c : cases)
	{
		ShaderResult result;
		result.name = String("x");
		result.kind = c.kind;
		EXPECT_EQ(builder.PlaceInMaterial(light, 100025, result), c.placed) << c.kind;
		EXPECT_EQ(TakeConsole(), c.lines) << c.kind;
	}
	// A gradient placed under id 0 is said to be so, and stored there all the same.
	ShaderResult gradient;
	gradient.name = String("g");
	gradient.kind = ShaderResult::GRADIENT;
	gradient.gradient = Gradient::Alloc();
	EXPECT_TRUE(builder.PlaceInMaterial(light, 0, gradient));
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Error: Shader C4dId in null: 'g'"});
	EXPECT_NE(GradientAt(light, 0), nullptr);
	// A shader has no place on an object: it stays with the result, which frees it.
	ShaderResult shader;
	shader.name = String("s");
	shader.kind = ShaderResult::SHADER;
	shader.shader = BaseShader::Alloc(Xbitmap);
	EXPECT_FALSE(builder.PlaceInMaterial(light, 5, shader));
	EXPECT_NE(shader.shader, nullptr);
	EXPECT_FALSE(light->GetDataInstance()->HasData(5));
	BaseObject::Free(light);
}

// Kinds numbered as in the material tables, with host shaders of made-up types.
class CoreTest : public PluginShaderTest
{
protected:
	CoreTest() : map(1.0, false), helper(&map, 1.0, Filename("/tex"))
	{
		EnumValueMap* modes = map.CreateEnumValueMap(map.CreateEnumMap(nullptr), 150);
		map.AddEnumValue(modes, "Soft", 3);
		material = BaseMaterial::Alloc(Mmaterial);
	}
	~CoreTest() override { BaseMaterial::Free(material); }

	// A noise-like shader (kind 1100 of type 2000) with a value and an enum; tests add links
	// ("Sub", id 12) and parameter groups.
	EntryRef Noise(const char* name)
	{
		return AddEntry(tree, name, "Noise", 1100, 1012, 2000).Param("Scale", 10, 3, Real(2.0)).Param("Mode", 11, 150, Txt("SOFT"));
	}

	ShaderResult Build(const char* name, ShaderTree* shaders = nullptr)
	{
		XmlShader builder(&helper, shaders ? shaders : &tree, kAll, kMaterialShaderProfile);
		return builder.CreateShader(String(name), false, String(), nullptr);
	}

	Bool Place(const char* name, Int32 id)
	{
		XmlShader builder(&helper, &tree, kAll, kMaterialShaderProfile);
		ShaderResult result = builder.CreateShader(String(name), false, String(), nullptr);
		return builder.PlaceInMaterial(material, id, result);
	}

	XmlMap map;
	XmlHelper helper;
	ShaderTree tree;
	BaseMaterial* material = nullptr;
};

// The shaders below a node, in list order.
std::vector<BaseShader*> ShadersBelow(BaseShader* first)
{
	std::vector<BaseShader*> out;
	for (BaseShader* s = first; s; s = s->GetNext())
		out.push_back(s);
	return out;
}

TEST_F(CoreTest, SimpleShadersWithTheirParametersAndChildren)
{
	Noise("A").Param("Sub", 12, 1100, Txt("B,C")).Param("Curves", 0, 1054, Txt("G")).Parent("BlurOffset", 1012, 1001068, 3, Real(0.5));
	Noise("B");
	AddEntry(tree, "C", "ShImage", 1019, 1012, 5833)
		.Param("File", 1000, 13, Txt("/tex/a.png"))
		.Param("AlphaOnly", 0, 1, Integer(1))
		.Param("MirrorX", 0, 1, Integer(0))
		.Parent("BlendMode", 1011, 2000, 150, Txt("SOFT"));
	AddEntry(tree, "G", "GradCurves", 1054, 0, 0).Param("Depth", 20, 3, Real(7.0));
	Noise("D");
	ASSERT_TRUE(Place("A", 500));
	ASSERT_TRUE(Place("D", 501));
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{});

	// Each shader of the material goes to the front of its list; children are appended in order.
	const std::vector<BaseShader*> top = ShadersBelow(material->GetFirstShader());
	ASSERT_EQ(top.size(), 2u);
	BaseShader* a = top[1];
	EXPECT_EQ(material->GetDataInstance()->GetLink(500), a);
	EXPECT_EQ(material->GetDataInstance()->GetLink(501), top[0]);
	const BaseContainer* data = a->GetDataInstance();
	EXPECT_EQ(a->GetType(), 2000);
	EXPECT_EQ(data->GetFloat(10), 2.0);
	EXPECT_EQ(data->GetInt32(11), 3);
	EXPECT_EQ(data->GetFloat(20), 7.0);        // from the parameter group
	EXPECT_EQ(data->GetFloat(1001068), 0.5);   // a parent parameter of a standalone shader
	const std::vector<BaseShader*> children = ShadersBelow(a->GetDown());
	ASSERT_EQ(children.size(), 2u);
	EXPECT_EQ(children[0]->GetType(), 2000);
	EXPECT_EQ(children[1]->GetType(), Xbitmap);
	// Both links of one parameter went under its id: the later one holds it.
	EXPECT_EQ(data->GetLink(12), children[1]);
	EXPECT_EQ(children[1]->GetDataInstance()->GetString(1000), String("/tex/a.png"));
	// A blend parameter is for shaders of layers only.
	EXPECT_FALSE(children[1]->GetDataInstance()->HasData(2000));
}

// A parameter that neither the records nor the tables give a value writes nothing: the shader
// keeps the entries it has of its own.
TEST_F(CoreTest, AParameterWithoutAValueKeepsTheShadersOwnEntry)
{
	Noise("A").Param("Sub", 12, 1100, Value()).Param("Depth", 13, 3, Value());
	ShaderResult result = Build("A");
	ASSERT_EQ(result.kind, ShaderResult::SHADER);
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{});
	const BaseContainer* data = result.shader->GetDataInstance();
	EXPECT_EQ(data->GetFloat(10), 2.0);
	EXPECT_FALSE(data->HasData(12));
	EXPECT_FALSE(data->HasData(13));
}

TEST_F(CoreTest, FaultsOfParametersAndNames)
{
	struct Case
	{
		const char* what;
		std::function<void(EntryRef)> change;
		std::vector<std::string> lines;
	};
	const std::vector<Case> cases = {
		{"an enum name not in the map", [](EntryRef e) { e.Param("Mode", 11, 150, Txt("HARD")); },
		 {"Error: Cannot find Channel Enum: 150 HARD", "Error: Not found enum value: NOISE_MODE"}},
		{"text in a plain parameter", [](EntryRef e) { e.Param("Scale", 10, 3, Txt("big")); },
		 {"Error: Unknown string parameter: NOISE_SCALE big"}},
		{"a missing parameter group", [](EntryRef e) { e.Param("Curves", 0, 1062, Txt("Q")); },
		 {"Error: Cannot set SubShader: NOISE_CURVES"}},
		{"a group given as a number", [](EntryRef e) { e.Param("Curves", 0, 1062, Real(1)); },
		 {"Error: Cannot set SubShader: NOISE_CURVES"}},
		{"an empty group", [](EntryRef e) { e.Param("Curves", 0, 1062, Txt("")); }, {}},
		{"a parameter without id", [](EntryRef e) { e.Param("MirrorX", 0, 1, Integer(1)); },
		 {"Error: parameter without ID: NOISE_MIRRORX"}},
		{"an absent link", [](EntryRef e) { e.Param("Sub", 12, 1100, Txt("Z")); },
		 {"Error: Not found shader in tree: Z", "Error: Cannot set shader: 'Z'", "Error: Cannot set shader: NOISE_SUB Z"}},
		{"a knot named as a shader", [](EntryRef e) { e.Param("Sub", 12, 1100, Txt("K")); },
		 {"Error: Shader without allocation: GKRGB 'K'", "Error: Cannot set shader: 'K'", "Error: Cannot set shader: NOISE_SUB K"}},
		{"a parent parameter that is not a number", [](EntryRef e) { e.Parent("BlurScale", 1012, 1001069, 3, Txt("x")); },
		 {"Error: Wrong Parent Parameter type: NOISE_BLURSCALE"}},
		{"a parent parameter without id", [](EntryRef e) { e.Parent("BlurScale", 1012, 0, 3, Real(1)); },
		 {"Error: Parent Parameter without ID: NOISE_BLURSCALE"}},
		{"an image alpha entry that is absent", [](EntryRef e) { e.Parent("ImgAlpha", 1011, 1002, 1010, Txt("Q")); },
		 {"Error: Not found ImgAlpha shader in tree: Q"}},
		{"an image alpha entry of another kind", [](EntryRef e) { e.Parent("ImgAlpha", 1011, 1002, 1010, Txt("K")); },
		 {"Error: ShaderRoot is not ImgAlpha: GKRGB"}},
	};
	for (const Case& c : cases)
	{
		tree.Clear();
		AddEntry(tree, "K", "GKRGB", 1001, 0, 0);
		c.change(Noise("A"));
		ShaderResult result = Build("A");
		EXPECT_EQ(result.kind, ShaderResult::SHADER) << c.what;
		EXPECT_EQ(TakeConsole(), c.lines) << c.what;
	}
	EXPECT_EQ(Build("none").kind, ShaderResult::NONE);
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Error: Not found shader in tree: none"});
	// A shader kind with no type to allocate.
	AddEntry(tree, "E", "Empty", 1101, 1012, 0);
	EXPECT_EQ(Build("E").kind, ShaderResult::NONE);
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Error: Shader without allocation: EMPTY 'E'"});
}

TEST_F(CoreTest, LinksThatLoopBackAreRefused)
{
	// A names B, B names A; a parameter group names itself.
	Noise("A").Param("Sub", 12, 1100, Txt("B"));
	Noise("B").Param("Sub", 12, 1100, Txt("A")).Param("Curves", 0, 1054, Txt("G"));
	AddEntry(tree, "G", "GradCurves", 1054, 0, 0).Param("Depth", 20, 3, Real(7.0)).Param("More", 0, 1054, Txt("G"));
	ASSERT_TRUE(Place("A", 500));
	// B's link and B's group go their own ways, in B's parameter order.
	const std::vector<std::string> lines = TakeConsole();
	EXPECT_EQ(lines.size(), 4u);
	EXPECT_TRUE(HasInOrder(lines, {"Warning: Shader link loops back to shader: A", "Error: Cannot set shader: 'A'",
								   "Error: Cannot set shader: NOISE_SUB A"}));
	EXPECT_TRUE(HasInOrder(lines, {"Warning: Shader link loops back to shader: G"}));
	BaseShader* a = material->GetFirstShader();
	ASSERT_NE(a, nullptr);
	BaseShader* b = a->GetDown();
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->GetDown(), nullptr);
	EXPECT_FALSE(b->GetDataInstance()->HasData(12));
	EXPECT_EQ(b->GetDataInstance()->GetFloat(20), 7.0);
}

TEST_F(CoreTest, ALongChainStopsAtTheDepthLimit)
{
	const Int32 length = XmlShader::kMaxDepth + 8;
	for (Int32 i = 1; i < length; ++i)
		Noise(std::to_string(i).c_str()).Param("Sub", 12, 1100, Txt(std::to_string(i + 1).c_str()));
	Noise(std::to_string(length).c_str());
	ASSERT_TRUE(Place("1", 500));
	const std::string next = std::to_string(XmlShader::kMaxDepth + 1);
	EXPECT_TRUE(HasInOrder(TakeConsole(), {"Warning: Shader links nested too deeply: " + next}));
	Int32 nested = 0;
	for (BaseShader* s = material->GetFirstShader(); s; s = s->GetDown())
		++nested;
	EXPECT_EQ(nested, XmlShader::kMaxDepth);
	// A chain within the limit is built whole.
	tree.Clear();
	for (Int32 i = 1; i < XmlShader::kMaxDepth; ++i)
		Noise(std::to_string(i).c_str()).Param("Sub", 12, 1100, Txt(std::to_string(i + 1).c_str()));
	Noise(std::to_string(XmlShader::kMaxDepth).c_str());
	ASSERT_TRUE(Place("1", 501));
	EXPECT_EQ(TakeConsole(), std::vector<std::string>{});
}

// Each shader names the next one three times: the names are followed until the material's limit,
// not three to the power of the chain's length times.
TEST_F(CoreTest, NamesThatMultiplyStopAtTheLimit)
{
	const Int32 length = 24;
	for (Int32 i = 1; i < length; ++i)
	{
		const std::string next = std::to_string(i + 1);
		Noise(std::to_string(i).c_str()).Param("Sub", 12, 1100, Txt((next + "," + next + "," + next).c_str()));
	}
	Noise(std::to_string(length).c_str());
	ASSERT_TRUE(Place("1", 500));
	const std::vector<std::string> lines = TakeConsole();
	size_t warnings = 0;
	for (const std::string& line : lines)
		warnings += line.rfind("Warning: Too many shaders named in one material: ", 0) == 0;
	EXPECT_EQ(warnings, 1u);
	Int32 made = 0;
	std::vector<BaseShader*> open = {material->GetFirstShader()};
	while (!open.empty())
	{
		BaseShader* s = open.back();
		open.pop_back();
		for (; s; s = s->GetNext())
		{
			++made;
			open.push_back(s->GetDown());
		}
	}
	EXPECT_EQ(made, XmlShader::kMaxSteps);
}
