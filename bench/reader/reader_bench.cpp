// Reads a generated scene file of about one million polygons (doubles) and
// reports the reader's time as a ratio against reading the file's bytes into
// memory (a new buffer, and one allocated and touched before), all measured in
// this run: the median of the ratios of several interleaved rounds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "c4d_basefile.h"
#include "kirvo_host.h"
#include "mirc4d_Util.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "SceneWriter.h"

namespace {

std::string g_path;
long long g_bytes = 0;

void MakeFile() {
  char folder[] = "/tmp/kirvo-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_path = std::string(folder) + "/grid.KIRVO";
  const std::vector<uint8_t> bytes = scenewriter::WriteScene(scenewriter::MakeGridScene(1000000, true));
  g_bytes = static_cast<long long>(bytes.size());
  if (!scenewriter::WriteBytesFile(bytes, g_path)) {
    std::fprintf(stderr, "cannot write %s\n", g_path.c_str());
    std::exit(1);
  }
}

// The baseline: the whole file into memory with one read.
size_t RawRead() {
  std::FILE* f = std::fopen(g_path.c_str(), "rb");
  if (!f) return 0;
  std::vector<char> buffer(static_cast<size_t>(g_bytes));
  const size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
  std::fclose(f);
  benchmark::DoNotOptimize(buffer.data());
  return got;
}

// The same into a buffer that was allocated and touched before (no page faults).
size_t RawReadWarm() {
  static std::vector<char> buffer(static_cast<size_t>(g_bytes), 1);
  std::FILE* f = std::fopen(g_path.c_str(), "rb");
  if (!f) return 0;
  const size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
  std::fclose(f);
  benchmark::DoNotOptimize(buffer.data());
  return got;
}

// The reader: open check and read of every section.
int ReaderRead(int* polygons) {
  kirvo::host::Reset();
  Parameters parameters;
  parameters.sceneFileName = Filename(g_path.c_str());
  BaseFile* file = BaseFile::Alloc();
  int code = -1;
  if (OpenFileForRead(file, parameters.sceneFileName)) {
    Loader loader(&parameters, file, LoaderOptions{HostReadProgress()});
    code = loader.OpenCheck();
    if (code == 0) code = loader.Read();
    *polygons = loader.polygonCount;
  }
  BaseFile::Free(file);
  return code;
}

void BM_RawRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RawRead());
  state.SetBytesProcessed(state.iterations() * g_bytes);
}

void BM_RawReadWarm(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RawReadWarm());
  state.SetBytesProcessed(state.iterations() * g_bytes);
}

void BM_ReaderRead(benchmark::State& state) {
  int polygons = 0;
  for (auto _ : state) {
    if (ReaderRead(&polygons) != 0) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(state.iterations() * g_bytes);
  state.counters["polygons"] = polygons;
}

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderRead)->Unit(benchmark::kMillisecond);

template <typename F>
double Seconds(F f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  MakeFile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  // The figures: interleaved rounds of each, every ratio taken within its round, medians of the rounds.
  int polygons = 0;
  std::vector<double> raw, warm, reader, ratioRaw, ratioWarm;
  for (int round = 0; round < 7; ++round) {
    raw.push_back(Seconds([] { RawRead(); }));
    warm.push_back(Seconds([] { RawReadWarm(); }));
    reader.push_back(Seconds([&] { ReaderRead(&polygons); }));
    ratioRaw.push_back(reader.back() / raw.back());
    ratioWarm.push_back(reader.back() / warm.back());
  }
  // Where one reader run spends its time: user (parsing) against system (page faults, reads).
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  ReaderRead(&polygons);
  getrusage(RUSAGE_SELF, &after);
  auto ms = [](const timeval& a, const timeval& b) {
    return (b.tv_sec - a.tv_sec) * 1000.0 + (b.tv_usec - a.tv_usec) / 1000.0;
  };
  std::printf("file: %lld bytes, %d polygons\n", g_bytes, polygons);
  std::printf("one reader run: %.1f ms user, %.1f ms system\n", ms(before.ru_utime, after.ru_utime),
              ms(before.ru_stime, after.ru_stime));
  std::printf("medians of 7 rounds: raw read into a new buffer: %.1f ms, into a touched buffer: %.1f ms, reader: %.1f ms\n",
              Median(raw) * 1000, Median(warm) * 1000, Median(reader) * 1000);
  std::printf("ratio reader/raw read: %.2f, reader/touched-buffer read: %.2f (target <= 8)\n", Median(ratioRaw),
              Median(ratioWarm));
  std::remove(g_path.c_str());
  benchmark::Shutdown();
  return 0;
}
