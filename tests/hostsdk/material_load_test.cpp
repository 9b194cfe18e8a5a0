// Loading a scene file with the materials filter: the materials of a file written by the material
// library's document writer, with their containers, channel flags, channels, shader trees and
// links; refusals of damaged files with the reader's message, nothing half-built left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_basematerial.h"
#include "c4d_gradient.h"
#include "kirvo_host.h"

namespace h = kirvo::host;

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> MaterialNames(const BaseDocument* doc)
{
  std::vector<std::string> out;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) out.push_back(m->GetName().GetUtf8());
  return out;
}

// Name and type of each shader below a node, depth first, children in brackets.
std::string Tree(const GeListNode* first)
{
  std::string out;
  for (const GeListNode* n = first; n; n = n->GetNext()) {
    const BaseShader* s = static_cast<const BaseShader*>(n);
    out += (out.empty() ? "" : " ") + s->GetName().GetUtf8() + ":" + std::to_string(s->GetType());
    if (s->GetDown()) out += " [" + Tree(s->GetDown()) + "]";
  }
  return out;
}

class MaterialLoad : public ::testing::Test
{
protected:
  void SetUp() override
  {
    h::Reset();
    bytes = ReadBytes(KIRVO_MATERIAL_FIXTURE);
    ASSERT_GT(bytes.size(), 1000u);
  }
  void TearDown() override { h::Reset(); }

  std::vector<uint8_t> bytes;
};

} // namespace

TEST_F(MaterialLoad, MaterialsWithContainersChannelsAndShaderTrees)
{
  String error;
  BaseDocument* doc = LoadDocument(Filename(KIRVO_MATERIAL_FIXTURE), SCENEFILTER_MATERIALS, nullptr, &error);
  ASSERT_NE(doc, nullptr) << error.GetUtf8();
  EXPECT_FALSE(IsDocumentInList(doc));
  EXPECT_EQ(doc->GetFirstObject(), nullptr);
  // Every material in the file's order, unknown plug-in materials as materials of their type id; a
  // nameless one takes the name its plug-in data carries.
  EXPECT_EQ(MaterialNames(doc), (std::vector<std::string>{"0", "1", "0_grass", "danel", "Mat"}));
  std::vector<Int32> types;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) types.push_back(m->GetType());
  EXPECT_EQ(types, (std::vector<Int32>{Mmaterial, Mmaterial, Mgrass, 1011117, 5705}));

  BaseMaterial* m = doc->SearchMaterial(String("0"));
  ASSERT_NE(m, nullptr);
  const BaseContainer* data = m->GetDataInstance();
  EXPECT_EQ(data->GetCount(), 411 + 14);  // the file's entries and the channel flags
  EXPECT_EQ(data->GetIndexId(0), 1100);   // in the file's order
  EXPECT_EQ(data->GetVector(2100), Vector(0.25, 0.5, 0.75));
  EXPECT_DOUBLE_EQ(data->GetFloat(2101), 0.6);
  EXPECT_EQ(data->GetInt32(1119), 128);
  // The flags as the file carries them: colour, luminance, and specular as the writer's export set it.
  std::string on;
  for (Int32 id = 2000; id <= 2013; ++id)
    if (data->GetBool(id)) on += std::to_string(id) + " ";
  EXPECT_EQ(on, "2000 2002 2009 ");

  // The shader tree in the file's order, children below their parent, links to the shaders.
  EXPECT_EQ(Tree(m->GetFirstShader()), "layers:1011123 [stone:5833] ramp:1011100 wood:5833");
  BaseShader* layers = m->GetFirstShader();
  BaseShader* ramp = layers->GetNext();
  BaseShader* wood = ramp->GetNext();
  EXPECT_EQ(data->GetLink(8000), wood);
  EXPECT_EQ(data->GetLink(8002), ramp);
  EXPECT_EQ(data->GetLink(8006), layers);
  ASSERT_NE(data->GetDataPointer(8003), nullptr);
  EXPECT_EQ(data->GetDataPointer(8003)->GetType(), DA_ALIASLINK);
  EXPECT_EQ(data->GetLink(8003), nullptr);  // an empty link stays empty
  EXPECT_EQ(layers->GetDown()->GetDataInstance()->GetFilename(BITMAPSHADER_FILENAME).GetString(), String("stone.jpg"));
  const Gradient* gradient = static_cast<const Gradient*>(ramp->GetDataInstance()->GetCustomDataType(1000, CUSTOMDATATYPE_GRADIENT));
  ASSERT_NE(gradient, nullptr);
  ASSERT_EQ(gradient->GetKnotCount(), 2);
  EXPECT_EQ(gradient->GetKnot(1).col, Vector(0.1, 0.1, 0.9));
  EXPECT_DOUBLE_EQ(gradient->GetKnot(1).pos, 1.0);

  // The channels show the parameters: colour and brightness, the texture of a bitmap shader.
  const BaseContainer colour = m->GetChannel(CHANNEL_COLOR)->GetData();
  EXPECT_EQ(colour.GetVector(BASECHANNEL_COLOR_EX), Vector(0.25, 0.5, 0.75));
  EXPECT_DOUBLE_EQ(colour.GetFloat(1001), 0.6);
  EXPECT_EQ(colour.GetString(BASECHANNEL_TEXTURE), String("wood.jpg"));
  EXPECT_FALSE(m->GetChannel(CHANNEL_LUMINANCE)->GetData().HasData(BASECHANNEL_TEXTURE));  // a gradient
  EXPECT_EQ(m->GetChannel(CHANNEL_LUMINANCE)->GetData().GetVector(BASECHANNEL_COLOR_EX), Vector(1, 1, 1));
  EXPECT_EQ(doc->SearchMaterial(String("0_grass"))->GetChannel(CHANNEL_COLOR), nullptr);

  // A copy made by the host's clone keeps the tree and points its links at its own shaders.
  BaseMaterial* copy = m->GetClone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Tree(copy->GetFirstShader()), Tree(m->GetFirstShader()));
  EXPECT_EQ(copy->GetDataInstance()->GetLink(8000), copy->GetFirstShader()->GetNext()->GetNext());
  BaseMaterial::Free(copy);
  BaseDocument::Free(doc);
}

// A time reads as its seconds; one whose quotient a Float cannot hold reads as 0, as a Float that is
// no number does, so that nothing infinite reaches the document.
TEST_F(MaterialLoad, TimesReadAsFiniteSeconds)
{
  auto bigEndian = [](double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    std::vector<uint8_t> out;
    for (int i = 7; i >= 0; --i) out.push_back(uint8_t(bits >> (8 * i)));
    return out;
  };
  std::vector<uint8_t> time = {0x16};
  for (double v : {3.0, 1.0}) {
    const std::vector<uint8_t> part = bigEndian(v);
    time.insert(time.end(), part.begin(), part.end());
  }
  const auto at = std::search(bytes.begin(), bytes.end(), time.begin(), time.end());
  ASSERT_NE(at, bytes.end());
  const size_t offset = size_t(at - bytes.begin());

  const struct
  {
    double numerator, denominator, seconds;
  } cases[] = {{3.0, 1.0, 3.0}, {1e300, 1e-300, 0.0}, {-1e300, 1e-300, 0.0}, {5.0, 0.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
    std::vector<uint8_t> file = bytes;
    const std::vector<uint8_t> n = bigEndian(c.numerator), d = bigEndian(c.denominator);
    std::copy(n.begin(), n.end(), file.begin() + long(offset) + 1);
    std::copy(d.begin(), d.end(), file.begin() + long(offset) + 9);
    std::string why;
    BaseDocument* doc = h::LoadMaterialDocument(file.data(), file.size(), &why);
    ASSERT_NE(doc, nullptr) << why;
    const BaseMaterial* danel = doc->SearchMaterial(String("danel"));
    ASSERT_NE(danel, nullptr);
    const GeData* value = danel->GetDataInstance()->GetDataPointer(1000);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetType(), DA_REAL);
    EXPECT_EQ(value->GetFloat(), c.seconds);
    BaseDocument::Free(doc);
  }
}

TEST_F(MaterialLoad, OtherFiltersAndFilesThatAreNotDocuments)
{
  BaseDocument* doc = LoadDocument(Filename(KIRVO_MATERIAL_FIXTURE), SCENEFILTER_OBJECTS);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetFirstMaterial(), nullptr);
  BaseDocument::Free(doc);

  String error;
  EXPECT_EQ(LoadDocument(Filename("/nonexistent/x.c4d"), SCENEFILTER_MATERIALS, nullptr, &error), nullptr);
  EXPECT_EQ(error.GetUtf8(), "offset 0: cannot open \"/nonexistent/x.c4d\": No such file or directory");
  EXPECT_EQ(LoadDocument(Filename("/tmp"), SCENEFILTER_MATERIALS, nullptr, &error), nullptr);
  EXPECT_EQ(error.GetUtf8(), "offset 0: cannot open \"/tmp\": not a regular file");
  // A scene file of another kind, and a file of values that is not one document chunk.
  const std::vector<uint8_t> other = {0x51, 0x43, 0x34, 0x44, 0x43, 0x34, 0x44, 0x37, 0, 0, 0x52, 0x08, 0};
  std::string why;
  EXPECT_EQ(h::LoadMaterialDocument(other.data(), other.size(), &why), nullptr);
  EXPECT_EQ(why, "offset 4: ident 0x43344437 is not 0x43344436");
  const std::vector<uint8_t> values = {0x51, 0x43, 0x34, 0x44, 0x43, 0x34, 0x44, 0x36, 0, 0, 0x52, 0x08, 0,
                                       0x0F, 0, 0, 0, 1};
  EXPECT_EQ(h::LoadMaterialDocument(values.data(), values.size(), &why), nullptr);
  EXPECT_EQ(why, "offset 13: a document is one chunk 110059");
}

// Every cut of the file is refused with a message; bytes changed anywhere load or are refused,
// never more; nothing is left behind either way (the leak checker sees to that).
TEST_F(MaterialLoad, TruncatedAndCorruptedFiles)
{
  for (size_t size = 0; size < bytes.size(); size += (size < 2000 ? 1 : 97)) {
    std::string why;
    BaseDocument* doc = h::LoadMaterialDocument(bytes.data(), size, &why);
    EXPECT_EQ(doc, nullptr) << size;
    EXPECT_FALSE(why.empty()) << size;
    if (doc) BaseDocument::Free(doc);
  }
  std::mt19937 random(17);
  int loaded = 0;
  int refused = 0;
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> damaged = bytes;
    for (int flips = 1 + round % 3; flips > 0; --flips) {
      const size_t at = random() % damaged.size();
      damaged[at] ^= uint8_t(1u << (random() % 8));
    }
    std::string why;
    BaseDocument* doc = h::LoadMaterialDocument(damaged.data(), damaged.size(), &why);
    if (doc) {
      ++loaded;
      BaseDocument::Free(doc);
    } else {
      ++refused;
      EXPECT_FALSE(why.empty());
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

// Memory running short at any allocation of the host during the load: no document and the reason.
TEST_F(MaterialLoad, FailedAllocationsLeaveNoDocument)
{
  for (Int32 after = 0;; ++after) {
    h::FailAllocations(after, 1);
    std::string why;
    BaseDocument* doc = h::LoadMaterialDocument(bytes.data(), bytes.size(), &why);
    const bool spent = h::PendingAllocationFailures() == 0;
    h::FailAllocations(0, 0);
    if (!spent) {
      ASSERT_NE(doc, nullptr);
      EXPECT_GT(after, 5);
      BaseDocument::Free(doc);
      break;
    }
    EXPECT_EQ(doc, nullptr) << after;
    EXPECT_EQ(why, "out of memory") << after;
  }
}
