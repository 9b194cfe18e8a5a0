// The shader builder: turns the collected shader of a name (an entry of the collector's shader
// tree) into what the document needs: a shader node (simple, layer and variation shaders), a
// gradient or spline value, or reflectance layers of a material, and places it into a parameter
// of a material or of the shader that names it. Parameters of shaders name further shaders, so
// building follows names through the tree.
//
// One source serves both deliverables. Each build supplies the document it builds into through its
// seam (KIRVO_import_XmlShaderSeam.h: the node, gradient, spline, layer and variation types, and
// the operations declared in namespace shaderdoc below) and passes in the profile of its shader
// tables: the material library builds every kind, the plug-in's lights only gradients.
//
// Following names: an entry that is reached again while it is still being built (through links,
// parameter groups, layer folders, alpha gradients or reflectance parts) is refused with
// "Warning: Shader link loops back to shader: <name>", and names nested deeper than kMaxDepth with
// "Warning: Shader links nested too deeply: <name>"; the name then counts as one that could not be
// built. A name is built again each time it is named, so that entries naming the next ones several
// times would multiply without end: after kMaxSteps names followed for one material or light,
// every further one is refused ("Warning: Too many shaders named in one material: <name>", once). Every other fault is one console line, and building goes on with the next parameter or
// name: nothing stops a material.
#pragma once

#include "KIRVO_import_XmlCollector.h"
#include "KIRVO_import_XmlShaderSeam.h"

XMLMAP_BEGIN

// The kind numbering of one build's shader tables.
struct ShaderProfile
{
	// Kinds built as colour gradients; the one of them that takes an alpha gradient ("ALPHA").
	Int32 gradientKinds[4];
	Int32 alphaGradientKind;
	// Gradient knot kinds, also the value types that a gradient's "KNOTS" list carries.
	Int32 knotKinds[2];
	// The bitmap shader kind, on which "ALPHAONLY", "MIRRORX" and "MIRRORY" pass without an id.
	Int32 imageKind;
	// Every kind but the gradients is refused with "Error: Shader without allocation".
	Bool gradientsOnly;

	Bool IsGradientKind(Int32 kind) const;
	Bool IsKnotKind(Int32 kind) const;
};

// Sets a collected value through set(value), unless it has none (neither the records nor the tables
// give one): the material, shader or layer then keeps the entry it has of its own.
template <typename Set>
void SetCollectedValue(const Value& value, Set set)
{
	if (ValueKind(value) != VALUE_NONE)
		set(value);
}

// The material library's tables: every kind is built.
extern const ShaderProfile kMaterialShaderProfile;
// The plug-in's light tables: gradients only.
extern const ShaderProfile kLightShaderProfile;

// One knot of a colour gradient as the builder fills it.
struct GradientKnotValues
{
	Float64 color[3] = {1.0, 1.0, 1.0};
	Float64 brightness = 1.0;
	Float64 position = 0.0;
	Float64 bias = 0.5;
	Int32 interpolation = 2;
};

// One knot of a spline curve as the builder fills it (z of every vector is 0).
struct SplineKnotValues
{
	Float64 x = 0.0;
	Float64 y = 0.0;
	Float64 leftX = 0.0;
	Float64 leftY = 0.0;
	Float64 rightX = 0.0;
	Float64 rightY = 0.0;
	Int32 interpolation = 0;
};

// The document operations the builder uses, defined by each build beside its seam. Allocations
// answer nullptr when they fail or when the build's document has no such thing.
namespace shaderdoc {

ShaderNode* AllocateShader(Int32 type);
void FreeShader(ShaderNode* shader);
// A one-level parameter of a material or shader.
void SetValue(Node* node, Int32 id, const Value& value);
// Links the shader under id in the node's data container.
void LinkShader(Node* node, Int32 id, ShaderNode* shader);
// Puts the shader first in the node's shader list; false when the node keeps no shaders.
Bool InsertShaderFirst(Node* node, ShaderNode* shader);
// Makes the shader the last child of parent.
void AppendShaderUnder(ShaderNode* parent, ShaderNode* child);

GradientData* AllocateGradient();
void FreeGradient(GradientData* gradient);
void AddGradientKnot(GradientData* gradient, const GradientKnotValues& knot);
void SetGradientValue(GradientData* gradient, Int32 id, const Value& value);
// The gradient's alpha gradient, made empty when it has none.
GradientData* EnsureAlphaGradient(GradientData* gradient);
// A copy of the gradient as the value under id in the node's data container.
void StoreGradient(Node* node, Int32 id, const GradientData& gradient);

SplineData* AllocateSpline();
void FreeSpline(SplineData* spline);
// count knots spread evenly on the diagonal; false when they cannot be made.
Bool SetSplineKnotCount(SplineData* spline, Int32 count);
void SetSplineKnot(SplineData* spline, Int32 index, const SplineKnotValues& knot);
void StoreSpline(Node* node, Int32 id, const SplineData& spline);

BlendList* AllocateBlendList();
void FreeBlendList(BlendList* list);
// A new layer of the kind at the end of the list.
BlendLayerNode* CreateBlendLayer(BlendList* list, Int32 kind, Int32 id);
void SetBlendLayerValue(BlendLayerNode* layer, Int32 id, const Value& value);
// The layers of from become the folder's children, in order; from is left empty.
Bool MoveBlendLayers(BlendList* from, BlendLayerNode* folder);
void LinkBlendLayerShader(BlendLayerNode* layer, ShaderNode* shader);
void SetBlendLayerGradient(BlendLayerNode* layer, const GradientData& gradient);
// A copy of the layer stack as the shader's parameter id.
void StoreBlendList(ShaderNode* shader, Int32 id, const BlendList& list);

VariationData* VariationDataOf(ShaderNode* shader);
// The slot joins the data (its shader becomes a child of the variation shader); false when refused.
Bool AddTextureSlot(VariationData* data, ShaderNode* shader, Bool active, Float64 probability);
Int32 TextureSlotCount(VariationData* data);
void RemoveTextureSlot(VariationData* data, Int32 index);

// The material's reflectance layers besides the transparency layer.
Int32 ReflectanceLayerCount(MaterialNode* material);
// Removes them all; the transparency layer stays.
void RemoveReflectanceLayers(MaterialNode* material);
ReflectanceLayer* FindTransparencyLayer(MaterialNode* material);
// nullptr when the material holds its most layers or has none.
ReflectanceLayer* NewReflectanceLayer(MaterialNode* material);
// The first material parameter of the layer's block.
Int32 ReflectanceDataIdBase(const ReflectanceLayer* layer);
void SetReflectanceLayerName(ReflectanceLayer* layer, const Text& name);
Int32 ReflectanceLayerFlags(const ReflectanceLayer* layer);
void SetReflectanceLayerFlags(ReflectanceLayer* layer, Int32 flags);
// Marks the material as one whose reflectance layers were made here.
void MarkReflectanceLayersAdded(MaterialNode* material);

} // namespace shaderdoc

// What building a name gave. The result owns its shader, gradient and spline until a placement
// takes them; whatever is still held is freed with the result.
struct ShaderResult
{
	enum Kind : Int32
	{
		NONE = 0,
		SHADER = 1,
		GRADIENT = 2,
		SPLINE = 3,
		LAYER_IMAGE_ALPHA = 4,
		REFLECTANCE_LAYER = 5,
		APPLIED = 6,  // the work is done in the material: nothing to place
	};

	ShaderResult() = default;
	ShaderResult(ShaderResult&& other) noexcept;
	ShaderResult& operator=(ShaderResult&& other) noexcept;
	ShaderResult(const ShaderResult&) = delete;
	ShaderResult& operator=(const ShaderResult&) = delete;
	~ShaderResult();

	// The shader, no longer owned by the result.
	ShaderNode* TakeShader();
	void Release();

	Text name;
	Kind kind = NONE;
	ReflectanceLayer* layer = nullptr;  // belongs to the material
	ShaderNode* shader = nullptr;
	GradientData* gradient = nullptr;
	SplineData* spline = nullptr;
};

class XmlShader
{
public:
	static constexpr Int32 kMaxDepth = 32;
	static constexpr Int32 kMaxSteps = 10000;

	// The helper (maps and enum lookups) and the shader tree of one material or light are borrowed;
	// the scheme version (enum maps and reflectance naming) and the build's profile are copied.
	XmlShader(XmlHelper* helper, const ShaderTree* shaders, const XmlVersion& version, const ShaderProfile& profile);
	XmlShader(const XmlShader&) = delete;
	XmlShader& operator=(const XmlShader&) = delete;

	// Builds what the named entry describes. paramName and material are only used by reflectance
	// layers (the root parameter that names them and the material that gets them).
	ShaderResult CreateShader(const Text& name, Bool asLayerShader, const Text& paramName, MaterialNode* material);
	// Puts a result into a parameter of a material (the light object in the plug-in); false with
	// "Error: Cannot set shader: '<name>'" when there is nothing to put or the kind is refused.
	Bool PlaceInMaterial(MaterialNode* material, Int32 id, ShaderResult& result);
	// Puts a result into the parameter param of a shader, the new shader as its last child.
	Bool PlaceInShader(ShaderNode* shader, const XmlParam& param, ShaderResult& result);

	// Reflectance layers made so far for the material.
	Int32 LayerCount() const { return layerCounter; }

	// The combined image-alpha value of the four flags of an "ImgAlpha" entry.
	struct ImageAlphaFlags
	{
		Int32 invertImage = 0;
		Int32 useAlpha = 0;
		Int32 invertAlpha = 0;
		Int32 alphaFromRgb = 0;
		Int32 Combined() const;
	};

private:
	enum class ParentContext
	{
		STANDALONE,
		LAYER,
	};

	// Marks an entry as being built while it lives; false (with the warning) when it is already
	// being built or the names are nested too deeply. A step that is not needed marks nothing.
	class Step
	{
	public:
		Step(XmlShader& builder, const ShaderMap* entry, const Text& name, Bool needed = true);
		~Step();
		Step(const Step&) = delete;
		Step& operator=(const Step&) = delete;
		explicit operator bool() const { return entered; }

	private:
		XmlShader& builder;
		Bool entered;
		Bool counted;
	};

	const ShaderMap* Find(const Text& name) const;
	Bool IsBelowVersion16() const;

	// Parameters shared by every kind.
	void SetShaderParameter(const ShaderMap& root, ShaderNode* shader, const Text& name, const XmlParam& param);
	void SetShaderValue(const ShaderMap& root, ShaderNode* shader, const Text& name, const XmlParam& param, Bool splitEmpty);
	// A parameter's own value through set(value): a value that is not text as it is (no value keeps
	// the entry the node has), an enum name as its value, a file name as it is; the text of a link
	// goes to link(text), any other text is reported. where is "<entry>_<parameter>" for the messages.
	template <typename Set, typename Link>
	void SetOwnValue(const std::string& where, const Text& name, const XmlParam& param, Set set, Link link);
	// The enum value of a parameter's text, or -1 with "Error: Not found enum value: <where>".
	Int32 EnumOf(const XmlParam& param, const std::string& where);
	Bool ApplyShaderParameters(const ShaderMap& root, ShaderNode* shader);
	void ApplyParentParameters(const ShaderMap& root, ShaderNode* shader, BlendLayerNode* layer, ParentContext context);
	void ReportParameterWithoutId(const ShaderMap& root, const Text& name);
	ShaderNode* CreateSimpleShader(const ShaderMap& root, const Text& name, Bool asLayerShader);
	const ShaderMap* FindImageAlpha(const XmlParam& param);
	Bool CheckImageAlpha(const XmlParam& param);
	ImageAlphaFlags ReadImageAlphaFlags(const ShaderMap& root);

	// Gradients and splines.
	Bool FillGradient(const ShaderMap& root, GradientData* gradient);
	GradientKnotValues BuildGradientKnot(const ShaderMap& root);
	SplineData* BuildSpline(const ShaderMap& root);
	Bool BuildSplineKnot(const ShaderMap& root, SplineData* spline, Int32 index);

	// Layer shaders.
	ShaderNode* CreateLayerShader(const ShaderMap& root, const Text& name, Bool asLayerShader);
	Bool CreateBlendLayer(ShaderNode* layerShader, BlendList* list, const Text& name, Int32 id);
	Bool FillBlendLayer(ShaderNode* layerShader, const ShaderMap& entry, const Text& name, Int32 kind, BlendLayerNode* layer);
	Bool FillBlendFolder(ShaderNode* layerShader, const ShaderMap& entry, BlendLayerNode* folder);
	void ApplyColorizeGradients(const ShaderMap& entry, BlendLayerNode* layer);
	Bool ApplyLayerParameters(const ShaderMap& entry, BlendLayerNode* layer);
	Int32 BlendLayerKind(const ShaderMap& entry) const;

	// Variation shaders.
	ShaderNode* CreateVariationShader(const ShaderMap& root, const Text& name, Bool asLayerShader);
	Bool ApplyVariationGroup(ShaderNode* shader, const Text& name, VariationData* data, Int32& added);
	Bool AddTextureSlots(const Text& name, VariationData* data, Int32& added);
	Bool CreateTextureSlot(const Text& name, VariationData* data);

	// Reflectance layers.
	void CreateReflectanceLayers(const ShaderMap& root, MaterialNode* material);
	ReflectanceLayer* CreateReflectanceLayer(const ShaderMap& entry, const Text& name, const Text& exporterName,
											 MaterialNode* material);
	Bool ApplyReflectanceParameters(const ShaderMap& entry, ReflectanceLayer* layer, MaterialNode* material);

	XmlHelper* xmlHelper;
	const ShaderTree* tree;
	XmlVersion version;
	ShaderProfile profile;
	Int32 layerCounter = 0;
	// The entries being built, innermost last.
	const ShaderMap* path[kMaxDepth] = {};
	Int32 depth = 0;
	// Names followed so far.
	Int32 steps = 0;
};

XMLMAP_END
