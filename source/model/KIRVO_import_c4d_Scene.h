// The scene model: plain records of one scene file, held in arrays by a Scene
// that the Loader fills. Lengths are in host units (times the scale), angles in radians.
#pragma once

#include <new>
#include <type_traits>

#include "ge_sys.h"
#include "c4d_general.h"
#include "c4d_string.h"

#include "KIRVO_import_c4d_Records.h"

// Sections of the scene file, in stored order (also the trailer's order).
enum SceneSection : Int32
{
  SECTION_SHADER = 0,
  SECTION_TEXTURE,
  SECTION_INTERNAL_SHADER,
  SECTION_MATERIAL_BLOCK,
  SECTION_CLASS,
  SECTION_STORY,
  SECTION_LAYER,
  SECTION_ELEMENT,
  SECTION_POINT,
  SECTION_UVW,
  SECTION_NORMAL,
  SECTION_POLYGON,
  SECTION_LIGHT,
  SECTION_CAMERA_SET,
  SECTION_CAMERA,
  SECTION_COUNT
};

// Version numbers as stored.
enum : Int32
{
  SCENE_VERSION_200 = 20000,
  SCENE_VERSION_201 = 20001,
  SCENE_VERSION_205 = 20005,
  SCENE_VERSION_206 = 20006,
  SCENE_VERSION_210 = 20010,
  SCENE_VERSION_211 = 20011,
  SCENE_VERSION_212 = 20012,
  SCENE_VERSION_213 = 20013,
  SCENE_VERSION_220 = 20200,
  SCENE_VERSION_250 = 20500,
};

struct Vector3
{
  Float64 x, y, z;
};

struct SceneShader
{
  String name;
  Vector3 colour{};     // as stored; the colour of an internal material
  Int32 polygonCount = 0;
  Int32 cornerCount = 0;
  Int32 value = 0;
  Int32 kind = 0;
};

struct SceneTexture
{
  String name;          // the 32-byte stored name
  String path;          // the exporter's path and file name
  String baseName;      // file name of path without directory and suffix
  UInt32 byteLength = 0;
};

struct InternalShader
{
  Bool hasTexture = false;
  String textureName;
  Float64 textureAngle = 0.0;       // radians, the stored degrees negated
  Float64 textureValues[2] = {0.0, 0.0};
  Bool flags[4] = {false, false, false, false};  // the last two false before 2.11
  Bool hasPlacement = false;
  Float64 placement[13] = {};       // as stored
};

// Key of a material record's texture rotation in degrees.
constexpr const char* kTextureAngleKey = "C4D_CHSIZE_ANGLE";

// Values taken from a shader's material record when its material is needed.
struct C4dShaderInfo
{
  Int32 verMain;
  Int32 verSub;
  Float64 horSize;
  Float64 verSize;
  Float64 depSize;
  Float64 angle;
  Bool keepProportions;
  Bool randomOrigin;
  Bool grass;
  Bool fromLibrary;
  Bool sizeComplete;
};

struct SceneClass
{
  Int32 code = -1;      // -1 before 2.12
  String name;
  Int32 polygonCount = 0;
  Int32 cornerCount = 0;
};

struct SceneStory
{
  Int32 number = 0;
  String name;
  Float64 values[2] = {0.0, 0.0};  // as stored
  Int32 polygonCount = 0;
  Int32 cornerCount = 0;
};

struct SceneLayer
{
  String name;
  Int32 polygonCount = 0;
  Int32 cornerCount = 0;
};

struct SceneElement
{
  Int32 polygonCount = 0;
  Int32 cornerCount = 0;
  Int32 instanceIndex = -1;
  Int32 layerIndex = 0;
  Int32 classIndex = 0;
  Int32 storyIndex = 0;
  String name;
  Bool isInstance = false;
  Bool hasLights = false;
  String definitionName;
  Vector3 position{};   // stored x, z, y
  Float64 angle = 0.0;  // about the vertical axis
  Float64 sizeX = 0.0;
  Float64 sizeZ = 0.0;
  Float64 sizeY = 0.0;
  Bool mirrored = false;
  Float64 definitionSizeX = 0.0;
  Float64 definitionSizeZ = 0.0;
  Float64 definitionSizeY = 0.0;
  Bool placementFlag = false;  // stored from 2.20, true before; not used
};

// Always 3 or 4 corners; the fourth point index is meaningless for a triangle.
struct ScenePolygon
{
  Int32 shaderIndex;
  Int32 elementIndex;
  Int32 cornerCount;
  Int32 pointIndex[4];
};

// The UV corners of polygon i: u = stored u times the UV scale, v = -(stored v times the UV scale);
// w is always 0. A triangle's fourth corner is 0. Kept as Float32, the width of the host's UVW tag,
// unless a texture rotation may still turn them (UvwPolygonWide), so that the tag rounds each
// value once.
struct UvwPolygon
{
  Float32 u[4];
  Float32 v[4];
};

struct UvwPolygonWide
{
  Float64 u[4];
  Float64 v[4];
};

struct SceneLight
{
  Int32 elementIndex = -1;     // -1 for a free light
  String name;
  Vector3 position{};
  Vector3 target{};
  Int32 lightType = 0;         // stored kind 0 -> 4, 2 -> 1, other -> 0
  Int32 shadowMode = 0;
  Vector3 colour{};
  Float64 brightness = 0.0;
  Float64 lightValues[7] = {}; // length, angle, angle, value, length, length, value
  MaterialRecord params{};     // the light's parameter block (from 2.20)
  Int32 number = -1;
  Int32 created = -1;
  Int32 sameParams = -1;       // an earlier light whose block holds the same, or -1
};

struct SceneCamera
{
  String name;
  Vector3 position{};
  Vector3 target{};
  Float64 fieldOfView = 0.0;
  Float64 roll = 0.0;
  Int32 cameraSetIndex = -1;
  Int32 number = -1;
  String keptText;             // stored from 2.20; not used
};

struct SceneFileHeader
{
  char magic[8] = {};
  char fileText[256] = {};
  Int32 version = 0;
  String versionName;
  String headerText1;
  String headerText2;
  Bool realsAreDoubles = false;
  Bool secondFlag = false;
  Bool longTexts = false;
  Int32 unitCode = 0;
  Float64 unitFactor = 1.0;
  Bool thirdFlag = false;
  Int32 headerNumber = 0;
  Int32 counts[SECTION_COUNT] = {};  // the trailer's section counts
  Int32 wantedMaterialMode = 0;
};

// Frees a parameter block's records and their component arrays and empties the block.
void ReleaseMaterialRecord(MaterialRecord& record);

// One scene file in memory: the header, the records of every section and what the reader counted
// while reading them. Owns every array, every text in a record, the texture bytes and the
// parameter blocks, and releases them when destroyed.
struct Scene
{
  Scene() = default;
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The UV corners of UVW polygon i (zeros outside the array).
  void GetUvw(Int32 i, Float64 u[4], Float64 v[4]) const;
  // Gives back the normals, which no builder reads.
  void ReleaseNormals();
  // Gives back points, polygons, UVW polygons and normals once the polygon objects are built; the
  // counts stay.
  void ReleaseGeometry();
  // Gives back every array and sets every count to 0; the header stays.
  void Release();

  SceneFileHeader header;

  Int32 shaderKindCounts[4] = {0, 0, 0, 0};
  Int32 kindOneMaximum = 0;
  Int32 bodyNumber = 0;

  Int32 recordsRead[SECTION_COUNT] = {};
  Int32 uvwPolygonCount = 0;      // UVW polygons made
  Int32 polygonCount = 0;         // polygons made
  Int32 splitTriangleCount = 0;
  Int64 cornerTotal = 0;
  Int32 uvwPolygonCapacity = 0;
  Int32 polygonCapacity = 0;

  Float64 boundingBox[6] = {0, 0, 0, 0, 0, 0};
  Vector3 sceneCentre{0.0, 0.0, 0.0};

  SceneShader* shaders = nullptr;
  SceneTexture* textures = nullptr;
  UChar** textureData = nullptr;
  InternalShader* internalShaders = nullptr;
  C4dShaderInfo* shaderInfos = nullptr;
  MaterialRecord* materialRecords = nullptr;
  SceneClass* classes = nullptr;
  SceneStory* stories = nullptr;
  SceneLayer* layers = nullptr;
  SceneElement* elements = nullptr;
  Vector3* points = nullptr;
  UvwPolygon* uvwPolygons = nullptr;          // Float32 corners, or
  UvwPolygonWide* uvwPolygonsWide = nullptr;  // Float64 corners where a texture rotation may apply
  Vector3* normals = nullptr;
  ScenePolygon* polygons = nullptr;
  SceneLight* lights = nullptr;
  String* cameraSetNames = nullptr;
  SceneCamera* cameras = nullptr;

  // Entries of each section's arrays as allocated (what the release walks).
  Int32 allocated[SECTION_COUNT] = {};
};

// A section's array of `count` zero-filled entries (null when count is 0 or memory is short): plain
// data from the host's zeroed memory, records with texts constructed.
template <typename T>
T* NewSceneArray(Int64 count)
{
  if (count <= 0)
    return nullptr;
  if constexpr (std::is_trivial<T>::value)
    return static_cast<T*>(NewMemClear(static_cast<Int>(count * static_cast<Int64>(sizeof(T)))));
  else
    return GeAllocationShouldFail() ? nullptr : new (std::nothrow) T[static_cast<size_t>(count)]();
}

// Gives back an array of NewSceneArray and sets the pointer to null.
template <typename T>
void FreeSceneArray(T*& items)
{
  if (!items)
    return;
  if constexpr (std::is_trivial<T>::value)
    DeleteMem(items);
  else
    delete[] items;
  items = nullptr;
}
