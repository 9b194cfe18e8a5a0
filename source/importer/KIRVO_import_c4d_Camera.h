// Camera builder. Camera objects come with their own builder; until then it creates nothing.
#pragma once

#include "c4d.h"

class Loader;
class Attrib;
class Parameters;

class Camera
{
public:
	Camera(Loader* loader, Attrib* attrib, Parameters* parameters);
	~Camera();

	Int32 CreateCameras();

	Loader* loader;
	Attrib* attrib;
	Parameters* parameters;
};
