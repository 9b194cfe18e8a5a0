// The material processor: one material record becomes one standard material (type 5703, named by
// the record's index in decimal) and, when the record asks for grass, a grass material (type
// 1028461, named index + "_grass").
//
// Construction reads the record's parameter records into the collector's record tree (group
// records by their group, numbered records by their node number) and picks the material scheme
// version that serves the record; CreateMaterials builds the channel and shader trees from that
// version's tables and sets every parameter of the trees on the materials. The caller takes the
// materials; everything else dies with the processor.
//
// Every field of a record is read within its bounds; no message stops the processing (the
// library's console shows nothing).
#pragma once

#include "KIRVO_import_XmlCollector.h"
#include "KIRVO_import_XmlShader.h"
#include "c4d_basematerial.h"

XMLMAP_BEGIN

// The trees of one material: its channels with their parameters, and the shaders its parameters
// name.
struct MaterialTree
{
	ChannelTree channels;
	ShaderTree shaders;
};

class MaterialProcessor
{
public:
	// records points to the caller's array; index selects the record (the caller checked it).
	MaterialProcessor(XmlHelper* converter, const MaterialRecord* records, Int32 index);
	~MaterialProcessor();
	MaterialProcessor(const MaterialProcessor&) = delete;
	MaterialProcessor& operator=(const MaterialProcessor&) = delete;

	// Builds the trees and the materials; always 1. Only after a version was selected.
	Int32 CreateMaterials();

	Bool VersionSelected() const { return versionSelected; }
	Int32 GetGrassState() const { return grassState; }
	const XmlVersion& RequestedVersion() const { return requestedVersion; }
	const XmlVersion& SelectedVersion() const { return selectedVersion; }
	scenelib::BaseMaterial* MainMaterial() const { return mainMaterial; }
	scenelib::BaseMaterial* GrassMaterial() const { return grassMaterial; }
	// Hand a material over to the caller (nullptr when none was made). A material not taken is
	// freed with the processor.
	scenelib::BaseMaterial* TakeMainMaterial();
	scenelib::BaseMaterial* TakeGrassMaterial();

private:
	void ReadRecords(const MaterialRecord& record);
	void SelectVersion();
	// Allocates and names one material and sets its parameters from the tree; 0 when the material
	// cannot be allocated.
	Int32 CreateMaterial(MaterialTree& tree, Bool grass);
	Int32 SetMaterialParameters(MaterialTree& tree, scenelib::BaseMaterial* material);
	// Builds the named shader of the tree with the material's builder and puts it into the
	// material: under c4dId for a shader link, as a root for c4dId 0 (then paramName names the
	// parameter that asked for it).
	Bool PlaceShader(XmlShader& builder, scenelib::BaseMaterial* material, Int32 c4dId, const Text& shaderName,
					 const Text& paramName);
	void CollectTree(XmlCollector& collector, MaterialTree& tree, Bool grass);

	XmlHelper* converter;
	// Group code to its records, node number (decimal) to its records: the record tree that the
	// collectors of both materials read.
	RecordTree groupNodes;
	RecordTree shaderNodes;
	MaterialTree mainTree;
	MaterialTree grassTree;
	XmlCollector collector;
	Int32 requestedMain = 0;
	Int32 requestedSub = 0;
	Text recordName;
	Int32 recordIndex = 0;
	XmlVersion requestedVersion;
	XmlVersion selectedVersion;
	Bool versionSelected = false;
	Int32 grassState = 0;
	scenelib::BaseMaterial* mainMaterial = nullptr;
	scenelib::BaseMaterial* grassMaterial = nullptr;
};

XMLMAP_END
