// Writes, with the scene document writer of the material library, the document of materials that
// the host's loader tests load: kirvo_material_fixture <file>. The bytes are the same on every run.
//
//   "0"       standard material: colour (0.25, 0.5, 0.75) at brightness 0.6, the luminance channel
//             on; a bitmap shader "wood.jpg" linked as the colour texture, a gradient shader of two
//             knots linked as the luminance texture, a layer shader with a child bitmap shader
//             "stone.jpg" linked as the bump texture
//   "1"       standard material as the writer makes it
//   "0_grass" grass material (plug-in material 1028461)
//   "danel"   plug-in material 1011117, a kind the host does not know, with a time of 3 seconds
//             under 1000
//   (no name) plug-in material without a kind
#include <cstdio>

#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "c4d_baseshader.h"
#include "c4d_colorgradient.h"
#include "c4d_guid.h"
#include "c4d_time.h"

using namespace scenelib;

namespace {
Utf16String T(const char* s) { return Utf16String(s, kEncodingUtf8); }
FilePath P(const char* s) { return FilePath(T(s)); }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
    return 2;
  }
  SetClockSource([](void*) -> Int64 { return 1700000000; }, nullptr);
  CounterGuidSource guids;
  guids.next = 1;
  SetGuidSource(&CounterGuidSource::Generate, &guids);

  BaseDocument* doc = BaseDocument::Allocate();
  Material* m = Material::Allocate();
  if (doc == nullptr || m == nullptr) return 1;
  m->SetNodeName(T("0"));
  ValueContainer& c = m->DataContainer();
  c.SetVector(2100, Vector3(0.25, 0.5, 0.75));
  c.SetFloat(2101, 0.6);
  m->SetChannelFlag(1, true);
  AttachBitmapShader(m, 8000, P("wood.jpg"))->SetNodeName(T("wood"));

  BaseShader* gradientShader = BaseShader::Allocate(1011100);
  ValueVariant gradient = ValueVariant::OfType(kCustomColorGradient);
  auto* g = static_cast<ColorGradient*>(gradient.PayloadOfType(kCustomColorGradient));
  ColorGradientKnot knot;
  knot.color = Vector3(0.9, 0.1, 0.1);
  g->AddKnot(knot);
  knot.color = Vector3(0.1, 0.1, 0.9);
  knot.position = 1.0;
  g->AddKnot(knot);
  gradientShader->DataContainer().SetValue(1000, gradient);
  gradientShader->SetNodeName(T("ramp"));
  m->InsertShader(gradientShader, nullptr);
  c.SetLink(8002, gradientShader);

  BaseShader* layers = BaseShader::Allocate(kLayerShaderType);
  layers->SetNodeName(T("layers"));
  BaseShader* stone = BaseShader::Allocate(kBitmapShaderType);
  stone->SetFileName(P("stone.jpg"));
  stone->SetNodeName(T("stone"));
  stone->AppendUnder(layers);
  m->InsertShader(layers, nullptr);
  c.SetLink(8006, layers);
  doc->AddMaterial(m, nullptr);

  Material* plain = Material::Allocate();
  plain->SetNodeName(T("1"));
  doc->AddMaterial(plain, nullptr);
  BaseMaterial* grass = BaseMaterial::Allocate(kGrassMaterialType);
  grass->SetNodeName(T("0_grass"));
  doc->AddMaterial(grass, nullptr);
  BaseMaterial* danel = BaseMaterial::Allocate(1011117);
  danel->SetNodeName(T("danel"));
  danel->DataContainer().SetTime(1000, TimeValue::FromFraction(3.0, 1.0));
  doc->AddMaterial(danel, nullptr);
  doc->AddMaterial(BaseMaterial::Allocate(kPluginMaterialType), nullptr);

  const bool ok = WriteDocumentFile(doc, FilePath(T(argv[1])));
  BaseDocument::Destroy(doc);
  if (!ok) std::fprintf(stderr, "could not write %s\n", argv[1]);
  return ok ? 0 : 1;
}
