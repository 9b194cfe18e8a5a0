// The material half of the builder context: texture folder, material mode, internal materials,
// texture files and texture tags.
#pragma once

#include "c4d.h"
#include "c4d_basedocument.h"
#include "c4d_baseobject.h"

class Attrib;
class BaseMaterial;
class SceneLib;

// Codes of the material operations.
enum : Int32
{
	MATERIAL_TEXTURE_TAG_NOT_MADE = 10028,
	MATERIAL_GRASS_TAG_NOT_MADE = 10032,
	MATERIAL_NOT_MADE = 10035,
};

// Host ids the material operations use.
enum : Int32
{
	GRASS_TAG = 1028463,
	GRASS_TAG_MATERIAL = 2000,
};

// The last component of a stored texture name, when it is safe to write in the texture folder:
// not empty, not "." or "..", no drive prefix, no control character. Empty when refused.
String SafeTextureFileName(const String& storedName);

class AttribMaterial
{
public:
	explicit AttribMaterial(Attrib* attrib);
	~AttribMaterial();
	AttribMaterial(const AttribMaterial&) = delete;
	AttribMaterial& operator=(const AttribMaterial&) = delete;

	Int32 PrepareMaterials();
	Int32 AssignMaterial(BaseObject* op, Int32 shaderIndex);
	BaseMaterial* GetMaterial(Int32 shaderIndex);
	Bool ParseMaterialInfo(Int32 shaderIndex);
	Bool ExtractTexture(const String& textureName, Filename& fileName);
	Bool IsTextureFolderUsable();
	Bool SetupTexture(BaseMaterial* material, Int32 shaderIndex);
	Bool SetupExtended(BaseMaterial* material, Int32 shaderIndex);
	Int32 AddTextureTag(BaseObject* op, Int32 shaderIndex, BaseMaterial* material);

	Attrib* attrib;
	SceneLib* sceneLib = nullptr;
};
