// Material and parameter records: the one declaration shared by the plug-in
// and the material library. Plain data with fixed widths; both sides exchange
// them by pointer.
#pragma once

#include <cstddef>
#include <cstdint>

// One component of a parameter's component array: a text (kind 4) or a number.
struct ParamComponent
{
  char text[256];
  double number;
};

// One parameter of a parameter block, its name split into its parts.
struct ParamRecord
{
  char fullName[64];     // the stored name, cut to 63 bytes
  char prefix[64];       // "C4D"
  char group[64];        // upper-cased
  char paramName[64];    // upper-cased
  char key[64];          // prefix "_" group "_" paramName
  int32_t nodeNumber;    // fourth part; 0 when none
  int32_t defined;       // 1 when the name split succeeded
  int32_t valueKind;     // 0 none, 1 number, 2 text, other: component array
  int32_t countA;
  int32_t countB;        // 0 or less counts as 1
  char textValue[256];   // kind 2
  double numberValue;    // kind 1
  ParamComponent* components;  // countA * max(countB, 1) entries, other kinds
};

// One parameter block: a material (one per shader) or a light's parameters.
struct MaterialRecord
{
  int32_t headerNumber;  // the file's header number (0 in light records)
  char name[2048];       // the shader's name, UTF-8, zero-terminated (empty in light records)
  int32_t validCount;    // parameters whose name split succeeded; 0 = skip the record
  int32_t paramCount;
  ParamRecord* params;   // paramCount entries, null when paramCount is 0
};

static_assert(sizeof(ParamComponent) == 264, "ParamComponent layout");
static_assert(sizeof(ParamRecord) == 616, "ParamRecord layout");
static_assert(offsetof(ParamRecord, nodeNumber) == 320, "ParamRecord layout");
static_assert(offsetof(ParamRecord, textValue) == 340, "ParamRecord layout");
static_assert(offsetof(ParamRecord, numberValue) == 600, "ParamRecord layout");
static_assert(offsetof(ParamRecord, components) == 608, "ParamRecord layout");
static_assert(sizeof(MaterialRecord) == 2072, "MaterialRecord layout");
static_assert(offsetof(MaterialRecord, validCount) == 2052, "MaterialRecord layout");
static_assert(offsetof(MaterialRecord, paramCount) == 2056, "MaterialRecord layout");
static_assert(offsetof(MaterialRecord, params) == 2064, "MaterialRecord layout");

// Number of components of a component-array parameter.
inline int64_t ParamComponentCount(int32_t countA, int32_t countB)
{
  return countA <= 0 ? 0 : int64_t(countA) * (countB > 0 ? countB : 1);
}
