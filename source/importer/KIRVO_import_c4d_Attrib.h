// Builder context, shared by every scene builder of one run: find-or-create of nulls and objects,
// update tests, layers and plug-in tags (KIRVO_import_c4d_Attrib.cpp); the texture folder and the
// texture files written once inside it (KIRVO_import_c4d_Attrib_Textures.cpp); the material half:
// material mode, internal materials and library copies, texture tags
// (KIRVO_import_c4d_Attrib_Materials.cpp), which uses the texture files, never the other way round.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "c4d_baseobject.h"
#include "KIRVO_import_c4d_Codes.h"
#include "mirc4d_String.h"

class BaseMaterial;
class Loader;
class Parameters;
class SceneLib;
struct C4dShaderInfo;
struct SceneTexture;

// Host ids of the grass material and its tag.
enum : Int32
{
	GRASS_MATERIAL = 1028461,
	GRASS_TAG = 1028463,
	GRASS_TAG_MATERIAL = 2000,
};

// Inserts tag behind the last tag of op.
void InsertTagLast(BaseObject* op, BaseTag* tag);

class Attrib
{
public:
	Attrib(Loader* loader, Parameters* parameters);
	~Attrib();
	Attrib(const Attrib&) = delete;
	Attrib& operator=(const Attrib&) = delete;

	// First direct child of parent that is a null named `name` (nullptr: the document's top level).
	BaseObject* FindChildNull(const String& name, BaseObject* parent) const;
	// First direct child of parent of the type and name.
	BaseObject* FindChild(const String& name, BaseObject* parent, Int32 type) const;
	// While the index is open, FindChild answers from each parent's children of a type by name,
	// gathered on the first look-up and kept by the objects made here, rather than walking every
	// child: the objects are built meanwhile, and none leaves, moves or changes its name.
	void OpenChildIndex();
	void CloseChildIndex();
	Bool IsChildIndexOpen() const { return childIndexOpen_; }
	// Children of one parent by name, in child order.
	using ChildrenInOrder = std::unordered_map<std::u32string, std::vector<BaseObject*>>;
	// Last direct child of parent that is a polygon object of the name without points and polygons:
	// objects go in as first children, so among objects of one name the one made first is the last,
	// and an update that asks again in the same order refills each with its own polygons.
	BaseObject* FindEmptyPolygonObject(const String& name, BaseObject* parent) const;
	// A direct child of parent of the type and name with the no-update tag that no earlier request of
	// this run took: the update's clean-up spares it, so a polygon object stays filled and a light or
	// camera stays in place, and it stands in for the object that the request would make.
	BaseObject* TakeProtectedChild(const String& name, BaseObject* parent, Int32 type);
	// Reuses only in update mode (each earlier null of the name once) or during the instance pass
	// (the first of the name); new nulls get the new-null tag.
	BaseObject* FindOrCreateNull(const String& name, BaseObject* parent, Bool instancePass = false);
	// The instance step's container null of the name under the import root: the one that carries the
	// no-sort tag the step gives its containers, else the first null of the name that this run did not
	// make. A material or story null of the same name is thus not taken for it (the sources' container
	// is hidden, and would hide that null's objects with it). FindOrCreateContainer makes a new one
	// (with the new-null tag) when there is none.
	BaseObject* FindInstanceContainer(const String& name, BaseObject* root) const;
	BaseObject* FindOrCreateContainer(const String& name, BaseObject* root);
	// Always reuses; new nulls get the new-null tag.
	BaseObject* GetOrCreateNull(const String& name, BaseObject* parent);
	// In an update, gives an earlier null that FindOrCreateNull handed out back to the others of its
	// name when its request left nothing in it: the earlier import's null for that request was empty
	// too and its clean-up took it away, so the null belongs to the next request of the name.
	void ReturnEmptyEarlierNull(const String& name, BaseObject* parent, BaseObject* op);
	// An object is being made or filled outside CreateObject (a polygon object's points, a light, a
	// camera): a null found to hold nothing may hold something now.
	void NoteMadeOrFilled() { ++madeOrFilled_; }
	// Reuses a same-typed, same-named child only in update mode; tags a new object when asked.
	BaseObject* FindOrCreateObject(const String& name, BaseObject* parent, Int32 type, Bool tagNew);
	// Reuses only in update mode, never tags; always places the null (minus the scene centre with
	// the centre offset on).
	BaseObject* FindOrCreatePlacedNull(const String& name, BaseObject* parent, const Float64 position[3]);

	// In update mode: the object or an ancestor below the nearest import root has the no-update tag.
	Bool IsUpdateLocked(BaseObject* op) const;
	Bool HasNoUpdateTag(BaseObject* op) const;

	Int32 AssignLayer(BaseObject* op, const String& layerName);
	Int32 AddNoSortTag(BaseObject* op, Bool value);
	// The no-update tag, unless the object has one; 10005 when it cannot be made.
	Int32 AddNoUpdateTag(BaseObject* op);
	void SetObjectModes(BaseObject* op, Bool editor, Bool render);

	// Texture files.
	// Writes the named embedded texture into the texture folder unless a file is there already and
	// answers its file name inside the folder: the stored name's last component, or a name of its
	// own when another texture of this run wrote other bytes under that name. On failure
	// textureFailure says why.
	Bool ExtractTexture(const String& textureName, Filename& fileName);
	// The texture folder exists or was made (decided once per run).
	Bool IsTextureFolderUsable();

	// Materials.
	// Once per run: texture folder, material mode (and, in the library mode, the material files).
	// 0, or -7 when the library mode is asked for and memory did not suffice for its bridge.
	Int32 PrepareMaterials();
	// The shader's material on the object with a texture tag: 0, 10028, 10032 or 10035.
	Int32 AssignMaterial(BaseObject* op, Int32 shaderIndex);
	// The document material of the shader (found by name, copied from the library or made), or nullptr.
	BaseMaterial* GetMaterial(Int32 shaderIndex);
	// For an object whose UVs are written before its material is looked up: the shader's library
	// state (record values, copy from the library) as that lookup will find it, so that the UVs turn
	// as its texture tag will.
	void ResolveLibraryStateAhead(Int32 shaderIndex);
	// The library state that the shader's UVs turn by: as its lookup found it in this run, or, for an
	// object that shows texture tags an earlier import made (kept from it, or new below one of its
	// nulls) while the document material is reused and never looked up, as the lookup found it when
	// that import copied the material (nothing copied, written or printed), so that its UVs turn as
	// that import turned them, matching those tags; tags of an earlier import that took no copies
	// turn nothing the library's way, also when another object has the material copied this run.
	struct LibraryTurn
	{
		Bool known = false;
		Bool fromLibrary = false;
		Bool sizeComplete = false;
		Float64 angle = 0.0;
	};
	LibraryTurn UvLibraryTurn(Int32 shaderIndex, Bool earlierTags);
	// False (with a warning line) when the import's share of memory cannot take the library's materials.
	Bool LibraryMaterialsAffordable() const;
	// Reads the C4D values of the shader's material record and writes the textures it names.
	Bool ParseMaterialInfo(Int32 shaderIndex);
	Bool SetupTexture(BaseMaterial* material, Int32 shaderIndex);
	Bool SetupExtended(BaseMaterial* material, Int32 shaderIndex);
	Int32 AddTextureTag(BaseObject* op, Int32 shaderIndex, BaseMaterial* material);

	SceneLib* sceneLib = nullptr;
	Loader* loader;
	Parameters* parameters;
	Int32 materialMode = 1;
	String textureBase;
	Bool documentPathKnown = false;
	Bool textureFolderChecked = false;
	Bool textureFolderUsable = false;
	Bool grassAvailable = false;
	// Why the last texture could not be written (empty after a success).
	String textureFailure;
	// The last texture asked for is not in the scene file at all.
	Bool textureNotInScene = false;

private:
	BaseObject* CreateObject(const String& name, BaseObject* parent, Int32 type, Bool tagNew);
	// Closes the index and forgets what it gathered (also when memory runs short while it is open).
	void DropChildIndex() const;
	// In an update, the earlier import's null of the name under the parent that no request of this
	// run has taken yet, or nullptr.
	BaseObject* TakeEarlierNull(const String& name, BaseObject* parent);
	// The first layer of the name in the document's list, or nullptr.
	LayerObject* FindLayer(GeListHead* root, const String& name);

	// Texture files.
	// The texture folder's default name, inside the document's or the scene file's folder.
	static constexpr const char* kTextureFolderName = "tex";
	// The scene's first texture of the name as its stored path, else as its base name, whatever the
	// case; -1 when there is none.
	Int32 FindTexture(const String& textureName);
	// A texture's name refused: false, with a warning.
	Bool RefuseTextureName(const SceneTexture& texture);
	// Gives the texture of that index its file `name` in the folder, or a free name beside it when
	// another texture of this run wrote other bytes under it or another writer takes it meanwhile;
	// fileName answers the name used.
	Bool PlaceTexture(Int32 index, const String& safe, std::string name, const UChar* bytes, size_t length,
					  Filename& fileName);
	// The next free name beside ownName for the texture's bytes, with a warning; false when none is left.
	Bool NextFreeTextureName(const SceneTexture& texture, const String& safe, const std::string& ownName,
							 const UChar* bytes, size_t length, std::string& name);
	Bool UsableTextureFolder(const Filename& folder);
	Int32 WriteTextureFile(const Filename& target, const UChar* bytes, size_t length);
	std::string FreeTextureFileName(const std::string& name, const UChar* bytes, size_t length) const;

	// Materials.
	// The first material of the name in the document's list, grass or not, or nullptr; and a
	// material put into the document by this run.
	BaseMaterial* DocumentMaterial(BaseDocument* doc, const String& name, Bool grass) const;
	void InsertDocumentMaterial(BaseDocument* doc, BaseMaterial* material);
	// Mode 3: reads the shader's material record once per run and marks whether the library holds
	// its material.
	void ResolveLibraryState(Int32 shaderIndex);
	// Mode 3: the shader's record asks for grass, also when a document material of the shader's
	// name was reused and the record was not read for it in this run.
	Bool RecordAsksForGrass(Int32 shaderIndex);
	// The record's C4D values into info; its images are written only with extractTextures.
	void ReadMaterialRecord(Int32 shaderIndex, C4dShaderInfo& info, Bool extractTextures);
	// Notes where an image that the shader's record names was written, when that is not where the
	// library's materials name it.
	void NoteWrittenImageFile(Int32 shaderIndex, const String& recordName, const Filename& written);
	// A copy from the library names the image files that were written for its shader's record.
	void UseWrittenImageFiles(BaseMaterial* material, Int32 shaderIndex) const;

	// Objects and layers.
	// The document's layers by name, the first of each name in the list, so that assigning a layer
	// does not walk every layer. Made again when the list is another or begins with a layer this
	// map did not see.
	std::unordered_map<std::u32string, LayerObject*> layersByName_;
	GeListHead* layerRoot_ = nullptr;
	GeListNode* layerFirst_ = nullptr;
	// Per parent (nullptr: the top level) and type, its first child of each name, while the index is open.
	using ChildrenByName = std::unordered_map<std::u32string, BaseObject*>;
	mutable Bool childIndexOpen_ = false;
	mutable std::unordered_map<const BaseObject*, std::unordered_map<Int32, ChildrenByName>> childIndex_;
	// Per parent, its polygon objects that were empty when first looked at, by name in child order.
	mutable std::unordered_map<const BaseObject*, ChildrenInOrder> emptyPolygons_;
	// Per parent, its children with the no-update tag by name, in child order (a run adds that tag
	// only to nulls, which are never asked for here).
	mutable std::unordered_map<const BaseObject*, ChildrenInOrder> protectedChildren_;
	// The protected objects that requests of this run took.
	std::unordered_set<const BaseObject*> protectedTaken_;
	// In an update, per parent, its nulls of each name in child order that no request of this run has
	// taken yet (made when the parent is first asked for one).
	std::unordered_map<const BaseObject*, ChildrenInOrder> earlierNulls_;
	// Objects made or filled by this run so far, and per earlier null given back the count when it
	// was last found to hold nothing: while the count stays, it still holds nothing.
	Int64 madeOrFilled_ = 0;
	std::unordered_map<const BaseObject*, Int64> heldNothing_;

	// Texture files.
	// Per texture index, the file name it got in this run; per file name used in this run, its texture.
	std::vector<std::string> textureFiles_;
	std::unordered_map<std::string, Int32> textureFileOwner_;
	// Per file name that needed a free name, what the search for free names found so far: the first
	// number whose name is not a file of this run's textures; the first number not yet found taken,
	// by this run's textures or by other files of the folder; and those other files that are regular
	// files, by size and, once read for a texture of that size, by size and content, their numbers
	// in order. So many textures of one file name neither try every name before theirs again nor
	// read every other file beside it again.
	struct FreeNameSearch
	{
		Int32 start = 2;
		Int32 passed = 2;
		std::map<UInt64, std::vector<Int32>> unread;
		std::map<std::pair<UInt64, UInt64>, std::vector<Int32>> read;
	};
	mutable std::unordered_map<std::string, FreeNameSearch> freeNames_;
	// The scene's textures by their upper-case stored path and base name (the first of each),
	// made on the first look-up.
	std::unordered_map<std::u32string, Int32> texturesByPath_;
	std::unordered_map<std::u32string, Int32> texturesByBaseName_;

	// Materials.
	// Per shader, its material record has been read in this run.
	std::vector<char> libraryStateKnown_;
	// Per shader whose reused document material was never looked up, the state its UVs turn by.
	std::vector<LibraryTurn> reusedTurns_;
	// The texture folder the library made its image file names with.
	Filename libraryTextureFolder_;
	// An image that a material record names and that was written elsewhere than the library's
	// materials name it: under a free name beside another texture of that name, under its stored
	// name where the record gave another spelling or a bare name, or in the fallback folder.
	struct MovedImageFile
	{
		Int32 shaderIndex;
		String libraryFile;
		String writtenFile;
	};
	std::vector<MovedImageFile> movedImageFiles_;
	// The document's materials by name (not grass, grass), the first of each name in the list, so
	// that a material is not looked for through every material. Made again when the document is
	// another or its list begins with a material this map did not see.
	mutable std::unordered_map<std::u32string, BaseMaterial*> materialsByName_[2];
	mutable BaseDocument* materialDocument_ = nullptr;
	mutable BaseMaterial* materialFirst_ = nullptr;
};

// Keeps the index of children open for a scope: opens it unless it is open already, and closes it at
// the end of the scope when it was the one that opened it.
class ChildIndexScope
{
public:
	explicit ChildIndexScope(Attrib* a) : attrib(a && !a->IsChildIndexOpen() ? a : nullptr)
	{
		if (attrib)
			attrib->OpenChildIndex();
	}
	~ChildIndexScope()
	{
		if (attrib)
			attrib->CloseChildIndex();
	}
	ChildIndexScope(const ChildIndexScope&) = delete;
	ChildIndexScope& operator=(const ChildIndexScope&) = delete;

private:
	Attrib* attrib;
};

// Name of the host tags that the plug-in reads on objects.
Bool HasTag(const BaseObject* op, Int32 type);
