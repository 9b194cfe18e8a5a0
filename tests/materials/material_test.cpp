// Materials and texture files: texture folder, material modes, internal materials, texture files
// written once and only inside the texture folder, texture tags.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "c4d_basefile.h"
#include "c4d_basematerial.h"
#include "c4d_polygonobject.h"
#include "kirvo_host.h"
#include "MaterialRun.h"
#include "SceneWriter.h"

#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_SceneLib.h"
#include "mirc4d_Util.h"

namespace fs = std::filesystem;
namespace sw = scenewriter;

namespace {

constexpr double kPi = 3.14159265358979323846;
const std::string kBrickBytes = std::string("\xff\xd8\xff\xe0 brick\0 bytes\r\n", 20);

sw::Param Num(const char* name, double value)
{
	sw::Param p;
	p.name = name;
	p.kind = 1;
	p.number = value;
	return p;
}

sw::Param Text(const char* name, const char* text)
{
	sw::Param p;
	p.name = name;
	p.kind = 2;
	p.text = text;
	return p;
}

// Two shaders with internal descriptions; the first one is textured with brick.jpg.
sw::Scene TexturedScene(int32_t version = sw::kV213)
{
	sw::Scene s;
	s.version = version;
	s.wantedMaterialMode = 2;
	s.shaders = {{"Brick", 0, 0, {0.6, 0.2, 0.1}}, {"Glass", 0, 0, {0.8, 0.9, 1.0}}};
	s.textures = {{"brick", "C:\\Textures\\Walls\\brick.jpg", kBrickBytes, {}}};
	sw::InternalShader brick;
	brick.hasTexture = true;
	brick.textureName = "BRICK";  // the bare name finds the stored path through its base name
	brick.textureAngle = 30;
	brick.textureValues[0] = 2;
	brick.textureValues[1] = 3;
	s.internalShaders = {brick, sw::InternalShader()};
	return s;
}

class MaterialTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		kirvo::host::Reset();
		kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
		std::string name = std::string("kirvo_materials_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
		folder = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
		fs::remove_all(folder);
		fs::create_directories(folder / "scenes");
		home = (folder / "home").string();
		kirvo::host::SetHomeFolder(home);
	}

	void TearDown() override
	{
		kirvo::host::Reset();
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}

	// A new host (and so a new active document) for the next case of a table.
	void FreshHost()
	{
		kirvo::host::Reset();
		kirvo::host::SetHomeFolder(home);
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
	}

	// Reads the scene and prepares the materials of a run into the active document.
	std::unique_ptr<MaterialRun> Load(const sw::Scene& scene, const std::string& documentPath = "",
							  const std::string& textureFolder = "tex")
	{
		auto run = ReadMaterialRun(scene, (folder / "scenes" / "house.KIRVO").string(), textureFolder);
		run->doc->SetDocumentPath(Filename(documentPath.c_str()));
		EXPECT_EQ(run->attrib->PrepareMaterials(run->loader->MemoryLeft()), 0);
		return run;
	}

	static BaseObject* NewObject(MaterialRun& run, const char* name)
	{
		BaseObject* op = BaseObject::Alloc(Onull);
		op->SetName(String(name));
		run.doc->InsertObject(op, nullptr);
		return op;
	}

	static bool ConsoleHas(const std::string& line)
	{
		for (const std::string& l : kirvo::host::GetConsole())
			if (l == line)
				return true;
		return false;
	}

	static std::string ReadFile(const fs::path& p)
	{
		std::ifstream in(p, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	static std::set<std::string> Entries(const fs::path& dir)
	{
		std::set<std::string> out;
		for (const auto& e : fs::recursive_directory_iterator(dir))
			out.insert(fs::relative(e.path(), dir).string());
		return out;
	}

	fs::path folder;
	std::string home;  // the user's documents folder, which takes the material files, is the test's own
};

TEST_F(MaterialTest, TextureFolderBesideTheSceneFileOrTheSavedDocument)
{
	{
		auto run = Load(TexturedScene());
		EXPECT_EQ(run->parameters->textureFolder.GetUtf8(), (folder / "scenes" / "tex").string());
		EXPECT_FALSE(run->attrib->documentPathKnown);
		const std::vector<std::string> expected = {
			"Not found previous texture path",
			"-------------------------------------------------------",
			"Internal Engine Material Mode!",
			"-------------------------------------------------------",
			"Project texture path:" + (folder / "scenes" / "tex").string(),
		};
		EXPECT_EQ(kirvo::host::GetConsole(), expected);
	}
	{
		const std::string saved = (folder / "project").string();
		auto run = Load(TexturedScene(), saved);
		EXPECT_TRUE(run->attrib->documentPathKnown);
		EXPECT_EQ(run->parameters->textureFolder.GetUtf8(), saved + "/tex");
		EXPECT_EQ(run->attrib->AssignMaterial(NewObject(*run, "Wall"), 0), 0);
		EXPECT_EQ(ReadFile(fs::path(saved) / "tex" / "brick.jpg"), kBrickBytes);
	}
	// Another relative folder is resolved the same way; an absolute one stays.
	EXPECT_EQ(Load(TexturedScene(), "", "maps")->parameters->textureFolder.GetUtf8(), (folder / "scenes" / "maps").string());
	const std::string absolute = (folder / "elsewhere").string();
	EXPECT_EQ(Load(TexturedScene(), "", absolute)->parameters->textureFolder.GetUtf8(), absolute);
}

TEST_F(MaterialTest, MaterialModeFromVersionWantedModeAndRecordCounts)
{
	struct Case
	{
		int32_t version;
		int32_t wanted;
		bool allInternal;
		bool records;
		Int32 mode;
	} const cases[] = {
		{sw::kV213, 0, true, false, 2},  {sw::kV213, 0, false, false, 1}, {sw::kV212, 0, true, false, 2},
		{sw::kV220, 1, true, false, 1},  {sw::kV220, 2, true, false, 2},  {sw::kV220, 2, false, false, 1},
		// The library mode with a record for every shader (the library's failures are the bridge's
		// tests); without, internal or plain materials.
		{sw::kV220, 3, true, true, 3},   {sw::kV250, 3, false, true, 3},  {sw::kV250, 3, true, false, 2},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.version) + " wanted " + std::to_string(c.wanted));
		sw::Scene s = TexturedScene(c.version);
		s.wantedMaterialMode = c.wanted;
		if (!c.allInternal)
			s.internalShaders.pop_back();
		if (c.records)
			s.materialBlocks = {{Num("C4D_VER_MAIN", 1)}, {Num("C4D_VER_MAIN", 1)}};
		auto run = Load(s);
		EXPECT_EQ(run->attrib->materialMode, c.mode);
		EXPECT_EQ(ConsoleHas("C4D Engine Material Mode!"), c.mode == 3);
		EXPECT_EQ(ConsoleHas("Internal Engine Material Mode!"), c.mode == 2);
	}
}

TEST_F(MaterialTest, InternalMaterialSharedByItsObjectsWithTextureWrittenOnce)
{
	auto run = Load(TexturedScene());
	BaseObject* a = NewObject(*run, "A");
	BaseObject* b = NewObject(*run, "B");
	EXPECT_EQ(run->attrib->AssignMaterial(a, 0), 0);
	EXPECT_EQ(run->attrib->AssignMaterial(b, 0), 0);
	EXPECT_TRUE(ConsoleHas("Material Use texture: BRICK"));

	// One document material per shader name, shared.
	BaseMaterial* brick = run->doc->SearchMaterial(String("Brick"));
	ASSERT_NE(brick, nullptr);
	EXPECT_EQ(brick->GetNext(), nullptr);
	EXPECT_EQ(static_cast<TextureTag*>(a->GetTag(Ttexture))->GetMaterial(), brick);
	EXPECT_EQ(static_cast<TextureTag*>(b->GetTag(Ttexture))->GetMaterial(), brick);
	const BaseContainer colour = brick->GetChannel(CHANNEL_COLOR)->GetData();
	EXPECT_EQ(colour.GetVector(BASECHANNEL_COLOR_EX), Vector(0.6, 0.2, 0.1));
	EXPECT_EQ(colour.GetString(BASECHANNEL_TEXTURE).GetUtf8(), "brick.jpg");
	EXPECT_EQ(colour.GetFilename(BASECHANNEL_SUGGESTEDFOLDER).GetUtf8(), (folder / "scenes" / "tex").string());
	EXPECT_EQ(brick->GetDataInstance()->GetInt32(1134, -1), 0);
	EXPECT_EQ(brick->GetUpdateCount(), 1);

	// Byte-exact, and the only file in the folder.
	const fs::path tex = folder / "scenes" / "tex";
	EXPECT_EQ(ReadFile(tex / "brick.jpg"), kBrickBytes);
	EXPECT_EQ(Entries(tex), std::set<std::string>{"brick.jpg"});

	// An object that has a texture tag keeps it.
	BaseObject* c = NewObject(*run, "C");
	c->InsertTag(TextureTag::Alloc());
	EXPECT_EQ(run->attrib->AssignMaterial(c, 1), 0);
	EXPECT_EQ(c->GetTagCount(), 1);
	EXPECT_EQ(run->doc->SearchMaterial(String("Glass")), nullptr);
}

TEST_F(MaterialTest, AnExistingTextureFileIsNeverWrittenAgain)
{
	const fs::path tex = folder / "scenes" / "tex";
	fs::create_directories(tex);
	std::ofstream(tex / "brick.jpg", std::ios::binary) << "the user's own picture";
	// A link in the file's place is not followed either.
	const fs::path outside = folder / "outside.jpg";
	fs::create_symlink(outside, tex / "glass.jpg");
	sw::Scene s = TexturedScene();
	s.textures.push_back({"glass", "glass.jpg", "glass bytes", {}});
	s.internalShaders[1].hasTexture = true;
	s.internalShaders[1].textureName = "glass.jpg";
	s.internalShaders[1].textureValues[0] = s.internalShaders[1].textureValues[1] = 1;

	auto run = Load(s);
	EXPECT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), 0);
	EXPECT_EQ(ReadFile(tex / "brick.jpg"), "the user's own picture");
	EXPECT_EQ(run->attrib->AssignMaterial(NewObject(*run, "B"), 1), MATERIAL_NOT_MADE);
	EXPECT_FALSE(fs::exists(outside));
}

TEST_F(MaterialTest, AMissingTextureStopsWithItsCode)
{
	sw::Scene s = TexturedScene();
	s.internalShaders[0].textureName = "marble.png";
	auto run = Load(s);
	EXPECT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), MATERIAL_NOT_MADE);
	// The half-made material stays in the document, as the run leaves it.
	EXPECT_NE(run->doc->SearchMaterial(String("Brick")), nullptr);
	EXPECT_FALSE(fs::exists(folder / "scenes" / "tex"));
}

// A texture that cannot be written stops the material with one "Error: " line that names the
// texture, the folder and the reason.
TEST_F(MaterialTest, ATextureThatCannotBeWrittenSaysWhy)
{
	const std::string tex = (folder / "scenes" / "tex").string();
	struct Case
	{
		const char* what;
		std::function<void(sw::Scene&)> scene;
		std::function<void()> disk;
		std::string error;
	};
	const Case cases[] = {
		{"missing", [](sw::Scene& s) { s.internalShaders[0].textureName = "marble.png"; }, nullptr,
		 "Error: Texture marble.png not written in " + tex + ": no embedded texture has that name"},
		{"refused name", [](sw::Scene& s) { s.textures[0].path = "walls/.."; s.internalShaders[0].textureName = "walls/.."; },
		 nullptr, "Error: Texture walls/.. not written in " + tex + ": the name is refused"},
		{"not a folder", nullptr, [&] { std::ofstream(tex) << "a file named tex"; },
		 "Error: Texture BRICK not written in " + tex + ": not a folder"},
		{"something in the file's place", nullptr, [&] { fs::create_directories(tex + "/brick.jpg"); },
		 "Error: Texture BRICK not written in " + tex + ": something else is in the file's place"},
	};
	for (const Case& c : cases)
	{
		FreshHost();
		fs::remove_all(tex);
		if (c.disk)
			c.disk();
		sw::Scene s = TexturedScene();
		if (c.scene)
			c.scene(s);
		auto run = Load(s);
		EXPECT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), MATERIAL_NOT_MADE) << c.what;
		std::vector<std::string> errors;
		for (const std::string& l : kirvo::host::GetConsole())
			if (l.rfind("Error: ", 0) == 0)
				errors.push_back(l);
		EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.what;
	}
}

// Two textures whose stored names end in the same file name keep their own pictures: the second
// one with other bytes gets a free name beside the first, a third with the first one's bytes
// shares its file.
TEST_F(MaterialTest, TexturesOfTheSameFileNameKeepTheirOwnBytes)
{
	const fs::path tex = folder / "scenes" / "tex";
	fs::create_directories(tex);
	std::ofstream(tex / "same_2.png", std::ios::binary) << "the user's own picture";
	sw::Scene s = TexturedScene();
	s.shaders.push_back({"Stone", 0, 0, {0.5, 0.5, 0.5}});
	s.textures = {{"a", "a/same.png", "first bytes", {}}, {"b", "b\\same.png", "second bytes", {}},
				  {"c", "c/same.png", "first bytes", {}}};
	s.internalShaders.push_back(s.internalShaders[0]);
	s.internalShaders[0].textureName = "a/same.png";
	s.internalShaders[1] = s.internalShaders[0];
	s.internalShaders[1].textureName = "b\\same.png";
	s.internalShaders[2].textureName = "c/same.png";
	auto run = Load(s);
	const char* names[] = {"Brick", "Glass", "Stone"};
	const char* files[] = {"same.png", "same_3.png", "same.png"};
	for (Int32 i = 0; i < 3; ++i)
	{
		ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, names[i]), i), 0) << i;
		BaseMaterial* m = run->doc->SearchMaterial(String(names[i]));
		ASSERT_NE(m, nullptr);
		EXPECT_EQ(m->GetChannel(CHANNEL_COLOR)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), files[i]) << i;
	}
	EXPECT_EQ(ReadFile(tex / "same.png"), "first bytes");
	EXPECT_EQ(ReadFile(tex / "same_2.png"), "the user's own picture");
	EXPECT_EQ(ReadFile(tex / "same_3.png"), "second bytes");
	EXPECT_EQ(Entries(tex), (std::set<std::string>{"same.png", "same_2.png", "same_3.png"}));
	size_t warnings = 0;
	for (const std::string& l : kirvo::host::GetConsole())
		warnings += l.rfind("Warning: ", 0) == 0;
	EXPECT_EQ(warnings, 1u);
	EXPECT_TRUE(ConsoleHas("Warning: Texture b\\same.png written as same_3.png: same.png holds another texture of this scene"));
}

// Importing the same scene again into the same folder names the same files: the files of the first
// import are kept, and a texture whose file name another texture of the run uses finds its own
// file of the first import under the free name, though the user's own file there is still skipped.
TEST_F(MaterialTest, ASecondImportNamesTheFilesOfTheFirst)
{
	const fs::path tex = folder / "scenes" / "tex";
	fs::create_directories(tex);
	std::ofstream(tex / "same_2.png", std::ios::binary) << "the user's own picture";
	sw::Scene s = TexturedScene();
	s.shaders.push_back({"Stone", 0, 0, {0.5, 0.5, 0.5}});
	s.textures = {{"a", "a/same.png", "first bytes", {}}, {"b", "b/same.png", "second bytes", {}},
				  {"c", "c/same.png", "third bytes", {}}};
	s.internalShaders.push_back(s.internalShaders[0]);
	s.internalShaders[0].textureName = "a/same.png";
	s.internalShaders[1] = s.internalShaders[0];
	s.internalShaders[1].textureName = "b/same.png";
	s.internalShaders[2].textureName = "c/same.png";
	const char* names[] = {"Brick", "Glass", "Stone"};
	const char* files[] = {"same.png", "same_3.png", "same_4.png"};
	const char* bytes[] = {"first bytes", "second bytes", "third bytes"};
	for (int import = 0; import < 2; ++import)
	{
		SCOPED_TRACE(import);
		FreshHost();
		auto run = Load(s);
		for (Int32 i = 0; i < 3; ++i)
		{
			ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, names[i]), i), 0) << i;
			BaseMaterial* m = run->doc->SearchMaterial(String(names[i]));
			ASSERT_NE(m, nullptr);
			EXPECT_EQ(m->GetChannel(CHANNEL_COLOR)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), files[i]) << i;
			EXPECT_EQ(ReadFile(tex / files[i]), bytes[i]) << i;
		}
		EXPECT_EQ(ReadFile(tex / "same_2.png"), "the user's own picture");
		EXPECT_EQ(Entries(tex), (std::set<std::string>{"same.png", "same_2.png", "same_3.png", "same_4.png"}));
	}
}

// Brick and Glass with textures of one name ("same.png") and other bytes, from two folders.
sw::Scene TwoTexturesOfOneName()
{
	sw::Scene s = TexturedScene();
	s.textures = {{"a", "a/same.png", "first bytes", {}}, {"b", "b/same.png", "second bytes", {}}};
	s.internalShaders[0].textureName = "a/same.png";
	s.internalShaders[1] = s.internalShaders[0];
	s.internalShaders[1].textureName = "b/same.png";
	return s;
}

// Another import writing into the same folder puts its own picture at a name while this import is
// writing that texture: its file is never replaced. At the scene's own name it is a file that is
// there already and is kept; at a free name (this scene's second texture of that name) the texture
// keeps its own bytes under the next free name. Nothing but the pictures is left in the folder.
TEST_F(MaterialTest, AFileAnotherImportPutsAtTheNameMeanwhileIsNeverReplaced)
{
	const fs::path tex = folder / "scenes" / "tex";
	const sw::Scene s = TwoTexturesOfOneName();
	struct Case
	{
		const char* takenMeanwhile;
		const char* brickFile;
		const char* glassFile;
		std::set<std::string> entries;
	} const cases[] = {
		{"same.png", "same.png", "same_2.png", {"same.png", "same_2.png"}},
		{"same_2.png", "same.png", "same_3.png", {"same.png", "same_2.png", "same_3.png"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.takenMeanwhile);
		FreshHost();
		fs::remove_all(tex);
		auto run = Load(s);
		// The other import's file appears at the name as this import opens its file for the bytes.
		const fs::path taken = tex / c.takenMeanwhile;
		kirvo::host::SetFileOpenHook([&](const std::string&, Int32 mode) {
			const bool itsTurn = std::string(c.takenMeanwhile) == "same.png" || fs::exists(tex / "same.png");
			if (mode == FILEOPEN_WRITE && itsTurn && !fs::exists(taken))
				std::ofstream(taken, std::ios::binary) << "the other import's picture";
		});
		ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), 0);
		ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "B"), 1), 0);
		kirvo::host::SetFileOpenHook(nullptr);
		const char* names[] = {"Brick", "Glass"};
		const char* files[] = {c.brickFile, c.glassFile};
		for (int i = 0; i < 2; ++i)
		{
			BaseMaterial* m = run->doc->SearchMaterial(String(names[i]));
			ASSERT_NE(m, nullptr);
			EXPECT_EQ(m->GetChannel(CHANNEL_COLOR)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), files[i]) << i;
		}
		EXPECT_EQ(ReadFile(taken), "the other import's picture");
		EXPECT_EQ(ReadFile(tex / c.glassFile), "second bytes");
		EXPECT_EQ(Entries(tex), c.entries);
	}
}

// Another import puts its file at the free name this import just found for its second texture of a
// name, before this import looks there: a file of other bytes is not taken for this texture's (the
// search goes on), one of these very bytes is.
TEST_F(MaterialTest, AFreeNameTakenBeforeItIsUsedIsKeptOnlyWithTheseBytes)
{
	const fs::path tex = folder / "scenes" / "tex";
	const sw::Scene s = TwoTexturesOfOneName();
	struct Case
	{
		const char* othersBytes;
		const char* glassFile;
		std::set<std::string> entries;
	} const cases[] = {
		{"the other import's picture", "same_3.png", {"same.png", "same_2.png", "same_3.png"}},
		{"second bytes", "same_2.png", {"same.png", "same_2.png"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.othersBytes);
		FreshHost();
		fs::remove_all(tex);
		auto run = Load(s);
		// The line naming the free name comes between its search and its use.
		kirvo::host::SetConsoleEcho([&](const std::string& line) {
			if (line.find("written as same_2.png") != std::string::npos && !fs::exists(tex / "same_2.png"))
				std::ofstream(tex / "same_2.png", std::ios::binary) << c.othersBytes;
		});
		const int brick = run->attrib->AssignMaterial(NewObject(*run, "A"), 0);
		const int glass = run->attrib->AssignMaterial(NewObject(*run, "B"), 1);
		kirvo::host::SetConsoleEcho(nullptr);
		ASSERT_EQ(brick, 0);
		ASSERT_EQ(glass, 0);
		BaseMaterial* m = run->doc->SearchMaterial(String("Glass"));
		ASSERT_NE(m, nullptr);
		EXPECT_EQ(m->GetChannel(CHANNEL_COLOR)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), c.glassFile);
		EXPECT_EQ(ReadFile(tex / c.glassFile), "second bytes");
		EXPECT_EQ(ReadFile(tex / "same_2.png"), c.othersBytes);
		EXPECT_EQ(Entries(tex), c.entries);
	}
}

// A writer in another process of the same number (another machine or container sharing the folder)
// picks the same temporary name: it finds the name made already and does not write into this
// import's file, which would change the texture under its final name.
TEST_F(MaterialTest, AnotherWriterOfTheSameProcessNumberNeverSharesTheTemporaryFile)
{
	const fs::path tex = folder / "scenes" / "tex";
	auto run = Load(TexturedScene());
	int other = -1;
	kirvo::host::SetFileOpenHook([&](const std::string& path, Int32 mode) {
		if (mode == FILEOPEN_WRITE && other < 0)
			other = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	});
	ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), 0);
	kirvo::host::SetFileOpenHook(nullptr);
	if (other >= 0)
	{
		// The other writer goes on with its own bytes.
		const std::string bytes(kBrickBytes.size() + 5, 'x');
		EXPECT_EQ(::write(other, bytes.data(), bytes.size()), ssize_t(bytes.size()));
		::close(other);
	}
	EXPECT_EQ(ReadFile(tex / "brick.jpg"), kBrickBytes);
}

// A free name for a file name as long as a file name can be is cut to fit, not refused by the
// file system: the name before the number is shortened, never inside a character.
TEST_F(MaterialTest, AFreeNameFitsTheLongestFileName)
{
	const fs::path tex = folder / "scenes" / "tex";
	const std::string ascii(251, 'b');
	const std::string wide = std::string(248, 'w') + "\xc3\xa4" + "x";  // a cut after 249 bytes would split the two-byte character
	struct Case
	{
		std::string stem;
		std::string freeName;
	} const cases[] = {{ascii, std::string(249, 'b') + "_2.png"}, {wide, std::string(248, 'w') + "_2.png"}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.freeName);
		FreshHost();
		fs::remove_all(tex);
		sw::Scene s = TexturedScene();
		s.textures = {{"a", "a/" + c.stem + ".png", "first bytes", {}}, {"b", "b/" + c.stem + ".png", "second bytes", {}}};
		s.internalShaders[0].textureName = "a/" + c.stem + ".png";
		s.internalShaders[1] = s.internalShaders[0];
		s.internalShaders[1].textureName = "b/" + c.stem + ".png";
		auto run = Load(s);
		ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), 0);
		ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "B"), 1), 0);
		BaseMaterial* glass = run->doc->SearchMaterial(String("Glass"));
		ASSERT_NE(glass, nullptr);
		EXPECT_EQ(glass->GetChannel(CHANNEL_COLOR)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), c.freeName);
		EXPECT_EQ(ReadFile(tex / (c.stem + ".png")), "first bytes");
		EXPECT_EQ(ReadFile(tex / c.freeName), "second bytes");
		EXPECT_EQ(Entries(tex), (std::set<std::string>{c.stem + ".png", c.freeName}));
	}
}

// A texture folder whose path comes so near the path limit that only short names fit behind it
// still takes a texture whose own name fits: the longer name that its bytes are written under first
// is taken relative to the folder.
TEST_F(MaterialTest, ATextureWhoseNameFitsIsWrittenIntoAFolderNearThePathLimit)
{
	fs::path deep = folder;
	while (deep.string().size() < 3900)
		deep /= std::string(100, 'd');
	deep /= std::string(4083 - deep.string().size() - 1, 'e');
	ASSERT_EQ(deep.string().size(), 4083u);
	fs::create_directories(deep);
	auto run = Load(TexturedScene(), "", deep.string());
	ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), 0);
	EXPECT_EQ(run->parameters->textureFolder.GetUtf8(), deep.string());
	EXPECT_EQ(ReadFile(deep / "brick.jpg"), kBrickBytes);
	EXPECT_EQ(Entries(deep), std::set<std::string>{"brick.jpg"});
}

// A texture folder setting that cannot be made (a path beyond the limit, a name too long for a
// folder entry) leaves none of the folders made on its way; those that were there stay.
TEST_F(MaterialTest, ATextureFolderThatCannotBeMadeLeavesNoFolderMadeOnItsWay)
{
	const fs::path kept = folder / "kept";
	fs::path beyondLimit = kept / "made";
	for (int i = 0; i < 20; ++i)
		beyondLimit /= std::string(250, 'f');
	for (const fs::path& setting : {beyondLimit, kept / "made" / std::string(300, 'n')})
	{
		SCOPED_TRACE(setting.string().size());
		FreshHost();
		fs::remove_all(folder / "scenes" / "tex");
		fs::create_directories(kept / "inside");
		auto run = Load(TexturedScene(), "", setting.string());
		ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), 0);
		EXPECT_EQ(ReadFile(folder / "scenes" / "tex" / "brick.jpg"), kBrickBytes);
		EXPECT_FALSE(fs::exists(kept / "made"));
		EXPECT_TRUE(fs::is_directory(kept / "inside"));
	}
}

// A texture folder replaced at its path while a texture is written (moved away, a new one made in
// its place): the texture's name never holds anything but its bytes, and no temporary file is left
// in either folder.
TEST_F(MaterialTest, ATextureFolderReplacedDuringTheWriteGetsNoEmptyTexture)
{
	const fs::path tex = folder / "scenes" / "tex";
	const fs::path moved = folder / "scenes" / "tex-moved";
	fs::create_directories(tex);
	auto run = Load(TexturedScene());
	bool replaced = false;
	kirvo::host::SetFileOpenHook([&](const std::string& path, Int32 mode) {
		if (replaced || mode != FILEOPEN_WRITE || path.find(".kirvo-tmp") == std::string::npos)
			return;
		replaced = true;
		fs::rename(tex, moved);
		fs::create_directories(tex);
	});
	run->attrib->AssignMaterial(NewObject(*run, "A"), 0);
	kirvo::host::SetFileOpenHook(nullptr);
	ASSERT_TRUE(replaced);
	for (const fs::path& dir : {tex, moved})
	{
		SCOPED_TRACE(dir.string());
		for (const std::string& entry : Entries(dir))
		{
			EXPECT_EQ(entry, "brick.jpg");
			EXPECT_EQ(ReadFile(dir / entry), kBrickBytes);
		}
	}
}

// The root folder takes textures like any other folder. The import runs in a child process whose
// root is the test's folder (a new user namespace gives it the right to change its root when it is
// not run as root), so that nothing is written into the machine's own root folder.
TEST_F(MaterialTest, TheRootFolderTakesTextures)
{
	const fs::path root = folder / "root";
	fs::create_directories(root);
	auto run = Load(TexturedScene(), "", "/");
	const pid_t child = ::fork();
	ASSERT_GE(child, 0);
	if (child == 0)
	{
		if (::chroot(root.c_str()) != 0 && (::unshare(CLONE_NEWUSER) != 0 || ::chroot(root.c_str()) != 0))
			::_exit(2);
		if (::chdir("/") != 0)
			::_exit(2);
		::_exit(run->attrib->AssignMaterial(NewObject(*run, "A"), 0) == 0 ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	ASSERT_NE(WEXITSTATUS(status), 2) << "the child could not change its root";
	EXPECT_EQ(WEXITSTATUS(status), 0);
	EXPECT_EQ(ReadFile(root / "brick.jpg"), kBrickBytes);
	EXPECT_EQ(Entries(root), std::set<std::string>{"brick.jpg"});
}

// A link on the way to the texture folder is followed only when it belongs to the user running the
// import or to root; another user's link could point the import at a folder of the user's. A
// refused folder falls back to tex beside the scene file, which may be refused in turn.
TEST_F(MaterialTest, TextureFolderLinksOfOtherUsersAreNotFollowed)
{
	const fs::path scenes = folder / "scenes";
	const fs::path victim = folder / "victim";
	const uid_t other = 65534;
	struct Case
	{
		const char* what;
		std::string textureFolder;  // the setting
		std::function<void()> disk;
		std::string refusedLink;  // "" = followed
		bool fallsBack;           // written into tex beside the scene file instead
	};
	const Case cases[] = {
		{"tex is another user's link", "tex",
		 [&] { fs::create_symlink(victim, scenes / "tex"); ASSERT_EQ(::lchown((scenes / "tex").c_str(), other, other), 0); },
		 (scenes / "tex").string(), false},
		{"a link inside the link's target", "maps/tex",
		 [&] {
			 fs::create_directories(folder / "shared");
			 fs::create_symlink(folder / "shared", scenes / "maps");
			 fs::create_symlink(victim, folder / "shared" / "tex");
			 ASSERT_EQ(::lchown((folder / "shared" / "tex").c_str(), other, other), 0);
		 },
		 (folder / "shared" / "tex").string(), true},
		{"the user's own link", "tex", [&] { fs::create_symlink(victim, scenes / "tex"); }, "", false},
	};
	for (const Case& c : cases)
	{
		FreshHost();
		fs::remove_all(victim);
		fs::create_directories(victim);
		fs::remove_all(scenes / "tex");
		fs::remove_all(scenes / "maps");
		fs::remove_all(folder / "shared");
		c.disk();
		auto run = Load(TexturedScene(), "", c.textureFolder);
		const Int32 code = run->attrib->AssignMaterial(NewObject(*run, "A"), 0);
		if (c.refusedLink.empty())
		{
			EXPECT_EQ(code, 0) << c.what;
			EXPECT_EQ(ReadFile(victim / "brick.jpg"), kBrickBytes) << c.what;
			continue;
		}
		EXPECT_TRUE(fs::is_empty(victim)) << c.what;
		EXPECT_TRUE(ConsoleHas("Warning: Texture folder not used, the link " + c.refusedLink + " belongs to another user"))
			<< c.what;
		if (c.fallsBack)
		{
			EXPECT_EQ(code, 0) << c.what;
			EXPECT_EQ(ReadFile(scenes / "tex" / "brick.jpg"), kBrickBytes) << c.what;
			continue;
		}
		EXPECT_EQ(code, MATERIAL_NOT_MADE) << c.what;
		EXPECT_TRUE(ConsoleHas("Error: Texture BRICK not written in " + (scenes / "tex").string() + ": the link " +
							   c.refusedLink + " belongs to another user"))
			<< c.what;
	}
}

TEST_F(MaterialTest, HostileTextureNamesWriteNothingOutsideTheFolder)
{
	const std::string pid = std::to_string(::getpid());
	const std::string absolute = "/tmp/kirvo_hostile_" + pid + ".jpg";
	struct Case
	{
		std::string path;
		std::string written;  // "" = refused
	} const cases[] = {
		{"../../x.jpg", "x.jpg"},
		{"..\\..\\y.jpg", "y.jpg"},
		{absolute, "kirvo_hostile_" + pid + ".jpg"},
		{"C:x.jpg", ""},
		{"sub/C:z.jpg", ""},
		{std::string("a\x01") + "b.jpg", ""},
		{"tab\there.jpg", ""},
		{"textures/..", ""},
		{"textures/.", ""},
		{"textures/", ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.path);
		FreshHost();
		fs::remove_all(folder / "scenes");
		fs::create_directories(folder / "scenes");
		sw::Scene s = TexturedScene();
		s.textures[0].path = c.path;
		s.internalShaders[0].textureName = c.path;
		auto run = Load(s);
		const Int32 code = run->attrib->AssignMaterial(NewObject(*run, "A"), 0);
		if (c.written.empty())
		{
			EXPECT_EQ(code, MATERIAL_NOT_MADE);
			EXPECT_TRUE(ConsoleHas("Warning: Texture name refused: " + c.path));
			EXPECT_EQ(Entries(folder / "scenes"), std::set<std::string>{"house.KIRVO"});
		}
		else
		{
			EXPECT_EQ(code, 0);
			EXPECT_EQ(Entries(folder / "scenes"), (std::set<std::string>{"house.KIRVO", "tex", "tex/" + c.written}));
		}
		for (const std::string& entry : Entries(folder))
			EXPECT_EQ(entry.rfind("scenes", 0), 0u) << entry;
		EXPECT_FALSE(fs::exists(absolute));
	}
}

TEST_F(MaterialTest, TextureTagTilesFlipsScaleRotationAndProjection)
{
	struct Case
	{
		bool flipU, flipV;
		double width, height;
		double tilesX, tilesY;
	} const cases[] = {
		{false, false, 2, 3, 2, 3},
		{true, false, 2, 3, -2, 3},
		{true, true, 2, 3, -2, -3},
		{false, false, 0, 3, 1, 3},  // a zero tile width is no divisor: 1 with a warning
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.flipU) + std::to_string(c.flipV) + " " + std::to_string(c.width));
		sw::Scene s = TexturedScene();
		s.internalShaders[0].flags[2] = c.flipU;
		s.internalShaders[0].flags[3] = c.flipV;
		s.internalShaders[0].textureValues[0] = c.width;
		s.internalShaders[0].textureValues[1] = c.height;
		auto run = Load(s);
		run->parameters->scale = 2.0;
		run->parameters->textureProjection = 3;
		BaseObject* op = NewObject(*run, "A");
		op->MakeTag(Tphong);
		ASSERT_EQ(run->attrib->AssignMaterial(op, 0), 0);
		TextureTag* tag = static_cast<TextureTag*>(op->GetTag(Ttexture));
		ASSERT_NE(tag, nullptr);
		EXPECT_EQ(op->GetFirstTag()->GetNext(), tag);  // behind the object's last tag
		const BaseContainer* bc = tag->GetDataInstance();
		EXPECT_DOUBLE_EQ(bc->GetFloat(TEXTURETAG_TILESX), c.tilesX);
		EXPECT_DOUBLE_EQ(bc->GetFloat(TEXTURETAG_TILESY), c.tilesY);
		EXPECT_EQ(bc->GetInt32(TEXTURETAG_PROJECTION), 3);
		const Vector scale = tag->GetScale();
		EXPECT_DOUBLE_EQ(scale.x, 1.0 / (c.tilesX * 2.0));
		EXPECT_DOUBLE_EQ(scale.y, 1.0 / (c.tilesX * 2.0));
		EXPECT_DOUBLE_EQ(scale.z, 1.0 / (c.tilesY * 2.0));
		EXPECT_NEAR(tag->GetRot().z, 30 * kPi / 180, 1e-12);
		EXPECT_EQ(ConsoleHas("Warning: Material Brick: tile width 0 replaced by 1"), c.width == 0);
	}
}

TEST_F(MaterialTest, PlainColourMaterialsCarryNoTextureAndOnlyTheProjection)
{
	sw::Scene s = TexturedScene();
	s.internalShaders.pop_back();  // not every shader described: mode 1
	auto run = Load(s);
	ASSERT_EQ(run->attrib->materialMode, 1);
	BaseObject* op = NewObject(*run, "A");
	ASSERT_EQ(run->attrib->AssignMaterial(op, 0), 0);
	const BaseContainer* bc = op->GetTag(Ttexture)->GetDataInstance();
	EXPECT_FALSE(bc->HasData(TEXTURETAG_TILESX));
	EXPECT_EQ(bc->GetInt32(TEXTURETAG_PROJECTION), 6);
	BaseMaterial* brick = run->doc->SearchMaterial(String("Brick"));
	ASSERT_NE(brick, nullptr);
	EXPECT_FALSE(brick->GetChannel(CHANNEL_COLOR)->GetData().HasData(BASECHANNEL_TEXTURE));
	EXPECT_FALSE(fs::exists(folder / "scenes" / "tex"));
	// A material of that name already in the document is taken as it is.
	BaseObject* other = NewObject(*run, "B");
	ASSERT_EQ(run->attrib->AssignMaterial(other, 0), 0);
	EXPECT_EQ(static_cast<TextureTag*>(other->GetTag(Ttexture))->GetMaterial(), brick);
	EXPECT_EQ(brick->GetUpdateCount(), 1);
}

TEST_F(MaterialTest, BumpAlphaAndPlacementValues)
{
	sw::Scene s = TexturedScene();
	sw::InternalShader& in = s.internalShaders[0];
	in.flags[0] = true;  // bump
	in.flags[1] = true;  // alpha
	in.hasPlacement = true;
	const double x[13] = {0.5, 0, 0.25, 0.1, 0.2, 0.3, 1, 0, 0.2, 0.6, 0.3, 0.2, 0.1};
	std::copy(x, x + 13, in.placement);
	auto run = Load(s);
	ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), 0);
	BaseMaterial* m = run->doc->SearchMaterial(String("Brick"));
	ASSERT_NE(m, nullptr);
	const BaseContainer* bc = m->GetDataInstance();

	// Bump: a normal shader with the bitmap below it, linked from the material.
	EXPECT_EQ(bc->GetInt32(2007), 1);
	BaseShader* normal = m->GetFirstShader();
	ASSERT_NE(normal, nullptr);
	EXPECT_EQ(normal->GetType(), Xnormal);
	EXPECT_EQ(bc->GetLink(8006), normal);
	EXPECT_EQ(normal->GetDataInstance()->GetInt32(1005), 1);
	BaseShader* bitmap = normal->GetDown();
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(bitmap->GetType(), Xbitmap);
	EXPECT_EQ(normal->GetDataInstance()->GetLink(1001), bitmap);
	EXPECT_EQ(bitmap->GetDataInstance()->GetFilename(1000).GetUtf8(), (folder / "scenes" / "tex" / "brick.jpg").string());
	EXPECT_DOUBLE_EQ(bc->GetFloat(1009), -0.4);  // x11 + x12 + x13 = 0.6

	// Alpha.
	EXPECT_EQ(bc->GetInt32(2008), 1);
	EXPECT_EQ(bc->GetInt32(1014), 1);
	EXPECT_EQ(m->GetChannel(CHANNEL_ALPHA)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), "brick.jpg");

	// Placement.
	EXPECT_EQ(bc->GetInt32(1002), 1);  // x7 > 0
	EXPECT_FALSE(bc->HasData(1000));   // x8 = 0
	EXPECT_EQ(bc->GetInt32(1001), 1);  // x9 > 0
	EXPECT_EQ(bc->GetInt32(2002), 1);
	EXPECT_EQ(bc->GetVector(2300), Vector(0.1, 0.2, 0.3));
	EXPECT_DOUBLE_EQ(bc->GetFloat(2301), 0.25);
	EXPECT_EQ(bc->GetInt32(2003), 1);
	EXPECT_DOUBLE_EQ(bc->GetFloat(1005), 1.45);
	EXPECT_EQ(bc->GetVector(2400), Vector(0.6, 0.2, 0.1));
	EXPECT_EQ(bc->GetInt32(2004), 1);  // x10 >= x9
	EXPECT_FALSE(bc->HasData(2010));
	EXPECT_DOUBLE_EQ(bc->GetFloat(2501), 0.2);
	EXPECT_EQ(bc->GetVector(2500), Vector(0.3, 0.2, 0.1));
	EXPECT_EQ(bc->GetInt32(2009), 1);
	EXPECT_DOUBLE_EQ(bc->GetFloat(1016), 1.0 - std::tan(0.6));
	EXPECT_DOUBLE_EQ(bc->GetFloat(1017), 0.6);
	EXPECT_EQ(bc->GetVector(3100), Vector(0.3, 0.2, 0.1));
}

TEST_F(MaterialTest, MaterialRecordValuesAndEmbeddedTextureReferences)
{
	sw::Scene s = TexturedScene(sw::kV220);
	s.wantedMaterialMode = 3;
	s.materialBlocks = {
		{Num("C4D_VER_MAIN", 1), Num("C4D_VER_SUB", 8), Num("C4D_CHSIZE_HORSIZE", 2), Num("C4D_CHSIZE_VERSIZE", 3),
		 Num("C4D_CHSIZE_DEPSIZE", 4), Num("C4D_CHSIZE_ANGLE", 90), Num("C4D_CHSIZE_KEEPPROP", 1),
		 Num("C4D_CHGRA_STATE", 1), Text("C4D_SHIMAGE_FILE_3", "Brick"), Text("C4D_SHIMAGE_FILE_4", "gone.png")},
		{Num("C4D_VER_MAIN", 1)}};
	auto run = Load(s);
	run->parameters->lengthScale = 10.0;
	run->parameters->scale = 2.0;
	EXPECT_TRUE(run->attrib->ParseMaterialInfo(0));
	const C4dShaderInfo& info = run->loader->scene.shaderInfos[0];
	EXPECT_EQ(info.verMain, 1);
	EXPECT_EQ(info.verSub, 8);
	EXPECT_DOUBLE_EQ(info.horSize, 10.0);
	EXPECT_DOUBLE_EQ(info.verSize, 15.0);
	EXPECT_DOUBLE_EQ(info.depSize, 20.0);
	EXPECT_NEAR(info.angle, kPi / 2, 1e-12);
	EXPECT_TRUE(info.keepProportions);
	EXPECT_FALSE(info.randomOrigin);
	EXPECT_TRUE(info.grass);
	EXPECT_TRUE(info.sizeComplete);  // 7 of the 8 size names
	EXPECT_EQ(ReadFile(folder / "scenes" / "tex" / "brick.jpg"), kBrickBytes);
	EXPECT_TRUE(ConsoleHas("Warning: Extract texture failed: gone.png"));

	EXPECT_TRUE(run->attrib->ParseMaterialInfo(1));
	EXPECT_FALSE(run->loader->scene.shaderInfos[1].sizeComplete);
}

TEST_F(MaterialTest, MaterialRecordSizesCountEachNameOnceAndStayNumbers)
{
	sw::Scene s = TexturedScene(sw::kV220);
	s.wantedMaterialMode = 3;
	// One name eight times is one of the eight names.
	sw::ParamBlock repeated(8, Num("C4D_VER_MAIN", 4));
	// Seven names with values beyond an Int32 or beyond a number once scaled.
	sw::ParamBlock extreme = {Num("C4D_VER_MAIN", 1e300),		Num("C4D_VER_SUB", -1e300),
							  Num("C4D_CHSIZE_HORSIZE", 1e308), Num("C4D_CHSIZE_VERSIZE", -1e308),
							  Num("C4D_CHSIZE_DEPSIZE", 1),		Num("C4D_CHSIZE_ANGLE", 180),
							  Num("C4D_CHSIZE_RANDORIG", -0.5)};
	s.materialBlocks = {repeated, extreme};
	auto run = Load(s);
	run->parameters->lengthScale = 10.0;
	run->parameters->scale = 2.0;

	EXPECT_TRUE(run->attrib->ParseMaterialInfo(0));
	EXPECT_EQ(run->loader->scene.shaderInfos[0].verMain, 4);
	EXPECT_FALSE(run->loader->scene.shaderInfos[0].sizeComplete);

	EXPECT_TRUE(run->attrib->ParseMaterialInfo(1));
	const C4dShaderInfo& info = run->loader->scene.shaderInfos[1];
	EXPECT_TRUE(info.sizeComplete);
	EXPECT_EQ(info.verMain, 2147483647);
	EXPECT_EQ(info.verSub, -2147483647 - 1);
	for (double size : {info.horSize, info.verSize})
		EXPECT_TRUE(std::isfinite(size)) << size;
	EXPECT_DOUBLE_EQ(info.depSize, 5.0);
	EXPECT_NEAR(info.angle, kPi, 1e-12);
	EXPECT_TRUE(info.randomOrigin);
	EXPECT_FALSE(info.keepProportions);
}

TEST_F(MaterialTest, AnUnusableTextureFolderFallsBackToTexAndIsTriedAgainLater)
{
	// A folder that cannot be made (below a file) falls back to tex beside the scene file.
	std::ofstream(folder / "plain-file") << "x";
	{
		auto run = Load(TexturedScene(), "", (folder / "plain-file" / "maps").string());
		ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), 0);
		const fs::path tex = folder / "scenes" / "tex";
		EXPECT_TRUE(ConsoleHas("Texture Location Changed:" + tex.string()));
		EXPECT_EQ(run->parameters->textureFolder.GetUtf8(), tex.string());
		EXPECT_EQ(ReadFile(tex / "brick.jpg"), kBrickBytes);
	}
	// When tex cannot be made either, the texture fails and the next one tries again.
	FreshHost();
	sw::Scene s = TexturedScene();
	s.internalShaders[1] = s.internalShaders[0];
	auto run = Load(s, (folder / "plain-file").string());
	EXPECT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), MATERIAL_NOT_MADE);
	EXPECT_FALSE(run->attrib->textureFolderChecked);
	EXPECT_EQ(run->attrib->AssignMaterial(NewObject(*run, "B"), 1), MATERIAL_NOT_MADE);
	size_t changes = 0;
	for (const std::string& l : kirvo::host::GetConsole())
		changes += l.rfind("Texture Location Changed:", 0) == 0;
	EXPECT_EQ(changes, 2u);
}

TEST_F(MaterialTest, TheFallbackFolderKeepsWhatIsInItsPlaceToo)
{
	// The folder setting cannot be made, so the texture goes to tex beside the scene file, where a
	// link to a picture stands for brick.jpg and a dangling link for glass.jpg.
	std::ofstream(folder / "plain-file") << "x";
	const fs::path tex = folder / "scenes" / "tex";
	fs::create_directories(tex);
	std::ofstream(folder / "picture.jpg", std::ios::binary) << "the user's own picture";
	fs::create_symlink(folder / "picture.jpg", tex / "brick.jpg");
	fs::create_symlink(folder / "outside.jpg", tex / "glass.jpg");
	sw::Scene s = TexturedScene();
	s.textures.push_back({"glass", "glass.jpg", "glass bytes", {}});
	s.internalShaders[1] = s.internalShaders[0];
	s.internalShaders[1].textureName = "glass.jpg";

	auto run = Load(s, "", (folder / "plain-file" / "maps").string());
	EXPECT_EQ(run->attrib->AssignMaterial(NewObject(*run, "A"), 0), 0);
	EXPECT_EQ(run->parameters->textureFolder.GetUtf8(), tex.string());
	EXPECT_EQ(run->attrib->AssignMaterial(NewObject(*run, "B"), 1), MATERIAL_NOT_MADE);
	EXPECT_TRUE(ConsoleHas("Warning: Texture file not written, something else is in its place: " + (tex / "glass.jpg").string()));
	EXPECT_EQ(ReadFile(folder / "picture.jpg"), "the user's own picture");
	EXPECT_TRUE(fs::is_symlink(tex / "brick.jpg"));
	EXPECT_FALSE(fs::exists(folder / "outside.jpg"));
}

// The library mode with a stand-in for the library's loaded material file.
TEST_F(MaterialTest, LibraryModeCopiesByIndexWithGrassAndFallsBackToInternalMaterials)
{
	sw::Scene s = TexturedScene(sw::kV220);
	s.wantedMaterialMode = 3;
	s.materialBlocks = {
		{Num("C4D_VER_MAIN", 1), Num("C4D_VER_SUB", 8), Num("C4D_CHSIZE_HORSIZE", 2), Num("C4D_CHSIZE_VERSIZE", 3),
		 Num("C4D_CHSIZE_DEPSIZE", 4), Num("C4D_CHSIZE_ANGLE", 90), Num("C4D_CHSIZE_KEEPPROP", 1),
		 Num("C4D_CHGRA_STATE", 1)},
		{}};
	s.shaders.push_back({"Stone", 0, 0, {0.5, 0.5, 0.5}});
	s.internalShaders.push_back(sw::InternalShader());
	s.materialBlocks.push_back({Num("C4D_VER_MAIN", 1)});
	kirvo::host::SetPluginPath((folder / "no-plugin").string());
	auto run = Load(s);
	ASSERT_EQ(run->attrib->materialMode, 2);  // no library: the fallback

	BaseDocument* library = BaseDocument::Alloc();
	for (const char* name : {"0", "0_grass"})
	{
		BaseMaterial* m = BaseMaterial::Alloc(name[1] ? Int32(GRASS_MATERIAL) : Int32(Mmaterial));
		m->SetName(String(name));
		library->InsertMaterial(m);
	}
	ASSERT_NE(run->attrib->sceneLib, nullptr);
	run->attrib->sceneLib->entries[0].made = 1;
	run->attrib->sceneLib->entries[0].document = library;
	run->attrib->materialMode = 3;
	EXPECT_TRUE(run->attrib->grassAvailable);  // the host has its grass tag
	run->parameters->lengthScale = 10.0;
	run->parameters->scale = 2.0;
	kirvo::host::ClearConsole();

	// Record 0: the library's copy named after the shader, its grass material on a grass tag, and the
	// texture tag sized from the record's values.
	BaseObject* a = NewObject(*run, "A");
	ASSERT_EQ(run->attrib->AssignMaterial(a, 0), 0);
	EXPECT_TRUE(run->loader->scene.shaderInfos[0].fromLibrary);
	TextureTag* tag = static_cast<TextureTag*>(a->GetTag(Ttexture));
	ASSERT_NE(tag, nullptr);
	BaseMaterial* brick = tag->GetMaterial();
	ASSERT_NE(brick, nullptr);
	EXPECT_EQ(brick->GetDocument(), run->doc);
	EXPECT_EQ(brick->GetName().GetUtf8(), "Brick");
	EXPECT_FALSE(brick->GetChannel(CHANNEL_COLOR)->GetData().HasData(BASECHANNEL_TEXTURE));
	BaseTag* grassTag = a->GetTag(GRASS_TAG);
	ASSERT_NE(grassTag, nullptr);
	BaseList2D* grass = grassTag->GetDataInstance()->GetLink(GRASS_TAG_MATERIAL);
	ASSERT_NE(grass, nullptr);
	EXPECT_NE(grass, brick);
	EXPECT_EQ(grass->GetName().GetUtf8(), "Brick");
	EXPECT_EQ(grass->GetType(), GRASS_MATERIAL);
	EXPECT_EQ(grassTag->GetNext(), tag);  // the texture tag after the grass tag
	const Vector scale = tag->GetScale();
	EXPECT_DOUBLE_EQ(tag->GetDataInstance()->GetFloat(TEXTURETAG_TILESX), 10.0 / scale.x);
	EXPECT_DOUBLE_EQ(tag->GetDataInstance()->GetFloat(TEXTURETAG_TILESY), 15.0 / scale.z);
	EXPECT_NEAR(tag->GetRot().z, kPi / 2, 1e-12);
	// Another object of the shader shares both: the grass material, named after the shader too, never
	// stands in for the shader's own material.
	BaseObject* a2 = NewObject(*run, "A2");
	ASSERT_EQ(run->attrib->AssignMaterial(a2, 0), 0);
	EXPECT_EQ(static_cast<TextureTag*>(a2->GetTag(Ttexture))->GetMaterial(), brick);
	ASSERT_NE(a2->GetTag(GRASS_TAG), nullptr);
	EXPECT_EQ(a2->GetTag(GRASS_TAG)->GetDataInstance()->GetLink(GRASS_TAG_MATERIAL), grass);
	Int32 named = 0;
	for (BaseMaterial* m = run->doc->GetFirstMaterial(); m; m = m->GetNext())
		named += m->GetName() == String("Brick");
	EXPECT_EQ(named, 2);
	// The library's own materials stay where they are: copies enter the document.
	EXPECT_NE(library->SearchMaterial(String("0")), nullptr);
	EXPECT_NE(library->SearchMaterial(String("0_grass")), nullptr);

	// Record 1 (no valid parameters): an internal material, no warning.
	ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "B"), 1), 0);
	EXPECT_FALSE(ConsoleHas("Warning: Import C4D material failed, use internal material"));
	EXPECT_NE(run->doc->SearchMaterial(String("Glass")), nullptr);

	// Record 2: no copy in the library file: a warning and an internal material.
	ASSERT_EQ(run->attrib->AssignMaterial(NewObject(*run, "C"), 2), 0);
	EXPECT_TRUE(ConsoleHas("Warning: Material Idx 2 not found in scenelib materials"));
	EXPECT_TRUE(ConsoleHas("Warning: Import C4D material failed, use internal material"));
	// A failed allocation on the way ends with the code of the tag that could not be made; the
	// materials of the shader stay shared.
	std::set<Int32> codes;
	for (Int32 after = 0; after < 12; ++after)
	{
		BaseObject* op = NewObject(*run, "D");
		kirvo::host::FailAllocations(after, 1);
		const Int32 code = run->attrib->AssignMaterial(op, 0);
		kirvo::host::FailAllocations(1 << 30, 0);
		codes.insert(code);
		EXPECT_TRUE(code == 0 || code == MATERIAL_GRASS_TAG_NOT_MADE || code == MATERIAL_TEXTURE_TAG_NOT_MADE) << code;
		if (code == 0)
		{
			EXPECT_EQ(static_cast<TextureTag*>(op->GetTag(Ttexture))->GetMaterial(), brick);
		}
	}
	EXPECT_EQ(codes, (std::set<Int32>{0, MATERIAL_GRASS_TAG_NOT_MADE, MATERIAL_TEXTURE_TAG_NOT_MADE}));
	// Without the host's grass tag a grass shader gets only its texture tag.
	run->attrib->grassAvailable = false;
	BaseObject* e = NewObject(*run, "E");
	ASSERT_EQ(run->attrib->AssignMaterial(e, 0), 0);
	EXPECT_EQ(e->GetTag(GRASS_TAG), nullptr);
	EXPECT_EQ(static_cast<TextureTag*>(e->GetTag(Ttexture))->GetMaterial(), brick);

	BaseMaterial* stone = run->doc->SearchMaterial(String("Stone"));
	ASSERT_NE(stone, nullptr);
	EXPECT_EQ(stone->GetChannel(CHANNEL_COLOR)->GetData().GetVector(BASECHANNEL_COLOR_EX), Vector(0.5, 0.5, 0.5));
	EXPECT_FALSE(run->loader->scene.shaderInfos[2].fromLibrary);
}

TEST(SafeTextureFileName, LastComponentOrRefused)
{
	const struct
	{
		const char* stored;
		const char* safe;
	} cases[] = {
		{"brick.jpg", "brick.jpg"}, {"C:\\Tex\\brick.jpg", "brick.jpg"}, {"a/b\\c.png", "c.png"},
		{"../x", "x"},              {"..", ""},                          {".", ""},
		{"", ""},                   {"dir/", ""},                        {"D:evil.jpg", ""},
		{"x\x7f.jpg", ""},          {"\x1b[31m.jpg", ""},                {"n\xc3\xa4me.jpg", "n\xc3\xa4me.jpg"},
		{"x\xc2\x85.jpg", ""},      {"\xc2\x9b" "31m.jpg", ""},         {"\xc2\xa0.jpg", "\xc2\xa0.jpg"},
		{"a/moss.png  ", "moss.png"}, {"a/   ", ""},                    {".. ", ""},
	};
	for (const auto& c : cases)
		EXPECT_EQ(SafeTextureFileName(String(c.stored)).GetUtf8(), c.safe) << c.stored;
}

} // namespace
