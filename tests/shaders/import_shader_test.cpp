// Whole imports with the material library: the shaders whose parameter blocks use each shader
// builder come back as materials with their shader trees, and the scene's light with its gradient.
#include "c4d_basematerial.h"
#include "c4d_gradient.h"
#include "import_fixture.h"

namespace {

// Custom data type ids, passed to GetCustomDataType below to check that the blend layer, spline
// curve and reflectance layer data exist.
const Int32 kBlendLayers = 1011131;
const Int32 kSplineCurve = 1009060;
const Int32 kReflectanceLayers = 1031184;

// One shader per builder, each with its parameter block and a box that uses it, and a spot light
// whose detail colour names its gradient by node numbers.
sw::Scene BuilderScene()
{
	sw::Scene s;
	s.version = sw::kV250;
	s.wantedMaterialMode = 3;
	s.classes = {{1, "Wall"}};
	s.stories = {{0, "Ground", {0, 3}}};
	s.layers = {"Walls"};
	s.shaders = {{"Layers", 0, 0, {0.5, 0.5, 0.5}},
				 {"Curves", 0, 0, {0.5, 0.5, 0.5}},
				 {"Variation", 0, 0, {0.5, 0.5, 0.5}},
				 {"Reflectance", 0, 0, {0.5, 0.5, 0.5}}};
	// One default internal shader for each shader entry, so both lists have the same length.
	s.internalShaders.assign(s.shaders.size(), sw::InternalShader());
	using sw::Number;
	using sw::TextParam;
	// Blocks follow the order of s.shaders. Each parameter name ends in a node number, and text
	// values list the node numbers they link to. For example, block 0's texture names node 1,
	// whose layer list names nodes 2, 3 and 4, and folder node 3 names node 5. Block 1 has two
	// roots: the texture at node 1 and the luminance at node 10.
	s.materialBlocks = {
		{Number("C4D_VER_MAIN", 1), Number("C4D_VER_SUB", 6), TextParam("C4D_CHCOL_Texture", "1"),
		 TextParam("C4D_SHLAYER_Shaders_1", "2,3,4"), Number("C4D_SHNOISE_Seed_2", 7), TextParam("C4D_SHFOLDER_Shaders_3", "5"),
		 Number("C4D_SHCOLOR_Brightness_5", 0.5), Number("C4D_EFHSL_Hue_4", 0.25)},
		{Number("C4D_VER_MAIN", 1), Number("C4D_VER_SUB", 7), TextParam("C4D_CHCOL_Texture", "1"),
		 TextParam("C4D_SHFILTER_GradCurves_1", "2"), TextParam("C4D_GRADCURVES_RGB_2", "3"),
		 TextParam("C4D_SPLINESTRUCTF_Knots_3", "4,5"), Number("C4D_SPLINEKNOTF_PosX_5", 1), Number("C4D_SPLINEKNOTF_PosY_5", 1),
		 Number("C4D_SPLINEKNOTF_PosX_4", 0), TextParam("C4D_CHLUM_Texture", "10"), TextParam("C4D_SHGRADIENT_Gradient_10", "11"),
		 TextParam("C4D_GRADIENTRGB_Knots_11", "12,13"), Number("C4D_GKRGB_Position_12", 0.25),
		 Number("C4D_GKRGB_Position_13", 0.75)},
		{Number("C4D_VER_MAIN", 1), Number("C4D_VER_SUB", 8), TextParam("C4D_CHCOL_Texture", "1"),
		 TextParam("C4D_SHVARIATION_CV_1", "2"), TextParam("C4D_COLVAR_VSH_2", "3"), TextParam("C4D_VSH_VAS_3", "4,5"),
		 TextParam("C4D_VAS_TXT_4", "6"), TextParam("C4D_VAS_TXT_5", "7"), Number("C4D_SHNOISE_Seed_6", 1),
		 Number("C4D_SHCOLOR_Brightness_7", 0.5)},
		{Number("C4D_VER_MAIN", 1), Number("C4D_VER_SUB", 6), TextParam("C4D_CHRFL_RLS", "1"),
		 TextParam("C4D_RLS_RefLayer_1", "2,3"), Number("C4D_REFLAYER_Amount_2", 0.25), Number("C4D_REFLAYER_Amount_3", 0.75)},
	};
	// Box i uses shader i and spans x from 2i to 2i+1, so box 3 runs from 6 to 7.
	for (Int32 i = 0; i < 4; ++i)
		AddBox(s, AddElement(s, 0, 0, 0, "Box " + std::to_string(i)), i, {2.0 * i, 0, 0}, {2.0 * i + 1, 1, 1});
	sw::Light spot;
	spot.name = "Spot";
	spot.number = 1;
	spot.kind = 2;
	spot.position = {1, 2, 3};
	spot.target = {0, 0, 0};
	// The detail colour names node 1, whose knots are nodes 2 and 3: red at 0.2 and blue at 0.8,
	// as the test expects.
	spot.params = {TextParam("C4D_GEN_Type", "Spot"), TextParam("C4D_DET_Color", "1"), TextParam("C4D_GradientRGB_Knots_1", "2,3"),
				   sw::Colour("C4D_GKRGB_Color_2", 1, 0, 0), Number("C4D_GKRGB_Position_2", 0.2),
				   sw::Colour("C4D_GKRGB_Color_3", 0, 0, 1), Number("C4D_GKRGB_Position_3", 0.8)};
	s.lights = {spot};
	s.boundingBox[3] = 8;
	s.boundingBox[4] = 1;
	s.boundingBox[5] = 1;
	return s;
}

class ImportShaderTest : public ImportTest
{
protected:
	// A missing material records a failure but still returns null, so callers either assert on the
	// result or pass it to ShaderAt, which accepts null.
	static BaseMaterial* Material(const char* name)
	{
		BaseMaterial* m = GetActiveDocument()->SearchMaterial(String(name));
		EXPECT_NE(m, nullptr) << name;
		return m;
	}
	// A null node gives null, so a lookup chained onto a failed Material call does not dereference
	// it.
	static BaseShader* ShaderAt(BaseList2D* node, Int32 id)
	{
		return node ? static_cast<BaseShader*>(node->GetDataInstance()->GetLink(id)) : nullptr;
	}
	// The node must not be null; callers assert on it first.
	static const Gradient* GradientAt(BaseList2D* node, Int32 id)
	{
		return static_cast<const Gradient*>(node->GetDataInstance()->GetCustomDataType(id, CUSTOMDATATYPE_GRADIENT));
	}
	// Collects only the direct children, in list order through GetDown and GetNext, without
	// grandchildren. The shader must not be null.
	static std::vector<Int32> ChildTypes(BaseShader* shader)
	{
		std::vector<Int32> out;
		for (BaseShader* child = shader->GetDown(); child; child = child->GetNext())
			out.push_back(child->GetType());
		return out;
	}
};

} // namespace

TEST_F(ImportShaderTest, MaterialsOfTheLibraryCarryTheirShaderTrees)
{
	// The scene is written and then imported; if that fails, the ASSERT ends the test before any
	// lookups.
	ASSERT_TRUE(Import(Write(BuilderScene())));

	BaseShader* layers = ShaderAt(Material("Layers"), 8000);
	ASSERT_NE(layers, nullptr);
	EXPECT_EQ(layers->GetType(), 1011123);
	// Comparing vectors also checks the order of the children.
	EXPECT_EQ(ChildTypes(layers), (std::vector<Int32>{1011116, 5832}));
	EXPECT_NE(layers->GetDataInstance()->GetCustomDataType(1001, kBlendLayers), nullptr);
	// 7 is the seed from node 2, the first layer in block 0's list.
	EXPECT_EQ(layers->GetDown()->GetDataInstance()->GetInt32(1024), 7);

	BaseMaterial* curves = Material("Curves");
	BaseShader* filter = ShaderAt(curves, 8000);
	ASSERT_NE(filter, nullptr);
	EXPECT_EQ(filter->GetType(), 1011128);
	EXPECT_NE(filter->GetDataInstance()->GetCustomDataType(10002, kSplineCurve), nullptr);
	// The second root of this material comes from the luminance texture at node 10.
	BaseShader* gradientShader = ShaderAt(curves, 8002);
	ASSERT_NE(gradientShader, nullptr);
	const Gradient* gradient = GradientAt(gradientShader, 1007);
	ASSERT_NE(gradient, nullptr);
	// The count is asserted first so that GetKnot(0) and GetKnot(1) stay in range.
	ASSERT_EQ(gradient->GetKnotCount(), 2);
	EXPECT_EQ(gradient->GetKnot(0).pos, 0.25);
	EXPECT_EQ(gradient->GetKnot(1).pos, 0.75);

	BaseShader* variation = ShaderAt(Material("Variation"), 8000);
	ASSERT_NE(variation, nullptr);
	EXPECT_EQ(variation->GetType(), 1033825);
	// 2 matches the two entries, nodes 4 and 5, listed in block 2's VSH_VAS record.
	EXPECT_EQ(variation->GetDataInstance()->GetInt32(11050), 2);
	ASSERT_NE(ShaderAt(variation, 1050), nullptr);
	// These links carry the same two types as the layer shader's children, and they match the
	// noise record at node 6 and the colour record at node 7.
	EXPECT_EQ(ShaderAt(variation, 1050)->GetType(), 1011116);
	ASSERT_NE(ShaderAt(variation, 1051), nullptr);
	EXPECT_EQ(ShaderAt(variation, 1051)->GetType(), 5832);

	// Two layers named by their count, their amounts in their blocks.
	BaseMaterial* reflectance = Material("Reflectance");
	ASSERT_NE(reflectance, nullptr);
	const BaseContainer* data = reflectance->GetDataInstance();
	EXPECT_NE(data->GetCustomDataType(32928, kReflectanceLayers), nullptr);
	EXPECT_EQ(data->GetInt32(33008), 1);
	// Keys are (index + 1024) * 512 + offset; for index 4 this gives 1028 * 512 + 21 = 526357.
	// Indices 4 and 5 hold the two layers.
	EXPECT_EQ(data->GetString((4 + 1024) * 512 + 21), String("Layer 1"));
	EXPECT_EQ(data->GetFloat((4 + 1024) * 512 + 82), 0.25);
	EXPECT_EQ(data->GetString((5 + 1024) * 512 + 21), String("Layer 2"));
	EXPECT_EQ(data->GetFloat((5 + 1024) * 512 + 82), 0.75);

	// The light's gradient from its own records.
	BaseObject* spot = Find("Scene/Lights/Spot :: 1");
	ASSERT_NE(spot, nullptr);
	// Gradient knots come back in the order of the knot list, red before blue.
	const Gradient* colours = GradientAt(spot, 100025);
	ASSERT_NE(colours, nullptr);
	ASSERT_EQ(colours->GetKnotCount(), 2);
	EXPECT_EQ(colours->GetKnot(0).col, Vector(1, 0, 0));
	EXPECT_EQ(colours->GetKnot(0).pos, 0.2);
	EXPECT_EQ(colours->GetKnot(1).col, Vector(0, 0, 1));
}
