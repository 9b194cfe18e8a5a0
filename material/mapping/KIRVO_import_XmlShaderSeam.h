// The shader builder's seam in the material library: the scene document's materials, shaders,
// colour gradients, spline curves, blend layer stacks, variation data and reflectance layers. The
// operations on them are in KIRVO_import_XmlShaderDoc.cpp beside this header.
#pragma once

#include "blendlayers.h"
#include "c4d_basematerial.h"
#include "c4d_baseshader.h"
#include "c4d_colorgradient.h"
#include "c4d_reflectionlayer.h"
#include "c4d_splinecurve.h"
#include "c4d_variationshader.h"
#include "KIRVO_import_XmlSeam.h"

XMLMAP_BEGIN

using Node = scenelib::BaseList2D;
using MaterialNode = scenelib::BaseMaterial;
using ShaderNode = scenelib::BaseShader;
using GradientData = scenelib::ColorGradient;
using SplineData = scenelib::SplineCurve;
using BlendList = scenelib::iBlendDataType;
using BlendLayerNode = scenelib::BlendLayer;
using VariationData = scenelib::VariationShaderData;
using ReflectanceLayer = scenelib::ReflectionLayer;

XMLMAP_END
