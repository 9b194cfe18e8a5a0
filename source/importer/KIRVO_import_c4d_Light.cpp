#include "KIRVO_import_c4d_Light.h"

Light::Light(Loader* aLoader, Attrib* aAttrib, Parameters* aParameters)
	: loader(aLoader), attrib(aAttrib), parameters(aParameters)
{
}

Light::~Light() = default;

Int32 Light::CreateLights()
{
	return 0;
}

Int32 Light::CreateElementLights(BaseObject*, Int32, Bool, const String&)
{
	return 0;
}
