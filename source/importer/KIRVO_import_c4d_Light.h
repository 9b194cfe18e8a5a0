// Light builder: the host light objects of an import, under the lights null below the import root
// (or inside an element's objects), each with its parameters mapped from the light's parameter
// block through the light tables, or set from the record's basic values when there is no block.
// Lights that have a direction look at a target null through a target tag.
#pragma once

#include "c4d.h"

class Loader;
class Attrib;
class Parameters;
class BaseObject;
class MappedLightCache;
struct Vector3;

namespace kirvo::plugin
{
class XmlMap;
class XmlHelper;
}

// Codes of the light builder.
enum : Int32
{
	LIGHT_NULL_NOT_MADE = 10016,
	LIGHT_NOT_ALLOCATED = 10020,
	LIGHT_NULL_NAME_EMPTY = 10022,
	LIGHT_TARGET_NOT_MADE = 10023,
	LIGHT_TARGET_TAG_NOT_MADE = 10024,
	LIGHT_TYPE_NOT_A_NUMBER = 10059,
};

// Host ids of a light object's parameters that the builder sets itself.
enum : Int32
{
	LIGHT_TYPE = 90002,
	LIGHT_COLOR = 90000,
	LIGHT_BRIGHTNESS = 90001,
	LIGHT_SHADOW_TYPE = 90003,
	LIGHT_USE_INNER = 90018,
	LIGHT_INNER_ANGLE = 90010,
	LIGHT_INNER_RADIUS = 90012,
	LIGHT_OUTER_ANGLE = 90011,
	LIGHT_USE_FALLOFF = 70001,
	LIGHT_FALLOFF = 70004,
	LIGHT_INNER_DISTANCE = 70009,
	LIGHT_OUTER_DISTANCE = 70027,
	LIGHT_USE_IES = 90042,
	LIGHT_TYPE_IES = 9,
};

class Light
{
public:
	Light(Loader* loader, Attrib* attrib, Parameters* parameters);
	~Light();
	Light(const Light&) = delete;
	Light& operator=(const Light&) = delete;

	// The free lights of the scene under the lights null, from the last record to the first.
	Int32 CreateLights();
	// The lights of one element under its object, named after it.
	Int32 CreateElementLights(BaseObject* parent, Int32 elementIndex, Bool asDefinition, const String& name);
	// One light under parent (elementIndex -1: a free light).
	Int32 CreateLight(BaseObject* parent, Int32 lightIndex, Int32 elementIndex, const String& name, Bool asDefinition);
	// Names, positions and inserts a light (plain: made from the record's basic values), with its
	// target null and target tag when it has a direction. Frees the light when it fails.
	Int32 PlaceLight(BaseObject* op, Int32 lightIndex, Bool plain, BaseObject* parent, Int32 elementIndex,
					 const String& name, Bool asDefinition);
	Bool SetBasicParams(BaseObject* op, Int32 lightIndex);
	Int32 AssignLightLayer(BaseObject* op, Int32 lightIndex);
	// Takes a world-space point into the element's space as the object's position; a coordinate that
	// is no number there is 0, with a warning naming the owner and what the point is.
	void ToElementSpace(BaseObject* op, Int32 elementIndex, Bool asDefinition, const Vector& point, const String& owner,
						const char* what);

	Loader* loader;
	Attrib* attrib;
	Parameters* parameters;
	// Built at the first light that has a parameter block, with the run's length scale and texture
	// folder (the settings are not loaded yet when the builder is made).
	kirvo::plugin::XmlMap* xmlMap = nullptr;
	kirvo::plugin::XmlHelper* xmlHelper = nullptr;
	MappedLightCache* lightCache = nullptr;

private:
	Bool PrepareMapping();
	Vector Position(const Vector3& point, Int32 lightIndex, const char* what) const;
	// The joined separator and the last part of a target null's name, loaded once.
	const String& TargetSuffix();
	Bool mappingTried = false;
	String targetSuffix;
};
