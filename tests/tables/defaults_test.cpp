// The default sets of every version as the built-in rows fill the material map: totals, the
// references every set makes into its version's other tables, the order of creation, the values
// the rows leave to their family, and the irregular sets that lookups must meet exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KIRVO_import_XmlMap.h"
#include "KIRVO_scenelib_XmlMap_Material.h"
#include "TableDump.h"

namespace kirvo::library {
namespace {

Text T(const char* ascii) { return Text(ascii, scenelib::kEncodingCodeTable); }

const char* const kVersions[] = {"1_2", "1_5", "1_6", "1_7", "1_8"};

// "NAME c4d=<id> vt=<type> value=<value>" of a set's parameter at pos, or what is missing.
std::string ParamAt(const DefaultValues* set, int pos) {
  if (!set) return "no set";
  if (pos >= set->params.count) return "no parameter " + std::to_string(pos);
  const DefaultParam& p = *set->params.items[pos];
  return Utf8(p.name) + " c4d=" + std::to_string(p.c4dId) + " vt=" + std::to_string(p.type) +
         " value=" + DumpValue(p.value);
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out(1);
  for (char c : list) {
    if (c == ',')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// The numbers the dump gives the sets: version -> "shader"/"channel" -> upper-cased name -> no.
using Numbers = std::map<std::string, std::map<std::string, std::map<std::string, int>>>;

Numbers NumbersOf(const std::vector<std::string>& lines) {
  Numbers out;
  for (const std::string& line : lines) {
    if (line.compare(0, 8, "default ") != 0 || line.find(" no=") == std::string::npos) continue;
    const std::string version = line.substr(8, 3);
    const std::size_t map = line.find(" map=") + 5;
    const std::size_t set = line.find(" set=\"") + 6;
    const std::size_t no = line.find(" no=") + 4;
    const std::string group = line.substr(map, line.find(' ', map) - map);
    const std::string name = line.substr(set, line.find('"', set) - set);
    out[version][group][name] = std::stoi(line.substr(no));
  }
  return out;
}

class DefaultTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { map_ = new XmlMap(1.0); }
  static void TearDownTestSuite() {
    delete map_;
    map_ = nullptr;
  }
  static DefaultMap* Shader(const char* version) { return map_->shaderDefaultMaps.Find(T(version)); }
  static DefaultValues* Set(const char* version, const char* name) {
    return map_->FindShaderDefault(T(version), T(name));
  }
  static XmlMap* map_;
};
XmlMap* DefaultTables::map_ = nullptr;

TEST_F(DefaultTables, TotalsPerVersionAndValueType) {
  const struct {
    const char* version;
    int sets, params, reals, texts, vectors;
    bool channelMap;
  } totals[] = {
      {"1_2", 114, 367, 264, 53, 50, false}, {"1_5", 149, 507, 369, 64, 74, false},
      {"1_6", 220, 709, 516, 97, 96, true},  {"1_7", 222, 711, 515, 100, 96, true},
      {"1_8", 220, 709, 513, 100, 96, true},
  };
  for (const auto& t : totals) {
    SCOPED_TRACE(t.version);
    const DefaultMap* sets = Shader(t.version);
    ASSERT_NE(sets, nullptr);
    int params = 0, reals = 0, texts = 0, vectors = 0;
    for (const auto& node : sets->sets) {
      const DefaultValues& set = node.value;
      params += set.params.count;
      for (int p = 0; p < set.params.count; ++p) {
        const int kind = ValueKind(set.params.items[p]->value);
        reals += kind == VALUE_REAL;
        texts += kind == VALUE_TEXT;
        vectors += kind == VALUE_VECTOR;
      }
    }
    EXPECT_EQ(sets->sets.Count(), t.sets);
    EXPECT_EQ(params, t.params);
    EXPECT_EQ(reals, t.reals);
    EXPECT_EQ(texts, t.texts);
    EXPECT_EQ(vectors, t.vectors);
    EXPECT_EQ(map_->channelDefaultMaps.Find(T(t.version)) != nullptr, t.channelMap);
  }
}

TEST_F(DefaultTables, SetsPerFamily) {
  // root kind id -> sets in "1_2", "1_5", "1_6", "1_7", "1_8"
  const std::map<Int32, std::vector<int>> families = {
      {1001, {50, 50, 72, 72, 72}}, {1002, {9, 9, 25, 25, 25}}, {1004, {18, 18, 27, 27, 27}},
      {1005, {2, 2, 10, 10, 10}},   {1006, {1, 1, 1, 1, 1}},    {1007, {9, 9, 9, 9, 9}},
      {1008, {1, 1, 1, 1, 1}},      {1017, {24, 32, 32, 32, 30}}, {1052, {0, 2, 2, 2, 2}},
      {1914, {0, 2, 2, 2, 2}},      {1904, {0, 6, 6, 6, 6}},    {1905, {0, 17, 17, 17, 17}},
      {1050, {0, 0, 16, 16, 16}},   {1907, {0, 0, 0, 1, 1}},    {1911, {0, 0, 0, 1, 1}},
  };
  for (int v = 0; v < 5; ++v) {
    std::map<Int32, int> counted;
    for (const auto& node : Shader(kVersions[v])->sets) ++counted[node.value.shaderId];
    for (const auto& f : families) {
      EXPECT_EQ(counted[f.first], f.second[v]) << kVersions[v] << " root " << f.first;
      counted.erase(f.first);
    }
    EXPECT_TRUE(counted.empty()) << kVersions[v] << ": sets of a root no family has";
  }
}

// Every set's root is a kind of its version and every parameter one of the root's own, with the
// root's id and type; a value fits its type, an enum value names a value of its enum and a link
// names sets of the same map whose root is the linked kind.
TEST_F(DefaultTables, RootsParametersAndNamedSetsResolveWithinTheirVersion) {
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    for (const auto& node : Shader(version)->sets) {
      const DefaultValues& set = node.value;
      const std::string name = Utf8(node.key);
      ASSERT_NE(set.root, nullptr) << name;
      EXPECT_EQ(set.root, map_->FindShaderKindById(T(version), static_cast<UInt32>(set.shaderId))) << name;
      std::set<std::string> seen;
      for (int p = 0; p < set.params.count; ++p) {
        const DefaultParam& param = *set.params.items[p];
        const std::string where = name + "." + Utf8(param.name);
        EXPECT_TRUE(seen.insert(Utf8(param.name)).second) << where << " twice";
        const XmlParam* own = XmlMap::FindShaderParam(set.root, param.name);
        ASSERT_NE(own, nullptr) << where;
        EXPECT_EQ(param.c4dId, own->c4dId) << where;
        EXPECT_EQ(param.type, own->type) << where;
        const int kind = ValueKind(param.value);
        if (param.type == 12) {
          EXPECT_EQ(kind, VALUE_VECTOR) << where;
        } else if (param.type >= 3 && param.type <= 6) {
          EXPECT_EQ(kind, VALUE_REAL) << where;
        } else if (param.type >= 101 && param.type <= 999) {
          ASSERT_EQ(kind, VALUE_TEXT) << where;
          EXPECT_NE(map_->FindChannelEnum(T(version), static_cast<UInt32>(param.type), TextOfValue(param.value)),
                    nullptr)
              << where;
        } else if (param.type > 1000) {
          ASSERT_EQ(kind, VALUE_TEXT) << where;
          for (const std::string& linked : Split(Utf8(TextOfValue(param.value)))) {
            const DefaultValues* target = Shader(version)->sets.Find(T(linked.c_str()));
            ASSERT_NE(target, nullptr) << where << " names " << linked;
            EXPECT_EQ(target->shaderId, param.type) << where << " names " << linked;
          }
        } else {
          ADD_FAILURE() << where << ": value type " << param.type;
        }
      }
    }
  }
}

// Every link default of the shader tables that names a set finds it, of the linked kind, in the
// same version, and every enum value that carries a set name finds that set (the transparency
// presets in the channel map, the others in the shader map).
TEST_F(DefaultTables, LinkDefaultsAndEnumValuesFindTheirSets) {
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    int linkDefaults = 0;
    for (const auto& kind : *map_->shaderMapsStr.Find(T(version))) {
      for (const auto& param : kind.value->params) {
        const Value& value = param.value.defaultValue;
        if (param.value.type <= 1000 || ValueKind(value) != VALUE_TEXT || Utf8(TextOfValue(value)).empty()) continue;
        ++linkDefaults;
        const DefaultValues* set = Shader(version)->sets.Find(TextOfValue(value));
        ASSERT_NE(set, nullptr) << Utf8(kind.key) << "." << Utf8(param.key);
        EXPECT_EQ(set->shaderId, param.value.type) << Utf8(kind.key) << "." << Utf8(param.key);
      }
    }
    EXPECT_GT(linkDefaults, 10);
    std::set<std::string> namedFresnel;
    for (const auto& code : *map_->enumMaps.Find(T(version))) {
      for (const auto& entry : code.value) {
        if (ValueKind(entry.value.data) != VALUE_TEXT) continue;
        const Text key = UpperKey(TextOfValue(entry.value.data));
        if (code.key == 132) {
          EXPECT_NE(map_->FindChannelDefault(T(version), key), nullptr) << Utf8(entry.key) << " names " << Utf8(key);
          continue;
        }
        const DefaultValues* set = Shader(version)->sets.Find(key);
        EXPECT_NE(set, nullptr) << code.key << " " << Utf8(entry.key) << " names " << Utf8(key);
        if (code.key == 135) namedFresnel.insert(Utf8(key));
      }
    }
    // Gold and silver are Fresnel presets that no enum value names until "1_8" drops them; in
    // "1_2" both still have their values.
    int unnamed = 0;
    for (const auto& node : Shader(version)->sets)
      unnamed += node.value.shaderId == 1017 && !namedFresnel.count(Utf8(node.key));
    EXPECT_EQ(unnamed, std::string(version) == "1_5" || std::string(version) == "1_6" ||
                               std::string(version) == "1_7"
                           ? 2
                           : 0);
  }
}

// The values the tables leave out because they are the same throughout are filled: intensity
// 1.0 of the colour knots of "1_2" and "1_5", bias 0.5 of every knot from "1_6" on (and in "1_2"
// and "1_5" of every knot but one).
TEST_F(DefaultTables, OmittedConstantColumnsAreFilled) {
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    const bool early = version[2] < '6';
    int knots = 0;
    for (const auto& node : Shader(version)->sets) {
      const DefaultValues& set = node.value;
      if (set.shaderId != 1001 && set.shaderId != 1002) continue;
      ++knots;
      const std::string name = Utf8(node.key);
      ASSERT_EQ(set.params.count, 4) << name;
      EXPECT_EQ(ParamAt(&set, 3), name == "SBLUEGKRGB" ? "BIAS c4d=0 vt=5 value=F:1" : "BIAS c4d=0 vt=5 value=F:0.5")
          << name;
      if (early && set.shaderId == 1001) {
        EXPECT_EQ(ParamAt(&set, 1), "INTENSITY c4d=0 vt=5 value=F:1") << name;
      }
    }
    EXPECT_EQ(knots, early ? 59 : 97);
  }
}

TEST_F(DefaultTables, NamedEdgeCases) {
  const struct {
    const char* version;
    const char* set;  // as a material or a link would name it
    int pos;
    const char* param;  // ParamAt's text
  } cases[] = {
      {"1_2", "grasgkrgb1", 0, "COLOR c4d=0 vt=12 value=V:(0.243,0.286,0.121)"},
      {"1_2", "GrasGKRGB1", 2, "POSITION c4d=0 vt=5 value=F:0"},
      {"1_2", "GrassGRRGB", 0, "INTERPOL c4d=1000 vt=102 value=S:\"SMOOTHKNOT\""},
      {"1_2", "GrassGRRGB", 1, "KNOTS c4d=0 vt=1001 value=S:\"GRASGKRGB1,GRASGKRGB2\""},
      {"1_2", "MetalGRGB", 0, "INTERPOL c4d=1000 vt=102 value=S:\"LINEAR KNOT\""},
      {"1_2", "Cel1GRGS", 0, "INTERPOL c4d=1000 vt=102 value=S:\"NONE\""},
      {"1_2", "SBlueGKRGB", 2, "POSITION c4d=0 vt=5 value=F:0.27"},
      {"1_2", "SRedGKRGB", 2, "POSITION c4d=0 vt=5 value=F:0.27"},
      {"1_2", "BrickDirtRGBA", 2, "ALPHA c4d=0 vt=1005 value=S:\"BRICKDIRTGS\""},
      {"1_2", "FogDistr", 0, "KNOTS c4d=0 vt=1007 value=S:\"SK1,SK2,SK3,SK4,SK5,SK6,SK7,SK8,SK9\""},
      {"1_2", "SK1", 2, "INTERPOL c4d=0 vt=134 value=S:\"SPLINE\""},
      {"1_2", "SK5", 6, "TANGENTRY c4d=0 vt=3 value=F:-0.157"},
      {"1_2", "PhysicalFresnelPresetEnumPlastic", 0, "IOR c4d=1011 vt=3 value=F:1.575"},
      {"1_2", "PhysicalFresnelPresetEnumTeflon", 0, "IOR c4d=1011 vt=3 value=F:1.35"},
      {"1_5", "PhysicalFresnelPresetEnumPlastic", 0, "IOR c4d=1011 vt=3 value=F:1.46"},
      {"1_5", "PhysicalFresnelPresetEnumPlasticPET", 0, "IOR c4d=1011 vt=3 value=F:1.575"},
      {"1_5", "PhysicalFresnelPresetEnumGold", 0, "IOR c4d=1011 vt=3 value=F:1.166"},
      {"1_5", "ReflectionRefLayer", 0, "TYPE c4d=16 vt=118 value=S:\"REFLECTIONLEGACY\""},
      {"1_5", "ReflectionRefLayer", 1, "ATTENUATION c4d=17 vt=119 value=S:\"AVERAGE\""},
      {"1_5", "ReflectionRefLayer", 2, "WIDTHROUGH c4d=32 vt=5 value=F:0"},
      {"1_5", "ReflectionRefLayer", 3, "REFSTRENGTH c4d=36 vt=5 value=F:1"},
      {"1_5", "ReflectionRefLayer", 4, "no parameter 4"},
      {"1_5", "SpecularRefLayer", 0, "ATTENUATION c4d=17 vt=119 value=S:\"ADDITIVE\""},
      {"1_5", "SpecularRefLayer", 1, "no parameter 1"},
      {"1_5", "BlueGabardineSuitsRLCloth", 0, "PATTERN c4d=194 vt=127 value=S:\"WOOLGABARDINE\""},
      {"1_5", "BlueGabardineSuitsRLCloth", 4, "DIFFUSEWARP c4d=232 vt=12 value=V:(0.083782,0.097305,0.126997)"},
      {"1_5", "BlueGabardineSuitsRLCloth", 15, "YARNNOISESCALE c4d=228 vt=5 value=F:0.1"},
      {"1_5", "PurplePolyesterLininRLCloth", 10, "SCAFORWARD c4d=198 vt=3 value=F:1.6"},
      {"1_5", "GlassRLFresnel", 0, "IOR c4d=150 vt=3 value=F:1.51714"},
      {"1_5", "SKF2", 0, "POSX c4d=0 vt=3 value=F:1"},
      {"1_6", "SpecularRefLayer", 0, "REFBLENDMODE c4d=20 vt=133 value=S:\"ADD\""},
      {"1_6", "SpecularRefLayer", 2, "WIDTHROUGH c4d=32 vt=5 value=F:0.5"},
      {"1_6", "SpecularRefLayer", 3, "REFSTRENGTH c4d=36 vt=5 value=F:0"},
      {"1_6", "AnisotropicRefLayer", 0, "WIDTHROUGH c4d=32 vt=5 value=F:0.5"},
      {"1_6", "AnisotropicRefLayer", 1, "no parameter 1"},
      {"1_6", "GlassThinfilm", 0, "IOR c4d=1013 vt=3 value=F:1.517"},
      {"1_6", "GrassGRRGB", 1, "KNOTS c4d=0 vt=1001 value=S:\"GRASSGRRGBKNOTS1,GRASSGRRGBKNOTS2\""},
      {"1_6", "MarbleColor", 0, "INTERPOL c4d=1000 vt=102 value=S:\"LINEAR KNOT\""},
      {"1_6", "SpectGRRGBKnots5", 0, "COLOR c4d=0 vt=12 value=V:(1,0,0)"},
      {"1_6", "SpectGRRGBKnots5", 2, "POSITION c4d=0 vt=5 value=F:0.27"},
      {"1_6", "GradientRGBKnots1", 2, "POSITION c4d=0 vt=5 value=F:1"},
      {"1_6", "GradientRGBKnots2", 2, "POSITION c4d=0 vt=5 value=F:0"},
      {"1_6", "MetalGRGBKnots1", 0, "COLOR c4d=0 vt=12 value=V:(0,0,0)"},
      {"1_6", "BrickDirtGSKnots1", 0, "COLOR c4d=0 vt=6 value=F:0"},
      {"1_6", "BrickDirtGSKnots1", 2, "POSITION c4d=0 vt=5 value=F:0.35"},
      {"1_6", "Cel1GRGSKnots5", 2, "POSITION c4d=0 vt=5 value=F:0.9"},
      {"1_6", "BrickDirtRGBAKnots2", 2, "POSITION c4d=0 vt=5 value=F:0.33333"},
      {"1_7", "RLWRS05Def", 0, "WIDTHROUGH c4d=32 vt=5 value=F:0.5"},
      {"1_7", "RLRSS00Def", 0, "REFSTRENGTH c4d=36 vt=5 value=F:0"},
      {"1_7", "SpecularRefLayer", 2, "RLWR c4d=0 vt=1907 value=S:\"RLWRS05DEF\""},
      {"1_7", "SpecularRefLayer", 3, "RLRS c4d=0 vt=1911 value=S:\"RLRSS00DEF\""},
      {"1_7", "SpecularRefLayer", 4, "no parameter 4"},
      {"1_7", "AnisotropicRefLayer", 0, "RLWR c4d=0 vt=1907 value=S:\"RLWRS05DEF\""},
      {"1_7", "PhysicalFresnelPresetEnumSilver", 0, "IOR c4d=1011 vt=3 value=F:1.35"},
      {"1_8", "PhysicalFresnelPresetEnumGlass", 0, "IOR c4d=1011 vt=3 value=F:1.517"},
      {"1_8", "PhysicalFresnelPresetEnumIron", 0, "IOR c4d=1011 vt=3 value=F:1.51"},
      {"1_8", "SpecularRefLayer", 1, "ATTENUATION c4d=17 vt=119 value=S:\"ADDITIVE\""},
      // Names that a version does not have.
      {"1_2", "PhysicalFresnelPresetEnumPlasticPET", 0, "no set"},
      {"1_2", "SpecularRefLayer", 0, "no set"},
      {"1_5", "GlassThinfilm", 0, "no set"},
      {"1_6", "GrasGKRGB1", 0, "no set"},
      {"1_6", "GKRGBBL", 0, "no set"},
      {"1_6", "ReflectionRefLayer", 0, "no set"},
      {"1_6", "RLWRS05Def", 0, "no set"},
      {"1_6", "GlassTransparencyChannel", 0, "no set"},  // a channel set, not a shader set
      {"1_8", "PhysicalFresnelPresetEnumGold", 0, "no set"},
      {"1_8", "PhysicalFresnelPresetEnumSilver", 0, "no set"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParamAt(Set(c.version, c.set), c.pos), c.param) << c.version << " " << c.set << " " << c.pos;
  }
}

// The sets are created in the order their numbers give, one number for each set of a map.
TEST_F(DefaultTables, SetsAreNumberedInTheirOrderOfCreation) {
  const Numbers numbers = NumbersOf(DumpTables(*map_));
  const struct {
    const char* version;
    const char* set;
    int no;
  } cases[] = {
      {"1_2", "GRASGKRGB1", 1},
      {"1_2", "GRASSGRRGB", 3},
      {"1_2", "FOGDISTR", 18},
      {"1_2", "PHYSICALFRESNELPRESETENUMPLASTIC", 32},
      {"1_2", "RUSTRGBBLUE", 43},
      {"1_2", "CEL1GRGS", 114},
      {"1_5", "SPECULARREFLAYER", 1},
      {"1_5", "PURPLEPOLYESTERLININRLCLOTH", 7},
      {"1_5", "REFLECTIONREFLAYER", 25},
      {"1_5", "GRASGKRGB1", 26},
      {"1_5", "PHYSICALFRESNELPRESETENUMPLASTICPET", 57},
      {"1_5", "PHYSICALFRESNELPRESETENUMPLEXIGLASS", 58},
      {"1_5", "PHYSICALFRESNELPRESETENUMPLASTIC", 71},
      {"1_5", "RUSTRGBBLUE", 76},
      {"1_5", "SKF1", 113},
      {"1_5", "BCOL1GKRGB", 115},
      {"1_6", "ANISOTROPICREFLAYER", 1},
      {"1_6", "WHISKEYRLFRESNEL", 25},
      {"1_6", "GRASSGRRGBKNOTS1", 26},
      {"1_6", "GRASSGRRGB", 28},
      {"1_6", "FOGDISTR", 44},
      {"1_6", "PHYSICALFRESNELPRESETENUMASPHALT", 45},
      {"1_6", "FRESNELGRADIENT", 77},  // an added gradient comes before its knots
      {"1_6", "FRESNELGRADIENTKNOTS1", 78},
      {"1_6", "RUSTGRRGB", 82},  // a gradient of "1_5" after its own
      {"1_6", "BEERTHINFILM", 134},
      {"1_6", "COLORIZERGRRGB", 153},
      {"1_6", "SKF2", 155},
      {"1_6", "BRICK3GRRGB", 164},
      {"1_6", "BRICKDIRTRGBAKNOTS1", 165},
      {"1_6", "BRICKDIRTGSKNOTS2", 170},
      {"1_6", "BRICKDIRTGS", 171},
      {"1_6", "BRICKDIRTRGBA", 172},
      {"1_6", "HATCHILLUMINATIONKNOTS2", 220},
      {"1_7", "RLWRS05DEF", 1},
      {"1_7", "SPECULARREFLAYER", 4},
      {"1_7", "GRASSGRRGBKNOTS1", 28},
      {"1_7", "HATCHILLUMINATIONKNOTS2", 222},
      {"1_8", "PHYSICALFRESNELPRESETENUMGLASS", 54},
      {"1_8", "PHYSICALFRESNELPRESETENUMIRON", 55},
      {"1_8", "PHYSICALFRESNELPRESETENUMSAPPHIRE", 62},
      {"1_8", "PHYSICALFRESNELPRESETENUMTEFLON", 63},
      {"1_8", "HATCHILLUMINATIONKNOTS2", 220},
  };
  for (const auto& c : cases) {
    const auto& shader = numbers.at(c.version).at("shader");
    const auto found = shader.find(c.set);
    EXPECT_TRUE(found != shader.end() && found->second == c.no) << c.version << " " << c.set;
  }
  for (const auto& version : numbers) {
    for (const auto& group : version.second) {
      std::vector<int> all;
      for (const auto& set : group.second) all.push_back(set.second);
      std::sort(all.begin(), all.end());
      for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], static_cast<int>(i) + 1) << version.first << " " << group.first;
    }
  }
}

// A later version holds every set of the earlier one that it does not change, with the same
// root and the same parameters; the changed and the added sets are exactly those listed.
TEST_F(DefaultTables, LaterVersionsTakeOverWhatTheyDoNotChange) {
  std::map<std::string, std::map<std::string, std::vector<std::string>>> sets;  // version -> set -> lines
  for (const std::string& line : DumpTables(*map_)) {
    if (line.compare(0, 8, "default ") != 0 || line.find(" map=shader ") == std::string::npos) continue;
    std::string body = line.substr(12);
    const std::size_t no = body.find(" no=");
    if (no != std::string::npos) body.erase(no, body.find(' ', no + 1) - no);
    const std::size_t set = body.find("set=\"") + 5;
    sets[line.substr(8, 3)][body.substr(set, body.find('"', set) - set)].push_back(body);
  }
  const struct {
    const char* from;
    const char* to;
    int kept, changed, added, removed;
  } steps[] = {
      {"1_2", "1_5", 113, 1, 35, 0},
      {"1_5", "1_6", 67, 22, 131, 60},
      {"1_6", "1_7", 218, 2, 2, 0},
      {"1_7", "1_8", 220, 0, 0, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.from) + " to " + step.to);
    int kept = 0, changed = 0, added = 0, removed = 0;
    for (const auto& set : sets[step.to]) {
      const auto before = sets[step.from].find(set.first);
      if (before == sets[step.from].end()) {
        ++added;
        continue;
      }
      std::vector<std::string> a = before->second, b = set.second;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      (a == b ? kept : changed) += 1;
    }
    for (const auto& set : sets[step.from]) removed += sets[step.to].count(set.first) == 0;
    EXPECT_EQ(kept, step.kept);
    EXPECT_EQ(changed, step.changed);
    EXPECT_EQ(added, step.added);
    EXPECT_EQ(removed, step.removed);
  }
}

// Lengths are scaled by the map that registers the rows: "PosX" of the spline knots is a length,
// that of the second spline knots is not.
TEST(DefaultTablesScale, SplineKnotPositionsFollowTheLengthScale) {
  XmlMap map(2.0);
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    EXPECT_EQ(ParamAt(map.FindShaderDefault(T(version), T("SK2")), 0), "POSX c4d=0 vt=4 value=F:25");
    EXPECT_EQ(ParamAt(map.FindShaderDefault(T(version), T("SK2")), 1), "POSY c4d=0 vt=3 value=F:0.076");
    EXPECT_EQ(ParamAt(map.FindShaderDefault(T(version), T("SK9")), 0), "POSX c4d=0 vt=4 value=F:200");
    if (version[2] != '2') {
      EXPECT_EQ(ParamAt(map.FindShaderDefault(T(version), T("SKF2")), 0), "POSX c4d=0 vt=3 value=F:1");
    }
  }
}

// The transparency presets of the channel map, bound to the transparency channel of the built-in
// channel tables.
TEST(DefaultTablesChannel, TransparencyPresetsBindToTheTransparencyChannel) {
  XmlMap map(1.0);
  for (const char* version : {"1_6", "1_7", "1_8"}) {
    SCOPED_TRACE(version);
    const DefaultMap* channelSets = map.channelDefaultMaps.Find(T(version));
    ASSERT_NE(channelSets, nullptr);
    EXPECT_EQ(channelSets->sets.Count(), 16);
    for (const auto& node : channelSets->sets) {
      const DefaultValues& set = node.value;
      ASSERT_NE(set.channel, nullptr);
      EXPECT_EQ(Utf8(set.channel->name), "CHTRA");
      ASSERT_EQ(set.params.count, 1);
      EXPECT_EQ(Utf8(set.params.items[0]->name), "REFRACTION");
      EXPECT_EQ(set.params.items[0]->c4dId, 1005);
      EXPECT_EQ(set.params.items[0]->type, 3);
      // The thin-film preset of the same material word holds the same value.
      std::string word = Utf8(node.key);
      word.resize(word.size() - std::string("TRANSPARENCYCHANNEL").size());
      DefaultValues* thinFilm = map.FindShaderDefault(T(version), T((word + "Thinfilm").c_str()));
      ASSERT_NE(thinFilm, nullptr) << word;
      EXPECT_EQ(DumpValue(thinFilm->params.items[0]->value), DumpValue(set.params.items[0]->value)) << word;
    }
    // Found by the upper-cased name that an enum value's text gives, and only by that.
    DefaultValues* glass = map.FindChannelDefault(T(version), UpperKey(T("GlassTransparencyChannel")));
    EXPECT_EQ(ParamAt(glass, 0), "REFRACTION c4d=1005 vt=3 value=F:1.517");
    EXPECT_EQ(map.FindChannelDefault(T(version), T("GlassTransparencyChannel")), nullptr);
    // Every transparency preset value names a set of the channel map.
    int named = 0;
    for (const auto& entry : *map.enumMaps.Find(T(version))->Find(132)) {
      if (ValueKind(entry.value.data) != VALUE_TEXT) continue;
      ++named;
      EXPECT_NE(map.FindChannelDefault(T(version), UpperKey(TextOfValue(entry.value.data))), nullptr)
          << Utf8(entry.key);
    }
    EXPECT_EQ(named, 16);
    // Channel codes are matched as given: a set made with the transparency channel's code in lower
    // case binds no channel and is not made.
    EXPECT_EQ(map.CreateChannelDefaultValues(map.channelDefaultMaps.Find(T(version)), "LowerSet", "chtra"), nullptr);
    EXPECT_EQ(map.channelDefaultMaps.Find(T(version))->sets.Count(), 16);
    // The shader sets are the same with or without the channel map.
    EXPECT_EQ(map.shaderDefaultMaps.Find(T(version))->sets.Count(), version[2] == '7' ? 222 : 220);
  }
}

}  // namespace
}  // namespace kirvo::library
