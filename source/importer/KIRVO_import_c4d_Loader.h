// The scene file reader: fills a Scene from one scene file.
#pragma once

#include <functional>
#include <initializer_list>

#include "ge_sys.h"
#include "c4d_string.h"

#include "KIRVO_import_c4d_Codes.h"
#include "KIRVO_import_c4d_Records.h"
#include "KIRVO_import_c4d_Scene.h"
#include "KIRVO_import_c4d_Loader_Budget.h"
#include "KIRVO_import_c4d_Loader_Input.h"

class BaseFile;
class Parameters;

// The unit factors the header may hold besides 0 (no factor): any other is replaced by 1.
constexpr Float64 KIRVO_MIN_UNIT_FACTOR = 1e-9;
constexpr Float64 KIRVO_MAX_UNIT_FACTOR = 1e9;

// Stages of Read that its caller is told of.
enum class LoaderStage
{
  COUNTS,    // the trailer's counts are read
  SECTIONS,  // the counts were read; the sections are read
  DONE,      // the sections were read, or their reading failed
};

// How Read reports its progress and learns that the user cancels. Every part may be left empty.
struct LoaderProgress
{
  std::function<void(LoaderStage stage)> stage;
  // Asked at every progress check; true ends the read with the cancel code.
  std::function<Bool()> cancelled;
  // The share of the file read, 0 to 100, at every progress check that goes on.
  std::function<void(Int32 percent)> percent;
};

// What the caller gives the reader besides the settings and the file.
struct LoaderOptions
{
  LoaderProgress progress;
  // The model to read into; null: the Loader's own.
  Scene* scene = nullptr;
};

class Loader
{
  Scene ownScene_;  // first: the references below are bound to it

public:
  Loader(Parameters* parameters, BaseFile* file, LoaderOptions options = {});
  ~Loader();
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // True when the name has the suffix "KIRVO" and the first 7 bytes are "KRVOBIN".
  static Bool Identify(const Filename& name, const void* firstBytes, Int byteCount = 64);

  Int32 OpenCheck();
  Int32 Read();
  // Memory the import may take beyond what its read records were counted to need (0 when none): the
  // file's share (a fixed multiple of its size, at least a floor) less that need.
  Int64 MemoryLeft() const { return budget_.Left(length); }

  Int32 ReadHeader();
  // Number of trailer counts that could not be read.
  Int32 ReadCounts(Bool print);
  Int32 ReadSections();
  Int32 CheckProgress();

  // Primitive readers; false (and the file's error state set) on failure.
  Bool ReadInt32(Int32& value) { return input_.ReadInt32(value); }
  Bool ReadReal(Float64& value) { return input_.ReadReal(value); }
  // length -1: a counted Text; otherwise exactly that many bytes.
  Bool ReadString(String& value, Int32 length)
  {
    return input_.ReadText(value, length, scene.header.longTexts ? 1024 : 256);
  }
  // A counted ShortText into a zero-terminated buffer; `length` is the buffer size (256).
  Bool ReadText256(char* value, Int32 length) { return input_.ReadText256(value, length); }

  Int32 ReadParamBlock(MaterialRecord& record);
  // Fills prefix .. defined of `record` from the name; false (nothing written) when invalid.
  static Bool SplitParamName(const String& name, ParamRecord& record);
  // True when two parameter blocks hold the same: every field of every record, numbers bit for bit.
  static Bool SameParamBlock(const MaterialRecord& a, const MaterialRecord& b);

  // Size of this file's trailer (52 or 60 bytes).
  Int32 TrailerSize() const;

  Parameters* parameters;
  BaseFile* file;
  Int64 position = 0;
  Int64 length = 0;

  // The model read into.
  Scene& scene;

  // The model's parts by their former names, until every builder reads the Scene.
  void GetUvw(Int32 i, Float64 u[4], Float64 v[4]) const { scene.GetUvw(i, u, v); }
  void ReleaseNormals() { scene.ReleaseNormals(); }
  void ReleaseGeometry() { scene.ReleaseGeometry(); }
  Int32 (&shaderKindCounts)[4] = scene.shaderKindCounts;
  Int32& kindOneMaximum = scene.kindOneMaximum;
  Int32& bodyNumber = scene.bodyNumber;
  Int32 (&recordsRead)[SECTION_COUNT] = scene.recordsRead;
  Int32& uvwPolygonCount = scene.uvwPolygonCount;
  Int32& polygonCount = scene.polygonCount;
  Int32& splitTriangleCount = scene.splitTriangleCount;
  Int64& cornerTotal = scene.cornerTotal;
  Int32& uvwPolygonCapacity = scene.uvwPolygonCapacity;
  Int32& polygonCapacity = scene.polygonCapacity;
  Float64 (&boundingBox)[6] = scene.boundingBox;
  Vector3& sceneCentre = scene.sceneCentre;
  SceneShader*& shaders = scene.shaders;
  SceneTexture*& textures = scene.textures;
  UChar**& textureData = scene.textureData;
  InternalShader*& internalShaders = scene.internalShaders;
  C4dShaderInfo*& shaderInfos = scene.shaderInfos;
  MaterialRecord*& materialRecords = scene.materialRecords;
  SceneClass*& classes = scene.classes;
  SceneStory*& stories = scene.stories;
  SceneLayer*& layers = scene.layers;
  SceneElement*& elements = scene.elements;
  Vector3*& points = scene.points;
  UvwPolygon*& uvwPolygons = scene.uvwPolygons;
  UvwPolygonWide*& uvwPolygonsWide = scene.uvwPolygonsWide;
  Vector3*& normals = scene.normals;
  ScenePolygon*& polygons = scene.polygons;
  SceneLight*& lights = scene.lights;
  String*& cameraSetNames = scene.cameraSetNames;
  SceneCamera*& cameras = scene.cameras;
  SceneFileHeader& header = scene.header;

private:
  Bool ReadBool(Bool& value) { return input_.ReadBool(value); }
  Bool ReadUInt32(UInt32& value);
  Bool ReadVector(Vector3& value, Float64 factor) { return input_.ReadVector(value.x, value.y, value.z, factor); }
  Bool ReadStoredPoint(Int32 index, Vector3& value);
  Bool ReadPointIndexes(Int32* indexes, std::initializer_list<const char*> names);
  Bool Fail(Int32 code) { return input_.Fail(code); }
  Bool CheckIndex(const char* what, Int32 value, Int32 count, Bool noneAllowed);
  Bool CheckRoom(Int64 records, Int64 minimumSize, const char* what);
  Bool CheckCorners(Int32 n, Int64 cornerSize);
  Bool NeedMemory(Int64 bytes, Int64 records = -1);
  void Stage(LoaderStage stage)
  {
    if (progress_.stage)
      progress_.stage(stage);
  }
  Int32 CheckCounts();
  // The read's failure code, or `code` when none was recorded.
  Int32 FailCode(Int32 code = LOADER_WRONG_VALUE) const { return input_.failCode != 0 ? input_.failCode : code; }

  // The skeleton of every section: count and room checks, the budget, `allocate` (which makes the
  // section's arrays), then `readOne` for each record in turn with the record as context, polling
  // progress before a record whenever `*polled` is a multiple of 1000 (no polls when null).
  template <typename MakeArrays, typename ReadOne>
  Int32 ReadSection(Int32 section, const Int32* polled, MakeArrays allocate, ReadOne readOne);
  // Makes an array of `count` zero-filled entries; false, with an "Error: " line, when it cannot.
  template <typename T>
  Bool Allocate(T*& items, Int64 count, const char* what);
  // Smallest stored size of one record of a section.
  static Int64 MinimumRecordSize(Int32 section, Int32 version, Int64 realSize);

  Int32 ReadShaders();
  Int32 ReadTextures();
  Int32 ReadInternalShaders();
  Int32 ReadMaterialBlocks();
  Int32 ReadClasses();
  Int32 ReadStories();
  Int32 ReadLayers();
  Int32 ReadElements();
  Int32 ReadVectors(Int32 section, Vector3*& items, Float64 factor, const char* what);
  Int32 ReadPoints();
  Int32 ReadUvws();
  Int32 ReadNormals();
  Int32 ReadPolygons();
  Int32 ReadLights();
  Int32 ReadCameraSets();
  Int32 ReadCameras();
  template <typename T>
  Bool EnsureRoom(T*& items, Int32 used, Int32& capacity, const char* what);
  Bool UvwNeedsDoubles() const;
  Bool AppendUvw(const Float64* u, const Float64* v, Int32 count);
  Bool AppendPolygon(Int32 shader, Int32 element, const Int32* points, Int32 count, Bool split);

  LoaderProgress progress_;
  LoaderInput input_;
  LoaderBudget budget_;
  Int64 headerEnd_ = 0;
  Int64 pointsStart_ = 0;  // file offset of the first point record
  Bool unitFactorReported_ = false;  // the header is read twice; its warning is given once
  Float64 scale_ = 1.0;
  Float64 uvScale_ = 1.0;
};
