#include "KIRVO_import_c4d_PolygonData.h"

#include <new>

#include "KIRVO_import_c4d_Codes.h"

Int32 PolygonBuffers::Allocate(Int32 aPointCapacity, Int32 polygonCapacity)
{
	Release();
	if (aPointCapacity < 0 || polygonCapacity < 0 || GeAllocationShouldFail())
		return KIRVO_RUN_NO_MEMORY;
	try
	{
		entries.reserve(size_t(polygonCapacity));
	}
	catch (const std::bad_alloc&)
	{
		Release();
		return KIRVO_RUN_NO_MEMORY;
	}
	pointCapacity = aPointCapacity;
	entryCapacity = polygonCapacity;
	return 0;
}

void PolygonBuffers::Release()
{
	// The storage stays for the next object (capacity only), so that large objects do not fault
	// fresh pages in one after another; it is freed with the buffers.
	entries.clear();
	pointCapacity = 0;
	entryCapacity = 0;
	pointCount = 0;
	entryCount = 0;
}
