// Polygon indexes and instance tables built from the scene model.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "c4d.h"
#include "KIRVO_import_c4d_Codes.h"

class Loader;
struct ScenePolygon;
class Parameters;
class Attrib;
class BaseObject;

// An allocator whose containers leave the numbers that a resize adds unset, for arrays that their
// users write in full right after (clearing them first would only write them twice).
template <typename T>
struct UnsetAllocator : std::allocator<T>
{
	template <typename U>
	struct rebind
	{
		using other = UnsetAllocator<U>;
	};
	UnsetAllocator() = default;
	template <typename U>
	UnsetAllocator(const UnsetAllocator<U>&) noexcept
	{
	}
	template <typename U>
	void construct(U* p) noexcept
	{
		::new (static_cast<void*>(p)) U;
	}
	template <typename U, typename... Args>
	void construct(U* p, Args&&... args)
	{
		::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
	}
};

struct InstanceDefinition
{
	String name;
	Int32 classIndex = -1;
	Int32 elementCount = 0;
	Bool asObjects = false;
	Bool asInstances = false;
	Bool keepUnchanged = false;
};

// The polygons of one shader within an element's list: [begin, end); with their corners when every
// one of them can be built, else -1.
struct ShaderRun
{
	Int32 shader;
	Int32 begin;
	Int32 end;
	Int64 corners = -1;
};

// A sum of corners, -1 when not known: it stays -1 once a part of it is not known.
inline Int64 AddKnownCorners(Int64 sum, Int64 corners)
{
	return (sum < 0 || corners < 0) ? -1 : sum + corners;
}

struct InstanceGroup
{
	String name;
	Int32 memberCount = 0;
	Int32 expectedCount = 0;
	std::vector<Int32> members;
	Int32 kind = 0;  // 1 placed objects, 2 instances of one definition
	Bool keepUnchanged = false;
};

class Memory
{
public:
	Memory(Loader* loader, Parameters* parameters, Attrib* attrib);
	~Memory();
	Memory(const Memory&) = delete;
	Memory& operator=(const Memory&) = delete;

	// The element index and, with byShader, the shader index, in one pass over the polygons.
	Int32 BuildPolygonIndexes(Bool byShader);
	Int32 BuildStoryShaderCounts();
	Int32 BuildClassShaderCounts();

	// A fresh selection of `length` indexes (workIndices), which the caller writes and hands on
	// (0 allocates nothing); false when memory is short. The buffer is kept for the next one.
	Bool AllocWorkIndices(Int32 length);
	void FreeWorkIndices();

	// Gives back the polygon indexes and counts once the polygon objects are built.
	void ReleasePolygonIndexes();

	Int32 BuildDefinitionTable();
	Int32 BuildInstanceGroups();

	// Polygons of an element or shader (nullptr and 0 when none). A shader's are in file order, an
	// element's grouped by shader (in file order within a shader).
	const Int32* ElementPolygons(Int32 element, Int32* count) const;
	// An element's polygons of one shader (all for -1), in file order within the shader; nullptr and
	// 0 when none. With `corners`, also their corners when every one of them can be built, else -1.
	const Int32* ElementShaderPolygons(Int32 element, Int32 shader, Int32* count, Int64* corners = nullptr) const;
	const Int32* ShaderPolygons(Int32 shader, Int32* count) const;
	Int32 StoryShaderCount(Int32 story, Int32 shader) const;
	Int32 ClassShaderCount(Int32 cls, Int32 shader) const;
	// Polygons of the elements placed in groups (progress of the instance pass).
	Int32 GroupedPolygonTotal() const { return groupedPolygonTotal; }

	Loader* loader;
	Parameters* parameters;
	Attrib* attrib;
	BaseObject* definitionsNull = nullptr;
	BaseObject* objectsNull = nullptr;
	Bool definitionsNullLooked = false;
	Bool objectsNullLooked = false;
	std::vector<std::vector<Int32>> elementPolygons;
	// Per scene polygon, read in the same pass as the indexes: its corners (3 or 4) when it can be
	// built, else 0 (fewer than three corners or a point out of range). Empty when not built.
	std::vector<UChar> polygonCorners;
	std::vector<Int32> shaderRunStart;  // per element: its first run in shaderRuns (and one past the last)
	std::vector<ShaderRun> shaderRuns;
	std::vector<std::vector<Int32>> shaderPolygons;
	std::vector<std::vector<Int32>> storyShaderCounts;
	std::vector<std::vector<Int32>> classShaderCounts;
	std::vector<Int32, UnsetAllocator<Int32>> workIndices;  // left unset by AllocWorkIndices
	std::vector<InstanceDefinition> definitions;
	std::vector<InstanceGroup> groups;
	Int32 definitionCount = 0;
	Int32 chosenCount = 0;
	Int32 objectGroupCount = 0;
	Int32 instanceGroupCount = 0;
	Int32 groupedPolygonTotal = 0;

private:
	// Scratch of the grouping of element lists by shader, kept from one list to the next.
	struct ShaderGrouper
	{
		std::vector<Int32> shaders, counts, grouped;
		std::vector<ShaderRun> stretches;  // [begin, end) in the list; the shader, then its rank
		void Group(std::vector<Int32>& list, const ScenePolygon* polygons, const UChar* corners, std::vector<ShaderRun>& runs);
	};

	Bool ReserveLists(std::vector<std::vector<Int32>>& index, Int32 slots, Bool byShader);
	Int32 BuildCounts(std::vector<std::vector<Int32>>& counts, Int32 slots, Bool byStory);
};
