// CreateSceneMaterialFile with 0, 100 and 1,000 records, each iteration against its baselines:
// - fixed cost: the call with no records (every version's maps built, an empty document written)
//   against inserting as many keys as those maps hold into one std::unordered_map<std::string, Row>
//   (target: at most 3x; the call's median in ms is reported too);
// - per material: (call with n records - call with none) / n against writing each material's bytes
//   of the same file to a file with one fwrite per material (aim: at most 10x).
// Run with --benchmark_repetitions to take medians.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "KIRVO_import_XmlMap.h"
#include "KIRVO_import_c4d_Records.h"
#include "MaterialRecords.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A folder of its own in memory for the run's files, removed with them when the run ends.
struct RunFolder {
  std::string path;
  bool own = false;
  RunFolder() {
    char name[] = "/dev/shm/kirvo-material-bench-XXXXXX";
    own = ::mkdtemp(name) != nullptr;
    path = own ? name : "/tmp";
  }
  ~RunFolder() {
    if (!own) return;  // nothing but what this run made is removed
    for (const char* file : {"/empty.c4d", "/set.c4d", "/bytes.bin"}) std::remove((path + file).c_str());
    ::rmdir(path.c_str());
  }
};

std::string Folder() {
  static RunFolder folder;
  return folder.path;
}

// Every key the material maps hold, made unique by its place ("1_8/CHCOL/STATE").
std::vector<std::string> MapKeys() {
  using namespace kirvo::library;
  XmlMap map(1.0);
  std::vector<std::string> keys;
  for (const auto& version : map.enumMaps) {
    const std::string v = Utf8(version.key);
    for (const auto& code : version.value) {
      for (const auto& name : code.value) keys.push_back(v + "/e" + std::to_string(code.key) + "/" + Utf8(name.key));
    }
  }
  for (const auto& version : map.channelMaps) {
    const std::string v = Utf8(version.key);
    for (const auto& channel : version.value) {
      keys.push_back(v + "/c/" + Utf8(channel.key));
      for (const auto& row : channel.value.params) keys.push_back(v + "/c/" + Utf8(channel.key) + "/" + Utf8(row.key));
    }
  }
  for (const auto& version : map.shaderMapsStr) {
    const std::string v = Utf8(version.key);
    for (const auto& kind : version.value) {
      keys.push_back(v + "/k/" + Utf8(kind.key));
      keys.push_back(v + "/i/" + std::to_string(kind.value->id));
      for (const auto& row : kind.value->params) keys.push_back(v + "/k/" + Utf8(kind.key) + "/" + Utf8(row.key));
    }
  }
  for (auto* maps : {&map.shaderDefaultMaps, &map.channelDefaultMaps}) {
    for (const auto& version : *maps) {
      const std::string v = Utf8(version.key);
      for (const auto& set : version.value.sets) {
        keys.push_back(v + "/d/" + Utf8(set.key));
        for (int i = 0; i < set.value.params.count; ++i)
          keys.push_back(v + "/d/" + Utf8(set.key) + "/" + Utf8(set.value.params.items[i]->name));
      }
    }
  }
  return keys;
}

// A material as an export writes it: a version, a few values in most channels, every fifth one
// with grass.
materialtest::RecordSet Records(int n) {
  materialtest::RecordSet set;
  for (int i = 0; i < n; ++i) {
    set.Add(("Material " + std::to_string(i)).c_str())
        .Version(1, 8)
        .Vector("C4D_CHCOL_COLOR", 0.5, 0.4, 0.3)
        .Number("C4D_CHCOL_BRIGHTNESS", 0.9)
        .Text("C4D_CHCOL_MIXMODE", "Multiply")
        .Text("C4D_CHCOL_MODEL", "OrenNayar")
        .Number("C4D_CHDIF_STATE", 1)
        .Number("C4D_CHLUM_STATE", 0)
        .Number("C4D_CHTRA_STATE", 1)
        .Text("C4D_CHTRA_TRAREFPRE", "Glass")
        .Number("C4D_CHTRA_REFRACTION", 1.517)
        .Number("C4D_CHENV_STATE", 0)
        .Number("C4D_CHBUM_STATE", 1)
        .Number("C4D_CHBUM_STRENGTH", 0.4)
        .Number("C4D_CHNOR_STATE", 0)
        .Number("C4D_CHALP_STATE", 0)
        .Number("C4D_CHGLO_STATE", 0)
        .Number("C4D_CHDIS_STATE", 0)
        .Number("C4D_CHILL_GENERATEGI", 1)
        .Number("C4D_CHSIZE_HORSIZE", 100.0)
        .Number("C4D_CHSIZE_VERSIZE", 100.0);
    if (i % 5 == 0) set.Number("C4D_CHGRA_STATE", 1).Number("C4D_CHGRA_DENSITY", 0.2);
  }
  return set;
}

double TimedCall(materialtest::RecordSet& set, const std::string& target) {
  const MaterialRecord* records = set.Count() ? set.Records() : nullptr;
  MaterialRecord none{};
  const auto t0 = Clock::now();
  const int32_t ok = CreateSceneMaterialFile(target.c_str(), "/tmp/tex", records ? records : &none, set.Count(), 1.0,
                                             1.0, 3);
  const auto t1 = Clock::now();
  if (!ok) std::fprintf(stderr, "CreateSceneMaterialFile failed\n");
  return Seconds(t0, t1);
}

std::string ReadAll(const std::string& path) {
  std::string content;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    std::fclose(f);
  }
  return content;
}

struct Row {
  int id = 0;
  int type = 0;
  double value = 0;
};

void BM_FixedCostVsUnorderedMap(benchmark::State& state) {
  const std::vector<std::string> keys = MapKeys();
  materialtest::RecordSet empty;
  const std::string target = Folder() + "/empty.c4d";
  double call = 0;
  double baseline = 0;
  for (auto _ : state) {
    const double c = TimedCall(empty, target);
    const auto t0 = Clock::now();
    {
      std::unordered_map<std::string, Row> map;
      for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], Row{static_cast<int>(i), 1, 1.0});
      benchmark::DoNotOptimize(map.size());
    }
    baseline += Seconds(t0, Clock::now());
    call += c;
    state.SetIterationTime(c);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["keys"] = static_cast<double>(keys.size());
  state.counters["call_ms"] = call / n * 1e3;
  state.counters["unordered_map_ms"] = baseline / n * 1e3;
  state.counters["ratio_call_to_unordered_map"] = call / baseline;
}
BENCHMARK(BM_FixedCostVsUnorderedMap)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PerMaterialVsWritingItsBytes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  materialtest::RecordSet set = Records(n);
  materialtest::RecordSet empty;
  const std::string target = Folder() + "/set.c4d";
  const std::string emptyTarget = Folder() + "/empty.c4d";
  const std::string copy = Folder() + "/bytes.bin";
  double perMaterial = 0;
  double baseline = 0;
  size_t materialBytes = 0;
  for (auto _ : state) {
    const double base = TimedCall(empty, emptyTarget);
    const double full = TimedCall(set, target);
    // The bytes the materials added to the file, written as one piece per material.
    const std::string bytes = ReadAll(target);
    const size_t emptySize = ReadAll(emptyTarget).size();
    materialBytes = (bytes.size() - emptySize) / static_cast<size_t>(n);
    const auto t0 = Clock::now();
    if (FILE* f = std::fopen(copy.c_str(), "wb")) {
      for (int i = 0; i < n; ++i) std::fwrite(bytes.data() + emptySize + static_cast<size_t>(i) * materialBytes, 1, materialBytes, f);
      std::fclose(f);
    }
    const double write = Seconds(t0, Clock::now());
    const double each = (full - base) / n;
    perMaterial += each;
    baseline += write / n;
    state.SetIterationTime(full);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["us_per_material"] = perMaterial / iterations * 1e6;
  state.counters["us_per_material_write"] = baseline / iterations * 1e6;
  state.counters["bytes_per_material"] = static_cast<double>(materialBytes);
  state.counters["ratio_material_to_write"] = perMaterial / baseline;
}
BENCHMARK(BM_PerMaterialVsWritingItsBytes)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
