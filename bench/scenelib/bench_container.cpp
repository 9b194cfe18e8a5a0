// Builds a ValueContainer of 200000 keys (set, then look up each key) and reports the time as a
// ratio against the same operations on a std::unordered_map<int, int> in the same run. The
// container keeps insertion order and owns a ValueVariant per entry, so some factor is expected;
// what matters is that it stays flat as the container grows (no quadratic lookups).
#include <benchmark/benchmark.h>

#include <chrono>
#include <unordered_map>

#include "c4d_basecontainer.h"

using namespace scenelib;

namespace {
void BM_ContainerBuildVsUnorderedMap(benchmark::State& state) {
  const Int32 n = static_cast<Int32>(state.range(0));
  double container = 0;
  double baseline = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    {
      ValueContainer c;
      Int64 sum = 0;
      for (Int32 k = 0; k < n; ++k) c.SetInt32(k * 7919, k);
      for (Int32 k = 0; k < n; ++k) sum += c.GetInt32(k * 7919);
      benchmark::DoNotOptimize(sum);
    }
    auto t1 = std::chrono::steady_clock::now();
    {
      std::unordered_map<int, int> m;
      long long sum = 0;
      for (int k = 0; k < n; ++k) m[k * 7919] = k;
      for (int k = 0; k < n; ++k) sum += m.find(k * 7919)->second;
      benchmark::DoNotOptimize(sum);
    }
    auto t2 = std::chrono::steady_clock::now();
    const double c = std::chrono::duration<double>(t1 - t0).count();
    container += c;
    baseline += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(c);
  }
  state.counters["ns_per_key"] = container / static_cast<double>(state.iterations()) / n * 1e9;
  state.counters["ratio_container_to_unordered_map"] = container / baseline;
}
BENCHMARK(BM_ContainerBuildVsUnorderedMap)->Arg(1000)->Arg(20000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
