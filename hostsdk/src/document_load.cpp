// Loading a scene file as a document with the materials filter (LoadDocument): the file is parsed
// and checked by the host's own reader (scenefile/), and its materials become host materials with
// their containers, channel flags, channels and shader trees; links between them are resolved to
// the nodes they name. The reader checks every count and length against the bytes left and caps the
// nesting of chunks, nodes and containers; here each material is decoded and built on its own, and
// containers are taken entry by entry, so what the load holds at once stays a small multiple of the
// file.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <unordered_map>

#include "host_state.h"
#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "c4d_gradient.h"
#include "c4d_scenefile.h"
#include "c4d_scenefile_material.h"

namespace {

using scenefile::Value;

constexpr int32_t kDocumentChunk = 110059;
constexpr int32_t kMaterialListChunk = 110308;
constexpr int32_t kNodeListChunk = 110100;
constexpr int32_t kShaderListChunk = 110131;
constexpr int32_t kStandardMaterial = 5703;
constexpr int32_t kPluginMaterial = 5705;
constexpr int32_t kShaderNode = 5707;
constexpr int32_t kChannelFlagsChunk = 5703;
constexpr int kMaxContainerDepth = 64;

// Channel flags in the order the file keeps them, as the material's parameters.
constexpr Int32 kChannelFlagIds[CHANNEL_COUNT] = {2000, 2002, 2003, 2004, 2005, 2006, 2007,
                                                  2008, 2009, 2010, 2011, 2012, 2001, 2013};

// What a standard material's channels show of its parameters: colour, brightness and the texture
// link of each channel (0: the channel has none).
struct ChannelView
{
  Int32 colour;
  Int32 brightness;
  Int32 texture;
};
constexpr ChannelView kChannelViews[CHANNEL_COUNT] = {
  {2100, 2101, 8000}, {2300, 2301, 8002}, {2400, 2401, 8003}, {2500, 2501, 8004}, {2600, 2601, 8005},
  {2700, 2701, 0},    {0, 1009, 8006},    {2900, 0, 8007},    {3100, 3101, 8008}, {0, 0, 0},
  {3200, 3201, 0},    {0, 1025, 8009},    {0, 2200, 8001},    {0, 3300, 8012},
};
constexpr Int32 BASECHANNEL_BRIGHTNESS_EX = 1001;

class LoadFailure
{
public:
  explicit LoadFailure(std::string text) : message(std::move(text)) {}
  std::string message;
};

String HostString(const std::u16string& text)
{
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
  {
    const char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
    {
      out.push_back(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    }
    else
      out.push_back(c >= 0xD800 && c < 0xE000 ? char32_t(0xFFFD) : c);
  }
  return String(out);
}

// A custom value the host has no type of its own for: kept as the reader decoded it.
class FileCustomData : public CustomDataType
{
public:
  explicit FileCustomData(std::shared_ptr<const scenefile::SceneValue> value) : _value(std::move(value)) {}
  CustomDataType* Clone() const override { return new FileCustomData(_value); }
  Bool IsEqual(const CustomDataType& other) const override
  {
    const FileCustomData* o = dynamic_cast<const FileCustomData*>(&other);
    return o && o->_value == _value;
  }

private:
  std::shared_ptr<const scenefile::SceneValue> _value;
};

class MaterialLoader
{
public:
  explicit MaterialLoader(BaseDocument* document) : _document(document) {}

  // Walks the file with the reader: the document chunk's own chunks are passed over with the reader's
  // checks, and each node of its material list is parsed on its own and built, so that only one
  // material's values are held at a time.
  void Load(const uint8_t* data, size_t size, Bool materials)
  {
    scenefile::Reader reader(data, size);
    scenefile::Header header;
    if (!reader.ReadHeader(&header))
      throw LoadFailure(reader.GetError().message);
    uint8_t code = 0;
    int32_t id = 0;
    int32_t level = 0;
    const uint64_t at = reader.Offset();
    if (reader.AtEnd() || !reader.PeekType(&code) || code != scenefile::kChunkStart ||
        !reader.ReadChunkStart(&id, &level) || id != kDocumentChunk)
      throw LoadFailure(Offset(at) + "a document is one chunk 110059");
    _data = data;
    _size = size;
    _header = header;
    while (Next(reader, &code))
    {
      if (code != scenefile::kChunkStart)
      {
        Check(reader, reader.SkipValue());
        continue;
      }
      Check(reader, reader.ReadChunkStart(&id, &level));
      if (id == kMaterialListChunk && materials)
        MaterialList(reader);
      else
        Check(reader, reader.SkipToChunkEnd());
    }
    if (!reader.AtEnd())
      throw LoadFailure(Offset(reader.Offset()) + "a document is one chunk 110059");
    ResolveLinks();
  }

private:
  static std::string Offset(uint64_t offset) { return "offset " + std::to_string(offset) + ": "; }

  static void Check(const scenefile::Reader& reader, bool ok)
  {
    if (!ok)
      throw LoadFailure(reader.GetError().message);
  }

  // The type of the next value of the open chunk; false (with the chunk's end read) at its end.
  static bool Next(scenefile::Reader& reader, uint8_t* code)
  {
    if (reader.AtEnd())
      throw LoadFailure(Offset(reader.Offset()) + "the input ends inside a chunk");
    Check(reader, reader.PeekType(code));
    if (*code != scenefile::kChunkEnd)
      return true;
    Check(reader, reader.ReadChunkEnd());
    return false;
  }

  // The open material list: every chunk in it is a material, but chunks 110100 hold materials.
  void MaterialList(scenefile::Reader& reader)
  {
    uint8_t code = 0;
    while (Next(reader, &code))
    {
      const uint64_t at = reader.Offset();
      if (code != scenefile::kChunkStart)
        throw LoadFailure(Offset(at) + "the material list holds a " + scenefile::TypeName(code) +
                          " where a node chunk belongs");
      int32_t id = 0;
      int32_t level = 0;
      Check(reader, reader.ReadChunkStart(&id, &level));
      if (id == kNodeListChunk)
      {
        MaterialList(reader);
        continue;
      }
      scenefile::Document node;
      scenefile::Error error;
      if (!scenefile::ParseSceneValue(_data, _size, at, _header, &node, &error))
        throw LoadFailure(error.message);
      BaseMaterial* material = LoadMaterial(node.values[0]);
      _document->InsertMaterial(material, _last);
      _last = material;
      Check(reader, reader.SkipToChunkEnd());
    }
  }

  BaseMaterial* LoadMaterial(const Value& chunk)
  {
    if (chunk.integer != kStandardMaterial && chunk.integer != kPluginMaterial)
      throw LoadFailure(Offset(chunk.offset) + "the material list holds a node of kind " +
                        std::to_string(chunk.integer));
    scenefile::SceneNode node;
    scenefile::Error error;
    if (!scenefile::DecodeSceneNode(chunk, &node, &error, scenefile::NodeContainers::kAsChunk))
      throw LoadFailure(error.message);
    Int32 type = Mmaterial;
    String name = HostString(node.name);
    if (chunk.integer == kPluginMaterial)
    {
      const scenefile::PluginData* data = node.pluginData.empty() ? nullptr : &node.pluginData[0];
      type = data && data->type > 0 ? data->type : kPluginMaterial;
      if (name.IsEmpty() && data)
        name = HostString(data->name);
    }
    else if (name.IsEmpty())
      name = String("Mat");
    BaseMaterial* material = kirvo::internal::AllocMaterialOfType(type);
    if (!material)
      throw std::bad_alloc();
    std::unique_ptr<BaseMaterial> owned(material);
    material->SetName(name);
    Goal(node, material);
    Container(node, material->GetDataInstance());
    if (chunk.integer == kStandardMaterial)
      ChannelFlags(chunk, material);
    LoadShaders(node, {kShaderListChunk}, material);
    if (chunk.integer == kStandardMaterial)
      _channelsToShow.push_back(material);
    return owned.release();
  }

  BaseShader* LoadShader(const scenefile::SceneNode& node)
  {
    if (node.chunkId != kShaderNode)
      throw LoadFailure(Offset(node.offset) + "a shader list holds a node of kind " + std::to_string(node.chunkId));
    const Int32 type = node.pluginData.empty() || node.pluginData[0].type <= 0 ? kShaderNode : node.pluginData[0].type;
    BaseShader* shader = BaseShader::Alloc(type);
    if (!shader)
      throw std::bad_alloc();
    std::unique_ptr<BaseShader> owned(shader);
    shader->SetName(HostString(node.name));
    Goal(node, shader);
    Container(node, shader->GetDataInstance());
    // Below a shader stand the shaders of its own shader list (a variation shader's slots) and its
    // children both.
    LoadShaders(node, {kShaderListChunk, kNodeListChunk}, shader);
    return owned.release();
  }

  // The shaders of the node's lists of those chunks, in their order, below the owner.
  template <typename Owner>
  void LoadShaders(const scenefile::SceneNode& node, std::initializer_list<int32_t> listChunks, Owner* owner)
  {
    BaseShader* pred = nullptr;
    for (const scenefile::SceneList& list : node.lists)
    {
      if (std::find(listChunks.begin(), listChunks.end(), list.chunkId) == listChunks.end())
        continue;
      for (const scenefile::SceneNode& s : list.nodes)
      {
        BaseShader* shader = LoadShader(s);
        owner->InsertShader(shader, pred);
        pred = shader;
      }
    }
  }

  void Goal(const scenefile::SceneNode& node, BaseList2D* host)
  {
    if (node.goal == 0)
      return;
    if (!_goals.emplace(node.goal, host).second)
      throw LoadFailure(Offset(node.offset) + "link identity " + std::to_string(node.goal) + " belongs to two nodes");
  }

  void Container(const scenefile::SceneNode& node, BaseContainer* into)
  {
    if (!node.dataChunk)
      return;
    Entries(*node.dataChunk, into, 0);
  }

  // The entries of a container chunk, one by one, into a host container.
  void Entries(const Value& chunk, BaseContainer* into, int depth)
  {
    scenefile::Error error;
    if (chunk.integer != 132 || chunk.level() < 1)
      throw LoadFailure(Offset(chunk.offset) + "a container must be chunk 132 of level 1 or more");
    if (depth >= kMaxContainerDepth)
      throw LoadFailure(Offset(chunk.offset) + "containers nested deeper than the loader's limit of 64");
    scenefile::ValueCursor cursor(chunk.children(), chunk.endOffset(), &error);
    int32_t id = 0;
    if (!cursor.TakeInt32(&id, "the container id"))
      throw LoadFailure(error.message);
    into->SetId(id);
    while (!cursor.AtEnd())
    {
      int32_t key = 0;
      if (!cursor.TakeInt32(&key, "an entry key"))
        throw LoadFailure(error.message);
      const Value* tag = cursor.Peek();
      if (tag && tag->type == scenefile::kInt32 && tag->integer == 132)
      {
        int32_t ignored = 0;
        cursor.TakeInt32(&ignored, "a value's type tag");
        const Value* sub = cursor.Take(scenefile::kChunkStart, "a container chunk");
        if (!sub)
          throw LoadFailure(error.message);
        GeData* entry = into->InsData(key, GeData(BaseContainer()));
        Entries(*sub, entry->GetContainer(), depth + 1);
        continue;
      }
      scenefile::SceneValue value;
      if (!cursor.TakeValue(&value))
        throw LoadFailure(error.message);
      Entry(key, value, into);
    }
  }

  void Entry(Int32 key, scenefile::SceneValue& value, BaseContainer* into)
  {
    const auto& n = value.numbers;
    switch (value.tag)
    {
      case 15: into->InsData(key, GeData(Int32(value.integer))); return;
      case 26: into->InsData(key, GeData(Int64(value.integer))); return;
      case 19: into->InsData(key, GeData(Float(n[0]))); return;
      case 22:
      {
        // A time is its quotient; one too large for a Float reads as 0.0, as a Float that is no
        // number does.
        const Float seconds = n[1] != 0.0 ? n[0] / n[1] : 0.0;
        into->InsData(key, GeData(std::isfinite(seconds) ? seconds : 0.0));
        return;
      }
      case 23: into->InsData(key, GeData(Vector(n[0], n[1], n[2]))); return;
      case 25:
      {
        Matrix m;
        m.off = Vector(n[0], n[1], n[2]);
        m.v1 = Vector(n[3], n[4], n[5]);
        m.v2 = Vector(n[6], n[7], n[8]);
        m.v3 = Vector(n[9], n[10], n[11]);
        into->InsData(key, GeData(m));
        return;
      }
      case 130: into->InsData(key, GeData(HostString(value.text))); return;
      case 131: into->InsData(key, GeData(Filename(HostString(value.text)))); return;
      case 133:
      {
        GeData link;
        link.SetLink(nullptr);
        _links.emplace_back(into->InsData(key, link), scenefile::LinkIdentity(value.bytes));
        return;
      }
      case 128: return;  // a memory block: nothing of the host's holds one
      default: break;
    }
    if (value.tag < 1000000)
    {
      into->InsData(key, GeData());
      return;
    }
    if (value.unitScale)
    {
      into->InsData(key, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(value.unitScale->scale, value.unitScale->unitCode)));
      return;
    }
    if (value.gradient)
    {
      std::unique_ptr<Gradient> gradient(Gradient::Alloc());
      if (!gradient)
        throw std::bad_alloc();
      for (const scenefile::GradientKnot& k : value.gradient->knots.knots)
      {
        GradientKnot knot;
        knot.col = Vector(k.color[0], k.color[1], k.color[2]);
        knot.brightness = k.brightness;
        knot.pos = k.position;
        knot.bias = k.bias;
        knot.interpolation = k.interpolation;
        gradient->InsertKnot(knot);
      }
      into->InsData(key, GeData(CUSTOMDATATYPE_GRADIENT, *gradient));
      return;
    }
    value.customContent = scenefile::ValueSpan();  // it points into the file, which goes with the load
    const Int32 type = value.tag;
    into->InsData(key, GeData(type, FileCustomData(std::make_shared<scenefile::SceneValue>(std::move(value)))));
  }

  // Chunk 5703 of a standard material: fourteen pairs of a flag and a channel chunk (thirteen in
  // older files), as the material's channel parameters.
  static void ChannelFlags(const Value& chunk, BaseMaterial* material)
  {
    for (const Value& c : chunk.children())
    {
      if (c.type != scenefile::kChunkStart || c.integer != kChannelFlagsChunk)
        continue;
      const scenefile::ValueSpan pairs = c.children();
      Int32 index = 0;
      for (size_t i = 0; i < pairs.size(); i += 2, ++index)
      {
        if (pairs[i].type != scenefile::kBool || i + 1 >= pairs.size() || pairs[i + 1].type != scenefile::kChunkStart)
          throw LoadFailure(Offset(pairs[i].offset) + "a material's channels are pairs of a Bool and a chunk");
        if (index >= CHANNEL_COUNT)
          throw LoadFailure(Offset(pairs[i].offset) + "a material holds more than 14 channels");
        material->GetDataInstance()->SetInt32(kChannelFlagIds[index], pairs[i].integer != 0 ? 1 : 0);
      }
    }
  }

  void ResolveLinks()
  {
    for (const auto& link : _links)
    {
      const auto it = _goals.find(link.second);
      link.first->SetLink(it == _goals.end() ? nullptr : it->second);
    }
    for (BaseMaterial* material : _channelsToShow)
      ShowChannels(material);
  }

  // A standard material's channels show its colour and brightness parameters and the file of a
  // bitmap shader linked as the channel's texture.
  static void ShowChannels(BaseMaterial* material)
  {
    const BaseContainer* data = material->GetDataInstance();
    for (Int32 i = 0; i < CHANNEL_COUNT; ++i)
    {
      BaseChannel* channel = material->GetChannel(i);
      if (!channel)
        continue;
      BaseContainer* bc = channel->GetDataInstance();
      const ChannelView& view = kChannelViews[i];
      if (view.colour && data->HasData(view.colour))
        bc->SetVector(BASECHANNEL_COLOR_EX, data->GetVector(view.colour));
      if (view.brightness && data->HasData(view.brightness))
        bc->SetFloat(BASECHANNEL_BRIGHTNESS_EX, data->GetFloat(view.brightness));
      const BaseList2D* texture = view.texture ? data->GetLink(view.texture) : nullptr;
      if (texture && texture->GetType() == Xbitmap)
        bc->SetString(BASECHANNEL_TEXTURE, texture->GetDataInstance()->GetFilename(BITMAPSHADER_FILENAME).GetString());
    }
  }

  BaseDocument* _document;
  BaseMaterial* _last = nullptr;
  const uint8_t* _data = nullptr;
  size_t _size = 0;
  scenefile::Header _header;
  std::unordered_map<uint64_t, BaseList2D*> _goals;
  std::vector<std::pair<GeData*, uint64_t>> _links;
  std::vector<BaseMaterial*> _channelsToShow;
};

// The materials of a file's bytes (with the materials filter, else only its checks) as a new
// document; nullptr and the reason when it cannot be loaded.
BaseDocument* Load(const uint8_t* data, size_t size, Bool materials, std::string* error)
{
  BaseDocument* doc = nullptr;
  try
  {
    doc = GeAllocationShouldFail() ? nullptr : BaseDocument::Alloc();
    if (!doc)
      throw std::bad_alloc();
    MaterialLoader(doc).Load(data, size, materials);
    return doc;
  }
  catch (const LoadFailure& failure)
  {
    *error = failure.message;
  }
  catch (const std::bad_alloc&)
  {
    *error = "out of memory";
  }
  if (doc)
    BaseDocument::Free(doc);
  return nullptr;
}

} // namespace

BaseDocument* LoadDocument(const Filename& name, Int32 loadFlags, BaseThread*, String* errorString)
{
  std::string error;
  BaseDocument* doc = nullptr;
  try
  {
    std::vector<uint8_t> bytes;
    scenefile::Error readError;
    if (const auto& hook = kirvo::internal::State().openHook) hook(name.GetUtf8(), FILEOPEN_READ);
    if (!scenefile::ReadSceneFileBytes(name.GetUtf8(), &bytes, &readError))
      error = readError.message;
    else
      doc = Load(bytes.data(), bytes.size(), (loadFlags & SCENEFILTER_MATERIALS) != 0, &error);
  }
  catch (const std::bad_alloc&)
  {
    error = "out of memory";
  }
  if (!doc && errorString)
    *errorString = String(error);
  return doc;
}

namespace kirvo {
namespace host {

BaseDocument* LoadMaterialDocument(const uint8_t* data, size_t size, std::string* error)
{
  std::string local;
  return Load(data, size, true, error ? error : &local);
}

} // namespace host
} // namespace kirvo
