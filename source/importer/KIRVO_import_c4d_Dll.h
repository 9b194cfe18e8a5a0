// The binding to the material library for one call: the library is found beside the plug-in, loaded
// by its absolute path, asked for its three identity answers, called once to write a material file
// and unloaded again when the binding goes. A missing or wrong library only means no material file:
// every failure is a console line and the answer false.
#pragma once

#include "c4d.h"

struct Scene;
class Parameters;

class Dll
{
public:
	Dll(const Scene& scene, Parameters* parameters, Int32 version);
	~Dll();
	Dll(const Dll&) = delete;
	Dll& operator=(const Dll&) = delete;

	// Has the library write the run's material records into `target`. True when the library answered
	// that it wrote the file (the caller still checks that the file is there).
	Bool CreateMaterialFile(const Filename& target, const Float64* unitScale, const Int32* unitCode);

	// The library's file name for a version: "KIRVO_scenelib_v21.so" for version 21.
	static String LibraryFileName(Int32 version);

	void* libraryHandle = nullptr;
	const Scene& scene;
	Parameters* parameters = nullptr;
	Int32 version = 0;
	Filename libraryPath;
};
