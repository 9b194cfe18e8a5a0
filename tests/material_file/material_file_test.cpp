// The material library called directly with record sets built here: every file it writes is read
// back by the host's own scene file reader, and the materials, their names, order and a few values
// are checked against what the tables and the records decide.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "HostRun.h"
#include "KIRVO_import_c4d_Records.h"
#include "MaterialRecords.h"
#include "c4d_guid.h"
#include "c4d_memory.h"
#include "c4d_scenefile.h"
#include "c4d_time.h"
#include "mirc4d_Console.h"

namespace {

using materialtest::RecordSet;

// A folder of its own for each test, removed with everything in it.
class MaterialFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kirvo-material-file-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
    target_ = folder_ + "/set.c4d";
  }
  void TearDown() override {
    for (const std::string& f : Files()) std::remove((folder_ + "/" + f).c_str());
    ::rmdir(folder_.c_str());
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    if (FILE* p = ::popen(("ls -A " + folder_).c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        out.push_back(s);
      }
      ::pclose(p);
    }
    return out;
  }
  int32_t Write(RecordSet& set, double lengthScale = 1.0, double unitScale = 1.0, int32_t unitCode = 3) {
    return CreateSceneMaterialFile(target_.c_str(), (folder_ + "/tex").c_str(), set.Records(), set.Count(), lengthScale,
                                   unitScale, unitCode);
  }
  // Reads the written file back with the host's reader.
  void Read() {
    scenefile::Error error;
    ASSERT_TRUE(scenefile::LoadSceneFile(target_, &file_, &error)) << error.message;
    ASSERT_TRUE(scenefile::DecodeSceneDocument(file_, &tree_, &error)) << error.message;
  }
  // The materials in the file, in list order.
  std::vector<const scenefile::SceneNode*> Materials() const {
    std::vector<const scenefile::SceneNode*> out;
    for (const scenefile::SceneList& list : tree_.document.lists) {
      if (list.chunkId != 110308) continue;
      for (const scenefile::SceneNode& node : list.nodes) out.push_back(&node);
    }
    return out;
  }
  static std::string Name(const scenefile::SceneNode* node) { return std::string(node->name.begin(), node->name.end()); }
  std::vector<std::string> MaterialNames() const {
    std::vector<std::string> out;
    for (const auto* m : Materials()) out.push_back(Name(m));
    return out;
  }
  // A field the host's reader decoded from a node's own chunks ("channels on", ...).
  static std::string Field(const scenefile::SceneNode* node, const std::string& name) {
    if (!node) return "no material";
    for (const auto& f : node->fields) {
      if (f.first == name) return f.second;
    }
    return "-";
  }
  bool Captured(const std::string& line) const {
    for (const std::string& l : console_.lines) {
      if (l == line) return true;
    }
    return false;
  }
  const scenefile::SceneNode* Material(const std::string& name) const {
    for (const auto* m : Materials()) {
      if (Name(m) == name) return m;
    }
    ADD_FAILURE() << "no material " << name;
    return nullptr;
  }
  // A parameter of a material's container as text: "I:5", "F:0.5", "V:(1,0,0)", "-" when absent.
  static std::string Value(const scenefile::SceneNode* node, int32_t id) {
    if (!node) return "no material";
    const scenefile::SceneValue* v = node->data.Find(id);
    if (!v) return "-";
    char text[160];
    switch (v->tag) {
      case 15:
        return "I:" + std::to_string(v->integer);
      case 19:
        std::snprintf(text, sizeof text, "F:%.10g", v->numbers[0]);
        return text;
      case 23:
        std::snprintf(text, sizeof text, "V:(%.10g,%.10g,%.10g)", v->numbers[0], v->numbers[1], v->numbers[2]);
        return text;
      default:
        return "tag " + std::to_string(v->tag);
    }
  }

  // The dump's lines of the shader that the entry id of a material links to, from the shader's
  // header to its data chunk (or the next material); empty when there is no such link.
  static std::string LinkedShader(const std::string& dump, const std::string& material, int32_t id) {
    const size_t at = dump.find("material \"" + material + "\"");
    if (at == std::string::npos) return "";
    const std::string link = " " + std::to_string(id) + " = link (#";
    const size_t linked = dump.find(link, at);
    const size_t next = dump.find("material \"", at + 1);
    if (linked == std::string::npos || linked > next) return "";
    const std::string number = dump.substr(linked + link.size(), dump.find(' ', linked + link.size()) - linked - link.size());
    const size_t header = dump.find("] #" + number + "\n", at);
    if (header == std::string::npos || header > next) return "";
    return dump.substr(header, std::min(dump.find("data chunk", header), next) - header);
  }

  kirvo::library::ConsoleCapture console_;
  std::string folder_;
  std::string target_;
  scenefile::Document file_;
  scenefile::SceneDocumentTree tree_;
};

TEST_F(MaterialFile, RecordsBecomeNamedMaterialsInRecordOrder) {
  RecordSet set;
  set.AddEmpty().AddEmpty();
  set.Add("third").Version(1, 8).Number("C4D_CHCOL_BRIGHTNESS", 0.5);
  set.Add("fourth").Version(1, 8).Number("C4D_CHGRA_STATE", 1).Number("C4D_CHGRA_DENSITY", 0.3);
  set.Add("fifth").Version(1, 5).Number("C4D_CHLUM_STATE", 1);
  ASSERT_EQ(Write(set), 1);
  Read();
  // Skipped records keep their index; a grass material follows its record's material.
  EXPECT_EQ(MaterialNames(), (std::vector<std::string>{"2", "3", "3_grass", "4"}));
  const auto materials = Materials();
  ASSERT_EQ(materials.size(), 4u);
  EXPECT_EQ(materials[0]->chunkId, 5703);
  EXPECT_EQ(materials[2]->chunkId, 5705);  // a plug-in material
  EXPECT_EQ(Files(), (std::vector<std::string>{"set.c4d"}));
  // The host program reads it too.
  const HostRun dump = RunHost("dump '" + target_ + "'");
  EXPECT_EQ(dump.exitCode, 0) << dump.Text();
  EXPECT_EQ(dump.CountPrefix("      material \""), 3u) << dump.Text();
  EXPECT_EQ(dump.CountPrefix("      plug-in material \"3_grass\""), 1u) << dump.Text();
}


// Values decided by hand from the tables and the records: a record's value converted by the row's
// value type (lengths times the length scale, enum names to their values), the table's default
// where the record says nothing, an enum value that names a default set bringing the set's values,
// and the material's own value where a parameter cannot be set.
TEST_F(MaterialFile, ParametersComeFromTheRecordsAndTheTables) {
  RecordSet set;
  set.Add("Brick wall")
      .Version(1, 8)
      .Vector("C4D_CHCOL_COLOR", 0.5, 0.25, 0.125)
      .Number("C4D_CHCOL_BRIGHTNESS", 0.75)
      .Text("C4D_CHCOL_MODEL", "OrenNayar")
      .Text("C4D_CHENV_MIXMODE", "Add")
      .Number("C4D_CHFOG_DISTANCE", 3.0)
      .Number("C4D_CHGLO_STATE", 1)
      .Number("C4D_CHLUM_STATE", 1)
      .Text("C4D_CHDIF_MIXMODE", "NoSuchMode")
      .Text("C4D_CHTRA_TRAREFPRE", "Glass")
      .Number("C4D_CHTRA_STATE", 1)
      .Number("C4D_CHSIZE_HORSIZE", 2.0)
      .Number("C4D_CHSIZE_ANGLE", 45.0);
  ASSERT_EQ(Write(set, 2.0, 2.54, 5), 1);
  Read();
  const scenefile::SceneNode* m = Material("0");
  EXPECT_EQ(Value(m, 2100), "V:(0.5,0.25,0.125)");
  EXPECT_EQ(Value(m, 2101), "F:0.75");
  EXPECT_EQ(Value(m, 2110), "I:1");  // OrenNayar
  EXPECT_EQ(Value(m, 2603), "I:1");  // Add
  EXPECT_EQ(Value(m, 2102), "F:1");  // the colour's mix strength: the table's default
  EXPECT_EQ(Value(m, 1008), "F:6");  // a length: 3 times the length scale
  EXPECT_EQ(Value(m, 1021), "F:20");  // glow radius: the table's default 10, a length in "1_8"
  EXPECT_EQ(Value(m, 2409), "I:5");   // Glass
  EXPECT_EQ(Value(m, 1005), "F:1.517");  // from the set of Glass: the record gives no refraction
  EXPECT_EQ(Value(m, 2202), "I:0");      // an unknown enum name keeps the material's value
  EXPECT_TRUE(Captured("Error: Not found enum value: CHDIF_MIXMODE"));
  EXPECT_EQ(Field(m, "channels on"), "colour, luminance, transparency, specular, glow");
  // The projection sizes reach neither the collector nor the material.
  for (const std::string& line : console_.lines) EXPECT_EQ(line.find("CHSIZE"), std::string::npos) << line;
  // The document carries the caller's units.
  const scenefile::SceneValue* units = tree_.document.data.Find(2117);
  ASSERT_NE(units, nullptr);
  ASSERT_TRUE(units->unitScale.has_value());
  EXPECT_EQ(units->unitScale->scale, 2.54);
  EXPECT_EQ(units->unitScale->unitCode, 5);
}

// What the records give, and the sets they name, hold over the sets that table defaults name; a
// shader parameter that neither the records nor the tables give keeps the shader's own entry.
TEST_F(MaterialFile, RecordsAndTheSetsTheyNameHoldOverDefaults) {
  RecordSet set;
  // Fresnel shaders of "1_7", whose kind's preset is "Water" (1.333): one named by its set, one with
  // only a switch of its own, one whose records choose "Glass" and give an IOR as well.
  set.Add("fresnel").Version(1, 7).Text("C4D_CHCOL_TEXTURE", "PhysicalFresnelPresetEnumGold")
      .Text("C4D_CHLUM_TEXTURE", "1").Number("C4D_SHFRESNEL_INVERT_1", 1)
      .Text("C4D_CHDIF_TEXTURE", "2").Text("C4D_SHFRESNEL_PRESET_2", "Glass").Number("C4D_SHFRESNEL_IOR_2", 2.0);
  // Reflectance layers of "1_6", whose default type names a preset with the width 0.5.
  set.Add("layers").Version(1, 6).Text("C4D_CHRFL_RLS", "1").Text("C4D_RLS_REFLAYER_1", "2,3")
      .Number("C4D_REFLAYER_WIDTHROUGH_2", 0.3).Number("C4D_REFLAYER_AMOUNT_3", 0.5);
  // Shaders whose links nothing gives: a filter without its texture, variation shaders without
  // their secondary texture ("1_8") or global mask ("1_7").
  set.Add("filter").Version(1, 7).Text("C4D_CHCOL_TEXTURE", "1").Number("C4D_SHFILTER_HUE_1", 10);
  set.Add("variation").Version(1, 8).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHVARIATION_CV_1", "2")
      .Number("C4D_COLVAR_RANDOMCOLOR_2", 0.5);
  set.Add("mask").Version(1, 7).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHVARIATION_SM_1", "2")
      .Number("C4D_SEEDMODE_SEED_2", 7);
  // A transparency preset that the record chooses, with a refraction of the record's own.
  set.Add("glass").Version(1, 8).Text("C4D_CHTRA_TRAREFPRE", "Glass").Number("C4D_CHTRA_REFRACTION", 1.2);
  ASSERT_EQ(Write(set), 1);
  Read();
  EXPECT_EQ(Value(Material("5"), 1005), "F:1.517");
  const scenefile::SceneNode* layers = Material("1");
  EXPECT_EQ(Value(layers, (4 + 1024) * 512 + 32), "F:0.3");  // the record's width
  EXPECT_EQ(Value(layers, (5 + 1024) * 512 + 32), "F:0.5");  // the default type's preset
  const HostRun dump = RunHost("dump '" + target_ + "'");
  ASSERT_EQ(dump.exitCode, 0) << dump.Text();
  const std::string text = dump.Text();
  // The Fresnel shaders: the set's IOR over the kind's preset, the kind's preset over the kind's
  // own default (1.33283), the chosen preset over the records' IOR.
  EXPECT_NE(LinkedShader(text, "0", 8000).find("1011 = Float 1.1659999999999999\n"), std::string::npos) << text;
  EXPECT_NE(LinkedShader(text, "0", 8002).find("1011 = Float 1.333\n"), std::string::npos) << text;
  EXPECT_NE(LinkedShader(text, "0", 8001).find("1011 = Float 1.5169999999999999\n"), std::string::npos) << text;
  // No value written over the shaders' own entries: the filter has no texture entry, the variation
  // shaders keep their empty links.
  const std::string filter = LinkedShader(text, "2", 8000);
  EXPECT_NE(filter.find(" 1002 = Float 0.17453"), std::string::npos) << filter;
  EXPECT_EQ(filter.find(" 1001 = "), std::string::npos) << filter;
  EXPECT_NE(LinkedShader(text, "3", 8000).find(" 30003 = link (none)\n"), std::string::npos) << text;
  EXPECT_NE(LinkedShader(text, "4", 8000).find(" 1005 = link (none)\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("= empty"), std::string::npos) << text;
}

// A length scale of -1 flips every length as the tables type it: the records' lengths and the
// tables' length defaults, vectors of lengths, and the positions of the spline knots that the
// default sets give.
TEST_F(MaterialFile, ANegativeLengthScaleFlipsLengths) {
  RecordSet set;
  set.Add("flipped").Version(1, 7).Number("C4D_CHFOG_DISTANCE", 3.0).Number("C4D_CHGLO_STATE", 1)
      .Text("C4D_CHCOL_TEXTURE", "1").Vector("C4D_SHGRADIENT_END_1", 2.0, 0.5, 0.0)
      .Text("C4D_CHLUM_TEXTURE", "2").Text("C4D_SHFILTER_GRADCURVES_2", "3").Text("C4D_GRADCURVES_RGB_3", "4")
      .Text("C4D_SPLINESTRUCTF_KNOTS_4", "SK1,SK2");
  ASSERT_EQ(Write(set, -1.0), 1);
  Read();
  const scenefile::SceneNode* m = Material("0");
  EXPECT_EQ(Value(m, 1008), "F:-3");   // the record's fog distance
  EXPECT_EQ(Value(m, 1021), "F:-10");  // the table's glow radius
  const HostRun dump = RunHost("dump '" + target_ + "'");
  ASSERT_EQ(dump.exitCode, 0) << dump.Text();
  const std::string text = dump.Text();
  // The gradient shader's start (the table's (-1, 0, 0)), end (the record's) and radius (1).
  const std::string gradient = LinkedShader(text, "0", 8000);
  EXPECT_NE(gradient.find(" 1003 = vector (1, -0, -0)\n"), std::string::npos) << text;
  EXPECT_NE(gradient.find(" 1004 = vector (-2, -0.5, -0)\n"), std::string::npos) << text;
  EXPECT_NE(gradient.find(" 1005 = Float -1\n"), std::string::npos) << text;
  // The curve's knots from the sets SK1 and SK2: only their x positions are lengths.
  EXPECT_NE(LinkedShader(text, "0", 8002).find(" 10002 = spline, 2 knots; (-0, 0) spline; (-12.5, 0.076) spline;"),
            std::string::npos)
      << text;
}

// Parameter records that are not valid (a name that did not parse, no value) are skipped one by
// one and their neighbours processed; a shader link or root that names more than one shader sets
// nothing.
TEST_F(MaterialFile, InvalidParametersAndShaderListsAreSkipped) {
  RecordSet set;
  set.Add("mixed").Version(1, 8).Number("C4D_CHCOL_BRIGHTNESS", 0.25).Number("C4D_CHCOL", 0.5)
      .NoValue("C4D_CHCOL_MIXSTRENGTH").Number("C4D_CHLUM_BRIGHTNESS", 0.75)
      .Text("C4D_CHCOL_TEXTURE", "1,2").Number("C4D_SHNOISE_SEED_1", 1).Number("C4D_SHNOISE_SEED_2", 2)
      .Text("C4D_CHLUM_TEXTURE", "1").Text("C4D_CHRFL_RLS", "3,4").Number("C4D_RLS_REFLAYER_3", 1);
  ASSERT_EQ(Write(set), 1);
  Read();
  const scenefile::SceneNode* m = Material("0");
  EXPECT_EQ(Value(m, 2101), "F:0.25");
  EXPECT_EQ(Value(m, 2102), "F:1");  // the table's: the record without a value was skipped
  EXPECT_EQ(Value(m, 2301), "F:0.75");
  EXPECT_TRUE(Captured("Warning: Parameter not valid: "));
  EXPECT_TRUE(Captured("Warning: Parameter not valid: C4D_CHCOL_MIXSTRENGTH"));
  EXPECT_TRUE(Captured("Error: Wrong root shader count: CHCOL_TEXTURE 2"));
  EXPECT_TRUE(Captured("Error: Wrong shader count: CHRFL_RLS 2"));
  // Only the luminance's shader was built; the default specular layer stays.
  const HostRun dump = RunHost("dump '" + target_ + "'");
  ASSERT_EQ(dump.exitCode, 0) << dump.Text();
  const std::string text = dump.Text();
  EXPECT_NE(text.find("        shaders: 1 node\n"), std::string::npos) << text;
  EXPECT_EQ(LinkedShader(text, "0", 8000), "") << text;
  EXPECT_NE(LinkedShader(text, "0", 8002).find(" 1024 = Int32 1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(" = string \"Layer 1\""), std::string::npos) << text;
}

// The version a record names picks its table: the glow radius is a length from "1_6" on, a plain
// real before; pairs between or beyond the listed versions are served by the next or the last one.
TEST_F(MaterialFile, TheRecordsVersionPicksItsTables) {
  const struct {
    int main, sub;
    const char* radius;
    const char* message;
  } cases[] = {
      {1, 8, "F:8", "Info: version found: 1_8"},          {1, 6, "F:8", "Info: version found: 1_6"},
      {1, 5, "F:4", "Info: version found: 1_5"},          {1, 3, "F:4", "Warning: version remap: 1_3->1_5"},
      {1, 9, "F:8", "Warning: version remap: 1_9->1_8"},  {2, 0, "F:8", "Warning: version remap: 2_0->1_8"},
      {0, 0, "F:4", "Warning: version remap: 0_0->1_2"},  {1, 1, "F:4", "Warning: version remap: 1_1->1_2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.main) + "_" + std::to_string(c.sub));
    console_.lines.clear();
    RecordSet set;
    set.Add().Number("C4D_CHGLO_RADIUS", 4.0);
    if (c.main != 0 || c.sub != 0) set.Version(c.main, c.sub);
    ASSERT_EQ(Write(set, 2.0), 1);
    Read();
    EXPECT_EQ(Value(Material("0"), 1021), c.radius);
    EXPECT_TRUE(Captured(c.message));
  }
  // A version given as 1.9 counts as 1.
  RecordSet truncated;
  truncated.Add().Number("C4D_VER_MAIN", 1.9).Number("C4D_VER_SUB", 5.7).Number("C4D_CHGLO_RADIUS", 4.0);
  console_.lines.clear();
  ASSERT_EQ(Write(truncated, 2.0), 1);
  EXPECT_TRUE(Captured("Info: version found: 1_5"));
}

// A record whose grass state is on gets a grass material with the grass channel's parameters; the
// grass parameters never reach the main material.
TEST_F(MaterialFile, GrassMaterialsCarryTheGrassChannel) {
  RecordSet set;
  set.Add("lawn")
      .Version(1, 8)
      .Number("C4D_CHGRA_STATE", 1)
      .Number("C4D_CHGRA_DENSITY", 0.3)
      .Number("C4D_CHGRA_WIDTH", 0.5)
      .Number("C4D_CHCOL_BRIGHTNESS", 0.5);
  set.Add("half").Version(1, 8).Number("C4D_CHGRA_STATE", 0.5).Number("C4D_CHGRA_DENSITY", 0.3);
  set.Add("text").Version(1, 8).Text("C4D_CHGRA_STATE", "1").Number("C4D_CHGRA_DENSITY", 0.3);
  set.Add("bare").Version(1, 2).Number("C4D_CHGRA_STATE", 1);
  ASSERT_EQ(Write(set, 2.0), 1);
  Read();
  EXPECT_EQ(MaterialNames(), (std::vector<std::string>{"0", "0_grass", "1", "2", "3", "3_grass"}));
  const scenefile::SceneNode* grass = Material("0_grass");
  EXPECT_EQ(Value(grass, 10002), "F:0.3");
  EXPECT_EQ(Value(grass, 10010), "F:1");     // a length: 0.5 times the length scale
  EXPECT_EQ(Value(grass, 10005), "F:0.5");   // the table's length 0.25, scaled
  EXPECT_EQ(Value(grass, 10006), "F:0.5");   // the table's mix strength
  EXPECT_EQ(Value(grass, 2101), "-");        // no colour channel on grass
  EXPECT_EQ(Value(Material("0"), 2101), "F:0.5");
  EXPECT_EQ(Value(Material("0"), 10002), "-");
  // Only the state: the grass material keeps its own values.
  EXPECT_EQ(Value(Material("3_grass"), 10002), "-");
  bool pluginData = false;
  for (const auto& data : Material("3_grass")->pluginData) pluginData = pluginData || data.type == 1028461;
  EXPECT_TRUE(pluginData);
}

// The same records give the same file, byte for byte, when the clock and the GUIDs are the same.
TEST_F(MaterialFile, TheSameRecordsWriteTheSameFile) {
  RecordSet set;
  set.Add().Version(1, 8).Number("C4D_CHGRA_STATE", 1).Number("C4D_CHCOL_BRIGHTNESS", 0.5);
  set.Add().Version(1, 5).Text("C4D_CHCOL_MIXMODE", "Multiply");
  auto bytes = [&]() {
    scenelib::CounterGuidSource guids;
    scenelib::SetGuidSource(&scenelib::CounterGuidSource::Generate, &guids);
    scenelib::SetClockSource([](void*) -> scenelib::Int64 { return 1700000000; }, nullptr);
    EXPECT_EQ(Write(set), 1);
    scenelib::SetGuidSource(nullptr, nullptr);
    scenelib::SetClockSource(nullptr, nullptr);
    std::string content;
    if (FILE* f = std::fopen(target_.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
      std::fclose(f);
    }
    return content;
  };
  const std::string first = bytes();
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(bytes(), first);
}

// Calls share nothing: made at once on several threads, as the first calls of the process, each
// writes the whole file that a call on its own writes (the document's colour profile and link
// lists with their custom data types included).
TEST_F(MaterialFile, FirstCallsOnSeveralThreadsAtOnceWriteWholeFiles) {
  RecordSet set;
  set.Add("curves").Version(1, 7).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHFILTER_GRADCURVES_1", "2")
      .Text("C4D_GRADCURVES_RGB_2", "3").Text("C4D_SPLINESTRUCTF_KNOTS_3", "4,5").Number("C4D_SPLINEKNOTF_POSX_5", 1);
  set.Add("grass").Version(1, 8).Number("C4D_CHGRA_STATE", 1);
  const MaterialRecord* records = set.Records();
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<int32_t> results(kThreads, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      results[t] = CreateSceneMaterialFile((folder_ + "/t" + std::to_string(t) + ".c4d").c_str(),
                                           (folder_ + "/tex").c_str(), records, set.Count(), 1.0, 1.0, 3);
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(Write(set), 1);
  struct stat alone {};
  ASSERT_EQ(::stat(target_.c_str(), &alone), 0);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[t], 1) << t;
    struct stat made {};
    ASSERT_EQ(::stat((folder_ + "/t" + std::to_string(t) + ".c4d").c_str(), &made), 0) << t;
    EXPECT_EQ(made.st_size, alone.st_size) << t;
  }
  Read();
  EXPECT_EQ(MaterialNames(), (std::vector<std::string>{"0", "1", "1_grass"}));
}

// Refused calls answer 0 and leave no file behind; an empty record set is a document without
// materials.
TEST_F(MaterialFile, RefusedCallsLeaveNoFile) {
  RecordSet set;
  set.Add().Version(1, 8).Number("C4D_CHCOL_BRIGHTNESS", 0.5);
  const MaterialRecord* records = set.Records();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    const char* target;
    const MaterialRecord* records;
    double scale;
  } refused[] = {
      {"no records", "set.c4d", nullptr, 1.0},     {"scale 5e-7", "set.c4d", records, 5e-7},
      {"scale -5e-7", "set.c4d", records, -5e-7},  {"scale 0", "set.c4d", records, 0.0},
      {"scale NaN", "set.c4d", records, nan},      {"scale infinite", "set.c4d", records, inf},
      {"missing folder", "none/set.c4d", records, 1.0},
      {"target is a folder", "", records, 1.0},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    const std::string target = folder_ + "/" + r.target;
    EXPECT_EQ(CreateSceneMaterialFile(target.c_str(), "", r.records, 1, r.scale, 1.0, 3), 0);
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
  EXPECT_EQ(CreateSceneMaterialFile(nullptr, "", records, 1, 1.0, 1.0, 3), 0);
  // Paths that are not UTF-8: decoded, they would name another file (here one that exists) or
  // another texture folder.
  const std::string other = folder_ + "/x_.c4d";
  FILE* kept = std::fopen(other.c_str(), "w");
  ASSERT_NE(kept, nullptr);
  std::fputs("kept", kept);
  std::fclose(kept);
  for (const char* name : {"x\xff.c4d", "x\xc0\xaf.c4d", "x\xed\xa0\x80\xed\xb0\x80.c4d"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CreateSceneMaterialFile((folder_ + "/" + name).c_str(), "", records, 1, 1.0, 1.0, 3), 0);
    EXPECT_EQ(Files(), std::vector<std::string>{"x_.c4d"});
  }
  struct stat st {};
  ASSERT_EQ(::stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4);
  ASSERT_EQ(std::remove(other.c_str()), 0);
  EXPECT_EQ(CreateSceneMaterialFile(target_.c_str(), (folder_ + "/te\xffx").c_str(), records, 1, 1.0, 1.0, 3), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{});
  // UTF-8 names, a lone surrogate among them, land at exactly their bytes.
  for (const char* name : {"\xc3\x84 \xe2\x80\x93 \xf0\x9f\x98\x80.c4d", "x\xed\xa0\x80.c4d"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CreateSceneMaterialFile((folder_ + "/" + name).c_str(), "", records, 1, 1.0, 1.0, 3), 1);
    EXPECT_EQ(Files(), std::vector<std::string>{name});
    std::remove((folder_ + "/" + name).c_str());
  }
  // No document: the first allocation of the call fails.
  scenelib::test_hooks::FailAllocationAfter(0);
  EXPECT_EQ(Write(set), 0);
  scenelib::test_hooks::ResetAllocationFailure();
  EXPECT_EQ(Files(), std::vector<std::string>{});
  // A scale of -1 is accepted (it flips lengths, as a test of its own shows); no records at all is
  // an empty document.
  EXPECT_EQ(CreateSceneMaterialFile(target_.c_str(), "", records, 1, -1.0, 1.0, 3), 1);
  for (int32_t count : {0, -3}) {
    ASSERT_EQ(CreateSceneMaterialFile(target_.c_str(), nullptr, records, count, 1.0, 1.0, 3), 1);
    Read();
    EXPECT_EQ(MaterialNames(), std::vector<std::string>{});
  }
}

// Memory running short anywhere in a call (the maps, a material, the write) fails the call: it
// answers 0, leaves no file and keeps nothing allocated.
TEST_F(MaterialFile, MemoryRunningShortFailsTheCallCleanly) {
  RecordSet set;
  set.Add().Version(1, 8).Number("C4D_CHGRA_STATE", 1).Text("C4D_CHTRA_TRAREFPRE", "Glass");
  const scenelib::Int64 live = scenelib::test_hooks::LiveBlockCount();
  scenelib::test_hooks::ResetAllocationFailure();
  ASSERT_EQ(Write(set), 1);
  const scenelib::Int64 total = scenelib::test_hooks::AllocationCount();
  ASSERT_GT(total, 1000);
  ASSERT_EQ(std::remove(target_.c_str()), 0);
  std::vector<scenelib::Int64> points;
  for (scenelib::Int64 i = 0; i < 40; ++i) points.push_back(i * total / 40);
  for (scenelib::Int64 i = 1; i <= 40; ++i) points.push_back(total - i * 7);  // the write's last steps
  for (scenelib::Int64 point : points) {
    SCOPED_TRACE(point);
    scenelib::test_hooks::ResetAllocationFailure();
    scenelib::test_hooks::FailAllocationAfter(point);
    EXPECT_EQ(Write(set), 0);
    scenelib::test_hooks::ResetAllocationFailure();
    EXPECT_EQ(Files(), std::vector<std::string>{});
    EXPECT_EQ(scenelib::test_hooks::LiveBlockCount(), live);
  }
}

}  // namespace

// One material for each shader builder, read back by kirvo-host dump: the material's parameters
// hand every shader name to the builder, which places what it built into the material.
TEST_F(MaterialFile, EveryShaderBuilderReachesItsMaterial) {
  RecordSet set;
  // A layer shader: a noise, a folder of a colour, a hue effect.
  set.Add("layers").Version(1, 6).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHLAYER_SHADERS_1", "2,3,4")
      .Number("C4D_SHNOISE_SEED_2", 7).Text("C4D_SHFOLDER_SHADERS_3", "5").Number("C4D_SHCOLOR_BRIGHTNESS_5", 0.5)
      .Number("C4D_EFHSL_HUE_4", 0.25);
  // A filter's curves with a spline, a gradient shader with its gradient.
  set.Add("curves").Version(1, 7).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHFILTER_GRADCURVES_1", "2")
      .Text("C4D_GRADCURVES_RGB_2", "3").Text("C4D_SPLINESTRUCTF_KNOTS_3", "4,5").Number("C4D_SPLINEKNOTF_POSX_5", 1)
      .Number("C4D_SPLINEKNOTF_POSY_5", 1).Number("C4D_SPLINEKNOTF_POSX_4", 0).Text("C4D_CHLUM_TEXTURE", "10")
      .Text("C4D_SHGRADIENT_GRADIENT_10", "11").Text("C4D_GRADIENTRGB_KNOTS_11", "12,13")
      .Number("C4D_GKRGB_POSITION_12", 0.25).Number("C4D_GKRGB_POSITION_13", 0.75);
  // A variation shader with two slots.
  set.Add("variation").Version(1, 8).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHVARIATION_CV_1", "2")
      .Text("C4D_COLVAR_VSH_2", "3").Text("C4D_VSH_VAS_3", "4,5").Text("C4D_VAS_TXT_4", "6").Text("C4D_VAS_TXT_5", "7")
      .Number("C4D_SHNOISE_SEED_6", 1).Number("C4D_SHCOLOR_BRIGHTNESS_7", 0.5);
  // Reflectance layers of "1_5" by their exporter names and of "1_6" by their count.
  set.Add("reflectance 1_5").Version(1, 5).Text("C4D_CHRFL_REFLAYER1", "1").Number("C4D_REFLAYER_AMOUNT_1", 0.5);
  set.Add("reflectance 1_6").Version(1, 6).Text("C4D_CHRFL_RLS", "1").Text("C4D_RLS_REFLAYER_1", "2,3")
      .Number("C4D_REFLAYER_AMOUNT_2", 0.25).Number("C4D_REFLAYER_AMOUNT_3", 0.75);
  // A grass material: its colour is the tables' default gradient.
  set.Add("grass").Version(1, 8).Number("C4D_CHGRA_STATE", 1).Number("C4D_CHGRA_DENSITY", 0.3);
  ASSERT_EQ(Write(set), 1);
  const HostRun dump = RunHost("dump '" + target_ + "'");
  ASSERT_EQ(dump.exitCode, 0) << dump.Text();
  // What each material shows, in the order of the dump.
  const std::string text = dump.Text();
  size_t at = 0;
  for (const char* part : {
           "material \"0\"", "8000 = link (#3 -> shader", "shader \"\" [chunk 5707",
           "1001 = blend layers, 3: Shader #2 -> #1, Folder #3 [Shader #2 -> #2], HLS #4", "children: 2 nodes",
           "1024 = Int32 7", "1001 = Float 0.5",
           "material \"1\"", "8000 = link (#5 -> shader", "8002 = link (#4 -> shader",
           "1007 = gradient, 2 knots; (0, 0, 0) x 1 at 0.25, bias 0.5, smooth knot; (0, 0, 0) x 1 at 0.75",
           "10002 = spline, 2 knots; (0, 0) spline; (1, 1) spline",
           "material \"2\"", "11050 = Int32 2", "1051 = link (#6 -> shader", "1050 = link (#7 -> shader",
           "data variation shader (type 1033825", "shaders: 2 nodes", "1001 = Float 0.5", "1024 = Int32 1",
           // The second layer of "1_5" is the tables' default set.
           "material \"3\"", "32928 = reflectance layers, 3", "526357 = string \"Layer 1\"", "526418 = Float 0.5",
           "526869 = string \"Layer 2\"",
           "material \"4\"", "32928 = reflectance layers, 3, counter 6: id 5 flags 2; id 4 flags 2; id 3 flags 10",
           "526357 = string \"Layer 1\"", "526418 = Float 0.25", "526869 = string \"Layer 2\"", "526930 = Float 0.75",
           // Without layer entries the default specular layer stays.
           "material \"5\"", "32928 = reflectance layers, 2, counter 4: id 4 flags 7; id 3 flags 10",
           "plug-in material \"5_grass\"", "10001 = gradient, 2 knots"}) {
    const size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\n" << text.substr(at, 4000);
    at = found + std::strlen(part);
  }
}

// Names beyond U+FFFF travel as surrogate pairs in the file; kirvo-host dump shows each as the
// one character it is, in UTF-8.
TEST_F(MaterialFile, TheDumpShowsCharactersBeyondTheBasicPlaneAsTheyWereGiven) {
  RecordSet set;
  set.Add("image").Version(1, 8).Text("C4D_CHCOL_TEXTURE", "1").Text("C4D_SHIMAGE_FILE_1", "pic \xF0\x9F\x98\x80.jpg");
  ASSERT_EQ(Write(set), 1);
  const HostRun dump = RunHost("dump '" + target_ + "'");
  ASSERT_EQ(dump.exitCode, 0) << dump.Text();
  EXPECT_NE(dump.Text().find("1000 = file name \"" + folder_ + "/tex/pic \xF0\x9F\x98\x80.jpg\""), std::string::npos)
      << dump.Text();
}
