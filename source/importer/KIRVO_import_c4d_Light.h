// Light builder. Light objects and their parameters come with the light tables; until then the
// builder creates nothing.
#pragma once

#include "c4d.h"

class Loader;
class Attrib;
class Parameters;
class BaseObject;

class Light
{
public:
	Light(Loader* loader, Attrib* attrib, Parameters* parameters);
	~Light();

	// The free lights of the scene under the lights null.
	Int32 CreateLights();
	// The lights of one element under its object.
	Int32 CreateElementLights(BaseObject* parent, Int32 elementIndex, Bool asDefinition, const String& name);

	Loader* loader;
	Attrib* attrib;
	Parameters* parameters;
};
