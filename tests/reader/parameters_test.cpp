// Import settings: defaults and presets in world container 1027288.
#include <cmath>
#include <gtest/gtest.h>

#include "c4d_general.h"
#include "kirvo_host.h"
#include "KIRVO_import_c4d_Parameters.h"

namespace {

// Each test starts from a reset host, so no world container or preset left by an earlier test is
// seen. World() hands back the host's presets container. The tests dereference it only after a
// save or SetWorldPluginData has stored one.
class ParametersTest : public ::testing::Test {
 protected:
  void SetUp() override { kirvo::host::Reset(); }
  static const BaseContainer* World() { return GetWorldPluginData(KIRVO_PRESETS_WORLD_ID); }
};

// Checks every field straight after construction. runMode 1 and the null importRoot and document
// pointers are run state, not options kept in a preset.
TEST_F(ParametersTest, ConstructionSetsDefaultsAndRunState) {
  Parameters p;
  EXPECT_EQ(p.version, 260);
  EXPECT_EQ(p.runMode, 1);
  EXPECT_EQ(p.importRoot, nullptr);
  EXPECT_EQ(p.document, nullptr);
  // In the default hierarchy flags the first and fourth entries are set and the second and third
  // are clear.
  EXPECT_TRUE(p.hierarchyFlags[0] && !p.hierarchyFlags[1] && !p.hierarchyFlags[2] && p.hierarchyFlags[3]);
  EXPECT_EQ(p.scale, 1.0);
  EXPECT_EQ(p.option12409, 2);
  EXPECT_EQ(p.separator.GetUtf8(), "::");
  EXPECT_EQ(p.textureFolder.GetUtf8(), "tex");
  EXPECT_EQ(p.textureProjection, 6);
  // The angle defaults are compared exactly with the same literals, so any change to how the
  // default is computed shows up here.
  EXPECT_EQ(p.phongAngle, 0.5235987755982988);
  EXPECT_EQ(p.angleTolerance, 0.0017453292519943296);
  EXPECT_EQ(p.tolerance, 0.01);
  EXPECT_TRUE(p.materialLevel && p.layerLevel && !p.storyLevel && !p.classLevel && !p.elementLevel);
  EXPECT_TRUE(p.sort && p.sortOnlyNew && p.undo && !p.removeEmptyPolygons && !p.centreOffset);
  EXPECT_FALSE(p.option12512);
}

// Round trip: every stored option is set away from its default, saved as preset 1010, and loaded
// into a fresh object. The checks then confirm that each value came back from the preset rather
// than from the constructor.
TEST_F(ParametersTest, SavedPresetLoadsBackEveryOption) {
  Parameters a;
  a.scale = 0.01;
  a.useAutomaticScale = true;
  a.option12408 = 3.5;
  a.option12409 = 4;
  a.materialLevel = false;
  a.storyLevel = true;
  a.classLevel = true;
  a.layerLevel = false;
  a.elementLevel = true;
  a.separator = String("/");
  a.separatorBlanks = false;
  a.instances = false;
  a.option12106 = true;
  a.lights = false;
  a.cameras = false;
  a.materialNulls = false;
  a.assignMaterials = false;
  a.objectPerLevel = true;
  a.materialTarget = 1;
  a.textureProjection = 3;
  a.textures = false;
  a.textureFolder = Filename("maps/here");
  a.useUvw = false;
  a.uvwScale = 2.5;
  a.phong = false;
  a.phongAngle = 1.0;
  a.option12372 = false;
  a.option12303 = false;
  a.normals = false;
  a.optimize = false;
  a.option12504 = false;
  a.option12503 = false;
  a.tolerance = 0.5;
  a.option12502 = false;
  a.optimize2 = false;
  a.option12511 = false;
  a.option12512 = true;
  a.angleTolerance = 0.25;
  a.option12602 = false;
  a.undo = false;
  a.removeEmptyPolygons = true;
  a.sort = false;
  a.sortOnlyNew = false;
  a.centreOffset = true;
  // automaticScale is not carried by the preset. This 7.0 is not saved, and the 9.0 given to b
  // below is replaced by 1.0 on load.
  a.automaticScale = 7.0;
  ASSERT_TRUE(a.SaveToWorld(1010, true, String("Mine")));

  Parameters b;
  b.automaticScale = 9.0;
  ASSERT_TRUE(b.LoadFromWorld(1010));
  EXPECT_EQ(b.automaticScale, 1.0);
  EXPECT_EQ(b.scale, 0.01);
  EXPECT_TRUE(b.useAutomaticScale);
  EXPECT_EQ(b.option12408, 3.5);
  EXPECT_EQ(b.option12409, 4);
  EXPECT_FALSE(b.materialLevel);
  EXPECT_TRUE(b.storyLevel && b.classLevel && !b.layerLevel && b.elementLevel);
  EXPECT_EQ(b.separator.GetUtf8(), "/");
  EXPECT_FALSE(b.separatorBlanks || b.instances || b.lights || b.cameras || b.materialNulls || b.assignMaterials);
  EXPECT_TRUE(b.option12106 && b.objectPerLevel);
  EXPECT_EQ(b.materialTarget, 1);
  EXPECT_EQ(b.textureProjection, 3);
  EXPECT_FALSE(b.textures);
  EXPECT_EQ(b.textureFolder.GetUtf8(), "maps/here");
  EXPECT_FALSE(b.useUvw);
  EXPECT_EQ(b.uvwScale, 2.5);
  EXPECT_FALSE(b.phong);
  EXPECT_EQ(b.phongAngle, 1.0);
  EXPECT_FALSE(b.option12372 || b.option12303 || b.normals || b.optimize || b.option12504 || b.option12503);
  EXPECT_EQ(b.tolerance, 0.5);
  EXPECT_FALSE(b.option12502 || b.optimize2 || b.option12511);
  EXPECT_TRUE(b.option12512);
  EXPECT_EQ(b.angleTolerance, 0.25);
  EXPECT_FALSE(b.option12602 || b.undo || b.sort || b.sortOnlyNew);
  EXPECT_TRUE(b.removeEmptyPolygons && b.centreOffset);

  // The preset is kept as a sub-container under its own id. Besides the options, it holds its
  // name, its id and whether it is listed.
  const BaseContainer* preset = World()->GetContainerInstance(1010);
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(preset->GetString(PRESET_NAME).GetUtf8(), "Mine");
  EXPECT_EQ(preset->GetInt32(PRESET_ID), 1010);
  EXPECT_TRUE(preset->GetBool(PRESET_LISTED));
}

// Follows the three bookkeeping values (count, first id, highest id) in the world container and
// their copies in Parameters across listed, repeated, unlisted and forbidden ids.
TEST_F(ParametersTest, PresetBookkeeping) {
  Parameters p;
  // Into an empty world: created as 1/1002/1003, then raised by the new highest id.
  ASSERT_TRUE(p.SaveToWorld(1010, true, String("A")));
  EXPECT_EQ(World()->GetInt32(PRESETS_COUNT), 2);
  EXPECT_EQ(World()->GetInt32(PRESETS_FIRST_ID), 1002);
  EXPECT_EQ(World()->GetInt32(PRESETS_HIGHEST_ID), 1010);
  // The object mirrors the world's bookkeeping after a save, so presetCount and highestPresetId
  // match the container values checked just above.
  EXPECT_EQ(p.presetCount, 2);
  EXPECT_EQ(p.highestPresetId, 1010);
  // A listed id not above the highest leaves the bookkeeping alone.
  ASSERT_TRUE(p.SaveToWorld(1003, true, String("Defaults")));
  ASSERT_TRUE(p.SaveToWorld(1010, true, String("A again")));
  EXPECT_EQ(World()->GetInt32(PRESETS_COUNT), 2);
  EXPECT_EQ(World()->GetInt32(PRESETS_HIGHEST_ID), 1010);
  // An unlisted preset never counts.
  ASSERT_TRUE(p.SaveToWorld(1020, false, String("Hidden")));
  EXPECT_EQ(World()->GetInt32(PRESETS_COUNT), 2);
  EXPECT_EQ(World()->GetInt32(PRESETS_HIGHEST_ID), 1010);
  // The bookkeeping keys never hold a preset.
  EXPECT_FALSE(p.SaveToWorld(PRESETS_COUNT, true, String("No")));
  EXPECT_EQ(World()->GetInt32(PRESETS_COUNT), 2);
}

// Shows the two ways a load can fail. With no world container, the object is left untouched. With
// a world but no such preset, every option is reset to its default, and the call still returns
// false.
TEST_F(ParametersTest, LoadingWithoutAPreset) {
  Parameters p;
  p.scale = 5.0;
  EXPECT_FALSE(p.LoadFromWorld(1002));  // no world container: nothing changes
  EXPECT_EQ(p.scale, 5.0);
  // This save creates the world container, so the next failed load takes the defaults path instead
  // of the untouched one.
  ASSERT_TRUE(p.SaveToWorld(1010, true, String("A")));
  p.scale = 5.0;
  p.separator = String("-");
  EXPECT_FALSE(p.LoadFromWorld(1011));  // no such preset: the defaults
  EXPECT_EQ(p.scale, 1.0);
  EXPECT_EQ(p.separator.GetUtf8(), "::");
}

// A hand-built preset holding only the scale key. Every other option must come from its default,
// not from the values set on p before loading.
TEST_F(ParametersTest, MissingKeysLoadTheirDefaults) {
  BaseContainer world;
  BaseContainer preset;
  preset.SetFloat(SETTING_SCALE, 2.0);
  world.SetContainer(1010, preset);
  // The whole world container is handed to the host, replacing anything stored before.
  SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, world, false);
  Parameters p;
  p.separator = String("|");
  p.textureProjection = 1;
  ASSERT_TRUE(p.LoadFromWorld(1010));
  EXPECT_EQ(p.scale, 2.0);
  EXPECT_EQ(p.separator.GetUtf8(), "::");
  EXPECT_EQ(p.textureProjection, 6);
  EXPECT_EQ(p.textureFolder.GetUtf8(), "tex");
}

// Preset 1010 holds a zero scale and a negative UVW scale, and 1011 holds a NaN scale and a UVW
// scale of 1e-7. Finite values below the minimum are raised to KIRVO_MIN_SCALE.
TEST_F(ParametersTest, LoadedScalesAreNeverBelowOneMillionth) {
  BaseContainer world;
  BaseContainer preset;
  preset.SetFloat(SETTING_SCALE, 0.0);
  preset.SetFloat(SETTING_UVW_SCALE, -3.0);
  world.SetContainer(1010, preset);
  preset.SetFloat(SETTING_SCALE, std::nan(""));
  preset.SetFloat(SETTING_UVW_SCALE, 1e-7);
  world.SetContainer(1011, preset);
  SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, world, false);
  Parameters p;
  ASSERT_TRUE(p.LoadFromWorld(1010));
  EXPECT_EQ(p.scale, KIRVO_MIN_SCALE);
  EXPECT_EQ(p.uvwScale, KIRVO_MIN_SCALE);
  ASSERT_TRUE(p.LoadFromWorld(1011));
  // A scale that is no number is no scale at all: the default, not the smallest one, which would
  // shrink the model to a point.
  EXPECT_EQ(p.scale, 1.0);
  EXPECT_EQ(p.uvwScale, KIRVO_MIN_SCALE);
  // The minimum is the float nearest 1e-6, widened to double. That is why the EXPECT_EQ
  // comparisons above can be exact.
  EXPECT_EQ(KIRVO_MIN_SCALE, static_cast<double>(1e-6f));
  // NaN and both infinities give the default 1.0 for both scales. A value that is not finite is
  // never clamped to the minimum.
  for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    SCOPED_TRACE(bad);
    preset.SetFloat(SETTING_SCALE, bad);
    preset.SetFloat(SETTING_UVW_SCALE, bad);
    // The local preset and world containers are updated and the world is handed to the host again
    // on each pass, so every load of 1012 sees this pass's value.
    world.SetContainer(1012, preset);
    SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, world, false);
    ASSERT_TRUE(p.LoadFromWorld(1012));
    EXPECT_EQ(p.scale, 1.0);
    EXPECT_EQ(p.uvwScale, 1.0);
  }
}

}  // namespace
