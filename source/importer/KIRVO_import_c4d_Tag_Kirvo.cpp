#include "KIRVO_import_c4d_Tag_Kirvo.h"

#include <new>

#include "KIRVO_import_c4d_Main.h"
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
	return GeAllocationShouldFail() ? nullptr : new (std::nothrow) cTagKirvoPlugin;
}

Bool cTagKirvoPlugin::Init(GeListNode* node)
{
	BaseContainer* bc = node ? static_cast<BaseTag*>(node)->GetDataInstance() : nullptr;
	if (!bc)
		return false;
	WriteKirvoTagDefaults(*bc);
	return true;
}

Bool cTagKirvoPlugin::FillDescription(Description* description, Int32& flags)
{
	if (!description || !description->LoadDescription(ID_KIRVO_TAG))
		return false;
	BaseContainer title;
	title.SetString(DESC_NAME, String(KIRVO_PLUGIN_TITLE));
	description->SetParameter(DescID(ID_DESC_TITLE), title, DTYPE_STATICTEXT);
	BaseContainer subtitle;
	subtitle.SetString(DESC_NAME, String(kDescSubtitle));
	description->SetParameter(DescID(ID_DESC_SUBTITLE), subtitle, DTYPE_STATICTEXT);
	flags |= DESCFLAGS_DESC_LOADED;
	return true;
}

Bool cTagKirvoPlugin::GetDDescription(GeListNode* node, Description* description, Int32& flags)
{
	if (!FillDescription(description, flags))
		return false;
	return TagData::GetDDescription(node, description, flags);
}

Bool cTagKirvoPlugin::GetDEnabling(GeListNode*, const DescID&, const GeData&, Int32, const BaseContainer*)
{
	return false;
}

Bool RegisterKirvoTag()
{
	const String name = GeLoadString(IDS_TAG_KIRVO);
	if (IsStringEmpty(name))
		return false;
	return RegisterTagPlugin(ID_KIRVO_TAG, name, KIRVO_FLAG_TAG_VISIBLE, cTagKirvoPlugin::Alloc, String("tkirvotag"),
							 AutoBitmap(String("Kirvo_tag.tif")), 0);
}
