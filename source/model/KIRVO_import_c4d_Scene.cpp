/*
 * Frees what a Scene owns: each parameter block's nested arrays, every section's arrays through
 * FreeSceneArray, and the geometry. It also reads a polygon's UV corners from whichever UVW array
 * holds them. Release walks the nested arrays by the allocated counts and zeroes those counts only
 * afterwards.
 */
#include "KIRVO_import_c4d_Scene.h"

void ReleaseMaterialRecord(MaterialRecord& record)
{
  if (record.params)
  {
    // Each parameter's component array is freed before the array that holds its pointer. The
    // block's name and header number are left as they are.
    for (Int32 i = 0; i < record.paramCount; ++i)
      FreeSceneArray(record.params[i].components);
    FreeSceneArray(record.params);
  }
  record.paramCount = 0;
  record.validCount = 0;
}

Scene::~Scene()
{
  Release();
}

void Scene::Release()
{
  // count aliases allocated, which is zeroed only near the end, so the loops below still know how
  // many entries each nested array has.
  const Int32* count = allocated;
  FreeSceneArray(shaders);
  FreeSceneArray(textures);
  if (textureData)
  {
    for (Int32 i = 0; i < count[SECTION_TEXTURE]; ++i)
      FreeSceneArray(textureData[i]);
    FreeSceneArray(textureData);
  }
  FreeSceneArray(internalShaders);
  FreeSceneArray(shaderInfos);
  if (materialRecords)
  {
    for (Int32 i = 0; i < count[SECTION_MATERIAL_BLOCK]; ++i)
      ReleaseMaterialRecord(materialRecords[i]);
    FreeSceneArray(materialRecords);
  }
  FreeSceneArray(classes);
  FreeSceneArray(stories);
  FreeSceneArray(layers);
  FreeSceneArray(elements);
  ReleaseGeometry();
  if (lights)
  {
    for (Int32 i = 0; i < count[SECTION_LIGHT]; ++i)
      ReleaseMaterialRecord(lights[i].params);
    FreeSceneArray(lights);
  }
  FreeSceneArray(cameraSetNames);
  FreeSceneArray(cameras);

  for (Int32& n : allocated)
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

void Scene::ReleaseNormals()
{
  FreeSceneArray(normals);
}

void Scene::ReleaseGeometry()
{
  ReleaseNormals();
  FreeSceneArray(points);
  FreeSceneArray(uvwPolygons);
  FreeSceneArray(uvwPolygonsWide);
  FreeSceneArray(polygons);
}

void Scene::GetUvw(Int32 i, Float64 u[4], Float64 v[4]) const
{
  // The corners are zeroed first, so an index outside the array, or a scene with neither UVW
  // array, gives all zeros.
  for (Int32 c = 0; c < 4; ++c)
  {
    u[c] = 0.0;
    v[c] = 0.0;
  }
  if (i < 0 || i >= uvwPolygonCount)
    return;
  // The Float32 array is read when it exists; otherwise the Float64 one is read, widening nothing.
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
