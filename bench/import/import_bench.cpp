// Whole-process benchmark of the import run. The parent writes two generated scenes (N elements of
// about 1000 triangles each, and ten times as many), then runs each measurement in a child process
// of its own, in several interleaved rounds: the reader alone (open check and read), the import with
// the default settings and the import with the element level on. A child times its own work (the
// reader from the open check to the reader's end, an import from the command to its report), both
// as wall time and as the processor time the child spent (user and system, page faults included),
// and its resident memory when the work starts, and leaves without tearing the document down; the
// parent takes its peak memory (max RSS). The work's own peak is that peak less the memory the
// process held when the work started (libraries, the host, the plug-in's registrations).
//
// Printed per size and measurement: the median times and peak memory, and for the imports the bytes
// the finished document holds (every point, polygon, UVW and normal tag, as the host stores them).
// Then the ratios, each taken within one round and given as the median of the rounds; times are
// the processor times, which the other work of a shared machine disturbs least:
//   default import / reader, small and large scene          target <= 3
//   element-level import / reader, small and large scene    target <= 5
//   large / small default import, time and peak memory       target <= 10.5 for 10x the scene
//   the work's own peak memory / document bytes of the small default import   target <= 2.5
//
//   kirvo_import_bench [--elements N] [--factor F] [--rounds R] [--folder DIR]
//   kirvo_import_bench --child write FILE ELEMENTS | --child read|import|import-element FILE
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "c4d_polygonobject.h"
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
	kirvo::host::SetHomeFolder((std::filesystem::temp_directory_path() / "kirvo_import_bench").string());
	kirvo::host::SetPluginPath(KIRVO_BENCH_PLUGIN_DIR);
	kirvo::host::LoadResourceFolder(std::string(KIRVO_BENCH_PLUGIN_DIR) + "/res");
	OnPluginStart();
	OnPluginMessage(1, nullptr);
}

// Wall time and processor time (user and system) of this process since Start, and its resident
// memory at Start.
struct Clock
{
	std::chrono::steady_clock::time_point wall;
	double processor = 0;
	long startKb = 0;

	static double Processor()
	{
		rusage r{};
		getrusage(RUSAGE_SELF, &r);
		return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
	}
	void Start()
	{
		rusage r{};
		getrusage(RUSAGE_SELF, &r);
		startKb = r.ru_maxrss;
		wall = std::chrono::steady_clock::now();
		processor = Processor();
	}
	double Wall() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(); }
	double Spent() const { return Processor() - processor; }
};

// The child's answer to the parent, then away without tearing anything down.
[[noreturn]] void Answer(int status, double wall, double processor, long startKb, long long documentBytes)
{
	std::printf("result %.6f %.6f %ld %lld\n", wall, processor, startKb, documentBytes);
	std::fflush(stdout);
	_exit(status);
}

void ChildRead(const std::string& file)
{
	StartHost();
	Parameters parameters;
	parameters.sceneFileName = Filename(String(file));
	BaseFile* bf = BaseFile::Alloc();
	Clock clock;
	if (!OpenFileForRead(bf, parameters.sceneFileName))
		Answer(3, 0, 0, 0, 0);
	Int32 code = 0;
	clock.Start();
	{
		Loader loader(&parameters, bf, LoaderOptions{HostReadProgress()});
		code = loader.OpenCheck();
		if (code == 0)
			code = loader.Read();
	}
	Answer(code == 0 ? 0 : 4, clock.Wall(), clock.Spent(), clock.startKb, 0);
}

// Bytes of every variable tag (points, polygons, UVW, normals) below and beside op.
long long DocumentBytes(const BaseObject* op)
{
	long long bytes = 0;
	for (; op; op = op->GetNext())
	{
		for (const BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
			if (const VariableTag* v = dynamic_cast<const VariableTag*>(t))
				bytes += v->GetDataBytes();
		bytes += DocumentBytes(op->GetDown());
	}
	return bytes;
}

void ChildImport(const std::string& file, bool elementLevel)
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
	Clock clock;
	clock.Start();
	const bool ok = cCommandPluginKIRVO::RunCommand(GetActiveDocument());
	const double wall = clock.Wall(), processor = clock.Spent();
	for (const std::string& line : kirvo::host::GetConsole())
	{
		if (line.size() > 8 && line.compare(line.size() - 8, 8, " seconds") == 0)
			std::printf("  %s\n", line.c_str());
	}
	Answer(ok ? 0 : 5, wall, processor, clock.startKb, DocumentBytes(GetActiveDocument()->GetFirstObject()));
}

struct Measure
{
	double wall = 0;
	double seconds = 0;  // processor time
	double peakBytes = 0;
	double ownPeakBytes = 0;  // less the memory held when the work started
	double documentBytes = 0;
	int status = -1;
};

Measure RunChild(const char* self, const std::vector<std::string>& args, bool echo)
{
	Measure m;
	int out[2];
	if (pipe(out) != 0)
		return m;
	std::fflush(stdout);
	const pid_t pid = fork();
	if (pid == 0)
	{
		dup2(out[1], 1);
		close(out[0]);
		close(out[1]);
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(self));
		for (const std::string& a : args)
			argv.push_back(const_cast<char*>(a.c_str()));
		argv.push_back(nullptr);
		execv(self, argv.data());
		_exit(127);
	}
	close(out[1]);
	std::string text;
	char buffer[4096];
	for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
		text.append(buffer, size_t(n));
	close(out[0]);
	int status = 0;
	rusage usage{};
	wait4(pid, &status, 0, &usage);
	m.peakBytes = double(usage.ru_maxrss) * 1024.0;
	m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	const size_t at = text.rfind("result ");
	if (at != std::string::npos)
	{
		long long bytes = 0;
		long startKb = 0;
		std::sscanf(text.c_str() + at, "result %lf %lf %ld %lld", &m.wall, &m.seconds, &startKb, &bytes);
		m.documentBytes = double(bytes);
		m.ownPeakBytes = m.peakBytes - double(startKb) * 1024.0;
		text.erase(at);
	}
	if (echo)
		std::fputs(text.c_str(), stdout);
	return m;
}

double Median(std::vector<double> v)
{
	if (v.empty())
		return 0;
	std::sort(v.begin(), v.end());
	const size_t n = v.size();
	return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
			std::printf("%zu triangles, %zu points\n", scene.polygons.size(), scene.points.size());
			return sw::WriteSceneFile(scene, argv[3]) ? 0 : 1;
		}
		if (mode == "read")
			ChildRead(argv[3]);
		ChildImport(argv[3], mode == "import-element");
	}
	int elements = 1000, factor = 10, rounds = 3;
	std::string folder = (std::filesystem::temp_directory_path() / "kirvo_import_bench").string();
	for (int i = 1; i + 1 < argc; i += 2)
	{
		const std::string a = argv[i];
		if (a == "--elements")
			elements = std::max(1, std::atoi(argv[i + 1]));
		else if (a == "--factor")
			factor = std::max(1, std::atoi(argv[i + 1]));
		else if (a == "--rounds")
			rounds = std::max(1, std::atoi(argv[i + 1]));
		else if (a == "--folder")
			folder = argv[i + 1];
	}
	std::filesystem::create_directories(folder);
	const int k = 22;
	const char* labels[2] = {"small", "large"};
	const int counts[2] = {elements, elements * factor};
	const std::string files[2] = {folder + "/Small.KIRVO", folder + "/Large.KIRVO"};
	for (int s = 0; s < 2; ++s)
	{
		std::printf("%s scene: %d elements, ", labels[s], counts[s]);
		if (RunChild(argv[0], {"--child", "write", files[s], std::to_string(counts[s])}, true).status != 0)
		{
			std::fprintf(stderr, "cannot write %s\n", files[s].c_str());
			return 1;
		}
	}
	const char* modes[3] = {"read", "import", "import-element"};
	// measures[size][mode][round]
	std::vector<Measure> measures[2][3];
	bool failed = false;
	for (int r = 0; r < rounds; ++r)
	{
		for (int s = 0; s < 2; ++s)
		{
			for (int m = 0; m < 3; ++m)
			{
				const bool echo = r == 0 && m > 0;
				if (echo)
					std::printf("--- %s: %s (round 1)\n", labels[s], modes[m]);
				const Measure x = RunChild(argv[0], {"--child", modes[m], files[s]}, echo);
				failed = failed || x.status != 0;
				measures[s][m].push_back(x);
			}
		}
	}
	auto column = [&](int s, int m, double Measure::*field) {
		std::vector<double> v;
		for (const Measure& x : measures[s][m])
			v.push_back(x.*field);
		return v;
	};
	auto ratio = [&](int s1, int m1, int s2, int m2, double Measure::*f1, double Measure::*f2) {
		std::vector<double> v;
		for (int r = 0; r < rounds; ++r)
			v.push_back(measures[s1][m1][size_t(r)].*f1 / measures[s2][m2][size_t(r)].*f2);
		return Median(v);
	};
	std::printf("=== medians of %d rounds\n", rounds);
	for (int s = 0; s < 2; ++s)
	{
		const double triangles = double(counts[s]) * k * k * 2;
		for (int m = 0; m < 3; ++m)
		{
			const double peak = Median(column(s, m, &Measure::peakBytes));
			const double own = Median(column(s, m, &Measure::ownPeakBytes));
			std::printf("%s %-15s %7.3f s (wall %7.3f s), peak %7.1f MiB, own peak %7.1f MiB (%5.1f bytes per triangle)",
						labels[s], modes[m], Median(column(s, m, &Measure::seconds)), Median(column(s, m, &Measure::wall)),
						peak / 1048576.0, own / 1048576.0, own / triangles);
			if (m > 0)
				std::printf(", document %7.1f MiB", Median(column(s, m, &Measure::documentBytes)) / 1048576.0);
			std::printf("\n");
		}
	}
	std::printf("=== ratios (median of the rounds' own ratios)\n");
	std::printf("default import / reader:          small %.2f, large %.2f (target <= 3)\n",
				ratio(0, 1, 0, 0, &Measure::seconds, &Measure::seconds), ratio(1, 1, 1, 0, &Measure::seconds, &Measure::seconds));
	std::printf("element-level import / reader:    small %.2f, large %.2f (target <= 5)\n",
				ratio(0, 2, 0, 0, &Measure::seconds, &Measure::seconds), ratio(1, 2, 1, 0, &Measure::seconds, &Measure::seconds));
	std::printf("large / small default import:     time %.2f, own peak memory %.2f for %dx the scene (target <= 10.5)\n",
				ratio(1, 1, 0, 1, &Measure::seconds, &Measure::seconds), ratio(1, 1, 0, 1, &Measure::ownPeakBytes, &Measure::ownPeakBytes),
				factor);
	std::printf("own peak memory / document bytes: small default import %.2f (target <= 2.5)\n",
				ratio(0, 1, 0, 1, &Measure::ownPeakBytes, &Measure::documentBytes));
	std::filesystem::remove(files[0]);
	std::filesystem::remove(files[1]);
	return failed ? 1 : 0;
}
