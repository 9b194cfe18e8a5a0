// Instance runs: placed objects (kind 1) and instances of one definition (kind 2) bring every point
// back to where the scene file had it.
#include <cmath>
#include <ctime>

#include "import_fixture.h"

#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_DlgInstance.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "kirvo_host_check.h"

namespace {

// The definition's own geometry: a box off the origin, so that mirroring shows.
const sw::Vec kLo = {0.1, 0, 0.2}, kHi = {1, 0.8, 0.6};

// Each placed element is the definition's box under its placement; one plain wall besides. The
// first placement's element is the one the definition is built from.
void AddChairs(sw::Scene& s, std::vector<std::vector<Vector>>& expected, const std::vector<Placement>& placements)
{
	for (const Placement& p : placements)
	{
		const size_t first = s.points.size();
		AddPlacedBox(s, 0, 0, "Chair element", "Chair", p, kLo, kHi);
		std::vector<Vector> world;
		for (size_t i = first; i < s.points.size(); ++i)
			world.push_back(Vector(s.points[i].x, s.points[i].y, s.points[i].z));
		expected.push_back(world);
	}
}

sw::Scene InstanceScene(std::vector<std::vector<Vector>>& expected, const std::vector<Placement>& placements = kPlacements)
{
	sw::Scene s = RoomWithAWall();
	AddChairs(s, expected, placements);
	return s;
}

// Every point of one set lies within 1e-9 of a point of the other, both ways.
void ExpectSamePoints(const std::vector<Vector>& got, const std::vector<Vector>& want)
{
	ASSERT_FALSE(got.empty());
	auto covered = [](const std::vector<Vector>& a, const std::vector<Vector>& b) {
		for (const Vector& p : a)
		{
			double best = 1e300;
			for (const Vector& q : b)
				best = std::min(best, (p - q).GetLength());
			if (best > 1e-9)
				return false;
		}
		return true;
	};
	EXPECT_TRUE(covered(got, want));
	EXPECT_TRUE(covered(want, got));
}

// The definition holds the chair's six faces and every instance shows them under its placement.
using Finder = BaseObject* (*)(const std::string&, const BaseDocument*);
void ExpectEveryChairShown(const std::vector<std::vector<Vector>>& expected, Finder find)
{
	BaseObject* geometry = find("Room/Definitions/Chair/Chair :: Wood", nullptr);
	ASSERT_NE(geometry, nullptr);
	EXPECT_EQ(PolygonMesh::GetPolygonCount(geometry), 6);
	for (size_t i = 0; i < kPlacements.size(); ++i)
	{
		SCOPED_TRACE(i);
		ExpectSamePoints(kirvo::host::WorldPoints(find("Room/Instances/Chair/Chair :: " + std::to_string(i), nullptr)),
						 expected[i]);
	}
}

} // namespace

TEST_F(ImportTest, InstancesOfOneDefinitionRoundTrip)
{
	std::vector<std::vector<Vector>> expected;
	ASSERT_TRUE(Import(Write(InstanceScene(expected), "Room"), {}, 1, "all"));
	BaseObject* definition = Find("Room/Definitions/Chair");
	ASSERT_NE(definition, nullptr);
	BaseObject* definitions = definition->GetUp();
	EXPECT_EQ(definitions->GetEditorMode(), MODE_OFF);
	EXPECT_EQ(definitions->GetRenderMode(), MODE_OFF);
	EXPECT_NE(definitions->GetTag(1028663), nullptr);
	ASSERT_NE(Find("Room/Definitions/Chair/Chair :: Wood"), nullptr);
	for (size_t i = 0; i < kPlacements.size(); ++i)
	{
		SCOPED_TRACE(i);
		BaseObject* instance = Find("Room/Instances/Chair/Chair :: " + std::to_string(i));
		ASSERT_NE(instance, nullptr);
		ASSERT_EQ(instance->GetType(), Oinstance);
		EXPECT_EQ(instance->GetTag(1028593), nullptr);
		// Only a mirrored instance has a negative x scale.
		EXPECT_EQ(instance->GetRelScale().x < 0, kPlacements[i].mirrored);
		ExpectSamePoints(kirvo::host::WorldPoints(instance), expected[i]);
	}
	// The instance elements are not built again in the main pass.
	EXPECT_EQ(Find("Room/Wood"), nullptr);
	EXPECT_NE(Find("Room/Brick/Walls :: Brick"), nullptr);
}

TEST_F(ImportTest, PlacedObjectsRoundTrip)
{
	std::vector<std::vector<Vector>> expected;
	ASSERT_TRUE(Import(Write(InstanceScene(expected), "Room"), {}, 1, "objects"));
	EXPECT_EQ(Find("Room/Instances"), nullptr);
	for (size_t i = 0; i < kPlacements.size(); ++i)
	{
		SCOPED_TRACE(i);
		const std::string name = "Chair :: " + std::to_string(i);
		BaseObject* placed = Find("Room/Objects/Chair/" + name);
		ASSERT_NE(placed, nullptr);
		// Placed nulls are never mirrored; their points carry the mirror.
		EXPECT_GT(placed->GetRelScale().x, 0);
		BaseObject* op = Find("Room/Objects/Chair/" + name + "/" + name + " :: Wood");
		ASSERT_NE(op, nullptr);
		ExpectSamePoints(kirvo::host::WorldPoints(op), expected[i]);
	}
}

TEST_F(ImportTest, MarksByNameMixBothKinds)
{
	std::vector<std::vector<Vector>> expected;
	sw::Scene s = InstanceScene(expected);
	// A second definition placed once, built as objects; the chairs as instances.
	const Int32 e = AddElement(s, 0, 0, 0, "Lamp element");
	s.elements[size_t(e)].isInstance = true;
	s.elements[size_t(e)].definitionName = "Lamp";
	s.elements[size_t(e)].sizeX = s.elements[size_t(e)].sizeY = s.elements[size_t(e)].sizeZ = 1;
	s.elements[size_t(e)].definitionSizeX = s.elements[size_t(e)].definitionSizeY = s.elements[size_t(e)].definitionSizeZ = 1;
	AddBox(s, e, 0, {3, 0, 3}, {3.5, 2, 3.5});
	ASSERT_TRUE(Import(Write(s, "Room"), {}, 1, "Chair=i,Lamp=o"));
	EXPECT_NE(Find("Room/Instances/Chair/Chair :: 2"), nullptr);
	BaseObject* lamp = Find("Room/Objects/Lamp/Lamp :: 0/Lamp :: 0 :: Wood");
	ASSERT_NE(lamp, nullptr);
	Vector lo, hi;
	ASSERT_TRUE(kirvo::host::WorldBounds(lamp, &lo, &hi));
	EXPECT_NEAR(lo.x, 3.0, 1e-9);
	EXPECT_NEAR(hi.y, 2.0, 1e-9);
}

TEST_F(ImportTest, CancelledInstanceDialogBuildsEverythingAsPlainObjects)
{
	std::vector<std::vector<Vector>> expected;
	ASSERT_TRUE(Import(Write(InstanceScene(expected), "Room"), {}, 1, "cancel"));
	EXPECT_EQ(Find("Room/Instances"), nullptr);
	EXPECT_EQ(Find("Room/Definitions"), nullptr);
	BaseObject* chairs = Find("Room/Wood/Interior :: Wood");
	ASSERT_NE(chairs, nullptr);
	EXPECT_EQ(PolygonMesh::GetPolygonCount(chairs), 18);
	std::vector<Vector> all;
	for (const auto& v : expected)
		all.insert(all.end(), v.begin(), v.end());
	ExpectSamePoints(kirvo::host::WorldPoints(chairs), all);
}

TEST_F(ImportTest, DegenerateElementSizesKeepTheDocumentFinite)
{
	std::vector<std::vector<Vector>> expected;
	sw::Scene s = InstanceScene(expected);
	// The second chair (not the one the definition is taken from).
	s.elements[2].definitionSizeX = 0;
	s.elements[2].sizeZ = 1e-12;
	// Sizes of numbers whose quotient is none.
	s.elements[2].sizeY = 1e305;
	s.elements[2].definitionSizeY = 1e-8;
	ASSERT_TRUE(Import(Write(s, "Room"), {}, 1, "all"));
	EXPECT_TRUE(ConsoleHas("Warning: Element 2: size x below 1e-9, scale 1 used"));
	EXPECT_TRUE(ConsoleHas("Warning: Element 2: size z below 1e-9, scale 1 used"));
	EXPECT_TRUE(ConsoleHas("Warning: Element 2: size y gives no finite scale, scale 1 used"));
	for (size_t i = 0; i < kPlacements.size(); ++i)
	{
		const Vector scale = Find("Room/Instances/Chair/Chair :: " + std::to_string(i))->GetRelScale();
		EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z));
		for (const Vector& p : kirvo::host::WorldPoints(Find("Room/Instances/Chair/Chair :: " + std::to_string(i))))
			EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
	}
	// The other elements still come back where they were.
	ExpectSamePoints(kirvo::host::WorldPoints(Find("Room/Instances/Chair/Chair :: 0")), expected[0]);
	ExpectSamePoints(kirvo::host::WorldPoints(Find("Room/Instances/Chair/Chair :: 2")), expected[2]);
}

// Finite values of the file whose sums or quotients are no numbers: the centre offset and the element
// space take them past the largest Float64, and the document still holds only numbers.
TEST_F(ImportTest, ExtremeValuesKeepTheDocumentFinite)
{
	std::vector<std::vector<Vector>> expected;
	sw::Scene s = InstanceScene(expected);
	s.boundingBox[0] = -1.7e308;  // the centre lies at x -0.85e308
	s.points[0].x = 1.7e308;  // a wall point
	// A point of the chair the definition is taken from (two corners), far from its element's position.
	for (const sw::Polygon& p : s.polygons)
		if (p.element == 1)
		{
			s.points[size_t(p.points[0])].x = 1.7e308;
			break;
		}
	s.elements[1].position[0] = -1.7e308;
	s.elements[2].position[0] = 1.7e308;
	sw::Light light;
	light.name = "Far";
	light.kind = 1;
	light.position = {1.7e308, 0, 0};
	light.target = {-1.7e308, 0, 0};
	s.lights.push_back(light);
	// A light of the far chair on the other side: its position and target in the chair's space.
	sw::Light lamp;
	lamp.name = "Lamp";
	lamp.element = 1;
	lamp.kind = 2;  // a spot: it has a target null
	lamp.position = {1.7e308, 0, 0};
	lamp.target = {1.7e308, 1, 0};
	s.lights.push_back(lamp);
	sw::Camera camera;
	camera.name = "Far view";
	camera.position = {-1.7e308, 0, 0};
	camera.target = {1.7e308, 0, 0};  // its target null
	s.cameras.push_back(camera);
	for (const bool centreOffset : {false, true})
	{
		SCOPED_TRACE(centreOffset);
		ASSERT_TRUE(Import(Write(s, "Room"), {{SETTING_CENTRE_OFFSET, GeData(Int32(centreOffset))}}, 0, "all"));
		kirvo::host::CheckOptions options;
		EXPECT_EQ(kirvo::host::CheckDocument(GetActiveDocument(), options), std::vector<std::string>());
		EXPECT_TRUE(ConsoleHas("Warning: Chair :: Wood: 2 point values are not numbers, 0 used"));
		EXPECT_EQ(ConsoleHas("Warning: Walls :: Brick: 1 point values are not numbers, 0 used"), centreOffset);
		EXPECT_EQ(ConsoleHas("Warning: Element 2: position is not a number, 0 used"), centreOffset);
		EXPECT_EQ(ConsoleHas("Warning: Far view :: Target: position is not a number, 0 used"), centreOffset);
		EXPECT_EQ(ConsoleHas("Warning: Light Far: position is not a number, 0 used"), centreOffset);
		EXPECT_TRUE(ConsoleHas("Warning: Light Lamp: position is not a number, 0 used"));
		EXPECT_TRUE(ConsoleHas("Warning: Light Lamp: target is not a number, 0 used"));
	}
}

TEST_F(ImportTest, AMirroredDefinitionKeepsItsOwnGeometry)
{
	// The mirrored placement first: the definition is built from a mirrored element.
	const std::vector<Placement> placements = {kPlacements[1], kPlacements[0], kPlacements[2]};
	std::vector<std::vector<Vector>> expected;
	ASSERT_TRUE(Import(Write(InstanceScene(expected, placements), "Room"), {}, 1, "all"));
	// The definition holds the box as drawn, not its mirror image.
	std::vector<Vector> box;
	for (int i = 0; i < 8; ++i)
		box.push_back(Vector((i & 1) ? kHi.x : kLo.x, (i & 2) ? kHi.y : kLo.y, (i & 4) ? kHi.z : kLo.z));
	ExpectSamePoints(kirvo::host::WorldPoints(Find("Room/Definitions/Chair/Chair :: Wood")), box);
	for (size_t i = 0; i < placements.size(); ++i)
	{
		SCOPED_TRACE(i);
		BaseObject* instance = Find("Room/Instances/Chair/Chair :: " + std::to_string(i));
		ASSERT_NE(instance, nullptr);
		EXPECT_EQ(instance->GetRelScale().x < 0, placements[i].mirrored);
		ExpectSamePoints(kirvo::host::WorldPoints(instance), expected[i]);
	}
}

TEST_F(ImportTest, UpdateWithoutTheDefinitionNullEndsWith10041)
{
	std::vector<std::vector<Vector>> expected;
	const std::string path = Write(InstanceScene(expected), "Room");
	ASSERT_TRUE(Import(path, {}, 1, "all"));
	// The user protects the definitions and renames the definition null: the update cannot make it
	// again, and the instances have nothing to link to.
	Find("Room/Definitions")->MakeTag(ID_UPDATE_TAG);
	Find("Room/Definitions/Chair")->SetName(String("Stool"));
	kirvo::host::ClearPromptLog();
	EXPECT_FALSE(Import(path, {}, 2, "all"));
	const auto prompts = kirvo::host::GetPromptLog();
	ASSERT_FALSE(prompts.empty());
	EXPECT_EQ(prompts.back().text, GeLoadString(10041).GetUtf8());
	EXPECT_FALSE(GeLoadString(10041).IsEmpty());
}

TEST_F(ImportTest, UpdateShiftsAProtectedPlacedElementOnceWhateverItsMemberCount)
{
	// Every placed chair shares the element null; protected, it moves with the scene centre by the
	// centre's shift once, not once per chair.
	std::vector<std::vector<Vector>> expected;
	sw::Scene s = InstanceScene(expected);
	ASSERT_GE(kPlacements.size(), size_t(2));
	const std::string path = Write(s, "Room");
	ASSERT_TRUE(Import(path, {{12605, GeData(Int32(1))}}, 1, "objects"));
	BaseObject* chair = Find("Room/Objects/Chair");
	ASSERT_NE(chair, nullptr);
	const Vector before = chair->GetRelPos();
	chair->MakeTag(ID_UPDATE_TAG);
	s.boundingBox[0] += 10;
	s.boundingBox[3] += 10;
	Write(s, "Room");
	ASSERT_TRUE(Import(path, {{12605, GeData(Int32(1))}}, 2));
	ASSERT_EQ(Find("Room/Objects/Chair"), chair);
	EXPECT_EQ(chair->GetRelPos(), before + Vector(10, 0, 0));
}

TEST_F(ImportTest, AFirstPlacementWithoutPolygonsLeavesTheInstancesTheirDefinition)
{
	// The first chair placement has no polygons: the definition is built from the next one, so the
	// clean-up finds it full and every instance keeps a definition to show.
	sw::Scene s = RoomWithAWall();
	AddPlacement(s, 0, "Empty chair", "Chair", Placement{Vector(), 0.0, Vector(1, 1, 1), Vector(1, 1, 1), false});
	std::vector<std::vector<Vector>> expected;
	AddChairs(s, expected, kPlacements);
	ASSERT_TRUE(Import(Write(s, "Room"), {}, 1, "all"));
	BaseObject* definition = Find("Room/Definitions/Chair");
	ASSERT_NE(definition, nullptr);
	for (size_t i = 0; i < kPlacements.size(); ++i)
	{
		SCOPED_TRACE(i);
		BaseObject* instance = Find("Room/Instances/Chair/Chair :: " + std::to_string(i + 1));
		ASSERT_NE(instance, nullptr);
		EXPECT_EQ(instance->GetDataInstance()->GetLink(1001, GetActiveDocument()), definition);
		ExpectSamePoints(kirvo::host::WorldPoints(instance), expected[i]);
	}
}

TEST_F(ImportTest, KeepingADefinitionFromAnUpdateOnStillFillsItInThatUpdate)
{
	std::vector<std::vector<Vector>> expected;
	const std::string path = Write(InstanceScene(expected), "Room");
	ASSERT_TRUE(Import(path, {}, 1, "all"));
	// The update is the first run that keeps the definition: it empties the earlier geometry like any
	// other, so it must fill it again before the definition is kept.
	for (int run = 0; run < 2; ++run)
	{
		SCOPED_TRACE(run);
		ASSERT_TRUE(Import(path, {}, 2, "Chair=k"));
		BaseObject* definition = Find("Room/Definitions/Chair");
		ASSERT_NE(definition, nullptr);
		EXPECT_NE(definition->GetTag(ID_UPDATE_TAG), nullptr);
		ExpectEveryChairShown(expected, Find);
	}
}

TEST_F(ImportTest, ProtectedInstancesKeepADefinitionToShow)
{
	std::vector<std::vector<Vector>> expected;
	const std::string path = Write(InstanceScene(expected), "Room");
	ASSERT_TRUE(Import(path, {}, 1, "all"));
	// The user keeps the placed instances; the definitions are not protected, so the update empties
	// their geometry like any other and must fill it again for the instances to show something.
	Find("Room/Instances")->MakeTag(ID_UPDATE_TAG);
	for (int run = 0; run < 2; ++run)
	{
		SCOPED_TRACE(run);
		ASSERT_TRUE(Import(path, {}, 2));
		ExpectEveryChairShown(expected, Find);
	}
}

TEST_F(ImportTest, UpdateOfManyDefinitionsTakesTimeInLineWithTheirCount)
{
	// Each definition of the file is looked for among the earlier ones. A walk through all of them
	// for each makes the update grow with the square of the count: sixteen times the definitions
	// then take eighty times as long and more, not sixteen.
	auto updating = [&](Int32 count) {
		sw::Scene s = RoomWithAWall();
		for (Int32 i = 0; i < count; ++i)
		{
			Placement p = kPlacements[0];
			p.position.x += 3.0 * i;
			AddPlacedBox(s, 0, 0, "Part", "Definition " + std::to_string(i), p, kLo, kHi);
		}
		const std::string path = Write(s, "Room" + std::to_string(count));
		EXPECT_TRUE(Import(path, {}, 0, "all"));
		// Processor time of this thread: other processes on a busy machine do not count.
		timespec start{}, end{};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
		EXPECT_TRUE(Import(path, {}, 2));
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
		EXPECT_NE(Find("Room" + std::to_string(count) + "/Definitions/Definition " + std::to_string(count - 1)), nullptr);
		return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
	};
	const double few = updating(500);
	const double many = updating(8000);
	EXPECT_LT(many / few, 50.0) << few << " s for 500 definitions, " << many << " s for 8,000";
}

TEST_F(ImportTest, TotalRunTimeCountsTheReadButNotTheDialogs)
{
	// The clock moves 1 ms per reading, 5 s during the read (the first two readings after the options
	// dialog frame the read) and 1000 s while each dialog is open.
	Int64 now = 0;
	Int32 readings = 0;
	kirvo::host::SetTimerFunction([&] { return now += ++readings == 2 ? 5000 : 1; });
	std::vector<std::string> opened;
	whileDialogOpen = [&](GeDialog& dialog) {
		const bool options = dynamic_cast<cDialog*>(&dialog) != nullptr;
		opened.push_back(options ? "options" : dynamic_cast<cDlgInstance*>(&dialog) ? "instances" : "other");
		if (options)
			readings = 0;
		now += 1000000;
	};
	std::vector<std::vector<Vector>> expected;
	ASSERT_TRUE(Import(Write(InstanceScene(expected), "Room"), {}, 1, "all"));
	EXPECT_EQ(opened, (std::vector<std::string>{"options", "instances"}));
	ASSERT_NE(Find("Room/Instances/Chair/Chair :: 0"), nullptr);
	auto seconds = [](const std::string& label) {
		for (const std::string& line : kirvo::host::GetConsole())
			if (line.rfind(label, 0) == 0)
				return std::stod(line.substr(line.find_last_of(' ', line.size() - 9) + 1));
		ADD_FAILURE() << "no line " << label;
		return -1.0;
	};
	const double load = seconds("File Load Time:"), total = seconds("Total Run Time:");
	EXPECT_EQ(load, 5.0);
	EXPECT_GT(total, load);
	EXPECT_LT(total, 6.0);
}

TEST_F(ImportTest, AMaterialNamedLikeAnInstanceContainerKeepsANullOfItsOwn)
{
	// The wall's material shares its name with one of the instance step's containers. The step makes
	// its container beside the material's null rather than taking that null, which would be hidden with
	// the sources or no longer sorted, and an update finds each again. (The containers, made last, are
	// the first of their names.)
	for (const char* container : {"Definitions", "Instances", "Objects"})
	{
		SCOPED_TRACE(container);
		std::vector<std::vector<Vector>> expected;
		sw::Scene s = InstanceScene(expected);
		s.shaders[1].name = container;
		AddPlacedBox(s, 0, 0, "Table element", "Table", kPlacements[0], kLo, kHi);
		const std::string path = Write(s, "Room");
		ASSERT_TRUE(Import(path, {}, 0, "Chair=i,Table=o"));
		for (int run = 0; run < 2; ++run)
		{
			SCOPED_TRACE(run);
			std::vector<BaseObject*> named;
			for (BaseObject* op = Find("Room")->GetDown(); op; op = op->GetNext())
			{
				if (op->GetName().GetUtf8() == container)
					named.push_back(op);
			}
			ASSERT_EQ(named.size(), 2u);
			BaseObject* material = named[0]->GetTag(ID_SORT_TAG) ? named[1] : named[0];
			EXPECT_EQ(material->GetTag(ID_SORT_TAG), nullptr);
			EXPECT_NE(material->GetEditorMode(), MODE_OFF);
			EXPECT_NE(material->GetRenderMode(), MODE_OFF);
			EXPECT_EQ(Children(material), (std::vector<std::string>{std::string("Walls :: ") + container}));
			EXPECT_EQ(PolygonMesh::GetPolygonCount(material->GetDown()), 6);
			ExpectEveryChairShown(expected, Find);
			EXPECT_EQ(Children(Find("Room/Objects")), (std::vector<std::string>{"Table"}));
			// The update opens with the marks of what was built.
			ASSERT_TRUE(Import(path, {}, 2));
		}
	}
}
