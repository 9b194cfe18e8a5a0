/*
 * Keeps an import's settings in a tag's container and reads them back. Init writes fixed defaults,
 * StoreSettings copies a Parameters into the tag after an import, and LoadSettings copies them
 * back with a fallback for each missing key. Both directions walk the same tables, which pair a
 * container key with a Parameters member, so one table entry keeps a setting's store and load in
 * step. Int32 settings are stored shifted by an offset and unshifted on load. The description adds
 * a title and subtitle and disables every parameter, so the tag shows settings it does not let the
 * user change.
 */
#include "KIRVO_import_c4d_Tag_Kirvo.h"

#include "KIRVO_import_c4d_Scene.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_TAG_KIRVO = 15000;
constexpr Int32 ID_DESC_TITLE = 30002;
constexpr Int32 ID_DESC_SUBTITLE = 30003;
const char* const kDescSubtitle = "Settings of this import (read-only)";

struct BoolDefault
{
	Int32 key;
	Bool value;
};

struct FloatDefault
{
	Int32 key;
	Float value;
};

const BoolDefault kBoolDefaults[] = {
	{30202, false}, {30203, false}, {30204, true},	{30206, true}, {30207, true},  {30301, true},
	{30303, true},	{30402, true},	{30403, true},	{30405, true}, {30407, true},  {30411, true},
	{30509, false}, {30602, true},	{30603, true},	{30604, true}, {30605, true},  {30608, true},
	{30609, true},	{30610, false}, {30701, true},	{30702, true}, {30703, true},  {30704, false},
	{30708, false},
};

const FloatDefault kFloatDefaults[] = {
	{30408, 0.5235987755982988}, {30412, 1.0},	{30507, 1.0}, {30510, 1.0}, {30606, 0.01},
	{30611, 0.0017453292519943296}, {30705, 0.0}, {30706, 0.0}, {30707, 0.0},
};

// The Int32 keys hold the setting plus an offset (the id of a cycle entry).
constexpr Int32 kMaterialTargetDefault = 0 + 30290;
constexpr Int32 kProjectionDefault = 6 + 30390;
constexpr Int32 kOption12409Default = 2 + 30580;

} // namespace

// Only the Bool, Float and Int32 keys in the tables and the texture folder get values here; the
// scene name and header strings are written by StoreSettings alone.
void WriteKirvoTagDefaults(BaseContainer& bc)
{
	for (const BoolDefault& entry : kBoolDefaults)
		bc.SetBool(entry.key, entry.value);
	for (const FloatDefault& entry : kFloatDefaults)
		bc.SetFloat(entry.key, entry.value);
	bc.SetInt32(30208, kMaterialTargetDefault);
	bc.SetInt32(30302, kProjectionDefault);
	bc.SetInt32(30511, kOption12409Default);
	bc.SetFilename(30304, Filename("tex"));
}

NodeData* cTagKirvoPlugin::Alloc()
{
	return AllocPluginData<cTagKirvoPlugin>();
}

Bool cTagKirvoPlugin::Init(GeListNode* node)
{
	BaseContainer* bc = node ? static_cast<BaseTag*>(node)->GetDataInstance() : nullptr;
	if (!bc)
		return false;
	// Memory running short while the defaults are written: the host gets no tag, not an exception.
	return Guarded(false, [bc] {
		WriteKirvoTagDefaults(*bc);
		return true;
	});
}

Bool cTagKirvoPlugin::FillDescription(Description* description, Int32& flags)
{
	// Without the tag's own description there is nothing to add to, so the host gets false.
	if (!description || !description->LoadDescription(ID_KIRVO_TAG))
		return false;
	BaseContainer title;
	title.SetString(DESC_NAME, String(KIRVO_PLUGIN_TITLE));
	description->SetParameter(DescID(ID_DESC_TITLE), title, DTYPE_STATICTEXT);
	BaseContainer subtitle;
	subtitle.SetString(DESC_NAME, String(kDescSubtitle));
	description->SetParameter(DescID(ID_DESC_SUBTITLE), subtitle, DTYPE_STATICTEXT);
	// The flag tells the host that the description was filled here.
	flags |= DESCFLAGS_DESC_LOADED;
	return true;
}

Bool cTagKirvoPlugin::GetDDescription(GeListNode* node, Description* description, Int32& flags)
{
	return Guarded(false, [&]() -> Bool {
		if (!FillDescription(description, flags))
			return false;
		return TagData::GetDDescription(node, description, flags);
	});
}

Bool cTagKirvoPlugin::GetDEnabling(GeListNode*, const DescID&, const GeData&, Int32, const BaseContainer*)
{
	// False for every parameter, so the whole description is shown disabled.
	return false;
}

namespace {

// The Bool settings and their keys; the defaults are those of kBoolDefaults (30209 false, 30212 true).
struct BoolSetting
{
	Int32 key;
	Bool Parameters::*field;
	Bool fallback;
};

const BoolSetting kBoolSettings[] = {
	{30202, &Parameters::storyLevel, false},	 {30203, &Parameters::classLevel, false},
	{30204, &Parameters::layerLevel, true},		 {30206, &Parameters::materialLevel, true},
	{30207, &Parameters::instances, true},		 {30209, &Parameters::elementLevel, false},
	{30212, &Parameters::separatorBlanks, true}, {30301, &Parameters::assignMaterials, true},
	{30303, &Parameters::textures, true},		 {30402, &Parameters::lights, true},
	{30403, &Parameters::cameras, true},		 {30405, &Parameters::normals, true},
	{30407, &Parameters::phong, true},			 {30411, &Parameters::useUvw, true},
	{30509, &Parameters::useAutomaticScale, false}, {30602, &Parameters::optimize, true},
	{30603, &Parameters::option12502, true},	 {30604, &Parameters::option12503, true},
	{30605, &Parameters::option12504, true},	 {30608, &Parameters::optimize2, true},
	{30609, &Parameters::option12511, true},	 {30610, &Parameters::option12512, false},
	{30701, &Parameters::undo, true},			 {30702, &Parameters::sort, true},
	{30703, &Parameters::sortOnlyNew, true},	 {30704, &Parameters::centreOffset, false},
	{30708, &Parameters::removeEmptyPolygons, false},
};

struct FloatSetting
{
	Int32 key;
	Float64 Parameters::*field;
	Float64 fallback;
};

const FloatSetting kFloatSettings[] = {
	{30408, &Parameters::phongAngle, 0.5235987755982988}, {30412, &Parameters::uvwScale, 1.0},
	{30507, &Parameters::scale, 1.0},					  {30510, &Parameters::option12408, 1.0},
	{30606, &Parameters::tolerance, 0.01},				  {30611, &Parameters::angleTolerance, 0.0017453292519943296},
};

struct IntSetting
{
	Int32 key;
	Int32 Parameters::*field;
	Int32 offset;
	Int32 fallback;
};

// Value and offset added with wrap-around, so that any stored Int32 reads back without overflow.
Int32 AddOffset(Int32 value, Int32 offset)
{
	// Done in unsigned arithmetic, so that a stored value far from the offset wraps instead of
	// overflowing a signed Int32. For example, a stored INT32_MIN minus 30290 wraps rather than
	// going past the range.
	return static_cast<Int32>(static_cast<UInt32>(value) + static_cast<UInt32>(offset));
}

const IntSetting kIntSettings[] = {
	{30208, &Parameters::materialTarget, 30290, 0},
	{30302, &Parameters::textureProjection, 30390, 6},
	{30511, &Parameters::option12409, 30580, 2},
};

} // namespace

Bool cTagKirvoPlugin::StoreSettings(BaseTag* tag, const Parameters* parameters, const Scene* scene)
{
	BaseContainer* bc = tag ? tag->GetDataInstance() : nullptr;
	if (!bc || !parameters)
		return false;
	// Without a scene, the keys 30102 and 30108 keep what the tag already held.
	if (scene)
	{
		bc->SetString(30102, scene->header.versionName);
		bc->SetString(30108, scene->header.headerText2);
	}
	// The scene file is stored as its folder and its file name under two keys.
	bc->SetString(30104, parameters->sceneFileName.GetDirectory().GetString());
	bc->SetString(30106, parameters->sceneFileName.GetFileString());
	for (const BoolSetting& s : kBoolSettings)
		bc->SetBool(s.key, parameters->*s.field);
	for (const FloatSetting& s : kFloatSettings)
		bc->SetFloat(s.key, parameters->*s.field);
	for (const IntSetting& s : kIntSettings)
		bc->SetInt32(s.key, AddOffset(parameters->*s.field, s.offset));
	bc->SetString(30211, parameters->separator);
	bc->SetFilename(30304, parameters->textureFolder);
	bc->SetFloat(30705, parameters->storedCentre[0]);
	bc->SetFloat(30706, parameters->storedCentre[1]);
	bc->SetFloat(30707, parameters->storedCentre[2]);
	return true;
}

namespace {
constexpr Int32 kMaterialModeKey = 30709;
} // namespace

void cTagKirvoPlugin::StoreMaterialMode(BaseTag* tag, Int32 materialMode)
{
	if (BaseContainer* bc = tag ? tag->GetDataInstance() : nullptr)
		bc->SetInt32(kMaterialModeKey, materialMode);
}

Int32 cTagKirvoPlugin::LoadMaterialMode(const BaseTag* tag)
{
	const BaseContainer* bc = tag ? tag->GetDataInstance() : nullptr;
	// 0 both when there is no tag and when the mode was never stored.
	return bc ? bc->GetInt32(kMaterialModeKey, 0) : 0;
}

Bool cTagKirvoPlugin::LoadSettings(BaseTag* tag, Parameters* parameters)
{
	const BaseContainer* bc = tag ? tag->GetDataInstance() : nullptr;
	if (!bc || !parameters)
		return false;
	for (const BoolSetting& s : kBoolSettings)
		parameters->*s.field = bc->GetBool(s.key, s.fallback);
	for (const FloatSetting& s : kFloatSettings)
		parameters->*s.field = bc->GetFloat(s.key, s.fallback);
	for (const IntSetting& s : kIntSettings)
	{
		const GeData* value = bc->GetDataPointer(s.key);
		parameters->*s.field = value ? AddOffset(value->GetInt32(), -s.offset) : s.fallback;
	}
	const GeData* separator = bc->GetDataPointer(30211);
	// A missing separator gives "::", and a missing texture folder gives "tex".
	parameters->separator = separator ? separator->GetString() : String("::");
	const GeData* folder = bc->GetDataPointer(30304);
	parameters->textureFolder = folder ? folder->GetFilename() : Filename("tex");
	parameters->storedCentre[0] = bc->GetFloat(30705, 0.0);
	parameters->storedCentre[1] = bc->GetFloat(30706, 0.0);
	parameters->storedCentre[2] = bc->GetFloat(30707, 0.0);
	// The values read from the tag go through ClampValues before use, as a tag may hold values of
	// any range.
	parameters->ClampValues();
	return true;
}

Bool RegisterKirvoTag()
{
	const String name = GeLoadString(IDS_TAG_KIRVO);
	// A name that cannot be loaded from the string resources leaves the tag unregistered.
	if (IsStringEmpty(name))
		return false;
	return RegisterTagPlugin(ID_KIRVO_TAG, name, KIRVO_FLAG_TAG_VISIBLE, cTagKirvoPlugin::Alloc, String("tkirvotag"),
							 AutoBitmap(String("Kirvo_tag.tif")), 0);
}
