#include "KIRVO_import_c4d_Memory.h"

#include <algorithm>
#include <new>
#include <optional>
#include <unordered_map>

#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_NAME_OBJECTS = 13002;
constexpr Int32 IDS_NAME_DEFINITIONS = 13004;

// Resizes with the host's allocation check; false when memory is short.
template <typename T>
Bool Allocate(std::vector<T>& v, size_t n)
{
	if (GeAllocationShouldFail())
		return false;
	try
	{
		v.assign(n, T());
	}
	catch (const std::bad_alloc&)
	{
		return false;
	}
	return true;
}

// How many polygons ahead the pass over the scene's polygons fetches their records.
constexpr Int32 kIndexAhead = 128;

Int32 SectionCount(const Loader* loader, Int32 section)
{
	return loader->recordsRead[section];
}

} // namespace

Memory::Memory(Loader* aLoader, Parameters* aParameters, Attrib* aAttrib)
	: loader(aLoader), parameters(aParameters), attrib(aAttrib)
{
}

Memory::~Memory() = default;

// Room in each list for the polygons the reader counted for its slot; false when memory is short.
Bool Memory::ReserveLists(std::vector<std::vector<Int32>>& index, Int32 slots, Bool byShader)
{
	if (!Allocate(index, size_t(slots)))
		return false;
	for (Int32 i = 0; i < slots; ++i)
	{
		const Int32 n = byShader ? loader->shaders[i].polygonCount : loader->elements[i].polygonCount;
		if (n <= 0)
			continue;
		if (GeAllocationShouldFail())
			return false;
		try
		{
			index[size_t(i)].reserve(size_t(n));
		}
		catch (const std::bad_alloc&)
		{
			return false;
		}
	}
	return true;
}

namespace {

// Fills one index in the pass over the polygons. Consecutive polygons mostly go to the same list:
// the list at hand is kept until the slot changes.
struct IndexFiller
{
	std::vector<std::vector<Int32>>* index = nullptr;
	Int32 slots = 0;
	Int32 lastSlot = -1;
	std::vector<Int32>* list = nullptr;

	// The list that took p, or nullptr.
	std::vector<Int32>* Add(Int32 slot, Int32 p)
	{
		if (!list || slot != lastSlot)
		{
			if (slot < 0 || slot >= slots)
				return nullptr;
			lastSlot = slot;
			list = &(*index)[size_t(slot)];
		}
		// The reader's counts say how many fit; never grow past them.
		if (list->size() >= list->capacity())
			return nullptr;
		list->push_back(p);
		return list;
	}
};

// Adds a polygon's corners (0 when it cannot be built) to a sum of corners.
Int64 AddCorners(Int64 sum, Int64 corners)
{
	return AddKnownCorners(sum, corners > 0 ? corners : -1);
}

} // namespace

// Groups one element's list by shader, in file order within a shader: a counting sort over the few
// shaders it uses, moving the list's stretches of one shader whole. Its runs, one per shader in
// rising shader order, are added to `runs`, with their corners when `corners` is given.
void Memory::ShaderGrouper::Group(std::vector<Int32>& list, const ScenePolygon* polygons, const UChar* corners, std::vector<ShaderRun>& runs)
{
	// The list's stretches of one shader, read from the polygons once (the stretch at hand is kept
	// aside until its shader changes).
	stretches.clear();
	shaders.clear();
	const Int32 n = Int32(list.size());
	ShaderRun stretch{polygons[list[0]].shaderIndex, 0, 0, corners ? 0 : -1};
	for (Int32 k = 0; k < n; ++k)
	{
		const Int32 p = list[size_t(k)];
		const Int32 shader = polygons[p].shaderIndex;
		if (shader != stretch.shader)
		{
			stretch.end = k;
			stretches.push_back(stretch);
			shaders.push_back(stretch.shader);
			stretch = ShaderRun{shader, k, k, corners ? 0 : -1};
		}
		if (corners)
			stretch.corners = AddCorners(stretch.corners, corners[p]);
	}
	stretch.end = n;
	stretches.push_back(stretch);
	shaders.push_back(stretch.shader);
	if (shaders.size() > 1)
	{
		std::sort(shaders.begin(), shaders.end());
		shaders.erase(std::unique(shaders.begin(), shaders.end()), shaders.end());
	}
	if (shaders.size() == 1)
	{
		runs.push_back(ShaderRun{shaders[0], 0, Int32(list.size()), stretches[0].corners});
		return;
	}
	// A stretch's place among the element's shaders; stretches of few shaders alternate, so the
	// last answer is tried first.
	counts.assign(shaders.size() + 1, 0);
	size_t lastRank = 0;
	const size_t firstRun = runs.size();
	for (size_t r = 0; r < shaders.size(); ++r)
		runs.push_back(ShaderRun{shaders[r], 0, 0, 0});
	for (ShaderRun& stretch : stretches)
	{
		if (shaders[lastRank] != stretch.shader)
			lastRank = size_t(std::lower_bound(shaders.begin(), shaders.end(), stretch.shader) - shaders.begin());
		stretch.shader = Int32(lastRank);
		counts[lastRank + 1] += stretch.end - stretch.begin;
		Int64& runCorners = runs[firstRun + lastRank].corners;
		runCorners = AddKnownCorners(runCorners, stretch.corners);
	}
	for (size_t r = 1; r < counts.size(); ++r)
		counts[r] += counts[r - 1];
	// counts[r] is shader r's start; each stretch moves behind the earlier ones of its shader.
	grouped.resize(list.size());
	for (const ShaderRun& stretch : stretches)
	{
		Int32& at = counts[size_t(stretch.shader)];
		std::copy(list.begin() + stretch.begin, list.begin() + stretch.end, grouped.begin() + at);
		at += stretch.end - stretch.begin;
	}
	std::copy(grouped.begin(), grouped.begin() + Int64(list.size()), list.begin());
	// counts[r] is now the end of shader r's run.
	Int32 begin = 0;
	for (size_t r = 0; r < shaders.size(); ++r)
	{
		runs[firstRun + r].begin = begin;
		runs[firstRun + r].end = counts[r];
		begin = counts[r];
	}
}

Int32 Memory::BuildPolygonIndexes(Bool byShader)
{
	IndexFiller elements, shaders;
	elements.slots = SectionCount(loader, SECTION_ELEMENT);
	elements.index = &elementPolygons;
	if (!ReserveLists(elementPolygons, elements.slots, false))
		return KIRVO_RUN_NO_MEMORY;
	if (byShader)
	{
		shaders.slots = SectionCount(loader, SECTION_SHADER);
		shaders.index = &shaderPolygons;
		if (!ReserveLists(shaderPolygons, shaders.slots, true))
			return KIRVO_RUN_NO_MEMORY;
	}
	// The corners are a help to the builder only: without room for them it reads the polygons.
	UChar* corners = nullptr;
	try
	{
		polygonCorners.resize(size_t(std::max<Int32>(loader->polygonCount, 0)));
		corners = polygonCorners.data();
	}
	catch (const std::bad_alloc&)
	{
		std::vector<UChar>().swap(polygonCorners);
	}
	// An element's runs of one shader each, in the order the elements' lists were grouped: where
	// each element's begin (-1 while not grouped) and how many it has.
	std::vector<ShaderRun> runs;
	std::vector<Int32> runBegin, runCount;
	ShaderGrouper grouper;
	try
	{
		runBegin.assign(size_t(elements.slots), -1);
		runCount.assign(size_t(elements.slots), 0);
		const ScenePolygon* polygons = loader->polygons;
		const UInt32 pointTotal = UInt32(std::max<Int32>(SectionCount(loader, SECTION_POINT), 0));
		auto group = [&](Int32 e) {
			runBegin[size_t(e)] = Int32(runs.size());
			grouper.Group(elementPolygons[size_t(e)], polygons, corners, runs);
			runCount[size_t(e)] = Int32(runs.size()) - runBegin[size_t(e)];
		};
		// One pass over the polygons fills all three. An element's list is grouped by shader as
		// soon as it holds all its polygons, while they are still at hand (an element's polygons
		// mostly come together); the rest after the pass.
		for (Int32 p = 0; p < loader->polygonCount; ++p)
		{
			// The records stream from memory: fetched a few pages ahead.
			if (p + kIndexAhead < loader->polygonCount)
				__builtin_prefetch(&polygons[p + kIndexAhead]);
			const ScenePolygon& sp = polygons[p];
			const std::vector<Int32>* list = elements.Add(sp.elementIndex, p);
			if (byShader)
				shaders.Add(sp.shaderIndex, p);
			if (corners)
			{
				const Bool quad = sp.cornerCount > 3;
				const Bool inRange = UInt32(sp.pointIndex[0]) < pointTotal && UInt32(sp.pointIndex[1]) < pointTotal &&
									 UInt32(sp.pointIndex[2]) < pointTotal && (!quad || UInt32(sp.pointIndex[3]) < pointTotal);
				corners[p] = UChar(sp.cornerCount >= 3 && inRange ? (quad ? 4 : 3) : 0);
			}
			if (list && list->size() == list->capacity())
				group(sp.elementIndex);
		}
		for (Int32 e = 0; e < elements.slots; ++e)
		{
			if (runBegin[size_t(e)] < 0 && !elementPolygons[size_t(e)].empty())
				group(e);
		}
		// The runs in element order.
		shaderRunStart.assign(size_t(elements.slots) + 1, 0);
		shaderRuns.clear();
		shaderRuns.reserve(runs.size());
		for (Int32 e = 0; e < elements.slots; ++e)
		{
			shaderRunStart[size_t(e)] = Int32(shaderRuns.size());
			if (runCount[size_t(e)] > 0)
				shaderRuns.insert(shaderRuns.end(), runs.begin() + runBegin[size_t(e)], runs.begin() + runBegin[size_t(e)] + runCount[size_t(e)]);
		}
		shaderRunStart[size_t(elements.slots)] = Int32(shaderRuns.size());
	}
	catch (const std::bad_alloc&)
	{
		return KIRVO_RUN_NO_MEMORY;
	}
	return 0;
}

void Memory::ReleasePolygonIndexes()
{
	std::vector<std::vector<Int32>>().swap(elementPolygons);
	std::vector<UChar>().swap(polygonCorners);
	std::vector<Int32>().swap(shaderRunStart);
	std::vector<ShaderRun>().swap(shaderRuns);
	std::vector<std::vector<Int32>>().swap(shaderPolygons);
	std::vector<std::vector<Int32>>().swap(storyShaderCounts);
	std::vector<std::vector<Int32>>().swap(classShaderCounts);
	decltype(workIndices)().swap(workIndices);
}

Int32 Memory::BuildCounts(std::vector<std::vector<Int32>>& counts, Int32 slots, Bool byStory)
{
	const Int32 shaderCount = SectionCount(loader, SECTION_SHADER);
	if (!Allocate(counts, size_t(slots)))
		return KIRVO_RUN_NO_MEMORY;
	for (Int32 i = 0; i < slots; ++i)
	{
		if (!Allocate(counts[size_t(i)], size_t(shaderCount)))
			return KIRVO_RUN_NO_MEMORY;
	}
	const Int32 elementCount = SectionCount(loader, SECTION_ELEMENT);
	for (Int32 p = 0; p < loader->polygonCount; ++p)
	{
		const ScenePolygon& poly = loader->polygons[p];
		if (poly.elementIndex < 0 || poly.elementIndex >= elementCount || poly.shaderIndex < 0 || poly.shaderIndex >= shaderCount)
			continue;
		const SceneElement& e = loader->elements[poly.elementIndex];
		const Int32 slot = byStory ? e.storyIndex : e.classIndex;
		if (slot >= 0 && slot < slots)
			++counts[size_t(slot)][size_t(poly.shaderIndex)];
	}
	return 0;
}

Int32 Memory::BuildStoryShaderCounts()
{
	return BuildCounts(storyShaderCounts, SectionCount(loader, SECTION_STORY), true);
}

Int32 Memory::BuildClassShaderCounts()
{
	return BuildCounts(classShaderCounts, SectionCount(loader, SECTION_CLASS), false);
}

Bool Memory::AllocWorkIndices(Int32 length)
{
	FreeWorkIndices();
	if (length <= 0)
		return true;
	if (GeAllocationShouldFail())
		return false;
	try
	{
		workIndices.resize(size_t(length));
	}
	catch (const std::bad_alloc&)
	{
		return false;
	}
	return true;
}

void Memory::FreeWorkIndices()
{
	workIndices.clear();
}


const Int32* Memory::ElementPolygons(Int32 element, Int32* count) const
{
	if (element < 0 || size_t(element) >= elementPolygons.size() || elementPolygons[size_t(element)].empty())
	{
		*count = 0;
		return nullptr;
	}
	*count = Int32(elementPolygons[size_t(element)].size());
	return elementPolygons[size_t(element)].data();
}

const Int32* Memory::ShaderPolygons(Int32 shader, Int32* count) const
{
	if (shader < 0 || size_t(shader) >= shaderPolygons.size() || shaderPolygons[size_t(shader)].empty())
	{
		*count = 0;
		return nullptr;
	}
	*count = Int32(shaderPolygons[size_t(shader)].size());
	return shaderPolygons[size_t(shader)].data();
}

const Int32* Memory::ElementShaderPolygons(Int32 element, Int32 shader, Int32* count, Int64* corners) const
{
	*count = 0;
	if (corners)
		*corners = -1;
	Int32 n = 0;
	const Int32* list = ElementPolygons(element, &n);
	if (!list || size_t(element) + 1 >= shaderRunStart.size())
	{
		// No runs: the whole list, of corners not known.
		if (list && shader < 0)
			*count = n;
		return shader < 0 ? list : nullptr;
	}
	const ShaderRun* run = shaderRuns.data() + shaderRunStart[size_t(element)];
	const ShaderRun* const end = shaderRuns.data() + shaderRunStart[size_t(element) + 1];
	if (shader < 0)
	{
		*count = n;
		if (corners)
		{
			Int64 sum = 0;
			for (; run != end && sum >= 0; ++run)
				sum = AddKnownCorners(sum, run->corners);
			*corners = sum;
		}
		return list;
	}
	for (; run != end; ++run)
	{
		if (run->shader == shader)
		{
			*count = run->end - run->begin;
			if (corners)
				*corners = run->corners;
			return list + run->begin;
		}
	}
	return nullptr;
}

Int32 Memory::StoryShaderCount(Int32 story, Int32 shader) const
{
	if (story < 0 || size_t(story) >= storyShaderCounts.size())
		return 0;
	const std::vector<Int32>& row = storyShaderCounts[size_t(story)];
	return (shader >= 0 && size_t(shader) < row.size()) ? row[size_t(shader)] : 0;
}

Int32 Memory::ClassShaderCount(Int32 cls, Int32 shader) const
{
	if (cls < 0 || size_t(cls) >= classShaderCounts.size())
		return 0;
	const std::vector<Int32>& row = classShaderCounts[size_t(cls)];
	return (shader >= 0 && size_t(shader) < row.size()) ? row[size_t(shader)] : 0;
}

Int32 Memory::BuildDefinitionTable()
{
	const Int32 elementCount = SectionCount(loader, SECTION_ELEMENT);
	definitions.clear();
	definitionCount = 0;
	if (GeAllocationShouldFail())
		return KIRVO_RUN_NO_MEMORY;
	std::unordered_map<std::u32string, Int32> byName;
	try
	{
		definitions.reserve(size_t(elementCount));
		byName.reserve(size_t(elementCount));
	}
	catch (const std::bad_alloc&)
	{
		return KIRVO_RUN_NO_MEMORY;
	}
	// An update looks for each definition among the earlier ones by name: through the index of
	// children, as nothing is made or moved meanwhile, so that thousands of definitions are not each
	// compared with all the earlier ones.
	std::optional<ChildIndexScope> childIndex;
	if (parameters && parameters->runMode == 2)
		childIndex.emplace(attrib);
	for (Int32 i = 0; i < elementCount; ++i)
	{
		const SceneElement& e = loader->elements[i];
		if (!e.isInstance)
			continue;
		auto found = byName.find(e.definitionName.GetU32());
		if (found != byName.end())
		{
			++definitions[size_t(found->second)].elementCount;
			continue;
		}
		InstanceDefinition d;
		d.name = e.definitionName;
		d.classIndex = e.classIndex;
		d.elementCount = 1;
		if (parameters->runMode == 2)
		{
			if (!definitionsNullLooked)
			{
				definitionsNull = attrib->FindInstanceContainer(GeLoadString(IDS_NAME_DEFINITIONS), parameters->importRoot);
				definitionsNullLooked = true;
			}
			BaseObject* earlier = definitionsNull ? attrib->FindChildNull(d.name, definitionsNull) : nullptr;
			if (earlier)
			{
				d.asInstances = true;
				d.keepUnchanged = HasTag(earlier, ID_UPDATE_TAG);
			}
			else
			{
				if (!objectsNullLooked)
				{
					objectsNull = attrib->FindInstanceContainer(GeLoadString(IDS_NAME_OBJECTS), parameters->importRoot);
					objectsNullLooked = true;
				}
				if (objectsNull && attrib->FindChildNull(d.name, objectsNull))
					d.asObjects = true;
			}
		}
		byName.emplace(d.name.GetU32(), Int32(definitions.size()));
		definitions.push_back(d);
	}
	definitionCount = Int32(definitions.size());
	return 0;
}

Int32 Memory::BuildInstanceGroups()
{
	groups.clear();
	objectGroupCount = instanceGroupCount = 0;
	groupedPolygonTotal = 0;
	if (chosenCount <= 0)
		return 0;
	if (!Allocate(groups, 0))
		return KIRVO_RUN_NO_MEMORY;
	std::unordered_map<std::u32string, Int32> byName;
	for (const InstanceDefinition& d : definitions)
	{
		if (!d.asObjects && !d.asInstances)
			continue;
		if (Int32(groups.size()) >= chosenCount)
			return MEMORY_BAD_GROUPS;
		InstanceGroup g;
		g.name = d.name;
		g.expectedCount = d.elementCount;
		try
		{
			g.members.reserve(size_t(d.elementCount));
		}
		catch (const std::bad_alloc&)
		{
			return KIRVO_RUN_NO_MEMORY;
		}
		if (d.asInstances)
		{
			g.kind = 2;
			g.keepUnchanged = d.keepUnchanged;
			++instanceGroupCount;
		}
		else
		{
			g.kind = 1;
			++objectGroupCount;
		}
		byName.emplace(g.name.GetU32(), Int32(groups.size()));
		groups.push_back(std::move(g));
	}
	if (Int32(groups.size()) != chosenCount)
		return MEMORY_BAD_GROUPS;

	const Int32 elementCount = SectionCount(loader, SECTION_ELEMENT);
	const Int32 lightCount = SectionCount(loader, SECTION_LIGHT);
	for (Int32 i = 0; i < elementCount; ++i)
	{
		SceneElement& e = loader->elements[i];
		if (!e.isInstance)
			continue;
		auto found = byName.find(e.definitionName.GetU32());
		if (found == byName.end())
			continue;
		InstanceGroup& g = groups[size_t(found->second)];
		if (g.memberCount >= g.expectedCount)
			return MEMORY_BAD_GROUPS;
		groupedPolygonTotal += e.polygonCount;
		e.instanceIndex = found->second;
		g.members.push_back(i);
		++g.memberCount;
	}
	// Lights of grouped elements are made with their group, not as free lights.
	for (Int32 l = 0; l < lightCount; ++l)
	{
		const Int32 owner = loader->lights[l].elementIndex;
		if (owner >= 0 && owner < elementCount && loader->elements[owner].hasLights && loader->elements[owner].instanceIndex >= 0)
			loader->lights[l].created = loader->elements[owner].instanceIndex;
	}
	for (const InstanceGroup& g : groups)
	{
		if (g.memberCount != g.expectedCount)
			return MEMORY_BAD_GROUPS;
	}
	return 0;
}
