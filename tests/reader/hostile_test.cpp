// Hostile files: one table of mutations with the code and the one "Error: "
// line each gets, and sweeps that truncate and corrupt small valid files.
#include <gtest/gtest.h>

#include <functional>

#include "kirvo_host.h"
#include "ReaderSupport.h"

using namespace scenewriter;
using readertest::ExpectSceneSound;
using readertest::SceneRun;
using readertest::RunBytes;

namespace {

using scenewriter::Scene;  // the scene written, not the reader's model

// Each test starts from a reset host, so console lines and state from earlier tests do not carry
// over.
class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override { kirvo::host::Reset(); }
};

// One hostile file. scene changes the Scene before WriteScene, and bytes patches the written bytes
// at offsets taken from the Layout; either may be null. code is compared with SceneRun::Code, and
// error must begin the only "Error: " line.
struct Mutation {
  const char* what;
  int32_t version;
  std::function<void(Scene&)> scene;                                   // before writing
  std::function<void(std::vector<uint8_t>&, const Layout&)> bytes;     // after writing
  Int32 code;
  const char* error;  // the start of the one "Error: " line
};

// Writes value as an Int32 at the offset the layout recorded under key; for "layer[1]" that offset
// holds the record's text length, as the rows below show.
void Patch(std::vector<uint8_t>& b, const Layout& l, const char* key, int32_t value) {
  PatchInt32(b, l[key], value);
}

// All rows start from MakeAllSectionsScene(version, true, true), and the messages show its counts:
// 8 points, 3 shaders, 3 elements, 2 layers, 2 classes and 1 camera set. Byte figures are a count
// times the least bytes per item: 2147483647 polygons × 12 = 25769803764, 100000000 corners × 4 =
// 400000000, 50000000 UVW corners × 16 = 800000000, and 10000000 parameters × 8 = 80000000. The
// memory share is 20 times the file size with 16 MB as floor, so a 0.8 MB file gets 20 × 0.8 = 16
// MB.
const Mutation kMutations[] = {
    // Trailer counts.
    {"negative count", kV250, [](Scene& s) { s.countOverride[kPoints] = -1; }, nullptr, LOADER_INVALID,
     "Error: Point section, count -1: negative"},
    {"count above the file", kV250, [](Scene& s) { s.countOverride[kPolygons] = 0x7fffffff; }, nullptr,
     LOADER_FILE_END, "Error: Polygon section, count 2147483647: needs at least 25769803764 bytes, "},
    {"more material blocks than shaders", kV250, [](Scene& s) { s.materialBlocks.push_back({}); }, nullptr,
     LOADER_INVALID, "Error: Shader C4D section, count 4: more than the 3 shaders"},
    {"body cut short", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) {
       // Keeps the first 8 bytes of the body and the last 60 bytes of the file, so the file still
       // ends as written while the body is far shorter than its counts claim.
       b.erase(b.begin() + static_cast<long>(l["body"]) + 8, b.end() - 60);
     },
     LOADER_FILE_END, "Error: Body: needs "},
    {"count below the records", kV250, [](Scene& s) { s.countOverride[kCameras] = 1; }, nullptr, LOADER_INVALID,
     "Error: Camera section, end: the sections end at offset "},
    {"junk before the trailer", kV250, [](Scene& s) { s.junkBeforeTrailer = "xyz"; }, nullptr, LOADER_INVALID,
     "Error: Camera section, end: the sections end at offset "},
    // Corner counts.
    {"negative polygon corner count", kV250, [](Scene& s) { s.polygons[1].storedCount = -1; }, nullptr,
     LOADER_INVALID, "Error: Polygon section, record 1: corner count -1 is negative"},
    {"polygon corner count above the record", kV250, [](Scene& s) { s.polygons[1].storedCount = 100000000; },
     nullptr, LOADER_FILE_END, "Error: Polygon section, record 1: corner count 100000000 needs at least 400000000 bytes"},
    {"negative UVW corner count", kV250, [](Scene& s) { s.uvws[2].storedCount = -5; }, nullptr, LOADER_INVALID,
     "Error: Uvw section, record 2: corner count -5 is negative"},
    {"UVW corner count above the record", kV250, [](Scene& s) { s.uvws[2].storedCount = 50000000; }, nullptr,
     LOADER_FILE_END, "Error: Uvw section, record 2: corner count 50000000 needs at least 800000000 bytes"},
    // Indexes.
    {"point index past the points", kV250, [](Scene& s) { s.polygons[0].points[2] = 8; }, nullptr, LOADER_INVALID,
     "Error: Polygon section, record 0: point index 8 outside the 8 records of its section"},
    {"negative point index in a split record", kV250, [](Scene& s) { s.polygons[2].points[4] = -1; }, nullptr,
     LOADER_INVALID, "Error: Polygon section, record 2: point index -1 outside the 8 records"},
    {"shader index past the shaders", kV250, [](Scene& s) { s.polygons[0].shader = 3; }, nullptr, LOADER_INVALID,
     "Error: Polygon section, record 0: shader index 3 outside the 3 records"},
    {"element index of a record that makes nothing", kV250, [](Scene& s) { s.polygons[3].element = 3; }, nullptr,
     LOADER_INVALID, "Error: Polygon section, record 3: element index 3 outside the 3 records"},
    {"layer index past the layers", kV250, [](Scene& s) { s.elements[0].layer = 2; }, nullptr, LOADER_INVALID,
     "Error: Element section, record 0: layer index 2 outside the 2 records"},
    {"negative class index", kV250, [](Scene& s) { s.elements[1].cls = -1; }, nullptr, LOADER_INVALID,
     "Error: Element section, record 1: class index -1 outside the 2 records"},
    {"light element index past the elements", kV250, [](Scene& s) { s.lights[1].element = 3; }, nullptr,
     LOADER_INVALID, "Error: Light section, record 1: element index 3 outside the 3 records of its section (and not -1)"},
    {"camera set index past the sets", kV250, [](Scene& s) { s.cameras[1].cameraSet = 1; }, nullptr, LOADER_INVALID,
     "Error: Camera section, record 1: camera set index 1 outside the 1 records"},
    {"2.13 light position point past the points", kV213, [](Scene& s) { s.lights[0].positionPoint = 8; }, nullptr,
     LOADER_INVALID, "Error: Light section, record 0: position point index 8 outside the 8 records"},
    {"2.13 camera target point negative", kV213, [](Scene& s) { s.cameras[1].targetPoint = -1; }, nullptr,
     LOADER_INVALID, "Error: Camera section, record 1: target point index -1 outside the 8 records"},
    // Texts and sizes.
    {"negative text length", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) { Patch(b, l, "layer[1]", -1); }, LOADER_WRONG_VALUE,
     "Error: Layer section, record 1: text length -1 outside 0 to 1024"},
    {"text length above 1024", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) { Patch(b, l, "layer[1]", 2000); }, LOADER_WRONG_VALUE,
     "Error: Layer section, record 1: text length 2000 outside 0 to 1024"},
    {"text running into the trailer", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) { Patch(b, l, "camera[1]", 200); }, LOADER_FILE_END,
     "Error: Camera section, record 1: 200 bytes at offset "},
    {"texture longer than the file", kV250, [](Scene& s) { s.textures[0].byteLength = 100000; }, nullptr,
     LOADER_TEXTURE_SHORT, "Error: Texture section, record 0: byte length 100000 above the "},
    // Parameter blocks.
    {"negative parameter count", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) { Patch(b, l, "block[0]", -1); }, LOADER_INVALID,
     "Error: Shader C4D section, record 0: parameter count -1 is negative"},
    {"parameter count above the file", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) { Patch(b, l, "block[0]", 10000000); }, LOADER_FILE_END,
     "Error: Shader C4D section, record 0: parameter count 10000000 needs at least 80000000 bytes"},
    {"negative component count", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) { Patch(b, l, "block[0].param[2].countA", -3); },
     LOADER_INVALID, "Error: Shader C4D section, record 0: component count -3 of parameter 2 is negative"},
    {"component count above the file", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) { Patch(b, l, "block[0].param[2].countA", 1000000); },
     LOADER_FILE_END, "Error: Shader C4D section, record 0: component count 1000000 needs at least 8000000 bytes"},
    // Found by the fuzzer: a product of counts that overflows 64 bits.
    {"component counts whose product overflows", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) {
       // countA and the Int32 after it both become 2147483647. Their product, (2^31 − 1)^2 =
       // 4611686014132420609, still fits in 64 bits, and the expected message reports that product
       // before its byte figure.
       PatchInt32(b, l["block[0].param[2].countA"], 0x7fffffff);
       PatchInt32(b, l["block[0].param[2].countA"] + 4, 0x7fffffff);
     },
     LOADER_FILE_END, "Error: Shader C4D section, record 0: component count 4611686014132420609 needs at least "},
    // Records that would make the import need more memory than its share of the file's size.
    {"polygon fan beyond the memory share", kV250,
     [](Scene& s) {
       // Twelve bytes a corner (Float32 UVWs), a polygon made for each.
       s.realsAreDoubles = false;
       // Polygon 0 and UVW 0 are rebuilt as one fan of 400000 corners, each point index cycling
       // through the 8 points. This keeps every index valid while the memory the record calls for
       // grows past the file's share.
       s.polygons[0].points.clear();
       s.uvws[0].corners.clear();
       for (int i = 0; i < 400000; ++i) {
         s.polygons[0].points.push_back(i % 8);
         s.uvws[0].corners.push_back({0.0, 1.0});
       }
     },
     nullptr, LOADER_OUT_OF_MEMORY, "Error: Polygon section, record 0: the import would need more than 91 MB of memory"},
    // A section's own records are counted at its start: the message names how many there are.
    {"cameras beyond the memory share", kV250,
     [](Scene& s) { s.cameras.resize(10000, s.cameras[0]); },
     nullptr, LOADER_OUT_OF_MEMORY,
     "Error: Camera section, 10000 records: the import would need more than 16 MB of memory, the most a scene file "
     "of 0.8 MB may take (20 times its size, at least 16 MB)"},
    {"lights beyond the memory share", kV250,
     [](Scene& s) { s.lights.resize(5000, s.lights[1]); },
     nullptr, LOADER_OUT_OF_MEMORY, "Error: Light section, 5000 records: the import would need more than 16 MB"},
    {"parameter records beyond the memory share", kV250,
     [](Scene& s) { s.materialBlocks[0].resize(100000); },
     nullptr, LOADER_OUT_OF_MEMORY, "Error: Shader C4D section, record 0: the import would need more than 16 MB of memory"},
    {"negative light parameter count", kV250, nullptr,
     [](std::vector<uint8_t>& b, const Layout& l) { Patch(b, l, "light[0].params", -7); }, LOADER_INVALID,
     "Error: Light section, record 0: parameter count -7 is negative"},
};

// Each row starts from a reset host and a freshly built scene, so one row's changes never reach
// the next.
TEST_F(HostileTest, EachMutationGetsItsCodeAndOneErrorLine) {
  for (const Mutation& m : kMutations) {
    kirvo::host::Reset();
    Scene s = MakeAllSectionsScene(m.version, true, true);
    if (m.scene) m.scene(s);
    Layout layout;
    std::vector<uint8_t> bytes = WriteScene(s, &layout);
    if (m.bytes) m.bytes(bytes, layout);
    // RunBytes runs Read only when OpenCheck returns 0, so Code gives the open code for trailer
    // faults and the read code for the rest.
    SceneRun run = RunBytes(bytes);
    EXPECT_EQ(run.Code(), m.code) << m.what;
    const std::vector<std::string> errors = run.Errors();
    // Exactly one error line is allowed: a fault must be reported once, not again by the steps
    // after it.
    ASSERT_EQ(errors.size(), 1u) << m.what;
    EXPECT_EQ(errors[0].rfind(m.error, 0), 0u) << m.what << "\n  got: " << errors[0];
  }
}

// Trailer counts are refused before the options dialog; the rest while reading.
TEST_F(HostileTest, TrailerFaultsAreRefusedByTheOpenCheck) {
  Scene s = MakeAllSectionsScene(kV250, true, true);
  // A negative trailer count is caught by OpenCheck, so Read is never called.
  s.countOverride[kLights] = -2;
  SceneRun run = RunBytes(WriteScene(s));
  EXPECT_EQ(run.openCode, LOADER_INVALID);
  EXPECT_FALSE(run.readDone);
}

// Every run leaves at most one "Error: " line, and a file that reads has a sound model.
void ExpectSafeRun(const std::vector<uint8_t>& bytes, const std::string& what) {
  SceneRun run = RunBytes(bytes);
  EXPECT_LE(run.Errors().size(), 1u) << what;
  if (run.readDone && run.readCode == 0) ExpectSceneSound(*run.loader);
}

// For both versions, every strict prefix, from the empty file up to one byte short, must end with
// a nonzero code and at most one error line.
TEST_F(HostileTest, EveryTruncationIsRefused) {
  for (int32_t version : {kV213, kV250}) {
    const std::vector<uint8_t> bytes = WriteScene(MakeAllSectionsScene(version, false, false));
    for (size_t size = 0; size < bytes.size(); ++size) {
      SceneRun run = RunBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
      EXPECT_NE(run.Code(), 0) << version << " cut at " << size;
      EXPECT_LE(run.Errors().size(), 1u) << version << " cut at " << size;
    }
  }
}

// Each byte is flipped twice: all eight bits with 0xFF, and only the high bit with 0x80, giving
// two runs per byte. A flipped file may still read, and then its model must be sound.
TEST_F(HostileTest, EveryByteFlippedReadsSafely) {
  for (int32_t version : {kV213, kV250}) {
    const std::vector<uint8_t> bytes = WriteScene(MakeAllSectionsScene(version, false, false));
    for (size_t i = 0; i < bytes.size(); ++i) {
      for (uint8_t flip : {uint8_t(0xFF), uint8_t(0x80)}) {
        std::vector<uint8_t> mutated = bytes;
        mutated[i] ^= flip;
        ExpectSafeRun(mutated, std::to_string(version) + " byte " + std::to_string(i));
      }
    }
  }
}

}  // namespace
