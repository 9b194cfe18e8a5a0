// The shader builder's document in the plug-in: host shaders and colour gradients. The host has no
// spline curves, layer stacks, variation data or reflectance layers: none can be made, and the
// operations on them are never reached with one.
#include "KIRVO_import_XmlShader.h"

XMLMAP_BEGIN

namespace shaderdoc {

ShaderNode* AllocateShader(Int32 type)
{
	// Paired with FreeShader for a shader that never gets placed under a material or another
	// shader.
	return BaseShader::Alloc(type);
}

void FreeShader(ShaderNode* shader)
{
	BaseShader::Free(shader);
}

void SetValue(Node* node, Int32 id, const Value& value)
{
	// Goes through SetParameter with a one-level DescID, unlike LinkShader, which writes the link
	// straight into the node's container.
	node->SetParameter(DescID(id), value);
}

void LinkShader(Node* node, Int32 id, ShaderNode* shader)
{
	node->GetDataInstance()->SetLink(id, shader);
}

Bool InsertShaderFirst(Node* node, ShaderNode* shader)
{
	// Only a material or a shader can take the shader. Any other node answers false and leaves the
	// shader unplaced.
	if (BaseMaterial* material = dynamic_cast<BaseMaterial*>(node))
	{
		material->InsertShader(shader);
		return true;
	}
	if (BaseShader* owner = dynamic_cast<BaseShader*>(node))
	{
		owner->InsertShader(shader);
		return true;
	}
	return false;
}

void AppendShaderUnder(ShaderNode* parent, ShaderNode* child)
{
	// InsertUnderLast appends, so children keep the order in which they are added.
	child->InsertUnderLast(parent);
}

GradientData* AllocateGradient()
{
	return Gradient::Alloc();
}

void FreeGradient(GradientData* gradient)
{
	Gradient::Free(gradient);
}

void AddGradientKnot(GradientData* gradient, const GradientKnotValues& values)
{
	GradientKnot knot;
	// The three colour components become one host vector. Brightness, position, bias and
	// interpolation pass through unchanged.
	knot.col = Vector(values.color[0], values.color[1], values.color[2]);
	knot.brightness = values.brightness;
	knot.pos = values.position;
	knot.bias = values.bias;
	knot.interpolation = values.interpolation;
	gradient->InsertKnot(knot);
}

// The host's gradient keeps nothing but its knots.
void SetGradientValue(GradientData*, Int32, const Value&)
{
}

GradientData* EnsureAlphaGradient(GradientData*)
{
	// The host has no alpha gradient, so callers receive nullptr and have nothing to fill.
	return nullptr;
}

void StoreGradient(Node* node, Int32 id, const GradientData& gradient)
{
	// The gradient reaches the node as gradient custom data, set through SetParameter like
	// SetValue.
	node->SetParameter(DescID(id), GeData(CUSTOMDATATYPE_GRADIENT, gradient));
}

SplineData* AllocateSpline()
{
	// No spline is ever made, so the spline calls below only answer false or do nothing.
	return nullptr;
}

void FreeSpline(SplineData*)
{
}

Bool SetSplineKnotCount(SplineData*, Int32)
{
	return false;
}

void SetSplineKnot(SplineData*, Int32, const SplineKnotValues&)
{
}

void StoreSpline(Node*, Int32, const SplineData&)
{
}

BlendList* AllocateBlendList()
{
	// A null list means no layer is ever created, moved or stored.
	return nullptr;
}

void FreeBlendList(BlendList*)
{
}

BlendLayerNode* CreateBlendLayer(BlendList*, Int32, Int32)
{
	return nullptr;
}

void SetBlendLayerValue(BlendLayerNode*, Int32, const Value&)
{
}

Bool MoveBlendLayers(BlendList*, BlendLayerNode*)
{
	return false;
}

void LinkBlendLayerShader(BlendLayerNode*, ShaderNode*)
{
}

void SetBlendLayerGradient(BlendLayerNode*, const GradientData&)
{
}

void StoreBlendList(ShaderNode*, Int32, const BlendList&)
{
}

VariationData* VariationDataOf(ShaderNode*)
{
	// Without variation data, a slot count of 0 and a false AddTextureSlot leave any slot loop
	// empty.
	return nullptr;
}

Bool AddTextureSlot(VariationData*, ShaderNode*, Bool, Float64)
{
	return false;
}

Int32 TextureSlotCount(VariationData*)
{
	return 0;
}

void RemoveTextureSlot(VariationData*, Int32)
{
}

Int32 ReflectanceLayerCount(MaterialNode*)
{
	// Zero layers and a null transparency or new layer leave the reflectance steps with nothing to
	// change. The flags and the data id base read as 0.
	return 0;
}

void RemoveReflectanceLayers(MaterialNode*)
{
}

ReflectanceLayer* FindTransparencyLayer(MaterialNode*)
{
	return nullptr;
}

ReflectanceLayer* NewReflectanceLayer(MaterialNode*)
{
	return nullptr;
}

Int32 ReflectanceDataIdBase(const ReflectanceLayer*)
{
	return 0;
}

void SetReflectanceLayerName(ReflectanceLayer*, const Text&)
{
}

Int32 ReflectanceLayerFlags(const ReflectanceLayer*)
{
	return 0;
}

void SetReflectanceLayerFlags(ReflectanceLayer*, Int32)
{
}

void MarkReflectanceLayersAdded(MaterialNode*)
{
}

} // namespace shaderdoc

XMLMAP_END
