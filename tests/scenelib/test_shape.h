// A compact text of what the host's reader finds in a written file, so that tests state the
// structure they expect in one readable line: "[110069/2 i4 i0 i0 i0 i0 u0]" is chunk 110069 of
// level 2 holding five Int32 values and a UInt8. Values: i Int32, l Int64, u UInt8, b Bool,
// f Float, t time (n/d), v vector, x matrix, s'text', p'path', m<bytes> memory, img<bytes> image.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "c4d_hyperfile.h"
#include "c4d_scenefile.h"
#include "scenefile_text.h"
#include "test_util.h"

namespace testutil {

using scenefile::Number;
using scenefile::Utf8;

inline std::string Shape(scenefile::ValueSpan values) {
  std::string out;
  for (const scenefile::Value& v : values) {
    if (!out.empty()) out += ' ';
    switch (v.type) {
      case scenefile::kChunkStart: {
        out += "[" + std::to_string(v.integer) + "/" + std::to_string(v.level());
        const std::string inner = Shape(v.children());
        if (!inner.empty()) out += " " + inner;
        out += "]";
        break;
      }
      case scenefile::kInt32: out += "i" + std::to_string(v.integer); break;
      case scenefile::kInt64: out += "l" + std::to_string(v.integer); break;
      case scenefile::kUInt8: out += "u" + std::to_string(v.integer); break;
      case scenefile::kBool: out += "b" + std::to_string(v.integer); break;
      case scenefile::kFloat: out += "f" + Number(v.number(0)); break;
      case scenefile::kTime: out += "t" + Number(v.number(0)) + "/" + Number(v.number(1)); break;
      case scenefile::kVector:
        out += "v(" + Number(v.number(0)) + "," + Number(v.number(1)) + "," + Number(v.number(2)) + ")";
        break;
      case scenefile::kMatrix: out += "x"; break;
      case scenefile::kString: out += "s'" + Utf8(v.text()) + "'"; break;
      case scenefile::kFilePath: out += "p'" + Utf8(v.text()) + "'"; break;
      case scenefile::kMemory:
      case scenefile::kLargeMemory: out += "m" + std::to_string(v.bytes().size()); break;
      case scenefile::kImage: out += "img" + std::to_string(v.bytes().size()); break;
      default: out += "?"; break;
    }
  }
  return out;
}

// Writes through the writer and gives the shape of everything after the header.
inline std::string WrittenShape(const std::function<void(scenelib::HyperFile&)>& body) {
  const Bytes bytes = WriteScene(body);
  scenefile::Document doc;
  scenefile::Error error;
  if (!scenefile::ParseSceneFile(bytes.data(), bytes.size(), &doc, &error)) return "error: " + error.message;
  return Shape(doc.values);
}

// A readable HyperFile over bytes written by `body`: the file stays until the reader is gone.
class ReadBack {
 public:
  explicit ReadBack(const Bytes& bytes) {
    path_ = dir_.File("r.c4d");
    WriteFile(path_, bytes);
    ok_ = file_.Open(scenelib::kHyperFileIdentDocument, Path(path_), scenelib::kFileModeRead);
  }
  explicit ReadBack(const std::function<void(scenelib::HyperFile&)>& body) : ReadBack(WriteScene(body)) {}
  bool Opened() const { return ok_; }
  scenelib::HyperFile& File() { return file_; }

 private:
  TempDir dir_;
  std::string path_;
  scenelib::HyperFile file_{nullptr};
  bool ok_ = false;
};

}  // namespace testutil
