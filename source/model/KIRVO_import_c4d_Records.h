// What crosses between the plug-in and the material library, declared once for both: the material
// and parameter records (plain data with fixed widths, exchanged by pointer) and the library's four
// exports with the answers the plug-in checks. The library defines the exports against these
// declarations; the plug-in resolves them by name and calls them through the pointer types below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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
static_assert(offsetof(ParamComponent, number) == 256, "ParamComponent layout");
static_assert(offsetof(ParamRecord, prefix) == 64, "ParamRecord layout");
static_assert(offsetof(ParamRecord, group) == 128, "ParamRecord layout");
static_assert(offsetof(ParamRecord, paramName) == 192, "ParamRecord layout");
static_assert(offsetof(ParamRecord, key) == 256, "ParamRecord layout");
static_assert(offsetof(ParamRecord, defined) == 324, "ParamRecord layout");
static_assert(offsetof(ParamRecord, valueKind) == 328, "ParamRecord layout");
static_assert(offsetof(ParamRecord, countA) == 332, "ParamRecord layout");
static_assert(offsetof(ParamRecord, countB) == 336, "ParamRecord layout");
static_assert(sizeof(ParamRecord) == 616, "ParamRecord layout");
static_assert(offsetof(ParamRecord, nodeNumber) == 320, "ParamRecord layout");
static_assert(offsetof(ParamRecord, textValue) == 340, "ParamRecord layout");
static_assert(offsetof(ParamRecord, numberValue) == 600, "ParamRecord layout");
static_assert(offsetof(ParamRecord, components) == 608, "ParamRecord layout");
static_assert(sizeof(MaterialRecord) == 2072, "MaterialRecord layout");
static_assert(offsetof(MaterialRecord, name) == 4, "MaterialRecord layout");
static_assert(offsetof(MaterialRecord, validCount) == 2052, "MaterialRecord layout");
static_assert(offsetof(MaterialRecord, paramCount) == 2056, "MaterialRecord layout");
static_assert(offsetof(MaterialRecord, params) == 2064, "MaterialRecord layout");

// Number of components of a component-array parameter.
inline int64_t ParamComponentCount(int32_t countA, int32_t countB)
{
  return countA <= 0 ? 0 : int64_t(countA) * (countB > 0 ? countB : 1);
}

// The material library's exports. Plain C names; the library makes only these visible.
#define KIRVO_SCENELIB_EXPORT extern "C" __attribute__((visibility("default")))

// Identity answers: 260 (version 2.60), 1916, 64. They need no other call before them.
KIRVO_SCENELIB_EXPORT int32_t GetDllVersion();
KIRVO_SCENELIB_EXPORT int32_t GetCompilerVersion();
KIRVO_SCENELIB_EXPORT int32_t GetPlatform();
// Writes one .c4d file holding a material for every record with valid parameters (named by the
// record's index in decimal, and "<index>_grass" for a record that asks for grass). Paths are
// zero-terminated UTF-8; lengthScale multiplies every length; unitScale and unitCode are stored as
// the document's units. 1 when the file was written; 0 when the call was refused (no records, a
// path that is not UTF-8, a length scale that is not finite or whose magnitude is below 1e-6) or
// the file could not be written, and then no file is left at the target path. Records are only
// read during the call.
KIRVO_SCENELIB_EXPORT int32_t CreateSceneMaterialFile(const char* targetPath, const char* textureFolder,
                                                      const MaterialRecord* records, int32_t recordCount,
                                                      double lengthScale, double unitScale, int32_t unitCode);

namespace kirvo_scenelib {

// Where the plug-in finds the library: this folder beside the plug-in, this file in it.
constexpr const char kFolder[] = "scenelib";
constexpr const char kFileName[] = "KIRVO_scenelib_v21.so";

// The export names as the plug-in resolves them, and their pointer types.
constexpr const char kGetDllVersion[] = "GetDllVersion";
constexpr const char kGetCompilerVersion[] = "GetCompilerVersion";
constexpr const char kGetPlatform[] = "GetPlatform";
constexpr const char kCreateSceneMaterialFile[] = "CreateSceneMaterialFile";
using IdentityProc = decltype(&GetDllVersion);
using CreateSceneMaterialFileProc = decltype(&CreateSceneMaterialFile);
static_assert(std::is_same<IdentityProc, decltype(&GetCompilerVersion)>::value, "identity exports");
static_assert(std::is_same<IdentityProc, decltype(&GetPlatform)>::value, "identity exports");

// The answers the plug-in requires before it calls CreateSceneMaterialFile.
constexpr int32_t kDllVersion = 260;
constexpr int32_t kCompilerVersion = 1916;
constexpr int32_t kPlatform = 64;

// The smallest length scale magnitude the library accepts.
constexpr double kMinLengthScale = 0.000001;

}  // namespace kirvo_scenelib
