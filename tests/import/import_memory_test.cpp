// Scene arrays and lookups on a scene read by the reader: polygon indexes and instance tables.
#include <algorithm>

#include "import_fixture.h"

#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Memory.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Polygon.h"
#include "mirc4d_Util.h"

namespace {

// Reads a scene file through the reader and builds the Attrib and Memory on the scene it read;
// each test gets the loader's scene, the parameters and both builders from one object.
struct ReadScene
{
	// Declared first so it outlives the loader, attrib and memory, which are all handed its
	// address.
	Parameters parameters;
	BaseFile* file = BaseFile::Alloc();
	Loader* loader = nullptr;
	Attrib* attrib = nullptr;
	Memory* memory = nullptr;

	// Failures in OpenCheck or Read are recorded by EXPECT but do not stop the construction, so a
	// test on a bad file still gets its builders.
	explicit ReadScene(const std::string& path)
	{
		parameters.sceneFileName = Filename(String(path));
		parameters.document = GetActiveDocument();
		EXPECT_TRUE(OpenFileForRead(file, parameters.sceneFileName));
		loader = new Loader(&parameters, file, LoaderOptions{HostReadProgress()});
		EXPECT_EQ(loader->OpenCheck(), 0);
		EXPECT_EQ(loader->Read(), 0);
		attrib = new Attrib(loader->scene, &parameters);
		memory = new Memory(loader->scene, &parameters, attrib);
	}
	// Memory is deleted before the Attrib it was handed, and both before the loader whose scene
	// they were built on; the file is freed last.
	~ReadScene()
	{
		delete memory;
		delete attrib;
		delete loader;
		BaseFile::Free(file);
	}
};

// Element 1 holds boxes (quads) of shaders 0, 1 and 0 again: polygons 6-11, 12-17 and 18-23.
sw::Scene ElementOfThreeBoxes()
{
	sw::Scene s = SmallScene();
	AddBox(s, 1, 1, {5, 0, 0}, {6, 1, 1});
	AddBox(s, 1, 0, {7, 0, 0}, {8, 1, 1});
	// The stable sort groups polygons by element while keeping file order inside each element, so
	// the boxes added here end up directly after element 1's first box.
	std::stable_sort(s.polygons.begin(), s.polygons.end(),
					 [](const sw::Polygon& a, const sw::Polygon& b) { return a.element < b.element; });
	return s;
}

} // namespace

TEST_F(ImportTest, PolygonIndexesAndShaderCounts)
{
	sw::Scene s = SmallScene();
	AddElement(s, 0, 0, 0, "No polygons");
	ReadScene r(Write(s));
	ASSERT_EQ(r.memory->BuildPolygonIndexes(true), 0);
	ASSERT_EQ(r.memory->BuildStoryShaderCounts(), 0);
	ASSERT_EQ(r.memory->BuildClassShaderCounts(), 0);
	Int32 n = 0;
	const Int32* list = r.memory->ElementPolygons(1, &n);
	ASSERT_EQ(n, 6);
	EXPECT_EQ(list[0], 6);
	EXPECT_EQ(list[5], 11);
	// Element 3 is the one added without polygons: it gets a null list and no storage reserved for
	// it.
	EXPECT_EQ(r.memory->ElementPolygons(3, &n), nullptr);
	EXPECT_EQ(r.memory->elementPolygons[3].capacity(), 0u);
	r.memory->ShaderPolygons(1, &n);
	EXPECT_EQ(n, 6);
	// 12 polygons of story 0 and shader 0: the two boxes of six quads each.
	EXPECT_EQ(r.memory->StoryShaderCount(0, 0), 12);
	EXPECT_EQ(r.memory->ClassShaderCount(0, 1), 6);
}

TEST_F(ImportTest, ElementPolygonsAreGroupedByShaderInFileOrder)
{
	const Int32 e = 1;
	ReadScene r(Write(ElementOfThreeBoxes()));
	ASSERT_EQ(r.memory->BuildPolygonIndexes(false), 0);
	Int32 n = 0;
	const Int32* list = r.memory->ElementPolygons(e, &n);
	ASSERT_EQ(n, 18);
	std::vector<Int32> expected;
	// Shader 0's polygons come first (6-11, then 18-23 from the third box), then shader 1's
	// (12-17): grouped by shader, in file order inside each group.
	for (Int32 p : {6, 7, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23, 12, 13, 14, 15, 16, 17})
		expected.push_back(p);
	EXPECT_EQ(std::vector<Int32>(list, list + n), expected);
	const Int32* glass = r.memory->ElementShaderPolygons(e, 1, &n);
	ASSERT_NE(glass, nullptr);
	// Shader 1's run is therefore the last six entries of the element's list.
	EXPECT_EQ(std::vector<Int32>(glass, glass + n), std::vector<Int32>(expected.begin() + 12, expected.end()));
	// A shader with no polygons in the element gives null and sets the count to 0.
	EXPECT_EQ(r.memory->ElementShaderPolygons(e, 5, &n), nullptr);
	EXPECT_EQ(n, 0);
}

TEST_F(ImportTest, ElementRunsKnowTheirCornersUnlessAPolygonCannotBeBuilt)
{
	const Int32 e = 1;
	ReadScene r(Write(ElementOfThreeBoxes()));
	Int32 n = 0;
	Int64 corners = 0;
	ASSERT_EQ(r.memory->BuildPolygonIndexes(false), 0);
	ASSERT_NE(r.memory->ElementShaderPolygons(e, 0, &n, &corners), nullptr);
	// Shader 0 has 12 quads, so 12 × 4 = 48 corners; shader -1 takes the whole element, 18 × 4 =
	// 72.
	EXPECT_EQ(corners, 48);
	r.memory->ElementShaderPolygons(e, -1, &n, &corners);
	EXPECT_EQ(corners, 72);

	// A corner out of the points: that shader's run and the whole list have no known corners, and
	// the polygon is left out when collected one by one.
	r.loader->scene.polygons[13].pointIndex[2] = r.loader->scene.recordsRead[SECTION_POINT];
	// The indexes are built once, so they are released and rebuilt to see the changed polygon.
	r.memory->ReleasePolygonIndexes();
	ASSERT_EQ(r.memory->BuildPolygonIndexes(false), 0);
	r.memory->ElementShaderPolygons(e, 0, &n, &corners);
	EXPECT_EQ(corners, 48);
	const Int32* glass = r.memory->ElementShaderPolygons(e, 1, &n, &corners);
	// -1 marks a run whose corner count is not known.
	EXPECT_EQ(corners, -1);
	r.memory->ElementShaderPolygons(e, -1, &n, &corners);
	EXPECT_EQ(corners, -1);
	Polygon polygon(r.loader->scene, &r.parameters, r.attrib, r.memory, nullptr, nullptr);
	// The sizes match the glass run's 6 quads of 4 corners each.
	ASSERT_EQ(polygon.buffers->Allocate(24, 6), 0);
	EXPECT_EQ(polygon.Collect(PolygonSelection{glass, 6, -1}, BuildPass(), 1), 0);
	// Collected one by one (corner count -1), polygon 13 is left out: five quads, 5 × 4 = 20
	// points.
	EXPECT_EQ(polygon.buffers->entries, (std::vector<Int32>{12, 14, 15, 16, 17}));
	EXPECT_EQ(polygon.buffers->pointCount, 20);
}

TEST_F(ImportTest, DefinitionTableAndGroups)
{
	sw::Scene s = SmallScene();
	for (const char* name : {"Chair", "Lamp", "Chair", "Chair"})
	{
		const Int32 e = AddElement(s, 0, 0, 0, "placed");
		s.elements[size_t(e)].isInstance = true;
		s.elements[size_t(e)].definitionName = name;
		AddBox(s, e, 0, {0, 0, 0}, {1, 1, 1});
	}
	ReadScene r(Write(s));
	// Definitions are keyed by name: three Chair placements and one Lamp give two definitions,
	// Chair first with three elements.
	ASSERT_EQ(r.memory->BuildDefinitionTable(), 0);
	ASSERT_EQ(r.memory->definitionCount, 2);
	EXPECT_EQ(r.memory->definitions[0].name.GetUtf8(), "Chair");
	EXPECT_EQ(r.memory->definitions[0].elementCount, 3);
	r.memory->definitions[0].asInstances = true;
	r.memory->definitions[1].asObjects = true;

	// A count that does not match the marks is refused.
	r.memory->chosenCount = 1;
	// The count must equal the two marked definitions; 1 and 3 are both refused with 10025.
	EXPECT_EQ(r.memory->BuildInstanceGroups(), 10025);
	r.memory->chosenCount = 3;
	EXPECT_EQ(r.memory->BuildInstanceGroups(), 10025);

	r.memory->chosenCount = 2;
	ASSERT_EQ(r.memory->BuildInstanceGroups(), 0);
	ASSERT_EQ(r.memory->groups.size(), 2u);
	EXPECT_EQ(r.memory->groups[0].kind, 2);
	// Elements 3, 5 and 6 are the Chair placements; element 4, the Lamp, is in the second group.
	EXPECT_EQ(r.memory->groups[0].members, (std::vector<Int32>{3, 5, 6}));
	EXPECT_EQ(r.memory->groups[1].kind, 1);
	EXPECT_EQ(r.loader->scene.elements[5].instanceIndex, 0);
	EXPECT_EQ(r.loader->scene.elements[4].instanceIndex, 1);
	// Four placed boxes of six quads each: 24 polygons.
	EXPECT_EQ(r.memory->GroupedPolygonTotal(), 24);
}

TEST_F(ImportTest, UpdatePresetsDefinitionsFromTheEarlierImport)
{
	sw::Scene s = SmallScene();
	for (const char* name : {"Chair", "Lamp"})
	{
		const Int32 e = AddElement(s, 0, 0, 0, "placed");
		s.elements[size_t(e)].isInstance = true;
		s.elements[size_t(e)].definitionName = name;
		AddBox(s, e, 0, {0, 0, 0}, {1, 1, 1});
	}
	const std::string path = Write(s, "Room");
	// An earlier import into the active document, with Chair and Lamp marked by the last argument;
	// the second read below then looks at its root through run mode 2.
	ASSERT_TRUE(Import(path, {}, 1, "Chair=k,Lamp=o"));
	EXPECT_NE(Find("Room/Definitions/Chair")->GetTag(1028680), nullptr);
	ReadScene r(path);
	r.parameters.runMode = 2;
	r.parameters.importRoot = Find("Room");
	ASSERT_EQ(r.memory->BuildDefinitionTable(), 0);
	ASSERT_EQ(r.memory->definitionCount, 2);
	EXPECT_TRUE(r.memory->definitions[0].asInstances);
	EXPECT_TRUE(r.memory->definitions[0].keepUnchanged);
	EXPECT_TRUE(r.memory->definitions[1].asObjects);
	EXPECT_FALSE(r.memory->definitions[1].asInstances);
}

TEST_F(ImportTest, EscInTheBuildersCancelsTheRun)
{
	const std::string path = Write(SmallScene());
	// How many times the reader polls the keyboard on this file.
	const Int32 spare = 1000;
	// Counts the reader's polls by queueing more NoKey answers than it can use and seeing how many
	// are left.
	for (Int32 i = 0; i < spare; ++i)
		kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::NoKey, std::string(), 0});
	{
		ReadScene r(path);
	}
	const Int32 readerPolls = spare - Int32(kirvo::host::PendingAnswers());
	kirvo::host::ClearAnswers();
	kirvo::host::ClearConsole();

	// The first poll after the read finds Esc; the question is answered yes.
	kirvo::host::PushFile(path);
	// The dialog is confirmed, the reader's polls use up the NoKey answers, so the next poll, the
	// first in the builders, finds Esc and Yes confirms the cancel.
	kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::DialogOk, std::string(), 0});
	for (Int32 i = 0; i < readerPolls; ++i)
		kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::NoKey, std::string(), 0});
	kirvo::host::PushEsc();
	kirvo::host::PushYes();
	EXPECT_FALSE(cCommandPluginKIRVO::RunCommand(GetActiveDocument()));
	// No answer is left over, so each queued answer was asked for exactly once.
	EXPECT_EQ(kirvo::host::PendingAnswers(), 0u);
	EXPECT_TRUE(ConsoleHas("CANCELED"));
	EXPECT_FALSE(ConsoleHas("Optimizing"));
	EXPECT_EQ(kirvo::host::GetPromptLog().back().text, GeLoadString(14001).GetUtf8());
	// The undo step was closed although the run ended early.
	const auto undo = kirvo::host::GetUndoLog();
	ASSERT_FALSE(undo.empty());
	EXPECT_EQ(undo.back().op, "end");
}

TEST_F(ImportTest, PolygonCollectionShowsProgressAndAsksForCancelEvery200Polygons)
{
	// 450 quads of one shader (75 boxes of one element).
	sw::Scene s;
	s.shaders = {{"Brick", 0, 0, {}}};
	s.classes = {{1, "Wall"}};
	s.stories = {{0, "Ground", {0, 3}}};
	s.layers = {"Walls"};
	const Int32 element = AddElement(s, 0, 0, 0, "Wall");
	for (int b = 0; b < 75; ++b)
		AddBox(s, element, 0, {double(b), 0, 0}, {b + 0.5, 1, 1});
	ReadScene r(Write(s));
	ASSERT_EQ(r.loader->scene.polygonCount, 450);
	std::vector<Int32> all(450);
	for (Int32 i = 0; i < 450; ++i)
		all[size_t(i)] = i;
	// One by one from a handed selection, and whole from the memory's selection of known corners
	// with every shader taken: the same bars and questions.
	ASSERT_EQ(r.memory->BuildPolygonIndexes(false), 0);
	for (const Bool whole : {false, true})
	{
		SCOPED_TRACE(whole ? "whole" : "one by one");
		BuildPass pass;
		pass.byMaterialCopy = whole;
		// A whole selection carries its known corner count, 450 × 4 = 1800; -1 makes Collect build
		// polygons one by one.
		const PolygonSelection selection{all.data(), 450, whole ? 1800 : -1};
		auto collect = [&](Polygon& polygon) {
			EXPECT_EQ(polygon.buffers->Allocate(1800, 450), 0);
			return polygon.Collect(selection, pass, 0);
		};
		// The bars shown since the reader's.
		kirvo::host::ClearAnswers();
		const size_t shown = kirvo::host::GetStatusHistory().size();

		// Asked at polygons 0, 200 and 400, and once at the end.
		const size_t spare = 100;
		for (size_t i = 0; i < spare; ++i)
			kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::NoKey, std::string(), 0});
		{
			// Built in its own scope so the answers it used are counted before the cancelled run
			// below.
			Polygon polygon(r.loader->scene, &r.parameters, r.attrib, r.memory, nullptr, nullptr);
			EXPECT_EQ(collect(polygon), 0);
			EXPECT_EQ(polygon.buffers->entryCount, 450);
			EXPECT_EQ(polygon.buffers->pointCount, 1800);
		}
		EXPECT_EQ(spare - kirvo::host::PendingAnswers(), 4u);
		// 200/450 gives bar 44 and 400/450 gives bar 88, after the first bar at 0 and before the
		// last at 100.
		EXPECT_EQ(StatusBars(shown), (std::vector<std::string>{"bar:0", "bar:44", "bar:88", "bar:100"}));

		// Esc at the second question, answered yes: cancelled with the first 200 polygons taken.
		kirvo::host::ClearAnswers();
		// NoKey passes the question at polygon 0; Esc comes at the one at polygon 200, so exactly
		// polygons 0-199 are taken.
		kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::NoKey, std::string(), 0});
		kirvo::host::PushEsc();
		kirvo::host::PushYes();
		Polygon polygon(r.loader->scene, &r.parameters, r.attrib, r.memory, nullptr, nullptr);
		EXPECT_EQ(collect(polygon), KIRVO_RUN_CANCELLED);
		EXPECT_EQ(polygon.buffers->entryCount, 200);
		EXPECT_EQ(std::vector<Int32>(polygon.buffers->entries), std::vector<Int32>(all.begin(), all.begin() + 200));
		EXPECT_EQ(kirvo::host::PendingAnswers(), 0u);
	}
}
