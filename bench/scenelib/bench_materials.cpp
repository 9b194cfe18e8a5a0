// A document of 1,000 standard materials, each with a bitmap shader on its colour and an added
// reflectance layer:
// - BM_MaterialDocument: the time per material to build and to save; the save split into the
//   legacy export and restore of every material (its share reported) and the serialisation, which
//   is compared with writing the file's bytes with write(2) in 1 MB blocks (target: at most 1.5x).
//   The save writes a new file beside the target and renames it over the target, so that a failed
//   save never leaves a broken file; the baseline does the same file work (a new file, the rename
//   over the target of the round before). Beside it: the serialisation against the bytes written
//   over the target in place (open with truncation), and what the replace itself costs (the
//   replacing write against the in-place one).
// - BM_MaterialDocumentLoad: the library's own load of the saved document against reading the
//   file's bytes into a buffer with read(2) (aim: at most 3x).
// - BM_MaterialContainer: filling a container with one material's entries (keys and values in the
//   constructor's order) against inserting the same into a std::unordered_map (target: at most 2x);
//   the whole constructor is reported beside it.
// Ratios are the median of the ratios taken within each round.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "c4d_baseshader.h"
#include "c4d_materialreflections.h"

using namespace scenelib;

namespace {

constexpr Int32 kMaterials = 1000;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string TempName(const char* tag) {
  return std::string("/tmp/kirvo_bench_") + tag + "_" + std::to_string(::getpid()) + ".c4d";
}

FilePath Path(const std::string& name) { return FilePath(Utf16String(name.c_str(), kEncodingUtf8)); }

BaseDocument* BuildDocument() {
  BaseDocument* doc = BaseDocument::Allocate();
  if (doc == nullptr) return nullptr;
  for (Int32 i = 0; i < kMaterials; ++i) {
    Material* m = Material::Allocate();
    if (m == nullptr) break;
    m->SetNodeName(Int32ToText(i));
    m->DataContainer().SetVector(2100, Vector3(0.001 * i, 0.5, 0.25));
    AttachBitmapShader(m, 8000, Path("/tex/texture_" + std::to_string(i % 50) + ".jpg"));
    ReflectionLayer* layer = m->NewReflectanceLayer();
    if (layer != nullptr) m->DataContainer().SetFloat(layer->DataIdBase() + kLayerReflectionStrength, 0.3);
    doc->AddMaterial(m, nullptr);
  }
  return doc;
}

// The bytes written with write(2) in blocks of 1 MB into a new file; false when a call fails.
bool WriteBlocks(const std::vector<char>& bytes, const std::string& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const size_t block = 1 << 20;
  for (size_t at = 0; at < bytes.size(); at += block) {
    const size_t n = bytes.size() - at < block ? bytes.size() - at : block;
    if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) {
      ::close(fd);
      return false;
    }
  }
  return ::close(fd) == 0;
}

// The file's bytes written as the save writes them: with write(2) in blocks of 1 MB into a new
// file beside the target, renamed over it. -1 when a call fails.
double ReplaceSeconds(const std::vector<char>& bytes, const std::string& name) {
  const std::string temporary = name + ".tmp";
  const auto start = Clock::now();
  if (!WriteBlocks(bytes, temporary) || std::rename(temporary.c_str(), name.c_str()) != 0) return -1;
  return Seconds(start, Clock::now());
}

// The same bytes written over the target in place (opened and truncated): no atomic replace.
double InPlaceSeconds(const std::vector<char>& bytes, const std::string& name) {
  const auto start = Clock::now();
  if (!WriteBlocks(bytes, name)) return -1;
  return Seconds(start, Clock::now());
}

std::vector<char> ReadAll(const std::string& name) {
  std::vector<char> out;
  if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_MaterialDocument(benchmark::State& state) {
  double build = 0, save = 0, exportRestore = 0, replace = 0, inPlace = 0, bytes = 0;
  std::vector<double> ratios, inPlaceRatios, replaceCosts;
  const std::string name = TempName("materials");
  const std::string plain = TempName("write");
  const std::string overwritten = TempName("overwrite");
  for (auto _ : state) {
    const auto t0 = Clock::now();
    BaseDocument* doc = BuildDocument();
    const auto t1 = Clock::now();
    if (doc == nullptr || !WriteDocumentFile(doc, Path(name))) {
      state.SkipWithError("building or saving the document failed");
      BaseDocument::Destroy(doc);
      return;
    }
    const auto t2 = Clock::now();
    // The legacy export and restore that every save runs, alone, over the same materials.
    for (GeListNode* m = doc->FirstMaterial(); m != nullptr; m = m->Next()) {
      MaterialReflections* r = static_cast<Material*>(m)->Reflections();
      r->ExportLegacyChannels();
      r->RestoreAfterExport();
    }
    const auto t3 = Clock::now();
    BaseDocument::Destroy(doc);
    const std::vector<char> file = ReadAll(name);
    // Both baselines, in turns first, each over its own target that the round before left.
    double w = 0, p = 0;
    if (state.iterations() % 2 == 0) {
      w = ReplaceSeconds(file, plain);
      p = InPlaceSeconds(file, overwritten);
    } else {
      p = InPlaceSeconds(file, overwritten);
      w = ReplaceSeconds(file, plain);
    }
    if (w < 0 || p < 0) {
      state.SkipWithError("writing the baseline failed");
      return;
    }
    const double serialise = Seconds(t1, t2) - Seconds(t2, t3);
    build += Seconds(t0, t1);
    save += Seconds(t1, t2);
    exportRestore += Seconds(t2, t3);
    replace += w;
    inPlace += p;
    ratios.push_back(serialise / w);
    inPlaceRatios.push_back(serialise / p);
    replaceCosts.push_back(w / p);
    bytes = static_cast<double>(file.size());
    state.SetIterationTime(Seconds(t0, t2));
  }
  std::remove(name.c_str());
  std::remove(plain.c_str());
  std::remove(overwritten.c_str());
  const double n = static_cast<double>(state.iterations());
  const double serialise = (save - exportRestore) / n;
  state.counters["MB"] = bytes / 1e6;
  state.counters["build_us_per_material"] = build / n / kMaterials * 1e6;
  state.counters["save_us_per_material"] = save / n / kMaterials * 1e6;
  state.counters["export_restore_share"] = exportRestore / save;
  state.counters["serialise_ms"] = serialise * 1e3;
  state.counters["write_1MB_blocks_replace_ms"] = replace / n * 1e3;
  state.counters["write_1MB_blocks_in_place_ms"] = inPlace / n * 1e3;
  state.counters["ratio_serialise_to_write"] = Median(ratios);  // target: <= 1.5
  state.counters["ratio_serialise_to_write_in_place"] = Median(inPlaceRatios);
  state.counters["ratio_replace_to_in_place"] = Median(replaceCosts);  // the atomic replace's own cost
}
BENCHMARK(BM_MaterialDocument)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The file's bytes read into a buffer of their size with read(2), the file opened and closed.
double ReadSeconds(const std::string& name, std::vector<char>* buffer) {
  const auto start = Clock::now();
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t at = 0;
  while (at < buffer->size()) {
    const ssize_t n = ::read(fd, buffer->data() + at, buffer->size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  ::close(fd);
  if (at != buffer->size()) return -1;
  return Seconds(start, Clock::now());
}

void BM_MaterialDocumentLoad(benchmark::State& state) {
  const std::string name = TempName("load");
  BaseDocument* doc = BuildDocument();
  const bool saved = doc != nullptr && WriteDocumentFile(doc, Path(name));
  BaseDocument::Destroy(doc);
  std::vector<char> buffer(ReadAll(name).size());
  if (!saved || buffer.empty()) {
    state.SkipWithError("saving the document failed");
    return;
  }
  std::vector<double> ratios;
  double load = 0, baseline = 0;
  for (auto _ : state) {
    const double r = ReadSeconds(name, &buffer);
    const auto t0 = Clock::now();
    Int32 error = 0;
    BaseDocument* read = LoadDocumentFile(Path(name), kLoadObjects | kLoadMaterials, &error);
    const auto t1 = Clock::now();
    if (read == nullptr || r < 0) {
      state.SkipWithError("loading the document failed");
      break;
    }
    BaseDocument::Destroy(read);
    load += Seconds(t0, t1);
    baseline += r;
    ratios.push_back(Seconds(t0, t1) / r);
    state.SetIterationTime(Seconds(t0, t1));
  }
  std::remove(name.c_str());
  const double n = static_cast<double>(state.iterations());
  state.counters["MB"] = static_cast<double>(buffer.size()) / 1e6;
  state.counters["load_ms"] = load / n * 1e3;
  state.counters["read_into_buffer_ms"] = baseline / n * 1e3;
  state.counters["ratio_load_to_read"] = Median(ratios);  // aim: <= 3
}
BENCHMARK(BM_MaterialDocumentLoad)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_MaterialContainer(benchmark::State& state) {
  // One material's entries as its constructor sets them.
  std::vector<std::pair<Int32, ValueVariant>> entries;
  {
    Material* m = Material::Allocate();
    ValueContainerIterator it(&m->DataContainer());
    Int32 key = 0;
    const ValueVariant* value = nullptr;
    while (it.Next(&key, &value)) entries.emplace_back(key, *value);
    Material::Destroy(&m);
  }
  const int rounds = 200;
  double container = 0, baseline = 0, constructor = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
      ValueContainer c;
      for (const auto& e : entries) c.SetValue(e.first, e.second);
      benchmark::DoNotOptimize(c.Count());
    }
    const auto t1 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
      std::unordered_map<Int32, ValueVariant> map;
      for (const auto& e : entries) map.emplace(e.first, e.second);
      benchmark::DoNotOptimize(map.size());
    }
    const auto t2 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
      Material* m = Material::Allocate();
      benchmark::DoNotOptimize(m);
      Material::Destroy(&m);
    }
    const auto t3 = Clock::now();
    container += Seconds(t0, t1);
    baseline += Seconds(t1, t2);
    constructor += Seconds(t2, t3);
    state.SetIterationTime(Seconds(t0, t1) / rounds);
  }
  const double n = static_cast<double>(state.iterations()) * rounds;
  state.counters["entries"] = static_cast<double>(entries.size());
  state.counters["container_us"] = container / n * 1e6;
  state.counters["unordered_map_us"] = baseline / n * 1e6;
  state.counters["ratio_container_to_unordered_map"] = container / baseline;  // target: <= 2
  state.counters["material_constructor_us"] = constructor / n * 1e6;
}
BENCHMARK(BM_MaterialContainer)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
