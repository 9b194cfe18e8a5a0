// Writes the committed sample scene files into the given folder, or with
// --fuzz-seeds the reader's fuzz seeds.
#include <cstdio>
#include <string>

#include "SceneWriter.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  if (folder == "--fuzz-seeds" && argc == 2) {
    std::fprintf(stderr, "usage: %s --fuzz-seeds <folder>\n", argv[0]);
    return 2;
  }
  if (folder == "--fuzz-seeds") {
    using namespace scenewriter;
    const std::string seeds = argv[2];
    bool done = WriteSceneFile(MakeAllSectionsScene(kV250, false, false), seeds + "/sections-250-floats.KIRVO");
    done = WriteSceneFile(MakeAllSectionsScene(kV220, true, true), seeds + "/sections-220-doubles.KIRVO") && done;
    done = WriteSceneFile(MakeAllSectionsScene(kV213, false, false), seeds + "/sections-213-floats.KIRVO") && done;
    done = WriteSceneFile(MakeAllSectionsScene(kV210, false, true), seeds + "/sections-210.KIRVO") && done;
    done = WriteSceneFile(MakeGridScene(16, false, kV211), seeds + "/grid-211.KIRVO") && done;
    return done ? 0 : 1;
  }
  bool ok = scenewriter::WriteSceneFile(scenewriter::MakeHouseScene(), folder + "/House.KIRVO");
  ok = scenewriter::WriteSceneFile(scenewriter::MakeAllSectionsScene(scenewriter::kV213, false, false),
                                   folder + "/Sections-2.13.KIRVO") && ok;
  if (!ok) {
    std::fprintf(stderr, "could not write the samples into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
