// The shader builder in the material library's build: parameter records of the built-in material
// tables collected into a material's trees, every shader parameter built into a standard material
// the way the material processor hands them over, the material saved in a document and read back
// by the host's reader (kinds, order and the values that reached each shader, layer stack and
// reflectance layer); and trees written by hand for the faults the tables cannot produce.
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "c4d_basedocument.h"
#include "c4d_scenefile.h"
#include "c4d_scenefile_material.h"
#include "test_util.h"
#include "KIRVO_import_XmlShader.h"

namespace kirvo_build = kirvo::library;
#include "collection.h"
#include "shader_tree.h"

using namespace kirvo::library;
using namespace collectiontest;
using namespace shadertest;
using scenefile::SceneNode;
using scenefile::SceneValue;

namespace {

constexpr int32_t kMaterialShaders = 110131;
constexpr int32_t kShaderChildren = 110100;

// The nodes of a node's shader list (a material's) or child list (a shader's).
std::vector<const SceneNode*> Shaders(const SceneNode& node)
{
	std::vector<const SceneNode*> out;
	for (const scenefile::SceneList& list : node.lists)
	{
		if (list.chunkId == kMaterialShaders || list.chunkId == kShaderChildren)
			for (const SceneNode& child : list.nodes)
				out.push_back(&child);
	}
	return out;
}

int32_t TypeOf(const SceneNode& shader)
{
	return shader.pluginData.empty() ? 0 : shader.pluginData[0].type;
}

// "type[child, child]" down the shader tree.
std::string Describe(const SceneNode& shader)
{
	std::string out = std::to_string(TypeOf(shader));
	const std::vector<const SceneNode*> children = Shaders(shader);
	if (children.empty())
		return out;
	out += "[";
	for (size_t i = 0; i < children.size(); ++i)
		out += (i ? ", " : "") + Describe(*children[i]);
	return out + "]";
}

class LibraryShaderTest : public ::testing::Test
{
protected:
	LibraryShaderTest() : map(1.0) {}

	// Collects the records under the version, builds every shader parameter of the material's
	// channels into a new standard material (links under their id, roots with the parameter's name
	// and the material, one builder for the material), saves it and reads the file back.
	void Make(const std::vector<Record>& records, const char* version)
	{
		Collection c(map);
		c.Run(records, version);
		ConsoleCapture said;
		scenelib::BaseMaterial* made = scenelib::BaseMaterial::Allocate(scenelib::kStandardMaterialType);
		ASSERT_NE(made, nullptr);
		XmlShader builder(&c.helper, &c.shaders, XmlVersion(StringFromUtf8(version)), kMaterialShaderProfile);
		for (ChannelTree::Node& channel : c.tree)
		{
			for (ParamMap::Node& entry : channel.value.params)
			{
				const XmlParam& param = entry.value;
				const Bool root = param.c4dId == 0 && XmlHelper::IsShaderRoot(param.type);
				if (ValueKind(param.value) != VALUE_TEXT || !(root || (param.c4dId != 0 && XmlHelper::IsShaderLink(param.type))))
					continue;
				PtrArray<Text> names = SplitString(TextOfValue(param.value), StringFromUtf8(","));
				ASSERT_EQ(names.Count(), 1);
				ShaderResult result = builder.CreateShader(names[0], false, root ? entry.key : Text(), root ? made : nullptr);
				builder.PlaceInMaterial(made, param.c4dId, result);
			}
		}
		lines = said.lines;
		scenelib::BaseDocument* doc = scenelib::BaseDocument::Allocate();
		ASSERT_NE(doc, nullptr);
		doc->AddMaterial(made, nullptr);
		const std::string path = dir.File("material.c4d");
		ASSERT_TRUE(scenelib::WriteDocumentFile(doc, testutil::Path(path)));
		scenelib::BaseDocument::Destroy(doc);
		bytes = testutil::ReadFile(path);
		scenefile::Error error;
		ASSERT_TRUE(scenefile::ParseSceneFile(bytes.data(), bytes.size(), &parsed, &error)) << error.message;
		ASSERT_TRUE(scenefile::DecodeSceneDocument(parsed, &tree, &error)) << error.message;
		for (const scenefile::SceneList& list : tree.document.lists)
		{
			if (list.chunkId == 110308 && !list.nodes.empty())
				material = &list.nodes[0];
		}
		ASSERT_NE(material, nullptr);
	}

	// The node that the link under id of node points to.
	const SceneNode* Linked(const SceneNode& node, int32_t id) const
	{
		const SceneValue* value = node.data.Find(id);
		return value && value->tag == 133 ? tree.Target(scenefile::LinkIdentity(value->bytes)) : nullptr;
	}

	const SceneValue& At(const SceneNode& node, int32_t id) const
	{
		static const SceneValue none;
		const SceneValue* value = node.data.Find(id);
		return value ? *value : none;
	}

	XmlMap map;
	testutil::TempDir dir;
	std::vector<std::string> lines;
	testutil::Bytes bytes;
	scenefile::Document parsed;
	scenefile::SceneDocumentTree tree;
	const SceneNode* material = nullptr;
};

} // namespace

TEST_F(LibraryShaderTest, LayerShaderWithFolderEffectsAndColorize)
{
	// Layers: a noise with blend settings and image alpha, a folder of two shaders, an absent
	// entry, a hue effect and a colorize effect with its gradient.
	Make({Record("C4D_CHCOL_Texture").Textual("1"), Record("C4D_SHLAYER_Shaders_1").Textual("2,3,99,4,8"),
		  Record("C4D_SHNOISE_Seed_2").Number(7), Record("C4D_SHNOISE_BlendMode_2").Textual("Multiply"),
		  Record("C4D_SHNOISE_BlendStre_2").Number(0.5), Record("C4D_SHNOISE_ImgAlpha_2").Textual("20"),
		  Record("C4D_IMGALPHA_InvImage_20").Number(1), Record("C4D_IMGALPHA_InvAlpha_20").Number(1),
		  Record("C4D_SHFOLDER_Shaders_3").Textual("5,6"), Record("C4D_SHCOLOR_Brightness_5").Number(0.5),
		  Record("C4D_SHNOISE_Seed_6").Number(9), Record("C4D_EFHSL_Hue_4").Number(0.25),
		  Record("C4D_EFCOLORIZE_Gradient_8").Textual("9"), Record("C4D_GRADIENTRGB_Knots_9").Textual("10,11"),
		  Record("C4D_GKRGB_Position_10").Number(0), Record("C4D_GKRGB_Position_11").Number(1)},
		 "1_6");
	EXPECT_EQ(lines, (std::vector<std::string>{"Error: Not found Layer SubShader in tree: 99",
												"Error: Cannot set Layer SubShader: SHLAYER_SHADERS 99"}));

	// The layer shader, first in the material's list, with its layers' shaders as children in the
	// order built.
	const SceneNode* layerShader = Linked(*material, 8000);
	ASSERT_NE(layerShader, nullptr);
	EXPECT_EQ(Describe(*layerShader), "1011123[1011116, 5832, 1011116]");
	const std::vector<const SceneNode*> children = Shaders(*layerShader);
	EXPECT_EQ(At(*children[0], 1024).integer, 7);
	EXPECT_EQ(At(*children[1], 1001).numbers, std::vector<double>{0.5});
	EXPECT_EQ(At(*children[2], 1024).integer, 9);
	// The shaders of layers take no parent parameters of their own.
	EXPECT_EQ(At(*children[0], 2000).tag, 0);

	const SceneValue& stack = At(*layerShader, 1001);
	ASSERT_NE(stack.blendLayers, nullptr);
	const std::vector<scenefile::BlendLayerRecord>& layers = stack.blendLayers->layers;
	ASSERT_EQ(layers.size(), 4u);
	// Ids count every listed name, the absent one too; a folder counts its own from 2.
	EXPECT_EQ(layers[0].kind, 2);
	EXPECT_EQ(layers[0].id, 2);
	EXPECT_EQ(layers[0].flags, 1 | 2 | 4);  // invert image and invert alpha
	EXPECT_EQ(tree.Target(scenefile::LinkIdentity(layers[0].link)), children[0]);
	EXPECT_EQ(layers[1].kind, 1);
	EXPECT_EQ(layers[1].id, 3);
	ASSERT_EQ(layers[1].children.size(), 2u);
	EXPECT_EQ(layers[1].children[0].id, 2);
	EXPECT_EQ(layers[1].children[1].id, 3);
	EXPECT_EQ(tree.Target(scenefile::LinkIdentity(layers[1].children[1].link)), children[2]);
	EXPECT_EQ(layers[2].kind, 4);
	EXPECT_EQ(layers[2].id, 5);
	EXPECT_EQ(layers[3].kind, 6);
	EXPECT_EQ(layers[3].id, 6);
	ASSERT_NE(layers[3].gradient, nullptr);
	ASSERT_EQ(layers[3].gradient->knots.knots.size(), 2u);
	EXPECT_EQ(layers[3].gradient->knots.knots[1].position, 1.0);
	// The blend settings of the noise's layer: mode "Multiply" (2) at half strength.
	const std::map<std::string, std::vector<double>> fields(layers[0].fields.begin(), layers[0].fields.end());
	EXPECT_EQ(fields.at("blendMode"), std::vector<double>{2});
	EXPECT_EQ(fields.at("blendStrength"), std::vector<double>{0.5});
}

TEST_F(LibraryShaderTest, GradientsAndSplineCurves)
{
	// A filter whose curves group names two spline curves, and a gradient shader whose gradient
	// has an alpha gradient of grey knots.
	Make({Record("C4D_CHCOL_Texture").Textual("1"), Record("C4D_SHFILTER_GradCurves_1").Textual("2"),
		  Record("C4D_GRADCURVES_RGB_2").Textual("3"), Record("C4D_GRADCURVES_Red_2").Textual("8"),
		  Record("C4D_SPLINESTRUCTF_Knots_3").Textual("4,5,6,7"), Record("C4D_SPLINEKNOTF_PosX_4").Number(0),
		  Record("C4D_SPLINEKNOTF_PosY_4").Number(0), Record("C4D_SPLINEKNOTF_PosX_5").Number(0.3),
		  Record("C4D_SPLINEKNOTF_PosY_5").Number(0.6), Record("C4D_SPLINEKNOTF_Interpol_5").Textual("Linear"),
		  Record("C4D_SPLINEKNOTF_PosX_6").Number(0.7), Record("C4D_SPLINEKNOTF_PosY_6").Number(0.9),
		  Record("C4D_SPLINEKNOTF_TangentRX_6").Number(0.05), Record("C4D_SPLINEKNOTF_PosX_7").Number(1),
		  Record("C4D_SPLINEKNOTF_PosY_7").Number(1), Record("C4D_SPLINESTRUCTF_Knots_8").Textual("4,98"),
		  Record("C4D_CHLUM_Texture").Textual("20"), Record("C4D_SHGRADIENT_Gradient_20").Textual("21"),
		  Record("C4D_GRADIENTRGBA_Knots_21").Textual("22,29,23"), Record("C4D_GRADIENTRGBA_Alpha_21").Textual("24"),
		  Record("C4D_GKRGB_Color_22").Numbers(3, 0, {1, 0, 0}), Record("C4D_GKRGB_Position_22").Number(0.2),
		  Record("C4D_GKRGB_Bias_22").Number(0.4), Record("C4D_GKRGB_Position_23").Number(0.9),
		  Record("C4D_GRADIENTGS_Knots_24").Textual("25"), Record("C4D_GKGS_Color_25").Number(0.25),
		  Record("C4D_GKGS_Position_25").Number(0.5)},
		 "1_6");
	EXPECT_EQ(lines, std::vector<std::string>{"Error: Cannot found knots in spline shader: SPLINESTRUCTF"});

	const SceneNode* filter = Linked(*material, 8000);
	ASSERT_NE(filter, nullptr);
	EXPECT_EQ(Describe(*filter), "1011128");
	// The curves group's splines under their own ids of the filter.
	const SceneValue& rgb = At(*filter, 10002);
	ASSERT_NE(rgb.spline, nullptr);
	ASSERT_EQ(rgb.spline->knots.size(), 4u);
	const scenefile::SplineKnot& second = rgb.spline->knots[1];
	EXPECT_EQ(second.position[0], 0.3);
	EXPECT_EQ(second.position[1], 0.6);
	EXPECT_EQ(second.interpolation, 1);  // "Linear"
	EXPECT_EQ(second.left[0], -1.0);     // the knot kind's defaults
	EXPECT_EQ(rgb.spline->knots[2].right[0], 0.05);
	EXPECT_EQ(rgb.spline->knots[3].position[0], 1.0);
	// A list with an absent name: its knot keeps its place on the diagonal.
	const SceneValue& red = At(*filter, 10003);
	ASSERT_NE(red.spline, nullptr);
	ASSERT_EQ(red.spline->knots.size(), 2u);
	EXPECT_EQ(red.spline->knots[1].position[0], 1.0);
	EXPECT_EQ(red.spline->knots[1].position[1], 1.0);

	const SceneNode* shader = Linked(*material, 8002);
	ASSERT_NE(shader, nullptr);
	const SceneValue& value = At(*shader, 1007);
	ASSERT_NE(value.gradient, nullptr);
	// The absent knot is passed over; the knots stand in the order of the list.
	const std::vector<scenefile::GradientKnot>& knots = value.gradient->knots.knots;
	ASSERT_EQ(knots.size(), 2u);
	EXPECT_EQ(std::vector<double>(knots[0].color, knots[0].color + 3), (std::vector<double>{1, 0, 0}));
	EXPECT_EQ(knots[0].position, 0.2);
	EXPECT_EQ(knots[0].bias, 0.4);
	EXPECT_EQ(knots[0].interpolation, 2);
	EXPECT_EQ(knots[1].position, 0.9);
	EXPECT_LT(knots[0].index, knots[1].index);
	ASSERT_TRUE(value.gradient->hasAlpha);
	ASSERT_EQ(value.gradient->alpha.knots.size(), 1u);
	const scenefile::GradientKnot& grey = value.gradient->alpha.knots[0];
	EXPECT_EQ(std::vector<double>(grey.color, grey.color + 3), (std::vector<double>{0.25, 0.25, 0.25}));
}

TEST_F(LibraryShaderTest, VariationShaderWithTextureSlots)
{
	// Three slots: a noise (inactive, probability 0.25), a colour, and a gradient that is no
	// shader; a seed, a secondary texture and the colour group's gradient.
	Make({Record("C4D_CHCOL_Texture").Textual("1"), Record("C4D_SHVARIATION_CV_1").Textual("2"),
		  Record("C4D_SHVARIATION_SM_1").Textual("30"), Record("C4D_SEEDMODE_Seed_30").Number(99),
		  Record("C4D_COLVAR_VSH_2").Textual("3"), Record("C4D_COLVAR_Gradient_2").Textual("9"),
		  Record("C4D_COLVAR_SecTex_2").Textual("10"), Record("C4D_VSH_VAS_3").Textual("4,5,6"),
		  Record("C4D_VAS_TXT_4").Textual("7"), Record("C4D_VAS_ACT_4").Number(0), Record("C4D_VAS_PRO_4").Number(0.25),
		  Record("C4D_VAS_TXT_5").Textual("8"), Record("C4D_VAS_TXT_6").Textual("9"), Record("C4D_SHNOISE_Seed_7").Number(1),
		  Record("C4D_SHCOLOR_Brightness_8").Number(0.5), Record("C4D_GRADIENTRGB_Knots_9").Textual("11,12"),
		  Record("C4D_GKRGB_Position_11").Number(0), Record("C4D_GKRGB_Position_12").Number(1),
		  Record("C4D_SHNOISE_Seed_10").Number(3)},
		 "1_6");
	EXPECT_EQ(lines, std::vector<std::string>{"Error: SubShader error: VAS_TXT"});

	const SceneNode* variation = Linked(*material, 8000);
	ASSERT_NE(variation, nullptr);
	EXPECT_EQ(TypeOf(*variation), 1033825);
	// The default slot gave way to the three added ones.
	EXPECT_EQ(At(*variation, 11050).integer, 3);
	const SceneNode* noise = Linked(*variation, 1050);
	const SceneNode* colour = Linked(*variation, 1051);
	ASSERT_TRUE(noise && colour);
	EXPECT_EQ(TypeOf(*noise), 1011116);
	EXPECT_EQ(TypeOf(*colour), 5832);
	EXPECT_EQ(Linked(*variation, 1052), nullptr);
	EXPECT_EQ(At(*variation, 9050).integer, 0);
	EXPECT_EQ(At(*variation, 10050).numbers, std::vector<double>{0.25});
	EXPECT_EQ(At(*variation, 9051).integer, 1);
	EXPECT_EQ(At(*variation, 10052).numbers, std::vector<double>{1.0});
	// The groups' own parameters on the variation shader: the seed, the secondary texture as a
	// child, the gradient in place of the default one.
	EXPECT_EQ(At(*variation, 1000).integer, 99);
	const SceneNode* secondary = Linked(*variation, 30003);
	ASSERT_NE(secondary, nullptr);
	EXPECT_EQ(At(*secondary, 1024).integer, 3);
	ASSERT_NE(At(*variation, 30005).gradient, nullptr);
	EXPECT_EQ(At(*variation, 30005).gradient->knots.knots.size(), 2u);
	EXPECT_EQ(At(*variation, 30005).gradient->knots.knots[0].position, 0.0);
	std::multiset<int32_t> children;
	for (const SceneNode* child : Shaders(*variation))
		children.insert(TypeOf(*child));
	EXPECT_EQ(children, (std::multiset<int32_t>{1011116, 1011116, 5832}));
}

namespace {

// The layers of the material's reflectance stack in the file, and each one's name (the container
// entry of its block).
std::vector<std::pair<std::string, int32_t>> ReflectanceLayers(const SceneNode& material)
{
	std::vector<std::pair<std::string, int32_t>> out;
	const SceneValue* stack = material.data.Find(32928);
	if (!stack || !stack->reflectanceLayers)
		return out;
	for (const scenefile::ReflectanceLayerRecord& layer : stack->reflectanceLayers->layers)
	{
		const SceneValue* name = material.data.Find((layer.id + 1024) * 512 + 21);
		out.emplace_back(name ? std::string(name->text.begin(), name->text.end()) : "", layer.flags);
	}
	return out;
}

double AmountOf(const SceneNode& material, const std::string& layerName)
{
	const SceneValue* stack = material.data.Find(32928);
	for (const scenefile::ReflectanceLayerRecord& layer : stack->reflectanceLayers->layers)
	{
		const int32_t base = (layer.id + 1024) * 512;
		const SceneValue* name = material.data.Find(base + 21);
		const SceneValue* amount = material.data.Find(base + 82);
		if (name && std::string(name->text.begin(), name->text.end()) == layerName)
			return amount && amount->numbers.size() == 1 ? amount->numbers[0] : -1.0;
	}
	return -2.0;
}

} // namespace

TEST_F(LibraryShaderTest, ReflectanceLayersOfVersion15AreNamedByTheirExporterName)
{
	Make({Record("C4D_VER_MAIN").Number(1), Record("C4D_VER_SUB").Number(5), Record("C4D_CHRFL_RefLayerT").Textual("1"),
		  Record("C4D_CHRFL_RefLayer1").Textual("2"), Record("C4D_CHRFL_RefLayer2").Textual("3"),
		  Record("C4D_REFLAYER_Amount_1").Number(0.1), Record("C4D_REFLAYER_State_1").Number(1),
		  Record("C4D_REFLAYER_Amount_2").Number(0.3), Record("C4D_REFLAYER_State_2").Number(1),
		  Record("C4D_REFLAYER_Amount_3").Number(0.6)},
		 "1_5");
	EXPECT_EQ(lines, std::vector<std::string>{});
	// The default specular layer gave way; the transparency layer was taken as it was. The third
	// layer's "State" is the table's 0: inactive.
	std::vector<std::pair<std::string, int32_t>> layers = ReflectanceLayers(*material);
	std::sort(layers.begin(), layers.end());
	EXPECT_EQ(layers, (std::vector<std::pair<std::string, int32_t>>{{" * Transparency *", 10}, {"Layer 1", 2}, {"Layer 2", 0}}));
	EXPECT_EQ(AmountOf(*material, " * Transparency *"), 0.1);
	EXPECT_EQ(AmountOf(*material, "Layer 1"), 0.3);
	EXPECT_EQ(AmountOf(*material, "Layer 2"), 0.6);
	EXPECT_EQ(At(*material, 33008).integer, 1);
}

TEST_F(LibraryShaderTest, ReflectanceLayersOfVersion16AreNamedByTheirCount)
{
	// The transparency layer listed first counts as the first layer made; the second layer's
	// colour part names a texture.
	Make({Record("C4D_CHRFL_RLS").Textual("10"), Record("C4D_RLS_RefLayer_10").Textual("11,12,13"),
		  Record("C4D_REFLAYERT_State_11").Number(0), Record("C4D_REFLAYER_Amount_12").Number(0.3),
		  Record("C4D_REFLAYER_RLCo_12").Textual("14"), Record("C4D_RLCOLOR_Color_14").Numbers(3, 0, {1, 0, 0}),
		  Record("C4D_RLCOLOR_Texture_14").Textual("15"), Record("C4D_SHNOISE_Seed_15").Number(5),
		  Record("C4D_REFLAYER_Amount_13").Number(0.6)},
		 "1_6");
	// The list's other root names nothing.
	EXPECT_EQ(lines, std::vector<std::string>{"Error: Root Reflections layer type is wrong: RLS_REFLAYERT"});
	EXPECT_EQ(ReflectanceLayers(*material),
			  (std::vector<std::pair<std::string, int32_t>>{{"Layer 3", 2}, {"Layer 2", 2}, {" * Transparency *", 8}}));
	EXPECT_EQ(AmountOf(*material, "Layer 2"), 0.3);
	EXPECT_EQ(AmountOf(*material, "Layer 3"), 0.6);
	// "Layer 2" has id 4: its colour and texture in its block.
	const int32_t base = (4 + 1024) * 512;
	EXPECT_EQ(At(*material, base + 65).numbers, (std::vector<double>{1, 0, 0}));
	const SceneNode* texture = Linked(*material, base + 67);
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(At(*texture, 1024).integer, 5);
	bool listed = false;
	for (const SceneNode* shader : Shaders(*material))
		listed = listed || shader == texture;
	EXPECT_TRUE(listed);
}

TEST_F(LibraryShaderTest, AMaterialHoldsAtMostSixteenReflectanceLayers)
{
	std::vector<Record> records = {Record("C4D_CHRFL_RLS").Textual("10")};
	std::string names;
	for (int i = 11; i <= 26; ++i)
	{
		names += (names.empty() ? "" : ",") + std::to_string(i);
		records.push_back(Record("C4D_REFLAYER_Amount_" + std::to_string(i)).Number(i / 100.0));
	}
	records.push_back(Record("C4D_RLS_RefLayer_10").Textual(names));
	Make(records, "1_6");
	// Fifteen layers beside the transparency layer; the sixteenth is refused and sets nothing.
	EXPECT_EQ(lines.size(), 3u);
	EXPECT_TRUE(HasInOrder(lines, {"Error: Cannot add Reflection Layer: 26", "Error: Cannot create Reflection Shader: 26"}));
	const std::vector<std::pair<std::string, int32_t>> layers = ReflectanceLayers(*material);
	ASSERT_EQ(layers.size(), 16u);
	EXPECT_EQ(layers.front().first, "Layer 15");
	EXPECT_EQ(AmountOf(*material, "Layer 15"), 0.25);
	for (const auto& entry : material->data.entries)
	{
		if (entry.second.numbers.size() == 1)
		{
			EXPECT_NE(entry.second.numbers[0], 0.26) << entry.first;
		}
	}
}

namespace {

// Trees written by hand, built with the library's maps (enum names of "1_6") into a standard
// material kept in memory.
class HandTreeTest : public ::testing::Test
{
protected:
	HandTreeTest() : map(1.0), helper(&map, 1.0, FileName(StringFromUtf8("/tex"))), material(scenelib::Material::Allocate()) {}
	~HandTreeTest() override { scenelib::BaseMaterial::Destroy(reinterpret_cast<scenelib::BaseMaterial**>(&material)); }

	ShaderResult Build(const char* name, const char* version = "1_6", const char* paramName = "")
	{
		ConsoleCapture said;
		XmlShader builder(&helper, &tree, XmlVersion(StringFromUtf8(version)), kMaterialShaderProfile);
		ShaderResult result = builder.CreateShader(StringFromUtf8(name), false, StringFromUtf8(paramName), material);
		lines = said.lines;
		return result;
	}

	EntryRef Knot(const char* name, Float64 position)
	{
		return AddEntry(tree, name, "GKRGB", 1001, 0, 0)
			.Param("Color", 0, 12, Vec(1, 0, 0))
			.Param("Intensity", 0, 5, Real(1))
			.Param("Position", 0, 5, Real(position))
			.Param("Bias", 0, 5, Real(0.5));
	}

	EntryRef Noise(const char* name)
	{
		return AddEntry(tree, name, "ShNoise", 1016, 1012, 1011116).Param("Seed", 1024, 2, Integer(1));
	}

	XmlMap map;
	XmlHelper helper;
	ShaderTree tree;
	scenelib::Material* material;
	std::vector<std::string> lines;
};

} // namespace

TEST_F(HandTreeTest, GradientKnotsAndAlphaGradients)
{
	Knot("K1", 0.0);
	AddEntry(tree, "K2", "GKGS", 1002, 0, 0).Param("Color", 0, 6, Real(0.25)).Param("Position", 0, 5, Real(1));
	AddEntry(tree, "RGB", "GradientRGB", 1004, 1003, 0)
		.Param("Interpol", 1000, 102, Txt("LINEAR"))
		.Param("Knots", 0, 1001, Txt("K1,K9,K2"))
		.Param("Alpha", 0, 1005, Txt("RGB"))
		.Param("Sub", 5, 1012, Txt("K1"))
		.Parent("Size", 1003, 7, 5, Real(1));
	AddEntry(tree, "SELF", "GradientRGBA", 1006, 1003, 0).Param("Knots", 0, 1001, Txt("K1")).Param("Alpha", 0, 1005, Txt("SELF"));
	AddEntry(tree, "TWO", "GradientRGBA", 1006, 1003, 0).Param("Alpha", 0, 1005, Txt("RGB,RGB"));

	ShaderResult rgb = Build("RGB");
	ASSERT_EQ(rgb.kind, ShaderResult::GRADIENT);
	std::vector<std::string> expected = {"Error: Parent parameters not allowed in Gradient: GRADIENTRGB",
										 "Error: Cannot found all Gradient Knot parameter: GKGS",
										 "Error: parameter without ID: GRADIENTRGB_ALPHA",
										 "Error: Gradient not contain SubShader with id: GRADIENTRGB_SUB"};
	std::sort(expected.begin(), expected.end());
	std::sort(lines.begin(), lines.end());
	EXPECT_EQ(lines, expected);
	ASSERT_EQ(rgb.gradient->KnotCount(), 2);
	EXPECT_EQ(rgb.gradient->GetKnot(0).position, 0.0);
	// A grey knot of a Float colour; what it lacks keeps the start values.
	const scenelib::ColorGradientKnot grey = rgb.gradient->GetKnot(1);
	EXPECT_EQ(grey.color.x, 0.25);
	EXPECT_EQ(grey.color.z, 0.25);
	EXPECT_EQ(grey.brightness, 1.0);
	EXPECT_EQ(grey.bias, 0.5);
	EXPECT_LT(rgb.gradient->GetKnot(0).index, grey.index);
	EXPECT_EQ(rgb.gradient->AlphaGradient(), nullptr);

	// An alpha gradient that names its own gradient is refused; one naming two is passed over.
	ShaderResult self = Build("SELF");
	EXPECT_EQ(lines, std::vector<std::string>{"Warning: Shader link loops back to shader: SELF"});
	ASSERT_NE(self.gradient->AlphaGradient(), nullptr);
	EXPECT_EQ(self.gradient->AlphaGradient()->KnotCount(), 0);
	ShaderResult two = Build("TWO");
	EXPECT_EQ(lines, std::vector<std::string>{});
	EXPECT_EQ(two.gradient->AlphaGradient(), nullptr);
}

TEST_F(HandTreeTest, SplineKnotsAndTheirFaults)
{
	AddEntry(tree, "P1", "SplineKnot", 1007, 0, 0)
		.Param("PosX", 0, 4, Real(0.1))
		.Param("PosY", 0, 3, Real(0.2))
		.Param("Interpol", 0, 134, Txt("CUBIC"))
		.Param("TangentLX", 0, 3, Real(-0.1))
		.Param("TangentLY", 0, 3, Real(0))
		.Param("TangentRX", 0, 3, Real(0.1))
		.Param("TangentRY", 0, 3, Real(0));
	AddEntry(tree, "P2", "SplineKnot", 1007, 0, 0).Param("PosX", 0, 4, Real(0.5)).Param("PosY", 0, 3, Txt("high"));
	AddEntry(tree, "P3", "SplineKnotF", 1052, 0, 0).Param("PosX", 0, 3, Real(0.7)).Param("Interpol", 0, 134, Real(1));
	AddEntry(tree, "S", "SplineStruct", 1008, 0, 0).Param("Knots", 0, 1007, Txt("P1,P2,P3,K,P9")).Param("Foo", 0, 3, Real(1));
	Knot("K", 0.5);
	ShaderResult spline = Build("S");
	ASSERT_EQ(spline.kind, ShaderResult::SPLINE);
	EXPECT_TRUE(HasInOrder(lines, {"Error: Wrong spline shader parameters count: SPLINESTRUCT 2"}));
	EXPECT_TRUE(HasInOrder(lines, {"Error: Wrong parameter in spline: SPLINESTRUCT_FOO"}));
	EXPECT_TRUE(HasInOrder(lines, {"Error: Wrong Spline Knot 'POSY' data: SPLINEKNOT_POSY",
								   "Error: Cannot found all Spline Knot parameter: SPLINEKNOT",
								   "Error: Cannot found all Spline Knot parameter: SPLINEKNOTF",
								   "Error: ShaderRoot is not SplineKnot: GKRGB",
								   "Error: Cannot found knots in spline shader: SPLINESTRUCT"}));
	EXPECT_EQ(lines.size(), 7u);
	ASSERT_EQ(spline.spline->KnotCount(), 5);
	const scenelib::SplineCurveKnot* first = spline.spline->KnotAt(0);
	EXPECT_EQ(first->position.x, 0.1);
	EXPECT_EQ(first->leftTangent.x, -0.1);
	EXPECT_EQ(first->interpolation, 2);
	// Missing and refused values are 0; an interpolation given as a number is not taken.
	EXPECT_EQ(spline.spline->KnotAt(1)->position.y, 0.0);
	EXPECT_EQ(spline.spline->KnotAt(2)->interpolation, 0);
	// The knot of another kind and the absent one keep their places on the diagonal.
	EXPECT_EQ(spline.spline->KnotAt(3)->position.x, 0.75);
	EXPECT_EQ(spline.spline->KnotAt(4)->position.y, 1.0);
}

TEST_F(HandTreeTest, LayerFaultsAndLoops)
{
	AddEntry(tree, "L", "ShLayer", 1013, 1012, 1011123).Param("Shaders", 0, 1009, Txt("F,X,E,N,M"));
	AddEntry(tree, "F", "ShFolder", 1014, 1011, 0).Param("Shaders", 0, 1009, Txt("F"));
	AddEntry(tree, "X", "ImgAlpha", 1010, 0, 0);
	AddEntry(tree, "E", "EfColorize", 2005, 2001, 6).Param("Gradient", 2001, 1004, Txt("RGB,RGB"));
	AddEntry(tree, "N", "ShOther", 1100, 1011, 5832);
	AddEntry(tree, "M", "ShLayer", 1013, 1012, 1011123).Param("Shaders", 0, 1009, Txt("L"));
	AddEntry(tree, "RGB", "GradientRGB", 1004, 1003, 0);
	ShaderResult layers = Build("L");
	ASSERT_EQ(layers.kind, ShaderResult::SHADER);
	EXPECT_EQ(lines, (std::vector<std::string>{
						 "Warning: Shader link loops back to shader: F",
						 "Error: Unknown LayerType: X",
						 "Error: Cannot set LayerSubShader: 'X'",
						 "Error: Cannot set Layer SubShader: SHLAYER_SHADERS X",
						 "Error: Wrong shader count: EFCOLORIZE_GRADIENT 2",
						 "Error: TypeColorize shader error: EFCOLORIZE_GRADIENT",
						 "Error: Cannot set LayerSubShader: 'N'",
						 "Error: Cannot set Layer SubShader: SHLAYER_SHADERS N",
						 // M's layer names L, which is being built.
						 "Warning: Shader link loops back to shader: L",
						 "Error: TypeShader shader error: 'L'",
					 }));
	const auto* stack = static_cast<const scenelib::iBlendDataType*>(
		layers.shader->DataContainer().GetCustomData(1001, scenelib::kCustomBlendLayers));
	ASSERT_NE(stack, nullptr);
	const scenelib::CBlendLayers* list = stack->Layers();
	ASSERT_EQ(list->Count(), 4);
	// The folder that names itself is empty.
	EXPECT_EQ(list->LayerAt(0)->Kind(), 1);
	EXPECT_EQ(static_cast<const scenelib::BlendFolder*>(list->LayerAt(0))->Children()->Count(), 0);
	EXPECT_EQ(list->LayerAt(1)->Kind(), 6);
	EXPECT_EQ(list->LayerAt(1)->Id(), 4);
	// A shader layer whose kind does not derive from the simple shader stays without shader.
	EXPECT_EQ(list->LayerAt(2)->Kind(), 2);
	EXPECT_EQ(static_cast<const scenelib::BlendShader*>(list->LayerAt(2))->LinkedNode(), nullptr);
	// The layer shader of the last layer is its child, with an empty stack of its own.
	EXPECT_EQ(list->LayerAt(3)->Id(), 6);
	ASSERT_NE(layers.shader->FirstChildShader(), nullptr);
	EXPECT_EQ(static_cast<const scenelib::BlendShader*>(list->LayerAt(3))->LinkedNode(), layers.shader->FirstChildShader());
}

TEST_F(HandTreeTest, VariationFaults)
{
	AddEntry(tree, "V", "ShVariation", 1049, 1012, 1033825);
	ShaderResult plain = Build("V");
	ASSERT_EQ(plain.kind, ShaderResult::SHADER);
	// Without slots of its own it keeps the default one.
	auto* data = static_cast<scenelib::VariationShaderData*>(plain.shader->AttachedData());
	ASSERT_EQ(data->TextureSlotCount(), 1);
	EXPECT_EQ(data->GetTextureSlot(0).shader, nullptr);
	EXPECT_TRUE(data->GetTextureSlot(0).active);
	EXPECT_EQ(data->GetTextureSlot(0).probability, 1.0);

	AddEntry(tree, "W", "ShVariation", 1049, 1012, 1033825).Param("CV", 0, 1045, Txt("C")).Param("GV", 0, 1046, Txt("A"));
	AddEntry(tree, "C", "ColVar", 1045, 0, 0).Param("VSH", 0, 1044, Txt("H"));
	AddEntry(tree, "H", "VSH", 1044, 0, 0).Param("VAS", 0, 1043, Txt("A"));
	AddEntry(tree, "A", "VAS", 1043, 0, 0)
		.Param("TXT", 1050, 1009, Txt("N1,N2"))
		.Param("ACT", 9050, 1, Real(1))
		.Param("Foo", 77, 1, Integer(1));
	ShaderResult slots = Build("W");
	ASSERT_EQ(slots.kind, ShaderResult::SHADER);
	std::vector<std::string> expected = {"Error: Wrong shader count: VAS_TXT 2",
										 "Error: SubShader error: VAS_TXT",
										 "Error: Wrong VariShader 'ACT' data: VAS_ACT",
										 "Error: Unknown parameter Id in VariationData: 77 FOO",
										 "Error: This is not Vari Shader: A",
										 "Error: Variation SubShader error: SHVARIATION_GV"};
	std::sort(expected.begin(), expected.end());
	std::sort(lines.begin(), lines.end());
	EXPECT_EQ(lines, expected);
	// The slot without shader still counts: the default slot gave way.
	data = static_cast<scenelib::VariationShaderData*>(slots.shader->AttachedData());
	ASSERT_EQ(data->TextureSlotCount(), 1);
	EXPECT_EQ(data->GetTextureSlot(0).shader, nullptr);
}

TEST_F(HandTreeTest, ReflectanceFaults)
{
	AddEntry(tree, "R", "RLS", 1916, 0, 0).Param("RefLayer", 0, 1914, Txt("L"));
	AddEntry(tree, "L", "RefLayer", 1914, 0, 0)
		.Param("State", 0, 1, Txt("on"))
		.Param("RLCo", 0, 1901, Txt("Z"))
		.Param("RLMa", 0, 1902, Txt("P"))
		.Param("Amount", 82, 5, Real(0.5));
	AddEntry(tree, "P", "RLMask", 1902, 0, 0).Param("Color", 81, 12, Vec(0, 1, 0)).Param("RLCo", 0, 1901, Txt("L"));
	Noise("N").Param("Sub", 12, 1012, Txt("R,L"));

	// Named by a shader's parameter, nothing passes a material: no layer can be made.
	ShaderResult noise = Build("N");
	ASSERT_EQ(noise.kind, ShaderResult::SHADER);
	EXPECT_EQ(lines, (std::vector<std::string>{"Error: Reflection Layer Material missing: L",
												"Error: Cannot create Reflection Shader: L",
												"Error: Reflection Shader is not allowed here: 'R'",
												"Error: Cannot set shader: 'R'",
												"Error: Cannot set shader: SHNOISE_SUB R",
												"Error: Reflection Layer Material missing: L",
												"Error: Cannot create Reflection shader: L",
												"Error: Cannot set shader: 'L'",
												"Error: Cannot set shader: SHNOISE_SUB L"}));
	EXPECT_EQ(material->ReflectanceLayerCount(), 1);  // the default specular layer

	// A root of "1_5" under a name that is not one of the layers': the layer keeps its own name.
	ShaderResult root = Build("L", "1_5", "REFLAYER7");
	ASSERT_EQ(root.kind, ShaderResult::REFLECTANCE_LAYER);
	std::vector<std::string> expected = {"Warning: Invalid Reflection Shader gdlName: REFLAYER7",
										 "Error: Cannot set Reflection State: REFLAYER_STATE",
										 "Error: Cannot set Reflection SubShader: REFLAYER_RLCO",
										 "Warning: Shader link loops back to shader: L"};
	EXPECT_EQ(lines.size(), expected.size());
	for (const std::string& line : expected)
		EXPECT_TRUE(HasInOrder(lines, {line})) << line;
	ASSERT_EQ(material->ReflectanceLayerCount(), 1);
	scenelib::ReflectionLayer* layer = material->ReflectanceLayerAt(0);
	EXPECT_EQ(layer, root.layer);
	EXPECT_EQ(testutil::ToU16(layer->LayerName()), u"Layer 1");
	// The layer's own value and its mask part's, in its block.
	const scenelib::ValueContainer& data = material->DataContainer();
	EXPECT_EQ(data.GetFloat(layer->DataIdBase() + 82), 0.5);
	EXPECT_EQ(data.GetVector(layer->DataIdBase() + 81, scenelib::Vector3()).y, 1.0);
	EXPECT_TRUE(data.GetInt32(33008) != 0);
}
