// Two measurements, each against a baseline in the same iteration:
// - a hash map of 12,000 text keys built and every key looked up once, against std::unordered_map
//   with the same host String keys (target: at most 2x);
// - the light step of an import of 10,000 lights from a 2.50 file, each with a parameter block like
//   the sample's, against the camera step of an import of 10,000 cameras (target: at most 3x); the
//   steps are timed by the run's own report lines.
// The counters give the ratio; run with --benchmark_repetitions to take medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "kirvo_host.h"
#include "mirc4d_Map.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Main.h"
#include "SceneWriter.h"

namespace sw = scenewriter;

namespace {

struct StringHash
{
	size_t operator()(const String& s) const { return std::hash<std::u32string>()(s.GetU32()); }
};

std::vector<String> Keys(int n)
{
	static const char* const groups[] = {"GEN", "DET", "VIS", "PHO", "CAU", "NOI", "SHA", "LEN", "CHCOL", "CHREF"};
	std::vector<String> keys;
	for (int i = 0; i < n; ++i)
		keys.push_back(String(("C4D_" + std::string(groups[i % 10]) + "_PARAM" + std::to_string(i)).c_str()));
	return keys;
}

void BM_HashMapVsUnorderedMap(benchmark::State& state)
{
	const std::vector<String> keys = Keys(static_cast<int>(state.range(0)));
	double map = 0;
	double baseline = 0;
	for (auto _ : state)
	{
		const auto t0 = std::chrono::steady_clock::now();
		{
			HashMap<String, int> m;
			long long sum = 0;
			for (size_t i = 0; i < keys.size(); ++i)
				*m.FindOrInsert(keys[i]) = static_cast<int>(i);
			for (const String& key : keys)
				sum += *m.Find(key);
			benchmark::DoNotOptimize(sum);
		}
		const auto t1 = std::chrono::steady_clock::now();
		{
			std::unordered_map<String, int, StringHash> m;
			long long sum = 0;
			for (size_t i = 0; i < keys.size(); ++i)
				m[keys[i]] = static_cast<int>(i);
			for (const String& key : keys)
				sum += m.find(key)->second;
			benchmark::DoNotOptimize(sum);
		}
		const auto t2 = std::chrono::steady_clock::now();
		const double m = std::chrono::duration<double>(t1 - t0).count();
		map += m;
		baseline += std::chrono::duration<double>(t2 - t1).count();
		state.SetIterationTime(m);
	}
	state.counters["baseline_ms"] = baseline / static_cast<double>(state.iterations()) * 1e3;
	state.counters["ratio_map_to_unordered_map"] = map / baseline;
}
BENCHMARK(BM_HashMapVsUnorderedMap)->Arg(12000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The sample's lamp block, made a spot so that each light has a target like each camera.
sw::ParamBlock SampleBlock()
{
	sw::ParamBlock block = sw::SampleLampBlock();
	for (sw::Param& p : block)
	{
		if (p.name == "C4D_GEN_Type")
			p.text = "Spot";
	}
	return block;
}

// 10,000 spots with targets, or 10,000 cameras, on an otherwise empty 2.50 scene.
sw::Scene StepScene(bool lights, int count)
{
	sw::Scene s;
	s.shaders = {{"Plain", 0, 0, {0.5, 0.5, 0.5}}};
	s.layers = {"Layer"};
	s.classes = {{1, "Lamp"}};
	s.stories = {{0, "Ground", {0, 3}}};
	// A large embedded file keeps both scenes above the reader's floor for the memory an import may
	// take; only the read sees it.
	s.textures = {{"padding", "padding.bin", std::string(4 << 20, 'x'), {}}};
	const sw::ParamBlock block = SampleBlock();
	for (int i = 0; i < count; ++i)
	{
		const sw::Vec at{double(i % 100), 3.0, double(i / 100)};
		const sw::Vec target{at.x, 0.0, at.z};
		if (lights)
		{
			sw::Light l;
			l.name = "Lamp";
			l.number = i;
			l.kind = 2;
			l.position = at;
			l.target = target;
			l.params = block;
			s.lights.push_back(l);
		}
		else
		{
			sw::Camera c;
			c.name = "View";
			c.number = i;
			c.position = at;
			c.target = target;
			s.cameras.push_back(c);
		}
	}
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

// Imports the file and answers the seconds of the report line that starts with `step`.
double StepSeconds(const std::string& file, const std::string& step)
{
	StartHost();
	kirvo::host::PushFile(file);
	// The options dialog confirmed as it opens: an import into the active document.
	kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::DialogOk, std::string(), 0});
	if (!cCommandPluginKIRVO::RunCommand(GetActiveDocument()))
	{
		std::fprintf(stderr, "import of %s failed\n", file.c_str());
		std::exit(1);
	}
	for (const std::string& line : kirvo::host::GetConsole())
	{
		if (line.compare(0, step.size(), step) == 0)
			return std::atof(line.c_str() + step.size());
	}
	std::fprintf(stderr, "no line %s\n", step.c_str());
	std::exit(1);
}

void BM_LightStepVsCameraStep(benchmark::State& state)
{
	const int count = static_cast<int>(state.range(0));
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kirvo-light-bench";
	std::filesystem::create_directories(folder);
	const std::string lightFile = (folder / "Lights.KIRVO").string();
	const std::string cameraFile = (folder / "Cameras.KIRVO").string();
	if (!sw::WriteSceneFile(StepScene(true, count), lightFile) || !sw::WriteSceneFile(StepScene(false, count), cameraFile))
	{
		state.SkipWithError("cannot write the scenes");
		return;
	}
	double lights = 0;
	double cameras = 0;
	for (auto _ : state)
	{
		const double l = StepSeconds(lightFile, "Lights Create Time:");
		cameras += StepSeconds(cameraFile, "Cameras Create Time:");
		lights += l;
		state.SetIterationTime(l);
	}
	kirvo::host::Reset();
	state.counters["camera_step_ms"] = cameras / static_cast<double>(state.iterations()) * 1e3;
	state.counters["ratio_lights_to_cameras"] = lights / cameras;
	std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LightStepVsCameraStep)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
