#include "KIRVO_import_c4d_PolygonData.h"

#include <new>

Int32 PolygonBuffers::Allocate(Int32 pointCapacity, Int32 polygonCapacity)
{
	Release();
	if (pointCapacity < 0 || polygonCapacity < 0 || GeAllocationShouldFail())
		return 10005;
	try
	{
		pointIndexMap.resize(size_t(pointCapacity));
		entries.resize(size_t(polygonCapacity));
	}
	catch (const std::bad_alloc&)
	{
		Release();
		return 10005;
	}
	return 0;
}

void PolygonBuffers::Release()
{
	// The storage stays for the next object (capacity only), so that large objects do not fault
	// fresh pages in one after another; it is freed with the buffers.
	pointIndexMap.clear();
	entries.clear();
	pointCount = 0;
	entryCount = 0;
}
