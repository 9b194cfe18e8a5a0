/*
 * Runs byte buffers as scene files through the Loader and checks the model that a successful read
 * leaves. RunBytes writes the bytes into a per-process temporary folder and opens the file. It
 * calls OpenCheck, and calls Read only when that returns 0 and the options ask for it, then copies
 * the host console into the returned SceneRun. SceneRun owns the Parameters, BaseFile and Loader
 * of a run, because the Loader is given raw pointers to the first two. ExpectSceneSound recounts
 * polygons per shader, element, class, story and layer and compares those tallies and every index
 * range with what the Loader stored.
 */
#include "ReaderSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "kirvo_host.h"
#include "mirc4d_Util.h"
#include "KIRVO_import_c4d_Controller.h"

namespace readertest {

// The Loader goes first because it uses the file; freeing the BaseFile before it would leave the
// Loader pointing at freed memory.
SceneRun::~SceneRun() {
  loader.reset();  // closes the file
  if (file) BaseFile::Free(file);
}

std::vector<std::string> SceneRun::Errors() const {
  std::vector<std::string> lines;
  // rfind with position 0 can only match at the start, so this keeps just the lines that begin
  // with the prefix.
  for (const std::string& line : console)
    if (line.rfind("Error: ", 0) == 0) lines.push_back(line);
  return lines;
}

std::string TempFolder() {
  static std::string folder;
  // Made once and cached in the static, so all runs of the process share one folder, and a run
  // with the same fileName overwrites the previous file.
  if (folder.empty()) {
    std::string pattern = testing::TempDir() + "kirvo-reader-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy. If it
    // fails, the test temp folder itself is used.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    folder = made ? made : testing::TempDir();
  }
  return folder;
}

SceneRun RunBytes(const std::vector<uint8_t>& bytes, const Options& options) {
  SceneRun run;
  const std::string path = TempFolder() + "/" + options.fileName;
  if (!scenewriter::WriteBytesFile(bytes, path)) {
    ADD_FAILURE() << "cannot write " << path;
    // -1 marks a failure of the helper itself; readDone stays false and console stays empty on
    // this path.
    run.openCode = -1;
    return run;
  }
  // Cleared only after the file is written, so console ends up holding just this run's lines.
  kirvo::host::ClearConsole();
  run.parameters = std::make_unique<Parameters>();
  run.parameters->scale = options.scale;
  run.parameters->uvwScale = options.uvwScale;
  run.parameters->sceneFileName = Filename(path.c_str());
  run.file = BaseFile::Alloc();
  if (!OpenFileForRead(run.file, run.parameters->sceneFileName)) {
    ADD_FAILURE() << "cannot open " << path;
    run.openCode = -1;
    return run;
  }
  run.loader = std::make_unique<Loader>(run.parameters.get(), run.file, LoaderOptions{HostReadProgress()});
  run.openCode = run.loader->OpenCheck();
  if (run.openCode == 0 && options.read) {
    run.readCode = run.loader->Read();
    // readDone tells a run that failed OpenCheck apart from one whose Read returned 0, since
    // readCode is 0 in both cases.
    run.readDone = true;
  }
  run.console = kirvo::host::GetConsole();
  return run;
}

SceneRun RunScene(const scenewriter::Scene& scene, const Options& options) {
  return RunBytes(scenewriter::WriteScene(scene), options);
}

void ExpectSceneSound(const Loader& l) {
  const Int32* count = l.header.counts;
  for (Int32 s = 0; s < SECTION_COUNT; ++s) {
    EXPECT_GE(count[s], 0) << SceneSectionName(s);
    // Points and normals are left out of this equality; points are compared just below, and
    // normals are not compared at all.
    if (s != SECTION_POINT && s != SECTION_NORMAL) {
      EXPECT_EQ(l.recordsRead[s], count[s]) << SceneSectionName(s);
    }
  }
  EXPECT_EQ(l.recordsRead[SECTION_POINT], count[SECTION_POINT]);
  EXPECT_LE(count[SECTION_MATERIAL_BLOCK], count[SECTION_SHADER]);
  EXPECT_GE(l.polygonCapacity, l.polygonCount);
  EXPECT_GE(l.uvwPolygonCapacity, l.uvwPolygonCount);

  std::vector<int64_t> shaderPolys(count[SECTION_SHADER]), elementPolys(count[SECTION_ELEMENT]);
  std::vector<int64_t> classPolys(count[SECTION_CLASS]), storyPolys(count[SECTION_STORY]),
      layerPolys(count[SECTION_LAYER]);
  int64_t corners = 0;
  // Element indexes are checked before the polygon loop because each polygon is tallied through
  // its element's class, story and layer.
  for (Int32 e = 0; e < count[SECTION_ELEMENT]; ++e) {
    const SceneElement& el = l.elements[e];
    ASSERT_TRUE(el.layerIndex >= 0 && el.layerIndex < count[SECTION_LAYER]);
    ASSERT_TRUE(el.classIndex >= 0 && el.classIndex < count[SECTION_CLASS]);
    ASSERT_TRUE(el.storyIndex >= 0 && el.storyIndex < count[SECTION_STORY]);
  }
  for (Int32 i = 0; i < l.polygonCount; ++i) {
    const ScenePolygon& p = l.polygons[i];
    ASSERT_TRUE(p.cornerCount == 3 || p.cornerCount == 4) << i;
    // ASSERT returns from this function on failure, so the increments below never use an index
    // outside its tally vector.
    ASSERT_TRUE(p.shaderIndex >= 0 && p.shaderIndex < count[SECTION_SHADER]) << i;
    ASSERT_TRUE(p.elementIndex >= 0 && p.elementIndex < count[SECTION_ELEMENT]) << i;
    for (Int32 c = 0; c < p.cornerCount; ++c)
      ASSERT_TRUE(p.pointIndex[c] >= 0 && p.pointIndex[c] < count[SECTION_POINT]) << i;
    const SceneElement& el = l.elements[p.elementIndex];
    shaderPolys[p.shaderIndex]++;
    elementPolys[p.elementIndex]++;
    classPolys[el.classIndex]++;
    storyPolys[el.storyIndex]++;
    layerPolys[el.layerIndex]++;
    corners += p.cornerCount;
  }
  // The UVW polygons at one width.
  if (l.uvwPolygonCount > 0) {
    ASSERT_TRUE((l.uvwPolygons == nullptr) != (l.uvwPolygonsWide == nullptr));
  }
  // For example, two triangles and one quad give 3 + 3 + 4 = 10 corners.
  EXPECT_EQ(corners, l.cornerTotal);
  for (Int32 i = 0; i < count[SECTION_SHADER]; ++i) EXPECT_EQ(shaderPolys[i], l.shaders[i].polygonCount);
  for (Int32 i = 0; i < count[SECTION_ELEMENT]; ++i) EXPECT_EQ(elementPolys[i], l.elements[i].polygonCount);
  for (Int32 i = 0; i < count[SECTION_CLASS]; ++i) EXPECT_EQ(classPolys[i], l.classes[i].polygonCount);
  for (Int32 i = 0; i < count[SECTION_STORY]; ++i) EXPECT_EQ(storyPolys[i], l.stories[i].polygonCount);
  for (Int32 i = 0; i < count[SECTION_LAYER]; ++i) EXPECT_EQ(layerPolys[i], l.layers[i].polygonCount);

  for (Int32 i = 0; i < count[SECTION_LIGHT]; ++i) {
    const SceneLight& light = l.lights[i];
    // -1 means the light belongs to no element; any other index must also have set hasLights on
    // its element.
    EXPECT_TRUE(light.elementIndex == -1 || (light.elementIndex >= 0 && light.elementIndex < count[SECTION_ELEMENT]));
    if (light.elementIndex >= 0) {
      EXPECT_TRUE(l.elements[light.elementIndex].hasLights);
    }
    EXPECT_LE(light.params.validCount, light.params.paramCount);
  }
  for (Int32 i = 0; i < count[SECTION_CAMERA]; ++i) {
    const Int32 set = l.cameras[i].cameraSetIndex;
    EXPECT_TRUE(set == -1 || (set >= 0 && set < count[SECTION_CAMERA_SET]));
  }
  for (Int32 i = 0; i < count[SECTION_MATERIAL_BLOCK]; ++i) {
    const MaterialRecord& m = l.materialRecords[i];
    EXPECT_LE(m.validCount, m.paramCount);
    // params is null exactly when the block has no parameters, and texture data below follows the
    // same rule with byteLength.
    EXPECT_EQ(m.params == nullptr, m.paramCount == 0);
    EXPECT_EQ(m.headerNumber, l.header.headerNumber);
  }
  for (Int32 i = 0; i < count[SECTION_TEXTURE]; ++i)
    EXPECT_EQ(l.textureData[i] == nullptr, l.textures[i].byteLength == 0);
}

}  // namespace readertest
