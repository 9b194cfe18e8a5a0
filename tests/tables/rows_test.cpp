// The form every table row must have before any loader sees it: checked over every table of
// every built-in version, so that a transcription slip fails here rather than in a material.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "KIRVO_scenelib_Tables.h"

namespace kirvo_material {
namespace {

bool IsLink(std::int32_t valueType) { return valueType > 1000; }
bool IsEnum(std::int32_t valueType) { return valueType >= 101 && valueType <= 999; }

// Why a default does not fit its value-type code, or "" when it does.
std::string DefaultMisfit(std::int32_t vt, const RowValue& v) {
  if (v.kind == RowValue::kNone) return IsLink(vt) ? "" : "no default on a parameter that is no link";
  const bool text = v.kind == RowValue::kText && v.text != nullptr;
  if (vt == 1 || vt == 2) return v.kind == RowValue::kInt ? "" : "not an integer";
  if (vt == 7) return v.kind == RowValue::kFloat && v.degrees == 1 ? "" : "not a real in degrees";
  if (vt >= 3 && vt <= 6) return v.kind == RowValue::kFloat && v.degrees == 0 ? "" : "not a real";
  if (vt == 9) return v.kind == RowValue::kVector && v.degrees == 7 ? "" : "not a vector in degrees";
  if (vt >= 8 && vt <= 12) return v.kind == RowValue::kVector && v.degrees == 0 ? "" : "not a vector";
  if (vt == 13 || IsEnum(vt) || IsLink(vt)) return text ? "" : "not a text";
  return "unknown value type";
}

TEST(TableRows, VersionsAreTheFiveInBuildOrder) {
  const char* expected[] = {"1_2", "1_5", "1_6", "1_7", "1_8"};
  ASSERT_EQ(kBuiltInVersionCount, 5u);
  for (std::size_t i = 0; i < kBuiltInVersionCount; ++i) EXPECT_STREQ(kBuiltInVersions[i].name, expected[i]);
}

TEST(TableRows, EnumRowsHoldEachCodeInOneRunWithNamesAndNonNegativeValues) {
  for (std::size_t i = 0; i < kBuiltInVersionCount; ++i) {
    const VersionTables& v = kBuiltInVersions[i];
    if (!v.enums) continue;
    std::set<std::int32_t> seen;
    std::int32_t current = -1;
    v.enums->ForEach([&](const EnumRow& row) {
      SCOPED_TRACE(std::string(v.name) + " code " + std::to_string(row.code));
      if (row.code != current) {
        EXPECT_TRUE(seen.insert(row.code).second) << "the code comes back after another";
        current = row.code;
      }
      EXPECT_TRUE(row.code >= 101 && row.code <= 999);
      ASSERT_NE(row.name, nullptr);
      EXPECT_GT(std::strlen(row.name), 0u);
      EXPECT_GE(row.value, 0);
      if (row.payload) {
        EXPECT_GT(std::strlen(row.payload), 0u);
      }
    });
  }
}

// Shader and channel tables: a group row first, only the family's own group rows, and every
// default in the form its value type asks for.
void CheckParamTable(const char* version, const RowTable<ParamTableRow>& table, ParamTableRow::Role group) {
  bool first = true;
  const char* owner = "";
  table.ForEach([&](const ParamTableRow& row) {
    SCOPED_TRACE(std::string(version) + " " + owner + " " + (row.name ? row.name : "(null)"));
    ASSERT_NE(row.name, nullptr);
    if (first) {
      EXPECT_EQ(row.role, group) << "the table starts with a parameter row";
    }
    first = false;
    if (row.role != ParamTableRow::kParam) {
      EXPECT_EQ(row.role, group) << "a group row of another family";
      owner = row.name;
      return;
    }
    EXPECT_EQ(DefaultMisfit(row.type, row.value), "");
  });
}

TEST(TableRows, ShaderAndChannelRowsStartWithTheirGroupAndDefaultsFitTheValueType) {
  for (std::size_t i = 0; i < kBuiltInVersionCount; ++i) {
    const VersionTables& v = kBuiltInVersions[i];
    if (v.shaders) CheckParamTable(v.name, *v.shaders, ParamTableRow::kKind);
    if (v.channels) CheckParamTable(v.name, *v.channels, ParamTableRow::kChannel);
  }
}

// Default rows: a set row first; a set of a family gets exactly one bare value for each of the
// family's parameters; named values belong to sets of no family.
TEST(TableRows, DefaultRowsStartWithASetAndFamiliesGetOneValueEachParameter) {
  for (std::size_t i = 0; i < kBuiltInVersionCount; ++i) {
    const VersionTables& v = kBuiltInVersions[i];
    if (!v.defaults) continue;
    const DefaultRow* set = nullptr;
    std::size_t bare = 0;
    auto closeSet = [&] {
      if (set && set->family) {
        EXPECT_EQ(bare, set->family->count) << v.name << " " << set->name << ": values for its family";
      }
    };
    v.defaults->ForEach([&](const DefaultRow& row) {
      if (row.role != DefaultRow::kValue) {
        closeSet();
        set = &row;
        bare = 0;
        ASSERT_NE(row.name, nullptr);
        if (row.role == DefaultRow::kChannelSet) {
          EXPECT_NE(row.channel, nullptr);
        }
        if (row.family) {
          EXPECT_EQ(row.role == DefaultRow::kChannelSet, row.family->channel != nullptr) << row.name;
          EXPECT_EQ(row.rootId, row.family->rootId) << row.name;
        }
        return;
      }
      ASSERT_NE(set, nullptr) << v.name << ": the table starts with a value row";
      SCOPED_TRACE(std::string(v.name) + " " + set->name);
      const RowValue& value = row.value;
      EXPECT_TRUE(value.kind == RowValue::kFloat || value.kind == RowValue::kVector ||
                  (value.kind == RowValue::kText && value.text != nullptr));
      EXPECT_EQ(value.degrees, 0) << "a default set passes no degrees";
      if (row.name) {
        EXPECT_EQ(set->family, nullptr) << "a named value in a set of a family";
        return;
      }
      ASSERT_NE(set->family, nullptr) << "a bare value in a set of no family";
      ++bare;
    });
    closeSet();
  }
}

}  // namespace
}  // namespace kirvo_material
