#include "KIRVO_import_c4d_LightData.h"

#include <cstring>
#include <new>

#include "c4d_baseobject.h"
#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_XmlShader.h"

using namespace kirvo::plugin;

namespace {

Bool KeyIs(const ParamRecord& record, const char* key)
{
	return std::strncmp(record.key, key, sizeof record.key) == 0;
}

} // namespace

const MappedLight* MappedLightCache::Find(const MaterialRecord& block, const Filename& textureFolder)
{
	// The block itself first, then blocks with the same records, starting with the one found last.
	Int32 found = -1;
	for (Int32 i = 0; i < kEntries && found < 0; ++i)
	{
		if (entries[i] && blocks[i] == &block && folders[i] == textureFolder)
			found = i;
	}
	for (Int32 n = 0; n < kEntries && found < 0; ++n)
	{
		const Int32 i = (last + n) % kEntries;
		if (entries[i] && blocks[i] != &block && folders[i] == textureFolder && Loader::SameParamBlock(*blocks[i], block))
			found = i;
	}
	if (found < 0)
		return nullptr;
	last = found;
	return entries[found].get();
}

void MappedLightCache::Keep(const MaterialRecord& block, const Filename& textureFolder, std::unique_ptr<MappedLight> light)
{
	blocks[next] = &block;
	folders[next] = textureFolder;
	entries[next] = std::move(light);
	last = next;
	next = (next + 1) % kEntries;
}

LightData::LightData(XmlHelper* helper, Attrib* anAttrib, const MaterialRecord* aBlock, Int32 index,
					 MappedLightCache* aCache)
	: xmlHelper(helper), attrib(anAttrib), block(aBlock), cache(aCache), lightIndex(index)
{
	ConsolePrintf("Process light: %d\n", static_cast<int>(index));
	if (cache && block)
		cached = cache->Find(*block, xmlHelper->textureFolder);
	// Only a block that names a file can move the folder.
	const Bool namesFile = !cached || !cached->photometricName.IsEmpty();
	if (namesFile)
		cacheFolder = xmlHelper->textureFolder;
	if (!cached)
		StartCollecting();
	ResolveVersion();
	// A block met before whose file names would now go into another folder is collected afresh; its
	// records said nothing the first time, so they say nothing now either.
	if (cached && namesFile && !(xmlHelper->textureFolder == cacheFolder))
	{
		cached = nullptr;
		cache = nullptr;
		StartCollecting();
	}
}

LightData::~LightData()
{
	// A light not taken (memory ran short while it was built) is freed.
	BaseObject::Free(lightObject);
}

Bool LightData::StartCollecting()
{
	own.reset(new (std::nothrow) LightTrees());
	if (own)
		collector.reset(new (std::nothrow)
							XmlCollector(xmlHelper, &own->groupTree, &own->nodeTree, &own->shaderTree));
	if (!collector)
	{
		own.reset();
		return false;
	}
	// The light tables exist under one version name.
	version = XmlVersion(String("ALL"));
	collector->SetVersion(version.name);
	ConsoleCapture said;
	if (block)
		ReadParams(*block);
	readSomething = !said.lines.empty();
	return true;
}

void LightData::ReadParams(const MaterialRecord& records)
{
	const Int32 count = records.params ? records.paramCount : 0;
	for (Int32 i = 0; i < count; ++i)
	{
		const ParamRecord& record = records.params[i];
		if (record.defined == 0 || record.valueKind == 0)
		{
			// An undefined record has no key: its stored name says which it was.
			const char* name = record.key[0] ? record.key : record.fullName;
			ConsolePrintf("Warning: Parameter not valid: %s\n", Utf8(TextOfField(name, sizeof record.key)).c_str());
			continue;
		}
		if (record.nodeNumber != 0)
		{
			collector->AddNumberedParam(record);
			continue;
		}
		// The scheme version of a light selects nothing: the light tables have one version.
		if (KeyIs(record, "C4D_VER_MAIN") || KeyIs(record, "C4D_VER_SUB"))
			continue;
		collector->AddGroupParam(record);
		if (KeyIs(record, "C4D_PHO_FILE"))
			own->photometricName = TextOfField(record.textValue, sizeof record.textValue);
	}
}

void LightData::ResolveVersion()
{
	const String& photometricName = cached ? cached->photometricName : own ? own->photometricName : String();
	if (photometricName.IsEmpty() || !attrib)
		return;
	Filename written;
	if (attrib->ExtractTexture(photometricName, written))
		photometricFile = written;
	else if (!attrib->textureNotInScene)
	{
		// The light still names the file: say that it is not there.
		ConsolePrintString(String("Warning: IES file ") + photometricName + String(" not written in ") +
						   attrib->parameters->textureFolder.GetString() + String(": ") + attrib->textureFailure);
	}
	// Writing may have moved the texture folder to its fallback; file names follow it.
	xmlHelper->textureFolder = attrib->parameters->textureFolder;
}

Int32 LightData::Build()
{
	if (!cached && !own)
		return 1;
	Bool collectedQuietly = false;
	if (!cached)
	{
		ConsoleCapture said;
		for (const RecordTree::Node& group : own->groupTree)
			collector->AddToDefaultTree(own->tree, group.key);
		for (ChannelTree::Node& channel : own->tree)
			collector->AddParamsToChannel(own->tree, channel.value);
		collectedQuietly = !readSomething && said.lines.empty();
		UseWrittenPhotometricFile();
	}
	lightObject = BaseObject::Alloc(Olight);
	if (!lightObject)
	{
		ConsolePrintf("Error: cannot allocate LightObject: %d\n", static_cast<int>(lightIndex));
		return 1;
	}
	if (cached)
	{
		*lightObject->GetDataInstance() = cached->parameters;
		for (const std::string& line : cached->lines)
			ConsoleWriteLine(line);
		return 1;
	}
	ConsoleCapture said;
	ApplyParameters();
	if (cache && collectedQuietly)
	{
		std::unique_ptr<MappedLight> made(new (std::nothrow) MappedLight());
		if (made)
		{
			made->photometricName = own->photometricName;
			made->parameters = *lightObject->GetDataInstance();
			made->lines = said.lines;
			cache->Keep(*block, cacheFolder, std::move(made));
		}
	}
	return 1;
}

void LightData::UseWrittenPhotometricFile()
{
	if (photometricFile.IsEmpty())
		return;
	KirChannel* channel = own->tree.Find(String("PHO"));
	XmlParam* file = channel ? channel->params.Find(String("FILE")) : nullptr;
	// Only a value made from the block's file name: a refused name kept the table's default.
	if (file && ValueKind(file->value) == VALUE_FILE)
		SetFileValue(file->value, JoinFileName(xmlHelper->textureFolder, FileNameToText(photometricFile)));
}

void LightData::ApplyParameters()
{
	for (const ChannelTree::Node& channel : own->tree)
	{
		for (const ParamMap::Node& entry : channel.value.params)
		{
			const XmlParam& param = entry.value;
			// "<channel>_<parameter>" for the messages.
			auto where = [&]() { return Utf8(channel.key) + "_" + Utf8(entry.key); };
			if (param.c4dId == 0)
			{
				ConsolePrintf("Error: parameter without ID: %s\n", where().c_str());
				continue;
			}
			const Int32 kind = ValueKind(param.value);
			// A parameter that has no value at all keeps the light's own.
			if (kind == VALUE_NONE)
				continue;
			if (kind != VALUE_TEXT)
			{
				lightObject->SetParameter(DescID(param.c4dId), param.value);
				continue;
			}
			const String& text = TextOfValue(param.value);
			if (XmlHelper::IsEnumType(param.type))
			{
				const Int32 value = xmlHelper->GetEnumValue(version, param.type, param.value);
				if (value >= 0)
					lightObject->SetParameter(DescID(param.c4dId), GeData(value));
				else
					ConsolePrintf("Error: Not found enum value: %s\n", where().c_str());
			}
			else if (XmlHelper::IsShaderLink(param.type))
			{
				PtrArray<String> names = SplitString(text, String(","));
				if (names.Count() != 1)
					ConsolePrintf("Error: Wrong root shader count: %s %u\n", where().c_str(), static_cast<unsigned>(names.Count()));
				else if (!PlaceShader(param.c4dId, names[0]))
					ConsolePrintf("Error: Cannot set shader: %s %s\n", where().c_str(), Utf8(names[0]).c_str());
			}
			else if (XmlHelper::IsFileParam(entry.key, param))
				lightObject->SetParameter(DescID(param.c4dId), GeData(Filename(text)));
			else
				ConsolePrintf("Error: Unknown string parameter: %s %s\n", where().c_str(), Utf8(text).c_str());
		}
	}
}

Bool LightData::PlaceShader(Int32 c4dId, const String& shaderName)
{
	// The light tables name gradients only: the light's parameter gets the gradient as its value.
	XmlShader builder(xmlHelper, &own->shaderTree, version, kLightShaderProfile);
	ShaderResult result = builder.CreateShader(shaderName, false, String(), nullptr);
	return builder.PlaceInMaterial(lightObject, c4dId, result);
}
