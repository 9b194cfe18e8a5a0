/*
 * Holds the import settings. It sets their defaults, replaces values that are not finite or too
 * small, saves and loads presets, fits the settings to a scene, and tracks the scene centre
 * between imports. Presets live as sub-containers under their ids inside one world container
 * (KIRVO_PRESETS_WORLD_ID), next to three bookkeeping keys for count, first id and highest id.
 * LoadFromWorld takes each missing key from a freshly built Parameters and then clamps.
 * SaveToWorld writes the whole table back on each save. JoinSeparator has to run after the
 * separator settings change, or joinedSeparator keeps its old value.
 */
#include "KIRVO_import_c4d_Parameters.h"

#include <cmath>

#include "c4d_gedata.h"
#include "c4d_general.h"
#include "KIRVO_import_c4d_Scene.h"

Parameters::Parameters()
{
  // SetDefaults covers the user settings. The fields after it (version, runMode, importRoot,
  // hierarchyFlags) are set only here.
  SetDefaults();
  version = 260;
  runMode = 1;
  importRoot = nullptr;
  hierarchyFlags[0] = true;
  hierarchyFlags[1] = false;
  hierarchyFlags[2] = false;
  hierarchyFlags[3] = true;
  centreShifted = false;
  previousCentreOffset = false;
  previousMaterialMode = 0;
}

Parameters::~Parameters()
{
  textureFolder = Filename();
  separator.Clear();
  joinedSeparator.Clear();
  sceneFileName = Filename();
}

// Leaves version, runMode, importRoot, hierarchyFlags and the preset bookkeeping fields as they
// are, and resets the centre state.
void Parameters::SetDefaults()
{
  scale = 1.0;
  lengthScale = 1.0;
  automaticScale = 1.0;
  useAutomaticScale = false;
  option12408 = 1.0;
  option12409 = 2;
  materialLevel = true;
  storyLevel = false;
  classLevel = false;
  layerLevel = true;
  elementLevel = false;
  // Emptied here; JoinSeparator rebuilds it from separator and separatorBlanks.
  joinedSeparator.Clear();
  separator = String("::");
  separatorBlanks = true;
  instances = true;
  option12106 = false;
  lights = true;
  cameras = true;
  materialNulls = true;
  assignMaterials = true;
  objectPerLevel = false;
  materialTarget = 0;
  textureProjection = 6;
  textures = true;
  textureFolder = Filename("tex");
  useUvw = true;
  uvwScale = 1.0;
  phong = true;
  phongAngle = 0.5235987755982988;
  option12372 = true;
  option12303 = true;
  normals = true;
  optimize = true;
  option12504 = true;
  option12503 = true;
  tolerance = 0.01;
  option12502 = true;
  optimize2 = true;
  option12511 = true;
  option12512 = false;
  angleTolerance = 0.0017453292519943296;
  option12602 = true;
  undo = true;
  removeEmptyPolygons = false;
  sort = true;
  sortOnlyNew = true;
  centreOffset = false;
  for (Int32 i = 0; i < 3; ++i)
  {
    storedCentre[i] = 0.0;
    previousCentre[i] = 0.0;
    centreShift[i] = 0.0;
  }
  centreShifted = false;
  previousCentreOffset = false;
  previousMaterialMode = 0;
}

void Parameters::ClampValues()
{
  // A number field passes NaN on as it is, and a preset or tag may hold anything: no value that
  // is not finite reaches the objects. A scale that is no number takes the default rather than the
  // smallest scale, which would shrink the model to a point.
  const Parameters defaults;
  // Each field is checked against a freshly built Parameters, so a NaN scale, for example, becomes
  // 1.0, the default from SetDefaults.
  Float64 Parameters::*const reals[] = {&Parameters::scale,       &Parameters::uvwScale, &Parameters::option12408,
                                        &Parameters::phongAngle,  &Parameters::tolerance, &Parameters::angleTolerance};
  for (Float64 Parameters::*field : reals)
  {
    if (!std::isfinite(this->*field))
      this->*field = defaults.*field;
  }
  // The lower bound is applied after the finite check. A negative or zero scale becomes
  // KIRVO_MIN_SCALE.
  if (scale < KIRVO_MIN_SCALE)
    scale = KIRVO_MIN_SCALE;
  if (uvwScale < KIRVO_MIN_SCALE)
    uvwScale = KIRVO_MIN_SCALE;
  // Only the stored centre is checked; previousCentre and centreShift are left as they are.
  for (Float64& c : storedCentre)
  {
    if (!std::isfinite(c))
      c = 0.0;
  }
}

Bool Parameters::SaveToWorld(Int32 id, Bool listed, const String& name)
{
  // The bookkeeping keys can never hold a preset.
  if (id == PRESETS_COUNT || id == PRESETS_FIRST_ID || id == PRESETS_HIGHEST_ID)
    return false;

  // The first save creates the table with count 1, first id PRESET_LAST_CONFIRMED and highest id
  // PRESET_DEFAULTS. It is read back so that `all` starts from the stored copy.
  const BaseContainer* world = GetWorldPluginData(KIRVO_PRESETS_WORLD_ID);
  if (!world)
  {
    BaseContainer fresh;
    fresh.SetInt32(PRESETS_COUNT, 1);
    fresh.SetInt32(PRESETS_FIRST_ID, PRESET_LAST_CONFIRMED);
    fresh.SetInt32(PRESETS_HIGHEST_ID, PRESET_DEFAULTS);
    SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, fresh, false);
    world = GetWorldPluginData(KIRVO_PRESETS_WORLD_ID);
    if (!world)
      return false;
  }
  // Changes go to a copy, which is stored in one write at the end.
  BaseContainer all(*world);

  // Starting from an existing preset keeps any keys this method does not write.
  BaseContainer preset(id);
  if (const BaseContainer* old = all.GetContainerInstance(id))
    preset = *old;

  preset.SetString(PRESET_NAME, name);
  preset.SetInt32(PRESET_ID, id);
  preset.SetBool(PRESET_LISTED, listed);

  preset.SetFloat(SETTING_SCALE, scale);
  preset.SetBool(SETTING_USE_AUTOMATIC_SCALE, useAutomaticScale);
  preset.SetFloat(SETTING_12408, option12408);
  preset.SetInt32(SETTING_12409, option12409);
  preset.SetBool(SETTING_MATERIAL_LEVEL, materialLevel);
  preset.SetBool(SETTING_STORY_LEVEL, storyLevel);
  preset.SetBool(SETTING_CLASS_LEVEL, classLevel);
  preset.SetBool(SETTING_LAYER_LEVEL, layerLevel);
  preset.SetBool(SETTING_ELEMENT_LEVEL, elementLevel);
  preset.SetString(SETTING_SEPARATOR, separator);
  preset.SetBool(SETTING_SEPARATOR_BLANKS, separatorBlanks);
  preset.SetBool(SETTING_INSTANCES, instances);
  preset.SetBool(SETTING_12106, option12106);
  preset.SetBool(SETTING_LIGHTS, lights);
  preset.SetBool(SETTING_CAMERAS, cameras);
  preset.SetBool(SETTING_MATERIAL_NULLS, materialNulls);
  preset.SetBool(SETTING_ASSIGN_MATERIALS, assignMaterials);
  preset.SetBool(SETTING_OBJECT_PER_LEVEL, objectPerLevel);
  preset.SetInt32(SETTING_MATERIAL_TARGET, materialTarget);
  preset.SetInt32(SETTING_TEXTURE_PROJECTION, textureProjection);
  preset.SetBool(SETTING_TEXTURES, textures);
  preset.SetFilename(SETTING_TEXTURE_FOLDER, textureFolder);
  preset.SetBool(SETTING_USE_UVW, useUvw);
  preset.SetFloat(SETTING_UVW_SCALE, uvwScale);
  preset.SetBool(SETTING_PHONG, phong);
  preset.SetFloat(SETTING_PHONG_ANGLE, phongAngle);
  preset.SetBool(SETTING_12372, option12372);
  preset.SetBool(SETTING_12303, option12303);
  preset.SetBool(SETTING_NORMALS, normals);
  preset.SetBool(SETTING_OPTIMIZE, optimize);
  preset.SetBool(SETTING_12504, option12504);
  preset.SetBool(SETTING_12503, option12503);
  preset.SetFloat(SETTING_TOLERANCE, tolerance);
  preset.SetBool(SETTING_12502, option12502);
  preset.SetBool(SETTING_OPTIMIZE2, optimize2);
  preset.SetBool(SETTING_12511, option12511);
  preset.SetBool(SETTING_12512, option12512);
  preset.SetFloat(SETTING_ANGLE_TOLERANCE, angleTolerance);
  preset.SetBool(SETTING_12602, option12602);
  preset.SetBool(SETTING_UNDO, undo);
  preset.SetBool(SETTING_REMOVE_EMPTY_POLYGONS, removeEmptyPolygons);
  preset.SetBool(SETTING_SORT, sort);
  preset.SetBool(SETTING_SORT_ONLY_NEW, sortOnlyNew);
  preset.SetBool(SETTING_CENTRE_OFFSET, centreOffset);

  all.SetContainer(id, preset);

  // Only listed presets change the bookkeeping, and only when id is above the highest so far. With
  // highest 5, saving listed id 7 adds one to the count and makes 7 the highest; saving id 3
  // changes nothing. The member copies are read only in the listed case.
  if (listed)
  {
    presetCount = all.GetInt32(PRESETS_COUNT);
    firstPresetId = all.GetInt32(PRESETS_FIRST_ID);
    highestPresetId = all.GetInt32(PRESETS_HIGHEST_ID);
    if (highestPresetId < id)
    {
      presetCount += 1;
      firstPresetId = PRESET_LAST_CONFIRMED;
      highestPresetId = id;
      all.SetInt32(PRESETS_COUNT, presetCount);
      all.SetInt32(PRESETS_FIRST_ID, firstPresetId);
      all.SetInt32(PRESETS_HIGHEST_ID, highestPresetId);
    }
  }
  SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, all, false);
  return true;
}

Bool Parameters::LoadFromWorld(Int32 id)
{
  const BaseContainer* world = GetWorldPluginData(KIRVO_PRESETS_WORLD_ID);
  // Without a table, false is returned and the settings are left untouched. A missing preset
  // resets them to the defaults instead.
  if (!world)
    return false;
  const BaseContainer* preset = world->GetContainerInstance(id);
  if (!preset)
  {
    SetDefaults();
    ClampValues();
    return false;
  }

  // The table's defaults are the fallbacks of missing keys.
  Parameters defaults;
  // Each key missing from the preset keeps its default.
  const Parameters& d = defaults;
  const BaseContainer& p = *preset;

  scale = p.GetFloat(SETTING_SCALE, d.scale);
  useAutomaticScale = p.GetBool(SETTING_USE_AUTOMATIC_SCALE, d.useAutomaticScale);
  option12408 = p.GetFloat(SETTING_12408, d.option12408);
  option12409 = p.GetInt32(SETTING_12409, d.option12409);
  materialLevel = p.GetBool(SETTING_MATERIAL_LEVEL, d.materialLevel);
  storyLevel = p.GetBool(SETTING_STORY_LEVEL, d.storyLevel);
  classLevel = p.GetBool(SETTING_CLASS_LEVEL, d.classLevel);
  layerLevel = p.GetBool(SETTING_LAYER_LEVEL, d.layerLevel);
  elementLevel = p.GetBool(SETTING_ELEMENT_LEVEL, d.elementLevel);
  separator = p.GetString(SETTING_SEPARATOR, d.separator);
  separatorBlanks = p.GetBool(SETTING_SEPARATOR_BLANKS, d.separatorBlanks);
  instances = p.GetBool(SETTING_INSTANCES, d.instances);
  option12106 = p.GetBool(SETTING_12106, d.option12106);
  lights = p.GetBool(SETTING_LIGHTS, d.lights);
  cameras = p.GetBool(SETTING_CAMERAS, d.cameras);
  materialNulls = p.GetBool(SETTING_MATERIAL_NULLS, d.materialNulls);
  assignMaterials = p.GetBool(SETTING_ASSIGN_MATERIALS, d.assignMaterials);
  objectPerLevel = p.GetBool(SETTING_OBJECT_PER_LEVEL, d.objectPerLevel);
  materialTarget = p.GetInt32(SETTING_MATERIAL_TARGET, d.materialTarget);
  textureProjection = p.GetInt32(SETTING_TEXTURE_PROJECTION, d.textureProjection);
  textures = p.GetBool(SETTING_TEXTURES, d.textures);
  textureFolder = p.GetFilename(SETTING_TEXTURE_FOLDER, d.textureFolder);
  useUvw = p.GetBool(SETTING_USE_UVW, d.useUvw);
  uvwScale = p.GetFloat(SETTING_UVW_SCALE, d.uvwScale);
  phong = p.GetBool(SETTING_PHONG, d.phong);
  phongAngle = p.GetFloat(SETTING_PHONG_ANGLE, d.phongAngle);
  option12372 = p.GetBool(SETTING_12372, d.option12372);
  option12303 = p.GetBool(SETTING_12303, d.option12303);
  normals = p.GetBool(SETTING_NORMALS, d.normals);
  optimize = p.GetBool(SETTING_OPTIMIZE, d.optimize);
  option12504 = p.GetBool(SETTING_12504, d.option12504);
  option12503 = p.GetBool(SETTING_12503, d.option12503);
  tolerance = p.GetFloat(SETTING_TOLERANCE, d.tolerance);
  option12502 = p.GetBool(SETTING_12502, d.option12502);
  optimize2 = p.GetBool(SETTING_OPTIMIZE2, d.optimize2);
  option12511 = p.GetBool(SETTING_12511, d.option12511);
  option12512 = p.GetBool(SETTING_12512, d.option12512);
  angleTolerance = p.GetFloat(SETTING_ANGLE_TOLERANCE, d.angleTolerance);
  option12602 = p.GetBool(SETTING_12602, d.option12602);
  undo = p.GetBool(SETTING_UNDO, d.undo);
  removeEmptyPolygons = p.GetBool(SETTING_REMOVE_EMPTY_POLYGONS, d.removeEmptyPolygons);
  sort = p.GetBool(SETTING_SORT, d.sort);
  sortOnlyNew = p.GetBool(SETTING_SORT_ONLY_NEW, d.sortOnlyNew);
  centreOffset = p.GetBool(SETTING_CENTRE_OFFSET, d.centreOffset);

  // automaticScale is not stored in presets, so each load resets it to 1.0.
  automaticScale = 1.0;
  ClampValues();
  return true;
}

void Parameters::FixForScene(Int32 sceneVersion, Int32 uvwPolygonCount)
{
  // Scenes older than SCENE_VERSION_250 get no element level. A scene with no UVW polygons turns
  // useUvw off.
  if (sceneVersion < SCENE_VERSION_250)
    elementLevel = false;
  if (uvwPolygonCount == 0)
    useUvw = false;
  // Cleared on each call, and turned back on only when material nulls are off, which also turns
  // off material assignment.
  objectPerLevel = false;
  if (!materialNulls)
  {
    assignMaterials = false;
    objectPerLevel = true;
  }
  // Without a material level the target becomes 1. With a material level and target 0, empty
  // polygons are always removed.
  if (!materialLevel)
    materialTarget = 1;
  else if (materialTarget == 0)
    removeEmptyPolygons = true;
}

// Example: stored (10,0,0) and scene (12,0,0) give previous 10, shift 2 and stored 12. With the
// offset on, centreShifted is true because 2 > 1e-6.
void Parameters::TakeSceneCentre(const Float64 sceneCentre[3])
{
  // An earlier import that placed the root at its scene centre left everything below it placed
  // relative to that centre: the update keeps that placement, or its polygons would move by the
  // centre while the root stays where it is.
  if (previousCentreOffset)
    centreOffset = true;
  for (Int32 i = 0; i < 3; ++i)
  {
    previousCentre[i] = storedCentre[i];
    centreShift[i] = sceneCentre[i] - previousCentre[i];
    storedCentre[i] = sceneCentre[i];
  }
  // With no offset now or before, the stored centre goes back to zero. previousCentre and
  // centreShift keep their new values, and centreShifted keeps its old one.
  if (!previousCentreOffset && !centreOffset)
  {
    for (Float64& c : storedCentre)
      c = 0.0;
  }
  else
  {
    const Vector shift(centreShift[0], centreShift[1], centreShift[2]);
    centreShifted = shift.GetLength() > Float64(1e-6f);
  }
}

void Parameters::JoinSeparator()
{
  // An empty separator falls back to "::". With blanks on, "::" joins as " :: ".
  if (separator.IsEmpty())
    separator = String("::");
  const String blank = separatorBlanks ? String(" ") : String();
  joinedSeparator = blank + separator + blank;
}
