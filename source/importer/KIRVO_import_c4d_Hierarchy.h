// Hierarchy builder: nulls for materials, stories and classes, polygon objects named after their
// place in the tree, and the instance pass.
#pragma once

#include <vector>

#include "c4d.h"
#include "KIRVO_import_c4d_Codes.h"
#include "KIRVO_import_c4d_PolygonData.h"

class Loader;
class Parameters;
class Attrib;
class Memory;
class Light;
class Polygon;
class BaseObject;
struct InstanceGroup;
struct BuildPass;
struct PolygonSelection;

class Hierarchy
{
public:
	Hierarchy(Loader* loader, Parameters* parameters, Attrib* attrib, Memory* memory, PolygonData* polygonData, Light* light);
	~Hierarchy();
	Hierarchy(const Hierarchy&) = delete;
	Hierarchy& operator=(const Hierarchy&) = delete;

	// The tree below the import root in the main pass.
	Int32 Build(const BuildPass& pass);
	// Whether Build takes polygons by shader alone (a material's polygons with no other level), the
	// one walk that needs the memory's shader index.
	Bool UsesShaderIndex() const;
	// The element objects and instances of the chosen groups in the instance pass.
	Int32 BuildInstances(const BuildPass& pass);
	Int32 Optimize(BaseObject* root, Int32 total);

	// One or more polygon objects for a selection.
	Int32 BuildLeaf(const PolygonSelection& selection, const BuildPass& pass, const String& prefix, const String& name, BaseObject* parent,
					Int32 elementIndex, Int32 shaderIndex, Bool asDefinition);
	Int32 CreateElementObject(const BuildPass& pass, BaseObject* parent, const InstanceGroup& group, Int32 member, Bool definition);
	Int32 CreateInstances(const BuildPass& pass, BaseObject* definitionsNull, BaseObject* instancesNull, const InstanceGroup& group);
	void SetElementMatrix(BaseObject* op, Int32 elementIndex, Bool mirror);
	void ShiftByCentre(BaseObject* op);

	String JoinName(const String& prefix, const String& name) const;
	// prefix, level name and the shader's name joined; the level's name is kept when empty
	String LevelName(const String& prefix, const String& level, Int32 shader) const;

	Loader* loader;
	Memory* memory;
	Attrib* attrib;
	Parameters* parameters;
	PolygonData* polygonData;
	Light* light;
	PolygonBuffers* polygonHelper;
	Polygon* polygon;

private:
	// The levels of the tree, outermost first.
	enum class WalkLevel : Int32
	{
		Material,
		Story,
		Class,
		Layer,
		Element,
	};
	// The levels that are on, in their order, and the pass that walks them.
	struct Walk
	{
		const BuildPass* pass;
		WalkLevel levels[5] = {};
		Int32 count = 0;
		// With the material level, stories and classes get nulls when a level below them is on
		// (below a material's null they always do).
		Bool levelNulls = false;
	};
	// Where a walk stands: the chosen shader, story, class, layer and element (-1 for none, matching
	// all) and the name made of the levels so far.
	struct WalkPath
	{
		Int32 shader = -1;
		Int32 story = -1;
		Int32 cls = -1;
		Int32 layer = -1;
		Int32 element = -1;
		String prefix;
	};

	// Fills the memory's selection with the polygons of the path (-1 matches all) and hands it out;
	// 10005 on no memory.
	Int32 Select(Int32 story, Int32 cls, Int32 layer, Int32 element, Int32 shader, PolygonSelection* selection);
	// The polygons of a shader (all for -1) of the elements outside instances.
	Int32 SelectOutsideInstances(Int32 shader, PolygonSelection* selection);
	// The objects of the path's selection.
	Int32 Leaf(const BuildPass& pass, const WalkPath& path, const String& prefix, const String& name, BaseObject* parent);

	// Walks level `at` of the walk and every level below it under parent.
	Int32 WalkLevels(const Walk& walk, Int32 at, BaseObject* parent, const WalkPath& path);
	// One shader, story, class, layer or element of level `at`: its null, then the levels below it or
	// its objects.
	Int32 WalkItem(const Walk& walk, Int32 at, BaseObject* parent, const WalkPath& path, Int32 key);
	// Whether the item has polygons on the path (below a material's null: of its shader).
	Bool ItemOnPath(WalkLevel level, const WalkPath& path, Int32 key) const;
	// The name of the objects of the last level's item.
	String LeafName(WalkLevel level, const WalkPath& path, const WalkPath& child, const String& name) const;
	Int32 MaterialElement(const BuildPass& pass, BaseObject* parent, const WalkPath& path, Int32 element);

	Int32 ShaderCount() const;
	Int32 StoryCount() const;
	Int32 ClassCount() const;
	Int32 LayerCount() const;
	Int32 ElementCount() const;
	String LayerName(Int32 layer) const;

	// Lists of the elements of each layer, class and story (rising element order), made once per
	// Build so that Select visits only the elements of its path's most selective level.
	struct ElementLists
	{
		std::vector<Int32> start;  // per key: its first place in `elements` (and one past the last)
		std::vector<Int32> elements;
		// The elements of `key`, or nullptr when it has no list.
		const Int32* Of(Int32 key, Int32* count) const;
	};
	Int32 MakeElementLists();
	// The elements a path can hold: the shortest list among its given levels, or nullptr for every
	// element (with *count the element count).
	const Int32* PathElements(Int32 story, Int32 cls, Int32 layer, Int32* count) const;
	// The classes (or layers) of the elements on a path, rising and once each; false on no memory.
	// A walk below a story or class visits only these, not every class or layer of the scene.
	Bool LevelsOnPath(Int32 story, Int32 cls, Bool classes, std::vector<Int32>& out) const;
	// The classes (or layers) a walk visits: below a story or class those on its path, else every one
	// of the scene, rising; false on no memory.
	Bool LevelsToVisit(Int32 story, Int32 cls, Bool classes, std::vector<Int32>& keys) const;
	// Whether the lists in parts_, one after the other, are known to be in file order.
	Bool SelectionInOrder() const;

	std::vector<Int32> bucket_;
	ElementLists byLayer_, byClass_, byStory_;
	// The lists Select copies: where, how many, and of which element.
	struct Part
	{
		const Int32* list;
		Int32 count;
		Int32 element;
	};
	std::vector<Part> parts_;
};
