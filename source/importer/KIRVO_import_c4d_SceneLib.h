// The bridge to the material library: one temporary material file per material set, written by the
// library and loaded as a separate host document, and copies of its materials found by name.
//
// The material files live in the folder "KirvoTempFolder" of the user's documents folder, which
// belongs to the user alone (made with mode 0700; a link, or a folder of another user or open to
// others, is not used). The library writes a file under a temporary name and renames it into place,
// so a failed call leaves no file; a file is loaded only when the library answered that it wrote it
// and it is a regular file at that name (a link there is not followed). Imports in other processes
// of a scene of the same name use the same file name: the folder is held (a lock) from before the
// files are written until they are loaded, so that each import loads its own.
#pragma once

#include <string>
#include <unordered_map>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "mirc4d_Vector.h"

struct Scene;
class Parameters;
class BaseMaterial;

struct MaterialSetEntry
{
	Int32 version = 0;
	String versionSuffix;
	String baseName;
	Filename file;
	Int32 made = 0;
	// Device and number of the file as the library wrote it.
	UInt64 fileDevice = 0;
	UInt64 fileNumber = 0;
	BaseDocument* document = nullptr;
	// The loaded document's materials by name (the first of each), made on the first look-up: the
	// document does not change while the run lasts, and a walk of its list for every shader took a
	// time growing with the square of the materials.
	std::unordered_map<std::u32string, BaseMaterial*> byName;
	Bool indexed = false;
};

class SceneLib
{
public:
	SceneLib(const Scene& scene, Parameters* parameters);
	~SceneLib();
	SceneLib(const SceneLib&) = delete;
	SceneLib& operator=(const SceneLib&) = delete;

	// Has the library write one material file per entry. True when at least one file was made.
	Bool CreateMaterialFiles();
	// Loads every made file as a materials-only document. True when at least one was loaded.
	Bool LoadMaterialFiles();
	// A copy of the named material of the loaded files (not in any document), or nullptr.
	BaseMaterial* FindMaterial(const String& name);
	// Whether the loaded files hold the named material (nothing copied, nothing printed).
	Bool HasMaterial(const String& name);
	void Free();

	// The folder of the material files, made when missing; empty (with an "Error: " line) when it
	// cannot be made or is not the user's own.
	static Filename MaterialFolder();
	// How long an import waits for another one to load its material files, in milliseconds.
	static int folderWaitMs;

	Parameters* parameters;
	const Scene& scene;
	PtrArray<MaterialSetEntry> entries;
	// Memory did not suffice for the binding of a material file.
	Bool outOfMemory = false;

private:
	void ReleaseFolder();
	// The first material of the name in an entry's loaded document, or nullptr.
	static BaseMaterial* SearchEntry(MaterialSetEntry& entry, const String& name);

	// The material folder, open and locked while this bridge's files are written and not yet loaded.
	int folderLock = -1;
};
