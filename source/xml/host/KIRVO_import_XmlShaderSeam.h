// The shader builder's seam in the plug-in: the host's nodes, shaders and colour gradients. The
// plug-in builds only the gradients of its lights; the host keeps no spline curves, layer stacks,
// variation data or reflectance layers, so those types stay incomplete here and nothing of them
// can be made (KIRVO_import_XmlShaderDoc.cpp).
#pragma once

#include "c4d_basematerial.h"
#include "c4d_gradient.h"
#include "KIRVO_import_XmlSeam.h"

XMLMAP_BEGIN

using Node = BaseList2D;
// What a result is placed into: a light object.
using MaterialNode = BaseList2D;
using ShaderNode = BaseShader;
using GradientData = Gradient;

struct SplineData;
struct BlendList;
struct BlendLayerNode;
struct VariationData;
struct ReflectanceLayer;

XMLMAP_END
