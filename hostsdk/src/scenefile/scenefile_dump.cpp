// The readable tree of a scene file (c4d_scenefile.h): a document's nodes with their names,
// containers, plug-in data and links resolved to the nodes they name; other files value by value.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "c4d_scenefile.h"
#include "scenefile_text.h"
#include "c4d_scenefile_material.h"

namespace scenefile {

namespace {
// Falls back to "chunk <id>" when NodeKindName returns null, so an id with no name, say 42, prints
// as "chunk 42".
std::string KindName(int32_t id) {
  const char* name = NodeKindName(id);
  return name != nullptr ? std::string(name) : "chunk " + std::to_string(id);
}

// Builds the dump text in `out`, one call to Line per printed line. tree_ is read only by LinkText
// to resolve link identities. It may be null, and then every nonzero link prints as not in the
// file.
class Printer {
 public:
  explicit Printer(const SceneDocumentTree* tree) : tree_(tree) {}
  // The whole dump so far; DumpSceneFile returns it once its top-level calls finish.
  std::string out;

  // Indents by two spaces per level. Each part after a newline in text gets one extra level, so
  // depth 1 with "a\nb" appends "  a\n    b\n".
  void Line(int depth, const std::string& text) {
    // Multi-line texts (containers) continue one level deeper.
    size_t start = 0;
    bool first = true;
    // The `<=` makes an empty text still print one indented empty line, and a trailing newline
    // adds an empty continuation line.
    while (start <= text.size()) {
      const size_t end = text.find('\n', start);
      const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      out.append(static_cast<size_t>(2 * (first ? depth : depth + 1)), ' ');
      out += part;
      out += '\n';
      if (end == std::string::npos) break;
      start = end + 1;
      first = false;
    }
  }

  // Identity 0 means no link and prints "none". An identity the tree cannot resolve, or any
  // identity when there is no tree, prints like "#7 (not in the file)". A resolved one shows the
  // target's kind and name.
  std::string LinkText(uint64_t identity) const {
    if (identity == 0) return "none";
    const SceneNode* target = tree_ != nullptr ? tree_->Target(identity) : nullptr;
    if (target == nullptr) return Format("#%" PRIu64 " (not in the file)", identity);
    return Format("#%" PRIu64 " -> %s \"%s\"", identity, KindName(NodeType(*target)).c_str(), Utf8(target->name).c_str());
  }

  // For chunk 110062 or 110065 the kind is the type of the first plug-in data record, because the
  // loop returns on its first pass. With no records, or for any other chunk, the kind is the chunk
  // id itself.
  static int32_t NodeType(const SceneNode& n) {
    if (n.chunkId == 110062 || n.chunkId == 110065) {
      for (const PluginData& d : n.pluginData) return d.type;
    }
    return n.chunkId;
  }

  // Prints a header, using "entry" for exactly one entry and "entries" otherwise. Then it prints
  // each key = value one level deeper. Entries with tag 133, which FormatValue prints as "link",
  // also get their target from LinkText through LinkIdentity of the entry's bytes.
  void Container(int depth, const char* label, const SceneContainer& c) {
    Line(depth, Format("%s: container %d, %zu entr%s", label, c.id, c.entries.size(), c.entries.size() == 1 ? "y" : "ies"));
    for (const auto& e : c.entries) {
      std::string text = FormatValue(e.second);
      if (e.second.tag == 133) text += " (" + LinkText(LinkIdentity(e.second.bytes)) + ")";
      Line(depth + 1, std::to_string(e.first) + " = " + text);
    }
  }

  // The header holds the kind, the quoted name when named, the chunk and offset, and "#goal" when
  // goal is nonzero. The details below it come in a fixed order: named-only data, fields, links,
  // plug-in data, the node's own lists (recursing through List), then one summary per unknown
  // chunk.
  void Node(int depth, const SceneNode& n) {
    std::string head = KindName(NodeType(n));
    if (n.named) head += " \"" + Utf8(n.name) + "\"";
    head += Format(" [chunk %d, offset %" PRIu64 "]", n.chunkId, n.offset);
    if (n.goal != 0) head += Format(" #%" PRIu64, n.goal);
    Line(depth, head);
    if (n.named) {
      if (n.flags != 0) Line(depth + 1, Format("flags 0x%08X", n.flags));
      // An empty container still prints when its id is not -1, so only the default, entry-less
      // form is hidden.
      if (!n.data.entries.empty() || n.data.id != -1) Container(depth + 1, "data", n.data);
      if (!n.userData.entries.empty()) Container(depth + 1, "user data", n.userData);
      if (n.link != 0) Line(depth + 1, "link: " + LinkText(n.link));
      if (!n.states.empty()) Line(depth + 1, Format("parameter states: %zu", n.states.size()));
      // Unique ids print only their byte length, not their contents.
      for (const auto& u : n.uniqueIds) Line(depth + 1, Format("unique id %d: %zu bytes", u.first, u.second.size()));
    }
    for (const auto& f : n.fields) Line(depth + 1, f.first + ": " + f.second);
    for (uint64_t l : n.links) Line(depth + 1, "link: " + LinkText(l));
    for (const PluginData& d : n.pluginData) {
      Line(depth + 1, Format("data %s (type %d, slot %d, level %d)%s", KindName(d.type).c_str(), d.type, d.index, d.level,
                             d.name.empty() ? "" : (" \"" + Utf8(d.name) + "\"").c_str()));
      for (const auto& f : d.fields) {
        // The "current take" field of plug-in data is never printed; the other fields print in
        // stored order.
        if (f.first == "current take") continue;
        Line(depth + 2, f.first + ": " + f.second);
      }
      for (uint64_t l : d.links) Line(depth + 2, "link: " + LinkText(l));
      for (const SceneList& l : d.lists) List(depth + 2, l);
    }
    for (const SceneList& l : n.lists) List(depth + 1, l);
    // Unknown chunks are summarised by id, level and child count; their values are not printed.
    for (const Value* u : n.unknown) Line(depth + 1, Format("chunk %" PRId64 " level %d (%zu values)", u->integer, u->level(), u->children().size()));
  }

  void List(int depth, const SceneList& l) {
    // Singular "node" only for exactly one node; each node recurses one level deeper, so
    // indentation follows the nesting of lists.
    Line(depth, Format("%s: %zu node%s", KindName(l.chunkId).c_str(), l.nodes.size(), l.nodes.size() == 1 ? "" : "s"));
    for (const SceneNode& n : l.nodes) Node(depth + 1, n);
  }

  // The raw form used when there is no decoded tree. A chunk start prints a header and recurses
  // into its children one level deeper. Other values print their type name and then their payload:
  // integers in decimal, strings quoted as UTF-8, memory and images by size, and every other type
  // as its list of numbers.
  void Values(int depth, ValueSpan values) {
    for (const Value& v : values) {
      if (v.type == kChunkStart) {
        Line(depth, Format("chunk %" PRId64 " level %d", v.integer, v.level()));
        Values(depth + 1, v.children());
        continue;
      }
      std::string text = TypeName(v.type);
      switch (v.type) {
        case kInt32:
        case kInt64:
        case kUInt8:
        case kBool: text += " " + std::to_string(v.integer); break;
        case kString:
        case kFilePath: text += " \"" + Utf8(v.text()) + "\""; break;
        case kMemory:
        case kLargeMemory:
        case kImage: text += Format(" %zu bytes", v.bytes().size()); break;
        default:
          for (double d : v.numbers()) text += " " + Number(d);
          break;
      }
      Line(depth, text);
    }
  }

 private:
  const SceneDocumentTree* tree_;
};
}  // namespace

// Known tags are checked first. The time and vector tags show numbers only when exactly two or
// three are present, and otherwise just the word. Any other tag falls through to the decoded
// custom data. There customText is checked before every structured pointer, so a text set by a
// custom value decoder wins.
std::string FormatValue(const SceneValue& v) {
  switch (v.tag) {
    case 0: return "empty";
    case 15: return "Int32 " + std::to_string(v.integer);
    case 26: return "Int64 " + std::to_string(v.integer);
    // A Float value with no numbers prints as 0 rather than failing.
    case 19: return "Float " + Number(v.numbers.empty() ? 0.0 : v.numbers[0]);
    case 22: return v.numbers.size() == 2 ? "time " + Number(v.numbers[0]) + "/" + Number(v.numbers[1]) : "time";
    case 23:
      return v.numbers.size() == 3 ? "vector (" + Number(v.numbers[0]) + ", " + Number(v.numbers[1]) + ", " + Number(v.numbers[2]) + ")"
                                   : "vector";
    case 25: return "matrix";
    case 128: return Format("memory %zu bytes", v.bytes.size());
    case 130: return "string \"" + Utf8(v.text) + "\"";
    case 131: return "file name \"" + Utf8(v.text) + "\"";
    case 132: return v.container != nullptr ? Format("container %d, %zu entries", v.container->id, v.container->entries.size())
                                            : "container";
    case 133: return "link";
    case 256: return "GUID";
    default: break;
  }
  if (!v.customText.empty()) return v.customText;
  if (v.gradient) return Format("gradient, %zu knots", v.gradient->knots.knots.size());
  if (v.spline) return Format("spline, %zu knots", v.spline->knots.size());
  if (v.blendLayers) return Format("blend layers, %zu", v.blendLayers->layers.size());
  if (v.reflectanceLayers) return Format("reflectance layers, %zu", v.reflectanceLayers->layers.size());
  if (v.unitScale) return "unit scale " + Number(v.unitScale->scale) + ", unit " + std::to_string(v.unitScale->unitCode);
  if (v.colorProfile) return Format("colour profile, %zu bytes", v.colorProfile->bytes.size());
  if (v.dateTime) {
    return Format("date %04d-%02d-%02d %02d:%02d:%02d", v.dateTime->year, v.dateTime->month, v.dateTime->day,
                  v.dateTime->hour, v.dateTime->minute, v.dateTime->second);
  }
  if (v.preview) return Format("preview, kind %d", v.preview->kind);
  if (v.tag == 1009290) {
    // The count is the first custom value's integer, so an empty custom content prints "0
    // entries".
    int64_t count = v.customContent.empty() ? 0 : v.customContent[0].integer;
    return Format("link list, %" PRId64 " entr%s", count, count == 1 ? "y" : "ies");
  }
  return Format("custom type %d, level %d, %zu values", v.tag, v.customLevel, v.customContent.size());
}

// Prints the file header line first. Without a tree it prints the raw values. With a tree it
// prints the document version, the preview size when nonzero, and then the document node. Only
// bad_alloc is caught; it discards the partial text and returns "out of memory\n", and other
// exceptions propagate.
std::string DumpSceneFile(const Document& file, const SceneDocumentTree* tree) {
  try {
    Printer p(tree);
    p.Line(0, Format("scene file: ident 0x%08X, version %d, %s floats", file.header.ident, file.header.version,
                     file.header.singlePrecision != 0 ? "32-bit" : "64-bit"));
    if (tree == nullptr) {
      p.Values(1, file.values);
      return p.out;
    }
    p.Line(1, Format("document version %d%s", tree->version,
                     tree->previewBytes > 0 ? Format(", preview %zu bytes", tree->previewBytes).c_str() : ""));
    p.Node(1, tree->document);
    return p.out;
  } catch (const std::bad_alloc&) {
    return "out of memory\n";
  }
}

}  // namespace scenefile
