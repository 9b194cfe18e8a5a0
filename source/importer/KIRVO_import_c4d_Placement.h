// Element placement: an element's scale, its own space and the placing of an object by it.
#pragma once

#include "c4d.h"

#include "KIRVO_import_c4d_Scene.h"
class Parameters;

// A point of the scene model as a host vector.
inline Vector ToVector(const Vector3& v)
{
	return Vector(v.x, v.y, v.z);
}

// Scale of an element's placement per axis (size / definition size); a size whose magnitude is
// below 1e-9 makes that axis 1 with a warning.
Vector ElementScale(const Scene& scene, Int32 elementIndex);
// The way from world space into an element's own space: minus the element's raw position, minus
// its heading, divided by its scale (x negated for a mirrored element taken as a definition).
struct ElementSpace
{
	Vector position;
	Vector inverseScale;
	Float64 cosine = 1.0;
	Float64 sine = 0.0;

	Vector Apply(const Vector& point) const
	{
		const Vector d = point - position;
		const Vector r(d.x * cosine - d.z * sine, d.y, d.x * sine + d.z * cosine);
		return Vector(r.x * inverseScale.x, r.y * inverseScale.y, r.z * inverseScale.z);
	}
};
ElementSpace ElementSpaceOf(const Scene& scene, Int32 elementIndex, Bool asDefinition);
// Position, heading and scale of an object from an element's placement; x negated for a mirrored
// element when `mirror` is set.
void PlaceByElement(BaseObject* op, const Scene& scene, const Parameters* parameters, Int32 elementIndex, Bool mirror);
