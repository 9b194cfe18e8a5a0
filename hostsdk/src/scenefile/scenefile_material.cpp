// The host's decoding of gradients, spline curves, blend layer stacks and reflectance layer stacks
// (c4d_scenefile_material.h).
#include <cinttypes>
#include <cstdio>

#include "c4d_scenefile_material.h"

namespace scenefile {

namespace {

// DecodeLayerList fails when depth exceeds this, so list depths 0 to 64 are accepted: the top
// stack plus 64 nested folders.
constexpr int kMaxFolderDepth = 64;

// Both arguments are passed as int64_t, so fmt must use PRId64 conversions. Output longer than 199
// characters is cut short by snprintf.
std::string Text(const char* fmt, int64_t a, int64_t b = 0) {
  char text[200];
  std::snprintf(text, sizeof text, fmt, a, b);
  return text;
}

// A cursor with the typed takes the decoders need.
class Fields {
 public:
  // chunk_ is held by reference, so the Value must outlive this Fields. The cursor walks the
  // chunk's direct children and uses the chunk's end offset as the position once they run out.
  Fields(const Value& chunk, Error* error) : chunk_(chunk), c_(chunk.children(), chunk.endOffset(), error) {}
  ValueCursor& Cursor() { return c_; }
  bool AtEnd() const { return c_.AtEnd(); }
  bool Int(int32_t* v, const char* what) { return c_.TakeInt32(v, what); }
  // Each typed take returns false when the cursor's Take yields null, leaving *v unchanged.
  // Otherwise it stores the value's payload. Float keeps only the first number, and Bool maps any
  // nonzero integer to true.
  bool Float(double* v, const char* what) {
    const Value* x = c_.Take(kFloat, what);
    if (x == nullptr) return false;
    *v = x->number(0);
    return true;
  }
  bool Bool(bool* v, const char* what) {
    const Value* x = c_.Take(kBool, what);
    if (x == nullptr) return false;
    *v = x->integer != 0;
    return true;
  }
  bool Vector(double v[3], const char* what) {
    const Value* x = c_.Take(kVector, what);
    if (x == nullptr) return false;
    for (int i = 0; i < 3; ++i) v[i] = x->number(static_cast<size_t>(i));
    return true;
  }
  bool String(std::u16string* v, const char* what) {
    const Value* x = c_.Take(kString, what);
    if (x == nullptr) return false;
    *v = x->text();
    return true;
  }
  // Lets optional trailing values be detected without consuming them.
  bool NextIs(uint8_t type) const { return !c_.AtEnd() && c_.Peek()->type == type; }
  // A count that must leave room for `perItem` values each among those that remain.
  bool Count(int32_t n, size_t perItem, const char* what) {
    // The limit divides the chunk's full child count. For example, 11 children with perItem 2 give
    // a limit of 5, so n = 5 passes while n = 6 or n = -1 fails at the next value's offset.
    const size_t limit = chunk_.children().size() / perItem;
    if (n >= 0 && static_cast<size_t>(n) <= limit) return true;
    char text[200];
    std::snprintf(text, sizeof text, "%s %" PRId32 " exceeds the %zu values of its chunk", what, n, chunk_.children().size());
    return c_.Fail(Offset(), text);
  }
  bool Fail(uint64_t offset, const std::string& text) { return c_.Fail(offset, text); }
  // When nothing remains, errors point at the chunk's end offset rather than at a value.
  uint64_t Offset() const { return c_.Peek() != nullptr ? c_.Peek()->offset : chunk_.endOffset(); }

 private:
  const Value& chunk_;
  ValueCursor c_;
};

// --- gradient --------------------------------------------------------------------------------------

bool KnotsFrom(const SceneContainer& form, GradientKnots* out, Fields* f, uint64_t at) {
  // Key 1000 sets the gradient-wide interpolation. A knot copies it at 279 and replaces it only
  // when its own key 1005 is an Int32.
  if (const SceneValue* dominant = form.Find(1000)) out->interpolation = static_cast<int32_t>(dominant->integer);
  const SceneValue* list = form.Find(1001);
  // A form without key 1001 yields zero knots and still succeeds.
  if (list == nullptr) return true;
  if (list->tag != 132 || list->container == nullptr) return f->Fail(at, "the gradient's knot list is not a container");
  for (const auto& entry : list->container->entries) {
    // Entries that are not containers are skipped silently, so the knot count can be smaller than
    // the entry count.
    if (entry.second.container == nullptr) continue;
    const SceneContainer& k = *entry.second.container;
    GradientKnot knot;
    // The colour is taken only from exactly three numbers; otherwise the knot keeps GradientKnot's
    // default colour.
    if (const SceneValue* v = k.Find(1000); v != nullptr && v->numbers.size() == 3) {
      for (int i = 0; i < 3; ++i) knot.color[i] = v->numbers[static_cast<size_t>(i)];
    }
    const auto number = [&](int32_t key, double* out) {
      const SceneValue* v = k.Find(key);
      // A field is set only when its value carries the tag FormatValue prints as Float and has at
      // least one number. Otherwise the default stays.
      if (v != nullptr && v->tag == 19 && !v->numbers.empty()) *out = v->numbers[0];
    };
    number(1001, &knot.brightness);
    number(1002, &knot.position);
    number(1003, &knot.bias);
    if (const SceneValue* v = k.Find(1004); v != nullptr && v->tag == 15) knot.index = static_cast<int32_t>(v->integer);
    knot.interpolation = out->interpolation;
    if (const SceneValue* v = k.Find(1005); v != nullptr && v->tag == 15) knot.interpolation = static_cast<int32_t>(v->integer);
    out->knots.push_back(knot);
  }
  return true;
}

bool TakeKnotContainer(Fields* f, GradientKnots* out) {
  // The offset is recorded before the take, so KnotsFrom's failures point at the start of the
  // container.
  const uint64_t at = f->Offset();
  const Value* chunk = f->Cursor().Take(kChunkStart, "the gradient's knot container");
  if (chunk == nullptr) return false;
  SceneContainer form;
  if (!DecodeContainer(*chunk, &form, f->Cursor().error())) return false;
  return KnotsFrom(form, out, f, at);
}

bool DecodeGradient(const Value& chunk, Gradient* g, Error* error) {
  Fields f(chunk, error);
  // At level 0 or below nothing is read and the gradient keeps its defaults.
  if (chunk.level() <= 0) return true;
  if (!TakeKnotContainer(&f, &g->knots) || !f.Bool(&g->hasAlpha, "the alpha gradient flag")) return false;
  if (g->hasAlpha && !TakeKnotContainer(&f, &g->alpha)) return false;
  // From level 2 on the alpha flag is required. At level 1 it is read only if the next value is a
  // Bool, so level-1 chunks may end without it.
  if (chunk.level() >= 2 || f.NextIs(kBool)) return f.Bool(&g->alphaFlag, "the alpha flag");
  return true;
}

// --- spline ----------------------------------------------------------------------------------------

bool DecodeSpline(const Value& chunk, Spline* s, Error* error) {
  Fields f(chunk, error);
  // Each section below is gated by the chunk's level, and the sections are read in written order.
  const int32_t level = chunk.level();
  int32_t n = 0;
  if (!f.Int(&n, "the knot count") || !f.Float(&s->parameter, "the curve parameter")) return false;
  // A level-1 knot takes a Bool and a Vector, hence 2 values per knot. For example, a chunk of 9
  // children allows at most 4 knots.
  if (!f.Count(n, 2, "the knot count")) return false;
  if (level >= 1) {
    // At level 0 the count is read but no knots are created, and nothing past the parameter is
    // read.
    s->knots.resize(static_cast<size_t>(n));
    for (SplineKnot& k : s->knots) {
      bool ignored = false;
      if (!f.Bool(&ignored, "a knot's flag") || !f.Vector(k.position, "a knot's position")) return false;
    }
  }
  if (level >= 2) {
    for (int32_t i = 0; i < n; ++i) {
      int32_t ignored = 0;
      if (!f.Int(&ignored, "a knot's reserved value")) return false;
    }
  }
  if (level <= 2) {
    // Older levels carry no flags, so knot i gets (i + 1) << 16. The third knot (i = 2) gets 3 <<
    // 16 = 196608. Level 5 and above overwrite these with the stored flags.
    for (size_t i = 0; i < s->knots.size(); ++i) s->knots[i].flags = static_cast<int32_t>((i + 1) << 16);
  }
  if (level >= 4 && !f.String(&s->formula, "the formula")) return false;
  if (level >= 5) {
    for (SplineKnot& k : s->knots) {
      if (!f.Bool(&k.selected, "a knot's selection") || !f.Vector(k.left, "a left tangent") ||
          !f.Vector(k.right, "a right tangent") || !f.Int(&k.flags, "a knot's flags") ||
          !f.Int(&k.interpolation, "a knot's interpolation")) {
        return false;
      }
    }
    int32_t ignored = 0;
    if (!f.Int(&ignored, "the reserved value after the knots")) return false;
  }
  if (level >= 6) {
    // From level 9 on the range flag is an Int32; at levels 6 to 8 it is a Bool stored as 0 or 1.
    if (level >= 9) {
      if (!f.Int(&s->rangeFlag, "the range flag")) return false;
    } else {
      bool flag = false;
      if (!f.Bool(&flag, "the range flag")) return false;
      s->rangeFlag = flag ? 1 : 0;
    }
    for (double& r : s->range) {
      if (!f.Float(&r, "a range value")) return false;
    }
    for (double& r : s->second) {
      if (!f.Float(&r, "a second-range value")) return false;
    }
  }
  if (level >= 7) {
    for (bool& b : s->settings) {
      if (!f.Bool(&b, "a setting")) return false;
    }
  }
  if (level >= 8 && !f.Bool(&s->soft, "the soft flag")) return false;
  return true;
}

// --- blend layers ----------------------------------------------------------------------------------

struct OwnField {
  const char* name;
  uint8_t type;  // kInt32, kFloat, kBool or kVector
  // The field is read only when the list's level reaches this. Transform's scale and move
  // therefore need level 3 or more, while "*" entries are never gated.
  int32_t minLevel;
};

struct KindLayout {
  const char* name;
  OwnField fields[8];  // in written order; a null name ends the list; "*" marks the kind's extra
};

// Kind k uses row k - 1. Unused slots of fields are zero-filled, so a null name always ends each
// row. The "*" slot is where DecodeLayer reads the kind's extra in written order: a nested list
// for Folder, a memory block for Shader, and a gradient container for Colorize, read between input
// and flag2002.
const KindLayout kKinds[10] = {
    {"Folder", {{"blendMode", kInt32, 0}, {"blendStrength", kFloat, 0}, {"flag2002", kBool, 0}, {"*", 0, 0}}},
    {"Shader", {{"blendMode", kInt32, 0}, {"blendStrength", kFloat, 0}, {"*", 0, 0}}},
    {"B/C/G", {{"brightness", kFloat, 0}, {"contrast", kFloat, 0}, {"gamma", kFloat, 0}}},
    {"HLS", {{"hue", kFloat, 0}, {"saturation", kFloat, 0}, {"lightness", kFloat, 0}, {"colorize", kBool, 0}}},
    {"Posterize", {{"width", kFloat, 0}, {"level", kInt32, 0}}},
    {"Colorize", {{"input", kInt32, 0}, {"*", 0, 0}, {"flag2002", kBool, 0}, {"cycle", kBool, 1}}},
    {"Clamp", {{"lowClip", kFloat, 0}, {"highClip", kFloat, 0}}},
    {"Clip", {{"lowClip", kFloat, 0}, {"highClip", kFloat, 0}}},
    {"Distort",
     {{"noise", kInt32, 0}, {"strength", kFloat, 0}, {"wrap", kInt32, 0}, {"noise3D", kBool, 0}, {"octaves", kFloat, 0},
      {"timeScale", kFloat, 0}, {"noiseScale", kFloat, 0}}},
    {"Transform",
     {{"angle", kFloat, 0}, {"mirror", kBool, 0}, {"flip", kBool, 0}, {"scale", kVector, 3}, {"move", kVector, 3}}},
};

// Declared ahead because folder layers make DecodeLayer and DecodeLayerList call each other.
bool DecodeLayerList(Fields* f, std::vector<BlendLayerRecord>* layers, int32_t* levelOut, int depth);

// Reads the common header (kind, selection, name, id, flags), then the kind's own fields in table
// order, then the enabled flag. Below level 2 the enabled flag is absent and keeps its default.
bool DecodeLayer(Fields* f, BlendLayerRecord* layer, int32_t level, int depth) {
  const uint64_t at = f->Offset();
  if (!f->Int(&layer->kind, "a layer's kind")) return false;
  // The kind is checked before it indexes kKinds, so only kinds 1 to 10 reach the table.
  if (layer->kind < 1 || layer->kind > 10) return f->Fail(at, Text("blend layer kind %" PRId64 " is not 1 to 10", layer->kind));
  if (!f->Bool(&layer->selected, "a layer's selection") || !f->String(&layer->name, "a layer's name") ||
      !f->Int(&layer->id, "a layer's id") || !f->Int(&layer->flags, "a layer's flags")) {
    return false;
  }
  for (const OwnField& field : kKinds[layer->kind - 1].fields) {
    if (field.name == nullptr) break;
    if (field.name[0] == '*') {
      if (layer->kind == 1) {
        int32_t childLevel = 0;
        // The nested list's own level goes to a local and is not kept. Children are decoded under
        // that nested level, not the parent's.
        if (!DecodeLayerList(f, &layer->children, &childLevel, depth + 1)) return false;
      } else if (layer->kind == 2) {
        const Value* block = f->Cursor().Take(kMemory, "a shader layer's link");
        if (block == nullptr) return false;
        // The raw bytes are kept; LayersText later turns them into an identity with LinkIdentity.
        layer->link = block->bytes().ToVector();
      } else {
        const uint64_t holderAt = f->Offset();
        const Value* holder = f->Cursor().Take(kChunkStart, "a colorize layer's gradient container");
        if (holder == nullptr) return false;
        SceneContainer form;
        if (!DecodeContainer(*holder, &form, f->Cursor().error())) return false;
        const SceneValue* gradient = form.Find(1);
        // The holder must have, at key 1, a value tagged kCustomGradient whose gradient pointer is
        // set. The layer then shares that same Gradient object.
        if (gradient == nullptr || gradient->tag != kCustomGradient || gradient->gradient == nullptr) {
          return f->Fail(holderAt, "a colorize layer holds no gradient under key 1");
        }
        layer->gradient = gradient->gradient;
      }
      continue;
    }
    if (level < field.minLevel) continue;
    std::vector<double> v;
    bool ok = true;
    // Every own field is stored as numbers: a vector as three, a bool as 0 or 1, and an Int32 as
    // one double.
    if (field.type == kVector) {
      double xyz[3];
      ok = f->Vector(xyz, field.name);
      v.assign(xyz, xyz + 3);
    } else if (field.type == kFloat) {
      double x = 0;
      ok = f->Float(&x, field.name);
      v.push_back(x);
    } else if (field.type == kBool) {
      bool b = false;
      ok = f->Bool(&b, field.name);
      v.push_back(b ? 1 : 0);
    } else {
      int32_t i = 0;
      ok = f->Int(&i, field.name);
      v.push_back(i);
    }
    if (!ok) return false;
    layer->fields.emplace_back(field.name, std::move(v));
  }
  return level < 2 || f->Bool(&layer->enabled, "a layer's enabled flag");
}

// A layer takes at least five values (kind, selection, name, id, flags).
bool DecodeLayerList(Fields* f, std::vector<BlendLayerRecord>* layers, int32_t* levelOut, int depth) {
  // The depth check comes before any read, so a list nested too deep fails at its first value.
  if (depth > kMaxFolderDepth) return f->Fail(f->Offset(), "blend layer folders nested too deep");
  int32_t count = 0;
  if (!f->Int(&count, "the layer count") || !f->Int(levelOut, "the layer data level")) return false;
  // With 5 values per layer, a chunk of 23 children allows at most 4 top-level layers.
  if (!f->Count(count, 5, "the layer count")) return false;
  for (int32_t i = 0; i < count; ++i) {
    BlendLayerRecord layer;
    if (!DecodeLayer(f, &layer, *levelOut, depth)) return false;
    layers->push_back(std::move(layer));
  }
  return true;
}

bool DecodeBlendLayers(const Value& chunk, BlendLayers* b, Error* error) {
  Fields f(chunk, error);
  // The stack's setting is an Int32 read after the whole top-level list, nested folders included.
  return DecodeLayerList(&f, &b->layers, &b->level, 0) && f.Int(&b->setting, "the stack's setting");
}

// --- reflectance layers --------------------------------------------------------------------------------

bool DecodeReflectanceLayers(const Value& chunk, ReflectanceLayers* r, Error* error) {
  Fields f(chunk, error);
  int32_t count = 0;
  if (!f.Int(&count, "the layer count") || !f.Int(&r->level, "the layer level")) return false;
  // Each layer takes at least four values, so the count is bounded by a quarter of the chunk's
  // children.
  if (!f.Count(count, 4, "the layer count")) return false;
  // A count of 0 accepts any level; layers need level 10 or higher.
  if (count > 0 && r->level < 10) return f.Fail(f.Offset(), Text("reflectance layer level %" PRId64 " is below 10", r->level));
  for (int32_t i = 0; i < count; ++i) {
    ReflectanceLayerRecord layer;
    std::u16string name;
    int32_t dropped = 0;
    // At level 10 the order is name, id, flags, reserved. Above 10 it is a name record (discarded
    // into a local), a dropped first id, flags, then id, so layer.name stays empty there.
    if (r->level == 10) {
      if (!f.String(&layer.name, "a layer's name") || !f.Int(&layer.id, "a layer's id") ||
          !f.Int(&layer.flags, "a layer's flags") || !f.Int(&dropped, "a layer's reserved value")) {
        return false;
      }
    } else if (!f.String(&name, "a layer's name record") || !f.Int(&dropped, "a layer's first id") ||
               !f.Int(&layer.flags, "a layer's flags") || !f.Int(&layer.id, "a layer's id")) {
      return false;
    }
    r->layers.push_back(std::move(layer));
  }
  double ignored = 0;
  bool reserved = false;
  // The trailer follows the layers: a written flag, a counter, then two Floats and a Bool that are
  // read but not kept.
  return f.Bool(&r->written, "the written flag") && f.Int(&r->counter, "the layer counter") &&
         f.Float(&ignored, "a reserved Float") && f.Float(&ignored, "a reserved Float") &&
         f.Bool(&reserved, "a reserved Bool");
}

}  // namespace

// Kinds outside 1 to 10 get "unknown" instead of indexing past kKinds.
const char* BlendKindName(int32_t kind) { return (kind >= 1 && kind <= 10) ? kKinds[kind - 1].name : "unknown"; }

// Each case decodes into a fresh object and attaches it only on success, so a failure leaves
// value's pointer unchanged. Type ids not listed succeed without touching value.
bool DecodeMaterialCustomData(int32_t typeId, const Value& chunk, SceneValue* value, Error* error) {
  switch (typeId) {
    case kCustomGradient: {
      auto g = std::make_shared<Gradient>();
      if (!DecodeGradient(chunk, g.get(), error)) return false;
      value->gradient = std::move(g);
      return true;
    }
    case kCustomSpline: {
      auto s = std::make_shared<Spline>();
      if (!DecodeSpline(chunk, s.get(), error)) return false;
      value->spline = std::move(s);
      return true;
    }
    case kCustomBlendLayers: {
      auto b = std::make_shared<BlendLayers>();
      if (!DecodeBlendLayers(chunk, b.get(), error)) return false;
      value->blendLayers = std::move(b);
      return true;
    }
    case kCustomReflectanceLayers: {
      auto r = std::make_shared<ReflectanceLayers>();
      if (!DecodeReflectanceLayers(chunk, r.get(), error)) return false;
      value->reflectanceLayers = std::move(r);
      return true;
    }
    default: return true;
  }
}

}  // namespace scenefile
