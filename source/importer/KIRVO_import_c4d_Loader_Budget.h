// The reader's memory budget: what the import will need for the records read so far, against the
// share a scene file of its size may take.
#pragma once

#include "ge_sys.h"

#include "KIRVO_import_c4d_Scene.h"

// Costs in the import of what a record makes, beyond the reader's own entry.
constexpr Int64 kUvwPolygonMemory = 88 - Int64(sizeof(UvwPolygon));    // a UVW polygon made
constexpr Int64 kPolygonMemory = 280 - Int64(sizeof(ScenePolygon));    // a polygon made
constexpr Int64 kMaterialMemory = 7000;    // the material and object of a shader's first polygon
constexpr Int64 kObjectMemory = 300;       // the objects of an element's first polygon
constexpr Int64 kMappedLightMemory = 3800; // the values a light's parameter block sets from the light tables

class LoaderBudget
{
public:
  // The most the import of a file of `fileLength` bytes may take: a fixed multiple of its size, at
  // least a floor.
  static Int64 Allowed(Int64 fileLength);
  // What the memory of a record of a section costs when its section starts.
  static Int64 RecordMemory(Int32 section);

  void Reset() { needed_ = 0; }
  // Memory the import may take beyond what its read records were counted to need (0 when none).
  Int64 Left(Int64 fileLength) const;
  // Counts `bytes` more; false, with an "Error: " line naming the section and the record (or the
  // `records` records at a section's start), when the file's share is exceeded.
  Bool Need(Int64 bytes, Int64 fileLength, Int32 section, Int32 record, Int64 records);

private:
  Int64 needed_ = 0;
};

// Polygons a record of n corners makes.
inline Int64 PolygonsMade(Int32 n)
{
  return n >= 5 ? n - 2 : (n >= 3 ? 1 : 0);
}
