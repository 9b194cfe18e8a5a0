// The scene file reader and owner of the scene model.
#pragma once

#include "ge_sys.h"
#include "c4d_string.h"

#include "KIRVO_import_c4d_Codes.h"
#include "KIRVO_import_c4d_Records.h"
#include "KIRVO_import_c4d_Scene.h"

class BaseFile;
class Parameters;

// The unit factors the header may hold besides 0 (no factor): any other is replaced by 1.
constexpr Float64 KIRVO_MIN_UNIT_FACTOR = 1e-9;
constexpr Float64 KIRVO_MAX_UNIT_FACTOR = 1e9;

class Loader
{
public:
  Loader(Parameters* parameters, BaseFile* file);
  ~Loader();
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // True when the name has the suffix "KIRVO" and the first 7 bytes are "KRVOBIN".
  static Bool Identify(const Filename& name, const void* firstBytes, Int byteCount = 64);

  Int32 OpenCheck();
  Int32 Read();
  // Memory the import may take beyond what its read records were counted to need (0 when none): the
  // file's share (a fixed multiple of its size, at least a floor) less that need.
  Int64 MemoryLeft() const;

  Int32 ReadHeader();
  // Number of trailer counts that could not be read.
  Int32 ReadCounts(Bool print);
  Int32 ReadSections();
  Int32 CheckProgress();

  // Primitive readers; false (and the file's error state set) on failure.
  Bool ReadInt32(Int32& value);
  Bool ReadReal(Float64& value);
  // length -1: a counted Text; otherwise exactly that many bytes.
  Bool ReadString(String& value, Int32 length);
  // A counted ShortText into a zero-terminated buffer; `length` is the buffer size (256).
  Bool ReadText256(char* value, Int32 length);

  Int32 ReadParamBlock(MaterialRecord& record);
  // Fills prefix .. defined of `record` from the name; false (nothing written) when invalid.
  static Bool SplitParamName(const String& name, ParamRecord& record);
  // True when two parameter blocks hold the same: every field of every record, numbers bit for bit.
  static Bool SameParamBlock(const MaterialRecord& a, const MaterialRecord& b);

  // Size of this file's trailer (52 or 60 bytes).
  Int32 TrailerSize() const;

  // The UV corners of UVW polygon i (zeros outside the array).
  void GetUvw(Int32 i, Float64 u[4], Float64 v[4]) const;
  // Gives back the normals, which no builder reads.
  void ReleaseNormals();
  // Gives back points, polygons, UVW polygons and normals once the polygon objects are built; the
  // counts stay.
  void ReleaseGeometry();

  Parameters* parameters;
  BaseFile* file;
  Int64 position = 0;
  Int64 length = 0;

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

  SceneFileHeader header;

private:
  struct Input;

  Bool ReadBool(Bool& value);
  Bool ReadUInt32(UInt32& value);
  Bool ReadVector(Vector3& value, Float64 factor);
  Bool ReadStoredPoint(Int32 index, Vector3& value);
  Bool ReadBytesTo(void* target, Int count);
  const UChar* Refill(Int count);
  Bool Fail(Int32 code);
  // The file itself cannot be read or positioned (not a value in it that is wrong).
  Bool FailRead(Int32 code);
  Bool FailText(Int32 count, Int32 limit);
  Bool CheckIndex(const char* what, Int32 value, Int32 count, Bool noneAllowed);
  Bool CheckRoom(Int64 records, Int64 minimumSize, const char* what);
  Bool NeedMemory(Int64 bytes, Int64 records = -1);
  Bool BeginInput(Int64 start, Int64 limit, Int32 overrunCode);
  Int64 InputPosition() const;
  Int64 BytesLeft() const;
  Int32 CheckCounts();
  void SetContext(Int32 section, Int32 record);
  void ReleaseAll();

  Int32 ReadShaders();
  Int32 ReadTextures();
  Int32 ReadInternalShaders();
  Int32 ReadMaterialBlocks();
  Int32 ReadClasses();
  Int32 ReadStories();
  Int32 ReadLayers();
  Int32 ReadElements();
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

  Input* input_ = nullptr;
  Int64 headerEnd_ = 0;
  Int64 pointsStart_ = 0;  // file offset of the first point record
  Int32 allocated_[SECTION_COUNT] = {};  // entries of each section's arrays
  Int32 failCode_ = 0;
  Bool fileUnreadable_ = false;  // failCode_ came from the file failing to read or seek
  Int64 memoryNeeded_ = 0;  // what the import will need for the records read so far
  Int32 section_ = -1;
  Int32 record_ = -1;
  Int32 realSize_ = 4;
  Bool unitFactorReported_ = false;  // the header is read twice; its warning is given once
  Float64 scale_ = 1.0;
  Float64 uvScale_ = 1.0;
};

// Name of a section in messages ("Polygon").
const char* SceneSectionName(Int32 section);
