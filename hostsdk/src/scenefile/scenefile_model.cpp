// The host's decoders of the document's own node kinds: the document's header, preferences and
// settings, render data, video posts and multipasses, view panels and views, layers, objects,
// tracks, scene hooks with the settings lists and the take system, takes and manager settings.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "c4d_scenefile.h"
#include "scenefile_text.h"

namespace scenefile {

namespace {
// Reads the values of a chunk in order, as fields named by `names` ("" to drop a value).
struct FieldReader {
  // `first` is the index of the first value to read, so a decoder can start past values already
  // consumed. `end` is the chunk's end offset, the position reported when the values run out.
  // `error` may be null, and then failures only return false.
  FieldReader(ValueSpan values, size_t first, uint64_t end, Error* error)
      : values(values), at(first), end(end), error(error) {}
  ValueSpan values;
  size_t at;
  uint64_t end;
  Error* error;

  // Returns the next value only when its type matches, and advances past it. On a mismatch, or at
  // the end, it records the first error and returns null without moving, so chained takes stop at
  // the first missing field.
  const Value* Take(uint8_t type, const char* what) {
    if (at >= values.size()) {
      Fail(end, Format("expected %s (%s) but the chunk ends", what, TypeName(type)));
      return nullptr;
    }
    const Value& v = values[at];
    if (v.type != type) {
      Fail(v.offset, Format("expected %s (%s) but found %s", what, TypeName(type), TypeName(v.type)));
      return nullptr;
    }
    ++at;
    return &v;
  }
  // Keeps only the first failure: a later one leaves the recorded kind, offset and message
  // unchanged. Every failure is filed as a type mismatch, and the false return lets a decoder
  // write `return r.Fail(...)`.
  bool Fail(uint64_t offset, const std::string& text) {
    if (error != nullptr && !error->failed()) {
      error->kind = ErrorKind::kTypeMismatch;
      error->offset = offset;
      error->message = Format("offset %" PRIu64 ": ", offset) + text;
    }
    return false;
  }
  // True while values remain; decoders whose chunk holds a variable number of trailing values loop
  // on it.
  bool More() const { return at < values.size(); }
};

// Renders one value for display. Integers and Bools show as numbers or true/false, a time as
// numerator/denominator, and a vector as (x, y, z). Texts are quoted and converted to UTF-8,
// blocks and images show only their byte count, and any other type, such as a matrix or a chunk,
// shows only its type name.
std::string Shown(const Value& v) {
  switch (v.type) {
    case kInt32:
    case kInt64:
    case kUInt8: return std::to_string(v.integer);
    case kBool: return v.integer != 0 ? "true" : "false";
    case kFloat: return Number(v.number(0));
    case kTime: return Number(v.number(0)) + "/" + Number(v.number(1));
    case kVector: return "(" + Number(v.number(0)) + ", " + Number(v.number(1)) + ", " + Number(v.number(2)) + ")";
    case kString:
    case kFilePath: return "\"" + Utf8(v.text()) + "\"";
    case kMemory:
    case kLargeMemory:
    case kImage: return std::to_string(v.bytes().size()) + " bytes";
    default: return TypeName(v.type);
  }
}

// Takes the listed values into fields: each entry is a type and a field name.
struct FieldSpec {
  uint8_t type;
  const char* name;
};

// Takes the specs in order and appends one name/value pair per spec, even for an empty name. It
// stops at the first value of the wrong type, returning false and leaving the pairs taken so far
// in `fields`.
bool TakeFields(FieldReader& r, const FieldSpec* specs, size_t count, std::vector<std::pair<std::string, std::string>>* fields) {
  for (size_t i = 0; i < count; ++i) {
    const Value* v = r.Take(specs[i].type, specs[i].name);
    if (v == nullptr) return false;
    fields->emplace_back(specs[i].name, Shown(*v));
  }
  return true;
}

// Decodes a container chunk and shows it as one field: a heading with its id and entry count, then
// one line per entry as 'id = value'. A decoding failure leaves `fields` untouched and returns
// false.
bool ContainerField(const Value& chunk, const char* name, std::vector<std::pair<std::string, std::string>>* fields, Error* error) {
  SceneContainer c;
  if (!DecodeContainer(chunk, &c, error)) return false;
  std::string text = Format("container %d, %zu entries", c.id, c.entries.size());
  for (const auto& e : c.entries) text += "\n" + std::to_string(e.first) + " = " + FormatValue(e.second);
  fields->emplace_back(name, text);
  return true;
}

// --- document -------------------------------------------------------------------------------------------

bool DocumentHeader(const Value& chunk, SceneNode* node, Error* error) {
  FieldReader r(chunk.children(), 0, chunk.endOffset(), error);
  const Value* version = r.Take(kInt32, "the save version");
  if (version == nullptr) return false;
  node->fields.emplace_back("save version", std::to_string(version->integer));
  // From level 1 on, a Bool follows the version; it is checked but not kept.
  if (chunk.level() >= 1 && r.Take(kBool, "the header flag") == nullptr) return false;
  // From level 2 a preview flag follows, and the image follows only when that flag is set. For
  // example, a level 2 header with the flag false yields just the save version.
  if (chunk.level() >= 2) {
    const Value* preview = r.Take(kBool, "the preview flag");
    if (preview == nullptr) return false;
    if (preview->integer != 0) {
      const Value* image = r.Take(kImage, "the preview");
      if (image == nullptr) return false;
      node->fields.emplace_back("preview", Format("JPEG, %zu bytes", image->bytes().size()));
    }
  }
  return true;
}

bool DocumentPreferences(const Value& chunk, SceneNode* node, Error* error) {
  FieldReader r(chunk.children(), 0, chunk.endOffset(), error);
  // Ten values in fixed order. The leading Int32 has an empty name, so it is checked but left out
  // of the joined text below.
  static const FieldSpec kSpec[] = {{kInt32, ""},          {kInt32, "frames per second"}, {kTime, "minimum time"},
                                    {kTime, "maximum time"}, {kTime, "inner minimum time"}, {kTime, "inner maximum time"},
                                    {kBool, "switch 1"},    {kBool, "switch 2"},           {kBool, "switch 3"},
                                    {kBool, "switch 4"}};
  std::vector<std::pair<std::string, std::string>> fields;
  if (!TakeFields(r, kSpec, sizeof kSpec / sizeof kSpec[0], &fields)) return false;
  // Any level above 0 appends a Float after the ten fixed values.
  if (chunk.level() > 0) {
    const Value* real = r.Take(kFloat, "the real setting");
    if (real == nullptr) return false;
    fields.emplace_back("real setting", Shown(*real));
  }
  std::string text;
  // Joins the named pairs as 'name value', separated by commas, into a single preferences field.
  for (const auto& f : fields) {
    if (f.first.empty()) continue;
    if (!text.empty()) text += ", ";
    text += f.first + " " + f.second;
  }
  node->fields.emplace_back("preferences", text);
  return true;
}

bool DocumentSettings(const Value& chunk, SceneNode* node, Error* error) {
  FieldReader r(chunk.children(), 0, chunk.endOffset(), error);
  const Value* time = r.Take(kTime, "the document time");
  // Each Take runs only if the one before succeeded. A null `mode` therefore covers both failures
  // and guarantees that `time` is set for the text below.
  const Value* mode = time != nullptr ? r.Take(kInt32, "the mode index") : nullptr;
  if (mode == nullptr) return false;
  int containers = 0;
  // Counts the child chunks with id 132, then decodes each one. A container that fails to decode
  // fails the whole settings chunk, though the decoded contents are not kept.
  for (const Value& v : chunk.children()) containers += v.type == kChunkStart && v.integer == 132 ? 1 : 0;
  for (const Value& v : chunk.children()) {
    if (v.type == kChunkStart && v.integer == 132) {
      SceneContainer c;
      if (!DecodeContainer(v, &c, error)) return false;
    }
  }
  node->fields.emplace_back("settings", Format("level %d, time %s, mode index %" PRId64 ", %d containers", chunk.level(),
                                               Shown(*time).c_str(), mode->integer, containers));
  return true;
}

// --- render data, video posts, multipasses --------------------------------------------------------------

bool ListField(const Value& chunk, SceneNode* node, Error* error) {
  // The new list is appended before decoding so DecodeNodeList fills it in place. If decoding
  // fails, the partly filled list stays on the node.
  node->lists.emplace_back();
  return DecodeNodeList(chunk, &node->lists.back(), error);
}

bool AuxContainer(const Value& chunk, SceneNode* node, Error* error) {
  // When the first child is not a chunk, this Take cannot succeed. It is called only to record the
  // expected-container error, at the first value's offset or, when there are no children, at the
  // chunk's end.
  if (chunk.children().empty() || chunk.children()[0].type != kChunkStart) {
    return FieldReader(chunk.children(), 0, chunk.endOffset(), error).Take(kChunkStart, "a container") != nullptr;
  }
  // Only the first child is decoded; any later values are not examined.
  return ContainerField(chunk.children()[0], "container", &node->fields, error);
}

bool VideoPostType(const Value& chunk, SceneNode* node, Error* error) {
  FieldReader r(chunk.children(), 0, chunk.endOffset(), error);
  const Value* type = r.Take(kInt32, "the video post type");
  if (type == nullptr) return false;
  node->fields.emplace_back("video post type", std::to_string(type->integer));
  return true;
}

// --- views, layers, objects, tracks -------------------------------------------------------------------------

bool DrawPreferences(const Value& chunk, SceneNode* node, Error* error) {
  FieldReader r(chunk.children(), 0, chunk.endOffset(), error);
  static const FieldSpec kSpec[] = {{kBool, "hide objects"}, {kBool, "second"}, {kBool, "field 3"},
                                    {kInt32, "display mode"}, {kInt32, "second mode"}};
  std::vector<std::pair<std::string, std::string>> fields;
  if (!TakeFields(r, kSpec, sizeof kSpec / sizeof kSpec[0], &fields)) return false;
  // Of the five values, only the two Int32 modes at indexes 3 and 4 reach the display text; the
  // three Bools are checked but dropped.
  node->fields.emplace_back("display", fields[3].second + " / " + fields[4].second + Format(", level %d", chunk.level()));
  return true;
}

bool ViewCamera(const Value& chunk, SceneNode* node, Error* error) {
  FieldReader r(chunk.children(), 0, chunk.endOffset(), error);
  // Expects, in order, a string, the camera's container chunk, three vectors and, from level 1, a
  // memory block holding a camera link.
  const Value* name = r.Take(kString, "the view's text");
  const Value* camera = name != nullptr ? r.Take(kChunkStart, "the camera's container") : nullptr;
  if (camera == nullptr) return false;
  SceneContainer c;
  if (!DecodeContainer(*camera, &c, error)) return false;
  const Value* pos = r.Take(kVector, "the camera position");
  const Value* scale = pos != nullptr ? r.Take(kVector, "the camera scale") : nullptr;
  const Value* rot = scale != nullptr ? r.Take(kVector, "the camera rotation") : nullptr;
  // The scale vector is required but not shown; the field gives position, rotation and the
  // container's entry count.
  if (rot == nullptr) return false;
  node->fields.emplace_back("editor camera", "position " + Shown(*pos) + ", rotation " + Shown(*rot) +
                                                  Format(", %zu entries", c.entries.size()));
  if (chunk.level() > 0) {
    const Value* link = r.Take(kMemory, "the scene camera link");
    if (link == nullptr) return false;
    // LinkIdentity reduces the link bytes to one identity, which is stored among the node's links.
    node->links.push_back(LinkIdentity(link->bytes()));
  }
  return true;
}

bool PanelContainer(const Value& chunk, SceneNode* node, Error* error) {
  // An empty panel chunk is accepted with no fields; otherwise its first child must be a
  // container.
  if (chunk.children().empty()) return true;
  return AuxContainer(chunk, node, error);
}

bool LayerSettings(const Value& chunk, SceneNode* node, Error* error) {
  FieldReader r(chunk.children(), 0, chunk.endOffset(), error);
  std::string flags;
  // Exactly eight Bools, each kept as one digit in file order. For instance, true followed by
  // seven false gives '10000000'.
  for (int i = 0; i < 8; ++i) {
    const Value* b = r.Take(kBool, "a layer flag");
    if (b == nullptr) return false;
    flags += b->integer != 0 ? '1' : '0';
  }
  const Value* color = r.Take(kVector, "the layer colour");
  if (color == nullptr) return false;
  node->fields.emplace_back("layer", "flags 1001-1008 " + flags + ", colour " + Shown(*color));
  return true;
}

bool ObjectVectors(const Value& chunk, SceneNode* node, Error* error) {
  FieldReader r(chunk.children(), 0, chunk.endOffset(), error);
  const Value* pos = r.Take(kVector, "the position");
  const Value* scale = pos != nullptr ? r.Take(kVector, "the scale") : nullptr;
  const Value* rot = scale != nullptr ? r.Take(kVector, "the rotation") : nullptr;
  if (rot == nullptr) return false;
  node->fields.emplace_back("placement", "position " + Shown(*pos) + ", scale " + Shown(*scale) + ", rotation " + Shown(*rot));
  return true;
}

bool TrackId(const Value& chunk, SceneNode* node, Error* error) {
  // An empty track chunk is accepted with no parameter field.
  if (chunk.children().empty()) return true;
  std::vector<ParameterIdLevel> levels;
  if (!DecodeParameterId(chunk.children()[0], &levels, error)) return false;
  std::string text;
  // Joins the id of each level with dots, so levels 1000 and 3 give '1000.3'. An empty list gives
  // an empty text.
  for (const ParameterIdLevel& l : levels) text += (text.empty() ? "" : ".") + std::to_string(l.id);
  node->fields.emplace_back("parameter", text);
  return true;
}

// --- plug-in data ---------------------------------------------------------------------------------------------

// A chunk 110063 (or another id) holding a node list, as the settings hook and the takes write it.
bool TakeList(FieldReader& r, PluginData* data, const char* what) {
  // Reads the next value as a chunk and decodes it into a new list appended to `data`. Any decode
  // failure goes to the reader's own error sink.
  const Value* chunk = r.Take(kChunkStart, what);
  if (chunk == nullptr) return false;
  data->lists.emplace_back();
  return DecodeNodeList(*chunk, &data->lists.back(), r.error);
}

bool SettingsHookData(PluginData* data, Error* error) {
  // Starts at `data->first`, past the values the plug-in data header already used.
  FieldReader r(data->chunk->children(), data->first, data->chunk->endOffset(), error);
  // Every remaining value must be a list chunk; data with no values left yields no lists and
  // succeeds.
  while (r.More()) {
    if (!TakeList(r, data, "a settings list")) return false;
  }
  return true;
}

bool TakeSystemData(PluginData* data, Error* error) {
  FieldReader r(data->chunk->children(), data->first, data->chunk->endOffset(), error);
  // Data of level 0 and below carries no take data at all.
  if (data->level <= 0) return true;
  if (!TakeList(r, data, "the take list")) return false;
  // Levels 1 and 2 read the take list and then fail, reporting at the plug-in data's own offset.
  if (data->level < 3) return r.Fail(data->offset, Format("take system data of level %d: below 3 it is not known", data->level));
  const Value* link = r.Take(kMemory, "the current take");
  if (link == nullptr) return false;
  // The current take's identity is kept both as a link and as a '#n' field.
  data->links.push_back(LinkIdentity(link->bytes()));
  data->fields.emplace_back("current take", Format("#%" PRIu64, LinkIdentity(link->bytes())));
  static const FieldSpec kSpec[] = {{kInt32, "value 1"}, {kBool, "value 2"}, {kInt32, "value 3"}, {kInt32, "value 4"},
                                    {kInt32, "take flags"}};
  // Five trailing values after the link, appended in order to the plug-in data's fields.
  return TakeFields(r, kSpec, sizeof kSpec / sizeof kSpec[0], &data->fields);
}

bool TakeDataDecoder(PluginData* data, Error* error) {
  FieldReader r(data->chunk->children(), data->first, data->chunk->endOffset(), error);
  const Value* main = r.Take(kBool, "the main take flag");
  if (main == nullptr) return false;
  data->fields.emplace_back("main take", Shown(*main));
  // From level 1 the two lists follow. The && means the group list is read only after the folder
  // list succeeded.
  if (data->level > 0) return TakeList(r, data, "the override folders") && TakeList(r, data, "the override groups");
  return true;
}

bool SettingsData(PluginData* data, Error* error) {
  FieldReader r(data->chunk->children(), data->first, data->chunk->endOffset(), error);
  const Value* container = r.Take(kChunkStart, "the settings container");
  // The first chunk is shown as the 'settings' container field.
  if (container == nullptr || !ContainerField(*container, "settings", &data->fields, error)) return false;
  // A second chunk must follow; it is checked to be a chunk start, but its contents are not
  // decoded.
  return r.Take(kChunkStart, "the settings' list") != nullptr;
}

void RegisterModel() {
  // Pairs a node kind with the id of one of its chunks and the decoder for that chunk; several
  // pairs share ListField or AuxContainer.
  struct NodeChunk {
    int32_t node;
    int32_t chunk;
    NodeChunkDecoder decoder;
  };
  const NodeChunk chunks[] = {
      {110059, 110024, &DocumentHeader},   {110059, 110015, &DocumentPreferences}, {110059, 110059, &DocumentSettings},
      {110059, 110308, &ListField},        {110059, 110107, &ListField},            {110059, 110134, &ListField},
      {110059, 110106, &ListField},        {110059, 110123, &ListField},            {110059, 110125, &ListField},
      {110304, 110130, &ListField},        {110304, 300001049, &ListField},         {110304, 300001047, &AuxContainer},
      {110066, 110066, &VideoPostType},    {300001048, 300001048, &AuxContainer},   {110306, 110124, &ListField},
      {110306, 110306, &PanelContainer},   {110305, 110008, &DrawPreferences},      {110305, 110305, &ViewCamera},
      {100004801, 110313, &LayerSettings}, {5101, 5154, &ObjectVectors},            {5103, 5154, &ObjectVectors},
      {5350, 5350, &TrackId},              {5353, 5353, &TrackId},
  };
  // Registers each pair; the same node kind may appear with several chunk ids.
  for (const NodeChunk& c : chunks) RegisterNodeChunkDecoder(c.node, c.chunk, c.decoder);
  RegisterPluginDataDecoder(100004808, &SettingsHookData);
  RegisterPluginDataDecoder(431000055, &TakeSystemData);
  RegisterPluginDataDecoder(431000054, &TakeDataDecoder);
  // One decoder serves two plug-in ids, both read as a container followed by a list chunk.
  RegisterPluginDataDecoder(100004805, &SettingsData);
  RegisterPluginDataDecoder(465001515, &SettingsData);
  // Display names for node kinds and list ids, registered one by one.
  const std::pair<int32_t, const char*> names[] = {
      {110059, "document"},         {110304, "render data"},      {110066, "video post"},     {300001048, "multipass"},
      {110306, "view panel"},       {110305, "view"},             {100004801, "layer"},       {110065, "scene hook"},
      {110062, "plug-in node"},     {5101, "null object"},        {5103, "camera"},           {5350, "track"},
      {110308, "materials"},        {110107, "objects"},          {110134, "layers"},         {110106, "render data"},
      {110123, "view panels"},      {110125, "scene hooks"},      {110131, "shaders"},        {310006009, "shaders (second)"},
      {431000139, "shaders (third)"}, {110417, "tracks"},         {431000052, "plug-in nodes"}, {110100, "children"},
      {110130, "video posts"},      {300001049, "multipasses"},   {110124, "views"},          {110063, "list"},
      {100004808, "settings hook"}, {431000055, "take system"},   {431000054, "take"},        {431000073, "override folder"},
      {431000075, "override groups"}, {100004805, "object manager settings"}, {465001515, "timeline settings"},
      {465001514, "scene hook node"}, {431000051, "override"}, {0, "override folders"},
  };
  for (const auto& n : names) RegisterNodeKindName(n.first, n.second);
}
// RegisterModel is reached only through this namespace-scope SceneFileExtension built from it.
const SceneFileExtension kModel(&RegisterModel);
}  // namespace

}  // namespace scenefile
