// Import settings: run state, options with their defaults, and the presets
// kept in world container 1027288.
#pragma once

#include "ge_sys.h"
#include "c4d_string.h"

class BaseDocument;
class BaseObject;

// World container of the presets and its bookkeeping keys.
enum : Int32
{
  KIRVO_PRESETS_WORLD_ID = 1027288,
  PRESETS_COUNT = 1006,
  PRESETS_FIRST_ID = 1007,
  PRESETS_HIGHEST_ID = 1008,
  PRESET_NAME = 11401,
  PRESET_ID = 11402,
  PRESET_LISTED = 11403,
  PRESET_FROM_IMPORT = 1001,
  PRESET_LAST_CONFIRMED = 1002,
  PRESET_DEFAULTS = 1003,
  PRESET_FIRST_USER = 1010,
};

// Option keys inside a preset.
enum : Int32
{
  SETTING_STORY_LEVEL = 12101,
  SETTING_CLASS_LEVEL = 12102,
  SETTING_LAYER_LEVEL = 12103,
  SETTING_MATERIAL_LEVEL = 12104,
  SETTING_INSTANCES = 12105,
  SETTING_12106 = 12106,
  SETTING_MATERIAL_TARGET = 12107,
  SETTING_ELEMENT_LEVEL = 12110,
  SETTING_SEPARATOR = 12112,
  SETTING_SEPARATOR_BLANKS = 12113,
  SETTING_ASSIGN_MATERIALS = 12201,
  SETTING_OBJECT_PER_LEVEL = 12203,
  SETTING_TEXTURES = 12204,
  SETTING_TEXTURE_FOLDER = 12205,
  SETTING_TEXTURE_PROJECTION = 12206,
  SETTING_MATERIAL_NULLS = 12210,
  SETTING_LIGHTS = 12301,
  SETTING_CAMERAS = 12302,
  SETTING_12303 = 12303,
  SETTING_NORMALS = 12304,
  SETTING_PHONG = 12370,
  SETTING_PHONG_ANGLE = 12371,
  SETTING_12372 = 12372,
  SETTING_USE_UVW = 12380,
  SETTING_UVW_SCALE = 12381,
  SETTING_SCALE = 12405,
  SETTING_USE_AUTOMATIC_SCALE = 12407,
  SETTING_12408 = 12408,
  SETTING_12409 = 12409,
  SETTING_OPTIMIZE = 12501,
  SETTING_12502 = 12502,
  SETTING_12503 = 12503,
  SETTING_12504 = 12504,
  SETTING_TOLERANCE = 12505,
  SETTING_OPTIMIZE2 = 12510,
  SETTING_12511 = 12511,
  SETTING_12512 = 12512,
  SETTING_ANGLE_TOLERANCE = 12513,
  SETTING_UNDO = 12601,
  SETTING_12602 = 12602,
  SETTING_SORT = 12603,
  SETTING_SORT_ONLY_NEW = 12604,
  SETTING_CENTRE_OFFSET = 12605,
  SETTING_REMOVE_EMPTY_POLYGONS = 12606,
};

// Smallest scale and UV scale (single-precision 1e-6).
constexpr Float64 KIRVO_MIN_SCALE = static_cast<Float64>(1e-6f);

class Parameters
{
public:
  Parameters();
  ~Parameters();
  Parameters(const Parameters&) = delete;
  Parameters& operator=(const Parameters&) = delete;

  // Every option to its default; the run state stays.
  void SetDefaults();
  // Stores the options as preset `id` in world container 1027288.
  Bool SaveToWorld(Int32 id, Bool listed, const String& name);
  // Loads preset `id`; a missing preset loads the defaults and answers false.
  Bool LoadFromWorld(Int32 id);
  // Gives every real option that is not finite its default and raises scale and UV scale to at
  // least 1e-6; done whenever settings are loaded.
  void ClampValues();
  // The run's own changes to the chosen options once the scene is read (the presets keep theirs):
  // no element level before version 2.50, no UVWs without UVW polygons, and the material options
  // made to agree with each other.
  void FixForScene(Int32 sceneVersion, Int32 uvwPolygonCount);
  // Takes the scene centre of this import: the stored centre becomes the previous one, the shift
  // between them is worked out, and the stored centre stays zero when no import places by it.
  void TakeSceneCentre(const Float64 sceneCentre[3]);
  // The separator that joins names ("::" when none is set) with its blanks.
  void JoinSeparator();

  // Run state.
  BaseDocument* document = nullptr;
  Filename sceneFileName;
  Int32 version = 260;
  Int32 runMode = 1;
  BaseObject* importRoot = nullptr;
  Bool hierarchyFlags[4] = {true, false, false, true};
  Int32 presetCount = 0;
  Int32 firstPresetId = 0;
  Int32 highestPresetId = 0;

  // Options.
  Float64 scale = 1.0;
  Float64 lengthScale = 1.0;
  Float64 automaticScale = 1.0;
  Bool useAutomaticScale = false;
  Float64 option12408 = 1.0;
  Int32 option12409 = 2;
  Bool materialLevel = true;
  Bool storyLevel = false;
  Bool classLevel = false;
  Bool layerLevel = true;
  Bool elementLevel = false;
  String joinedSeparator;
  String separator;
  Bool separatorBlanks = true;
  Bool instances = true;
  Bool option12106 = false;
  Bool lights = true;
  Bool cameras = true;
  Bool materialNulls = true;
  Bool assignMaterials = true;
  Bool objectPerLevel = false;
  Int32 materialTarget = 0;
  Int32 textureProjection = 6;
  Bool textures = true;
  Filename textureFolder;
  Bool useUvw = true;
  Float64 uvwScale = 1.0;
  Bool phong = true;
  Float64 phongAngle = 0.5235987755982988;
  Bool option12372 = true;
  Bool option12303 = true;
  Bool normals = true;
  Bool optimize = true;
  Bool option12504 = true;
  Bool option12503 = true;
  Float64 tolerance = 0.01;
  Bool option12502 = true;
  Bool optimize2 = true;
  Bool option12511 = true;
  Bool option12512 = false;
  Float64 angleTolerance = 0.0017453292519943296;
  Bool option12602 = true;
  Bool undo = true;
  Bool removeEmptyPolygons = false;
  Bool sort = true;
  Bool sortOnlyNew = true;
  Bool centreOffset = false;
  Float64 storedCentre[3] = {0.0, 0.0, 0.0};
  Float64 previousCentre[3] = {0.0, 0.0, 0.0};
  Float64 centreShift[3] = {0.0, 0.0, 0.0};
  Bool centreShifted = false;
  Bool previousCentreOffset = false;
  // The material mode of the earlier import an update refills (0: not known, an import that kept none).
  Int32 previousMaterialMode = 0;
};
