// The parameter collector: turns the flat parameter records of one light (in the material library:
// of one material) into the trees from which the object is built: one KirChannel per channel code
// with every parameter that the tables define for it (the record's value, else the table's default),
// and one shader node per shader that a parameter links to (the kind's parameters with their values,
// with those it inherits from its parent kinds).
//
// Calling order: construct; AddGroupParam (records without node number) or AddNumberedParam (with
// one) for every valid record; SetVersion; AddToDefaultTree for every group of the group tree; then
// AddParamsToChannel for every channel of the channel tree. Every failure is one console line and
// the work goes on with the next record, parameter or shader.
//
// Shader links that come back to a shader that is being built, and links nested deeper than
// kMaxShaderDepth, are refused with a warning line; so are parent chains of shader kinds longer than
// kMaxParentDepth. A shader is built into the tree once, however many links name it.
#pragma once

#include "KIRVO_import_XmlHelper.h"

XMLMAP_BEGIN

// Records in the order they were added.
using RecordList = ValueArray<const ParamRecord*>;
// Group code (or node number in decimal) to its records.
using RecordTree = HashMap<Text, RecordList>;
// Channel code to its collected channel.
using ChannelTree = HashMap<Text, KirChannel>;
// Shader name to its collected shader.
using ShaderTree = HashMap<Text, ShaderMap>;

class XmlCollector
{
public:
	static constexpr Int32 kMaxShaderDepth = 32;
	static constexpr Int32 kMaxParentDepth = 64;

	// The trees belong to the caller; the collector fills them.
	XmlCollector(XmlHelper* helper, RecordTree* groupTree, RecordTree* nodeTree, ShaderTree* shaderTree);
	XmlCollector(const XmlCollector&) = delete;
	XmlCollector& operator=(const XmlCollector&) = delete;

	void SetVersion(const Text& versionName) { version = versionName; }
	const Text& GetVersion() const { return version; }

	// "Error: Group Name is empty: %s" (key) or "Error: Cannot get channel node: %s" (group): false.
	Bool AddGroupParam(const ParamRecord& record);
	Bool AddNumberedParam(const ParamRecord& record);

	// The channel of a group with every parameter of the tables' channel and its default; nothing
	// for a group that is no channel (the lookup reports it).
	void AddToDefaultTree(ChannelTree& tree, const Text& group);
	// The records' values converted into the channel's parameters, then every parameter resolved.
	void AddParamsToChannel(ChannelTree& tree, KirChannel& channel);

	// Builds the shader of a name (a node number or a shader default set) into the shader tree.
	Bool AddShaderToTree(ChannelTree& tree, const XmlParam& param, const Text& shaderName);
	// An empty value takes the default; a text is resolved by the type: enum names apply the default
	// set they may name, shader links build their shaders.
	void ResolveParamValue(ChannelTree& tree, const Text& name, XmlParam& param, ShaderMap* node);
	// The parameters of the parent kinds, nearest first (the farthest definition of a name wins):
	// those of root kinds into params, the others into parentParams with their owner kind.
	void AddParentParams(ShaderMap& node, Int32 parentId);
	// The set that an enum text names, merged into the node, or into the channel of the set. The
	// set of a given text sets every parameter it holds (a preset that the records choose holds over
	// their own values); the set of a table default only what neither the records nor a set that
	// they name gave.
	void ApplyShaderEnumDefaults(XmlParam& param, ShaderMap& node);
	void ApplyChannelEnumDefaults(ChannelTree& tree, XmlParam& param);

private:
	// Resolves every parameter of params once; parameters added meanwhile are resolved too.
	void ResolveAll(ChannelTree& tree, ParamMap& params, ShaderMap* node);
	Bool BuildShader(ChannelTree& tree, const Text& shaderName, ShaderMap& node);
	// The default set that an enum text names, or nullptr.
	const Text* EnumDefaultSetName(const XmlParam& param);

	XmlHelper* xmlHelper;
	RecordTree* groups;
	RecordTree* nodes;
	ShaderTree* shaders;
	Text version;
	// Names of the shaders being built, innermost last.
	const Text* building[kMaxShaderDepth] = {};
	Int32 buildDepth = 0;
};

XMLMAP_END
