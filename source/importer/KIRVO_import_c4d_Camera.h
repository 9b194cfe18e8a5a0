// Camera builder: camera objects under the cameras null and their camera-set nulls, each looking
// at a target null through a target tag.
#pragma once

#include "c4d.h"
#include "KIRVO_import_c4d_Codes.h"

class Loader;
class Attrib;
class Parameters;

// Host ids of camera objects and target tags.
enum : Int32
{
	CAMERA_PROJECTION = 1001,
	CAMERA_FOCUS = 500,
	CAMERA_APERTURE = 1006,
	TARGET_TAG = 5676,
	TARGET_TAG_LINK = 1001,
};

// Aperture width of the cameras in mm.
constexpr Float64 KIRVO_CAMERA_APERTURE = 36.0;

// Focal length for a field of view (radians) on the 36 mm aperture; a field of view whose half
// tangent is not a usable divisor gives the host's default 36 mm.
Float64 FocalLengthFromFieldOfView(Float64 fieldOfView, Bool* usable = nullptr);

class Camera
{
public:
	Camera(Loader* loader, Attrib* attrib, Parameters* parameters);
	~Camera();
	Camera(const Camera&) = delete;
	Camera& operator=(const Camera&) = delete;

	Int32 CreateCameras();
	Int32 CreateCamera(BaseObject* parent, Int32 cameraIndex);
	// Names the new camera, finds or makes its target and places it (the steps after its allocation).
	Int32 PlaceCamera(BaseObject* camera, BaseObject* parent, Int32 cameraIndex);
	Int32 SetupCamera(BaseObject* camera, BaseObject* parent, BaseObject* targetNull, Int32 cameraIndex);

	Loader* loader;
	Attrib* attrib;
	Parameters* parameters;
};
