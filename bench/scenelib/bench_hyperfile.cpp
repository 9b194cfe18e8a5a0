// Writes 100 MB of mixed typed values through HyperFile and the same bytes, in the same pieces
// (one fwrite per value), through one buffered C stream; reports the time ratio writer / fwrite.
// Target: at most 3.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "c4d_hyperfile.h"

using namespace scenelib;

namespace {
constexpr Int64 kTotalBytes = 100ll * 1000 * 1000;

struct Mix {
  Utf16String shortText{"Material_42", kEncodingCodeTable};
  Utf16String longText{"C4D_MATERIAL_CHANNEL_DIFFUSE_TEXTURE_FILE_NAME_\xC3\xA4\xC3\xB6\xC3\xBC", kEncodingUtf8};
  UInt8 block[64] = {};
  // The byte size of each value of one cycle, in order (for the fwrite baseline).
  std::vector<size_t> pieces;

  Mix() {
    for (int i = 0; i < 64; ++i) block[i] = static_cast<UInt8>(i);
    pieces = {9, 5, 9, 25, 2, 2, 9, 17, 5 + 2 * static_cast<size_t>(shortText.Length()), 5, 9, 1 + 4 + 64,
              5 + 2 * static_cast<size_t>(longText.Length()), 5, 9, 1};
  }
  size_t CycleBytes() const {
    size_t n = 0;
    for (size_t p : pieces) n += p;
    return n;
  }
  bool WriteCycle(HyperFile& h, Int32 i) const {
    return h.WriteChunkStart(1000 + (i & 7), 1) && h.WriteInt32(i) && h.WriteFloat(i * 0.5) &&
           h.WriteVector(Vector3(i, -i, 0.25)) && h.WriteBool((i & 1) != 0) && h.WriteUInt8(static_cast<UInt8>(i)) &&
           h.WriteInt64(i) && h.WriteTime(TimeValue::FromSeconds(i)) && h.WriteString(shortText) && h.WriteInt32(-i) &&
           h.WriteFloat(1.0 / (i + 1)) && h.WriteMemory(block, 64) && h.WriteString(longText) && h.WriteInt32(7) &&
           h.WriteFloat(3.0) && h.WriteChunkEnd();
  }
};

std::string TempName(const char* tag) {
  return std::string("/tmp/kirvo_bench_") + tag + "_" + std::to_string(::getpid()) + ".bin";
}

double WriterSeconds(const Mix& mix, Int64 cycles) {
  const std::string name = TempName("hyperfile");
  const auto start = std::chrono::steady_clock::now();
  {
    HyperFile h(nullptr);
    if (!h.Open(kHyperFileIdentDocument, FilePath(Utf16String(name.c_str(), kEncodingUtf8)))) return -1;
    for (Int64 c = 0; c < cycles; ++c) {
      if (!mix.WriteCycle(h, static_cast<Int32>(c))) return -1;
    }
    if (!h.Close()) return -1;
  }
  const auto end = std::chrono::steady_clock::now();
  std::remove(name.c_str());
  return std::chrono::duration<double>(end - start).count();
}

double FwriteSeconds(const Mix& mix, Int64 cycles) {
  const std::string name = TempName("fwrite");
  std::vector<unsigned char> pattern(4096, 0x5A);
  const auto start = std::chrono::steady_clock::now();
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) return -1;
  std::fwrite("QC4DC4D6\0\0R\x08\0", 1, 13, f);
  for (Int64 c = 0; c < cycles; ++c) {
    for (size_t p : mix.pieces) std::fwrite(pattern.data(), 1, p, f);
  }
  if (std::fclose(f) != 0) return -1;
  const auto end = std::chrono::steady_clock::now();
  std::remove(name.c_str());
  return std::chrono::duration<double>(end - start).count();
}

void BM_HyperFileMixedVsFwrite(benchmark::State& state) {
  const Mix mix;
  const Int64 cycles = kTotalBytes / static_cast<Int64>(mix.CycleBytes()) + 1;
  const double bytes = static_cast<double>(cycles) * static_cast<double>(mix.CycleBytes()) + 13;
  double writer = 0;
  double baseline = 0;
  for (auto _ : state) {
    const double b = FwriteSeconds(mix, cycles);
    const double w = WriterSeconds(mix, cycles);
    if (w < 0 || b < 0) {
      state.SkipWithError("writing the temporary file failed");
      return;
    }
    writer += w;
    baseline += b;
    state.SetIterationTime(w);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["MB"] = bytes / 1e6;
  state.counters["writer_MBps"] = bytes / 1e6 / (writer / n);
  state.counters["fwrite_MBps"] = bytes / 1e6 / (baseline / n);
  state.counters["ratio_writer_to_fwrite"] = writer / baseline;  // target: <= 3
  state.SetBytesProcessed(static_cast<int64_t>(bytes * n));
}
BENCHMARK(BM_HyperFileMixedVsFwrite)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
