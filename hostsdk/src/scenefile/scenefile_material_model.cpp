// The host's decoders of the material side of a document: materials (their preview chunk and
// channel flags), shaders (their child shaders), the names of their kinds, and readable texts of
// gradients, spline curves, blend layer stacks and reflectance layer stacks for the dump.
#include "c4d_scenefile.h"
#include "c4d_scenefile_material.h"
#include "scenefile_text.h"

namespace scenefile {

namespace {

// Numbers in the short form the dump's texts use.
std::string Short(double d) { return Format("%g", d); }

// Formats three numbers with %g, e.g. "(1, 0.5, 0)".
std::string Triple(const double v[3]) { return "(" + Short(v[0]) + ", " + Short(v[1]) + ", " + Short(v[2]) + ")"; }

// --- materials and shaders --------------------------------------------------------------------------------

// Chunk 110012: the name, three images, a flag, the extra-preview flag (and its data).
bool MaterialPreview(const Value& chunk, SceneNode* node, Error* error) {
  // Reads the name, then three images whose sizes join with '/', as in "12/0/40". Any missing
  // value makes the whole decode fail before the field is added.
  ValueCursor c(chunk.children(), chunk.endOffset(), error);
  const Value* name = c.Take(kString, "the material's preview name");
  if (name == nullptr) return false;
  std::string images;
  for (int i = 0; i < 3; ++i) {
    const Value* image = c.Take(kImage, "a preview image");
    if (image == nullptr) return false;
    images += (i > 0 ? "/" : "") + std::to_string(image->bytes().size());
  }
  std::string text = "name \"" + Utf8(name->text()) + "\", images " + images + " bytes";
  // From level 2 a preview flag is required but not kept; above level 2 the extra-preview flag
  // follows.
  if (chunk.level() >= 2 && c.Take(kBool, "the preview flag") == nullptr) return false;
  if (chunk.level() > 2) {
    const Value* extra = c.Take(kBool, "the extra-preview flag");
    if (extra == nullptr) return false;
    text += extra->integer != 0 ? ", extra preview" : "";
  }
  node->fields.emplace_back("preview", text);
  return true;
}

// Chunk 5703: fourteen pairs of a flag and a channel chunk (thirteen in older files).
bool ChannelFlags(const Value& chunk, SceneNode* node, Error* error) {
  // Position in this list is the pair's index in the chunk.
  static const char* const kNames[] = {"colour", "luminance", "transparency", "reflection", "environment",
                                       "fog", "bump", "alpha", "specular", "flag 9", "glow", "displacement",
                                       "diffusion", "normal"};
  ValueCursor c(chunk.children(), chunk.endOffset(), error);
  std::string on;
  int index = 0;
  // Each pass consumes a flag and its channel chunk; the channel chunks themselves are not decoded
  // here.
  while (!c.AtEnd()) {
    const Value* flag = c.Take(kBool, "a channel flag");
    if (flag == nullptr || c.Take(kChunkStart, "a channel chunk") == nullptr) return false;
    // Fewer than 14 pairs are accepted. A 15th pair fails at its flag's offset after both of its
    // values were taken.
    if (index >= 14) return c.Fail(flag->offset, "a material holds more than 14 channels");
    // Flags on at indices 0 and 6 give "colour, bump"; with none on the field reads "none".
    if (flag->integer != 0) on += std::string(on.empty() ? "" : ", ") + kNames[index];
    ++index;
  }
  node->fields.emplace_back("channels on", on.empty() ? "none" : on);
  return true;
}

// Chunk 110100 of a shader: its child shaders.
bool ShaderChildren(const Value& chunk, SceneNode* node, Error* error) {
  // The list is appended before decoding, so a failed decode leaves an empty or partly filled list
  // on the node.
  node->lists.emplace_back();
  return DecodeNodeList(chunk, &node->lists.back(), error);
}

// --- readable custom values ---------------------------------------------------------------------------

const char* GradientCodeName(int32_t code) {
  static const char* const kNames[] = {"cubic knot", "cubic bias", "smooth knot", "linear knot",
                                       "linear", "none", "exponent up", "exponent down", "blend"};
  // Codes 0 to 8 index the names; any other code prints "unknown".
  return (code >= 0 && code <= 8) ? kNames[code] : "unknown";
}

// Each knot is prefixed with "; ", so the result can be appended directly after a count.
std::string KnotsText(const GradientKnots& k) {
  std::string out;
  for (const GradientKnot& g : k.knots) {
    out += Format("; %s x %s at %s, bias %s, %s", Triple(g.color).c_str(), Short(g.brightness).c_str(),
                  Short(g.position).c_str(), Short(g.bias).c_str(), GradientCodeName(g.interpolation));
  }
  return out;
}

bool GradientText(const Value& chunk, SceneValue* value, Error* error) {
  // The decoded object stays on value. customText is then built so that FormatValue prints it in
  // place of the short summary.
  if (!DecodeMaterialCustomData(kCustomGradient, chunk, value, error) || value->gradient == nullptr) return false;
  const Gradient& g = *value->gradient;
  value->customText = Format("gradient, %zu knots", g.knots.knots.size()) + KnotsText(g.knots);
  if (g.hasAlpha) value->customText += Format("; alpha gradient, %zu knots", g.alpha.knots.size()) + KnotsText(g.alpha);
  if (g.alphaFlag) value->customText += "; alpha";
  return true;
}

bool SplineText(const Value& chunk, SceneValue* value, Error* error) {
  if (!DecodeMaterialCustomData(kCustomSpline, chunk, value, error) || value->spline == nullptr) return false;
  const Spline& s = *value->spline;
  std::string text = Format("spline, %zu knots", s.knots.size());
  for (const SplineKnot& k : s.knots) {
    static const char* const kKinds[] = {"spline", "linear", "cubic"};
    text += Format("; (%s, %s) %s", Short(k.position[0]).c_str(), Short(k.position[1]).c_str(),
                   (k.interpolation >= 0 && k.interpolation <= 2) ? kKinds[k.interpolation] : "linear");
  }
  // range[0] and range[1] print as the x span, range[2] and range[3] as the y span.
  text += "; x " + Short(s.range[0]) + " to " + Short(s.range[1]) + ", y " + Short(s.range[2]) + " to " +
          Short(s.range[3]) + (s.soft ? ", soft" : "");
  value->customText = text;
  return true;
}

// Folder layers recurse into their children inside brackets. For example, "Folder #3 [HLS #4
// (off)], Shader #5 -> #9" describes a folder holding a disabled HLS layer, followed by a shader
// layer linked to identity 9.
void LayersText(const std::vector<BlendLayerRecord>& layers, std::string* out) {
  for (size_t i = 0; i < layers.size(); ++i) {
    const BlendLayerRecord& l = layers[i];
    *out += (i > 0 ? ", " : "") + std::string(BlendKindName(l.kind)) + " #" + std::to_string(l.id);
    if (!l.enabled) *out += " (off)";
    if (l.kind == 2) *out += " -> #" + std::to_string(LinkIdentity(l.link));
    if (l.kind == 6 && l.gradient != nullptr) *out += Format(" (gradient, %zu knots)", l.gradient->knots.knots.size());
    if (l.kind == 1) {
      *out += " [";
      LayersText(l.children, out);
      *out += "]";
    }
  }
}

bool BlendText(const Value& chunk, SceneValue* value, Error* error) {
  if (!DecodeMaterialCustomData(kCustomBlendLayers, chunk, value, error) || value->blendLayers == nullptr) return false;
  std::string text = Format("blend layers, %zu: ", value->blendLayers->layers.size());
  LayersText(value->blendLayers->layers, &text);
  value->customText = text;
  return true;
}

bool ReflectanceText(const Value& chunk, SceneValue* value, Error* error) {
  if (!DecodeMaterialCustomData(kCustomReflectanceLayers, chunk, value, error) || value->reflectanceLayers == nullptr) {
    return false;
  }
  const ReflectanceLayers& r = *value->reflectanceLayers;
  std::string text = Format("reflectance layers, %zu, counter %d:", r.layers.size(), r.counter);
  for (const ReflectanceLayerRecord& l : r.layers) {
    // A flag bit with value 8 adds " (transparency)".
    text += Format(" id %d flags %d%s;", l.id, l.flags, (l.flags & 8) != 0 ? " (transparency)" : "");
  }
  // pop_back drops the final ';', or the ':' when there are no layers, e.g. "reflectance layers,
  // 0, counter 0".
  text.pop_back();
  value->customText = text;
  return true;
}

void RegisterMaterialSide() {
  // Chunk 110012 is decoded as a preview under both 5703 and 5705 nodes. Chunk 110100 is read as
  // child shaders only under 5707 nodes.
  RegisterNodeChunkDecoder(5703, 110012, &MaterialPreview);
  RegisterNodeChunkDecoder(5705, 110012, &MaterialPreview);
  RegisterNodeChunkDecoder(5703, 5703, &ChannelFlags);
  RegisterNodeChunkDecoder(5707, 110100, &ShaderChildren);
  RegisterCustomValueDecoder(kCustomGradient, &GradientText);
  RegisterCustomValueDecoder(kCustomSpline, &SplineText);
  RegisterCustomValueDecoder(kCustomBlendLayers, &BlendText);
  RegisterCustomValueDecoder(kCustomReflectanceLayers, &ReflectanceText);
  const std::pair<int32_t, const char*> names[] = {
      {5703, "material"},        {5705, "plug-in material"}, {5707, "shader"},           {1028461, "grass material"},
      {5833, "bitmap shader"},   {1011123, "layer shader"},  {1033825, "variation shader"},
  };
  for (const auto& n : names) RegisterNodeKindName(n.first, n.second);
}
// A namespace-scope object constructed at static initialization, handed RegisterMaterialSide.
const SceneFileExtension kMaterialSide(&RegisterMaterialSide);

}  // namespace

}  // namespace scenefile
