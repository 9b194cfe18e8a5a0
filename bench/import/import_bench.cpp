// Whole-process benchmark of the import run. The parent writes two generated scenes (N elements of
// about 1000 triangles each, and ten times as many), then runs each measurement in a child process
// of its own: the reader alone, the import with the default settings and the import with the
// element level on. It prints the run's own report lines, wall times and peak memory (max RSS), and
// the two ratios: import / reader on the same file (target <= 8) and large / small import (<= 12).
//
//   kirvo_import_bench [--elements N] [--factor F] [--folder DIR]
//   kirvo_import_bench --child write FILE ELEMENTS | --child read|import|import-element FILE
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "kirvo_host.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "mirc4d_Util.h"
#include "SceneWriter.h"

namespace sw = scenewriter;

namespace {

// Elements of k x k quads split into two triangles each, with shared points, on a grid of sites.
sw::Scene GeneratedScene(int elements)
{
	const int k = 22;  // 968 triangles per element
	sw::Scene s;
	s.headerText2 = "Benchmark";
	for (int i = 0; i < 8; ++i)
		s.shaders.push_back({"Material " + std::to_string(i), 0, 0, {0.1 * i, 0.5, 0.5}});
	s.classes = {{1, "Wall"}, {2, "Slab"}, {3, "Roof"}};
	s.stories = {{0, "Ground", {0, 3}}, {1, "Upper", {3, 3}}};
	for (int i = 0; i < 10; ++i)
		s.layers.push_back("Layer " + std::to_string(i));
	const int side = int(std::ceil(std::sqrt(double(elements))));
	s.points.reserve(size_t(elements) * (k + 1) * (k + 1));
	s.polygons.reserve(size_t(elements) * k * k * 2);
	s.uvws.reserve(s.polygons.capacity());
	for (int e = 0; e < elements; ++e)
	{
		sw::Element el;
		el.layer = e % 10;
		el.cls = e % 3;
		el.story = e % 2;
		el.name = "Element " + std::to_string(e);
		s.elements.push_back(el);
		const double ox = (e % side) * 12.0, oz = (e / side) * 12.0;
		const int base = int(s.points.size());
		for (int j = 0; j <= k; ++j)
			for (int i = 0; i <= k; ++i)
				s.points.push_back({ox + i * 0.5, 0.05 * ((i * 7 + j * 13 + e) % 11), oz + j * 0.5});
		for (int j = 0; j < k; ++j)
		{
			for (int i = 0; i < k; ++i)
			{
				const int a = base + j * (k + 1) + i;
				const int quad[4] = {a, a + 1, a + k + 2, a + k + 1};
				for (int t = 0; t < 2; ++t)
				{
					sw::Polygon p;
					p.shader = (e + i / 8) % 8;
					p.element = e;
					p.points = t == 0 ? std::vector<int32_t>{quad[0], quad[1], quad[2]} : std::vector<int32_t>{quad[0], quad[2], quad[3]};
					s.polygons.push_back(std::move(p));
					sw::Uvw u;
					u.corners = t == 0 ? std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}}
									   : std::vector<std::pair<double, double>>{{0, 0}, {1, 1}, {0, 1}};
					s.uvws.push_back(std::move(u));
				}
			}
		}
	}
	s.boundingBox[3] = side * 12.0;
	s.boundingBox[4] = 1.0;
	s.boundingBox[5] = side * 12.0;
	return s;
}

void StartHost()
{
	kirvo::host::Reset();
	kirvo::host::SetPluginPath(KIRVO_BENCH_PLUGIN_DIR);
	kirvo::host::LoadResourceFolder(std::string(KIRVO_BENCH_PLUGIN_DIR) + "/res");
	OnPluginStart();
	OnPluginMessage(1, nullptr);
}

int ChildRead(const std::string& file)
{
	StartHost();
	Parameters parameters;
	parameters.sceneFileName = Filename(String(file));
	BaseFile* bf = BaseFile::Alloc();
	if (!OpenFileForRead(bf, parameters.sceneFileName))
		return 3;
	Int32 code = 0;
	{
		Loader loader(&parameters, bf);
		code = loader.OpenCheck();
		if (code == 0)
			code = loader.Read();
		std::printf("reader: code %d, polygons %d\n", code, loader.polygonCount);
	}
	BaseFile::Free(bf);
	return code == 0 ? 0 : 4;
}

int ChildImport(const std::string& file, bool elementLevel)
{
	StartHost();
	BaseContainer world;
	BaseContainer preset;
	if (elementLevel)
		preset.SetInt32(12110, 1);
	world.SetContainer(1002, preset);
	SetWorldPluginData(1027288, world, false);
	kirvo::host::PushFile(file);
	kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::DialogOk, std::string(), 0});
	const bool ok = cCommandPluginKIRVO::RunCommand(GetActiveDocument());
	for (const std::string& line : kirvo::host::GetConsole())
	{
		if (line.size() > 8 && line.compare(line.size() - 8, 8, " seconds") == 0)
			std::printf("  %s\n", line.c_str());
	}
	std::printf("import: %s\n", ok ? "ok" : "failed");
	return ok ? 0 : 5;
}

struct Measure
{
	double seconds = 0;
	long maxRssKb = 0;
	int status = -1;
};

Measure RunChild(const char* self, const std::vector<std::string>& args)
{
	Measure m;
	std::fflush(stdout);
	const auto start = std::chrono::steady_clock::now();
	const pid_t pid = fork();
	if (pid == 0)
	{
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(self));
		for (const std::string& a : args)
			argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		execv(self, argv.data());
		_exit(127);
	}
	int status = 0;
	rusage usage{};
	wait4(pid, &status, 0, &usage);
	m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	m.maxRssKb = usage.ru_maxrss;
	m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return m;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc >= 4 && std::string(argv[1]) == "--child")
	{
		const std::string mode = argv[2];
		if (mode == "write" && argc >= 5)
		{
			// Written in a process of its own, so that the measuring parent stays small.
			const sw::Scene scene = GeneratedScene(std::max(1, std::atoi(argv[4])));
			std::printf("scene: %d elements, %zu triangles, %zu points\n", std::atoi(argv[4]), scene.polygons.size(), scene.points.size());
			return sw::WriteSceneFile(scene, argv[3]) ? 0 : 1;
		}
		if (mode == "read")
			return ChildRead(argv[3]);
		return ChildImport(argv[3], mode == "import-element");
	}
	int elements = 1000, factor = 10;
	std::string folder = (std::filesystem::temp_directory_path() / "kirvo_import_bench").string();
	for (int i = 1; i + 1 < argc; i += 2)
	{
		const std::string a = argv[i];
		if (a == "--elements")
			elements = std::max(1, std::atoi(argv[i + 1]));
		else if (a == "--factor")
			factor = std::max(1, std::atoi(argv[i + 1]));
		else if (a == "--folder")
			folder = argv[i + 1];
	}
	std::filesystem::create_directories(folder);
	struct Size
	{
		const char* label;
		int elements;
		std::string file;
	};
	std::vector<Size> sizes = {{"small", elements, folder + "/Small.KIRVO"}, {"large", elements * factor, folder + "/Large.KIRVO"}};
	for (Size& s : sizes)
	{
		std::printf("%s ", s.label);
		if (RunChild(argv[0], {"--child", "write", s.file, std::to_string(s.elements)}).status != 0)
		{
			std::fprintf(stderr, "cannot write %s\n", s.file.c_str());
			return 1;
		}
	}
	double importTime[2][2] = {};
	double readTime[2] = {};
	bool failed = false;
	for (size_t i = 0; i < sizes.size(); ++i)
	{
		const Size& s = sizes[i];
		for (const char* mode : {"read", "import", "import-element"})
		{
			std::printf("--- %s: %s\n", s.label, mode);
			const Measure m = RunChild(argv[0], {"--child", mode, s.file});
			std::printf("    wall %.3f s, peak memory %.1f MiB, exit %d\n", m.seconds, m.maxRssKb / 1024.0, m.status);
			failed = failed || m.status != 0;
			if (std::string(mode) == "read")
				readTime[i] = m.seconds;
			else
				importTime[i][std::string(mode) == "import" ? 0 : 1] = m.seconds;
		}
	}
	std::printf("=== ratios\n");
	for (int v = 0; v < 2; ++v)
	{
		const char* label = v == 0 ? "default" : "element level";
		std::printf("%s: import / reader  small %.2f, large %.2f (target <= 8)\n", label, importTime[0][v] / readTime[0],
					importTime[1][v] / readTime[1]);
		std::printf("%s: large / small import %.2f for %dx the scene (target <= 12)\n", label, importTime[1][v] / importTime[0][v], factor);
	}
	std::filesystem::remove(sizes[0].file);
	std::filesystem::remove(sizes[1].file);
	return failed ? 1 : 0;
}
