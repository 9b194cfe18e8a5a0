// Update runs: the earlier root is reused, polygon objects are refilled by name, everything else but
// nulls is deleted, and whatever a no-update tag protects stays as it is.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <iterator>
#include <limits>

#include "import_fixture.h"

#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_Ids.h"
#include "kirvo_host_check.h"
#include "kirvo_host_dialog.h"

namespace {

Int64 SerialOf(BaseObject* op) { return op ? op->GetSerial() : -1; }

// The small scene without its window: the last element with its polygons, layer and shader.
void DropTheWindow(sw::Scene& s)
{
	s.polygons.resize(12);
	s.uvws.resize(12);
	s.elements.pop_back();
	s.layers.pop_back();
	s.shaders.pop_back();
}

// Two materials of one name, with one class, story and layer and no elements yet.
sw::Scene TwoBricks()
{
	sw::Scene s;
	s.shaders = {{"Brick", 0, 0, {}}, {"Brick", 0, 0, {}}};
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	s.layers = {"L"};
	return s;
}

} // namespace

TEST_F(ImportTest, UpdateRefillsTheSameObjectsAndSparesProtectedOnes)
{
	sw::Scene s = SmallScene();
	const std::string path = Write(s, "Up");
	ASSERT_TRUE(Import(path));
	BaseObject* root = Find("Up");
	BaseObject* walls = Find("Up/Brick/Walls :: Brick");
	BaseObject* window = Find("Up/Glass/Windows :: Glass");
	ASSERT_TRUE(root && walls && window);
	const Int64 rootSerial = SerialOf(root), wallsSerial = SerialOf(walls), windowSerial = SerialOf(window);

	// The user protects the glass and moves one of its points, and adds a light under the bricks.
	Find("Up/Glass")->MakeTag(ID_UPDATE_TAG);
	PolygonMesh::GetPointW(window)[0] = Vector(-7, -7, -7);
	GetActiveDocument()->InsertObject(BaseObject::Alloc(Olight), Find("Up/Brick"));

	// The walls move up by one in the new file.
	for (size_t i = 0; i < 16; ++i)
		s.points[i].y += 1;
	Write(s, "Up");
	kirvo::host::ClearUndoLog();
	kirvo::host::ClearConsole();
	ASSERT_TRUE(Import(path, {}, 2));

	EXPECT_EQ(Tree(), (std::vector<std::string>{
						  "Null \"Up\" #1027290",
						  "  Null \"Brick\" #5616",
						  "    Polygon \"Walls :: Brick\" @Walls 16/12",
						  "  Null \"Glass\" #1028680 #5616",
						  "    Polygon \"Windows :: Glass\" @Windows 8/6",
					  }));
	EXPECT_EQ(SerialOf(Find("Up")), rootSerial);
	EXPECT_EQ(SerialOf(Find("Up/Brick/Walls :: Brick")), wallsSerial);
	EXPECT_EQ(SerialOf(Find("Up/Glass/Windows :: Glass")), windowSerial);
	EXPECT_EQ(PolygonMesh::GetPointR(window)[0], Vector(-7, -7, -7));
	Vector lo, hi;
	ASSERT_TRUE(kirvo::host::WorldBounds(walls, &lo, &hi));
	EXPECT_DOUBLE_EQ(lo.y, 1.0);
	EXPECT_TRUE(ConsoleHas("1 Object Deleted"));

	// Undo: the walls recorded as changed before they were emptied and again before the refill; the
	// light recorded as deleted; nothing recorded for the protected glass.
	Int32 wallChanges = 0, deletions = 0, glass = 0;
	for (const kirvo::host::UndoRecord& r : kirvo::host::GetUndoLog())
	{
		if (r.node == wallsSerial && r.type == UNDOTYPE_CHANGE)
			++wallChanges;
		if (r.type == UNDOTYPE_DELETE && r.nodeType == Olight)
			++deletions;
		if (r.node == windowSerial)
			++glass;
	}
	EXPECT_EQ(wallChanges, 2);
	EXPECT_EQ(deletions, 1);
	EXPECT_EQ(glass, 0);
}

// A polygon object that the user protected itself, not its parent: the clean-up leaves it filled, and
// the update neither touches it nor makes a second object of its name beside it, also on the next run.
TEST_F(ImportTest, UpdateLeavesAProtectedPolygonObjectAloneWithoutATwin)
{
	const std::string path = Write(SmallScene(), "Up");
	ASSERT_TRUE(Import(path));
	BaseObject* walls = Find("Up/Brick/Walls :: Brick");
	ASSERT_TRUE(walls);
	walls->MakeTag(ID_UPDATE_TAG);
	PolygonMesh::GetPointW(walls)[0] = Vector(-7, -7, -7);
	for (Int32 run = 0; run < 2; ++run)
	{
		ASSERT_TRUE(Import(path, {}, 2));
		EXPECT_EQ(Tree(), (std::vector<std::string>{
							  "Null \"Up\" #1027290",
							  "  Null \"Brick\" #5616",
							  "    Polygon \"Walls :: Brick\" #1028680 @Walls 16/12",
							  "  Null \"Glass\" #5616",
							  "    Polygon \"Windows :: Glass\" @Windows 8/6",
						  }));
		EXPECT_EQ(Find("Up/Brick/Walls :: Brick"), walls);
		EXPECT_EQ(PolygonMesh::GetPointR(walls)[0], Vector(-7, -7, -7));
	}
}

// A light and a camera that the user protected themselves, not their nulls: the clean-up spares them,
// and the update makes no second light or camera of their names beside them. A protected light stands
// in for one light of its name: the scene's other light of that name is still made.
TEST_F(ImportTest, UpdateLeavesAProtectedLightAndCameraAloneWithoutTwins)
{
	sw::Scene s = SmallScene();
	sw::Camera camera;
	camera.name = "Cam";
	camera.position = {0, 1.6, -5};
	camera.target = {2, 1, 1};
	s.cameras.push_back(camera);
	sw::Light light;
	light.name = "Lamp";
	light.position = {0, 2.5, 1};
	s.lights.push_back(light);
	light.position = {3, 2.5, 1};
	s.lights.push_back(light);
	const std::string path = Write(s, "Up");
	ASSERT_TRUE(Import(path));
	BaseObject* lamp = Find("Up/Lights/Lamp");
	BaseObject* cam = Find("Up/Cameras/Cam");
	ASSERT_TRUE(lamp && cam);
	const auto sorted = [](std::vector<std::string> names) {
		std::sort(names.begin(), names.end());
		return names;
	};
	const std::vector<std::string> lights = sorted(Children(Find("Up/Lights")));
	ASSERT_EQ(std::count(lights.begin(), lights.end(), "Lamp"), 2);
	lamp->MakeTag(ID_UPDATE_TAG);
	cam->MakeTag(ID_UPDATE_TAG);
	for (Int32 run = 0; run < 2; ++run)
	{
		ASSERT_TRUE(Import(path, {}, 2));
		EXPECT_EQ(sorted(Children(Find("Up/Lights"))), lights);
		EXPECT_EQ(Children(Find("Up/Cameras")), (std::vector<std::string>{"Cam", "Cam :: Target"}));
		Int32 kept = 0;
		for (BaseObject* op = Find("Up/Lights")->GetDown(); op; op = op->GetNext())
			kept += op == lamp ? 1 : 0;
		EXPECT_EQ(kept, 1);
		EXPECT_EQ(Find("Up/Cameras/Cam"), cam);
	}
}

TEST_F(ImportTest, UpdateRecordsTheNullsItCreates)
{
	const std::string path = Write(SmallScene(), "Up");
	ASSERT_TRUE(Import(path));
	BaseObject* brick = Find("Up/Brick");
	ASSERT_TRUE(brick);
	brick->Remove();
	BaseObject::Free(brick);
	kirvo::host::ClearUndoLog();
	// The update makes the material null again under the earlier root: undoing it must take it away.
	ASSERT_TRUE(Import(path, {}, 2));
	ASSERT_NE(Find("Up/Brick"), nullptr);
	Int32 recorded = 0;
	for (const kirvo::host::UndoRecord& r : kirvo::host::GetUndoLog())
		recorded += r.op == "add" && r.type == UNDOTYPE_NEW && r.nodeType == Onull && r.name == "Brick" ? 1 : 0;
	EXPECT_EQ(recorded, 1);
}

// An undo step must hold no record of an object that the run freed unless it recorded the deletion:
// the host would reach the freed object when the step is undone, and a removed user object would
// not come back. The run's clean-up frees the empty nulls it made (recorded as new) and, in an
// update with 12606, the polygon objects it emptied (recorded as changed), the user's own included.
TEST_F(ImportTest, TheRunRecordsEveryObjectItFreesAsDeleted)
{
	auto inDocument = [](std::set<Int64>& out) {
		std::function<void(BaseObject*)> walk = [&](BaseObject* op) {
			for (; op; op = op->GetNext())
			{
				out.insert(op->GetSerial());
				walk(op->GetDown());
			}
		};
		walk(GetActiveDocument()->GetFirstObject());
	};
	struct Case
	{
		const char* name;
		std::function<void()> run;
	};
	const std::vector<Case> cases = {
		{"import with instances",
		 [&] {
			 sw::Scene s = RoomWithAWall();
			 AddPlacedBox(s, 0, 0, "Chair 1", "Chair", kPlacements[0], {0, 0, 0}, {1, 1, 1});
			 AddPlacedBox(s, 0, 0, "Chair 2", "Chair", kPlacements[1], {0, 0, 0}, {1, 1, 1});
			 ASSERT_TRUE(Import(Write(s, "Room"), {}, 1, "all"));
		 }},
		{"update removing the polygon objects left empty",
		 [&] {
			 const std::string path = Write(SmallScene(), "Up");
			 const std::map<Int32, GeData> settings = {{12104, GeData(Int32(0))}, {12606, GeData(Int32(1))}};
			 ASSERT_TRUE(Import(path, settings));
			 BaseObject* mine = PolygonMesh::Alloc(3, 1);
			 mine->SetName(String("Mine"));
			 GetActiveDocument()->InsertObject(mine, Find("Up"));
			 kirvo::host::ClearUndoLog();
			 ASSERT_TRUE(Import(path, settings, 2));
			 EXPECT_EQ(Find("Up/Mine"), nullptr);
		 }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		kirvo::host::ClearUndoLog();
		c.run();
		std::set<Int64> kept;
		inDocument(kept);
		const std::vector<kirvo::host::UndoRecord> log = kirvo::host::GetUndoLog();
		Int32 freed = 0;
		for (size_t i = 0; i < log.size(); ++i)
		{
			if (log[i].op != "add" || log[i].type == UNDOTYPE_DELETE || kept.count(log[i].node) || log[i].nodeType == ID_NEWNULL_TAG ||
				(log[i].nodeType != Onull && log[i].nodeType != Opolygon))
				continue;
			++freed;
			bool deleted = false;
			for (size_t j = i + 1; j < log.size() && log[j].op == "add"; ++j)
				deleted = deleted || (log[j].node == log[i].node && log[j].type == UNDOTYPE_DELETE);
			EXPECT_TRUE(deleted) << log[i].name;
		}
		EXPECT_GT(freed, 0);
	}
}

TEST_F(ImportTest, UpdateWithoutAnEarlierRootImportsIntoTheDocument)
{
	const std::string path = Write(SmallScene(), "Up");
	ASSERT_TRUE(Import(path));
	Find("Up")->KillTag(ID_KIRVO_TAG);
	// Without the tag the dialog finds no earlier root: update cannot be chosen, the import goes into
	// the document. The check would take the untagged root for an object outside any import.
	checkDocument = false;
	ASSERT_TRUE(Import(path, {}, 2));
	Int32 roots = 0;
	for (BaseObject* op = GetActiveDocument()->GetFirstObject(); op; op = op->GetNext())
		roots += op->GetName().GetUtf8() == "Up" ? 1 : 0;
	EXPECT_EQ(roots, 2);
}

TEST_F(ImportTest, UpdateFollowsAMovedSceneCentreAndDropsObjectsLeftEmpty)
{
	sw::Scene s = SmallScene();
	const std::string path = Write(s, "Up");
	ASSERT_TRUE(Import(path, {{12605, GeData(Int32(1))}}));
	BaseObject* root = Find("Up");
	EXPECT_EQ(root->GetRelPos(), Vector(2, 1.5, 1.15));

	// Everything moves by 10 along x, and the window is gone from the file.
	for (sw::Vec& p : s.points)
		p.x += 10;
	s.boundingBox[0] += 10;
	s.boundingBox[3] += 10;
	DropTheWindow(s);
	Write(s, "Up");
	ASSERT_TRUE(Import(path, {}, 2));
	EXPECT_EQ(Find("Up"), root);
	EXPECT_EQ(root->GetRelPos(), Vector(12, 1.5, 1.15));
	Vector lo, hi;
	ASSERT_TRUE(kirvo::host::WorldBounds(Find("Up/Brick/Walls :: Brick"), &lo, &hi));
	EXPECT_NEAR(lo.x, 10.0, 1e-12);
	EXPECT_NEAR(hi.x, 14.0, 1e-12);
	// The emptied window object is removed; its null was not made by this run and stays.
	EXPECT_EQ(Find("Up/Glass/Windows :: Glass"), nullptr);
	EXPECT_NE(Find("Up/Glass"), nullptr);
}

// An object that left the file is removed once the update leaves it empty, but not while it holds
// something the user protected: the protected null below it stays, with the emptied object around it.
TEST_F(ImportTest, UpdateKeepsAProtectedObjectBelowAnObjectLeftEmpty)
{
	sw::Scene s = SmallScene();
	const std::string path = Write(s, "Up");
	ASSERT_TRUE(Import(path));
	BaseObject* keep = BaseObject::Alloc(Onull);
	keep->SetName(String("Keep"));
	keep->MakeTag(ID_UPDATE_TAG);
	GetActiveDocument()->InsertObject(keep, Find("Up/Glass/Windows :: Glass"));
	GetActiveDocument()->InsertObject(BaseObject::Alloc(Onull), keep);

	DropTheWindow(s);
	Write(s, "Up");
	ASSERT_TRUE(Import(path, {}, 2));
	ASSERT_EQ(Find("Up/Glass/Windows :: Glass/Keep"), keep);
	EXPECT_EQ(Children(keep), (std::vector<std::string>{"Null"}));
	EXPECT_EQ(PolygonMesh::GetPointCount(keep->GetUp()), 0);
}

// A stored centre that is no finite number (a document from elsewhere) reads as a centre of zero, as
// a lost one does: nothing that is not finite reaches the objects of the update.
TEST_F(ImportTest, UpdateReadsAStoredCentreThatIsNotFiniteAsZero)
{
	const std::string path = Write(SmallScene(), "Up");
	for (const Float64 bad : {std::numeric_limits<Float64>::infinity(), std::numeric_limits<Float64>::quiet_NaN()})
	{
		SCOPED_TRACE(bad);
		ASSERT_TRUE(Import(path, {{12605, GeData(Int32(1))}}));
		BaseObject* root = Find("Up");
		root->GetTag(ID_KIRVO_TAG)->GetDataInstance()->SetFloat(30705, bad);
		ASSERT_TRUE(Import(path, {}, 2));
		// As from a stored x of zero: the root moves by the scene centre's x.
		EXPECT_EQ(root->GetRelPos(), Vector(4, 1.5, 1.15));
		EXPECT_DOUBLE_EQ(root->GetTag(ID_KIRVO_TAG)->GetDataInstance()->GetFloat(30705), 2.0);
		Vector lo, hi;
		ASSERT_TRUE(kirvo::host::WorldBounds(Find("Up/Brick/Walls :: Brick"), &lo, &hi));
		EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(hi.x));
		root->Remove();
		BaseObject::Free(root);
	}
}

// The empty nulls of an import (here those that the instance definitions leave) are removed by its
// clean-up. An import cancelled at any point before it must not leave them for the update that
// follows: that update gives the document of an update after the complete import.
TEST_F(ImportTest, UpdateAfterACancelledImportGivesTheDocumentOfACompleteOne)
{
	sw::Scene s = sw::MakeHouseScene();
	s.materialBlocks.clear();
	const std::map<Int32, GeData> settings = {{12101, GeData(Int32(1))}, {12102, GeData(Int32(1))}, {12104, GeData(Int32(1))},
											  {12105, GeData(Int32(1))}, {12110, GeData(Int32(1))}, {12603, GeData(Int32(0))}};
	const std::string path = Write(s, "House");
	auto fresh = [&]() {
		TearDown();
		SetUp();
		Write(s, "House");
	};
	// The builders' polls: the reader's come before the instance dialog and find its answer in front.
	auto keys = [this](Int32 noKeys, bool esc) {
		whileDialogOpen = [noKeys, esc](GeDialog& dialog) {
			if (!dynamic_cast<cDialog*>(&dialog))
				return;
			for (Int32 i = 0; i < noKeys; ++i)
				kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::NoKey, std::string(), 0});
			if (esc)
			{
				kirvo::host::PushEsc();
				kirvo::host::PushYes();
			}
		};
	};
	auto emptyNulls = []() {
		std::vector<std::string> found;
		std::function<void(BaseObject*, const std::string&)> walk = [&](BaseObject* op, const std::string& at) {
			for (; op; op = op->GetNext())
			{
				const std::string name = at + "/" + op->GetName().GetUtf8();
				if (op->GetType() == Onull && !op->GetDown())
					found.push_back(name);
				walk(op->GetDown(), name);
			}
		};
		if (BaseObject* root = Find("House"))
			walk(root->GetDown(), "/House");
		return found;
	};
	auto sortedTree = []() {
		std::vector<std::string> lines = Tree();
		std::sort(lines.begin(), lines.end());
		return lines;
	};

	keys(1000, false);
	ASSERT_TRUE(Import(path, settings, 1, "all"));
	Int32 polls = 0;
	for (const kirvo::host::PromptRecord& prompt : kirvo::host::GetPromptLog())
		polls += prompt.kind == "key" ? 1 : 0;
	ASSERT_GT(polls, 10);
	whileDialogOpen = nullptr;
	ASSERT_TRUE(Import(path, {}, 2, "all"));
	const std::vector<std::string> complete = sortedTree();
	// Only the target nulls of cameras and lights are empty.
	std::vector<std::string> targets = emptyNulls();
	std::sort(targets.begin(), targets.end());
	ASSERT_EQ(targets.size(), 4u);

	for (Int32 k = 0; k < polls; ++k)
	{
		SCOPED_TRACE("Esc at the builders' poll " + std::to_string(k + 1));
		fresh();
		keys(k, true);
		ASSERT_FALSE(Import(path, settings, 1, "all"));
		ASSERT_TRUE(ConsoleHas("CANCELED"));
		for (const std::string& name : emptyNulls())
			EXPECT_TRUE(std::binary_search(targets.begin(), targets.end(), name)) << name;
		whileDialogOpen = nullptr;
		ASSERT_TRUE(Import(path, {}, 2, "all"));
		const std::vector<std::string> updated = sortedTree();
		std::vector<std::string> extra, missing;
		std::set_difference(updated.begin(), updated.end(), complete.begin(), complete.end(), std::back_inserter(extra));
		std::set_difference(complete.begin(), complete.end(), updated.begin(), updated.end(), std::back_inserter(missing));
		EXPECT_EQ(extra, std::vector<std::string>());
		EXPECT_EQ(missing, std::vector<std::string>());
	}
}

// The earlier import placed its root at the scene centre; an update of the same file in which the
// user unchecks the centre offset leaves every polygon where it was, not moved by the centre.
TEST_F(ImportTest, UpdateWithTheCentreOffsetUncheckedKeepsThePolygonsInPlace)
{
	const std::string path = Write(SmallScene(), "Up");
	ASSERT_TRUE(Import(path, {{12605, GeData(Int32(1))}}));
	Vector lo, hi;
	ASSERT_TRUE(kirvo::host::WorldBounds(Find("Up/Brick/Walls :: Brick"), &lo, &hi));
	EXPECT_NEAR(lo.x, 0.0, 1e-12);
	EXPECT_NEAR(hi.x, 4.0, 1e-12);

	whileDialogOpen = [](GeDialog& dialog) {
		if (!dynamic_cast<cDialog*>(&dialog))
			return;
		EXPECT_TRUE(kirvo::host::ClickGadget(dialog, 11306));
		EXPECT_TRUE(kirvo::host::ClickGadget(dialog, 12605));
	};
	ASSERT_TRUE(Import(path, {}, -1));
	EXPECT_TRUE(ConsoleHas("0 Object Deleted"));
	Vector againLo, againHi;
	ASSERT_TRUE(kirvo::host::WorldBounds(Find("Up/Brick/Walls :: Brick"), &againLo, &againHi));
	EXPECT_LT((againLo - lo).GetLength(), 1e-9);
	EXPECT_LT((againHi - hi).GetLength(), 1e-9);
}

// The dialog proposes the update of the earlier import and shows its settings; a user who imports a
// fresh copy instead gets it where a first import puts it, not shifted by the earlier import's centre.
TEST_F(ImportTest, FreshImportAfterAProposedUpdateIgnoresTheEarlierCentre)
{
	const std::string path = Write(SmallScene(), "Up");
	for (const Int32 mode : {0, 1})
	{
		SCOPED_TRACE(mode);
		BaseDocument* first = BaseDocument::Alloc();
		InsertBaseDocument(first);
		SetActiveDocument(first);
		ASSERT_TRUE(Import(path, {{12605, GeData(Int32(1))}}));
		BaseObject* earlier = Find("Up", first);
		ASSERT_EQ(earlier->GetRelPos(), Vector(2, 1.5, 1.15));
		Vector lo, hi;
		ASSERT_TRUE(kirvo::host::WorldBounds(Find("Up/Brick/Walls :: Brick", first), &lo, &hi));

		ASSERT_TRUE(Import(path, {{12605, GeData(Int32(1))}}, mode));
		BaseDocument* doc = GetActiveDocument();
		ASSERT_EQ(doc != first, mode == 0);
		BaseObject* fresh = doc->GetFirstObject();
		ASSERT_TRUE(fresh && fresh != earlier);
		EXPECT_EQ(fresh->GetRelPos(), Vector(2, 1.5, 1.15));
		Vector freshLo, freshHi;
		ASSERT_TRUE(kirvo::host::WorldBounds(Find("Up/Brick/Walls :: Brick", doc), &freshLo, &freshHi));
		EXPECT_EQ(freshLo, lo);
		EXPECT_EQ(freshHi, hi);
	}
}

// With the materials on the polygon objects, empty objects are not removed: the window that left the
// file stays empty, and its UVW and normal tags hold no entries for polygons it no longer has.
TEST_F(ImportTest, UpdateLeavesAnObjectLeftEmptyWithoutStaleTagEntries)
{
	sw::Scene s = SmallScene();
	const std::string path = Write(s, "Up");
	ASSERT_TRUE(Import(path, {{12107, GeData(Int32(1))}}));
	s.polygons.resize(12);
	s.uvws.resize(12);
	Write(s, "Up");
	ASSERT_TRUE(Import(path, {}, 2));
	BaseObject* window = Find("Up/Glass/Windows :: Glass");
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(PolygonMesh::GetPolygonCount(window), 0);
	ASSERT_NE(PolygonMesh::GetUVWTag(window), nullptr);
	EXPECT_EQ(PolygonMesh::GetUVWTag(window)->GetDataCount(), 0);
	ASSERT_NE(PolygonMesh::GetNormalTag(window), nullptr);
	EXPECT_EQ(PolygonMesh::GetNormalTag(window)->GetDataCount(), 0);
	const std::vector<std::string> faults = kirvo::host::CheckDocument(GetActiveDocument());
	EXPECT_TRUE(faults.empty()) << faults.front();
}

// Without a level that names them, the objects keep the host's name of a new polygon object; an
// update refills them in place instead of leaving them empty beside new ones.
TEST_F(ImportTest, UpdateRefillsObjectsBuiltWithoutAName)
{
	const std::string path = Write(SmallScene(), "Up");
	ASSERT_TRUE(Import(path, {{12103, GeData(Int32(0))}, {12107, GeData(Int32(1))}}));
	BaseObject* walls = Find("Up/Brick/Polygon");
	ASSERT_NE(walls, nullptr);
	for (int update = 0; update < 2; ++update)
	{
		SCOPED_TRACE(update);
		ASSERT_TRUE(Import(path, {}, 2));
		EXPECT_EQ(Find("Up/Brick/Polygon"), walls);
		EXPECT_EQ(Children(Find("Up/Brick")), std::vector<std::string>{"Polygon"});
		EXPECT_EQ(PolygonMesh::GetPolygonCount(walls), 12);
	}
}

TEST_F(ImportTest, UpdateKeepsEachOfTwoNullsOfOneNameWithItsOwnObjects)
{
	// Two elements of one name: the first import makes a null for each; an update gave both
	// elements' objects to the first null, left the other one empty, and a second update swapped
	// the two objects.
	sw::Scene s;
	s.shaders = {{"Brick", 0, 0, {}}};
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	s.layers = {"L"};
	const Int32 a = AddElement(s, 0, 0, 0, "Wall");
	const Int32 b = AddElement(s, 0, 0, 0, "Wall");
	AddTriangle(s, a, 0, 0.0);
	AddTriangle(s, b, 0, 5.0);
	AddTriangle(s, b, 0, 10.0);
	const std::string path = Write(s, "Twin");
	const std::map<Int32, GeData> elementLevel = {{12103, GeData(Int32(0))}, {12110, GeData(Int32(1))}};
	ASSERT_TRUE(Import(path, elementLevel));
	ASSERT_EQ(Children(Find("Twin/Brick")), (std::vector<std::string>{"Wall", "Wall"}));
	ExpectUpdatesKeepTheTree(path, elementLevel);
}

TEST_F(ImportTest, UpdateRefillsEachOfTwoObjectsOfOneNameWithItsOwnPolygons)
{
	// Two materials of one name below one null give two objects of one name: an update swapped
	// their polygons, so whatever the user had put on one object now showed on the other's.
	sw::Scene s = TwoBricks();
	const Int32 e = AddElement(s, 0, 0, 0, "E");
	AddTriangle(s, e, 0, 0.0);
	AddTriangle(s, e, 1, 5.0);
	AddTriangle(s, e, 1, 10.0);
	const std::string path = Write(s, "Twin");
	const std::map<Int32, GeData> layersOnly = {{12104, GeData(Int32(0))}};
	ASSERT_TRUE(Import(path, layersOnly));
	ExpectUpdatesKeepTheTree(path, layersOnly);
}

TEST_F(ImportTest, UpdateOfTheSameFileAddsNoNullForAMaterialOnlyItsInstancesUse)
{
	// Two materials of one name, the first used only by the placed instances: the first import made
	// a null for it that stayed empty and was cleaned away. An update gave that material the other
	// one's null and made a second, empty null of the name beside it.
	sw::Scene s = TwoBricks();
	AddTriangle(s, AddElement(s, 0, 0, 0, "Wall"), 1, 0.0);
	for (const Placement& p : kPlacements)
		AddPlacedBox(s, 0, 0, "Chair element", "Chair", p, {0, 0, 0}, {1, 1, 1});
	const std::string path = Write(s, "Twin");
	ASSERT_TRUE(Import(path, {}, 1, "all"));
	ASSERT_EQ(Children(Find("Twin")), (std::vector<std::string>{"Definitions", "Instances", "Brick"}));
	ExpectUpdatesKeepTheTree(path);
}

TEST_F(ImportTest, UpdateGivesAnEmptyNullBackToManyRequestsOfItsNameWithoutWalkingTheUsersObjectsEachTime)
{
	// Many materials of one name used only by placed instances, then two of the name on walls: each
	// of the instances' materials takes the first wall's null in turn and leaves nothing in it, the
	// walls' materials take back their own. Looking through the user's nulls below it again for each
	// of them made the update take ten to twenty times as long as with the same nulls beside it.
	constexpr Int32 materials = 400, userNulls = 32000;
	auto updating = [&](Bool belowTheWall) {
		sw::Scene s;
		s.shaders.assign(size_t(materials) + 2, sw::Shader{"Brick", 0, 0, {}});
		s.classes = {{0, "C"}};
		s.stories = {{0, "S"}};
		s.layers = {"L"};
		AddTriangle(s, AddElement(s, 0, 0, 0, "Wall"), materials, 0.0);
		AddTriangle(s, AddElement(s, 0, 0, 0, "Other wall"), materials + 1, 5.0);
		for (Int32 i = 0; i < materials; ++i)
		{
			Placement p = kPlacements[0];
			p.position.x += 3.0 * i;
			AddPlacedBox(s, 0, i, "Chair element", "Chair", p, {0, 0, 0}, {1, 1, 1});
		}
		const std::string name = belowTheWall ? "Below" : "Beside";
		const std::string path = Write(s, name);
		EXPECT_TRUE(Import(path, {}, 0, "all"));
		// The first wall's null, made first, stands last.
		BaseObject* brick = Find(name) ? Find(name)->GetDownLast() : nullptr;
		EXPECT_TRUE(brick && brick->GetName() == String("Brick") && brick->GetDown()) << Tree().size();
		if (!brick)
			return 0.0;
		// The user's nulls, put together outside the document, where that is cheap.
		BaseObject* kept = BaseObject::Alloc(Onull);
		for (Int32 i = 0; i < userNulls; ++i)
			BaseObject::Alloc(Onull)->InsertUnder(kept);
		GetActiveDocument()->InsertObject(kept, belowTheWall ? brick : brick->GetUp(), nullptr);
		const std::vector<std::string> before = Tree();
		// Processor time of this thread: other processes on a busy machine do not count.
		timespec start{}, end{};
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
		EXPECT_TRUE(Import(path, {}, 2));
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
		EXPECT_EQ(Tree(), before);
		return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
	};
	const double beside = updating(false);
	const double below = updating(true);
	EXPECT_LT(below / beside, 4.0) << beside << " s with the user's nulls beside the wall's null, " << below << " s below it";
}

TEST_F(ImportTest, UpdateRecomputesTheStoredNormalsOfRefilledObjects)
{
	// The window's front quad as two triangles: the optimisation merges them back in each run.
	sw::Scene s = SmallScene();
	sw::Polygon& front = s.polygons[12];
	sw::Polygon second = front;
	second.points = {front.points[0], front.points[2], front.points[3]};
	front.points.pop_back();
	s.polygons.insert(s.polygons.begin() + 13, second);
	s.uvws.insert(s.uvws.begin() + 13, sw::Uvw{{{0, 0}, {1, 1}, {0, 1}}, {}});
	sw::Scene fewer = s;
	fewer.polygons.erase(fewer.polygons.begin() + 5);
	fewer.uvws.erase(fewer.uvws.begin() + 5);

	const struct
	{
		const char* label;
		const sw::Scene& next;
	} cases[] = {{"the same file", s}, {"a wall face fewer", fewer}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.label);
		const std::string path = Write(s, "Up");
		ASSERT_TRUE(Import(path, {}, 0));
		Write(c.next, "Up");
		ASSERT_TRUE(Import(path, {}, 2));
		const std::vector<std::string> faults = kirvo::host::CheckDocument(GetActiveDocument());
		EXPECT_TRUE(faults.empty()) << faults.front();

		// The same normals as a fresh import of the file.
		std::vector<std::vector<Vector>> updated;
		for (const char* name : {"Up/Brick/Walls :: Brick", "Up/Glass/Windows :: Glass"})
		{
			const NormalTag* tag = PolygonMesh::GetNormalTag(Find(name));
			ASSERT_NE(tag, nullptr) << name;
			ASSERT_EQ(tag->GetDataCount(), PolygonMesh::GetPolygonCount(Find(name))) << name;
			updated.emplace_back();
			for (Int32 i = 0; i < tag->GetDataCount(); ++i)
				for (Int32 k = 0; k < 4; ++k)
					updated.back().push_back(tag->GetSlow(i)[k]);
		}
		ASSERT_TRUE(Import(path, {}, 0));
		size_t object = 0;
		for (const char* name : {"Up/Brick/Walls :: Brick", "Up/Glass/Windows :: Glass"})
		{
			const NormalTag* tag = PolygonMesh::GetNormalTag(Find(name));
			ASSERT_NE(tag, nullptr) << name;
			std::vector<Vector> fresh;
			for (Int32 i = 0; i < tag->GetDataCount(); ++i)
				for (Int32 k = 0; k < 4; ++k)
					fresh.push_back(tag->GetSlow(i)[k]);
			EXPECT_EQ(updated[object++], fresh) << name;
		}
	}
}

TEST_F(ImportTest, UpdateTakesTheHostsImportTagsOffTheEarlierRoot)
{
	// Tags 1024180 and 465000404 mark an earlier import as well as the Kirvo tag does; an update
	// removes them (with undo) and leaves the root with the Kirvo tag only.
	const struct
	{
		const char* label;
		bool keepKirvoTag;
		std::vector<Int32> hostTags;
	} cases[] = {
		{"with the Kirvo tag", true, {1024180, 465000404, 1024180}},
		{"marked only by 465000404", false, {465000404}},
		{"marked only by 1024180", false, {1024180}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.label);
		ASSERT_EQ(GetActiveDocument()->GetFirstObject(), nullptr);
		const std::string path = Write(SmallScene(), "Up");
		ASSERT_TRUE(Import(path));
		BaseObject* root = Find("Up");
		if (!c.keepKirvoTag)
			root->KillTag(ID_KIRVO_TAG);
		for (Int32 type : c.hostTags)
			root->MakeTag(type);
		kirvo::host::ClearUndoLog();
		ASSERT_TRUE(Import(path, {}, 2));

		EXPECT_EQ(Find("Up"), root);
		EXPECT_EQ(root->GetNext(), nullptr);  // no second root
		EXPECT_EQ(root->GetTag(1024180), nullptr);
		EXPECT_EQ(root->GetTag(465000404), nullptr);
		EXPECT_NE(root->GetTag(ID_KIRVO_TAG), nullptr);
		size_t deleted = 0;
		for (const kirvo::host::UndoRecord& r : kirvo::host::GetUndoLog())
			deleted += r.type == UNDOTYPE_DELETE && (r.nodeType == 1024180 || r.nodeType == 465000404) ? 1 : 0;
		EXPECT_EQ(deleted, c.hostTags.size());
		root->Remove();
		BaseObject::Free(root);
	}
}

// An update of an import with thousands of element nulls below one material finds each null by its
// name without walking the nulls beside it: it refills the same objects, makes no second null, and
// takes about as long as the import. Each look-up walked the nulls, so that the update took a time
// growing with the square of the elements.
TEST_F(ImportTest, UpdateFindsThousandsOfElementNullsQuickly)
{
	const Int32 n = 20000;
	sw::Scene s;
	s.shaders = {{"M", 0, 0, {}}};
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	s.layers = {"L"};
	for (Int32 i = 0; i < n; ++i)
	{
		const Int32 e = AddElement(s, 0, 0, 0, "E" + std::to_string(i));
		AddTriangle(s, e, 0, i * 2.0);
	}
	const std::string path = Write(s, "Many");
	const std::map<Int32, GeData> elementLevel = {{12103, GeData(Int32(0))}, {12110, GeData(Int32(1))}};
	auto started = std::chrono::steady_clock::now();
	auto seconds = [&started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
	ASSERT_TRUE(Import(path, elementLevel));
	const double import = seconds();
	ASSERT_EQ(Children(Find("Many/M")).size(), size_t(n));
	const Int64 first = SerialOf(Find("Many/M/E0")), last = SerialOf(Find("Many/M/E19999/E19999 :: M"));
	ASSERT_NE(last, -1);

	started = std::chrono::steady_clock::now();
	ASSERT_TRUE(Import(path, elementLevel, 2));
	const double update = seconds();
	EXPECT_EQ(Children(Find("Many/M")).size(), size_t(n));
	EXPECT_EQ(SerialOf(Find("Many/M/E0")), first);
	EXPECT_EQ(SerialOf(Find("Many/M/E19999/E19999 :: M")), last);
	// About as long as the import that made them (it took fifty times as long).
	EXPECT_LT(update, 5 * import + 1.0) << update << " s, the import " << import << " s";
}

// An update of thousands of instances of one definition: each instance is made once beside the
// others without looking through them, and the update takes about as long as the import. Each
// instance walked the ones made before it, a time growing with the square of the instances.
TEST_F(ImportTest, UpdateOfThousandsOfInstancesOfOneDefinitionIsQuick)
{
	const Int32 n = 20000;
	sw::Scene s = SmallScene();
	for (Int32 i = 0; i < n; ++i)
		AddPlacedBox(s, 0, 0, "Chair " + std::to_string(i), "Chair", kPlacements[0], {0, 0, 0}, {1, 1, 1});
	const std::string path = Write(s, "Chairs");
	auto started = std::chrono::steady_clock::now();
	auto seconds = [&started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
	ASSERT_TRUE(Import(path, {}, 1, "all"));
	const double import = seconds();
	started = std::chrono::steady_clock::now();
	ASSERT_TRUE(Import(path, {}, 2, "all"));
	const double update = seconds();
	const std::vector<std::string> instances = Children(Find("Chairs/Instances/Chair"));
	ASSERT_EQ(instances.size(), size_t(n));
	EXPECT_EQ(instances.front(), "Chair :: 0");
	EXPECT_EQ(instances.back(), "Chair :: 19999");
	// About as long as the import (it took a hundred times as long).
	EXPECT_LT(update, 5 * import + 1.0) << update << " s, the import " << import << " s";
}

// An update of thousands of polygon objects beside each other (a layer each below one material):
// each is refilled, found by its name without walking the objects beside it, and the update takes
// about as long as the import. Each look-up walked them, a time growing with their square.
TEST_F(ImportTest, UpdateRefillsThousandsOfObjectsBesideEachOtherQuickly)
{
	const Int32 n = 20000;
	const std::string path = Write(LayerPerElementScene(n), "Layers");
	auto started = std::chrono::steady_clock::now();
	auto seconds = [&started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
	ASSERT_TRUE(Import(path));
	const double import = seconds();
	const Int64 first = SerialOf(Find("Layers/M/L0 :: M")), last = SerialOf(Find("Layers/M/L19999 :: M"));
	ASSERT_NE(last, -1);

	started = std::chrono::steady_clock::now();
	ASSERT_TRUE(Import(path, {}, 2));
	const double update = seconds();
	EXPECT_EQ(Children(Find("Layers/M")).size(), size_t(n));
	EXPECT_EQ(SerialOf(Find("Layers/M/L0 :: M")), first);
	EXPECT_EQ(SerialOf(Find("Layers/M/L19999 :: M")), last);
	EXPECT_EQ(PolygonMesh::GetPolygonCount(Find("Layers/M/L19999 :: M")), 1);
	// About as long as the import (it took fifty times as long).
	EXPECT_LT(update, 5 * import + 1.0) << update << " s, the import " << import << " s";
}

TEST_F(ImportTest, UpdateKeepsARootThatCarriesTheRunsMarkerTag)
{
	// A root that a document gave the run's hidden marker tag, left with no children: the run's
	// clean-up removed the root itself and the run went on with the freed object.
	ASSERT_TRUE(Import(Write(SmallScene(), "Up")));
	BaseObject* root = Find("Up");
	root->MakeTag(ID_NEWNULL_TAG);
	while (BaseObject* child = root->GetDown())
	{
		child->Remove();
		BaseObject::Free(child);
	}
	EXPECT_TRUE(Import(Write(sw::Scene(), "Up"), {}, 2));
	EXPECT_EQ(Find("Up"), root);
}

// An update in another material mode keeps the UVs of the objects it refills as the first import
// turned them for the texture tags they keep: the plug-in's textured material of the first import
// in mode 2 keeps its turn in a mode 1 update, and a plain material of mode 1 stays unturned in a
// mode 2 update.
TEST_F(ImportTest, UpdateInAnotherMaterialModeKeepsTheUvsOfTheFirstImport)
{
	for (const Int32 firstMode : {2, 1})
	{
		SCOPED_TRACE(firstMode);
		sw::Scene s = SmallScene();
		s.wantedMaterialMode = firstMode;
		s.textures = {{"brick", "Textures/brick.bmp", "BM brick", {}}};
		sw::InternalShader brick;
		brick.hasTexture = true;
		brick.textureName = "Textures/brick.bmp";
		brick.textureValues[0] = brick.textureValues[1] = 1;
		brick.textureAngle = 30;
		s.internalShaders = {brick, sw::InternalShader()};
		const std::string path = Write(s);
		ASSERT_TRUE(Import(path, {}, 0));
		BaseObject* wall = Find("Scene/Brick/Walls :: Brick");
		ASSERT_NE(wall, nullptr);
		const std::vector<Vector> first = UvCorners(wall);
		ASSERT_FALSE(first.empty());

		s.wantedMaterialMode = 3 - firstMode;
		Write(s);
		ASSERT_TRUE(Import(path, {}, 2));
		ASSERT_EQ(Find("Scene/Brick/Walls :: Brick"), wall);
		const std::vector<Vector> again = UvCorners(wall);
		ASSERT_EQ(again.size(), first.size());
		for (size_t k = 0; k < first.size(); ++k)
			EXPECT_LT((again[k] - first[k]).GetLength(), 1e-6) << k;
	}
}
