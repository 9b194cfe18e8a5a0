// The binding to the material library and the temporary material files, against a fake library
// whose answers each test sets: every refusal is its console line and the run keeps internal or
// plain materials; a written file is loaded from the user's own folder and nowhere else.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "c4d_basefile.h"
#include "c4d_basematerial.h"
#include "kirvo_host.h"
#include "MaterialRun.h"
#include "SceneWriter.h"

#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Dll.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_SceneLib.h"
#include "mirc4d_Util.h"

namespace fs = std::filesystem;
namespace sw = scenewriter;

namespace {

const char* const kAnswers[] = {"KIRVO_FAKE_DLL_VERSION", "KIRVO_FAKE_COMPILER", "KIRVO_FAKE_PLATFORM",
								"KIRVO_FAKE_RESULT", "KIRVO_FAKE_WRITE", "KIRVO_FAKE_LOG"};

// Two shaders with internal descriptions and a material block each (the second without parameters).
sw::Scene LibraryScene()
{
	sw::Scene s;
	s.version = sw::kV250;
	s.wantedMaterialMode = 3;
	s.shaders = {{"Brick", 0, 0, {0.6, 0.2, 0.1}}, {"Glass", 0, 0, {0.8, 0.9, 1.0}}};
	s.internalShaders = {sw::InternalShader(), sw::InternalShader()};
	s.materialBlocks = {{sw::Number("C4D_VER_MAIN", 1), sw::Number("C4D_VER_SUB", 8)}, {}};
	return s;
}

std::string FakeFolder(const char* variant)
{
	return std::string(KIRVO_FAKE_PLUGINS_DIR) + "/" + variant;
}

std::string ReadText(const fs::path& p)
{
	std::ifstream in(p, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

class BridgeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		kirvo::host::Reset();
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
		folder = fs::temp_directory_path() /
				 ("kirvo_bridge_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
				  std::to_string(::getpid()));
		fs::remove_all(folder);
		fs::create_directories(folder / "home");
		kirvo::host::SetHomeFolder((folder / "home").string());
		kirvo::host::SetPluginPath(FakeFolder("all"));
		for (const char* name : kAnswers)
			::unsetenv(name);
		::setenv("KIRVO_FAKE_LOG", (folder / "calls.log").c_str(), 1);
	}

	void TearDown() override
	{
		for (const char* name : kAnswers)
			::unsetenv(name);
		kirvo::host::Reset();
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}

	// Reads the scene into a run whose document is the active one; the materials are not prepared.
	std::unique_ptr<MaterialRun> Read(const sw::Scene& scene)
	{
		auto run = ReadMaterialRun(scene, (folder / "house.KIRVO").string(), (folder / "tex").string());
		run->parameters->lengthScale = 2.5;
		return run;
	}

	fs::path MaterialFolder() const { return folder / "home" / "Documents" / "KirvoTempFolder"; }
	fs::path MaterialFile() const { return MaterialFolder() / "house_Kirvo_Materials_v21.c4d"; }

	static std::vector<std::string> Console() { return kirvo::host::GetConsole(); }

	static bool Loaded(const std::string& library)
	{
		void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
		if (handle)
			::dlclose(handle);
		return handle != nullptr;
	}

	fs::path folder;
};

} // namespace

TEST(DllName, IsTheLibraryBesideThePlugin)
{
	EXPECT_EQ(Dll::LibraryFileName(21).GetUtf8(), "KIRVO_scenelib_v21.so");
}

// Each way the library can be missing or wrong, and a refusal: its lines, and the library unloaded
// again.
TEST_F(BridgeTest, EveryRefusalHasItsLineAndCallsNothing)
{
	const std::string notALibrary = (folder / "broken" / "scenelib" / "KIRVO_scenelib_v21.so").string();
	fs::create_directories(fs::path(notALibrary).parent_path());
	std::ofstream(notALibrary) << "not a library";
	// A library cut short, as an interrupted copy leaves it: its header is whole, its segments are not.
	const std::string cutShort = (folder / "cut" / "scenelib" / "KIRVO_scenelib_v21.so").string();
	fs::create_directories(fs::path(cutShort).parent_path());
	{
		const std::string whole = ReadText(FakeFolder("all") + "/scenelib/KIRVO_scenelib_v21.so");
		std::ofstream(cutShort, std::ios::binary) << whole.substr(0, whole.size() / 4);
	}
	struct Case
	{
		std::string plugins;
		const char* variable;
		const char* answer;
		std::vector<std::string> lines;  // after "Dll path: ..."; "*" ends a line that is a prefix
	};
	const std::string so = "/scenelib/KIRVO_scenelib_v21.so";
	const auto loaded = [&](const std::string& plugins) { return "Dylib loaded: " + plugins + so; };
	const Case cases[] = {
		{(folder / "nowhere").string(), nullptr, nullptr, {"Error: Dll file not exist"}},
		{"", nullptr, nullptr, {"Error: Dll Location is empty"}},
		{(folder / "broken").string(), nullptr, nullptr, {"Kirvo failed to load Dylib: [" + notALibrary + "*"}},
		{(folder / "cut").string(), nullptr, nullptr, {"Kirvo failed to load Dylib: [" + cutShort + "*"}},
		{FakeFolder("GetDllVersion"), nullptr, nullptr,
		 {loaded(FakeFolder("GetDllVersion")), "Kirvo failed to get dll version: [*"}},
		{FakeFolder("GetCompilerVersion"), nullptr, nullptr,
		 {loaded(FakeFolder("GetCompilerVersion")), "Kirvo failed to get compiler version: [*"}},
		{FakeFolder("GetPlatform"), nullptr, nullptr,
		 {loaded(FakeFolder("GetPlatform")), "Kirvo failed to get platform: [*"}},
		{FakeFolder("CreateSceneMaterialFile"), nullptr, nullptr,
		 {loaded(FakeFolder("CreateSceneMaterialFile")), "Kirvo failed to get Create Materials: [*"}},
		{FakeFolder("all"), "KIRVO_FAKE_DLL_VERSION", "259", {loaded(FakeFolder("all")), "Different DLL version"}},
		{FakeFolder("all"), "KIRVO_FAKE_COMPILER", "1900", {loaded(FakeFolder("all")), "Different Compiler version"}},
		{FakeFolder("all"), "KIRVO_FAKE_PLATFORM", "32", {loaded(FakeFolder("all")), "Different Platform version"}},
		{FakeFolder("all"), "KIRVO_FAKE_RESULT", "0",
		 {loaded(FakeFolder("all")), "Kirvo failed to Create Scenelib Materials"}},
	};
	auto run = Read(LibraryScene());
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.plugins + (c.variable ? std::string(" ") + c.variable : std::string()));
		kirvo::host::SetPluginPath(c.plugins);
		if (c.variable)
			::setenv(c.variable, c.answer, 1);
		kirvo::host::ClearConsole();
		fs::remove(folder / "calls.log");
		{
			Dll dll(run->loader->scene, run->parameters.get(), 21);
			EXPECT_FALSE(dll.CreateMaterialFile(Filename((folder / "out.c4d").c_str()), nullptr, nullptr));
		}
		if (c.variable)
			::unsetenv(c.variable);
		const std::vector<std::string> lines = Console();
		ASSERT_EQ(lines.size(), c.lines.size() + 1) << ::testing::PrintToString(lines);
		EXPECT_EQ(lines[0], "Dll path: " + (c.plugins.empty() ? std::string() : c.plugins + so));
		for (size_t i = 0; i < c.lines.size(); ++i)
		{
			const std::string& want = c.lines[i];
			if (want.back() == '*')
			{
				EXPECT_EQ(lines[i + 1].compare(0, want.size() - 1, want, 0, want.size() - 1), 0) << lines[i + 1];
				EXPECT_EQ(lines[i + 1].back(), ']') << lines[i + 1];  // with the loader's own text
				EXPECT_GT(lines[i + 1].size(), want.size() + 1) << lines[i + 1];
			}
			else
				EXPECT_EQ(lines[i + 1], want);
		}
		// CreateSceneMaterialFile is called only after every identity answer was right.
		EXPECT_EQ(fs::exists(folder / "calls.log"), c.variable && std::string(c.variable) == "KIRVO_FAKE_RESULT");
		EXPECT_FALSE(Loaded(c.plugins + so));
	}
}

// A call that goes through: the records, the folder of the textures, the scales and the units, the
// library unloaded after the call; the file is the user's own and loads as a document.
TEST_F(BridgeTest, WrittenFileIsLoadedFromTheUsersOwnFolder)
{
	::setenv("KIRVO_FAKE_WRITE", KIRVO_MATERIAL_FIXTURE, 1);
	auto run = Read(LibraryScene());
	BaseContainer* settings = run->parameters->document->GetSettingsInstance(DOCUMENTSETTINGS_DOCUMENT);
	settings->SetData(DOCUMENT_UNITS, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(0.5, DOCUMENT_UNIT_MM)));
	ASSERT_EQ(run->attrib->PrepareMaterials(run->loader->MemoryLeft()), 0);
	EXPECT_EQ(run->attrib->materialMode, 3);

	const std::string library = FakeFolder("all") + "/scenelib/KIRVO_scenelib_v21.so";
	EXPECT_EQ(Console(), (std::vector<std::string>{
							 "Not found previous texture path", "Dll path: " + library, "Dylib loaded: " + library,
							 "CreateMaterialFile: success", std::string(55, '-'), "C4D Engine Material Mode!",
							 std::string(55, '-'), "Project texture path:" + (folder / "tex").string()}));
	EXPECT_FALSE(Loaded(library));
	EXPECT_EQ(ReadText(folder / "calls.log"), "target=" + MaterialFile().string() + " textures=" +
												   (folder / "tex").string() +
												   " records=2 length=2.5 unit=0.5 code=4 [0 2 Brick] [1 0 Glass]\n");
	struct stat st;
	ASSERT_EQ(::lstat(MaterialFolder().c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0700u);

	SceneLib* bridge = run->attrib->sceneLib;
	ASSERT_NE(bridge->entries[0].document, nullptr);
	EXPECT_EQ(bridge->entries[0].file.GetString(), String(MaterialFile().c_str()));
	BaseMaterial* a = bridge->FindMaterial(String("0"));
	BaseMaterial* b = bridge->FindMaterial(String("0"));
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_NE(a, b);  // two independent copies
	EXPECT_EQ(a->GetDataInstance()->GetVector(2100), Vector(0.25, 0.5, 0.75));
	BaseMaterial::Free(a);
	BaseMaterial::Free(b);
}

// Thousands of materials in the loaded material file: each shader's look-ups go through an index of
// the file's materials, not a walk of its list (which took a time growing with the square of the
// materials), so that they take about as long as making the materials. The first of a name is found.
TEST_F(BridgeTest, ThousandsOfLibraryMaterialsAreFoundQuickly)
{
	::setenv("KIRVO_FAKE_WRITE", KIRVO_MATERIAL_FIXTURE, 1);
	auto run = Read(LibraryScene());
	ASSERT_EQ(run->attrib->PrepareMaterials(run->loader->MemoryLeft()), 0);
	SceneLib* bridge = run->attrib->sceneLib;
	BaseDocument* library = bridge->entries[0].document;
	ASSERT_NE(library, nullptr);
	const Int32 n = 10000;
	auto name = [](Int32 i) { return String(("m" + std::to_string(i)).c_str()); };
	auto started = std::chrono::steady_clock::now();
	auto seconds = [&started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
	for (Int32 i = 0; i <= n; ++i)
	{
		// The last one takes the name of the fifth, and is the first of it in the list.
		BaseMaterial* m = BaseMaterial::Alloc(Mmaterial);
		m->SetName(name(i < n ? i : 5));
		m->GetDataInstance()->SetInt32(1, i);
		library->InsertMaterial(m);
	}
	const double making = seconds();
	started = std::chrono::steady_clock::now();
	Int32 found = 0;
	for (Int32 i = 0; i < n; ++i)
		found += bridge->HasMaterial(name(i)) ? 1 : 0;
	const double lookingUp = seconds();
	EXPECT_EQ(found, n);
	EXPECT_TRUE(bridge->HasMaterial(String("0")));
	EXPECT_FALSE(bridge->HasMaterial(String("m10001")));
	for (const Int32 i : {0, 5, 777, n - 1})
	{
		BaseMaterial* copy = bridge->FindMaterial(name(i));
		ASSERT_NE(copy, nullptr) << i;
		EXPECT_EQ(copy->GetDataInstance()->GetInt32(1), i == 5 ? n : i);
		BaseMaterial::Free(copy);
	}
	EXPECT_EQ(bridge->FindMaterial(String("m10001")), nullptr);
	EXPECT_LT(lookingUp, making + 1.0) << lookingUp << " s, making the materials " << making << " s";
}

// The material file is named after the scene file's whole name without its suffix, dots in that
// name included: they are no suffix of the material file's name. A scene name too long for the
// material file's name is cut where a character starts (such a file could not be made, and the run
// lost the library's materials).
TEST_F(BridgeTest, MaterialFileNamedAfterTheWholeSceneName)
{
	::setenv("KIRVO_FAKE_WRITE", KIRVO_MATERIAL_FIXTURE, 1);
	const std::string tail = "_Kirvo_Materials_v21.c4d";
	const std::string wide = std::string(230, 'w') + "\xc3\xa4" + "x";  // a cut after 231 bytes would split the two-byte character
	const struct
	{
		std::string scene;
		std::string file;
	} cases[] = {{"house.KIRVO", "house" + tail},
				 {"house.v2.KIRVO", "house.v2" + tail},
				 {"..x.KIRVO", "..x" + tail},
				 {std::string(231, 'n') + ".KIRVO", std::string(231, 'n') + tail},
				 {std::string(249, 'n') + ".KIRVO", std::string(231, 'n') + tail},
				 {wide + ".KIRVO", std::string(230, 'w') + tail}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.scene);
		kirvo::host::Reset();
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
		kirvo::host::SetHomeFolder((folder / "home").string());
		kirvo::host::SetPluginPath(FakeFolder("all"));
		fs::remove_all(MaterialFolder());
		auto run = ReadMaterialRun(LibraryScene(), (folder / c.scene).string(), (folder / "tex").string());
		BaseContainer* settings = run->parameters->document->GetSettingsInstance(DOCUMENTSETTINGS_DOCUMENT);
		settings->SetData(DOCUMENT_UNITS, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(1.0, DOCUMENT_UNIT_M)));
		ASSERT_EQ(run->attrib->PrepareMaterials(run->loader->MemoryLeft()), 0);
		EXPECT_EQ(run->attrib->materialMode, 3);
		EXPECT_EQ(run->attrib->sceneLib->entries[0].file.GetUtf8(), (MaterialFolder() / c.file).string());
		std::set<std::string> files;
		for (const auto& e : fs::directory_iterator(MaterialFolder()))
			files.insert(e.path().filename().string());
		EXPECT_EQ(files, std::set<std::string>{c.file});
	}
}

// The material file comes from the library only: a refusal, a file that was not written (also where
// an earlier import of a scene of the same name left its file), a damaged file, or a link in its
// place fall back to the internal materials (plain ones without internal descriptions), each with
// its lines.
TEST_F(BridgeTest, NoMaterialFileFallsBack)
{
	const std::vector<uint8_t> fixture = [] {
		std::ifstream in(KIRVO_MATERIAL_FIXTURE, std::ios::binary);
		return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
	}();
	const std::string truncated = (folder / "truncated.c4d").string();
	std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(fixture.data()), 500);
	struct Case
	{
		const char* name;
		const char* result;
		std::string write;
		std::vector<std::string> lines;  // of the bridge after "Dll path" and "Dylib loaded"
		bool earlierFile = false;        // the file of an earlier import stays in place
	};
	const Case cases[] = {
		{"refusal", "0", "", {"Kirvo failed to Create Scenelib Materials", "CreateMaterialFile: failed"}},
		{"unwritten", "1", "", {"CreateMaterialFile: success"}},
		{"unwritten over an earlier file", "1", "", {"CreateMaterialFile: success"}, true},
		{"damaged", "1", truncated,
		 {"CreateMaterialFile: success", "Warning: Material file not loaded: " + MaterialFile().string() +
											 ": offset 456: string byte count 76 exceeds the 40 bytes left"}},
	};
	for (const bool internal : {true, false})
	{
		for (const Case& c : cases)
		{
			SCOPED_TRACE(std::string(c.name) + (internal ? " internal" : " plain"));
			::setenv("KIRVO_FAKE_RESULT", c.result, 1);
			if (!c.write.empty())
				::setenv("KIRVO_FAKE_WRITE", c.write.c_str(), 1);
			sw::Scene scene = LibraryScene();
			if (!internal)
				scene.internalShaders.pop_back();
			auto run = Read(scene);
			// A file an earlier import left is not taken for this one's.
			fs::create_directories(MaterialFolder());
			fs::copy_file(KIRVO_MATERIAL_FIXTURE, MaterialFile(), fs::copy_options::overwrite_existing);
			if (c.write.empty() && !c.earlierFile)
				fs::remove(MaterialFile());
			ASSERT_EQ(run->attrib->PrepareMaterials(run->loader->MemoryLeft()), 0);
			::unsetenv("KIRVO_FAKE_WRITE");
			EXPECT_EQ(run->attrib->materialMode, internal ? 2 : 1);
			std::vector<std::string> lines = Console();
			ASSERT_GE(lines.size(), 3u);
			lines.erase(lines.begin(), lines.begin() + 3);  // "Not found ...", "Dll path", "Dylib loaded"
			std::vector<std::string> want = c.lines;
			if (internal)
				want.insert(want.end(), {std::string(55, '-'), "Internal Engine Material Mode!", std::string(55, '-')});
			want.push_back("Project texture path:" + (folder / "tex").string());
			EXPECT_EQ(lines, want);
			EXPECT_FALSE(fs::exists(MaterialFile()) && c.write.empty());
		}
	}
	// A link in the file's place is not followed, even to a good file.
	::setenv("KIRVO_FAKE_RESULT", "1", 1);
	auto run = Read(LibraryScene());
	fs::remove(MaterialFile());
	fs::create_symlink(KIRVO_MATERIAL_FIXTURE, MaterialFile());
	ASSERT_TRUE(run->attrib->sceneLib->CreateMaterialFiles());
	EXPECT_FALSE(run->attrib->sceneLib->LoadMaterialFiles());
}

// The folder of the material files is the user's alone: made with mode 0700, an own folder open to
// others is closed, and a link or a folder that is not the user's is not used.
TEST_F(BridgeTest, MaterialFolderBelongsToTheUserAlone)
{
	const fs::path documents = folder / "home" / "Documents";
	fs::create_directories(documents);
	const std::string prefix = "Error: Material file folder cannot be used: " + MaterialFolder().string() + ": ";
	auto run = Read(LibraryScene());
	SceneLib* bridge = run->attrib->sceneLib;

	// Made by the bridge, or an earlier one of the user's own open to others.
	EXPECT_EQ(SceneLib::MaterialFolder().GetString(), String(MaterialFolder().c_str()));
	struct stat st;
	ASSERT_EQ(::stat(MaterialFolder().c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0700u);
	::chmod(MaterialFolder().c_str(), 0777);
	EXPECT_FALSE(SceneLib::MaterialFolder().IsEmpty());
	ASSERT_EQ(::stat(MaterialFolder().c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0700u);

	// A link in its place, and a file.
	fs::remove(MaterialFolder());
	fs::create_directories(folder / "elsewhere");
	fs::create_directory_symlink(folder / "elsewhere", MaterialFolder());
	kirvo::host::ClearConsole();
	EXPECT_FALSE(bridge->CreateMaterialFiles());
	EXPECT_EQ(Console(), std::vector<std::string>{prefix + "it is a link"});
	EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
	fs::remove(MaterialFolder());
	std::ofstream(MaterialFolder()) << "x";
	kirvo::host::ClearConsole();
	EXPECT_FALSE(bridge->CreateMaterialFiles());
	EXPECT_EQ(Console(), std::vector<std::string>{prefix + "it is not a folder"});
	EXPECT_FALSE(fs::exists(folder / "calls.log"));
}

// Imports of scenes of the same name in two processes share the material file's name: the folder
// is held from before the library writes the file until it is loaded, so that each import loads its
// own file and not the other's.
TEST_F(BridgeTest, MaterialFileIsHeldUntilLoaded)
{
	::setenv("KIRVO_FAKE_WRITE", KIRVO_MATERIAL_FIXTURE, 1);
	auto run = Read(LibraryScene());
	SceneLib* bridge = run->attrib->sceneLib;
	ASSERT_FALSE(SceneLib::MaterialFolder().IsEmpty());
	const int other = ::open(MaterialFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ASSERT_GE(other, 0);

	// Another import holds the folder: this one writes nothing until it lets go.
	ASSERT_EQ(::flock(other, LOCK_EX), 0);
	bool writtenWhileHeld = true;
	std::thread otherImport([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		writtenWhileHeld = fs::exists(folder / "calls.log") || fs::exists(MaterialFile());
		::flock(other, LOCK_UN);
	});
	const bool made = bridge->CreateMaterialFiles();
	otherImport.join();
	EXPECT_TRUE(made);
	EXPECT_FALSE(writtenWhileHeld);

	// The other import waits in turn until this one has loaded its file.
	EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
	EXPECT_TRUE(bridge->LoadMaterialFiles());
	EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
	::flock(other, LOCK_UN);

	// Nothing made: nothing held.
	::setenv("KIRVO_FAKE_RESULT", "0", 1);
	EXPECT_FALSE(bridge->CreateMaterialFiles());
	EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
	::close(other);
}

// The folder not had in time: the import goes on, and loads its material file only when the file at
// the name is still the very one the library wrote; another import's file put there meanwhile (a scene
// of the same name) before or while it is loaded is not loaded, and the run falls back as for a file
// that cannot be loaded.
TEST_F(BridgeTest, WithoutTheFolderOnlyItsOwnMaterialFileIsLoaded)
{
	::setenv("KIRVO_FAKE_WRITE", KIRVO_MATERIAL_FIXTURE, 1);
	struct Wait
	{
		int before = SceneLib::folderWaitMs;
		~Wait() { SceneLib::folderWaitMs = before; }
	} wait;
	SceneLib::folderWaitMs = 40;
	enum Other { kNone, kBeforeTheLoad, kWhileLoaded };
	for (const Other when : {kNone, kBeforeTheLoad, kWhileLoaded})
	{
		SCOPED_TRACE(when);
		const bool replaced = when != kNone;
		kirvo::host::ClearConsole();
		auto run = Read(LibraryScene());
		SceneLib* bridge = run->attrib->sceneLib;
		ASSERT_FALSE(SceneLib::MaterialFolder().IsEmpty());
		const int other = ::open(MaterialFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		ASSERT_GE(other, 0);
		ASSERT_EQ(::flock(other, LOCK_EX), 0);
		const bool made = bridge->CreateMaterialFiles();
		// The other import writes its file under a name of its own and renames it into place.
		auto otherImportWrites = [&] {
			const fs::path written = MaterialFolder() / "other.tmp";
			fs::copy_file(KIRVO_MATERIAL_FIXTURE, written);
			fs::rename(written, MaterialFile());
		};
		if (when == kBeforeTheLoad)
			otherImportWrites();
		if (when == kWhileLoaded)
			kirvo::host::SetFileOpenHook([&](const std::string& path, Int32) {
				if (path == MaterialFile().string())
					otherImportWrites();
			});
		const bool loaded = bridge->LoadMaterialFiles();
		kirvo::host::SetFileOpenHook(nullptr);
		::close(other);
		EXPECT_TRUE(made);
		EXPECT_EQ(loaded, !replaced);
		EXPECT_EQ(bridge->entries[0].document != nullptr, !replaced);
		const std::vector<std::string> console = Console();
		const std::string held = "Warning: Material file folder is held by another import: " + MaterialFolder().string();
		EXPECT_EQ(std::count(console.begin(), console.end(), held), 1);
		const std::string notLoaded = "Warning: Material file not loaded: " + MaterialFile().string() +
									  ": another import put its file at the name";
		EXPECT_EQ(std::count(console.begin(), console.end(), notLoaded), replaced ? 1 : 0);
	}
}

// A document without its unit setting makes no material file at all.
TEST_F(BridgeTest, NoUnitsNoFile)
{
	auto run = Read(LibraryScene());
	run->parameters->document->GetSettingsInstance(DOCUMENTSETTINGS_DOCUMENT)->RemoveData(DOCUMENT_UNITS);
	EXPECT_FALSE(run->attrib->sceneLib->CreateMaterialFiles());
	EXPECT_TRUE(Console().empty());
	EXPECT_FALSE(fs::exists(folder / "calls.log"));
}

// Memory that does not suffice for the bridge of a run that asks for the library ends the run with
// -7; a run that does not ask for it has no need of the bridge.
TEST_F(BridgeTest, ABridgeShortOfMemoryEndsTheLibraryRun)
{
	for (Int32 failure = 0; failure < 2; ++failure)
	{
		auto run = Read(LibraryScene());
		if (failure == 0)
		{
			delete run->attrib->sceneLib;
			run->attrib->sceneLib = nullptr;
		}
		else
			run->attrib->sceneLib->entries.Clear();
		EXPECT_EQ(run->attrib->PrepareMaterials(run->loader->MemoryLeft()), -7) << failure;
		EXPECT_FALSE(fs::exists(folder / "calls.log"));
	}
	// The binding of a material file could not be made.
	auto run = Read(LibraryScene());
	kirvo::host::FailAllocations(0, 1);
	EXPECT_EQ(run->attrib->PrepareMaterials(run->loader->MemoryLeft()), -7);
	EXPECT_EQ(kirvo::host::PendingAllocationFailures(), 0);
	EXPECT_FALSE(fs::exists(folder / "calls.log"));

	sw::Scene scene = LibraryScene();
	scene.wantedMaterialMode = 2;
	auto internal = Read(scene);
	delete internal->attrib->sceneLib;
	internal->attrib->sceneLib = nullptr;
	EXPECT_EQ(internal->attrib->PrepareMaterials(internal->loader->MemoryLeft()), 0);
	EXPECT_EQ(internal->attrib->materialMode, 2);
}

// The library's materials cost far more than their records: an import whose share of memory cannot
// take them keeps its own materials, says so, and does not call the library.
TEST_F(BridgeTest, LibraryMaterialsBeyondTheImportsShareAreNotMade)
{
	sw::Scene scene = LibraryScene();
	for (Int32 i = 0; i < 400; ++i)
	{
		scene.shaders.push_back({"S" + std::to_string(i), 0, 0, {0.5, 0.5, 0.5}});
		scene.internalShaders.push_back(sw::InternalShader());
		scene.materialBlocks.push_back({sw::Number("C4D_VER_MAIN", 1)});
	}
	auto run = Read(scene);
	ASSERT_EQ(run->attrib->PrepareMaterials(run->loader->MemoryLeft()), 0);
	EXPECT_EQ(run->attrib->materialMode, 2);
	const std::vector<std::string> lines = Console();
	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ(lines[1], "Warning: The 401 materials of the material library would need 21 MB of memory, more than the "
						"14 MB this import may still take: the plug-in's own materials are used");
	EXPECT_FALSE(fs::exists(folder / "calls.log"));
}
