// kirvo-host import: the whole import in a process of its own, with its console and tree.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HostRun.h"
#include "import_fixture.h"

namespace {

// The small scene in material mode 2 with its first internal shader textured by `texture`.
sw::Scene SmallSceneWithTexture(const sw::Texture& texture)
{
	sw::Scene s = SmallScene();
	s.wantedMaterialMode = 2;
	s.textures.push_back(texture);
	sw::InternalShader textured;
	textured.hasTexture = true;
	textured.textureName = texture.path;
	textured.textureValues[0] = textured.textureValues[1] = 1;
	s.internalShaders = {textured, sw::InternalShader()};
	return s;
}

} // namespace

TEST_F(ImportTest, HostProgramImportsAndUpdates)
{
	const std::string path = Write(SmallScene(), "Small");
	const HostRun run = RunHost("import '" + path + "' --set 12112=/ --set 12113=0 import '" + path + "' --mode update");
	ASSERT_EQ(run.exitCode, 0);
	EXPECT_EQ(run.Count("host: import answered true"), 2u);
	EXPECT_EQ(run.Count("File Opened from Plugins Menu"), 2u);
	EXPECT_EQ(run.Count("1 Object Deleted"), 0u);
	EXPECT_EQ(run.Count("0 Object Deleted"), 1u);
	EXPECT_TRUE(run.HasPrefix("Total Run Time:         "));
	// One root after the update; objects with their counts and world bounds (the refilled UVW tag is
	// inserted behind the others).
	EXPECT_EQ(run.Count("host:   Null \"Small\" [tags: 1027290(\"Kirvo\")]"), 1u);
	EXPECT_EQ(run.Count("host:       Polygon \"Walls/Brick\" [tags: 5612(\"Phong\") 5711(\"Normal\") 5671(\"UVW\")] [layer: \"Walls\"] "
						"[points: 16, polygons: 12] [bounds: (0.000, 0.000, 0.000) .. (4.000, 3.000, 2.300)]"),
			  1u);
}

TEST_F(ImportTest, HostProgramReportsAFailedImport)
{
	sw::Scene s = SmallScene();
	s.uvws.pop_back();
	const HostRun run = RunHost("import '" + Write(s) + "' --mode new");
	EXPECT_EQ(run.exitCode, 6);
	EXPECT_EQ(run.Count("host: import answered false"), 1u);
	EXPECT_TRUE(run.HasPrefix("host: prompt box \"" + GeLoadString(10014).GetUtf8() + "\""));
	EXPECT_EQ(RunHost("import").exitCode, 1);
	// The sorter with nothing selected is disabled: the host says so and does not run it.
	const HostRun disabled = RunHost("run 1027293");
	EXPECT_EQ(disabled.exitCode, 6);
	EXPECT_TRUE(disabled.Has("kirvo-host: command 1027293 is disabled on the active document: not run")) << disabled.Text();
	EXPECT_EQ(RunHost("--mode new").exitCode, 1);
	// A usage error is told once, whether the value is missing or wrong. An empty file or folder name
	// is no name: it does not stand for the option left out (the default used in silence).
	for (const char* arguments : {"--api", "--api x", "--answer", "--answer maybe", "--update-timeout", "message", "run x",
								  "--world ''", "--plugins ''", "--home ''", "--update-ca ''", "run 1028635 --dialog ''",
								  "import x --dialog ''"})
	{
		const HostRun usage = RunHost(arguments);
		EXPECT_EQ(usage.exitCode, 1) << arguments;
		EXPECT_EQ(usage.CountPrefix("kirvo-host: "), 1u) << arguments << "\n" << usage.Text();
	}
}

// A dialog script that is no regular file is refused as one that cannot be read: a FIFO waited for a
// writer for ever, and a folder read as a script without actions, so that the import ran without them.
TEST_F(ImportTest, HostProgramRefusesADialogScriptThatIsNoRegularFile)
{
	const std::string path = Write(SmallScene(), "Scripted");
	const std::string fifo = folder + "/script.fifo";
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	for (const std::string& step : {"import '" + path + "' --mode new", std::string("run 1028635")})
	{
		for (const std::string& script : {folder, fifo})
		{
			SCOPED_TRACE(step + " --dialog " + script);
			auto host = std::async(std::launch::async, [&] { return RunHost(step + " --dialog '" + script + "'"); });
			if (host.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
			{
				ADD_FAILURE() << "the host waits for a writer";
				::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
			}
			const HostRun run = host.get();
			EXPECT_EQ(run.exitCode, 1);
			EXPECT_TRUE(run.Has("kirvo-host: --dialog: cannot read " + script + ": not a regular file")) << run.Text();
		}
	}
}

// File > Open answers success for a file the plug-in refused (the plug-in shows its own box): the
// host program tells a script by an exit code of its own.
TEST_F(ImportTest, HostProgramTellsARefusedOpenByItsExitCode)
{
	sw::Scene s = SmallScene();
	s.uvws.pop_back();
	const HostRun refused = RunHost("open '" + Write(s, "Refused") + "'");
	EXPECT_EQ(refused.exitCode, 8);
	EXPECT_TRUE(refused.HasPrefix("host: prompt box \"" + GeLoadString(10014).GetUtf8() + "\""));
	EXPECT_TRUE(refused.HasPrefix("host: open answered 0"));
	const HostRun good = RunHost("open '" + Write(SmallScene(), "Good") + "'");
	EXPECT_EQ(good.exitCode, 0);
	EXPECT_EQ(good.CountPrefix("host: prompt box"), 0u);
	// The first failing step sets the code; the steps after it still run.
	const HostRun both = RunHost("open '" + Write(s, "Refused") + "' import '" + Write(s, "Refused") + "'");
	EXPECT_EQ(both.exitCode, 8);
	EXPECT_EQ(both.Count("host: import answered false"), 1u);
}

// File > Merge loads into the active document: an earlier import stays beside the merged one, the
// document count does not change, and a refused merge keeps the document as it was.
TEST_F(ImportTest, HostProgramMergesIntoTheActiveDocument)
{
	const std::string house = Write(sw::MakeHouseScene(), "House");
	const HostRun run = RunHost("import '" + house + "' --mode new merge '" + Write(SmallScene(), "Small") + "' tree");
	ASSERT_EQ(run.exitCode, 0) << run.Text();
	EXPECT_TRUE(run.Has("host: merge answered 0")) << run.Text();
	EXPECT_EQ(run.Count("host: document \"House\" (2 documents open)"), 2u) << run.Text();
	EXPECT_EQ(run.CountPrefix("host:   Null \"House\""), 2u) << run.Text();
	EXPECT_EQ(run.CountPrefix("host:   Null \"Small\""), 2u) << run.Text();

	sw::Scene bad = SmallScene();
	bad.uvws.pop_back();
	const HostRun refused = RunHost("import '" + house + "' --mode new merge '" + Write(bad, "Refused") + "'");
	EXPECT_EQ(refused.exitCode, 8) << refused.Text();
	EXPECT_TRUE(refused.Has("host: document \"House\" (2 documents open)")) << refused.Text();
	EXPECT_TRUE(refused.HasPrefix("host:   Null \"House\"")) << refused.Text();
	EXPECT_FALSE(refused.HasPrefix("host:   Null \"Refused\"")) << refused.Text();
}

// The host application's file selector and File > Open hand over full paths: so does the host
// program for a file named relative to its working folder, and the texture folder beside the scene,
// which the material library writes into its materials, is a full path too.
TEST_F(ImportTest, HostProgramHandsOverFullPaths)
{
	Write(sw::MakeHouseScene(), "House");
	const std::filesystem::path previous = std::filesystem::current_path();
	std::filesystem::current_path(folder);
	const HostRun run = RunHost("import House.KIRVO open House.KIRVO");
	std::filesystem::current_path(previous);
	ASSERT_EQ(run.exitCode, 0) << run.Text();
	EXPECT_EQ(run.Count("Project texture path:" + folder + "/tex"), 2u) << run.Text();
	// The steps are still named as given.
	EXPECT_TRUE(run.Has("host: open House.KIRVO")) << run.Text();
}

// A run killed while it writes a texture file leaves no cut file under the texture's name: every
// later import keeps a file that is there, so the cut one stood for the texture for good. The file
// size limit stops the host program (SIGXFSZ) in the middle of the texture's bytes.
TEST_F(ImportTest, HostProgramKilledWhileWritingATextureLeavesNoCutFile)
{
	sw::Texture big;
	big.name = "big.bmp";
	big.path = "Tex/big.bmp";
	big.bytes = "BM big";
	big.bytes.resize(std::size_t(4) << 20, 'x');
	const sw::Scene s = SmallSceneWithTexture(big);
	const std::string path = Write(s, "Big");
	const std::filesystem::path tex = std::filesystem::path(folder) / "tex";

	const HostRun killed = RunHost("import '" + path + "'", "sh -c 'ulimit -c 0; ulimit -f 2048; exec \"$@\"' sh");
	ASSERT_NE(killed.exitCode, 0) << killed.Text();
	ASSERT_EQ(killed.CountPrefix("host: import answered"), 0u) << killed.Text();
	EXPECT_FALSE(std::filesystem::exists(tex / "big.bmp"));

	const HostRun next = RunHost("import '" + path + "'");
	ASSERT_EQ(next.exitCode, 0) << next.Text();
	std::ifstream in(tex / "big.bmp", std::ios::binary);
	const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_TRUE(written == big.bytes) << written.size() << " bytes";
}

// Lines that cannot be written (the standard output on a full device) fail the run, whatever its
// steps, and say so once on the error output: the lines are the program's result.
TEST_F(ImportTest, HostProgramWhoseOutputCannotBeWrittenFails)
{
	const std::string toFull = "sh -c 'exec \"$0\" \"$@\" >/dev/full'";
	const std::string path = Write(SmallScene(), "Full");
	for (const std::string& arguments : {"import '" + path + "' check", std::string("tree"), std::string("--help")})
	{
		const HostRun run = RunHost(arguments, toFull);
		EXPECT_EQ(run.exitCode, 10) << arguments << "\n" << run.Text();
		EXPECT_EQ(run.lines, std::vector<std::string>{"kirvo-host: the standard output could not be written: No space left on device"})
			<< arguments << "\n" << run.Text();
	}
}

// Texts of a scene reach the terminal through the host program's lines (the console, the tree): a
// control character in them is shown as \xNN, never sent as it is, where an escape sequence would
// act on the terminal.
TEST_F(ImportTest, HostProgramShowsControlCharactersOfTheSceneEscaped)
{
	sw::Texture red;
	red.name = "red";
	red.path = "Tex/\x1b]0;owned\x07\x1b[31mred\xc2\x9b" "2J.bmp";
	red.bytes = "BM red";
	const sw::Scene s = SmallSceneWithTexture(red);
	const HostRun run = RunHost("import '" + Write(s, "Escaped\x1b[8m") + "' --mode new");
	const std::string shown = "Tex/\\x1B]0;owned\\x07\\x1B[31mred\\x9B2J.bmp";
	EXPECT_TRUE(run.Has("Warning: Texture name refused: " + shown)) << run.Text();
	EXPECT_TRUE(run.HasPrefix("host:   Null \"Escaped\\x1B[8m\"")) << run.Text();
	const std::string text = run.Text();
	EXPECT_EQ(text.find('\x1b'), std::string::npos);
	EXPECT_EQ(text.find('\x07'), std::string::npos);
	EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
}
