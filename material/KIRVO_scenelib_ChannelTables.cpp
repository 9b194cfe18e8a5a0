// The material channel tables: for every channel of the exporter's materials (channel code and
// number; the grass channel also the type of the grass material) the rows that map its parameters to
// Cinema 4D material parameters: name, Cinema 4D id (0 for a parameter set another way), value-type
// code and default.
//
// "1_6", "1_7" and "1_8" share one table, written out here in runs where the earlier versions
// differ; "1_5" and "1_2" list the same runs with their own rows between them.
#include "KIRVO_scenelib_Tables.h"

namespace kirvo_material {
namespace {

// Colour: the rows of every version.
constexpr ChannelRow kColor[] = {
    Channel("CHCOL", 0),
    Param("State", 2000, 1, I(1)),
    Param("Color", 2100, 12, V(0.8, 0.8, 0.8)),
    Param("Brightness", 2101, 5, F(1.0)),
    Param("Texture", 8000, 1012),
    Param("MixMode", 2103, 101, S("Normal")),
    Param("MixStrength", 2102, 5, F(1.0)),
};

// Colour: the diffuse model, from "1_5" on ("1_2" has it in illumination).
constexpr ChannelRow kColorModel[] = {
    Param("Model", 2110, 117, S("Lambertian")),
};

// Diffuse falloff, level and roughness: colour rows from "1_5" on, the end of illumination in "1_2".
constexpr ChannelRow kColorDiffuse[] = {
    Param("DiffuseFalloff", 1136, 5, F(0.0)),
    Param("DiffuseLevel", 1138, 5, F(1.0)),
    Param("Roughness", 1135, 5, F(0.5)),
};

// Diffusion, luminance, and the head of transparency.
constexpr ChannelRow kDiffusionLuminanceTransparency[] = {
    Channel("CHDIF", 12),
    Param("State", 2001, 1, I(0)),
    Param("Brightness", 2200, 5, F(1.0)),
    Param("Luminance", 1002, 1, I(0)),
    Param("Specular", 1000, 1, I(1)),
    Param("Reflection", 1001, 1, I(0)),
    Param("Texture", 8001, 1012),
    Param("MixMode", 2202, 101, S("Normal")),
    Param("MixStrength", 2201, 5, F(1.0)),
    Channel("CHLUM", 1),
    Param("State", 2002, 1, I(0)),
    Param("Color", 2300, 12, V(1.0, 1.0, 1.0)),
    Param("Brightness", 2301, 5, F(1.0)),
    Param("Texture", 8002, 1012),
    Param("MixMode", 2303, 101, S("Normal")),
    Param("MixStrength", 2302, 5, F(1.0)),
    Channel("CHTRA", 2),
    Param("State", 2003, 1, I(0)),
    Param("Color", 2400, 12, V(1.0, 1.0, 1.0)),
    Param("Brightness", 2401, 5, F(1.0)),
};

// Transparency: the refraction preset, from "1_6" on.
constexpr ChannelRow kTransparencyPreset[] = {
    Param("TraRefPre", 2409, 132, S("Custom")),
};

// Transparency: refraction to accuracy.
constexpr ChannelRow kTransparencyRest[] = {
    Param("Refraction", 1005, 3, F(1.0)),
    Param("InternalReflections", 1003, 1, I(1)),
    Param("ExitReflection", 2407, 1, I(1)),
    Param("FresnelReflectivity", 2404, 5, F(1.0)),
    Param("Additive", 1004, 1, I(0)),
    Param("Texture", 8003, 1012),
    Param("MixMode", 2403, 101, S("Normal")),
    Param("MixStrength", 2402, 5, F(1.0)),
    Param("AbsorptionColor", 2405, 12, V(1.0, 1.0, 1.0)),
    Param("AbsorptionDistance", 2406, 4, F(1.0)),
    Param("Blurriness", 8020, 5, F(0.0)),
    Param("MinSamples", 1122, 2, I(5)),
    Param("MaxSamples", 1123, 2, I(128)),
    Param("Accuracy", 1121, 5, F(0.5)),
};

// Reflectance (from "1_5" on): its head.
constexpr ChannelRow kReflectance[] = {
    Channel("CHRFL", 3),
    Param("State", 2004, 1, I(1)),
    Param("GloRefBri", 32944, 5, F(1.0)),
    Param("GloSpeBri", 32960, 5, F(1.0)),
};

// Reflectance: the layer stack as one root, from "1_6" on.
constexpr ChannelRow kReflectanceLayerStack[] = {
    Param("RLS", 0, 1916),
};

// Environment, fog, and the head of bump.
constexpr ChannelRow kEnvironmentFogBump[] = {
    Channel("CHENV", 4),
    Param("State", 2005, 1, I(0)),
    Param("Color", 2600, 12, V(1.0, 1.0, 1.0)),
    Param("Brightness", 2601, 5, F(1.0)),
    Param("Texture", 8005, 1012),
    Param("MixMode", 2603, 101, S("Multiply")),
    Param("MixStrength", 2602, 5, F(1.0)),
    Param("TilesX", 1006, 3, F(1.0)),
    Param("TilesY", 1007, 3, F(1.0)),
    Param("Exclusive", 1028, 1, I(1)),
    Channel("CHFOG", 5),
    Param("State", 2006, 1, I(0)),
    Param("Color", 2700, 12, V(1.0, 1.0, 1.0)),
    Param("Brightness", 2701, 5, F(1.0)),
    Param("Distance", 1008, 4, F(10.0)),
    Channel("CHBUM", 6),
    Param("State", 2007, 1, I(0)),
    Param("Strength", 1009, 5, F(0.2)),
};

// Bump: parallax, from "1_6" on.
constexpr ChannelRow kBumpParallax[] = {
    Param("ParallaxOffset", 10110, 3, F(0.0)),
    Param("ParallaxSamples", 10111, 2, I(8)),
};

// Bump: the rest; normal and alpha.
constexpr ChannelRow kBumpRestNormalAlpha[] = {
    Param("MipFalloff", 1010, 1, I(1)),
    Param("Texture", 8006, 1012),
    Channel("CHNOR", 13),
    Param("State", 2013, 1, I(0)),
    Param("Strength", 3300, 5, F(1.0)),
    Param("Method", 3305, 113, S("Tangent")),
    Param("FlipX", 3302, 1, I(0)),
    Param("FlipY", 3303, 1, I(0)),
    Param("FlipZ", 3304, 1, I(0)),
    Param("SwapYZ", 3306, 1, I(0)),
    Param("Texture", 8012, 1012),
    Channel("CHALP", 7),
    Param("State", 2008, 1, I(0)),
    Param("Color", 2900, 12, V(1.0, 1.0, 1.0)),
    Param("Delta", 1011, 12, V(0.1, 0.1, 0.1)),
    Param("Invert", 1014, 1, I(0)),
    Param("Soft", 1012, 1, I(1)),
    Param("ImageAlpha", 1013, 1, I(1)),
    Param("PreMultiplied", 1027, 1, I(0)),
    Param("Texture", 8007, 1012),
};

// Glow up to its outer strength.
constexpr ChannelRow kGlow[] = {
    Channel("CHGLO", 10),
    Param("State", 2011, 1, I(0)),
    Param("Color", 3200, 12, V(1.0, 1.0, 1.0)),
    Param("Brightness", 3201, 5, F(1.0)),
    Param("InnerStrength", 1019, 5, F(1.0)),
    Param("OuterStrength", 1020, 5, F(5.0)),
};

// Glow radius as a length, from "1_6" on.
constexpr ChannelRow kGlowRadius[] = {
    Param("Radius", 1021, 4, F(10.0)),
};

// The rest of glow; displacement and illumination.
constexpr ChannelRow kGlowRestDisplacementIllumination[] = {
    Param("Random", 1022, 5, F(0.0)),
    Param("Frequency", 1023, 3, F(1.0)),
    Param("UseMatColor", 1024, 1, I(1)),
    Channel("CHDIS", 11),
    Param("State", 2012, 1, I(0)),
    Param("Strength", 1025, 5, F(1.0)),
    Param("Height", 1026, 4, F(0.05)),
    Param("Type", 3210, 115, S("IntensityCentered")),
    Param("Texture", 8009, 1012),
    Param("SubDivision", 3202, 1, I(0)),
    Param("Level", 3203, 2, I(4)),
    Param("RoundGeometry", 3208, 1, I(0)),
    Param("RoundContour", 3209, 1, I(1)),
    Param("MapRounded", 3211, 1, I(1)),
    Param("MapResult", 3212, 1, I(0)),
    Param("KeepEdges", 3205, 1, I(1)),
    Param("BestDistribution", 3206, 1, I(1)),
    Channel("CHILL", 14),
    Param("GenerateGI", 1101, 1, I(1)),
    Param("GenGIStrength", 1112, 5, F(1.0)),
    Param("GenGISaturat", 1116, 5, F(1.0)),
    Param("ReceiveGI", 1100, 1, I(1)),
    Param("RecGIStrength", 1102, 5, F(1.0)),
    Param("RecGISaturat", 1115, 5, F(1.0)),
    Param("GIPortal", 1117, 1, I(0)),
    Param("GILight", 1180, 1, I(0)),
    Param("GenerateCaustics", 1109, 1, I(1)),
    Param("GenCausticsStrength", 1113, 5, F(1.0)),
    Param("ReceiveCaustics", 1108, 1, I(1)),
    Param("RecCausticsStrength", 1114, 5, F(1.0)),
    Param("Radius", 1110, 4, F(0.1)),
    Param("CausticsSamples", 1111, 2, I(100)),
};

// Grass, the channel of the grass material.
constexpr ChannelRow kGrass[] = {
    Channel("CHGRA", 21, 1028461),
    Param("State", 0, 1, I(0)),
    Param("Color", 10001, 1004, S("GrassGRRGB")),
    Param("ColTexture", 10009, 1012),
    Param("MixStrength", 10006, 5, F(0.5)),
    Param("Density", 10002, 5, F(0.15)),
    Param("DenTexture", 10003, 1012),
    Param("Length", 10005, 4, F(0.25)),
    Param("Width", 10010, 4, F(0.02)),
    Param("Crinkle", 10011, 5, F(0.1)),
    Param("Bend", 10012, 5, F(0.6)),
    Param("Wetness", 10013, 5, F(0.05)),
};

// The own rows of the earlier versions.

// Reflectance of "1_5": three reflectance-layer roots in the place of the stack.
constexpr ChannelRow kReflectanceLayers_1_5[] = {
    Param("RefLayer1", 0, 1914),
    Param("RefLayer2", 0, 1914, S("ReflectionRefLayer")),
    Param("RefLayerT", 0, 1914),
};

// Glow radius as a plain real (not scaled), before "1_6".
constexpr ChannelRow kGlowRadiusReal[] = {
    Param("Radius", 1021, 3, F(10.0)),
};

// Reflection of "1_2", in the place of reflectance.
constexpr ChannelRow kReflection_1_2[] = {
    Channel("CHREF", 3),
    Param("State", 2004, 1, I(0)),
    Param("Color", 2500, 12, V(1.0, 1.0, 1.0)),
    Param("Brightness", 2501, 5, F(1.0)),
    Param("Additive", 8022, 1, I(0)),
    Param("UseBump", 8110, 1, I(1)),
    Param("Texture", 8004, 1012),
    Param("MixMode", 2503, 101, S("Normal")),
    Param("MixStrength", 2502, 5, F(1.0)),
    Param("Blurriness", 8021, 5, F(0.0)),
    Param("MinSamples", 1132, 2, I(5)),
    Param("MaxSamples", 1133, 2, I(128)),
    Param("Accuracy", 1131, 5, F(0.5)),
};

// Specular of "1_2", between alpha and glow.
constexpr ChannelRow kSpecular_1_2[] = {
    Channel("CHSPE", 8),
    Param("State", 2009, 1, I(1)),
    Param("Color", 3100, 12, V(1.0, 1.0, 1.0)),
    Param("Brightness", 3101, 5, F(1.0)),
    Param("Texture", 8008, 1012),
    Param("MixMode", 3103, 101, S("Normal")),
    Param("MixStrength", 3102, 5, F(1.0)),
    Param("Mode", 1018, 114, S("Plastic")),
    Param("Width", 1016, 5, F(0.5)),
    Param("Height", 1017, 5, F(0.2)),
    Param("Falloff", 1137, 5, F(0.0)),
    Param("InnerWidth", 1139, 5, F(0.0)),
};

// Illumination of "1_2": the diffuse model, followed by the colour rows of later versions.
constexpr ChannelRow kIlluminationModel_1_2[] = {
    Param("Model", 1134, 105, S("Blinn")),
};

constexpr RowSpan<ChannelRow> kSpans_1_6[] = {
    Rows(kColor),
    Rows(kColorModel),
    Rows(kColorDiffuse),
    Rows(kDiffusionLuminanceTransparency),
    Rows(kTransparencyPreset),
    Rows(kTransparencyRest),
    Rows(kReflectance),
    Rows(kReflectanceLayerStack),
    Rows(kEnvironmentFogBump),
    Rows(kBumpParallax),
    Rows(kBumpRestNormalAlpha),
    Rows(kGlow),
    Rows(kGlowRadius),
    Rows(kGlowRestDisplacementIllumination),
    Rows(kGrass),
};

constexpr RowSpan<ChannelRow> kSpans_1_5[] = {
    Rows(kColor),
    Rows(kColorModel),
    Rows(kColorDiffuse),
    Rows(kDiffusionLuminanceTransparency),
    Rows(kTransparencyRest),
    Rows(kReflectance),
    Rows(kReflectanceLayers_1_5),
    Rows(kEnvironmentFogBump),
    Rows(kBumpRestNormalAlpha),
    Rows(kGlow),
    Rows(kGlowRadiusReal),
    Rows(kGlowRestDisplacementIllumination),
    Rows(kGrass),
};

constexpr RowSpan<ChannelRow> kSpans_1_2[] = {
    Rows(kColor),
    Rows(kDiffusionLuminanceTransparency),
    Rows(kTransparencyRest),
    Rows(kReflection_1_2),
    Rows(kEnvironmentFogBump),
    Rows(kBumpRestNormalAlpha),
    Rows(kSpecular_1_2),
    Rows(kGlow),
    Rows(kGlowRadiusReal),
    Rows(kGlowRestDisplacementIllumination),
    Rows(kIlluminationModel_1_2),
    Rows(kColorDiffuse),
    Rows(kGrass),
};

}  // namespace

extern const RowTable<ChannelRow> kChannelTable_1_2 = Table(kSpans_1_2);
extern const RowTable<ChannelRow> kChannelTable_1_5 = Table(kSpans_1_5);
extern const RowTable<ChannelRow> kChannelTable_1_6 = Table(kSpans_1_6);

}  // namespace kirvo_material
