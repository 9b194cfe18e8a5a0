// Lights through whole imports: names, places, targets, layers, parameters from the light tables,
// IES files, plain lights of old files, the settings and updates, and bad parameter blocks.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "c4d_basematerial.h"
#include "c4d_gradient.h"
#include "HostRun.h"
#include "import_fixture.h"

#include "KIRVO_import_c4d_Camera.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Light.h"
#include "KIRVO_import_c4d_Parameters.h"

namespace kirvo_build = kirvo::plugin;
#include "../mapping/collection.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

sw::Light MakeLight(const std::string& name, int32_t number, int32_t kind, sw::Vec at, sw::Vec target, sw::ParamBlock params = {})
{
	sw::Light l;
	l.name = name;
	l.number = number;
	l.kind = kind;
	l.position = at;
	l.target = target;
	l.colour = {1, 0.5, 0.25};
	l.brightness = 0.75;
	l.shadowMode = 2;
	for (int k = 0; k < 7; ++k)
		l.values[k] = 10.0 * (k + 1);
	l.params = std::move(params);
	return l;
}

// A 2.50 scene: a mapped spot, a mapped lamp of the window element, two IES lights naming the same
// embedded file, a plain light without a block, and a light of an instance of a lamp definition.
sw::Scene LightScene()
{
	sw::Scene s = SmallScene();
	s.textures = {{"lamp", "C:\\ies\\lamp.ies", "IESNA:LM-63-2002", {}}};
	const int32_t lampDef = AddElement(s, 1, 0, 0, "Lamp A");
	sw::Element& inst = s.elements[lampDef];
	inst.isInstance = true;
	inst.definitionName = "Lamp Def";
	inst.position[0] = 10;
	inst.sizeX = inst.definitionSizeX = 1;
	inst.sizeY = inst.definitionSizeY = 1;
	inst.sizeZ = inst.definitionSizeZ = 1;
	AddBox(s, lampDef, 1, {9.5, 0, -0.5}, {10.5, 1, 0.5});

	sw::Light spot = MakeLight("Spot", 3, 2, {1, 2, 3}, {4, 5, 6},
							   {sw::Number("C4D_VER_MAIN", 1), sw::Number("C4D_VER_SUB", 8), sw::TextParam("C4D_GEN_Type", "spot"),
								sw::Colour("C4D_GEN_Color", 1, 0.5, 0.25), sw::Number("C4D_GEN_Intensity", 0.5),
								sw::TextParam("C4D_GEN_ShadowType", "Area"), sw::Number("C4D_DET_InnerAngle", 10),
								sw::Number("C4D_DET_AreaX", 2), sw::Colour("C4D_NOI_VisibilityScale", 1, 2, 3),
								sw::TextParam("C4D_SHA_ShadowMapSize", "1000"), sw::TextParam("C4D_LEN_Glow", "Star2")});
	sw::Light lamp = MakeLight("Lamp", 1, 1, {1.5, 1.5, 0}, {0, 0, 0},
							   {sw::TextParam("C4D_GEN_Type", "Omni"), sw::Number("C4D_GEN_Intensity", 2)});
	lamp.element = 2;
	sw::Light ies = MakeLight("IES", -1, 1, {0, 3, 0}, {0, 0, 0},
							  {sw::Number("C4D_PHO_UseIES", 1), sw::TextParam("C4D_PHO_File", "C:\\ies\\lamp.ies")});
	sw::Light iesCopy = ies;
	iesCopy.name = "IES copy";
	sw::Light plain = MakeLight("Plain", 7, 2, {2, 2, 2}, {3, 3, 3});
	sw::Light lampLight = MakeLight("Bulb", 0, 1, {10, 0.5, 0}, {10, 0, 0}, {sw::TextParam("C4D_GEN_Type", "Omni")});
	lampLight.element = lampDef;
	s.lights = {spot, lamp, ies, iesCopy, plain, lampLight};
	return s;
}

GeData Param(BaseObject* op, Int32 id)
{
	GeData data;
	op->GetParameter(DescID(id), data);
	return data;
}

std::string LayerOf(BaseObject* op)
{
	LayerObject* layer = op ? op->GetLayerObject() : nullptr;
	return layer ? layer->GetName().GetUtf8() : "";
}

std::string ReadAll(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

class LightTest : public ImportTest
{
};

// The light tables' default gradient under id: two white knots at 0 and 1 that blend smoothly.
void ExpectWhiteGradient(BaseObject* light, Int32 id)
{
	const GeData value = Param(light, id);
	const Gradient* gradient = static_cast<const Gradient*>(value.GetCustomDataType(CUSTOMDATATYPE_GRADIENT));
	ASSERT_NE(gradient, nullptr) << id;
	ASSERT_EQ(gradient->GetKnotCount(), 2);
	for (Int32 i = 0; i < 2; ++i)
	{
		const GradientKnot knot = gradient->GetKnot(i);
		EXPECT_EQ(knot.col, Vector(1, 1, 1));
		EXPECT_EQ(knot.brightness, 1.0);
		EXPECT_EQ(knot.pos, Float(i));
		EXPECT_EQ(knot.bias, 0.5);
		EXPECT_EQ(knot.interpolation, GRADIENT_INTERPOLATION_SMOOTHKNOT);
		EXPECT_EQ(knot.index, i);
	}
}

} // namespace

TEST_F(LightTest, MappedAndPlainLightsOfAVersion250File)
{
	const std::string path = Write(LightScene());
	ASSERT_TRUE(Import(path, {{12405, GeData(2.0)}}, 1, "all"));
	BaseObject* lights = Find("Scene/Lights");
	ASSERT_NE(lights, nullptr);
	ASSERT_NE(lights->GetTag(ID_SORT_TAG), nullptr);
	EXPECT_TRUE(lights->GetTag(ID_SORT_TAG)->GetDataInstance()->GetBool(1000));
	// Made from the last record to the first, each as the first child: the file's order. The
	// element lights carry the light number; the instance's light is not among them.
	EXPECT_EQ(Children(lights), (std::vector<std::string>{"Spot :: 3", "Spot :: 3 :: Target", "Lamp :: 1", "IES",
														   "IES :: Target", "IES copy", "IES copy :: Target", "Plain :: 7",
														   "Plain :: 7 :: Target"}));

	// A mapped spot: world position, target null and tag, values from the record and the tables.
	BaseObject* spot = Find("Scene/Lights/Spot :: 3");
	ASSERT_NE(spot, nullptr);
	EXPECT_EQ(spot->GetType(), Olight);
	EXPECT_EQ(spot->GetMg().off, Vector(2, 4, 6));
	BaseObject* target = TargetOf(spot);
	ASSERT_EQ(target, Find("Scene/Lights/Spot :: 3 :: Target"));
	EXPECT_EQ(target->GetMg().off, Vector(8, 10, 12));
	EXPECT_EQ(Param(spot, 90002).GetInt32(), 1);
	EXPECT_EQ(Param(spot, 90000).GetVector(), Vector(1, 0.5, 0.25));
	EXPECT_DOUBLE_EQ(Param(spot, 90001).GetFloat(), 0.5);
	EXPECT_EQ(Param(spot, 90003).GetInt32(), 3);
	EXPECT_DOUBLE_EQ(Param(spot, 90010).GetFloat(), 10 * kDeg);
	EXPECT_DOUBLE_EQ(Param(spot, 100010).GetFloat(), 4.0);  // 2 times the length scale
	EXPECT_DOUBLE_EQ(Param(spot, 100011).GetFloat(), 4.0);  // the table's 2, scaled too
	EXPECT_EQ(Param(spot, 60009).GetVector(), Vector(2, 4, 6));
	EXPECT_EQ(Param(spot, 1002).GetInt32(), 3);
	EXPECT_EQ(Param(spot, 80014).GetInt32(), 11);
	EXPECT_DOUBLE_EQ(Param(spot, 90011).GetFloat(), 0.5235987755982988);  // untouched default
	EXPECT_EQ(Param(spot, 100018).GetInt32(), 1);
	EXPECT_FALSE(spot->GetDataInstance()->HasData(91002));  // no record of that channel
	// The DET channel's colour names the tables' gradient: white from position 0 to 1.
	ExpectWhiteGradient(spot, 100025);
	EXPECT_FALSE(spot->GetDataInstance()->HasData(100026));  // no record of the VIS channel
	EXPECT_FALSE(ConsoleHas("Error: Cannot set shader: DET_COLOR LIGHTGRRGB"));

	// The window's lamp: an omni light without a target, on the window's layer, number from the record.
	BaseObject* lamp = Find("Scene/Lights/Lamp :: 1");
	ASSERT_NE(lamp, nullptr);
	EXPECT_EQ(lamp->GetTag(TARGET_TAG), nullptr);
	EXPECT_EQ(LayerOf(lamp), "Windows");
	EXPECT_EQ(Param(lamp, 90002).GetInt32(), 0);
	EXPECT_DOUBLE_EQ(Param(lamp, 90001).GetFloat(), 2.0);
	EXPECT_EQ(lamp->GetMg().off, Vector(3, 3, 0));

	// A plain light: the record's basic values.
	BaseObject* plain = Find("Scene/Lights/Plain :: 7");
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(Param(plain, 90002).GetInt32(), 1);
	EXPECT_EQ(Param(plain, 90000).GetVector(), Vector(1, 0.5, 0.25));
	EXPECT_DOUBLE_EQ(Param(plain, 90001).GetFloat(), 0.75);
	EXPECT_EQ(Param(plain, 90003).GetInt32(), 2);
	EXPECT_EQ(Param(plain, 90018).GetInt32(), 1);
	EXPECT_DOUBLE_EQ(Param(plain, 90012).GetFloat(), 20.0);  // w1, a length
	EXPECT_DOUBLE_EQ(Param(plain, 90010).GetFloat(), 20 * kDeg);
	EXPECT_DOUBLE_EQ(Param(plain, 90011).GetFloat(), 30 * kDeg);
	EXPECT_EQ(Param(plain, 70001).GetInt32(), 1);
	EXPECT_DOUBLE_EQ(Param(plain, 70004).GetFloat(), 70.0);
	EXPECT_DOUBLE_EQ(Param(plain, 70009).GetFloat(), 100.0);
	EXPECT_DOUBLE_EQ(Param(plain, 70027).GetFloat(), 120.0);
	EXPECT_NE(TargetOf(plain), nullptr);

}

TEST_F(LightTest, AGroupedElementsLightIsMadeWithTheElementInItsSpace)
{
	ASSERT_TRUE(Import(Write(LightScene()), {}, 1, "objects"));
	BaseObject* bulb = Find("Scene/Objects/Lamp Def/Lamp Def :: 0/Lamp Def :: 0 :: Light :: 0");
	ASSERT_NE(bulb, nullptr);
	EXPECT_EQ(bulb->GetType(), Olight);
	EXPECT_EQ(LayerOf(bulb), "Windows");
	EXPECT_EQ(bulb->GetRelPos(), Vector(0, 0.5, 0));
	EXPECT_EQ(bulb->GetMg().off, Vector(10, 0.5, 0));
	EXPECT_EQ(Find("Scene/Lights/Bulb :: 0"), nullptr);
}

// The host's tree print shows where each light and its target stand: plain lights, a window's lamp
// without a target, and an element's light in its element's space.
TEST_F(LightTest, TheTreePrintShowsWhereLightsStand)
{
	ASSERT_TRUE(Import(Write(LightScene()), {}, 1, "objects"));
	const std::map<std::string, std::string> places = TreePlaces("Light");
	EXPECT_EQ(places.at("Spot :: 3"), "[position: (1.000, 2.000, 3.000)] [target: (4.000, 5.000, 6.000)]");
	EXPECT_EQ(places.at("Lamp :: 1"), "[position: (1.500, 1.500, 0.000)]");
	EXPECT_EQ(places.at("Plain :: 7"), "[position: (2.000, 2.000, 2.000)] [target: (3.000, 3.000, 3.000)]");
	EXPECT_EQ(places.at("Lamp Def :: 0 :: Light :: 0"), "[position: (10.000, 0.500, 0.000)]");
	EXPECT_EQ(places.size(), 6u);
}

namespace {

// A lamp definition placed several times: each element a shade box with a spot inside it, both at
// the same place of the definition. Answers the world positions of each element's spot and target.
sw::Scene LampScene(const std::vector<Placement>& placements, std::vector<std::pair<Vector, Vector>>& spots)
{
	sw::Scene s = SmallScene();
	const Vector bulb(0.5, 0.7, 0.3), aim(0.5, 0, 0.4);
	for (const Placement& p : placements)
	{
		const Int32 e = AddPlacedBox(s, 1, 1, "Lamp element", "Desk Lamp", p, {0.1, 0.5, 0.1}, {0.9, 0.9, 0.6});
		const Matrix m = PlacementMatrix(p);
		const Vector at = m * bulb, target = m * aim;
		sw::Light spot = MakeLight("Bulb", 4, 2, {at.x, at.y, at.z}, {target.x, target.y, target.z},
								   {sw::TextParam("C4D_GEN_Type", "Spot"), sw::Number("C4D_GEN_Intensity", 0.6)});
		spot.element = e;
		s.lights.push_back(spot);
		spots.push_back({at, target});
	}
	return s;
}

void ExpectNear(const Vector& got, const Vector& want)
{
	EXPECT_LT((got - want).GetLength(), 1e-9) << "(" << got.x << ", " << got.y << ", " << got.z << ") against ("
											  << want.x << ", " << want.y << ", " << want.z << ")";
}

} // namespace

TEST_F(LightTest, InstancesCarryTheLightsOfTheirDefinition)
{
	// The definition is made from the first placement: a plain one, then a mirrored one.
	for (const std::vector<Placement>& placements :
		 {kPlacements, std::vector<Placement>{kPlacements[1], kPlacements[0], kPlacements[2]}})
	{
		SCOPED_TRACE(placements[0].mirrored ? "mirrored definition" : "plain definition");
		std::vector<std::pair<Vector, Vector>> spots;
		ASSERT_TRUE(Import(Write(LampScene(placements, spots)), {}, 0, "all"));
		// The definition holds the spot once, with its target, in the definition's own space.
		BaseObject* definition = Find("Scene/Definitions/Desk Lamp");
		ASSERT_NE(definition, nullptr);
		BaseObject* spot = Find("Scene/Definitions/Desk Lamp/Desk Lamp :: Light :: 4");
		ASSERT_NE(spot, nullptr);
		EXPECT_EQ(spot->GetType(), Olight);
		EXPECT_EQ(Param(spot, 90002).GetInt32(), 1);
		EXPECT_DOUBLE_EQ(Param(spot, 90001).GetFloat(), 0.6);
		BaseObject* target = TargetOf(spot);
		ASSERT_NE(target, nullptr);
		EXPECT_EQ(target->GetUp(), definition);
		EXPECT_NE(Find("Scene/Definitions/Desk Lamp/Desk Lamp :: Glass"), nullptr);
		// No element's spot is made anywhere else.
		EXPECT_EQ(Find("Scene/Lights/Bulb :: 4"), nullptr);
		Int32 lights = 0;
		for (BaseObject* op = GetActiveDocument()->GetFirstObject(); op;)
		{
			lights += op->GetType() == Olight;
			if (op->GetDown())
				op = op->GetDown();
			else
			{
				while (op && !op->GetNext())
					op = op->GetUp();
				op = op ? op->GetNext() : nullptr;
			}
		}
		EXPECT_EQ(lights, 1);

		// Each instance links the definition and so shows the spot where its element had it.
		for (size_t i = 0; i < placements.size(); ++i)
		{
			SCOPED_TRACE(i);
			BaseObject* instance = Find("Scene/Instances/Desk Lamp/Desk Lamp :: " + std::to_string(i));
			ASSERT_NE(instance, nullptr);
			EXPECT_EQ(Param(instance, 1001).GetLink(), definition);
			ExpectNear(instance->GetMg() * spot->GetMl().off, spots[i].first);
			ExpectNear(instance->GetMg() * target->GetMl().off, spots[i].second);
		}
	}
}

// A definition's light stands in the definition's own space, also when the definition was made
// from a mirrored placement.
TEST_F(LightTest, TheTreePrintShowsADefinitionsLightInItsOwnSpace)
{
	for (const std::vector<Placement>& placements :
		 {kPlacements, std::vector<Placement>{kPlacements[1], kPlacements[0], kPlacements[2]}})
	{
		SCOPED_TRACE(placements[0].mirrored ? "mirrored definition" : "plain definition");
		std::vector<std::pair<Vector, Vector>> spots;
		ASSERT_TRUE(Import(Write(LampScene(placements, spots)), {}, 0, "all"));
		EXPECT_EQ(TreePlaces("Light"), (std::map<std::string, std::string>{
										   {"Desk Lamp :: Light :: 4", "[position: (0.500, 0.700, 0.300)] [target: (0.500, 0.000, 0.400)]"}}));
	}
}

TEST_F(LightTest, AnElementWithLightsAndNoPolygonsKeepsItsLights)
{
	// Without material nulls every element is one object, which holds the element's lights; an
	// element that is only a light gets a null of its name for them.
	sw::Scene s = SmallScene();
	const Int32 e = AddElement(s, 1, 0, 0, "Sconce");
	sw::Element& el = s.elements[size_t(e)];
	el.isInstance = true;
	el.definitionName = "Sconce Def";
	el.position[0] = 3;
	el.sizeX = el.definitionSizeX = el.sizeY = el.definitionSizeY = el.sizeZ = el.definitionSizeZ = 1;
	sw::Light bulb = MakeLight("Bulb", 0, 1, {3, 2, 0}, {3, 0, 0}, {sw::TextParam("C4D_GEN_Type", "Omni")});
	bulb.element = e;
	s.lights = {bulb};
	for (const std::string mode : {"objects", "all"})
	{
		SCOPED_TRACE(mode);
		const bool objects = mode == "objects";
		ASSERT_TRUE(Import(Write(s), {{12210, GeData(false)}}, 0, mode));
		const std::string holder = objects ? "Scene/Objects/Sconce Def/Sconce Def :: 0" : "Scene/Definitions/Sconce Def/Sconce Def";
		BaseObject* light = Find(holder + "/" + (objects ? "Sconce Def :: 0" : "Sconce Def") + " :: Light :: 0");
		ASSERT_NE(light, nullptr);
		EXPECT_EQ(light->GetType(), Olight);
		if (objects)
			EXPECT_EQ(light->GetMg().off, Vector(3, 2, 0));
		else
			EXPECT_EQ(light->GetRelPos(), Vector(0, 2, 0));
	}
}

TEST_F(LightTest, IesLightsWriteTheirFileOnceInsideTheTextureFolder)
{
	const std::string path = Write(LightScene());
	ASSERT_TRUE(Import(path));
	for (const char* name : {"Scene/Lights/IES", "Scene/Lights/IES copy"})
	{
		BaseObject* ies = Find(name);
		ASSERT_NE(ies, nullptr) << name;
		EXPECT_EQ(Param(ies, 90002).GetInt32(), LIGHT_TYPE_IES) << name;
		EXPECT_EQ(Param(ies, 90042).GetInt32(), 1) << name;
		EXPECT_NE(TargetOf(ies), nullptr) << name;
		EXPECT_EQ(Param(ies, 90036).GetFilename().GetString().GetUtf8(), folder + "/tex/lamp.ies") << name;
	}
	EXPECT_EQ(ReadAll(std::filesystem::path(folder) / "tex" / "lamp.ies"), "IESNA:LM-63-2002");
	// One write into the folder (under a name of its own, then given the file's name), and nothing
	// else left there.
	const std::filesystem::path tex = std::filesystem::path(folder) / "tex";
	Int32 writes = 0;
	for (const kirvo::host::OpenedFile& f : kirvo::host::GetOpenedFiles())
		writes += std::filesystem::path(f.path).parent_path() == tex && f.mode == FILEOPEN_WRITE ? 1 : 0;
	EXPECT_EQ(writes, 1);
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tex), std::filesystem::directory_iterator()), 1);
}

// An IES file that cannot be written leaves the light naming a file that is not there: the console
// says so, while a file the scene does not hold stays unmentioned.
TEST_F(LightTest, AnIesFileThatCannotBeWrittenIsReported)
{
	std::filesystem::create_directories(std::filesystem::path(folder) / "tex" / "lamp.ies");
	ASSERT_TRUE(Import(Write(LightScene())));
	const std::string warning = "Warning: IES file C:\\ies\\lamp.ies not written in " + folder +
								"/tex: something else is in the file's place";
	size_t warned = 0, mentioned = 0;
	for (const std::string& line : Console())
	{
		warned += line == warning;
		mentioned += line.find("IES file") != std::string::npos;
	}
	EXPECT_EQ(warned, 2u);
	EXPECT_EQ(mentioned, 2u);
	EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder) / "tex" / "lamp.ies"));
}

// Two IES files of one name but other bytes: the second is written beside the first under a free
// name, and each light names the file that holds its own profile.
TEST_F(LightTest, IesLightsOfTheSameFileNameNameTheirOwnFile)
{
	sw::Scene s = SmallScene();
	s.textures = {{"a", "C:\\a\\lamp.ies", "IESNA: profile A", {}}, {"b", "C:\\b\\lamp.ies", "IESNA: profile B", {}}};
	const std::pair<const char*, const char*> lamps[] = {{"C:\\a\\lamp.ies", "IESNA: profile A"},
														 {"C:\\b\\lamp.ies", "IESNA: profile B"}};
	for (int i = 0; i < 2; ++i)
		s.lights.push_back(MakeLight("IES", i, 1, {double(i), 3, 0}, {0, 0, 0},
									 {sw::Number("C4D_PHO_UseIES", 1), sw::TextParam("C4D_PHO_File", lamps[i].first)}));
	ASSERT_TRUE(Import(Write(s)));
	std::set<std::string> files;
	for (int i = 0; i < 2; ++i)
	{
		BaseObject* ies = Find("Scene/Lights/IES :: " + std::to_string(i));
		ASSERT_NE(ies, nullptr) << i;
		const std::string file = Param(ies, 90036).GetFilename().GetString().GetUtf8();
		EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(folder) / "tex") << i;
		EXPECT_EQ(ReadAll(file), lamps[i].second) << file;
		files.insert(file);
	}
	EXPECT_EQ(files.size(), 2u);
}

// A name of 88 characters, legal where the scene was made, takes more bytes than a file name here may:
// the file is written under the name cut to fit, its suffix kept, and whatever names it finds it there.
TEST_F(LightTest, FileNamesTooLongForTheFolderAreCutToFit)
{
	std::string longName;
	for (int k = 0; k < 84; ++k)
		longName += "\xe6\x97\xa5";  // 84 three-byte characters
	sw::Scene s = SmallScene();
	s.wantedMaterialMode = 2;
	// Two IES files that differ only after the cut, and the picture of the walls' material.
	s.textures = {{"a", "C:\\ies\\" + longName + "a.ies", "IESNA: profile A", {}},
				  {"b", "C:\\ies\\" + longName + "b.ies", "IESNA: profile B", {}},
				  {"p", "C:\\tex\\" + longName + ".jpg", "picture", {}}};
	sw::InternalShader textured;
	textured.hasTexture = true;
	textured.textureName = longName;
	textured.textureValues[0] = textured.textureValues[1] = 1;
	s.internalShaders = {textured, sw::InternalShader()};
	for (int i = 0; i < 2; ++i)
		s.lights.push_back(MakeLight("IES", i, 1, {double(i), 3, 0}, {0, 0, 0},
									 {sw::Number("C4D_PHO_UseIES", 1), sw::TextParam("C4D_PHO_File", longName + (i ? "b" : "a"))}));
	ASSERT_TRUE(Import(Write(s)));

	const std::filesystem::path tex = std::filesystem::path(folder) / "tex";
	std::set<std::string> files;
	for (int i = 0; i < 2; ++i)
	{
		BaseObject* ies = Find("Scene/Lights/IES :: " + std::to_string(i));
		ASSERT_NE(ies, nullptr) << i;
		const std::filesystem::path file = Param(ies, 90036).GetFilename().GetString().GetUtf8();
		EXPECT_EQ(file.parent_path(), tex) << i;
		EXPECT_LE(file.filename().string().size(), 255u) << i;
		EXPECT_EQ(file.extension(), ".ies") << i;
		EXPECT_EQ(ReadAll(file), i ? "IESNA: profile B" : "IESNA: profile A") << file;
		files.insert(file.string());
	}
	EXPECT_EQ(files.size(), 2u);
	const std::string picture = longName.substr(0, 249) + ".jpg";  // 83 whole characters
	EXPECT_EQ(ReadAll(tex / picture), "picture");
	BaseMaterial* brick = GetActiveDocument()->SearchMaterial(String("Brick"));
	ASSERT_NE(brick, nullptr);
	EXPECT_EQ(brick->GetChannel(CHANNEL_COLOR)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), picture);
}

TEST_F(LightTest, PlainLightsOfAVersion213File)
{
	sw::Scene s = SmallScene();
	s.version = sw::kV213;
	const int32_t base = int32_t(s.points.size());
	s.points.push_back({1, 2, 3});        // position
	s.points.push_back({0.9, 0.8, 0.7});  // colour
	s.points.push_back({4, 0, 6});        // target
	sw::Light spot = MakeLight("Spot", -1, 2, {}, {});
	spot.positionPoint = base;
	spot.colourPoint = base + 1;
	spot.targetPoint = base + 2;
	sw::Light omniRecord = spot;
	omniRecord.name = "Omni";
	omniRecord.kind = 1;
	s.lights = {spot, omniRecord};
	ASSERT_TRUE(Import(Write(s)));
	EXPECT_EQ(Children(Find("Scene/Lights")), (std::vector<std::string>{"Spot", "Spot :: Target", "Omni"}));
	BaseObject* light = Find("Scene/Lights/Spot");
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->GetMg().off, Vector(1, 2, 3));
	EXPECT_EQ(TargetOf(light)->GetMg().off, Vector(4, 0, 6));
	EXPECT_EQ(Param(light, 90002).GetInt32(), 1);
	const Vector colour = Param(light, 90000).GetVector();
	EXPECT_NEAR(colour.x, 0.9, 1e-6);
	EXPECT_NEAR(colour.z, 0.7, 1e-6);
	EXPECT_DOUBLE_EQ(Param(light, 90010).GetFloat(), 20 * kDeg);
	BaseObject* omni = Find("Scene/Lights/Omni");
	ASSERT_NE(omni, nullptr);
	EXPECT_EQ(omni->GetTag(TARGET_TAG), nullptr);
	EXPECT_EQ(Param(omni, 90002).GetInt32(), 0);
	EXPECT_EQ(Param(omni, 70001).GetInt32(), 1);
	EXPECT_FALSE(omni->GetDataInstance()->HasData(90018));
	EXPECT_DOUBLE_EQ(Param(omni, 70027).GetFloat(), 60.0);
	EXPECT_FALSE(ConsoleHas("       Xml Mapper"));  // no block, no map
}

TEST_F(LightTest, TheLightsSettingAndUpdates)
{
	const std::string path = Write(LightScene());
	// Off, no light is made: neither free nor in an element's objects.
	for (const char* instances : {"all", "objects"})
	{
		ASSERT_TRUE(Import(path, {{SETTING_LIGHTS, GeData(Int32(0))}}, 0, instances));
		EXPECT_EQ(Find("Scene/Lights"), nullptr);
		EXPECT_EQ(Find("Scene/Definitions/Lamp Def/Lamp Def :: Light :: 0"), nullptr);
		EXPECT_EQ(Find("Scene/Objects/Lamp Def/Lamp Def :: 0/Lamp Def :: 0 :: Light :: 0"), nullptr);
		EXPECT_FALSE(ConsoleHas("       Xml Mapper"));
	}

	// An update remakes the lights once; a protected lights null keeps what it holds.
	ASSERT_TRUE(Import(path, {}, 0, "all"));
	ASSERT_TRUE(Import(path, {}, 2));
	EXPECT_EQ(Children(Find("Scene/Lights")).size(), 9u);
	BaseObject* spot = Find("Scene/Lights/Spot :: 3");
	ASSERT_NE(spot, nullptr);
	EXPECT_EQ(TargetOf(spot), Find("Scene/Lights/Spot :: 3 :: Target"));
	Find("Scene/Lights")->MakeTag(ID_UPDATE_TAG);
	BaseObject::Free(spot);
	kirvo::host::ClearConsole();
	ASSERT_TRUE(Import(path, {}, 2));
	EXPECT_EQ(Find("Scene/Lights/Spot :: 3"), nullptr);
	EXPECT_FALSE(ConsoleHas("Create Light: Spot :: 3  Isbase: 0  Element index -1"));
}

// Free lights may share a name (no light number); an update must give each its own target again,
// the null it had before, and not move one reused null from light to light.
TEST_F(LightTest, AnUpdateKeepsATargetForEachLightOfTheSameName)
{
	sw::Scene s = SmallScene();
	const sw::Vec targets[3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
	for (const sw::Vec& target : targets)
		s.lights.push_back(MakeLight("Lamp", -1, 2, {5, 5, 5}, target));
	const std::string path = Write(s);
	std::map<BaseObject*, Vector> before;
	for (Int32 mode : {1, 2})
	{
		ASSERT_TRUE(Import(path, {}, mode));
		std::map<BaseObject*, Vector> now;
		size_t targetNulls = 0;
		for (BaseObject* op = Find("Scene/Lights")->GetDown(); op; op = op->GetNext())
		{
			if (op->GetType() != Olight)
			{
				++targetNulls;
				continue;
			}
			BaseObject* target = TargetOf(op);
			ASSERT_NE(target, nullptr);
			EXPECT_TRUE(now.emplace(target, target->GetMg().off).second) << "two lights look at one null, mode " << mode;
		}
		EXPECT_EQ(targetNulls, 3u);
		std::set<std::vector<double>> at, expected;
		for (const auto& entry : now)
			at.insert({entry.second.x, entry.second.y, entry.second.z});
		for (const sw::Vec& target : targets)
			expected.insert({target.x, target.y, target.z});
		EXPECT_EQ(at, expected) << "mode " << mode;
		if (mode == 2)
		{
			EXPECT_EQ(now, before);
		}
		before = now;
	}
}

TEST_F(LightTest, BadParameterBlocksMakeNoLightFromGarbage)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	sw::Scene s = SmallScene();
	sw::Param undefined = sw::Number("C4D_GEN", 1);
	sw::Param empty = sw::TextParam("C4D_GEN_Type", "Spot");
	empty.kind = 0;
	sw::Light bad = MakeLight("Bad", 1, 2, {nan, 1, 2}, {0, 0, 0},
							  {sw::Number("C4D_XYZ_Color", 1), undefined, empty, sw::Number("C4D_GEN_Intensity", nan),
							   sw::TextParam("C4D_GEN_ShadowType", "Laser"), sw::Number("C4D_DET_Radius", inf),
							   sw::Colour("C4D_GEN_Color", 0.5, nan, 0.5), sw::Number("C4D_GEN_Shine", 1)});
	s.lights = {bad};
	ASSERT_TRUE(Import(Write(s)));
	for (const char* line : {"Warning: Parameter not valid: C4D_GEN", "Warning: Parameter not valid: C4D_GEN_TYPE",
							 "Error: Cannot find LightChannel: XYZ", "Error: Cannot find LightParam: SHINE",
							 "Warning: Value is not a finite number: 'C4D_GEN_INTENSITY'",
							 "Warning: Value is not a finite number: 'C4D_GEN_COLOR'",
							 "Warning: Value is not a finite number: 'C4D_DET_RADIUS'",
							 "Error: Cannot find Channel Enum: 204 Laser", "Error: Not found enum value: GEN_SHADOWTYPE",
							 "Warning: Light Bad: position is not a number, 0 used"})
		EXPECT_TRUE(ConsoleHas(line)) << line;
	BaseObject* light = Find("Scene/Lights/Bad :: 1");
	ASSERT_NE(light, nullptr);
	// Every refused value is the table's default; the unknown enum keeps the light's own value.
	EXPECT_DOUBLE_EQ(Param(light, 90001).GetFloat(), 1.0);
	EXPECT_EQ(Param(light, 90000).GetVector(), Vector(1, 1, 1));
	EXPECT_DOUBLE_EQ(Param(light, 90025).GetFloat(), 5.0);
	EXPECT_EQ(Param(light, 90003).GetType(), DA_NIL);
	EXPECT_EQ(Param(light, 90002).GetInt32(), 0);
	EXPECT_EQ(light->GetMg().off, Vector(0, 1, 2));
	const BaseContainer* data = light->GetDataInstance();
	for (Int32 i = 0; i < data->GetCount(); ++i)
	{
		const GeData* d = data->GetIndexData(i);
		if (d->GetType() == DA_REAL)
		{
			EXPECT_TRUE(std::isfinite(d->GetFloat())) << data->GetIndexId(i);
		}
		else if (d->GetType() == DA_VECTOR)
		{
			EXPECT_TRUE(std::isfinite(d->GetVector().y)) << data->GetIndexId(i);
		}
	}
}

TEST_F(LightTest, TheSampleImportsWithItsLightsThroughTheHostProgram)
{
	const std::string copy = folder + "/House.KIRVO";
	std::filesystem::copy_file(KIRVO_SAMPLES_DIR "/House.KIRVO", copy);
	const HostRun run = RunHost("import '" + copy + "' --mode new");
	ASSERT_EQ(run.exitCode, 0) << run.Text();
	for (const char* line : {"host:     Null \"Lights\" [tags: 1028663(\"Kirvo No Sort\")]",
							 "host:       Light \"Ceiling Lamp :: 1\" [layer: \"Interior\"] [position: (4.000, 2.650, 3.000)]",
							 "host:         = 90001 0.8", "host:         = 90000 (1, 0.9, 0.75)",
							 "host:       Light \"Sun :: 2\" [tags: 5676(\"Tag\")] [position: (-10.000, 20.000, -10.000)] [target: "
							 "(4.000, 0.000, 3.000)]",
							 "host:       Null \"Sun :: 2 :: Target\""})
		EXPECT_TRUE(run.Has(line)) << line << "\n" << run.Text();
}

TEST_F(LightTest, RepeatedBlocksGiveTheSameLightsAndLines)
{
	sw::Scene s = SmallScene();
	const sw::ParamBlock quiet = {sw::TextParam("C4D_GEN_Type", "Spot"), sw::Number("C4D_GEN_Intensity", 0.5), sw::Number("C4D_DET_AreaX", 3),
								  sw::TextParam("C4D_PHO_File", "lamp.ies")};
	const sw::ParamBlock noisy = {sw::TextParam("C4D_GEN_Type", "Spot"), sw::Number("C4D_XYZ_Intensity", 0.5)};
	for (int i = 0; i < 4; ++i)
		s.lights.push_back(MakeLight("Quiet", i, 2, {double(i), 1, 1}, {0, 0, 0}, quiet));
	for (int i = 0; i < 3; ++i)
		s.lights.push_back(MakeLight("Noisy", i, 2, {double(i), 2, 2}, {0, 0, 0}, noisy));
	ASSERT_TRUE(Import(Write(s)));
	size_t unknownChannel = 0, processed = 0, errors = 0;
	for (const std::string& line : Console())
	{
		unknownChannel += line == "Error: Cannot find LightChannel: XYZ";
		processed += line.rfind("Process light: ", 0) == 0;
		errors += line.rfind("Error: ", 0) == 0;
	}
	EXPECT_EQ(processed, 7u);
	EXPECT_EQ(unknownChannel, 3u);
	EXPECT_EQ(errors, 3u);
	BaseObject* first = Find("Scene/Lights/Quiet :: 0");
	ASSERT_NE(first, nullptr);
	// The gradient of the first light reaches the lights set from it too.
	ExpectWhiteGradient(first, 100025);
	EXPECT_DOUBLE_EQ(Param(first, 100010).GetFloat(), 3.0);
	EXPECT_EQ(Param(first, 90036).GetFilename().GetString().GetUtf8(), folder + "/tex/lamp.ies");
	for (int i = 1; i < 4; ++i)
	{
		BaseObject* other = Find("Scene/Lights/Quiet :: " + std::to_string(i));
		ASSERT_NE(other, nullptr) << i;
		EXPECT_EQ(*other->GetDataInstance(), *first->GetDataInstance()) << i;
		EXPECT_EQ(other->GetMg().off, Vector(i, 1, 1));
	}
	for (int i = 1; i < 3; ++i)
		EXPECT_EQ(*Find("Scene/Lights/Noisy :: " + std::to_string(i))->GetDataInstance(),
				  *Find("Scene/Lights/Noisy :: 0")->GetDataInstance());
}

TEST_F(LightTest, BlocksThatDifferInOneValueKeepTheirOwn)
{
	// Runs of equal blocks with nearly equal ones between them and a block that comes back later:
	// each light gets its own block's values.
	const sw::ParamBlock base = {sw::TextParam("C4D_GEN_Type", "Spot"), sw::Colour("C4D_GEN_Color", 1, 0.5, 0.25),
								 sw::Number("C4D_GEN_Intensity", 0.5), sw::TextParam("C4D_GEN_ShadowType", "Soft")};
	sw::ParamBlock brighter = base, bluer = base, harder = base;
	brighter[2].number = 0.75;
	bluer[1].numbers[2] = 0.875;
	harder[3].text = "Hard";
	const std::vector<std::pair<sw::ParamBlock, Vector>> blocks = {
		{base, {1, 0.5, 0.25}}, {base, {1, 0.5, 0.25}}, {brighter, {1, 0.5, 0.25}}, {bluer, {1, 0.5, 0.875}},
		{bluer, {1, 0.5, 0.875}}, {harder, {1, 0.5, 0.25}}, {base, {1, 0.5, 0.25}}};
	sw::Scene s = SmallScene();
	for (size_t i = 0; i < blocks.size(); ++i)
		s.lights.push_back(MakeLight("Spot", int32_t(i), 2, {double(i), 1, 1}, {0, 0, 0}, blocks[i].first));
	ASSERT_TRUE(Import(Write(s)));
	for (size_t i = 0; i < blocks.size(); ++i)
	{
		SCOPED_TRACE(i);
		BaseObject* light = Find("Scene/Lights/Spot :: " + std::to_string(i));
		ASSERT_NE(light, nullptr);
		EXPECT_EQ(Param(light, 90000).GetVector(), blocks[i].second);
		EXPECT_DOUBLE_EQ(Param(light, 90001).GetFloat(), i == 2 ? 0.75 : 0.5);
		EXPECT_EQ(Param(light, 90003).GetInt32(), i == 5 ? 2 : 1);
	}
}

// The name parts of targets and of element lights are texts of the plug-in; when one is empty the
// names are made without it and the lights are made all the same.
TEST_F(LightTest, AnEmptyNamePartTextIsLeftOutOfTheNames)
{
	const std::string path = Write(LightScene());
	kirvo::host::SetResourceString(13005, "");
	kirvo::host::SetResourceString(13008, "");
	const bool imported = Import(path, {}, 1, "objects");
	ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
	ASSERT_TRUE(imported);
	EXPECT_EQ(Children(Find("Scene/Lights")),
			  (std::vector<std::string>{"Spot :: 3", "Spot :: 3 :: ", "Lamp :: 1", "IES", "IES :: ", "IES copy",
										"IES copy :: ", "Plain :: 7", "Plain :: 7 :: "}));
	EXPECT_NE(Find("Scene/Objects/Lamp Def/Lamp Def :: 0/Lamp Def :: 0 ::  :: 0"), nullptr);
}

// The parameters of a mapped light land on the light object in the walk order of the collected
// channels and of each channel's parameters (the hash maps' own order is part of the output); the
// entries that a fresh light has already keep their places.
TEST_F(LightTest, ParametersLandInTheWalkOrderOfTheCollectedChannels)
{
	sw::Scene s = SmallScene();
	const sw::ParamBlock block = sw::SampleLampBlock();
	s.lights.push_back(MakeLight("Lamp", -1, 1, {1, 2, 3}, {1, 0, 3}, block));
	ASSERT_TRUE(Import(Write(s)));
	BaseObject* light = Find("Scene/Lights/Lamp");
	ASSERT_NE(light, nullptr);

	// What the collector makes of the same block, walked as the light code walks it.
	std::vector<collectiontest::Record> records;
	for (const sw::Param& p : block)
	{
		collectiontest::Record r(p.name);
		if (p.kind == 1)
			r.Number(p.number);
		else if (p.kind == 2)
			r.Textual(p.text);
		else
			r.Numbers(p.countA, p.countB, p.numbers);
		records.push_back(r);
	}
	kirvo::plugin::XmlMap map(1.0);
	collectiontest::Collection collected(map);
	collected.Run(records);
	BaseObject* fresh = BaseObject::Alloc(Olight);
	std::vector<Int32> expected;
	for (const auto& channel : collected.tree)
	{
		for (const auto& entry : channel.value.params)
		{
			const Int32 id = entry.value.c4dId;
			if (id != 0 && kirvo::plugin::ValueKind(entry.value.value) != kirvo::plugin::VALUE_NONE &&
				!fresh->GetDataInstance()->GetDataPointer(id) && std::find(expected.begin(), expected.end(), id) == expected.end())
				expected.push_back(id);
		}
	}
	BaseObject::Free(fresh);
	ASSERT_GT(expected.size(), 20u);
	std::vector<Int32> landed;
	const BaseContainer* data = light->GetDataInstance();
	for (Int32 i = 0; i < data->GetCount(); ++i)
	{
		if (std::find(expected.begin(), expected.end(), data->GetIndexId(i)) != expected.end())
			landed.push_back(data->GetIndexId(i));
	}
	EXPECT_EQ(landed, expected);
}
