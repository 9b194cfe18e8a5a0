// The reader and the builder context of one import over a scene file, without the rest of the run:
// for tests of the materials and the material library's bridge (which link the plug-in's units).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "c4d_basefile.h"
#include "kirvo_host.h"
#include "SceneWriter.h"

#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "mirc4d_Util.h"

struct MaterialRun
{
	std::unique_ptr<Parameters> parameters;
	BaseFile* file = nullptr;
	std::unique_ptr<Loader> loader;
	std::unique_ptr<Attrib> attrib;
	BaseDocument* doc = nullptr;

	~MaterialRun()
	{
		attrib.reset();
		loader.reset();
		BaseFile::Free(file);
	}
};

// Writes the scene to `path` and reads it into a run whose document is the active one, with the
// texture folder setting given and its builder context; the materials are not prepared yet and the
// console is cleared.
inline std::unique_ptr<MaterialRun> ReadMaterialRun(const scenewriter::Scene& scene, const std::string& path,
													const std::string& textureFolder)
{
	auto run = std::make_unique<MaterialRun>();
	EXPECT_TRUE(scenewriter::WriteSceneFile(scene, path));
	run->parameters = std::make_unique<Parameters>();
	run->parameters->sceneFileName = Filename(path.c_str());
	run->parameters->textureFolder = Filename(textureFolder.c_str());
	run->file = BaseFile::Alloc();
	EXPECT_TRUE(OpenFileForRead(run->file, run->parameters->sceneFileName));
	run->loader = std::make_unique<Loader>(run->parameters.get(), run->file, LoaderOptions{HostReadProgress()});
	EXPECT_EQ(run->loader->OpenCheck(), 0);
	EXPECT_EQ(run->loader->Read(), 0);
	run->doc = GetActiveDocument();
	run->parameters->document = run->doc;
	run->attrib = std::make_unique<Attrib>(run->loader.get(), run->parameters.get());
	kirvo::host::ClearConsole();
	return run;
}
