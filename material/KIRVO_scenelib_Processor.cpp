/*
 * MaterialProcessor turns one material record into a standard material and, when the record's
 * grass state is nonzero, a second grass material. The constructor sorts the record's parameters:
 * numbered ones and ordinary group ones go to the collector, the version and grass keys are kept
 * as numbers, and projection sizes are dropped. It then picks a scheme version from the shared
 * map. CreateMaterials builds each material's channel tree and sets its parameters channel by
 * channel. The processor owns both materials until TakeMainMaterial or TakeGrassMaterial hands
 * them out, and its destructor frees any left untaken.
 */
#include "KIRVO_scenelib_Processor.h"

#include <cmath>
#include <cstring>

#include "KIRVO_scenelib_XmlMap_Material.h"

XMLMAP_BEGIN

namespace {

// The grass channel, whose STATE parameter has no ID; SetMaterialParameters stays silent about it
// instead of reporting it.
constexpr Int32 kGrassChannelNumber = 21;

// True when the bounded, zero-terminated field holds exactly text.
Bool FieldIs(const char* field, size_t size, const char* text)
{
	const size_t n = std::strlen(text);
	// n < size keeps field[n] inside the field. With size 8 and text "ABC", n is 3 and field[3]
	// must be the terminator; a text of 8 or more characters never matches.
	return n < size && std::memcmp(field, text, n) == 0 && field[n] == '\0';
}

// A record's number as a whole number: truncated toward zero, clamped to Int32, 0 for NaN.
Int32 Truncated(Float64 value)
{
	if (std::isnan(value))
		return 0;
	// Out-of-range values are clamped before the cast, because casting a float outside Int32's
	// range is undefined. For example, 1e10 gives 2147483647, while 3.9 gives 3 and -2.5 gives -2.
	if (value >= 2147483647.0)
		return 2147483647;
	if (value <= -2147483648.0)
		return -2147483647 - 1;
	return static_cast<Int32>(value);
}

// Parameters that size the texture projection: the materials do not carry them.
Bool IsProjectionSize(const ParamRecord& record)
{
	static const char* const kTakenOut[] = {"C4D_CHSIZE_HORSIZE", "C4D_CHSIZE_VERSIZE", "C4D_CHSIZE_DEPSIZE",
											"C4D_CHSIZE_ANGLE",   "C4D_CHSIZE_KEEPPROP", "C4D_CHSIZE_RANDORIG"};
	for (const char* name : kTakenOut)
	{
		if (FieldIs(record.key, sizeof record.key, name))
			return true;
	}
	return false;
}

// Sets the parameter's value as it is. A parameter with nothing to set (a texture link without a
// shader) keeps the material's own value, of the type the material gave it.
void SetUnchanged(scenelib::BaseMaterial* material, const XmlParam& param)
{
	SetCollectedValue(param.value, [&](const Value& value) { material->SetParameterById(param.c4dId, value); });
}

// True when the text is exactly the ASCII text (compared without making a text of it).
Bool TextIs(const Text& text, const char* ascii)
{
	const Int32 length = mirc4d::TextLength(text);
	for (Int32 i = 0; i < length; ++i)
	{
		// A shorter ascii stops at its terminator. The check after the loop rejects a longer one,
		// so "STAT" against "STATE" fails because ascii[4] is 'E'.
		if (ascii[i] == '\0' || mirc4d::TextCharAt(text, i) != static_cast<unsigned char>(ascii[i]))
			return false;
	}
	return ascii[length] == '\0';
}

} // namespace

MaterialProcessor::MaterialProcessor(XmlHelper* helper, const MaterialRecord* records, Int32 index)
	: converter(helper), collector(helper, &groupNodes, &shaderNodes, &mainTree.shaders), recordIndex(index)
{
	// index must be inside records; the caller's loop bounds it by recordCount.
	const MaterialRecord& record = records[index];
	recordName = TextOfField(record.name, sizeof record.name);
	ConsolePrintf("Process material: '%s'\n", Utf8(recordName).c_str());
	// Order matters: ReadRecords fills requestedMain and requestedSub, which SelectVersion needs,
	// and the collector needs the chosen version's name.
	ReadRecords(record);
	SelectVersion();
	collector.SetVersion(selectedVersion.name);
}

MaterialProcessor::~MaterialProcessor()
{
	// Materials already taken were set to null, so only untaken ones are destroyed here.
	scenelib::BaseMaterial::Destroy(&mainMaterial);
	scenelib::BaseMaterial::Destroy(&grassMaterial);
}

scenelib::BaseMaterial* MaterialProcessor::TakeMainMaterial()
{
	scenelib::BaseMaterial* material = mainMaterial;
	mainMaterial = nullptr;
	return material;
}

scenelib::BaseMaterial* MaterialProcessor::TakeGrassMaterial()
{
	scenelib::BaseMaterial* material = grassMaterial;
	grassMaterial = nullptr;
	return material;
}

void MaterialProcessor::ReadRecords(const MaterialRecord& record)
{
	// No array means no parameters, whatever the count says.
	const Int32 count = record.params ? record.paramCount : 0;
	for (Int32 i = 0; i < count; ++i)
	{
		const ParamRecord& param = record.params[i];
		if (param.valueKind == 0 || param.defined == 0)
		{
			ConsolePrintf("Warning: Parameter not valid: %s\n", Utf8(TextOfField(param.key, sizeof param.key)).c_str());
			continue;
		}
		// Numbered parameters skip the key checks below, so a numbered C4D_VER_MAIN does not set
		// the version.
		if (param.nodeNumber != 0)
		{
			collector.AddNumberedParam(param);
			continue;
		}
		if (FieldIs(param.key, sizeof param.key, "C4D_VER_MAIN"))
			requestedMain = Truncated(param.numberValue);
		else if (FieldIs(param.key, sizeof param.key, "C4D_VER_SUB"))
			requestedSub = Truncated(param.numberValue);
		else if (FieldIs(param.key, sizeof param.key, "C4D_CHGRA_STATE"))
		{
			// The grass state is read only from a parameter whose valueKind is 1, the kind whose
			// numberValue is used; with any other kind it stays as it was.
			if (param.valueKind == 1)
				grassState = Truncated(param.numberValue);
		}
		else if (!IsProjectionSize(param))
			collector.AddGroupParam(param);
	}
}

void MaterialProcessor::SelectVersion()
{
	requestedVersion = XmlVersion(requestedMain, requestedSub);
	Bool exact = false;
	const XmlVersion* found = kirvo::library::SelectVersion(converter->GetMap()->versions, requestedMain, requestedSub, &exact);
	// With no version found, versionSelected stays false and the caller skips the record.
	if (!found)
		return;
	if (exact)
		ConsolePrintf("Info: version found: %s\n", Utf8(requestedVersion.name).c_str());
	else
		ConsolePrintf("Warning: version remap: %s->%s\n", Utf8(requestedVersion.name).c_str(), Utf8(found->name).c_str());
	selectedVersion = *found;
	// A found version with an empty name still counts as not selected.
	versionSelected = !IsStringEmpty(selectedVersion.name);
}

void MaterialProcessor::CollectTree(XmlCollector& treeCollector, MaterialTree& tree, Bool grass)
{
	for (const RecordTree::Node& group : groupNodes)
	{
		// The main tree takes every group except CHGRA; the grass tree takes only CHGRA.
		if (TextIs(group.key, "CHGRA") == grass)
			treeCollector.AddToDefaultTree(tree.channels, group.key);
	}
	// Channels get their parameters only after all of the tree's groups are in place.
	for (ChannelTree::Node& channel : tree.channels)
		treeCollector.AddParamsToChannel(tree.channels, channel.value);
}

Int32 MaterialProcessor::CreateMaterials()
{
	CollectTree(collector, mainTree, false);
	CreateMaterial(mainTree, false);
	// CreateMaterials returns 1 even when a material could not be allocated; only a null Take
	// result shows that.
	if (grassState == 0)
		return 1;
	// The grass material's shaders go into its own tree.
	XmlCollector grassCollector(converter, &groupNodes, &shaderNodes, &grassTree.shaders);
	grassCollector.SetVersion(selectedVersion.name);
	CollectTree(grassCollector, grassTree, true);
	CreateMaterial(grassTree, true);
	return 1;
}

Int32 MaterialProcessor::CreateMaterial(MaterialTree& tree, Bool grass)
{
	scenelib::BaseMaterial* material =
		scenelib::BaseMaterial::Allocate(grass ? scenelib::kGrassMaterialType : scenelib::kStandardMaterialType);
	if (!material)
	{
		ConsolePrintf("Error: cannot allocate material: %s\n", Utf8(recordName).c_str());
		return 0;
	}
	// Materials are named by record index, so record 4 gives "4" and "4_grass".
	Text name = StringFromInt(recordIndex);
	if (grass)
		name = mirc4d::TextConcat(name, mirc4d::TextLiteral("_grass"));
	material->SetNodeName(name);
	(grass ? grassMaterial : mainMaterial) = material;
	SetMaterialParameters(tree, material);
	return 1;
}

Int32 MaterialProcessor::SetMaterialParameters(MaterialTree& tree, scenelib::BaseMaterial* material)
{
	// One builder for the material: its reflectance layers are counted across its parameters.
	XmlShader builder(converter, &tree.shaders, selectedVersion, kMaterialShaderProfile);
	for (const ChannelTree::Node& channel : tree.channels)
	{
		for (const ParamMap::Node& param : channel.value.params)
		{
			const XmlParam& p = param.value;
			const Bool text = ValueKind(p.value) == VALUE_TEXT;
			// Non-text values that have an ID are set unchanged. Only text values go on to the
			// enum, file and shader cases.
			if (p.c4dId != 0 && !text)
			{
				SetUnchanged(material, p);
				continue;
			}
			const std::string where = Utf8(channel.value.name) + "_" + Utf8(param.key);
			if (p.c4dId != 0 && XmlHelper::IsEnumType(p.type))
			{
				const Text& name = TextOfValue(p.value);
				const EnumValue* entry = IsStringEmpty(name) ? nullptr
									   : converter->GetMap()->FindChannelEnum(selectedVersion.name,
																			  static_cast<UInt32>(p.type), name);
				// An enum name that is empty, missing or mapped to a negative value leaves the
				// material's default in place.
				if (entry && entry->value >= 0)
					material->SetParameterById(p.c4dId, Value(entry->value));
				else
					ConsolePrintf("Error: Not found enum value: %s\n", where.c_str());
				continue;
			}
			// Text with an ID that is not a shader link is set only when it is a file parameter.
			if (p.c4dId != 0 && !XmlHelper::IsShaderLink(p.type))
			{
				if (XmlHelper::IsFileParam(param.key, p))
					SetUnchanged(material, p);
				else
					ConsolePrintf("Error: Unknown string parameter: %s %s\n", where.c_str(),
								  Utf8(TextOfValue(p.value)).c_str());
				continue;
			}
			if (p.c4dId == 0 && !XmlHelper::IsShaderRoot(p.type))
			{
				// The grass switch is read from the record itself, not set on a material.
				if (!(channel.value.number == kGrassChannelNumber && TextIs(param.key, "STATE")))
					ConsolePrintf("Error: parameter without ID: %s\n", where.c_str());
				continue;
			}
			// What remains is a shader link with an ID, or a shader root without one.
			if (!text)
				continue; // a shader root without a shader name
			const Bool root = p.c4dId == 0;
			PtrArray<Text> pieces = SplitString(TextOfValue(p.value), mirc4d::TextLiteral(","));
			// The value must name exactly one shader; "a,b" splits into 2 pieces and is reported.
			if (pieces.Count() != 1)
			{
				ConsolePrintf(root ? "Error: Wrong shader count: %s %u\n" : "Error: Wrong root shader count: %s %u\n",
							  where.c_str(), static_cast<unsigned>(pieces.Count()));
				continue;
			}
			if (!PlaceShader(builder, material, p.c4dId, pieces[0], root ? param.key : Text()))
				ConsolePrintf("Error: Cannot set shader: %s %s\n", where.c_str(), Utf8(pieces[0]).c_str());
		}
	}
	return 1;
}

Bool MaterialProcessor::PlaceShader(XmlShader& builder, scenelib::BaseMaterial* material, Int32 c4dId,
									const Text& shaderName, const Text& paramName)
{
	const Bool root = c4dId == 0;
	// Root shaders (ID 0) get the material and the parameter name; linked shaders get neither.
	ShaderResult result = builder.CreateShader(shaderName, false, paramName, root ? material : nullptr);
	return builder.PlaceInMaterial(material, c4dId, result);
}

XMLMAP_END
