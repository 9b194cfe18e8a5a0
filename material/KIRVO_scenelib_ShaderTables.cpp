// The shader tables of material scheme versions "1_2", "1_5", "1_6", "1_7" and "1_8".
// Rows: Kind(name, kind id, parent kind id, shader type), then the kind's
// Param(name, Cinema 4D id, value-type code[, default]).
//
// Every row is written once, in runs in the order of registration. A run that not every version
// holds says which do; "1_2", "1_5" and "1_6" list their runs at the end, in order. "1_7" moves
// the reflectance layer's own values into seven component kinds of their own (the same rows,
// each run under its new kind) and links them from the layer; "1_8" adds two tile offsets to
// the variation shader. Both take the spans of "1_6" with their own rows between them.
#include "KIRVO_scenelib_Tables.h"

namespace kirvo_material {
namespace {

// Kinds RLColor to RLSampling (from "1_5" on).
constexpr ShaderRow kRLColorToRLSampling[] = {
    Kind("RLColor", 1901, 0, 0),
    Param("Color", 65, 12, V(1.0, 1.0, 1.0)),
    Param("Brightness", 66, 5, F(1.0)),
    Param("Texture", 67, 1012),
    Param("MixMode", 68, 101, S("Normal")),
    Param("MixStrength", 69, 5, F(1.0)),
    Kind("RLMask", 1902, 0, 0),
    Param("Color", 81, 12, V(1.0, 1.0, 1.0)),
    Param("Texture", 83, 1012),
    Param("MixMode", 84, 101, S("Normal")),
    Param("MixStrength", 85, 5, F(1.0)),
    Kind("RLAniso", 1903, 0, 0),
    Param("Reproj", 97, 122, S("None")),
    Param("Scale", 98, 5, F(1.0)),
    Param("Angle", 111, 7, Deg(0.0)),
    Param("OffsetU", 99, 5, F(0.0)),
    Param("OffsetV", 100, 5, F(0.0)),
    Param("Pattern", 102, 123, S("None")),
    Param("MaxAngle", 105, 7, Deg(90.0)),
    Param("Texture1", 108, 1012),
    Param("Mirror", 103, 124, S("None")),
    Param("Scratches", 104, 125, S("None")),
    Param("Anisotropy", 106, 5, F(0.25)),
    Param("Texture2", 109, 1012),
    Param("Orientation", 107, 7, Deg(0.0)),
    Param("Texture3", 110, 1012),
    Param("PriAmplitude", 112, 5, F(1.0)),
    Param("Texture4", 120, 1012),
    Param("PrimaryScale", 113, 5, F(1.0)),
    Param("Texture5", 121, 1012),
    Param("PrimaryLength", 114, 5, F(1.0)),
    Param("Texture6", 122, 1012),
    Param("PriAtt", 115, 5, F(1.0)),
    Param("Texture7", 123, 1012),
    Param("SecAmplitude", 128, 5, F(1.0)),
    Param("Texture8", 136, 1012),
    Param("SecScale", 129, 5, F(1.0)),
    Param("Texture9", 137, 1012),
    Param("SecLength", 130, 5, F(1.0)),
    Param("Texture10", 138, 1012),
    Param("SecAtt", 131, 5, F(1.0)),
    Param("Texture11", 139, 1012),
    Kind("RLCloth", 1904, 0, 0),
    Param("Preset", 193, 126, S("BlueGabardineSuits")),
    Param("Pattern", 194, 127, S("WoolGabardine")),
    Param("Quality", 195, 128, S("Medium")),
    Param("Orientation", 208, 7, Deg(0.0)),
    Param("Texture1", 216, 1012),
    Param("ScaleU", 209, 5, F(1.0)),
    Param("Texture2", 217, 1012),
    Param("ScaleV", 210, 5, F(1.0)),
    Param("Texture3", 218, 1012),
    Param("Highlights", 211, 5, F(0.5)),
    Param("Texture4", 219, 1012),
    Param("DiffuseWarp", 232, 12, V(0.084, 0.097, 0.127)),
    Param("Texture5", 236, 1012),
    Param("DiffuseWeft", 233, 12, V(0.407, 0.398, 0.441)),
    Param("Texture6", 237, 1012),
    Param("SpecularWarp", 234, 12, V(0.155, 0.177, 0.196)),
    Param("Texture7", 238, 1012),
    Param("SpecularWeft", 235, 12, V(0.629, 0.629, 0.629)),
    Param("Texture8", 239, 1012),
    Param("Smoothing", 196, 5, F(0.0)),
    Param("ScaUniform", 197, 3, F(0.01)),
    Param("ScaForward", 198, 3, F(4.0)),
    Param("NoiseStrength", 224, 5, F(1.0)),
    Param("NoiseScale", 225, 5, F(0.3)),
    Param("YarnNoiseWarp", 226, 5, F(0.25)),
    Param("YarnNoiseWeft", 227, 5, F(0.5)),
    Param("YarnNoiseScale", 228, 5, F(0.1)),
    Kind("RLFresnel", 1905, 0, 0),
    Param("Fresnel", 145, 129, S("None")),
    Param("Strength", 149, 5, F(1.0)),
    Param("Texture1", 153, 1012),
    Param("Preset", 146, 130, S("Custom")),
    Param("IOR", 150, 3, F(1.35)),
    Param("Texture2", 154, 1012),
    Param("Preset2", 147, 131, S("Custom")),
    Param("IOR2", 151, 3, F(1.35)),
    Param("Texture3", 155, 1012),
    Param("Absorption", 152, 3, F(2.0)),
    Param("Texture4", 156, 1012),
    Param("Invert", 148, 1, I(0)),
    Param("Opaque", 157, 1, I(0)),
    Kind("RLSampling", 1906, 0, 0),
    Param("SamSub", 186, 3, F(4.0)),
    Param("ClampSec", 180, 3, F(8.0)),
    Param("Cutoff", 181, 3, F(0.001)),
    Param("ExitColor", 182, 12, V(0.0, 0.0, 0.0)),
    Param("DisteDim", 177, 1, I(0)),
    Param("Distance", 178, 4, F(1.0)),
    Param("Falloff", 179, 3, F(0.0)),
    Param("DistColor", 185, 12, V(0.0, 0.0, 0.0)),
};

// Kind RefLayer (from "1_5" on).
constexpr ShaderRow kRefLayer[] = {Kind("RefLayer", 1914, 0, 0)};

// RefLayer: State ("1_5" only).
constexpr ShaderRow kRefLayerState_1_5[] = {Param("State", 0, 1, I(0))};

// RefLayer: RefBlendMode to Type (from "1_5" on).
constexpr ShaderRow kRefLayerRefBlendMode[] = {
    Param("RefBlendMode", 20, 133, S("Normal")),
    Param("Amount", 82, 5, F(1.0)),
    Param("Type", 16, 118, S("SpecularBlinnLegacy")),
};

// RefLayer: Attenuation and WidthRough ("1_5" only).
constexpr ShaderRow kRefLayerAttenuation_1_5[] = {
    Param("Attenuation", 17, 119, S("Additive")),
    Param("WidthRough", 32, 5, F(0.5)),
};

// RefLayer: Attenuation (from "1_6" on).
constexpr ShaderRow kRefLayerAttenuation[] = {Param("Attenuation", 17, 119, S("Average"))};

// RefLayer: WidthRough (from "1_6" on).
constexpr ShaderRow kRefLayerWidthRough[] = {Param("WidthRough", 32, 5, F(0.0))};

// RefLayer: WRTexture (from "1_5" on).
constexpr ShaderRow kRefLayerWRTexture[] = {Param("WRTexture", 40, 1012)};

// RefLayer: Falloff and FOTexture (from "1_5" on).
constexpr ShaderRow kRefLayerFalloff[] = {
    Param("Falloff", 33, 5, F(0.0)),
    Param("FOTexture", 41, 1012),
};

// RefLayer: InnerWidth and IWTexture (from "1_5" on).
constexpr ShaderRow kRefLayerInnerWidth[] = {
    Param("InnerWidth", 34, 5, F(0.0)),
    Param("IWTexture", 42, 1012),
};

// RefLayer: Roughness and RoTexture (from "1_5" on).
constexpr ShaderRow kRefLayerRoughness[] = {
    Param("Roughness", 35, 5, F(0.0)),
    Param("RoTexture", 43, 1012),
};

// RefLayer: RefStrength ("1_5" only).
constexpr ShaderRow kRefLayerRefStrength_1_5[] = {Param("RefStrength", 36, 5, F(0.0))};

// RefLayer: RefStrength (from "1_6" on).
constexpr ShaderRow kRefLayerRefStrength[] = {Param("RefStrength", 36, 5, F(1.0))};

// RefLayer: RefTexture and RefColored (from "1_5" on).
constexpr ShaderRow kRefLayerRefTexture[] = {
    Param("RefTexture", 44, 1012),
    Param("RefColored", 18, 1, I(0)),
};

// RefLayer: SpeStrength to SpeColored (from "1_5" on).
constexpr ShaderRow kRefLayerSpeStrength[] = {
    Param("SpeStrength", 37, 5, F(0.2)),
    Param("SpeTexture", 45, 1012),
    Param("SpeColored", 19, 1, I(0)),
};

// RefLayer: BuStrength to BuSwapYZYup (from "1_5" on).
constexpr ShaderRow kRefLayerBuStrength[] = {
    Param("BuStrength", 48, 5, F(1.0)),
    Param("BuTexture", 58, 1012),
    Param("BuMode", 49, 120, S("Default")),
    Param("BuCTexture", 59, 1012),
    Param("BuCStrength", 51, 5, F(0.2)),
    Param("BuMIPFalloff", 53, 1, I(1)),
    Param("BuMethod", 50, 121, S("Tangent")),
    Param("BuCStrength2", 52, 5, F(1.0)),
    Param("BuFlipXRed", 54, 1, I(0)),
    Param("BuFlipYGreen", 55, 1, I(0)),
    Param("BuFlipZBlue", 56, 1, I(0)),
    Param("BuSwapYZYup", 57, 1, I(0)),
};

// RefLayer: SeparatePass2 to RLSa (from "1_5" on).
constexpr ShaderRow kRefLayerSeparatePass2[] = {
    Param("SeparatePass2", 183, 1, I(0)),
    Param("RLCo", 0, 1901),
    Param("RLMa", 0, 1902),
    Param("RLAn", 0, 1903),
    Param("RLCl", 0, 1904),
    Param("RLFr", 0, 1905),
    Param("RLSa", 0, 1906),
};

// Kinds RefLayerT to RLS (from "1_6" on).
constexpr ShaderRow kRefLayerTToRLS[] = {
    Kind("RefLayerT", 1915, 1914, 0),
    Param("State", 0, 1, I(1)),
    Kind("RLS", 1916, 0, 0),
    Param("RefLayer", 0, 1914),
    Param("RefLayerT", 0, 1915),
};

// Kinds GKRGB to ShFresnel.
constexpr ShaderRow kGKRGBToShFresnel[] = {
    Kind("GKRGB", 1001, 0, 0),
    Param("Color", 0, 12, V(0.0, 0.0, 0.0)),
    Param("Intensity", 0, 5, F(1.0)),
    Param("Position", 0, 5, F(0.5)),
    Param("Bias", 0, 5, F(0.5)),
    Kind("GKGS", 1002, 0, 0),
    Param("Color", 0, 6, F(0.0)),
    Param("Intensity", 0, 5, F(1.0)),
    Param("Position", 0, 5, F(0.5)),
    Param("Bias", 0, 5, F(0.5)),
    Kind("GradientBase", 1003, 0, 0),
    Kind("GradientRGB", 1004, 1003, 0),
    Param("Interpol", 1000, 102, S("SmoothKnot")),
    Param("Knots", 0, 1001),
    Kind("GradientGS", 1005, 1003, 0),
    Param("Interpol", 1000, 102, S("SmoothKnot")),
    Param("Knots", 0, 1002),
    Kind("GradientRGBA", 1006, 1003, 0),
    Param("Interpol", 1000, 102, S("SmoothKnot")),
    Param("Knots", 0, 1001),
    Param("Alpha", 0, 1005),
    Kind("SplineKnot", 1007, 0, 0),
    Param("PosX", 0, 4, F(0.0)),
    Param("PosY", 0, 3, F(0.0)),
    Param("Interpol", 0, 134, S("Spline")),
    Param("TangentLX", 0, 3, F(-1.0)),
    Param("TangentLY", 0, 3, F(1.0)),
    Param("TangentRX", 0, 3, F(1.0)),
    Param("TangentRY", 0, 3, F(-1.0)),
    Kind("SplineStruct", 1008, 0, 0),
    Param("Knots", 0, 1007),
    Kind("BaseShader", 1009, 0, 0),
    Kind("ImgAlpha", 1010, 0, 0),
    Param("InvImage", 1, 1, I(0)),
    Param("UseAlpha", 2, 1, I(0)),
    Param("InvAlpha", 6, 1, I(0)),
    Param("AlpFrmRGB", 8, 1, I(0)),
    Kind("BlendBaseShader", 1011, 1009, 0),
    Param("BlendMode", 2000, 103, S("Normal")),
    Param("BlendStre", 2001, 5, F(1.0)),
    Param("ImgAlpha", 1002, 1010),
    Kind("SimpleShader", 1012, 1011, 0),
    Param("BlurOffset", 1001068, 5, F(0.0)),
    Param("BlurScale", 1001069, 5, F(0.0)),
    Kind("ShLayer", 1013, 1012, 1011123),
    Param("Shaders", 0, 1009),
    Kind("ShFolder", 1014, 1011, 0),
    Param("Shaders", 0, 1009),
    Kind("ShColor", 1015, 1012, 5832),
    Param("Color", 1000, 12, V(1.0, 1.0, 1.0)),
    Param("Brightness", 1001, 5, F(1.0)),
    Kind("ShNoise", 1016, 1012, 1011116),
    Param("Color1", 1009, 12, V(0.0, 0.0, 0.0)),
    Param("Color2", 1010, 12, V(1.0, 1.0, 1.0)),
    Param("Seed", 1024, 2, I(665)),
    Param("Noise", 1001, 106, S("Noise")),
    Param("Octaves", 1007, 3, F(5.0)),
    Param("Space", 1022, 109, S("Texture")),
    Param("GlobalScale", 1002, 5, F(1.0)),
    Param("RelativeScale", 1003, 10, V(1.0, 1.0, 1.0)),
    Param("DetailAtt", 1006, 5, F(1.0)),
    Param("Delta", 1008, 5, F(1.0)),
    Param("Absolute", 1011, 1, I(0)),
    Param("Cycles", 1012, 3, F(0.0)),
    Param("LowClip", 1013, 5, F(0.0)),
    Param("HighClip", 1014, 5, F(1.0)),
    Param("Brightness", 1015, 5, F(0.0)),
    Param("Contrast", 1016, 5, F(0.0)),
    Kind("ShFresnel", 1017, 1012, 1011103),
    Param("UseBump", 1001, 1, I(1)),
    Param("Render", 1002, 112, S("FrontAndBack")),
};

// ShFresnel: Gradient ("1_2" and "1_5").
constexpr ShaderRow kShFresnelGradient_1_2[] = {Param("Gradient", 1003, 1004)};

// ShFresnel: Gradient (from "1_6" on).
constexpr ShaderRow kShFresnelGradient[] = {Param("Gradient", 1003, 1004, S("FresnelGradient"))};

// ShFresnel: Physical to Invert; kinds ShRust to ShAO.
constexpr ShaderRow kShFresnelPhysicalToShAO[] = {
    Param("Physical", 1010, 1, I(0)),
    Param("Preset", 1013, 135, S("Water")),
    Param("IOR", 1011, 3, F(1.33283)),
    Param("Invert", 1012, 1, I(0)),
    Kind("ShRust", 1018, 1012, 5828),
    Param("Color", 1005, 1004, S("RustGRRGB")),
    Param("Rust", 1002, 5, F(0.4)),
    Param("Frequency", 1004, 3, F(1.0)),
    Kind("ShImage", 1019, 1012, 5833),
    Param("File", 1000, 13, S("")),
    Param("Sampling", 1002, 104, S("MIP")),
    Param("Exposure", 2010, 3, F(0.0)),
    Param("HDRGamma", 2011, 3, F(1.0)),
    Param("BlackPoint", 2013, 3, F(0.0)),
    Param("WhitePoint", 2014, 3, F(1.0)),
    Param("AlphaOnly", 0, 1, I(0)),
    Param("MirrorX", 0, 1, I(0)),
    Param("MirrorY", 0, 1, I(0)),
    Kind("ShGradient", 1020, 1012, 1011100),
    Param("Gradient", 1007, 1004, S("GRGBBW")),
    Param("Type", 1001, 110, S("2D_U")),
    Param("Cycle", 1002, 1, I(1)),
    Param("Start", 1003, 11, V(-1.0, 0.0, 0.0)),
    Param("End", 1004, 11, V(1.0, 0.0, 0.0)),
    Param("Radius", 1005, 4, F(1.0)),
    Param("Turbulence", 1011, 5, F(0.0)),
    Param("Octaves", 1012, 3, F(5.0)),
    Param("Scale", 1013, 5, F(1.0)),
    Param("Frequency", 1014, 3, F(0.0)),
    Param("Seed", 1017, 2, I(0)),
    Param("Angle", 1016, 7, Deg(0.0)),
    Param("Absolute", 1015, 1, I(0)),
    Param("Space", 1006, 111, S("Object")),
    Kind("ShBackLight", 1021, 1012, 1011108),
    Param("Algorithm", 1002, 136, S("Internal")),
    Param("Color", 1001, 12, V(1.0, 1.0, 1.0)),
    Param("Illum", 1003, 5, F(0.8)),
    Param("Roughness", 1004, 5, F(1.0)),
    Param("ShadowInt", 1005, 5, F(0.6)),
    Param("Clip", 1007, 1, I(0)),
    Param("Contrast", 1006, 5, F(0.0)),
    Kind("ShChanLum", 1022, 1012, 1007539),
    Param("Samples", 1008, 2, I(8)),
    Param("InitialOffset", 1010, 4, F(0.01)),
    Param("SampleRadius", 1009, 4, F(0.2)),
    Param("SampleType", 1012, 137, S("Area")),
    Param("Stochastic", 1013, 1, I(1)),
    Param("Gaussian", 1011, 1, I(1)),
    Param("Shadows", 1014, 1, I(1)),
    Param("Seed", 2000, 2, I(100000)),
    Kind("ShLumas", 1023, 1012, 1011105),
    Param("DiffActive", 1002, 1, I(1)),
    Param("DiffColor", 1003, 12, V(0.8, 0.8, 0.8)),
    Param("DiffAlgorithm", 1004, 138, S("Internal")),
    Param("DiffRoughness", 1005, 5, F(1.0)),
    Param("DiffIllum", 1006, 5, F(0.6)),
    Param("DiffContrast", 1007, 5, F(0.0)),
    Param("Spec1Active", 1102, 1, I(1)),
    Param("Spec1Color", 1103, 12, V(1.0, 1.0, 1.0)),
    Param("Spec1Intensity", 1104, 5, F(1.25)),
    Param("Spec1Size", 1105, 5, F(0.005)),
    Param("Spec1Contrast", 1106, 5, F(0.0)),
    Param("Spec1Glare", 1107, 5, F(2.0)),
    Param("Spec1Falloff", 1108, 5, F(1.0)),
    Param("Spec2Active", 1202, 1, I(1)),
    Param("Spec2Color", 1203, 12, V(0.5, 0.5, 0.5)),
    Param("Spec2Intensity", 1204, 5, F(0.5)),
    Param("Spec2Size", 1205, 5, F(0.05)),
    Param("Spec2Contrast", 1206, 5, F(0.0)),
    Param("Spec2Glare", 1207, 5, F(2.0)),
    Param("Spec2Falloff", 1208, 5, F(0.5)),
    Param("Spec3Active", 1302, 1, I(1)),
    Param("Spec3Color", 1303, 12, V(0.2, 0.2, 0.2)),
    Param("Spec3Intensity", 1304, 5, F(0.5)),
    Param("Spec3Size", 1305, 5, F(0.85)),
    Param("Spec3Contrast", 1306, 5, F(0.0)),
    Param("Spec3Glare", 1307, 5, F(0.75)),
    Param("Spec3Falloff", 1308, 5, F(0.5)),
    Param("Anisotropy", 1402, 1, I(0)),
    Param("Projection", 1403, 139, S("ShrinkWarp")),
    Param("ProjScale", 1404, 5, F(1.0)),
    Param("RoughnessX", 1405, 5, F(7.0)),
    Param("RoughnessY", 1406, 5, F(1.0)),
    Param("RoughSpecular1", 1407, 1, I(1)),
    Param("RoughSpecular2", 1408, 1, I(1)),
    Param("RoughSpecular3", 1409, 1, I(1)),
    Param("Amplitude", 1410, 5, F(0.5)),
    Param("Scale", 1411, 5, F(0.5)),
    Param("Length", 1412, 5, F(5.0)),
    Param("Attenuation", 1413, 5, F(1.0)),
    Param("AttenSpecular1", 1414, 1, I(1)),
    Param("AttenSpecular2", 1415, 1, I(1)),
    Param("AttenSpecular3", 1416, 1, I(1)),
    Kind("ShAO", 1024, 1012, 1001191),
    Param("Gradient", 1010, 1004, S("GRGBBW")),
    Param("MinRayLength", 1002, 4, F(0.0)),
    Param("MaxRayLength", 1003, 4, F(1.0)),
    Param("Dispersion", 1004, 5, F(1.0)),
    Param("Accuracy", 1009, 5, F(0.5)),
    Param("MinSamples", 1005, 2, I(10)),
    Param("MaxSamples", 1006, 2, I(64)),
    Param("Contrast", 1007, 5, F(0.0)),
    Param("UseSkyEnvironment", 1008, 1, I(0)),
    Param("EvaluateTransp", 1011, 1, I(0)),
    Param("SelfShadowingOnly", 1012, 1, I(0)),
};

// ShAO: InvertDirection (from "1_6" on).
constexpr ShaderRow kShAOInvertDirection[] = {Param("InvertDirection", 1014, 1, I(0))};

// Kinds ShChecker to ShMarble.
constexpr ShaderRow kShCheckerToShMarble[] = {
    Kind("ShChecker", 1025, 1012, 5800),
    Param("Color1", 1000, 12, V(1.0, 1.0, 1.0)),
    Param("Color2", 1001, 12, V(0.0, 0.0, 0.0)),
    Param("UFrequency", 1002, 3, F(1.0)),
    Param("VFrequency", 1003, 3, F(1.0)),
    Kind("ShMarble", 1026, 1012, 5830),
};

// ShMarble: Color ("1_2" and "1_5").
constexpr ShaderRow kShMarbleColor_1_2[] = {Param("Color", 1006, 1004)};

// ShMarble: Color (from "1_6" on).
constexpr ShaderRow kShMarbleColor[] = {Param("Color", 1006, 1004, S("MarbleColor"))};

// ShMarble: Frequency and Turbulence; kinds ShMetal to ShTurbulence.
constexpr ShaderRow kShMarbleFrequencyToShTurbulence[] = {
    Param("Frequency", 1002, 8, V(1.0, 1.0, 1.0)),
    Param("Turbulence", 1003, 5, F(1.0)),
    Kind("ShMetal", 1027, 1012, 5827),
    Param("Color", 1005, 1004, S("MetalGRGB")),
    Param("Frequency", 1002, 3, F(1.0)),
    Kind("ShTurbulence", 1028, 1012, 5806),
};

// ShTurbulence: Color ("1_2" and "1_5").
constexpr ShaderRow kShTurbulenceColor_1_2[] = {Param("Color", 1005, 1004)};

// ShTurbulence: Color (from "1_6" on).
constexpr ShaderRow kShTurbulenceColor[] = {Param("Color", 1005, 1004, S("SimpleTurbulenceColor"))};

// ShTurbulence: UFrequency to Octaves; kind ShSimpNoise.
constexpr ShaderRow kShTurbulenceUFrequencyToShSimpNoise[] = {
    Param("UFrequency", 1002, 3, F(1.0)),
    Param("VFrequency", 1003, 3, F(1.0)),
    Param("Octaves", 1004, 3, F(4.0)),
    Kind("ShSimpNoise", 1029, 1012, 5807),
};

// ShSimpNoise: Color ("1_2" and "1_5").
constexpr ShaderRow kShSimpNoiseColor_1_2[] = {Param("Color", 1004, 1004)};

// ShSimpNoise: Color (from "1_6" on).
constexpr ShaderRow kShSimpNoiseColor[] = {Param("Color", 1004, 1004, S("SimpleNoiseColor"))};

// ShSimpNoise: UFrequency and VFrequency; kind ShWater.
constexpr ShaderRow kShSimpNoiseUFrequencyToShWater[] = {
    Param("UFrequency", 1002, 3, F(1.0)),
    Param("VFrequency", 1003, 3, F(1.0)),
    Kind("ShWater", 1030, 1012, 5818),
};

// ShWater: Color ("1_2" and "1_5").
constexpr ShaderRow kShWaterColor_1_2[] = {Param("Color", 1006, 1004)};

// ShWater: Color (from "1_6" on).
constexpr ShaderRow kShWaterColor[] = {Param("Color", 1006, 1004, S("WaterColor"))};

// ShWater: UFrequency to Wind; kinds ShWood to ShTiles.
constexpr ShaderRow kShWaterUFrequencyToShTiles[] = {
    Param("UFrequency", 1000, 3, F(1.0)),
    Param("VFrequency", 1001, 3, F(0.5)),
    Param("TFrequency", 1002, 3, F(1.0)),
    Param("Wind", 1003, 3, F(1.0)),
    Kind("ShWood", 1031, 1012, 5823),
    Param("Color", 10109, 1004, S("WoodGRGB")),
    Param("Scale", 10101, 5, F(1.0)),
    Param("Stretch", 10108, 3, F(20.0)),
    Param("RingScale", 10103, 5, F(0.05)),
    Param("Grainy", 10106, 5, F(0.3)),
    Param("GrainScale", 10104, 5, F(0.01)),
    Param("Wavy", 10107, 5, F(0.5)),
    Param("WavyScale", 10102, 5, F(0.5)),
    Param("Shift", 10113, 3, F(0.0)),
    Param("AnnualRings", 10105, 1, I(0)),
    Param("WavyRings", 10111, 5, F(0.5)),
    Param("WavyRingsScale", 10112, 10, V(0.5, 0.5, 0.5)),
    Kind("ShPavement", 1032, 1012, 1024945),
    Param("Scale", 10001, 5, F(1.0)),
    Param("Seed", 10002, 2, I(333)),
    Param("GapSize", 10011, 5, F(0.08)),
    Param("GapSoft", 10012, 5, F(0.15)),
    Param("Crookedness", 10013, 5, F(0.0)),
    Param("CrookScale", 10014, 5, F(1.0)),
    Param("StoneColor", 10021, 1004, S("PaveBrown1GRRGB")),
    Param("RoughStruct", 10028, 5, F(0.5)),
    Param("FineStruct", 10029, 5, F(0.15)),
    Param("GapColor", 10022, 1004, S("PaveBrown2GRRGB")),
    Param("GrainyGaps", 10026, 5, F(0.3)),
    Param("ContGrain", 10027, 1, I(0)),
    Param("SmudgyColor", 10025, 1004, S("PaveBrown3GRRGB")),
    Param("SmudgyEdges", 10023, 5, F(0.8)),
    Param("SmudgySize", 10024, 5, F(0.45)),
    Kind("ShTiles", 1033, 1012, 1011102),
    Param("GroutColor", 1001, 12, V(0.0, 0.0, 0.0)),
    Param("TilesColor1", 1002, 12, V(0.5, 0.0, 0.0)),
    Param("TilesColor2", 1003, 12, V(0.5, 0.5, 0.5)),
    Param("TilesColor3", 1004, 12, V(0.0, 0.0, 0.5)),
    Param("Pattern", 1005, 140, S("Squares")),
    Param("GroutWidth", 1006, 5, F(0.05)),
    Param("BevelWidth", 1007, 5, F(0.3)),
    Param("SmoothBevel", 1008, 1, I(1)),
    Param("RandomizeColor", 1009, 1, I(0)),
    Param("Orientation", 1010, 141, S("U")),
    Param("GlobalScale", 1011, 5, F(1.0)),
    Param("UScale", 1012, 5, F(1.0)),
    Param("VScale", 1013, 5, F(1.0)),
    Param("RadialScale", 1014, 5, F(1.0)),
    Param("Rotate", 1016, 7, Deg(0.0)),
    Param("Delta", 1015, 5, F(1.0)),
};

// ShTiles: Seed (from "1_5" on).
constexpr ShaderRow kShTilesSeed[] = {Param("Seed", 1017, 2, I(665))};

// Kinds ShSpectral to ShCloud.
constexpr ShaderRow kShSpectralToShCloud[] = {
    Kind("ShSpectral", 1034, 1012, 5831),
    Param("Intensity", 1500, 5, F(2.0)),
    Param("Variation", 1501, 5, F(1.0)),
    Param("OutOfRange", 1502, 142, S("Stop")),
    Param("Spectrum", 1503, 1004, S("SpectGRRGB")),
    Param("UseCDeffect", 1504, 1, I(0)),
    Param("Width", 1505, 5, F(1.5)),
    Param("Peak", 1506, 5, F(1.0)),
    Param("WFactor", 1507, 5, F(1.0)),
    Param("DiffIntens", 1508, 5, F(0.3)),
    Param("DiffVariat", 1509, 5, F(0.5)),
    Param("FrontSide", 1510, 143, S("ZX")),
    Kind("ShCloud", 1035, 1012, 5802),
    Param("Color", 1005, 1004, S("CloudGRRGB")),
    Param("UFrequency", 1002, 3, F(1.0)),
    Param("VFrequency", 1003, 3, F(1.0)),
    Param("Level", 1004, 5, F(0.5)),
};

// ShCloud: COMMOD (from "1_5" on).
constexpr ShaderRow kShCloudCOMMOD[] = {Param("COMMOD", 1006, 1, I(0))};

// Kinds ShFire to ShGalaxy.
constexpr ShaderRow kShFireToShGalaxy[] = {
    Kind("ShFire", 1036, 1012, 5803),
    Param("Color", 1004, 1004, S("FireGRRGB")),
    Param("UFrequency", 1000, 3, F(1.0)),
    Param("VFrequency", 1001, 3, F(1.0)),
    Param("TFrequency", 1003, 3, F(1.0)),
    Param("Turbulence", 1002, 3, F(1.0)),
    Kind("ShFlame", 1037, 1012, 5817),
    Param("Color", 1002, 1004, S("FireGRRGB")),
    Param("TFrequency", 1001, 3, F(1.0)),
    Param("Turbulence", 1000, 3, F(1.0)),
    Kind("ShGalaxy", 1038, 1012, 5813),
};

// ShGalaxy: Color ("1_2" and "1_5").
constexpr ShaderRow kShGalaxyColor_1_2[] = {Param("Color", 1003, 1004)};

// ShGalaxy: Color (from "1_6" on).
constexpr ShaderRow kShGalaxyColor[] = {Param("Color", 1003, 1004, S("GalaxyColor"))};

// ShGalaxy: Angle and SpiralArms; kinds ShStarfield to ShNormal.
constexpr ShaderRow kShGalaxyAngleToShNormal[] = {
    Param("Angle", 1001, 7, Deg(360.0)),
    Param("SpiralArms", 1002, 3, F(4.0)),
    Kind("ShStarfield", 1039, 1012, 5808),
    Kind("ShSSS", 1040, 1012, 1025614),
    Param("Preset", 9200, 144, S("Custom")),
    Param("Color", 9120, 12, V(0.8, 0.8, 0.8)),
    Param("Strength", 9005, 5, F(1.0)),
    Param("Shader", 9121, 1012),
    Param("PathLength", 9143, 4, F(0.1)),
    Param("Red", 9140, 5, F(1.0)),
    Param("Green", 9141, 5, F(1.0)),
    Param("Blue", 9142, 5, F(1.0)),
    Param("SampleDensity", 9007, 5, F(1.0)),
    Param("Smoothing", 9008, 5, F(0.0)),
    Param("FresnelReflect", 9132, 5, F(0.0)),
    Param("Dithering", 9134, 5, F(0.0)),
    Param("IndexOfRefract", 9130, 3, F(1.3)),
    Param("Threshold", 9003, 3, F(0.1)),
    Param("FastEvaluation", 9135, 1, I(0)),
    Param("GIContribution", 9302, 1, I(1)),
    Kind("ShNormal", 1041, 1012, 1026588),
    Param("Texture", 10001, 1012),
};

// ShNormal: Strength ("1_2" only).
constexpr ShaderRow kShNormalStrength_1_2[] = {Param("Strength", 10002, 3, F(0.5))};

// ShNormal: Strength (from "1_5" on).
constexpr ShaderRow kShNormalStrength[] = {Param("Strength", 10002, 5, F(0.5))};

// ShNormal: Filter and Invert.
constexpr ShaderRow kShNormalFilter[] = {
    Param("Filter", 10003, 145, S("Condensed")),
    Param("Invert", 10004, 1, I(0)),
};

// ShNormal: Delta ("1_2" only).
constexpr ShaderRow kShNormalDelta_1_2[] = {Param("Delta", 10005, 3, F(1.0))};

// ShNormal: Delta (from "1_5" on).
constexpr ShaderRow kShNormalDelta[] = {Param("Delta", 10005, 5, F(1.0))};

// ShNormal: ClampUV.
constexpr ShaderRow kShNormalClampUV[] = {Param("ClampUV", 10006, 1, I(0))};

// Kinds SeedMode to ShVariation (from "1_6" on).
constexpr ShaderRow kSeedModeToShVariation[] = {
    Kind("SeedMode", 1042, 0, 0),
    Param("Seed", 1000, 3, F(12345.0)),
    Param("ObjVar", 1002, 146, S("Objects")),
    Param("PolVar", 1003, 147, S("Disabled")),
    Param("PolygonStep", 1006, 3, F(1.0)),
    Param("Probability", 1004, 5, F(1.0)),
    Param("GlobalMask", 1005, 1012),
    Kind("VAS", 1043, 0, 0),
    Param("ACT", 9050, 1, I(1)),
    Param("PRO", 10050, 5, F(1.0)),
    Param("TXT", 1050, 1009),
    Kind("VSH", 1044, 0, 0),
    Param("VAS", 0, 1043),
    Kind("ColVar", 1045, 0, 0),
    Param("VSH", 0, 1044),
    Param("SecTex", 30003, 1012),
    Param("SecTexBle", 30004, 5, F(1.0)),
    Param("SecTexMod", 30009, 148, S("Normal")),
    Param("Gradient", 30005, 1004, S("VariationGradient")),
    Param("GraBle", 30006, 5, F(0.0)),
    Param("GraMod", 30010, 149, S("Normal")),
    Param("RandomColor", 30007, 5, F(1.0)),
    Param("RanColMod", 30011, 150, S("Normal")),
    Kind("GradVar", 1046, 0, 0),
    Param("Contrast", 10001, 5, F(0.0)),
    Param("Gamma", 10002, 5, F(0.0)),
    Param("Invert", 10006, 5, F(0.0)),
    Param("Hue", 10003, 5, F(0.0)),
    Param("Saturation", 10004, 5, F(0.0)),
    Param("Lightness", 10005, 5, F(0.0)),
    Kind("UVWVar", 1047, 0, 0),
    Param("UVWShift", 40001, 8, V(0.0, 0.0, 0.0)),
    Param("UVWFlipX", 40004, 1, I(0)),
    Param("UVWFlipY", 40005, 1, I(0)),
    Param("UVWRotate", 40003, 5, F(0.0)),
    Param("UVWQuaRot", 40006, 151, S("0Degrees")),
    Param("UVWScale", 40007, 8, V(0.0, 0.0, 0.0)),
    Kind("Opts", 1048, 0, 0),
    Param("ClampOne", 50002, 1, I(1)),
    Kind("ShVariation", 1049, 1012, 1033825),
    Param("SM", 0, 1042),
    Param("CV", 0, 1045),
    Param("GV", 0, 1046),
    Param("UV", 0, 1047),
    Param("O", 0, 1048),
};

// Kind ShThinfilm (from "1_6" on).
constexpr ShaderRow kShThinfilm[] = {
    Kind("ShThinfilm", 1050, 1012, 1035731),
    Param("Color", 1000, 12, V(1.0, 1.0, 1.0)),
    Param("Texture", 1001, 1012),
    Param("MixStrength", 1002, 5, F(1.0)),
    Param("Thicknessnm", 1012, 3, F(500.0)),
    Param("Variationnm", 1010, 3, F(0.0)),
    Param("Texture2", 1011, 1012),
    Param("IORPreset", 2000, 152, S("Custom")),
    Param("IOR", 1013, 3, F(1.5)),
    Param("SpeSam", 1014, 2, I(10)),
};

// Kind ShColorizer.
constexpr ShaderRow kShColorizer[] = {
    Kind("ShColorizer", 1051, 1012, 1011112),
    Param("Input", 1001, 153, S("Luminance")),
    Param("Cycle", 1004, 1, I(0)),
    Param("Texture", 1002, 1012),
    Param("Gradient", 1003, 1004, S("ColorizerGRRGB")),
};

// Kinds SplineKnotF to GradCurves (from "1_5" on).
constexpr ShaderRow kSplineKnotFToGradCurves[] = {
    Kind("SplineKnotF", 1052, 0, 0),
    Param("PosX", 0, 3, F(0.0)),
    Param("PosY", 0, 3, F(0.0)),
    Param("Interpol", 0, 134, S("Spline")),
    Param("TangentLX", 0, 3, F(-1.0)),
    Param("TangentLY", 0, 3, F(1.0)),
    Param("TangentRX", 0, 3, F(1.0)),
    Param("TangentRY", 0, 3, F(-1.0)),
    Kind("SplineStructF", 1053, 0, 0),
    Param("Knots", 0, 1052),
    Kind("GradCurves", 1054, 0, 0),
};

// GradCurves: Enabled (from "1_6" on).
constexpr ShaderRow kGradCurvesEnabled[] = {Param("Enabled", 10006, 1, I(0))};

// GradCurves: Intensity to Blue (from "1_5" on).
constexpr ShaderRow kGradCurvesIntensity[] = {
    Param("Intensity", 10001, 5, F(1.0)),
    Param("RGB", 10002, 1053),
    Param("Red", 10003, 1053),
    Param("Green", 10004, 1053),
    Param("Blue", 10005, 1053),
};

// Kind ShFilter.
constexpr ShaderRow kShFilter[] = {
    Kind("ShFilter", 1055, 1012, 1011128),
    Param("Texture", 1001, 1012),
    Param("HUE", 1002, 7, Deg(0.0)),
    Param("Saturation", 1003, 5, F(0.0)),
    Param("Lightness", 1004, 5, F(0.0)),
    Param("Colorize", 1005, 1, I(0)),
    Param("Brightness", 1006, 5, F(0.0)),
    Param("Contrast", 1007, 5, F(0.0)),
    Param("Gamma", 1011, 3, F(1.0)),
    Param("Clip", 1010, 1, I(0)),
    Param("LowClip", 1008, 5, F(0.0)),
    Param("HighClip", 1009, 5, F(1.0)),
};

// ShFilter: GradCurves (from "1_5" on).
constexpr ShaderRow kShFilterGradCurves[] = {Param("GradCurves", 0, 1054)};

// Kinds ShFusion to ShPoster.
constexpr ShaderRow kShFusionToShPoster[] = {
    Kind("ShFusion", 1056, 1012, 1011109),
    Param("Mode", 1001, 154, S("Normal")),
    Param("Blend", 1002, 5, F(1.0)),
    Param("UseMask", 1003, 1, I(0)),
    Param("InvMask", 1004, 1, I(0)),
    Param("InvOutput", 1005, 1, I(0)),
    Param("BlendTxt", 1006, 1012),
    Param("MaskTxt", 1007, 1012),
    Param("BaseTxt", 1008, 1012),
    Kind("ShPoster", 1057, 1012, 1011111),
    Param("Texture", 1001, 1012),
    Param("Levels", 1002, 2, I(5)),
};

// ShPoster: Filter ("1_2" only).
constexpr ShaderRow kShPosterFilter_1_2[] = {Param("Filter", 1003, 3, F(0.1))};

// ShPoster: Filter (from "1_5" on).
constexpr ShaderRow kShPosterFilter[] = {Param("Filter", 1003, 5, F(0.1))};

// Kinds ShDistort to DirtTexDet.
constexpr ShaderRow kShDistortToDirtTexDet[] = {
    Kind("ShDistort", 1058, 1012, 1011114),
    Param("Type", 1001, 155, S("Directional")),
    Param("Wrap", 1010, 156, S("Cycle")),
    Param("Amount", 1002, 5, F(1.0)),
    Param("X", 1003, 5, F(0.1)),
    Param("Y", 1004, 5, F(0.1)),
    Param("Z", 1005, 5, F(0.1)),
    Param("Delta", 1006, 5, F(1.0)),
    Param("Step", 1007, 5, F(1.0)),
    Param("Texture", 1008, 1012),
    Param("Distorter", 1009, 1012),
    Kind("ShFalloff", 1059, 1012, 1011101),
    Param("Direction", 1001, 8, V(0.0, 1.0, 0.0)),
    Param("Space", 1002, 157, S("Object")),
    Param("UseBump", 1003, 1, I(1)),
    Param("Gradient", 1004, 1004, S("ColorizerGRRGB")),
    Kind("ShProjector", 1060, 1012, 1011115),
    Param("Texture", 1001, 1012),
    Param("Projection", 1002, 158, S("Spherical")),
    Param("OffsetX", 1003, 5, F(0.0)),
    Param("OffsetY", 1004, 5, F(0.0)),
    Param("LengthX", 1005, 5, F(1.0)),
    Param("LengthY", 1006, 5, F(1.0)),
    Param("Tile", 1009, 1, I(1)),
    Param("Seamless", 1010, 1, I(0)),
    Param("Position", 1011, 11, V(0.0, 0.0, 0.0)),
    Param("Size", 1012, 10, V(1.0, 1.0, 1.0)),
    Param("Rotation", 1013, 9, VDeg(0.0, 0.0, 0.0)),
    Kind("ShPixel", 1061, 1012, 1022119),
    Param("Texture", 1000, 1012),
    Param("Smooth", 1001, 1, I(0)),
    Param("TilesU", 1002, 3, F(10.0)),
    Param("TilesV", 1003, 3, F(10.0)),
    Kind("BrTexDet", 1062, 0, 0),
    Param("Offset", 10062, 5, F(0.05)),
    Param("Scale", 10063, 5, F(1.0)),
    Param("Flip", 10066, 1, I(0)),
    Param("Opacity", 10064, 5, F(1.0)),
    Param("BlendMode", 10065, 159, S("Normal")),
    Param("Random", 10067, 1, I(0)),
    Kind("AltTexDet", 1063, 0, 0),
    Param("Offset", 10072, 5, F(0.05)),
    Param("Scale", 10073, 5, F(1.0)),
    Param("Flip", 10076, 1, I(0)),
    Param("Opacity", 10074, 5, F(1.0)),
    Param("BlendMode", 10075, 159, S("Normal")),
    Param("Random", 10077, 1, I(0)),
    Kind("GapTexDet", 1064, 0, 0),
    Param("Scale", 10082, 5, F(1.0)),
    Param("Flip", 10085, 1, I(0)),
    Param("Opacity", 10083, 5, F(1.0)),
    Param("BlendMode", 10084, 159, S("Normal")),
    Kind("DirtTexDet", 1065, 0, 0),
    Param("Shift", 10096, 10, V(0.0, 0.0, 0.0)),
    Param("Scale", 10097, 5, F(1.0)),
    Param("Flip", 10099, 1, I(0)),
    Param("Mul", 10100, 1, I(0)),
    Param("Inv", 10094, 1, I(0)),
    Param("AlphaCont", 10092, 5, F(1.0)),
    Param("AlphaBias", 10093, 5, F(1.0)),
};

// Kind BrDisMode (from "1_5" on).
constexpr ShaderRow kBrDisMode[] = {
    Kind("BrDisMode", 1066, 0, 0),
    Param("State", 10201, 1, I(0)),
    Param("HeightVar", 10202, 5, F(0.75)),
    Param("SlopeInt", 10203, 5, F(0.75)),
    Param("SlopeDir", 10204, 160, S("Random")),
    Param("Seed", 10205, 2, I(555)),
};

// Kind ShBrick.
constexpr ShaderRow kShBrick[] = {
    Kind("ShBrick", 1067, 1012, 5804),
    Param("Scale", 10001, 5, F(0.25)),
    Param("Width", 10002, 5, F(0.5)),
    Param("Height", 10003, 5, F(0.25)),
    Param("Shift", 10004, 5, F(0.5)),
    Param("ResetNth", 10005, 2, I(0)),
    Param("HalfWNth", 10006, 2, I(0)),
    Param("HalfShift", 10007, 5, F(0.5)),
    Param("Balance", 10032, 1, I(1)),
};

// ShBrick: DisplMode (from "1_5" on).
constexpr ShaderRow kShBrickDisplMode[] = {Param("DisplMode", 0, 1066)};

// ShBrick: BrickColor to DirtBlurColor; kind ShCyclone.
constexpr ShaderRow kShBrickBrickColorToShCyclone[] = {
    Param("BrickColor", 10021, 1004, S("Brick1GRRGB")),
    Param("BrickTexture", 10061, 1012),
    Param("BrickTextureDet", 0, 1062),
    Param("AltBrickCol", 10022, 1004, S("Brick2GRRGB")),
    Param("AltBrickText", 10071, 1012),
    Param("AltBrickTextDet", 0, 1063),
    Param("AltColNthRow", 10030, 2, I(7)),
    Param("AltColNthCol", 10031, 2, I(0)),
    Param("BrickNoiseScale", 10024, 5, F(0.5)),
    Param("BrickDetail", 10027, 5, F(0.025)),
    Param("BrickDetScale", 10028, 5, F(0.75)),
    Param("GapColor", 10023, 1004, S("Brick3GRRGB")),
    Param("GapTexture", 10081, 1012),
    Param("GapTextureDet", 0, 1064),
    Param("GapNoiseScale", 10025, 5, F(0.005)),
    Param("GapSize", 10011, 5, F(0.025)),
    Param("GapDepth", 10012, 5, F(0.05)),
    Param("GapGroove", 10015, 5, F(0.2)),
    Param("GapSizeVar", 10014, 5, F(0.9)),
    Param("GapSizeVarScale", 10013, 5, F(0.25)),
    Param("EnableDirt", 10041, 1, I(0)),
    Param("EnableBrickDirt", 10042, 1, I(1)),
    Param("EnableGapDirt", 10043, 1, I(1)),
    Param("DirtOpacity", 10053, 5, F(1.0)),
    Param("DirtBrickBlend", 10052, 5, F(-0.5)),
    Param("DirtGapBlend", 10044, 5, F(-0.5)),
    Param("DirtColor", 10045, 1006, S("BrickDirtRGBA")),
    Param("DirtColScale", 10047, 5, F(1.0)),
    Param("DirtShift", 10050, 10, V(0.0, 0.0, 0.0)),
    Param("DirtOpScale", 10049, 5, F(1.0)),
    Param("DirtOctaves", 10051, 3, F(8.0)),
    Param("DirtTexture", 10091, 1012),
    Param("DirtColText", 10101, 1012),
    Param("DirtColTextDet", 0, 1065),
    Param("DirtRain", 10095, 5, F(0.0)),
    Param("DirtRainSampl", 10098, 2, I(8)),
    Param("DirtBlurColor", 10102, 1, I(1)),
    Kind("ShCyclone", 1068, 1012, 5821),
};

// ShCyclone: Color ("1_2" and "1_5").
constexpr ShaderRow kShCycloneColor_1_2[] = {Param("Color", 1005, 1004)};

// ShCyclone: Color (from "1_6" on).
constexpr ShaderRow kShCycloneColor[] = {Param("Color", 1005, 1004, S("CycloneColor"))};

// ShCyclone: Frequency to Level; kinds ShEarth to ShVenus.
constexpr ShaderRow kShCycloneFrequencyToShVenus[] = {
    Param("Frequency", 1002, 3, F(1.0)),
    Param("Rotation", 1003, 3, F(1.0)),
    Param("Level", 1004, 5, F(0.5)),
    Kind("ShEarth", 1069, 1012, 5825),
    Param("SeaLevel", 1000, 12, V(0.0, 0.5, 1.0)),
    Param("LandLevel", 1001, 12, V(0.0, 0.5, 0.0)),
    Param("MountainLevel", 1002, 12, V(0.75, 0.75, 0.75)),
    Param("Frequency", 1003, 3, F(1.0)),
    Param("Level", 1004, 5, F(0.5)),
    Kind("ShSunburst", 1070, 1012, 5820),
    Param("Color", 1006, 1004, S("FireGRRGB")),
    Param("RFreq", 1000, 3, F(1.0)),
    Param("AFreq", 1001, 3, F(1.0)),
    Param("TFreq", 1003, 3, F(1.0)),
    Param("Turbulence", 1002, 3, F(1.0)),
    Param("Radius", 1004, 5, F(0.5)),
    Param("Height", 1005, 5, F(0.5)),
    Kind("ShVenus", 1071, 1012, 5826),
};

// ShVenus: Color ("1_2" and "1_5").
constexpr ShaderRow kShVenusColor_1_2[] = {Param("Color", 1004, 1004)};

// ShVenus: Color (from "1_6" on).
constexpr ShaderRow kShVenusColor[] = {Param("Color", 1004, 1004, S("VenusColor"))};

// ShVenus: Frequency and Rotation; kinds ShPlanet to ShSpot.
constexpr ShaderRow kShVenusFrequencyToShSpot[] = {
    Param("Frequency", 1002, 8, V(1.0, 1.0, 1.0)),
    Param("Rotation", 1003, 7, Deg(30.0)),
    Kind("ShPlanet", 1072, 1012, 5829),
    Param("Type", 1000, 161, S("Saturn")),
    Kind("ShNormalDir", 1073, 1012, 1011107),
    Param("Color1", 1001, 12, V(1.0, 1.0, 1.0)),
    Param("Color2", 1002, 12, V(0.0, 0.0, 0.0)),
    Kind("ShCel", 1074, 1012, 1012158),
    Param("Shadow", 10000, 1004, S("Cel1GRRGB")),
    Param("Diffuse", 10001, 1004, S("Cel2GRRGB")),
    Param("Specular", 10002, 1004, S("Cel3GRRGB")),
    Param("Illumination", 10009, 1005, S("Cel1GRGS")),
    Param("UseBump", 10008, 1, I(0)),
    Param("UseBackface", 10017, 1, I(0)),
    Param("UseCamera", 10003, 1, I(1)),
    Param("UseLights", 10004, 1, I(0)),
    Param("UseSpecular", 10010, 1, I(0)),
    Param("UseIllum", 10005, 1, I(0)),
    Param("UseLightColor", 10011, 1, I(0)),
    Param("UseShadows", 10006, 1, I(0)),
    Param("ShadowType", 10014, 162, S("Multiply")),
    Param("ShadowMode", 10015, 163, S("Normal")),
    Param("InvertSha", 10016, 1, I(0)),
    Kind("ShSpot", 1075, 1012, 1012160),
    Param("Shape", 10016, 164, S("Circle")),
    Param("Texture", 10017, 1012),
    Param("GapColor", 10011, 12, V(1.0, 1.0, 1.0)),
    Param("SpotColor", 10012, 12, V(0.0, 0.0, 0.0)),
    Param("Scale", 10013, 5, F(1.0)),
    Param("U", 10014, 5, F(1.0)),
    Param("V", 10015, 5, F(1.0)),
    Param("Rotate", 10018, 7, Deg(0.0)),
};

// ShSpot: Shadow to Illumination ("1_2" and "1_5").
constexpr ShaderRow kShSpotShadow_1_2[] = {
    Param("Shadow", 10000, 1005),
    Param("Diffuse", 10001, 1005),
    Param("Specular", 10002, 1005),
    Param("Illumination", 10009, 1005),
};

// ShSpot: Shadow to Illumination (from "1_6" on).
constexpr ShaderRow kShSpotShadow[] = {
    Param("Shadow", 10000, 1005, S("SpotShadow")),
    Param("Diffuse", 10001, 1005, S("SpotDiffuse")),
    Param("Specular", 10002, 1005, S("SpotSpecular")),
    Param("Illumination", 10009, 1005, S("SpotIllumination")),
};

// ShSpot: UseCamera to UseShadows; kinds ShArt to ShHatch.
constexpr ShaderRow kShSpotUseCameraToShHatch[] = {
    Param("UseCamera", 10003, 1, I(1)),
    Param("UseLights", 10004, 1, I(0)),
    Param("UseSpecular", 10010, 1, I(0)),
    Param("UseIllum", 10005, 1, I(0)),
    Param("UseShadows", 10006, 1, I(0)),
    Kind("ShArt", 1076, 1012, 1012161),
    Param("Texture", 10004, 1012),
    Param("UseBump", 10000, 1, I(0)),
    Param("Space", 10006, 165, S("World")),
    Param("Scale", 10001, 5, F(1.0)),
    Param("Rotate", 10005, 7, Deg(0.0)),
    Param("ScaleU", 10002, 5, F(1.0)),
    Param("ScaleV", 10003, 5, F(1.0)),
    Param("UseShadows", 10008, 1, I(0)),
    Param("ShadowText", 10009, 1012),
    Param("UseBackface", 10010, 1, I(0)),
    Param("BackfaceText", 10011, 1012),
    Kind("ShHatch", 1077, 1012, 1012166),
    Param("Texture", 10004, 1012),
    Param("TileUV", 10041, 1, I(0)),
    Param("Rotational", 10042, 1, I(0)),
    Param("Scale", 10001, 5, F(1.0)),
    Param("RotateUV", 10005, 7, Deg(0.0)),
    Param("OffsetU", 10021, 5, F(0.0)),
    Param("OffsetV", 10022, 5, F(0.0)),
    Param("Density", 10006, 5, F(0.6)),
    Param("DensityU", 10007, 5, F(1.0)),
    Param("DensityV", 10008, 5, F(1.0)),
    Param("ScatterU", 10009, 5, F(0.1)),
    Param("ScatterV", 10010, 5, F(0.1)),
    Param("SpacingU", 10011, 5, F(0.0)),
    Param("SpacingUVar", 10012, 5, F(0.0)),
    Param("SpacingV", 10013, 5, F(0.0)),
    Param("SpacingVVar", 10014, 5, F(0.0)),
    Param("ScaleU", 10002, 5, F(1.0)),
    Param("ScaleUVar", 10015, 5, F(0.1)),
    Param("ScaleV", 10003, 5, F(1.0)),
    Param("ScaleVVar", 10016, 5, F(0.0)),
    Param("Rotate", 10020, 7, Deg(0.0)),
    Param("Crosses", 10018, 1, I(0)),
    Param("CrossRotation", 10019, 7, Deg(90.0)),
    Param("DarkStrokeCol", 10025, 12, V(0.0, 0.0, 0.0)),
    Param("LightStrokeCol", 10036, 12, V(1.0, 1.0, 1.0)),
    Param("BackgroundCol", 10026, 12, V(1.0, 1.0, 1.0)),
    Param("ShowDStrokes", 10037, 1, I(1)),
    Param("ShowLStrokes", 10038, 1, I(0)),
    Param("ShadeLevels", 10023, 2, I(1)),
    Param("Threshold", 10024, 5, F(0.8)),
};

// ShHatch: Shadow to Illumination ("1_2" and "1_5").
constexpr ShaderRow kShHatchShadow_1_2[] = {
    Param("Shadow", 10027, 1005),
    Param("Diffuse", 10028, 1005),
    Param("Specular", 10029, 1005),
    Param("Illumination", 10030, 1005),
};

// ShHatch: Shadow to Illumination (from "1_6" on).
constexpr ShaderRow kShHatchShadow[] = {
    Param("Shadow", 10027, 1005, S("HatchShadow")),
    Param("Diffuse", 10028, 1005, S("HatchDiffuse")),
    Param("Specular", 10029, 1005, S("HatchSpecular")),
    Param("Illumination", 10030, 1005, S("HatchIllumination")),
};

// ShHatch: UseBump to ModContrast; kinds ShWeath to EfDistort.
constexpr ShaderRow kShHatchUseBumpToEfDistort[] = {
    Param("UseBump", 10000, 1, I(0)),
    Param("UseCamera", 10031, 1, I(0)),
    Param("UseLights", 10032, 1, I(0)),
    Param("UseSpecular", 10033, 1, I(0)),
    Param("UseIllum", 10034, 1, I(0)),
    Param("UseShadow", 10035, 1, I(0)),
    Param("ModContrast", 10040, 1, I(0)),
    Kind("ShWeath", 1078, 1012, 1026576),
    Param("Texture", 10001, 1012),
    Param("Direction", 10004, 166, S("PlusU")),
    Param("Intensity", 10002, 5, F(0.2)),
    Param("Smoothness", 10003, 2, I(16)),
    Param("Weighting", 10005, 167, S("None")),
    Param("Clamp", 10006, 1, I(0)),
    Param("IntShader", 10008, 1012),
    Param("Strength", 10007, 5, F(1.0)),
    Kind("EffectsBaseShader", 2001, 1009, 0),
    Kind("EfBCG", 2002, 2001, 3),
    Param("Brightness", 2000, 5, F(0.0)),
    Param("Contrast", 2001, 5, F(0.0)),
    Param("Gamma", 2002, 3, F(1.0)),
    Kind("EfHSL", 2003, 2001, 4),
    Param("Hue", 2000, 3, F(0.0)),
    Param("Saturation", 2001, 5, F(0.0)),
    Param("Lightness", 2002, 5, F(0.0)),
    Param("Colorize", 2003, 1, I(0)),
    Kind("EfPosterize", 2004, 2001, 5),
    Param("Level", 2000, 2, I(5)),
    Param("Width", 2001, 5, F(0.1)),
    Kind("EfColorize", 2005, 2001, 6),
    Param("Input", 2000, 168, S("Luminance")),
    Param("Gradient", 2001, 1004),
    Param("Cycle", 2003, 1, I(0)),
    Kind("EfClamp", 2006, 2001, 7),
    Param("LowClip ", 2000, 5, F(0.0)),
    Param("HighClip", 2001, 5, F(1.0)),
    Kind("EfClip", 2007, 2001, 8),
    Param("LowClip ", 2000, 5, F(0.0)),
    Param("HighClip", 2001, 5, F(1.0)),
    Kind("EfTransform", 2008, 2001, 10),
    Param("Angle", 2000, 7, Deg(0.0)),
    Param("Mirror", 2001, 1, I(0)),
    Param("Flip", 2002, 1, I(0)),
    Param("Scale", 2003, 8, V(1.0, 1.0, 1.0)),
    Param("Move", 2004, 8, V(0.0, 0.0, 0.0)),
    Kind("EfDistort", 2009, 2001, 9),
    Param("Noise", 2000, 108, S("Noise")),
    Param("Strength", 2001, 5, F(0.1)),
    Param("Octaves", 2002, 2, I(5)),
    Param("TimeScale", 2003, 5, F(1.0)),
    Param("NoiseScale", 2004, 5, F(1.0)),
    Param("3D", 2005, 1, I(0)),
    Param("Wrap", 2006, 169, S("Seamless")),
};

// The rows "1_7" adds: a kind for each run of the layer's values, and the links to them.
constexpr ShaderRow kRLWRS[] = {Kind("RLWRS", 1907, 0, 0)};
// RLFOS, kind 1908, receives the Falloff run in "1_7". kLayer_1_7 lists Rows(kRLFOS) right before
// Rows(kRefLayerFalloff), and a Param belongs to the Kind row before it. So Falloff (Cinema 4D id
// 33, default 0.0) and FOTexture (id 41) become RLFOS's parameters instead of RefLayer's. The
// moved rows are the same arrays that "1_5" and "1_6" place under RefLayer, so their ids, type
// codes and defaults are unchanged; only the owning kind differs. Like RLWRS above it and RLColor
// to RLSampling, it has parent 0 and shader type 0.
constexpr ShaderRow kRLFOS[] = {Kind("RLFOS", 1908, 0, 0)};
// RLIWS, kind 1909, owns kRefLayerInnerWidth in "1_7": InnerWidth (id 34, default 0.0) and
// IWTexture (id 42, type 1012). Ownership comes only from span order. If a span holding a Kind row
// were added between Rows(kRLIWS) and Rows(kRefLayerInnerWidth) in kLayer_1_7, those two params
// would go to that kind instead. Each component kind must stay directly before the run it owns.
constexpr ShaderRow kRLIWS[] = {Kind("RLIWS", 1909, 0, 0)};
// RLROS, kind 1910, owns kRefLayerRoughness in "1_7": Roughness (id 35, default 0.0) and RoTexture
// (id 43). The new kind ids 1907 to 1913 lie between RLSampling's 1906 and RefLayer's 1914. Within
// kLayer_1_7 the kinds therefore appear in ascending id order: 1901 to 1906 from
// kRLColorToRLSampling, then 1907 to 1913 in the order these arrays are declared, then 1914.
constexpr ShaderRow kRLROS[] = {Kind("RLROS", 1910, 0, 0)};
// RLRSS, kind 1911, gathers two runs in "1_7". The first is kRefLayerRefStrength: RefStrength, id
// 36, with the "from 1_6 on" default of 1.0 rather than the 0.0 of "1_5". The second is
// kRefLayerRefTexture: RefTexture, id 44, and RefColored, id 18, default 0. No Kind row stands
// between the two spans in kLayer_1_7, so all three params land on RLRSS.
constexpr ShaderRow kRLRSS[] = {Kind("RLRSS", 1911, 0, 0)};
// RLSSS, kind 1912, takes kRefLayerSpeStrength in "1_7": SpeStrength (id 37, default 0.2),
// SpeTexture (id 45) and SpeColored (id 19, default 0). Under "1_5" and "1_6" these three rows sit
// directly on RefLayer (kind 1914), because no component kind precedes them there.
constexpr ShaderRow kRLSSS[] = {Kind("RLSSS", 1912, 0, 0)};
// RLBSS, kind 1913, takes all twelve rows of kRefLayerBuStrength in "1_7", from BuStrength (id 48)
// to BuSwapYZYup (id 57). That includes BuTexture and BuCTexture, whose type code 1012 equals
// SimpleShader's kind id. RLBSS is the last component kind in kLayer_1_7. The Rows(kRefLayer) that
// follows opens RefLayer's own Kind row, so the bump run ends at BuSwapYZYup and takes nothing
// after it.
constexpr ShaderRow kRLBSS[] = {Kind("RLBSS", 1913, 0, 0)};
// Seven params that sit on RefLayer in "1_7", one per component kind. Each has Cinema 4D id 0 and
// a value-type code equal to the kind id it names, 1907 to 1913, just as RLCo to RLSa name 1901 to
// 1906. kLayer_1_7 puts this span after kRefLayer, kRefLayerRefBlendMode and kRefLayerAttenuation.
// So the "1_7" RefLayer holds RefBlendMode, Amount, Type, Attenuation (default "Average") and
// these links, and no longer holds WidthRough or the other moved runs. Since kAfterLayer_1_6
// begins with param rows, SeparatePass2 and RLCo to RLSa follow these links on RefLayer.
constexpr ShaderRow kRefLayerComponentLinks[] = {
    Param("RLWR", 0, 1907),
    Param("RLFO", 0, 1908),
    Param("RLIW", 0, 1909),
    Param("RLRO", 0, 1910),
    Param("RLRS", 0, 1911),
    Param("RLSS", 0, 1912),
    Param("RLBS", 0, 1913),
};

// The rows "1_8" adds to the variation shader.
constexpr ShaderRow kVariationTileOffsets[] = {
    Param("UVWTilOffX", 40008, 5, F(0.0)),
    Param("UVWTilOffY", 40009, 5, F(0.0)),
};

// The oldest table has no reflectance layer: no kinds 1901 to 1916, no SplineKnotF to GradCurves
// (1052 to 1054), no BrDisMode (1066), no SeedMode to ShVariation (1042 to 1049) and no ShThinfilm
// (1050). Wherever a "_1_2" variant exists, this table uses it. Gradient links such as ShFresnel's
// Gradient (type 1004) carry no default. ShNormal's Strength and Delta and ShPoster's Filter use
// type code 3 where later tables use 5. ShTiles ends at Delta with no Seed, and ShCloud has no
// COMMOD. ShAO has no InvertDirection, ShFilter has no GradCurves link and ShBrick has no
// DisplMode. The list opens with Kind GKRGB (1001), so no param row comes before a kind.
constexpr RowSpan<ShaderRow> kSpans_1_2[] = {
    Rows(kGKRGBToShFresnel),
    Rows(kShFresnelGradient_1_2),
    Rows(kShFresnelPhysicalToShAO),
    Rows(kShCheckerToShMarble),
    Rows(kShMarbleColor_1_2),
    Rows(kShMarbleFrequencyToShTurbulence),
    Rows(kShTurbulenceColor_1_2),
    Rows(kShTurbulenceUFrequencyToShSimpNoise),
    Rows(kShSimpNoiseColor_1_2),
    Rows(kShSimpNoiseUFrequencyToShWater),
    Rows(kShWaterColor_1_2),
    Rows(kShWaterUFrequencyToShTiles),
    Rows(kShSpectralToShCloud),
    Rows(kShFireToShGalaxy),
    Rows(kShGalaxyColor_1_2),
    Rows(kShGalaxyAngleToShNormal),
    Rows(kShNormalStrength_1_2),
    Rows(kShNormalFilter),
    Rows(kShNormalDelta_1_2),
    Rows(kShNormalClampUV),
    Rows(kShColorizer),
    Rows(kShFilter),
    Rows(kShFusionToShPoster),
    Rows(kShPosterFilter_1_2),
    Rows(kShDistortToDirtTexDet),
    Rows(kShBrick),
    Rows(kShBrickBrickColorToShCyclone),
    Rows(kShCycloneColor_1_2),
    Rows(kShCycloneFrequencyToShVenus),
    Rows(kShVenusColor_1_2),
    Rows(kShVenusFrequencyToShSpot),
    Rows(kShSpotShadow_1_2),
    Rows(kShSpotUseCameraToShHatch),
    Rows(kShHatchShadow_1_2),
    Rows(kShHatchUseBumpToEfDistort),
};

// "1_5" opens with the kinds RLColor to RLSampling (1901 to 1906) and then RefLayer (1914), whose
// params differ from later tables. A State row (id 0, default 0) stands first. Attenuation
// defaults to "Additive" and shares one array with WidthRough at 0.5. RefStrength defaults to 0.0.
// kRefLayerSeparatePass2 follows the bump run directly, so SeparatePass2 and the RLCo to RLSa
// links land on RefLayer. Compared with "1_2", it adds ShTiles Seed, ShCloud COMMOD, SplineKnotF
// to GradCurves (without Enabled), ShFilter's GradCurves link, BrDisMode and ShBrick's DisplMode
// link. Gradient params still carry no default, and there is no RefLayerT or RLS.
constexpr RowSpan<ShaderRow> kSpans_1_5[] = {
    Rows(kRLColorToRLSampling),
    Rows(kRefLayer),
    Rows(kRefLayerState_1_5),
    Rows(kRefLayerRefBlendMode),
    Rows(kRefLayerAttenuation_1_5),
    Rows(kRefLayerWRTexture),
    Rows(kRefLayerFalloff),
    Rows(kRefLayerInnerWidth),
    Rows(kRefLayerRoughness),
    Rows(kRefLayerRefStrength_1_5),
    Rows(kRefLayerRefTexture),
    Rows(kRefLayerSpeStrength),
    Rows(kRefLayerBuStrength),
    Rows(kRefLayerSeparatePass2),
    Rows(kGKRGBToShFresnel),
    Rows(kShFresnelGradient_1_2),
    Rows(kShFresnelPhysicalToShAO),
    Rows(kShCheckerToShMarble),
    Rows(kShMarbleColor_1_2),
    Rows(kShMarbleFrequencyToShTurbulence),
    Rows(kShTurbulenceColor_1_2),
    Rows(kShTurbulenceUFrequencyToShSimpNoise),
    Rows(kShSimpNoiseColor_1_2),
    Rows(kShSimpNoiseUFrequencyToShWater),
    Rows(kShWaterColor_1_2),
    Rows(kShWaterUFrequencyToShTiles),
    Rows(kShTilesSeed),
    Rows(kShSpectralToShCloud),
    Rows(kShCloudCOMMOD),
    Rows(kShFireToShGalaxy),
    Rows(kShGalaxyColor_1_2),
    Rows(kShGalaxyAngleToShNormal),
    Rows(kShNormalStrength),
    Rows(kShNormalFilter),
    Rows(kShNormalDelta),
    Rows(kShNormalClampUV),
    Rows(kShColorizer),
    Rows(kSplineKnotFToGradCurves),
    Rows(kGradCurvesIntensity),
    Rows(kShFilter),
    Rows(kShFilterGradCurves),
    Rows(kShFusionToShPoster),
    Rows(kShPosterFilter),
    Rows(kShDistortToDirtTexDet),
    Rows(kBrDisMode),
    Rows(kShBrick),
    Rows(kShBrickDisplMode),
    Rows(kShBrickBrickColorToShCyclone),
    Rows(kShCycloneColor_1_2),
    Rows(kShCycloneFrequencyToShVenus),
    Rows(kShVenusColor_1_2),
    Rows(kShVenusFrequencyToShSpot),
    Rows(kShSpotShadow_1_2),
    Rows(kShSpotUseCameraToShHatch),
    Rows(kShHatchShadow_1_2),
    Rows(kShHatchUseBumpToEfDistort),
};

// "1_6" and "1_7" share every span but those of the reflectance layer and its components.
constexpr RowSpan<ShaderRow> kLayer_1_6[] = {
    Rows(kRLColorToRLSampling),
    Rows(kRefLayer),
    Rows(kRefLayerRefBlendMode),
    Rows(kRefLayerAttenuation),
    Rows(kRefLayerWidthRough),
    Rows(kRefLayerWRTexture),
    Rows(kRefLayerFalloff),
    Rows(kRefLayerInnerWidth),
    Rows(kRefLayerRoughness),
    Rows(kRefLayerRefStrength),
    Rows(kRefLayerRefTexture),
    Rows(kRefLayerSpeStrength),
    Rows(kRefLayerBuStrength),
};
// The layer of "1_7": each run of its values under the component kind it moves to, then the
// layer with its links to them.
constexpr RowSpan<ShaderRow> kLayer_1_7[] = {
    Rows(kRLColorToRLSampling),
    Rows(kRLWRS),
    Rows(kRefLayerWidthRough),
    Rows(kRefLayerWRTexture),
    Rows(kRLFOS),
    Rows(kRefLayerFalloff),
    Rows(kRLIWS),
    Rows(kRefLayerInnerWidth),
    Rows(kRLROS),
    Rows(kRefLayerRoughness),
    Rows(kRLRSS),
    Rows(kRefLayerRefStrength),
    Rows(kRefLayerRefTexture),
    Rows(kRLSSS),
    Rows(kRefLayerSpeStrength),
    Rows(kRLBSS),
    Rows(kRefLayerBuStrength),
    Rows(kRefLayer),
    Rows(kRefLayerRefBlendMode),
    Rows(kRefLayerAttenuation),
    Rows(kRefLayerComponentLinks),
};
// The tail shared by "1_6" and "1_7", and through kSpans_1_7 also by "1_8". Its first span,
// kRefLayerSeparatePass2, has no Kind row. SeparatePass2 and the links RLCo to RLSa therefore
// belong to whatever kind the layer span before it leaves open. Both kLayer_1_6 and kLayer_1_7 end
// under RefLayer, so both tables give them to RefLayer. A layer span ending on another kind would
// move them there. Next come RefLayerT (1915, parent 1914, State default 1) and RLS (1916, linking
// 1914 and 1915). The rest takes the "from 1_6 on" rows, such as named gradient defaults, ShAO
// InvertDirection, GradCurves Enabled, SeedMode to ShVariation, and ShThinfilm before ShColorizer.
constexpr RowSpan<ShaderRow> kAfterLayer_1_6[] = {
    Rows(kRefLayerSeparatePass2),
    Rows(kRefLayerTToRLS),
    Rows(kGKRGBToShFresnel),
    Rows(kShFresnelGradient),
    Rows(kShFresnelPhysicalToShAO),
    Rows(kShAOInvertDirection),
    Rows(kShCheckerToShMarble),
    Rows(kShMarbleColor),
    Rows(kShMarbleFrequencyToShTurbulence),
    Rows(kShTurbulenceColor),
    Rows(kShTurbulenceUFrequencyToShSimpNoise),
    Rows(kShSimpNoiseColor),
    Rows(kShSimpNoiseUFrequencyToShWater),
    Rows(kShWaterColor),
    Rows(kShWaterUFrequencyToShTiles),
    Rows(kShTilesSeed),
    Rows(kShSpectralToShCloud),
    Rows(kShCloudCOMMOD),
    Rows(kShFireToShGalaxy),
    Rows(kShGalaxyColor),
    Rows(kShGalaxyAngleToShNormal),
    Rows(kShNormalStrength),
    Rows(kShNormalFilter),
    Rows(kShNormalDelta),
    Rows(kShNormalClampUV),
    Rows(kSeedModeToShVariation),
    Rows(kShThinfilm),
    Rows(kShColorizer),
    Rows(kSplineKnotFToGradCurves),
    Rows(kGradCurvesEnabled),
    Rows(kGradCurvesIntensity),
    Rows(kShFilter),
    Rows(kShFilterGradCurves),
    Rows(kShFusionToShPoster),
    Rows(kShPosterFilter),
    Rows(kShDistortToDirtTexDet),
    Rows(kBrDisMode),
    Rows(kShBrick),
    Rows(kShBrickDisplMode),
    Rows(kShBrickBrickColorToShCyclone),
    Rows(kShCycloneColor),
    Rows(kShCycloneFrequencyToShVenus),
    Rows(kShVenusColor),
    Rows(kShVenusFrequencyToShSpot),
    Rows(kShSpotShadow),
    Rows(kShSpotUseCameraToShHatch),
    Rows(kShHatchShadow),
    Rows(kShHatchUseBumpToEfDistort),
};

// The "1_6" span list is built from kLayer_1_6 followed by kAfterLayer_1_6. The order carries
// meaning: kAfterLayer_1_6 starts with bare param rows, and kLayer_1_6 ends with
// kRefLayerBuStrength under RefLayer, so those rows attach to RefLayer. In "1_6", every
// reflectance value is a direct param of RefLayer, with no State row. That covers RefBlendMode,
// Attenuation ("Average"), WidthRough (0.0), Falloff, InnerWidth, Roughness, RefStrength (1.0),
// the texture and colored rows and the bump run.
constexpr auto kSpans_1_6 = Join(kLayer_1_6, kAfterLayer_1_6);
// "1_7" differs from "1_6" only in its first part: kLayer_1_7 replaces kLayer_1_6, and the spans
// after the layer are the same. As an example, Roughness (id 35) stands under RLROS (1910) here,
// and RefLayer names that kind through its RLRO link. In "1_6" the same row stands on RefLayer
// itself. kSpans_1_7 is also the base of kSpans_1_8, so any edit to kLayer_1_7 or kAfterLayer_1_6
// reaches "1_8" as well.
constexpr auto kSpans_1_7 = Join(kLayer_1_7, kAfterLayer_1_6);
// "1_8" is kSpans_1_7 with Rows(kVariationTileOffsets) placed before the span kShThinfilm. In
// kAfterLayer_1_6 the span before kShThinfilm is kSeedModeToShVariation, whose last kind is
// ShVariation (1049), ending with the O link (type 1048). The two offset rows have no Kind of
// their own, so they join ShVariation after O: UVWTilOffX (40008) and UVWTilOffY (40009), both
// type 5 with default 0.0. Going before rather than after kShThinfilm keeps them off ShThinfilm,
// whose span opens with its own Kind row (1050). They belong to ShVariation only while
// kSeedModeToShVariation directly precedes kShThinfilm.
constexpr auto kSpans_1_8 = InsertBefore(kSpans_1_7, kShThinfilm, Rows(kVariationTileOffsets));
// Checked at compile time: the build fails with this message unless HasSpan(kSpans_1_8,
// kVariationTileOffsets) yields true. The check can only run if HasSpan is usable in a constant
// expression, just as the constexpr initializers above need Join and InsertBefore to be.
static_assert(HasSpan(kSpans_1_8, kVariationTileOffsets), "the tile offsets stand right before the thin film shader");

}  // namespace

// A const object at namespace scope has internal linkage unless it is declared extern. The extern
// here is what lets other files name kShaderTable_1_2, while the arrays in the unnamed namespace
// stay private to this file and are reached only through these five tables. The "1_2" table is
// built from kSpans_1_2, whose first row is Kind GKRGB (1001).
extern const RowTable<ShaderRow> kShaderTable_1_2 = Table(kSpans_1_2);
// The "1_5" table, built from kSpans_1_5; its first row is Kind RLColor (1901). It is the only
// table whose RefLayer carries a State row, and the only one where Attenuation defaults to
// "Additive" and WidthRough to 0.5.
extern const RowTable<ShaderRow> kShaderTable_1_5 = Table(kSpans_1_5);
// The "1_6" table: RefLayer holds every reflectance value directly. It adds RefLayerT and RLS, the
// named gradient defaults, the variation kinds 1042 to 1049 and ShThinfilm.
extern const RowTable<ShaderRow> kShaderTable_1_6 = Table(kSpans_1_6);
// The "1_7" table: the same shader kinds as "1_6", but the layer's value runs sit under the
// component kinds 1907 to 1913, which RefLayer reaches through RLWR to RLBS.
extern const RowTable<ShaderRow> kShaderTable_1_7 = Table(kSpans_1_7);
// The "1_8" table: identical to "1_7" except for the two tile offset params that close
// ShVariation.
extern const RowTable<ShaderRow> kShaderTable_1_8 = Table(kSpans_1_8);

}  // namespace kirvo_material
