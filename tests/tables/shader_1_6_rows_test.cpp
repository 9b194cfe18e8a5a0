// The shader tables "1_6", "1_7" and "1_8" as rows: their totals, the order of their kinds, how
// the two later versions are made of the rows of "1_6", the references between tables, and the
// irregular rows that lookups must meet exactly as the exporter writes them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KIRVO_scenelib_Tables.h"

namespace kirvo_material {
namespace {

// The map's key rule: a to z and the code units 228, 246 and 252 lose 32.
std::string Key(const char* name) {
  std::string key(name);
  for (char& c : key) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || u == 228 || u == 246 || u == 252) c = static_cast<char>(u - 32);
  }
  return key;
}

bool IsLink(std::int32_t valueType) { return valueType > 1000; }
bool IsEnum(std::int32_t valueType) { return valueType >= 101 && valueType <= 999; }
bool IsLayerKind(std::int32_t kindId) { return kindId >= 1901 && kindId <= 1999; }

struct KindRows {
  const ShaderRow* kind;
  std::vector<const ShaderRow*> params;
};

// One version's shader table as kinds in registration order, each with its parameter rows.
struct Version {
  const char* name = nullptr;
  std::vector<KindRows> kinds;
  std::vector<const ShaderRow*> rows;  // every row in order, the very rows the table holds
  const RowTable<EnumRow>* enums = nullptr;

  const KindRows* Find(const char* kindName) const {
    for (const KindRows& k : kinds)
      if (Key(k.kind->name) == Key(kindName)) return &k;
    return nullptr;
  }
  const KindRows* FindId(std::int32_t id) const {
    for (const KindRows& k : kinds)
      if (k.kind->id == id) return &k;
    return nullptr;
  }
  const ShaderRow* Param(const char* kindName, const char* paramName) const {
    const KindRows* k = Find(kindName);
    if (!k) return nullptr;
    for (const ShaderRow* p : k->params)
      if (Key(p->name) == Key(paramName)) return p;
    return nullptr;
  }
  // The enum entry of a code and name, or null.
  const EnumRow* Enum(std::int32_t code, const char* name) const {
    const EnumRow* found = nullptr;
    enums->ForEach([&](const EnumRow& row) {
      if (!found && row.code == code && Key(row.name) == Key(name)) found = &row;
    });
    return found;
  }
};

Version Load(const char* name) {
  Version v;
  for (std::size_t i = 0; i < kBuiltInVersionCount; ++i) {
    if (std::strcmp(kBuiltInVersions[i].name, name) != 0) continue;
    v.name = kBuiltInVersions[i].name;
    v.enums = kBuiltInVersions[i].enums;
    if (!kBuiltInVersions[i].shaders) break;
    kBuiltInVersions[i].shaders->ForEach([&](const ShaderRow& row) {
      v.rows.push_back(&row);
      if (row.role == ShaderRow::kKind)
        v.kinds.push_back(KindRows{&row, {}});
      else if (!v.kinds.empty())
        v.kinds.back().params.push_back(&row);
    });
  }
  return v;
}

const char* const kVersions[] = {"1_6", "1_7", "1_8"};

TEST(ShaderRows_1_6, TotalsPerVersion) {
  struct Totals {
    const char* version;
    std::size_t kinds, params, withDefault, withoutDefault, angles, lengths;
  } const totals[] = {
      {"1_6", 96, 727, 630, 97, 16, 11},
      {"1_7", 103, 734, 630, 104, 16, 11},
      {"1_8", 103, 736, 632, 104, 16, 11},
  };
  for (const Totals& t : totals) {
    SCOPED_TRACE(t.version);
    const Version v = Load(t.version);
    ASSERT_NE(v.enums, nullptr);
    std::size_t params = 0, withDefault = 0, angles = 0, lengths = 0;
    for (const KindRows& k : v.kinds) {
      params += k.params.size();
      for (const ShaderRow* p : k.params) {
        withDefault += p->value.kind != RowValue::kNone;
        angles += p->type == 7 || p->type == 9;
        lengths += p->type == 4 || p->type == 11;
      }
    }
    EXPECT_EQ(v.kinds.size(), t.kinds);
    EXPECT_EQ(params, t.params);
    EXPECT_EQ(withDefault, t.withDefault);
    EXPECT_EQ(params - withDefault, t.withoutDefault);
    EXPECT_EQ(angles, t.angles);
    EXPECT_EQ(lengths, t.lengths);
  }
}

// The kinds stand in groups: the layer components, the layer kinds, then the shader kinds 1001
// to 1078 without a gap, and the layer effects last. "1_7" and "1_8" put the seven new layer
// components between the first six and the layer.
TEST(ShaderRows_1_6, KindsStandInTheirGroupsWithTheEffectsLast) {
  auto range = [](std::vector<std::int32_t>& ids, std::int32_t first, std::int32_t last) {
    for (std::int32_t id = first; id <= last; ++id) ids.push_back(id);
  };
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    const bool split = std::strcmp(version, "1_6") != 0;
    std::vector<std::int32_t> expected;
    range(expected, 1901, split ? 1913 : 1906);
    range(expected, 1914, 1916);
    range(expected, 1001, 1078);
    range(expected, 2001, 2009);
    std::vector<std::int32_t> ids;
    for (const KindRows& k : Load(version).kinds) ids.push_back(k.kind->id);
    EXPECT_EQ(ids, expected);
  }
}

// Counts the tables state for single kinds and for runs of kinds (first to last, inclusive).
TEST(ShaderRows_1_6, KindAndGroupParameterCounts) {
  struct Count {
    const char* version;
    const char* first;
    const char* last;
    std::size_t params;
  } const counts[] = {
      {"1_6", "RLColor", "RLColor", 5},       {"1_6", "RLMask", "RLMask", 4},
      {"1_6", "RLAniso", "RLAniso", 30},      {"1_6", "RLCloth", "RLCloth", 27},
      {"1_6", "RefLayer", "RefLayer", 37},    {"1_7", "RefLayer", "RefLayer", 18},
      {"1_8", "RefLayer", "RefLayer", 18},    {"1_6", "ShImage", "ShImage", 9},
      {"1_6", "ShLumas", "ShLumas", 42},      {"1_6", "ShBrick", "ShBrick", 46},
      {"1_6", "BrTexDet", "BrTexDet", 6},     {"1_6", "AltTexDet", "AltTexDet", 6},
      {"1_6", "GapTexDet", "GapTexDet", 4},   {"1_6", "ShHatch", "ShHatch", 41},
      {"1_6", "ShVariation", "ShVariation", 5}, {"1_7", "ShVariation", "ShVariation", 5},
      {"1_8", "ShVariation", "ShVariation", 7}, {"1_6", "ShStarfield", "ShStarfield", 0},
      {"1_6", "GradientBase", "GradientBase", 0}, {"1_6", "BaseShader", "BaseShader", 0},
      {"1_6", "EffectsBaseShader", "EffectsBaseShader", 0},
      // the surface shaders, the variation group, the filter group, the sketch group
      {"1_6", "ShChecker", "ShNormal", 114},  {"1_8", "ShChecker", "ShNormal", 114},
      {"1_6", "SeedMode", "GradCurves", 64},  {"1_7", "SeedMode", "GradCurves", 64},
      {"1_8", "SeedMode", "GradCurves", 66},  {"1_6", "ShFilter", "ShPixel", 52},
      {"1_8", "ShFilter", "ShPixel", 52},     {"1_6", "ShNormalDir", "ShWeath", 94},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(std::string(c.version) + " " + c.first + ".." + c.last);
    const Version v = Load(c.version);
    const KindRows* first = v.Find(c.first);
    const KindRows* last = v.Find(c.last);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    ASSERT_LE(first, last);
    std::size_t params = 0;
    for (const KindRows* k = first; k <= last; ++k) params += k->params.size();
    EXPECT_EQ(params, c.params);
  }
  // The sketch group's rows without a default: the four texture links.
  const Version v16 = Load("1_6");
  std::size_t withoutDefault = 0;
  for (const KindRows* k = v16.Find("ShNormalDir"); k <= v16.Find("ShWeath"); ++k)
    for (const ShaderRow* p : k->params) withoutDefault += p->value.kind == RowValue::kNone;
  EXPECT_EQ(withoutDefault, 7u);
}

// "1_7" takes the reflectance layer's rows 5 to 30 of "1_6" as the rows of its seven new
// component kinds: the same rows, not copies, in the same order.
TEST(ShaderRows_1_6, NewComponentKindsOf_1_7_HoldTheLayerRowsOf_1_6) {
  const Version v16 = Load("1_6");
  const Version v17 = Load("1_7");
  const KindRows* layer16 = v16.Find("RefLayer");
  ASSERT_NE(layer16, nullptr);
  ASSERT_EQ(layer16->params.size(), 37u);

  struct Component {
    const char* kind;
    std::int32_t id;
    const char* link;
    std::size_t rows;
  } const components[] = {
      {"RLWRS", 1907, "RLWR", 2}, {"RLFOS", 1908, "RLFO", 2}, {"RLIWS", 1909, "RLIW", 2},
      {"RLROS", 1910, "RLRO", 2}, {"RLRSS", 1911, "RLRS", 3}, {"RLSSS", 1912, "RLSS", 3},
      {"RLBSS", 1913, "RLBS", 12},
  };
  std::vector<const ShaderRow*> moved;
  for (const Component& c : components) {
    SCOPED_TRACE(c.kind);
    const KindRows* k = v17.Find(c.kind);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind->id, c.id);
    EXPECT_EQ(k->kind->parent, 0);
    EXPECT_EQ(k->kind->type, 0);
    EXPECT_EQ(k->params.size(), c.rows);
    moved.insert(moved.end(), k->params.begin(), k->params.end());
    EXPECT_EQ(v16.FindId(c.id), nullptr) << "the id is new in 1_7";
  }
  const std::vector<const ShaderRow*> rows5to30(layer16->params.begin() + 4, layer16->params.begin() + 30);
  EXPECT_EQ(moved, rows5to30);

  // The layer of "1_7": its first four rows, the seven links in the order of the kinds, then
  // its last seven rows, the very rows of "1_6".
  const KindRows* layer17 = v17.Find("RefLayer");
  ASSERT_NE(layer17, nullptr);
  EXPECT_EQ(layer17->kind, layer16->kind);
  ASSERT_EQ(layer17->params.size(), 18u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(layer17->params[i], layer16->params[i]);
  for (std::size_t i = 0; i < 7; ++i) {
    const ShaderRow& link = *layer17->params[4 + i];
    EXPECT_STREQ(link.name, components[i].link);
    EXPECT_EQ(link.id, 0);
    EXPECT_EQ(link.type, components[i].id);
    EXPECT_EQ(link.value.kind, RowValue::kNone);
  }
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(layer17->params[11 + i], layer16->params[30 + i]);
  EXPECT_EQ(v17.Param("RefLayer", "WidthRough"), nullptr);
  EXPECT_NE(v16.Param("RefLayer", "WidthRough"), nullptr);
}

// Every other kind of "1_7" is its "1_6" kind with the same rows; "1_8" is "1_7" with exactly
// two rows more, right after the variation shader's last link.
TEST(ShaderRows_1_6, LaterVersionsShareEveryOtherRowOf_1_6) {
  const Version v16 = Load("1_6");
  const Version v17 = Load("1_7");
  const Version v18 = Load("1_8");
  for (const KindRows& k : v16.kinds) {
    if (std::strcmp(k.kind->name, "RefLayer") == 0) continue;
    SCOPED_TRACE(k.kind->name);
    const KindRows* same = v17.Find(k.kind->name);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->kind, k.kind);
    EXPECT_EQ(same->params, k.params);
  }

  std::vector<const ShaderRow*> rows = v18.rows;
  ASSERT_EQ(rows.size(), v17.rows.size() + 2);
  const ShaderRow* o = v18.Param("ShVariation", "O");
  ASSERT_NE(o, nullptr);
  std::size_t at = 0;
  while (at < rows.size() && rows[at] != o) ++at;
  ASSERT_LT(at + 3, rows.size());
  const ShaderRow& x = *rows[at + 1];
  const ShaderRow& y = *rows[at + 2];
  EXPECT_STREQ(x.name, "UVWTilOffX");
  EXPECT_EQ(x.id, 40008);
  EXPECT_STREQ(y.name, "UVWTilOffY");
  EXPECT_EQ(y.id, 40009);
  for (const ShaderRow* r : {&x, &y}) {
    EXPECT_EQ(r->type, 5);
    EXPECT_EQ(r->value.kind, RowValue::kFloat);
    EXPECT_EQ(r->value.x, 0.0);
  }
  EXPECT_STREQ(rows[at + 3]->name, "ShThinfilm");
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at) + 1, rows.begin() + static_cast<std::ptrdiff_t>(at) + 3);
  EXPECT_EQ(rows, v17.rows);
  EXPECT_EQ(v17.Param("ShVariation", "UVWTilOffX"), nullptr);
  EXPECT_EQ(v18.Param("UVWVar", "UVWTilOffX"), nullptr);
}

// Names and ids are unique, every enum default names a value of its code in the same version,
// every parent and every linked kind is a kind of the same version registered before the child,
// and no parameter name stands twice on a chain of parents.
TEST(ShaderRows_1_6, ReferencesResolveWithinTheVersion) {
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    const Version v = Load(version);
    ASSERT_NE(v.enums, nullptr);
    std::set<std::string> kindNames;
    std::set<std::int32_t> kindIds;
    std::map<std::int32_t, const KindRows*> byId;
    for (const KindRows& k : v.kinds) byId[k.kind->id] = &k;
    for (const KindRows& k : v.kinds) {
      SCOPED_TRACE(k.kind->name);
      EXPECT_TRUE(kindNames.insert(Key(k.kind->name)).second) << "kind name twice";
      EXPECT_TRUE(kindIds.insert(k.kind->id).second) << "kind id twice";
      if (k.kind->parent != 0) {
        EXPECT_TRUE(kindIds.count(k.kind->parent)) << "parent " << k.kind->parent << " not registered before";
      }
      std::set<std::string> own;
      for (const ShaderRow* p : k.params) {
        SCOPED_TRACE(p->name);
        EXPECT_TRUE(own.insert(Key(p->name)).second) << "parameter name twice";
        for (const char* c = p->name; *c; ++c)
          EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(*c)) || *c == ' ' || *c == '_');
        if (IsLink(p->type)) {
          EXPECT_TRUE(byId.count(p->type)) << "links no kind";
        }
        if (IsEnum(p->type)) {
          ASSERT_EQ(p->value.kind, RowValue::kText);
          EXPECT_NE(v.Enum(p->type, p->value.text), nullptr) << "enum " << p->type << " has no " << p->value.text;
        }
      }
      // The chain of parents adds no name the kind or a nearer parent has.
      for (std::int32_t parent = k.kind->parent; parent > 0 && byId.count(parent);) {
        const KindRows& up = *byId.at(parent);
        for (const ShaderRow* p : up.params)
          EXPECT_TRUE(own.insert(Key(p->name)).second) << p->name << " again on parent " << up.kind->name;
        parent = up.kind->parent;
      }
    }
  }
}

// The offsets of the reflectance layer kinds share one block of 512 parameters per layer: every
// offset lies below 512 and is used by one row of one kind only, so the components of a layer
// never set each other's parameters. The links to components have no id and no default.
TEST(ShaderRows_1_6, LayerOffsetsFitOneBlockAndNeverCollide) {
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    const Version v = Load(version);
    std::map<std::int32_t, std::string> offsets;
    std::size_t links = 0;
    for (const KindRows& k : v.kinds) {
      if (!IsLayerKind(k.kind->id)) continue;
      EXPECT_EQ(k.kind->type, 0) << k.kind->name;
      EXPECT_EQ(k.kind->parent, std::strcmp(k.kind->name, "RefLayerT") == 0 ? 1914 : 0) << k.kind->name;
      for (const ShaderRow* p : k.params) {
        const std::string where = std::string(k.kind->name) + "." + p->name;
        if (p->type >= 1901 && p->type <= 1913) {
          ++links;
          EXPECT_EQ(p->id, 0) << where;
          EXPECT_EQ(p->value.kind, RowValue::kNone) << where;
          continue;
        }
        if (p->id == 0) continue;
        EXPECT_GT(p->id, 0) << where;
        EXPECT_LT(p->id, 512) << where;
        const auto placed = offsets.emplace(p->id, where);
        EXPECT_TRUE(placed.second) << where << " uses offset " << p->id << " of " << placed.first->second;
      }
    }
    EXPECT_EQ(links, std::strcmp(version, "1_6") == 0 ? 6u : 13u);
  }
}

// A group link (id 0) hands its group kind's parameters to the shader of the kind that holds it:
// the group kinds make no shader of their own, and the holder and its groups use each of the
// shader's parameter ids once.
TEST(ShaderRows_1_6, GroupLinksPointAtGroupsWhoseIdsDoNotCollideWithTheHolder) {
  struct Holder {
    const char* kind;
    std::vector<std::int32_t> groups;
  } const holders[] = {
      {"ShBrick", {1066, 1062, 1063, 1064, 1065}},
      {"ShFilter", {1054}},
      {"ShVariation", {1042, 1045, 1046, 1047, 1048}},
  };
  for (const char* version : kVersions) {
    const Version v = Load(version);
    for (const Holder& h : holders) {
      SCOPED_TRACE(std::string(version) + " " + h.kind);
      const KindRows* holder = v.Find(h.kind);
      ASSERT_NE(holder, nullptr);
      std::vector<std::int32_t> linked;
      std::map<std::int32_t, std::string> ids;
      auto place = [&](const KindRows& k, const ShaderRow& p) {
        if (p.id == 0) return;
        const auto placed = ids.emplace(p.id, std::string(k.kind->name) + "." + p.name);
        EXPECT_TRUE(placed.second) << k.kind->name << "." << p.name << " uses " << p.id << " of " << placed.first->second;
      };
      for (const ShaderRow* p : holder->params) {
        place(*holder, *p);
        if (p->id != 0 || !IsLink(p->type)) continue;
        linked.push_back(p->type);
        EXPECT_EQ(p->value.kind, RowValue::kNone) << p->name;
        const KindRows* group = v.FindId(p->type);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->kind->parent, 0);
        EXPECT_EQ(group->kind->type, 0);
        for (const ShaderRow* g : group->params) place(*group, *g);
      }
      EXPECT_EQ(linked, h.groups);
    }
  }
}

// Which kinds inherit from which: the base kinds' chains and the effect kinds' blend layer kinds.
TEST(ShaderRows_1_6, ParentsOfTheBaseKinds) {
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    const Version v = Load(version);
    std::size_t simpleChildren = 0;
    for (const KindRows& k : v.kinds) {
      const std::string name = k.kind->name;
      const bool shader = name.compare(0, 2, "Sh") == 0 && name != "ShFolder";
      EXPECT_EQ(k.kind->parent == 1012, shader) << name;
      EXPECT_EQ(k.kind->type != 0, shader || k.kind->parent == 2001) << name;
      simpleChildren += k.kind->parent == 1012;
    }
    EXPECT_EQ(simpleChildren, 50u);

    struct Parent {
      const char* kind;
      std::int32_t parent, type;
    } const parents[] = {
        {"GradientRGB", 1003, 0},    {"GradientGS", 1003, 0},  {"GradientRGBA", 1003, 0},
        {"BlendBaseShader", 1009, 0}, {"SimpleShader", 1011, 0}, {"ShFolder", 1011, 0},
        {"EffectsBaseShader", 1009, 0}, {"EfBCG", 2001, 3},     {"EfHSL", 2001, 4},
        {"EfPosterize", 2001, 5},    {"EfColorize", 2001, 6},  {"EfClamp", 2001, 7},
        {"EfClip", 2001, 8},         {"EfTransform", 2001, 10}, {"EfDistort", 2001, 9},
        {"RefLayerT", 1914, 0},      {"ShLayer", 1012, 1011123},
    };
    for (const Parent& p : parents) {
      const KindRows* k = v.Find(p.kind);
      ASSERT_NE(k, nullptr) << p.kind;
      EXPECT_EQ(k->kind->parent, p.parent) << p.kind;
      EXPECT_EQ(k->kind->type, p.type) << p.kind;
    }
    // The transparency layer stores only its own State; the layer's rows join it when a tree is
    // collected.
    const KindRows* t = v.Find("RefLayerT");
    ASSERT_EQ(t->params.size(), 1u);
    EXPECT_STREQ(t->params[0]->name, "State");
    EXPECT_EQ(t->params[0]->value.kind, RowValue::kInt);
    EXPECT_EQ(t->params[0]->value.i, 1);
  }
}

// Rows whose name, type or default differs from its like rows; each must reach the map as given.
TEST(ShaderRows_1_6, IrregularRowsStayAsGiven) {
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    const Version v = Load(version);
    // The effects' low clip key has a trailing blank; the shaders' has none.
    for (const char* kind : {"EfClamp", "EfClip"}) {
      ASSERT_NE(v.Param(kind, "LowClip "), nullptr) << kind;
      EXPECT_EQ(v.Param(kind, "LowClip"), nullptr) << kind;
    }
    for (const char* kind : {"ShNoise", "ShFilter"}) {
      ASSERT_NE(v.Param(kind, "LowClip"), nullptr) << kind;
      EXPECT_EQ(v.Param(kind, "LowClip "), nullptr) << kind;
    }
    // The empty text is a default, unlike no default.
    const ShaderRow* file = v.Param("ShImage", "File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->type, 13);
    ASSERT_EQ(file->value.kind, RowValue::kText);
    EXPECT_STREQ(file->value.text, "");
    for (const char* name : {"AlphaOnly", "MirrorX", "MirrorY"}) {
      const ShaderRow* p = v.Param("ShImage", name);
      ASSERT_NE(p, nullptr) << name;
      EXPECT_EQ(p->id, 0) << name;
    }
    // Positions: a spline knot's x is a length, a curve knot's x a plain real; the projector's
    // position is a vector of lengths, its size a plain vector.
    EXPECT_EQ(v.Param("SplineKnot", "PosX")->type, 4);
    EXPECT_EQ(v.Param("SplineKnotF", "PosX")->type, 3);
    EXPECT_EQ(v.Param("ShProjector", "Position")->type, 11);
    EXPECT_EQ(v.Param("ShProjector", "Size")->type, 10);
    EXPECT_EQ(v.Param("ShProjector", "Rotation")->type, 9);
    EXPECT_EQ(v.Param("ShNoise", "RelativeScale")->type, 10);
    EXPECT_EQ(v.Param("ShCyclone", "Rotation")->type, 3);
    // The hatch shader's shadow switch is singular.
    EXPECT_NE(v.Param("ShHatch", "UseShadow"), nullptr);
    EXPECT_EQ(v.Param("ShHatch", "UseShadows"), nullptr);
    for (const char* kind : {"ShCel", "ShSpot", "ShArt"}) EXPECT_NE(v.Param(kind, "UseShadows"), nullptr) << kind;
    EXPECT_STREQ(v.Param("ShCloud", "COMMOD")->name, "COMMOD");
    EXPECT_STREQ(v.Param("ShFilter", "HUE")->name, "HUE");
    // Angles given in degrees.
    struct Angle {
      const char* kind;
      const char* param;
      double degrees;
    } const angles[] = {{"RLAniso", "MaxAngle", 90}, {"ShGalaxy", "Angle", 360}, {"ShVenus", "Rotation", 30},
                        {"ShHatch", "CrossRotation", 90}, {"EfTransform", "Angle", 0}};
    for (const Angle& a : angles) {
      const ShaderRow* p = v.Param(a.kind, a.param);
      ASSERT_NE(p, nullptr) << a.kind << "." << a.param;
      EXPECT_EQ(p->value.degrees, 1) << a.kind << "." << a.param;
      EXPECT_EQ(p->value.x, a.degrees) << a.kind << "." << a.param;
    }
    // Defaults that name no value 0: the anisotropy's reprojection "None" is 2, the weathering
    // direction "PlusU" is 1.
    const EnumRow* none = v.Enum(122, v.Param("RLAniso", "Reproj")->value.text);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->value, 2);
    const EnumRow* plusU = v.Enum(166, v.Param("ShWeath", "Direction")->value.text);
    ASSERT_NE(plusU, nullptr);
    EXPECT_EQ(plusU->value, 1);
    EXPECT_EQ(v.Param("ShBrick", "DirtBrickBlend")->value.x, -0.5);
  }
}

}  // namespace
}  // namespace kirvo_material
