// The material channel tables as the map holds them: totals, the versions that share rows and
// where they differ, lookups only by upper-cased keys, length scaling of defaults, and the defaults
// that name enum values and default sets of the same version.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KIRVO_import_XmlMap.h"
#include "TableDump.h"

namespace kirvo::library {
namespace {

// Builds Text from ASCII in the scenelib code-table encoding that every key lookup here uses.
Text T(const char* ascii) { return Text(ascii, scenelib::kEncodingCodeTable); }

// The five versions the resolution test walks.
const char* const kVersions[] = {"1_2", "1_5", "1_6", "1_7", "1_8"};

class ChannelTables : public ::testing::Test {
 protected:
  // A single map with scale 1.0 serves the whole suite and is deleted after its last test; the
  // tests only read it.
  static void SetUpTestSuite() { map_ = new XmlMap(1.0); }
  static void TearDownTestSuite() {
    delete map_;
    map_ = nullptr;
  }
  // "c4d=<id> vt=<type> default=<value>" of a row, or "missing".
  static std::string Row(XmlMap& map, const char* version, const char* code, const char* name) {
    const MatParam* row =
        XmlMap::FindMatParam(XmlMap::FindMatChannel(map.FindMatChannelMap(T(version)), T(code)), T(name));
    // A null row prints "missing", which is how the expectation tables mark rows a version lacks.
    if (!row) return "missing";
    return "c4d=" + std::to_string(row->c4dId) + " vt=" + std::to_string(row->type) +
           " default=" + DumpValue(row->defaultValue);
  }
  // The dump lines of one version's channels, the version's name taken out.
  static std::vector<std::string> ChannelLines(const char* version) {
    std::vector<std::string> out;
    const std::string head = std::string("channel ") + version + " ";
    // Each call dumps the whole map again and keeps the lines starting "channel <version> ",
    // stripped of that prefix; e.g. "channel 1_6 chan=..." becomes "chan=...", so two versions
    // compare line by line.
    for (const std::string& line : DumpTables(*map_)) {
      if (line.compare(0, head.size(), head) == 0) out.push_back(line.substr(head.size()));
    }
    return out;
  }
  static XmlMap* map_;
};
XmlMap* ChannelTables::map_ = nullptr;

TEST_F(ChannelTables, TotalsPerVersion) {
  const struct {
    const char* version;
    int channels, rows;
  } totals[] = {{"1_2", 15, 144}, {"1_5", 14, 127}, {"1_6", 14, 128}, {"1_7", 14, 128}, {"1_8", 14, 128}};
  for (const auto& t : totals) {
    SCOPED_TRACE(t.version);
    const MatChannelMap* channels = map_->FindMatChannelMap(T(t.version));
    ASSERT_NE(channels, nullptr);
    int rows = 0;
    for (const auto& channel : *channels) {
      rows += channel.value.params.Count();
      // Each channel's stored name must equal its map key.
      EXPECT_EQ(Utf8(channel.value.name), Utf8(channel.key));
      // Only the grass channel makes a material of its own.
      EXPECT_EQ(channel.value.materialType, Utf8(channel.key) == "CHGRA" ? 1028461 : 0) << Utf8(channel.key);
    }
    EXPECT_EQ(channels->Count(), t.channels);
    EXPECT_EQ(rows, t.rows);
    const MatChannel* grass = XmlMap::FindMatChannel(map_->FindMatChannelMap(T(t.version)), T("CHGRA"));
    ASSERT_NE(grass, nullptr);
    // The grass channel must have number 21 in every version.
    EXPECT_EQ(grass->number, 21);
  }
}

TEST_F(ChannelTables, LaterVersionsShareOneTable) {
  const std::vector<std::string> v6 = ChannelLines("1_6");
  // 14 channel head lines plus 128 row lines, matching the 1_6 totals above.
  ASSERT_EQ(v6.size(), 14u + 128u);
  // Whole-list equality shows that 1_7 and 1_8 match 1_6 line for line, in dump order.
  EXPECT_EQ(ChannelLines("1_7"), v6);
  EXPECT_EQ(ChannelLines("1_8"), v6);
}

// Every point where "1_5" and "1_2" differ from "1_8", and a row that all share.
TEST_F(ChannelTables, EarlierVersionsDifferOnlyWhereTheirSchemesDid) {
  XmlMap& m = *map_;
  const struct {
    const char* code;
    const char* name;
    const char *v12, *v15, *v18;
  } rows[] = {
      {"CHCOL", "STATE", "c4d=2000 vt=1 default=I:1", "c4d=2000 vt=1 default=I:1", "c4d=2000 vt=1 default=I:1"},
      {"CHCOL", "MODEL", "missing", "c4d=2110 vt=117 default=S:\"LAMBERTIAN\"", "c4d=2110 vt=117 default=S:\"LAMBERTIAN\""},
      {"CHCOL", "ROUGHNESS", "missing", "c4d=1135 vt=5 default=F:0.5", "c4d=1135 vt=5 default=F:0.5"},
      {"CHILL", "MODEL", "c4d=1134 vt=105 default=S:\"BLINN\"", "missing", "missing"},
      {"CHILL", "DIFFUSEFALLOFF", "c4d=1136 vt=5 default=F:0", "missing", "missing"},
      {"CHILL", "DIFFUSELEVEL", "c4d=1138 vt=5 default=F:1", "missing", "missing"},
      {"CHILL", "ROUGHNESS", "c4d=1135 vt=5 default=F:0.5", "missing", "missing"},
      {"CHTRA", "TRAREFPRE", "missing", "missing", "c4d=2409 vt=132 default=S:\"CUSTOM\""},
      {"CHBUM", "PARALLAXOFFSET", "missing", "missing", "c4d=10110 vt=3 default=F:0"},
      {"CHBUM", "PARALLAXSAMPLES", "missing", "missing", "c4d=10111 vt=2 default=I:8"},
      {"CHGLO", "RADIUS", "c4d=1021 vt=3 default=F:10", "c4d=1021 vt=3 default=F:10", "c4d=1021 vt=4 default=F:10"},
      {"CHRFL", "RLS", "missing", "missing", "c4d=0 vt=1916 default=none"},
      {"CHRFL", "REFLAYER1", "missing", "c4d=0 vt=1914 default=none", "missing"},
      {"CHRFL", "REFLAYER2", "missing", "c4d=0 vt=1914 default=S:\"REFLECTIONREFLAYER\"", "missing"},
      {"CHRFL", "REFLAYERT", "missing", "c4d=0 vt=1914 default=none", "missing"},
      {"CHRFL", "GLOSPEBRI", "missing", "c4d=32960 vt=5 default=F:1", "c4d=32960 vt=5 default=F:1"},
      {"CHREF", "USEBUMP", "c4d=8110 vt=1 default=I:1", "missing", "missing"},
      {"CHREF", "ACCURACY", "c4d=1131 vt=5 default=F:0.5", "missing", "missing"},
      {"CHSPE", "MODE", "c4d=1018 vt=114 default=S:\"PLASTIC\"", "missing", "missing"},
      {"CHSPE", "INNERWIDTH", "c4d=1139 vt=5 default=F:0", "missing", "missing"},
      {"CHENV", "MIXMODE", "c4d=2603 vt=101 default=S:\"MULTIPLY\"", "c4d=2603 vt=101 default=S:\"MULTIPLY\"",
       "c4d=2603 vt=101 default=S:\"MULTIPLY\""},
      {"CHGRA", "COLOR", "c4d=10001 vt=1004 default=S:\"GRASSGRRGB\"", "c4d=10001 vt=1004 default=S:\"GRASSGRRGB\"",
       "c4d=10001 vt=1004 default=S:\"GRASSGRRGB\""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.code) + "." + r.name);
    // Each row is checked in three versions. "missing" means the version lacks the row; a value
    // that differs, such as RADIUS with vt 3 in 1_2 and 1_5 but vt 4 in 1_8, marks a changed row.
    EXPECT_EQ(Row(m, "1_2", r.code, r.name), r.v12);
    EXPECT_EQ(Row(m, "1_5", r.code, r.name), r.v15);
    EXPECT_EQ(Row(m, "1_8", r.code, r.name), r.v18);
  }
  // Each channel's row count per version: only those named here differ from "1_8".
  const struct {
    const char* code;
    int v12, v15, v18;
  } counts[] = {{"CHCOL", 6, 10, 10}, {"CHTRA", 17, 17, 18}, {"CHREF", 12, -1, -1}, {"CHRFL", -1, 6, 4},
                {"CHBUM", 4, 4, 6},   {"CHSPE", 11, -1, -1}, {"CHILL", 18, 14, 14}, {"CHDIS", 13, 13, 13},
                {"CHGRA", 11, 11, 11}};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.code);
    // -1 means the version lacks the channel entirely; e.g. CHREF exists only in 1_2, with 12
    // rows, and CHRFL only from 1_5 on.
    const int want[] = {c.v12, c.v15, c.v18};
    const char* versions[] = {"1_2", "1_5", "1_8"};
    for (int i = 0; i < 3; ++i) {
      const MatChannel* channel = XmlMap::FindMatChannel(m.FindMatChannelMap(T(versions[i])), T(c.code));
      EXPECT_EQ(channel ? channel->params.Count() : -1, want[i]) << versions[i];
    }
  }
}

TEST_F(ChannelTables, LookupsNeedUpperCasedKeys) {
  EXPECT_EQ(Row(*map_, "1_8", "CHCOL", "STATE"), "c4d=2000 vt=1 default=I:1");
  // Codes and names are matched case-sensitively, so a mixed-case or lower-case key misses.
  EXPECT_EQ(Row(*map_, "1_8", "CHCOL", "State"), "missing");
  EXPECT_EQ(Row(*map_, "1_8", "chcol", "STATE"), "missing");
  // The collector's lookups upper-case the record's names first.
  EXPECT_EQ(Row(*map_, "1_8", Utf8(UpperKey(T("chcol"))).c_str(), Utf8(UpperKey(T("state"))).c_str()),
            "c4d=2000 vt=1 default=I:1");
}

TEST(ChannelTablesScaled, LengthDefaultsFollowTheMapsScale) {
  // At scale 2.0, length defaults double; e.g. 1_8 RADIUS reads 20 where the scale-1 map holds 10.
  XmlMap map(2.0);
  auto value = [&](const char* version, const char* code, const char* name) {
    const MatParam* row =
        XmlMap::FindMatParam(XmlMap::FindMatChannel(map.FindMatChannelMap(T(version)), T(code)), T(name));
    return row ? DumpValue(row->defaultValue) : std::string("missing");
  };
  EXPECT_EQ(value("1_8", "CHFOG", "DISTANCE"), "F:20");
  EXPECT_EQ(value("1_8", "CHGRA", "WIDTH"), "F:0.04");
  EXPECT_EQ(value("1_8", "CHGLO", "RADIUS"), "F:20");
  EXPECT_EQ(value("1_5", "CHGLO", "RADIUS"), "F:10");  // a plain real before "1_6"
  // 1_2 keeps the unscaled 10, like 1_5.
  EXPECT_EQ(value("1_2", "CHGLO", "RADIUS"), "F:10");
  EXPECT_EQ(value("1_2", "CHTRA", "ABSORPTIONDISTANCE"), "F:2");
  EXPECT_EQ(value("1_2", "CHILL", "RADIUS"), "F:0.2");
  // Not lengths: unscaled.
  EXPECT_EQ(value("1_8", "CHGRA", "DENSITY"), "F:0.15");
  EXPECT_EQ(value("1_8", "CHBUM", "PARALLAXSAMPLES"), "I:8");
}

// Every enum default names a value of its enum type, every link default a default set of the
// linked kind, every shader-typed row a kind, all in the row's own version; the rows without a
// Cinema 4D id are exactly the grass switch and the reflectance roots.
TEST_F(ChannelTables, DefaultsAndKindsResolveWithinTheirVersion) {
  std::vector<std::string> withoutId;
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    const MatChannelMap* channels = map_->FindMatChannelMap(T(version));
    ASSERT_NE(channels, nullptr);
    int enums = 0, sets = 0;
    for (const auto& channel : *channels) {
      for (const auto& row : channel.value.params) {
        const MatParam& p = row.value;
        const std::string where = Utf8(channel.key) + "." + Utf8(row.key);
        // Rows with a Cinema 4D id of 0 are collected across all versions and compared once at the
        // end.
        if (p.c4dId == 0) withoutId.push_back(std::string(version) + " " + where);
        const bool text = ValueKind(p.defaultValue) == VALUE_TEXT;
        // An enum-typed row must default to text naming a value of that enum in the same version.
        if (p.type >= XMLTYPE_FIRST_ENUM && p.type <= XMLTYPE_LAST_ENUM) {
          ASSERT_TRUE(text) << where;
          EXPECT_NE(map_->FindChannelEnum(T(version), static_cast<UInt32>(p.type), TextOfValue(p.defaultValue)), nullptr)
              << where;
          ++enums;
        } else if (p.type > XMLTYPE_SHADER_LINK_ABOVE) {
          EXPECT_NE(map_->FindShaderKindById(T(version), static_cast<UInt32>(p.type)), nullptr) << where;
          if (text) {
            const DefaultValues* set = map_->FindShaderDefault(T(version), TextOfValue(p.defaultValue));
            ASSERT_NE(set, nullptr) << where;
            EXPECT_EQ(set->shaderId, p.type) << where;
            ++sets;
          }
        } else {
          // Any other type must not default to text.
          EXPECT_FALSE(text) << where;
        }
      }
    }
    // version[2] is the digit after "1_", so 1_2 expects 11 enum rows, 1_5 expects 8 and the rest
    // expect 9.
    EXPECT_EQ(enums, version[2] == '2' ? 11 : version[2] == '5' ? 8 : 9);
    // 1_5 expects two link rows with a set default and the other versions one each.
    EXPECT_EQ(sets, version[2] == '5' ? 2 : 1);
  }
  // Sorting makes the comparison independent of the map's walk order.
  std::sort(withoutId.begin(), withoutId.end());
  EXPECT_EQ(withoutId, (std::vector<std::string>{"1_2 CHGRA.STATE", "1_5 CHGRA.STATE", "1_5 CHRFL.REFLAYER1",
                                                 "1_5 CHRFL.REFLAYER2", "1_5 CHRFL.REFLAYERT", "1_6 CHGRA.STATE",
                                                 "1_6 CHRFL.RLS", "1_7 CHGRA.STATE", "1_7 CHRFL.RLS",
                                                 "1_8 CHGRA.STATE", "1_8 CHRFL.RLS"}));
}

}  // namespace
}  // namespace kirvo::library
