// Polygon builder: one host polygon object from a selection of scene polygons.
#pragma once

#include "c4d.h"
#include "c4d_polygonobject.h"
#include "KIRVO_import_c4d_Codes.h"
#include "KIRVO_import_c4d_PolygonData.h"

class Loader;
class Memory;
class Attrib;
class Parameters;
class Light;
class Optimize;
struct BuildPass;
struct PolygonSelection;

class Polygon
{
public:
	Polygon(Loader* loader, Parameters* parameters, Attrib* attrib, Memory* memory, PolygonData* polygonData, Light* light);
	~Polygon();
	Polygon(const Polygon&) = delete;
	Polygon& operator=(const Polygon&) = delete;

	// Builds or refills one object from the selection in the given pass.
	Int32 Build(const PolygonSelection& selection, const BuildPass& pass, const String& name, const String& layerName, BaseObject* parent,
				Int32 pointCapacity, Int32 polygonCapacity, Int32 shaderIndex, Int32 elementIndex, Bool asDefinition);

	Int32 Collect(const PolygonSelection& selection, const BuildPass& pass, Int32 shaderIndex);
	void AddPolygon(Int32 scenePolygon);
	Int32 Fill(BaseObject* op, const String& name, Bool earlierTags);
	// When UVWs are on, makes a UVW tag for the collected polygons (*made), whose entries the caller
	// writes; 10027 when it cannot be made. The caller removes the object's earlier UVW tags.
	Int32 BuildUvw(UVWTag** made);
	static UVWStruct RotateUvw(const UVWStruct& uvw, Float64 angle, Int32 cornerCount);
	Int32 ApplyNormals(BaseObject* op);
	BaseObject* FindReusablePolygonObject(BaseObject* parent, const String& name);
	Int32 ToElementSpace(BaseObject* op, Int32 elementIndex, Bool asDefinition);
	void SetElementMatrix(BaseObject* op, Int32 elementIndex, Bool asDefinition);
	Int32 OffsetByCentre(BaseObject* op);

	Loader* loader;
	Memory* memory;
	Attrib* attrib;
	Parameters* parameters;
	PolygonData* polygonData;
	Light* light;
	Optimize* optimize;
	PolygonBuffers* buffers;
	Int32 definitionTotal = 0;
	Int32 mainTotal = 0;

private:
	Bool UsesAllShaders(const BuildPass& pass) const;
	// Takes a polygon known to be sound with its corner count, while the buffers have room.
	void Append(Int32 scenePolygon, Int32 corners);
};

// The scene polygons that one object is built from: where, how many, and their corners when every
// one of them is known to be sound (-1 when not known).
struct PolygonSelection
{
	const Int32* indices = nullptr;
	Int32 count = 0;
	Int64 corners = -1;
};

// What a pass of the build changes in the builders' rules.
struct BuildPass
{
	// The element objects and instances of the chosen groups: built in their element's own space,
	// a null found again by its name among its siblings.
	Bool instancePass = false;
	// A selection becomes one object whatever its shaders: the material level selects by shader.
	Bool byMaterialCopy = false;
	// 1: a new polygon object gets its material; 0: the material's null has it.
	Int32 materialTarget = 0;

	// The hierarchy with the run's settings.
	static BuildPass Main(const Parameters& parameters);
	// The element objects and instances.
	static BuildPass Instances();
};
