// Material records built in code the way the plug-in's reader fills them (names split at "_",
// parts upper-cased), for the tests and the benchmarks of the material library.
#pragma once

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "KIRVO_import_c4d_Records.h"

namespace materialtest {

// Material records as the plug-in's reader fills them: names split at "_", parts upper-cased.
class RecordSet {
 public:
  // A new record; its parameters follow with the calls below until the next Add.
  RecordSet& Add(const char* name = "material") {
    MaterialRecord record{};
    std::strncpy(record.name, name, sizeof record.name - 1);
    records_.push_back(record);
    params_.emplace_back();
    return *this;
  }
  // A record that carries no material (no valid parameter).
  RecordSet& AddEmpty() {
    Add("empty");
    Number("Q_NOT_VALID", 1.0);
    return *this;
  }
  RecordSet& Version(int main, int sub) { return Number("C4D_VER_MAIN", main).Number("C4D_VER_SUB", sub); }
  RecordSet& Number(const std::string& name, double value) {
    ParamRecord& p = Param(name);
    p.valueKind = 1;
    p.numberValue = value;
    return *this;
  }
  RecordSet& Text(const std::string& name, const std::string& value) {
    ParamRecord& p = Param(name);
    p.valueKind = 2;
    std::strncpy(p.textValue, value.c_str(), sizeof p.textValue - 1);
    return *this;
  }
  // A parameter whose value kind is 0 (no value).
  RecordSet& NoValue(const std::string& name) {
    Param(name);
    return *this;
  }
  RecordSet& Vector(const std::string& name, double x, double y, double z) {
    ParamRecord& p = Param(name);
    p.valueKind = 3;
    p.countA = 3;
    components_.push_back({ParamComponent{}, ParamComponent{}, ParamComponent{}});
    components_.back()[0].number = x;
    components_.back()[1].number = y;
    components_.back()[2].number = z;
    p.components = components_.back().data();
    return *this;
  }
  // The records with their parameter arrays in place.
  const MaterialRecord* Records() {
    for (size_t i = 0; i < records_.size(); ++i) {
      records_[i].paramCount = static_cast<int32_t>(params_[i].size());
      records_[i].params = params_[i].empty() ? nullptr : params_[i].data();
      records_[i].validCount = 0;
      for (const ParamRecord& p : params_[i]) records_[i].validCount += p.defined;
    }
    return records_.data();
  }
  int32_t Count() const { return static_cast<int32_t>(records_.size()); }
  MaterialRecord& Last() { return records_.back(); }

 private:
  ParamRecord& Param(const std::string& name) {
    params_.back().emplace_back();
    ParamRecord& p = params_.back().back();
    std::strncpy(p.fullName, name.c_str(), 63);
    std::vector<std::string> parts(1);
    for (char c : name) {
      if (c == '_') {
        parts.emplace_back();
      } else {
        parts.back() += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
      }
    }
    if ((parts.size() != 3 && parts.size() != 4) || parts[0] != "C4D") return p;
    std::strncpy(p.prefix, parts[0].c_str(), 63);
    std::strncpy(p.group, parts[1].c_str(), 63);
    std::strncpy(p.paramName, parts[2].c_str(), 63);
    std::strncpy(p.key, (parts[0] + "_" + parts[1] + "_" + parts[2]).c_str(), 63);
    p.nodeNumber = parts.size() == 4 ? std::atoi(parts[3].c_str()) : 0;
    p.defined = 1;
    return p;
  }

  std::vector<MaterialRecord> records_;
  std::deque<std::vector<ParamRecord>> params_;
  std::deque<std::vector<ParamComponent>> components_;
};

}  // namespace materialtest
