// Acceptance: generated scenes of every version, imported in process and through the host program
// (import and File > Open), each tree checked as a whole afterwards.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "c4d_basematerial.h"
#include "kirvo_host_check.h"
#include "import_fixture.h"

namespace {

const int32_t kVersions[] = {sw::kV210, sw::kV211, sw::kV212, sw::kV213, sw::kV220, sw::kV250};

struct HostRun
{
	int exitCode = -1;
	std::vector<std::string> lines;
	bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
	std::string Text() const
	{
		std::string all;
		for (const auto& l : lines)
			all += l + "\n";
		return all;
	}
};

HostRun RunHost(const std::string& arguments)
{
	HostRun run;
	const std::string command = std::string("'") + KIRVO_HOST_PROGRAM + "' --plugins '" + KIRVO_TEST_PLUGINS_DIR +
								"' " + arguments + " 2>&1";
	FILE* pipe = popen(command.c_str(), "r");
	if (!pipe)
		return run;
	std::string line;
	for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe))
	{
		if (c == '\n')
		{
			run.lines.push_back(line);
			line.clear();
		}
		else
			line.push_back(char(c));
	}
	if (!line.empty())
		run.lines.push_back(line);
	const int status = pclose(pipe);
	run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return run;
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
			 PolygonMesh::Resize(op, PolygonMesh::GetPointCount(op), PolygonMesh::GetPolygonCount(op) - 1);
		 }},
		{"no UVW tag", [](BaseDocument*) { Find("Scene/Brick")->GetDown()->KillTag(Tuvw); }},
		{"outside the joined separator", [](BaseDocument*) { Find("Scene/Brick")->SetName(String("Walls::Brick")); }},
		{"material is not in the document",
		 [](BaseDocument*) {
			 BaseMaterial* m = BaseMaterial::Alloc(Mmaterial);
			 TextureTag* t = TextureTag::Alloc();
			 t->SetMaterial(m);
			 Find("Scene/Brick")->InsertTag(t);
			 BaseMaterial::Free(m);
		 }},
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
