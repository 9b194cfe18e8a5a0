/*
 * Turns named entries of a shader tree into Cinema 4D shader objects: gradients, splines, layer
 * shaders with their blend layers, variation shaders with texture slots, plain shaders and
 * reflectance layers written into a material. CreateShader looks a name up in the tree and picks
 * one builder by kind and type. The builder returns a ShaderResult that owns what it allocated,
 * and PlaceInMaterial or PlaceInShader then hands that object to its target. Links between entries
 * recurse back into CreateShader, and a Step guard records the path so that loops, deep nesting
 * and too many shaders are cut off. The builder keeps depth, path, step count and layer counter as
 * shared state for its whole lifetime.
 */
#include "KIRVO_import_XmlShader.h"

#include <memory>

XMLMAP_BEGIN

namespace {

// Kinds of the material tables that the builder tests (the same id in every version).
enum : Int32
{
	// Kind ids that are compared with an entry's id, its parent id or a parameter's type. Some are
	// read as ranges: 1045 to 1048 together with 1042 are variation groups, 1054 and 1062 to 1066
	// are parameter groups, and 1901 to 1913 are reflectance layer parts.
	KIND_SPLINE_KNOT = 1007,
	KIND_SPLINE = 1008,
	KIND_IMAGE_ALPHA = 1010,
	KIND_BLEND_BASE = 1011,
	KIND_SIMPLE_SHADER = 1012,
	KIND_FOLDER = 1014,
	KIND_SEED_MODE = 1042,
	KIND_TEXTURE_SLOT = 1043,
	KIND_SLOT_LIST = 1044,
	KIND_COLOR_VARIATION = 1045,
	KIND_OPTIONS = 1048,
	KIND_SPLINE_KNOT_F = 1052,
	KIND_SPLINE_F = 1053,
	KIND_CURVES_GROUP = 1054,
	KIND_FIRST_GROUP = 1062,
	KIND_LAST_GROUP = 1066,
	KIND_FIRST_LAYER_PART = 1901,
	KIND_LAST_LAYER_PART = 1913,
	KIND_REFLECTANCE_LAYER = 1914,
	KIND_TRANSPARENCY_LAYER = 1915,
	KIND_LAYER_LIST = 1916,
	KIND_EFFECT = 2001,
};

// Document types that kinds allocate.
enum : Int32
{
	// The two TYPE_ values are handed to AllocateShader. BLEND_ values are blend layer kinds, and
	// the effect range 3 to 10 contains BLEND_COLORIZE (6). SLOT_ values are the c4dIds that
	// CreateTextureSlot switches on, and LAYER_FLAG_ values are bits of a reflectance layer's
	// flags.
	TYPE_LAYER_SHADER = 1011123,
	TYPE_VARIATION_SHADER = 1033825,
	LAYER_SHADER_LAYERS = 1001,
	BLEND_FOLDER = 1,
	BLEND_SHADER = 2,
	BLEND_COLORIZE = 6,
	BLEND_FIRST_EFFECT = 3,
	BLEND_LAST_EFFECT = 10,
	SLOT_TEXTURE = 1050,
	SLOT_ACTIVE = 9050,
	SLOT_PROBABILITY = 10050,
	LAYER_FLAG_ACTIVE = 2,
	LAYER_FLAG_TRANSPARENCY = 8,
};

// The text of a message argument.
std::string U(const Text& text)
{
	// The temporary string lives until the end of the full expression, so its c_str() can be
	// passed straight to ConsolePrintf.
	return Utf8(text);
}

// "<entry>_<parameter>" of the messages.
std::string Where(const ShaderMap& entry, const Text& key)
{
	// For example, entry "Mat1" and key "COLOR" give "Mat1_COLOR".
	return Utf8(entry.name) + "_" + Utf8(key);
}

// Whether a parameter key (upper-cased) is the ASCII name.
Bool NameIs(const Text& key, const char* name)
{
	// Only an exact match of equal length counts. Key "KNOTS2" matches all five characters of
	// "KNOTS" but fails the length test at the end. The name is compared character by character as
	// given, so it must already be upper-case to match an upper-cased key.
	Int32 i = 0;
	for (; name[i]; ++i)
	{
		if (i >= mirc4d::TextLength(key) || mirc4d::TextCharAt(key, i) != static_cast<mirc4d::TextChar>(name[i]))
			return false;
	}
	return i == mirc4d::TextLength(key);
}

Bool IsText(const Value& value)
{
	return ValueKind(value) == VALUE_TEXT;
}

// No value, or an empty text.
Bool IsEmptyValue(const Value& value)
{
	const Int32 kind = ValueKind(value);
	return kind == VALUE_NONE || (kind == VALUE_TEXT && IsStringEmpty(TextOfValue(value)));
}

PtrArray<Text> SplitNames(const Value& value)
{
	// Splits on commas only, so "A,B" gives the two names "A" and "B".
	return SplitString(TextOfValue(value), mirc4d::TextLiteral(","));
}

Value IntValue(Int32 number)
{
	Value value;
	SetIntValue(value, number);
	return value;
}

Bool IsVariationGroupKind(Int32 kind)
{
	// True for 1042 and for 1045 to 1048.
	return kind == KIND_SEED_MODE || (kind >= KIND_COLOR_VARIATION && kind <= KIND_OPTIONS);
}

Bool IsParameterGroupType(Int32 type)
{
	// True for 1054 and for 1062 to 1066.
	return type == KIND_CURVES_GROUP || (type >= KIND_FIRST_GROUP && type <= KIND_LAST_GROUP);
}

Bool IsLayerPartType(Int32 type)
{
	return type >= KIND_FIRST_LAYER_PART && type <= KIND_LAST_LAYER_PART;
}

Bool IsLayerKind(Int32 kind)
{
	return kind == KIND_REFLECTANCE_LAYER || kind == KIND_TRANSPARENCY_LAYER;
}

// A shader, spline or layer list being built and not yet handed on: freed when memory runs short
// in the middle of it (a text or list that throws).
struct FreeBuilt
{
	// The overload is chosen by pointer type. A builder holds its object in Built<T> and calls
	// release() only once the object has been handed on, so every early return frees it.
	void operator()(ShaderNode* shader) const { shaderdoc::FreeShader(shader); }
	void operator()(SplineData* spline) const { shaderdoc::FreeSpline(spline); }
	void operator()(BlendList* list) const { shaderdoc::FreeBlendList(list); }
};
template <typename T>
using Built = std::unique_ptr<T, FreeBuilt>;

} // namespace

// A builder is given one of these two profiles, and every gradient, knot, image and alpha-gradient
// test below reads its ids from the profile.
const ShaderProfile kMaterialShaderProfile = {{1003, 1004, 1005, 1006}, 1006, {1001, 1002}, 1019, false};
const ShaderProfile kLightShaderProfile = {{1001, 1002, 1005, 1006}, 1006, {1003, 1004}, 1007, true};

Bool ShaderProfile::IsGradientKind(Int32 kind) const
{
	// A linear scan over every gradient kind of the profile.
	for (Int32 gradient : gradientKinds)
	{
		if (kind == gradient)
			return true;
	}
	return false;
}

Bool ShaderProfile::IsKnotKind(Int32 kind) const
{
	// Only the first two knot ids are tested.
	return kind == knotKinds[0] || kind == knotKinds[1];
}

// ---- ShaderResult ----------------------------------------------------------------------------

ShaderResult::ShaderResult(ShaderResult&& other) noexcept
{
	*this = static_cast<ShaderResult&&>(other);
}

ShaderResult& ShaderResult::operator=(ShaderResult&& other) noexcept
{
	// Self-assignment is skipped, because Release would free the very objects that are about to be
	// taken over.
	if (this != &other)
	{
		// Frees whatever this result still owns before it takes over the other's pointers.
		Release();
		name = other.name;
		kind = other.kind;
		layer = other.layer;
		shader = other.shader;
		gradient = other.gradient;
		spline = other.spline;
		// The source is left as NONE with null pointers, so its destructor frees nothing. Its name
		// is left as it was.
		other.kind = NONE;
		other.layer = nullptr;
		other.shader = nullptr;
		other.gradient = nullptr;
		other.spline = nullptr;
	}
	return *this;
}

ShaderResult::~ShaderResult()
{
	// Frees the shader, gradient or spline that was never taken or placed.
	Release();
}

ShaderNode* ShaderResult::TakeShader()
{
	// Ownership passes to the caller, and Release will no longer free this shader.
	ShaderNode* taken = shader;
	shader = nullptr;
	return taken;
}

void ShaderResult::Release()
{
	if (shader)
		shaderdoc::FreeShader(shader);
	if (gradient)
		shaderdoc::FreeGradient(gradient);
	if (spline)
		shaderdoc::FreeSpline(spline);
	shader = nullptr;
	gradient = nullptr;
	spline = nullptr;
	// The layer is only cleared here, never freed.
	layer = nullptr;
}

// ---- The builder -----------------------------------------------------------------------------

Int32 XmlShader::ImageAlphaFlags::Combined() const
{
	// Bit 1 is invertImage, bit 2 is set when alpha is used or inverted, bit 4 is invertAlpha and
	// bit 8 is alphaFromRgb. For example, useAlpha 0 with invertAlpha 1 gives 2 | 4 = 6.
	Int32 bits = 0;
	if (invertImage != 0)
		bits |= 1;
	if (useAlpha != 0 || invertAlpha != 0)
		bits |= 2;
	if (invertAlpha != 0)
		bits |= 4;
	if (alphaFromRgb != 0)
		bits |= 8;
	return bits;
}

// The tree may be null, and then Find returns nullptr for every name.
XmlShader::XmlShader(XmlHelper* helper, const ShaderTree* shaders, const XmlVersion& aVersion, const ShaderProfile& aProfile)
	: xmlHelper(helper), tree(shaders), version(aVersion), profile(aProfile)
{
}

// Guards one descent into a linked entry. The step is entered, and so testable as true, only when
// the entry is not already on the builder's path and both the depth limit and the step limit allow
// it.
XmlShader::Step::Step(XmlShader& aBuilder, const ShaderMap* entry, const Text& name, Bool needed)
	: builder(aBuilder), entered(false), counted(false)
{
	// When no guard is needed the step is entered without being counted, so nothing is pushed onto
	// the path and nothing is popped later.
	if (!needed)
	{
		entered = true;
		return;
	}
	for (Int32 i = 0; i < builder.depth; ++i)
	{
		// The same entry already on the current path would recurse forever.
		if (builder.path[i] == entry)
		{
			ConsolePrintf("Warning: Shader link loops back to shader: %s\n", U(name).c_str());
			return;
		}
	}
	if (builder.depth >= kMaxDepth)
	{
		ConsolePrintf("Warning: Shader links nested too deeply: %s\n", U(name).c_str());
		return;
	}
	// steps is never decremented, so it limits every descent the builder makes over its whole
	// life, not just the current depth.
	if (builder.steps >= kMaxSteps)
	{
		// Raising steps past kMaxSteps makes the warning print once, and later refusals stay
		// silent.
		if (builder.steps == kMaxSteps)
		{
			ConsolePrintf("Warning: Too many shaders named in one material: %s\n", U(name).c_str());
			++builder.steps;
		}
		return;
	}
	++builder.steps;
	// Pushes the entry, and the destructor pops it again because counted is set.
	builder.path[builder.depth++] = entry;
	entered = true;
	counted = true;
}

XmlShader::Step::~Step()
{
	if (counted)
		--builder.depth;
}

const ShaderMap* XmlShader::Find(const Text& name) const
{
	// Returns nullptr when the builder has no tree.
	return tree ? tree->Find(name) : nullptr;
}

Bool XmlShader::IsBelowVersion16() const
{
	// For example, version 1.5 gives true, while 1.6 and 2.0 give false.
	return version.main < 1 || (version.main == 1 && version.sub < 6);
}

// The order of the tests decides the builder. Gradient kinds come first, and a gradients-only
// profile rejects everything else. Then come the layer shader type, the layer list, the layer
// kinds, the variation type and the spline kinds, and any remaining nonzero type becomes a simple
// shader. On failure the result keeps kind NONE but always carries the name.
ShaderResult XmlShader::CreateShader(const Text& name, Bool asLayerShader, const Text& paramName, MaterialNode* material)
{
	ShaderResult result;
	result.name = name;
	const ShaderMap* root = Find(name);
	if (!root)
	{
		ConsolePrintf("Error: Not found shader in tree: %s\n", U(name).c_str());
		return result;
	}
	// The guard stays alive until return, so any CreateShader reached from inside this build sees
	// this root on the path.
	Step step(*this, root, name);
	if (!step)
		return result;
	const Int32 kind = root->id;
	const Int32 type = root->shaderType;
	if (profile.IsGradientKind(kind))
	{
		result.gradient = shaderdoc::AllocateGradient();
		if (!result.gradient)
		{
			ConsolePrintf("Error: Cannot allocate gradient shader: %s\n", U(name).c_str());
			ConsolePrintf("Error: Cannot create Gradient shader: %s\n", U(name).c_str());
			return result;
		}
		FillGradient(*root, result.gradient);
		result.kind = ShaderResult::GRADIENT;
	}
	else if (profile.gradientsOnly)
		ConsolePrintf("Error: Shader without allocation: %s '%s'\n", U(root->name).c_str(), U(name).c_str());
	else if (type == TYPE_LAYER_SHADER)
	{
		result.shader = CreateLayerShader(*root, name, asLayerShader);
		if (result.shader)
			result.kind = ShaderResult::SHADER;
		else
			ConsolePrintf("Error: Cannot create Layer shader: %s\n", U(name).c_str());
	}
	else if (kind == KIND_LAYER_LIST)
	{
		// The layers go straight into the material, so there is no object to place and APPLIED
		// only reports success.
		CreateReflectanceLayers(*root, material);
		result.kind = ShaderResult::APPLIED;
	}
	else if (IsLayerKind(kind))
	{
		// paramName becomes the exporter name that the layer builder uses for naming and, below
		// version 1.6, for telling transparency apart.
		result.layer = CreateReflectanceLayer(*root, name, paramName, material);
		if (result.layer)
			result.kind = ShaderResult::REFLECTANCE_LAYER;
		else
			ConsolePrintf("Error: Cannot create Reflection shader: %s\n", U(name).c_str());
	}
	else if (type == TYPE_VARIATION_SHADER)
	{
		result.shader = CreateVariationShader(*root, name, asLayerShader);
		if (result.shader)
			result.kind = ShaderResult::SHADER;
		else
			ConsolePrintf("Error: Cannot create Variation shader: %s\n", U(name).c_str());
	}
	else if (kind == KIND_SPLINE || kind == KIND_SPLINE_F)
	{
		result.spline = BuildSpline(*root);
		if (result.spline)
			result.kind = ShaderResult::SPLINE;
		else
			ConsolePrintf("Error: Cannot create Spline shader: %s\n", U(name).c_str());
	}
	else if (type != 0)
	{
		result.shader = CreateSimpleShader(*root, name, asLayerShader);
		if (result.shader)
			result.kind = ShaderResult::SHADER;
		else
			ConsolePrintf("Error: Cannot create Simple shader: %s\n", U(name).c_str());
	}
	else
		ConsolePrintf("Error: Shader without allocation: %s '%s'\n", U(root->name).c_str(), U(name).c_str());
	return result;
}

// Hands a built result to a material parameter. An id of 0 is only reported and the placement
// still goes ahead. A false return always comes with one "Cannot set shader" line.
Bool XmlShader::PlaceInMaterial(MaterialNode* material, Int32 id, ShaderResult& result)
{
	Bool placed = false;
	const char* nullId = "Error: Shader C4dId in null: '%s'\n";
	switch (result.kind)
	{
		case ShaderResult::SHADER:
			if (!result.shader || !material)
				break;
			if (id == 0)
				ConsolePrintf(nullId, U(result.name).c_str());
			// If insertion fails the shader stays in the result and is freed when the result is
			// destroyed.
			if (!shaderdoc::InsertShaderFirst(material, result.shader))
				break;
			shaderdoc::LinkShader(material, id, result.TakeShader());
			placed = true;
			break;
		case ShaderResult::GRADIENT:
			if (!result.gradient || !material)
				break;
			if (id == 0)
				ConsolePrintf(nullId, U(result.name).c_str());
			// The result keeps ownership of its gradient and frees it when it is destroyed. The
			// spline case below works the same way.
			shaderdoc::StoreGradient(material, id, *result.gradient);
			placed = true;
			break;
		case ShaderResult::SPLINE:
			if (!result.spline || !material)
				break;
			if (id == 0)
				ConsolePrintf(nullId, U(result.name).c_str());
			shaderdoc::StoreSpline(material, id, *result.spline);
			placed = true;
			break;
		case ShaderResult::LAYER_IMAGE_ALPHA:
			ConsolePrintf("Error: LayerImgAlpha is not allowed in material: '%s'\n", U(result.name).c_str());
			break;
		case ShaderResult::REFLECTANCE_LAYER:
			// A reflectance layer has already been added to the material by its builder, so it
			// counts as placed whenever it exists.
			placed = result.layer != nullptr;
			break;
		case ShaderResult::APPLIED:
			placed = true;
			break;
		case ShaderResult::NONE:
			break;
	}
	if (!placed)
		ConsolePrintf("Error: Cannot set shader: '%s'\n", U(result.name).c_str());
	return placed;
}

// Like PlaceInMaterial, but for a parent shader. The shader is appended under the parent without a
// result check and then linked at the parameter's c4dId. Reflectance results are refused here.
Bool XmlShader::PlaceInShader(ShaderNode* shader, const XmlParam& param, ShaderResult& result)
{
	const Int32 id = param.c4dId;
	const char* nullId = "Error: Shader C4dId in null: '%s'\n";
	Bool placed = false;
	switch (result.kind)
	{
		case ShaderResult::SHADER:
			if (!result.shader)
				break;
			if (id == 0)
				ConsolePrintf(nullId, U(result.name).c_str());
			shaderdoc::AppendShaderUnder(shader, result.shader);
			shaderdoc::LinkShader(shader, id, result.TakeShader());
			placed = true;
			break;
		case ShaderResult::GRADIENT:
			if (!result.gradient)
				break;
			if (id == 0)
				ConsolePrintf(nullId, U(result.name).c_str());
			shaderdoc::StoreGradient(shader, id, *result.gradient);
			placed = true;
			break;
		case ShaderResult::SPLINE:
			if (!result.spline)
				break;
			if (id == 0)
				ConsolePrintf(nullId, U(result.name).c_str());
			shaderdoc::StoreSpline(shader, id, *result.spline);
			placed = true;
			break;
		case ShaderResult::REFLECTANCE_LAYER:
		case ShaderResult::APPLIED:
			ConsolePrintf("Error: Reflection Shader is not allowed here: '%s'\n", U(result.name).c_str());
			break;
		case ShaderResult::LAYER_IMAGE_ALPHA:
		case ShaderResult::NONE:
			break;
	}
	if (!placed)
		ConsolePrintf("Error: Cannot set shader: '%s'\n", U(result.name).c_str());
	return placed;
}

// ---- Parameters that every kind shares -------------------------------------------------------

template <typename Set, typename Link>
void XmlShader::SetOwnValue(const std::string& where, const Text& name, const XmlParam& param, Set set, Link link)
{
	if (!IsText(param.value))
		SetCollectedValue(param.value, set);
	else if (XmlHelper::IsEnumType(param.type))
	{
		const Int32 value = EnumOf(param, where);
		if (value >= 0)
			set(IntValue(value));
	}
	else if (XmlHelper::IsShaderLink(param.type))
		link(TextOfValue(param.value));
	else if (XmlHelper::IsFileParam(name, param))
		set(param.value);
	else
		ConsolePrintf("Error: Unknown string parameter: %s %s\n", where.c_str(), U(TextOfValue(param.value)).c_str());
}

Int32 XmlShader::EnumOf(const XmlParam& param, const std::string& where)
{
	// A negative value means the name was not found. It is reported here, and every caller skips
	// setting it.
	const Int32 value = xmlHelper->GetEnumValue(version, param.type, param.value);
	if (value < 0)
		ConsolePrintf("Error: Not found enum value: %s\n", where.c_str());
	return value;
}

void XmlShader::SetShaderParameter(const ShaderMap& root, ShaderNode* shader, const Text& name, const XmlParam& param)
{
	// Called with splitEmpty false, so an empty link text is skipped without a message.
	if (param.c4dId == 0)
	{
		ReportParameterWithoutId(root, name);
		return;
	}
	SetShaderValue(root, shader, name, param, false);
}

void XmlShader::SetShaderValue(const ShaderMap& root, ShaderNode* shader, const Text& name, const XmlParam& param,
							   Bool splitEmpty)
{
	SetOwnValue(
		Where(root, name), name, param, [&](const Value& value) { shaderdoc::SetValue(shader, param.c4dId, value); },
		[&](const Text& text) {
			// With splitEmpty true an empty text is still handed to SplitString.
			if (!splitEmpty && IsStringEmpty(text))
				return;
			// Each comma-separated name is built and placed at the same c4dId, one after another.
			PtrArray<Text> names = SplitString(text, mirc4d::TextLiteral(","));
			for (Int32 i = 0; i < names.Count(); ++i)
			{
				ShaderResult result = CreateShader(names[i], false, Text(), nullptr);
				if (!PlaceInShader(shader, param, result))
					ConsolePrintf("Error: Cannot set shader: %s %s\n", Where(root, name).c_str(), U(names[i]).c_str());
			}
		});
}

// Parameters with an id are set directly. A parameter group without an id names another tree
// entry, and that entry's parameters are applied to the same shader recursively under a Step
// guard. The function always returns true, because failures are only printed.
Bool XmlShader::ApplyShaderParameters(const ShaderMap& root, ShaderNode* shader)
{
	for (const ParamMap::Node& entry : root.params)
	{
		const XmlParam& param = entry.value;
		if (param.c4dId != 0)
		{
			SetShaderValue(root, shader, entry.key, param, true);
			continue;
		}
		if (!IsParameterGroupType(param.type))
		{
			ReportParameterWithoutId(root, entry.key);
			continue;
		}
		if (IsEmptyValue(param.value))
			continue;
		// A group value that is not text cannot name an entry, so it is reported in the same way
		// as a missing entry.
		const ShaderMap* group = IsText(param.value) ? Find(TextOfValue(param.value)) : nullptr;
		if (!group)
		{
			ConsolePrintf("Error: Cannot set SubShader: %s_%s\n", U(root.name).c_str(), U(entry.key).c_str());
			continue;
		}
		Step step(*this, group, TextOfValue(param.value));
		if (step)
			ApplyShaderParameters(*group, shader);
	}
	return true;
}

// Walks the parent parameters. In STANDALONE context the shader is the target and the layer is
// null, and only real values owned by the simple shader kind are written, while image alpha links
// are only checked. In LAYER context the layer is the target and the shader is null, and only
// parameters owned by the blend base kind are written.
void XmlShader::ApplyParentParameters(const ShaderMap& root, ShaderNode* shader, BlendLayerNode* layer,
									  ParentContext context)
{
	for (const ParamMap::Node& entry : root.parentParams)
	{
		const XmlParam& param = entry.value;
		const std::string where = Where(root, entry.key);
		if (param.ownerKindId == 0)
		{
			ConsolePrintf("Error: This is not Parent Parameter: %s\n", where.c_str());
			continue;
		}
		if (param.c4dId == 0)
		{
			ConsolePrintf("Error: Parent Parameter without ID: %s\n", where.c_str());
			continue;
		}
		if (context == ParentContext::STANDALONE)
		{
			if (param.ownerKindId == KIND_SIMPLE_SHADER)
			{
				if (ValueKind(param.value) == VALUE_REAL)
					shaderdoc::SetValue(shader, param.c4dId, param.value);
				else
					ConsolePrintf("Error: Wrong Parent Parameter type: %s\n", where.c_str());
			}
			else if (param.type == KIND_IMAGE_ALPHA)
				CheckImageAlpha(param);
			continue;
		}
		if (param.ownerKindId != KIND_BLEND_BASE)
			continue;
		if (!IsText(param.value))
		{
			SetCollectedValue(param.value,
							  [&](const Value& value) { shaderdoc::SetBlendLayerValue(layer, param.c4dId, value); });
			continue;
		}
		if (XmlHelper::IsEnumType(param.type))
		{
			const Int32 value = EnumOf(param, where);
			if (value >= 0)
				shaderdoc::SetBlendLayerValue(layer, param.c4dId, IntValue(value));
		}
		else if (param.type == KIND_IMAGE_ALPHA)
		{
			// The linked image alpha entry is stored as one integer made from its four flags, for
			// example 6 for an inverted alpha.
			if (const ShaderMap* alpha = FindImageAlpha(param))
				shaderdoc::SetBlendLayerValue(layer, param.c4dId, IntValue(ReadImageAlphaFlags(*alpha).Combined()));
			else
				ConsolePrintf("Error: Cannot set Layer ImgAlpha Shader: %s\n", where.c_str());
		}
		else
			ConsolePrintf("Error: Unknown string Parent Parameter: %s %s\n", where.c_str(),
						  U(TextOfValue(param.value)).c_str());
	}
}

void XmlShader::ReportParameterWithoutId(const ShaderMap& root, const Text& name)
{
	// On the profile's image kind these three names carry no id and are skipped silently.
	if (root.id == profile.imageKind && (NameIs(name, "ALPHAONLY") || NameIs(name, "MIRRORX") || NameIs(name, "MIRRORY")))
		return;
	ConsolePrintf("Error: parameter without ID: %s_%s\n", U(root.name).c_str(), U(name).c_str());
}

ShaderNode* XmlShader::CreateSimpleShader(const ShaderMap& root, const Text&, Bool asLayerShader)
{
	Built<ShaderNode> shader(shaderdoc::AllocateShader(root.shaderType));
	if (!shader)
	{
		ConsolePrintf("Error: Cannot allocate shader: %s\n", U(root.name).c_str());
		return nullptr;
	}
	// Inside a layer shader the parent parameters go to the blend layer instead, because
	// FillBlendLayer applies them before it builds this shader.
	if (!asLayerShader)
		ApplyParentParameters(root, shader.get(), nullptr, ParentContext::STANDALONE);
	ApplyShaderParameters(root, shader.get());
	// Ownership passes to the caller. Any earlier return frees the shader through Built.
	return shader.release();
}

const ShaderMap* XmlShader::FindImageAlpha(const XmlParam& param)
{
	if (param.type != KIND_IMAGE_ALPHA || !IsText(param.value))
		return nullptr;
	const ShaderMap* entry = Find(TextOfValue(param.value));
	if (!entry)
		ConsolePrintf("Error: Not found ImgAlpha shader in tree: %s\n", U(TextOfValue(param.value)).c_str());
	return entry;
}

// Returns true when there is nothing to check. The flags are read only so that their errors get
// reported, and then they are dropped.
Bool XmlShader::CheckImageAlpha(const XmlParam& param)
{
	if (param.type != KIND_IMAGE_ALPHA || !IsText(param.value))
		return true;
	const ShaderMap* entry = FindImageAlpha(param);
	if (!entry)
		return false;
	ReadImageAlphaFlags(*entry);
	return true;
}

XmlShader::ImageAlphaFlags XmlShader::ReadImageAlphaFlags(const ShaderMap& root)
{
	ImageAlphaFlags flags;
	if (root.id != KIND_IMAGE_ALPHA)
	{
		ConsolePrintf("Error: ShaderRoot is not ImgAlpha: %s\n", U(root.name).c_str());
		return flags;
	}
	struct Flag
	{
		const char* name;
		const char* shown;
		Int32 ImageAlphaFlags::*field;
	};
	// name is the upper-cased key to match, and shown is the text used in the message.
	static const Flag kFlags[] = {{"INVIMAGE", "InvImage", &ImageAlphaFlags::invertImage},
								  {"USEALPHA", "UseAlpha", &ImageAlphaFlags::useAlpha},
								  {"INVALPHA", "InvAlpha", &ImageAlphaFlags::invertAlpha},
								  {"ALPFRMRGB", "AlpFrmRGB", &ImageAlphaFlags::alphaFromRgb}};
	Int32 found = 0;
	for (const ParamMap::Node& entry : root.params)
	{
		for (const Flag& flag : kFlags)
		{
			if (!NameIs(entry.key, flag.name))
				continue;
			if (ValueKind(entry.value.value) == VALUE_INT)
			{
				flags.*flag.field = IntOfValue(entry.value.value);
				++found;
			}
			else
				ConsolePrintf("Error: Wrong ImgAlpha '%s' data: %s_%s\n", flag.shown, U(root.name).c_str(), U(entry.key).c_str());
		}
	}
	// Fewer than four matches means at least one flag kept its default.
	if (found < 4)
		ConsolePrintf("Error: Cannot found all ImgAlpha parameter: %s\n", U(root.name).c_str());
	return flags;
}

// ---- Gradients and splines -------------------------------------------------------------------

Bool XmlShader::FillGradient(const ShaderMap& root, GradientData* gradient)
{
	// Parent parameters are reported but do not stop the fill. Parameters with an id are set on
	// the gradient. A KNOTS parameter of a knot type adds one knot for each name found in the
	// tree, and missing names are skipped without a message. An ALPHA parameter on the
	// alpha-gradient kind fills a nested alpha gradient.
	if (!root.parentParams.IsEmpty())
		ConsolePrintf("Error: Parent parameters not allowed in Gradient: %s\n", U(root.name).c_str());
	for (const ParamMap::Node& entry : root.params)
	{
		const XmlParam& param = entry.value;
		if (param.c4dId != 0)
		{
			if (XmlHelper::IsEnumType(param.type))
			{
				const Int32 value = EnumOf(param, Where(root, entry.key));
				if (value >= 0)
					shaderdoc::SetGradientValue(gradient, param.c4dId, IntValue(value));
			}
			else if (XmlHelper::IsShaderLink(param.type))
				ConsolePrintf("Error: Gradient not contain SubShader with id: %s_%s\n", U(root.name).c_str(),
							  U(entry.key).c_str());
			else
				SetCollectedValue(param.value,
								  [&](const Value& value) { shaderdoc::SetGradientValue(gradient, param.c4dId, value); });
			continue;
		}
		if (profile.IsKnotKind(param.type) && NameIs(entry.key, "KNOTS"))
		{
			if (IsEmptyValue(param.value) || !IsText(param.value))
				continue;
			PtrArray<Text> names = SplitNames(param.value);
			for (Int32 i = 0; i < names.Count(); ++i)
			{
				if (const ShaderMap* knot = Find(names[i]))
					shaderdoc::AddGradientKnot(gradient, BuildGradientKnot(*knot));
			}
			continue;
		}
		if (root.id == profile.alphaGradientKind && NameIs(entry.key, "ALPHA"))
		{
			if (!IsText(param.value) || IsStringEmpty(TextOfValue(param.value)))
				continue;
			PtrArray<Text> names = SplitNames(param.value);
			// Only a single name is accepted for the alpha gradient, and any other count is
			// skipped silently.
			if (names.Count() != 1)
				continue;
			GradientData* alpha = shaderdoc::EnsureAlphaGradient(gradient);
			if (!alpha)
			{
				ConsolePrintf("Error: Cannot create gradient alpha shader: %s_%s\\n", U(root.name).c_str(),
							  U(entry.key).c_str());
				continue;
			}
			if (const ShaderMap* source = Find(names[0]))
			{
				// The guard stops an alpha gradient that leads back to itself.
				Step step(*this, source, names[0]);
				if (step)
					FillGradient(*source, alpha);
			}
			continue;
		}
		ReportParameterWithoutId(root, entry.key);
	}
	return true;
}

GradientKnotValues XmlShader::BuildGradientKnot(const ShaderMap& root)
{
	// Reads COLOR as a vector, or a real used as grey (0.5 gives 0.5, 0.5, 0.5), and reads
	// INTENSITY, POSITION and BIAS as reals. Any field that is missing or of the wrong kind keeps
	// its default, and fewer than four hits is reported.
	GradientKnotValues knot;
	if (!profile.IsKnotKind(root.id))
	{
		ConsolePrintf("Error: ShaderRoot is not GradientKnot: %s\n", U(root.name).c_str());
		return knot;
	}
	Int32 found = 0;
	for (const ParamMap::Node& entry : root.params)
	{
		const Value& value = entry.value.value;
		const Int32 kind = ValueKind(value);
		const std::string where = Where(root, entry.key);
		if (NameIs(entry.key, "COLOR"))
		{
			if (kind == VALUE_VECTOR)
				VectorOfValue(value, knot.color);
			else if (kind == VALUE_REAL)
				knot.color[0] = knot.color[1] = knot.color[2] = RealOfValue(value);
			else
			{
				ConsolePrintf("Error: Wrong Gradient Knot 'COLOR' data: %s\n", where.c_str());
				continue;
			}
			++found;
			continue;
		}
		struct Field
		{
			const char* name;
			const char* shown;
			Float64 GradientKnotValues::*field;
		};
		static const Field kFields[] = {{"INTENSITY", "INTESITY", &GradientKnotValues::brightness},
										{"POSITION", "POSITION", &GradientKnotValues::position},
										{"BIAS", "BIAS", &GradientKnotValues::bias}};
		for (const Field& field : kFields)
		{
			if (!NameIs(entry.key, field.name))
				continue;
			if (kind == VALUE_REAL)
			{
				knot.*field.field = RealOfValue(value);
				++found;
			}
			else
				ConsolePrintf("Error: Wrong Gradient Knot '%s' data: %s\n", field.shown, where.c_str());
		}
	}
	if (found < 4)
		ConsolePrintf("Error: Cannot found all Gradient Knot parameter: %s\n", U(root.name).c_str());
	return knot;
}

SplineData* XmlShader::BuildSpline(const ShaderMap& root)
{
	// A spline entry should hold exactly one KNOTS parameter of a spline knot type. A wrong count
	// is only reported. The spline is sized to the number of names and each knot is filled at its
	// index. For "K1,K2,K3" with K2 missing, the count is 3, filled is 2 and the error prints, but
	// the spline is still returned.
	Built<SplineData> spline(shaderdoc::AllocateSpline());
	if (!spline)
	{
		ConsolePrintf("Error: Cannot allocate spline shader: %s\n", U(root.name).c_str());
		return nullptr;
	}
	if (root.params.Count() != 1)
		ConsolePrintf("Error: Wrong spline shader parameters count: %s %u\n", U(root.name).c_str(),
					  static_cast<unsigned>(root.params.Count()));
	if (!root.parentParams.IsEmpty())
		ConsolePrintf("Error: Parent parameters not allowed in Gradient: %s\n", U(root.name).c_str());
	Bool complete = false;
	for (const ParamMap::Node& entry : root.params)
	{
		const XmlParam& param = entry.value;
		if ((param.type != KIND_SPLINE_KNOT && param.type != KIND_SPLINE_KNOT_F) || !NameIs(entry.key, "KNOTS"))
		{
			ConsolePrintf("Error: Wrong parameter in spline: %s_%s\n", U(root.name).c_str(), U(entry.key).c_str());
			continue;
		}
		if (!IsText(param.value) || IsStringEmpty(TextOfValue(param.value)))
			continue;
		PtrArray<Text> names = SplitNames(param.value);
		const Int32 count = names.Count();
		// If the count cannot be set the knots are not filled, and the error below follows unless
		// another KNOTS parameter completes.
		if (!shaderdoc::SetSplineKnotCount(spline.get(), count))
			continue;
		Int32 filled = 0;
		for (Int32 k = 0; k < count; ++k)
		{
			const ShaderMap* knot = Find(names[k]);
			if (knot && BuildSplineKnot(*knot, spline.get(), k))
				++filled;
		}
		if (filled == count)
			complete = true;
	}
	if (!complete)
		ConsolePrintf("Error: Cannot found knots in spline shader: %s\n", U(root.name).c_str());
	return spline.release();
}

Bool XmlShader::BuildSplineKnot(const ShaderMap& root, SplineData* spline, Int32 index)
{
	// Needs six real fields plus INTERPOL, which counts only when it is an enum given as text, for
	// seven hits in all. The knot is stored even when hits are missing, so the return is false
	// only for a root that is not a knot.
	if (root.id != KIND_SPLINE_KNOT && root.id != KIND_SPLINE_KNOT_F)
	{
		ConsolePrintf("Error: ShaderRoot is not SplineKnot: %s\n", U(root.name).c_str());
		return false;
	}
	struct Field
	{
		const char* name;
		Float64 SplineKnotValues::*field;
	};
	static const Field kFields[] = {{"POSX", &SplineKnotValues::x},
									{"POSY", &SplineKnotValues::y},
									{"TANGENTLX", &SplineKnotValues::leftX},
									{"TANGENTLY", &SplineKnotValues::leftY},
									{"TANGENTRX", &SplineKnotValues::rightX},
									{"TANGENTRY", &SplineKnotValues::rightY}};
	SplineKnotValues knot;
	Int32 found = 0;
	for (const ParamMap::Node& entry : root.params)
	{
		const XmlParam& param = entry.value;
		const std::string where = Where(root, entry.key);
		for (const Field& field : kFields)
		{
			if (!NameIs(entry.key, field.name))
				continue;
			if (ValueKind(param.value) == VALUE_REAL)
			{
				knot.*field.field = RealOfValue(param.value);
				++found;
			}
			else
				ConsolePrintf("Error: Wrong Spline Knot '%s' data: %s\n", field.name, where.c_str());
		}
		if (NameIs(entry.key, "INTERPOL") && XmlHelper::IsEnumType(param.type) && IsText(param.value))
		{
			const Int32 value = EnumOf(param, where);
			if (value >= 0)
			{
				knot.interpolation = value;
				++found;
			}
		}
	}
	if (found < 7)
		ConsolePrintf("Error: Cannot found all Spline Knot parameter: %s\n", U(root.name).c_str());
	shaderdoc::SetSplineKnot(spline, index, knot);
	return true;
}

// ---- Layer shaders ---------------------------------------------------------------------------

Int32 XmlShader::BlendLayerKind(const ShaderMap& entry) const
{
	// Effects return their own shaderType as the blend kind when it lies in 3 to 10, so shaderType
	// 6 gives colorize and 12 gives 0. A folder gives 1, any other entry with a shader type gives
	// 2, and 0 means the kind is unknown.
	if (entry.parentId == KIND_EFFECT)
		return entry.shaderType >= BLEND_FIRST_EFFECT && entry.shaderType <= BLEND_LAST_EFFECT ? entry.shaderType : 0;
	if (entry.id == KIND_FOLDER)
		return BLEND_FOLDER;
	if (entry.shaderType != 0)
		return BLEND_SHADER;
	return 0;
}

// Builds a layer shader and its blend list. The SHADERS key lists the layer entries, and every
// other key is set as a shader parameter. Both objects are held in Built, so an early return frees
// them.
ShaderNode* XmlShader::CreateLayerShader(const ShaderMap& root, const Text& name, Bool asLayerShader)
{
	if (root.shaderType != TYPE_LAYER_SHADER)
	{
		ConsolePrintf("Error: This is not Layer Shader: %s\n", U(name).c_str());
		return nullptr;
	}
	Built<ShaderNode> shader(shaderdoc::AllocateShader(TYPE_LAYER_SHADER));
	if (!shader)
	{
		ConsolePrintf("Error: Cannot allocate Layer Shader: %s\n", U(name).c_str());
		return nullptr;
	}
	Built<BlendList> list(shaderdoc::AllocateBlendList());
	if (!list)
	{
		ConsolePrintf("Error: Cannot create Layer List: %s\n", U(name).c_str());
		return nullptr;
	}
	if (!asLayerShader)
		ApplyParentParameters(root, shader.get(), nullptr, ParentContext::STANDALONE);
	// Pre-increment makes the first layer id 2, the next 3, and so on.
	Int32 counter = 1;
	for (const ParamMap::Node& entry : root.params)
	{
		if (!NameIs(entry.key, "SHADERS"))
		{
			SetShaderParameter(root, shader.get(), entry.key, entry.value);
			continue;
		}
		if (!IsText(entry.value.value))
			continue;
		PtrArray<Text> names = SplitNames(entry.value.value);
		for (Int32 i = 0; i < names.Count(); ++i)
		{
			if (!CreateBlendLayer(shader.get(), list.get(), names[i], ++counter))
				ConsolePrintf("Error: Cannot set Layer SubShader: %s_%s %s\n", U(root.name).c_str(), U(entry.key).c_str(),
							  U(names[i]).c_str());
		}
	}
	// The list is not released, so Built frees it when the function returns after this store.
	shaderdoc::StoreBlendList(shader.get(), LAYER_SHADER_LAYERS, *list);
	return shader.release();
}

// Adds one blend layer with the given id to the list and fills it. Only folders are guarded,
// because only they contain further layers. Any failure prints one "Cannot set LayerSubShader"
// line.
Bool XmlShader::CreateBlendLayer(ShaderNode* layerShader, BlendList* list, const Text& name, Int32 id)
{
	const ShaderMap* entry = Find(name);
	if (!entry)
	{
		ConsolePrintf("Error: Not found Layer SubShader in tree: %s\n", U(name).c_str());
		return false;
	}
	const Int32 kind = BlendLayerKind(*entry);
	if (kind == 0)
	{
		ConsolePrintf("Error: Unknown LayerType: %s\n", U(name).c_str());
		ConsolePrintf("Error: Cannot set LayerSubShader: '%s'\n", U(name).c_str());
		return false;
	}
	// A folder is built under its name, so that its layers cannot lead back to it.
	Step step(*this, entry, name, kind == BLEND_FOLDER);
	if (!step)
		return false;
	BlendLayerNode* layer = shaderdoc::CreateBlendLayer(list, kind, id);
	const Bool made = layer && FillBlendLayer(layerShader, *entry, name, kind, layer);
	if (!made)
		ConsolePrintf("Error: Cannot set LayerSubShader: '%s'\n", U(name).c_str());
	return made;
}

Bool XmlShader::FillBlendLayer(ShaderNode* layerShader, const ShaderMap& entry, const Text& name, Int32 kind,
							   BlendLayerNode* layer)
{
	// The layer already exists in the list at this point, so a false return from here leaves it
	// there, unfilled or only partly filled.
	if (kind == BLEND_FOLDER)
		return FillBlendFolder(layerShader, entry, layer);
	if (kind == BLEND_SHADER)
	{
		ApplyParentParameters(entry, nullptr, layer, ParentContext::LAYER);
		// Only entries whose parent is the simple shader kind can be shader layers. Their parent
		// parameters have been applied just above.
		if (entry.parentId != KIND_SIMPLE_SHADER)
			return false;
		// asLayerShader true keeps the parent parameters away from the new shader, since they now
		// live on the layer.
		ShaderResult result = CreateShader(name, true, Text(), nullptr);
		if (result.kind == ShaderResult::SHADER && result.shader)
		{
			ShaderNode* shader = result.TakeShader();
			shaderdoc::AppendShaderUnder(layerShader, shader);
			shaderdoc::LinkBlendLayerShader(layer, shader);
		}
		else
			ConsolePrintf("Error: TypeShader shader error: '%s'\n", U(name).c_str());
		// A failed inner shader is reported, but the layer still counts as made.
		return true;
	}
	// Clamp, clip, distort and transform take no parent parameters.
	if (kind <= BLEND_COLORIZE)
		ApplyParentParameters(entry, nullptr, layer, ParentContext::LAYER);
	ApplyLayerParameters(entry, layer);
	if (kind == BLEND_COLORIZE)
		ApplyColorizeGradients(entry, layer);
	return true;
}

// Child layers are built into a separate list and then moved under the folder. Their ids start
// again at 2 in every folder. A failed child is reported by CreateBlendLayer and does not fail the
// folder.
Bool XmlShader::FillBlendFolder(ShaderNode* layerShader, const ShaderMap& entry, BlendLayerNode* folder)
{
	ApplyParentParameters(entry, nullptr, folder, ParentContext::LAYER);
	ApplyLayerParameters(entry, folder);
	// The child list is not released, so Built frees it after MoveBlendLayers.
	Built<BlendList> children(shaderdoc::AllocateBlendList());
	if (!children)
		return false;
	Int32 counter = 1;
	for (const ParamMap::Node& param : entry.params)
	{
		if (!NameIs(param.key, "SHADERS") || !IsText(param.value.value) || !XmlHelper::IsShaderLink(param.value.type))
			continue;
		PtrArray<Text> names = SplitNames(param.value.value);
		for (Int32 i = 0; i < names.Count(); ++i)
			CreateBlendLayer(layerShader, children.get(), names[i], ++counter);
	}
	shaderdoc::MoveBlendLayers(children.get(), folder);
	return true;
}

// Each linked parameter with an id must name exactly one entry that builds into a gradient. That
// gradient is stored in the layer, and the result frees its own gradient afterwards.
void XmlShader::ApplyColorizeGradients(const ShaderMap& entry, BlendLayerNode* layer)
{
	for (const ParamMap::Node& param : entry.params)
	{
		if (param.value.c4dId == 0 || !IsText(param.value.value) || !XmlHelper::IsShaderLink(param.value.type))
			continue;
		Bool stored = false;
		PtrArray<Text> names = SplitNames(param.value.value);
		if (names.Count() == 1)
		{
			ShaderResult result = CreateShader(names[0], true, Text(), nullptr);
			if (result.kind == ShaderResult::GRADIENT && result.gradient)
			{
				shaderdoc::SetBlendLayerGradient(layer, *result.gradient);
				stored = true;
			}
		}
		else
			ConsolePrintf("Error: Wrong shader count: %s_%s %u\n", U(entry.name).c_str(), U(param.key).c_str(),
						  static_cast<unsigned>(names.Count()));
		if (!stored)
			ConsolePrintf("Error: TypeColorize shader error: %s_%s\n", U(entry.name).c_str(), U(param.key).c_str());
	}
}

Bool XmlShader::ApplyLayerParameters(const ShaderMap& entry, BlendLayerNode* layer)
{
	for (const ParamMap::Node& node : entry.params)
	{
		const XmlParam& param = node.value;
		if (param.c4dId == 0)
		{
			// A folder's SHADERS key holds its children and has no id on purpose, so it is not
			// reported.
			if (!(entry.id == KIND_FOLDER && NameIs(node.key, "SHADERS")))
				ReportParameterWithoutId(entry, node.key);
			continue;
		}
		// Links are the colorize layer's gradients, which it takes apart.
		SetOwnValue(
			Where(entry, node.key), node.key, param,
			[&](const Value& value) { shaderdoc::SetBlendLayerValue(layer, param.c4dId, value); }, [](const Text&) {});
	}
	return true;
}

// ---- Variation shaders -----------------------------------------------------------------------

ShaderNode* XmlShader::CreateVariationShader(const ShaderMap& root, const Text& name, Bool asLayerShader)
{
	Built<ShaderNode> shader(shaderdoc::AllocateShader(TYPE_VARIATION_SHADER));
	if (!shader)
	{
		ConsolePrintf("Error: Cannot allocate Variation Shader: %s\n", U(name).c_str());
		return nullptr;
	}
	VariationData* data = shaderdoc::VariationDataOf(shader.get());
	if (!data)
	{
		ConsolePrintf("Cannot access variation shader: %s\n", U(name).c_str());
		return nullptr;
	}
	if (!asLayerShader)
		ApplyParentParameters(root, shader.get(), nullptr, ParentContext::STANDALONE);
	Int32 added = 0;
	for (const ParamMap::Node& entry : root.params)
	{
		const XmlParam& param = entry.value;
		if (param.c4dId != 0)
		{
			SetShaderParameter(root, shader.get(), entry.key, param);
			continue;
		}
		if (!IsVariationGroupKind(param.type))
		{
			ReportParameterWithoutId(root, entry.key);
			continue;
		}
		if (!IsText(param.value))
			continue;
		PtrArray<Text> names = SplitNames(param.value);
		Bool applied = false;
		if (names.Count() == 1)
			applied = ApplyVariationGroup(shader.get(), names[0], data, added);
		else
			ConsolePrintf("Error: Wrong shader count: %s_%s %u\n", U(root.name).c_str(), U(entry.key).c_str(),
						  static_cast<unsigned>(names.Count()));
		if (!applied)
			ConsolePrintf("Error: Variation SubShader error: %s_%s\n", U(root.name).c_str(), U(entry.key).c_str());
	}
	// When the data holds more slots than this build added, slot 0 is removed. For example, 3
	// added with 4 present leaves 3, and when nothing was added nothing is removed.
	if (added > 0 && shaderdoc::TextureSlotCount(data) > added)
		shaderdoc::RemoveTextureSlot(data, 0);
	return shader.release();
}

// Applies one variation group to the shader. Parameters with an id are set, and a slot list
// parameter with a single name adds its slots. The group is entered without a Step guard. The
// function returns false only when the group is missing or of the wrong kind.
Bool XmlShader::ApplyVariationGroup(ShaderNode* shader, const Text& name, VariationData* data, Int32& added)
{
	const ShaderMap* group = Find(name);
	if (!group)
	{
		ConsolePrintf("Error: Not found shader in tree: %s\n", U(name).c_str());
		return false;
	}
	if (!IsVariationGroupKind(group->id))
	{
		ConsolePrintf("Error: This is not Vari Shader: %s\n", U(name).c_str());
		return false;
	}
	for (const ParamMap::Node& entry : group->params)
	{
		const XmlParam& param = entry.value;
		if (param.c4dId != 0)
			SetShaderParameter(*group, shader, entry.key, param);
		else if (param.type == KIND_SLOT_LIST && IsText(param.value))
		{
			PtrArray<Text> names = SplitNames(param.value);
			if (names.Count() == 1)
				AddTextureSlots(names[0], data, added);
			else
				ConsolePrintf("Error: Wrong shader count: %s_%s %u\n", U(group->name).c_str(), U(entry.key).c_str(),
							  static_cast<unsigned>(names.Count()));
		}
		else
			ReportParameterWithoutId(*group, entry.key);
	}
	return true;
}

// Each name in a texture slot parameter becomes one slot, and only slots that were really added
// raise added.
Bool XmlShader::AddTextureSlots(const Text& name, VariationData* data, Int32& added)
{
	const ShaderMap* list = Find(name);
	if (!list)
	{
		ConsolePrintf("Error: Not found shader in tree: %s\n", U(name).c_str());
		return false;
	}
	if (list->id != KIND_SLOT_LIST)
	{
		ConsolePrintf("Error: This is not VSH Shader: %s\n", U(name).c_str());
		return false;
	}
	for (const ParamMap::Node& entry : list->params)
	{
		if (entry.value.type != KIND_TEXTURE_SLOT || !IsText(entry.value.value))
		{
			ReportParameterWithoutId(*list, entry.key);
			continue;
		}
		PtrArray<Text> names = SplitNames(entry.value.value);
		for (Int32 i = 0; i < names.Count(); ++i)
		{
			if (CreateTextureSlot(names[i], data))
				++added;
		}
	}
	return true;
}

// Reads one texture slot, whose defaults are active and probability 1.0. The texture must build
// into a plain shader. A second texture parameter replaces the first through reset, which frees
// the first. Built owns the shader until AddTextureSlot succeeds, and if that fails the shader is
// freed. A slot whose texture failed is still added, with a null shader.
Bool XmlShader::CreateTextureSlot(const Text& name, VariationData* data)
{
	const ShaderMap* entry = Find(name);
	if (!entry)
	{
		ConsolePrintf("Error: Not found shader in tree: %s\n", U(name).c_str());
		return false;
	}
	if (entry->id != KIND_TEXTURE_SLOT)
	{
		ConsolePrintf("Error: This is not Vari Shader: %s\n", U(name).c_str());
		return false;
	}
	Built<ShaderNode> shader;
	Bool active = true;
	Float64 probability = 1.0;
	for (const ParamMap::Node& node : entry->params)
	{
		const XmlParam& param = node.value;
		const std::string where = Where(*entry, node.key);
		switch (param.c4dId)
		{
			case SLOT_TEXTURE:
			{
				if (!IsText(param.value))
					break;
				PtrArray<Text> names = SplitNames(param.value);
				if (names.Count() == 1)
				{
					ShaderResult result = CreateShader(names[0], false, Text(), nullptr);
					if (result.kind == ShaderResult::SHADER && result.shader)
						shader.reset(result.TakeShader());
				}
				else
					ConsolePrintf("Error: Wrong shader count: %s %u\n", where.c_str(), static_cast<unsigned>(names.Count()));
				if (!shader)
					ConsolePrintf("Error: SubShader error: %s\n", where.c_str());
				break;
			}
			case SLOT_ACTIVE:
				if (ValueKind(param.value) == VALUE_INT)
					active = IntOfValue(param.value) != 0;
				else
					ConsolePrintf("Error: Wrong VariShader 'ACT' data: %s\n", where.c_str());
				break;
			case SLOT_PROBABILITY:
				if (ValueKind(param.value) == VALUE_REAL)
					probability = RealOfValue(param.value);
				else
					ConsolePrintf("Error: Wrong VariShader 'PRO' data: %s\n", where.c_str());
				break;
			default:
				ConsolePrintf("Error: Unknown parameter Id in VariationData: %d %s\n", static_cast<int>(param.c4dId),
							  U(node.key).c_str());
				break;
		}
	}
	if (!shaderdoc::AddTextureSlot(data, shader.get(), active, probability))
		return false;
	shader.release();
	return true;
}

// ---- Reflectance layers ----------------------------------------------------------------------

void XmlShader::CreateReflectanceLayers(const ShaderMap& root, MaterialNode* material)
{
	// Every parameter of the layer list names one or more layer entries. The parameter key is
	// passed on as the exporter name, and only layer kinds are guarded against loops.
	for (const ParamMap::Node& entry : root.params)
	{
		if (!IsText(entry.value.value))
		{
			ConsolePrintf("Error: Root Reflections layer type is wrong: %s_%s\n", U(root.name).c_str(), U(entry.key).c_str());
			continue;
		}
		PtrArray<Text> names = SplitNames(entry.value.value);
		for (Int32 i = 0; i < names.Count(); ++i)
		{
			const ShaderMap* layerEntry = Find(names[i]);
			if (!layerEntry)
			{
				ConsolePrintf("Error: Missing Reflection layer ShaderRoot: %s\n", U(names[i]).c_str());
				continue;
			}
			// A layer is built under its name, so that its parts cannot lead back to it.
			Step step(*this, layerEntry, names[i], IsLayerKind(layerEntry->id));
			if (step && !CreateReflectanceLayer(*layerEntry, names[i], entry.key, material))
				ConsolePrintf("Error: Cannot create Reflection Shader: %s\n", U(names[i]).c_str());
		}
	}
}

ReflectanceLayer* XmlShader::CreateReflectanceLayer(const ShaderMap& entry, const Text& name, const Text& exporterName,
													 MaterialNode* material)
{
	if (!IsLayerKind(entry.id))
	{
		ConsolePrintf("Error: This is not RefLayer: %s\n", U(name).c_str());
		return nullptr;
	}
	if (!material)
	{
		ConsolePrintf("Error: Reflection Layer Material missing: %s\n", U(name).c_str());
		return nullptr;
	}
	if (layerCounter == 0 && shaderdoc::ReflectanceLayerCount(material) != 0)
		shaderdoc::RemoveReflectanceLayers(material);
	++layerCounter;
	const Bool below16 = IsBelowVersion16();
	const Text exporter = UpperKey(exporterName);
	// Below 1.6 only the exporter name REFLAYERT marks a transparency layer, and from 1.6 on only
	// the transparency kind does.
	const Bool transparency = below16 ? NameIs(exporter, "REFLAYERT") : entry.id == KIND_TRANSPARENCY_LAYER;
	ReflectanceLayer* layer = transparency ? shaderdoc::FindTransparencyLayer(material) : nullptr;
	if (!layer)
		layer = shaderdoc::NewReflectanceLayer(material);
	if (!layer)
	{
		ConsolePrintf("Error: Cannot add Reflection Layer: %s\n", U(name).c_str());
		return nullptr;
	}
	if (transparency)
	{
		shaderdoc::SetReflectanceLayerName(layer, mirc4d::TextLiteral(" * Transparency *"));
		shaderdoc::SetReflectanceLayerFlags(layer, shaderdoc::ReflectanceLayerFlags(layer) | LAYER_FLAG_TRANSPARENCY);
	}
	else if (!below16)
		shaderdoc::SetReflectanceLayerName(layer, mirc4d::TextConcat(mirc4d::TextLiteral("Layer "), StringFromInt(layerCounter)));
	else if (NameIs(exporter, "REFLAYER1"))
		shaderdoc::SetReflectanceLayerName(layer, mirc4d::TextLiteral("Layer 1"));
	else if (NameIs(exporter, "REFLAYER2"))
		shaderdoc::SetReflectanceLayerName(layer, mirc4d::TextLiteral("Layer 2"));
	else
		ConsolePrintf("Warning: Invalid Reflection Shader gdlName: %s\n", U(exporterName).c_str());
	shaderdoc::MarkReflectanceLayersAdded(material);
	ApplyReflectanceParameters(entry, layer, material);
	return layer;
}

// Parameter ids are offset by the layer's base id and written to the material itself. Links are
// built and placed into the material at that offset id. Layer part entries are followed
// recursively under a Step guard, and STATE switches the active bit.
Bool XmlShader::ApplyReflectanceParameters(const ShaderMap& entry, ReflectanceLayer* layer, MaterialNode* material)
{
	const Int32 base = shaderdoc::ReflectanceDataIdBase(layer);
	for (const ParamMap::Node& node : entry.params)
	{
		const XmlParam& param = node.value;
		const std::string where = Where(entry, node.key);
		if (param.c4dId != 0)
		{
			const Int32 id = base + param.c4dId;
			SetOwnValue(
				where, node.key, param, [&](const Value& value) { shaderdoc::SetValue(material, id, value); },
				[&](const Text& text) {
					PtrArray<Text> names = SplitString(text, mirc4d::TextLiteral(","));
					for (Int32 i = 0; i < names.Count(); ++i)
					{
						ShaderResult result = CreateShader(names[i], false, Text(), nullptr);
						if (!PlaceInMaterial(material, id, result))
							ConsolePrintf("Error: Cannot set shader: %s %s\n", where.c_str(), U(names[i]).c_str());
					}
				});
			continue;
		}
		if (IsLayerPartType(param.type))
		{
			if (IsEmptyValue(param.value))
				continue;
			const ShaderMap* part = IsText(param.value) ? Find(TextOfValue(param.value)) : nullptr;
			if (!part)
			{
				ConsolePrintf("Error: Cannot set Reflection SubShader: %s\n", where.c_str());
				continue;
			}
			Step step(*this, part, TextOfValue(param.value));
			if (step)
				ApplyReflectanceParameters(*part, layer, material);
			continue;
		}
		if (IsLayerKind(entry.id) && NameIs(node.key, "STATE"))
		{
			if (ValueKind(param.value) != VALUE_INT)
			{
				ConsolePrintf("Error: Cannot set Reflection State: %s\n", where.c_str());
				continue;
			}
			const Int32 flags = shaderdoc::ReflectanceLayerFlags(layer);
			// For example, flags 10 (8 | 2) with STATE 0 become 8, and flags 8 with STATE 1 become
			// 10.
			shaderdoc::SetReflectanceLayerFlags(
				layer, IntOfValue(param.value) != 0 ? (flags | LAYER_FLAG_ACTIVE) : (flags & ~LAYER_FLAG_ACTIVE));
			continue;
		}
		ReportParameterWithoutId(entry, node.key);
	}
	return true;
}

XMLMAP_END
