// Buffers of the polygon builder: the collected scene polygons of one object, one point per corner.
#pragma once

#include <vector>

#include "c4d.h"

class PolygonBuffers
{
public:
	// Room for the given numbers of points and polygons; 10005 when memory is short.
	Int32 Allocate(Int32 pointCapacity, Int32 polygonCapacity);
	void Release();

	// The scene polygon of each entry; entry i's corners are the object points from its first
	// corner on, in order (points are copied per corner and welded afterwards).
	std::vector<Int32> entries;
	Int32 pointCapacity = 0;
	Int32 entryCapacity = 0;
	Int32 pointCount = 0;
	Int32 entryCount = 0;
};

// Run-wide counts of the polygon builder.
struct PolygonData
{
	Int32 objectsMade = 0;
	Int32 objectsRefilled = 0;
	Int64 pointsMade = 0;
	Int64 polygonsMade = 0;
};
