// The host's decoding of the material-side custom data of a scene file: colour gradients (1000481),
// spline curves (1009060), blend layer stacks (1011131) and reflectance layer stacks (1031184).
// The decoders work on the parsed tree of c4d_scenefile.h; every count is checked against the
// values of its chunk before anything is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "c4d_scenefile.h"

namespace scenefile {

constexpr int32_t kCustomGradient = 1000481;
constexpr int32_t kCustomSpline = 1009060;
constexpr int32_t kCustomBlendLayers = 1011131;
constexpr int32_t kCustomReflectanceLayers = 1031184;

struct GradientKnot {
  double color[3] = {0, 0, 0};
  double brightness = 0.0;
  double position = 0.0;
  double bias = 0.0;
  int32_t index = 0;
  int32_t interpolation = 0;
};

struct GradientKnots {
  std::vector<GradientKnot> knots;  // in file order
  int32_t interpolation = 0;        // the dominant code stored beside them
};

struct Gradient {
  GradientKnots knots;
  bool hasAlpha = false;
  GradientKnots alpha;
  bool alphaFlag = false;
};

struct SplineKnot {
  double position[3] = {0, 0, 0};
  bool selected = false;
  double left[3] = {0, 0, 0};
  double right[3] = {0, 0, 0};
  int32_t flags = 0;  // the knot id in the high half
  int32_t interpolation = 0;
};

struct Spline {
  double parameter = 1.0;
  std::vector<SplineKnot> knots;
  std::u16string formula;
  int32_t rangeFlag = 0;
  double range[4] = {0, 1, 0, 1};   // x minimum, x maximum, y minimum, y maximum
  double second[4] = {0, 1, 0, 1};  // the second range, same order
  bool settings[3] = {false, false, false};
  bool soft = false;
};

struct BlendLayerRecord {
  int32_t kind = 0;
  bool selected = false;
  std::u16string name;
  int32_t id = 0;
  int32_t flags = 0;
  bool enabled = true;
  // The kind's own fields in written order, by name: one number, or three for a vector.
  std::vector<std::pair<std::string, std::vector<double>>> fields;
  std::vector<BlendLayerRecord> children;  // a folder's layers
  std::vector<uint8_t> link;               // a shader layer's link block
  std::shared_ptr<Gradient> gradient;      // a colorize layer's gradient
};

struct BlendLayers {
  int32_t level = 0;  // the layer data level
  std::vector<BlendLayerRecord> layers;
  int32_t setting = 0;
};

struct ReflectanceLayerRecord {
  int32_t id = 0;
  int32_t flags = 0;
  std::u16string name;  // only in the oldest element layout
};

struct ReflectanceLayers {
  int32_t level = 0;
  std::vector<ReflectanceLayerRecord> layers;
  bool written = false;
  int32_t counter = 0;
};

// "Folder", "Shader", "B/C/G", ... for the kinds 1 to 10; "unknown" else.
KIRVO_SCENEFILE_API const char* BlendKindName(int32_t kind);

// Decodes the custom value's chunk of one of the four types into `value`; other types are left
// alone (true).
bool DecodeMaterialCustomData(int32_t typeId, const Value& chunk, SceneValue* value, Error* error);

}  // namespace scenefile
