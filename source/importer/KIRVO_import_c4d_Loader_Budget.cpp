#include "KIRVO_import_c4d_Loader_Budget.h"

#include <algorithm>
#include <cstdio>

#include "mirc4d_Console.h"

#include "KIRVO_import_c4d_Loader.h"

namespace
{
// What the import needs in memory, counted while reading, may be at most this many times the file's
// size, or the floor for small files: a file that would need more (a polygon of a million corners,
// thousands of parameter records of a few bytes each) is refused before it is built. The costs are
// those of the whole import (reader, builders and the document), measured by the memory benchmark.
constexpr Int64 kMemoryPerFileByte = 20;
constexpr Int64 kMemoryFloor = Int64(16) << 20;
constexpr Int64 kCameraMemory = 1800;      // a camera object with its target null and tags
constexpr Int64 kLightMemory = 2600;       // a light object with its target null and tag
} // namespace

Int64 LoaderBudget::Allowed(Int64 fileLength)
{
  return std::max(kMemoryFloor, kMemoryPerFileByte * fileLength);
}

// The reader's own entry of a record of a section (its arrays are made at the trailer's count), and
// what a camera or a light makes in the document; parameter blocks count their records as they are
// read.
Int64 LoaderBudget::RecordMemory(Int32 section)
{
  switch (section)
  {
    case SECTION_SHADER: return sizeof(SceneShader);
    case SECTION_TEXTURE: return sizeof(SceneTexture) + sizeof(UChar*);
    case SECTION_INTERNAL_SHADER: return sizeof(InternalShader);
    case SECTION_MATERIAL_BLOCK: return sizeof(MaterialRecord) + sizeof(C4dShaderInfo);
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

Int64 LoaderBudget::Left(Int64 fileLength) const
{
  const Int64 allowed = Allowed(fileLength);
  return needed_ < allowed ? allowed - needed_ : 0;
}

Bool LoaderBudget::Need(Int64 bytes, Int64 fileLength, Int32 section, Int32 record, Int64 records)
{
  needed_ += bytes;
  const Int64 allowed = Allowed(fileLength);
  if (needed_ <= allowed)
    return true;
  char where[48];
  if (records >= 0)
    std::snprintf(where, sizeof where, "%lld records", (long long)records);
  else
    std::snprintf(where, sizeof where, "record %d", record);
  ConsolePrintf("Error: %s section, %s: the import would need more than %lld MB of memory, the most a "
                "scene file of %.1f MB may take (%lld times its size, at least %lld MB)",
                SceneSectionName(section), where, (long long)(allowed >> 20), double(fileLength) / 1048576.0,
                (long long)kMemoryPerFileByte, (long long)(kMemoryFloor >> 20));
  return false;
}
