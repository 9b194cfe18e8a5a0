// Writes 100 MB of mixed typed values through HyperFile, and the same bytes (read back from the
// writer's file before the timing) with write() in blocks of 1 MB; reports the time ratio
// writer / write(), each including the file's open and close. Target: at most 1.5. For comparison
// also the same bytes written in the byte file's own pieces of 16384 bytes against the 1 MB blocks.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  // The byte size of each value of one cycle, in order.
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

double WriterSeconds(const Mix& mix, Int64 cycles, std::vector<char>* bytes) {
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
  if (bytes != nullptr) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return -1;
    std::fseek(f, 0, SEEK_END);
    bytes->resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const size_t got = std::fread(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
    if (got != bytes->size()) return -1;
  }
  std::remove(name.c_str());
  return std::chrono::duration<double>(end - start).count();
}

// The baseline: the writer's bytes with write() in blocks of 1 MB (or of the given size).
double WriteSeconds(const std::vector<char>& bytes, size_t block = size_t(1) << 20) {
  const std::string name = TempName("write");
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min(block, bytes.size() - at);
    const ssize_t done = ::write(fd, bytes.data() + at, n);
    if (done <= 0) {
      ::close(fd);
      return -1;
    }
    at += size_t(done);
  }
  if (::close(fd) != 0) return -1;
  const auto end = std::chrono::steady_clock::now();
  std::remove(name.c_str());
  return std::chrono::duration<double>(end - start).count();
}

void BM_HyperFileMixedVsWrite(benchmark::State& state) {
  const Mix mix;
  const Int64 cycles = kTotalBytes / static_cast<Int64>(mix.CycleBytes()) + 1;
  std::vector<char> bytes;
  if (WriterSeconds(mix, cycles, &bytes) < 0) {
    state.SkipWithError("writing the temporary file failed");
    return;
  }
  WriteSeconds(bytes);  // the first large write of a run also pays for the file system's warm-up
  std::vector<double> ratios, pieces;
  double writer = 0;
  double baseline = 0;
  for (auto _ : state) {
    const double b = WriteSeconds(bytes);
    const double w = WriterSeconds(mix, cycles, nullptr);
    // The byte file hands its bytes over in pieces of 16384: that alone, for comparison.
    const double p = WriteSeconds(bytes, 16384);
    if (w < 0 || b < 0 || p < 0) {
      state.SkipWithError("writing the temporary file failed");
      return;
    }
    writer += w;
    baseline += b;
    ratios.push_back(w / b);
    pieces.push_back(p / b);
    if (std::getenv("KIRVO_BENCH_VERBOSE") != nullptr) std::fprintf(stderr, "writer %.1f ms, write() %.1f ms\n", w * 1e3, b * 1e3);
    state.SetIterationTime(w);
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(pieces.begin(), pieces.end());
  const double n = static_cast<double>(state.iterations());
  const double mb = static_cast<double>(bytes.size()) / 1e6;
  state.counters["MB"] = mb;
  state.counters["writer_MBps"] = mb / (writer / n);
  state.counters["write_MBps"] = mb / (baseline / n);
  state.counters["ratio_writer_to_write"] = ratios[ratios.size() / 2];  // median; target: <= 1.5
  state.counters["ratio_16k_pieces_to_write"] = pieces[pieces.size() / 2];
  state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(bytes.size()) * n));
}
BENCHMARK(BM_HyperFileMixedVsWrite)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
