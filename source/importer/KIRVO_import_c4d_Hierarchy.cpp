#include "KIRVO_import_c4d_Hierarchy.h"

#include <algorithm>
#include <new>
#include <numeric>

#include "c4d_basedocument.h"
#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Light.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Memory.h"
#include "KIRVO_import_c4d_Optimize.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Placement.h"
#include "KIRVO_import_c4d_Polygon.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_STATUS_INSTANCES = 10904;
constexpr Int32 IDS_NAME_OBJECTS = 13002;
constexpr Int32 IDS_NAME_INSTANCES = 13003;
constexpr Int32 IDS_NAME_DEFINITIONS = 13004;
constexpr const char* kDashes55 = "-------------------------------------------------------";

// An element with polygons, not part of an instance, on the path (-1 matches all).
Bool ElementOnPath(const SceneElement& el, Int32 story, Int32 cls, Int32 layer)
{
	return !(el.polygonCount <= 0 || el.instanceIndex >= 0 || (story >= 0 && el.storyIndex != story) ||
			 (cls >= 0 && el.classIndex != cls) || (layer >= 0 && el.layerIndex != layer));
}

} // namespace

Hierarchy::Hierarchy(Loader* aLoader, Parameters* aParameters, Attrib* aAttrib, Memory* aMemory, PolygonData* aPolygonData, Light* aLight)
	: loader(aLoader), memory(aMemory), attrib(aAttrib), parameters(aParameters), polygonData(aPolygonData), light(aLight)
{
	polygonHelper = new (std::nothrow) PolygonBuffers();
	polygon = new (std::nothrow) Polygon(loader, parameters, attrib, memory, polygonData, light);
}

Hierarchy::~Hierarchy()
{
	delete polygonHelper;
	delete polygon;
}

Int32 Hierarchy::ShaderCount() const { return loader->recordsRead[SECTION_SHADER]; }
Int32 Hierarchy::StoryCount() const { return loader->recordsRead[SECTION_STORY]; }
Int32 Hierarchy::ClassCount() const { return loader->recordsRead[SECTION_CLASS]; }
Int32 Hierarchy::LayerCount() const { return loader->recordsRead[SECTION_LAYER]; }
Int32 Hierarchy::ElementCount() const { return loader->recordsRead[SECTION_ELEMENT]; }

String Hierarchy::LayerName(Int32 layer) const
{
	return (layer >= 0 && layer < LayerCount()) ? loader->layers[layer].name : String();
}

String Hierarchy::JoinName(const String& prefix, const String& name) const
{
	if (prefix.IsEmpty())
		return name;
	return prefix + parameters->joinedSeparator + name;
}

String Hierarchy::LevelName(const String& prefix, const String& level, Int32 shader) const
{
	// The level's name stands between separators even when it is empty, so the object of an unnamed
	// layer or element below a material still shows that level: " :: Brick", not "Brick".
	return JoinName(prefix, level + parameters->joinedSeparator + loader->shaders[shader].name);
}

Int32 Hierarchy::Select(Int32 story, Int32 cls, Int32 layer, Int32 element, Int32 shader, PolygonSelection* selection)
{
	// Elements on a path (or one element): their polygons of the shader lie in runs of the element
	// index, found and counted in one walk over the elements, so that they are copied once into a
	// selection of their exact length, with its corners when every run knows them.
	if (element >= 0 || story >= 0 || cls >= 0 || layer >= 0)
	{
		// The elements to visit: the one asked for, the list of the path's most selective level, or all.
		Int32 visitCount = 0;
		const Int32* visit = nullptr;
		if (element < 0)
			visit = layer >= 0 ? byLayer_.Of(layer, &visitCount) : cls >= 0 ? byClass_.Of(cls, &visitCount) : byStory_.Of(story, &visitCount);
		const Int32 first = element >= 0 ? element : 0;
		const Int32 last = visit ? visitCount : element >= 0 ? element + 1 : ElementCount();
		auto onPath = [&](Int32 e) { return element >= 0 || ElementOnPath(loader->elements[e], story, cls, layer); };
		Int64 total = 0;
		// The selection's corners, when known for every list in it.
		Int64 corners = 0;
		try
		{
			parts_.clear();
			for (Int32 i = first; i < last; ++i)
			{
				const Int32 e = visit ? visit[i] : i;
				Int32 n = 0;
				Int64 listCorners = -1;
				const Int32* list = onPath(e) ? memory->ElementShaderPolygons(e, shader, &n, &listCorners) : nullptr;
				if (!list)
					continue;
				parts_.push_back(Part{list, n, e});
				total += n;
				corners = AddKnownCorners(corners, listCorners);
			}
		}
		catch (const std::bad_alloc&)
		{
			return KIRVO_RUN_NO_MEMORY;
		}
		if (total > Int64(0x7FFFFFFF))
			return KIRVO_RUN_NO_MEMORY;
		if (!memory->AllocWorkIndices(Int32(total)))
			return KIRVO_RUN_NO_MEMORY;
		Int32* const begin = memory->workIndices.data();
		Int32* out = begin;
		for (const Part& part : parts_)
			out = std::copy(part.list, part.list + part.count, out);
		// In file order.
		if (!SelectionInOrder() && !std::is_sorted(begin, begin + total))
			std::sort(begin, begin + total);
		*selection = PolygonSelection{begin, Int32(total), corners};
		return 0;
	}
	return SelectOutsideInstances(shader, selection);
}

Int32 Hierarchy::SelectOutsideInstances(Int32 shader, PolygonSelection* selected)
{
	std::vector<Int32> selection;
	try
	{
		Int32 n = 0;
		const Int32* list = shader >= 0 ? memory->ShaderPolygons(shader, &n) : nullptr;
		const Int32 elementCount = ElementCount();
		// A polygon of an element that is not part of an instance.
		auto outsideInstances = [&](Int32 p) {
			const Int32 e = loader->polygons[p].elementIndex;
			return e >= 0 && e < elementCount && loader->elements[e].instanceIndex < 0;
		};
		if (list)
		{
			for (Int32 i = 0; i < n; ++i)
			{
				if (outsideInstances(list[i]))
					selection.push_back(list[i]);
			}
		}
		else
		{
			for (Int32 p = 0; p < loader->polygonCount; ++p)
			{
				if (outsideInstances(p) && (shader < 0 || loader->polygons[p].shaderIndex == shader))
					selection.push_back(p);
			}
		}
	}
	catch (const std::bad_alloc&)
	{
		return KIRVO_RUN_NO_MEMORY;
	}
	if (!memory->AllocWorkIndices(Int32(selection.size())))
		return KIRVO_RUN_NO_MEMORY;
	std::copy(selection.begin(), selection.end(), memory->workIndices.begin());
	*selected = PolygonSelection{memory->workIndices.data(), Int32(selection.size()), -1};
	return 0;
}

const Int32* Hierarchy::ElementLists::Of(Int32 key, Int32* count) const
{
	*count = 0;
	if (key < 0 || size_t(key) + 1 >= start.size())
		return nullptr;
	*count = start[size_t(key) + 1] - start[size_t(key)];
	return elements.data() + start[size_t(key)];
}

Int32 Hierarchy::MakeElementLists()
{
	const Int32 elementCount = ElementCount();
	// A counting sort of the elements with polygons by one of their levels; keys out of range are
	// left out (no path names them).
	auto make = [&](ElementLists& lists, Int32 keys, auto key) {
		lists.start.assign(size_t(keys > 0 ? keys : 0) + 1, 0);
		for (Int32 e = 0; e < elementCount; ++e)
		{
			const Int32 k = key(loader->elements[e]);
			if (loader->elements[e].polygonCount > 0 && k >= 0 && k < keys)
				++lists.start[size_t(k) + 1];
		}
		for (Int32 k = 0; k < keys; ++k)
			lists.start[size_t(k) + 1] += lists.start[size_t(k)];
		lists.elements.resize(size_t(lists.start.back()));
		std::vector<Int32> fill(lists.start.begin(), lists.start.end() - 1);
		for (Int32 e = 0; e < elementCount; ++e)
		{
			const Int32 k = key(loader->elements[e]);
			if (loader->elements[e].polygonCount > 0 && k >= 0 && k < keys)
				lists.elements[size_t(fill[size_t(k)]++)] = e;
		}
	};
	try
	{
		make(byLayer_, LayerCount(), [](const SceneElement& el) { return el.layerIndex; });
		make(byClass_, ClassCount(), [](const SceneElement& el) { return el.classIndex; });
		make(byStory_, StoryCount(), [](const SceneElement& el) { return el.storyIndex; });
	}
	catch (const std::bad_alloc&)
	{
		return KIRVO_RUN_NO_MEMORY;
	}
	return 0;
}

const Int32* Hierarchy::PathElements(Int32 story, Int32 cls, Int32 layer, Int32* count) const
{
	*count = ElementCount();
	const Int32* best = nullptr;
	const ElementLists* lists[3] = {&byStory_, &byClass_, &byLayer_};
	const Int32 keys[3] = {story, cls, layer};
	for (int k = 0; k < 3; ++k)
	{
		if (keys[k] < 0)
			continue;
		Int32 n = 0;
		const Int32* list = lists[k]->Of(keys[k], &n);
		if (!list)
		{
			// No element has this key.
			*count = 0;
			return nullptr;
		}
		if (!best || n < *count)
		{
			best = list;
			*count = n;
		}
	}
	return best;
}

Bool Hierarchy::LevelsToVisit(Int32 story, Int32 cls, Bool classes, std::vector<Int32>& keys) const
{
	if (story >= 0 || cls >= 0)
		return LevelsOnPath(story, cls, classes, keys);
	try
	{
		keys.resize(size_t(std::max(classes ? ClassCount() : LayerCount(), 0)));
	}
	catch (const std::bad_alloc&)
	{
		return false;
	}
	std::iota(keys.begin(), keys.end(), 0);
	return true;
}

Bool Hierarchy::LevelsOnPath(Int32 story, Int32 cls, Bool classes, std::vector<Int32>& out) const
{
	const Int32 keyCount = classes ? ClassCount() : LayerCount();
	Int32 n = 0;
	const Int32* list = PathElements(story, cls, -1, &n);
	try
	{
		out.clear();
		for (Int32 i = 0; i < n; ++i)
		{
			const SceneElement& el = loader->elements[list ? list[i] : i];
			const Int32 key = classes ? el.classIndex : el.layerIndex;
			if (ElementOnPath(el, story, cls, -1) && key >= 0 && key < keyCount)
				out.push_back(key);
		}
	}
	catch (const std::bad_alloc&)
	{
		return false;
	}
	std::sort(out.begin(), out.end());
	out.erase(std::unique(out.begin(), out.end()), out.end());
	return true;
}

Bool Hierarchy::SelectionInOrder() const
{
	// Each run of one shader in an element's list is in file order, so the selection is when every
	// run starts at or after the end of the one before it.
	if (memory->shaderRunStart.empty())
		return false;
	Int32 previous = -1;
	for (const Part& part : parts_)
	{
		if (part.count <= 0)
			continue;
		if (size_t(part.element) + 1 >= memory->shaderRunStart.size())
			return false;
		const ShaderRun* run = memory->shaderRuns.data() + memory->shaderRunStart[size_t(part.element)];
		const ShaderRun* const end = memory->shaderRuns.data() + memory->shaderRunStart[size_t(part.element) + 1];
		Int32 elementCount = 0;
		const Int32* list = memory->ElementPolygons(part.element, &elementCount);
		if (part.list != list || part.count != elementCount)
		{
			// One run of the element's list.
			if (part.list[0] < previous)
				return false;
			previous = part.list[part.count - 1];
			continue;
		}
		for (; run != end; ++run)
		{
			if (run->begin >= run->end)
				continue;
			if (list[run->begin] < previous)
				return false;
			previous = list[run->end - 1];
		}
	}
	return true;
}

Int32 Hierarchy::Leaf(const BuildPass& pass, const WalkPath& path, const String& prefix, const String& name, BaseObject* parent)
{
	PolygonSelection selection;
	Int32 code = Select(path.story, path.cls, path.layer, path.element, path.shader, &selection);
	if (code == 0 && selection.count > 0)
		code = BuildLeaf(selection, pass, prefix, name, parent, -1, path.shader, false);
	memory->FreeWorkIndices();
	return code;
}

Int32 Hierarchy::BuildLeaf(const PolygonSelection& selection, const BuildPass& pass, const String& prefix, const String& name,
						   BaseObject* parent, Int32 elementIndex, Int32 shaderIndex, Bool asDefinition)
{
	if (!polygon)
		return KIRVO_RUN_NO_MEMORY;
	const Int32 count = selection.count;
	if (count > LIMIT_INT32_MAX / 4)
		return KIRVO_RUN_NO_MEMORY;
	if (parameters->objectPerLevel || pass.byMaterialCopy)
		return polygon->Build(selection, pass, prefix, name, parent, count * 4, count, shaderIndex, elementIndex, asDefinition);

	// One object per shader: the selection is bucketed by shader once, in file order.
	const Int32 shaders = ShaderCount();
	std::vector<Int32> start;
	try
	{
		start.assign(size_t(shaders) + 1, 0);
		bucket_.resize(size_t(count));
	}
	catch (const std::bad_alloc&)
	{
		return KIRVO_RUN_NO_MEMORY;
	}
	for (Int32 i = 0; i < count; ++i)
	{
		const Int32 s = loader->polygons[selection.indices[i]].shaderIndex;
		if (s >= 0 && s < shaders)
			++start[size_t(s) + 1];
	}
	for (Int32 s = 0; s < shaders; ++s)
		start[size_t(s) + 1] += start[size_t(s)];
	std::vector<Int32> fill(start.begin(), start.end() - 1);
	for (Int32 i = 0; i < count; ++i)
	{
		const Int32 p = selection.indices[i];
		const Int32 s = loader->polygons[p].shaderIndex;
		if (s >= 0 && s < shaders)
			bucket_[size_t(fill[size_t(s)]++)] = p;
	}
	for (Int32 s = 0; s < shaders; ++s)
	{
		const Int32 n = start[size_t(s) + 1] - start[size_t(s)];
		if (n == 0 || loader->shaders[s].polygonCount == 0)
			continue;
		const PolygonSelection bucket{bucket_.data() + start[size_t(s)], n, -1};
		const Int32 code =
			polygon->Build(bucket, pass, JoinName(prefix, loader->shaders[s].name), name, parent, n * 4, n, s, elementIndex, asDefinition);
		if (code != 0)
			return code;
	}
	return 0;
}

Int32 Hierarchy::Build(const BuildPass& pass)
{
	BaseObject* root = parameters->importRoot;
	if (!root)
		return KIRVO_RUN_NULL_NOT_MADE;
	if (const Int32 code = MakeElementLists())
		return code;
	// The levels that are on, outermost first. Below the material level story and class nulls are
	// made, also when the material nulls themselves are off.
	Walk walk{&pass};
	if (parameters->materialLevel)
	{
		if (attrib->IsUpdateLocked(root))
			return 0;
		if (parameters->materialNulls)
			walk.levels[walk.count++] = WalkLevel::Material;
		walk.levelNulls = true;
	}
	const Bool on[4] = {parameters->storyLevel, parameters->classLevel, parameters->layerLevel, parameters->elementLevel};
	const WalkLevel below[4] = {WalkLevel::Story, WalkLevel::Class, WalkLevel::Layer, WalkLevel::Element};
	for (Int32 i = 0; i < 4; ++i)
	{
		if (on[i])
			walk.levels[walk.count++] = below[i];
	}
	// No level at all: one selection of every polygon.
	if (walk.count == 0)
		return Leaf(pass, WalkPath(), String(), String(), root);
	return WalkLevels(walk, 0, root, WalkPath());
}

Bool Hierarchy::UsesShaderIndex() const
{
	return parameters->materialLevel && parameters->materialNulls && !parameters->storyLevel && !parameters->classLevel &&
		   !parameters->layerLevel && !parameters->elementLevel;
}

Int32 Hierarchy::WalkLevels(const Walk& walk, Int32 at, BaseObject* parent, const WalkPath& path)
{
	const WalkLevel level = walk.levels[at];
	// Below a material's null each level leaves an update-locked parent alone.
	if (path.shader >= 0 && attrib->IsUpdateLocked(parent))
		return 0;
	std::vector<Int32> keys;
	Int32 count = 0;
	const Int32* list = nullptr;
	switch (level)
	{
		case WalkLevel::Material:
			count = ShaderCount();
			break;
		case WalkLevel::Story:
			count = StoryCount();
			break;
		case WalkLevel::Class:
		case WalkLevel::Layer:
		{
			const Bool classes = level == WalkLevel::Class;
			if (!LevelsToVisit(path.story, classes ? -1 : path.cls, classes, keys))
				return KIRVO_RUN_NO_MEMORY;
			list = keys.data();
			count = Int32(keys.size());
			break;
		}
		case WalkLevel::Element:
			list = PathElements(path.story, path.cls, path.layer, &count);
			break;
	}
	for (Int32 i = 0; i < count; ++i)
	{
		if (const Int32 code = WalkItem(walk, at, parent, path, list ? list[i] : i))
			return code;
	}
	return 0;
}

Bool Hierarchy::ItemOnPath(WalkLevel level, const WalkPath& path, Int32 key) const
{
	switch (level)
	{
		case WalkLevel::Material:
			return loader->shaders[key].polygonCount > 0;
		case WalkLevel::Story:
			return path.shader >= 0 ? memory->StoryShaderCount(key, path.shader) != 0 : loader->stories[key].polygonCount > 0;
		case WalkLevel::Class:
			return path.shader >= 0 ? memory->ClassShaderCount(key, path.shader) != 0 : loader->classes[key].polygonCount > 0;
		case WalkLevel::Layer:
			return loader->layers[key].polygonCount > 0;
		case WalkLevel::Element:
			return ElementOnPath(loader->elements[key], path.story, path.cls, path.layer);
	}
	return false;
}

Int32 Hierarchy::WalkItem(const Walk& walk, Int32 at, BaseObject* parent, const WalkPath& path, Int32 key)
{
	const WalkLevel level = walk.levels[at];
	if (!ItemOnPath(level, path, key))
		return 0;
	const Bool last = at + 1 == walk.count;
	WalkPath child = path;
	String name;
	switch (level)
	{
		case WalkLevel::Material:
			name = loader->shaders[key].name;
			child.shader = key;
			break;
		case WalkLevel::Story:
			name = loader->stories[key].name;
			child.story = key;
			break;
		case WalkLevel::Class:
			name = loader->classes[key].name;
			child.cls = key;
			break;
		case WalkLevel::Layer:
			name = loader->layers[key].name;
			child.layer = key;
			break;
		case WalkLevel::Element:
			name = loader->elements[key].name;
			child.element = key;
			break;
	}
	if (level != WalkLevel::Material)
		child.prefix = JoinName(path.prefix, name);
	if (level == WalkLevel::Element && path.shader >= 0)
		return MaterialElement(*walk.pass, parent, path, key);

	// Materials have a null each, stories and classes one below a material's null or, with the
	// material level, one when a level below them is on.
	const Bool makesNull = level == WalkLevel::Material ||
						   ((level == WalkLevel::Story || level == WalkLevel::Class) && (path.shader >= 0 || (walk.levelNulls && !last)));
	BaseObject* under = parent;
	if (makesNull && !(under = attrib->FindOrCreateNull(name, parent, walk.pass->instancePass)))
		return KIRVO_RUN_NULL_NOT_MADE;
	Int32 code = 0;
	if (level == WalkLevel::Material && walk.pass->materialTarget == 0 && parameters->assignMaterials && under->GetTag(ID_NEWNULL_TAG))
		code = attrib->AssignMaterial(under, key);
	if (code == 0 && !last)
		code = WalkLevels(walk, at + 1, under, child);
	else if (code == 0)
	{
		const String layerName = level == WalkLevel::Layer ? name : level == WalkLevel::Element ? LayerName(path.layer) : String();
		code = Leaf(*walk.pass, child, LeafName(level, path, child, name), layerName, under);
	}
	if (code != 0)
		return code;
	if (makesNull)
		attrib->ReturnEmptyEarlierNull(name, parent, under);
	return 0;
}

String Hierarchy::LeafName(WalkLevel level, const WalkPath& path, const WalkPath& child, const String& name) const
{
	if (path.shader < 0)
		return child.prefix;
	// Below a material's null a layer keeps its place in the name even when it has none.
	if (level == WalkLevel::Layer)
		return LevelName(path.prefix, name, path.shader);
	return JoinName(child.prefix, loader->shaders[path.shader].name);
}

Int32 Hierarchy::MaterialElement(const BuildPass& pass, BaseObject* parent, const WalkPath& path, Int32 element)
{
	// Below a material's null an element gets a null of its own, made only when it has polygons of
	// the material.
	const SceneElement& el = loader->elements[element];
	const String layerName = LayerName(path.layer);
	PolygonSelection selection;
	Int32 code = Select(-1, -1, -1, element, path.shader, &selection);
	if (code == 0 && selection.count > 0)
	{
		BaseObject* elementNull = attrib->FindOrCreateNull(el.name, parent, pass.instancePass);
		if (!elementNull)
			code = KIRVO_RUN_NULL_NOT_MADE;
		if (code == 0 && path.layer >= 0 && layerName.IsPopulated())
			code = attrib->AssignLayer(elementNull, layerName);
		if (code == 0)
		{
			const String name = LevelName(path.prefix, el.name, path.shader);
			code = BuildLeaf(selection, pass, name, layerName, elementNull, -1, path.shader, false);
		}
	}
	memory->FreeWorkIndices();
	return code;
}

Int32 Hierarchy::BuildInstances(const BuildPass& pass)
{
	BaseObject* root = parameters->importRoot;
	StatusSetText(GeLoadString(IDS_STATUS_INSTANCES));
	ConsolePrintf("%s", KIRVO_LINE);
	ConsolePrintf("Object number: %d | Instance number %d", memory->objectGroupCount, memory->instanceGroupCount);
	ConsolePrintf("%s", KIRVO_LINE);
	BaseObject* objectsNull = nullptr;
	BaseObject* instancesNull = nullptr;
	BaseObject* definitionsNull = nullptr;
	if (memory->objectGroupCount > 0)
	{
		const String name = GeLoadString(IDS_NAME_OBJECTS);
		if (name.IsEmpty())
			return KIRVO_RUN_EMPTY_STRING;
		if (!(objectsNull = attrib->FindOrCreateContainer(name, root)))
			return KIRVO_RUN_NULL_NOT_MADE;
		attrib->AddNoSortTag(objectsNull, false);
	}
	if (memory->instanceGroupCount > 0)
	{
		const String instancesName = GeLoadString(IDS_NAME_INSTANCES);
		const String definitionsName = GeLoadString(IDS_NAME_DEFINITIONS);
		if (instancesName.IsEmpty() || definitionsName.IsEmpty())
			return KIRVO_RUN_EMPTY_STRING;
		if (!(instancesNull = attrib->FindOrCreateContainer(instancesName, root)))
			return KIRVO_RUN_NULL_NOT_MADE;
		attrib->AddNoSortTag(instancesNull, false);
		if (!(definitionsNull = attrib->FindOrCreateContainer(definitionsName, root)))
			return KIRVO_RUN_NULL_NOT_MADE;
		attrib->AddNoSortTag(definitionsNull, false);
		attrib->SetObjectModes(definitionsNull, true, true);
	}
	for (const InstanceGroup& group : memory->groups)
	{
		Int32 code = 0;
		if (group.kind == 1 && objectsNull)
		{
			for (Int32 n = group.memberCount - 1; n >= 0 && code == 0; --n)
				code = CreateElementObject(pass, objectsNull, group, n, false);
		}
		else if (group.kind == 2 && instancesNull && definitionsNull)
			code = CreateInstances(pass, definitionsNull, instancesNull, group);
		if (code != 0)
			return code;
	}
	return 0;
}

Int32 Hierarchy::CreateElementObject(const BuildPass& pass, BaseObject* parent, const InstanceGroup& group, Int32 member, Bool definition)
{
	if (attrib->IsUpdateLocked(parent))
		return 0;
	if (member < 0 || member >= Int32(group.members.size()))
		return 0;
	const Int32 e = group.members[size_t(member)];
	const SceneElement& el = loader->elements[e];
	const String name = definition ? group.name : group.name + parameters->joinedSeparator + StringFromInt(member);
	ConsolePrintf("%s", kDashes55);
	ConsolePrintString(String("Create Object: ") + name + String("  Isbase: ") + StringFromInt(definition ? 1 : 0) +
					   String("  Element index ") + StringFromInt(e));
	BaseObject* elementNull = attrib->FindOrCreateNull(el.definitionName, parent, pass.instancePass);
	if (!elementNull)
		return KIRVO_RUN_NULL_NOT_MADE;
	if (attrib->HasNoUpdateTag(elementNull))
	{
		// Every member of the group finds this same null: it follows the centre once, at the first
		// member built (the last one), not once per member.
		if (!definition && member == group.memberCount - 1)
			ShiftByCentre(elementNull);
		return 0;
	}
	// The definition's lights sit in the definition's space beside its geometry, so that every
	// instance of it carries them. With one object per level the polygon builder makes them.
	if (definition && !parameters->objectPerLevel)
	{
		if (const Int32 code = light->CreateElementLights(elementNull, e, true, name))
			return code;
	}
	PolygonSelection selection;
	Int32 code = Select(-1, -1, -1, e, -1, &selection);
	if (code == 0 && (selection.count > 0 || el.hasLights))
	{
		const String layerName = parameters->layerLevel ? LayerName(el.layerIndex) : String();
		BaseObject* under = elementNull;
		if (!definition && !parameters->objectPerLevel)
		{
			under = attrib->FindOrCreateNull(name, elementNull, pass.instancePass);
			if (!under)
				code = KIRVO_RUN_NULL_NOT_MADE;
			else if (attrib->HasNoUpdateTag(under))
			{
				memory->FreeWorkIndices();
				return 0;
			}
			else
			{
				SetElementMatrix(under, e, false);
				code = light->CreateElementLights(under, e, false, name);
			}
		}
		// With one object per level the polygon builder makes the element's lights in its object,
		// or in a null of its name when the element has no polygons.
		if (code == 0 && (selection.count > 0 || parameters->objectPerLevel))
			code = BuildLeaf(selection, pass, name, layerName, under, e, -1, definition);
	}
	memory->FreeWorkIndices();
	// A definition kept unchanged is protected only once this run has filled it: an update that keeps
	// it for the first time has emptied its earlier geometry, and the polygon builder leaves alone
	// whatever lies below a protected null that this run did not make.
	if (code == 0 && definition && group.keepUnchanged)
		code = attrib->AddNoUpdateTag(elementNull);
	return code;
}

Int32 Hierarchy::CreateInstances(const BuildPass& pass, BaseObject* definitionsNull, BaseObject* instancesNull, const InstanceGroup& group)
{
	// The definition is built from the first member that has something to show: from a placement
	// without polygons it would stay empty, the clean-up would remove it, and every instance of the
	// group would point at nothing while the other placements' polygons were lost.
	Int32 source = 0;
	for (Int32 m = 0; m < group.memberCount; ++m)
	{
		const SceneElement& el = loader->elements[group.members[size_t(m)]];
		if (el.polygonCount > 0 || el.hasLights)
		{
			source = m;
			break;
		}
	}
	// Kept instances still show the definition: the update has emptied it like any other geometry
	// outside a protected place, so it is filled again whatever happens to the instances.
	Int32 code = CreateElementObject(pass, definitionsNull, group, source, true);
	if (code != 0 || attrib->IsUpdateLocked(instancesNull))
		return code;
	BaseObject* definitionNull = attrib->FindChildNull(group.name, definitionsNull);
	if (!definitionNull)
		return HIERARCHY_NO_DEFINITION;
	BaseObject* groupNull = attrib->FindOrCreateNull(group.name, instancesNull, pass.instancePass);
	if (!groupNull)
		return KIRVO_RUN_NULL_NOT_MADE;
	if (attrib->HasNoUpdateTag(groupNull))
	{
		ShiftByCentre(definitionNull);
		return 0;
	}
	ConsolePrintf("%s", kDashes55);
	for (Int32 i = group.memberCount - 1; i >= 0; --i)
	{
		const Int32 e = group.members[size_t(i)];
		const String name = group.name + parameters->joinedSeparator + StringFromInt(i);
		BaseObject* instance = attrib->FindOrCreateObject(name, groupNull, Oinstance, false);
		if (!instance)
			return HIERARCHY_NO_INSTANCE;
		if (attrib->HasNoUpdateTag(instance))
			continue;
		GeData link;
		link.SetLink(definitionNull);
		instance->SetParameter(DescID(INSTANCEOBJECT_LINK), link);
		instance->Message(MSG_UPDATE);
		ConsolePrintString(String("Create Instace: ") + name);
		SetElementMatrix(instance, e, true);
		const String layerName = LayerName(loader->elements[e].layerIndex);
		if (parameters->layerLevel && layerName.IsPopulated())
		{
			code = attrib->AssignLayer(instance, layerName);
			if (code != 0)
				return code;
		}
	}
	return 0;
}

void Hierarchy::SetElementMatrix(BaseObject* op, Int32 elementIndex, Bool mirror)
{
	PlaceByElement(op, loader, parameters, elementIndex, mirror);
}

void Hierarchy::ShiftByCentre(BaseObject* op)
{
	if (op && parameters->centreShifted)
		op->SetRelPos(op->GetRelPos() + Vector(parameters->centreShift[0], parameters->centreShift[1], parameters->centreShift[2]));
}

Int32 Hierarchy::Optimize(BaseObject* root, Int32 total)
{
	if (!polygon || !polygon->optimize)
		return KIRVO_RUN_NO_MEMORY;
	return polygon->optimize->Run(root, total);
}
