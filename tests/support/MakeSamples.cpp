// Writes the committed sample scene files into the given folder.
#include <cstdio>
#include <string>

#include "SceneWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = scenewriter::WriteSceneFile(scenewriter::MakeHouseScene(), folder + "/House.KIRVO");
  ok = scenewriter::WriteSceneFile(scenewriter::MakeAllSectionsScene(scenewriter::kV213, false, false),
                                   folder + "/Sections-2.13.KIRVO") && ok;
  if (!ok) {
    std::fprintf(stderr, "could not write the samples into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
