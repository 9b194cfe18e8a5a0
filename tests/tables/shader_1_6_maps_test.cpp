// The maps that the shader tables "1_6", "1_7" and "1_8" fill: lookups in any letter case and by
// id, the defaults as stored (upper-cased texts, radians, lengths scaled and nothing else), the
// enum values the defaults name, and exactly where the three versions differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "KIRVO_import_XmlMap.h"
#include "KIRVO_scenelib_XmlMap_Material.h"
#include "TableDump.h"

namespace kirvo::library {
namespace {

Text T(const char* ascii) { return Text(ascii, scenelib::kEncodingCodeTable); }

const char* const kVersions[] = {"1_6", "1_7", "1_8"};

class ShaderMaps_1_6 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    one_ = new XmlMap(1.0);
    two_ = new XmlMap(2.0);
  }
  static void TearDownTestSuite() {
    delete one_;
    delete two_;
    one_ = two_ = nullptr;
  }

  static ShaderMap* Kind(XmlMap& map, const char* version, const char* name) {
    return map.FindShaderKind(T(version), T(name));
  }
  static XmlParam* Param(XmlMap& map, const char* version, const char* kind, const char* name) {
    ShaderMap* k = Kind(map, version, kind);
    return k ? XmlMap::FindShaderParam(k, T(name)) : nullptr;
  }

  static XmlMap* one_;  // length scale 1
  static XmlMap* two_;  // length scale 2
};
XmlMap* ShaderMaps_1_6::one_ = nullptr;
XmlMap* ShaderMaps_1_6::two_ = nullptr;

TEST_F(ShaderMaps_1_6, KindsAreFoundByAnyCaseOfTheirNameAndByTheirId) {
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    ShaderMap* color = Kind(*one_, version, "RLColor");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(Utf8(color->name), "RLCOLOR");
    for (const char* spelling : {"rlcolor", "RLCOLOR", "rLcOlOr"}) EXPECT_EQ(Kind(*one_, version, spelling), color);
    EXPECT_EQ(one_->FindShaderKindById(T(version), 1901), color);

    // The new layer components of "1_7" exist there and in "1_8" only.
    const char* const components[] = {"RLWRS", "RLFOS", "RLIWS", "RLROS", "RLRSS", "RLSSS", "RLBSS"};
    for (UInt32 id = 1907; id <= 1913; ++id) {
      ShaderMap* k = one_->FindShaderKindById(T(version), id);
      if (std::string(version) == "1_6") {
        EXPECT_EQ(k, nullptr) << id;
        continue;
      }
      ASSERT_NE(k, nullptr) << id;
      EXPECT_EQ(Utf8(k->name), components[id - 1907]);
      EXPECT_EQ(Kind(*one_, version, components[id - 1907]), k);
    }

    ShaderMap* starfield = one_->FindShaderKindById(T(version), 1039);
    ASSERT_NE(starfield, nullptr);
    EXPECT_EQ(Utf8(starfield->name), "SHSTARFIELD");
    EXPECT_EQ(starfield->parentId, 1012);
    EXPECT_EQ(starfield->shaderType, 5808);
    EXPECT_EQ(starfield->params.Count(), 0);

    // The transparency layer holds only its State; the layer's rows are the layer's own.
    ShaderMap* transparency = Kind(*one_, version, "RefLayerT");
    ASSERT_NE(transparency, nullptr);
    EXPECT_EQ(transparency->parentId, 1914);
    EXPECT_EQ(transparency->params.Count(), 1);
    EXPECT_EQ(XmlMap::FindShaderParam(transparency, T("Amount")), nullptr);
    EXPECT_NE(Param(*one_, version, "RefLayer", "Amount"), nullptr);
    // A kind's name and a parameter's name are keys of different maps.
    EXPECT_NE(Param(*one_, version, "RLS", "RefLayer"), nullptr);
    EXPECT_NE(Param(*one_, version, "RLS", "RefLayerT"), nullptr);
  }
  // Each version has maps and kinds of its own.
  EXPECT_NE(Kind(*one_, "1_6", "RefLayer"), Kind(*one_, "1_7", "RefLayer"));
  EXPECT_NE(Kind(*one_, "1_7", "ShVariation"), Kind(*one_, "1_8", "ShVariation"));
}

// Defaults as the map stores them: texts upper-cased, degrees in radians, the empty text kept
// apart from no default.
TEST_F(ShaderMaps_1_6, DefaultsAsStored) {
  struct Case {
    const char* kind;
    const char* param;
    Int32 c4dId, type;
    const char* stored;
  } const cases[] = {
      {"RLColor", "MixMode", 68, 101, "S:\"NORMAL\""},
      {"RLColor", "Texture", 67, 1012, "none"},
      {"RLCloth", "Preset", 193, 126, "S:\"BLUEGABARDINESUITS\""},
      {"RLCloth", "DiffuseWarp", 232, 12, "V:(0.084,0.097,0.127)"},
      {"RLAniso", "MaxAngle", 105, 7, "F:1.5707963267948966"},
      {"RLAniso", "Angle", 111, 7, "F:0"},
      {"RLAniso", "Orientation", 107, 7, "F:0"},
      {"RLCloth", "Orientation", 208, 7, "F:0"},
      {"RLFresnel", "Preset2", 147, 131, "S:\"CUSTOM\""},
      {"RefLayer", "Type", 16, 118, "S:\"SPECULARBLINNLEGACY\""},
      {"RefLayer", "RLSa", 0, 1906, "none"},
      {"RefLayerT", "State", 0, 1, "I:1"},
      {"RLS", "RefLayer", 0, 1914, "none"},
      {"SplineKnot", "TangentLX", 0, 3, "F:-1"},
      {"ShImage", "File", 1000, 13, "S:\"\""},
      {"ShImage", "MirrorY", 0, 1, "I:0"},
      {"ShFresnel", "Gradient", 1003, 1004, "S:\"FRESNELGRADIENT\""},
      {"ShFresnel", "IOR", 1011, 3, "F:1.33283"},
      {"ShGradient", "Type", 1001, 110, "S:\"2D_U\""},
      {"ShGalaxy", "Angle", 1001, 7, "F:6.283185307179586"},
      {"ShTiles", "Rotate", 1016, 7, "F:0"},
      {"ShCloud", "COMMOD", 1006, 1, "I:0"},
      {"ShSSS", "Shader", 9121, 1012, "none"},
      {"SeedMode", "Seed", 1000, 3, "F:12345"},
      {"ColVar", "Gradient", 30005, 1004, "S:\"VARIATIONGRADIENT\""},
      {"ShColorizer", "Gradient", 1003, 1004, "S:\"COLORIZERGRRGB\""},
      {"ShFalloff", "Gradient", 1004, 1004, "S:\"COLORIZERGRRGB\""},
      {"ShFilter", "HUE", 1002, 7, "F:0"},
      {"ShFilter", "GradCurves", 0, 1054, "none"},
      {"ShFusion", "Mode", 1001, 154, "S:\"NORMAL\""},
      {"ShProjector", "Rotation", 1013, 9, "V:(0,0,0)"},
      {"ShBrick", "DirtBrickBlend", 10052, 5, "F:-0.5"},
      {"ShBrick", "DirtColor", 10045, 1006, "S:\"BRICKDIRTRGBA\""},
      {"ShBrick", "DisplMode", 0, 1066, "none"},
      {"ShVenus", "Color", 1004, 1004, "S:\"VENUSCOLOR\""},
      {"ShVenus", "Rotation", 1003, 7, "F:0.5235987755982988"},
      {"ShCel", "Illumination", 10009, 1005, "S:\"CEL1GRGS\""},
      {"ShHatch", "CrossRotation", 10019, 7, "F:1.5707963267948966"},
      {"ShHatch", "ScaleVVar", 10016, 5, "F:0"},
      {"ShHatch", "UseCamera", 10031, 1, "I:0"},
      {"ShWeath", "Direction", 10004, 166, "S:\"PLUSU\""},
      {"EfClamp", "LowClip ", 2000, 5, "F:0"},
      {"EfTransform", "Angle", 2000, 7, "F:0"},
      {"EfDistort", "Octaves", 2002, 2, "I:5"},
  };
  for (const char* version : kVersions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(version) + " " + c.kind + ".\"" + c.param + "\"");
      const XmlParam* p = Param(*one_, version, c.kind, c.param);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->c4dId, c.c4dId);
      EXPECT_EQ(p->type, c.type);
      EXPECT_EQ(DumpValue(p->defaultValue), c.stored);
    }
  }
}

// Exactly the eleven rows of type 4 and 11 are multiplied by the length scale; every other
// default, the curve knots' plain positions and the variation shader's tile offsets among them,
// is stored alike at any scale.
TEST_F(ShaderMaps_1_6, OnlyLengthsFollowTheLengthScale) {
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    const ShaderMapStr* one = one_->shaderMapsStr.Find(T(version));
    ASSERT_NE(one, nullptr);
    int lengths = 0;
    for (const auto& kind : *one) {
      for (const auto& p : kind.value->params) {
        SCOPED_TRACE(Utf8(kind.key) + "." + Utf8(p.key));
        const XmlParam* scaled = XmlMap::FindShaderParam(Kind(*two_, version, Utf8(kind.key).c_str()), p.key);
        ASSERT_NE(scaled, nullptr);
        const Value& base = p.value.defaultValue;
        if (p.value.type == 4) {
          ++lengths;
          ASSERT_EQ(ValueKind(scaled->defaultValue), VALUE_REAL);
          EXPECT_EQ(RealOfValue(scaled->defaultValue), 2.0 * RealOfValue(base));
        } else if (p.value.type == 11) {
          ++lengths;
          Float64 a[3], b[3];
          VectorOfValue(base, a);
          VectorOfValue(scaled->defaultValue, b);
          for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i], 2.0 * a[i]);
        } else {
          EXPECT_EQ(DumpValue(scaled->defaultValue), DumpValue(base));
        }
      }
    }
    EXPECT_EQ(lengths, 11);
  }
  const struct {
    const char* kind;
    const char* param;
    const char* atTwo;
  } scaled[] = {
      {"RLSampling", "Distance", "F:2"},       {"ShGradient", "Start", "V:(-2,0,0)"},
      {"ShGradient", "Radius", "F:2"},         {"ShChanLum", "InitialOffset", "F:0.02"},
      {"ShChanLum", "SampleRadius", "F:0.4"}, {"ShAO", "MaxRayLength", "F:2"},
      {"ShSSS", "PathLength", "F:0.2"},        {"ShProjector", "Position", "V:(0,0,0)"},
      {"SplineKnot", "PosX", "F:0"},           {"SplineKnotF", "PosX", "F:0"},
      {"ShProjector", "Size", "V:(1,1,1)"},    {"ShNoise", "RelativeScale", "V:(1,1,1)"},
  };
  for (const auto& s : scaled) {
    const XmlParam* p = Param(*two_, "1_8", s.kind, s.param);
    ASSERT_NE(p, nullptr) << s.kind << "." << s.param;
    EXPECT_EQ(DumpValue(p->defaultValue), s.atTwo) << s.kind << "." << s.param;
  }
  EXPECT_EQ(DumpValue(Param(*two_, "1_8", "ShVariation", "UVWTilOffX")->defaultValue), "F:0");
}

// Each enum default names a value of its code in the same version's enum table, with the value
// the shader builder will set.
TEST_F(ShaderMaps_1_6, EnumDefaultsResolveToTheirValues) {
  const struct {
    const char* kind;
    const char* param;
    Int32 value;
  } cases[] = {
      {"RLColor", "MixMode", 0},       {"RLAniso", "Reproj", 2},          {"RLCloth", "Preset", 1},
      {"RLCloth", "Pattern", 5},       {"RLCloth", "Quality", 1},         {"RLFresnel", "Fresnel", 0},
      {"RefLayer", "Type", 1},         {"RefLayer", "Attenuation", 0},    {"GradientRGB", "Interpol", 2},
      {"SplineKnot", "Interpol", 0},   {"BlendBaseShader", "BlendMode", 1}, {"ShImage", "Sampling", 6},
      {"ShNoise", "Noise", 2013},      {"ShNoise", "Space", 2100},        {"ShGradient", "Type", 2000},
      {"ShGradient", "Space", 2021},   {"ShFresnel", "Render", 2005},     {"ShFresnel", "Preset", 1118},
      {"ShBackLight", "Algorithm", 2001}, {"ShChanLum", "SampleType", 0}, {"ShLumas", "DiffAlgorithm", 2001},
      {"ShLumas", "Projection", 2103}, {"ShTiles", "Pattern", 2021},      {"ShTiles", "Orientation", 2100},
      {"ShSpectral", "FrontSide", 2},  {"ShSpectral", "OutOfRange", 0},   {"ShSSS", "Preset", 0},
      {"ShNormal", "Filter", 0},       {"SeedMode", "ObjVar", 1},         {"SeedMode", "PolVar", 0},
      {"ColVar", "SecTexMod", 28},     {"ColVar", "GraMod", 28},          {"ColVar", "RanColMod", 28},
      {"UVWVar", "UVWQuaRot", 0},      {"ShThinfilm", "IORPreset", 0},    {"ShColorizer", "Input", 2001},
      {"SplineKnotF", "Interpol", 0},  {"ShFusion", "Mode", 2001},        {"ShDistort", "Type", 2001},
      {"ShDistort", "Wrap", 2011},     {"ShFalloff", "Space", 2000},      {"ShProjector", "Projection", 2001},
      {"BrTexDet", "BlendMode", -1},    {"BrDisMode", "SlopeDir", -1},     {"ShPlanet", "Type", -1},
      {"ShWeath", "Direction", 1},     {"ShCel", "ShadowType", 0},        {"EfColorize", "Input", 0},
      {"EfDistort", "Noise", 13},      {"EfDistort", "Wrap", 3},
  };
  for (const char* version : kVersions) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(version) + " " + c.kind + "." + c.param);
      const XmlParam* p = Param(*one_, version, c.kind, c.param);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(ValueKind(p->defaultValue), VALUE_TEXT);
      const EnumValue* e = one_->FindChannelEnum(T(version), static_cast<UInt32>(p->type), TextOfValue(p->defaultValue));
      ASSERT_NE(e, nullptr);
      if (c.value >= 0) {
        EXPECT_EQ(e->value, c.value);  // -1: any value, as long as it exists
      }
    }
  }
}

// The lines of one version's shader maps, without the version in front.
std::vector<std::string> ShaderLines(XmlMap& map, const char* version) {
  const std::string prefix = std::string("shader ") + version + " ";
  std::vector<std::string> out;
  for (const std::string& line : DumpTables(map)) {
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Minus(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Counts the lines about each kind; a kind's lines hold kind="NAME".
std::map<std::string, int> PerKind(const std::vector<std::string>& lines) {
  std::map<std::string, int> out;
  for (const std::string& line : lines) {
    const std::size_t at = line.find("kind=\"");
    const std::size_t end = line.find('"', at + 6);
    ++out[line.substr(at + 6, end - at - 6)];
  }
  return out;
}

// "1_7" differs from "1_6" only in the layer and its seven new components, "1_8" from "1_7" only
// in the variation shader's two rows.
TEST_F(ShaderMaps_1_6, VersionsDifferExactlyWhereTheirTablesDo) {
  const std::vector<std::string> v16 = ShaderLines(*one_, "1_6");
  const std::vector<std::string> v17 = ShaderLines(*one_, "1_7");
  const std::vector<std::string> v18 = ShaderLines(*one_, "1_8");
  // a kind line and an id line per kind, a line per parameter
  EXPECT_EQ(v16.size(), 2u * 96 + 727);
  EXPECT_EQ(v17.size(), 2u * 103 + 734);
  EXPECT_EQ(v18.size(), 2u * 103 + 736);

  // The layer's count line and its 26 moved rows are gone ...
  EXPECT_EQ(PerKind(Minus(v16, v17)), (std::map<std::string, int>{{"REFLAYER", 27}}));
  // ... and stand under the new kinds, beside the layer's new count line and its seven links.
  EXPECT_EQ(PerKind(Minus(v17, v16)), (std::map<std::string, int>{{"REFLAYER", 8},
                                                                   {"RLWRS", 4},
                                                                   {"RLFOS", 4},
                                                                   {"RLIWS", 4},
                                                                   {"RLROS", 4},
                                                                   {"RLRSS", 5},
                                                                   {"RLSSS", 5},
                                                                   {"RLBSS", 14}}));
  EXPECT_EQ(Minus(v17, v18), (std::vector<std::string>{"kind=\"SHVARIATION\" id=1049 parent=1012 type=1033825 params=5"}));
  EXPECT_EQ(Minus(v18, v17), (std::vector<std::string>{
                                 "kind=\"SHVARIATION\" id=1049 parent=1012 type=1033825 params=7",
                                 "kind=\"SHVARIATION\" param=\"UVWTILOFFX\" c4d=40008 vt=5 default=F:0",
                                 "kind=\"SHVARIATION\" param=\"UVWTILOFFY\" c4d=40009 vt=5 default=F:0",
                             }));
  EXPECT_EQ(Param(*one_, "1_7", "RefLayer", "WidthRough"), nullptr);
  EXPECT_EQ(Param(*one_, "1_7", "RLWRS", "WidthRough")->c4dId, 32);
  EXPECT_EQ(Param(*one_, "1_6", "RefLayer", "WidthRough")->c4dId, 32);
  EXPECT_EQ(Param(*one_, "1_7", "ShVariation", "UVWTilOffX"), nullptr);
}

// Built a second time into the same map, a table registers nothing and leaves the first as it was.
TEST(ShaderTables_1_6, BuildingAVersionAgainChangesNothing) {
  XmlMap map(1.0);
  const std::vector<std::string> before = DumpTables(map);
  BuildShaderTable(map, "1_6", kirvo_material::kShaderTable_1_6);
  BuildShaderTable(map, "1_8", kirvo_material::kShaderTable_1_8);
  EXPECT_EQ(DumpTables(map), before);
}

// A kind that cannot be registered takes its own rows with it and no others: here the anisotropy
// kind, whose name a kind registered first already holds.
TEST(ShaderTables_1_6, ARefusedKindDropsOnlyItsOwnRows) {
  namespace rows = kirvo_material;
  static constexpr rows::ShaderRow kFirst[] = {rows::Kind("rlaniso", 1999, 0, 0)};
  std::vector<rows::RowSpan<rows::ShaderRow>> spans = {rows::Rows(kFirst)};
  const rows::RowTable<rows::ShaderRow>& table = rows::kShaderTable_1_6;
  spans.insert(spans.end(), table.spans, table.spans + table.count);
  XmlMap map(1.0, false);
  BuildShaderTable(map, "1_6", rows::RowTable<rows::ShaderRow>{spans.data(), spans.size()});

  const ShaderMap* aniso = map.FindShaderKind(T("1_6"), T("RLAniso"));
  ASSERT_NE(aniso, nullptr);
  EXPECT_EQ(aniso->id, 1999);
  EXPECT_EQ(aniso->params.Count(), 0);
  EXPECT_EQ(map.FindShaderKindById(T("1_6"), 1903), nullptr);
  EXPECT_EQ(map.FindShaderKind(T("1_6"), T("RLMask"))->params.Count(), 4);
  EXPECT_EQ(map.FindShaderKind(T("1_6"), T("RLCloth"))->params.Count(), 27);
  int params = 0;
  for (const auto& kind : *map.shaderMapsStr.Find(T("1_6"))) params += kind.value->params.Count();
  EXPECT_EQ(map.shaderMapsStr.Find(T("1_6"))->Count(), 96);
  EXPECT_EQ(params, 727 - 30);
}

}  // namespace
}  // namespace kirvo::library
