// Polygon objects made by hand for the tests of the host's modeling commands and the run's meshes.
#pragma once

#include <vector>

#include "c4d.h"
#include "c4d_polygonobject.h"

// A polygon object from points and polygons, with a UVW tag whose corner k of polygon i is (i, k, 0).
inline BaseObject* MakeMesh(const std::vector<Vector>& points, const std::vector<CPolygon>& polys)
{
	BaseObject* op = PolygonMesh::Alloc(Int32(points.size()), Int32(polys.size()));
	for (size_t i = 0; i < points.size(); ++i)
		PolygonMesh::GetPointW(op)[i] = points[i];
	for (size_t i = 0; i < polys.size(); ++i)
		PolygonMesh::GetPolygonW(op)[i] = polys[i];
	UVWTag* uvw = UVWTag::Alloc(Int32(polys.size()));
	for (Int32 i = 0; i < Int32(polys.size()); ++i)
		uvw->SetSlow(i, UVWStruct(Vector(i, 0, 0), Vector(i, 1, 0), Vector(i, 2, 0), Vector(i, 3, 0)));
	op->InsertTag(uvw);
	return op;
}

// The object's polygons.
inline std::vector<CPolygon> Polygons(BaseObject* op)
{
	const CPolygon* p = PolygonMesh::GetPolygonR(op);
	return std::vector<CPolygon>(p, p + PolygonMesh::GetPolygonCount(op));
}
