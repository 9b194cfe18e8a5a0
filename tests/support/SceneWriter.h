// Test-only writer of ".KIRVO" scene files: builds the bytes of any file
// (every version, both Real widths, short or long texts, deliberate faults)
// from a readable description. No host needed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scenewriter {

// Version numbers as stored.
enum : int32_t {
  kV200 = 20000, kV201 = 20001, kV205 = 20005, kV206 = 20006,
  kV210 = 20010, kV211 = 20011, kV212 = 20012, kV213 = 20013,
  kV220 = 20200, kV250 = 20500,
};

// Trailer slots in stored order of a 15-count trailer.
enum Count : int {
  kShaders, kTextures, kInternalShaders, kMaterialBlocks, kClasses, kStories, kLayers,
  kElements, kPoints, kUvws, kNormals, kPolygons, kLights, kCameraSets, kCameras,
  kCountSlots
};

struct Vec {
  double x = 0, y = 0, z = 0;
};

struct Shader {
  std::string name;
  int32_t value = 0;
  int32_t kind = 0;
  Vec colour;
};

struct Texture {
  std::string name;                   // Text32: padded with zeros, cut to 32
  std::string path;
  std::string bytes;                  // the embedded file
  std::optional<uint32_t> byteLength; // stored length when it must differ from bytes.size()
};

struct InternalShader {
  bool hasTexture = false;
  std::string textureName;
  double textureAngle = 0;            // degrees, as stored
  double textureValues[2] = {0, 0};
  bool flags[4] = {false, false, false, false};  // the last two only for v > 2.10
  bool hasPlacement = false;
  double placement[13] = {};
};

// One parameter of a parameter block.
struct Param {
  std::string name;
  int32_t kind = 0;                   // 0 none, 1 Real, 2 ShortText, other: component array
  double number = 0;                  // kind 1
  std::string text;                   // kind 2
  int32_t countA = 0, countB = 0;     // other kinds
  std::vector<double> numbers;        // components of kinds other than 4
  std::vector<std::string> texts;     // components of kind 4
};
using ParamBlock = std::vector<Param>;

struct Class {
  int32_t code = 0;                   // stored for v > 2.11
  std::string name;
};

struct Story {
  int32_t number = 0;
  std::string name;
  double values[2] = {0, 0};
};

struct Element {
  int32_t layer = 0, cls = 0, story = 0;
  std::string name;                   // v >= 2.50
  bool isInstance = false;
  // Placement (instances only).
  std::string definitionName;
  double position[3] = {0, 0, 0};     // stored order x, z, y
  double angle = 0;                   // degrees
  double sizeX = 0, sizeZ = 0;
  bool mirrored = false;
  double definitionSizeX = 0, definitionSizeZ = 0;
  double sizeY = 0;
  double definitionSizeY = 0;         // v > 2.06
  std::string placementName;          // 2.10 < v < 2.50
  bool keptFlag = true;               // v >= 2.20
};

struct Uvw {
  std::vector<std::pair<double, double>> corners;
  std::optional<int32_t> storedCount; // stored n when it must differ from corners.size()
};

struct Polygon {
  int32_t shader = 0, element = 0;
  std::vector<int32_t> points;
  std::optional<int32_t> storedCount;
};

struct Light {
  int32_t element = -1;               // v >= 2.20
  int32_t kind = 0;
  std::string name;
  int32_t number = -1;                // v >= 2.20
  int32_t unused[2] = {0, 0};         // 2.02 <= v <= 2.199
  Vec colour, position, target;       // v >= 2.20
  int32_t positionPoint = 0, colourPoint = 0, targetPoint = 0;  // v < 2.20
  int32_t shadowMode = 0;
  double brightness = 1;
  double values[7] = {};
  ParamBlock params;                  // v >= 2.20
};

struct Camera {
  std::string name;
  int32_t number = 0;                 // v >= 2.20
  std::string kept;                   // v >= 2.20
  Vec position, target;               // v >= 2.20
  int32_t positionPoint = 0, targetPoint = 0;  // v < 2.20
  double fieldOfView = 45;            // degrees
  double roll = 0;                    // v >= 2.20
  int32_t cameraSet = -1;             // v >= 2.20
};

struct Scene {
  int32_t version = kV250;
  std::string magic = std::string("KRVOBIN", 8);  // with its zero byte
  std::string fileText;               // 256 bytes, zero padded
  std::string headerText1, headerText2;
  std::string versionText;            // 8 bytes for v >= 2.13; empty: made from the version
  bool realsAreDoubles = true;
  bool secondFlag = false;
  bool longTexts = true;
  int32_t unitCode = 1;
  double unitFactor = 1.0;
  bool thirdFlag = false;
  int32_t headerNumber = 0;           // v >= 2.11

  double boundingBox[6] = {0, 0, 0, 0, 0, 0};
  int32_t bodyNumber = 0;             // v > 2.01
  int32_t wantedMaterialMode = 3;     // v > 2.13

  std::vector<Shader> shaders;
  std::vector<Texture> textures;
  std::vector<InternalShader> internalShaders;
  std::vector<ParamBlock> materialBlocks;  // v >= 2.20
  std::vector<Class> classes;
  std::vector<Story> stories;
  std::vector<std::string> layers;
  std::vector<Element> elements;
  std::vector<Vec> points;
  std::vector<Uvw> uvws;
  std::vector<Vec> normals;
  std::vector<Polygon> polygons;
  std::vector<Light> lights;
  std::vector<std::string> cameraSets;     // v >= 2.20
  std::vector<Camera> cameras;

  // Faults.
  std::optional<int32_t> countOverride[kCountSlots];  // stored trailer count
  std::optional<int> trailerSlots;    // 13 or 15 whatever the version
  std::string junkBeforeTrailer;      // bytes between the last section and the trailer
};

// Byte offsets of named fields, for tests that patch a valid file.
// Keys: "fileText", "version", "headerText1", "headerText2", "versionText",
// "realsAreDoubles", "longTexts", "unitFactor", "body", "bodyNumber",
// "shader[i]", "texture[i]", "texture[i].byteLength", "internal[i]",
// "block[i]", "block[i].param[j]", "block[i].param[j].countA", "class[i]",
// "story[i]", "layer[i]", "element[i]", "element[i].definitionName",
// "point[i]", "uvw[i]", "normal[i]", "polygon[i]", "polygon[i].points",
// "light[i]", "light[i].params", "cameraSet[i]", "camera[i]",
// "camera[i].cameraSet", "sectionsEnd", "trailer", "count[k]" (the trailer count
// of slot k of enum Count, when written).
struct Layout {
  std::map<std::string, size_t> at;
  size_t operator[](const std::string& key) const;
};

// The version's name for the 8-byte version text ("2.50" for 20500).
std::string VersionName(int32_t version);

std::vector<uint8_t> WriteScene(const Scene& scene, Layout* layout = nullptr);
bool WriteSceneFile(const Scene& scene, const std::string& path);
bool WriteBytesFile(const std::vector<uint8_t>& bytes, const std::string& path);

// Little-endian patch helpers.
void PatchInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value);
int32_t PeekInt32(const std::vector<uint8_t>& bytes, size_t offset);

// Parameters of a block: a number, a text, three numbers.
Param Number(const std::string& name, double value);
Param TextParam(const std::string& name, const std::string& value);
Param Colour(const std::string& name, double r, double g, double b);

// The parameter block of the sample house's ceiling lamp, as the exporter writes it.
ParamBlock SampleLampBlock();

// Ready-made scenes.
Scene MakeHouseScene();                       // a small house, version 2.50
Scene MakeGridScene(int32_t polygonTarget, bool doubles, int32_t version = kV250);  // benchmark load
Scene MakeAllSectionsScene(int32_t version, bool doubles, bool longTexts);  // one of everything

}  // namespace scenewriter
