// Builder context: find-or-create of nulls and objects, update tests, layers, plug-in tags and the
// import's material state, shared by every scene builder of one run.
#pragma once

#include "c4d.h"
#include "c4d_basedocument.h"
#include "c4d_baseobject.h"

class Loader;
class Parameters;

// Codes of the layer assignment.
enum : Int32
{
	ATTRIB_NO_LAYER_LIST = 10033,
	ATTRIB_LAYER_NOT_MADE = 10034,
};

class Attrib
{
public:
	Attrib(Loader* loader, Parameters* parameters);
	~Attrib();
	Attrib(const Attrib&) = delete;
	Attrib& operator=(const Attrib&) = delete;

	// First direct child of parent that is a null named `name` (nullptr: the document's top level).
	BaseObject* FindChildNull(const String& name, BaseObject* parent) const;
	// Reuses only in update mode or during the instance pass; new nulls get the new-null tag.
	BaseObject* FindOrCreateNull(const String& name, BaseObject* parent);
	// Always reuses; new nulls get the new-null tag.
	BaseObject* GetOrCreateNull(const String& name, BaseObject* parent);
	// Reuses a same-typed, same-named child only in update mode; tags a new object when asked.
	BaseObject* FindOrCreateObject(const String& name, BaseObject* parent, Int32 type, Bool tagNew);
	// Reuses only in update mode, never tags; always places the null (minus the scene centre with
	// the centre offset on).
	BaseObject* FindOrCreatePlacedNull(const String& name, BaseObject* parent, const Float64 position[3]);

	// In update mode: the object or an ancestor below the nearest import root has the no-update tag.
	Bool IsUpdateLocked(BaseObject* op) const;
	Bool HasNoUpdateTag(BaseObject* op) const;

	Int32 AssignLayer(BaseObject* op, const String& layerName);
	Int32 AddNoSortTag(BaseObject* op, Bool value);
	Int32 AddNoUpdateTag(BaseObject* op);
	void SetObjectModes(BaseObject* op, Bool editor, Bool render);

	// Material seam: resolves the material mode for this run (plain colour materials for now).
	Int32 PrepareMaterials();
	// Material seam: gives an object the material of a shader (nothing yet).
	Int32 AssignMaterial(BaseObject* op, Int32 shaderIndex);

	Loader* loader;
	Parameters* parameters;
	Int32 materialMode = 1;
	String textureBase;
	Bool documentPathKnown = false;
	Bool textureFolderChecked = false;
	Bool textureFolderUsable = false;
	Bool grassAvailable = false;

private:
	BaseObject* CreateObject(const String& name, BaseObject* parent, Int32 type, Bool tagNew);
};

// Name of the host tags that the plug-in reads on objects.
Bool HasTag(const BaseObject* op, Int32 type);
