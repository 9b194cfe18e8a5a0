// The material half of the builder context: the material mode, internal materials, copies from
// the material library and the texture tags that put them on objects.
#include "KIRVO_import_c4d_Attrib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "c4d_basematerial.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_SceneLib.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"
#include "mirc4d_Util.h"

namespace {

constexpr Float64 kDegToRad = 0.017453292519943295;
constexpr Float64 kSmallestDivisor = 1e-9;
constexpr Float64 kFlagThreshold = 1e-6;
constexpr const char* kDashes = "-------------------------------------------------------";  // 55
// What one of the material library's materials takes beyond its record and a document material:
// the library's own, the host's loaded from the library's file and the copy in the document
// (measured by the memory benchmark).
constexpr Int64 kLibraryMaterialMemory = 55000;
// The names of a material record that describe its size, in the order of their bits.
constexpr const char* kSizeNames[8] = {"C4D_VER_MAIN",		 "C4D_VER_SUB",		  "C4D_CHSIZE_HORSIZE",
									   "C4D_CHSIZE_VERSIZE", "C4D_CHSIZE_DEPSIZE", kTextureAngleKey,
									   "C4D_CHSIZE_KEEPPROP", "C4D_CHSIZE_RANDORIG"};

// Material parameters of the internal materials.
enum : Int32
{
	MAT_USE_COLOR_FLAG = 1134,
	MAT_USE_BUMP = 2007,
	MAT_USE_ALPHA = 2008,
	MAT_BUMP_SHADER = 8006,
	MAT_BUMP_STRENGTH = 1009,
	MAT_ALPHA_IMAGE = 1014,
	NORMAL_SHADER_LINK = 1001,
	NORMAL_SHADER_MODE = 1005,
};

Bool IsAbsolute(const Filename& name)
{
	const String& s = name.GetString();
	return s.GetLength() > 0 && s[0] == U'/';
}

Bool Finite3(const Vector& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A divisor from the file; too small or not finite: 1 with a warning.
Float64 Divisor(Float64 value, const String& shaderName, const char* what)
{
	if (std::isfinite(value) && std::fabs(value) >= kSmallestDivisor)
		return value;
	ConsolePrintString(String("Warning: Material ") + shaderName + String(": ") + String(what) + String(" ") +
					   String::FloatToString(value) + String(" replaced by 1"));
	return 1.0;
}

// A record's text as the material library reads it and the host reads it back from the library's
// file, where that differs from the host's own reading: a byte that starts no valid UTF-8 sequence
// is an underscore there, not U+FFFD, and an encoded surrogate is kept as a unit of its own, which
// pairs with the next as one character or else comes back as U+FFFD.
String LibraryText(const char* text, size_t size)
{
	const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
	const size_t n = ::strnlen(text, size);
	auto continues = [&](size_t at) { return at < n && (b[at] & 0xC0) == 0x80; };
	std::u16string units;
	for (size_t i = 0; i < n;)
	{
		char32_t c = U'_';
		size_t used = 1;
		if (b[i] < 0x80)
			c = b[i];
		else if (b[i] >= 0xC2 && b[i] <= 0xDF && continues(i + 1))
		{
			c = char32_t((b[i] & 31u) << 6 | (b[i + 1] & 63u));
			used = 2;
		}
		else if (b[i] >= 0xE0 && b[i] <= 0xEF && continues(i + 1) && continues(i + 2))
		{
			const char32_t v = char32_t((b[i] & 15u) << 12 | (b[i + 1] & 63u) << 6 | (b[i + 2] & 63u));
			if (v >= 0x800)
			{
				c = v;
				used = 3;
			}
		}
		else if (b[i] >= 0xF0 && b[i] <= 0xF4 && continues(i + 1) && continues(i + 2) && continues(i + 3))
		{
			const char32_t v = char32_t((b[i] & 7u) << 18 | (b[i + 1] & 63u) << 12 | (b[i + 2] & 63u) << 6 |
										(b[i + 3] & 63u));
			if (v >= 0x10000 && v <= 0x10FFFF)
			{
				c = v;
				used = 4;
			}
		}
		if (c >= 0x10000)
		{
			units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
			units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
		}
		else
			units.push_back(char16_t(c));
		i += used;
	}
	std::u32string out;
	for (size_t i = 0; i < units.size(); ++i)
	{
		const char32_t u = units[i];
		if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
		{
			out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
			++i;
		}
		else
			out.push_back(u >= 0xD800 && u < 0xE000 ? U'\uFFFD' : u);
	}
	return String(out);
}

// First material of the document with that name, of the grass type or of any other: a grass
// material named after its shader never stands in for the shader's own material.
BaseMaterial* FindDocumentMaterial(BaseDocument* doc, const String& name, Bool grass)
{
	for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
	{
		if ((m->GetType() == GRASS_MATERIAL) == grass && m->GetName() == name)
			return m;
	}
	return nullptr;
}

void SetParam(BaseList2D* node, Int32 id, const GeData& value)
{
	node->SetParameter(DescID(id), value);
}

} // namespace

BaseMaterial* Attrib::DocumentMaterial(BaseDocument* doc, const String& name, Bool grass) const
{
	try
	{
		if (doc != materialDocument_ || doc->GetFirstMaterial() != materialFirst_)
		{
			materialDocument_ = nullptr;
			for (auto& byName : materialsByName_)
				byName.clear();
			for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
				materialsByName_[m->GetType() == GRASS_MATERIAL ? 1 : 0].emplace(m->GetName().GetU32(), m);
			materialDocument_ = doc;
			materialFirst_ = doc->GetFirstMaterial();
		}
		const auto& byName = materialsByName_[grass ? 1 : 0];
		const auto found = byName.find(name.GetU32());
		return found != byName.end() ? found->second : nullptr;
	}
	catch (const std::bad_alloc&)
	{
		materialDocument_ = nullptr;
		return FindDocumentMaterial(doc, name, grass);
	}
}

void Attrib::InsertDocumentMaterial(BaseDocument* doc, BaseMaterial* material)
{
	doc->InsertMaterial(material);
	// Now the first of its name.
	if (doc != materialDocument_ || doc->GetFirstMaterial() != material)
		return;
	try
	{
		materialsByName_[material->GetType() == GRASS_MATERIAL ? 1 : 0][material->GetName().GetU32()] = material;
		materialFirst_ = material;
	}
	catch (const std::bad_alloc&)
	{
		materialDocument_ = nullptr;
	}
}

// The library's materials cost far more than their records: each is built by the library, loaded
// from its file and copied into the document. An import whose share of memory cannot take them keeps
// the plug-in's own materials rather than go beyond it.
Bool Attrib::LibraryMaterialsAffordable() const
{
	Int64 materials = 0;
	for (Int32 i = 0; i < loader->recordsRead[SECTION_MATERIAL_BLOCK]; ++i)
		materials += loader->materialRecords[i].validCount > 0 ? 1 : 0;
	const Int64 need = materials * kLibraryMaterialMemory;
	if (need <= loader->MemoryLeft())
		return true;
	ConsolePrintf("Warning: The %lld materials of the material library would need %lld MB of memory, more than the "
				  "%lld MB this import may still take: the plug-in's own materials are used",
				  (long long)materials, (long long)(need >> 20), (long long)(loader->MemoryLeft() >> 20));
	return false;
}

Int32 Attrib::PrepareMaterials()
{
	BaseDocument* doc = parameters->document;

	const Filename documentPath = doc ? doc->GetDocumentPath() : Filename();
	if (documentPath.IsEmpty())
	{
		ConsolePrintf("Not found previous texture path");
		textureBase = parameters->sceneFileName.GetDirectory().GetString();
	}
	else
	{
		documentPathKnown = true;
		textureBase = documentPath.GetString();
	}

	const Filename base(textureBase);
	const String folder = parameters->textureFolder.GetString();
	if (folder.IsEmpty() || folder == String(kTextureFolderName))
		parameters->textureFolder = base + Filename(kTextureFolderName);
	else if (!IsAbsolute(parameters->textureFolder))
		parameters->textureFolder = base + parameters->textureFolder;

	const Int32 shaders = loader->recordsRead[SECTION_SHADER];
	const Int32 internals = loader->recordsRead[SECTION_INTERNAL_SHADER];
	const Int32 records = loader->recordsRead[SECTION_MATERIAL_BLOCK];
	const Int32 wanted = loader->header.wantedMaterialMode;
	if (loader->header.version >= SCENE_VERSION_220)
	{
		if (wanted > 1)
		{
			if (internals == shaders)
				materialMode = 2;
			if (wanted == 3 && records == shaders)
			{
				// A bridge that memory did not suffice for is no reason to build lesser materials
				// without a word: the run ends as any run short of memory does.
				if (!sceneLib || sceneLib->entries.Count() == 0)
					return LOADER_OUT_OF_MEMORY;
				libraryTextureFolder_ = parameters->textureFolder;
				if (LibraryMaterialsAffordable() && sceneLib->CreateMaterialFiles() && sceneLib->LoadMaterialFiles())
					materialMode = 3;
				else if (sceneLib->outOfMemory)
					return LOADER_OUT_OF_MEMORY;
			}
		}
	}
	else if (internals == shaders)
	{
		materialMode = 2;
	}

	if (materialMode == 2 || materialMode == 3)
	{
		ConsolePrintf("%s", kDashes);
		ConsolePrintf("%s", materialMode == 2 ? "Internal Engine Material Mode!" : "C4D Engine Material Mode!");
		ConsolePrintf("%s", kDashes);
	}
	ConsolePrintString(String("Project texture path:") + parameters->textureFolder.GetString());
	return 0;
}

Bool Attrib::ParseMaterialInfo(Int32 shaderIndex)
{
	if (!loader->shaderInfos || !loader->materialRecords || shaderIndex < 0 ||
		shaderIndex >= loader->recordsRead[SECTION_MATERIAL_BLOCK])
		return true;
	ReadMaterialRecord(shaderIndex, loader->shaderInfos[shaderIndex], true);
	return true;
}

void Attrib::ReadMaterialRecord(Int32 shaderIndex, C4dShaderInfo& info, Bool extractTextures)
{
	info.sizeComplete = false;
	info.grass = false;
	const MaterialRecord& record = loader->materialRecords[shaderIndex];
	// A size too large for a number after scaling counts as 0.
	auto scaled = [&](Float64 v) {
		const Float64 r = v * parameters->lengthScale / parameters->scale;
		return std::isfinite(r) ? r : 0.0;
	};
	auto whole = [](Float64 v) {
		if (v >= 2147483647.0)
			return Int32(2147483647);
		if (v <= -2147483648.0)
			return Int32(-2147483647 - 1);
		return static_cast<Int32>(v);
	};
	// The eight size names found, each counted once.
	UInt32 foundNames = 0;
	for (Int32 i = 0; record.params && i < record.paramCount; ++i)
	{
		const ParamRecord& p = record.params[i];
		if (!p.defined || !p.valueKind)
			continue;
		const char* key = p.key;
		if (p.nodeNumber != 0)
		{
			if (extractTextures && std::strcmp(key, "C4D_SHIMAGE_FILE") == 0 && p.valueKind == 2)
			{
				Filename written;
				const String name = StringFromUtf8(p.textValue);
				if (!ExtractTexture(name, written))
					ConsolePrintString(String("Warning: Extract texture failed: ") + name);
				else
					NoteWrittenImageFile(shaderIndex, LibraryText(p.textValue, sizeof p.textValue), written);
			}
			continue;
		}
		const Float64 v = std::isfinite(p.numberValue) ? p.numberValue : 0.0;
		const Bool flag = std::fabs(v) > kFlagThreshold;
		if (std::strcmp(key, "C4D_CHGRA_STATE") == 0)
		{
			if (p.valueKind == 1)
				info.grass = flag;
			continue;
		}
		Int32 name = 0;
		while (name < 8 && std::strcmp(key, kSizeNames[name]) != 0)
			++name;
		switch (name)
		{
			case 0: info.verMain = whole(v); break;
			case 1: info.verSub = whole(v); break;
			case 2: info.horSize = scaled(v); break;
			case 3: info.verSize = scaled(v); break;
			case 4: info.depSize = scaled(v); break;
			case 5: info.angle = v * kDegToRad; break;
			case 6: info.keepProportions = flag; break;
			case 7: info.randomOrigin = flag; break;
			default: continue;
		}
		foundNames |= 1u << name;
	}
	Int32 found = 0;
	for (; foundNames; foundNames &= foundNames - 1)
		++found;
	if (found >= 7)
		info.sizeComplete = true;
}

void Attrib::NoteWrittenImageFile(Int32 shaderIndex, const String& recordName, const Filename& written)
{
	// The library joins its texture folder with the record's name, as the name is in the record.
	const String safe = SafeTextureFileName(recordName);
	if (materialMode != 3 || safe.IsEmpty())
		return;
	try
	{
		// The library's texture folder is a path without a trailing separator and blanks.
		std::u32string folder = libraryTextureFolder_.GetString().GetU32();
		if (folder.size() > 1 && folder.back() == U'/')
			folder.pop_back();
		while (!folder.empty() && folder.back() == U' ')
			folder.pop_back();
		const String libraryFile = (Filename(String(folder)) + Filename(safe)).GetString();
		const String writtenFile = (parameters->textureFolder + written).GetString();
		if (libraryFile == writtenFile)
			return;
		movedImageFiles_.push_back({shaderIndex, libraryFile, writtenFile});
	}
	catch (const std::bad_alloc&)
	{
		// The copy keeps the library's name.
	}
}

void Attrib::UseWrittenImageFiles(BaseMaterial* material, Int32 shaderIndex) const
{
	auto written = [&](const String& file) -> const String* {
		for (const MovedImageFile& moved : movedImageFiles_)
		{
			if (moved.shaderIndex == shaderIndex && moved.libraryFile == file)
				return &moved.writtenFile;
		}
		return nullptr;
	};
	if (!material || movedImageFiles_.empty())
		return;
	// The whole shader tree, without recursion: trees from a file can be deep.
	for (BaseShader* shader = material->GetFirstShader(); shader;)
	{
		if (shader->GetType() == Xbitmap)
		{
			BaseContainer* data = shader->GetDataInstance();
			if (const String* file = written(data->GetFilename(BITMAPSHADER_FILENAME).GetString()))
				data->SetFilename(BITMAPSHADER_FILENAME, Filename(*file));
		}
		if (BaseShader* down = shader->GetDown())
		{
			shader = down;
			continue;
		}
		while (shader && !shader->GetNext())
			shader = static_cast<BaseShader*>(shader->GetUp());
		shader = shader ? shader->GetNext() : nullptr;
	}
	// The channels that show those files.
	for (Int32 id = 0; id < CHANNEL_COUNT; ++id)
	{
		BaseChannel* channel = material->GetChannel(id);
		if (!channel)
			continue;
		BaseContainer data = channel->GetData();
		if (const String* file = written(data.GetString(BASECHANNEL_TEXTURE)))
		{
			data.SetString(BASECHANNEL_TEXTURE, *file);
			channel->SetData(data);
		}
	}
}

BaseMaterial* Attrib::GetMaterial(Int32 shaderIndex)
{
	BaseDocument* doc = parameters->document;
	if (!parameters->assignMaterials || !doc || !loader->shaders || shaderIndex < 0 ||
		shaderIndex >= loader->recordsRead[SECTION_SHADER])
		return nullptr;
	const SceneShader& shader = loader->shaders[shaderIndex];
	if (BaseMaterial* existing = DocumentMaterial(doc, shader.name, false))
		return existing;

	const Bool hasRecord = loader->materialRecords && shaderIndex < loader->recordsRead[SECTION_MATERIAL_BLOCK] &&
						   loader->materialRecords[shaderIndex].validCount != 0;
	C4dShaderInfo* info = loader->shaderInfos && shaderIndex < loader->recordsRead[SECTION_MATERIAL_BLOCK]
							  ? &loader->shaderInfos[shaderIndex]
							  : nullptr;
	BaseMaterial* material = nullptr;
	if (materialMode == 3 && hasRecord && info)
	{
		ResolveLibraryState(shaderIndex);
		material = sceneLib ? sceneLib->FindMaterial(StringFromInt(shaderIndex)) : nullptr;
		info->fromLibrary = material != nullptr;
		if (material)
		{
			PlaceNewObject(material, [&] {
				UseWrittenImageFiles(material, shaderIndex);
				material->SetName(shader.name);
				InsertDocumentMaterial(doc, material);
				return 1;
			});
			EventAdd();
		}
		else
		{
			ConsolePrintf("Warning: Import C4D material failed, use internal material");
		}
	}

	if (!material)
	{
		material = BaseMaterial::Alloc(Mmaterial);
		if (!material)
			return nullptr;
		PlaceNewObject(material, [&] {
			material->SetName(shader.name);
			InsertDocumentMaterial(doc, material);
			return 1;
		});
		EventAdd();
		Vector colour(shader.colour.x, shader.colour.y, shader.colour.z);
		if (!Finite3(colour))
		{
			ConsolePrintString(String("Warning: Material ") + shader.name + String(": colour is not a number, black used"));
			colour = Vector();
		}
		if (BaseChannel* channel = material->GetChannel(CHANNEL_COLOR))
		{
			BaseContainer data = channel->GetData();
			data.SetVector(BASECHANNEL_COLOR_EX, colour);
			channel->SetData(data);
		}
		SetParam(material, MAT_USE_COLOR_FLAG, GeData(Int32(0)));

		const Bool hasInternal = loader->internalShaders && shaderIndex < loader->recordsRead[SECTION_INTERNAL_SHADER];
		if (materialMode != 1 && hasInternal)
		{
			const InternalShader& internal = loader->internalShaders[shaderIndex];
			if (internal.hasTexture && parameters->textures && !SetupTexture(material, shaderIndex))
				return nullptr;
			if (internal.hasPlacement && !SetupExtended(material, shaderIndex))
				return nullptr;
		}
	}

	material->Update(true, true);
	material->Message(MSG_UPDATE);
	if (parameters->undo)
		doc->AddUndo(UNDOTYPE_NEW, material);
	return material;
}

void Attrib::ResolveLibraryState(Int32 shaderIndex)
{
	if (materialMode != 3 || !loader->shaderInfos || !loader->materialRecords || shaderIndex < 0 ||
		shaderIndex >= loader->recordsRead[SECTION_MATERIAL_BLOCK] || loader->materialRecords[shaderIndex].validCount == 0)
		return;
	if (libraryStateKnown_.size() <= size_t(shaderIndex))
		libraryStateKnown_.resize(size_t(loader->recordsRead[SECTION_MATERIAL_BLOCK]), 0);
	if (libraryStateKnown_[size_t(shaderIndex)])
		return;
	libraryStateKnown_[size_t(shaderIndex)] = 1;
	C4dShaderInfo& info = loader->shaderInfos[shaderIndex];
	info.fromLibrary = false;
	ParseMaterialInfo(shaderIndex);
	info.fromLibrary = sceneLib && sceneLib->HasMaterial(StringFromInt(shaderIndex));
}

void Attrib::ResolveLibraryStateAhead(Int32 shaderIndex)
{
	BaseDocument* doc = parameters->document;
	// The lookup takes a document material of the shader's name as it is, and makes nothing
	// without the assign setting.
	if (!parameters->assignMaterials || !doc || !loader->shaders || shaderIndex < 0 || shaderIndex >= loader->recordsRead[SECTION_SHADER] ||
		DocumentMaterial(doc, loader->shaders[shaderIndex].name, false))
		return;
	ResolveLibraryState(shaderIndex);
}

Attrib::LibraryTurn Attrib::UvLibraryTurn(Int32 shaderIndex, Bool earlierTags)
{
	LibraryTurn turn;
	// The material a kept texture tag shows is a copy of the library's only when the import that
	// made it took the library's materials; an import that kept no mode is taken to have had the
	// library this run has.
	const Int32 earlierMode = parameters->previousMaterialMode;
	const Bool earlierCopies = earlierMode == 3 || (earlierMode == 0 && materialMode == 3);
	if ((materialMode != 3 && !(earlierTags && earlierCopies)) || !loader->shaderInfos || shaderIndex < 0 ||
		shaderIndex >= loader->recordsRead[SECTION_MATERIAL_BLOCK])
		return turn;
	const C4dShaderInfo& info = loader->shaderInfos[shaderIndex];
	const size_t index = size_t(shaderIndex);
	const Bool lookedUp = index < libraryStateKnown_.size() && libraryStateKnown_[index];
	// Tags of an earlier import that took no copies show its own materials, whatever another object
	// of the shader has this run look up.
	if (materialMode == 3 && (info.fromLibrary || lookedUp) && (!earlierTags || earlierCopies))
	{
		turn.fromLibrary = info.fromLibrary;
		turn.sizeComplete = info.sizeComplete;
		turn.angle = info.angle;
		return turn;
	}
	if (!earlierTags || !earlierCopies)
		return turn;
	if (index < reusedTurns_.size() && reusedTurns_[index].known)
		return reusedTurns_[index];
	// The material those tags show is not looked up again: the shader's document material reused as
	// it is, or the copy that the user renamed or removed since. So no lookup tells whether it came
	// from the library: the record answers as it did when it was copied, and so does the library
	// when this run has it; without it, the earlier import's library made every record's.
	if (!parameters->assignMaterials || !parameters->document || !loader->materialRecords || !loader->shaders ||
		shaderIndex >= loader->recordsRead[SECTION_SHADER] || loader->materialRecords[shaderIndex].validCount == 0)
		return turn;
	C4dShaderInfo values = info;
	ReadMaterialRecord(shaderIndex, values, false);
	turn.known = true;
	turn.fromLibrary = materialMode != 3 || (sceneLib && sceneLib->HasMaterial(StringFromInt(shaderIndex)));
	turn.sizeComplete = values.sizeComplete;
	turn.angle = values.angle;
	if (reusedTurns_.size() <= index)
		reusedTurns_.resize(size_t(loader->recordsRead[SECTION_MATERIAL_BLOCK]));
	reusedTurns_[index] = turn;
	return turn;
}

Bool Attrib::RecordAsksForGrass(Int32 shaderIndex)
{
	const size_t index = size_t(shaderIndex);
	if (index < libraryStateKnown_.size() && libraryStateKnown_[index])
		return loader->shaderInfos[shaderIndex].grass;
	// The shader's document material was taken as it is, so its record was not read for it: read
	// it now, quietly and without touching what the lookup would have set.
	C4dShaderInfo values = loader->shaderInfos[shaderIndex];
	ReadMaterialRecord(shaderIndex, values, false);
	return values.grass;
}

Bool Attrib::SetupTexture(BaseMaterial* material, Int32 shaderIndex)
{
	const InternalShader& internal = loader->internalShaders[shaderIndex];
	ConsolePrintString(String("Material Use texture: ") + internal.textureName);
	Filename fileName;
	if (!ExtractTexture(internal.textureName, fileName))
	{
		ConsolePrintString(String("Error: Texture ") + internal.textureName + String(" not written in ") +
						   parameters->textureFolder.GetString() + String(": ") + textureFailure);
		return false;
	}
	const Filename folder = parameters->textureFolder;

	auto setTexture = [&](BaseChannel* channel) {
		BaseContainer data = channel->GetData();
		data.SetString(BASECHANNEL_TEXTURE, fileName.GetString());
		data.SetFilename(BASECHANNEL_SUGGESTEDFOLDER, folder);
		channel->SetData(data);
	};
	BaseChannel* colour = material->GetChannel(CHANNEL_COLOR);
	if (!colour)
		return false;
	setTexture(colour);

	const Float64* x = internal.placement;
	auto finite = [](Float64 v) { return std::isfinite(v) ? v : 0.0; };
	if (internal.flags[0])
	{
		if (!material->GetChannel(CHANNEL_BUMP))
			return false;
		SetParam(material, MAT_USE_BUMP, GeData(Int32(1)));
		// Shaders not yet in the material go when memory runs short.
		NewNode<BaseShader> normal(BaseShader::Alloc(Xnormal));
		NewNode<BaseShader> bitmap(BaseShader::Alloc(Xbitmap));
		if (!normal || !bitmap)
			return false;
		SetParam(bitmap.get(), BITMAPSHADER_FILENAME, GeData(folder + fileName));
		SetParam(normal.get(), NORMAL_SHADER_MODE, GeData(Int32(1)));
		normal->GetDataInstance()->SetLink(NORMAL_SHADER_LINK, bitmap.get());
		normal->InsertShader(bitmap.release());
		material->GetDataInstance()->SetLink(MAT_BUMP_SHADER, normal.get());
		material->InsertShader(normal.release());
		const Float64 sum = finite(x[10]) + finite(x[11]) + finite(x[12]);
		SetParam(material, MAT_BUMP_STRENGTH, GeData(sum > 0.5 ? -0.4 : 0.4));
	}
	if (internal.flags[1])
	{
		BaseChannel* alpha = material->GetChannel(CHANNEL_ALPHA);
		if (!alpha)
			return false;
		SetParam(material, MAT_USE_ALPHA, GeData(Int32(finite(x[0]) > kFlagThreshold ? 1 : 0)));
		setTexture(alpha);
		SetParam(material, MAT_ALPHA_IMAGE, GeData(Int32(1)));
	}
	return true;
}

Bool Attrib::SetupExtended(BaseMaterial* material, Int32 shaderIndex)
{
	const SceneShader& shader = loader->shaders[shaderIndex];
	const InternalShader& internal = loader->internalShaders[shaderIndex];
	Float64 x[14] = {};
	Bool warned = false;
	for (Int32 i = 0; i < 13; ++i)
	{
		x[i + 1] = internal.placement[i];
		if (!std::isfinite(x[i + 1]))
		{
			if (!warned)
				ConsolePrintString(String("Warning: Material ") + shader.name + String(": placement value is not a number, 0 used"));
			warned = true;
			x[i + 1] = 0.0;
		}
	}
	auto on = [&](Int32 id) { SetParam(material, id, GeData(Int32(1))); };
	auto real = [&](Int32 id, Float64 v) { SetParam(material, id, GeData(std::isfinite(v) ? v : 0.0)); };
	auto colour = [&](Int32 id, Float64 r, Float64 g, Float64 b) { SetParam(material, id, GeData(Vector(r, g, b))); };

	if (x[7] > 0)
		on(1002);
	if (x[8] > 0)
		on(1000);
	if (x[9] > 0)
		on(1001);

	if (x[3] > 0)
		on(2002);
	colour(2300, x[4], x[5], x[6]);
	real(2301, x[3]);

	if (x[1] > 0)
	{
		on(2003);
		real(1005, 1.45);
	}
	const Vector shaderColour(shader.colour.x, shader.colour.y, shader.colour.z);
	SetParam(material, 2400, GeData(Finite3(shaderColour) ? shaderColour : Vector()));
	real(2401, x[1]);

	const Bool specular = x[10] > 0 && x[9] > 0 && (x[10] >= x[9] || x[10] > 0.5);
	if (specular)
		on(2004);
	real(2501, x[10] / 3.0);
	colour(2500, x[11], x[12], x[13]);

	on(2009);
	real(1016, 1.0 - std::tan(x[10]));
	real(1017, x[10]);

	if (!specular)
		on(2010);
	colour(3100, x[11], x[12], x[13]);
	return true;
}

Int32 Attrib::AssignMaterial(BaseObject* op, Int32 shaderIndex)
{
	if (!op)
		return MATERIAL_NOT_MADE;
	if (op->GetTag(Ttexture))
		return 0;
	BaseMaterial* material = GetMaterial(shaderIndex);
	if (!material)
		return MATERIAL_NOT_MADE;

	const Bool hasRecord = loader->materialRecords && shaderIndex < loader->recordsRead[SECTION_MATERIAL_BLOCK] &&
						   loader->materialRecords[shaderIndex].validCount != 0;
	if (materialMode == 3 && hasRecord && loader->shaderInfos && grassAvailable && sceneLib &&
		RecordAsksForGrass(shaderIndex))
	{
		// One grass material per shader name, shared like the shader's own material.
		BaseDocument* doc = parameters->document;
		const String& name = loader->shaders[shaderIndex].name;
		BaseMaterial* grassMaterial = DocumentMaterial(doc, name, true);
		if (!grassMaterial)
		{
			grassMaterial = sceneLib->FindMaterial(StringFromInt(shaderIndex) + String("_grass"));
			if (grassMaterial)
			{
				PlaceNewObject(grassMaterial, [&] {
					UseWrittenImageFiles(grassMaterial, shaderIndex);
					grassMaterial->SetName(name);
					InsertDocumentMaterial(doc, grassMaterial);
					return 1;
				});
				EventAdd();
				grassMaterial->Update(true, true);
				grassMaterial->Message(MSG_UPDATE);
				if (parameters->undo)
					doc->AddUndo(UNDOTYPE_NEW, grassMaterial);
			}
		}
		if (grassMaterial)
		{
			BaseTag* tag = BaseTag::Alloc(GRASS_TAG);
			if (!tag)
				return MATERIAL_GRASS_TAG_NOT_MADE;
			NewNode<BaseTag> owned(tag);
			tag->GetDataInstance()->SetLink(GRASS_TAG_MATERIAL, grassMaterial);
			InsertTagLast(op, owned.release());
			EventAdd();
		}
	}
	return AddTextureTag(op, shaderIndex, material);
}

Int32 Attrib::AddTextureTag(BaseObject* op, Int32 shaderIndex, BaseMaterial* material)
{
	TextureTag* tag = TextureTag::Alloc();
	if (!tag)
		return MATERIAL_TEXTURE_TAG_NOT_MADE;
	// Owned until it is on the object: memory running short before then frees it.
	NewNode<BaseTag> owned(tag);
	if (parameters->assignMaterials)
		tag->SetMaterial(material);

	const Int32 mode = materialMode;
	const C4dShaderInfo* info =
		loader->shaderInfos && shaderIndex >= 0 && shaderIndex < loader->recordsRead[SECTION_MATERIAL_BLOCK]
			? &loader->shaderInfos[shaderIndex]
			: nullptr;
	const Bool fromLibrary = info && info->fromLibrary;
	const Bool hasInternal =
		loader->internalShaders && shaderIndex >= 0 && shaderIndex < loader->recordsRead[SECTION_INTERNAL_SHADER];
	if ((mode == 2 || (mode == 3 && !fromLibrary)) && hasInternal)
	{
		const InternalShader& internal = loader->internalShaders[shaderIndex];
		if (internal.hasTexture)
		{
			const String& name = loader->shaders[shaderIndex].name;
			const Float64 sU = internal.flags[2] ? -1.0 : 1.0;
			const Float64 sV = internal.flags[3] ? -1.0 : 1.0;
			const Float64 width = Divisor(internal.textureValues[0], name, "tile width");
			const Float64 height = Divisor(internal.textureValues[1], name, "tile height");
			const Float64 g = parameters->scale;
			tag->SetParameter(DescID(TEXTURETAG_TILESX), GeData(sU * width));
			tag->SetParameter(DescID(TEXTURETAG_TILESY), GeData(sV * height));
			const Vector scale = tag->GetScale();
			tag->SetScale(Vector(scale.x / (sU * width * g), scale.y / (sU * width * g), scale.z / (sV * height * g)));
			const Float64 angle = std::isfinite(internal.textureAngle) ? internal.textureAngle : 0.0;
			tag->SetRot(Vector(0.0, 0.0, -angle));
		}
	}
	else if (mode == 3 && fromLibrary && info->sizeComplete)
	{
		const Vector scale = tag->GetScale();
		const String& name = loader->shaders[shaderIndex].name;
		tag->SetParameter(DescID(TEXTURETAG_TILESX), GeData(info->horSize / Divisor(scale.x, name, "tag scale")));
		tag->SetParameter(DescID(TEXTURETAG_TILESY), GeData(info->verSize / Divisor(scale.z, name, "tag scale")));
		tag->SetRot(Vector(0.0, 0.0, info->angle));
	}
	tag->SetParameter(DescID(TEXTURETAG_PROJECTION), GeData(parameters->textureProjection));

	InsertTagLast(op, owned.release());
	EventAdd();
	return 0;
}
