/*
 * Gathers a parameter block's records into per-group and per-node record lists, then builds
 * channel and shader entries from them against the map's tables for the collector's version.
 * AddGroupParam and AddNumberedParam fill the lists that AddParamsToChannel and BuildShader read
 * later. Every collected value passes through ResolveAll, where a text value can pull in an enum's
 * default set or build linked shaders through AddShaderToTree, BuildShader and AddParentParams,
 * which call back into ResolveAll. The building stack and buildDepth are shared across that
 * recursion to stop link loops.
 */
#include "KIRVO_import_XmlCollector.h"

#include <utility>

XMLMAP_BEGIN

namespace {

// The list is made on the key's first use and keeps the record's address, not a copy, so the
// record must stay alive while the lists are read.
Bool AppendRecord(RecordTree& tree, const Text& key, const ParamRecord& record)
{
	RecordList* list = tree.FindOrInsert(key);
	return list && list->Append(&record);
}

// Sets the value of the parameter of that name, or adds the parameter with the value as its
// default too. This is where the values of a set meet what is there already: a given set (one
// that a shader link or a given value names) sets every parameter it holds, a set that a table
// default names only those that nothing has given. False when the parameter cannot be added.
Bool SetOrInsertDefault(ParamMap& params, const DefaultParam& entry, Bool given)
{
	// Example: a record gave the parameter (given true) and an enum's default set that is not
	// given names it too; the early return keeps the record's value. A given set over a
	// default-filled parameter replaces the value and marks it given.
	if (XmlParam* param = params.Find(entry.name))
	{
		if (param->given && !given)
			return true;
		param->value = entry.value;
		param->given = given;
		return true;
	}
	// A new parameter takes the entry's value as its default as well, so ResolveParamValue can
	// fall back to it.
	XmlParam* added = params.FindOrInsert(entry.name);
	if (!added)
		return false;
	added->c4dId = entry.c4dId;
	added->type = entry.type;
	added->defaultValue = entry.value;
	added->value = entry.value;
	added->given = given;
	return true;
}

// A record's value converted into the parameter; a value that could not be converted gives nothing.
void SetRecordValue(XmlParam& param, Value&& converted)
{
	// given is false when conversion produced nothing, so ResolveParamValue later falls back to
	// the default for that parameter.
	param.given = ValueKind(converted) != VALUE_NONE;
	param.value = std::move(converted);
}

} // namespace

XmlCollector::XmlCollector(XmlHelper* helper, RecordTree* groupTree, RecordTree* nodeTree, ShaderTree* shaderTree)
	: xmlHelper(helper), groups(groupTree), nodes(nodeTree), shaders(shaderTree)
{
}

Bool XmlCollector::AddGroupParam(const ParamRecord& record)
{
	const Text group = TextOfField(record.group, sizeof record.group);
	if (IsStringEmpty(group))
	{
		ConsolePrintf("Error: Group Name is empty: %s\n", Utf8(TextOfField(record.key, sizeof record.key)).c_str());
		return false;
	}
	if (!AppendRecord(*groups, group, record))
	{
		ConsolePrintf("Error: Cannot get channel node: %s\n", Utf8(group).c_str());
		return false;
	}
	return true;
}

Bool XmlCollector::AddNumberedParam(const ParamRecord& record)
{
	// Numbered params are filed under the decimal node number, for example node 3 under "3"; a
	// shader link naming "3" later finds them in BuildShader.
	if (!AppendRecord(*nodes, StringFromInt(record.nodeNumber), record))
	{
		ConsolePrintf("Error: Cannot get channel node: %s\n", Utf8(TextOfField(record.group, sizeof record.group)).c_str());
		return false;
	}
	return true;
}

void XmlCollector::AddToDefaultTree(ChannelTree& tree, const Text& group)
{
	// A group with no table channel is skipped silently; a failed copy is only reported and
	// nothing is undone.
	XmlMap* map = xmlHelper->GetMap();
	const Channel* channel = map->FindTreeChannel(version, group);
	if (!channel)
		return;
	KirChannel* collected = tree.FindOrInsert(group);
	if (!collected || !XmlMap::CopyChannel(*channel, *collected))
		ConsolePrintf("Fatal: Create KirChannel in AddToDefaultTree: %s\n", Utf8(group).c_str());
}

void XmlCollector::AddParamsToChannel(ChannelTree& tree, KirChannel& channel)
{
	// These are the records AddGroupParam filed under the channel's name. Without them, only the
	// resolve step runs, on the table's values.
	const RecordList* records = groups->Find(channel.name);
	if (!records)
		ConsolePrintf("Error: not found Channel in tree: '%s'\n", Utf8(channel.name).c_str());
	for (Int32 i = 0; records && i < records->Count(); ++i)
	{
		const ParamRecord& record = *(*records)[i];
		const Text name = TextOfField(record.paramName, sizeof record.paramName);
		// A parameter the channel already has takes the record's value, converted by that
		// parameter's own type.
		if (XmlParam* param = channel.params.Find(name))
		{
			Value converted;
			xmlHelper->GetParamValue(param->type, record, converted);
			SetRecordValue(*param, std::move(converted));
			continue;
		}
		// Otherwise the parameter is added only when the table lists it for this channel; a record
		// the table doesn't know is dropped.
		const auto* row = xmlHelper->GetMap()->FindTreeParam(version, channel.name, name);
		if (!row)
			continue;
		Value converted;
		xmlHelper->GetParamValue(row->type, record, converted);
		XmlParam* added = channel.params.FindOrInsert(name);
		if (!added)
		{
			ConsolePrintf("Error: in XmlParam add to Channel: '%s'-'%s'\n", Utf8(channel.name).c_str(), Utf8(name).c_str());
			continue;
		}
		added->c4dId = row->c4dId;
		added->type = row->type;
		SetRecordValue(*added, std::move(converted));
	}
	ResolveAll(tree, channel.params, nullptr);
}

void XmlCollector::ResolveAll(ChannelTree& tree, ParamMap& params, ShaderMap* node)
{
	// Resolving can add parameters, since enum default sets insert new ones. Passes therefore
	// repeat until one leaves the count unchanged. Each pass first collects the unresolved
	// entries, so that the walk over params ends before any insert.
	for (;;)
	{
		const Int32 before = params.Count();
		ValueArray<ParamMap::Node*> pending;
		for (ParamMap::Node& entry : params)
		{
			if (!entry.value.resolved && !pending.Append(&entry))
				return;
		}
		for (Int32 i = 0; i < pending.Count(); ++i)
		{
			// The flag is set before the call, so a later pass never takes this parameter again.
			pending[i]->value.resolved = true;
			ResolveParamValue(tree, pending[i]->key, pending[i]->value, node);
		}
		if (params.Count() == before)
			return;
	}
}

void XmlCollector::ResolveParamValue(ChannelTree& tree, const Text& name, XmlParam& param, ShaderMap* node)
{
	const Int32 d = ValueKind(param.defaultValue);
	Int32 v = ValueKind(param.value);
	if (v == VALUE_NONE)
	{
		// A missing value takes the default, and from then on its kind is the default's kind.
		param.value = param.defaultValue;
		v = d;
	}
	else if (v == VALUE_FILE && d == VALUE_TEXT)
		return;
	if (d != VALUE_NONE && d != v)
		ConsolePrintf("Warning: XmlParam type is different: '%s' %d - %d\n", Utf8(name).c_str(), static_cast<int>(d),
					  static_cast<int>(v));
	// Only text values have something to follow: an enum choice, shader links or a file name.
	if (v != VALUE_TEXT)
		return;
	// node is set when params belong to a shader, so the enum's set goes to that shader; otherwise
	// it goes to a channel in the tree.
	if (XmlHelper::IsEnumType(param.type))
	{
		if (node)
			ApplyShaderEnumDefaults(param, *node);
		else
			ApplyChannelEnumDefaults(tree, param);
		return;
	}
	if (XmlHelper::IsShaderLink(param.type))
	{
		const Text links = TextOfValue(param.value);
		if (IsStringEmpty(links))
			return;
		// Links are comma-separated shader names; for example, "12,Brick" makes one
		// AddShaderToTree call for "12" and one for "Brick".
		PtrArray<Text> pieces = SplitString(links, mirc4d::TextLiteral(","));
		for (Int32 i = 0; i < pieces.Count(); ++i)
			AddShaderToTree(tree, param, pieces[i]);
		return;
	}
	if (XmlHelper::IsFileParam(name, param))
		return;
	ConsolePrintf("Warning: Unknown string value: %s %s\n", Utf8(name).c_str(), Utf8(TextOfValue(param.value)).c_str());
}

Bool XmlCollector::AddShaderToTree(ChannelTree& tree, const XmlParam&, const Text& shaderName)
{
	// building holds the names on the current chain of nested builds. Finding the name there means
	// the links loop: A links B, B links A, and building B meets A on the stack.
	for (Int32 i = 0; i < buildDepth; ++i)
	{
		if (IsSameString(*building[i], shaderName))
		{
			ConsolePrintf("Warning: Shader link loops back to shader: %s\n", Utf8(shaderName).c_str());
			return false;
		}
	}
	// A shader that many links name is built once: building it again for each link would give the
	// same entry, and a tree whose shaders each name the next ones twice would take for ever.
	if (shaders->Find(shaderName))
		return true;
	if (buildDepth >= kMaxShaderDepth)
	{
		ConsolePrintf("Warning: Shader links nested too deeply: %s\n", Utf8(shaderName).c_str());
		return false;
	}
	// The name is pushed before the build and popped after it whatever the result, so the nested
	// links see exactly the current chain.
	building[buildDepth++] = &shaderName;
	ShaderMap node;
	const Bool built = BuildShader(tree, shaderName, node);
	--buildDepth;
	if (!built)
		return false;
	// The entry is inserted only after a successful build, so during the build the shader can't be
	// found and only the building stack guards against loops.
	ShaderMap* entry = shaders->FindOrInsert(shaderName);
	if (!entry)
	{
		ConsolePrintf("Fatal: In AddShaderToTree: %s\n", Utf8(shaderName).c_str());
		return false;
	}
	*entry = node;
	return true;
}

Bool XmlCollector::BuildShader(ChannelTree& tree, const Text& shaderName, ShaderMap& node)
{
	XmlMap* map = xmlHelper->GetMap();
	Int32 inherited = 0;
	// Node records filed under this name take precedence over a default set of the same name.
	if (const RecordList* records = nodes->Find(shaderName))
	{
		if (records->Count() == 0)
		{
			ConsolePrintf("Fatal: ArchiCAD shader param size is null: %s\n", Utf8(shaderName).c_str());
			return false;
		}
		const ParamRecord& first = *(*records)[0];
		// The first record's group names the shader kind; every record of the node is then taken
		// as a parameter of that kind.
		const ShaderMap* kind = map->FindShaderKind(version, TextOfField(first.group, sizeof first.group));
		if (!kind)
			return false;
		node = *kind;
		node.parentParams.Clear();
		AddParentParams(node, kind->parentId);
		for (Int32 i = 0; i < records->Count(); ++i)
		{
			const ParamRecord& record = *(*records)[i];
			const Text name = TextOfField(record.paramName, sizeof record.paramName);
			XmlParam* param = XmlMap::FindShaderParam(&node, name);
			// A name not on the kind itself is searched for among the parents. Each hit is
			// counted, because parent params are resolved only when some record set one.
			if (!param && (param = XmlMap::FindParentShaderParam(&node, name)) != nullptr)
				++inherited;
			if (!param)
			{
				ConsolePrintf("Error: not found ShaderParam: '%s'-'%s'\n", Utf8(node.name).c_str(), Utf8(name).c_str());
				continue;
			}
			Value converted;
			xmlHelper->GetParamValue(param->type, record, converted);
			SetRecordValue(*param, std::move(converted));
		}
	}
	else
	{
		if (IsStringEmpty(shaderName))
		{
			ConsolePrintf("Fatal: DefaultShaderName is empty:\n");
			return false;
		}
		const DefaultValues* set = map->FindShaderDefault(version, shaderName);
		if (!set || !set->root)
			return false;
		node = *set->root;
		node.parentParams.Clear();
		AddParentParams(node, set->root->parentId);
		for (Int32 i = 0; i < set->params.Count(); ++i)
		{
			// Every value of a set named directly counts as given, so later default sets cannot
			// overwrite it.
			if (!SetOrInsertDefault(node.params, set->params[i], true))
				ConsolePrintf("Error: in AddShaderToTree: '%s'-'%s'\n", Utf8(shaderName).c_str(),
							  Utf8(set->params[i].name).c_str());
		}
	}
	// Parent params that no record touched are dropped unresolved. Otherwise they are resolved
	// with node, so their enum sets still land in node.params.
	if (inherited > 0)
		ResolveAll(tree, node.parentParams, &node);
	else
		node.parentParams.Clear();
	ResolveAll(tree, node.params, &node);
	return true;
}

void XmlCollector::AddParentParams(ShaderMap& node, Int32 parentId)
{
	XmlMap* map = xmlHelper->GetMap();
	// The walk climbs by id and stops at an id of 0 or less, at a kind the map doesn't have, or
	// after kMaxParentDepth steps.
	for (Int32 steps = 0; parentId > 0; ++steps)
	{
		if (steps >= kMaxParentDepth)
		{
			ConsolePrintf("Warning: Shader kind parents nested too deeply: %s\n", Utf8(node.name).c_str());
			return;
		}
		const ShaderMap* parent = map->FindShaderKindById(version, static_cast<UInt32>(parentId));
		if (!parent)
			return;
		// A root kind's params join the node's own params without an owner, while other ancestors'
		// params go to parentParams tagged with the ancestor's id. A key met again further up the
		// chain takes that ancestor's entry.
		const Bool root = XmlHelper::IsShaderRoot(parent->id);
		ParamMap& target = root ? node.params : node.parentParams;
		for (const ParamMap::Node& entry : parent->params)
		{
			XmlParam* copy = target.FindOrInsert(entry.key);
			if (!copy)
				continue;
			*copy = entry.value;
			if (!root)
				copy->ownerKindId = parent->id;
		}
		parentId = parent->parentId;
	}
}

const Text* XmlCollector::EnumDefaultSetName(const XmlParam& param)
{
	// The entry is looked up by the parameter's type and its current text. Its data, when it is
	// non-empty text, names a default set, and the returned pointer points into the map's entry.
	const EnumValue* entry =
		xmlHelper->GetMap()->FindChannelEnum(version, static_cast<UInt32>(param.type), TextOfValue(param.value));
	if (!entry || ValueKind(entry->data) != VALUE_TEXT || IsStringEmpty(TextOfValue(entry->data)))
		return nullptr;
	return &TextOfValue(entry->data);
}

void XmlCollector::ApplyShaderEnumDefaults(XmlParam& param, ShaderMap& node)
{
	const Text* setName = EnumDefaultSetName(param);
	if (!setName)
		return;
	const DefaultValues* set = xmlHelper->GetMap()->FindShaderDefault(version, *setName);
	if (!set || !set->root)
		return;
	// A set that belongs to another shader kind is refused, so its params can't land on this
	// shader.
	if (set->root->id != node.id)
	{
		ConsolePrintf("Error: Different Shader root: '%s' - '%s'\n", Utf8(node.name).c_str(), Utf8(set->root->name).c_str());
		return;
	}
	// The set's values count as given only when the enum value itself was given, so a defaulted
	// choice just fills what nothing gave.
	for (Int32 i = 0; i < set->params.Count(); ++i)
		SetOrInsertDefault(node.params, set->params[i], param.given);
}

void XmlCollector::ApplyChannelEnumDefaults(ChannelTree& tree, XmlParam& param)
{
	const Text* setName = EnumDefaultSetName(param);
	if (!setName)
		return;
	// Channel sets are keyed upper-cased; the enum entry names one as the table wrote it.
	const DefaultValues* set = xmlHelper->GetMap()->FindChannelDefault(version, UpperKey(*setName));
	if (!set || !set->channel)
		return;
	// The channel must already be in the tree from AddToDefaultTree; it is not added on demand.
	KirChannel* channel = tree.Find(set->channel->name);
	if (!channel)
	{
		ConsolePrintf("Error: Missing EnumChannel: %s\n", Utf8(*setName).c_str());
		return;
	}
	for (Int32 i = 0; i < set->params.Count(); ++i)
		SetOrInsertDefault(channel->params, set->params[i], param.given);
}

XMLMAP_END
