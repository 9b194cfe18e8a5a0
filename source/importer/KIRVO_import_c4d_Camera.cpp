#include "KIRVO_import_c4d_Camera.h"

Camera::Camera(Loader* aLoader, Attrib* aAttrib, Parameters* aParameters)
	: loader(aLoader), attrib(aAttrib), parameters(aParameters)
{
}

Camera::~Camera() = default;

Int32 Camera::CreateCameras()
{
	return 0;
}
