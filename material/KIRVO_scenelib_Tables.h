// The built-in tables of the material map, held as plain constant rows.
//
// Every table of the library (enum, channel, shader and default tables of the five material
// scheme versions) is a run of rows in the order in which it is registered. A row keeps every
// name byte for byte (a trailing blank included, nothing upper-cased) and every number as the
// table gives it. One loader per table family (mapping/KIRVO_scenelib_XmlMap_Material) walks the
// rows and calls the map's own create and add operations, so the map alone decides keys,
// upper-casing, duplicates and length scaling.
//
//   enum rows     {code, "Name", value} or {code, "Name", value, "DefaultSet"}: one entry a row.
//                 The entries of one code stand together; the loader fetches the code's value
//                 map whenever the code changes from one row to the next.
//   shader rows   Kind("Name", kind id, parent kind id, shader type), then the kind's
//                 Param("Name", Cinema 4D id, value-type code[, default]).
//   channel rows  Channel("CODE", number[, material type]), then Param(...) as for a kind.
//   default rows  ShaderSet("Name", root kind id) or ChannelSet("Name", "CODE"), then the set's
//                 Value("Name", value). A set of a family (a fixed root kind or channel with fixed
//                 parameters) is Set(family, "Name") followed by its bare values in the family's
//                 parameter order; a bare value takes the name of the family's next parameter.
//
// Values: I(int), F(real), Deg(real in degrees), V(x, y, z), VDeg(x, y, z) (all three in
// degrees), S("text"). S("") is the empty text, which is a value; a Param without a default
// registers none. Degrees are converted to radians once, by the loader, as
// degrees * 3.141592653589793 / 180; lengths are scaled by the map, never in the rows.
//
// A version's table is a list of row spans walked in order. A later version that differs from
// an earlier one only in places lists the earlier version's spans and puts its own rows between
// them, so no row is ever written twice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kirvo_material {

// A default or a set value as a row gives it, before registration.
struct RowValue {
  enum Kind : std::uint8_t { kNone, kInt, kFloat, kVector, kText };
  Kind kind = kNone;
  std::uint8_t degrees = 0;  // kFloat: 1 when given in degrees; kVector: bit 0 x, 1 y, 2 z
  std::int32_t i = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  const char* text = nullptr;
};

constexpr RowValue None() { return RowValue{}; }
constexpr RowValue I(std::int32_t v) {
  RowValue r;
  r.kind = RowValue::kInt;
  r.i = v;
  return r;
}
constexpr RowValue F(double v) {
  RowValue r;
  r.kind = RowValue::kFloat;
  r.x = v;
  return r;
}
constexpr RowValue Deg(double degrees) {
  RowValue r = F(degrees);
  r.degrees = 1;
  return r;
}
constexpr RowValue V(double x, double y, double z) {
  RowValue r;
  r.kind = RowValue::kVector;
  r.x = x;
  r.y = y;
  r.z = z;
  return r;
}
constexpr RowValue VDeg(double x, double y, double z) {
  RowValue r = V(x, y, z);
  r.degrees = 7;
  return r;
}
constexpr RowValue S(const char* text) {
  RowValue r;
  r.kind = RowValue::kText;
  r.text = text;
  return r;
}

// Enum tables: one entry a row.
struct EnumRow {
  std::int32_t code = 0;
  const char* name = nullptr;
  std::int32_t value = 0;
  const char* payload = nullptr;  // name of a default set; null for none
};

// Shader and channel tables: a group row (a shader kind or a channel), then its parameter rows.
struct ParamTableRow {
  enum Role : std::uint8_t { kKind, kChannel, kParam };
  Role role = kParam;
  const char* name = nullptr;  // kind name, channel code or parameter name
  std::int32_t id = 0;         // kind id, channel number or the parameter's Cinema 4D id
  std::int32_t parent = 0;     // kind: parent kind id
  std::int32_t type = 0;       // kind: shader type; channel: material type; parameter: value type
  bool hasType = false;        // channel: a material type is given
  RowValue value;              // parameter: its default
};
using ShaderRow = ParamTableRow;
using ChannelRow = ParamTableRow;

constexpr ParamTableRow Kind(const char* name, std::int32_t kindId, std::int32_t parentId, std::int32_t shaderType) {
  ParamTableRow r;
  r.role = ParamTableRow::kKind;
  r.name = name;
  r.id = kindId;
  r.parent = parentId;
  r.type = shaderType;
  return r;
}
constexpr ParamTableRow Channel(const char* code, std::int32_t number) {
  ParamTableRow r;
  r.role = ParamTableRow::kChannel;
  r.name = code;
  r.id = number;
  return r;
}
constexpr ParamTableRow Channel(const char* code, std::int32_t number, std::int32_t materialType) {
  ParamTableRow r = Channel(code, number);
  r.type = materialType;
  r.hasType = true;
  return r;
}
constexpr ParamTableRow Param(const char* name, std::int32_t c4dId, std::int32_t valueType,
                              RowValue defaultValue = None()) {
  ParamTableRow r;
  r.name = name;
  r.id = c4dId;
  r.type = valueType;
  r.value = defaultValue;
  return r;
}

// Default tables: a set row (shader set with its root kind, or channel set with its channel),
// then the set's values in insertion order.

// A family of default sets: one root kind (or one channel) and the parameters that every set of
// the family holds, in insertion order.
struct DefaultFamily {
  std::int32_t rootId = 0;        // shader family: the root kind id
  const char* channel = nullptr;  // channel family: the channel code
  const char* const* params = nullptr;
  std::size_t count = 0;
};

template <std::size_t N>
constexpr DefaultFamily ShaderFamily(std::int32_t rootKindId, const char* const (&params)[N]) {
  DefaultFamily f;
  f.rootId = rootKindId;
  f.params = params;
  f.count = N;
  return f;
}
template <std::size_t N>
constexpr DefaultFamily ChannelFamily(const char* channelCode, const char* const (&params)[N]) {
  DefaultFamily f;
  f.channel = channelCode;
  f.params = params;
  f.count = N;
  return f;
}

struct DefaultRow {
  enum Role : std::uint8_t { kShaderSet, kChannelSet, kValue };
  Role role = kValue;
  const char* name = nullptr;     // set name or parameter name; null: the family's next parameter
  std::int32_t rootId = 0;        // shader set: root kind id
  const char* channel = nullptr;  // channel set: channel code
  const DefaultFamily* family = nullptr;  // set of a family
  RowValue value;                 // value row

  constexpr DefaultRow() = default;
  // A bare value: the value of the family's next parameter.
  constexpr DefaultRow(const RowValue& v) : value(v) {}
};

constexpr DefaultRow ShaderSet(const char* name, std::int32_t rootKindId) {
  DefaultRow r;
  r.role = DefaultRow::kShaderSet;
  r.name = name;
  r.rootId = rootKindId;
  return r;
}
constexpr DefaultRow ChannelSet(const char* name, const char* channelCode) {
  DefaultRow r;
  r.role = DefaultRow::kChannelSet;
  r.name = name;
  r.channel = channelCode;
  return r;
}
constexpr DefaultRow Set(const DefaultFamily& family, const char* name) {
  DefaultRow r = family.channel ? ChannelSet(name, family.channel) : ShaderSet(name, family.rootId);
  r.family = &family;
  return r;
}
constexpr DefaultRow Value(const char* name, RowValue value) {
  DefaultRow r;
  r.name = name;
  r.value = value;
  return r;
}

// Consecutive rows of one array.
template <class Row>
struct RowSpan {
  const Row* rows = nullptr;
  std::size_t count = 0;
};
template <class Row, std::size_t N>
constexpr RowSpan<Row> Rows(const Row (&rows)[N]) {
  return RowSpan<Row>{rows, N};
}

// One version's table of one family: its spans in registration order.
template <class Row>
struct RowTable {
  const RowSpan<Row>* spans = nullptr;
  std::size_t count = 0;

  template <class Visit>
  void ForEach(Visit visit) const {
    for (std::size_t s = 0; s < count; ++s)
      for (std::size_t r = 0; r < spans[s].count; ++r) visit(spans[s].rows[r]);
  }
};
template <class Row, std::size_t N>
constexpr RowTable<Row> Table(const RowSpan<Row> (&spans)[N]) {
  return RowTable<Row>{spans, N};
}
template <class Row, std::size_t N>
constexpr RowTable<Row> Table(const std::array<RowSpan<Row>, N>& spans) {
  return RowTable<Row>{spans.data(), N};
}

// Span lists of a later version made from an earlier one's: one span put in the place of another,
// or one span left out (the span must be in the list: check the result with HasSpan, which tells
// whether a list holds the span that starts at `rows`).
template <class Row, std::size_t N>
constexpr std::array<RowSpan<Row>, N> ReplaceSpan(const RowSpan<Row> (&spans)[N], const Row* rows,
                                                  RowSpan<Row> with) {
  std::array<RowSpan<Row>, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = spans[i].rows == rows ? with : spans[i];
  return out;
}
template <class Row, std::size_t N>
constexpr std::array<RowSpan<Row>, N - 1> WithoutSpan(const std::array<RowSpan<Row>, N>& spans, const Row* rows) {
  std::array<RowSpan<Row>, N - 1> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i < N; ++i)
    if (spans[i].rows != rows && o < N - 1) out[o++] = spans[i];
  return out;
}
template <class Spans, class Row>
constexpr bool HasSpan(const Spans& spans, const Row* rows) {
  for (const auto& span : spans)
    if (span.rows == rows) return true;
  return false;
}

// More span lists of a later version: one span put in before the one that starts at `before` (check
// the result with HasSpan as well), and span lists one after the other.
template <class Row, std::size_t N>
constexpr std::array<RowSpan<Row>, N + 1> InsertBefore(const std::array<RowSpan<Row>, N>& spans, const Row* before,
                                                       RowSpan<Row> added) {
  std::array<RowSpan<Row>, N + 1> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i < N && o < N + 1; ++i) {
    if (spans[i].rows == before && o < N) out[o++] = added;
    out[o++] = spans[i];
  }
  return out;
}
template <class Row, std::size_t... N>
constexpr std::array<RowSpan<Row>, (N + ...)> Join(const RowSpan<Row> (&... lists)[N]) {
  std::array<RowSpan<Row>, (N + ...)> out{};
  std::size_t o = 0;
  for (const auto& list : {Table(lists)...})
    for (std::size_t i = 0; i < list.count; ++i) out[o++] = list.spans[i];
  return out;
}

// The tables of one material scheme version. A null slot: the version has no such table.
struct VersionTables {
  const char* name;  // "1_2" ...
  const RowTable<EnumRow>* enums;
  const RowTable<ChannelRow>* channels;
  const RowTable<ShaderRow>* shaders;
  const RowTable<DefaultRow>* defaults;
};

// The built-in versions in build order: "1_2", "1_5", "1_6", "1_7", "1_8".
extern const VersionTables kBuiltInVersions[];
extern const std::size_t kBuiltInVersionCount;

// The tables themselves, one unit each.
extern const RowTable<EnumRow> kEnumTable_1_2;
extern const RowTable<EnumRow> kEnumTable_1_5;  // the runs of "1_2" and its own rows
extern const RowTable<EnumRow> kEnumTable_1_6;  // the runs of "1_5" and its own; serves "1_6" to "1_8"
extern const RowTable<ChannelRow> kChannelTable_1_2;
extern const RowTable<ChannelRow> kChannelTable_1_5;  // the runs of "1_6" and its own rows
extern const RowTable<ChannelRow> kChannelTable_1_6;  // serves "1_6", "1_7" and "1_8"
extern const RowTable<ShaderRow> kShaderTable_1_2;
extern const RowTable<ShaderRow> kShaderTable_1_5;  // the runs of "1_2" and its own rows
extern const RowTable<ShaderRow> kShaderTable_1_6;  // the runs of "1_5" and its own rows
extern const RowTable<ShaderRow> kShaderTable_1_7;  // the spans of "1_6" and its own rows
extern const RowTable<ShaderRow> kShaderTable_1_8;  // the spans of "1_7" and its own rows
extern const RowTable<DefaultRow> kDefaultTable_1_2;
extern const RowTable<DefaultRow> kDefaultTable_1_5;  // the spans of "1_2" and its own rows
extern const RowTable<DefaultRow> kDefaultTable_1_6;  // spans of "1_2" and "1_5" and its own rows
extern const RowTable<DefaultRow> kDefaultTable_1_7;  // the spans of "1_6", its own layer presets
extern const RowTable<DefaultRow> kDefaultTable_1_8;  // the spans of "1_7" but two

}  // namespace kirvo_material
