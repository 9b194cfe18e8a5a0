// The fifteen section readers of the Loader: each reads one record into the Scene; the skeleton
// around them (checks, allocation, context, progress) is ReadSection.
#include "KIRVO_import_c4d_Loader.h"

#include <cmath>
#include <cstring>

#include "c4d_basefile.h"
#include "c4d_polygonobject.h"

#include "mirc4d_Console.h"

#include "KIRVO_import_c4d_Util.h"

namespace
{
// Polygons (and UVW polygons) made, at most: keeps every derived Int32 count in range.
constexpr Int64 kMaxPolygonsMade = 0x7FFFFFFF / 4;
// π / 180, which turns the file's degrees into radians.
constexpr Float64 kDegToRad = 0.017453292519943295;

// File name of a path without directory and suffix; "/" and "\" both separate.
String BaseNameOf(const String& path)
{
  // Starts after the last separator: "C:\tex/wood.jpg" gives "wood.jpg", then the dot at 4 gives
  // "wood". The `dot > 0` test keeps a name such as ".png" whole.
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

// Next capacity of a growing array: doubled, at least `needed`.
Int64 GrownCapacity(Int64 capacity, Int64 needed)
{
  // Growth goes 0 to 1024, then 1024 to 2048 and so on. The cap holds because EnsureRoom refuses
  // to grow once `used` reaches kMaxPolygonsMade.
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
  // The new array is zeroed, so slots past `used` start at zero. On failure the old array is
  // neither copied nor freed and stays the caller's.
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

// Corners of a record of n corners read before the first polygon is made: all of a triangle or a
// quadrangle, the first two of a longer record, which fans out into triangles.
Int32 FirstCorners(Int32 n)
{
  // 3 gives 3, 4 gives 4, 6 gives 2; 0, 1 and 2 give themselves, so such records are read but make
  // no polygon.
  return n < 4 ? n : (n == 4 ? 4 : 2);
}
} // namespace

// A record read that failed ends the section with the read's failure code.
#define KIRVO_NEED(expr) \
  do \
  { \
    if (!(expr)) \
      return FailCode(); \
  } while (0)

// The fewest bytes one record can take, with r the size of a Real; ReadSection checks that the
// count times this fits before the trailer. A shader in a version above SCENE_VERSION_201 with r =
// 4 takes 4 + 8 + 12 = 24 bytes, so 1000 shaders need 24000 bytes.
Int64 Loader::MinimumRecordSize(Int32 section, Int32 v, Int64 r)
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

// ---- the skeleton ------------------------------------------------------------------------------------

template <typename T>
Bool Loader::Allocate(T*& items, Int64 count, const char* what)
{
  items = NewSceneArray<T>(count);
  if (items)
    return true;
  // A failed allocation is reported with the section's name and ends the read with
  // LOADER_OUT_OF_MEMORY.
  ConsolePrintf("Error: %s section: out of memory for %s", SceneSectionName(input_.section), what);
  return Fail(LOADER_OUT_OF_MEMORY);
}

template <typename MakeArrays, typename ReadOne>
Int32 Loader::ReadSection(Int32 section, const Int32* polled, MakeArrays allocate, ReadOne readOne)
{
  // The count from the header is checked against the bytes left and the memory budget before
  // anything is allocated, so a huge count is refused without an allocation attempt.
  const Int32 count = scene.header.counts[section];
  input_.SetContext(section, -1);
  if (!CheckRoom(count, MinimumRecordSize(section, scene.header.version, input_.realSize), "count") ||
      !NeedMemory(Int64(count) * LoaderBudget::RecordMemory(section), count))
    return input_.failCode;
  scene.allocated[section] = count;
  if (!allocate(count))
    return LOADER_OUT_OF_MEMORY;
  for (Int32 i = 0; i < count; ++i)
  {
    input_.record = i;
    // `polled` is a count that grows during the section; progress is checked at every record where
    // it is a multiple of 1000, including 0 at the first record. The polygon count can grow by
    // several polygons in one record, so it may step over a multiple.
    if (polled && *polled % 1000 == 0)
    {
      const Int32 code = CheckProgress();
      if (code != 0)
        return code;
    }
    const Int32 code = readOne(i);
    if (code != 0)
      return code;
    // Counts only records read in full; later sections check their indexes against these counts.
    scene.recordsRead[section] += 1;
  }
  return 0;
}

// A record's corner count: not negative, and its corners of `cornerSize` bytes fit before the trailer.
Bool Loader::CheckCorners(Int32 n, Int64 cornerSize)
{
  // A count of 0 is allowed. A negative one ends the section with LOADER_INVALID.
  if (n >= 0)
    return CheckRoom(n, cornerSize, "corner count");
  ConsolePrintf("Error: %s section, record %d: corner count %d is negative", SceneSectionName(input_.section),
                input_.record, n);
  return Fail(LOADER_INVALID);
}

// Before 2.20 lights and cameras name points of the point section where later versions store their
// values: one index per name, each checked against the points read.
Bool Loader::ReadPointIndexes(Int32* indexes, std::initializer_list<const char*> names)
{
  // All indexes of the group are read before any is checked, so a bad index is reported after the
  // whole group's bytes are used.
  for (size_t k = 0; k < names.size(); ++k)
  {
    if (!ReadInt32(indexes[k]))
      return false;
  }
  for (const char* name : names)
  {
    if (!CheckIndex(name, *indexes++, scene.recordsRead[SECTION_POINT], false))
      return false;
  }
  return true;
}

// The stored values of point `index`, read again from the file: exact, where dividing the
// scaled point by the scale is not.
Bool Loader::ReadStoredPoint(Int32 index, Vector3& value)
{
  // Needs pointsStart_, which ReadPoints sets, so the point section must come first. Point 5 with
  // 4-byte Reals is read at pointsStart_ + 60, and the buffered input then goes on where it stood.
  const Int size = 3 * input_.realSize;
  UChar bytes[24];
  if (!input_.ReadBytesAt(pointsStart_ + Int64(index) * size, bytes, size))
    return false;
  if (input_.realSize == 8)
    value = Vector3{LoadFloat64(bytes), LoadFloat64(bytes + 8), LoadFloat64(bytes + 16)};
  else
    value = Vector3{LoadFloat32(bytes), LoadFloat32(bytes + 4), LoadFloat32(bytes + 8)};
  return true;
}

Bool Loader::ReadUInt32(UInt32& value)
{
  Int32 v = 0;
  const Bool ok = ReadInt32(v);
  // The bit pattern is kept: -1 becomes 4294967295.
  value = static_cast<UInt32>(v);
  return ok;
}

// ---- sections ----------------------------------------------------------------------------------------

Int32 Loader::ReadShaders()
{
  auto allocate = [&](Int32 count) { return Allocate(scene.shaders, count, "the shaders"); };
  return ReadSection(SECTION_SHADER, nullptr, allocate, [&](Int32 i) {
    SceneShader& s = scene.shaders[i];
    KIRVO_NEED(ReadString(s.name, -1));
    if (scene.header.version > SCENE_VERSION_201)
    {
      KIRVO_NEED(ReadInt32(s.value) && ReadInt32(s.kind));
      // Only kinds 0 to 3 are counted, and kindOneMaximum keeps the largest value among kind 1
      // shaders.
      if (s.kind >= 0 && s.kind <= 3)
        scene.shaderKindCounts[s.kind] += 1;
      if (s.kind == 1 && s.value > scene.kindOneMaximum)
        scene.kindOneMaximum = s.value;
    }
    KIRVO_NEED(ReadVector(s.colour, 1.0));
    return 0;
  });
}

Int32 Loader::ReadTextures()
{
  auto allocate = [&](Int32 count) {
    return Allocate(scene.textures, count, "the textures") && Allocate(scene.textureData, count, "the texture buffers");
  };
  return ReadSection(SECTION_TEXTURE, nullptr, allocate, [&](Int32 i) {
    SceneTexture& t = scene.textures[i];
    KIRVO_NEED(ReadString(t.name, 32));
    KIRVO_NEED(ReadString(t.path, -1));
    t.baseName = BaseNameOf(t.path);
    KIRVO_NEED(ReadUInt32(t.byteLength));
    // The length is compared with the bytes left before the limit before it is allocated, so a
    // stated length larger than the file is refused without allocating it.
    if (Int64(t.byteLength) > input_.BytesLeft())
    {
      ConsolePrintf("Error: %s section, record %d: byte length %u above the %lld bytes left before the trailer",
                    SceneSectionName(input_.section), i, t.byteLength, (long long)input_.BytesLeft());
      Fail(LOADER_TEXTURE_SHORT);
      return Int32(LOADER_TEXTURE_SHORT);
    }
    // A zero length reads and allocates nothing for that texture.
    if (t.byteLength > 0)
    {
      if (!Allocate(scene.textureData[i], t.byteLength, "a texture file"))
        return Int32(LOADER_OUT_OF_MEMORY);
      KIRVO_NEED(input_.ReadBytesTo(scene.textureData[i], static_cast<Int>(t.byteLength)));
    }
    return 0;
  });
}

Int32 Loader::ReadInternalShaders()
{
  auto allocate = [&](Int32 count) { return Allocate(scene.internalShaders, count, "the internal shaders"); };
  return ReadSection(SECTION_INTERNAL_SHADER, nullptr, allocate, [&](Int32 i) {
    InternalShader& s = scene.internalShaders[i];
    KIRVO_NEED(ReadBool(s.hasTexture));
    if (s.hasTexture)
    {
      Float64 angle = 0.0;
      KIRVO_NEED(ReadString(s.textureName, -1) && ReadReal(angle));
      // The angle is negated as well as turned into radians.
      s.textureAngle = -angle * kDegToRad;
      KIRVO_NEED(ReadReal(s.textureValues[0]) && ReadReal(s.textureValues[1]));
      KIRVO_NEED(ReadBool(s.flags[0]) && ReadBool(s.flags[1]));
      // Only versions after SCENE_VERSION_210 store the third and fourth flags.
      if (scene.header.version > SCENE_VERSION_210)
        KIRVO_NEED(ReadBool(s.flags[2]) && ReadBool(s.flags[3]));
    }
    KIRVO_NEED(ReadBool(s.hasPlacement));
    if (s.hasPlacement)
      for (Float64& value : s.placement)
        KIRVO_NEED(ReadReal(value));
    return 0;
  });
}

Int32 Loader::ReadMaterialBlocks()
{
  auto allocate = [&](Int32 count) {
    return Allocate(scene.shaderInfos, count, "the shader infos") &&
           Allocate(scene.materialRecords, count, "the material records");
  };
  return ReadSection(SECTION_MATERIAL_BLOCK, nullptr, allocate, [&](Int32 i) {
    MaterialRecord& m = scene.materialRecords[i];
    const Int32 code = ReadParamBlock(m);
    if (code != 0)
      return code;
    // A block whose index has no shader read gets no shader name.
    if (i < scene.recordsRead[SECTION_SHADER])
      scene.shaders[i].name.GetCString(m.name, sizeof m.name, STRINGENCODING::UTF8);
    m.headerNumber = scene.header.headerNumber;
    return 0;
  });
}

Int32 Loader::ReadClasses()
{
  auto allocate = [&](Int32 count) { return Allocate(scene.classes, count, "the classes"); };
  return ReadSection(SECTION_CLASS, nullptr, allocate, [&](Int32 i) {
    SceneClass& c = scene.classes[i];
    // -1 stands where the version does not store a code.
    c.code = -1;
    if (scene.header.version > SCENE_VERSION_211)
      KIRVO_NEED(ReadInt32(c.code));
    KIRVO_NEED(ReadString(c.name, -1));
    return 0;
  });
}

Int32 Loader::ReadStories()
{
  auto allocate = [&](Int32 count) { return Allocate(scene.stories, count, "the stories"); };
  return ReadSection(SECTION_STORY, nullptr, allocate, [&](Int32 i) {
    SceneStory& s = scene.stories[i];
    KIRVO_NEED(ReadInt32(s.number) && ReadString(s.name, -1) && ReadReal(s.values[0]) && ReadReal(s.values[1]));
    return 0;
  });
}

Int32 Loader::ReadLayers()
{
  auto allocate = [&](Int32 count) { return Allocate(scene.layers, count, "the layers"); };
  return ReadSection(SECTION_LAYER, nullptr, allocate, [&](Int32 i) {
    KIRVO_NEED(ReadString(scene.layers[i].name, -1));
    return 0;
  });
}

Int32 Loader::ReadElements()
{
  const Int32 v = scene.header.version;
  Int64 notFinite = 0;
  auto allocate = [&](Int32 count) { return Allocate(scene.elements, count, "the elements"); };
  const Int32 code = ReadSection(SECTION_ELEMENT, nullptr, allocate, [&](Int32 i) {
    SceneElement& e = scene.elements[i];
    KIRVO_NEED(ReadInt32(e.layerIndex) && ReadInt32(e.classIndex) && ReadInt32(e.storyIndex));
    // These checks come before the classes lookup below and before AppendPolygon, which index the
    // arrays with these values; classes, stories and layers must already be read.
    KIRVO_NEED(CheckIndex("layer index", e.layerIndex, scene.recordsRead[SECTION_LAYER], false));
    KIRVO_NEED(CheckIndex("class index", e.classIndex, scene.recordsRead[SECTION_CLASS], false));
    KIRVO_NEED(CheckIndex("story index", e.storyIndex, scene.recordsRead[SECTION_STORY], false));
    e.instanceIndex = -1;
    if (v >= SCENE_VERSION_250)
      KIRVO_NEED(ReadString(e.name, -1));
    KIRVO_NEED(ReadBool(e.isInstance));
    if (!e.isInstance)
    {
      // A non-instance element takes hasLights from its class's code; a later light with this
      // element index can also set it.
      e.hasLights = scene.classes[e.classIndex].code == 7;
      return 0;
    }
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
      // Older versions take definitionSizeY from sizeY, which is already scaled.
      e.definitionSizeY = e.sizeY;
    }
    if (v > SCENE_VERSION_210 && v < SCENE_VERSION_250)
      KIRVO_NEED(ReadString(e.name, -1));
    // True where the version stores no flag.
    e.placementFlag = true;
    if (v >= SCENE_VERSION_220)
      KIRVO_NEED(ReadBool(e.placementFlag));
    return 0;
  });
  // The warning is printed only for a section read to its end.
  if (code == 0)
    WarnNotFinite(SECTION_ELEMENT, notFinite);
  return code;
}

// Points and normals: three Reals each, the points times the scale.
Int32 Loader::ReadVectors(Int32 section, Vector3*& items, Float64 factor, const char* what)
{
  Int64 notFinite = 0;
  auto allocate = [&](Int32 count) { return Allocate(items, count, what); };
  // Here `polled` is recordsRead itself, equal to i at each record, so progress is checked every
  // 1000 records.
  const Int32 code = ReadSection(section, &scene.recordsRead[section], allocate, [&](Int32 i) {
    KIRVO_NEED(ReadVector(items[i], factor));
    notFinite += ZeroNotFinite(items[i]);
    return 0;
  });
  if (code == 0)
    WarnNotFinite(section, notFinite);
  return code;
}

Int32 Loader::ReadPoints()
{
  // Kept so that ReadStoredPoint can read a point's stored values again later.
  pointsStart_ = input_.Position();
  return ReadVectors(SECTION_POINT, scene.points, scale_, "the points");
}

Int32 Loader::ReadNormals()
{
  return ReadVectors(SECTION_NORMAL, scene.normals, 1.0, "the normals");
}

// Makes room for one more item of a growing polygon array.
template <typename T>
Bool Loader::EnsureRoom(T*& items, Int32 used, Int32& capacity, const char* what)
{
  if (used < capacity)
    return true;
  // Refused with LOADER_INVALID rather than grown. After a failed growth `items` and `capacity`
  // keep their old values.
  if (used >= kMaxPolygonsMade)
  {
    ConsolePrintf("Error: %s section, record %d: more than %lld %s", SceneSectionName(input_.section), input_.record,
                  (long long)kMaxPolygonsMade, what);
    return Fail(LOADER_INVALID);
  }
  const Int64 next = GrownCapacity(capacity, used + 1);
  T* grown = GrowArray(items, used, next);
  if (!grown)
  {
    ConsolePrintf("Error: %s section: out of memory for %lld %s", SceneSectionName(input_.section), (long long)next,
                  what);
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
  // Looks only at records already read, so it must run after the internal shader and material
  // sections; ReadUvws calls it when its section starts.
  for (Int32 s = 0; s < scene.recordsRead[SECTION_INTERNAL_SHADER]; ++s)
  {
    if (scene.internalShaders[s].hasTexture && scene.internalShaders[s].textureAngle != 0.0)
      return true;
  }
  for (Int32 s = 0; s < scene.recordsRead[SECTION_MATERIAL_BLOCK]; ++s)
  {
    const MaterialRecord& m = scene.materialRecords[s];
    for (Int32 j = 0; m.params && j < m.paramCount; ++j)
    {
      const ParamRecord& p = m.params[j];
      // A parameter counts only when it is defined, has a value, has node number 0, holds a finite
      // nonzero number and has the key kTextureAngleKey.
      if (p.defined && p.valueKind != 0 && p.nodeNumber == 0 && std::isfinite(p.numberValue) && p.numberValue != 0.0 &&
          std::strcmp(p.key, kTextureAngleKey) == 0)
        return true;
    }
  }
  return false;
}

Bool Loader::AppendUvw(const Float64* u, const Float64* v, Int32 count)
{
  // The array that exists was chosen when the section started, and it receives every UVW polygon.
  // Corners past `count` are 0, so a triangle's fourth corner is 0.
  if (scene.uvwPolygonsWide)
  {
    if (!EnsureRoom(scene.uvwPolygonsWide, scene.uvwPolygonCount, scene.uvwPolygonCapacity, "UVW polygons"))
      return false;
    UvwPolygonWide& w = scene.uvwPolygonsWide[scene.uvwPolygonCount++];
    for (Int32 c = 0; c < 4; ++c)
    {
      w.u[c] = c < count ? u[c] : 0.0;
      w.v[c] = c < count ? v[c] : 0.0;
    }
    return true;
  }
  if (!EnsureRoom(scene.uvwPolygons, scene.uvwPolygonCount, scene.uvwPolygonCapacity, "UVW polygons"))
    return false;
  UvwPolygon& n = scene.uvwPolygons[scene.uvwPolygonCount++];
  for (Int32 c = 0; c < 4; ++c)
  {
    // The narrow array stores values rounded by UVWTagValue.
    n.u[c] = c < count ? UVWTagValue(u[c]) : 0.0f;
    n.v[c] = c < count ? UVWTagValue(v[c]) : 0.0f;
  }
  return true;
}

Int32 Loader::ReadUvws()
{
  const Int64 cornerSize = 2 * input_.realSize;
  Int64 notFinite = 0;
  // Corner c as (u, -v) times the UV scale; a value that is not a finite number becomes 0.
  auto corner = [&](Int32 c, Float64 su, Float64 sv, Float64* u, Float64* v) {
    u[c] = su * uvScale_;
    v[c] = -(sv * uvScale_);
    notFinite += ZeroNotFinite(u[c]) + ZeroNotFinite(v[c]);
  };
  // The capacity starts at the record count, but records of five or more corners make several
  // polygons, so EnsureRoom grows the array as needed.
  auto allocate = [&](Int32 count) {
    scene.uvwPolygonCapacity = count;
    return UvwNeedsDoubles() ? Allocate(scene.uvwPolygonsWide, count, "the UVW polygons")
                             : Allocate(scene.uvwPolygons, count, "the UVW polygons");
  };
  const Int32 code = ReadSection(SECTION_UVW, &scene.uvwPolygonCount, allocate, [&](Int32 i) {
    Int32 n = 0;
    KIRVO_NEED(ReadInt32(n));
    KIRVO_NEED(CheckCorners(n, cornerSize));
    // Counted before the corners are read: a record of 6 corners makes 4 polygons, so it costs 4 ×
    // kUvwPolygonMemory.
    KIRVO_NEED(NeedMemory(PolygonsMade(n) * kUvwPolygonMemory));
    Float64 u[4] = {0.0, 0.0, 0.0, 0.0}, v[4] = {0.0, 0.0, 0.0, 0.0};
    const Int32 first = FirstCorners(n);
    if (first > 0)
    {
      // The first corners come in one Take: 4 corners of 8-byte Reals take 64 bytes.
      const UChar* p = input_.Take(first * cornerSize);
      if (!p)
        return input_.failCode;
      for (Int32 c = 0; c < first; ++c, p += cornerSize)
      {
        if (input_.realSize == 8)
          corner(c, LoadFloat64(p), LoadFloat64(p + 8), u, v);
        else
          corner(c, LoadFloat32(p), LoadFloat32(p + 4), u, v);
      }
    }
    // Records of 0 to 2 corners are read but make no polygon.
    if (n == 3 || n == 4)
    {
      KIRVO_NEED(AppendUvw(u, v, n));
    }
    else if (n >= 5)
    {
      // Fans from corner 0: for 5 corners, (0,1,2), (0,2,3) and (0,3,4), which gives 3 triangles,
      // matching PolygonsMade(5).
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
    return 0;
  });
  if (code == 0)
    WarnNotFinite(SECTION_UVW, notFinite);
  return code;
}

inline Bool Loader::AppendPolygon(Int32 shader, Int32 element, const Int32* corners, Int32 count, Bool split)
{
  // The caller has already checked shader and element, and the element's class, story and layer
  // were checked when the element was read, so the counters below stay in range.
  if (!EnsureRoom(scene.polygons, scene.polygonCount, scene.polygonCapacity, "polygons"))
    return false;
  ScenePolygon& p = scene.polygons[scene.polygonCount++];
  p.shaderIndex = shader;
  p.elementIndex = element;
  p.cornerCount = count;
  p.pointIndex[0] = corners[0];
  p.pointIndex[1] = corners[1];
  p.pointIndex[2] = corners[2];
  // A triangle stores 0 as its fourth point.
  p.pointIndex[3] = count == 4 ? corners[3] : 0;

  SceneElement& e = scene.elements[element];
  e.polygonCount += 1;
  e.cornerCount += count;
  scene.classes[e.classIndex].polygonCount += 1;
  scene.classes[e.classIndex].cornerCount += count;
  scene.stories[e.storyIndex].polygonCount += 1;
  scene.stories[e.storyIndex].cornerCount += count;
  scene.layers[e.layerIndex].polygonCount += 1;
  scene.layers[e.layerIndex].cornerCount += count;
  scene.shaders[shader].polygonCount += 1;
  scene.shaders[shader].cornerCount += count;
  scene.cornerTotal += count;
  // Counts triangles cut from records of five or more corners.
  if (split)
    scene.splitTriangleCount += 1;
  return true;
}

Int32 Loader::ReadPolygons()
{
  // Fixed at the section's start, so points, shaders and elements must be read before polygons.
  const Int32 pointCount = scene.recordsRead[SECTION_POINT];
  const Int32 shaderCount = scene.recordsRead[SECTION_SHADER];
  const Int32 elementCount = scene.recordsRead[SECTION_ELEMENT];
  auto allocate = [&](Int32 count) {
    scene.polygonCapacity = count;
    return Allocate(scene.polygons, count, "the polygons");
  };
  return ReadSection(SECTION_POLYGON, &scene.polygonCount, allocate, [&](Int32 i) {
    const UChar* head = input_.Take(12);
    if (!head)
      return input_.failCode;
    const Int32 shader = LoadInt32(head);
    const Int32 element = LoadInt32(head + 4);
    const Int32 n = LoadInt32(head + 8);
    KIRVO_NEED(CheckIndex("shader index", shader, shaderCount, false));
    KIRVO_NEED(CheckIndex("element index", element, elementCount, false));
    KIRVO_NEED(CheckCorners(n, 4));
    // Material memory is charged only for a shader's first polygon and object memory only for an
    // element's first polygon, while their polygon counts are still 0; records of fewer than 3
    // corners charge neither.
    KIRVO_NEED(NeedMemory(PolygonsMade(n) * kPolygonMemory +
                          (n >= 3 && scene.shaders[shader].polygonCount == 0 ? kMaterialMemory : 0) +
                          (n >= 3 && scene.elements[element].polygonCount == 0 ? kObjectMemory : 0)));
    Int32 corner[4] = {0, 0, 0, 0};
    const Int32 first = FirstCorners(n);
    if (first > 0)
    {
      const UChar* p = input_.Take(4 * first);
      if (!p)
        return input_.failCode;
      for (Int32 c = 0; c < first; ++c)
      {
        corner[c] = LoadInt32(p + 4 * c);
        // Each index is checked as it is read. For a triangle or quadrangle this happens before
        // anything is appended, but in a fan the triangles already made by that record stay.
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
        const UChar* p = input_.Take(4);
        if (!p)
          return input_.failCode;
        corner[2] = LoadInt32(p);
        KIRVO_NEED(CheckIndex("point index", corner[2], pointCount, false));
        KIRVO_NEED(AppendPolygon(shader, element, corner, 3, true));
        corner[1] = corner[2];
      }
    }
    return 0;
  });
}

Int32 Loader::ReadLights()
{
  const Int32 v = scene.header.version;
  auto allocate = [&](Int32 count) { return Allocate(scene.lights, count, "the lights"); };
  return ReadSection(SECTION_LIGHT, nullptr, allocate, [&](Int32 i) {
    SceneLight& l = scene.lights[i];
    // -1 marks what older versions do not store, and a light that repeats no earlier block.
    l.elementIndex = -1;
    l.number = -1;
    l.created = -1;
    l.sameParams = -1;
    if (v >= SCENE_VERSION_220)
    {
      KIRVO_NEED(ReadInt32(l.elementIndex));
      KIRVO_NEED(CheckIndex("element index", l.elementIndex, scene.recordsRead[SECTION_ELEMENT], true));
      if (l.elementIndex >= 0)
        scene.elements[l.elementIndex].hasLights = true;
    }
    Int32 kind = 0;
    KIRVO_NEED(ReadInt32(kind));
    // Kind 0 becomes 4 and kind 2 becomes 1; every other kind becomes 0.
    l.lightType = kind == 0 ? 4 : (kind == 2 ? 1 : 0);
    KIRVO_NEED(ReadString(l.name, -1));
    if (v >= SCENE_VERSION_220)
      KIRVO_NEED(ReadInt32(l.number));
    if (v >= 20002 && v <= 20199)
    {
      Int32 unused = 0;
      // For versions 20002 to 20199 two Int32 are read and dropped.
      KIRVO_NEED(ReadInt32(unused) && ReadInt32(unused));
    }
    if (v >= SCENE_VERSION_220)
    {
      KIRVO_NEED(ReadVector(l.colour, 1.0) && ReadVector(l.position, scale_) && ReadVector(l.target, scale_));
    }
    else
    {
      Int32 at[2] = {0, 0};  // position, colour
      KIRVO_NEED(ReadPointIndexes(at, {"position point index", "colour point index"}));
      // Position comes from the scaled point. The colour is read again unscaled, because points
      // are stored multiplied by scale_.
      l.position = scene.points[at[0]];
      KIRVO_NEED(ReadStoredPoint(at[1], l.colour));
    }
    KIRVO_NEED(ReadInt32(l.shadowMode) && ReadReal(l.brightness));
    if (v > SCENE_VERSION_201)
    {
      for (Float64& value : l.lightValues)
        KIRVO_NEED(ReadReal(value));
      // Values 0, 4 and 5 are lengths and take the scale, values 1 and 2 are angles and become
      // radians, and the others stay as read.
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
      // The extra memory is charged only for a block in which at least one name was split as
      // valid.
      if (l.params.validCount > 0)
        KIRVO_NEED(NeedMemory(kMappedLightMemory));
      // A scene repeats its lamps: a block equal to the previous light's names the first light of
      // the run, while both are at hand.
      const SceneLight* previous = i > 0 ? &scene.lights[i - 1] : nullptr;
      // Every light of a run points at the run's first light: with lights 3, 4 and 5 equal, 4 and
      // 5 both get 3, and light 3 keeps -1.
      if (previous && l.params.params && SameParamBlock(previous->params, l.params))
        l.sameParams = previous->sameParams >= 0 ? previous->sameParams : i - 1;
    }
    else
    {
      // Before SCENE_VERSION_220 the target point index comes last in the record, after the shadow
      // values.
      Int32 target = 0;
      KIRVO_NEED(ReadPointIndexes(&target, {"target point index"}));
      l.target = scene.points[target];
    }
    return 0;
  });
}

Int32 Loader::ReadCameraSets()
{
  auto allocate = [&](Int32 count) { return Allocate(scene.cameraSetNames, count, "the camera sets"); };
  return ReadSection(SECTION_CAMERA_SET, nullptr, allocate, [&](Int32 i) {
    KIRVO_NEED(ReadString(scene.cameraSetNames[i], -1));
    return 0;
  });
}

Int32 Loader::ReadCameras()
{
  const Int32 v = scene.header.version;
  auto allocate = [&](Int32 count) { return Allocate(scene.cameras, count, "the cameras"); };
  return ReadSection(SECTION_CAMERA, nullptr, allocate, [&](Int32 i) {
    SceneCamera& c = scene.cameras[i];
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
      Int32 at[2] = {0, 0};  // position, target
      KIRVO_NEED(ReadPointIndexes(at, {"position point index", "target point index"}));
      // Both come from the scaled points, since they are positions.
      c.position = scene.points[at[0]];
      c.target = scene.points[at[1]];
    }
    KIRVO_NEED(ReadReal(c.fieldOfView));
    c.fieldOfView *= kDegToRad;
    if (v >= SCENE_VERSION_220)
    {
      KIRVO_NEED(ReadReal(c.roll) && ReadInt32(c.cameraSetIndex));
      c.roll *= kDegToRad;
      KIRVO_NEED(CheckIndex("camera set index", c.cameraSetIndex, scene.recordsRead[SECTION_CAMERA_SET], true));
    }
    return 0;
  });
}

// ---- parameter blocks -------------------------------------------------------------------------------

Int32 Loader::ReadParamBlock(MaterialRecord& record)
{
  // The record is emptied first, so a block that fails partway holds only what this read made.
  ReleaseMaterialRecord(record);
  Int32 count = 0;
  if (!ReadInt32(count))
    return input_.failCode;
  // An empty block answers the file's error state, which Fail sets whenever a failure is recorded.
  if (count == 0)
    return file->GetError();
  if (count < 0)
  {
    ConsolePrintf("Error: %s section, record %d: parameter count %d is negative", SceneSectionName(input_.section),
                  input_.record, count);
    Fail(LOADER_INVALID);
    return LOADER_INVALID;
  }
  // Each parameter takes at least 8 bytes, which is checked against the bytes left, with the
  // budget, before any allocation.
  if (!CheckRoom(count, 8, "parameter count") || !NeedMemory(Int64(count) * Int64(sizeof(ParamRecord))))
    return input_.failCode;
  record.params = NewSceneArray<ParamRecord>(count);
  if (!record.params)
  {
    ConsolePrintf("Error: %s section, record %d: out of memory for %d parameters", SceneSectionName(input_.section),
                  input_.record, count);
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
    // fullName keeps at most 63 bytes of the name.
    std::memcpy(p.fullName, text, used < 63 ? used : 63);
    // A name that SplitParamName does not accept is still read in full; it is only left out of
    // validCount.
    if (SplitParamName(String(text, -1, STRINGENCODING::UTF8), p))
      record.validCount += 1;
    KIRVO_NEED(ReadInt32(p.valueKind));
    // Kind 0 has no value, kind 1 is a number and kind 2 is a text; every other kind has two
    // counts and an array of components.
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
                    SceneSectionName(input_.section), input_.record, p.countA, j);
      Fail(LOADER_INVALID);
      return LOADER_INVALID;
    }
    const Int64 n = ParamComponentCount(p.countA, p.countB);
    const Bool texts = p.valueKind == 4;
    // Text components (kind 4) take at least 4 bytes each for their length, number components take
    // one Real; both are checked before the array is made.
    if (!CheckRoom(n, texts ? 4 : input_.realSize, "component count") || !NeedMemory(n * Int64(sizeof(ParamComponent))))
      return input_.failCode;
    if (n == 0)
      continue;
    p.components = NewSceneArray<ParamComponent>(n);
    if (!p.components)
    {
      ConsolePrintf("Error: %s section, record %d: out of memory for %lld components", SceneSectionName(input_.section),
                    input_.record, (long long)n);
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
  // 0 unless a failure has set the file's error state.
  return file->GetError();
}
