// Memory running short in the host's own work: the resize of a polygon object, the copies of a
// picture and the making of nodes, while any allocation of the process throws std::bad_alloc (this
// file replaces the global operator new: it is a program of its own).
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "c4d_polygonobject.h"
#include "kirvo_host.h"

#include "ThrowingNew.h"

namespace {

class HostOutOfMemory : public ::testing::Test
{
protected:
	void SetUp() override { kirvo::host::Reset(); }
	void TearDown() override
	{
		Disarm();
		kirvo::host::Reset();
	}
};

} // namespace

// The host's resize of a polygon object with a UVW and a normal tag while any allocation of the
// process throws: the tags keep an entry for each polygon the object has.
TEST_F(HostOutOfMemory, AResizeThatRunsShortLeavesTheTagsMatchingThePolygons)
{
	for (const bool forGood : {false, true})
	{
		for (long at = 0; at < 4; ++at)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			BaseObject* op = PolygonMesh::Alloc(8, 6);
			ASSERT_NE(op, nullptr);
			op->InsertTag(NormalTag::Alloc(6));
			op->InsertTag(UVWTag::Alloc(6));
			Arm(at, forGood);
			bool resized = false;
			EXPECT_NO_THROW(resized = PolygonMesh::Resize(op, 16, 12));
			Disarm();
			const Int32 polygons = PolygonMesh::GetPolygonCount(op);
			EXPECT_EQ(polygons, resized ? 12 : 6);
			EXPECT_EQ(PolygonMesh::GetPointCount(op), resized ? 16 : 8);
			for (const Int32 type : {Tuvw, Tnormal})
				EXPECT_EQ(static_cast<VariableTag*>(op->GetTag(type))->GetDataCount(), polygons) << type;
			BaseObject::Free(op);
		}
	}
}

// Memory running short while the host copies a picture (an icon's rectangle, a part, a clone): each
// call answers failure, never writes into a picture it could not make, and throws nothing.
TEST_F(HostOutOfMemory, BitmapCopiesRunningShortAnswerFailure)
{
	kirvo::host::Reset();
	BaseBitmap strip;
	ASSERT_EQ(strip.Init(32, 16), IMAGERESULT_OK);
	strip.SetPixel(17, 3, 10, 20, 30);
	auto pixel = [](const BaseBitmap* b, Int32 x, Int32 y) {
		UInt16 r = 0, g = 0, bl = 0;
		b->GetPixel(x, y, &r, &g, &bl);
		return std::vector<Int32>({r, g, bl});
	};
	const std::vector<Int32> expected({10, 20, 30});
	bool spent = true;
	long at = 0;
	for (; spent; ++at)
	{
		bool registered = false;
		BaseBitmap* part = nullptr;
		BaseBitmap* clone = nullptr;
		Arm(at, false);
		EXPECT_NO_THROW({
			registered = RegisterIcon(1033711, &strip, 16, 0, 16, 16);
			part = strip.GetClonePart(16, 0, 16, 16);
			clone = strip.GetClone();
		}) << "allocation " << at;
		spent = g_count > at;
		Disarm();
		if (registered)
		{
			EXPECT_EQ(pixel(GetIcon(1033711), 1, 3), expected) << "allocation " << at;
		}
		if (part)
		{
			EXPECT_EQ(pixel(part, 1, 3), expected) << "allocation " << at;
		}
		if (clone)
		{
			EXPECT_EQ(pixel(clone, 17, 3), expected) << "allocation " << at;
		}
		if (!spent)
		{
			EXPECT_TRUE(registered && part && clone);
		}
		BaseBitmap::Free(part);
		BaseBitmap::Free(clone);
		UnregisterIcon(1033711);
	}
	EXPECT_GT(at, 5);  // the copies allocate: some of them failed
}

// The host's allocations of a document, a material, a polygon object and its variable tags while
// any allocation throws, once or from then on: a node cut short in the making takes the nodes it
// had made (its lists, its point tag) with it.
TEST_F(HostOutOfMemory, HostNodesCutShortInTheMakingLeaveNoNodeBehind)
{
	const std::vector<std::pair<const char*, std::function<void()>>> makes = {
		{"document", [] { BaseDocument* d = BaseDocument::Alloc(); BaseDocument::Free(d); }},
		{"material", [] { BaseMaterial* m = BaseMaterial::Alloc(Mmaterial); BaseMaterial::Free(m); }},
		{"polygon object", [] { BaseObject* op = PolygonMesh::Alloc(8, 6); BaseObject::Free(op); }},
		{"UVW tag", [] { BaseTag* t = UVWTag::Alloc(6); BaseTag::Free(t); }},
		{"normal tag", [] { BaseTag* t = NormalTag::Alloc(6); BaseTag::Free(t); }},
	};
	kirvo::host::Reset();
	const Int64 nodes = kirvo::host::GetLiveNodeCount();
	for (const auto& make : makes)
	{
		for (const bool forGood : {false, true})
		{
			for (long at = 0;; ++at)
			{
				SCOPED_TRACE(std::string(make.first) + ", allocation " + std::to_string(at) + (forGood ? " on" : ""));
				Arm(at, forGood);
				try
				{
					make.second();
				}
				catch (const std::bad_alloc&)
				{
				}
				Disarm();
				ASSERT_EQ(kirvo::host::GetLiveNodeCount(), nodes);
				if (g_count <= at)
					break;
			}
		}
	}
}
