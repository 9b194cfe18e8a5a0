// Helpers of the reader tests: run a scene file through the Loader and check
// the model it leaves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "c4d_basefile.h"

#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "SceneWriter.h"

namespace readertest {

// One file through OpenCheck and (when that answered 0) Read.
struct SceneRun {
  std::unique_ptr<Parameters> parameters;
  BaseFile* file = nullptr;
  std::unique_ptr<Loader> loader;
  Int32 openCode = 0;
  Int32 readCode = 0;
  bool readDone = false;
  std::vector<std::string> console;

  SceneRun() = default;
  SceneRun(SceneRun&&) = default;
  ~SceneRun();
  // The code of the step that ended the run (0 when both passed).
  Int32 Code() const { return openCode != 0 ? openCode : readCode; }
  // The console lines that start with "Error: ".
  std::vector<std::string> Errors() const;
};

struct Options {
  double scale = 1.0;
  double uvwScale = 1.0;
  std::string fileName = "scene.KIRVO";
  bool read = true;
};

// A fresh temporary folder for this process.
std::string TempFolder();

SceneRun RunBytes(const std::vector<uint8_t>& bytes, const Options& options = Options());
SceneRun RunScene(const scenewriter::Scene& scene, const Options& options = Options());

// Invariants every successful read must leave: indexes inside their arrays,
// equal derived counts, corner counts 3 or 4. Adds test failures.
void ExpectSceneSound(const Loader& loader);

}  // namespace readertest
