// The committed sample files are exactly what the writer makes, and they read.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kirvo_host.h"
#include "ReaderSupport.h"

using namespace scenewriter;

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, so the
// comparison below fails rather than throwing.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each committed sample must equal, byte for byte, what WriteScene produces from the same scene
// builder today. When the writer changes on purpose, the streamed message names the command that
// rewrites the folder.
TEST(SampleFiles, MatchTheWriter) {
  const std::string folder = KIRVO_SAMPLES_DIR;
  EXPECT_EQ(ReadFile(folder + "/House.KIRVO"), WriteScene(MakeHouseScene()))
      << "regenerate with: kirvo_make_samples " << folder;
  EXPECT_EQ(ReadFile(folder + "/Sections-2.13.KIRVO"), WriteScene(MakeAllSectionsScene(kV213, false, false)))
      << "regenerate with: kirvo_make_samples " << folder;
}

TEST(SampleFiles, HouseReads) {
  kirvo::host::Reset();
  // RunScene feeds the house scene through the reader; a nonzero Code means the read failed, and
  // nothing after it would be meaningful.
  readertest::SceneRun run = readertest::RunScene(MakeHouseScene());
  ASSERT_EQ(run.Code(), 0);
  const Loader& l = *run.loader;
  readertest::ExpectSceneSound(l);
  EXPECT_EQ(l.scene.header.counts[SECTION_STORY], 2);
  EXPECT_EQ(l.scene.header.counts[SECTION_ELEMENT], 10);
  EXPECT_EQ(l.scene.polygonCount, l.scene.uvwPolygonCount);
  // 9 * 6 + 4 + 3 = 61 polygons, and by the line above every one of them also has a UVW polygon.
  EXPECT_EQ(l.scene.polygonCount, 9 * 6 + 4 + 3);
  // The lights hang off the last of the ten elements, index 9, and the first light records that
  // index back.
  EXPECT_TRUE(l.scene.elements[9].hasLights);
  EXPECT_EQ(l.scene.lights[0].elementIndex, 9);
  EXPECT_EQ(l.scene.materialRecords[0].validCount, 10);  // two version numbers, six sizes, a texture and its image
  EXPECT_STREQ(l.scene.materialRecords[3].name, "Wood");
  EXPECT_EQ(l.scene.cameras[2].cameraSetIndex, 1);
}

}  // namespace
