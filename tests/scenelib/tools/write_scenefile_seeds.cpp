// Writes the seeds of the scene file reader's fuzzer: small files written by the scene file
// writer, into <seeds folder>/fuzz_scenefile_reader. The files are reproducible (same bytes on
// every run), so the committed seeds change only when the writer does.
//   kirvo_scenefile_seeds <seeds folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "c4d_basecontainer.h"
#include "c4d_customdata.h"
#include "c4d_hyperfile.h"
#include "fake_links.h"
#include "random_writes.h"
#include "test_util.h"

using namespace scenelib;

namespace {

bool Write(const std::string& path, const testutil::Bytes& bytes) {
  if (bytes.empty()) return false;
  testutil::WriteFile(path, bytes);
  return testutil::ReadFile(path) == bytes;
}

// A container with a value of every type, then a two-level parameter id.
testutil::Bytes ContainerOfEveryType() {
  testutil::InstallFakeLinks();
  const auto text = [](const char* utf8) { return Utf16String(utf8, kEncodingUtf8); };
  ValueContainer c(1);
  c.SetInt32(1, 2);
  c.SetFloat(2, 0.5);
  c.SetTime(3, TimeValue::FromFraction(3, 2));
  c.SetVector(4, Vector3(1, 2, 3));
  c.SetValue(5, ValueVariant(Matrix4x3()));
  c.SetInt64(6, 7);
  c.SetString(8, text("M\xC3\xA4"));
  c.SetFilePath(10, FilePath(text("/t")));
  ValueContainer sub(3);
  sub.SetInt32(1, 1);
  c.SetContainer(11, sub);
  c.SetLink(12, nullptr);
  c.SetValue(13, ValueVariant(GuidValue()));
  c.SetValue(15, ValueVariant::OfType(kCustomUnitScale));
  c.SetValue(17, ValueVariant::OfType(kCustomDateTime));
  c.SetValue(18, ValueVariant::OfType(kCustomPreview));
  return testutil::WriteScene([&](HyperFile& h) {
    h.WriteContainer(c);
    ParameterId(ParameterIdLevel(1000, 23), ParameterIdLevel(1001, 19)).Write(&h);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/fuzz_scenefile_reader";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  bool ok = !error;
  for (uint32_t seed = 1; ok && seed <= 6; ++seed) {
    ok = Write(dir + "/random_" + std::to_string(seed) + ".c4d",
               testutil::WriteScene([&](HyperFile& h) { testutil::Apply(testutil::RandomProgram(seed, 25), h); }));
  }
  ok = ok && Write(dir + "/header_only.c4d", testutil::WriteScene([](HyperFile&) {}));
  ok = ok && Write(dir + "/nested.c4d", testutil::WriteScene([](HyperFile& h) {
                     h.WriteChunkStart(110069, 2);
                     h.WriteChunkStart(132, 1);
                     h.WriteInt32(1000);
                     h.WriteString(Utf16String("M\xC3\xA4terial", kEncodingUtf8));
                     h.WriteChunkEnd();
                     h.WriteImage(nullptr, 1104, nullptr, 0);
                     h.WriteChunkEnd();
                   }));
  ok = ok && Write(dir + "/container_all_types.c4d", ContainerOfEveryType());
  if (!ok) {
    std::fprintf(stderr, "could not write the seeds into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
