/*
 * Builds the little-endian byte image of a scene file from a Scene description and, when a Layout
 * is passed, records the byte offset of named fields so tests can patch a valid file. WriteScene
 * pushes a private Out buffer through the header, the body sections in a fixed order and a trailer
 * of counts. The stored version number decides which fields each part contains. Out reads the
 * scene's realsAreDoubles flag for the width of every Real, and records marks only when it holds a
 * Layout. The remaining helpers write bytes to disk, patch or read one 32-bit integer, and build
 * parameters.
 */
#include "SceneWriter.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace scenewriter {

// Throws instead of inserting, so a misspelled key, or a field not written for this version such
// as "versionText" below 2.13, fails at once.
size_t Layout::operator[](const std::string& key) const {
  auto it = at.find(key);
  if (it == at.end()) throw std::out_of_range("no layout key " + key);
  return it->second;
}

// Only the listed constants have names; any other number, such as 20002, gives "Unknown", which
// still fits the 8-byte field.
std::string VersionName(int32_t version) {
  switch (version) {
    case kV200: return "2.00";
    case kV201: return "2.01";
    case kV205: return "2.05";
    case kV206: return "2.06";
    case kV210: return "2.10";
    case kV211: return "2.11";
    case kV212: return "2.12";
    case kV213: return "2.13";
    case kV220: return "2.20";
    case kV250: return "2.50";
    default: return "Unknown";
  }
}

namespace {

// Append-only buffer that keeps a reference to the scene, so the scene must outlive it; with a
// null layout every Mark does nothing.
class Out {
 public:
  Out(const Scene& scene, Layout* layout) : scene_(scene), layout_(layout) {}

  std::vector<uint8_t> bytes;

  void Mark(const std::string& key) {
    // Stores the offset of the next byte to be written, so a mark must come just before its field;
    // marking the same key again overwrites it.
    if (layout_) layout_->at[key] = bytes.size();
  }
  bool Marking() const { return layout_ != nullptr; }

  void Raw(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  // Cuts to size, then pads with zero bytes: "2.50" in 8 bytes is the four characters followed by
  // four zeros, and a text that fills the field gets no terminator.
  void Fixed(const std::string& text, size_t size) {
    std::string copy = text.substr(0, size);
    copy.resize(size, '\0');
    Raw(copy.data(), size);
  }
  void U32(uint32_t v) {
    // Least significant byte first whatever the host, e.g. 0x01020304 is written as 04 03 02 01.
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Raw(b, 4);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bool(bool v) { bytes.push_back(v ? 1 : 0); }
  // Doubles take 8 bytes, low word first; otherwise the value is narrowed to a 4-byte float, so
  // every offset after the first Real depends on this flag.
  void Real(double v) {
    if (scene_.realsAreDoubles) {
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      U32(uint32_t(bits));
      U32(uint32_t(bits >> 32));
    } else {
      float f = static_cast<float>(v);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      U32(bits);
    }
  }
  void Reals(const Vec& v) { Real(v.x); Real(v.y); Real(v.z); }
  // A 32-bit length, then the raw bytes with no terminator; the longTexts flag written in the
  // header does not change this encoding.
  void Text(const std::string& text) {
    I32(static_cast<int32_t>(text.size()));
    Raw(text.data(), text.size());
  }

 private:
  const Scene& scene_;
  Layout* layout_;
};

// For example, Key("shader", 2) gives "shader[2]".
std::string Key(const char* section, size_t index) {
  return std::string(section) + "[" + std::to_string(index) + "]";
}

// Writes the parameter count, then each parameter as name, kind and payload. Kind 0 has no
// payload, kind 1 one Real, kind 2 one Text. Any other kind writes countA and countB from the
// fields, not from the vector sizes, so a test can make them disagree with the components that
// follow. Colour, for instance, gives 3, 0 and three Reals.
void WriteParamBlock(Out& out, const ParamBlock& block, const std::string& key) {
  out.I32(static_cast<int32_t>(block.size()));
  for (size_t j = 0; j < block.size(); ++j) {
    const Param& p = block[j];
    std::string pk;
    // The parameter keys are only built when marking, because key is empty otherwise.
    if (out.Marking()) {
      pk = key + ".param[" + std::to_string(j) + "]";
      out.Mark(pk);
    }
    out.Text(p.name);
    out.I32(p.kind);
    if (p.kind == 0) continue;
    if (p.kind == 1) {
      out.Real(p.number);
    } else if (p.kind == 2) {
      out.Text(p.text);
    } else {
      if (out.Marking()) out.Mark(pk + ".countA");
      out.I32(p.countA);
      out.I32(p.countB);
      if (p.kind == 4) {
        for (const std::string& t : p.texts) out.Text(t);
      } else {
        for (double d : p.numbers) out.Real(d);
      }
    }
  }
}

}  // namespace

// The sections carry no counts of their own: entries follow one another, and a reader can only
// learn how many there are from the trailer, so an entry's offset depends on every field written
// before it.
std::vector<uint8_t> WriteScene(const Scene& s, Layout* layout) {
  Out out(s, layout);
  const int32_t v = s.version;
  const bool mark = layout != nullptr;

  // Header.
  out.Fixed(s.magic, 8);
  out.Mark("fileText");
  out.Fixed(s.fileText, 256);
  out.Mark("version");
  out.I32(v);
  out.Mark("headerText1");
  out.Text(s.headerText1);
  out.Mark("headerText2");
  out.Text(s.headerText2);
  // From 2.13 on; an empty versionText is replaced by the version's name.
  if (v >= kV213) {
    out.Mark("versionText");
    out.Fixed(s.versionText.empty() ? VersionName(v) : s.versionText, 8);
  }
  out.Mark("realsAreDoubles");
  out.Bool(s.realsAreDoubles);
  out.Bool(s.secondFlag);
  out.Mark("longTexts");
  out.Bool(s.longTexts);
  out.I32(s.unitCode);
  out.Mark("unitFactor");
  out.Real(s.unitFactor);
  out.Bool(s.thirdFlag);
  if (v >= kV211) out.I32(s.headerNumber);

  // Body.
  out.Mark("body");
  for (double d : s.boundingBox) out.Real(d);
  // Marked even when the number is not written (v <= 2.01); the key then gives the offset of
  // whatever comes next.
  out.Mark("bodyNumber");
  if (v > kV201) out.I32(s.bodyNumber);
  if (v > kV213) out.I32(s.wantedMaterialMode);

  for (size_t i = 0; i < s.shaders.size(); ++i) {
    const Shader& r = s.shaders[i];
    if (mark) out.Mark(Key("shader", i));
    out.Text(r.name);
    if (v > kV201) {
      out.I32(r.value);
      out.I32(r.kind);
    }
    out.Reals(r.colour);
  }
  for (size_t i = 0; i < s.textures.size(); ++i) {
    const Texture& r = s.textures[i];
    if (mark) out.Mark(Key("texture", i));
    out.Fixed(r.name, 32);
    out.Text(r.path);
    if (mark) out.Mark(Key("texture", i) + ".byteLength");
    // byteLength lets the stored length differ from the embedded data, but all of bytes is written
    // either way.
    out.U32(r.byteLength ? *r.byteLength : static_cast<uint32_t>(r.bytes.size()));
    out.Raw(r.bytes.data(), r.bytes.size());
  }
  for (size_t i = 0; i < s.internalShaders.size(); ++i) {
    const InternalShader& r = s.internalShaders[i];
    if (mark) out.Mark(Key("internal", i));
    out.Bool(r.hasTexture);
    if (r.hasTexture) {
      out.Text(r.textureName);
      out.Real(r.textureAngle);
      out.Real(r.textureValues[0]);
      out.Real(r.textureValues[1]);
      out.Bool(r.flags[0]);
      out.Bool(r.flags[1]);
      if (v > kV210) {
        out.Bool(r.flags[2]);
        out.Bool(r.flags[3]);
      }
    }
    out.Bool(r.hasPlacement);
    if (r.hasPlacement)
      for (double d : r.placement) out.Real(d);
  }
  // Below 2.20 the material blocks are not written, yet their count still enters the natural
  // trailer counts.
  if (v >= kV220) {
    for (size_t i = 0; i < s.materialBlocks.size(); ++i) {
      std::string key = mark ? Key("block", i) : std::string();
      // Passing an empty key is harmless here, because Mark ignores it when there is no layout.
      out.Mark(key);
      WriteParamBlock(out, s.materialBlocks[i], key);
    }
  }
  for (size_t i = 0; i < s.classes.size(); ++i) {
    if (mark) out.Mark(Key("class", i));
    if (v > kV211) out.I32(s.classes[i].code);
    out.Text(s.classes[i].name);
  }
  for (size_t i = 0; i < s.stories.size(); ++i) {
    const Story& r = s.stories[i];
    if (mark) out.Mark(Key("story", i));
    out.I32(r.number);
    out.Text(r.name);
    out.Real(r.values[0]);
    out.Real(r.values[1]);
  }
  for (size_t i = 0; i < s.layers.size(); ++i) {
    if (mark) out.Mark(Key("layer", i));
    out.Text(s.layers[i]);
  }
  for (size_t i = 0; i < s.elements.size(); ++i) {
    const Element& r = s.elements[i];
    if (mark) out.Mark(Key("element", i));
    out.I32(r.layer);
    out.I32(r.cls);
    out.I32(r.story);
    if (v >= kV250) out.Text(r.name);
    out.Bool(r.isInstance);
    // An element that is not an instance ends after its flag, so none of the placement fields
    // below are written.
    if (!r.isInstance) continue;
    if (mark) out.Mark(Key("element", i) + ".definitionName");
    out.Text(r.definitionName);
    for (double d : r.position) out.Real(d);
    out.Real(r.angle);
    out.Real(r.sizeX);
    out.Real(r.sizeZ);
    out.Bool(r.mirrored);
    out.Real(r.definitionSizeX);
    out.Real(r.definitionSizeZ);
    out.Real(r.sizeY);
    if (v > kV206) out.Real(r.definitionSizeY);
    // Only for 2.11 up to 2.20 among the named versions; from 2.50 the element's own name is
    // written earlier instead.
    if (v > kV210 && v < kV250) out.Text(r.placementName);
    if (v >= kV220) out.Bool(r.keptFlag);
  }
  for (size_t i = 0; i < s.points.size(); ++i) {
    if (mark) out.Mark(Key("point", i));
    out.Reals(s.points[i]);
  }
  for (size_t i = 0; i < s.uvws.size(); ++i) {
    const Uvw& r = s.uvws[i];
    if (mark) out.Mark(Key("uvw", i));
    // storedCount lets the count disagree with the corners that are actually written; the same
    // holds for polygons.
    out.I32(r.storedCount ? *r.storedCount : static_cast<int32_t>(r.corners.size()));
    for (const auto& c : r.corners) {
      out.Real(c.first);
      out.Real(c.second);
    }
  }
  for (size_t i = 0; i < s.normals.size(); ++i) {
    if (mark) out.Mark(Key("normal", i));
    out.Reals(s.normals[i]);
  }
  for (size_t i = 0; i < s.polygons.size(); ++i) {
    const Polygon& r = s.polygons[i];
    if (mark) out.Mark(Key("polygon", i));
    out.I32(r.shader);
    out.I32(r.element);
    out.I32(r.storedCount ? *r.storedCount : static_cast<int32_t>(r.points.size()));
    if (mark) out.Mark(Key("polygon", i) + ".points");
    for (int32_t p : r.points) out.I32(p);
  }
  for (size_t i = 0; i < s.lights.size(); ++i) {
    const Light& r = s.lights[i];
    if (mark) out.Mark(Key("light", i));
    if (v >= kV220) out.I32(r.element);
    out.I32(r.kind);
    out.Text(r.name);
    if (v >= kV220) out.I32(r.number);
    // Raw range 20002..20199: this covers 2.05 through 2.13, but not 2.00, 2.01 or 2.20 and later.
    if (v >= 20002 && v <= 20199) {
      out.I32(r.unused[0]);
      out.I32(r.unused[1]);
    }
    if (v >= kV220) {
      out.Reals(r.colour);
      out.Reals(r.position);
      out.Reals(r.target);
    } else {
      // Before 2.20 a light gives point indices instead of inline vectors.
      out.I32(r.positionPoint);
      out.I32(r.colourPoint);
    }
    out.I32(r.shadowMode);
    out.Real(r.brightness);
    if (v > kV201)
      for (double d : r.values) out.Real(d);
    if (v >= kV220) {
      std::string key = mark ? Key("light", i) + ".params" : std::string();
      out.Mark(key);
      WriteParamBlock(out, r.params, key);
    } else {
      out.I32(r.targetPoint);
    }
  }
  if (v >= kV220) {
    for (size_t i = 0; i < s.cameraSets.size(); ++i) {
      if (mark) out.Mark(Key("cameraSet", i));
      out.Text(s.cameraSets[i]);
    }
  }
  for (size_t i = 0; i < s.cameras.size(); ++i) {
    const Camera& r = s.cameras[i];
    if (mark) out.Mark(Key("camera", i));
    out.Text(r.name);
    if (v >= kV220) {
      out.I32(r.number);
      out.Text(r.kept);
      out.Reals(r.position);
      out.Reals(r.target);
    } else {
      out.I32(r.positionPoint);
      out.I32(r.targetPoint);
    }
    out.Real(r.fieldOfView);
    if (v >= kV220) {
      out.Real(r.roll);
      if (mark) out.Mark(Key("camera", i) + ".cameraSet");
      out.I32(r.cameraSet);
    }
  }
  out.Mark("sectionsEnd");
  // Written between the last section and the trailer, so "trailer" lies past these bytes while
  // "sectionsEnd" lies before them.
  out.Raw(s.junkBeforeTrailer.data(), s.junkBeforeTrailer.size());

  // Trailer.
  const int32_t natural[kCountSlots] = {
      int32_t(s.shaders.size()),   int32_t(s.textures.size()), int32_t(s.internalShaders.size()),
      int32_t(s.materialBlocks.size()), int32_t(s.classes.size()), int32_t(s.stories.size()),
      int32_t(s.layers.size()),    int32_t(s.elements.size()), int32_t(s.points.size()),
      int32_t(s.uvws.size()),      int32_t(s.normals.size()),  int32_t(s.polygons.size()),
      int32_t(s.lights.size()),    int32_t(s.cameraSets.size()), int32_t(s.cameras.size())};
  // The default is 13 slots below 2.20 and 15 from it on; trailerSlots forces a size whatever the
  // version, and any value other than 13 writes all 15.
  const int slots = s.trailerSlots ? *s.trailerSlots : (v >= kV220 ? 15 : 13);
  out.Mark("trailer");
  for (int k = 0; k < kCountSlots; ++k) {
    // A 13-count trailer leaves out the material-block and camera-set slots and keeps the rest in
    // enum order, so count[4] follows count[2] directly.
    if (slots == 13 && (k == kMaterialBlocks || k == kCameraSets)) continue;
    if (mark) out.Mark("count[" + std::to_string(k) + "]");
    // An override replaces only the stored number; the section itself is still written in full.
    out.I32(s.countOverride[k] ? *s.countOverride[k] : natural[k]);
  }
  return std::move(out.bytes);
}

bool WriteBytesFile(const std::vector<uint8_t>& bytes, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty vector skips fwrite; the result of fclose also counts, because buffered writes can
  // fail there.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

bool WriteSceneFile(const Scene& scene, const std::string& path) {
  return WriteBytesFile(WriteScene(scene), path);
}

void PatchInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  // bytes.at throws std::out_of_range when offset+3 lies past the end; PeekInt32 reads the same
  // little-endian order back.
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = uint8_t(u >> (8 * i));
}

int32_t PeekInt32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(bytes.at(offset + i)) << (8 * i);
  return static_cast<int32_t>(u);
}

Param Number(const std::string& name, double value) {
  Param p;
  p.name = name;
  p.kind = 1;
  p.number = value;
  return p;
}

Param TextParam(const std::string& name, const std::string& value) {
  Param p;
  p.name = name;
  p.kind = 2;
  p.text = value;
  return p;
}

// Kind 3 goes down the component-array path with countA 3 and countB 0, so its three numbers are
// written as Reals.
Param Colour(const std::string& name, double r, double g, double b) {
  Param p;
  p.name = name;
  p.kind = 3;
  p.countA = 3;
  p.countB = 0;
  p.numbers = {r, g, b};
  return p;
}

}  // namespace scenewriter
