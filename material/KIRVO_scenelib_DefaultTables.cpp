// The default tables of material scheme versions "1_2", "1_5", "1_6", "1_7" and "1_8": the named
// sets of parameter values that shader links and preset enum values fall back to.
//
// Most sets belong to a family whose root kind (or channel) and parameters are fixed: such a set
// is one line, Set(family, "Name") followed by its values in the family's order. The
// reflectance-layer presets hold a different choice of parameters in each version and name each
// value. Sets are created in the order of the spans below, which gives each its number in its map.
//
// "1_2" is written out once, cut where later versions put sets between its runs or leave one out.
// Each later version lists the runs it takes over and adds its own: "1_5" adds reflectance-layer,
// cloth and layer Fresnel presets, more Fresnel presets (its "PhysicalFresnelPresetEnumPlastic"
// has a new value; the old one moves to "...PlasticPET") and two second spline knots; "1_6" gives
// every gradient knot sets of its own, adds gradients, thin-film presets and the transparency
// presets of the channel map, and drops the reflection preset; "1_7" names width and strength
// presets from its reflectance-layer presets; "1_8" drops the gold and silver Fresnel presets.
#include <array>

#include "KIRVO_scenelib_Tables.h"

namespace kirvo_material {
namespace {

// The families: root kind or channel, and the parameters in insertion order.
constexpr const char* kKnotParams[] = {"Color", "Intensity", "Position", "Bias"};
// Each gradient set gives "Interpol", an interpolation name such as "SmoothKnot", "Linear Knot" or
// "None", and "Knots", one string of knot-set names joined by commas; GrassGRRGB, for example,
// gives "SmoothKnot" and "GrasGKRGB1,GrasGKRGB2".
constexpr const char* kGradientParams[] = {"Interpol", "Knots"};
// The alpha gradient takes a third value, "Alpha", which names another set. BrickDirtRGBA names
// the grey gradient "BrickDirtGS", which both "1_2" and "1_6" create just before it.
constexpr const char* kAlphaGradientParams[] = {"Interpol", "Knots", "Alpha"};
// Seven values per spline knot: its position, its interpolation, and a left and a right tangent as
// x,y pairs. SK1 is at (0, 0) with "Spline", a left tangent of (0, 0) and a right tangent of
// (2.778, 0). The two spline-knot families below both use this list.
constexpr const char* kSplineKnotParams[] = {"PosX", "PosY", "Interpol", "TangentLX", "TangentLY",
    "TangentRX", "TangentRY"};
// A spline set holds only its knot list, a comma-joined string of spline-knot set names such as
// the nine of FogDistr.
constexpr const char* kSplineParams[] = {"Knots"};
// The Fresnel, layer-Fresnel and thin-film families all use this one parameter, so each of their
// sets is a name followed by one real.
constexpr const char* kIorParams[] = {"IOR"};
// Sixteen cloth values in this order: a pattern name, three reals (ScaleU, ScaleV, Highlights),
// four colours (diffuse and specular, warp and weft), then eight reals from Smoothing to
// YarnNoiseScale. The value lists of the cloth sets must keep exactly this count and order.
constexpr const char* kClothParams[] = {"Pattern", "ScaleU", "ScaleV", "Highlights", "DiffuseWarp",
    "DiffuseWeft", "SpecularWarp", "SpecularWeft", "Smoothing", "ScaUniform", "ScaForward", "NoiseStrength",
    "NoiseScale", "YarnNoiseWarp", "YarnNoiseWeft", "YarnNoiseScale"};
// One value, WidthRough. It has the same name as the literal WidthRough values of the "1_5" and
// "1_6" reflectance-layer presets. Only the "1_7" presets use this family, through the set
// RLWRS05Def.
constexpr const char* kWidthRoughParams[] = {"WidthRough"};
// One value, RefStrength. Only "1_7" uses this family, through the set RLRSS00Def, which holds the
// 0.0 that the "1_6" specular layer wrote out directly.
constexpr const char* kRefStrengthParams[] = {"RefStrength"};
// The transparency presets set just this parameter. It shares its name with the "Refraction" row
// of the CHTRA channel in the channel tables.
constexpr const char* kRefractionParams[] = {"Refraction"};
// Colour knot, root kind 1001. Its values come in kKnotParams order. GKRGBW reads as colour (1, 1,
// 1), intensity 1.0, position 1.0 and bias 0.5.
constexpr DefaultFamily kColourKnot = ShaderFamily(1001, kKnotParams);
// A grey knot has the same four parameters, but its colour is a single real: GKGS2 has colour 1.0,
// intensity 1.0, position 1.0 and bias 0.5.
constexpr DefaultFamily kGreyKnot = ShaderFamily(1002, kKnotParams);
// Colour gradient, root kind 1004. The Color row of the grass channel in the channel tables
// carries value-type code 1004 and the default "GrassGRRGB", which is the name of the grass
// gradient set in every version.
constexpr DefaultFamily kColourGradient = ShaderFamily(1004, kGradientParams);
// Grey gradient, root kind 1005. Its knot lists name grey-knot sets, for example BrickDirtGS with
// BCol1GKGS and BCol2GKGS.
constexpr DefaultFamily kGreyGradient = ShaderFamily(1005, kGradientParams);
// The alpha gradient has kind 1006 and takes kAlphaGradientParams, so each of its sets carries
// three values.
constexpr DefaultFamily kAlphaGradient = ShaderFamily(1006, kAlphaGradientParams);
// Spline knots of kind 1007. The SK knots use them, with positions running from 0 to 100.
constexpr DefaultFamily kSplineKnot = ShaderFamily(1007, kSplineKnotParams);
// This family has the same parameters as kSplineKnot and differs only in root kind 1052. Its SKF
// knots lie in the unit range, at (0, 0) and (1, 1).
constexpr DefaultFamily kSplineKnotF = ShaderFamily(1052, kSplineKnotParams);
// Spline of kind 1008, used only by FogDistr.
constexpr DefaultFamily kSpline = ShaderFamily(1008, kSplineParams);
// Fresnel presets of kind 1017. Every set name here starts with "PhysicalFresnelPresetEnum".
constexpr DefaultFamily kFresnel = ShaderFamily(1017, kIorParams);
// Cloth presets, added from "1_5" on.
constexpr DefaultFamily kCloth = ShaderFamily(1904, kClothParams);
// Layer Fresnel, kind 1905. Its parameter list is the same as kFresnel but its kind differs, so
// its sets do not take the place of the "PhysicalFresnelPresetEnum" sets; their values are written
// separately.
constexpr DefaultFamily kLayerFresnel = ShaderFamily(1905, kIorParams);
// A WidthRough set of root kind 1907. Only "1_7" and later versions use it.
constexpr DefaultFamily kLayerWidth = ShaderFamily(1907, kWidthRoughParams);
// A RefStrength set of root kind 1911. Only "1_7" and later versions use it.
constexpr DefaultFamily kLayerStrength = ShaderFamily(1911, kRefStrengthParams);
// Thin-film presets of kind 1050, from "1_6" on.
constexpr DefaultFamily kThinFilm = ShaderFamily(1050, kIorParams);
// The only family keyed by a channel code rather than a root kind number. "CHTRA" is the code of
// the transparency channel in the channel tables.
constexpr DefaultFamily kTransparency = ChannelFamily("CHTRA", kRefractionParams);

// The sets of "1_2", in runs.
constexpr DefaultRow kGrassKnots_1_2[] = {
    Set(kColourKnot, "GrasGKRGB1"), V(0.243, 0.286, 0.121), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "GrasGKRGB2"), V(0.364, 0.4, 0.247), F(1.0), F(1.0), F(0.5),
};
// "1_2" and "1_5" place this gradient directly after the knots it names. "1_6" drops both spans
// and uses kGrassAndLooseKnots_1_6 instead, which keeps the gradient name GrassGRRGB but points it
// at knots named GrassGRRGBKnots1 and GrassGRRGBKnots2.
constexpr DefaultRow kGrass_1_2[] = {
    Set(kColourGradient, "GrassGRRGB"), S("SmoothKnot"), S("GrasGKRGB1,GrasGKRGB2"),
};
// GKRGBBL and GKRGBW are shared knots: the GRGBBW and MetalGRGB gradients in
// kGradientsRustToColorizer_1_2 name them. "1_6" drops this span, and each of those gradients gets
// knots of its own there.
constexpr DefaultRow kPlainKnots_1_2[] = {
    Set(kColourKnot, "GKRGBBL"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "GKRGBBR"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourKnot, "GKRGBW"), V(1.0, 1.0, 1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyKnot, "GKGS1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "GKGS2"), F(1.0), F(1.0), F(1.0), F(0.5),
};
// Nine knots, 12.5 apart in PosX from 0 to 100. PosY climbs to 1.0 at SK5 and falls back as a
// mirror image: SK4 and SK6 are both 0.617, SK3 and SK7 are both 0.293. Every version from "1_2"
// to "1_8" keeps this run unchanged, and FogDistr lists the knots in PosX order.
constexpr DefaultRow kSpline_1_2[] = {
    Set(kSplineKnot, "SK1"), F(0.0), F(0.0), S("Spline"), F(0.0), F(0.0), F(2.778), F(0.0),
    Set(kSplineKnot, "SK2"), F(12.5), F(0.076), S("Spline"), F(-2.778), F(-0.033), F(2.778), F(0.033),
    Set(kSplineKnot, "SK3"), F(25.0), F(0.293), S("Spline"), F(-2.778), F(-0.062), F(2.778), F(0.062),
    Set(kSplineKnot, "SK4"), F(37.5), F(0.617), S("Spline"), F(-2.778), F(-0.081), F(2.778), F(0.081),
    Set(kSplineKnot, "SK5"), F(50.0), F(1.0), S("Spline"), F(-5.0), F(-0.157), F(5.0), F(-0.157),
    Set(kSplineKnot, "SK6"), F(62.5), F(0.617), S("Spline"), F(-2.778), F(0.081), F(2.778), F(-0.081),
    Set(kSplineKnot, "SK7"), F(75.0), F(0.293), S("Spline"), F(-2.778), F(0.062), F(2.778), F(-0.062),
    Set(kSplineKnot, "SK8"), F(87.5), F(0.076), S("Spline"), F(-2.778), F(0.033), F(2.778), F(-0.033),
    Set(kSplineKnot, "SK9"), F(100.0), F(0.0), S("Spline"), F(-2.778), F(0.0), F(0.0), F(0.0),
    Set(kSpline, "FogDistr"), S("SK1,SK2,SK3,SK4,SK5,SK6,SK7,SK8,SK9"),
};
// The Fresnel presets are cut into runs at gold, plastic and silver. Later versions swap or drop
// those three by naming the array that holds each one, so every one of them needs a run of its
// own.
constexpr DefaultRow kFresnelAsphaltToGlass_1_2[] = {
    Set(kFresnel, "PhysicalFresnelPresetEnumAsphalt"), F(1.635),
    Set(kFresnel, "PhysicalFresnelPresetEnumBeer"), F(1.345),
    Set(kFresnel, "PhysicalFresnelPresetEnumBronze"), F(1.18),
    Set(kFresnel, "PhysicalFresnelPresetEnumCopper"), F(2.43),
    Set(kFresnel, "PhysicalFresnelPresetEnumDiamond"), F(2.417),
    Set(kFresnel, "PhysicalFresnelPresetEnumEmerald"), F(1.605),
    Set(kFresnel, "PhysicalFresnelPresetEnumEthanol"), F(1.36),
    Set(kFresnel, "PhysicalFresnelPresetEnumGlass"), F(1.517),
};
// Gold has an array to itself because kSpans_1_8 removes it by passing this array to WithoutSpan.
// If this row were merged into a neighbouring run, it would remain in "1_8".
constexpr DefaultRow kFresnelGold_1_2[] = {
    Set(kFresnel, "PhysicalFresnelPresetEnumGold"), F(1.166),
};
// These four appear in every version at the same place, between gold and plastic.
constexpr DefaultRow kFresnelIronToPearl_1_2[] = {
    Set(kFresnel, "PhysicalFresnelPresetEnumIron"), F(1.51),
    Set(kFresnel, "PhysicalFresnelPresetEnumJade"), F(1.667),
    Set(kFresnel, "PhysicalFresnelPresetEnumMilk"), F(1.35),
    Set(kFresnel, "PhysicalFresnelPresetEnumPearl"), F(1.69),
};
// Only "1_2" uses this run, which gives "PhysicalFresnelPresetEnumPlastic" the value 1.575. From
// "1_5" on, kFresnelPlasticPET_1_5 takes this place with the same 1.575, and the name "...Plastic"
// returns with 1.46 in kFresnelAdded_1_5 after Whiskey.
constexpr DefaultRow kFresnelPlastic_1_2[] = {
    Set(kFresnel, "PhysicalFresnelPresetEnumPlastic"), F(1.575),
};
// These three sit between plastic and silver in every version.
constexpr DefaultRow kFresnelPlexiglassToSapphire_1_2[] = {
    Set(kFresnel, "PhysicalFresnelPresetEnumPlexiglass"), F(1.488),
    Set(kFresnel, "PhysicalFresnelPresetEnumRuby"), F(1.757),
    Set(kFresnel, "PhysicalFresnelPresetEnumSapphire"), F(1.779),
};
// Silver has its own array because kSpans_1_8 drops it the same way it drops gold.
constexpr DefaultRow kFresnelSilver_1_2[] = {
    Set(kFresnel, "PhysicalFresnelPresetEnumSilver"), F(1.35),
};
// The alphabetical list ends here. Versions from "1_5" on add kFresnelAdded_1_5 directly after
// this run.
constexpr DefaultRow kFresnelTeflonToWhiskey_1_2[] = {
    Set(kFresnel, "PhysicalFresnelPresetEnumTeflon"), F(1.35),
    Set(kFresnel, "PhysicalFresnelPresetEnumTitanium"), F(2.16),
    Set(kFresnel, "PhysicalFresnelPresetEnumVegetable"), F(1.47),
    Set(kFresnel, "PhysicalFresnelPresetEnumWater"), F(1.333),
    Set(kFresnel, "PhysicalFresnelPresetEnumWaterIce"), F(1.31),
    Set(kFresnel, "PhysicalFresnelPresetEnumWhiskey"), F(1.356),
};
// Most knots in this run are written just before the gradient that lists them. GRGBBW and
// MetalGRGB are the exceptions: they also name GKRGBBL and GKRGBW from kPlainKnots_1_2. "Linear
// Knot" contains a space, but "SmoothKnot" does not.
constexpr DefaultRow kGradientsRustToColorizer_1_2[] = {
    Set(kColourKnot, "RustRGBBlue"), V(0.0, 0.5, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "RustRGBRed"), V(0.0, 0.0, 0.24), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "RustGRRGB"), S("SmoothKnot"), S("RustRGBBlue,RustRGBRed"),
    Set(kColourGradient, "GRGBBW"), S("SmoothKnot"), S("GKRGBBL,GKRGBW"),
    Set(kColourKnot, "MetalRGBBlue"), V(0.0, 0.5, 1.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "MetalGRGB"), S("Linear Knot"), S("GKRGBBL,MetalRGBBlue"),
    Set(kColourKnot, "WoodGRGB1"), V(0.549, 0.36, 0.223), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "WoodGRGB2"), V(0.274, 0.172, 0.098), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "WoodGRGB"), S("SmoothKnot"), S("WoodGRGB1,WoodGRGB2"),
    Set(kColourKnot, "Brown1RGB"), V(0.33, 0.29, 0.24), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "Brown2RGB"), V(0.62, 0.6, 0.49), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "PaveBrown1GRRGB"), S("SmoothKnot"), S("Brown1RGB,Brown2RGB"),
    Set(kColourKnot, "Brown3RGB"), V(0.247, 0.243, 0.243), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "Brown4RGB"), V(0.38, 0.38, 0.384), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "PaveBrown2GRRGB"), S("SmoothKnot"), S("Brown3RGB,Brown4RGB"),
    Set(kColourKnot, "Brown5RGB"), V(0.2, 0.2, 0.2), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "Brown6RGB"), V(0.451, 0.388, 0.341), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "PaveBrown3GRRGB"), S("SmoothKnot"), S("Brown5RGB,Brown6RGB"),
    Set(kColourKnot, "SWhiteGKRGB"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "SBlueGKRGB"), V(0.0, 0.0, 1.0), F(1.0), F(0.27), F(1.0),
    Set(kColourKnot, "SRedGKRGB"), V(1.0, 0.0, 0.0), F(1.0), F(0.27), F(0.5),
    Set(kColourKnot, "SGreenGKRGB"), V(0.0, 1.0, 0.0), F(1.0), F(0.52), F(0.5),
    Set(kColourKnot, "SWhite2GKRGB"), V(0.898, 0.898, 0.898), F(1.0), F(0.75), F(0.5),
    Set(kColourGradient, "SpectGRRGB"), S("SmoothKnot"), S("SWhiteGKRGB,SBlueGKRGB,SRedGKRGB,SGreenGKRGB,SWhite2GKRGB"),
    Set(kColourKnot, "CBlueGKRGB"), V(0.0, 0.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "CWhiteGKRGB"), V(1.0, 1.0, 1.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "CloudGRRGB"), S("SmoothKnot"), S("CBlueGKRGB,CWhiteGKRGB"),
    Set(kColourKnot, "FBlackGKRGB"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "FRedGKRGB"), V(1.0, 0.0, 0.0), F(1.0), F(0.25), F(0.5),
    Set(kColourKnot, "FOrangeGKRGB"), V(1.0, 0.698, 0.0), F(1.0), F(0.5), F(0.5),
    Set(kColourKnot, "FYellowGKRGB"), V(1.0, 1.0, 0.0), F(1.0), F(0.75), F(0.5),
    Set(kColourKnot, "FWhiteGKRGB"), V(1.0, 1.0, 1.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "FireGRRGB"), S("SmoothKnot"), S("FBlackGKRGB,FRedGKRGB,FOrangeGKRGB,FYellowGKRGB,FWhiteGKRGB"),
    Set(kColourKnot, "CBlackGKRGB"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "CRedGKRGB"), V(1.0, 0.0, 0.0), F(1.0), F(0.5), F(0.5),
    Set(kColourKnot, "CYellowGKRGB"), V(1.0, 1.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "ColorizerGRRGB"), S("SmoothKnot"), S("CBlackGKRGB,CRedGKRGB,CYellowGKRGB"),
};
// BrickDirtRGBA is made of four colour knots at positions 0, 0.33, 0.66 and 1.0, plus the grey
// gradient BrickDirtGS as its Alpha, and that grey gradient is created just before it. The Cel
// gradients use the interpolation "None".
constexpr DefaultRow kGradientsBrickToCel_1_2[] = {
    Set(kColourKnot, "BCol1GKRGB"), V(0.624, 0.278, 0.173), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "BCol2GKRGB"), V(0.663, 0.388, 0.224), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "Brick1GRRGB"), S("SmoothKnot"), S("BCol1GKRGB,BCol2GKRGB"),
    Set(kColourKnot, "BCol3GKRGB"), V(0.322, 0.2, 0.122), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "BCol4GKRGB"), V(0.482, 0.286, 0.176), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "Brick2GRRGB"), S("SmoothKnot"), S("BCol3GKRGB,BCol4GKRGB"),
    Set(kColourKnot, "BCol5GKRGB"), V(0.447, 0.447, 0.447), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "BCol6GKRGB"), V(0.647, 0.647, 0.647), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "Brick3GRRGB"), S("SmoothKnot"), S("BCol5GKRGB,BCol6GKRGB"),
    Set(kColourKnot, "BCol7GKRGB"), V(0.501, 0.474, 0.439), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "BCol8GKRGB"), V(0.792, 0.76, 0.698), F(1.0), F(0.33), F(0.5),
    Set(kColourKnot, "BCol9GKRGB"), V(0.58, 0.576, 0.443), F(1.0), F(0.66), F(0.5),
    Set(kColourKnot, "BCol10GKRGB"), V(0.494, 0.4, 0.309), F(1.0), F(1.0), F(0.5),
    Set(kGreyKnot, "BCol1GKGS"), F(1.0), F(0.0), F(0.35), F(0.5),
    Set(kGreyKnot, "BCol2GKGS"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "BrickDirtGS"), S("SmoothKnot"), S("BCol1GKGS,BCol2GKGS"),
    Set(kAlphaGradient, "BrickDirtRGBA"), S("SmoothKnot"), S("BCol7GKRGB,BCol8GKRGB,BCol9GKRGB,BCol10GKRGB"), S("BrickDirtGS"),
    Set(kColourKnot, "CCol1GKRGB"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "CCol2GKRGB"), V(0.6, 0.6, 0.6), F(1.0), F(0.6), F(0.5),
    Set(kColourKnot, "CCol3GKRGB"), V(1.0, 1.0, 1.0), F(1.0), F(0.9), F(0.5),
    Set(kColourGradient, "Cel1GRRGB"), S("None"), S("CCol1GKRGB,CCol2GKRGB,CCol3GKRGB"),
    Set(kColourKnot, "CCol4GKRGB"), V(0.0, 0.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "CCol5GKRGB"), V(0.298, 0.298, 1.0), F(1.0), F(0.6), F(0.5),
    Set(kColourKnot, "CCol6GKRGB"), V(0.8, 0.8, 1.0), F(1.0), F(0.9), F(0.5),
    Set(kColourGradient, "Cel2GRRGB"), S("None"), S("CCol4GKRGB,CCol5GKRGB,CCol6GKRGB"),
    Set(kColourKnot, "CCol7GKRGB"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "CCol8GKRGB"), V(0.5, 0.5, 0.5), F(1.0), F(0.8), F(0.5),
    Set(kColourKnot, "CCol9GKRGB"), V(0.8, 0.8, 0.8), F(1.0), F(0.9), F(0.5),
    Set(kColourGradient, "Cel3GRRGB"), S("None"), S("CCol7GKRGB,CCol8GKRGB,CCol9GKRGB"),
    Set(kGreyKnot, "Cel1GKGS"), F(1.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "Cel2GKGS"), F(1.0), F(0.3), F(0.1), F(0.5),
    Set(kGreyKnot, "Cel3GKGS"), F(1.0), F(0.3), F(0.5), F(0.5),
    Set(kGreyKnot, "Cel4GKGS"), F(1.0), F(0.7), F(0.7), F(0.5),
    Set(kGreyKnot, "Cel5GKGS"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "Cel1GRGS"), S("None"), S("Cel1GKGS,Cel2GKGS,Cel3GKGS,Cel4GKGS,Cel5GKGS"),
};

// The sets "1_5" adds.
constexpr DefaultRow kLayerSpecular_1_5[] = {
    ShaderSet("SpecularRefLayer", 1914), Value("Attenuation", S("Additive")),
};
// The span holds six cloth presets, followed by seventeen layer-Fresnel presets. The layer values
// are not tied to the "PhysicalFresnelPresetEnum" sets: Glass is 1.51714 here but 1.517 there,
// Water is 1.33283 here but 1.333 there, and Jade is 1.605 here but 1.667 there.
constexpr DefaultRow kClothAndLayerFresnel_1_5[] = {
    Set(kCloth, "BlueGabardineSuitsRLCloth"), S("WoolGabardine"), F(1.0), F(1.0), F(0.5),
        V(0.083782, 0.097305, 0.126997), V(0.406878, 0.397798, 0.440903), V(0.155105, 0.176855, 0.196068), V(0.629112, 0.629112, 0.629112),
        F(0.0), F(0.01), F(4.0), F(1.0), F(0.3), F(0.25), F(0.5), F(0.1),
    Set(kCloth, "BlueDenimJeansRLCloth"), S("CottonDenim"), F(1.0), F(1.0), F(0.5),
        V(0.086104, 0.133352, 0.168018), V(0.205984, 0.240094, 0.309439), V(0.220916, 0.309439, 0.381092), V(0.634253, 0.715241, 0.880825),
        F(0.0), F(0.01), F(4.0), F(0.8), F(0.1), F(0.1), F(0.1), F(0.5),
    Set(kCloth, "GreenTwillSturdyFabrRLCloth"), S("CottonTwill"), F(1.0), F(1.0), F(0.5),
        V(0.086104, 0.196419, 0.086104), V(0.205984, 0.309439, 0.240094), V(0.324571, 0.634253, 0.537099), V(0.779706, 0.977692, 0.843389),
        F(0.0), F(0.01), F(4.0), F(0.5), F(0.6), F(0.5), F(0.1), F(0.15),
    Set(kCloth, "BrownCharmeuseLiningRLCloth"), S("SilkCharmeuse"), F(1.0), F(1.0), F(0.5),
        V(0.280604, 0.196419, 0.168018), V(0.280604, 0.196419, 0.168018), V(1.0, 0.735357, 0.735357), V(1.0, 0.537099, 0.537099),
        F(0.5), F(0.02), F(7.2), F(0.2), F(0.75), F(0.2), F(0.2), F(0.5),
    Set(kCloth, "BlueShantungGownsRLCloth"), S("SilkShantung"), F(1.0), F(1.0), F(0.5),
        V(0.168018, 0.196419, 0.280604), V(0.168018, 0.196419, 0.280604), V(0.646077, 0.847231, 0.973148), V(0.388573, 0.537099, 0.735357),
        F(0.5), F(0.04), F(2.0), F(0.4), F(0.1), F(0.3), F(0.15), F(0.05),
    Set(kCloth, "PurplePolyesterLininRLCloth"), S("PolyesterLining"), F(0.5), F(0.5), F(1.0),
        V(0.280604, 0.133352, 0.242694), V(0.280604, 0.133352, 0.242694), V(0.973148, 0.537099, 0.926075), V(0.82098, 0.537099, 0.797738),
        F(0.5), F(0.02), F(1.6), F(0.4), F(0.1), F(0.0), F(0.0), F(0.3),
    Set(kLayerFresnel, "AsphaltRLFresnel"), F(1.635),
    Set(kLayerFresnel, "BeerRLFresnel"), F(1.345),
    Set(kLayerFresnel, "DiamondRLFresnel"), F(2.417),
    Set(kLayerFresnel, "EmeraldRLFresnel"), F(1.605),
    Set(kLayerFresnel, "EthanolRLFresnel"), F(1.36),
    Set(kLayerFresnel, "GlassRLFresnel"), F(1.51714),
    Set(kLayerFresnel, "JadeRLFresnel"), F(1.605),
    Set(kLayerFresnel, "MilkRLFresnel"), F(1.35),
    Set(kLayerFresnel, "OilVegetableRLFresnel"), F(1.47),
    Set(kLayerFresnel, "PearlRLFresnel"), F(1.69),
    Set(kLayerFresnel, "PETRLFresnel"), F(1.575),
    Set(kLayerFresnel, "PlexiglasRLFresnel"), F(1.488),
    Set(kLayerFresnel, "RubyRLFresnel"), F(1.757),
    Set(kLayerFresnel, "SapphireRLFresnel"), F(1.779),
    Set(kLayerFresnel, "WaterRLFresnel"), F(1.33283),
    Set(kLayerFresnel, "WaterIceRLFresnel"), F(1.31),
    Set(kLayerFresnel, "WhiskeyRLFresnel"), F(1.356),
};
// Only "1_5" creates this set. The RefLayer2 row of the "1_5" channel table has the same root
// kind, 1914, and uses "ReflectionRefLayer" as its default. ShaderSet names each value, so its
// four values do not need to follow any fixed family order.
constexpr DefaultRow kLayerReflection_1_5[] = {
    ShaderSet("ReflectionRefLayer", 1914), Value("Type", S("ReflectionLegacy")), Value("Attenuation", S("Average")), Value("WidthRough", F(0.0)), Value("RefStrength", F(1.0)),
};
// It sits exactly where "1_2" put "...Plastic" and has the same 1.575, so every Fresnel preset
// around it keeps its position in the creation order.
constexpr DefaultRow kFresnelPlasticPET_1_5[] = {
    Set(kFresnel, "PhysicalFresnelPresetEnumPlasticPET"), F(1.575),
};
// These are added after Whiskey. The name "PhysicalFresnelPresetEnumPlastic" shows up again here
// with the value 1.46.
constexpr DefaultRow kFresnelAdded_1_5[] = {
    Set(kFresnel, "PhysicalFresnelPresetEnumGlassHeavyFlint"), F(1.65),
    Set(kFresnel, "PhysicalFresnelPresetEnumMoonstoneAlbite"), F(1.535),
    Set(kFresnel, "PhysicalFresnelPresetEnumOpal"), F(1.46),
    Set(kFresnel, "PhysicalFresnelPresetEnumPlastic"), F(1.46),
    Set(kFresnel, "PhysicalFresnelPresetEnumRubberNatural"), F(1.519),
    Set(kFresnel, "PhysicalFresnelPresetEnumSalt"), F(1.516),
    Set(kFresnel, "PhysicalFresnelPresetEnumTopaz"), F(1.62),
    Set(kFresnel, "PhysicalFresnelPresetEnumWood"), F(1.34),
};
// The only sets of kind 1052. In "1_5" they come between the two gradient runs of "1_2", and in
// "1_6" they come between the colorizer and the brick-to-hatch run.
constexpr DefaultRow kSplineKnotsF_1_5[] = {
    Set(kSplineKnotF, "SKF1"), F(0.0), F(0.0), S("Spline"), F(0.0), F(0.0), F(0.125), F(0.125),
    Set(kSplineKnotF, "SKF2"), F(1.0), F(1.0), S("Spline"), F(-0.125), F(-0.125), F(0.0), F(0.0),
};

// The sets "1_6" adds or changes.
constexpr DefaultRow kLayerPresets_1_6[] = {
    ShaderSet("AnisotropicRefLayer", 1914), Value("WidthRough", F(0.5)),
    ShaderSet("SpecularRefLayer", 1914), Value("RefBlendMode", S("Add")), Value("Attenuation", S("Additive")), Value("WidthRough", F(0.5)), Value("RefStrength", F(0.0)),
};
// Sixteen presets, each of which sets Refraction on the CHTRA channel. "1_6" also adds the
// TraRefPre row, default "Custom", to that channel in the channel table. The names and values
// match kThinFilm_1_6 one for one; for example Glass is 1.517 in both.
constexpr DefaultRow kTransparency_1_6[] = {
    Set(kTransparency, "BeerTransparencyChannel"), F(1.345),
    Set(kTransparency, "DiamondTransparencyChannel"), F(2.417),
    Set(kTransparency, "EmeraldTransparencyChannel"), F(1.605),
    Set(kTransparency, "EthanolTransparencyChannel"), F(1.36),
    Set(kTransparency, "GlassTransparencyChannel"), F(1.517),
    Set(kTransparency, "JadeTransparencyChannel"), F(1.605),
    Set(kTransparency, "MilkTransparencyChannel"), F(1.35),
    Set(kTransparency, "OilVegetableTransparencyChannel"), F(1.47),
    Set(kTransparency, "PearlTransparencyChannel"), F(1.69),
    Set(kTransparency, "PETTransparencyChannel"), F(1.575),
    Set(kTransparency, "PlexiglasTransparencyChannel"), F(1.488),
    Set(kTransparency, "RubyTransparencyChannel"), F(1.757),
    Set(kTransparency, "SapphireTransparencyChannel"), F(1.779),
    Set(kTransparency, "WaterTransparencyChannel"), F(1.333),
    Set(kTransparency, "WaterIceTransparencyChannel"), F(1.31),
    Set(kTransparency, "WhiskeyTransparencyChannel"), F(1.356),
};
// Grass keeps its gradient name, GrassGRRGB, so the "GrassGRRGB" default in the channel table
// still finds it. Only the knot names change, and the colours gain digits: 0.243 becomes 0.24227,
// for example.
constexpr DefaultRow kGrassAndLooseKnots_1_6[] = {
    Set(kColourKnot, "GrassGRRGBKnots1"), V(0.24227, 0.28571, 0.12279), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "GrassGRRGBKnots2"), V(0.365, 0.4, 0.25), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "GrassGRRGB"), S("SmoothKnot"), S("GrassGRRGBKnots1,GrassGRRGBKnots2"),
    Set(kColourKnot, "GradientRGBKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(1.0), F(0.5),
    Set(kColourKnot, "GradientRGBKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kGreyKnot, "GradientGSKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "GradientGSKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kColourKnot, "GradientRGBAKnots1"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "GradientRGBAKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
};
// From "1_6" on, every gradient has its own knots, named <gradient>Knots<n>, and no two gradients
// share a knot. GRGBBW, for example, uses GRGBBWKnots1 (black at 0) and GRGBBWKnots2 (white at 1).
// Some sets, such as FresnelGradient, MarbleColor, WaterColor, GalaxyColor and VariationGradient,
// are listed ahead of their knots, which gives them a lower number in the creation order.
constexpr DefaultRow kGradientsFresnelToVariation_1_6[] = {
    Set(kColourGradient, "FresnelGradient"), S("SmoothKnot"), S("FresnelGradientKnots1,FresnelGradientKnots2"),
    Set(kColourKnot, "FresnelGradientKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "FresnelGradientKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourKnot, "RustGRRGBKnots1"), V(0.0, 0.5, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "RustGRRGBKnots2"), V(0.25, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "RustGRRGB"), S("SmoothKnot"), S("RustGRRGBKnots1,RustGRRGBKnots2"),
    Set(kColourKnot, "GRGBBWKnots1"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "GRGBBWKnots2"), V(1.0, 1.0, 1.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "GRGBBW"), S("SmoothKnot"), S("GRGBBWKnots1,GRGBBWKnots2"),
    Set(kColourGradient, "MarbleColor"), S("Linear Knot"), S("MarbleColorKnots1,MarbleColorKnots2"),
    Set(kColourKnot, "MarbleColorKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "MarbleColorKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourKnot, "MetalGRGBKnots1"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "MetalGRGBKnots2"), V(0.0, 0.5, 1.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "MetalGRGB"), S("Linear Knot"), S("MetalGRGBKnots1,MetalGRGBKnots2"),
    Set(kColourGradient, "SimpleTurbulenceColor"), S("Linear Knot"), S("SimpleTurbulenceColorKnots1,SimpleTurbulenceColorKnots2"),
    Set(kColourKnot, "SimpleTurbulenceColorKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "SimpleTurbulenceColorKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "SimpleNoiseColor"), S("Linear Knot"), S("SimpleNoiseColorKnots1,SimpleNoiseColorKnots2"),
    Set(kColourKnot, "SimpleNoiseColorKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "SimpleNoiseColorKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "WaterColor"), S("Linear Knot"), S("WaterColorKnots1,WaterColorKnots2"),
    Set(kColourKnot, "WaterColorKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "WaterColorKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourKnot, "WoodGRGBKnots1"), V(0.55, 0.36341, 0.2255), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "WoodGRGBKnots2"), V(0.27451, 0.17255, 0.10196), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "WoodGRGB"), S("SmoothKnot"), S("WoodGRGBKnots1,WoodGRGBKnots2"),
    Set(kColourKnot, "PaveBrown1GRRGBKnots1"), V(0.33333, 0.28968, 0.24074), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "PaveBrown1GRRGBKnots2"), V(0.62366, 0.60435, 0.49497), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "PaveBrown1GRRGB"), S("SmoothKnot"), S("PaveBrown1GRRGBKnots1,PaveBrown1GRRGBKnots2"),
    Set(kColourKnot, "PaveBrown2GRRGBKnots1"), V(0.24731, 0.24339, 0.24339), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "PaveBrown2GRRGBKnots2"), V(0.38095, 0.383, 0.3871), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "PaveBrown2GRRGB"), S("SmoothKnot"), S("PaveBrown2GRRGBKnots1,PaveBrown2GRRGBKnots2"),
    Set(kColourKnot, "PaveBrown3GRRGBKnots1"), V(0.2, 0.2, 0.2), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "PaveBrown3GRRGBKnots2"), V(0.452, 0.391, 0.344), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "PaveBrown3GRRGB"), S("SmoothKnot"), S("PaveBrown3GRRGBKnots1,PaveBrown3GRRGBKnots2"),
    Set(kColourKnot, "SpectGRRGBKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "SpectGRRGBKnots2"), V(0.0, 0.0, 1.0), F(1.0), F(0.27), F(0.5),
    Set(kColourKnot, "SpectGRRGBKnots3"), V(0.0, 1.0, 0.0), F(1.0), F(0.52), F(0.5),
    Set(kColourKnot, "SpectGRRGBKnots4"), V(0.9, 0.9, 0.9), F(1.0), F(0.75), F(0.5),
    Set(kColourKnot, "SpectGRRGBKnots5"), V(1.0, 0.0, 0.0), F(1.0), F(0.27), F(0.5),
    Set(kColourGradient, "SpectGRRGB"), S("SmoothKnot"), S("SpectGRRGBKnots1,SpectGRRGBKnots2,SpectGRRGBKnots3,SpectGRRGBKnots4,SpectGRRGBKnots5"),
    Set(kColourKnot, "CloudGRRGBKnots1"), V(0.0, 0.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "CloudGRRGBKnots2"), V(1.0, 1.0, 1.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "CloudGRRGB"), S("SmoothKnot"), S("CloudGRRGBKnots1,CloudGRRGBKnots2"),
    Set(kColourKnot, "FireGRRGBKnots1"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "FireGRRGBKnots2"), V(1.0, 0.0, 0.0), F(1.0), F(0.25), F(0.5),
    Set(kColourKnot, "FireGRRGBKnots3"), V(1.0, 0.7, 0.0), F(1.0), F(0.5), F(0.5),
    Set(kColourKnot, "FireGRRGBKnots4"), V(1.0, 1.0, 0.0), F(1.0), F(0.75), F(0.5),
    Set(kColourKnot, "FireGRRGBKnots5"), V(1.0, 1.0, 1.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "FireGRRGB"), S("SmoothKnot"), S("FireGRRGBKnots1,FireGRRGBKnots2,FireGRRGBKnots3,FireGRRGBKnots4,FireGRRGBKnots5"),
    Set(kColourGradient, "GalaxyColor"), S("Linear Knot"), S("GalaxyColorKnots1,GalaxyColorKnots2"),
    Set(kColourKnot, "GalaxyColorKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "GalaxyColorKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "VariationGradient"), S("SmoothKnot"), S("VariationGradientKnots1,VariationGradientKnots2"),
    Set(kColourKnot, "VariationGradientKnots1"), V(0.0, 0.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "VariationGradientKnots2"), V(1.0, 1.0, 1.0), F(1.0), F(1.0), F(0.5),
};
// Same sixteen names and IOR values as kTransparency_1_6. They are separate sets because they
// belong to a different root kind, 1050.
constexpr DefaultRow kThinFilm_1_6[] = {
    Set(kThinFilm, "BeerThinfilm"), F(1.345),
    Set(kThinFilm, "DiamondThinfilm"), F(2.417),
    Set(kThinFilm, "EmeraldThinfilm"), F(1.605),
    Set(kThinFilm, "EthanolThinfilm"), F(1.36),
    Set(kThinFilm, "GlassThinfilm"), F(1.517),
    Set(kThinFilm, "JadeThinfilm"), F(1.605),
    Set(kThinFilm, "MilkThinfilm"), F(1.35),
    Set(kThinFilm, "OilVegetableThinfilm"), F(1.47),
    Set(kThinFilm, "PearlThinfilm"), F(1.69),
    Set(kThinFilm, "PETThinfilm"), F(1.575),
    Set(kThinFilm, "PlexiglasThinfilm"), F(1.488),
    Set(kThinFilm, "RubyThinfilm"), F(1.757),
    Set(kThinFilm, "SapphireThinfilm"), F(1.779),
    Set(kThinFilm, "WaterThinfilm"), F(1.333),
    Set(kThinFilm, "WaterIceThinfilm"), F(1.31),
    Set(kThinFilm, "WhiskeyThinfilm"), F(1.356),
};
// Colorizer is kept in its own run because "1_6" creates it after the thin-film presets, not at
// the end of the gradient run as "1_2" does.
constexpr DefaultRow kColorizer_1_6[] = {
    Set(kColourKnot, "ColorizerGRRGBKnots1"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "ColorizerGRRGBKnots2"), V(1.0, 0.0, 0.0), F(1.0), F(0.5), F(0.5),
    Set(kColourKnot, "ColorizerGRRGBKnots3"), V(1.0, 1.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "ColorizerGRRGB"), S("SmoothKnot"), S("ColorizerGRRGBKnots1,ColorizerGRRGBKnots2,ColorizerGRRGBKnots3"),
};
// This is the "1_6" version of kGradientsBrickToCel_1_2, with every knot made unique. It adds
// Cyclone and Venus colour gradients, and grey Spot and Hatch gradients that each run from 0 to 1
// over two knots, with the gradient listed ahead of its knots.
constexpr DefaultRow kGradientsBrickToHatch_1_6[] = {
    Set(kColourKnot, "Brick1GRRGBKnots1"), V(0.624, 0.279, 0.173), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "Brick1GRRGBKnots2"), V(0.665, 0.39, 0.225), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "Brick1GRRGB"), S("SmoothKnot"), S("Brick1GRRGBKnots1,Brick1GRRGBKnots2"),
    Set(kColourKnot, "Brick2GRRGBKnots1"), V(0.323, 0.2, 0.125), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "Brick2GRRGBKnots2"), V(0.483, 0.288, 0.18), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "Brick2GRRGB"), S("SmoothKnot"), S("Brick2GRRGBKnots1,Brick2GRRGBKnots2"),
    Set(kColourKnot, "Brick3GRRGBKnots1"), V(0.45, 0.45, 0.45), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "Brick3GRRGBKnots2"), V(0.65, 0.65, 0.65), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "Brick3GRRGB"), S("SmoothKnot"), S("Brick3GRRGBKnots1,Brick3GRRGBKnots2"),
    Set(kColourKnot, "BrickDirtRGBAKnots1"), V(0.505, 0.478, 0.441), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "BrickDirtRGBAKnots2"), V(0.796, 0.762, 0.701), F(1.0), F(0.33333), F(0.5),
    Set(kColourKnot, "BrickDirtRGBAKnots3"), V(0.581, 0.578, 0.447), F(1.0), F(0.66666), F(0.5),
    Set(kColourKnot, "BrickDirtRGBAKnots4"), V(0.495, 0.402, 0.31), F(1.0), F(1.0), F(0.5),
    Set(kGreyKnot, "BrickDirtGSKnots1"), F(0.0), F(0.0), F(0.35), F(0.5),
    Set(kGreyKnot, "BrickDirtGSKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "BrickDirtGS"), S("SmoothKnot"), S("BrickDirtGSKnots1,BrickDirtGSKnots2"),
    Set(kAlphaGradient, "BrickDirtRGBA"), S("SmoothKnot"), S("BrickDirtRGBAKnots1,BrickDirtRGBAKnots2,BrickDirtRGBAKnots3,BrickDirtRGBAKnots4"), S("BrickDirtGS"),
    Set(kColourGradient, "CycloneColor"), S("Linear Knot"), S("CycloneColorKnots1,CycloneColorKnots2"),
    Set(kColourKnot, "CycloneColorKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "CycloneColorKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourGradient, "VenusColor"), S("Linear Knot"), S("VenusColorKnots1,VenusColorKnots2"),
    Set(kColourKnot, "VenusColorKnots1"), V(1.0, 1.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "VenusColorKnots2"), V(0.0, 0.0, 0.0), F(1.0), F(1.0), F(0.5),
    Set(kColourKnot, "Cel1GRRGBKnots1"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "Cel1GRRGBKnots2"), V(0.6, 0.6, 0.6), F(1.0), F(0.6), F(0.5),
    Set(kColourKnot, "Cel1GRRGBKnots3"), V(1.0, 1.0, 1.0), F(1.0), F(0.9), F(0.5),
    Set(kColourGradient, "Cel1GRRGB"), S("None"), S("Cel1GRRGBKnots1,Cel1GRRGBKnots2,Cel1GRRGBKnots3"),
    Set(kColourKnot, "Cel2GRRGBKnots1"), V(0.0, 0.0, 1.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "Cel2GRRGBKnots2"), V(0.3, 0.3, 1.0), F(1.0), F(0.6), F(0.5),
    Set(kColourKnot, "Cel2GRRGBKnots3"), V(0.8, 0.8, 1.0), F(1.0), F(0.9), F(0.5),
    Set(kColourGradient, "Cel2GRRGB"), S("None"), S("Cel2GRRGBKnots1,Cel2GRRGBKnots2,Cel2GRRGBKnots3"),
    Set(kColourKnot, "Cel3GRRGBKnots1"), V(0.0, 0.0, 0.0), F(1.0), F(0.0), F(0.5),
    Set(kColourKnot, "Cel3GRRGBKnots2"), V(0.5, 0.5, 0.5), F(1.0), F(0.8), F(0.5),
    Set(kColourKnot, "Cel3GRRGBKnots3"), V(0.8, 0.8, 0.8), F(1.0), F(0.9), F(0.5),
    Set(kColourGradient, "Cel3GRRGB"), S("None"), S("Cel3GRRGBKnots1,Cel3GRRGBKnots2,Cel3GRRGBKnots3"),
    Set(kGreyKnot, "Cel1GRGSKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "Cel1GRGSKnots2"), F(0.3), F(0.3), F(0.1), F(0.5),
    Set(kGreyKnot, "Cel1GRGSKnots3"), F(0.5), F(0.5), F(0.3), F(0.5),
    Set(kGreyKnot, "Cel1GRGSKnots4"), F(0.7), F(0.7), F(0.7), F(0.5),
    Set(kGreyKnot, "Cel1GRGSKnots5"), F(1.0), F(1.0), F(0.9), F(0.5),
    Set(kGreyGradient, "Cel1GRGS"), S("None"), S("Cel1GRGSKnots1,Cel1GRGSKnots2,Cel1GRGSKnots3,Cel1GRGSKnots4,Cel1GRGSKnots5"),
    Set(kGreyGradient, "SpotShadow"), S("SmoothKnot"), S("SpotShadowKnots1,SpotShadowKnots2"),
    Set(kGreyKnot, "SpotShadowKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "SpotShadowKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "SpotDiffuse"), S("SmoothKnot"), S("SpotDiffuseKnots1,SpotDiffuseKnots2"),
    Set(kGreyKnot, "SpotDiffuseKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "SpotDiffuseKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "SpotSpecular"), S("SmoothKnot"), S("SpotSpecularKnots1,SpotSpecularKnots2"),
    Set(kGreyKnot, "SpotSpecularKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "SpotSpecularKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "SpotIllumination"), S("SmoothKnot"), S("SpotIlluminationKnots1,SpotIlluminationKnots2"),
    Set(kGreyKnot, "SpotIlluminationKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "SpotIlluminationKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "HatchShadow"), S("SmoothKnot"), S("HatchShadowKnots1,HatchShadowKnots2"),
    Set(kGreyKnot, "HatchShadowKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "HatchShadowKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "HatchDiffuse"), S("SmoothKnot"), S("HatchDiffuseKnots1,HatchDiffuseKnots2"),
    Set(kGreyKnot, "HatchDiffuseKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "HatchDiffuseKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "HatchSpecular"), S("SmoothKnot"), S("HatchSpecularKnots1,HatchSpecularKnots2"),
    Set(kGreyKnot, "HatchSpecularKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "HatchSpecularKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
    Set(kGreyGradient, "HatchIllumination"), S("SmoothKnot"), S("HatchIlluminationKnots1,HatchIlluminationKnots2"),
    Set(kGreyKnot, "HatchIlluminationKnots1"), F(0.0), F(0.0), F(0.0), F(0.5),
    Set(kGreyKnot, "HatchIlluminationKnots2"), F(1.0), F(1.0), F(1.0), F(0.5),
};

// The sets "1_7" adds or changes.
constexpr DefaultRow kLayerPresets_1_7[] = {
    Set(kLayerWidth, "RLWRS05Def"), F(0.5),
    Set(kLayerStrength, "RLRSS00Def"), F(0.0),
    ShaderSet("AnisotropicRefLayer", 1914), Value("RLWR", S("RLWRS05Def")),
    ShaderSet("SpecularRefLayer", 1914), Value("RefBlendMode", S("Add")), Value("Attenuation", S("Additive")), Value("RLWR", S("RLWRS05Def")), Value("RLRS", S("RLRSS00Def")),
};

// "1_2", "1_5" and "1_6" in their order of creation.
constexpr RowSpan<DefaultRow> kSpans_1_2[] = {
    Rows(kGrassKnots_1_2),
    Rows(kGrass_1_2),
    Rows(kPlainKnots_1_2),
    Rows(kSpline_1_2),
    Rows(kFresnelAsphaltToGlass_1_2),
    Rows(kFresnelGold_1_2),
    Rows(kFresnelIronToPearl_1_2),
    Rows(kFresnelPlastic_1_2),
    Rows(kFresnelPlexiglassToSapphire_1_2),
    Rows(kFresnelSilver_1_2),
    Rows(kFresnelTeflonToWhiskey_1_2),
    Rows(kGradientsRustToColorizer_1_2),
    Rows(kGradientsBrickToCel_1_2),
};
// "1_5" creates its reflectance-layer and cloth sets before any run taken from "1_2", so every set
// of "1_2" comes later in the creation order. Among the Fresnel runs, PlasticPET stands in place
// of plastic, and the added presets follow Whiskey.
constexpr RowSpan<DefaultRow> kSpans_1_5[] = {
    Rows(kLayerSpecular_1_5),
    Rows(kClothAndLayerFresnel_1_5),
    Rows(kLayerReflection_1_5),
    Rows(kGrassKnots_1_2),
    Rows(kGrass_1_2),
    Rows(kPlainKnots_1_2),
    Rows(kSpline_1_2),
    Rows(kFresnelAsphaltToGlass_1_2),
    Rows(kFresnelGold_1_2),
    Rows(kFresnelIronToPearl_1_2),
    Rows(kFresnelPlasticPET_1_5),
    Rows(kFresnelPlexiglassToSapphire_1_2),
    Rows(kFresnelSilver_1_2),
    Rows(kFresnelTeflonToWhiskey_1_2),
    Rows(kFresnelAdded_1_5),
    Rows(kGradientsRustToColorizer_1_2),
    Rows(kSplineKnotsF_1_5),
    Rows(kGradientsBrickToCel_1_2),
};
// Compared with "1_5", this span list drops the grass, plain-knot and reflection-layer runs and
// both gradient runs of "1_2". It keeps the cloth, spline and Fresnel runs. kSpans_1_7 finds
// kLayerPresets_1_6 in this list and replaces it.
constexpr RowSpan<DefaultRow> kSpans_1_6[] = {
    Rows(kLayerPresets_1_6),
    Rows(kClothAndLayerFresnel_1_5),
    Rows(kTransparency_1_6),
    Rows(kGrassAndLooseKnots_1_6),
    Rows(kSpline_1_2),
    Rows(kFresnelAsphaltToGlass_1_2),
    Rows(kFresnelGold_1_2),
    Rows(kFresnelIronToPearl_1_2),
    Rows(kFresnelPlasticPET_1_5),
    Rows(kFresnelPlexiglassToSapphire_1_2),
    Rows(kFresnelSilver_1_2),
    Rows(kFresnelTeflonToWhiskey_1_2),
    Rows(kFresnelAdded_1_5),
    Rows(kGradientsFresnelToVariation_1_6),
    Rows(kThinFilm_1_6),
    Rows(kColorizer_1_6),
    Rows(kSplineKnotsF_1_5),
    Rows(kGradientsBrickToHatch_1_6),
};

// "1_7": the sets of "1_6" in their order with its own reflectance-layer presets in place of
// those of "1_6". "1_8": "1_7" without the gold and silver Fresnel presets.
constexpr auto kSpans_1_7 = ReplaceSpan(kSpans_1_6, kLayerPresets_1_6, Rows(kLayerPresets_1_7));
// Each WithoutSpan call removes one span, named by its array. The effect is that every Fresnel
// preset listed after gold moves one place earlier than in "1_7", and every one after silver moves
// two places earlier. All other runs keep their order.
constexpr auto kSpans_1_8 = WithoutSpan(WithoutSpan(kSpans_1_7, kFresnelGold_1_2), kFresnelSilver_1_2);
// This check runs at compile time on constexpr spans. A replacement that misses, or that leaves
// the "1_6" presets in place, stops the build; otherwise such a table would be built silently.
static_assert(HasSpan(kSpans_1_7, kLayerPresets_1_7) && !HasSpan(kSpans_1_7, kLayerPresets_1_6),
              "1_7 holds its own reflectance-layer presets in place of those of 1_6");
// Same kind of check for "1_8": any span list that still holds either array fails to compile.
static_assert(!HasSpan(kSpans_1_8, kFresnelGold_1_2) && !HasSpan(kSpans_1_8, kFresnelSilver_1_2),
              "1_8 holds neither the gold nor the silver Fresnel preset");

}  // namespace

// A namespace-scope const has internal linkage in C++, so these five tables are declared extern to
// make them visible outside this file. Each one is built from its span list, in that list's order.
extern const RowTable<DefaultRow> kDefaultTable_1_2 = Table(kSpans_1_2);
// Built from the span list of "1_5", which puts the reflectance-layer and cloth sets ahead of the
// runs of "1_2".
extern const RowTable<DefaultRow> kDefaultTable_1_5 = Table(kSpans_1_5);
// Built from the span list of "1_6", which is also the base that "1_7" and "1_8" are derived from.
extern const RowTable<DefaultRow> kDefaultTable_1_6 = Table(kSpans_1_6);
// In "1_7", RLWR and RLRS hold set names and not numbers. The span they sit in first creates
// RLWRS05Def (WidthRough 0.5) and RLRSS00Def (RefStrength 0.0), which are the values that "1_6"
// wrote directly.
extern const RowTable<DefaultRow> kDefaultTable_1_7 = Table(kSpans_1_7);
// Built from "1_7" with the gold and silver Fresnel presets removed.
extern const RowTable<DefaultRow> kDefaultTable_1_8 = Table(kSpans_1_8);

}  // namespace kirvo_material
