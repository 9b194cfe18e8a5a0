// Writes the committed sample scene files into the given folder, or with --fuzz-seeds the seeds of
// the scene file reader's, the whole import's and the merge's fuzzers into <seeds folder>/
// fuzz_kirvo_reader, fuzz_kirvo_import and fuzz_kirvo_merge. An import seed is two settings bytes
// (see fuzz_kirvo_import) followed by a scene file; a merge seed one settings byte (see
// fuzz_kirvo_merge) followed by a scene file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SceneWriter.h"

namespace {

bool WriteBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty buffer skips fwrite, whose count would be zero; otherwise every byte must be written.
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is called before the result is combined, so the file is always closed, and a failure to
  // flush at close also fails the write.
  return std::fclose(f) == 0 && written;
}

// Each seed folder gets the scene file's bytes with 0, 2 or 1 settings bytes in front, for the
// reader, import and merge fuzzers.
bool WriteFuzzSeeds(const std::string& seeds) {
  using namespace scenewriter;
  const std::string reader = seeds + "/fuzz_kirvo_reader";
  const std::string import = seeds + "/fuzz_kirvo_import";
  const std::string merge = seeds + "/fuzz_kirvo_merge";
  std::error_code error;
  // The error code carries through: a folder is only made if every one before it was, and a
  // failure returns before any file is written.
  std::filesystem::create_directories(reader, error);
  if (!error) std::filesystem::create_directories(import, error);
  if (!error) std::filesystem::create_directories(merge, error);
  if (error) return false;
  struct Seed {
    Scene scene;
    // Each entry gives one import seed and, where its name is not null, a reader seed and a merge
    // seed from the same scene bytes.
    const char* readerName;  // nullptr: an import seed only
    const char* importName;
    uint8_t settings[2];
    const char* mergeName;  // nullptr: no merge seed
    uint8_t mergeSettings;
  };
  // The two house entries share one scene but differ in their settings bytes and so in their
  // import and merge seeds.
  const Seed list[] = {
      {MakeAllSectionsScene(kV250, false, false), "sections-250-floats.KIRVO", "sections-250-floats.bin", {0x2d, 0x12},
       "sections-250-floats.bin", 0x81},
      {MakeAllSectionsScene(kV220, true, true), "sections-220-doubles.KIRVO", "sections-220-doubles.bin", {0xb5, 0x28},
       "sections-220-doubles.bin", 0x5a},
      {MakeAllSectionsScene(kV213, false, false), "sections-213-floats.KIRVO", "sections-213.bin", {0x07, 0x04},
       "sections-213.bin", 0x07},
      {MakeAllSectionsScene(kV210, false, true), "sections-210.KIRVO", "sections-210.bin", {0x19, 0x51}, nullptr, 0},
      {MakeGridScene(16, false, kV211), "grid-211.KIRVO", "grid-211.bin", {0x24, 0x02}, nullptr, 0},
      {MakeHouseScene(), nullptr, "house-250.bin", {0x21, 0x00}, "house-250.bin", 0x80},
      {MakeHouseScene(), nullptr, "house-250-instances-objects.bin", {0x3f, 0xc3}, "house-250-objects.bin", 0x73},
  };
  bool done = true;
  // Writing first and then combining with done attempts every file even after one has failed, and
  // still reports the failure.
  for (const Seed& s : list) {
    const std::vector<uint8_t> file = WriteScene(s.scene);
    // An empty result from WriteScene is taken as a writer failure and ends the whole run at once.
    if (file.empty()) return false;
    if (s.readerName) done = WriteBytes(file, reader + "/" + s.readerName) && done;
    std::vector<uint8_t> input(s.settings, s.settings + 2);
    input.insert(input.end(), file.begin(), file.end());
    done = WriteBytes(input, import + "/" + s.importName) && done;
    if (s.mergeName) {
      std::vector<uint8_t> merged(1, s.mergeSettings);
      merged.insert(merged.end(), file.begin(), file.end());
      done = WriteBytes(merged, merge + "/" + s.mergeName) && done;
    }
  }
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  // Seed mode needs exactly the flag and a folder; otherwise there must be one argument that is
  // not the flag. For example, the flag with no folder gets the usage text and exit code 2.
  const bool seeds = argc == 3 && std::string(argv[1]) == "--fuzz-seeds";
  if (!seeds && (argc != 2 || std::string(argv[1]) == "--fuzz-seeds")) {
    std::fprintf(stderr, "usage: %s <folder>\n       %s --fuzz-seeds <seeds folder>\n", argv[0], argv[0]);
    return 2;
  }
  if (seeds) {
    if (!WriteFuzzSeeds(argv[2])) {
      std::fprintf(stderr, "could not write the fuzz seeds into %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  const std::string folder = argv[1];
  // The second write is tried even when the first fails; ok keeps any failure.
  bool ok = scenewriter::WriteSceneFile(scenewriter::MakeHouseScene(), folder + "/House.KIRVO");
  ok = scenewriter::WriteSceneFile(scenewriter::MakeAllSectionsScene(scenewriter::kV213, false, false),
                                   folder + "/Sections-2.13.KIRVO") && ok;
  if (!ok) {
    std::fprintf(stderr, "could not write the samples into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
