// Ready-made scene descriptions: the demo house, the benchmark grid and a
// file with one of everything for any version.
#include <algorithm>
#include <cmath>

#include "SceneWriter.h"

namespace scenewriter {

namespace {

// A box as 8 points and 6 quads with UVWs and normals. Points are in the
// host's axes (y up).
void AddBox(Scene& s, int32_t element, int32_t shader, Vec lo, Vec hi) {
  // Corner indices are offset by the number of points already there, so boxes appended after other
  // geometry point at their own corners.
  const int32_t base = static_cast<int32_t>(s.points.size());
  // Bit 0 of i picks x, bit 1 y and bit 2 z from hi or lo; for example, i = 5 (binary 101) gives
  // (hi.x, lo.y, hi.z).
  for (int i = 0; i < 8; ++i)
    s.points.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  // Row f lists the four corners of one face; row 0 uses corners 0, 2, 3 and 1, which all have bit
  // 2 clear, so it is the face at lo.z, paired with normal (0, 0, -1).
  static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  static const Vec normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (int f = 0; f < 6; ++f) {
    Polygon p;
    p.shader = shader;
    p.element = element;
    for (int c = 0; c < 4; ++c) p.points.push_back(base + faces[f][c]);
    s.polygons.push_back(p);
    // Every face gets the same unit-square UVs.
    s.uvws.push_back(Uvw{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}});
    s.normals.push_back(normals[f]);
  }
}

// A material record of scheme 1_8 with its projection sizes; a texture is the colour channel's
// image shader (node 1) on the stored file.
ParamBlock MaterialBlock(double size, const std::string& texture) {
  // Every record is version 1.8 with the same size on all three projection axes, angle 0.
  ParamBlock b = {Number("C4D_VER_MAIN", 1), Number("C4D_VER_SUB", 8),
                  Number("C4D_CHSIZE_HORSIZE", size), Number("C4D_CHSIZE_VERSIZE", size),
                  Number("C4D_CHSIZE_DEPSIZE", size), Number("C4D_CHSIZE_ANGLE", 0),
                  Number("C4D_CHSIZE_KEEPPROP", 1), Number("C4D_CHSIZE_RANDORIG", 0)};
  // An empty texture path adds no colour-channel texture parameters at all.
  if (!texture.empty()) {
    // The "1" here and the _1 suffix of the file parameter name the same shader node.
    b.push_back(TextParam("C4D_CHCOL_TEXTURE", "1"));
    b.push_back(TextParam("C4D_SHIMAGE_FILE_1", texture));
  }
  return b;
}

// A 2 x 2 24-bit BMP.
std::string TinyBmp(uint8_t r, uint8_t g, uint8_t b) {
  std::string s;
  // Both helpers write little-endian, lowest byte first.
  auto u32 = [&s](uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
  };
  auto u16 = [&s](uint16_t v) {
    s.push_back(char(v));
    s.push_back(char(v >> 8));
  };
  s += "BM";
  // File size: 54 header bytes and 16 pixel bytes, that is, 2 rows of 2 pixels at 3 bytes (6),
  // each padded to 8 because BMP rows are multiples of 4 bytes.
  u32(54 + 16);
  u32(0);
  // Pixel data starts after the 14-byte file header and the 40-byte info header.
  u32(54);
  // Info header: its size, width 2, height 2, one plane, 24 bits a pixel, no compression, 16 bytes
  // of image.
  u32(40);
  u32(2);
  u32(2);
  u16(1);
  u16(24);
  u32(0);
  u32(16);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int row = 0; row < 2; ++row) {
    for (int px = 0; px < 2; ++px) {
      // Checkerboard: pixels where row + px is odd get half of each component; for example, r =
      // 160 gives 80.
      const bool dark = (row + px) % 2 == 1;
      // BMP stores each pixel as blue, green, red.
      s.push_back(char(dark ? b / 2 : b));
      s.push_back(char(dark ? g / 2 : g));
      s.push_back(char(dark ? r / 2 : r));
    }
    // Two padding bytes bring each 6-byte row to 8.
    s.push_back(0);
    s.push_back(0);
  }
  return s;
}

void SetBoundingBox(Scene& s) {
  // With no points the box is left as it was.
  if (s.points.empty()) return;
  double lo[3] = {s.points[0].x, s.points[0].y, s.points[0].z};
  double hi[3] = {lo[0], lo[1], lo[2]};
  for (const Vec& p : s.points) {
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  // The box is stored as the minimum x, y, z followed by the maximum x, y, z.
  for (int k = 0; k < 3; ++k) {
    s.boundingBox[k] = lo[k];
    s.boundingBox[3 + k] = hi[k];
  }
}

}  // namespace

ParamBlock SampleLampBlock() {
  return {Number("C4D_VER_MAIN", 1),
          Number("C4D_VER_SUB", 8),
          TextParam("C4D_GEN_Type", "Omni"),
          Colour("C4D_GEN_Color", 1.0, 0.9, 0.75),
          Number("C4D_GEN_Intensity", 0.8),
          TextParam("C4D_GEN_ShadowType", "Soft"),
          TextParam("C4D_GEN_Visibility", "Visible"),
          Number("C4D_GEN_Specular", 1),
          TextParam("C4D_DET_Falloff", "InverseSquare"),
          Number("C4D_DET_Radius", 6.0),
          Number("C4D_DET_OuterAngle", 75),
          Number("C4D_DET_UseGradient", 0),
          Number("C4D_VIS_OuterDistance", 2.5),
          Number("C4D_VIS_Brightness", 0.4),
          TextParam("C4D_SHA_ShadowMapSize", "500"),
          Number("C4D_SHA_Density", 0.9),
          Number("C4D_PHO_Photometric", 1),
          Number("C4D_PHO_Intensity", 800),
          TextParam("C4D_PHO_Unit", "lm")};
}

Scene MakeHouseScene() {
  Scene s;
  s.version = kV250;
  s.fileText = "Kirvo sample scene";
  s.headerText1 = "ArchiCAD export";
  s.headerText2 = "Sample House";
  s.unitCode = 1;
  s.unitFactor = 1.0;
  s.headerNumber = 18;
  s.bodyNumber = 1;
  s.wantedMaterialMode = 3;

  // Shaders: 0 brick, 1 concrete, 2 roof tile, 3 wood, 4 glass.
  s.shaders = {{"Brick", 0, 0, {0.6, 0.25, 0.15}},
               {"Concrete", 0, 0, {0.7, 0.7, 0.68}},
               {"Roof Tile", 0, 0, {0.45, 0.12, 0.08}},
               {"Wood", 3, 1, {0.55, 0.38, 0.2}},
               {"Glass", 0, 2, {0.8, 0.9, 1.0}}};
  Texture brick;
  brick.name = "brick.bmp";
  brick.path = "Textures/brick.bmp";
  brick.bytes = TinyBmp(160, 64, 40);
  Texture wood;
  wood.name = "wood.bmp";
  wood.path = "Textures/wood.bmp";
  wood.bytes = TinyBmp(140, 96, 50);
  s.textures = {brick, wood};
  // One internal shader for each of the five shaders; only brick (0) and wood (3) carry textures.
  s.internalShaders.resize(5);
  s.internalShaders[0].hasTexture = true;
  s.internalShaders[0].textureName = "brick";  // a bare name finds the stored path by its base name
  s.internalShaders[0].textureValues[0] = 1.0;
  s.internalShaders[0].textureValues[1] = 0.5;
  s.internalShaders[3].hasTexture = true;
  s.internalShaders[3].textureName = "Wood";
  s.internalShaders[3].textureAngle = 90;
  s.internalShaders[3].textureValues[0] = 0.5;
  s.internalShaders[3].textureValues[1] = 0.5;
  s.internalShaders[3].hasPlacement = true;
  // Placement values run 0, 0.25 up to 3.0.
  for (int k = 0; k < 13; ++k) s.internalShaders[3].placement[k] = k * 0.25;
  // Blocks line up with the shaders by index; the texture paths on 0 and 3 match the stored
  // textures' paths.
  s.materialBlocks = {MaterialBlock(1.0, "Textures/brick.bmp"), MaterialBlock(2.0, ""), MaterialBlock(1.0, ""),
                      MaterialBlock(0.5, "Textures/wood.bmp"), MaterialBlock(1.0, "")};
  // Only the glass block gets a transparency colour.
  s.materialBlocks[4].push_back(Colour("C4D_CHTRA_COLOR", 0.9, 0.95, 1.0));

  s.classes = {{1, "Wall"}, {2, "Slab"}, {3, "Roof"}, {4, "Furniture"}, {7, "Lamp"}};
  s.stories = {{0, "Ground Floor", {0.0, 3.0}}, {1, "Upper Floor", {3.0, 2.8}}};
  s.layers = {"Walls", "Slabs", "Roof", "Interior"};

  // Elements: 0-3 walls, 4 slab, 5 upper slab, 6 roof, 7-8 tables, 9 lamp, 10 window.
  auto element = [&s](int32_t layer, int32_t cls, int32_t story, const char* name) {
    Element e;
    e.layer = layer;
    e.cls = cls;
    e.story = story;
    e.name = name;
    s.elements.push_back(e);
    return static_cast<int32_t>(s.elements.size() - 1);
  };
  // Layer, class and story are indices into their lists: class 0 is code 1 ("Wall"), and the
  // lamp's class 4 is code 7.
  AddBox(s, element(0, 0, 0, "Wall South"), 0, {0, 0, 0}, {8, 3, 0.3});
  AddBox(s, element(0, 0, 0, "Wall North"), 0, {0, 0, 5.7}, {8, 3, 6});
  AddBox(s, element(0, 0, 0, "Wall West"), 0, {0, 0, 0.3}, {0.3, 3, 5.7});
  AddBox(s, element(0, 0, 0, "Wall East"), 0, {7.7, 0, 0.3}, {8, 3, 5.7});
  // The ground slab lies below y = 0, so the scene's box reaches down to -0.3.
  AddBox(s, element(1, 1, 0, "Ground Slab"), 1, {0, -0.3, 0}, {8, 0, 6});
  AddBox(s, element(1, 1, 1, "Upper Slab"), 1, {0, 3, 0}, {8, 3.25, 6});
  // Roof: a gable of two sloped quads and two end triangles, one 5-corner cap.
  {
    const int32_t roof = element(2, 2, 1, "Roof");
    // Six roof points: the four eave corners at height 3.25 and two ridge points at 5.5 above z =
    // 3.
    const int32_t b = static_cast<int32_t>(s.points.size());
    s.points.insert(s.points.end(), {{0, 3.25, 0}, {8, 3.25, 0}, {8, 3.25, 6}, {0, 3.25, 6},
                                     {0, 5.5, 3}, {8, 5.5, 3}});
    // Two sloped quads (south, then north) and the two gable triangles at x = 0 and x = 8.
    const std::vector<std::vector<int32_t>> faces = {
        {b + 0, b + 1, b + 5, b + 4}, {b + 2, b + 3, b + 4, b + 5}, {b + 0, b + 4, b + 3},
        {b + 1, b + 2, b + 5}};
    for (const auto& f : faces) {
      Polygon p;
      p.shader = 2;
      p.element = roof;
      p.points = f;
      s.polygons.push_back(p);
      Uvw u;
      // u is 1 at corners 1 and 2, and v is 1 from corner 2 on: a quad gets (0,0), (1,0), (1,1),
      // (0,1) and a triangle (0,0), (1,0), (1,1).
      for (size_t c = 0; c < f.size(); ++c) u.corners.push_back({c == 1 || c == 2 ? 1.0 : 0.0, c >= 2 ? 1.0 : 0.0});
      s.uvws.push_back(u);
      // All four roof faces share one upward normal, whatever their slope.
      s.normals.push_back({0, 1, 0});
    }
    // The ceiling under the roof as one 5-corner record (split into 3 triangles).
    const int32_t c = static_cast<int32_t>(s.points.size());
    // The cap has its own copies of the eave corners plus a fifth point at z = 7, beyond the
    // walls.
    s.points.insert(s.points.end(), {{0, 3.25, 0}, {8, 3.25, 0}, {8, 3.25, 6}, {4, 3.25, 7}, {0, 3.25, 6}});
    Polygon p;
    p.shader = 1;
    p.element = roof;
    p.points = {c, c + 1, c + 2, c + 3, c + 4};
    s.polygons.push_back(p);
    s.uvws.push_back(Uvw{{{0, 0}, {1, 0}, {1, 0.85}, {0.5, 1}, {0, 0.85}}, {}});
    s.normals.push_back({0, -1, 0});
  }
  // Two tables placing the same definition.
  for (int t = 0; t < 2; ++t) {
    // Table t sits on story t, so the second table is on the upper floor.
    const int32_t e = element(3, 3, t, t == 0 ? "Table 1" : "Table 2");
    Element& el = s.elements[e];
    el.isInstance = true;
    el.definitionName = "Table";
    // position is stored as x, z, y, as the inline notes say.
    el.position[0] = 2.0 + 3.0 * t;  // x
    el.position[1] = 2.5;            // z
    el.position[2] = t == 0 ? 0.0 : 3.25;  // y
    el.angle = t == 0 ? 0 : 90;
    el.sizeX = 1.6;
    el.sizeZ = 0.9;
    el.sizeY = 0.75;
    el.mirrored = t == 1;
    el.definitionSizeX = 1.6;
    el.definitionSizeZ = 0.9;
    el.definitionSizeY = 0.75;
    const double y0 = t == 0 ? 0.0 : 3.25;
    // Only the table top is modelled: 1.6 wide centred on x, 0.9 deep from z 2.05 to 2.95 around
    // 2.5, and 0.05 thick just under y0 + 0.75, matching the sizes set above.
    AddBox(s, e, 3, {el.position[0] - 0.8, y0 + 0.7, 2.05}, {el.position[0] + 0.8, y0 + 0.75, 2.95});
  }
  // A lamp element (class code 7) with a light.
  {
    // This is element 9: walls 0 to 3, slabs 4 and 5, roof 6, tables 7 and 8.
    const int32_t e = element(3, 4, 0, "Ceiling Lamp");
    AddBox(s, e, 4, {3.9, 2.7, 2.9}, {4.1, 2.9, 3.1});
  }
  // Called after all geometry so that the box covers every point: x from 0 to 8, y from -0.3 to
  // 5.5, z from 0 to 7 because of the roof cap.
  SetBoundingBox(s);

  Light lamp;
  lamp.element = 9;
  lamp.kind = 0;
  lamp.name = "Ceiling Lamp";
  lamp.number = 1;
  lamp.colour = {1.0, 0.9, 0.75};
  lamp.position = {4, 2.65, 3};
  lamp.target = {4, 0, 3};
  lamp.shadowMode = 1;
  lamp.brightness = 0.8;
  const double lampValues[7] = {5.0, 60, 75, 1, 0.5, 6.0, 0};
  std::copy(lampValues, lampValues + 7, lamp.values);
  lamp.params = SampleLampBlock();
  Light sun;
  // -1 ties the sun to no element.
  sun.element = -1;
  sun.kind = 2;
  sun.name = "Sun";
  sun.number = 2;
  sun.colour = {1, 1, 0.95};
  sun.position = {-10, 20, -10};
  sun.target = {4, 0, 3};
  sun.shadowMode = 2;
  sun.brightness = 1.0;
  s.lights = {lamp, sun};

  s.cameraSets = {"Exterior", "Interior"};
  Camera front;
  front.name = "Front View";
  front.number = 1;
  front.position = {4, 1.7, -12};
  front.target = {4, 1.5, 3};
  front.fieldOfView = 50;
  front.cameraSet = 0;
  // The copy keeps front's target, field of view 50 and camera set 0.
  Camera corner = front;
  corner.name = "Corner View";
  corner.number = 2;
  corner.position = {-8, 6, -8};
  corner.roll = 2;
  Camera inside;
  inside.name = "Living Room";
  inside.number = 0;
  inside.position = {1, 1.6, 1};
  inside.target = {6, 1.2, 5};
  inside.fieldOfView = 70;
  inside.cameraSet = 1;
  s.cameras = {front, corner, inside};
  return s;
}

Scene MakeGridScene(int32_t polygonTarget, bool doubles, int32_t version) {
  Scene s;
  s.version = version;
  s.realsAreDoubles = doubles;
  s.headerText2 = "Grid";
  // n is the side of the smallest square grid holding the target: 16 gives 4, 10 also gives 4 (16
  // quads), and 0 gives 1.
  const int32_t n = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(std::sqrt(double(polygonTarget)))));
  s.shaders = {{"Grid A", 0, 0, {1, 0, 0}}, {"Grid B", 0, 0, {0, 0, 1}}};
  s.classes = {{1, "Terrain"}};
  s.stories = {{0, "Ground", {0, 3}}};
  s.layers = {"Grid"};
  // A fixed 100 elements whatever the size; with n = 4, rows go to elements 0, 25, 50 and 75, and
  // the others get no polygons.
  const int32_t elementCount = 100;
  for (int32_t e = 0; e < elementCount; ++e) {
    Element el;
    el.name = "Row block " + std::to_string(e);
    s.elements.push_back(el);
  }
  s.points.reserve(size_t(n + 1) * size_t(n + 1));
  for (int32_t j = 0; j <= n; ++j)
    for (int32_t i = 0; i <= n; ++i) s.points.push_back({double(i), 0.01 * ((i * 7 + j * 13) % 17), double(j)});
  s.polygons.reserve(size_t(n) * size_t(n));
  s.uvws.reserve(size_t(n) * size_t(n));
  const double step = 1.0 / n;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      Polygon p;
      p.shader = (i + j) & 1;
      // The 64-bit product keeps j * 100 from overflowing on very large grids.
      p.element = static_cast<int32_t>(int64_t(j) * elementCount / n);
      // a is the quad's lower-left point; the next row starts n + 1 further on, so n = 4 and i = j
      // = 0 give 0, 1, 6, 5.
      const int32_t a = j * (n + 1) + i;
      p.points = {a, a + 1, a + n + 2, a + n + 1};
      s.polygons.push_back(std::move(p));
      Uvw u;
      // The UVs spread the unit square over the whole grid.
      u.corners = {{i * step, j * step}, {(i + 1) * step, j * step},
                   {(i + 1) * step, (j + 1) * step}, {i * step, (j + 1) * step}};
      s.uvws.push_back(std::move(u));
    }
  }
  SetBoundingBox(s);
  return s;
}

Scene MakeAllSectionsScene(int32_t version, bool doubles, bool longTexts) {
  Scene s;
  s.version = version;
  s.realsAreDoubles = doubles;
  s.longTexts = longTexts;
  s.headerText1 = "first";
  s.headerText2 = "second";
  s.unitCode = 3;
  s.unitFactor = 2.5;
  s.headerNumber = 7;
  s.bodyNumber = 11;
  s.wantedMaterialMode = 2;
  // This box is set by hand and not computed from the points.
  s.boundingBox[0] = -1;
  s.boundingBox[1] = -2;
  s.boundingBox[2] = -3;
  s.boundingBox[3] = 3;
  s.boundingBox[4] = 4;
  s.boundingBox[5] = 5;

  s.shaders = {{"Red", 4, 1, {1, 0, 0}}, {"Green", 9, 1, {0, 1, 0}}, {"Blue", 1, 3, {0, 0, 1}}};
  Texture t;
  t.name = "wall.jpg";
  t.path = "C:\\Textures\\wall.jpg";
  // The explicit length of 10 keeps the bytes after the embedded zero, which a plain C-string
  // constructor would cut off.
  t.bytes = std::string("\xff\xd8\x00\x01 bytes", 10);
  // The second texture has no bytes.
  Texture empty;
  empty.name = "empty.png";
  empty.path = "maps/empty.png";
  s.textures = {t, empty};
  InternalShader a;
  a.hasTexture = true;
  a.textureName = "WALL";
  a.textureAngle = 90;
  a.textureValues[0] = 1.5;
  a.textureValues[1] = 2.5;
  a.flags[0] = true;
  a.flags[3] = true;
  InternalShader b;
  b.hasPlacement = true;
  // Placement values are 1 to 13.
  for (int k = 0; k < 13; ++k) b.placement[k] = k + 1;
  // The third shader keeps a default internal shader.
  s.internalShaders = {a, b, InternalShader()};
  // Material blocks are written only from kV220 on; older versions keep none.
  if (version >= kV220) {
    Param comp;
    comp.name = "C4D_CHCOL_COLOR";
    comp.kind = 3;
    comp.countA = 3;
    comp.numbers = {0.5, 0.25, 0.125};
    Param texts;
    texts.name = "C4D_SHADERS_LIST_3";
    texts.kind = 4;
    texts.countA = 2;
    texts.countB = 1;
    texts.texts = {"one", "two"};
    // The second block is left empty.
    s.materialBlocks = {{Number("C4D_VER_MAIN", 1), TextParam("C4D_chcol_Texture", "wall.jpg"), comp},
                        {},
                        {texts, Number("X_BAD", 3)}};
  }
  s.classes = {{1, "Walls"}, {7, "Lamps"}};
  s.stories = {{2, "Ground", {0.5, 3.5}}};
  s.layers = {"Layer A", "Layer B"};
  Element plain;
  plain.layer = 0;
  plain.cls = 0;
  plain.story = 0;
  plain.name = "Plain";
  Element lamp = plain;
  lamp.cls = 1;
  lamp.layer = 1;
  lamp.name = "Lamp";
  Element inst = plain;
  inst.name = "Placed";
  inst.isInstance = true;
  inst.definitionName = "Chair";
  inst.position[0] = 1;
  inst.position[1] = 2;
  inst.position[2] = 3;
  inst.angle = 90;
  inst.sizeX = 4;
  inst.sizeZ = 5;
  inst.mirrored = true;
  inst.definitionSizeX = 6;
  inst.definitionSizeZ = 7;
  inst.sizeY = 8;
  inst.definitionSizeY = 9;
  inst.placementName = "Chair Placement";
  s.elements = {plain, lamp, inst};
  for (int i = 0; i < 8; ++i) s.points.push_back({double(i), double(i * 2), double(i * 3)});
  // Triangle, quad, 5 corners (3 triangles), 2 corners (nothing).
  s.polygons = {{0, 0, {0, 1, 2}, {}}, {1, 1, {0, 1, 2, 3}, {}}, {2, 2, {0, 1, 2, 3, 4}, {}}, {0, 0, {5, 6}, {}}};
  s.uvws = {Uvw{{{0, 0}, {1, 0}, {1, 1}}, {}}, Uvw{{{0, 0}, {0.25, 0.5}, {1, 1}, {0, 1}}, {}},
            Uvw{{{0, 0}, {1, 0}, {1, 1}, {0.5, 1.5}, {0, 1}}, {}}, Uvw{{{0, 0}, {1, 1}}, {}}};
  // Only two normals are given for four polygons.
  s.normals = {{0, 1, 0}, {0, 0, 1}};
  Light l1;
  // From kV220 on, the spot belongs to element 0; before that, to none.
  l1.element = version >= kV220 ? 0 : -1;
  l1.kind = 0;
  l1.name = "Spot";
  l1.number = 5;
  l1.colour = {1, 0.5, 0.25};
  l1.position = {1, 2, 3};
  l1.target = {4, 5, 6};
  l1.positionPoint = 1;
  l1.colourPoint = 2;
  l1.targetPoint = 3;
  l1.shadowMode = 2;
  l1.brightness = 0.75;
  for (int k = 0; k < 7; ++k) l1.values[k] = k + 1;
  l1.params = {Number("C4D_LIGHT_BRIGHTNESS", 75)};
  // The sun copies the spot's values and points, but with no element, kind 2 and no parameter
  // block.
  Light l2 = l1;
  l2.element = -1;
  l2.kind = 2;
  l2.name = "Sun";
  l2.params.clear();
  s.lights = {l1, l2};
  // Camera sets exist only from kV220 on, though c1 names set 0 in every version.
  if (version >= kV220) s.cameraSets = {"Set A"};
  Camera c1;
  c1.name = "Cam";
  c1.number = 3;
  c1.kept = "kept";
  c1.position = {1, 1, 1};
  c1.target = {2, 2, 2};
  c1.positionPoint = 4;
  c1.targetPoint = 5;
  c1.fieldOfView = 60;
  c1.roll = 10;
  c1.cameraSet = 0;
  Camera c2 = c1;
  c2.name = "Free";
  // -1 puts the second camera in no set.
  c2.cameraSet = -1;
  s.cameras = {c1, c2};
  return s;
}

}  // namespace scenewriter
