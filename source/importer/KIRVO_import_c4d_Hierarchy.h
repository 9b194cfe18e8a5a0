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

class Hierarchy
{
public:
	Hierarchy(Loader* loader, Parameters* parameters, Attrib* attrib, Memory* memory, PolygonData* polygonData, Light* light);
	~Hierarchy();
	Hierarchy(const Hierarchy&) = delete;
	Hierarchy& operator=(const Hierarchy&) = delete;

	Int32 Build();
	// Whether Build takes polygons by shader alone (a material's polygons with no other level), the
	// one walk that needs the memory's shader index.
	Bool UsesShaderIndex() const;
	Int32 BuildInstances();
	Int32 Optimize(BaseObject* root, Int32 total);

	// One or more polygon objects for the current selection.
	Int32 BuildLeaf(const String& prefix, const String& name, BaseObject* parent, Int32 elementIndex, Int32 shaderIndex, Bool asDefinition);
	Int32 CreateElementObject(BaseObject* parent, const InstanceGroup& group, Int32 member, Bool definition);
	Int32 CreateInstances(BaseObject* definitionsNull, BaseObject* instancesNull, const InstanceGroup& group);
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
	// Fills the memory's selection with the polygons of the path (-1 matches all); 10005 on no memory.
	Int32 Select(Int32 story, Int32 cls, Int32 layer, Int32 element, Int32 shader);
	Int32 Leaf(Int32 story, Int32 cls, Int32 layer, Int32 element, Int32 shader, const String& prefix, const String& name,
			   BaseObject* parent, Int32 leafElement, Int32 leafShader, Bool asDefinition);

	Int32 WalkStories(BaseObject* parent, Bool createNulls);
	Int32 WalkClasses(BaseObject* parent, const String& prefix, Int32 story, Bool createNulls);
	Int32 WalkLayers(BaseObject* parent, const String& prefix, Int32 story, Int32 cls);
	Int32 WalkElements(BaseObject* parent, const String& prefix, Int32 story, Int32 cls, Int32 layer);
	Int32 WalkAll(BaseObject* parent);

	Int32 WalkMaterials(BaseObject* root);
	Int32 MaterialStories(BaseObject* parent, Int32 shader);
	Int32 MaterialClasses(BaseObject* parent, const String& prefix, Int32 story, Int32 shader);
	Int32 MaterialLayers(BaseObject* parent, const String& prefix, Int32 story, Int32 cls, Int32 shader);
	Int32 MaterialElements(BaseObject* parent, const String& prefix, Int32 story, Int32 cls, Int32 layer, Int32 shader);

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
