// One light's parameter block turned into a host light object: the records sorted into channel and
// shader trees by the collector, every channel filled with the light tables' defaults and the
// records' values, each value converted by its value-type code and set on the light by parameter
// id. An IES file that the block names is written into the texture folder like a texture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "c4d.h"
#include "KIRVO_import_XmlCollector.h"

class Attrib;
class BaseObject;

// The collected trees of one parameter block.
struct LightTrees
{
	kirvo::plugin::RecordTree groupTree;
	kirvo::plugin::RecordTree nodeTree;
	kirvo::plugin::ChannelTree tree;
	kirvo::plugin::ShaderTree shaderTree;
	String photometricName;
};

// What one parameter block made of a light: its parameters and what setting them said.
struct MappedLight
{
	String photometricName;
	BaseContainer parameters;
	std::vector<std::string> lines;
};

// Lights made before in the run, by their blocks. A scene repeats the same lamp many times, and
// what a block makes depends on nothing but its records, the tables and the texture folder, so a
// block that comes again is set like its first light and says the same. Only blocks whose reading
// and collecting printed nothing are kept, so the console is the same either way. A few blocks are
// kept, the oldest replaced first; each entry points at the block it was made from, which the
// scene model holds for the whole import, and a block is found by comparing its records with it.
class MappedLightCache
{
public:
	static constexpr Int32 kEntries = 16;

	const MappedLight* Find(const MaterialRecord& block, const Filename& textureFolder);
	void Keep(const MaterialRecord& block, const Filename& textureFolder, std::unique_ptr<MappedLight> light);

private:
	const MaterialRecord* blocks[kEntries] = {};
	Filename folders[kEntries];
	std::unique_ptr<MappedLight> entries[kEntries];
	Int32 next = 0;
	// The entry found last: a scene's lamps tend to come in runs.
	Int32 last = 0;
};

class LightData
{
public:
	// Reads the block (prints "Process light: <index>") and writes the IES file it names. With a
	// cache, a block met before takes its trees from there.
	LightData(kirvo::plugin::XmlHelper* helper, Attrib* attrib, const MaterialRecord* block, Int32 lightIndex,
			  MappedLightCache* cache = nullptr);
	~LightData();
	LightData(const LightData&) = delete;
	LightData& operator=(const LightData&) = delete;

	// Collects the trees and makes the light object with its parameters. Answers 1.
	Int32 Build();
	// The light made by Build, handed over to the caller; without a call it is freed with this.
	BaseObject* TakeLightObject()
	{
		BaseObject* light = lightObject;
		lightObject = nullptr;
		return light;
	}

private:
	Bool StartCollecting();
	void ReadParams(const MaterialRecord& block);
	void ResolveVersion();
	// The photometric file parameter names the file that was written for it.
	void UseWrittenPhotometricFile();
	void ApplyParameters();
	// Builds the gradient that a link parameter names and sets it as the light's parameter; false
	// (with a console line) when it was not placed.
	Bool PlaceShader(Int32 c4dId, const String& shaderName);

	kirvo::plugin::XmlHelper* xmlHelper;
	Attrib* attrib;
	const MaterialRecord* block;
	MappedLightCache* cache;
	// The texture folder when the block was read: part of what the block makes.
	Filename cacheFolder;
	const MappedLight* cached = nullptr;
	// The name under which the photometric file was written into the texture folder (empty when
	// it was not): another file of that name may have made it take a free name beside it.
	Filename photometricFile;
	std::unique_ptr<LightTrees> own;
	std::unique_ptr<kirvo::plugin::XmlCollector> collector;
	// Reading the block printed something.
	Bool readSomething = false;
	Int32 lightIndex;
	kirvo::plugin::XmlVersion version;
	BaseObject* lightObject = nullptr;
};
