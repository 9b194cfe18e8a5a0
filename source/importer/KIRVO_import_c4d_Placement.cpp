/*
 * Works out where scene elements sit and how large they are, for objects placed by an element and
 * for points taken into its space. ElementScale divides each axis's size by its definition size
 * and falls back to 1, with a console warning, for tiny or non-finite results. ElementSpaceOf and
 * PlaceByElement both take their scale from it, so an element's inverse and its placement agree.
 */
#include "KIRVO_import_c4d_Placement.h"

#include <cmath>

#include "KIRVO_import_c4d_Scene.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Console.h"

namespace {

constexpr Float64 kSmallestSize = 1e-9;

Float64 SizeRatio(Float64 size, Float64 definitionSize, Int32 elementIndex, const char* axis)
{
	// Written as a negated comparison so that a NaN size, which compares false, also takes the
	// fallback.
	if (!(std::fabs(size) >= kSmallestSize) || !(std::fabs(definitionSize) >= kSmallestSize))
	{
		ConsolePrintf("Warning: Element %d: size %s below 1e-9, scale 1 used", elementIndex, axis);
		return 1.0;
	}
	// The scale and its inverse (which takes points into the element's space) must both be numbers.
	const Float64 ratio = size / definitionSize;
	// For example, 1e-9 over 1e300 gives a finite 1e-309, but its inverse overflows to infinity.
	if (!std::isfinite(ratio) || !std::isfinite(1.0 / ratio))
	{
		ConsolePrintf("Warning: Element %d: size %s gives no finite scale, scale 1 used", elementIndex, axis);
		return 1.0;
	}
	return ratio;
}

} // namespace

Vector ElementScale(const Scene& scene, Int32 elementIndex)
{
	const SceneElement& e = scene.elements[elementIndex];
	return Vector(SizeRatio(e.sizeX, e.definitionSizeX, elementIndex, "x"), SizeRatio(e.sizeY, e.definitionSizeY, elementIndex, "y"),
				  SizeRatio(e.sizeZ, e.definitionSizeZ, elementIndex, "z"));
}

ElementSpace ElementSpaceOf(const Scene& scene, Int32 elementIndex, Bool asDefinition)
{
	const SceneElement& e = scene.elements[elementIndex];
	const Vector scale = ElementScale(scene, elementIndex);
	ElementSpace space;
	space.position = ToVector(e.position);
	// No component is zero here, since SizeRatio rejects any ratio whose inverse is not finite.
	space.inverseScale = Vector(1.0 / scale.x, 1.0 / scale.y, 1.0 / scale.z);
	if (asDefinition && e.mirrored)
		space.inverseScale.x = -space.inverseScale.x;
	// The inverse of the heading rotation.
	space.cosine = std::cos(e.angle);
	space.sine = std::sin(e.angle);
	return space;
}

void PlaceByElement(BaseObject* op, const Scene& scene, const Parameters* parameters, Int32 elementIndex, Bool mirror)
{
	const SceneElement& e = scene.elements[elementIndex];
	Vector pos = ToVector(e.position);
	if (parameters->centreShifted || parameters->centreOffset)
		pos = LessCentre(pos, ToVector(scene.sceneCentre), String("Element ") + String::IntToString(elementIndex), "position");
	Vector scale = ElementScale(scene, elementIndex);
	if (mirror && e.mirrored)
		scale.x = -scale.x;
	op->SetRelPos(pos);
	op->SetRelRot(Vector(e.angle, 0.0, 0.0));
	op->SetRelScale(scale);
}
