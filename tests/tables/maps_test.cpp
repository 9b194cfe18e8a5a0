// The material map as the built-in tables fill it: totals per version, the references between
// tables, and the irregular rows that lookups must meet exactly as the exporter writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KIRVO_import_XmlMap.h"
#include "KIRVO_scenelib_XmlMap_Material.h"
#include "TableDump.h"

namespace kirvo::library {
namespace {

// Every name and version key in these tests is built through T, so lookups receive text in the
// code-table encoding and not a bare C string.
Text T(const char* ascii) { return Text(ascii, scenelib::kEncodingCodeTable); }

// One map at length scale 1.0 is built once for the whole suite and shared by every TEST_F. A test
// that builds rows again or changes a map makes its own XmlMap, so map_ keeps the built-in state
// for the tests after it.
class MaterialMap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { map_ = new XmlMap(1.0); }
  static void TearDownTestSuite() {
    delete map_;
    map_ = nullptr;
  }

  // A null result is how EnumLookups recognises a name that its code does not hold in that
  // version.
  static EnumValue* Enum(const char* version, UInt32 code, const char* text) {
    return map_->FindChannelEnum(T(version), code, T(text));
  }
  static ShaderMap* Kind(const char* version, const char* name) { return map_->FindShaderKind(T(version), T(name)); }
  // If the kind is absent, this returns null without calling FindShaderParam, so a missing kind
  // reads the same as a missing parameter.
  static XmlParam* Param(const char* version, const char* kind, const char* name) {
    ShaderMap* k = Kind(version, kind);
    return k ? XmlMap::FindShaderParam(k, T(name)) : nullptr;
  }

  // A missing parameter fails the test instead of crashing it.
  static const XmlParam& Row(const char* version, const char* kind, const char* name) {
    // After the failure is recorded, the test goes on with this default-constructed row, so the
    // checks that follow read its fields instead of dereferencing null.
    static const XmlParam missing;
    const XmlParam* p = Param(version, kind, name);
    if (!p) ADD_FAILURE() << version << " " << kind << "." << name << " missing";
    return p ? *p : missing;
  }

  static XmlMap* map_;
};
XmlMap* MaterialMap::map_ = nullptr;

// The order is ascending and matches the map's version list index for index. The test below
// derives each sub number from the third character, for example "1_5"[2] - '0' = 5.
const char* const kVersions[] = {"1_2", "1_5", "1_6", "1_7", "1_8"};

TEST_F(MaterialMap, VersionListHoldsTheFiveVersionsAscending) {
  ASSERT_EQ(map_->versions.count, 5);
  for (int i = 0; i < 5; ++i) {
    const XmlVersion& v = *map_->versions.items[i];
    EXPECT_EQ(Utf8(v.name), kVersions[i]);
    EXPECT_EQ(v.main, 1);
    EXPECT_EQ(v.sub, kVersions[i][2] - '0');
  }
}

// For a name with a blank, keys counts both spellings ("LINEAR KNOT" and "LINEARKNOT"). payloads
// counts the entries whose data is text, which is the name of a default set.
TEST_F(MaterialMap, EnumTotalsPerVersion) {
  // codes, keys (second keys of names with a blank included), entries with a default set
  struct Totals {
    const char* version;
    int codes, keys, payloads;
  } const totals[] = {
      {"1_2", 44, 374, 24}, {"1_5", 60, 489, 55}, {"1_6", 68, 624, 88}, {"1_7", 68, 624, 88}, {"1_8", 68, 624, 88},
  };
  for (const Totals& t : totals) {
    SCOPED_TRACE(t.version);
    const EnumMap* enums = map_->enumMaps.Find(T(t.version));
    ASSERT_NE(enums, nullptr);
    int keys = 0, payloads = 0;
    for (const auto& code : *enums) {
      keys += code.value.Count();
      for (const auto& entry : code.value) payloads += ValueKind(entry.value.data) == VALUE_TEXT;
    }
    EXPECT_EQ(enums->Count(), t.codes);
    EXPECT_EQ(keys, t.keys);
    EXPECT_EQ(payloads, t.payloads);
  }
}

// Each kind must be reachable by name and by id as the same object, so the two indexes share their
// kinds, and their counts must agree. withDefault counts the parameters whose default is not
// VALUE_NONE.
TEST_F(MaterialMap, ShaderTotalsPerVersion) {
  struct Totals {
    const char* version;
    int kinds, params, withDefault;
  } const totals[] = {
      {"1_2", 74, 530, 477}, {"1_5", 85, 677, 578}, {"1_6", 96, 727, 630}, {"1_7", 103, 734, 630}, {"1_8", 103, 736, 632},
  };
  for (const Totals& t : totals) {
    SCOPED_TRACE(t.version);
    const ShaderMapStr* byName = map_->shaderMapsStr.Find(T(t.version));
    const ShaderMapInt* byId = map_->shaderMapsInt.Find(T(t.version));
    ASSERT_NE(byName, nullptr);
    ASSERT_NE(byId, nullptr);
    int params = 0, withDefault = 0;
    for (const auto& kind : *byName) {
      params += kind.value->params.Count();
      for (const auto& p : kind.value->params) withDefault += ValueKind(p.value.defaultValue) != VALUE_NONE;
      const ShaderMap* const* same = byId->Find(static_cast<UInt32>(kind.value->id));
      ASSERT_NE(same, nullptr);
      EXPECT_EQ(*same, kind.value) << Utf8(kind.key);
    }
    EXPECT_EQ(byName->Count(), t.kinds);
    EXPECT_EQ(byId->Count(), t.kinds);
    EXPECT_EQ(params, t.params);
    EXPECT_EQ(withDefault, t.withDefault);
  }
}

// Every enum default names a value of its code in the same version, and every parent kind and
// every linked kind is a kind of the same version.
TEST_F(MaterialMap, ShaderReferencesResolveWithinTheirVersion) {
  for (const char* version : kVersions) {
    const ShaderMapStr* byName = map_->shaderMapsStr.Find(T(version));
    // A version without a shader table is skipped instead of failing, so this check only covers
    // the versions that were built.
    if (!byName) continue;  // the version's shader table is not built
    SCOPED_TRACE(version);
    const ShaderMapInt* byId = map_->shaderMapsInt.Find(T(version));
    ASSERT_NE(byId, nullptr);
    for (const auto& kind : *byName) {
      const ShaderMap& k = *kind.value;
      // A parentId of 0 means the kind has no parent, and no lookup is made for it.
      if (k.parentId != 0) {
        EXPECT_NE(byId->Find(static_cast<UInt32>(k.parentId)), nullptr) << Utf8(k.name) << " parent " << k.parentId;
      }
      for (const auto& p : k.params) {
        const XmlParam& param = p.value;
        // A type above XMLTYPE_SHADER_LINK_ABOVE is itself the id of the linked kind, so it has to
        // resolve in the same version's id index.
        if (param.type > XMLTYPE_SHADER_LINK_ABOVE) {
          EXPECT_NE(byId->Find(static_cast<UInt32>(param.type)), nullptr) << Utf8(k.name) << "." << Utf8(p.key);
        }
        // Only enum-typed parameters with a text default are checked. Those without a default have
        // nothing to resolve.
        if (param.type >= XMLTYPE_FIRST_ENUM && param.type <= XMLTYPE_LAST_ENUM &&
            ValueKind(param.defaultValue) == VALUE_TEXT) {
          EXPECT_NE(map_->FindChannelEnum(T(version), static_cast<UInt32>(param.type), TextOfValue(param.defaultValue)),
                    nullptr)
              << Utf8(k.name) << "." << Utf8(p.key);
        }
      }
    }
  }
}

// Lookups as the exporter's texts meet them: value -1 for "not found"; payload "" for none.
TEST_F(MaterialMap, EnumLookups) {
  // value -1 means the lookup must fail. -1 serves as the marker because 0 is a real enum value.
  // An empty payload means the entry must carry no data at all.
  struct Case {
    const char* versions;  // the versions the case holds for, as "1_2 1_5"
    UInt32 code;
    const char* text;
    Int32 value;
    const char* payload;
  } const cases[] = {
      // a name with a blank: found with and without it, in any case; other spacings are not
      {"1_2 1_5 1_6 1_7 1_8", 102, "Linear Knot", 3, ""},
      {"1_2 1_5 1_6 1_7 1_8", 102, "lInEaR kNoT", 3, ""},
      {"1_2 1_5 1_6 1_7 1_8", 102, "LinearKnot", 3, ""},
      {"1_2 1_5", 102, "Linear  Knot", -1, ""},
      {"1_2 1_5", 102, " Linear Knot", -1, ""},
      {"1_2 1_5", 102, "Linear Knot ", -1, ""},
      {"1_2 1_5", 102, "Linear", 4, ""},
      {"1_2 1_5 1_6", 144, "Milk (skim)", 6, ""},
      {"1_2 1_5 1_8", 144, "Milk(skim)", 6, ""},
      {"1_2", 144, "Skin (light)", 10, ""},
      {"1_2", 144, "Skin(light)", 10, ""},
      {"1_2 1_5 1_6", 154, "Hard Light", 2004, ""},
      {"1_2 1_5 1_7", 154, "HardLight", 2004, ""},
      {"1_2 1_5", 103, "HardLight", 5, ""},
      {"1_2", 103, "Hard Light", -1, ""},
      // the exporter's own spellings
      {"1_2 1_5 1_6", 101, "Substract", 2, ""},
      {"1_2 1_5 1_6", 101, "Subtract", -1, ""},
      {"1_2", 103, "Subtract", 12, ""},
      {"1_2", 154, "Subtract", 2011, ""},
      // code 116 exists in "1_2" only, its three names sharing one value
      {"1_2", 116, "VWL", 0, ""},
      {"1_2", 116, "VON", 0, ""},
      {"1_2", 116, "LON", 0, ""},
      {"1_5 1_6 1_7 1_8", 116, "VON", -1, ""},
      // one name, a value per code; 0 is a value
      {"1_2 1_5", 102, "None", 5, ""},
      {"1_2 1_5", 104, "None", 0, ""},
      {"1_2 1_5", 107, "None", 99, ""},
      {"1_5 1_6", 122, "None", 2, ""},
      {"1_5 1_6", 122, "Planar", 0, ""},
      {"1_2 1_5", 156, "None", 2010, ""},
      {"1_2", 167, "None", 0, ""},
      {"1_2", 169, "None", 0, ""},
      {"1_2", 101, "None", -1, ""},
      {"1_2", 101, "Normal", 0, ""},
      {"1_5", 106, "BoxNoise", 2001, ""},
      {"1_5", 107, "BoxNoise", 1, ""},
      {"1_2 1_5", 103, "sat", 16, ""},
      {"1_2 1_5", 104, "Sat", 7, ""},
      {"1_2 1_5", 153, "Hue", 2002, ""},
      {"1_2 1_5", 154, "Hue", 2014, ""},
      {"1_6 1_7 1_8", 118, "ggx", 3, ""},
      // default sets named by entries
      {"1_2", 135, "Asphalt", 1101, "PhysicalFresnelPresetEnumAsphalt"},
      {"1_2 1_5", 135, "Custom", 1100, ""},
      {"1_2", 135, "Plastic", 1124, "PhysicalFresnelPresetEnumPlastic"},
      {"1_5 1_6 1_7 1_8", 135, "Plastic", 1124, "PhysicalFresnelPresetEnumPlasticPET"},
      {"1_5 1_6 1_7 1_8", 135, "Plastic2", 1131, "PhysicalFresnelPresetEnumPlastic"},
      {"1_2 1_5", 114, "Plastic", 0, ""},
      {"1_2", 135, "Gold", 1109, "PhysicalFresnelPresetEnumGold"},
      {"1_5 1_6", 135, "Gold", -1, ""},
      {"1_5 1_6", 131, "Gold", 6, ""},
      {"1_6 1_7 1_8", 131, "Silver", 18, ""},
      {"1_5 1_6 1_7 1_8", 118, "SpecularBlinnLegacy", 1, "SpecularRefLayer"},
      {"1_5 1_6 1_7 1_8", 118, "SpecularPhongLegacy", 10, "SpecularRefLayer"},
      {"1_5 1_6", 118, "ReflectionLegacy", 0, ""},
      {"1_5", 118, "Anisotropic", 6, ""},
      {"1_6 1_7 1_8", 118, "Anisotropic", 6, "AnisotropicRefLayer"},
      // codes that only later versions hold
      {"1_2", 117, "Lambertian", -1, ""},
      {"1_2", 160, "Random", -1, ""},
      {"1_5", 160, "Random", 5, ""},
      {"1_5", 146, "Disabled", -1, ""},
      {"1_6", 146, "Disabled", 0, ""},
  };
  for (const Case& c : cases) {
    for (const char* version : kVersions) {
      // Matching by substring is enough here because every version name has three characters and
      // none appears inside another.
      if (std::string(c.versions).find(version) == std::string::npos) continue;
      SCOPED_TRACE(std::string(version) + " " + std::to_string(c.code) + " \"" + c.text + "\"");
      const EnumValue* found = Enum(version, c.code, c.text);
      // A case marked as not found ends here. A non-null result would fail this check.
      if (c.value < 0) {
        EXPECT_EQ(found, nullptr);
        continue;
      }
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->value, c.value);
      // A non-empty payload must be text naming a default set. An empty one demands VALUE_NONE,
      // and an empty text string does not count as none.
      if (*c.payload) {
        ASSERT_EQ(ValueKind(found->data), VALUE_TEXT);
        EXPECT_EQ(Utf8(TextOfValue(found->data)), c.payload);
      } else {
        EXPECT_EQ(ValueKind(found->data), VALUE_NONE);
      }
    }
  }
}

// For each of "1_6", "1_7" and "1_8", this keeps the enum dump lines with the version prefix
// removed, so that lines from different versions can be compared directly.
TEST_F(MaterialMap, VersionsSixToEightHoldEqualButSeparateEnumMaps) {
  std::vector<std::string> lines = DumpTables(*map_);
  std::vector<std::string> per[3];
  for (const std::string& line : lines) {
    for (int i = 0; i < 3; ++i) {
      const std::string prefix = std::string("enum ") + kVersions[2 + i] + " ";
      if (line.compare(0, prefix.size(), prefix) == 0) per[i].push_back(line.substr(prefix.size()));
    }
  }
  // The dump writes one header line per code and one line per key, so the count is 68 codes plus
  // 624 keys.
  EXPECT_EQ(per[0].size(), 68u + 624u);
  EXPECT_EQ(per[0], per[1]);
  EXPECT_EQ(per[0], per[2]);
  // The contents are equal, but each version owns its own map object. Changing one version's enums
  // would not touch the others.
  EXPECT_NE(map_->enumMaps.Find(T("1_6")), map_->enumMaps.Find(T("1_7")));
}

// Shader rows that read irregularly but are meant: a trailing blank in a name, the empty text as
// a default, kinds without parameters, parameters that share the Cinema 4D id 0.
TEST_F(MaterialMap, IrregularShaderRows) {
  for (const char* version : {"1_2", "1_5"}) {
    SCOPED_TRACE(version);
    for (const char* kind : {"EfClamp", "EfClip"}) {
      // The trailing blank belongs to the stored name. Case is ignored in the lookup, but the name
      // without the blank is not found, while ShFilter has it the other way round.
      EXPECT_NE(Param(version, kind, "lowclip "), nullptr) << kind;
      EXPECT_EQ(Param(version, kind, "LowClip"), nullptr) << kind;
    }
    EXPECT_NE(Param(version, "ShFilter", "LowClip"), nullptr);
    EXPECT_EQ(Param(version, "ShFilter", "LowClip "), nullptr);

    const XmlParam* file = Param(version, "ShImage", "File");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ValueKind(file->defaultValue), VALUE_TEXT);
    // An empty text default is a text value of length 0, which is different from a parameter with
    // no default.
    EXPECT_EQ(TextOfValue(file->defaultValue).Length(), 0);
    for (const char* kind : {"GradientRGB", "GradientGS", "SplineStruct"}) {
      EXPECT_EQ(ValueKind(Row(version, kind, "Knots").defaultValue), VALUE_NONE) << kind;
    }
    EXPECT_EQ(ValueKind(Row(version, "ShLayer", "Shaders").defaultValue), VALUE_NONE);
    EXPECT_EQ(ValueKind(Row(version, "ShFresnel", "Gradient").defaultValue), VALUE_NONE);

    // Kinds with no parameters still go into the id index, so they can be found by id like any
    // other kind.
    for (const char* name : {"ShStarfield", "EffectsBaseShader", "GradientBase", "BaseShader"}) {
      const ShaderMap* k = Kind(version, name);
      ASSERT_NE(k, nullptr) << name;
      EXPECT_EQ(k->params.Count(), 0) << name;
      EXPECT_EQ(map_->FindShaderKindById(T(version), static_cast<UInt32>(k->id)), k) << name;
    }
    // Several parameters of one kind share Cinema 4D id 0, so a parameter cannot be identified by
    // its id alone.
    for (const char* name : {"BrickTextureDet", "AltBrickTextDet", "GapTextureDet", "DirtColTextDet"}) {
      const XmlParam* p = Param(version, "ShBrick", name);
      ASSERT_NE(p, nullptr) << name;
      EXPECT_EQ(p->c4dId, 0) << name;
    }
    for (const char* name : {"AlphaOnly", "MirrorX", "MirrorY"}) EXPECT_EQ(Row(version, "ShImage", name).c4dId, 0);

    // names and text defaults in capitals, letters only
    EXPECT_EQ(Utf8(TextOfValue(Row(version, "GradientRGB", "Interpol").defaultValue)), "SMOOTHKNOT");
    EXPECT_EQ(Utf8(TextOfValue(Row(version, "ShFresnel", "Render").defaultValue)), "FRONTANDBACK");
    EXPECT_EQ(Utf8(TextOfValue(Row(version, "ShGradient", "Type").defaultValue)), "2D_U");
    // Kind and parameter lookups ignore case in both directions, whether the name is in mixed case
    // or in capitals.
    EXPECT_NE(Kind(version, "sHnOiSe"), nullptr);
    EXPECT_NE(Param(version, "SHNOISE", "color1"), nullptr);

    // degrees held in radians
    EXPECT_EQ(RealOfValue(Row(version, "ShVenus", "Rotation").defaultValue), 0.5235987755982988);
    EXPECT_EQ(RealOfValue(Row(version, "ShHatch", "CrossRotation").defaultValue), 1.5707963267948966);
    EXPECT_EQ(RealOfValue(Row(version, "ShGalaxy", "Angle").defaultValue), 6.283185307179586);
    EXPECT_EQ(RealOfValue(Row(version, "ShTiles", "Rotate").defaultValue), 0.0);

    const XmlParam* blur = Param(version, "SimpleShader", "BlurOffset");
    ASSERT_NE(blur, nullptr);
    // BlurOffset has an id above a million and is of value type 5, and its default is 0.0.
    EXPECT_EQ(blur->c4dId, 1001068);
    EXPECT_EQ(blur->type, 5);
    EXPECT_EQ(RealOfValue(blur->defaultValue), 0.0);
  }
}

TEST_F(MaterialMap, VersionOneFiveAgainstOneTwo) {
  // value types that changed
  EXPECT_EQ(Row("1_2", "ShNormal", "Strength").type, 3);
  EXPECT_EQ(Row("1_5", "ShNormal", "Strength").type, 5);
  EXPECT_EQ(Row("1_2", "ShPoster", "Filter").type, 3);
  EXPECT_EQ(Row("1_5", "ShPoster", "Filter").type, 5);
  // parameters and kinds that are new
  const struct {
    const char* kind;
    const char* param;
  } added[] = {{"ShTiles", "Seed"}, {"ShCloud", "COMMOD"}, {"ShFilter", "GradCurves"}, {"ShBrick", "DisplMode"}};
  for (const auto& a : added) {
    EXPECT_EQ(Param("1_2", a.kind, a.param), nullptr) << a.kind;
    EXPECT_NE(Param("1_5", a.kind, a.param), nullptr) << a.kind;
  }
  // Each of these kind ids is missing in "1_2" and present in "1_5", so id lookups must not fall
  // back to another version.
  for (UInt32 id : {1052u, 1053u, 1054u, 1066u, 1901u, 1914u}) {
    EXPECT_EQ(map_->FindShaderKindById(T("1_2"), id), nullptr) << id;
    EXPECT_NE(map_->FindShaderKindById(T("1_5"), id), nullptr) << id;
  }

  // The lower-case name "reflayer" reaches the same object as id 1914. The layer has 38
  // parameters, and 14 of them have no default.
  ShaderMap* layer = Kind("1_5", "reflayer");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(map_->FindShaderKindById(T("1_5"), 1914), layer);
  EXPECT_EQ(layer->params.Count(), 38);
  int without = 0;
  for (const auto& p : layer->params) without += ValueKind(p.value.defaultValue) == VALUE_NONE;
  EXPECT_EQ(without, 14);
  // Each kind from 1901 to 1906 must be found again through its own stored name, and none of them
  // has a shader type or a parent.
  for (UInt32 id = 1901; id <= 1906; ++id) {
    const ShaderMap* k = map_->FindShaderKindById(T("1_5"), id);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(Kind("1_5", Utf8(k->name).c_str()), k);
    EXPECT_EQ(k->shaderType, 0);
    EXPECT_EQ(k->parentId, 0);
  }
  EXPECT_EQ(Utf8(TextOfValue(Row("1_5", "RLColor", "MixMode").defaultValue)), "NORMAL");
  EXPECT_EQ(ValueKind(Row("1_5", "RLColor", "Texture").defaultValue), VALUE_NONE);
  EXPECT_EQ(RealOfValue(Row("1_5", "RLAniso", "MaxAngle").defaultValue), 1.5707963267948966);
  EXPECT_EQ(RealOfValue(Row("1_5", "RLAniso", "Angle").defaultValue), 0.0);
  // SplineKnotF's PosX is type 3, which is not scaled. SplineKnot's PosX is type 4, which the
  // loader scales by the length scale, as the dump test below shows with Width.
  EXPECT_EQ(Row("1_5", "SplineKnotF", "PosX").type, 3);
  EXPECT_EQ(Row("1_5", "SplineKnot", "PosX").type, 4);
}

// A loader registers a parameter row only into the group that the row before it made: rows of a
// kind or set that was refused are dropped with it, never added to another.
TEST(TableLoaders, RowsOfARefusedGroupAreDropped) {
  namespace rows = kirvo_material;
  // The first Param comes before any Kind row and is dropped. "PROBE" upper-cases to the same key
  // as "Probe" and is refused, and its Late row goes with it. The Channel row is refused as well,
  // taking Stray with it. Probe therefore ends up with only Turn and Twist.
  static constexpr rows::ShaderRow kRows[] = {
      rows::Param("Orphan", 1, 5, rows::F(1.0)),  // no kind yet
      rows::Kind("Probe", 5001, 0, 0),
      rows::Param("Turn", 1, 7, rows::Deg(180.0)),
      rows::Param("Twist", 2, 9, rows::VDeg(90.0, 0.0, 360.0)),
      rows::Kind("PROBE", 5002, 0, 0),  // the same name: refused
      rows::Param("Late", 2, 5, rows::F(2.0)),
      rows::Channel("CHX", 1),  // a channel row has no place in a shader table
      rows::Param("Stray", 3, 5, rows::F(3.0)),
  };
  static constexpr rows::RowSpan<rows::ShaderRow> kSpans[] = {rows::Rows(kRows)};
  XmlMap map(1.0, false);
  // The rows load into a version named "9_9", which keeps them apart from any built-in version.
  BuildShaderTable(map, "9_9", rows::Table(kSpans));
  ShaderMap* probe = map.FindShaderKind(T("9_9"), T("probe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->id, 5001);
  EXPECT_EQ(map.shaderMapsStr.Find(T("9_9"))->Count(), 1);
  ASSERT_EQ(probe->params.Count(), 2);
  // Deg(180.0) is stored in radians, which gives π exactly.
  EXPECT_EQ(RealOfValue(XmlMap::FindShaderParam(probe, T("TURN"))->defaultValue), 3.141592653589793);
  Float64 twist[3];
  VectorOfValue(XmlMap::FindShaderParam(probe, T("TWIST"))->defaultValue, twist);
  // VDeg converts each component on its own: 90 becomes π/2, 0 stays 0, and 360 becomes 2π.
  EXPECT_EQ(twist[0], 1.5707963267948966);
  EXPECT_EQ(twist[1], 0.0);
  EXPECT_EQ(twist[2], 6.283185307179586);
}

TEST(TableLoaders, ChannelRowsMakeChannelsWithTheirRows) {
  namespace rows = kirvo_material;
  // "chcol" is keyed as CHCOL. A Param row without a value gets no default. The third argument of
  // the CHGRA row becomes its materialType. The Kind row is refused in a channel table, and Stray
  // is dropped with it, so CHGRA keeps one parameter.
  static constexpr rows::ChannelRow kRows[] = {
      rows::Channel("chcol", 0),
      rows::Param("Color", 2100, 12, rows::V(0.8, 0.8, 0.8)),
      rows::Param("Texture", 8000, 1012),
      rows::Channel("CHGRA", 21, 1028461),
      rows::Param("Length", 7, 4, rows::F(2.0)),
      rows::Kind("ShProbe", 5001, 0, 0),  // a kind row has no place in a channel table
      rows::Param("Stray", 3, 5, rows::F(3.0)),
  };
  static constexpr rows::RowSpan<rows::ChannelRow> kSpans[] = {rows::Rows(kRows)};
  // At scale 0.5, Length (type 4, value 2.0) is stored as 1.0.
  XmlMap map(0.5, false);
  BuildChannelTable(map, "9_9", rows::Table(kSpans));
  MatChannelMap* channels = map.FindMatChannelMap(T("9_9"));
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(channels->Count(), 2);
  MatChannel* color = XmlMap::FindMatChannel(channels, T("CHCOL"));
  MatChannel* grass = XmlMap::FindMatChannel(channels, T("CHGRA"));
  ASSERT_NE(color, nullptr);
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(color->materialType, 0);
  EXPECT_EQ(color->params.Count(), 2);
  EXPECT_EQ(ValueKind(XmlMap::FindMatParam(color, T("TEXTURE"))->defaultValue), VALUE_NONE);
  EXPECT_EQ(grass->number, 21);
  EXPECT_EQ(grass->materialType, 1028461);
  ASSERT_EQ(grass->params.Count(), 1);
  EXPECT_EQ(RealOfValue(XmlMap::FindMatParam(grass, T("LENGTH"))->defaultValue), 1.0);
}

// Default sets take their parameters' ids and types from their root kind or channel, a set of a
// family names its bare values after the family's parameters (a value past them is dropped), and
// the dump prints channel and default maps in the canonical form, each set with its number.
TEST(TableLoaders, DefaultSetsAndTheirDump) {
  namespace rows = kirvo_material;
  // One channel with a single parameter, which the channel sets below use as their root.
  static constexpr rows::ChannelRow kChannels[] = {
      rows::Channel("CHTRA", 2),
      rows::Param("Refraction", 1005, 3, rows::F(1.0)),
  };
  static constexpr rows::ShaderRow kShaders[] = {
      rows::Kind("Probe", 5001, 0, 0),
      rows::Param("IOR", 1011, 3, rows::F(1.0)),
      rows::Param("Width", 7, 4, rows::F(1.0)),
  };
  // The family's names are in the order Width, IOR, which is not the kind's order. Bare values are
  // named in this family order.
  static constexpr const char* kProbeParams[] = {"Width", "IOR"};
  static constexpr rows::DefaultFamily kProbe = rows::ShaderFamily(5001, kProbeParams);
  // GlassProbe names its values, and they keep the order given. The "Nowhere" set is refused
  // because CHXXX does not exist, and its value is dropped. WideProbe's bare values 4.0 and 1.2
  // become Width and IOR, and 9.0 has no name left, so it is dropped.
  static constexpr rows::DefaultRow kDefaults[] = {
      rows::ShaderSet("GlassProbe", 5001),
      rows::Value("IOR", rows::F(1.517)),
      rows::Value("Width", rows::F(2.0)),
      rows::ChannelSet("GlassTransparencyChannel", "CHTRA"),
      rows::Value("Refraction", rows::F(1.517)),
      rows::ChannelSet("Nowhere", "CHXXX"),  // no such channel: the set is not made
      rows::Value("Refraction", rows::F(2.0)),
      rows::Set(kProbe, "WideProbe"), rows::F(4.0), rows::F(1.2), rows::F(9.0),  // the third has no name
  };
  static constexpr rows::RowSpan<rows::ChannelRow> kChannelSpans[] = {rows::Rows(kChannels)};
  static constexpr rows::RowSpan<rows::ShaderRow> kShaderSpans[] = {rows::Rows(kShaders)};
  static constexpr rows::RowSpan<rows::DefaultRow> kDefaultSpans[] = {rows::Rows(kDefaults)};
  static constexpr rows::RowTable<rows::DefaultRow> kDefaultTable = rows::Table(kDefaultSpans);
  XmlMap map(0.5, false);
  BuildChannelTable(map, "9_9", rows::Table(kChannelSpans));
  BuildShaderTable(map, "9_9", rows::Table(kShaderSpans));
  // The default table is built last, since its sets take their parameters' ids and types from the
  // channel and kind that the two earlier calls made.
  BuildDefaultTable(map, "9_9", kDefaultTable);
  XmlVersion* version = map.versions.AppendNew();
  ASSERT_NE(version, nullptr);
  *version = XmlVersion(T("9_9"));

  // Only the default table is given with the version name. The expected lines still include the
  // channel and shader lines, which are read from the map itself.
  const rows::VersionTables tables[] = {{"9_9", nullptr, nullptr, nullptr, &kDefaultTable}};
  std::vector<std::string> lines = DumpTables(map, tables, 1);
  // Sorting makes the comparison independent of the dump's order. The expected list is written in
  // that byte order, with "byid" sorting before "kind".
  std::sort(lines.begin(), lines.end());
  // Width is type 4, so values are halved at scale 0.5. The kind's default 1.0 becomes 0.5,
  // GlassProbe's 2.0 becomes 1, and WideProbe's 4.0 becomes 2. IOR is type 3 and is left unscaled.
  // Set numbers start at 1 in each map: the channel map has 1, and the shader map has 1 and 2.
  const std::vector<std::string> expected = {
      "channel 9_9 chan=\"CHTRA\" number=2 mattype=0 rows=1",
      "channel 9_9 chan=\"CHTRA\" param=\"REFRACTION\" c4d=1005 vt=3 default=F:1",
      "default 9_9 map=channel set=\"GLASSTRANSPARENCYCHANNEL\" no=1 root=\"CHTRA\" params=1",
      "default 9_9 map=channel set=\"GLASSTRANSPARENCYCHANNEL\" pos=00 param=\"REFRACTION\" c4d=1005 vt=3 value=F:1.517",
      "default 9_9 map=shader set=\"GLASSPROBE\" no=1 root=5001 params=2",
      "default 9_9 map=shader set=\"GLASSPROBE\" pos=00 param=\"IOR\" c4d=1011 vt=3 value=F:1.517",
      "default 9_9 map=shader set=\"GLASSPROBE\" pos=01 param=\"WIDTH\" c4d=7 vt=4 value=F:1",
      "default 9_9 map=shader set=\"WIDEPROBE\" no=2 root=5001 params=2",
      "default 9_9 map=shader set=\"WIDEPROBE\" pos=00 param=\"WIDTH\" c4d=7 vt=4 value=F:2",
      "default 9_9 map=shader set=\"WIDEPROBE\" pos=01 param=\"IOR\" c4d=1011 vt=3 value=F:1.2",
      "shader 9_9 byid=5001 kind=\"PROBE\"",
      "shader 9_9 kind=\"PROBE\" id=5001 parent=0 type=0 params=2",
      "shader 9_9 kind=\"PROBE\" param=\"IOR\" c4d=1011 vt=3 default=F:1",
      "shader 9_9 kind=\"PROBE\" param=\"WIDTH\" c4d=7 vt=4 default=F:0.5",
  };
  EXPECT_EQ(lines, expected);
}

// Building a version a second time into the same map meets its existing maps and adds nothing.
TEST_F(MaterialMap, BuildingAVersionAgainChangesNothing) {
  // The test uses its own fully built map, so a failure here cannot change the shared map_ for
  // later tests.
  XmlMap map(1.0);
  const std::vector<std::string> before = DumpTables(map);
  // Loading the enum and shader tables of the first built-in version again has to meet the
  // existing maps. The dump before and the dump after must then be identical.
  const kirvo_material::VersionTables& first = kirvo_material::kBuiltInVersions[0];
  BuildEnumTable(map, first.name, *first.enums);
  BuildShaderTable(map, first.name, *first.shaders);
  EXPECT_EQ(DumpTables(map), before);
}

// A record's scheme version is served by the same version, else by the lowest listed above it,
// else by the highest.
TEST_F(MaterialMap, VersionSelection) {
  // Tracing the cases: 1_3 and 1_4 go to 1_5, the lowest version above them. 1_9 and 2_0 have
  // nothing above and go to the highest, 1_8. 0_0, 1_0 and -1_7 go to 1_2. Only the three listed
  // versions are exact.
  const struct {
    Int32 main, sub;
    const char* served;
    bool exact;
  } cases[] = {
      {1, 2, "1_2", true},  {1, 5, "1_5", true},  {1, 8, "1_8", true},  {0, 0, "1_2", false}, {1, 0, "1_2", false},
      {1, 3, "1_5", false}, {1, 4, "1_5", false}, {1, 9, "1_8", false}, {2, 0, "1_8", false}, {-1, 7, "1_2", false},
  };
  for (const auto& c : cases) {
    // exact starts as the opposite of the expected answer, so the check proves that SelectVersion
    // really writes it.
    Bool exact = !c.exact;
    const XmlVersion* v = SelectVersion(map_->versions, c.main, c.sub, &exact);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Utf8(v->name), c.served) << c.main << "_" << c.sub;
    EXPECT_EQ(exact, c.exact) << c.main << "_" << c.sub;
  }
  // With an empty list there is nothing to serve. A null pointer for the exact flag is accepted.
  const PtrArray<XmlVersion> none;
  EXPECT_EQ(SelectVersion(none, 1, 2, nullptr), nullptr);
}

// Channel rows go through the map like any other row: upper-cased keys, the first of two equal
// keys kept, text defaults upper-cased and lengths scaled.
TEST(MaterialChannels, RowsAreKeyedUpperCasedAndScaled) {
  XmlMap map(0.01, false);
  // Creating a channel map for a version that already has one returns the existing map.
  MatChannelMap* channels = map.CreateMatChannelMap("1_2");
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(map.CreateMatChannelMap("1_2"), channels);
  const Int32 grass = 1028461;
  MatChannel* channel = map.CreateMatChannel(channels, 0, "chcol", nullptr);
  ASSERT_NE(channel, nullptr);
  // A second channel under the same upper-cased key returns the first channel unchanged. Its
  // number stays 0 and its materialType stays 0, and the 5 and the grass type given here are
  // ignored.
  EXPECT_EQ(map.CreateMatChannel(channels, 5, "CHCOL", &grass), channel);
  EXPECT_EQ(channel->number, 0);
  EXPECT_EQ(channel->materialType, 0);
  EXPECT_EQ(XmlMap::FindMatChannel(channels, T("CHCOL")), channel);
  // FindMatChannel matches the stored key exactly, so a caller has to upper-case the name itself.
  EXPECT_EQ(XmlMap::FindMatChannel(channels, T("chcol")), nullptr);
  EXPECT_EQ(map.CreateMatChannel(channels, 21, "CHGRA", &grass)->materialType, grass);

  EXPECT_TRUE(map.AddMatParam(channel, "Color", 2100, 12, Value(scenelib::Vector3(0.8, 0.8, 0.8))));
  // "COLOR" upper-cases to the same key as "Color" and is refused, so the first row's id 2100 and
  // type 12 stay.
  EXPECT_FALSE(map.AddMatParam(channel, "COLOR", 1, 5, Value(1.0)));
  // Length (type 4) 2.5 × 0.01 gives 0.025. Count is type 4 too but holds an integer, and 3 stays
  // 3. The text "linear" is stored as "LINEAR".
  EXPECT_TRUE(map.AddMatParam(channel, "Length", 7, 4, Value(2.5)));
  EXPECT_TRUE(map.AddMatParam(channel, "Count", 8, 4, Value(static_cast<Int32>(3))));
  EXPECT_TRUE(map.AddMatParam(channel, "Mode", 9, 101, Value("linear")));
  EXPECT_TRUE(map.AddMatParamNoDefault(channel, "Texture", 8000, 1012));

  const MatParam* color = XmlMap::FindMatParam(channel, T("COLOR"));
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->c4dId, 2100);
  EXPECT_EQ(color->type, 12);
  EXPECT_EQ(RealOfValue(XmlMap::FindMatParam(channel, T("LENGTH"))->defaultValue), 0.025);
  EXPECT_EQ(IntOfValue(XmlMap::FindMatParam(channel, T("COUNT"))->defaultValue), 3);
  EXPECT_EQ(Utf8(TextOfValue(XmlMap::FindMatParam(channel, T("MODE"))->defaultValue)), "LINEAR");
  EXPECT_EQ(ValueKind(XmlMap::FindMatParam(channel, T("TEXTURE"))->defaultValue), VALUE_NONE);
}

// Lengths are scaled by the map's length scale when the rows are registered; nothing else is.
TEST(MaterialMapScale, LengthDefaultsFollowTheLengthScale) {
  XmlMap map(2.0);
  XmlMap other(2.5);
  // If a parameter is missing, the lambda records a failure and returns the empty value instead of
  // dereferencing null.
  auto param = [](XmlMap& in, const char* version, const char* kind, const char* name) -> const Value& {
    XmlParam* p = XmlMap::FindShaderParam(in.FindShaderKind(T(version), T(kind)), T(name));
    EXPECT_NE(p, nullptr) << kind << "." << name;
    return p ? p->defaultValue : scenelib::EmptyValue();
  };
  auto vector = [](const Value& v) {
    Float64 out[3];
    VectorOfValue(v, out);
    return std::vector<Float64>(out, out + 3);
  };
  for (const char* version : {"1_2", "1_5"}) {
    SCOPED_TRACE(version);
    // Start is V:(-1,0,0) in the scale-1 dump, so at scale 2 it reads (-2,0,0), and End mirrors
    // it. SplineKnot's PosX is 0 and stays 0 when scaled. TangentLX and GlobalScale keep their
    // values.
    EXPECT_EQ(RealOfValue(param(map, version, "ShGradient", "Radius")), 2.0);
    EXPECT_EQ(vector(param(map, version, "ShGradient", "Start")), (std::vector<Float64>{-2.0, 0.0, 0.0}));
    EXPECT_EQ(vector(param(map, version, "ShGradient", "End")), (std::vector<Float64>{2.0, 0.0, 0.0}));
    EXPECT_EQ(RealOfValue(param(map, version, "ShChanLum", "InitialOffset")), 0.02);
    EXPECT_EQ(RealOfValue(param(map, version, "ShChanLum", "SampleRadius")), 0.4);
    EXPECT_EQ(RealOfValue(param(map, version, "SplineKnot", "PosX")), 0.0);
    EXPECT_EQ(RealOfValue(param(map, version, "SplineKnot", "TangentLX")), -1.0);
    EXPECT_EQ(RealOfValue(param(map, version, "ShNoise", "GlobalScale")), 1.0);
  }
  // In the second map at scale 2.5, Distance reads 2.5 while Cutoff keeps the 0.001 that the
  // scale-1 dump prints.
  EXPECT_EQ(RealOfValue(param(other, "1_5", "RLSampling", "Distance")), 2.5);
  EXPECT_EQ(RealOfValue(param(other, "1_5", "RLSampling", "Cutoff")), 0.001);
}

// The canonical lines, for the forms that are easy to get wrong.
TEST_F(MaterialMap, DumpPrintsTheCanonicalForm) {
  // Each line only has to occur somewhere in the dump. Taken together they fix the forms: both
  // spellings of a blank name, a missing default as "none", empty text as S:"", an integer as I:,
  // and reals printed in full, as in 1.5707963267948966.
  const std::vector<std::string> lines = DumpTables(*map_);
  const char* const expected[] = {
      "enum 1_2 code=102 keys=9",
      "enum 1_2 code=102 key=\"LINEAR KNOT\" value=3 payload=none",
      "enum 1_2 code=102 key=\"LINEARKNOT\" value=3 payload=none",
      "enum 1_2 code=135 key=\"ASPHALT\" value=1101 payload=S:\"PhysicalFresnelPresetEnumAsphalt\"",
      "shader 1_2 kind=\"SHSTARFIELD\" id=1039 parent=1012 type=5808 params=0",
      "shader 1_2 byid=1039 kind=\"SHSTARFIELD\"",
      "shader 1_2 kind=\"EFCLAMP\" param=\"LOWCLIP \" c4d=2000 vt=5 default=F:0",
      "shader 1_2 kind=\"SHIMAGE\" param=\"FILE\" c4d=1000 vt=13 default=S:\"\"",
      "shader 1_2 kind=\"GRADIENTRGB\" param=\"KNOTS\" c4d=0 vt=1001 default=none",
      "shader 1_2 kind=\"SHGRADIENT\" param=\"START\" c4d=1003 vt=11 default=V:(-1,0,0)",
      "shader 1_2 kind=\"SHNOISE\" param=\"SEED\" c4d=1024 vt=2 default=I:665",
      "shader 1_5 kind=\"RLANISO\" param=\"MAXANGLE\" c4d=105 vt=7 default=F:1.5707963267948966",
      "shader 1_5 kind=\"RLSAMPLING\" param=\"CUTOFF\" c4d=181 vt=3 default=F:0.001",
      "shader 1_5 kind=\"SHFRESNEL\" param=\"PRESET\" c4d=1013 vt=135 default=S:\"WATER\"",
  };
  for (const char* line : expected) EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

}  // namespace
}  // namespace kirvo::library
