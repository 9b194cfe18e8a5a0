#include "KIRVO_import_c4d_Loader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "c4d_basefile.h"
#include "c4d_general.h"
#include "c4d_polygonobject.h"

#include "mirc4d_Console.h"
#include "mirc4d_Util.h"

#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Util.h"

namespace
{
constexpr Int kInputCapacity = 256 * 1024;
// Polygons (and UVW polygons) made, at most: keeps every derived Int32 count in range.
constexpr Int64 kMaxPolygonsMade = 0x7FFFFFFF / 4;
constexpr Float64 kDegToRad = 0.017453292519943295;

const char* const kSectionNames[SECTION_COUNT] = {
  "Shader", "Texture", "Shader Internal", "Shader C4D", "Class", "Story", "Layer", "Element",
  "Point", "Uvw", "Normal", "Polygon", "Light", "CameraSet", "Camera"};

// Contexts outside the sections.
enum : Int32
{
  CONTEXT_HEADER = -1,
  CONTEXT_BODY = -2,
  CONTEXT_TRAILER = -3,
};

template <typename T>
T* NewRecords(Int64 count)
{
  if (count <= 0 || GeAllocationShouldFail())
    return nullptr;
  return new (std::nothrow) T[static_cast<size_t>(count)]();
}

template <typename T>
T* NewPlain(Int64 count)
{
  if (count <= 0)
    return nullptr;
  return static_cast<T*>(NewMemClear(static_cast<Int>(count * static_cast<Int64>(sizeof(T)))));
}

void FreePlain(void* p)
{
  if (p)
    DeleteMem(p);
}

void ReleaseRecord(MaterialRecord& record)
{
  if (record.params)
  {
    for (Int32 i = 0; i < record.paramCount; ++i)
      FreePlain(record.params[i].components);
    FreePlain(record.params);
  }
  record.params = nullptr;
  record.paramCount = 0;
  record.validCount = 0;
}

inline Float64 LoadFloat64(const UChar* p)
{
  Float64 v;
  std::memcpy(&v, p, 8);
  return v;
}

inline Float32 LoadFloat32(const UChar* p)
{
  Float32 v;
  std::memcpy(&v, p, 4);
  return v;
}

inline Int32 LoadInt32(const UChar* p)
{
  UInt32 v = UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
  return static_cast<Int32>(v);
}

String DecodeText(const UChar* bytes, Int count)
{
  const void* zero = std::memchr(bytes, 0, static_cast<size_t>(count));
  if (zero)
    count = static_cast<const UChar*>(zero) - bytes;
  String text;
  if (count > 0)
    text.SetCString(reinterpret_cast<const Char*>(bytes), count, STRINGENCODING::UTF8);
  return text;
}

// Upper case of a key part: a to z and ä, ö, ü, the rule both builds share.
String UpperKey(const String& text)
{
  std::u32string out = text.GetU32();
  for (Utf32Char& c : out)
  {
    if ((c >= U'a' && c <= U'z') || c == U'\u00e4' || c == U'\u00f6' || c == U'\u00fc')
      c -= 0x20;
  }
  return String(out);
}

// Each part of v that is not a finite number set to 0; answers how many there were.
Int64 ZeroNotFinite(Vector3& v)
{
  return ::ZeroNotFinite(v.x) + ::ZeroNotFinite(v.y) + ::ZeroNotFinite(v.z);
}

void WarnNotFinite(Int32 section, Int64 count)
{
  if (count > 0)
    ConsolePrintf("Warning: %s section: %lld values are not numbers, 0 used", SceneSectionName(section), (long long)count);
}

// File name of a path without directory and suffix; "/" and "\" both separate.
String BaseNameOf(const String& path)
{
  Int32 start = 0;
  const Int32 n = path.GetLength();
  for (Int32 i = 0; i < n; ++i)
  {
    const Utf32Char c = path[i];
    if (c == U'/' || c == U'\\')
      start = i + 1;
  }
  String name = path.SubStr(start, n - start);
  Int32 dot = 0;
  if (name.FindLast(U'.', &dot) && dot > 0)
    name = name.Left(dot);
  return name;
}
} // namespace

const char* SceneSectionName(Int32 section)
{
  if (section >= 0 && section < SECTION_COUNT)
    return kSectionNames[section];
  if (section == CONTEXT_BODY)
    return "Body";
  if (section == CONTEXT_TRAILER)
    return "Trailer";
  return "Header";
}

// Buffered input over the host file: one block read at a time, never past `limit`.
struct Loader::Input
{
  UChar* buffer = nullptr;
  Int64 start = 0;   // file offset of buffer[0]
  Int length = 0;    // valid bytes in the buffer
  Int cursor = 0;
  Int64 limit = 0;   // first offset that may not be read
  Int32 overrunCode = LOADER_WRONG_VALUE;
};

// ---- construction ---------------------------------------------------------------------------------

Loader::Loader(Parameters* p, BaseFile* f) : parameters(p), file(f)
{
  header.unitFactor = 1.0;
}

Loader::~Loader()
{
  if (file)
    file->Close();
  ReleaseAll();
  if (input_)
  {
    FreePlain(input_->buffer);
    delete input_;
    input_ = nullptr;
  }
}

void Loader::ReleaseAll()
{
  const Int32* count = allocated_;
  delete[] shaders;
  shaders = nullptr;
  delete[] textures;
  textures = nullptr;
  if (textureData)
  {
    for (Int32 i = 0; i < count[SECTION_TEXTURE]; ++i)
      FreePlain(textureData[i]);
    FreePlain(textureData);
    textureData = nullptr;
  }
  delete[] internalShaders;
  internalShaders = nullptr;
  FreePlain(shaderInfos);
  shaderInfos = nullptr;
  if (materialRecords)
  {
    for (Int32 i = 0; i < count[SECTION_MATERIAL_BLOCK]; ++i)
      ReleaseRecord(materialRecords[i]);
    FreePlain(materialRecords);
    materialRecords = nullptr;
  }
  delete[] classes;
  classes = nullptr;
  delete[] stories;
  stories = nullptr;
  delete[] layers;
  layers = nullptr;
  delete[] elements;
  elements = nullptr;
  ReleaseGeometry();
  if (lights)
  {
    for (Int32 i = 0; i < count[SECTION_LIGHT]; ++i)
      ReleaseRecord(lights[i].params);
    delete[] lights;
    lights = nullptr;
  }
  delete[] cameraSetNames;
  cameraSetNames = nullptr;
  delete[] cameras;
  cameras = nullptr;

  for (Int32& n : allocated_)
    n = 0;
  for (Int32& n : recordsRead)
    n = 0;
  for (Int32& n : shaderKindCounts)
    n = 0;
  kindOneMaximum = 0;
  uvwPolygonCount = 0;
  polygonCount = 0;
  splitTriangleCount = 0;
  cornerTotal = 0;
  uvwPolygonCapacity = 0;
  polygonCapacity = 0;
}

void Loader::ReleaseNormals()
{
  FreePlain(normals);
  normals = nullptr;
}

void Loader::ReleaseGeometry()
{
  ReleaseNormals();
  FreePlain(points);
  points = nullptr;
  FreePlain(uvwPolygons);
  uvwPolygons = nullptr;
  FreePlain(uvwPolygonsWide);
  uvwPolygonsWide = nullptr;
  FreePlain(polygons);
  polygons = nullptr;
}

void Loader::GetUvw(Int32 i, Float64 u[4], Float64 v[4]) const
{
  for (Int32 c = 0; c < 4; ++c)
  {
    u[c] = 0.0;
    v[c] = 0.0;
  }
  if (i < 0 || i >= uvwPolygonCount)
    return;
  if (uvwPolygons)
  {
    for (Int32 c = 0; c < 4; ++c)
    {
      u[c] = uvwPolygons[i].u[c];
      v[c] = uvwPolygons[i].v[c];
    }
  }
  else if (uvwPolygonsWide)
  {
    for (Int32 c = 0; c < 4; ++c)
    {
      u[c] = uvwPolygonsWide[i].u[c];
      v[c] = uvwPolygonsWide[i].v[c];
    }
  }
}

Int32 Loader::TrailerSize() const
{
  return header.version >= SCENE_VERSION_220 ? 60 : 52;
}

// ---- identify and open check ----------------------------------------------------------------------

Bool Loader::Identify(const Filename& name, const void* firstBytes, Int byteCount)
{
  char probe[8] = {};
  if (!firstBytes || byteCount < 7)
    return false;
  std::memcpy(probe, firstBytes, 7);
  probe[7] = 0;
  if (!name.CheckSuffix(String("KIRVO")))
    return false;
  return std::memcmp(probe, "KRVOBIN", 8) == 0;
}

Int32 Loader::OpenCheck()
{
  if (!parameters || !file)
    return IMPORT_NOT_RECOGNISED;
  if (!parameters->sceneFileName.CheckSuffix(String("KIRVO")))
    return IMPORT_NOT_RECOGNISED;
  length = file->GetLength();
  if (length <= 0)
    return IMPORT_EMPTY_FILE;

  position = 0;
  SeekFile(file, 0);
  Int32 code = ReadHeader();
  SeekFile(file, 0);
  if (code != 0)
    return code;

  if (ReadCounts(true) != 0)
    return IMPORT_COUNTS_FAILED;
  return CheckCounts();
}

// ---- input ---------------------------------------------------------------------------------------------

Bool Loader::BeginInput(Int64 start, Int64 limit, Int32 overrunCode)
{
  if (!input_)
  {
    input_ = new (std::nothrow) Input();
    if (input_)
      input_->buffer = static_cast<UChar*>(NewMemClear(kInputCapacity));
    if (!input_ || !input_->buffer)
    {
      if (input_)
      {
        delete input_;
        input_ = nullptr;
      }
      ConsolePrintf("Error: %s: out of memory for the input buffer", SceneSectionName(section_));
      return Fail(LOADER_OUT_OF_MEMORY);
    }
  }
  input_->start = start;
  input_->length = 0;
  input_->cursor = 0;
  input_->limit = limit;
  input_->overrunCode = overrunCode;
  if (start < 0 || start > limit)
    return true;  // every read fails as an overrun
  SeekFile(file, start);
  if (file->GetError() != 0)
    return FailRead(file->GetError());
  return true;
}

Int64 Loader::InputPosition() const
{
  return input_ ? input_->start + input_->cursor : 0;
}

Int64 Loader::BytesLeft() const
{
  if (!input_)
    return 0;
  const Int64 left = input_->limit - InputPosition();
  return left > 0 ? left : 0;
}

void Loader::SetContext(Int32 section, Int32 record)
{
  section_ = section;
  record_ = record;
}

Bool Loader::Fail(Int32 code)
{
  if (failCode_ == 0)
    failCode_ = code;
  if (file && file->GetError() == 0)
    file->SetError(code);
  return false;
}

Bool Loader::FailRead(Int32 code)
{
  if (failCode_ == 0)
    fileUnreadable_ = true;
  return Fail(code);
}

// The next `count` bytes: the fast path serves them from the buffer.
#define KIRVO_TAKE(count) \
  ((input_ && input_->length - input_->cursor >= (count)) \
     ? (input_->cursor += (count), input_->buffer + input_->cursor - (count)) \
     : Refill(count))

// Moves the unread bytes to the front and reads the next block.
const UChar* Loader::Refill(Int count)
{
  if (failCode_ != 0 || !input_)
    return nullptr;
  Input& in = *input_;
  const Int64 at = in.start + in.cursor;
  if (at + count > in.limit)
  {
    if (section_ == CONTEXT_HEADER || section_ == CONTEXT_TRAILER || in.overrunCode != LOADER_FILE_END)
      ConsolePrintf("Error: %s: %lld bytes at offset %lld run past the end of the file at offset %lld",
                    SceneSectionName(section_), (long long)count, (long long)at, (long long)in.limit);
    else if (record_ >= 0)
      ConsolePrintf("Error: %s section, record %d: %lld bytes at offset %lld run into the trailer at offset %lld",
                    SceneSectionName(section_), record_, (long long)count, (long long)at, (long long)in.limit);
    else
      ConsolePrintf("Error: %s: %lld bytes at offset %lld run into the trailer at offset %lld",
                    SceneSectionName(section_), (long long)count, (long long)at, (long long)in.limit);
    Fail(in.overrunCode);
    return nullptr;
  }
  const Int rest = in.length - in.cursor;
  if (rest > 0)
    std::memmove(in.buffer, in.buffer + in.cursor, static_cast<size_t>(rest));
  in.start = at;
  in.cursor = 0;
  in.length = rest;
  Int64 want = kInputCapacity - rest;
  if (want > in.limit - (at + rest))
    want = in.limit - (at + rest);
  if (want > 0)
  {
    const Int got = file->ReadBytes(in.buffer + rest, static_cast<Int>(want));
    if (got != want)
    {
      const Int32 error = file->GetError() != 0 ? file->GetError() : FILEERROR_READ;
      ConsolePrintf("Error: %s: the file could not be read at offset %lld (error %d)",
                    SceneSectionName(section_), (long long)(at + rest), error);
      FailRead(error);
      return nullptr;
    }
    in.length += static_cast<Int>(want);
  }
  in.cursor = count;
  return in.buffer;
}

Bool Loader::ReadBytesTo(void* target, Int count)
{
  if (count <= 0)
    return failCode_ == 0;
  if (!input_ || failCode_ != 0)
    return false;
  Input& in = *input_;
  UChar* out = static_cast<UChar*>(target);
  if (count <= kInputCapacity)
  {
    const UChar* p = KIRVO_TAKE(count);
    if (!p)
      return false;
    std::memcpy(out, p, static_cast<size_t>(count));
    return true;
  }
  // Large blocks: what the buffer holds, then straight from the file.
  const Int64 at = in.start + in.cursor;
  if (at + count > in.limit)
    return Refill(count) != nullptr;  // reports the overrun
  const Int held = in.length - in.cursor;
  std::memcpy(out, in.buffer + in.cursor, static_cast<size_t>(held));
  const Int rest = count - held;
  const Int got = file->ReadBytes(out + held, rest);
  if (got != rest)
  {
    const Int32 error = file->GetError() != 0 ? file->GetError() : FILEERROR_READ;
    ConsolePrintf("Error: %s section, record %d: the file could not be read at offset %lld (error %d)",
                  SceneSectionName(section_), record_, (long long)(at + held), error);
    return FailRead(error);
  }
  in.start = at + count;
  in.length = 0;
  in.cursor = 0;
  return true;
}

// ---- primitive readers -------------------------------------------------------------------------------

Bool Loader::ReadInt32(Int32& value)
{
  const UChar* p = KIRVO_TAKE(4);
  if (!p)
  {
    value = 0;
    return Fail(LOADER_WRONG_VALUE);
  }
  value = LoadInt32(p);
  return true;
}

Bool Loader::ReadUInt32(UInt32& value)
{
  Int32 v = 0;
  const Bool ok = ReadInt32(v);
  value = static_cast<UInt32>(v);
  return ok;
}

Bool Loader::ReadBool(Bool& value)
{
  const UChar* p = KIRVO_TAKE(1);
  if (!p)
  {
    value = false;
    return Fail(LOADER_WRONG_VALUE);
  }
  value = *p != 0;
  return true;
}

Bool Loader::ReadReal(Float64& value)
{
  const UChar* p = KIRVO_TAKE(realSize_);
  if (!p)
  {
    value = 0.0;
    return Fail(LOADER_WRONG_VALUE);
  }
  value = realSize_ == 8 ? LoadFloat64(p) : static_cast<Float64>(LoadFloat32(p));
  return true;
}

Bool Loader::ReadVector(Vector3& value, Float64 factor)
{
  const Int size = 3 * realSize_;
  const UChar* p = KIRVO_TAKE(size);
  if (!p)
    return Fail(LOADER_WRONG_VALUE);
  if (realSize_ == 8)
  {
    value.x = LoadFloat64(p) * factor;
    value.y = LoadFloat64(p + 8) * factor;
    value.z = LoadFloat64(p + 16) * factor;
  }
  else
  {
    value.x = static_cast<Float64>(LoadFloat32(p)) * factor;
    value.y = static_cast<Float64>(LoadFloat32(p + 4)) * factor;
    value.z = static_cast<Float64>(LoadFloat32(p + 8)) * factor;
  }
  return true;
}

// The stored values of point `index`, read again from the file: exact, where dividing the
// scaled point by the scale is not.
Bool Loader::ReadStoredPoint(Int32 index, Vector3& value)
{
  const Int size = 3 * realSize_;
  const Int64 at = pointsStart_ + Int64(index) * size;
  UChar bytes[24];
  SeekFile(file, at);
  const Bool ok = file->GetError() == 0 && file->ReadBytes(bytes, size) == size;
  // Back to where the buffered input reads next.
  SeekFile(file, input_->start + input_->length);
  if (!ok || file->GetError() != 0)
  {
    const Int32 error = file->GetError() != 0 ? file->GetError() : FILEERROR_READ;
    ConsolePrintf("Error: %s section, record %d: the file could not be read at offset %lld (error %d)",
                  SceneSectionName(section_), record_, (long long)at, error);
    return FailRead(error);
  }
  if (realSize_ == 8)
    value = Vector3{LoadFloat64(bytes), LoadFloat64(bytes + 8), LoadFloat64(bytes + 16)};
  else
    value = Vector3{LoadFloat32(bytes), LoadFloat32(bytes + 4), LoadFloat32(bytes + 8)};
  return true;
}

Bool Loader::FailText(Int32 count, Int32 limit)
{
  if (record_ >= 0)
    ConsolePrintf("Error: %s section, record %d: text length %d outside 0 to %d",
                  SceneSectionName(section_), record_, count, limit);
  else
    ConsolePrintf("Error: %s: text length %d outside 0 to %d", SceneSectionName(section_), count, limit);
  return Fail(LOADER_WRONG_VALUE);
}

Bool Loader::ReadString(String& value, Int32 count)
{
  value.Clear();
  if (count < 0)
  {
    if (!ReadInt32(count))
      return false;
    const Int32 limit = header.longTexts ? 1024 : 256;
    if (count < 0 || count > limit)
      return FailText(count, limit);
  }
  if (count == 0)
    return failCode_ == 0;
  const UChar* p = KIRVO_TAKE(count);
  if (!p)
    return Fail(LOADER_WRONG_VALUE);
  value = DecodeText(p, count);
  return true;
}

Bool Loader::ReadText256(char* value, Int32 size)
{
  value[0] = 0;
  Int32 count = 0;
  if (!ReadInt32(count))
    return false;
  if (count < 0 || count > 256)
    return FailText(count, 256);
  if (count == 0)
    return true;
  const UChar* p = KIRVO_TAKE(count);
  if (!p)
    return Fail(LOADER_WRONG_VALUE);
  const void* zero = std::memchr(p, 0, static_cast<size_t>(count));
  Int32 used = zero ? static_cast<Int32>(static_cast<const UChar*>(zero) - p) : count;
  if (used >= 256)
  {
    ConsolePrintf("Error: %s section, record %d: text of 256 bytes without a terminating zero",
                  SceneSectionName(section_), record_);
    return Fail(LOADER_WRONG_VALUE);
  }
  if (used > size - 1)
    used = size - 1;
  std::memcpy(value, p, static_cast<size_t>(used));
  value[used] = 0;
  return true;
}

// ---- checks -----------------------------------------------------------------------------------------

namespace
{
// What the import needs in memory, counted while reading, may be at most this many times the file's
// size, or the floor for small files: a file that would need more (a polygon of a million corners,
// thousands of parameter records of a few bytes each) is refused before it is built. The costs are
// those of the whole import (reader, builders and the document), measured by the memory benchmark.
constexpr Int64 kMemoryPerFileByte = 20;
constexpr Int64 kMemoryFloor = Int64(16) << 20;
constexpr Int64 kUvwPolygonMemory = 88 - Int64(sizeof(UvwPolygon));    // a UVW polygon made, beyond its entry
constexpr Int64 kPolygonMemory = 280 - Int64(sizeof(ScenePolygon));    // a polygon made, beyond its entry
constexpr Int64 kMaterialMemory = 7000;    // the material and object of a shader's first polygon
constexpr Int64 kObjectMemory = 300;       // the objects of an element's first polygon
constexpr Int64 kCameraMemory = 1800;      // a camera object with its target null and tags
constexpr Int64 kLightMemory = 2600;       // a light object with its target null and tag
constexpr Int64 kMappedLightMemory = 3800; // the values a light's parameter block sets from the light tables

// The reader's own entry of a record of a section (its arrays are made at the trailer's count), and
// what a camera or a light makes in the document; parameter blocks count their records as they are
// read.
Int64 ModelRecordMemory(Int32 section)
{
  switch (section)
  {
    case SECTION_SHADER: return sizeof(SceneShader);
    case SECTION_TEXTURE: return sizeof(SceneTexture) + sizeof(UChar*);
    case SECTION_INTERNAL_SHADER: return sizeof(InternalShader);
    case SECTION_CLASS: return sizeof(SceneClass);
    case SECTION_STORY: return sizeof(SceneStory);
    case SECTION_LAYER: return sizeof(SceneLayer);
    case SECTION_ELEMENT: return sizeof(SceneElement);
    case SECTION_POINT:
    case SECTION_NORMAL: return 2 * sizeof(Vector3);  // and a copy in the document
    case SECTION_UVW: return sizeof(UvwPolygon);
    case SECTION_POLYGON: return sizeof(ScenePolygon);
    case SECTION_LIGHT: return sizeof(SceneLight) + kLightMemory;
    case SECTION_CAMERA_SET: return sizeof(String);
    case SECTION_CAMERA: return sizeof(SceneCamera) + kCameraMemory;
  }
  return 0;
}

// Polygons a record of n corners makes.
Int64 PolygonsMade(Int32 n)
{
  return n >= 5 ? n - 2 : (n >= 3 ? 1 : 0);
}
} // namespace

Int64 Loader::MemoryLeft() const
{
  const Int64 allowed = std::max(kMemoryFloor, kMemoryPerFileByte * length);
  return memoryNeeded_ < allowed ? allowed - memoryNeeded_ : 0;
}

// Counts what the import will need for the record being read, or for the `records` records of a
// section at its start; refuses a file that would need more than its share.
Bool Loader::NeedMemory(Int64 bytes, Int64 records)
{
  memoryNeeded_ += bytes;
  const Int64 allowed = std::max(kMemoryFloor, kMemoryPerFileByte * length);
  if (memoryNeeded_ <= allowed)
    return true;
  char where[48];
  if (records >= 0)
    std::snprintf(where, sizeof where, "%lld records", (long long)records);
  else
    std::snprintf(where, sizeof where, "record %d", record_);
  ConsolePrintf("Error: %s section, %s: the import would need more than %lld MB of memory, the most a "
                "scene file of %.1f MB may take (%lld times its size, at least %lld MB)",
                SceneSectionName(section_), where, (long long)(allowed >> 20), double(length) / 1048576.0,
                (long long)kMemoryPerFileByte, (long long)(kMemoryFloor >> 20));
  return Fail(LOADER_OUT_OF_MEMORY);
}

Bool Loader::CheckIndex(const char* what, Int32 value, Int32 count, Bool noneAllowed)
{
  if ((value >= 0 && value < count) || (noneAllowed && value == -1))
    return true;
  ConsolePrintf("Error: %s section, record %d: %s %d outside the %d records of its section%s",
                SceneSectionName(section_), record_, what, value, count, noneAllowed ? " (and not -1)" : "");
  return Fail(LOADER_INVALID);
}

// `records` of at least `minimumSize` bytes each must fit before the trailer. A count that runs past
// it means the file ends before the records it announces (-104); a negative one is invalid (-6).
Bool Loader::CheckRoom(Int64 records, Int64 minimumSize, const char* what)
{
  const Int64 left = BytesLeft();
  if (records >= 0 && (minimumSize <= 0 || records <= left / minimumSize))
    return true;
  if (records < 0)
  {
    ConsolePrintf("Error: %s section, record %d: %s %lld is negative", SceneSectionName(section_), record_, what,
                  (long long)records);
    return Fail(LOADER_INVALID);
  }
  Int64 need = 0;
  if (__builtin_mul_overflow(records, minimumSize, &need))
    need = INT64_MAX;
  if (record_ >= 0)
    ConsolePrintf("Error: %s section, record %d: %s %lld needs at least %lld bytes, %lld left before the trailer",
                  SceneSectionName(section_), record_, what, (long long)records, (long long)need,
                  (long long)left);
  else
    ConsolePrintf("Error: %s section, count %lld: needs at least %lld bytes, %lld left before the trailer",
                  SceneSectionName(section_), (long long)records, (long long)need, (long long)left);
  return Fail(LOADER_FILE_END);
}

namespace
{
// Smallest stored size of one record of a section.
Int64 MinimumRecordSize(Int32 section, Int32 v, Int64 r)
{
  switch (section)
  {
    case SECTION_SHADER: return 4 + (v > SCENE_VERSION_201 ? 8 : 0) + 3 * r;
    case SECTION_TEXTURE: return 32 + 4 + 4;
    case SECTION_INTERNAL_SHADER: return 2;
    case SECTION_MATERIAL_BLOCK: return 4;
    case SECTION_CLASS: return (v > SCENE_VERSION_211 ? 4 : 0) + 4;
    case SECTION_STORY: return 4 + 4 + 2 * r;
    case SECTION_LAYER: return 4;
    case SECTION_ELEMENT: return 12 + (v >= SCENE_VERSION_250 ? 4 : 0) + 1;
    case SECTION_POINT: return 3 * r;
    case SECTION_UVW: return 4;
    case SECTION_NORMAL: return 3 * r;
    case SECTION_POLYGON: return 12;
    case SECTION_LIGHT:
      return (v >= SCENE_VERSION_220 ? 4 + 4 : 0) + 4 + 4 + (v >= 20002 && v <= 20199 ? 8 : 0) +
             (v >= SCENE_VERSION_220 ? 9 * r : 8) + 4 + r + (v > SCENE_VERSION_201 ? 7 * r : 0) + 4;
    case SECTION_CAMERA_SET: return 4;
    case SECTION_CAMERA:
      return 4 + (v >= SCENE_VERSION_220 ? 4 + 4 + 6 * r : 8) + r + (v >= SCENE_VERSION_220 ? r + 4 : 0);
  }
  return 1;
}

Int64 BodySize(Int32 v, Int64 r)
{
  return 6 * r + (v > SCENE_VERSION_201 ? 4 : 0) + (v > SCENE_VERSION_213 ? 4 : 0);
}
} // namespace

// The trailer's counts against each other and against the bytes between header and trailer.
Int32 Loader::CheckCounts()
{
  SetContext(CONTEXT_TRAILER, -1);
  const Int32* count = header.counts;
  for (Int32 s = 0; s < SECTION_COUNT; ++s)
  {
    if (count[s] < 0)
    {
      ConsolePrintf("Error: %s section, count %d: negative", SceneSectionName(s), count[s]);
      Fail(LOADER_INVALID);
      return LOADER_INVALID;
    }
  }
  if (count[SECTION_MATERIAL_BLOCK] > count[SECTION_SHADER])
  {
    ConsolePrintf("Error: %s section, count %d: more than the %d shaders", SceneSectionName(SECTION_MATERIAL_BLOCK),
                  count[SECTION_MATERIAL_BLOCK], count[SECTION_SHADER]);
    Fail(LOADER_INVALID);
    return LOADER_INVALID;
  }
  const Int32 v = header.version;
  const Int64 r = header.realsAreDoubles ? 8 : 4;
  Int64 left = (length - TrailerSize()) - headerEnd_ - BodySize(v, r);
  if (left < 0)
  {
    ConsolePrintf("Error: Body: needs %lld bytes at offset %lld, the trailer starts at offset %lld",
                  (long long)BodySize(v, r), (long long)headerEnd_, (long long)(length - TrailerSize()));
    Fail(LOADER_FILE_END);
    return LOADER_FILE_END;
  }
  for (Int32 s = 0; s < SECTION_COUNT; ++s)
  {
    const Int64 need = Int64(count[s]) * MinimumRecordSize(s, v, r);
    if (need > left)
    {
      ConsolePrintf("Error: %s section, count %d: needs at least %lld bytes, %lld left before the trailer",
                    SceneSectionName(s), count[s], (long long)need, (long long)left);
      Fail(LOADER_FILE_END);
      return LOADER_FILE_END;
    }
    left -= need;
  }
  return 0;
}

// ---- header and trailer ---------------------------------------------------------------------------

Int32 Loader::ReadHeader()
{
  SetContext(CONTEXT_HEADER, -1);
  failCode_ = 0;
  fileUnreadable_ = false;
  if (!BeginInput(0, length, LOADER_WRONG_VALUE))
    return failCode_ == LOADER_OUT_OF_MEMORY ? Int32(LOADER_OUT_OF_MEMORY) : Int32(IMPORT_HEADER_FAILED);

  if (!ReadBytesTo(header.magic, 8) || !ReadBytesTo(header.fileText, 256))
    return IMPORT_HEADER_FAILED;
  header.fileText[255] = 0;
  if (!ReadInt32(header.version))
    return IMPORT_HEADER_FAILED;

  switch (header.version)
  {
    case SCENE_VERSION_200: header.versionName = String("2.00"); return IMPORT_VERSION_REFUSED;
    case SCENE_VERSION_201: header.versionName = String("2.01"); return IMPORT_VERSION_REFUSED;
    case SCENE_VERSION_205: header.versionName = String("2.05"); return IMPORT_VERSION_REFUSED;
    case SCENE_VERSION_206: header.versionName = String("2.06"); return IMPORT_VERSION_REFUSED;
    case SCENE_VERSION_210: header.versionName = String("2.10"); break;
    case SCENE_VERSION_211: header.versionName = String("2.11"); break;
    case SCENE_VERSION_212: header.versionName = String("2.12"); break;
    case SCENE_VERSION_213: header.versionName = String("2.13"); break;
    case SCENE_VERSION_220: header.versionName = String("2.20"); break;
    case SCENE_VERSION_250: header.versionName = String("2.50"); break;
    default: header.versionName = String("Unknown"); return IMPORT_VERSION_UNKNOWN;
  }

  header.longTexts = true;
  if (!ReadString(header.headerText1, -1) || !ReadString(header.headerText2, -1))
    return IMPORT_HEADER_FAILED;
  if (header.version >= SCENE_VERSION_213)
  {
    String name;
    if (!ReadString(name, 8))
      return IMPORT_HEADER_FAILED;
    header.versionName = name;
  }
  Bool ok = ReadBool(header.realsAreDoubles);
  realSize_ = header.realsAreDoubles ? 8 : 4;
  ok = ok && ReadBool(header.secondFlag) && ReadBool(header.longTexts) && ReadInt32(header.unitCode) &&
       ReadReal(header.unitFactor) && ReadBool(header.thirdFlag);
  if (ok && header.version >= SCENE_VERSION_211)
    ok = ReadInt32(header.headerNumber);
  if (!ok)
    return IMPORT_HEADER_FAILED;
  // The unit factor multiplies every length of the lights and materials and divides the scale
  // taken from the unit: one that is no number, or so small or large that those overflow, is
  // replaced by the neutral 1. A factor of 0 means none and stays.
  const Float64 factor = std::fabs(header.unitFactor);
  if (!(factor == 0.0 || (factor >= KIRVO_MIN_UNIT_FACTOR && factor <= KIRVO_MAX_UNIT_FACTOR)))
  {
    if (!unitFactorReported_)
      ConsolePrintf("Warning: Header: unit factor %g is outside %g to %g, 1 used", header.unitFactor,
                    KIRVO_MIN_UNIT_FACTOR, KIRVO_MAX_UNIT_FACTOR);
    unitFactorReported_ = true;
    header.unitFactor = 1.0;
  }
  headerEnd_ = InputPosition();
  position = headerEnd_;
  return 0;
}

Int32 Loader::ReadCounts(Bool print)
{
  static const Int32 order13[] = {SECTION_SHADER, SECTION_TEXTURE, SECTION_INTERNAL_SHADER, SECTION_CLASS,
                                  SECTION_STORY,  SECTION_LAYER,   SECTION_ELEMENT,         SECTION_POINT,
                                  SECTION_UVW,    SECTION_NORMAL,  SECTION_POLYGON,         SECTION_LIGHT,
                                  SECTION_CAMERA};
  const Bool long15 = header.version >= SCENE_VERSION_220;
  Int32 failed = 0;

  for (Int32& n : header.counts)
    n = 0;
  position = length - TrailerSize();
  if (position < 0)
  {
    failed = long15 ? 15 : 13;
    file->SetError(LOADER_WRONG_VALUE);
  }
  else
  {
    SeekFile(file, position);
    const Int32 slots = long15 ? 15 : 13;
    for (Int32 i = 0; i < slots; ++i)
    {
      const Int32 section = long15 ? i : order13[i];
      Int32 value = 0;
      if (!file->ReadInt32(&value))
      {
        ++failed;
        if (file->GetError() == 0)
          file->SetError(LOADER_WRONG_VALUE);
        value = 0;
      }
      header.counts[section] = value;
    }
  }

  if (print)
  {
    static const char* const labels[SECTION_COUNT] = {
      "Loader: Shader cnt:               %d", "Loader: Texture cnt:              %d",
      "Loader: Shader Internal cnt:      %d", "Loader: Shader C4D cnt:           %d",
      "Loader: Class cnt:                %d", "Loader: Story cnt:                %d",
      "Loader: Layer cnt:                %d", "Loader: Element cnt:              %d",
      "Loader: Point cnt:                %d", "Loader: Uvw cnt:                  %d",
      "Loader: Normal cnt:               %d", "Loader: Polygon cnt:              %d",
      "Loader: Light cnt:                %d", "Loader: CameraSet cnt:            %d",
      "Loader: Camera cnt:               %d"};
    const char* dashes = "-------------------------------------------------------";
    ConsolePrintString(String("Binary file version: ") + header.versionName);
    ConsolePrintf("%s", dashes);
    ConsolePrintString(String("Filename:  ") + (parameters ? parameters->sceneFileName.GetFileString() : String()));
    ConsolePrintf("%s", dashes);
    for (Int32 s = 0; s < SECTION_COUNT; ++s)
      ConsolePrintf(labels[s], header.counts[s]);
    ConsolePrintf("%s", dashes);
  }

  SeekFile(file, 0);
  position = 0;
  return failed;
}

// ---- read ------------------------------------------------------------------------------------------

Int32 Loader::Read()
{
  if (!parameters || !file)
    return IMPORT_EMPTY_FILE;
  length = file->GetLength();
  if (length <= 0)
    return IMPORT_EMPTY_FILE;
  // The trailer's size depends on the version: a header not read yet is read first.
  if (header.version == 0)
  {
    position = 0;
    const Int32 code = ReadHeader();
    SeekFile(file, 0);
    if (code != 0)
      return IMPORT_VERSION_UNKNOWN;
  }
  StatusSetText(GeLoadString(10900));
  if (ReadCounts(false) != 0)
    return IMPORT_COUNTS_FAILED;
  StatusClear();
  StatusSetSpin();
  StatusSetText(GeLoadString(10901));
  const Int32 code = ReadSections();
  StatusClear();
  return code;
}

Int32 Loader::CheckProgress()
{
  if (failCode_ != 0)
    return failCode_;
  if (file->GetError() != 0)
    return file->GetError();
  if (IsImportCancelled())
    return Fail(LOADER_CANCELLED), LOADER_CANCELLED;
  position = InputPosition();
  if (position > length - TrailerSize())
    return Fail(LOADER_FILE_END), LOADER_FILE_END;
  StatusSetBar(static_cast<Int32>(static_cast<Float64>(position) / static_cast<Float64>(length) * 100.0));
  return 0;
}

Int32 Loader::ReadSections()
{
  ReleaseAll();
  memoryNeeded_ = 0;
  position = 0;
  SeekFile(file, 0);
  const Int32 headerCode = ReadHeader();
  if (headerCode == LOADER_OUT_OF_MEMORY)
    return headerCode;
  // A header that gave its version at open time and now cannot be read is a file that fails to
  // read, not a version this reader does not know.
  if (headerCode != 0)
    return fileUnreadable_ ? failCode_ : Int32(IMPORT_VERSION_UNKNOWN);
  if (file->GetError() != 0)
    return file->GetError();
  Int32 code = CheckCounts();
  if (code != 0)
    return code;

  scale_ = parameters->scale;
  uvScale_ = parameters->uvwScale;
  const Int32 v = header.version;
  const Int64 trailerStart = length - TrailerSize();

  // Body.
  SetContext(CONTEXT_BODY, -1);
  if (!BeginInput(headerEnd_, trailerStart, LOADER_FILE_END))
    return failCode_;
  Int64 notFinite = 0;
  for (Float64& value : boundingBox)
  {
    if (!ReadReal(value))
      return failCode_;
    value *= scale_;
    notFinite += ZeroNotFinite(value);
  }
  sceneCentre.x = (boundingBox[0] + boundingBox[3]) / 2.0;
  sceneCentre.y = (boundingBox[1] + boundingBox[4]) / 2.0;
  sceneCentre.z = (boundingBox[2] + boundingBox[5]) / 2.0;
  notFinite += ZeroNotFinite(sceneCentre);
  WarnNotFinite(CONTEXT_BODY, notFinite);
  if ((code = CheckProgress()) != 0)
    return code;
  if (v > SCENE_VERSION_201 && !ReadInt32(bodyNumber))
    return failCode_;
  if (v > SCENE_VERSION_213 && !ReadInt32(header.wantedMaterialMode))
    return failCode_;

  typedef Int32 (Loader::*SectionReader)();
  static const SectionReader readers[SECTION_COUNT] = {
    &Loader::ReadShaders, &Loader::ReadTextures, &Loader::ReadInternalShaders, &Loader::ReadMaterialBlocks,
    &Loader::ReadClasses, &Loader::ReadStories,  &Loader::ReadLayers,          &Loader::ReadElements,
    &Loader::ReadPoints,  &Loader::ReadUvws,     &Loader::ReadNormals,         &Loader::ReadPolygons,
    &Loader::ReadLights,  &Loader::ReadCameraSets, &Loader::ReadCameras};
  Int32 last = SECTION_CAMERA;
  for (Int32 s = 0; s < SECTION_COUNT; ++s)
  {
    if (header.counts[s] == 0)
      continue;
    SetContext(s, -1);
    if (!CheckRoom(header.counts[s], MinimumRecordSize(s, v, realSize_), "count") ||
        !NeedMemory(Int64(header.counts[s]) * ModelRecordMemory(s), header.counts[s]))
      return failCode_;
    allocated_[s] = header.counts[s];
    if ((code = (this->*readers[s])()) != 0)
      return code;
    last = s;
    const Bool checked = s == SECTION_POINT || s == SECTION_UVW || s == SECTION_NORMAL || s == SECTION_POLYGON;
    if (!checked && (code = CheckProgress()) != 0)
      return code;
  }

  position = InputPosition();
  if (position != trailerStart)
  {
    ConsolePrintf("Error: %s section, end: the sections end at offset %lld, the trailer starts at offset %lld",
                  SceneSectionName(last), (long long)position, (long long)trailerStart);
    Fail(LOADER_INVALID);
    return LOADER_INVALID;
  }
  return file->GetError();
}

// ---- sections ----------------------------------------------------------------------------------------

#define KIRVO_NEED(expr) \
  do \
  { \
    if (!(expr)) \
      return failCode_ != 0 ? failCode_ : LOADER_WRONG_VALUE; \
  } while (0)

#define KIRVO_ALLOCATED(pointer, what) \
  do \
  { \
    if (!(pointer)) \
    { \
      ConsolePrintf("Error: %s section: out of memory for %s", SceneSectionName(section_), what); \
      Fail(LOADER_OUT_OF_MEMORY); \
      return LOADER_OUT_OF_MEMORY; \
    } \
  } while (0)

Int32 Loader::ReadShaders()
{
  const Int32 count = header.counts[SECTION_SHADER];
  shaders = NewRecords<SceneShader>(count);
  KIRVO_ALLOCATED(shaders, "the shaders");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    SceneShader& s = shaders[i];
    KIRVO_NEED(ReadString(s.name, -1));
    if (header.version > SCENE_VERSION_201)
    {
      KIRVO_NEED(ReadInt32(s.value) && ReadInt32(s.kind));
      if (s.kind >= 0 && s.kind <= 3)
        shaderKindCounts[s.kind] += 1;
      if (s.kind == 1 && s.value > kindOneMaximum)
        kindOneMaximum = s.value;
    }
    KIRVO_NEED(ReadVector(s.colour, 1.0));
    recordsRead[SECTION_SHADER] += 1;
  }
  return 0;
}

Int32 Loader::ReadTextures()
{
  const Int32 count = header.counts[SECTION_TEXTURE];
  textures = NewRecords<SceneTexture>(count);
  KIRVO_ALLOCATED(textures, "the textures");
  textureData = NewPlain<UChar*>(count);
  KIRVO_ALLOCATED(textureData, "the texture buffers");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    SceneTexture& t = textures[i];
    KIRVO_NEED(ReadString(t.name, 32));
    KIRVO_NEED(ReadString(t.path, -1));
    t.baseName = BaseNameOf(t.path);
    KIRVO_NEED(ReadUInt32(t.byteLength));
    if (Int64(t.byteLength) > BytesLeft())
    {
      ConsolePrintf("Error: %s section, record %d: byte length %u above the %lld bytes left before the trailer",
                    SceneSectionName(section_), i, t.byteLength, (long long)BytesLeft());
      Fail(LOADER_TEXTURE_SHORT);
      return LOADER_TEXTURE_SHORT;
    }
    if (t.byteLength > 0)
    {
      textureData[i] = NewPlain<UChar>(t.byteLength);
      KIRVO_ALLOCATED(textureData[i], "a texture file");
      KIRVO_NEED(ReadBytesTo(textureData[i], static_cast<Int>(t.byteLength)));
    }
    recordsRead[SECTION_TEXTURE] += 1;
  }
  return 0;
}

Int32 Loader::ReadInternalShaders()
{
  const Int32 count = header.counts[SECTION_INTERNAL_SHADER];
  internalShaders = NewRecords<InternalShader>(count);
  KIRVO_ALLOCATED(internalShaders, "the internal shaders");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    InternalShader& s = internalShaders[i];
    KIRVO_NEED(ReadBool(s.hasTexture));
    if (s.hasTexture)
    {
      Float64 angle = 0.0;
      KIRVO_NEED(ReadString(s.textureName, -1) && ReadReal(angle));
      s.textureAngle = -angle * kDegToRad;
      KIRVO_NEED(ReadReal(s.textureValues[0]) && ReadReal(s.textureValues[1]));
      KIRVO_NEED(ReadBool(s.flags[0]) && ReadBool(s.flags[1]));
      if (header.version > SCENE_VERSION_210)
        KIRVO_NEED(ReadBool(s.flags[2]) && ReadBool(s.flags[3]));
    }
    KIRVO_NEED(ReadBool(s.hasPlacement));
    if (s.hasPlacement)
      for (Float64& value : s.placement)
        KIRVO_NEED(ReadReal(value));
    recordsRead[SECTION_INTERNAL_SHADER] += 1;
  }
  return 0;
}

Int32 Loader::ReadMaterialBlocks()
{
  const Int32 count = header.counts[SECTION_MATERIAL_BLOCK];
  if (!NeedMemory(Int64(count) * Int64(sizeof(MaterialRecord) + sizeof(C4dShaderInfo)), count))
    return failCode_;
  shaderInfos = NewPlain<C4dShaderInfo>(count);
  KIRVO_ALLOCATED(shaderInfos, "the shader infos");
  materialRecords = NewPlain<MaterialRecord>(count);
  KIRVO_ALLOCATED(materialRecords, "the material records");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    MaterialRecord& m = materialRecords[i];
    const Int32 code = ReadParamBlock(m);
    if (code != 0)
      return code;
    if (i < recordsRead[SECTION_SHADER])
      shaders[i].name.GetCString(m.name, sizeof m.name, STRINGENCODING::UTF8);
    m.headerNumber = header.headerNumber;
    recordsRead[SECTION_MATERIAL_BLOCK] += 1;
  }
  return 0;
}

Int32 Loader::ReadClasses()
{
  const Int32 count = header.counts[SECTION_CLASS];
  classes = NewRecords<SceneClass>(count);
  KIRVO_ALLOCATED(classes, "the classes");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    SceneClass& c = classes[i];
    c.code = -1;
    if (header.version > SCENE_VERSION_211)
      KIRVO_NEED(ReadInt32(c.code));
    KIRVO_NEED(ReadString(c.name, -1));
    recordsRead[SECTION_CLASS] += 1;
  }
  return 0;
}

Int32 Loader::ReadStories()
{
  const Int32 count = header.counts[SECTION_STORY];
  stories = NewRecords<SceneStory>(count);
  KIRVO_ALLOCATED(stories, "the stories");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    SceneStory& s = stories[i];
    KIRVO_NEED(ReadInt32(s.number) && ReadString(s.name, -1) && ReadReal(s.values[0]) && ReadReal(s.values[1]));
    recordsRead[SECTION_STORY] += 1;
  }
  return 0;
}

Int32 Loader::ReadLayers()
{
  const Int32 count = header.counts[SECTION_LAYER];
  layers = NewRecords<SceneLayer>(count);
  KIRVO_ALLOCATED(layers, "the layers");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    KIRVO_NEED(ReadString(layers[i].name, -1));
    recordsRead[SECTION_LAYER] += 1;
  }
  return 0;
}

Int32 Loader::ReadElements()
{
  const Int32 count = header.counts[SECTION_ELEMENT];
  const Int32 v = header.version;
  elements = NewRecords<SceneElement>(count);
  KIRVO_ALLOCATED(elements, "the elements");
  Int64 notFinite = 0;
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    SceneElement& e = elements[i];
    KIRVO_NEED(ReadInt32(e.layerIndex) && ReadInt32(e.classIndex) && ReadInt32(e.storyIndex));
    KIRVO_NEED(CheckIndex("layer index", e.layerIndex, recordsRead[SECTION_LAYER], false));
    KIRVO_NEED(CheckIndex("class index", e.classIndex, recordsRead[SECTION_CLASS], false));
    KIRVO_NEED(CheckIndex("story index", e.storyIndex, recordsRead[SECTION_STORY], false));
    e.instanceIndex = -1;
    if (v >= SCENE_VERSION_250)
      KIRVO_NEED(ReadString(e.name, -1));
    KIRVO_NEED(ReadBool(e.isInstance));
    if (!e.isInstance)
    {
      e.hasLights = classes[e.classIndex].code == 7;
    }
    else
    {
      e.hasLights = false;
      Float64 stored[3] = {0.0, 0.0, 0.0};
      KIRVO_NEED(ReadString(e.definitionName, -1));
      KIRVO_NEED(ReadReal(stored[0]) && ReadReal(stored[1]) && ReadReal(stored[2]));
      // Stored x, z, y.
      e.position.x = stored[0] * scale_;
      e.position.z = stored[1] * scale_;
      e.position.y = stored[2] * scale_;
      KIRVO_NEED(ReadReal(e.angle) && ReadReal(e.sizeX) && ReadReal(e.sizeZ) && ReadBool(e.mirrored));
      e.angle *= kDegToRad;
      // A placement that is no number would put its object, or the points built from it, nowhere.
      notFinite += ZeroNotFinite(e.position) + ZeroNotFinite(e.angle);
      e.sizeX *= scale_;
      e.sizeZ *= scale_;
      KIRVO_NEED(ReadReal(e.definitionSizeX) && ReadReal(e.definitionSizeZ) && ReadReal(e.sizeY));
      e.definitionSizeX *= scale_;
      e.definitionSizeZ *= scale_;
      e.sizeY *= scale_;
      if (v > SCENE_VERSION_206)
      {
        KIRVO_NEED(ReadReal(e.definitionSizeY));
        e.definitionSizeY *= scale_;
      }
      else
      {
        e.definitionSizeY = e.sizeY;
      }
      if (v > SCENE_VERSION_210 && v < SCENE_VERSION_250)
        KIRVO_NEED(ReadString(e.name, -1));
      e.placementFlag = true;
      if (v >= SCENE_VERSION_220)
        KIRVO_NEED(ReadBool(e.placementFlag));
    }
    recordsRead[SECTION_ELEMENT] += 1;
  }
  WarnNotFinite(SECTION_ELEMENT, notFinite);
  return 0;
}

Int32 Loader::ReadPoints()
{
  const Int32 count = header.counts[SECTION_POINT];
  points = NewPlain<Vector3>(count);
  KIRVO_ALLOCATED(points, "the points");
  pointsStart_ = InputPosition();
  Int64 notFinite = 0;
  for (Int32 i = 0; i < count; ++i)
  {
    if (i % 1000 == 0)
    {
      record_ = i;
      const Int32 code = CheckProgress();
      if (code != 0)
        return code;
    }
    if (!ReadVector(points[i], scale_))
    {
      record_ = i;
      return failCode_;
    }
    notFinite += ZeroNotFinite(points[i]);
  }
  WarnNotFinite(SECTION_POINT, notFinite);
  recordsRead[SECTION_POINT] = count;
  return 0;
}

Int32 Loader::ReadNormals()
{
  const Int32 count = header.counts[SECTION_NORMAL];
  normals = NewPlain<Vector3>(count);
  KIRVO_ALLOCATED(normals, "the normals");
  Int64 notFinite = 0;
  for (Int32 i = 0; i < count; ++i)
  {
    if (i % 1000 == 0)
    {
      record_ = i;
      const Int32 code = CheckProgress();
      if (code != 0)
        return code;
    }
    if (!ReadVector(normals[i], 1.0))
    {
      record_ = i;
      return failCode_;
    }
    notFinite += ZeroNotFinite(normals[i]);
  }
  WarnNotFinite(SECTION_NORMAL, notFinite);
  recordsRead[SECTION_NORMAL] = count;
  return 0;
}

namespace
{
// Next capacity of a growing array: doubled, at least `needed`.
Int64 GrownCapacity(Int64 capacity, Int64 needed)
{
  Int64 next = capacity < 1024 ? 1024 : capacity * 2;
  if (next < needed)
    next = needed;
  if (next > kMaxPolygonsMade)
    next = kMaxPolygonsMade;
  return next;
}

template <typename T>
T* GrowArray(T* old, Int64 used, Int64 capacity)
{
  T* grown = static_cast<T*>(NewMemClear(static_cast<Int>(capacity * static_cast<Int64>(sizeof(T)))));
  if (!grown)
    return nullptr;
  if (old)
  {
    std::memcpy(grown, old, static_cast<size_t>(used) * sizeof(T));
    DeleteMem(old);
  }
  return grown;
}
} // namespace

// Makes room for one more item of a growing polygon array.
template <typename T>
Bool Loader::EnsureRoom(T*& items, Int32 used, Int32& capacity, const char* what)
{
  if (used < capacity)
    return true;
  if (used >= kMaxPolygonsMade)
  {
    ConsolePrintf("Error: %s section, record %d: more than %lld %s", SceneSectionName(section_), record_,
                  (long long)kMaxPolygonsMade, what);
    return Fail(LOADER_INVALID);
  }
  const Int64 next = GrownCapacity(capacity, used + 1);
  T* grown = GrowArray(items, used, next);
  if (!grown)
  {
    ConsolePrintf("Error: %s section: out of memory for %lld %s", SceneSectionName(section_), (long long)next, what);
    return Fail(LOADER_OUT_OF_MEMORY);
  }
  items = grown;
  capacity = static_cast<Int32>(next);
  return true;
}

// A texture rotation of the builders turns the UV values before the tag rounds them: only a file
// whose internal shaders or material records rotate by an angle other than 0 needs them at full width.
Bool Loader::UvwNeedsDoubles() const
{
  for (Int32 s = 0; s < recordsRead[SECTION_INTERNAL_SHADER]; ++s)
  {
    if (internalShaders[s].hasTexture && internalShaders[s].textureAngle != 0.0)
      return true;
  }
  for (Int32 s = 0; s < recordsRead[SECTION_MATERIAL_BLOCK]; ++s)
  {
    const MaterialRecord& m = materialRecords[s];
    for (Int32 j = 0; m.params && j < m.paramCount; ++j)
    {
      const ParamRecord& p = m.params[j];
      if (p.defined && p.valueKind != 0 && p.nodeNumber == 0 && std::isfinite(p.numberValue) && p.numberValue != 0.0 &&
          std::strcmp(p.key, kTextureAngleKey) == 0)
        return true;
    }
  }
  return false;
}

Bool Loader::AppendUvw(const Float64* u, const Float64* v, Int32 count)
{
  if (uvwPolygonsWide)
  {
    if (!EnsureRoom(uvwPolygonsWide, uvwPolygonCount, uvwPolygonCapacity, "UVW polygons"))
      return false;
    UvwPolygonWide& w = uvwPolygonsWide[uvwPolygonCount++];
    for (Int32 c = 0; c < 4; ++c)
    {
      w.u[c] = c < count ? u[c] : 0.0;
      w.v[c] = c < count ? v[c] : 0.0;
    }
    return true;
  }
  if (!EnsureRoom(uvwPolygons, uvwPolygonCount, uvwPolygonCapacity, "UVW polygons"))
    return false;
  UvwPolygon& n = uvwPolygons[uvwPolygonCount++];
  for (Int32 c = 0; c < 4; ++c)
  {
    n.u[c] = c < count ? UVWTagValue(u[c]) : 0.0f;
    n.v[c] = c < count ? UVWTagValue(v[c]) : 0.0f;
  }
  return true;
}

Int32 Loader::ReadUvws()
{
  const Int32 count = header.counts[SECTION_UVW];
  const Int64 cornerSize = 2 * realSize_;
  uvwPolygonCapacity = count;
  if (UvwNeedsDoubles())
  {
    uvwPolygonsWide = NewPlain<UvwPolygonWide>(count);
    KIRVO_ALLOCATED(uvwPolygonsWide, "the UVW polygons");
  }
  else
  {
    uvwPolygons = NewPlain<UvwPolygon>(count);
    KIRVO_ALLOCATED(uvwPolygons, "the UVW polygons");
  }
  Int64 notFinite = 0;
  // Corner c as (u, -v) times the UV scale; a value that is not a finite number becomes 0.
  auto corner = [&](Int32 c, Float64 su, Float64 sv, Float64* u, Float64* v) {
    u[c] = su * uvScale_;
    v[c] = -(sv * uvScale_);
    notFinite += ZeroNotFinite(u[c]) + ZeroNotFinite(v[c]);
  };
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    if (uvwPolygonCount % 1000 == 0)
    {
      const Int32 code = CheckProgress();
      if (code != 0)
        return code;
    }
    Int32 n = 0;
    KIRVO_NEED(ReadInt32(n));
    if (n < 0)
    {
      ConsolePrintf("Error: %s section, record %d: corner count %d is negative", SceneSectionName(section_), i, n);
      return Fail(LOADER_INVALID), LOADER_INVALID;
    }
    KIRVO_NEED(CheckRoom(n, cornerSize, "corner count"));
    KIRVO_NEED(NeedMemory(PolygonsMade(n) * kUvwPolygonMemory));
    // Longer records fan out into triangles.
    Float64 u[4] = {0.0, 0.0, 0.0, 0.0}, v[4] = {0.0, 0.0, 0.0, 0.0};
    const Int32 first = n < 4 ? n : (n == 4 ? 4 : 2);
    if (first > 0)
    {
      const UChar* p = KIRVO_TAKE(first * cornerSize);
      if (!p)
        return failCode_;
      for (Int32 c = 0; c < first; ++c, p += cornerSize)
      {
        if (realSize_ == 8)
          corner(c, LoadFloat64(p), LoadFloat64(p + 8), u, v);
        else
          corner(c, LoadFloat32(p), LoadFloat32(p + 4), u, v);
      }
    }
    if (n == 3 || n == 4)
    {
      KIRVO_NEED(AppendUvw(u, v, n));
    }
    else if (n >= 5)
    {
      for (Int32 c = 2; c < n; ++c)
      {
        Float64 su = 0.0, sv = 0.0;
        KIRVO_NEED(ReadReal(su) && ReadReal(sv));
        corner(2, su, sv, u, v);
        KIRVO_NEED(AppendUvw(u, v, 3));
        u[1] = u[2];
        v[1] = v[2];
      }
    }
    recordsRead[SECTION_UVW] += 1;
  }
  WarnNotFinite(SECTION_UVW, notFinite);
  return 0;
}

inline Bool Loader::AppendPolygon(Int32 shader, Int32 element, const Int32* corners, Int32 count, Bool split)
{
  if (!EnsureRoom(polygons, polygonCount, polygonCapacity, "polygons"))
    return false;
  ScenePolygon& p = polygons[polygonCount++];
  p.shaderIndex = shader;
  p.elementIndex = element;
  p.cornerCount = count;
  p.pointIndex[0] = corners[0];
  p.pointIndex[1] = corners[1];
  p.pointIndex[2] = corners[2];
  p.pointIndex[3] = count == 4 ? corners[3] : 0;

  SceneElement& e = elements[element];
  e.polygonCount += 1;
  e.cornerCount += count;
  classes[e.classIndex].polygonCount += 1;
  classes[e.classIndex].cornerCount += count;
  stories[e.storyIndex].polygonCount += 1;
  stories[e.storyIndex].cornerCount += count;
  layers[e.layerIndex].polygonCount += 1;
  layers[e.layerIndex].cornerCount += count;
  shaders[shader].polygonCount += 1;
  shaders[shader].cornerCount += count;
  cornerTotal += count;
  if (split)
    splitTriangleCount += 1;
  return true;
}

Int32 Loader::ReadPolygons()
{
  const Int32 count = header.counts[SECTION_POLYGON];
  const Int32 pointCount = recordsRead[SECTION_POINT];
  const Int32 shaderCount = recordsRead[SECTION_SHADER];
  const Int32 elementCount = recordsRead[SECTION_ELEMENT];
  polygonCapacity = count;
  polygons = NewPlain<ScenePolygon>(count);
  KIRVO_ALLOCATED(polygons, "the polygons");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    if (polygonCount % 1000 == 0)
    {
      const Int32 code = CheckProgress();
      if (code != 0)
        return code;
    }
    const UChar* head = KIRVO_TAKE(12);
    if (!head)
      return failCode_;
    const Int32 shader = LoadInt32(head);
    const Int32 element = LoadInt32(head + 4);
    const Int32 n = LoadInt32(head + 8);
    KIRVO_NEED(CheckIndex("shader index", shader, shaderCount, false));
    KIRVO_NEED(CheckIndex("element index", element, elementCount, false));
    if (n < 0)
    {
      ConsolePrintf("Error: %s section, record %d: corner count %d is negative", SceneSectionName(section_), i, n);
      return Fail(LOADER_INVALID), LOADER_INVALID;
    }
    KIRVO_NEED(CheckRoom(n, 4, "corner count"));
    KIRVO_NEED(NeedMemory(PolygonsMade(n) * kPolygonMemory +
                          (n >= 3 && shaders[shader].polygonCount == 0 ? kMaterialMemory : 0) +
                          (n >= 3 && elements[element].polygonCount == 0 ? kObjectMemory : 0)));
    Int32 corner[4] = {0, 0, 0, 0};
    const Int32 first = n < 4 ? n : (n == 4 ? 4 : 2);
    if (first > 0)
    {
      const UChar* p = KIRVO_TAKE(4 * first);
      if (!p)
        return failCode_;
      for (Int32 c = 0; c < first; ++c)
      {
        corner[c] = LoadInt32(p + 4 * c);
        KIRVO_NEED(CheckIndex("point index", corner[c], pointCount, false));
      }
    }
    if (n == 3 || n == 4)
    {
      KIRVO_NEED(AppendPolygon(shader, element, corner, n, false));
    }
    else if (n >= 5)
    {
      for (Int32 c = 2; c < n; ++c)
      {
        const UChar* p = KIRVO_TAKE(4);
        if (!p)
          return failCode_;
        corner[2] = LoadInt32(p);
        KIRVO_NEED(CheckIndex("point index", corner[2], pointCount, false));
        KIRVO_NEED(AppendPolygon(shader, element, corner, 3, true));
        corner[1] = corner[2];
      }
    }
    recordsRead[SECTION_POLYGON] += 1;
  }
  return 0;
}

Int32 Loader::ReadLights()
{
  const Int32 count = header.counts[SECTION_LIGHT];
  const Int32 v = header.version;
  const Int32 pointCount = recordsRead[SECTION_POINT];
  lights = NewRecords<SceneLight>(count);
  KIRVO_ALLOCATED(lights, "the lights");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    SceneLight& l = lights[i];
    l.elementIndex = -1;
    l.number = -1;
    l.created = -1;
    l.sameParams = -1;
    if (v >= SCENE_VERSION_220)
    {
      KIRVO_NEED(ReadInt32(l.elementIndex));
      KIRVO_NEED(CheckIndex("element index", l.elementIndex, recordsRead[SECTION_ELEMENT], true));
      if (l.elementIndex >= 0)
        elements[l.elementIndex].hasLights = true;
    }
    Int32 kind = 0;
    KIRVO_NEED(ReadInt32(kind));
    l.lightType = kind == 0 ? 4 : (kind == 2 ? 1 : 0);
    KIRVO_NEED(ReadString(l.name, -1));
    if (v >= SCENE_VERSION_220)
      KIRVO_NEED(ReadInt32(l.number));
    if (v >= 20002 && v <= 20199)
    {
      Int32 unused = 0;
      KIRVO_NEED(ReadInt32(unused) && ReadInt32(unused));
    }
    if (v >= SCENE_VERSION_220)
    {
      KIRVO_NEED(ReadVector(l.colour, 1.0) && ReadVector(l.position, scale_) && ReadVector(l.target, scale_));
    }
    else
    {
      Int32 at = 0, colour = 0;
      KIRVO_NEED(ReadInt32(at) && ReadInt32(colour));
      KIRVO_NEED(CheckIndex("position point index", at, pointCount, false));
      KIRVO_NEED(CheckIndex("colour point index", colour, pointCount, false));
      l.position = points[at];
      KIRVO_NEED(ReadStoredPoint(colour, l.colour));
    }
    KIRVO_NEED(ReadInt32(l.shadowMode) && ReadReal(l.brightness));
    if (v > SCENE_VERSION_201)
    {
      for (Float64& value : l.lightValues)
        KIRVO_NEED(ReadReal(value));
      l.lightValues[0] *= scale_;
      l.lightValues[1] *= kDegToRad;
      l.lightValues[2] *= kDegToRad;
      l.lightValues[4] *= scale_;
      l.lightValues[5] *= scale_;
    }
    if (v >= SCENE_VERSION_220)
    {
      const Int32 code = ReadParamBlock(l.params);
      if (code != 0)
        return code;
      if (l.params.validCount > 0)
        KIRVO_NEED(NeedMemory(kMappedLightMemory));
      // A scene repeats its lamps: a block equal to the previous light's names the first light of
      // the run, while both are at hand.
      if (i > 0 && l.params.params && SameParamBlock(lights[i - 1].params, l.params))
        l.sameParams = lights[i - 1].sameParams >= 0 ? lights[i - 1].sameParams : i - 1;
    }
    else
    {
      Int32 target = 0;
      KIRVO_NEED(ReadInt32(target));
      KIRVO_NEED(CheckIndex("target point index", target, pointCount, false));
      l.target = points[target];
    }
    recordsRead[SECTION_LIGHT] += 1;
  }
  return 0;
}

Int32 Loader::ReadCameraSets()
{
  const Int32 count = header.counts[SECTION_CAMERA_SET];
  cameraSetNames = NewRecords<String>(count);
  KIRVO_ALLOCATED(cameraSetNames, "the camera sets");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    KIRVO_NEED(ReadString(cameraSetNames[i], -1));
    recordsRead[SECTION_CAMERA_SET] += 1;
  }
  return 0;
}

Int32 Loader::ReadCameras()
{
  const Int32 count = header.counts[SECTION_CAMERA];
  const Int32 v = header.version;
  const Int32 pointCount = recordsRead[SECTION_POINT];
  cameras = NewRecords<SceneCamera>(count);
  KIRVO_ALLOCATED(cameras, "the cameras");
  for (Int32 i = 0; i < count; ++i)
  {
    record_ = i;
    SceneCamera& c = cameras[i];
    c.cameraSetIndex = -1;
    c.number = -1;
    c.roll = 0.0;
    KIRVO_NEED(ReadString(c.name, -1));
    if (v >= SCENE_VERSION_220)
    {
      KIRVO_NEED(ReadInt32(c.number) && ReadString(c.keptText, -1));
      KIRVO_NEED(ReadVector(c.position, scale_) && ReadVector(c.target, scale_));
    }
    else
    {
      Int32 at = 0, target = 0;
      KIRVO_NEED(ReadInt32(at) && ReadInt32(target));
      KIRVO_NEED(CheckIndex("position point index", at, pointCount, false));
      KIRVO_NEED(CheckIndex("target point index", target, pointCount, false));
      c.position = points[at];
      c.target = points[target];
    }
    KIRVO_NEED(ReadReal(c.fieldOfView));
    c.fieldOfView *= kDegToRad;
    if (v >= SCENE_VERSION_220)
    {
      KIRVO_NEED(ReadReal(c.roll) && ReadInt32(c.cameraSetIndex));
      c.roll *= kDegToRad;
      KIRVO_NEED(CheckIndex("camera set index", c.cameraSetIndex, recordsRead[SECTION_CAMERA_SET], true));
    }
    recordsRead[SECTION_CAMERA] += 1;
  }
  return 0;
}

// ---- parameter blocks -------------------------------------------------------------------------------

Int32 Loader::ReadParamBlock(MaterialRecord& record)
{
  ReleaseRecord(record);
  Int32 count = 0;
  if (!ReadInt32(count))
    return failCode_;
  if (count == 0)
    return file->GetError();
  if (count < 0)
  {
    ConsolePrintf("Error: %s section, record %d: parameter count %d is negative", SceneSectionName(section_), record_,
                  count);
    Fail(LOADER_INVALID);
    return LOADER_INVALID;
  }
  if (!CheckRoom(count, 8, "parameter count") || !NeedMemory(Int64(count) * Int64(sizeof(ParamRecord))))
    return failCode_;
  record.params = NewPlain<ParamRecord>(count);
  if (!record.params)
  {
    ConsolePrintf("Error: %s section, record %d: out of memory for %d parameters", SceneSectionName(section_),
                  record_, count);
    Fail(LOADER_OUT_OF_MEMORY);
    return LOADER_OUT_OF_MEMORY;
  }
  record.paramCount = count;

  char text[256];
  for (Int32 j = 0; j < count; ++j)
  {
    ParamRecord& p = record.params[j];
    KIRVO_NEED(ReadText256(text, 256));
    const size_t used = std::strlen(text);
    std::memcpy(p.fullName, text, used < 63 ? used : 63);
    if (SplitParamName(String(text, -1, STRINGENCODING::UTF8), p))
      record.validCount += 1;
    KIRVO_NEED(ReadInt32(p.valueKind));
    if (p.valueKind == 0)
      continue;
    if (p.valueKind == 1)
    {
      KIRVO_NEED(ReadReal(p.numberValue));
      continue;
    }
    if (p.valueKind == 2)
    {
      KIRVO_NEED(ReadText256(p.textValue, 256));
      continue;
    }
    KIRVO_NEED(ReadInt32(p.countA) && ReadInt32(p.countB));
    if (p.countA < 0)
    {
      ConsolePrintf("Error: %s section, record %d: component count %d of parameter %d is negative",
                    SceneSectionName(section_), record_, p.countA, j);
      Fail(LOADER_INVALID);
      return LOADER_INVALID;
    }
    const Int64 n = ParamComponentCount(p.countA, p.countB);
    const Bool texts = p.valueKind == 4;
    if (!CheckRoom(n, texts ? 4 : realSize_, "component count") || !NeedMemory(n * Int64(sizeof(ParamComponent))))
      return failCode_;
    if (n == 0)
      continue;
    p.components = NewPlain<ParamComponent>(n);
    if (!p.components)
    {
      ConsolePrintf("Error: %s section, record %d: out of memory for %lld components", SceneSectionName(section_),
                    record_, (long long)n);
      Fail(LOADER_OUT_OF_MEMORY);
      return LOADER_OUT_OF_MEMORY;
    }
    for (Int64 k = 0; k < n; ++k)
    {
      if (texts)
        KIRVO_NEED(ReadText256(p.components[k].text, 256));
      else
        KIRVO_NEED(ReadReal(p.components[k].number));
    }
  }
  return file->GetError();
}

namespace
{
Bool SameField(const char* a, const char* b, size_t size)
{
  return std::strncmp(a, b, size) == 0;
}

// The components of two records whose counts and kinds are equal.
Bool SameComponents(const ParamRecord& a, const ParamRecord& b)
{
  const Int64 components = a.valueKind >= 3 ? ParamComponentCount(a.countA, a.countB) : 0;
  if (components > 0 && (!a.components || !b.components))
    return a.components == b.components;
  for (Int64 k = 0; k < components; ++k)
  {
    const ParamComponent& x = a.components[k];
    const ParamComponent& y = b.components[k];
    if (a.valueKind == 4 ? !SameField(x.text, y.text, sizeof x.text)
                         : std::memcmp(&x.number, &y.number, sizeof x.number) != 0)
      return false;
  }
  return true;
}

Bool SameRecord(const ParamRecord& a, const ParamRecord& b)
{
  if (a.nodeNumber != b.nodeNumber || a.defined != b.defined || a.valueKind != b.valueKind || a.countA != b.countA ||
      a.countB != b.countB || std::memcmp(&a.numberValue, &b.numberValue, sizeof a.numberValue) != 0)
    return false;
  if (!SameField(a.key, b.key, sizeof a.key) || !SameField(a.fullName, b.fullName, sizeof a.fullName) ||
      !SameField(a.prefix, b.prefix, sizeof a.prefix) || !SameField(a.group, b.group, sizeof a.group) ||
      !SameField(a.paramName, b.paramName, sizeof a.paramName) || !SameField(a.textValue, b.textValue, sizeof a.textValue))
    return false;
  return SameComponents(a, b);
}
} // namespace

Bool Loader::SameParamBlock(const MaterialRecord& a, const MaterialRecord& b)
{
  const Int32 count = a.params ? a.paramCount : 0;
  if (count != (b.params ? b.paramCount : 0) || a.headerNumber != b.headerNumber || a.validCount != b.validCount ||
      !SameField(a.name, b.name, sizeof a.name))
    return false;
  for (Int32 i = 0; i < count; ++i)
  {
    const ParamRecord& x = a.params[i];
    const ParamRecord& y = b.params[i];
    // Records are read into zeroed memory, so equal records are equal bytes up to their components;
    // fields are compared one by one only where the bytes differ.
    const Bool sameBytes = std::memcmp(&x, &y, offsetof(ParamRecord, components)) == 0;
    if (!(sameBytes ? SameComponents(x, y) : SameRecord(x, y)))
      return false;
  }
  return true;
}

Bool Loader::SplitParamName(const String& name, ParamRecord& record)
{
  const std::u32string& text = name.GetU32();
  Int32 separators = 0;
  for (Utf32Char c : text)
    separators += c == U'_' ? 1 : 0;
  if (separators != 2 && separators != 3)
    return false;

  String parts[4];
  Int32 part = 0;
  size_t begin = 0;
  for (size_t i = 0; i <= text.size(); ++i)
  {
    if (i == text.size() || text[i] == U'_')
    {
      parts[part++] = String(text.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  if (parts[0] != String("C4D"))
    return false;

  // Zeroed, so that the bytes after each text are zero in the record as well.
  char prefix[64] = {}, group[64] = {}, paramName[64] = {}, key[64] = {};
  char* const targets[3] = {prefix, group, paramName};
  String upper[3];
  for (Int32 k = 0; k < 3; ++k)
  {
    upper[k] = UpperKey(parts[k]);
    if (upper[k].GetCStringLen(STRINGENCODING::UTF8) > 63)
      return false;
    upper[k].GetCString(targets[k], 64, STRINGENCODING::UTF8);
  }
  const String joined = upper[0] + String("_") + upper[1] + String("_") + upper[2];
  if (joined.GetCStringLen(STRINGENCODING::UTF8) > 63)
    return false;
  joined.GetCString(key, 64, STRINGENCODING::UTF8);

  std::memcpy(record.prefix, prefix, 64);
  std::memcpy(record.group, group, 64);
  std::memcpy(record.paramName, paramName, 64);
  std::memcpy(record.key, key, 64);
  record.nodeNumber = 0;
  if (part == 4)
  {
    Bool error = false;
    const Int32 number = parts[3].ToInt32(&error);
    record.nodeNumber = error ? 0 : number;
  }
  record.defined = 1;
  return true;
}
