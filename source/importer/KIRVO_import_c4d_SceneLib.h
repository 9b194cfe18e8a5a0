// The bridge to the material library: one temporary material file per material set, written by the
// library and loaded as a separate host document, and copies of its materials found by name.
// The library binding comes with its own unit; until then the bridge has no library.
#pragma once

#include "c4d.h"
#include "c4d_basedocument.h"
#include "mirc4d_Vector.h"

class Loader;
class Parameters;
class BaseMaterial;

struct MaterialSetEntry
{
	Int32 version = 0;
	String versionSuffix;
	String baseName;
	Filename file;
	Int32 made = 0;
	BaseDocument* document = nullptr;
};

class SceneLib
{
public:
	SceneLib(Loader* loader, Parameters* parameters);
	~SceneLib();
	SceneLib(const SceneLib&) = delete;
	SceneLib& operator=(const SceneLib&) = delete;

	// True when at least one material file was made (never, while there is no library).
	Bool CreateMaterialFiles();
	// True when at least one material file was loaded.
	Bool LoadMaterialFiles();
	// A copy of the named material of the loaded files (not in any document), or nullptr.
	BaseMaterial* FindMaterial(const String& name);
	void Free();

	Parameters* parameters;
	Loader* loader;
	PtrArray<MaterialSetEntry> entries;
};
