// Whole imports in the library mode through the real material library: the records go to the
// library, its file is loaded by the host, and each object carries a copy of the library's material
// with the values the tables and the records decide; grass through the host's grass tag; a call the
// library refuses leaves no file and the import goes on with internal materials.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "import_fixture.h"

#include "c4d_basematerial.h"
#include "HostRun.h"
#include "kirvo_host_dialog.h"

#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Dialog.h"

namespace {

namespace fs = std::filesystem;

sw::ParamBlock VersionBlock()
{
	return {sw::Number("C4D_VER_MAIN", 1), sw::Number("C4D_VER_SUB", 8)};
}

// A record of scheme 1_8 that asks for grass.
sw::ParamBlock LawnBlock()
{
	sw::ParamBlock lawn = VersionBlock();
	lawn.insert(lawn.end(), {sw::Number("C4D_CHGRA_STATE", 1), sw::Number("C4D_CHGRA_DENSITY", 0.3)});
	return lawn;
}

// Lawn, Brick, Glass and Plain on a box each; the first three with material records of scheme 1_8,
// the last without a valid parameter.
sw::Scene LibraryScene()
{
	sw::Scene s;
	s.version = sw::kV250;
	s.wantedMaterialMode = 3;
	s.shaders = {{"Lawn", 0, 0, {0.2, 0.6, 0.2}},
				 {"Brick", 0, 0, {0.6, 0.25, 0.15}},
				 {"Glass", 0, 0, {0.8, 0.9, 1.0}},
				 {"Plain", 0, 0, {0.5, 0.5, 0.5}}};
	s.internalShaders.resize(4);
	sw::Texture brick;
	brick.name = "brick.bmp";
	brick.path = "Textures/brick.bmp";
	brick.bytes = "BM brick bytes";
	s.textures = {brick};
	sw::ParamBlock wall = VersionBlock();
	sw::Param file = sw::TextParam("C4D_SHIMAGE_FILE_1", "Textures/brick.bmp");
	wall.insert(wall.end(), {sw::Colour("C4D_CHCOL_COLOR", 0.5, 0.25, 0.125), sw::Number("C4D_CHCOL_BRIGHTNESS", 0.75),
							 sw::TextParam("C4D_CHCOL_TEXTURE", "1"), file, sw::Number("C4D_CHFOG_DISTANCE", 3.0),
							 sw::Number("C4D_CHSIZE_HORSIZE", 2), sw::Number("C4D_CHSIZE_VERSIZE", 3),
							 sw::Number("C4D_CHSIZE_DEPSIZE", 1), sw::Number("C4D_CHSIZE_ANGLE", 90),
							 sw::Number("C4D_CHSIZE_KEEPPROP", 1), sw::Number("C4D_CHSIZE_RANDORIG", 0)});
	sw::ParamBlock glass = VersionBlock();
	glass.insert(glass.end(), {sw::Number("C4D_CHTRA_STATE", 1), sw::TextParam("C4D_CHTRA_TRAREFPRE", "Glass"),
							   sw::Number("C4D_CHTRA_REFRACTION", 1.517)});
	s.materialBlocks = {LawnBlock(), wall, glass, {sw::Number("NOT_A_C4D_NAME", 1)}};
	s.classes = {{1, "Wall"}};
	s.stories = {{0, "Ground", {0.0, 3.0}}};
	s.layers = {"Walls"};
	const char* names[] = {"Lawn Box", "Brick Box", "Glass Box", "Plain Box"};
	for (Int32 i = 0; i < 4; ++i)
		AddBox(s, AddElement(s, 0, 0, 0, names[i]), i, {i * 2.0, 0, 0}, {i * 2.0 + 1, 1, 1});
	return s;
}

std::string ReadAll(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

BaseMaterial* MaterialOf(BaseObject* op)
{
	BaseTag* tag = op ? op->GetTag(Ttexture) : nullptr;
	return tag ? static_cast<TextureTag*>(tag)->GetMaterial() : nullptr;
}

// The polygon object of a shader's polygons (the hierarchy groups them by material).
BaseObject* Mesh(const std::string& shader)
{
	return GetActiveDocument()->SearchObject(String(("Walls :: " + shader).c_str()));
}

// The object's UVW corners are those given, each within 1e-6.
void ExpectUvCorners(BaseObject* op, const std::vector<Vector>& expected)
{
	const std::vector<Vector> corners = UvCorners(op);
	ASSERT_EQ(corners.size(), expected.size());
	for (size_t k = 0; k < expected.size(); ++k)
		EXPECT_LT((corners[k] - expected[k]).GetLength(), 1e-6) << k;
}

class LibraryImport : public ImportTest
{
protected:
	fs::path MaterialFile(const std::string& scene) const
	{
		return fs::path(folder) / "home" / "Documents" / "KirvoTempFolder" / (scene + "_Kirvo_Materials_v21.c4d");
	}
};

} // namespace

TEST_F(LibraryImport, ObjectsCarryTheLibrarysMaterials)
{
	const std::string path = Write(LibraryScene(), "Garden");
	ASSERT_TRUE(Import(path, {{12107, GeData(Int32(1))}}, 0));
	EXPECT_TRUE(ConsoleHas("C4D Engine Material Mode!"));
	EXPECT_TRUE(ConsoleHas("CreateMaterialFile: success"));
	EXPECT_FALSE(ConsoleHas("Internal Engine Material Mode!"));
	EXPECT_TRUE(fs::is_regular_file(MaterialFile("Garden")));

	// Brick: its record's colour and brightness, the table's defaults elsewhere, a length times the
	// length scale, the image shader of its texture with the file in the texture folder, and the
	// texture tag sized from the record's projection values.
	BaseMaterial* brick = MaterialOf(Mesh("Brick"));
	ASSERT_NE(brick, nullptr);
	EXPECT_EQ(brick->GetName().GetUtf8(), "Brick");
	EXPECT_EQ(brick->GetType(), Mmaterial);
	const BaseContainer* b = brick->GetDataInstance();
	EXPECT_EQ(b->GetVector(2100), Vector(0.5, 0.25, 0.125));
	EXPECT_DOUBLE_EQ(b->GetFloat(2101), 0.75);
	EXPECT_DOUBLE_EQ(b->GetFloat(2102), 1.0);  // the colour's mix strength: the table's default
	EXPECT_DOUBLE_EQ(b->GetFloat(1008), 3.0);  // the fog distance, a length (length scale 1)
	EXPECT_TRUE(b->GetBool(2000));
	const BaseList2D* image = b->GetLink(8000);
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->GetType(), Xbitmap);
	const std::string texture = (fs::path(folder) / "tex" / "brick.bmp").string();
	EXPECT_EQ(image->GetDataInstance()->GetFilename(BITMAPSHADER_FILENAME).GetUtf8(), texture);
	EXPECT_EQ(brick->GetChannel(CHANNEL_COLOR)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), texture);
	EXPECT_TRUE(fs::is_regular_file(texture));  // the record's image, written from the scene file
	const TextureTag* tag = static_cast<TextureTag*>(Mesh("Brick")->GetTag(Ttexture));
	EXPECT_DOUBLE_EQ(tag->GetDataInstance()->GetFloat(TEXTURETAG_TILESX), 2.0 / tag->GetScale().x);
	EXPECT_DOUBLE_EQ(tag->GetDataInstance()->GetFloat(TEXTURETAG_TILESY), 3.0 / tag->GetScale().z);

	// Glass: its record names the default set "Glass" and carries the set's refraction.
	BaseMaterial* glass = MaterialOf(Mesh("Glass"));
	ASSERT_NE(glass, nullptr);
	EXPECT_EQ(glass->GetName().GetUtf8(), "Glass");
	EXPECT_EQ(glass->GetDataInstance()->GetInt32(2409), 5);
	EXPECT_DOUBLE_EQ(glass->GetDataInstance()->GetFloat(1005), 1.517);
	EXPECT_TRUE(glass->GetDataInstance()->GetBool(2003));  // the transparency channel is on

	// Lawn: the library's material and its grass material on a grass tag before the texture tag.
	BaseObject* lawnMesh = Mesh("Lawn");
	BaseMaterial* lawn = MaterialOf(lawnMesh);
	ASSERT_NE(lawn, nullptr);
	EXPECT_EQ(lawn->GetType(), Mmaterial);
	BaseTag* grassTag = lawnMesh->GetTag(GRASS_TAG);
	ASSERT_NE(grassTag, nullptr);
	EXPECT_EQ(grassTag->GetName().GetUtf8(), "Grass");  // the host's own grass tag
	EXPECT_EQ(grassTag->GetNext(), lawnMesh->GetTag(Ttexture));
	BaseList2D* grass = grassTag->GetDataInstance()->GetLink(GRASS_TAG_MATERIAL);
	ASSERT_NE(grass, nullptr);
	EXPECT_EQ(grass->GetType(), GRASS_MATERIAL);
	EXPECT_EQ(grass->GetName().GetUtf8(), "Lawn");
	EXPECT_EQ(static_cast<BaseMaterial*>(grass)->GetDocument(), GetActiveDocument());

	// Plain has no record: an internal material of its colour, without a warning.
	BaseMaterial* plain = MaterialOf(Mesh("Plain"));
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->GetChannel(CHANNEL_COLOR)->GetData().GetVector(BASECHANNEL_COLOR_EX), Vector(0.5, 0.5, 0.5));
	EXPECT_FALSE(ConsoleHas("Warning: Import C4D material failed, use internal material"));
}

// The length scale comes with the records: one that the library refuses leaves no file behind,
// not even a part of one, and the import goes on with internal materials.
TEST_F(LibraryImport, ARefusedCallLeavesNoFileAndFallsBack)
{
	sw::Scene scene = LibraryScene();
	scene.unitFactor = 1e-9;
	ASSERT_TRUE(Import(Write(scene, "Garden"), {{12107, GeData(Int32(1))}}, 0));
	EXPECT_TRUE(ConsoleHas("Kirvo failed to Create Scenelib Materials"));
	EXPECT_TRUE(ConsoleHas("CreateMaterialFile: failed"));
	EXPECT_TRUE(ConsoleHas("Internal Engine Material Mode!"));
	EXPECT_FALSE(ConsoleHas("C4D Engine Material Mode!"));
	EXPECT_TRUE(fs::is_empty(MaterialFile("Garden").parent_path()));
	BaseMaterial* brick = MaterialOf(Mesh("Brick"));
	ASSERT_NE(brick, nullptr);
	EXPECT_EQ(brick->GetDataInstance()->GetLink(8000), nullptr);
	EXPECT_EQ(brick->GetChannel(CHANNEL_COLOR)->GetData().GetVector(BASECHANNEL_COLOR_EX), Vector(0.6, 0.25, 0.15));
}

// The host program's own grass tag: a 2.50 scene whose one record asks for grass gives the shader's
// material null the library's material on its texture tag and the grass material on a grass tag
// before it, both named after the shader and both in the document.
TEST_F(LibraryImport, GrassThroughTheHostProgram)
{
	sw::Scene s;
	s.version = sw::kV250;
	s.wantedMaterialMode = 3;
	s.shaders = {{"Lawn", 0, 0, {0.2, 0.6, 0.2}}};
	s.internalShaders.resize(1);
	s.materialBlocks = {LawnBlock()};
	s.classes = {{1, "Ground"}};
	s.stories = {{0, "Ground", {0.0, 3.0}}};
	s.layers = {"Site"};
	AddBox(s, AddElement(s, 0, 0, 0, "Lawn Box"), 0, {0, 0, 0}, {4, 0.1, 4});
	const HostRun run = RunHost("--home '" + folder + "/home' import '" + Write(s, "Yard") + "' check");
	ASSERT_EQ(run.exitCode, 0) << run.Text();
	EXPECT_TRUE(run.Has("C4D Engine Material Mode!")) << run.Text();
	EXPECT_TRUE(run.Has("host:     Null \"Lawn\" [tags: 1028463(\"Grass\" -> \"Lawn\") 5616(\"Tag\")]")) << run.Text();
	EXPECT_TRUE(run.Has("host:   material \"Lawn\" [texture tags: 1]")) << run.Text();
	EXPECT_TRUE(run.Has("host:   material \"Lawn\" [texture tags: 0, grass tags: 1]")) << run.Text();
	EXPECT_TRUE(run.Has("host: check passed (0 faults)")) << run.Text();
}

// The host program: the import prints the library mode and a tree whose objects carry its
// materials, and the written file reads back through kirvo-host dump.
TEST_F(LibraryImport, ThroughTheHostProgram)
{
	const std::string path = Write(LibraryScene(), "Garden");
	const std::string home = folder + "/home";
	const HostRun run = RunHost("--home '" + home + "' import '" + path + "' check");
	ASSERT_EQ(run.exitCode, 0) << run.Text();
	EXPECT_TRUE(run.Has("C4D Engine Material Mode!")) << run.Text();
	EXPECT_TRUE(run.Has("host: check passed (0 faults)")) << run.Text();
	EXPECT_TRUE(run.Has("host:   material \"Brick\" [texture tags: 1]")) << run.Text();
	EXPECT_TRUE(run.Has("host:   material \"Glass\" [texture tags: 1]")) << run.Text();
	const HostRun dump = RunHost("dump '" + MaterialFile("Garden").string() + "'");
	ASSERT_EQ(dump.exitCode, 0) << dump.Text();
	EXPECT_TRUE(dump.Has("    materials: 4 nodes")) << dump.Text();
	EXPECT_TRUE(dump.HasPrefix("      material \"1\" [chunk 5703")) << dump.Text();
	EXPECT_TRUE(dump.HasPrefix("      plug-in material \"0_grass\" [chunk 5705")) << dump.Text();
}

// The UVs of an object turn by its library material's texture angle whether the material goes on
// the object or on its material null: Brick's record turns its texture by 90 degrees, so a box
// corner (u, v) of the file is stored as (v, u) (the file's v is stored negated) either way.
TEST_F(LibraryImport, UvsTurnByTheLibrarysAngleWhereverTheMaterialGoes)
{
	const std::string path = Write(LibraryScene(), "Garden");
	for (const Int32 target : {0, 1})
	{
		SCOPED_TRACE(target);
		ASSERT_TRUE(Import(path, {{12107, GeData(target)}}, 0));
		BaseObject* brick = Mesh("Brick");
		ASSERT_NE(brick, nullptr);
		const UVWTag* uvw = static_cast<const UVWTag*>(brick->GetTag(Tuvw));
		ASSERT_NE(uvw, nullptr);
		const UVWStruct first = uvw->GetSlow(0);
		const Vector expected[4] = {Vector(0, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0), Vector(1, 0, 0)};
		for (Int32 k = 0; k < 4; ++k)
			EXPECT_LT((first[k] - expected[k]).GetLength(), 1e-6) << k;
	}
}

// Each library material's image shader (and the channel that shows it) names the file written for
// its record: an image of the same file name as another of the scene but with other bytes, written
// beside it under a free name, an image the record names by its bare name, found with its suffix,
// an image whose stored name ends in blanks, which the file name leaves off, and images whose names
// hold bytes that are not UTF-8, which the library reads otherwise than the host, and an image whose
// name of 84 three-byte characters is too long for a file name here and is written cut to fit.
#define kLongName /* 84 characters, 252 bytes */ "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5" "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5" "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5" "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5" "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5" "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5" "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5"
TEST_F(LibraryImport, ImagesNameTheFilesWrittenForThem)
{
	struct Case
	{
		const char* glassImage;
		const char* glassBytes;
		const char* mossPath;
	};
	const Case cases[] = {{"Old/brick.bmp", "BM other brick bytes", "Stone/moss.png"},
						  {"moss", "PNG moss bytes", "Stone/moss.png"},
						  {"Stone/moss.png  ", "PNG moss bytes", "Stone/moss.png  "},
						  {"Stone/m\xffoss.png", "PNG moss bytes", "Stone/m\xffoss.png"},
						  {"Stone/\xed\xa0\x80\xc0\xafx.png", "PNG moss bytes", "Stone/\xed\xa0\x80\xc0\xafx.png"},
						  {"Stone/\xed\xa0\xbd\xed\xb8\x80.png", "PNG moss bytes", "Stone/\xed\xa0\xbd\xed\xb8\x80.png"},
						  {kLongName, "PNG moss bytes", "Stone/" kLongName ".png"}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.glassImage);
		sw::Scene s = LibraryScene();
		sw::Texture other;
		other.name = "brick.bmp";
		other.path = "Old/brick.bmp";
		other.bytes = "BM other brick bytes";
		sw::Texture moss;
		moss.name = "moss.png";
		moss.path = c.mossPath;
		moss.bytes = "PNG moss bytes";
		s.textures.insert(s.textures.end(), {other, moss});
		s.materialBlocks[2].insert(s.materialBlocks[2].end(), {sw::TextParam("C4D_CHCOL_TEXTURE", "1"),
															   sw::TextParam("C4D_SHIMAGE_FILE_1", c.glassImage)});
		ASSERT_TRUE(Import(Write(s, "Garden"), {{12107, GeData(Int32(1))}}, 0));
		EXPECT_TRUE(ConsoleHas("C4D Engine Material Mode!"));
		const std::pair<const char*, const char*> wanted[] = {{"Brick", "BM brick bytes"}, {"Glass", c.glassBytes}};
		std::set<std::string> files;
		for (const auto& w : wanted)
		{
			SCOPED_TRACE(w.first);
			BaseMaterial* m = MaterialOf(Mesh(w.first));
			ASSERT_NE(m, nullptr);
			const BaseList2D* image = m->GetDataInstance()->GetLink(8000);
			ASSERT_NE(image, nullptr);
			const std::string file = image->GetDataInstance()->GetFilename(BITMAPSHADER_FILENAME).GetUtf8();
			EXPECT_EQ(fs::path(file).parent_path(), fs::path(folder) / "tex");
			EXPECT_EQ(ReadAll(file), w.second);
			EXPECT_EQ(m->GetChannel(CHANNEL_COLOR)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), file);
			files.insert(file);
		}
		EXPECT_EQ(files.size(), 2u);
		fs::remove_all(fs::path(folder) / "tex");
	}
	EXPECT_TRUE(ConsoleHas("Warning: Texture Old/brick.bmp written as brick_2.bmp: brick.bmp holds another texture of this scene"));
}

// The image shader and channel of a library material name the file in the texture folder as it is
// set, though the library leaves off a folder's trailing blanks and separator in its own names, and
// the fallback folder where the one set cannot be used.
TEST_F(LibraryImport, ImagesNameTheFilesInTheTextureFolderAsSet)
{
	struct Case
	{
		std::string setting;
		std::string written;  // the folder the file is written into
	};
	const Case cases[] = {{"maps ", folder + "/maps "}, {"maps /", folder + "/maps "}, {"maps", folder + "/maps"},
						  {folder + "/a-file", folder + "/tex"}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE("[" + c.setting + "]");
		for (const char* d : {"maps ", "maps", "tex"})
			fs::remove_all(fs::path(folder) / d);
		std::ofstream(fs::path(folder) / "a-file") << "not a folder";
		ASSERT_TRUE(Import(Write(LibraryScene(), "Garden"), {{12107, GeData(Int32(1))}, {12205, GeData(Filename(c.setting.c_str()))}}, 0));
		EXPECT_TRUE(ConsoleHas("C4D Engine Material Mode!"));
		BaseMaterial* m = MaterialOf(Mesh("Brick"));
		ASSERT_NE(m, nullptr);
		const BaseList2D* image = m->GetDataInstance()->GetLink(8000);
		ASSERT_NE(image, nullptr);
		const std::string file = image->GetDataInstance()->GetFilename(BITMAPSHADER_FILENAME).GetUtf8();
		EXPECT_EQ(fs::path(file), fs::path(c.written) / "brick.bmp");
		EXPECT_EQ(ReadAll(file), "BM brick bytes");
		EXPECT_EQ(m->GetChannel(CHANNEL_COLOR)->GetData().GetString(BASECHANNEL_TEXTURE).GetUtf8(), file);
	}
}

// An update with the same file refills the objects with the UVs of the first import, though the
// shader's material and its material null are already there and no lookup copies it again: Brick
// still turns by its library material's 90 degrees, wherever the material goes.
TEST_F(LibraryImport, AnUpdateWithTheSameFileKeepsTheUvsOfTheFirstImport)
{
	const std::string path = Write(LibraryScene(), "Garden");
	for (const Int32 target : {0, 1})
	{
		SCOPED_TRACE(target);
		ASSERT_TRUE(Import(path, {{12107, GeData(target)}}, 0));
		BaseObject* brick = Mesh("Brick");
		ASSERT_NE(brick, nullptr);
		const std::vector<Vector> first = UvCorners(brick);
		ASSERT_EQ(first.size(), size_t(24));
		EXPECT_LT((first[1] - Vector(0, 1, 0)).GetLength(), 1e-6);  // turned by the library's angle
		const Int64 serial = brick->GetSerial();

		kirvo::host::ClearConsole();
		ASSERT_TRUE(Import(path, {{12107, GeData(target)}}, 2));
		ASSERT_EQ(Mesh("Brick"), brick);
		EXPECT_EQ(brick->GetSerial(), serial);
		EXPECT_TRUE(ConsoleHas("C4D Engine Material Mode!"));
		ExpectUvCorners(brick, first);
	}
}

// An update with the same file after the user renamed or removed the library's copy of Brick keeps
// the UVs of the first import: the objects keep the texture tags that import made, which show the
// renamed copy (or nothing), and no object of this run looks Brick up again.
TEST_F(LibraryImport, AnUpdateAfterTheUserRenamedOrRemovedTheCopyKeepsTheUvsOfTheFirstImport)
{
	const std::string path = Write(LibraryScene(), "Garden");
	for (const bool removed : {false, true})
	{
		SCOPED_TRACE(removed ? "removed" : "renamed");
		ASSERT_TRUE(Import(path, {{12107, GeData(Int32(1))}}, 0));
		BaseObject* brick = Mesh("Brick");
		ASSERT_NE(brick, nullptr);
		const std::vector<Vector> first = UvCorners(brick);
		ASSERT_EQ(first.size(), size_t(24));
		EXPECT_LT((first[1] - Vector(0, 1, 0)).GetLength(), 1e-6);  // turned by the library's angle
		BaseMaterial* copy = MaterialOf(brick);
		ASSERT_NE(copy, nullptr);
		if (removed)
		{
			copy->Remove();
			BaseMaterial::Free(copy);
		}
		else
			copy->SetName(String("Brick of my own"));
		// The texture tags that showed the removed copy link nothing now, which the check refuses.
		checkDocument = !removed;

		ASSERT_TRUE(Import(path, {{12107, GeData(Int32(1))}}, 2));
		ASSERT_EQ(Mesh("Brick"), brick);
		EXPECT_EQ(MaterialOf(brick), removed ? nullptr : copy);
		ExpectUvCorners(brick, first);
	}
}

// Updates after the material library went missing, or came back, keep the UVs of the first
// import: the objects keep the materials and texture tags that import gave them, the library's copy
// of Brick turned by its 90 degrees or the plug-in's own material of Brick, which turns nothing.
TEST_F(LibraryImport, AnUpdateWhoseLibraryCameOrWentKeepsTheUvsOfTheFirstImport)
{
	const std::string path = Write(LibraryScene(), "Garden");
	const std::string withLibrary = KIRVO_TEST_PLUGIN_DIR, withoutLibrary = folder + "/no plug-in here";
	for (const Int32 target : {0, 1})
	{
		for (const bool libraryFirst : {true, false})
		{
			SCOPED_TRACE(std::to_string(target) + (libraryFirst ? " library, then none" : " none, then the library"));
			kirvo::host::SetPluginPath(libraryFirst ? withLibrary : withoutLibrary);
			ASSERT_TRUE(Import(path, {{12107, GeData(target)}}, 0));
			EXPECT_TRUE(ConsoleHas(libraryFirst ? "C4D Engine Material Mode!" : "Internal Engine Material Mode!"));
			BaseObject* brick = Mesh("Brick");
			ASSERT_NE(brick, nullptr);
			const std::vector<Vector> first = UvCorners(brick);
			ASSERT_EQ(first.size(), size_t(24));
			EXPECT_LT((first[1] - (libraryFirst ? Vector(0, 1, 0) : Vector(1, 0, 0))).GetLength(), 1e-6);

			// The library changes, and changes back in a second update.
			for (const bool library : {!libraryFirst, libraryFirst})
			{
				kirvo::host::ClearConsole();
				kirvo::host::SetPluginPath(library ? withLibrary : withoutLibrary);
				ASSERT_TRUE(Import(path, {{12107, GeData(target)}}, 2));
				kirvo::host::SetPluginPath(withLibrary);
				EXPECT_TRUE(ConsoleHas(library ? "C4D Engine Material Mode!" : "Internal Engine Material Mode!"));
				ASSERT_EQ(Mesh("Brick"), brick);
				ExpectUvCorners(brick, first);
			}
		}
	}
}

// An update that looks up the library's copy of a shader for a new object, because the user renamed
// the material an earlier import without the library made, keeps the UVs of the objects that still
// show that material as the first import made them, whether they are refilled before or after the
// new object is made; the new object's UVs turn by the copy's 90 degrees.
TEST_F(LibraryImport, AnUpdateThatCopiesTheLibrarysMaterialKeepsTheUvsOfObjectsShowingTheEarlierOne)
{
	const std::string withoutLibrary = folder + "/no plug-in here";
	for (const bool newFirst : {true, false})
	{
		SCOPED_TRACE(newFirst ? "the new object is made first" : "the new object is made last");
		sw::Scene scene = LibraryScene();
		kirvo::host::SetPluginPath(withoutLibrary);
		const std::string path = Write(scene, "Garden");
		ASSERT_TRUE(Import(path, {{12107, GeData(Int32(1))}}, 0));
		kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
		BaseObject* brick = Mesh("Brick");
		ASSERT_NE(brick, nullptr);
		const std::vector<Vector> first = UvCorners(brick);
		ASSERT_EQ(first.size(), size_t(24));
		EXPECT_LT((first[1] - Vector(1, 0, 0)).GetLength(), 1e-6);  // the plug-in's own material turns nothing
		MaterialOf(brick)->SetName(String("Brick of my own"));

		// The new Brick object goes on a layer of its own, before or after the earlier objects' layer.
		scene.layers = newFirst ? std::vector<std::string>{"Beds", "Walls"} : std::vector<std::string>{"Walls", "Beds"};
		for (sw::Element& e : scene.elements)
			e.layer = newFirst ? 1 : 0;
		AddBox(scene, AddElement(scene, newFirst ? 0 : 1, 0, 0, "Brick Bed"), 1, {10, 0, 0}, {11, 1, 1});
		kirvo::host::ClearConsole();
		ASSERT_TRUE(Import(Write(scene, "Garden"), {{12107, GeData(Int32(1))}}, 2));
		EXPECT_TRUE(ConsoleHas("C4D Engine Material Mode!"));
		ASSERT_EQ(Mesh("Brick"), brick);
		EXPECT_EQ(MaterialOf(brick)->GetName().GetUtf8(), "Brick of my own");
		ExpectUvCorners(brick, first);
		BaseObject* bed = GetActiveDocument()->SearchObject(String("Beds :: Brick"));
		ASSERT_NE(bed, nullptr);
		EXPECT_EQ(MaterialOf(bed)->GetName().GetUtf8(), "Brick");
		const std::vector<Vector> turned = UvCorners(bed);
		ASSERT_EQ(turned.size(), size_t(24));
		EXPECT_LT((turned[1] - Vector(0, 1, 0)).GetLength(), 1e-6);
	}
}

// An update that adds the element level makes new objects below the material nulls the first
// import made; they carry no texture tag of their own and show their null's library material, so
// their UVs turn by its 90 degrees as the first import's objects did.
TEST_F(LibraryImport, AnUpdateWithANewLevelTurnsTheUvsOfNewObjectsByTheirNullsMaterial)
{
	const std::string path = Write(LibraryScene(), "Garden");
	ASSERT_TRUE(Import(path, {}, 0));
	BaseObject* brick = Mesh("Brick");
	ASSERT_NE(brick, nullptr);
	const UVWTag* firstUvw = static_cast<const UVWTag*>(brick->GetTag(Tuvw));
	ASSERT_NE(firstUvw, nullptr);
	const UVWStruct first = firstUvw->GetSlow(0);
	EXPECT_LT((first.b - Vector(0, 1, 0)).GetLength(), 1e-6);  // turned by the library's angle

	whileDialogOpen = [](GeDialog& dialog) {
		if (!dynamic_cast<cDialog*>(&dialog))
			return;
		EXPECT_TRUE(kirvo::host::ClickGadget(dialog, 11306));
		EXPECT_TRUE(kirvo::host::ClickGadget(dialog, 12110));
	};
	ASSERT_TRUE(Import(path, {}, -1));
	BaseObject* moved = GetActiveDocument()->SearchObject(String("Walls :: Brick Box :: Brick"));
	ASSERT_NE(moved, nullptr);
	EXPECT_EQ(moved->GetTag(Ttexture), nullptr);
	ASSERT_NE(moved->GetUp(), nullptr);
	BaseObject* materialNull = moved->GetUp()->GetUp();
	ASSERT_NE(materialNull, nullptr);
	BaseMaterial* shown = MaterialOf(materialNull);
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(std::string(shown->GetName().GetUtf8()), "Brick");
	const UVWTag* uvw = static_cast<const UVWTag*>(moved->GetTag(Tuvw));
	ASSERT_NE(uvw, nullptr);
	const UVWStruct again = uvw->GetSlow(0);
	for (Int32 k = 0; k < 4; ++k)
		EXPECT_LT((again[k] - first[k]).GetLength(), 1e-6) << k;
}

// Every object of a shader whose record asks for grass gets the grass material on a grass tag, also
// where the shader's material is already in the document and taken as it is: an object that an
// update adds on a layer of its own, and an import into a document where the user has a material of
// the shader's name. The grass material of the name is shared, never made twice.
TEST_F(LibraryImport, ObjectsOfAGrassShaderWhoseMaterialIsReusedGetTheirGrass)
{
	auto grassOf = [](BaseObject* op) -> BaseList2D* {
		BaseTag* tag = op ? op->GetTag(GRASS_TAG) : nullptr;
		return tag ? tag->GetDataInstance()->GetLink(GRASS_TAG_MATERIAL) : nullptr;
	};
	auto materials = [](const char* name, Int32 type) {
		Int32 count = 0;
		for (BaseMaterial* m = GetActiveDocument()->GetFirstMaterial(); m; m = m->GetNext())
			count += m->GetName() == String(name) && m->GetType() == type ? 1 : 0;
		return count;
	};
	for (const bool update : {true, false})
	{
		SCOPED_TRACE(update ? "an update adds a lawn" : "the user has a material Lawn");
		const std::string path = Write(LibraryScene(), "Garden");
		ASSERT_TRUE(Import(path, {{12107, GeData(Int32(1))}}, 0));
		BaseList2D* grass = grassOf(Mesh("Lawn"));
		ASSERT_NE(grass, nullptr);
		BaseMaterial* lawn = MaterialOf(Mesh("Lawn"));
		if (!update)
		{
			// A new document of the user's with a material of the name, then an import into it.
			BaseDocument* doc = BaseDocument::Alloc();
			InsertBaseDocument(doc);
			SetActiveDocument(doc);
			lawn = BaseMaterial::Alloc(Mmaterial);
			lawn->SetName(String("Lawn"));
			doc->InsertMaterial(lawn);
			grass = nullptr;
		}
		sw::Scene scene = LibraryScene();
		scene.layers.push_back("Beds");
		AddBox(scene, AddElement(scene, 1, 0, 0, "Second Lawn"), 0, {10, 0, 0}, {11, 1, 1});
		ASSERT_TRUE(Import(Write(scene, "Garden"), {{12107, GeData(Int32(1))}}, update ? 2 : 1));
		BaseObject* bed = GetActiveDocument()->SearchObject(String("Beds :: Lawn"));
		ASSERT_NE(bed, nullptr);
		EXPECT_EQ(MaterialOf(bed), lawn);
		ASSERT_NE(grassOf(bed), nullptr);
		EXPECT_EQ(grassOf(bed)->GetType(), GRASS_MATERIAL);
		if (grass)
		{
			EXPECT_EQ(grassOf(bed), grass);
		}
		EXPECT_EQ(grassOf(Mesh("Lawn")), grassOf(bed));
		EXPECT_EQ(materials("Lawn", GRASS_MATERIAL), 1);
		EXPECT_EQ(materials("Lawn", Mmaterial), 1);
	}
}
