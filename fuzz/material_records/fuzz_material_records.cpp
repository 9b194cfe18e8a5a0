// Material record sets made from the fuzzer's bytes and handed to CreateSceneMaterialFile: names
// that fill their fields without a terminator, counts that do not match, numbers that are not
// finite, texts that name no enum value or many shaders. The call must answer 0 or 1, keep nothing
// and leave no file behind when it answers 0.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KIRVO_import_c4d_Records.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  double Number() {
    double d = 0;
    uint8_t bytes[sizeof d] = {};
    for (uint8_t& b : bytes) b = Byte();
    std::memcpy(&d, bytes, sizeof d);
    return d;
  }
  // Up to n bytes into a field of width n; all n bytes without a terminator when the input says so.
  void Field(char* field, size_t n) {
    const uint8_t mode = Byte();
    const size_t length = mode == 0xFF ? n : mode % 24;
    for (size_t i = 0; i < length && i < n; ++i) field[i] = static_cast<char>(Byte());
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Names of the tables and the records, so that the fuzzer reaches the channels.
const char* const kKeys[][3] = {
    {"C4D", "VER", "MAIN"},       {"C4D", "VER", "SUB"},           {"C4D", "CHGRA", "STATE"},
    {"C4D", "CHGRA", "COLOR"},    {"C4D", "CHGRA", "LENGTH"},      {"C4D", "CHCOL", "COLOR"},
    {"C4D", "CHCOL", "MIXMODE"},  {"C4D", "CHCOL", "TEXTURE"},     {"C4D", "CHCOL", "MODEL"},
    {"C4D", "CHTRA", "TRAREFPRE"}, {"C4D", "CHTRA", "REFRACTION"}, {"C4D", "CHRFL", "RLS"},
    {"C4D", "CHRFL", "REFLAYER2"}, {"C4D", "CHFOG", "DISTANCE"},   {"C4D", "CHILL", "MODEL"},
    {"C4D", "CHSIZE", "ANGLE"},   {"C4D", "CHSPE", "MODE"},        {"C4D", "CHDIS", "LEVEL"},
    {"C4D", "SIMPLESHADER", "TEXTURE"}, {"C4D", "GRADIENTRGB", "KNOTS"}, {"C4D", "CHALP", "DELTA"},
};
const char* const kTexts[] = {"Multiply", "Glass", "OrenNayar", "Blinn", "1", "1,2", "GrassGRRGB", "", "Custom",
                              "ReflectionRefLayer", "x.png"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int recordCount = in.Byte() % 4;
  std::vector<MaterialRecord> records(static_cast<size_t>(recordCount) + 1);
  std::vector<std::vector<ParamRecord>> params(records.size());
  std::vector<std::vector<ParamComponent>> components;
  components.reserve(64);
  for (int r = 0; r < recordCount; ++r) {
    MaterialRecord& record = records[static_cast<size_t>(r)];
    in.Field(record.name, sizeof record.name);
    const int count = in.Byte() % 12;
    params[static_cast<size_t>(r)].resize(static_cast<size_t>(count));
    for (ParamRecord& p : params[static_cast<size_t>(r)]) {
      const uint8_t pick = in.Byte();
      if (pick < 200) {
        const char* const* key = kKeys[pick % (sizeof kKeys / sizeof kKeys[0])];
        std::snprintf(p.prefix, sizeof p.prefix, "%s", key[0]);
        std::snprintf(p.group, sizeof p.group, "%s", key[1]);
        std::snprintf(p.paramName, sizeof p.paramName, "%s", key[2]);
        std::snprintf(p.key, sizeof p.key, "%s_%s_%s", key[0], key[1], key[2]);
      } else {
        in.Field(p.group, sizeof p.group);
        in.Field(p.paramName, sizeof p.paramName);
        in.Field(p.key, sizeof p.key);
      }
      const uint8_t bits = in.Byte();
      p.nodeNumber = (bits & 0x30) ? (bits >> 4) % 4 : 0;
      p.defined = (bits & 1) ? 0 : 1;
      p.valueKind = (bits >> 1) % 5;
      p.numberValue = in.Number();
      const uint8_t text = in.Byte();
      if (text < 128)
        std::snprintf(p.textValue, sizeof p.textValue, "%s", kTexts[text % (sizeof kTexts / sizeof kTexts[0])]);
      else
        in.Field(p.textValue, sizeof p.textValue);
      if (p.valueKind >= 3) {
        p.countA = in.Byte() % 5;
        p.countB = static_cast<int8_t>(in.Byte()) % 3;
        const size_t n = static_cast<size_t>(p.countA) * static_cast<size_t>(p.countB > 0 ? p.countB : 1);
        components.emplace_back(n);
        for (ParamComponent& c : components.back()) {
          c.number = in.Number();
          in.Field(c.text, sizeof c.text);
        }
        p.components = n ? components.back().data() : nullptr;
      }
    }
    record.paramCount = count;
    record.params = count ? params[static_cast<size_t>(r)].data() : nullptr;
    const uint8_t counts = in.Byte();
    record.validCount = counts < 200 ? count : static_cast<int8_t>(counts);
    if (counts == 255) record.paramCount = -count;  // a negative count: no parameters
  }
  const uint8_t scaleMode = in.Byte();
  const double lengthScale = scaleMode < 128 ? 1.0 : in.Number();
  const std::string target = "/dev/shm/fuzz_material_records_" + std::to_string(::getpid()) + ".c4d";
  std::remove(target.c_str());
  const int32_t result = CreateSceneMaterialFile(target.c_str(), "/dev/shm/tex", records.data(), recordCount,
                                                 lengthScale, in.Number(), static_cast<int8_t>(in.Byte()));
  if (result != 0 && result != 1) __builtin_trap();
  if (result == 0 && ::access(target.c_str(), F_OK) == 0) __builtin_trap();
  std::remove(target.c_str());
  return 0;
}
