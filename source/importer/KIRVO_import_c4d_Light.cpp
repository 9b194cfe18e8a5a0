/*
 * Turns the scene's light records into host light objects. CreateLights walks the free lights
 * under a lights null below the import root, and CreateElementLights puts one element's lights
 * under that element's object. Both go through CreateLight, which maps the record's parameter
 * block through LightData when there is a block and the mapping could be prepared, and otherwise
 * allocates a plain light. PlaceLight then names, positions, inserts and layers the light, and for
 * any light type other than 0 links it to a target null through a target tag. The map, the helper
 * and the cache are made at the first block and shared by every later light of the run.
 */
#include "KIRVO_import_c4d_Light.h"

#include <cmath>
#include <new>

#include "c4d_basedocument.h"
#include "c4d_baseobject.h"
#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Camera.h"
#include "KIRVO_import_c4d_LightData.h"
#include "KIRVO_import_c4d_Scene.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Placement.h"
#include "KIRVO_import_c4d_Util.h"
#include "KIRVO_import_XmlHelper.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

using kirvo::plugin::XmlHelper;
using kirvo::plugin::XmlMap;

namespace {

constexpr Int32 IDS_STATUS_LIGHTS = 10905;
constexpr Int32 IDS_NAME_LIGHTS = 13000;
constexpr Int32 IDS_NAME_TARGET = 13005;
constexpr Int32 IDS_NAME_ELEMENT_LIGHT = 13008;
constexpr const char* kDashes55 = "-------------------------------------------------------";

// Whose values a warning names.
String Owner(const SceneLight& record)
{
	// Used as the owner in the warnings of FiniteOrZero, so a warning names the light it came
	// from.
	return String("Light ") + record.name;
}

} // namespace

Light::Light(const Scene& aScene, Attrib* aAttrib, Parameters* aParameters)
	: scene(aScene), attrib(aAttrib), parameters(aParameters)
{
}

Light::~Light()
{
	delete lightCache;
	lightCache = nullptr;
	delete xmlHelper;
	xmlHelper = nullptr;
	delete xmlMap;
	xmlMap = nullptr;
}

Bool Light::PrepareMapping()
{
	// The mapping is tried once only: if an allocation failed, later lights with a block are not
	// retried and are made as plain lights.
	if (!mappingTried)
	{
		mappingTried = true;
		xmlMap = GeAllocationShouldFail() ? nullptr : new (std::nothrow) XmlMap(parameters->lengthScale);
		if (xmlMap)
			xmlHelper = new (std::nothrow) XmlHelper(xmlMap, parameters->lengthScale, parameters->textureFolder);
		// Without it every light is collected on its own.
		lightCache = new (std::nothrow) MappedLightCache();
	}
	// Answers true only when both the map and the helper exist; a missing cache alone does not
	// stop the mapping.
	return xmlMap && xmlHelper;
}

// The light of an element of an instance group is made with its group, not as a free light.
Bool Light::MadeWithGroup(const SceneLight& record) const
{
	const Int32 owner = record.elementIndex;
	// A free light (elementIndex -1) never passes; an element's light passes only when its element
	// is in range, has lights and belongs to an instance group.
	return owner >= 0 && owner < scene.recordsRead[SECTION_ELEMENT] && scene.elements[owner].hasLights &&
		   scene.elements[owner].instanceIndex >= 0;
}

Int32 Light::CreateLights()
{
	// A count read from the file counts for nothing when no light array is held.
	const Int32 count = scene.lights ? scene.recordsRead[SECTION_LIGHT] : 0;
	if (!parameters->lights || count <= 0)
		return 0;
	StatusSetText(GeLoadString(IDS_STATUS_LIGHTS));
	const String nullName = GeLoadString(IDS_NAME_LIGHTS);
	// An empty name from the string table ends the run with its own code instead of making a null
	// with no name.
	if (IsStringEmpty(nullName))
		return KIRVO_RUN_EMPTY_STRING;
	BaseObject* lightsNull = attrib->FindOrCreateNull(nullName, parameters->importRoot);
	if (!lightsNull)
		return LIGHT_NULL_NOT_MADE;
	// A lights null marked against updates keeps what it holds: no light is made, and 0 reports
	// success.
	if (attrib->HasNoUpdateTag(lightsNull))
		return 0;
	// The lights keep the order in which they are made.
	if (const Int32 code = attrib->AddNoSortTag(lightsNull, true))
		return code;

	for (Int32 done = 0; done < count; ++done)
	{
		// The records are walked from last to first while the progress still rises; with 3 records
		// i runs 2, 1, 0 and the progress runs 1 to 3 of 3.
		const Int32 i = count - 1 - done;
		const SceneLight& record = scene.lights[i];
		// A skipped record also skips the cancel check and the progress update.
		if (MadeWithGroup(record))
			continue;
		// An element's light is named after the element's definition when the element has one, and
		// gets its number when it is placed.
		String name = record.name;
		// For example, a free light "Lamp" with number 4 and a separator "_" becomes "Lamp_4". An
		// element's light gets its number in PlaceLight instead, so it is never numbered twice.
		if (record.elementIndex >= 0)
		{
			if (!IsStringEmpty(scene.elements[record.elementIndex].definitionName))
				name = scene.elements[record.elementIndex].definitionName;
		}
		else if (record.number >= 0)
			name = name + parameters->joinedSeparator + StringFromInt(record.number);
		if (const Int32 code = CreateLight(lightsNull, i, -1, name, false))
			return code;
		if (IsImportCancelled())
			return KIRVO_RUN_CANCELLED;
		SetProgressPercent(done + 1, count);
	}
	// Only a run that finishes clears the status; an early return leaves the text in place.
	StatusClear();
	return 0;
}

Int32 Light::CreateElementLights(BaseObject* parent, Int32 elementIndex, Bool asDefinition, const String& name)
{
	const Int32 count = scene.lights ? scene.recordsRead[SECTION_LIGHT] : 0;
	if (!parameters->lights || elementIndex < 0 || elementIndex >= scene.recordsRead[SECTION_ELEMENT] ||
		!scene.elements[elementIndex].hasLights)
		return 0;
	// Every light of the element starts from this one name; PlaceLight adds each light's own
	// number when it has one.
	const String lightName = name + parameters->joinedSeparator + GeLoadString(IDS_NAME_ELEMENT_LIGHT);
	for (Int32 i = count - 1; i >= 0; --i)
	{
		if (scene.lights[i].elementIndex != elementIndex)
			continue;
		if (const Int32 code = CreateLight(parent, i, elementIndex, lightName, asDefinition))
			return code;
	}
	return 0;
}

Int32 Light::CreateLight(BaseObject* parent, Int32 lightIndex, Int32 elementIndex, const String& name, Bool asDefinition)
{
	// A parent marked against updates gets no light, and this still counts as success.
	if (attrib->HasNoUpdateTag(parent))
		return 0;
	ConsolePrintf("%s", kDashes55);
	ConsolePrintf("Create Light: %s  Isbase: %d  Element index %d", name.GetUtf8().c_str(), asDefinition ? 1 : 0,
				  static_cast<int>(elementIndex));

	const SceneLight& record = scene.lights[lightIndex];
	// A validCount of 0 means the record has no block, so the light is plain.
	if (record.params.validCount != 0 && PrepareMapping())
	{
		// A block that the reader found equal to an earlier one is read there: the cache knows it
		// by its address.
		const Int32 same = record.sameParams;
		// Only an earlier record's block is used; a sameParams of -1, or one pointing at this
		// record or a later one, falls back to the record's own block.
		const MaterialRecord& block = same >= 0 && same < lightIndex ? scene.lights[same].params : record.params;
		LightData data(xmlHelper, attrib, &block, lightIndex, lightCache);
		data.Build();
		// When the mapping yields no object, the code falls through and makes a plain light from
		// the basic values.
		if (BaseObject* mapped = data.TakeLightObject())
			return PlaceNewObject(mapped, [&] { return PlaceLight(mapped, lightIndex, false, parent, elementIndex, name, asDefinition); });
	}
	BaseObject* plain = BaseObject::Alloc(Olight);
	if (!plain)
		return LIGHT_NOT_ALLOCATED;
	return PlaceNewObject(plain, [&] { return PlaceLight(plain, lightIndex, true, parent, elementIndex, name, asDefinition); });
}

Vector Light::Position(const Vector3& point, Int32 lightIndex, const char* what) const
{
	const Vector value(point.x, point.y, point.z);
	// Finite coordinates are returned at once; otherwise FiniteOrZero sets the bad ones to 0 and
	// names the owner and the point.
	if (std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z))
		return value;
	return FiniteOrZero(value, Owner(scene.lights[lightIndex]), what);
}

const String& Light::TargetSuffix()
{
	if (targetSuffix.IsEmpty())
		targetSuffix = parameters->joinedSeparator + GeLoadString(IDS_NAME_TARGET);
	return targetSuffix;
}

Int32 Light::PlaceLight(BaseObject* op, Int32 lightIndex, Bool plain, BaseObject* parent, Int32 elementIndex,
						const String& name, Bool asDefinition)
{
	const SceneLight& record = scene.lights[lightIndex];
	String fullName = name;
	// Only element lights with a number are numbered here, which matches the free-light naming in
	// CreateLights.
	if (record.elementIndex >= 0 && record.number >= 0)
		fullName = name + parameters->joinedSeparator + StringFromInt(record.number);
	// A light of the name that the user protected from updates stays in its place: no second one,
	// and its target stays where it is.
	if (parameters->runMode == 2 && attrib && attrib->TakeProtectedChild(fullName, parent, op->GetType()))
	{
		// The new object is freed and the protected light is kept in its place.
		BaseObject::Free(op);
		return 0;
	}
	Int32 kind = record.lightType;
	// For a mapped light, the kind is read back from the object: the IES flag forces the IES type,
	// and a type that is not an integer frees the light and fails.
	if (!plain)
	{
		GeData useIes;
		GeData type;
		op->GetParameter(DescID(LIGHT_USE_IES), useIes);
		if (useIes.GetType() == DA_LONG && useIes.GetInt32() != 0)
		{
			kind = LIGHT_TYPE_IES;
			op->SetParameter(DescID(LIGHT_TYPE), GeData(LIGHT_TYPE_IES));
		}
		else if (op->GetParameter(DescID(LIGHT_TYPE), type) && type.GetType() == DA_LONG)
			kind = type.GetInt32();
		else
		{
			BaseObject::Free(op);
			return LIGHT_TYPE_NOT_A_NUMBER;
		}
	}

	const Vector target = Position(record.target, lightIndex, "target");
	Vector position = Position(record.position, lightIndex, "position");
	// Only free lights are shifted by the scene centre; element lights are taken into element
	// space below instead.
	if (elementIndex < 0 && parameters->centreOffset)
		position = LessCentre(position, Vector(scene.sceneCentre.x, scene.sceneCentre.y, scene.sceneCentre.z),
							  Owner(record), "position");

	BaseObject* targetNull = nullptr;
	// A kind of 0 gets no target null and no target tag.
	if (kind != 0)
	{
		const Float64 at[3] = {target.x, target.y, target.z};
		// The target null shares the light's full name plus the suffix, so each light finds its
		// own target again on a later run.
		targetNull = attrib->FindOrCreatePlacedNull(fullName + TargetSuffix(), parent, at);
		if (!targetNull)
		{
			BaseObject::Free(op);
			return KIRVO_RUN_TARGET_NOT_MADE;
		}
		if (elementIndex >= 0)
			ToElementSpace(targetNull, elementIndex, asDefinition, target, Owner(record), "target");
		if (const Int32 code = AssignLightLayer(targetNull, lightIndex))
		{
			BaseObject::Free(op);
			return code;
		}
	}

	op->SetName(fullName);
	op->SetRelPos(position);
	if (elementIndex >= 0)
		ToElementSpace(op, elementIndex, asDefinition, position, Owner(record), "position");
	if (plain)
		SetBasicParams(op, lightIndex);
	BaseDocument* doc = parameters->document;
	// Once inserted, the light belongs to the document: the later failures (layer, tag) return
	// their code without freeing it, unlike the exits above.
	doc->InsertObject(op, parent, nullptr);
	if (attrib)
		attrib->NoteMadeOrFilled();
	EventAdd();
	if (parameters->undo)
		doc->AddUndo(UNDOTYPE_NEW, op);
	if (const Int32 code = AssignLightLayer(op, lightIndex))
		return code;
	if (kind == 0)
		return 0;
	BaseTag* tag = op->MakeTag(TARGET_TAG);
	if (!tag)
		return KIRVO_RUN_TARGET_TAG_NOT_MADE;
	tag->GetDataInstance()->SetLink(TARGET_TAG_LINK, targetNull);
	return 0;
}

Bool Light::SetBasicParams(BaseObject* op, Int32 lightIndex)
{
	const SceneLight& record = scene.lights[lightIndex];
	const String owner = Owner(record);
	BaseContainer* data = op->GetDataInstance();
	data->SetInt32(LIGHT_TYPE, record.lightType);
	data->SetVector(LIGHT_COLOR, FiniteOrZero(Vector(record.colour.x, record.colour.y, record.colour.z), owner, "colour"));
	data->SetFloat(LIGHT_BRIGHTNESS, FiniteOrZero(record.brightness, owner, "brightness"));
	data->SetInt32(LIGHT_SHADOW_TYPE, record.shadowMode);
	// Scenes up to version 201 carry only the type, colour, brightness and shadow mode.
	if (scene.header.version <= SCENE_VERSION_201)
		return true;
	// w1 to w7 of the record.
	Float64 w[7];
	for (Int32 i = 0; i < 7; ++i)
		w[i] = FiniteOrZero(record.lightValues[i], owner, "light value");
	// For a light type other than 0, w[0] is the inner radius, w[1] the inner angle, w[2] the
	// outer angle and w[6] the falloff; every type takes w[4] and w[5] as its distances.
	if (record.lightType != 0)
	{
		data->SetInt32(LIGHT_USE_INNER, 1);
		data->SetFloat(LIGHT_INNER_ANGLE, w[1]);
		data->SetFloat(LIGHT_INNER_RADIUS, w[0]);
		data->SetFloat(LIGHT_OUTER_ANGLE, w[2]);
		data->SetInt32(LIGHT_USE_FALLOFF, 1);
		data->SetFloat(LIGHT_FALLOFF, w[6]);
	}
	else
		data->SetInt32(LIGHT_USE_FALLOFF, 1);
	data->SetFloat(LIGHT_INNER_DISTANCE, w[4]);
	data->SetFloat(LIGHT_OUTER_DISTANCE, w[5]);
	return true;
}

Int32 Light::AssignLightLayer(BaseObject* op, Int32 lightIndex)
{
	// A light gets a layer only when the layer level is on. A free light, a bad layer index or an
	// empty layer name leaves it without a layer and still succeeds.
	if (!parameters->layerLevel)
		return 0;
	const Int32 element = scene.lights[lightIndex].elementIndex;
	if (element < 0 || element >= scene.recordsRead[SECTION_ELEMENT])
		return 0;
	const Int32 layer = scene.elements[element].layerIndex;
	if (layer < 0 || layer >= scene.recordsRead[SECTION_LAYER] || !scene.layers)
		return 0;
	const String& layerName = scene.layers[layer].name;
	if (IsStringEmpty(layerName))
		return 0;
	return attrib->AssignLayer(op, layerName);
}

void Light::ToElementSpace(BaseObject* op, Int32 elementIndex, Bool asDefinition, const Vector& point, const String& owner,
							 const char* what)
{
	// A point far from its element leaves the largest Float64 behind on the way into the element's space.
	op->SetRelPos(FiniteOrZero(ElementSpaceOf(scene, elementIndex, asDefinition).Apply(point), owner, what));
}
