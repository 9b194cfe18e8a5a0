/*
 * Builds the light mapping tables of the XML map from constant row tables: enum names per code,
 * light parameters grouped by channel, the gradient shader kinds with their knot parameters, and
 * named default sets. Each builder walks its table once and opens a new group whenever a row's
 * group key differs from the row before. Rows of one group must therefore stay adjacent; a split
 * group would be created twice under the same key. XmlMap::BuildTables runs the four builders in a
 * fixed order and then appends a version entry named ALL.
 */
#include "KIRVO_import_XmlMap_Light.h"

#include <cstring>

XMLMAP_BEGIN

namespace {

// Row form of the tables.
struct EnumRow
{
	// Group key. A parameter row whose type equals a code takes its default text from that code's
	// names; for example, Type has type 201 and defaults to Omni.
	UInt32 code;
	const char* name;
	// Values within one code do not follow row order: SmoothKnot is 2 while CubicKnot is 0. Names
	// such as None and Linear repeat across codes with different values.
	Int32 value;
};

// Tells ValueOf which fields of a DefaultOf hold the default.
enum DefaultKind
{
	DEFAULT_INT,
	DEFAULT_REAL,
	DEFAULT_VECTOR,
	DEFAULT_TEXT,
};

struct DefaultOf
{
	DefaultKind kind;
	// An integer or real is kept in x, and a vector in x, y and z. The fields a kind does not use
	// stay 0.
	Float64 x, y, z;
	const char* text;
};

// The integer is widened to Float64. Every Int32 converts exactly, so ValueOf's cast back returns
// the same value; 40 stays 40.
constexpr DefaultOf DefInt(Int32 v)
{
	return {DEFAULT_INT, static_cast<Float64>(v), 0.0, 0.0, nullptr};
}
constexpr DefaultOf DefReal(Float64 v)
{
	return {DEFAULT_REAL, v, 0.0, 0.0, nullptr};
}
constexpr DefaultOf DefVector(Float64 x, Float64 y, Float64 z)
{
	return {DEFAULT_VECTOR, x, y, z, nullptr};
}
// Keeps only the pointer, and ValueOf converts the text later. The text must outlive the tables,
// as the literals here do.
constexpr DefaultOf DefText(const char* text)
{
	return {DEFAULT_TEXT, 0.0, 0.0, 0.0, text};
}

struct ParamRow
{
	// Group key: adjacent rows with the same channel text go into one light channel.
	const char* channel;
	const char* name;
	// The knot rows use 0 here.
	Int32 c4dId;
	// Either a plain type or a code from kEnumRows. The two rows of type 1001, the id of the
	// GradientRGB kind, default to LightGRRGB, a set name in kDefaultRows.
	Int32 type;
	DefaultOf value;
};

// Sets the Value according to the default's kind. A kind outside the four cases returns the Value
// as it was constructed.
Value ValueOf(const DefaultOf& d)
{
	Value value;
	switch (d.kind)
	{
		case DEFAULT_INT: SetIntValue(value, static_cast<Int32>(d.x)); break;
		case DEFAULT_REAL: SetRealValue(value, d.x); break;
		case DEFAULT_VECTOR: SetVectorValue(value, d.x, d.y, d.z); break;
		case DEFAULT_TEXT: value = MakeTextValue(d.text); break;
	}
	return value;
}

// Each code forms a single run. Codes 211 and 212 share names and values up to Sun2; 211 has seven
// more names before Custom, and Custom is 1 in both.
const EnumRow kEnumRows[] = {
	{101, "SmoothKnot", 2},
	{101, "CubicKnot", 0},
	{101, "CubicBias", 1},
	{101, "Linear Knot", 3},
	{101, "Linear", 4},
	{101, "None", 5},
	{101, "ExponentUp", 6},
	{101, "ExponentDown", 7},
	{101, "Blend", 8},
	{201, "Omni", 0},
	{201, "Spot", 1},
	{201, "Area", 8},
	{201, "Infinite", 3},
	{201, "IES", 9},
	{201, "SquareSpot", 2},
	{201, "Parallel", 4},
	{201, "ParallelSpot", 5},
	{201, "SquareParallelSpot", 6},
	{202, "None", 0},
	{202, "Visible", 1},
	{202, "Volumetric", 2},
	{202, "Inverse Volumetric", 3},
	{203, "Disc", 0},
	{203, "Rectangle", 1},
	{203, "Sphere", 2},
	{203, "Cylinder", 3},
	{203, "Cube", 4},
	{203, "Hemisphere", 5},
	{203, "Line", 7},
	{203, "PCylinder", 8},
	{203, "ObjectSpline", 6},
	{204, "None", 0},
	{204, "Soft", 1},
	{204, "Hard", 2},
	{204, "Area", 3},
	{205, "None", 0},
	{205, "InverseSquare", 10},
	{205, "Linear", 8},
	{205, "Step", 5},
	{205, "InverseSquareClamped", 7},
	{206, "lm", 0},
	{206, "cd", 1},
	{206, "lx", 2},
	{207, "None", 0},
	{207, "Linear", 1},
	{207, "Inverse", 2},
	{207, "InverseSquare", 3},
	{207, "InverseCubic", 4},
	{207, "Step", 5},
	{208, "None", 0},
	{208, "Illumination", 1},
	{208, "VisibleLight", 2},
	{208, "Both", 3},
	{209, "Noise", 0},
	{209, "SoftTurbulence", 1},
	{209, "HardTurbulence", 2},
	{209, "WavyTurbulence", 3},
	{210, "250", 0},
	{210, "500", 1},
	{210, "750", 2},
	{210, "1000", 3},
	{210, "1250", 4},
	{210, "1500", 5},
	{210, "1750", 6},
	{210, "2000", 7},
	{210, "Custom", 8},
	{211, "Inactive", 0},
	{211, "Default", 2},
	{211, "CINEMAR4", 3},
	{211, "WideAngle", 4},
	{211, "ZOOM", 5},
	{211, "HI8", 6},
	{211, "Camcorder", 7},
	{211, "SearchLight", 8},
	{211, "Artifact", 9},
	{211, "Star1", 10},
	{211, "Star2", 11},
	{211, "Star3", 12},
	{211, "Purple", 13},
	{211, "FlashLight", 14},
	{211, "Sun1", 15},
	{211, "Sun2", 16},
	{211, "Grey", 17},
	{211, "Blue1", 18},
	{211, "Blue2", 19},
	{211, "Red", 20},
	{211, "YellowGreen1", 21},
	{211, "YellowGreen2", 22},
	{211, "Candle", 23},
	{211, "Custom", 1},
	{212, "Inactive", 0},
	{212, "Default", 2},
	{212, "CINEMAR4", 3},
	{212, "WideAngle", 4},
	{212, "ZOOM", 5},
	{212, "HI8", 6},
	{212, "Camcorder", 7},
	{212, "SearchLight", 8},
	{212, "Artifact", 9},
	{212, "Star1", 10},
	{212, "Star2", 11},
	{212, "Star3", 12},
	{212, "Purple", 13},
	{212, "FlashLight", 14},
	{212, "Sun1", 15},
	{212, "Sun2", 16},
	{212, "Custom", 1},
};
// Channels run once each, in the order GEN, DET, VIS, PHO, CAU, NOI, SHA, LEN. Names such as
// Color, Falloff and Intensity repeat, and the channel tells them apart. The default of
// ShadowMapSize, "250", is a name among code 210's values rather than a number; ShadowMapX and
// ShadowMapY carry their own integer 250.
const ParamRow kChannelRows[] = {
	{"GEN", "Type", 90002, 201, DefText("Omni")},
	{"GEN", "Color", 90000, 12, DefVector(1, 1, 1)},
	{"GEN", "Intensity", 90001, 5, DefReal(1.0)},
	{"GEN", "ShadowType", 90003, 204, DefText("None")},
	{"GEN", "Visibility", 90004, 202, DefText("None")},
	{"GEN", "NoiIlumination", 90009, 1, DefInt(0)},
	{"GEN", "AmbientOnly", 90015, 1, DefInt(0)},
	{"GEN", "Diffuse", 100018, 1, DefInt(1)},
	{"GEN", "Specular", 100019, 1, DefInt(1)},
	{"GEN", "GIIllumination", 90034, 1, DefInt(1)},
	{"DET", "UseInner", 90018, 1, DefInt(1)},
	{"DET", "InnerAngle", 90010, 7, DefReal(0.0)},
	{"DET", "OuterAngle", 90011, 7, DefReal(0.5235987755982988)},
	{"DET", "AspectRatio", 90022, 3, DefReal(1.0)},
	{"DET", "Contrast", 90021, 5, DefReal(0.0)},
	{"DET", "ShadowCaster", 100020, 1, DefInt(0)},
	{"DET", "AreaShape", 100015, 203, DefText("Rectangle")},
	{"DET", "AreaX", 100010, 4, DefReal(2.0)},
	{"DET", "AreaY", 100011, 4, DefReal(2.0)},
	{"DET", "AreaZ", 100012, 4, DefReal(2.0)},
	{"DET", "Samples", 100016, 2, DefInt(40)},
	{"DET", "OnlyZ", 100007, 1, DefInt(0)},
	{"DET", "ShowinRender", 100021, 1, DefInt(0)},
	{"DET", "ShowinReflection", 100022, 1, DefInt(0)},
	{"DET", "ShowInSpecular", 100032, 1, DefInt(1)},
	{"DET", "VisibilityMultiplier", 100028, 5, DefReal(1.0)},
	{"DET", "Falloff", 90014, 205, DefText("None")},
	{"DET", "InfinitAngle", 100024, 7, DefReal(0.008726646259971648)},
	{"DET", "AddGrain", 100017, 1, DefInt(0)},
	{"DET", "IdenticalNoise", 100029, 1, DefInt(0)},
	{"DET", "FalloffAngle", 100023, 7, DefReal(3.141592653589793)},
	{"DET", "InnerRadius", 90024, 4, DefReal(0.0)},
	{"DET", "Radius", 90025, 4, DefReal(5.0)},
	{"DET", "UseGradient", 90019, 1, DefInt(0)},
	{"DET", "Color", 100025, 1001, DefText("LightGRRGB")},
	{"DET", "NearClip", 90027, 1, DefInt(0)},
	{"DET", "FarClip", 90028, 1, DefInt(0)},
	{"DET", "NearFrom", 90029, 4, DefReal(0.0)},
	{"DET", "NearTo", 90030, 4, DefReal(0.1)},
	{"DET", "FarFrom", 90031, 4, DefReal(0.9)},
	{"DET", "FarTo", 90032, 4, DefReal(1.0)},
	{"VIS", "UseFalloff", 70001, 1, DefInt(1)},
	{"VIS", "Falloff", 70004, 5, DefReal(1.0)},
	{"VIS", "UseEdgeFalloff", 70002, 1, DefInt(1)},
	{"VIS", "EdgeFalloff", 70005, 5, DefReal(0.5)},
	{"VIS", "ColoredEdge", 70003, 1, DefInt(0)},
	{"VIS", "InnerDistance", 70009, 4, DefReal(0.0)},
	{"VIS", "OuterDistance", 70027, 4, DefReal(5.0)},
	{"VIS", "RelativeScale", 70028, 10, DefVector(1, 1, 1)},
	{"VIS", "SampleDistance", 70020, 4, DefReal(0.25)},
	{"VIS", "Brightness", 70019, 5, DefReal(1.0)},
	{"VIS", "Dust", 70021, 5, DefReal(0.0)},
	{"VIS", "Dithering", 70006, 5, DefReal(0.0)},
	{"VIS", "UseGradient", 70000, 1, DefInt(0)},
	{"VIS", "Color", 100026, 1001, DefText("LightGRRGB")},
	{"VIS", "Additive", 70022, 1, DefInt(0)},
	{"VIS", "AdaptBrightness", 70023, 1, DefInt(1)},
	{"PHO", "UseIES", 90042, 1, DefInt(0)},
	{"PHO", "File", 90036, 13, DefText("")},
	{"PHO", "UseIESSize", 90044, 1, DefInt(0)},
	{"PHO", "Photometric", 90046, 1, DefInt(0)},
	{"PHO", "Intensity", 90043, 3, DefReal(1000.0)},
	{"PHO", "Unit", 90037, 206, DefText("cd")},
	{"CAU", "Surface", 91000, 1, DefInt(0)},
	{"CAU", "SurfaceEnergy", 91001, 5, DefReal(1.0)},
	{"CAU", "SurfacePhotons", 91002, 2, DefInt(10000)},
	{"CAU", "Volume", 91003, 1, DefInt(0)},
	{"CAU", "VolumeEnergy", 91004, 5, DefReal(1.0)},
	{"CAU", "VolumePhotons", 91005, 2, DefInt(10000)},
	{"CAU", "Falloff", 91006, 207, DefText("None")},
	{"CAU", "InnerDistance", 91007, 4, DefReal(0.0)},
	{"CAU", "OuterDistance", 91008, 4, DefReal(10.0)},
	{"NOI", "Kind", 90005, 208, DefText("None")},
	{"NOI", "Type", 60000, 209, DefText("SoftTurbulence")},
	{"NOI", "Octaves", 60001, 2, DefInt(4)},
	{"NOI", "Brightness", 60006, 5, DefReal(0.0)},
	{"NOI", "Contrast", 60004, 5, DefReal(1.0)},
	{"NOI", "VisibilityScale", 60009, 11, DefVector(1, 1, 1)},
	{"NOI", "IlluminationScale", 60003, 3, DefReal(4.0)},
	{"SHA", "Density", 50001, 5, DefReal(1.0)},
	{"SHA", "Color", 50013, 12, DefVector(0, 0, 0)},
	{"SHA", "Transparency", 50008, 1, DefInt(1)},
	{"SHA", "ClippingInfluence", 50015, 1, DefInt(0)},
	{"SHA", "ShadowMapSize", 1002, 210, DefText("250")},
	{"SHA", "ShadowMapX", 50005, 2, DefInt(250)},
	{"SHA", "ShadowMapY", 50006, 2, DefInt(250)},
	{"SHA", "SampleRadius", 50007, 2, DefInt(3)},
	{"SHA", "AbsoluteBias", 50009, 1, DefInt(1)},
	{"SHA", "RelBias", 50000, 5, DefReal(0.01)},
	{"SHA", "AbsBias", 50016, 4, DefReal(0.02)},
	{"SHA", "ParalellWidth", 50002, 4, DefReal(5.0)},
	{"SHA", "OutlineShadow", 50010, 1, DefInt(0)},
	{"SHA", "ShadowCone", 50011, 1, DefInt(0)},
	{"SHA", "Angle", 50003, 7, DefReal(1.5707963267948966)},
	{"SHA", "SoftCone", 50012, 1, DefInt(1)},
	{"SHA", "Accuracy", 100004, 5, DefReal(0.75)},
	{"SHA", "MinsSmples", 100005, 2, DefInt(8)},
	{"SHA", "MaxsSmples", 100006, 2, DefInt(100)},
	{"LEN", "Glow", 80014, 211, DefText("Inactive")},
	{"LEN", "GlowBrightness", 80002, 5, DefReal(1.0)},
	{"LEN", "GlowAspectRatio", 80000, 3, DefReal(1.0)},
	{"LEN", "Reflexes", 80015, 212, DefText("Inactive")},
	{"LEN", "ReflexBrightness", 80003, 5, DefReal(1.0)},
	{"LEN", "ReflexAspectRatio", 80001, 3, DefReal(1.0)},
	{"LEN", "Scale", 80004, 5, DefReal(1.0)},
	{"LEN", "Rotation", 80005, 7, DefReal(0.0)},
	{"LEN", "UseLightParams", 80007, 1, DefInt(1)},
	{"LEN", "FadeBehindObjects", 80008, 1, DefInt(1)},
	{"LEN", "FadeNearBorders", 80010, 1, DefInt(0)},
	{"LEN", "FadeApproachingObjs", 80009, 1, DefInt(0)},
	{"LEN", "GlowDistantScale", 80011, 1, DefInt(0)},
	{"LEN", "ReflexDistantScale", 80012, 1, DefInt(0)},
};


// Gradient kinds: a gradient's knots are shaders of kind "GKRGB"; their parameters carry the id 0
// and are read by name.
struct KindRow
{
	const char* name;
	Int32 id;
	// 0 for a kind without a parent. GradientRGB names GradientBase (1002) as its parent, although
	// GradientBase is added after it.
	Int32 parentId;
};
// BuildLightShaderTable picks the gradient and knot maps out of these rows by the ids 1001 and
// 1003, so those rows must keep those ids.
const KindRow kKindRows[] = {{"GradientRGB", 1001, 1002}, {"GradientBase", 1002, 0}, {"GKRGB", 1003, 0}};

// The parameters of each knot, with their defaults. kDefaultRows gives the two LightGRRGB knot
// sets their own values for the same names, such as positions 0.0 and 1.0 against 0.5 here.
const ParamRow kKnotRows[] = {
	{"GKRGB", "Color", 0, 12, DefVector(0, 0, 0)},
	{"GKRGB", "Intensity", 0, 5, DefReal(1.0)},
	{"GKRGB", "Position", 0, 5, DefReal(0.5)},
	{"GKRGB", "Bias", 0, 5, DefReal(0.5)},
	{"GKRGB", "Interpol", 0, 101, DefText("SmoothKnot")},
};

// Default sets: a white gradient from position 0 to position 1.
struct SetParamRow
{
	// Group key: a new default value set begins whenever this differs from the row before.
	const char* set;
	// The kind the set belongs to: 1003 for the knot sets, 1001 for the gradient set that lists
	// them.
	Int32 shaderId;
	const char* name;
	DefaultOf value;
};
// Both knot sets come before LightGRRGB, whose Knots text names them comma-separated: knot 1 at
// position 0 and knot 2 at position 1, both white, intensity 1, bias 0.5.
const SetParamRow kDefaultRows[] = {
	{"LightGRRGBKnots1", 1003, "Color", DefVector(1, 1, 1)},
	{"LightGRRGBKnots1", 1003, "Intensity", DefReal(1.0)},
	{"LightGRRGBKnots1", 1003, "Position", DefReal(0.0)},
	{"LightGRRGBKnots1", 1003, "Bias", DefReal(0.5)},
	{"LightGRRGBKnots1", 1003, "Interpol", DefText("SmoothKnot")},
	{"LightGRRGBKnots2", 1003, "Color", DefVector(1, 1, 1)},
	{"LightGRRGBKnots2", 1003, "Intensity", DefReal(1.0)},
	{"LightGRRGBKnots2", 1003, "Position", DefReal(1.0)},
	{"LightGRRGBKnots2", 1003, "Bias", DefReal(0.5)},
	{"LightGRRGBKnots2", 1003, "Interpol", DefText("SmoothKnot")},
	{"LightGRRGB", 1001, "Knots", DefText("LightGRRGBKnots1,LightGRRGBKnots2")},
};

// Compares contents rather than pointers, because equal literals in the tables need not share an
// address.
bool SameName(const char* a, const char* b)
{
	return std::strcmp(a, b) == 0;
}

} // namespace

Value MakeTextValue(const char* text)
{
	Value value;
	// The text is read as UTF-8.
	SetTextValue(value, StringFromUtf8(text));
	return value;
}

// Walks kEnumRows once. values is null only before the first row, which forces the first map to be
// created. For example, the nine rows of code 101 fill one map, and the first row of 201 opens the
// next. Answers 1 whatever the map calls do.
Int32 BuildLightEnumTable(XmlMap& map)
{
	EnumMap* enums = map.CreateEnumMap(nullptr);
	EnumValueMap* values = nullptr;
	UInt32 code = 0;
	for (const EnumRow& row : kEnumRows)
	{
		if (!values || row.code != code)
		{
			code = row.code;
			values = map.CreateEnumValueMap(enums, code);
		}
		// The row's name and value go into the map of the current run.
		map.AddEnumValue(values, row.name, row.value);
	}
	return 1;
}

// Uses the same run grouping as the enum table, keyed by channel text compared with SameName. Each
// parameter is added with its id, its type and its converted default.
Int32 BuildLightChannelTable(XmlMap& map)
{
	LightChannelMap* channels = map.CreateLightChannelMap(nullptr);
	LightChannel* channel = nullptr;
	const char* code = nullptr;
	for (const ParamRow& row : kChannelRows)
	{
		// code is null only before the first row.
		if (!code || !SameName(code, row.channel))
		{
			code = row.channel;
			channel = map.AddLightChannel(channels, code);
		}
		map.AddLightParam(channel, row.name, row.c4dId, row.type, ValueOf(row.value));
	}
	return 1;
}

// Adds the three kinds in table order and keeps the maps whose ids are 1001 and 1003. The gradient
// gets one Knots parameter without a default, whose type is the knot kind's id. The knot gets the
// five parameters of kKnotRows.
Int32 BuildLightShaderTable(XmlMap& map)
{
	const ShaderMaps maps = map.CreateShaderMaps(nullptr);
	ShaderMap* gradient = nullptr;
	ShaderMap* knot = nullptr;
	for (const KindRow& row : kKindRows)
	{
		// Each kind is added with the trailing argument 0.
		ShaderMap* kind = map.AddShaderKind(maps, row.name, row.id, row.parentId, 0);
		if (row.id == 1001)
			gradient = kind;
		else if (row.id == 1003)
			knot = kind;
	}
	// Must follow the loop, because gradient is set only while the kind rows are added.
	map.AddShaderParamNoDefault(gradient, "Knots", 0, 1003);
	for (const ParamRow& row : kKnotRows)
		map.AddShaderParam(knot, row.name, row.c4dId, row.type, ValueOf(row.value));
	return 1;
}

// Creates one default value set per run of equal set names, using the first row's shaderId. Later
// rows of the run add their parameters without their shaderId being read. The five rows of
// LightGRRGBKnots1 make one set of kind 1003.
Int32 BuildLightDefaultTable(XmlMap& map)
{
	DefaultMap* defaults = map.CreateShaderDefaultMap(nullptr);
	DefaultValues* set = nullptr;
	const char* setName = nullptr;
	for (const SetParamRow& row : kDefaultRows)
	{
		if (!setName || !SameName(setName, row.set))
		{
			setName = row.set;
			// The set is keyed by both the name and the kind id.
			set = map.CreateShaderDefaultValues(defaults, setName, row.shaderId);
		}
		map.AddShaderDefaultParam(set, row.name, ValueOf(row.value));
	}
	return 1;
}

// Prints a banner, then builds enums, channels, shader kinds and default sets in that order. The
// builders' return values are not used.
void XmlMap::BuildTables()
{
	ConsolePrintf("-------------------------------------------\n");
	ConsolePrintf("       Xml Mapper\n");
	ConsolePrintf("-------------------------------------------\n");
	ConsolePrintf("\n");
	BuildLightEnumTable(*this);
	BuildLightChannelTable(*this);
	BuildLightShaderTable(*this);
	BuildLightDefaultTable(*this);
	// When AppendNew gives null, no version entry is added.
	if (XmlVersion* version = versions.AppendNew())
		*version = XmlVersion(mirc4d::TextLiteral("ALL"));
}

XMLMAP_END
