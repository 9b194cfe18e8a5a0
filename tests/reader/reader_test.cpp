// The scene file reader: identify, versions, trailer and count table, every
// section of every accepted version, conversions, splitting, texts, cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include <unistd.h>

#include "c4d_general.h"
#include "kirvo_host.h"
#include "mirc4d_Util.h"
#include "ReaderSupport.h"

using namespace scenewriter;
using readertest::ExpectSceneSound;
using readertest::Options;
using readertest::SceneRun;
using readertest::RunBytes;
using readertest::RunScene;

namespace {

using scenewriter::Scene;  // the scene written, not the reader's model

// Angles that the reader converts are checked against multiples of kPi with EXPECT_NEAR, because
// the conversion need not be exact to the last bit.
constexpr double kPi = 3.14159265358979323846;

// Resetting the host clears pushed key answers, resource strings, status history and armed
// allocation failures between tests.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { kirvo::host::Reset(); }
};

std::string Utf8(const String& s) { return s.GetUtf8(); }

// ---- identify ----------------------------------------------------------------------------------------

TEST_F(ReaderTest, IdentifyNeedsSuffixAndSevenMagicBytes) {
  // Identify needs a ".KIRVO" suffix, compared without regard to case, and the seven bytes
  // "KRVOBIN". A name that is only "KIRVO", a wrong seventh byte, or fewer than seven bytes are
  // each refused.
  struct Case {
    const char* name;
    const char* bytes;
    size_t size;
    bool expected;
  } cases[] = {
      {"a.KIRVO", "KRVOBIN\0", 8, true},
      {"a.kirvo", "KRVOBIN\0", 8, true},
      {"a.KIRVO", "KRVOBINX", 8, true},  // the eighth byte is not compared
      {"a.KIRVO", "KRVOBIM\0", 8, false},
      {"a.KIRV", "KRVOBIN\0", 8, false},
      {"KIRVO", "KRVOBIN\0", 8, false},
      {"a.KIRVO", "KRVOBI", 6, false},
  };
  // The failure message shows the name and the raw bytes, including any zero byte, because the
  // string is built with an explicit length.
  for (const Case& c : cases)
    EXPECT_EQ(Loader::Identify(Filename(c.name), c.bytes, static_cast<Int>(c.size)), c.expected)
        << c.name << " " << std::string(c.bytes, c.size);
}

// ---- versions ---------------------------------------------------------------------------------------

TEST_F(ReaderTest, VersionTable) {
  // Every version maps to an open code and a display name. Refused versions keep their real name,
  // while versions not in the table report "Unknown" with their own code.
  struct Case {
    int32_t version;
    Int32 code;
    const char* name;
  } cases[] = {
      {20000, IMPORT_VERSION_REFUSED, "2.00"}, {20001, IMPORT_VERSION_REFUSED, "2.01"},
      {20005, IMPORT_VERSION_REFUSED, "2.05"}, {20006, IMPORT_VERSION_REFUSED, "2.06"},
      {20010, 0, "2.10"}, {20011, 0, "2.11"}, {20012, 0, "2.12"}, {20013, 0, "2.13"},
      {20200, 0, "2.20"}, {20500, 0, "2.50"},
      {20002, IMPORT_VERSION_UNKNOWN, "Unknown"}, {20007, IMPORT_VERSION_UNKNOWN, "Unknown"},
      {20014, IMPORT_VERSION_UNKNOWN, "Unknown"}, {0, IMPORT_VERSION_UNKNOWN, "Unknown"},
      {-20500, IMPORT_VERSION_UNKNOWN, "Unknown"}, {30000, IMPORT_VERSION_UNKNOWN, "Unknown"},
  };
  for (const Case& c : cases) {
    // The two flags after the version select double-width reals and long texts, the same order
    // used elsewhere in this file.
    Scene s = MakeAllSectionsScene(c.version, true, true);
    SceneRun run = RunScene(s);
    EXPECT_EQ(run.openCode, c.code) << c.version;
    EXPECT_EQ(Utf8(run.loader->header.versionName), c.name) << c.version;
    // Only accepted versions go on to a read. Those must finish with code 0, no errors and a
    // self-consistent model.
    if (c.code == 0) {
      EXPECT_EQ(run.readCode, 0) << c.version;
      // The streamed Errors()[0] is evaluated only when the expectation fails, that is when the
      // list is not empty, so it never indexes an empty vector.
      EXPECT_TRUE(run.Errors().empty()) << run.Errors()[0];
      ExpectSceneSound(*run.loader);
    }
  }
}

TEST_F(ReaderTest, VersionTextReplacesTheNameFrom213) {
  Scene s = MakeAllSectionsScene(kV213, true, true);
  s.versionText = "2.13b";
  SceneRun run = RunScene(s);
  ASSERT_EQ(run.Code(), 0);
  EXPECT_EQ(Utf8(run.loader->header.versionName), "2.13b");
  // The version text is eight bytes with no terminating zero. The name must still hold all eight
  // characters, so the field is bounded by its length and not only by a zero byte.
  s.versionText = std::string("12345678", 8);  // all eight bytes, no zero
  SceneRun full = RunScene(s);
  ASSERT_EQ(full.Code(), 0);
  EXPECT_EQ(Utf8(full.loader->header.versionName), "12345678");
}

TEST_F(ReaderTest, OpenCheckCodes) {
  Scene s = MakeAllSectionsScene(kV250, true, true);
  Options other;
  other.fileName = "scene.txt";
  EXPECT_EQ(RunScene(s, other).openCode, IMPORT_NOT_RECOGNISED);
  // An empty byte vector has its own code, separate from a header that is cut short.
  EXPECT_EQ(RunBytes({}).openCode, IMPORT_EMPTY_FILE);

  // A header cut short, or a header text above 1024 bytes.
  std::vector<uint8_t> bytes = WriteScene(s);
  // The first 270 bytes end inside the header, so the header cannot be read in full.
  EXPECT_EQ(RunBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 270)).openCode, IMPORT_HEADER_FAILED);
  // 1024 bytes is the largest header text accepted. At 1025 the open fails with exactly one error
  // naming the length and the range.
  s.headerText2 = std::string(1024, 'h');
  EXPECT_EQ(RunScene(s).Code(), 0);
  s.headerText2 = std::string(1025, 'h');
  SceneRun longText = RunScene(s);
  EXPECT_EQ(longText.openCode, IMPORT_HEADER_FAILED);
  ASSERT_EQ(longText.Errors().size(), 1u);
  EXPECT_EQ(longText.Errors()[0], "Error: Header: text length 1025 outside 0 to 1024");

  // A file shorter than its trailer cannot give its counts.
  s = MakeAllSectionsScene(kV250, true, true);
  bytes = WriteScene(s);
  Layout layout;
  WriteScene(s, &layout);
  // The Layout filled by WriteScene gives the offset where the body starts. resize then leaves
  // exactly 55 bytes, cutting the header copy or padding it with zeros.
  std::vector<uint8_t> headerOnly(bytes.begin(), bytes.begin() + layout["body"]);
  headerOnly.resize(55, 0);
  EXPECT_EQ(RunBytes(headerOnly).openCode, IMPORT_HEADER_FAILED);
}

// ---- trailer and count table ------------------------------------------------------------------------

TEST_F(ReaderTest, CountTablePrintsAllFifteenCounts) {
  // Both trailer sizes are covered. Versions from kV220 on report Shader C4D and CameraSet counts,
  // while the 2.13 file prints 0 for those two lines.
  for (int32_t version : {kV213, kV250}) {
    SceneRun run = RunScene(MakeAllSectionsScene(version, true, true));
    ASSERT_EQ(run.Code(), 0);
    const bool v220 = version >= kV220;
    const std::string dashes(55, '-');
    const std::vector<std::string> expected = {
        std::string("Binary file version: ") + (v220 ? "2.50" : "2.13"),
        dashes,
        "Filename:  scene.KIRVO",
        dashes,
        "Loader: Shader cnt:               3",
        "Loader: Texture cnt:              2",
        "Loader: Shader Internal cnt:      3",
        std::string("Loader: Shader C4D cnt:           ") + (v220 ? "3" : "0"),
        "Loader: Class cnt:                2",
        "Loader: Story cnt:                1",
        "Loader: Layer cnt:                2",
        "Loader: Element cnt:              3",
        "Loader: Point cnt:                8",
        "Loader: Uvw cnt:                  4",
        "Loader: Normal cnt:               2",
        "Loader: Polygon cnt:              4",
        "Loader: Light cnt:                2",
        std::string("Loader: CameraSet cnt:            ") + (v220 ? "1" : "0"),
        "Loader: Camera cnt:               2",
        dashes,
    };
    // The whole console is compared line by line, so both order and column alignment matter.
    EXPECT_EQ(run.console, expected) << version;
  }
}

// The trailer holds 13 counts before 2.20 and 15 from 2.20 on. Writing the wrong number of slots
// must make the read fail in either direction.
TEST_F(ReaderTest, TrailerSizeFollowsTheVersion) {
  // A 2.20 file read with a 13-count trailer misplaces every count and is refused.
  Scene s = MakeAllSectionsScene(kV220, true, true);
  s.trailerSlots = 13;
  EXPECT_NE(RunScene(s).Code(), 0);
  // A 2.13 file with a 15-count trailer leaves 8 bytes before its trailer.
  Scene old = MakeAllSectionsScene(kV213, true, true);
  old.trailerSlots = 15;
  EXPECT_NE(RunScene(old).Code(), 0);
}

// Read is called without OpenCheck, on a file opened directly. It must still find the 2.50 trailer
// and produce the same five polygons.
TEST_F(ReaderTest, ReadWithoutOpenCheckFindsTheTrailerOfItsVersion) {
  const std::string path = readertest::TempFolder() + "/direct.KIRVO";
  ASSERT_TRUE(WriteSceneFile(MakeAllSectionsScene(kV250, true, true), path));
  Parameters parameters;
  parameters.sceneFileName = Filename(path.c_str());
  BaseFile* file = BaseFile::Alloc();
  ASSERT_TRUE(file->Open(parameters.sceneFileName));
  {
    Loader loader(&parameters, file);
    EXPECT_EQ(loader.Read(), 0);
    EXPECT_EQ(loader.polygonCount, 5);
    // A second Read on the same loader gives the same counts. State from the first read is not
    // added to.
    EXPECT_EQ(loader.Read(), 0);  // a second read starts over
    EXPECT_EQ(loader.polygonCount, 5);
    ExpectSceneSound(loader);
  }
  // The inner block ends the loader's life before the file it was given is freed.
  BaseFile::Free(file);
}

// The file changes between the open check and the read (the options dialog lies between them): a
// header that can no longer be read at all is the file failing, while a header that now names another
// version is a version the reader does not know.
TEST_F(ReaderTest, AHeaderThatChangesAfterTheOpenCheckFailsByWhatBecameOfIt) {
  // Larger than the stream's buffer, so that the read goes back to the file for the header.
  Scene s = MakeAllSectionsScene(kV250, true, true);
  // A 128 KiB texture makes the file larger than the stream buffer, so the header read after the
  // change really reaches the file.
  s.textures[0].bytes = std::string(1 << 17, 'x');
  const std::vector<uint8_t> bytes = WriteScene(s);
  const std::string path = readertest::TempFolder() + "/changed.KIRVO";
  const struct {
    const char* what;
    std::function<void()> change;
    Int32 code;
  } cases[] = {
      {"cut to nothing", [&] { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }, FILEERROR_READ},
      {"another version", [&] {
         // In place: the version number 20500 becomes 20487.
         std::FILE* f = std::fopen(path.c_str(), "r+b");
         ASSERT_NE(f, nullptr);
         // Writes 0x07 over the byte at offset 264. Since 20500 is 0x5014 and 20487 is 0x5007,
         // this is the low byte of the little-endian version number.
         ASSERT_EQ(std::fseek(f, 264, SEEK_SET), 0);
         ASSERT_EQ(std::fputc(0x07, f), 0x07);
         ASSERT_EQ(std::fclose(f), 0);
       }, IMPORT_VERSION_UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is rewritten from the same bytes on every pass, because each change damages it.
    ASSERT_TRUE(WriteBytesFile(bytes, path));
    Parameters parameters;
    parameters.sceneFileName = Filename(path.c_str());
    BaseFile* file = BaseFile::Alloc();
    ASSERT_TRUE(OpenFileForRead(file, parameters.sceneFileName));
    {
      Loader loader(&parameters, file);
      // OpenCheck passes on the intact file. Only Read sees the change, and its code tells a
      // truncated file (a read error) apart from a different version.
      ASSERT_EQ(loader.OpenCheck(), 0);
      c.change();
      EXPECT_EQ(loader.Read(), c.code);
    }
    BaseFile::Free(file);
  }
}

// A 2.20 file with no material blocks and no camera sets must give the same model as the 2.13 file
// it was copied from.
TEST_F(ReaderTest, Version220WithoutBlocksReadsLike213) {
  Scene a = MakeAllSectionsScene(kV213, true, true);
  Scene b = a;
  b.version = kV220;
  b.materialBlocks.clear();
  b.cameraSets.clear();
  // References into the removed sections are cleared to -1, so that nothing points at a camera set
  // that is no longer written.
  b.lights[0].element = -1;
  for (Camera& c : b.cameras) c.cameraSet = -1;
  SceneRun ra = RunScene(a);
  SceneRun rb = RunScene(b);
  ASSERT_EQ(ra.Code(), 0);
  ASSERT_EQ(rb.Code(), 0);
  const Loader& la = *ra.loader;
  const Loader& lb = *rb.loader;
  EXPECT_EQ(lb.header.counts[SECTION_MATERIAL_BLOCK], 0);
  EXPECT_EQ(lb.header.counts[SECTION_CAMERA_SET], 0);
  ASSERT_EQ(la.polygonCount, lb.polygonCount);
  for (Int32 i = 0; i < la.polygonCount; ++i)
    EXPECT_EQ(std::memcmp(&la.polygons[i], &lb.polygons[i], sizeof(ScenePolygon)), 0);
  for (Int32 i = 0; i < 8; ++i) EXPECT_EQ(la.points[i].z, lb.points[i].z);
  EXPECT_EQ(Utf8(la.shaders[2].name), Utf8(lb.shaders[2].name));
  EXPECT_EQ(la.elements[2].definitionSizeY, lb.elements[2].definitionSizeY);
}

// ---- the model of every section ---------------------------------------------------------------------

TEST_F(ReaderTest, EverySectionOfVersion250) {
  // Scale 2 doubles point, position and length values. The checks below show which values are left
  // unscaled, such as story values and normals.
  Options o;
  o.scale = 2.0;
  o.uvwScale = 2.0;
  SceneRun run = RunScene(MakeAllSectionsScene(kV250, true, true), o);
  ASSERT_EQ(run.Code(), 0);
  const Loader& l = *run.loader;
  ExpectSceneSound(l);

  EXPECT_EQ(Utf8(l.header.headerText1), "first");
  EXPECT_EQ(Utf8(l.header.headerText2), "second");
  EXPECT_EQ(l.header.unitCode, 3);
  EXPECT_EQ(l.header.unitFactor, 2.5);
  EXPECT_EQ(l.header.headerNumber, 7);
  EXPECT_EQ(l.header.wantedMaterialMode, 2);
  EXPECT_EQ(l.bodyNumber, 11);
  EXPECT_EQ(l.boundingBox[0], -2.0);
  EXPECT_EQ(l.boundingBox[5], 10.0);
  EXPECT_EQ(l.sceneCentre.x, 2.0);
  EXPECT_EQ(l.sceneCentre.y, 2.0);
  EXPECT_EQ(l.sceneCentre.z, 2.0);

  // Shaders and their kinds.
  EXPECT_EQ(Utf8(l.shaders[1].name), "Green");
  EXPECT_EQ(l.shaders[1].colour.y, 1.0);
  EXPECT_EQ(l.shaderKindCounts[1], 2);
  EXPECT_EQ(l.shaderKindCounts[3], 1);
  EXPECT_EQ(l.kindOneMaximum, 9);

  // Textures: names, base name, embedded bytes, an empty one.
  EXPECT_EQ(Utf8(l.textures[0].name), "wall.jpg");
  EXPECT_EQ(Utf8(l.textures[0].path), "C:\\Textures\\wall.jpg");
  EXPECT_EQ(Utf8(l.textures[0].baseName), "wall");
  ASSERT_EQ(l.textures[0].byteLength, 10u);
  // Embedded texture bytes are kept raw, including the zero byte, so they are compared with memcmp
  // over the stored length.
  EXPECT_EQ(std::memcmp(l.textureData[0], "\xff\xd8\x00\x01 bytes", 10), 0);
  EXPECT_EQ(l.textures[1].byteLength, 0u);
  // A texture of zero length has no data pointer, but its base name is still taken from its name.
  EXPECT_EQ(l.textureData[1], nullptr);
  EXPECT_EQ(Utf8(l.textures[1].baseName), "empty");

  // Internal shaders.
  EXPECT_TRUE(l.internalShaders[0].hasTexture);
  // The internal shader's texture angle comes out in radians, hence the comparison with -kPi / 2
  // within a tolerance.
  EXPECT_NEAR(l.internalShaders[0].textureAngle, -kPi / 2, 1e-12);
  EXPECT_EQ(l.internalShaders[0].textureValues[1], 2.5);
  EXPECT_TRUE(l.internalShaders[0].flags[0]);
  EXPECT_TRUE(l.internalShaders[0].flags[3]);
  EXPECT_TRUE(l.internalShaders[1].hasPlacement);
  EXPECT_EQ(l.internalShaders[1].placement[12], 13.0);

  // Material records: names from the shaders, the split parameter names.
  const MaterialRecord& m0 = l.materialRecords[0];
  EXPECT_STREQ(m0.name, "Red");
  EXPECT_EQ(m0.headerNumber, 7);
  EXPECT_EQ(m0.paramCount, 3);
  EXPECT_EQ(m0.validCount, 3);
  EXPECT_STREQ(m0.params[1].key, "C4D_CHCOL_TEXTURE");
  EXPECT_STREQ(m0.params[1].fullName, "C4D_chcol_Texture");
  EXPECT_EQ(m0.params[1].valueKind, 2);
  EXPECT_STREQ(m0.params[1].textValue, "wall.jpg");
  EXPECT_EQ(m0.params[2].valueKind, 3);
  ASSERT_NE(m0.params[2].components, nullptr);
  EXPECT_EQ(m0.params[2].components[2].number, 0.125);
  EXPECT_EQ(l.materialRecords[1].paramCount, 0);
  EXPECT_EQ(l.materialRecords[1].params, nullptr);
  EXPECT_EQ(l.materialRecords[1].validCount, 0);
  const MaterialRecord& m2 = l.materialRecords[2];
  EXPECT_EQ(m2.validCount, 1);  // "X_BAD" does not split, its value is still read
  EXPECT_EQ(m2.params[0].nodeNumber, 3);
  EXPECT_STREQ(m2.params[0].components[1].text, "two");
  EXPECT_EQ(m2.params[1].defined, 0);
  EXPECT_EQ(m2.params[1].numberValue, 3.0);
  // The material record at index 2 has no valid VER_MAIN parameter, so its shader info keeps
  // verMain at 0.
  EXPECT_EQ(l.shaderInfos[2].verMain, 0);

  // Classes, stories, layers.
  EXPECT_EQ(l.classes[1].code, 7);
  EXPECT_EQ(l.stories[0].number, 2);
  EXPECT_EQ(l.stories[0].values[0], 0.5);  // not scaled
  EXPECT_EQ(Utf8(l.layers[1].name), "Layer B");

  // Elements: names, lights of class 7, the placement in host axes.
  EXPECT_EQ(Utf8(l.elements[0].name), "Plain");
  EXPECT_TRUE(l.elements[0].hasLights);  // a light names it
  EXPECT_TRUE(l.elements[1].hasLights);  // class code 7
  const SceneElement& e = l.elements[2];
  EXPECT_TRUE(e.isInstance);
  EXPECT_FALSE(e.hasLights);
  EXPECT_EQ(e.instanceIndex, -1);
  EXPECT_EQ(Utf8(e.definitionName), "Chair");
  EXPECT_EQ(Utf8(e.name), "Placed");
  // Position, sizes and definition sizes come out twice their stored values, in the host's axis
  // order. The y and z checks are therefore not a plain copy of the file's order.
  EXPECT_EQ(e.position.x, 2.0);
  EXPECT_EQ(e.position.z, 4.0);
  EXPECT_EQ(e.position.y, 6.0);
  EXPECT_NEAR(e.angle, kPi / 2, 1e-12);
  EXPECT_EQ(e.sizeX, 8.0);
  EXPECT_EQ(e.sizeZ, 10.0);
  EXPECT_EQ(e.sizeY, 16.0);
  EXPECT_TRUE(e.mirrored);
  EXPECT_EQ(e.definitionSizeX, 12.0);
  EXPECT_EQ(e.definitionSizeZ, 14.0);
  EXPECT_EQ(e.definitionSizeY, 18.0);

  // Points scaled, normals not.
  EXPECT_EQ(l.points[1].x, 2.0);
  EXPECT_EQ(l.points[1].y, 4.0);
  EXPECT_EQ(l.points[1].z, 6.0);
  EXPECT_EQ(l.normals[1].z, 1.0);

  // Polygons: a triangle, a quad, 5 corners as 3 triangles, 2 corners as nothing.
  ASSERT_EQ(l.polygonCount, 5);
  ASSERT_EQ(l.uvwPolygonCount, 5);
  EXPECT_EQ(l.splitTriangleCount, 3);
  // The five-corner record becomes three fanned triangles (9 corners), and the two-corner record
  // adds nothing: 3 + 4 + 9 = 16.
  EXPECT_EQ(l.cornerTotal, 3 + 4 + 9);
  EXPECT_EQ(l.polygons[1].cornerCount, 4);
  EXPECT_EQ(l.elements[2].polygonCount, 3);
  EXPECT_EQ(l.elements[2].cornerCount, 9);
  EXPECT_EQ(l.shaders[2].polygonCount, 3);
  EXPECT_EQ(l.shaders[2].cornerCount, 9);
  EXPECT_EQ(l.layers[0].polygonCount, 4);
  EXPECT_EQ(l.layers[0].cornerCount, 12);
  EXPECT_EQ(l.stories[0].polygonCount, 5);
  // UVW: u times 2, v negated times 2.
  Float64 u[4], v[4];
  l.GetUvw(1, u, v);
  EXPECT_EQ(u[1], 0.5);
  EXPECT_EQ(v[1], -1.0);
  l.GetUvw(4, u, v);
  EXPECT_EQ(v[2], -2.0);  // (c0, c3, c4): c4 = (0, 1)

  // Lights: kind mapping, units, parameter block.
  const SceneLight& spot = l.lights[0];
  EXPECT_EQ(spot.elementIndex, 0);
  EXPECT_EQ(spot.lightType, 4);
  EXPECT_EQ(l.lights[1].lightType, 1);
  EXPECT_EQ(spot.number, 5);
  // Lights start with created at -1, meaning no host object has been made for them yet.
  EXPECT_EQ(spot.created, -1);
  EXPECT_EQ(spot.colour.y, 0.5);
  EXPECT_EQ(spot.position.z, 6.0);
  EXPECT_EQ(spot.target.x, 8.0);
  EXPECT_EQ(spot.shadowMode, 2);
  EXPECT_EQ(spot.brightness, 0.75);
  EXPECT_EQ(spot.lightValues[0], 2.0);
  // The expected value for lightValues[1] is 2 degrees expressed in radians.
  EXPECT_NEAR(spot.lightValues[1], 2 * kPi / 180, 1e-12);
  EXPECT_EQ(spot.lightValues[3], 4.0);
  EXPECT_EQ(spot.lightValues[5], 12.0);
  EXPECT_EQ(spot.params.paramCount, 1);
  EXPECT_STREQ(spot.params.params[0].key, "C4D_LIGHT_BRIGHTNESS");
  // A light's parameter block has no name and header number 0, unlike material records, which take
  // both from the file.
  EXPECT_EQ(spot.params.name[0], 0);
  EXPECT_EQ(spot.params.headerNumber, 0);

  // Camera sets and cameras.
  EXPECT_EQ(Utf8(l.cameraSetNames[0]), "Set A");
  const SceneCamera& cam = l.cameras[0];
  EXPECT_EQ(Utf8(cam.name), "Cam");
  EXPECT_EQ(cam.number, 3);
  EXPECT_EQ(Utf8(cam.keptText), "kept");
  EXPECT_EQ(cam.position.x, 2.0);
  EXPECT_NEAR(cam.fieldOfView, kPi / 3, 1e-12);
  EXPECT_NEAR(cam.roll, kPi / 18, 1e-12);
  EXPECT_EQ(cam.cameraSetIndex, 0);
  EXPECT_EQ(l.cameras[1].cameraSetIndex, -1);
}

// A 2.10 file with float reals and short texts. Fields the version does not store must take fixed
// defaults rather than whatever follows in the file.
TEST_F(ReaderTest, OlderVersionsTakeTheirDefaults) {
  Options o;
  o.scale = 2.0;
  SceneRun run = RunScene(MakeAllSectionsScene(kV210, false, false), o);
  ASSERT_EQ(run.Code(), 0);
  const Loader& l = *run.loader;
  ExpectSceneSound(l);
  EXPECT_EQ(l.header.headerNumber, 0);       // not stored before 2.11
  EXPECT_EQ(l.header.wantedMaterialMode, 0); // not stored before 2.14
  EXPECT_EQ(l.classes[1].code, -1);          // not stored before 2.12
  EXPECT_FALSE(l.elements[1].hasLights);
  EXPECT_FALSE(l.internalShaders[0].flags[3]);
  EXPECT_EQ(Utf8(l.elements[2].name), "");   // placement name only from 2.11
  EXPECT_EQ(l.elements[2].definitionSizeY, 18.0);

  // 2.13: lights and cameras by point index; the colour is the stored point.
  SceneRun r213 = RunScene(MakeAllSectionsScene(kV213, false, false), o);
  ASSERT_EQ(r213.Code(), 0);
  const Loader& m = *r213.loader;
  EXPECT_EQ(Utf8(m.elements[2].name), "Chair Placement");
  const SceneLight& spot = m.lights[0];
  EXPECT_EQ(spot.elementIndex, -1);
  EXPECT_EQ(spot.number, -1);
  EXPECT_EQ(spot.position.y, 4.0);  // point 1 scaled
  EXPECT_EQ(spot.colour.x, 2.0);    // point 2 as stored
  EXPECT_EQ(spot.colour.z, 6.0);
  EXPECT_EQ(spot.target.z, 18.0);   // point 3 scaled
  EXPECT_EQ(spot.params.paramCount, 0);
  const SceneCamera& cam = m.cameras[0];
  EXPECT_EQ(Utf8(cam.name), "Cam");
  EXPECT_EQ(cam.roll, 0.0);
  EXPECT_EQ(cam.cameraSetIndex, -1);
  EXPECT_EQ(cam.number, -1);
  EXPECT_EQ(cam.position.x, 8.0);
  EXPECT_EQ(cam.target.x, 10.0);
  EXPECT_EQ(Utf8(cam.keptText), "");
}

TEST_F(ReaderTest, OldLightColourIsExactlyTheStoredPoint) {
  // Scaling and dividing back would give 0.9500000000000001 for 0.95 at these scales.
  for (bool doubles : {false, true}) {
    for (double scale : {0.01, 10.0, 2.54}) {
      Scene s = MakeAllSectionsScene(kV213, doubles, true);
      s.points[2] = {0.95, 0.45, 0.9};
      // Cameras well past the input buffer, read after the light.
      Camera more = s.cameras[0];
      more.name = std::string(100, 'c');
      s.cameras.resize(3000, more);
      Options o;
      o.scale = scale;
      SceneRun run = RunScene(s, o);
      ASSERT_EQ(run.Code(), 0) << doubles << " " << scale;
      const Loader& l = *run.loader;
      ExpectSceneSound(l);
      // With float reals the file holds the float nearest each value, so the expected colour is
      // that float widened. With double reals it is the value itself.
      const auto stored = [doubles](double v) { return doubles ? v : static_cast<double>(static_cast<float>(v)); };
      EXPECT_EQ(l.lights[0].colour.x, stored(0.95)) << doubles << " " << scale;
      EXPECT_EQ(l.lights[0].colour.y, stored(0.45)) << doubles << " " << scale;
      EXPECT_EQ(l.lights[0].colour.z, stored(0.9)) << doubles << " " << scale;
      // The records after it are still read in place.
      EXPECT_EQ(l.lights[0].target.z, stored(9.0) * scale);
      EXPECT_EQ(l.lights[1].shadowMode, 2);
      EXPECT_EQ(l.cameras[1].target.x, stored(5.0) * scale);
      EXPECT_EQ(Utf8(l.cameras[2999].name), std::string(100, 'c'));
    }
  }
}

// Light kinds 1 and 3 and any unlisted kind such as -1 map to host type 0. Kind 0 maps to 4 and
// kind 2 to 1.
TEST_F(ReaderTest, LightKindsMapToHostTypes) {
  const struct {
    int32_t kind;
    Int32 type;
  } cases[] = {{0, 4}, {1, 0}, {2, 1}, {3, 0}, {-1, 0}};
  Scene s = MakeAllSectionsScene(kV250, true, true);
  const Light sun = s.lights[1];
  // The sun light is copied to make five lights, so only the kind differs between them.
  s.lights.resize(5, sun);
  for (size_t i = 0; i < 5; ++i) s.lights[i].kind = cases[i].kind;
  SceneRun run = RunScene(s);
  ASSERT_EQ(run.Code(), 0);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(run.loader->lights[i].lightType, cases[i].type) << cases[i].kind;
}

TEST_F(ReaderTest, RealWidthFollowsTheFlag) {
  for (bool doubles : {false, true}) {
    Scene s = MakeAllSectionsScene(kV250, doubles, true);
    s.unitFactor = 0.1;
    SceneRun run = RunScene(s);
    ASSERT_EQ(run.Code(), 0) << doubles;
    // With float reals the unit factor reads back as 0.1f widened, and the header's
    // realsAreDoubles flag follows the file.
    const double expected = doubles ? 0.1 : static_cast<double>(0.1f);
    EXPECT_EQ(run.loader->header.unitFactor, expected);
    EXPECT_EQ(run.loader->header.realsAreDoubles, doubles);
    // 21.0 is exact in both widths, so the same point value is expected whichever width the file
    // uses.
    EXPECT_EQ(run.loader->points[7].z, 21.0);
  }
}

// A unit factor that is no number, or one so small or large that the lengths it scales overflow,
// is replaced by 1 with one warning for the two header reads; 0 (no factor) and the rest stay.
TEST_F(ReaderTest, UnitFactorsOutsideTheirRangeBecomeOne) {
  struct Case {
    double stored;
    double read;
    const char* warning;
  };
  const Case cases[] = {
      {0.0254, 0.0254, nullptr},
      {-2.0, -2.0, nullptr},
      {0.0, 0.0, nullptr},
      {1e9, 1e9, nullptr},
      {std::nan(""), 1.0, "Warning: Header: unit factor nan is outside 1e-09 to 1e+09, 1 used"},
      {HUGE_VAL, 1.0, "Warning: Header: unit factor inf is outside 1e-09 to 1e+09, 1 used"},
      {1e305, 1.0, "Warning: Header: unit factor 1e+305 is outside 1e-09 to 1e+09, 1 used"},
      {-1e-300, 1.0, "Warning: Header: unit factor -1e-300 is outside 1e-09 to 1e+09, 1 used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Scene s = MakeAllSectionsScene(kV250, true, true);
    s.unitFactor = c.stored;
    SceneRun run = RunScene(s);
    ASSERT_EQ(run.Code(), 0);
    EXPECT_EQ(run.loader->header.unitFactor, c.read);
    // Only one warning may name the unit factor, although the header reads it twice. The exact
    // warning text is checked on the next lines.
    const auto warned = std::count_if(run.console.begin(), run.console.end(),
                                      [](const std::string& l) { return l.find("unit factor") != std::string::npos; });
    EXPECT_EQ(warned, c.warning ? 1 : 0);
    const bool named = c.warning && std::find(run.console.begin(), run.console.end(), c.warning) != run.console.end();
    EXPECT_EQ(named, c.warning != nullptr);
  }
}

// ---- texts ----------------------------------------------------------------------------------------------

TEST_F(ReaderTest, TextLimitsFollowTheLongTextsFlag) {
  struct Case {
    bool longTexts;
    size_t size;
    Int32 code;
  } cases[] = {{true, 1024, 0}, {true, 1025, LOADER_WRONG_VALUE}, {false, 256, 0}, {false, 257, LOADER_WRONG_VALUE}};
  for (const Case& c : cases) {
    Scene s = MakeAllSectionsScene(kV250, true, c.longTexts);
    // (size - 3) letters, plus the two-byte "ä", plus "y", make exactly size bytes. Decoded, that
    // is size - 1 characters, with "ä" at index size - 3.
    s.layers[1] = std::string(c.size - 3, 'x') + "\xc3\xa4" "y";  // ends in "äy"
    SceneRun run = RunScene(s);
    EXPECT_EQ(run.Code(), c.code) << c.size;
    if (c.code == 0) {
      EXPECT_EQ(run.loader->layers[1].name.GetLength(), static_cast<Int32>(c.size - 1));
      EXPECT_EQ(run.loader->layers[1].name[static_cast<Int32>(c.size - 3)], U'\u00e4');
    } else {
      ASSERT_EQ(run.Errors().size(), 1u);
      // The error names the section, the record index, the byte length and the limit set by the
      // long-texts flag.
      EXPECT_EQ(run.Errors()[0], "Error: Layer section, record 1: text length " + std::to_string(c.size) +
                                     " outside 0 to " + std::to_string(c.longTexts ? 1024 : 256));
    }
  }
}

TEST_F(ReaderTest, TextEndsAtItsFirstZeroByte) {
  Scene s = MakeAllSectionsScene(kV250, true, true);
  s.shaders[0].name = std::string("Ab\0cdef", 7);
  // A name of only zero bytes gives an empty string. The camera number after it is still read from
  // its own place.
  s.cameras[0].name = std::string("\0\0\0", 3);
  SceneRun run = RunScene(s);
  ASSERT_EQ(run.Code(), 0);
  EXPECT_EQ(Utf8(run.loader->shaders[0].name), "Ab");
  EXPECT_EQ(run.loader->shaders[0].value, 4);  // the rest was skipped, not read as the next field
  EXPECT_STREQ(run.loader->materialRecords[0].name, "Ab");
  EXPECT_TRUE(run.loader->cameras[0].name.IsEmpty());
  EXPECT_EQ(run.loader->cameras[0].number, 3);
}

TEST_F(ReaderTest, ShortTextNeedsRoomForItsZero) {
  Scene s = MakeAllSectionsScene(kV250, true, true);
  // The text field holds 256 bytes. 255 characters with a zero fit, as do 255 with an explicit
  // zero, while 256 or more characters without a zero are an error.
  s.materialBlocks[0][1].text = std::string(255, 't');
  SceneRun fits = RunScene(s);
  ASSERT_EQ(fits.Code(), 0);
  EXPECT_EQ(std::strlen(fits.loader->materialRecords[0].params[1].textValue), 255u);
  s.materialBlocks[0][1].text = std::string(255, 't') + std::string(1, '\0');
  EXPECT_EQ(RunScene(s).Code(), 0);
  s.materialBlocks[0][1].text = std::string(256, 't');
  SceneRun full = RunScene(s);
  EXPECT_EQ(full.Code(), LOADER_WRONG_VALUE);
  ASSERT_EQ(full.Errors().size(), 1u);
  EXPECT_EQ(full.Errors()[0], "Error: Shader C4D section, record 0: text of 256 bytes without a terminating zero");
  s.materialBlocks[0][1].text = std::string(257, 't');
  EXPECT_EQ(RunScene(s).Code(), LOADER_WRONG_VALUE);
}

// ---- polygon splitting ----------------------------------------------------------------------------------

TEST_F(ReaderTest, LongRecordsFanIntoTriangles) {
  Scene s = MakeAllSectionsScene(kV250, true, true);
  // A six-corner record fans from corner 0 into four triangles. The two-corner and empty records
  // make no polygons, but still count as records read.
  s.polygons = {{1, 1, {0, 1, 2, 3, 4, 5}, {}}, {0, 0, {7, 6}, {}}, {0, 0, {}, {}}};
  // Each u value equals its point index, so the UVW fan can be checked against the same expected
  // table as the points.
  s.uvws = {Uvw{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {}}, Uvw{{{0, 0}}, {}}, Uvw{{}, {}}};
  SceneRun run = RunScene(s);
  ASSERT_EQ(run.Code(), 0);
  const Loader& l = *run.loader;
  ExpectSceneSound(l);
  ASSERT_EQ(l.polygonCount, 4);
  ASSERT_EQ(l.uvwPolygonCount, 4);
  const int32_t expected[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(l.polygons[k].cornerCount, 3);
    Float64 u[4], v[4];
    l.GetUvw(k, u, v);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(l.polygons[k].pointIndex[c], expected[k][c]);
      EXPECT_EQ(u[c], expected[k][c]);
    }
    EXPECT_EQ(u[3], 0.0);  // a triangle's fourth corner
  }
  EXPECT_EQ(l.elements[1].polygonCount, 4);
  EXPECT_EQ(l.elements[1].cornerCount, 12);
  EXPECT_EQ(l.elements[0].polygonCount, 0);
  EXPECT_EQ(l.recordsRead[SECTION_POLYGON], 3);
}

TEST_F(ReaderTest, PolygonArraysGrowPastTheirCounts) {
  // 300 records of 40 corners: 11400 triangles from a trailer count of 300.
  Scene s = MakeAllSectionsScene(kV250, false, true);
  s.points.resize(40);
  s.polygons.clear();
  s.uvws.clear();
  for (int r = 0; r < 300; ++r) {
    Polygon p;
    Uvw u;
    for (int c = 0; c < 40; ++c) {
      // Each record starts its fan one point further on. The last triangle of record 299 thus ends
      // at (39 + 299) % 40.
      p.points.push_back((c + r) % 40);
      u.corners.push_back({c * 0.5, r * 0.25});
    }
    s.polygons.push_back(p);
    s.uvws.push_back(u);
  }
  SceneRun run = RunScene(s);
  ASSERT_EQ(run.Code(), 0);
  ExpectSceneSound(*run.loader);
  EXPECT_EQ(run.loader->polygonCount, 300 * 38);
  EXPECT_EQ(run.loader->uvwPolygonCount, 300 * 38);
  EXPECT_EQ(run.loader->polygons[300 * 38 - 1].pointIndex[2], (39 + 299) % 40);
  Float64 u[4], v[4];
  run.loader->GetUvw(300 * 38 - 1, u, v);
  // With the default UVW scale of 1, the stored v of 299 * 0.25 is only negated.
  EXPECT_EQ(v[0], -299 * 0.25);
}

TEST_F(ReaderTest, UvwCornersKeepTheWidthTheDocumentNeeds) {
  // Without a texture rotation the corners are kept as the UVW tag rounds them; a shader that
  // rotates its texture by an angle other than 0 keeps them at full width for the rotation.
  const struct {
    const char* label;
    std::function<void(Scene&)> change;
    bool wide;
  } cases[] = {
      {"no textures", [](Scene& s) { s.internalShaders.clear(); s.materialBlocks.clear(); }, false},
      {"texture angle 0", [](Scene& s) { s.internalShaders[0].textureAngle = 0; s.materialBlocks.clear(); }, false},
      {"internal texture angle", [](Scene& s) { s.materialBlocks.clear(); }, true},
      {"record angle", [](Scene& s) { s.internalShaders.clear(); s.materialBlocks[0].push_back(Number("C4D_CHSIZE_ANGLE", 15)); }, true},
      {"record angle 0", [](Scene& s) { s.internalShaders.clear(); s.materialBlocks[0].push_back(Number("C4D_chsize_Angle", 0)); }, false},
      {"record angle of a node", [](Scene& s) { s.internalShaders.clear(); s.materialBlocks[0].push_back(Number("C4D_CHSIZE_ANGLE_2", 15)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Scene s = MakeAllSectionsScene(kV250, true, true);
    c.change(s);
    // 1e300 lies beyond the Float32 range. It shows whether corners are stored narrow (clamped to
    // the largest float) or wide (kept).
    s.uvws[0].corners[0] = {0.1, 1e300};
    Options o;
    o.uvwScale = 3.0;
    SceneRun run = RunScene(s, o);
    ASSERT_EQ(run.Code(), 0);
    const Loader& l = *run.loader;
    // Exactly one of the two UVW arrays is allocated, chosen by whether any texture angle other
    // than 0 is present.
    EXPECT_EQ(l.uvwPolygonsWide != nullptr, c.wide);
    EXPECT_EQ(l.uvwPolygons != nullptr, !c.wide);
    Float64 u[4], v[4];
    l.GetUvw(0, u, v);
    if (c.wide) {
      EXPECT_EQ(u[0], 0.1 * 3.0);
      EXPECT_EQ(v[0], -3e300);
    } else {
      // Rounded once; a finite value beyond the Float32 range stays finite.
      EXPECT_EQ(u[0], Float64(Float32(0.1 * 3.0)));
      EXPECT_EQ(v[0], -Float64(std::numeric_limits<Float32>::max()));
    }
  }
}

// ---- parameter names --------------------------------------------------------------------------------------

TEST_F(ReaderTest, SplitParamName) {
  struct Case {
    const char* name;
    bool valid;
    const char* group;
    const char* param;
    const char* key;
    int32_t node;
  } cases[] = {
      {"C4D_VER_MAIN", true, "VER", "MAIN", "C4D_VER_MAIN", 0},
      {"C4D_CHSIZE_ANGLE_2", true, "CHSIZE", "ANGLE", "C4D_CHSIZE_ANGLE", 2},
      {"C4D_chcol_Texture", true, "CHCOL", "TEXTURE", "C4D_CHCOL_TEXTURE", 0},
      {"C4D__X", true, "", "X", "C4D__X", 0},
      {"C4D_\xc3\xa4u_x", true, "\xc3\x84U", "X", "C4D_\xc3\x84U_X", 0},
      // Only a to z and \u00e4, \u00f6, \u00fc change: \u00e9 stays.
      {"C4D_\xc3\xa9t\xc3\xb6_x", true, "\xc3\xa9T\xc3\x96", "X", "C4D_\xc3\xa9T\xc3\x96_X", 0},
      {"C4D_A_B_x", true, "A", "B", "C4D_A_B", 0},
      {"C4D_A", false, "", "", "", 0},
      {"C4D_A_B_1_2", false, "", "", "", 0},
      {"c4d_A_B", false, "", "", "", 0},
      {"X4D_A_B", false, "", "", "", 0},
      {"", false, "", "", "", 0},
      // Parts and keys longer than 63 bytes count as invalid.
      {"C4D_GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG_P", false, "", "", "", 0},
      {"C4D_GGGGGGGGGGGGGGGGGGGGGGGGGGGGGG_PPPPPPPPPPPPPPPPPPPPPPPPPPPPPP", false, "", "", "", 0},
  };
  for (const Case& c : cases) {
    // The record is zero-initialised, so an invalid name must leave every part empty and defined
    // at 0.
    ParamRecord r{};
    EXPECT_EQ(Loader::SplitParamName(String(c.name), r), c.valid) << c.name;
    EXPECT_EQ(r.defined, c.valid ? 1 : 0) << c.name;
    EXPECT_STREQ(r.prefix, c.valid ? "C4D" : "") << c.name;
    EXPECT_STREQ(r.group, c.group) << c.name;
    EXPECT_STREQ(r.paramName, c.param) << c.name;
    EXPECT_STREQ(r.key, c.key) << c.name;
    EXPECT_EQ(r.nodeNumber, c.node) << c.name;
  }
}

TEST_F(ReaderTest, ComponentArraysTakeCountATimesCountB) {
  Scene s = MakeAllSectionsScene(kV250, true, true);
  Param a;
  a.name = "C4D_A_B";
  a.kind = 3;
  a.countA = 2;
  a.countB = 4;
  // 2 × 4 gives eight numbers, 0 to 7. countA 0 gives no component array at all.
  for (int k = 0; k < 8; ++k) a.numbers.push_back(k);
  Param b = a;
  b.countA = 3;
  // A negative countB is kept as read, and the three numbers stored with it are still read into
  // components.
  b.countB = -2;
  b.numbers = {1, 2, 3};
  Param none = a;
  none.countA = 0;
  none.countB = 9;
  none.numbers.clear();
  s.materialBlocks[1] = {a, b, none};
  SceneRun run = RunScene(s);
  ASSERT_EQ(run.Code(), 0);
  const MaterialRecord& m = run.loader->materialRecords[1];
  EXPECT_EQ(m.params[0].components[7].number, 7.0);
  EXPECT_EQ(m.params[1].countB, -2);
  EXPECT_EQ(m.params[1].components[2].number, 3.0);
  EXPECT_EQ(m.params[2].components, nullptr);
  EXPECT_EQ(m.validCount, 3);
}

// ---- cancel and progress ------------------------------------------------------------------------------

Scene PointsOnly(int count) {
  // A scene with points only keeps the read short, so the key polls depend only on the point
  // count.
  Scene s;
  s.version = kV250;
  for (int i = 0; i < count; ++i) s.points.push_back({double(i), 0, 0});
  return s;
}

TEST_F(ReaderTest, EscDuringThePointsCancelsAtTheNextThousand) {
  // Polls: after the body, then at points 0, 1000, 2000.
  kirvo::host::SetResourceString(14000, "Cancel the import?");
  // The first two polls see no key, and the third, at point 1000, sees Esc. The cancel question is
  // then answered Yes, so the read ends cancelled without polling at point 2000.
  kirvo::host::PushAnswer({kirvo::host::AnswerKind::NoKey, "", 0});
  kirvo::host::PushAnswer({kirvo::host::AnswerKind::NoKey, "", 0});
  kirvo::host::PushEsc();
  kirvo::host::PushYes();
  SceneRun run = RunScene(PointsOnly(2500));
  EXPECT_EQ(run.openCode, 0);
  EXPECT_EQ(run.readCode, LOADER_CANCELLED);
  // No answers are left over, which proves the exact number of polls and questions.
  EXPECT_EQ(kirvo::host::PendingAnswers(), 0u);
  EXPECT_TRUE(run.Errors().empty());
  // A cancelled read is not an error: it adds no error line and ends the console with the banner.
  const std::vector<std::string> tail(run.console.end() - 3, run.console.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"=====================================", "CANCELED",
                                            "====================================="}));
}

TEST_F(ReaderTest, EscAnsweredNoGoesOn) {
  // Esc answered No lets the read of ten points finish normally.
  kirvo::host::PushEsc();
  kirvo::host::PushNo();
  SceneRun run = RunScene(PointsOnly(10));
  EXPECT_EQ(run.Code(), 0);
  EXPECT_EQ(kirvo::host::PendingAnswers(), 0u);
  // A percent of -1 means the bar was cleared, while the history shows it was drawn during the
  // read.
  EXPECT_EQ(kirvo::host::GetStatusBar().percent, -1);  // cleared at the end
  bool sawBar = false;
  // rfind with start 0 only matches at the front, so this tests whether the entry starts with
  // "bar:".
  for (const std::string& h : kirvo::host::GetStatusHistory()) sawBar = sawBar || h.rfind("bar:", 0) == 0;
  EXPECT_TRUE(sawBar);
}

// ---- allocation failures ------------------------------------------------------------------------------

TEST_F(ReaderTest, EveryFailedAllocationEndsTheReadWithMinus7) {
  const std::vector<uint8_t> bytes = WriteScene(MakeAllSectionsScene(kV250, true, true));
  int failedRuns = 0;
  for (Int32 after = 0; after < 200; ++after) {
    kirvo::host::Reset();
    // Opens a fresh loader without reading, so the armed failure can only hit an allocation made
    // inside Read.
    SceneRun probe = RunBytes(bytes, [] { Options o; o.read = false; return o; }());
    ASSERT_EQ(probe.openCode, 0);
    // Arms the host to fail an allocation chosen by the counter `after`, and disarms it right
    // after the read. Each pass then targets a different allocation, and the loop stops at the
    // first read that succeeds.
    kirvo::host::FailAllocations(after, 1);
    const Int32 code = probe.loader->Read();
    kirvo::host::FailAllocations(0, 0);
    if (code == 0) break;  // past the last allocation
    EXPECT_EQ(code, LOADER_OUT_OF_MEMORY) << after;
    ++failedRuns;
  }
  // More than ten distinct allocations in Read must each report LOADER_OUT_OF_MEMORY.
  EXPECT_GT(failedRuns, 10);
}

}  // namespace
