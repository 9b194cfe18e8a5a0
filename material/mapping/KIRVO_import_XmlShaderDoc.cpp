// The shader builder's document in the material library: the scene document's nodes and custom
// data types.
#include "KIRVO_import_XmlShader.h"

#include "c4d_materialreflections.h"

XMLMAP_BEGIN

namespace shaderdoc {

namespace {

using scenelib::ParameterId;
using scenelib::ParameterIdLevel;

// The colorize layer's gradient parameter.
constexpr Int32 kColorizeGradient = 2001;

scenelib::Material* StandardMaterial(MaterialNode* material)
{
	return dynamic_cast<scenelib::Material*>(material);
}

// Stores a copy of a custom value under the one-level id {id, 0, 0} of the node's data container.
void StoreCustom(Node* node, Int32 id, Int32 type, const void* object)
{
	// The value is stored only if its tag came out as the requested type, i.e. the custom object
	// was accepted; otherwise nothing is written and the caller is not told.
	Value value(type, object);
	if (value.TypeTag() == type)
		node->DataContainer().SetValueByParameterId(ParameterId(ParameterIdLevel(id)), value);
}

} // namespace

ShaderNode* AllocateShader(Int32 type)
{
	return scenelib::BaseShader::Allocate(type);
}

void FreeShader(ShaderNode* shader)
{
	scenelib::BaseShader::Free(shader);
}

void SetValue(Node* node, Int32 id, const Value& value)
{
	node->SetParameterValue(ParameterId(ParameterIdLevel(id)), value);
}

void LinkShader(Node* node, Int32 id, ShaderNode* shader)
{
	node->DataContainer().SetLink(id, shader);
}

Bool InsertShaderFirst(Node* node, ShaderNode* shader)
{
	// Answers true whatever the insertion did.
	node->InsertShader(shader, nullptr);
	return true;
}

void AppendShaderUnder(ShaderNode* parent, ShaderNode* child)
{
	child->AppendUnder(parent);
}

GradientData* AllocateGradient()
{
	return scenelib::ColorGradient::Allocate();
}

void FreeGradient(GradientData* gradient)
{
	scenelib::ColorGradient::Free(gradient);
}

void AddGradientKnot(GradientData* gradient, const GradientKnotValues& values)
{
	scenelib::ColorGradientKnot knot;
	knot.color = scenelib::Vector3(values.color[0], values.color[1], values.color[2]);
	knot.brightness = values.brightness;
	knot.position = values.position;
	knot.bias = values.bias;
	knot.interpolation = values.interpolation;
	gradient->AddKnot(knot);
}

void SetGradientValue(GradientData* gradient, Int32 id, const Value& value)
{
	gradient->SetGradientParameter(id, value);
}

GradientData* EnsureAlphaGradient(GradientData* gradient)
{
	return gradient->EnsureAlphaGradient();
}

void StoreGradient(Node* node, Int32 id, const GradientData& gradient)
{
	StoreCustom(node, id, scenelib::ColorGradient::kTypeId, &gradient);
}

SplineData* AllocateSpline()
{
	return scenelib::SplineCurve::Allocate();
}

void FreeSpline(SplineData* spline)
{
	scenelib::SplineCurve::Free(spline);
}

Bool SetSplineKnotCount(SplineData* spline, Int32 count)
{
	return spline->SetKnotCount(count);
}

void SetSplineKnot(SplineData* spline, Int32 index, const SplineKnotValues& values)
{
	scenelib::SplineCurveKnot* knot = spline->KnotAt(index);
	if (!knot)
		return;
	knot->position = scenelib::Vector3(values.x, values.y, 0.0);
	knot->leftTangent = scenelib::Vector3(values.leftX, values.leftY, 0.0);
	knot->rightTangent = scenelib::Vector3(values.rightX, values.rightY, 0.0);
	knot->interpolation = values.interpolation;
}

void StoreSpline(Node* node, Int32 id, const SplineData& spline)
{
	StoreCustom(node, id, scenelib::SplineCurve::kTypeId, &spline);
}

BlendList* AllocateBlendList()
{
	return scenelib::iBlendDataType::Allocate();
}

void FreeBlendList(BlendList* list)
{
	scenelib::iBlendDataType::Free(list);
}

BlendLayerNode* CreateBlendLayer(BlendList* list, Int32 kind, Int32 id)
{
	return list->Layers()->CreateLayer(kind, id, true);
}

void SetBlendLayerValue(BlendLayerNode* layer, Int32 id, const Value& value)
{
	layer->SetLayerParameter(id, value);
}

Bool MoveBlendLayers(BlendList* from, BlendLayerNode* folder)
{
	// Only a folder layer has a child list; for any other kind nothing moves and the source list
	// keeps its layers.
	if (folder->Kind() != scenelib::kBlendFolder)
		return false;
	scenelib::CBlendLayers* source = from->Layers();
	scenelib::CBlendLayers* children = static_cast<scenelib::BlendFolder*>(folder)->Children();
	scenelib::BlendLayer* last = nullptr;
	Bool moved = true;
	// Always taking the first layer after unlinking it drains the source front to back. With last
	// set to each inserted layer, source A, B, C arrive in the folder as A, B, C.
	while (source->Count() > 0)
	{
		scenelib::BlendLayer* layer = source->LayerAt(0);
		source->UnlinkLayer(layer);
		if (!children->InsertLayer(layer, last, 2))
		{
			// Out of the list and in no other: it goes.
			scenelib::DeleteObject(layer);
			// The loop still runs on, so the source list always ends empty; one failed insert
			// makes the whole call answer false even when the others moved.
			moved = false;
			continue;
		}
		last = layer;
	}
	return moved;
}

void LinkBlendLayerShader(BlendLayerNode* layer, ShaderNode* shader)
{
	// Only a shader layer can link a shader; for other layer kinds the call does nothing.
	if (layer->Kind() == scenelib::kBlendShader)
		static_cast<scenelib::BlendShader*>(layer)->SetLinkedNode(shader);
}

void SetBlendLayerGradient(BlendLayerNode* layer, const GradientData& gradient)
{
	const Value value(scenelib::ColorGradient::kTypeId, &gradient);
	// As in StoreCustom, the gradient is set only when the value really took the gradient type.
	if (value.TypeTag() == scenelib::ColorGradient::kTypeId)
		layer->SetLayerParameter(kColorizeGradient, value);
}

void StoreBlendList(ShaderNode* shader, Int32 id, const BlendList& list)
{
	Value value;
	// The shader parameter changes only when the blend list could be stored as custom data; on
	// failure it keeps its old value.
	if (value.StoreCustomData(scenelib::iBlendDataType::kTypeId, &list))
		shader->SetParameterById(id, value);
}

VariationData* VariationDataOf(ShaderNode* shader)
{
	// The attached data is cast only for a variation shader; for any other shader the caller gets
	// nullptr and must check it before adding slots.
	return shader->StoredType() == scenelib::kVariationShaderType
			   ? static_cast<scenelib::VariationShaderData*>(shader->AttachedData())
			   : nullptr;
}

Bool AddTextureSlot(VariationData* data, ShaderNode* shader, Bool active, Float64 probability)
{
	scenelib::TextureSlot slot;
	slot.shader = shader;
	slot.active = active;
	slot.probability = probability;
	return data->AddTextureSlot(slot);
}

Int32 TextureSlotCount(VariationData* data)
{
	return data->TextureSlotCount();
}

void RemoveTextureSlot(VariationData* data, Int32 index)
{
	data->RemoveTextureSlot(index);
}

Int32 ReflectanceLayerCount(MaterialNode* material)
{
	// A material that is not the standard material has no reflectance layers here and counts as 0.
	scenelib::Material* standard = StandardMaterial(material);
	return standard ? standard->ReflectanceLayerCount() : 0;
}

void RemoveReflectanceLayers(MaterialNode* material)
{
	// For a non-standard material this does nothing.
	if (scenelib::Material* standard = StandardMaterial(material))
		standard->RemoveReflectanceLayers();
}

ReflectanceLayer* FindTransparencyLayer(MaterialNode* material)
{
	scenelib::Material* standard = StandardMaterial(material);
	// Both this and NewReflectanceLayer answer nullptr for a non-standard material.
	return standard ? standard->FindTransparencyLayer() : nullptr;
}

ReflectanceLayer* NewReflectanceLayer(MaterialNode* material)
{
	scenelib::Material* standard = StandardMaterial(material);
	return standard ? standard->NewReflectanceLayer() : nullptr;
}

Int32 ReflectanceDataIdBase(const ReflectanceLayer* layer)
{
	return layer->DataIdBase();
}

void SetReflectanceLayerName(ReflectanceLayer* layer, const Text& name)
{
	layer->SetLayerName(name);
}

Int32 ReflectanceLayerFlags(const ReflectanceLayer* layer)
{
	return layer->LayerFlags();
}

void SetReflectanceLayerFlags(ReflectanceLayer* layer, Int32 flags)
{
	layer->SetLayerFlags(flags);
}

void MarkReflectanceLayersAdded(MaterialNode* material)
{
	// This sets a flag in the material's data container; it does not add or check any layer
	// itself.
	material->DataContainer().SetBool(scenelib::kReflectanceLayersAdded, true);
}

} // namespace shaderdoc

XMLMAP_END
