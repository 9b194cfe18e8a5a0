// Whole import runs on scenes built by the test writer: trees, names, counts, codes and the report.
#include <chrono>
#include <cmath>
#include <fstream>

#include "import_fixture.h"

#include <sys/stat.h>

#include "c4d_basedraw.h"
#include "c4d_basematerial.h"
#include "kirvo_host_view.h"

#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Ids.h"

namespace {

using Lines = std::vector<std::string>;

Bool HasTagBelow(const BaseObject* op, Int32 type)
{
	for (; op; op = op->GetNext())
	{
		if (op->GetTag(type) || HasTagBelow(op->GetDown(), type))
			return true;
	}
	return false;
}

// A new document, made the active one (the import's target).
BaseDocument* ActiveNewDocument()
{
	BaseDocument* doc = BaseDocument::Alloc();
	InsertBaseDocument(doc);
	SetActiveDocument(doc);
	return doc;
}

} // namespace

TEST_F(ImportTest, DefaultSettingsGroupByMaterialThenLayer)
{
	ASSERT_TRUE(Import(Write(SmallScene(), "Small")));
	// A null per shader with the shader's texture tag, one object per layer named layer :: shader, on
	// the host layer of that name; the root keeps its Kirvo tag, every marker tag is gone, welded boxes
	// have 8 points.
	EXPECT_EQ(Tree(), (Lines{
						  "Null \"Small\" #1027290",
						  "  Null \"Brick\" #5616",
						  "    Polygon \"Walls :: Brick\" @Walls 16/12",
						  "  Null \"Glass\" #5616",
						  "    Polygon \"Windows :: Glass\" @Windows 8/6",
					  }));
	EXPECT_EQ(GetActiveDocument()->GetDocumentName().GetUtf8(), "Small");
}

struct LevelCase
{
	const char* label;
	std::map<Int32, GeData> settings;
	Lines tree;
};

TEST_F(ImportTest, LevelVariants)
{
	const std::vector<LevelCase> cases = {
		{"story only: names, no story nulls",
		 {{12104, GeData(Int32(0))}, {12101, GeData(Int32(1))}, {12103, GeData(Int32(0))}},
		 {"Null \"Scene\" #1027290", "  Polygon \"Ground :: Brick\" #5616 16/12", "  Polygon \"Ground :: Glass\" #5616 8/6"}},
		{"story and class below the material",
		 {{12101, GeData(Int32(1))}, {12102, GeData(Int32(1))}, {12103, GeData(Int32(0))}},
		 {"Null \"Scene\" #1027290", "  Null \"Brick\" #5616", "    Null \"Ground\"", "      Null \"Wall\"",
		  "        Polygon \"Ground :: Wall :: Brick\" 16/12", "  Null \"Glass\" #5616", "    Null \"Ground\"", "      Null \"Wall\"",
		  "        Polygon \"Ground :: Wall :: Glass\" 8/6"}},
		{"element level below the material",
		 {{12103, GeData(Int32(0))}, {12110, GeData(Int32(1))}},
		 {"Null \"Scene\" #1027290", "  Null \"Brick\" #5616", "    Null \"Wall A\"", "      Polygon \"Wall A :: Brick\" 8/6",
		  "    Null \"Wall B\"", "      Polygon \"Wall B :: Brick\" 8/6", "  Null \"Glass\" #5616", "    Null \"Window\"",
		  "      Polygon \"Window :: Glass\" 8/6"}},
		{"layer and element without material: layer names in the element objects",
		 {{12104, GeData(Int32(0))}, {12110, GeData(Int32(1))}},
		 {"Null \"Scene\" #1027290", "  Polygon \"Walls :: Wall A :: Brick\" #5616 @Walls 8/6", "  Polygon \"Walls :: Wall B :: Brick\" #5616 @Walls 8/6",
		  "  Polygon \"Windows :: Window :: Glass\" #5616 @Windows 8/6"}},
		{"all levels off: one object per shader",
		 {{12104, GeData(Int32(0))}, {12103, GeData(Int32(0))}},
		 {"Null \"Scene\" #1027290", "  Polygon \"Brick\" #5616 16/12", "  Polygon \"Glass\" #5616 8/6"}},
		{"material only: the host's default object name",
		 {{12103, GeData(Int32(0))}},
		 {"Null \"Scene\" #1027290", "  Null \"Brick\" #5616", "    Polygon \"Polygon\" 16/12", "  Null \"Glass\" #5616", "    Polygon \"Polygon\" 8/6"}},
		{"material nulls off: one object per layer with every shader",
		 {{12210, GeData(Int32(0))}},
		 {"Null \"Scene\" #1027290", "  Polygon \"Walls\" @Walls 16/12", "  Polygon \"Windows\" @Windows 8/6"}},
		{"a one-character separator without blanks",
		 {{12112, GeData(String("/"))}, {12113, GeData(Int32(0))}},
		 {"Null \"Scene\" #1027290", "  Null \"Brick\" #5616", "    Polygon \"Walls/Brick\" @Walls 16/12", "  Null \"Glass\" #5616",
		  "    Polygon \"Windows/Glass\" @Windows 8/6"}},
	};
	const std::string path = Write(SmallScene());
	for (const LevelCase& c : cases)
	{
		SCOPED_TRACE(c.label);
		BaseDocument* doc = ActiveNewDocument();
		ASSERT_TRUE(Import(path, c.settings));
		EXPECT_EQ(Tree(doc), c.tree);
	}
}

TEST_F(ImportTest, UnnamedLayersAndElementsBelowAMaterialKeepTheirPlaceInTheName)
{
	// An empty layer or element name still stands between separators, so its object is not named like
	// a bare shader; below a story the same holds inside the name.
	sw::Scene scene = SmallScene();
	scene.layers[0] = "";
	scene.elements[2].name = "";
	const std::vector<LevelCase> cases = {
		{"unnamed layer",
		 {},
		 {"Null \"Scene\" #1027290", "  Null \"Brick\" #5616", "    Polygon \" :: Brick\" 16/12", "  Null \"Glass\" #5616",
		  "    Polygon \"Windows :: Glass\" @Windows 8/6"}},
		{"unnamed element",
		 {{12103, GeData(Int32(0))}, {12110, GeData(Int32(1))}},
		 {"Null \"Scene\" #1027290", "  Null \"Brick\" #5616", "    Null \"Wall A\"", "      Polygon \"Wall A :: Brick\" 8/6",
		  "    Null \"Wall B\"", "      Polygon \"Wall B :: Brick\" 8/6", "  Null \"Glass\" #5616", "    Null \"\"",
		  "      Polygon \" :: Glass\" 8/6"}},
		{"unnamed layer below a story",
		 {{12101, GeData(Int32(1))}},
		 {"Null \"Scene\" #1027290", "  Null \"Brick\" #5616", "    Null \"Ground\"", "      Polygon \"Ground ::  :: Brick\" 16/12",
		  "  Null \"Glass\" #5616", "    Null \"Ground\"", "      Polygon \"Ground :: Windows :: Glass\" @Windows 8/6"}},
	};
	const std::string path = Write(scene);
	for (const LevelCase& c : cases)
	{
		SCOPED_TRACE(c.label);
		BaseDocument* doc = ActiveNewDocument();
		ASSERT_TRUE(Import(path, c.settings));
		EXPECT_EQ(Tree(doc), c.tree);
	}
}

TEST_F(ImportTest, SortOrderAndMarkerTags)
{
	sw::Scene s;
	s.shaders = {{"b", 0, 0, {}}, {"a", 0, 0, {}}, {"B", 0, 0, {}}, {"ab", 0, 0, {}}};
	s.layers = {"L"};
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	for (Int32 i = 0; i < 4; ++i)
		AddBox(s, AddElement(s, 0, 0, 0, "E"), i, {double(i), 0, 0}, {double(i) + 0.5, 1, 1});
	const std::string path = Write(s);
	// No case folding, a prefix first; the run's marker tags leave the whole import.
	ASSERT_TRUE(Import(path));
	Lines names;
	for (BaseObject* op = Find("Scene")->GetDown(); op; op = op->GetNext())
		names.push_back(op->GetName().GetUtf8());
	EXPECT_EQ(names, (Lines{"B", "a", "ab", "b"}));
	EXPECT_FALSE(HasTagBelow(GetActiveDocument()->GetFirstObject(), ID_NEWNULL_TAG));

	// Sort off: file order, and still no marker tags.
	BaseDocument* doc = ActiveNewDocument();
	ASSERT_TRUE(Import(path, {{12603, GeData(Int32(0))}}));
	names.clear();
	for (BaseObject* op = Find("Scene", doc)->GetDown(); op; op = op->GetNext())
		names.push_back(op->GetName().GetUtf8());
	EXPECT_EQ(names, (Lines{"ab", "B", "a", "b"}));  // each null is inserted first
	EXPECT_FALSE(HasTagBelow(doc->GetFirstObject(), ID_NEWNULL_TAG));
}

TEST_F(ImportTest, MissingUvwEndsWith10014)
{
	sw::Scene s = SmallScene();
	s.uvws.clear();
	EXPECT_FALSE(Import(Write(s)));
	const auto prompts = kirvo::host::GetPromptLog();
	ASSERT_FALSE(prompts.empty());
	EXPECT_EQ(prompts.back().type, 48);
	EXPECT_EQ(prompts.back().text, GeLoadString(10014).GetUtf8());
	EXPECT_EQ(Tree(), Lines{});
}

TEST_F(ImportTest, SplitPolygonsAreWeldedPerObject)
{
	sw::Scene s;
	s.shaders = {{"M", 0, 0, {}}};
	s.layers = {"L"};
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	AddElement(s, 0, 0, 0, "Fan");
	for (Int32 i = 0; i < 6; ++i)
		s.points.push_back({std::cos(i * 1.0), 0, std::sin(i * 1.0)});
	sw::Polygon p;
	p.points = {0, 1, 2, 3, 4, 5};
	s.polygons.push_back(p);
	s.uvws.push_back(sw::Uvw{{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}, {0.2, 0.8}}, {}});
	ASSERT_TRUE(Import(Write(s), {{12501, GeData(Int32(0))}, {12510, GeData(Int32(0))}}));
	// Six corners make four triangles of three points each; welding leaves the six shared points.
	EXPECT_TRUE(ConsoleHas("Polygon datas:  12 | 4"));
	BaseObject* op = Find("Scene/M/L :: M");
	ASSERT_NE(op, nullptr);
	EXPECT_EQ(PolygonMesh::GetPointCount(op), 6);
	EXPECT_EQ(PolygonMesh::GetPolygonCount(op), 4);
	EXPECT_EQ(kirvo::host::GetModelingCommandCount(MCOMMAND_UNTRIANGULATE), 0);
	// Each triangle's fourth UVW corner is zero.
	UVWTag* uvw = PolygonMesh::GetUVWTag(op);
	ASSERT_NE(uvw, nullptr);
	ASSERT_EQ(uvw->GetDataCount(), 4);
	for (Int32 i = 0; i < 4; ++i)
		EXPECT_EQ(uvw->GetSlow(i).d, Vector());
	// Triangles (p0, p(k-2), p(k-1)): the last one is (c0, c4, c5).
	EXPECT_EQ(uvw->GetSlow(3).b, Vector(0.5, -0.5, 0));
	// The tag keeps UV values as Float32.
	EXPECT_EQ(uvw->GetSlow(3).c, Vector(Float32(0.2), Float32(-0.8), 0));
}

TEST_F(ImportTest, UvwScale)
{
	sw::Scene s = SmallScene();
	s.uvws[0].corners = {{0.25, 0.5}, {1, 0}, {1, 1}, {0.5, 1}};
	ASSERT_TRUE(Import(Write(s), {{12381, GeData(2.0)}}));
	UVWTag* uvw = PolygonMesh::GetUVWTag(Find("Scene/Brick/Walls :: Brick"));
	ASSERT_NE(uvw, nullptr);
	// Every corner of the quad in its place.
	EXPECT_EQ(uvw->GetSlow(0).a, Vector(0.5, -1.0, 0));
	EXPECT_EQ(uvw->GetSlow(0).b, Vector(2.0, 0.0, 0));
	EXPECT_EQ(uvw->GetSlow(0).c, Vector(2.0, -2.0, 0));
	EXPECT_EQ(uvw->GetSlow(0).d, Vector(1.0, -2.0, 0));
}

TEST_F(ImportTest, UvwOffKeepsNoTag)
{
	ASSERT_TRUE(Import(Write(SmallScene()), {{12380, GeData(Int32(0))}}));
	EXPECT_EQ(PolygonMesh::GetUVWTag(Find("Scene/Brick/Walls :: Brick")), nullptr);
}

TEST_F(ImportTest, ScaleAndCentreOffsetKeepWorldPositions)
{
	sw::Scene s = SmallScene();
	const std::string path = Write(s);
	for (const bool offset : {false, true})
	{
		SCOPED_TRACE(offset ? "centre offset" : "no offset");
		BaseDocument* doc = ActiveNewDocument();
		ASSERT_TRUE(Import(path, {{12405, GeData(2.0)}, {12605, GeData(Int32(offset ? 1 : 0))}}));
		BaseObject* root = Find("Scene", doc);
		BaseObject* window = Find("Scene/Glass/Windows :: Glass", doc);
		ASSERT_NE(window, nullptr);
		Vector lo, hi;
		ASSERT_TRUE(kirvo::host::WorldBounds(window, &lo, &hi));
		EXPECT_NEAR(lo.x, 2.0, 1e-9);
		EXPECT_NEAR(lo.y, 2.0, 1e-9);
		EXPECT_NEAR(hi.x, 4.0, 1e-9);
		EXPECT_NEAR(hi.z, 0.2, 1e-9);
		// With the offset, the points sit around the scaled centre (4, 3, 2.3) and the root there.
		const Vector centre(4.0, 3.0, 2.3);
		EXPECT_EQ(root->GetRelPos() == centre, offset);
		const BaseContainer* bc = root->GetTag(ID_KIRVO_TAG)->GetDataInstance();
		EXPECT_NEAR(bc->GetFloat(30705), offset ? 4.0 : 0.0, 1e-12);
		EXPECT_NEAR(bc->GetFloat(30707), offset ? 2.3 : 0.0, 1e-12);
	}
}

TEST_F(ImportTest, KirvoTagKeepsTheRunsSettings)
{
	ASSERT_TRUE(Import(Write(SmallScene(), "Tagged"), {{12103, GeData(Int32(0))}, {12505, GeData(0.25)}, {12107, GeData(Int32(1))}}));
	BaseTag* tag = Find("Tagged")->GetTag(ID_KIRVO_TAG);
	ASSERT_NE(tag, nullptr);
	const BaseContainer* bc = tag->GetDataInstance();
	EXPECT_EQ(bc->GetString(30106).GetUtf8(), "Tagged.KIRVO");
	EXPECT_EQ(bc->GetString(30104).GetUtf8(), folder);
	EXPECT_EQ(bc->GetString(30102).GetUtf8(), "2.50");
	EXPECT_FALSE(bc->GetBool(30204));
	EXPECT_DOUBLE_EQ(bc->GetFloat(30606), 0.25);
	EXPECT_EQ(bc->GetInt32(30208), 30291);
	EXPECT_EQ(bc->GetInt32(30302), 30396);
	EXPECT_EQ(bc->GetString(30211).GetUtf8(), "::");
}

TEST_F(ImportTest, ReportHasTwelveLabelledLines)
{
	kirvo::host::SetTimerSequence(1000, 7);
	ASSERT_TRUE(Import(Write(SmallScene())));
	const Lines console = Console();
	const Lines labels = {"File Load Time:         ", "Prepare File Time:      ", "Matrix Create Time:     ", "Polygons Create Time:   ",
						  "Objects Create Time:    ", "Lights Create Time:     ", "Cameras Create Time:    ", "Hierarchy Clean Time:   ",
						  "Optimizing Time:        ", "Sort Time:              ", "Refresh Time:           ", "Total Run Time:         "};
	ASSERT_GE(console.size(), 14u);
	const size_t first = console.size() - 13;
	EXPECT_EQ(console[first - 1], "=====================================");
	EXPECT_EQ(console.back(), "=====================================");
	for (size_t i = 0; i < labels.size(); ++i)
	{
		const std::string& line = console[first + i];
		ASSERT_EQ(line.compare(0, labels[i].size(), labels[i]), 0) << line;
		// Three decimals, then " seconds": every step takes a multiple of the timer's 7 ms.
		const std::string number = line.substr(labels[i].size(), line.size() - labels[i].size() - 8);
		EXPECT_EQ(line.substr(line.size() - 8), " seconds");
		ASSERT_EQ(number.size() - number.find('.'), 4u) << line;
		EXPECT_EQ(std::lround(std::stod(number) * 1000) % 7, 0) << line;
	}
}

TEST_F(ImportTest, NewDocumentModeNamesTheDocumentAfterTheFile)
{
	BaseDocument* before = GetActiveDocument();
	before->InsertObject(BaseObject::Alloc(Onull), nullptr);
	ASSERT_TRUE(Import(Write(SmallScene(), "House"), {}, 0));
	BaseDocument* doc = GetActiveDocument();
	EXPECT_NE(doc, before);
	EXPECT_EQ(doc->GetDocumentName().GetUtf8(), "House");
	EXPECT_NE(Find("House", doc), nullptr);
	EXPECT_EQ(before->GetFirstObject()->GetNext(), nullptr);
}

TEST_F(ImportTest, ControllerPartsThatCannotBeMadeEndTheRunWithOutOfMemory)
{
	BaseDocument* doc = GetActiveDocument();
	kirvo::host::PushFile(Write(SmallScene()));
	kirvo::host::FailAllocations(0, 1);
	EXPECT_FALSE(cCommandPluginKIRVO::RunCommand(doc));
	const auto prompts = kirvo::host::GetPromptLog();
	ASSERT_FALSE(prompts.empty());
	EXPECT_EQ(prompts.back().text, GeLoadString(10806).GetUtf8());
	EXPECT_EQ(GetActiveDocument()->GetFirstObject(), nullptr);
}

// A FIFO or a folder named like a scene file is refused at once as a file that could not be opened.
TEST_F(ImportTest, WhatIsNotARegularFileCannotBeOpened)
{
	const std::string fifo = folder + "/Pipe.KIRVO";
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	const std::string dir = folder + "/Folder.KIRVO";
	std::filesystem::create_directory(dir);
	for (const std::string& path : {fifo, dir})
	{
		kirvo::host::ClearPromptLog();
		EXPECT_FALSE(Import(path)) << path;
		ASSERT_FALSE(kirvo::host::GetPromptLog().empty()) << path;
		EXPECT_EQ(kirvo::host::GetPromptLog().back().text, GeLoadString(10800).GetUtf8()) << path;
	}
	EXPECT_EQ(GetActiveDocument()->GetFirstObject(), nullptr);
}

TEST_F(ImportTest, CancelledOptionsDialogAndEmptyFileName)
{
	// Nothing queued for the options dialog: it cannot open, the run ends with 14001.
	kirvo::host::PushFile(Write(SmallScene()));
	EXPECT_FALSE(cCommandPluginKIRVO::RunCommand(GetActiveDocument()));
	EXPECT_EQ(kirvo::host::GetPromptLog().back().text, GeLoadString(14001).GetUtf8());
	// The hidden command with no stored name: the failed open's code (10800 for -1 or the host's).
	kirvo::host::ClearPromptLog();
	EXPECT_FALSE(cCommandPluginHideKIRVO::RunCommand(GetActiveDocument()));
	ASSERT_EQ(kirvo::host::GetPromptLog().size(), 1u);
	EXPECT_EQ(kirvo::host::GetPromptLog()[0].type, 48);
	EXPECT_EQ(GetActiveDocument()->GetFirstObject(), nullptr);
}

TEST_F(ImportTest, RefreshRedrawsTheActiveViewOutsideUpdates)
{
	const std::string path = Write(SmallScene(), "View");
	struct Case
	{
		const char* label;
		Int32 mode;
		bool locked;
		bool refreshed;
	};
	const Case cases[] = {
		{"new document", 0, false, true},
		{"active document", 1, false, true},
		{"active document, view locked", 1, true, false},
		{"update", 2, false, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.label);
		BaseDraw* active = GetActiveDocument()->GetActiveBaseDraw();
		ASSERT_NE(active, nullptr);
		active->SetViewLocked(c.locked);
		kirvo::host::ClearViewLog();
		kirvo::host::ClearNodeMessages();
		ASSERT_TRUE(Import(path, {}, c.mode));
		BaseDocument* doc = GetActiveDocument();
		if (c.mode == 0)
		{
			ASSERT_NE(doc->GetActiveBaseDraw(), active);
		}
		const Int64 view = doc->GetActiveBaseDraw()->GetSerial();
		const std::vector<kirvo::host::ViewRecord> log = kirvo::host::GetViewLog();
		Int32 viewMessages = 0, documentMessages = 0;
		for (const kirvo::host::NodeMessageRecord& m : kirvo::host::GetNodeMessages())
		{
			viewMessages += (m.node == view && m.message == 5) ? 1 : 0;
			documentMessages += (m.node == doc->GetSerial() && m.message == 5) ? 1 : 0;
		}
		EXPECT_GE(documentMessages, 1);
		if (c.refreshed)
		{
			// Only this view is redrawn (flags 0x8000), then host command 12148, then message 5 to it.
			ASSERT_EQ(log.size(), 2u);
			EXPECT_EQ(log[0].kind, "draw");
			EXPECT_EQ(log[0].value, 0x8000);
			EXPECT_EQ(log[0].view, view);
			EXPECT_EQ(log[1].kind, "command");
			EXPECT_EQ(log[1].value, 12148);
			EXPECT_EQ(viewMessages, 1);
		}
		else
		{
			EXPECT_TRUE(log.empty());
			EXPECT_EQ(viewMessages, 0);
		}
		active->SetViewLocked(false);
	}
}

TEST_F(ImportTest, NoSelectorTitleAndNoNewDocumentEndTheRunWithTheirCodes)
{
	const std::string path = Write(SmallScene(), "House");
	ASSERT_FALSE(GeLoadString(10022).IsEmpty());
	ASSERT_FALSE(GeLoadString(10013).IsEmpty());
	auto lastBox = [] {
		const auto prompts = kirvo::host::GetPromptLog();
		return prompts.empty() ? std::string() : prompts.back().text;
	};
	{
		SCOPED_TRACE("the file selector's title text is missing: 10022, no selector shown");
		kirvo::host::RemoveResourceString(16002);
		EXPECT_FALSE(Import(path));
		EXPECT_EQ(lastBox(), GeLoadString(10022).GetUtf8());
		for (const kirvo::host::PromptRecord& r : kirvo::host::GetPromptLog())
			EXPECT_NE(r.kind, "fileselect");
		EXPECT_EQ(GetActiveDocument()->GetFirstObject(), nullptr);
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
	}
	{
		SCOPED_TRACE("the new document cannot be allocated: 10013, no document added");
		// Each host allocation of a new-document run fails in turn until the document's does (some
		// failures are survived: those runs make their document).
		bool seen = false;
		for (Int32 after = 0; after < 300 && !seen; ++after)
		{
			const Int32 documents = kirvo::host::GetDocumentCount();
			BaseDocument* active = GetActiveDocument();
			kirvo::host::ClearPromptLog();
			kirvo::host::FailAllocations(after, 1);
			const bool imported = Import(path, {}, 0);
			kirvo::host::FailAllocations(0, 0);
			seen = lastBox() == GeLoadString(10013).GetUtf8();
			if (seen)
			{
				EXPECT_FALSE(imported);
				EXPECT_EQ(kirvo::host::GetDocumentCount(), documents);
				EXPECT_EQ(GetActiveDocument(), active);
			}
		}
		EXPECT_TRUE(seen);
	}
}

// Elements of one layer whose polygons alternate in the file, one of them with two shaders: every
// object keeps its polygons in file order, whether the selection is taken by shader or whole.
TEST_F(ImportTest, InterleavedElementsKeepFileOrder)
{
	sw::Scene s;
	s.shaders = {{"M", 0, 0, {}}, {"G", 0, 0, {}}};
	s.layers = {"L"};
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	const Int32 a = AddElement(s, 0, 0, 0, "A");
	const Int32 b = AddElement(s, 0, 0, 0, "B");
	// (element, shader) in file order; polygon k lies at x = k + 1, apart from the others.
	const std::pair<Int32, Int32> order[] = {{b, 0}, {a, 0}, {a, 1}, {a, 0}, {b, 0}};
	for (Int32 k = 0; k < 5; ++k)
	{
		const Int32 base = Int32(s.points.size());
		s.points.push_back({k + 1.0, 0, 0});
		s.points.push_back({k + 1.5, 0, 0});
		s.points.push_back({k + 1.0, 0.5, 0});
		sw::Polygon p;
		p.element = order[k].first;
		p.shader = order[k].second;
		p.points = {base, base + 1, base + 2};
		s.polygons.push_back(p);
		s.uvws.push_back(sw::Uvw{{{0, 0}, {1, 0}, {1, 1}}, {}});
	}
	const std::string path = Write(s);
	for (const bool byMaterial : {true, false})
	{
		SCOPED_TRACE(byMaterial ? "material level" : "layer level alone");
		BaseDocument* doc = ActiveNewDocument();
		ASSERT_TRUE(Import(path, {{12104, GeData(Int32(byMaterial ? 1 : 0))}}));
		BaseObject* op = Find(byMaterial ? "Scene/M/L :: M" : "Scene/L :: M", doc);
		ASSERT_NE(op, nullptr) << testing::PrintToString(Tree());
		ASSERT_EQ(PolygonMesh::GetPolygonCount(op), 4);
		const CPolygon* polys = PolygonMesh::GetPolygonR(op);
		const Vector* points = PolygonMesh::GetPointR(op);
		std::vector<Float64> xs;
		for (Int32 i = 0; i < 4; ++i)
			xs.push_back(std::min({points[polys[i].a].x, points[polys[i].b].x, points[polys[i].c].x}));
		EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()) && std::adjacent_find(xs.begin(), xs.end()) == xs.end())
			<< testing::PrintToString(xs);
	}
}

// Each element on a story, class and layer of its own, every level on: below a story or a class the
// import visits only the classes and layers that its elements hold. It made a null for every class
// below every story and went through every layer and element below each of them, so that a few
// hundred elements took minutes.
TEST_F(ImportTest, LevelsBelowAStoryOrClassVisitOnlyWhatTheirElementsHold)
{
	const Int32 n = 300;
	sw::Scene s;
	s.shaders = {{"M", 0, 0, {}}};
	for (Int32 i = 0; i < n; ++i)
	{
		const std::string k = std::to_string(i);
		s.stories.push_back({i, "S" + k, {0, 3}});
		s.classes.push_back({i, "C" + k});
		s.layers.push_back("L" + k);
		AddBox(s, AddElement(s, i, i, i, "E" + k), 0, {i * 2.0, 0, 0}, {i * 2.0 + 1, 1, 1});
	}
	const std::string path = Write(s);
	struct Case
	{
		const char* label;
		std::map<Int32, GeData> settings;
		const char* last;  // the object of the last element
	};
	const std::map<Int32, GeData> levels = {
		{12101, GeData(Int32(1))}, {12102, GeData(Int32(1))}, {12103, GeData(Int32(1))}, {12110, GeData(Int32(1))}};
	std::vector<Case> cases = {
		{"below the material nulls", levels, "Scene/M/S299/C299/E299/S299 :: C299 :: L299 :: E299 :: M"},
		{"without material nulls", levels, "Scene/S299/C299/S299 :: C299 :: L299 :: E299"},
		{"without the material level", levels, "Scene/S299 :: C299 :: L299 :: E299 :: M"},
	};
	cases[1].settings[12210] = GeData(Int32(0));
	cases[2].settings[12104] = GeData(Int32(0));
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.label);
		BaseDocument* doc = ActiveNewDocument();
		const Int32 events = kirvo::host::GetEventCount();
		const auto start = std::chrono::steady_clock::now();
		ASSERT_TRUE(Import(path, c.settings));
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		EXPECT_NE(Find(c.last, doc), nullptr) << testing::PrintToString(Tree(doc));
		// Every object made tells the host (an event): some for each element, not one for each pair of levels.
		EXPECT_LT(kirvo::host::GetEventCount() - events, 30 * n);
		EXPECT_LT(seconds, 30.0);
	}
}

// Thousands of layers, one of them in the document before the import: each gets one layer object,
// the earlier one is taken for its name, a second import into the document finds them all again,
// and both take about as long as the import without the layer level. Finding a layer walked every
// layer of the document, so that many layers took a time that grew with their square.
TEST_F(ImportTest, ManyLayersAreEachMadeOnceAndFoundAgainQuickly)
{
	const Int32 n = 20000;
	const std::string path = Write(LayerPerElementScene(n));
	// The measure of the others: the elements' objects without the layer level, as many nulls and
	// objects again.
	ActiveNewDocument();
	auto started = std::chrono::steady_clock::now();
	auto seconds = [&started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
	ASSERT_TRUE(Import(path, {{12103, GeData(Int32(0))}, {12110, GeData(Int32(1))}}));
	const double withoutLayers = seconds();
	BaseDocument* doc = ActiveNewDocument();
	LayerObject* earlier = LayerObject::Alloc();
	earlier->SetName(String("L7"));
	doc->GetLayerObjectRoot()->InsertFirst(earlier);
	auto layers = [doc] {
		std::map<std::string, Int32> names;
		for (GeListNode* l = doc->GetLayerObjectRoot()->GetFirst(); l; l = l->GetNext())
			++names[static_cast<LayerObject*>(l)->GetName().GetUtf8()];
		return names;
	};
	for (const char* run : {"first import", "second import"})
	{
		SCOPED_TRACE(run);
		started = std::chrono::steady_clock::now();
		ASSERT_TRUE(Import(path));
		const double withLayers = seconds();
		const std::map<std::string, Int32> names = layers();
		EXPECT_EQ(Int32(names.size()), n);
		EXPECT_TRUE(std::all_of(names.begin(), names.end(), [](const auto& entry) { return entry.second == 1; }));
		BaseObject* seventh = Find("Scene/M/L7 :: M", doc);
		ASSERT_NE(seventh, nullptr);
		EXPECT_EQ(seventh->GetLayerObject(), earlier);
		BaseObject* last = Find("Scene/M/L19999 :: M", doc);
		ASSERT_NE(last, nullptr);
		ASSERT_NE(last->GetLayerObject(), nullptr);
		EXPECT_EQ(last->GetLayerObject()->GetName(), String("L19999"));
		// About as long as without layers (it took twenty times as long).
		EXPECT_LT(withLayers, 5 * withoutLayers + 1.0) << withLayers << " s, without layers " << withoutLayers << " s";
	}
}

// Thousands of shaders, each with a texture of its own: each finds its texture and its material
// without looking through every texture and material, so that the import takes about as long as
// without materials. Both look-ups walked their lists, a time growing with the square of the shaders.
TEST_F(ImportTest, ThousandsOfTexturedShadersFindTheirTexturesAndMaterialsQuickly)
{
	const Int32 n = 6000;
	sw::Scene s;
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	s.layers = {"L"};
	const Int32 e = AddElement(s, 0, 0, 0, "E");
	for (Int32 i = 0; i < n; ++i)
	{
		const std::string k = std::to_string(i);
		s.shaders.push_back({"M" + k, 0, 0, {0.5, 0.5, 0.5}});
		sw::Texture t;
		t.name = "t" + k + ".bmp";
		t.path = "Tex/t" + k + ".bmp";
		t.bytes = "BM " + k;
		t.bytes.resize(1000, 'x');  // a file large enough for the memory the import may take
		s.textures.push_back(t);
		sw::InternalShader texture;
		texture.hasTexture = true;
		texture.textureName = i % 2 ? t.path : "t" + k;  // by its stored path or by its base name
		texture.textureValues[0] = texture.textureValues[1] = 1;
		s.internalShaders.push_back(texture);
		AddTriangle(s, e, i, i * 2.0);
	}
	s.wantedMaterialMode = 2;
	const std::string path = Write(s);
	auto started = std::chrono::steady_clock::now();
	auto seconds = [&started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
	ActiveNewDocument();
	ASSERT_TRUE(Import(path, {{12201, GeData(Int32(0))}}));
	const double withoutMaterials = seconds();

	BaseDocument* doc = ActiveNewDocument();
	started = std::chrono::steady_clock::now();
	ASSERT_TRUE(Import(path));
	const double withMaterials = seconds();
	Int32 materials = 0;
	for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
		++materials;
	EXPECT_EQ(materials, n);
	EXPECT_TRUE(std::filesystem::exists(folder + "/tex/t0.bmp"));
	EXPECT_TRUE(std::filesystem::exists(folder + "/tex/t5999.bmp"));
	// About as long as without materials (it took thirty times as long).
	EXPECT_LT(withMaterials, 5 * withoutMaterials + 1.0) << withMaterials << " s, without materials " << withoutMaterials << " s";
}

// A scene of n one-triangle elements, each with an internal material of its own texture: the
// texture's file name and bytes given by the element's number.
namespace {
template <typename NameOf, typename BytesOf>
sw::Scene OneTexturePerElement(Int32 n, NameOf nameOf, BytesOf bytesOf)
{
	sw::Scene s;
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	s.layers = {"L"};
	s.wantedMaterialMode = 2;
	const Int32 e = AddElement(s, 0, 0, 0, "E");
	for (Int32 i = 0; i < n; ++i)
	{
		const std::string k = std::to_string(i);
		s.shaders.push_back({"M" + k, 0, 0, {0.5, 0.5, 0.5}});
		sw::Texture t;
		t.name = nameOf(i);
		t.path = "Tex/" + k + "/" + t.name;
		t.bytes = bytesOf(i);
		t.bytes.resize(3000, 'x');  // a file large enough for the memory the import may take
		s.textures.push_back(t);
		sw::InternalShader texture;
		texture.hasTexture = true;
		texture.textureName = t.path;
		texture.textureValues[0] = texture.textureValues[1] = 1;
		s.internalShaders.push_back(texture);
		AddTriangle(s, e, i, i * 2.0);
	}
	return s;
}
} // namespace

// Thousands of textures of one file name and other bytes: each gets the next free name, found
// without trying again every name that an earlier texture of the run took, so that the import
// takes about as long as with names of their own. Each free name tried every name before it.
TEST_F(ImportTest, ThousandsOfTexturesOfOneFileNameGetFreeNamesQuickly)
{
	const Int32 n = 8000;
	auto scene = [n](bool sameName) {
		return OneTexturePerElement(
			n, [sameName](Int32 i) { return sameName ? std::string("brick.bmp") : "brick" + std::to_string(i) + ".bmp"; },
			[](Int32 i) { return "BM " + std::to_string(i); });
	};
	auto started = std::chrono::steady_clock::now();
	auto seconds = [&started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
	ActiveNewDocument();
	ASSERT_TRUE(Import(Write(scene(false), "Own")));
	const double ownNames = seconds();
	std::filesystem::remove_all(folder + "/tex");

	ActiveNewDocument();
	started = std::chrono::steady_clock::now();
	ASSERT_TRUE(Import(Write(scene(true), "Same")));
	const double oneName = seconds();
	EXPECT_TRUE(ConsoleHas("Warning: Texture Tex/7999/brick.bmp written as brick_8000.bmp: brick.bmp holds another texture of this scene"));
	std::ifstream last(folder + "/tex/brick_8000.bmp", std::ios::binary);
	std::string bytes(4, '\0');
	last.read(&bytes[0], 4);
	EXPECT_EQ(bytes, "BM 7");
	// About as long as with names of their own (it took seven times as long).
	EXPECT_LT(oneName, 3 * ownNames + 0.5) << oneName << " s, with names of their own " << ownNames << " s";
}

// The scene imported again after its textures changed: the files of the first import stay, and
// each texture of one file name gets the next free name beyond them, found without reading every
// file of the first import again (each texture read them all, a time growing with the square of
// the textures). A file of the first import that holds a texture's bytes is still that texture's.
TEST_F(ImportTest, ChangedTexturesOfOneFileNameGetFreeNamesQuicklyBesideEarlierFiles)
{
	const Int32 n = 1500;
	auto scene = [n](const std::string& content) {
		// The last texture keeps its bytes.
		return OneTexturePerElement(
			n, [](Int32) { return std::string("brick.bmp"); },
			[&content, n](Int32 i) { return (i == n - 1 ? std::string("BM ") : content) + std::to_string(i); });
	};
	auto started = std::chrono::steady_clock::now();
	auto seconds = [&started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
	ActiveNewDocument();
	ASSERT_TRUE(Import(Write(scene("BM "), "Wall")));
	const double first = seconds();

	ActiveNewDocument();
	started = std::chrono::steady_clock::now();
	ASSERT_TRUE(Import(Write(scene("BN "), "Wall")));
	const double again = seconds();
	EXPECT_TRUE(ConsoleHas("Warning: Texture Tex/1/brick.bmp written as brick_1501.bmp: brick.bmp holds another texture of this scene"));
	EXPECT_TRUE(ConsoleHas("Warning: Texture Tex/1498/brick.bmp written as brick_2998.bmp: brick.bmp holds another texture of this scene"));
	EXPECT_TRUE(ConsoleHas("Warning: Texture Tex/1499/brick.bmp written as brick_1500.bmp: brick.bmp holds another texture of this scene"));
	EXPECT_FALSE(std::filesystem::exists(folder + "/tex/brick_2999.bmp"));
	std::ifstream last(folder + "/tex/brick_2998.bmp", std::ios::binary);
	std::string bytes(7, '\0');
	last.read(&bytes[0], 7);
	EXPECT_EQ(bytes, "BN 1498");
	// About as long as the first import (it took twenty times as long).
	EXPECT_LT(again, 3 * first + 1.0) << again << " s, the first import " << first << " s";
}
