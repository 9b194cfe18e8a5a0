// Acceptance: generated scenes of every version, imported in process and through the host program
// (import and File > Open), each tree checked as a whole afterwards.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>

#include "c4d_basematerial.h"
#include "HostRun.h"
#include "kirvo_host_check.h"
#include "import_fixture.h"

namespace {

const int32_t kVersions[] = {sw::kV210, sw::kV211, sw::kV212, sw::kV213, sw::kV220, sw::kV250};

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p)
{
	std::ifstream in(p, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below the folder, relative to it, but for the user's documents folder: the runs take
// the folder as their home, and the material files go there.
std::set<std::string> Entries(const fs::path& dir)
{
	std::set<std::string> out;
	std::error_code error;
	for (const auto& e : fs::recursive_directory_iterator(dir, error))
	{
		const std::string entry = fs::relative(e.path(), dir).string();
		if (entry.rfind("Documents", 0) != 0)
			out.insert(entry);
	}
	return out;
}

std::vector<sw::Scene> GeneratedScenes()
{
	std::vector<sw::Scene> scenes;
	for (int32_t v : kVersions)
	{
		scenes.push_back(sw::MakeAllSectionsScene(v, true, true));
		scenes.push_back(sw::MakeAllSectionsScene(v, false, v >= sw::kV213));
		sw::Scene small = SmallScene();
		small.version = v;
		small.cameraSets = {"Views"};
		sw::Camera cam;
		cam.name = "ACCamera_0";
		cam.number = 2;
		cam.cameraSet = v >= sw::kV220 ? 0 : -1;
		cam.positionPoint = 1;
		cam.targetPoint = 2;
		small.cameras = {cam};
		scenes.push_back(small);
	}
	scenes.push_back(sw::MakeHouseScene());
	return scenes;
}

std::string Label(const sw::Scene& s, size_t i)
{
	return "scene " + std::to_string(i) + " version " + sw::VersionName(s.version);
}

class AcceptanceTest : public ImportTest
{
};

// The checker itself: a sound imported tree passes, and each kind of fault is reported.
TEST_F(AcceptanceTest, CheckerReportsEveryKindOfFault)
{
	ASSERT_TRUE(Import(Write(SmallScene())));
	BaseDocument* doc = GetActiveDocument();
	ASSERT_TRUE(kirvo::host::CheckDocument(doc).empty());

	const struct
	{
		const char* fault;
		std::function<void(BaseDocument*)> inject;
	} cases[] = {
		{"top-level object outside an import root",
		 [](BaseDocument* d) { d->InsertObject(BaseObject::Alloc(Onull), nullptr); }},
		{"marker tag left", [](BaseDocument*) { Find("Scene/Brick")->MakeTag(1028593); }},
		{"placement is not finite",
		 [](BaseDocument*) { Find("Scene/Brick")->SetRelPos(Vector(0, std::numeric_limits<double>::quiet_NaN(), 0)); }},
		{"value 500 is not finite",
		 [](BaseDocument*) { Find("Scene/Brick")->GetDataInstance()->SetFloat(500, HUGE_VAL); }},
		{"UVW polygons for",
		 [](BaseDocument*) {
			 BaseObject* op = Find("Scene/Brick")->GetDown();
			 PolygonMesh::GetUVWTag(op)->Resize(PolygonMesh::GetPolygonCount(op) - 1);
		 }},
		{"no UVW tag", [](BaseDocument*) { Find("Scene/Brick")->GetDown()->KillTag(Tuvw); }},
		{"UVW polygon 0 is not finite",
		 [](BaseDocument*) {
			 UVWTag* uvw = PolygonMesh::GetUVWTag(Find("Scene/Brick")->GetDown());
			 UVWStruct s = uvw->GetSlow(0);
			 s.a.x = std::numeric_limits<double>::infinity();
			 uvw->SetSlow(0, s);
		 }},
		{"normal entry 0 is not finite",
		 [](BaseDocument*) {
			 NormalTag* normals = PolygonMesh::GetNormalTag(Find("Scene/Brick")->GetDown());
			 normals->Table().As<Vector>()[normals->Storage().As<Int32>()[0]].y = std::numeric_limits<double>::quiet_NaN();
		 }},
		{"outside the joined separator", [](BaseDocument*) { Find("Scene/Brick")->SetName(String("Walls::Brick")); }},
		{"material is not in the document",
		 [](BaseDocument*) {
			 BaseMaterial* m = BaseMaterial::Alloc(Mmaterial);
			 TextureTag* t = TextureTag::Alloc();
			 t->SetMaterial(m);
			 Find("Scene/Brick")->InsertTag(t);
			 BaseMaterial::Free(m);
		 }},
		{"links no grass material of the document",
		 [](BaseDocument*) { Find("Scene/Brick")->MakeTag(Tgrass); }},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.fault);
		kirvo::host::Reset();
		kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
		ASSERT_TRUE(OnPluginStart());
		ASSERT_TRUE(OnPluginMessage(1, nullptr));
		ASSERT_TRUE(Import(Write(SmallScene())));
		BaseDocument* d = GetActiveDocument();
		ASSERT_TRUE(kirvo::host::CheckDocument(d).empty());
		c.inject(d);
		const std::vector<std::string> faults = kirvo::host::CheckDocument(d);
		ASSERT_FALSE(faults.empty());
		EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
	}
}

// Each import is checked with the separator and UVW option its root's tag keeps: another
// separator, or no UVW tags asked, is no fault, while a name outside that separator still is.
TEST_F(AcceptanceTest, CheckerTakesEachImportsOwnSettings)
{
	const std::string path = Write(SmallScene());
	const HostRun run = RunHost("--home '" + folder + "' import '" + path + "' --set 12113=0 --set 12380=0 import '" + path +
								"' --mode new --set 12112=-- check");
	EXPECT_EQ(run.exitCode, 0) << run.Text();
	EXPECT_TRUE(run.Has("host: check passed (0 faults)")) << run.Text();

	ASSERT_TRUE(Import(path, {{12112, GeData(String("--"))}, {12380, GeData(Int32(0))}}, 0));
	ASSERT_TRUE(kirvo::host::CheckDocument(GetActiveDocument()).empty());
	Find("Scene/Brick")->SetName(String("Walls--Brick"));
	const std::vector<std::string> faults = kirvo::host::CheckDocument(GetActiveDocument());
	ASSERT_EQ(faults.size(), 1u);
	EXPECT_NE(faults[0].find("holds \"--\" outside the joined separator"), std::string::npos) << faults[0];

	// An import root is named after its file, never joined: a file name that holds the separator is
	// no fault.
	const std::string named = Write(SmallScene(), "Small--House");
	const HostRun root = RunHost("--home '" + folder + "' import '" + named + "' --mode new --set 12112=-- check");
	EXPECT_EQ(root.exitCode, 0) << root.Text();
	EXPECT_TRUE(root.Has("host: check passed (0 faults)")) << root.Text();
}

TEST_F(AcceptanceTest, EveryVersionImportsToASoundTreeInProcess)
{
	const std::vector<sw::Scene> scenes = GeneratedScenes();
	for (size_t i = 0; i < scenes.size(); ++i)
	{
		SCOPED_TRACE(Label(scenes[i], i));
		// Default settings, and another separator without blanks into a new document.
		ASSERT_TRUE(Import(Write(scenes[i], "Scene" + std::to_string(i)), {}, 0));
		std::vector<std::string> faults = kirvo::host::CheckDocument(GetActiveDocument());
		EXPECT_TRUE(faults.empty()) << faults.front();

		ASSERT_TRUE(Import(Write(scenes[i], "Other" + std::to_string(i)),
						   {{12112, GeData(String("--"))}, {12113, GeData(Int32(0))}, {12105, GeData(Int32(0))}}, 0));
		kirvo::host::CheckOptions options;
		options.joinedSeparator = "--";
		faults = kirvo::host::CheckDocument(GetActiveDocument(), options);
		EXPECT_TRUE(faults.empty()) << faults.front();
	}
}

TEST_F(AcceptanceTest, EveryVersionThroughTheHostProgramImportAndOpen)
{
	const std::vector<sw::Scene> scenes = GeneratedScenes();
	for (size_t i = 0; i < scenes.size(); ++i)
	{
		SCOPED_TRACE(Label(scenes[i], i));
		const std::string path = Write(scenes[i], "Scene" + std::to_string(i));
		const HostRun imported = RunHost("--home '" + folder + "' import '" + path + "' check");
		EXPECT_EQ(imported.exitCode, 0) << imported.Text();
		EXPECT_TRUE(imported.Has("host: import answered true")) << imported.Text();
		EXPECT_TRUE(imported.Has("host: check passed (0 faults)")) << imported.Text();

		// File > Open: the import goes into the active document and the load document is freed.
		const HostRun opened = RunHost("--home '" + folder + "' open '" + path + "' check");
		EXPECT_EQ(opened.exitCode, 0) << opened.Text();
		EXPECT_TRUE(opened.Has("File Opened from File Menu: " + path)) << opened.Text();
		EXPECT_TRUE(opened.Has("host: open answered 0")) << opened.Text();
		EXPECT_TRUE(opened.Has("host: check passed (0 faults)")) << opened.Text();
		const bool oneDocument = std::any_of(opened.lines.begin(), opened.lines.end(), [](const std::string& l) {
			return l.find("(1 document open)") != std::string::npos;
		});
		EXPECT_TRUE(oneDocument) << opened.Text();
	}
}

TEST_F(AcceptanceTest, TexturesMaterialsAndTagsThroughTheHostProgram)
{
	// The internal materials, which write the textures their internal shaders name.
	sw::Scene house = sw::MakeHouseScene();
	house.wantedMaterialMode = 2;
	const std::string path = Write(house, "House");
	// Texture tags on the objects (12107), one object per element (12110), the tables as instances of
	// one source: the four walls share Brick.
	const std::string import = "import '" + path + "' --set 12107=1 --set 12110=1 --instances all ";
	const HostRun first = RunHost("--home '" + folder + "' " + import + import + "check");
	ASSERT_EQ(first.exitCode, 0) << first.Text();
	EXPECT_EQ(first.Count("host: import answered true"), 2u);
	EXPECT_TRUE(first.Has("host: check passed (0 faults)")) << first.Text();

	// One document material per shader name, made once and shared by the objects of both imports.
	EXPECT_EQ(first.CountPrefix("host:   material "), 5u) << first.Text();
	EXPECT_TRUE(first.Has("host:   material \"Brick\" [texture tags: 8]")) << first.Text();
	EXPECT_TRUE(first.Has("host:   material \"Concrete\" [texture tags: 6]")) << first.Text();
	EXPECT_TRUE(first.Has("host:   material \"Wood\" [texture tags: 2]")) << first.Text();
	EXPECT_EQ(first.Count("Material Use texture: brick"), 1u);
	EXPECT_EQ(first.Count("Material Use texture: Wood"), 1u);
	EXPECT_EQ(first.Count("Internal Engine Material Mode!"), 2u);
	size_t polygons = 0;
	for (const std::string& l : first.lines)
	{
		if (l.rfind("host:   ", 0) == 0 && l.find("Polygon \"") != std::string::npos)
		{
			++polygons;
			EXPECT_NE(l.find(" 5616(\"Tag\")"), std::string::npos) << l;
		}
	}
	EXPECT_GT(polygons, 8u);

	// The embedded files, byte-exact, in the folder tex beside the scene file, and nothing else.
	const fs::path tex = fs::path(folder) / "tex";
	EXPECT_EQ(Entries(folder), (std::set<std::string>{"House.KIRVO", "tex", "tex/brick.bmp", "tex/wood.bmp"}));
	EXPECT_EQ(ReadFile(tex / "brick.bmp"), house.textures[0].bytes);
	EXPECT_EQ(ReadFile(tex / "wood.bmp"), house.textures[1].bytes);

	// A later import into a new document writes nothing: a changed file stays as the user left it.
	{
		std::ofstream(tex / "wood.bmp", std::ios::binary | std::ios::trunc) << "the user's own wood";
	}
	const auto brickTime = fs::last_write_time(tex / "brick.bmp");
	const auto woodTime = fs::last_write_time(tex / "wood.bmp");
	const HostRun second = RunHost("--home '" + folder + "' " + import + "--mode new check");
	ASSERT_EQ(second.exitCode, 0) << second.Text();
	EXPECT_EQ(second.Count("Material Use texture: brick"), 1u);
	EXPECT_EQ(Entries(tex), (std::set<std::string>{"brick.bmp", "wood.bmp"}));
	EXPECT_EQ(ReadFile(tex / "brick.bmp"), house.textures[0].bytes);
	EXPECT_EQ(ReadFile(tex / "wood.bmp"), "the user's own wood");
	EXPECT_EQ(fs::last_write_time(tex / "brick.bmp"), brickTime);
	EXPECT_EQ(fs::last_write_time(tex / "wood.bmp"), woodTime);

	// File > Open takes the same route: materials and tags in the active document, no file written.
	const HostRun opened = RunHost("--home '" + folder + "' open '" + path + "' check");
	ASSERT_EQ(opened.exitCode, 0) << opened.Text();
	EXPECT_EQ(opened.CountPrefix("host:   material "), 5u) << opened.Text();
	EXPECT_TRUE(opened.Has("host:   material \"Brick\" [texture tags: 1]")) << opened.Text();
	EXPECT_EQ(Entries(tex), (std::set<std::string>{"brick.bmp", "wood.bmp"}));
	EXPECT_EQ(ReadFile(tex / "wood.bmp"), "the user's own wood");
	EXPECT_EQ(fs::last_write_time(tex / "brick.bmp"), brickTime);
}

TEST_F(AcceptanceTest, HostileAndMissingTexturesThroughTheHostProgram)
{
	const std::string pid = std::to_string(::getpid());
	const std::string up = "kirvo_up_" + pid + ".bmp";
	const std::string absolute = "/tmp/kirvo_absolute_" + pid + ".bmp";
	const std::string materialBox = "host: prompt box \"" + GeLoadString(10035).GetUtf8() + "\"";
	struct Case
	{
		std::string stored;     // the texture's stored path, also the shader's reference
		std::string reference;  // another reference than the stored path ("": the same)
		std::string written;    // the file written in tex ("": the import stops with 10035)
		std::string warning;
	} const cases[] = {
		{"../../" + up, "", up, ""},
		{"..\\..\\evil.bmp", "", "evil.bmp", ""},
		{absolute, "", "kirvo_absolute_" + pid + ".bmp", ""},
		{"C:x.bmp", "", "", "Warning: Texture name refused: C:x.bmp"},
		{"maps/D:y.bmp", "", "", "Warning: Texture name refused: maps/D:y.bmp"},
		// The host program shows the control character as \x01.
		{std::string("a\x01") + "b.bmp", "", "", "Warning: Texture name refused: a\\x01b.bmp"},
		{"textures/..", "", "", "Warning: Texture name refused: textures/.."},
		{"Textures/brick.bmp", "marble", "", "Material Use texture: marble"},
	};
	for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
	{
		const Case& c = cases[i];
		SCOPED_TRACE(c.stored + " / " + c.reference);
		const fs::path dir = fs::path(folder) / ("case" + std::to_string(i));
		fs::create_directories(dir);
		sw::Scene s = sw::MakeHouseScene();
		s.wantedMaterialMode = 2;  // the internal materials write the textures they name
		s.textures[0].path = c.stored;
		s.internalShaders[0].textureName = c.reference.empty() ? c.stored : c.reference;
		const std::string path = Write(s, "case" + std::to_string(i) + "/House");
		const HostRun run = RunHost("--home '" + dir.string() + "' import '" + path + "' check");
		if (c.written.empty())
		{
			EXPECT_EQ(run.exitCode, 6) << run.Text();
			EXPECT_TRUE(run.Has("host: import answered false")) << run.Text();
			EXPECT_EQ(run.CountPrefix(materialBox), 1u) << run.Text();
			EXPECT_TRUE(run.Has(c.warning)) << run.Text();
			const std::set<std::string> entries = Entries(dir);
			for (const std::string& e : entries)
				EXPECT_TRUE(e == "House.KIRVO" || e == "tex" || e == "tex/wood.bmp") << e;
		}
		else
		{
			EXPECT_EQ(run.exitCode, 0) << run.Text();
			EXPECT_EQ(Entries(dir), (std::set<std::string>{"House.KIRVO", "tex", "tex/" + c.written, "tex/wood.bmp"}));
			EXPECT_EQ(ReadFile(dir / "tex" / c.written), s.textures[0].bytes);
		}
	}
	// Nothing anywhere outside the case folders.
	for (const std::string& e : Entries(folder))
		EXPECT_EQ(e.rfind("case", 0), 0u) << e;
	EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / up));
	EXPECT_FALSE(fs::exists(fs::path(folder).parent_path().parent_path() / up));
	EXPECT_FALSE(fs::exists(absolute));
}

// Values the reader accepts but the builders must not pass on: each file imports to a sound tree
// with a warning line.
TEST_F(AcceptanceTest, HostileValuesImportToASoundTree)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	const struct
	{
		const char* label;
		std::function<void(sw::Scene&)> change;
		std::map<Int32, GeData> settings;
		const char* warning;
	} cases[] = {
		{"point NaN", [nan](sw::Scene& s) { s.points[3].y = nan; }, {}, "Warning: Point section: 1 values are not numbers, 0 used"},
		{"point too large once scaled", [](sw::Scene& s) { s.points[0].x = s.points[9].z = 1e308; },
		 {{12405, GeData(Float(10.0))}}, "Warning: Point section: 2 values are not numbers, 0 used"},
		{"UVW infinite and NaN", [inf, nan](sw::Scene& s) { s.uvws[1].corners[2] = {inf, nan}; }, {},
		 "Warning: Uvw section: 2 values are not numbers, 0 used"},
		{"bounding box NaN", [nan](sw::Scene& s) { s.boundingBox[5] = nan; }, {{12605, GeData(Int32(1))}},
		 "Warning: Body section: 1 values are not numbers, 0 used"},
		{"bounding box too large for its centre", [](sw::Scene& s) { s.boundingBox[0] = s.boundingBox[3] = 1e308; },
		 {{12605, GeData(Int32(1))}}, "Warning: Body section: 1 values are not numbers, 0 used"},
		{"normal NaN",
		 [nan](sw::Scene& s) { s.normals = {{0, 1, 0}, {nan, 0, 1}}; }, {{12304, GeData(Int32(1))}},
		 "Warning: Normal section: 1 values are not numbers, 0 used"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.label);
		sw::Scene s = SmallScene();
		c.change(s);
		kirvo::host::ClearConsole();
		ASSERT_TRUE(Import(Write(s, "Hostile"), c.settings, 0));
		const std::vector<std::string> faults = kirvo::host::CheckDocument(GetActiveDocument());
		EXPECT_TRUE(faults.empty()) << faults.front();
		EXPECT_TRUE(ConsoleHas(c.warning));
	}

	// The placement of a repeated element, built as an instance and as an object of its own.
	const struct
	{
		const char* label;
		std::function<void(sw::Element&)> change;
		Float scale;
		const char* warning;
	} placements[] = {
		{"position NaN", [nan](sw::Element& e) { e.position[0] = nan; }, 1.0,
		 "Warning: Element section: 1 values are not numbers, 0 used"},
		{"position infinite", [inf](sw::Element& e) { e.position[2] = -inf; }, 1.0,
		 "Warning: Element section: 1 values are not numbers, 0 used"},
		{"position too large once scaled", [](sw::Element& e) { e.position[1] = 1e308; }, 10.0,
		 "Warning: Element section: 1 values are not numbers, 0 used"},
		{"angle NaN", [nan](sw::Element& e) { e.angle = nan; }, 1.0,
		 "Warning: Element section: 1 values are not numbers, 0 used"},
	};
	for (const auto& c : placements)
	{
		for (const char* marks : {"all", "objects"})
		{
			SCOPED_TRACE(std::string(c.label) + ", " + marks);
			sw::Scene s = sw::MakeHouseScene();
			ASSERT_TRUE(s.elements[8].isInstance);
			c.change(s.elements[8]);
			kirvo::host::ClearConsole();
			ASSERT_TRUE(Import(Write(s, "Placed"), {{12405, GeData(c.scale)}}, 0, marks));
			const std::vector<std::string> faults = kirvo::host::CheckDocument(GetActiveDocument());
			EXPECT_TRUE(faults.empty()) << faults.front();
			EXPECT_TRUE(ConsoleHas(c.warning));
		}
	}
}

// The hand-over record of a File > Open stays in the world data that a later run reads. That run
// counts its document handles from the start again: the closed load document's handle names one of
// the user's documents there, and a free message (any plug-in may send it) must not close it.
TEST_F(AcceptanceTest, AnOpenKeptInTheWorldDataClosesNoDocumentOfALaterRun)
{
	const std::string path = Write(sw::MakeHouseScene(), "House");
	const std::string world = folder + "/world.txt";
	const HostRun opened = RunHost("--home '" + folder + "' --world '" + world + "' open '" + path + "'");
	ASSERT_EQ(opened.exitCode, 0) << opened.Text();

	// The first tree makes the run's document; the free message must leave it open.
	const HostRun later = RunHost("--home '" + folder + "' --world '" + world + "' tree message 1054062 tree");
	EXPECT_EQ(later.exitCode, 0) << later.Text();
	EXPECT_TRUE(later.Has("host: message 1054062 answered false")) << later.Text();
	EXPECT_EQ(later.CountPrefix("host: document \"Untitled 1\" (1 document open)"), 3u) << later.Text();
}

TEST_F(AcceptanceTest, AFileOfAnotherSuffixIsNotOpened)
{
	// No scene loader takes it, whatever its bytes; the host's empty document stays sound.
	const std::string path = folder + "/notes.txt";
	std::FILE* f = std::fopen(path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	std::fputs("KRVOBIN", f);
	std::fclose(f);
	const HostRun run = RunHost("open '" + path + "' check");
	EXPECT_EQ(run.exitCode, 6) << run.Text();
	EXPECT_TRUE(run.Has("host: check passed (0 faults)")) << run.Text();
}

} // namespace
