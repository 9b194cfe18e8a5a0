// Buffers of the polygon builder: one entry per collected polygon, one point per corner.
#pragma once

#include <vector>

#include "c4d.h"

struct PolygonEntry
{
	Int32 scenePolygon = 0;
	Int32 cornerCount = 0;
	Int32 scenePoint[4] = {0, 0, 0, 0};
	Int32 objectPoint[4] = {0, 0, 0, 0};
	Int32 shaderIndex = -1;
};

class PolygonBuffers
{
public:
	// Room for the given numbers of points and polygons; 10005 when memory is short.
	Int32 Allocate(Int32 pointCapacity, Int32 polygonCapacity);
	void Release();

	std::vector<Int32> pointIndexMap;
	std::vector<PolygonEntry> entries;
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
