/*
 * Runs the options dialog of one import. It shows the scene file's header facts and units, fills
 * the gadgets from the last confirmed settings, lists earlier imports found in the active
 * document, and manages named presets kept in a world plugin container. InitValues fills
 * everything once, and Command reacts to each gadget change. Confirm copies the gadgets into the
 * shared Parameters, stores them as the last confirmed preset, works out the final scale and
 * closes. Rows of the preset list map to preset ids through presetEntries. Rows of the import list
 * map to root objects through importRoots and importCount.
 */
#include "KIRVO_import_c4d_Dialog.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "c4d_basedocument.h"
#include "KIRVO_import_c4d_Help.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Tag_Kirvo.h"
#include "mirc4d_String.h"
#include "mirc4d_Util.h"

// The maker's home page: a setting of the build.
#ifndef KIRVO_MAKER_URL
#define KIRVO_MAKER_URL "https://www.kirvo.example"
#endif

namespace {

constexpr Int32 IDS_HEADER_NOTICE = 11004;
constexpr Int32 IDS_HEADER_CREDIT = 11006;
constexpr Int32 IDS_HEADER_MAKER = 11007;
constexpr Int32 IDS_FACT_VERSION = 11202;
constexpr Int32 IDS_FACT_FOLDER = 11203;
constexpr Int32 IDS_FACT_FILE = 11204;
constexpr Int32 IDS_FACT_HEADER = 11207;
constexpr Int32 IDS_FACT_HEADER_NUMBER = 11208;
constexpr Int32 IDS_FACT_POINTS = 11209;
constexpr Int32 IDS_FACT_POLYGONS = 11210;
constexpr Int32 IDS_FACT_ELEMENTS = 11211;
constexpr Int32 IDS_FACT_CAMERAS = 11212;
constexpr Int32 IDS_FACT_LIGHTS = 11213;
constexpr Int32 IDS_PRESET_DEFAULTS = 14900;
constexpr Int32 IDS_PRESET_LAST = 14901;
constexpr Int32 IDS_PRESET_NEW = 14903;
constexpr Int32 IDS_PRESET_FROM_IMPORT = 14904;
// A null that carries a tag of either of these ids also counts as an earlier import, beside one
// with the current Kirvo tag.
constexpr Int32 ID_EARLIER_TAG_1024180 = 1024180;
constexpr Int32 ID_EARLIER_TAG_465000404 = 465000404;

// Sub-keys of a preset entry.
enum : Int32
{
	// ENTRY_INDEX is the row in GADGET_PRESETS, ENTRY_ID the key of the preset in the world
	// container, and ENTRY_USER is true when that id is PRESET_FIRST_USER or above.
	ENTRY_INDEX = 0,
	ENTRY_NAME = 1,
	ENTRY_ID = 2,
	ENTRY_USER = 3,
};

// Layout gadgets that follow an option's enabling.
enum : Int32
{
	// Label gadgets that UpdateEnabling enables and disables together with the option they
	// describe.
	LABEL_PROJECTION = 12202,
	LABEL_PHONG_ANGLE = 12373,
	LABEL_UVW_SCALE = 12382,
	LABEL_WELD = 12506,
	LABEL_TOLERANCE = 12507,
	LABEL_UNTRIANGULATE_ANGLE = 12514,
	LABEL_UNTRIANGULATE_DEGREES = 12515,
};

const char* const kVersionText = "2.60";
const char* const kTitle = "Kirvo importer for Cinema4D";

// The texture projections that the projection list offers: 0 spherical to 8 camera mapping.
constexpr Int32 kProjectionCount = 9;

// Metres per unit of the unit choice 12409.
const Float64 kMetresPerUnit[10] = {1000.0, 1.0, 0.01, 0.001, 1e-6, 1e-9, 1609.344, 0.9144, 0.3048, 0.0254};

// A preset's name: its resource string, or a fallback when the string table lacks it.
String PresetName(Int32 id, const char* fallback)
{
	// The fallback is used when the loaded string is empty, so a preset never gets an empty name.
	const String name = GeLoadString(id);
	return IsStringEmpty(name) ? String(fallback) : name;
}

Bool IsEarlierImport(BaseObject* op)
{
	// op must not be null; ScanEarlierImports only passes objects it reached through non-null
	// links.
	return op->GetTag(ID_KIRVO_TAG) || op->GetTag(ID_EARLIER_TAG_1024180) || op->GetTag(ID_EARLIER_TAG_465000404);
}

// A file fact: label, colon, the blanks that align the values, the value.
String FactLine(Int32 label, Int32 blanks, const String& value)
{
	// For example, FactLine(IDS_FACT_FOLDER, 14, dir) yields the label, a colon, 14 blanks and
	// then the folder.
	return GeLoadString(label) + String(":") + String(blanks, U' ') + value;
}

BaseContainer* Presets()
{
	// Can answer nullptr, for instance before any preset has been stored; every caller checks for
	// that.
	return GetWorldPluginData(KIRVO_PRESETS_WORLD_ID);
}

// The name dialog; an empty name counts as no answer: its line would look like the separator line
// and could not be chosen again to rename or delete the preset.
Bool AskPresetName(String* name)
{
	// RenameDialog edits name in place and answers false when the user cancels.
	return RenameDialog(name) && !name->IsEmpty();
}

} // namespace

// listSelection can be nullptr when allocation fails; every later use checks it first.
cDialog::cDialog(Parameters* aParameters, Loader* aLoader, Bool aFromFile)
	: parameters(aParameters), loader(aLoader), fromFile(aFromFile), listSelection(BaseSelect::Alloc())
{
	// The selection goes when memory runs short before the dialog is made.
	try
	{
		// The scene file name without its suffix; ScanEarlierImports compares earlier import
		// roots' names against it.
		sceneName = parameters->sceneFileName.GetFile();
		sceneName.ClearSuffix();
	}
	catch (...)
	{
		// A constructor that throws never runs the destructor, so the selection has to be freed
		// here before rethrowing.
		BaseSelect::Free(listSelection);
		throw;
	}
	// The destructor sets the busy pointer again, so the normal pointer lasts only as long as the
	// dialog exists.
	GeShowMouse(MOUSE_NORMAL);
}

cDialog::~cDialog()
{
	// The rest of the import runs with the busy pointer.
	GeShowMouse(MOUSE_BUSY);
	BaseSelect::Free(listSelection);
}

// The scale is 1 / (amount × metres per unit × unitFactor). For example, amount 1, unit 2 (0.01)
// and unitFactor 1 give a divisor of 0.01 and a scale of 100. An index outside 0..9 counts as 1
// metre, so the scale is 1 / unitFactor. A zero or non-finite result, including one from a NaN
// amount, yields a scale of 1 and the answer false.
Bool cDialog::UnitDerivedScale(Float64 amount, Int32 unitIndex, Float64 unitFactor, Float64* scale)
{
	const Float64 x = (unitIndex >= 0 && unitIndex < 10) ? amount * kMetresPerUnit[unitIndex] : 1.0;
	const Float64 divisor = x * unitFactor;
	const Float64 result = 1.0 / divisor;
	if (divisor == 0.0 || !std::isfinite(result))
	{
		*scale = 1.0;
		return false;
	}
	*scale = result;
	return true;
}

// ---- layout and initial values ---------------------------------------------------------------------------------
Bool cDialog::CreateLayout()
{
	return Guarded(false, [&]() -> Bool {
		if (!GeDialog::CreateLayout())
			return false;
		// A failed resource load still sets the header texts, but the list view is attached only
		// to a loaded layout, and the answer is false.
		const Bool loaded = LoadDialogResource(DLG_OPTIONS, nullptr, 0);
		SetTitle(String(kTitle));
		SetString(GADGET_VERSION, String(" v ") + String(kVersionText));
		SetString(GADGET_NOTICE, GeLoadString(IDS_HEADER_NOTICE));
		SetDialogHyperLink(this, GADGET_HOME_LINK, String("'") + GeLoadString(IDS_HEADER_MAKER) + String("'"),
						   String(KIRVO_MAKER_URL));
		SetString(GADGET_CREDIT, GeLoadString(IDS_HEADER_CREDIT));
		if (loaded)
			importList.AttachListView(this, GADGET_EARLIER_IMPORTS);
		// Both images are loaded by file name and shown through user areas.
		logo.LoadBitmap(String("Kirvo_logo.tif"));
		nameImage.LoadBitmap(String("Kirvo_name.tif"));
		AttachUserArea(logo, GADGET_LOGO, USERAREAFLAGS_COREMESSAGE);
		AttachUserArea(nameImage, GADGET_NAME_IMAGE, USERAREAFLAGS_COREMESSAGE);
		return loaded;
	});
}

// Rows 0 to 3 are fixed. Row 4 (the header number) appears only from header version 20011 on, then
// a separator. The counts follow from id n: version 20010 puts them at 4..8, and version 20011
// puts them at 5..9.
void cDialog::ShowFileFacts()
{
	const SceneFileHeader& h = loader->header;
	SetString(GADGET_FILE_NAME, parameters->sceneFileName.GetFile().GetString());
	FreeChildren(GADGET_FILE_FACTS);
	AddChild(GADGET_FILE_FACTS, 0, FactLine(IDS_FACT_FOLDER, 14, parameters->sceneFileName.GetDirectory().GetString()));
	AddChild(GADGET_FILE_FACTS, 1, FactLine(IDS_FACT_FILE, 16, parameters->sceneFileName.GetFile().GetString()));
	AddChild(GADGET_FILE_FACTS, 2, FactLine(IDS_FACT_HEADER, 10, h.headerText2));
	AddChild(GADGET_FILE_FACTS, 3, FactLine(IDS_FACT_VERSION, 9, h.versionName));
	Int32 n = 4;
	if (h.version >= 20011)
	{
		AddChild(GADGET_FILE_FACTS, 4, FactLine(IDS_FACT_HEADER_NUMBER, 3, String::IntToString(h.headerNumber)));
		n = 5;
	}
	AddChild(GADGET_FILE_FACTS, -1, String());
	AddChild(GADGET_FILE_FACTS, n, FactLine(IDS_FACT_POINTS, 10, String::IntToString(h.counts[SECTION_POINT])));
	AddChild(GADGET_FILE_FACTS, n + 1, FactLine(IDS_FACT_POLYGONS, 6, String::IntToString(h.counts[SECTION_POLYGON])));
	AddChild(GADGET_FILE_FACTS, n + 2, FactLine(IDS_FACT_ELEMENTS, 6, String::IntToString(h.counts[SECTION_ELEMENT])));
	AddChild(GADGET_FILE_FACTS, n + 3, FactLine(IDS_FACT_CAMERAS, 7, String::IntToString(h.counts[SECTION_CAMERA])));
	AddChild(GADGET_FILE_FACTS, n + 4, FactLine(IDS_FACT_LIGHTS, 11, String::IntToString(h.counts[SECTION_LIGHT])));
}

void cDialog::ShowFileUnit()
{
	const Float64 factor = loader->header.unitFactor;
	Int32 name = -1;
	Float64 shown = 1.0;
	// Each file unit code selects one of the unit name strings; codes outside 1..6 leave the name
	// empty. Only code 6 shows a factor other than 1, the inverse of the file's factor; a factor
	// of 0.5 shows 2.
	switch (loader->header.unitCode)
	{
		case 1: name = 1; break;
		case 2: name = 2; break;
		case 3: name = 3; break;
		case 4: name = 9; break;
		case 5: name = 8; break;
		case 6:
			name = 1;
			shown = 1.0 / factor;
			break;
		default: break;
	}
	SetString(GADGET_FILE_UNIT, name >= 0 ? GeLoadString(name) : String());
	// A zero factor has no inverse to show.
	SetString(GADGET_FILE_FACTOR, std::isfinite(shown) ? String::FloatToString(shown, -1, -3) : String());
}

void cDialog::ShowDocumentUnit()
{
	// Each link in the chain may be missing. The method then returns and leaves both document unit
	// gadgets as they were.
	BaseDocument* doc = GetActiveDocument();
	BaseContainer* settings = doc ? doc->GetSettingsInstance(DOCUMENTSETTINGS_DOCUMENT) : nullptr;
	const GeData* data = settings ? settings->GetDataPointer(DOCUMENT_UNITS) : nullptr;
	const CustomDataType* custom = data ? data->GetCustomDataType(CUSTOMDATATYPE_UNITSCALE) : nullptr;
	if (!custom)
		return;
	Float64 scale = 1.0;
	Int32 unit = 0;
	static_cast<const UnitScaleData*>(custom)->GetUnitScale(scale, unit);
	// The document reports units 1..10, and the unit names are strings 0..9, hence unit − 1.
	SetString(GADGET_DOCUMENT_UNIT, (unit >= 1 && unit <= 10) ? GeLoadString(unit - 1) : String());
	SetString(GADGET_DOCUMENT_SCALE, String::FloatToString(scale, -1, -3));
}

Bool cDialog::InitValues()
{
	return Guarded(false, [&]() -> Bool {
		if (!GeDialog::InitValues())
			return false;
		// The run starts in active mode. Update mode stays disabled until ScanEarlierImports finds
		// an earlier import.
		SetBool(GADGET_MODE_NEW, false);
		SetBool(GADGET_MODE_ACTIVE, true);
		SetBool(GADGET_MODE_UPDATE, false);
		Enable(GADGET_MODE_UPDATE, false);
		Enable(GADGET_EARLIER_IMPORTS, false);

		ShowFileFacts();
		FreeChildren(SETTING_12409);
		// The ten unit names are string ids 0..9, in the index order of kMetresPerUnit.
		for (Int32 i = 0; i < 10; ++i)
			AddChild(SETTING_12409, i, GeLoadString(i));
		ShowFileUnit();
		ShowDocumentUnit();

		// The built-in defaults come from fresh settings, whatever this run's settings hold.
		{
			Parameters defaults;
			// A default-constructed Parameters object holds fresh values. It is written as the
			// defaults preset before the list is rebuilt, so the list always has one.
			defaults.SaveToWorld(PRESET_DEFAULTS, true, PresetName(IDS_PRESET_DEFAULTS, "Default settings"));
		}
		// The last confirmed preset replaces this run's settings before ShowSettings puts them
		// into the gadgets.
		parameters->LoadFromWorld(PRESET_LAST_CONFIRMED);
		ShowSettings();
		ReloadPresetList();
		SelectPresetById(PRESET_LAST_CONFIRMED);
		EnablePresetButtons(false);

		ClearImportList();
		BaseContainer layout;
		layout.SetInt32(EARLIER_IMPORT_COLUMN, LV_COLUMN_TEXT);
		importList.SetLayout(1, layout);
		// One earlier import is updated: the list takes one selection.
		importList.SetProperty(SLV_MULTIPLESELECTION, false);
		importCount = 0;
		for (BaseObject*& root : importRoots)
			root = nullptr;
		BaseDocument* doc = GetActiveDocument();
		ScanEarlierImports(doc ? doc->GetFirstObject() : nullptr);
		importList.DataChanged();
		if (importCount > 0)
		{
			Enable(GADGET_MODE_UPDATE, true);
			// The list is enabled only when ScanEarlierImports has already switched to update
			// mode, which it does when a root's name matches the scene name.
			Enable(GADGET_EARLIER_IMPORTS, parameters->runMode == 2);
		}
		// This must come after the scan: it reads the list selection that the scan may have set,
		// and it may replace the settings shown with those of the chosen import.
		TakeImportSettings();
		KeepPresetSelection();
		return true;
	});
}

// ---- options ----------------------------------------------------------------------------------------------------
void cDialog::ShowSettings()
{
	Parameters& p = *parameters;
	// The last three arguments are the minimum, maximum and step the gadget accepts.
	SetFloat(SETTING_SCALE, p.scale, 0.0001, 1000.0, 0.1);
	SetBool(SETTING_USE_AUTOMATIC_SCALE, p.useAutomaticScale);
	SetFloat(SETTING_12408, p.option12408, 0.1, 1000.0, 0.1);
	SetInt32(SETTING_12409, p.option12409, 0, 9);
	SetBool(SETTING_MATERIAL_LEVEL, p.materialLevel);
	SetBool(SETTING_STORY_LEVEL, p.storyLevel);
	SetBool(SETTING_CLASS_LEVEL, p.classLevel);
	SetBool(SETTING_LAYER_LEVEL, p.layerLevel);
	SetBool(SETTING_ELEMENT_LEVEL, p.elementLevel);
	SetString(SETTING_SEPARATOR, p.separator);
	SetBool(SETTING_SEPARATOR_BLANKS, p.separatorBlanks);
	// Without group nulls every object gets its material; the option keeps its value until OK.
	SetInt32(SETTING_MATERIAL_TARGET, p.materialLevel ? p.materialTarget : 1, 0, 1);
	SetBool(SETTING_INSTANCES, p.instances);
	SetBool(SETTING_LIGHTS, p.lights);
	SetBool(SETTING_CAMERAS, p.cameras);
	SetBool(SETTING_MATERIAL_NULLS, p.materialNulls);
	SetBool(SETTING_ASSIGN_MATERIALS, p.assignMaterials);
	SetInt32(SETTING_TEXTURE_PROJECTION, p.textureProjection, 0, kProjectionCount - 1);
	SetBool(SETTING_TEXTURES, p.textures);
	SetString(SETTING_TEXTURE_FOLDER, p.textureFolder.GetString());
	SetBool(SETTING_USE_UVW, p.useUvw);
	SetFloat(SETTING_UVW_SCALE, p.uvwScale, 0.001, 10000.0, 0.001);
	SetBool(SETTING_PHONG, p.phong);
	SetDegree(SETTING_PHONG_ANGLE, p.phongAngle, 0.0, 180.0, 1.0);
	SetBool(SETTING_12372, p.option12372);
	SetBool(SETTING_NORMALS, p.normals);
	SetBool(SETTING_OPTIMIZE, p.optimize);
	SetBool(SETTING_12504, p.option12504);
	SetBool(SETTING_12503, p.option12503);
	SetBool(SETTING_12502, p.option12502);
	SetMeter(SETTING_TOLERANCE, p.tolerance, 0.0, 10000.0, 0.01);
	SetBool(SETTING_OPTIMIZE2, p.optimize2);
	SetBool(SETTING_12511, p.option12511);
	SetBool(SETTING_12512, p.option12512);
	SetDegree(SETTING_ANGLE_TOLERANCE, p.angleTolerance, 0.0, 90.0, 0.01);
	SetBool(SETTING_UNDO, p.undo);
	// Reset first, so that UpdateEnabling treats the freshly shown check box as the user's own
	// choice.
	removeEmptyForced = false;
	SetBool(SETTING_REMOVE_EMPTY_POLYGONS, p.removeEmptyPolygons);
	SetBool(SETTING_SORT, p.sort);
	SetBool(SETTING_SORT_ONLY_NEW, p.sortOnlyNew);
	SetBool(SETTING_CENTRE_OFFSET, p.centreOffset);
	// Checking option 12512 forces 12511 on, in the gadget and in the parameters alike.
	if (NgonsEvaluateTheAngle())
		p.option12511 = true;
	// A preset or an earlier import may hold a unit the gadgets cannot show; OK reads what they show,
	// so the scale shown is worked out from that.
	GetFloat(SETTING_12408, p.option12408);
	GetInt32(SETTING_12409, p.option12409);
	// UpdateEnabling and ShowUnitScale read the gadgets, so they run only once every value has
	// been set.
	UpdateEnabling();
	ShowUnitScale(false);
}

Bool cDialog::NgonsEvaluateTheAngle()
{
	Bool ngons = false;
	GetBool(SETTING_12512, ngons);
	if (ngons)
		SetBool(SETTING_12511, true);
	return ngons;
}

// Reads every gadget back into the parameters, the mirror of ShowSettings. A gadget that cannot be
// read leaves its field as it was.
void cDialog::ReadSettings()
{
	Parameters& p = *parameters;
	GetFloat(SETTING_SCALE, p.scale);
	GetBool(SETTING_USE_AUTOMATIC_SCALE, p.useAutomaticScale);
	GetFloat(SETTING_12408, p.option12408);
	GetInt32(SETTING_12409, p.option12409);
	GetBool(SETTING_MATERIAL_LEVEL, p.materialLevel);
	GetBool(SETTING_STORY_LEVEL, p.storyLevel);
	GetBool(SETTING_CLASS_LEVEL, p.classLevel);
	GetBool(SETTING_LAYER_LEVEL, p.layerLevel);
	GetBool(SETTING_ELEMENT_LEVEL, p.elementLevel);
	GetString(SETTING_SEPARATOR, p.separator);
	GetBool(SETTING_SEPARATOR_BLANKS, p.separatorBlanks);
	GetInt32(SETTING_MATERIAL_TARGET, p.materialTarget);
	GetBool(SETTING_INSTANCES, p.instances);
	GetBool(SETTING_LIGHTS, p.lights);
	GetBool(SETTING_CAMERAS, p.cameras);
	GetBool(SETTING_MATERIAL_NULLS, p.materialNulls);
	GetBool(SETTING_ASSIGN_MATERIALS, p.assignMaterials);
	GetInt32(SETTING_TEXTURE_PROJECTION, p.textureProjection);
	GetBool(SETTING_TEXTURES, p.textures);
	// The folder goes through a String. The current value is kept when the gadget cannot be read.
	String folder = p.textureFolder.GetString();
	GetString(SETTING_TEXTURE_FOLDER, folder);
	p.textureFolder = Filename(folder);
	GetBool(SETTING_USE_UVW, p.useUvw);
	GetFloat(SETTING_UVW_SCALE, p.uvwScale);
	GetBool(SETTING_PHONG, p.phong);
	GetFloat(SETTING_PHONG_ANGLE, p.phongAngle);
	GetBool(SETTING_12372, p.option12372);
	GetBool(SETTING_NORMALS, p.normals);
	GetBool(SETTING_OPTIMIZE, p.optimize);
	GetBool(SETTING_12504, p.option12504);
	GetBool(SETTING_12503, p.option12503);
	GetBool(SETTING_12502, p.option12502);
	GetFloat(SETTING_TOLERANCE, p.tolerance);
	GetBool(SETTING_OPTIMIZE2, p.optimize2);
	GetBool(SETTING_12511, p.option12511);
	GetBool(SETTING_12512, p.option12512);
	GetFloat(SETTING_ANGLE_TOLERANCE, p.angleTolerance);
	GetBool(SETTING_UNDO, p.undo);
	// While the check box is forced on, it does not show the user's choice; the choice saved in
	// removeEmptyChoice is taken instead.
	if (removeEmptyForced)
		p.removeEmptyPolygons = removeEmptyChoice;
	else
		GetBool(SETTING_REMOVE_EMPTY_POLYGONS, p.removeEmptyPolygons);
	GetBool(SETTING_SORT, p.sort);
	GetBool(SETTING_SORT_ONLY_NEW, p.sortOnlyNew);
	GetBool(SETTING_CENTRE_OFFSET, p.centreOffset);
}

void cDialog::ComputeUnitScale()
{
	Parameters& p = *parameters;
	// When the unit scale cannot be worked out, UnitDerivedScale sets automaticScale to 1.
	if (p.useAutomaticScale)
		UnitDerivedScale(p.option12408, p.option12409, loader->header.unitFactor, &p.automaticScale);
}

// The scale from the unit shown in 12406: worked out from the settings, or (after a unit gadget
// changed) from the unit gadgets, which leaves the settings alone until OK.
void cDialog::ShowUnitScale(Bool fromGadgets)
{
	Bool fromUnit = parameters->useAutomaticScale;
	Float64 amount = parameters->option12408;
	Int32 unit = parameters->option12409;
	// Values that were typed but not confirmed drive the shown scale; parameters->automaticScale
	// is set only from the settings themselves.
	if (fromGadgets)
	{
		GetBool(SETTING_USE_AUTOMATIC_SCALE, fromUnit);
		GetFloat(SETTING_12408, amount);
		GetInt32(SETTING_12409, unit);
	}
	Float64 scale = 1.0;
	String shown;
	// The shown text stays empty when the unit scale is off or cannot be worked out.
	if (fromUnit && UnitDerivedScale(amount, unit, loader->header.unitFactor, &scale))
		shown = String("x") + String::FloatToString(scale, -1, 5);
	if (!fromGadgets)
		parameters->automaticScale = scale;
	SetString(GADGET_UNIT_SCALE, shown);
}

// Enabling follows the gadgets' current state rather than the parameters, so unconfirmed edits
// count.
void cDialog::UpdateEnabling()
{
	Bool groupNulls = false, fromUnit = false, materials = false, assign = false, textures = false;
	Bool phong = false, uvw = false, optimize = false, points = false, untriangulate = false, ngons = false, sort = false;
	Int32 placement = 0;
	GetBool(SETTING_MATERIAL_LEVEL, groupNulls);
	GetInt32(SETTING_MATERIAL_TARGET, placement);
	GetBool(SETTING_USE_AUTOMATIC_SCALE, fromUnit);
	GetBool(SETTING_MATERIAL_NULLS, materials);
	GetBool(SETTING_ASSIGN_MATERIALS, assign);
	GetBool(SETTING_TEXTURES, textures);
	GetBool(SETTING_PHONG, phong);
	GetBool(SETTING_USE_UVW, uvw);
	GetBool(SETTING_OPTIMIZE, optimize);
	GetBool(SETTING_12504, points);
	GetBool(SETTING_OPTIMIZE2, untriangulate);
	GetBool(SETTING_12512, ngons);
	GetBool(SETTING_SORT, sort);

	Enable(SETTING_SCALE, !fromUnit);
	Enable(SETTING_12408, fromUnit);
	Enable(SETTING_12409, fromUnit);
	// The element level option is offered only from header version 20500 on.
	Enable(SETTING_ELEMENT_LEVEL, loader->header.version >= 20500);
	Enable(SETTING_MATERIAL_TARGET, groupNulls);
	Enable(SETTING_ASSIGN_MATERIALS, materials);
	Enable(SETTING_TEXTURE_PROJECTION, materials && assign);
	Enable(LABEL_PROJECTION, materials && assign);
	Enable(SETTING_TEXTURES, materials && assign);
	Enable(SETTING_TEXTURE_FOLDER, materials && assign && textures);
	Enable(LABEL_PHONG_ANGLE, phong);
	Enable(LABEL_UVW_SCALE, uvw);
	Enable(SETTING_12502, optimize);
	Enable(SETTING_12503, optimize);
	Enable(SETTING_12504, optimize);
	Enable(LABEL_WELD, optimize);
	Enable(LABEL_TOLERANCE, optimize && points);
	Enable(LABEL_UNTRIANGULATE_ANGLE, untriangulate);
	Enable(LABEL_UNTRIANGULATE_DEGREES, untriangulate);
	Enable(SETTING_12512, untriangulate);
	Enable(SETTING_12511, untriangulate && !ngons);
	Enable(SETTING_SORT_ONLY_NEW, sort);

	// With group nulls and materials on their group null the run removes the empty polygon objects
	// of an update anyway: shown checked and disabled.
	const Bool forced = groupNulls && placement == 0;
	// On entering the forced state, the user's check is saved before the box is forced on. On
	// leaving it, the saved check comes back. For example, an unchecked box turns checked and
	// disabled when group nulls with placement 0 are chosen, and returns unchecked when group
	// nulls are switched off.
	if (forced && !removeEmptyForced)
		GetBool(SETTING_REMOVE_EMPTY_POLYGONS, removeEmptyChoice);
	if (forced)
		SetBool(SETTING_REMOVE_EMPTY_POLYGONS, true);
	else if (removeEmptyForced)
		SetBool(SETTING_REMOVE_EMPTY_POLYGONS, removeEmptyChoice);
	removeEmptyForced = forced;
	Enable(SETTING_REMOVE_EMPTY_POLYGONS, !forced);
}

// ---- presets ----------------------------------------------------------------------------------------------------
void cDialog::RebuildPresetList()
{
	// The world container also holds the count and id fields written below. Their entries are no
	// containers, so the loop skips them.
	presetEntries = BaseContainer();
	BaseContainer* world = Presets();
	if (!world)
		return;
	Int32 listed = 0, first = 0, highest = 0;
	for (Int32 i = 0; i < world->GetCount(); ++i)
	{
		const GeData* data = world->GetIndexData(i);
		const BaseContainer* preset = data ? data->GetContainer() : nullptr;
		if (!preset || !preset->GetBool(PRESET_LISTED))
			continue;
		// The key names the preset that loading, saving and deleting reach; its id field may have been
		// left behind when the preset was copied by hand, or be missing.
		const Int32 id = world->GetIndexId(i);
		const String name = preset->GetString(PRESET_NAME);
		AddChild(GADGET_PRESETS, listed, name);
		BaseContainer entry;
		entry.SetInt32(ENTRY_INDEX, listed);
		entry.SetString(ENTRY_NAME, name);
		entry.SetInt32(ENTRY_ID, id);
		entry.SetBool(ENTRY_USER, id >= PRESET_FIRST_USER);
		presetEntries.SetContainer(listed, entry);
		// The separator after the defaults preset has child id −1. It takes no row index, so the
		// value of GADGET_PRESETS stays equal to the entry's index.
		if (id == PRESET_DEFAULTS)
			AddChild(GADGET_PRESETS, -1, String());
		if (listed == 0)
			first = id;
		if (id > highest)
			highest = id;
		++listed;
	}
	BaseContainer updated(*world);
	updated.SetInt32(PRESETS_COUNT, listed);
	updated.SetInt32(PRESETS_FIRST_ID, first);
	updated.SetInt32(PRESETS_HIGHEST_ID, highest);
	SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, updated, false);
}

void cDialog::ReloadPresetList()
{
	FreeChildren(GADGET_PRESETS);
	RebuildPresetList();
}

// A linear search through the listed entries. Answers false, and leaves the choice unchanged, when
// the id is not listed.
Bool cDialog::SelectPresetById(Int32 id)
{
	for (Int32 i = 0; i < presetEntries.GetCount(); ++i)
	{
		const BaseContainer* entry = presetEntries.GetContainerInstance(i);
		if (entry && entry->GetInt32(ENTRY_ID) == id)
		{
			SetInt32(GADGET_PRESETS, i);
			return true;
		}
	}
	return false;
}

// Answers false and leaves the outputs untouched when nothing is chosen or the row has no entry.
Bool cDialog::ChosenPreset(Int32* index, Int32* id, Bool* user) const
{
	Int32 chosen = -1;
	GetInt32(GADGET_PRESETS, chosen);
	const BaseContainer* entry = chosen >= 0 ? presetEntries.GetContainerInstance(chosen) : nullptr;
	if (!entry)
		return false;
	*index = chosen;
	*id = entry->GetInt32(ENTRY_ID);
	*user = entry->GetBool(ENTRY_USER);
	return true;
}

// TakeImportSettings may have just added or removed the from-import preset, so the list is rebuilt
// and that preset is chosen when it exists. For example, when row 3 was the removed preset, row 2
// is chosen.
void cDialog::KeepPresetSelection()
{
	Int32 current = 0, currentId = 0;
	Bool user = false;
	const Bool hadChoice = ChosenPreset(&current, &currentId, &user);
	ReloadPresetList();
	if (!SelectPresetById(PRESET_FROM_IMPORT))
	{
		// The same preset stays chosen; when that was the removed preset 1001, the one above it.
		if (!(hadChoice && currentId != PRESET_FROM_IMPORT && SelectPresetById(currentId)))
			SetInt32(GADGET_PRESETS, hadChoice && current > 0 ? current - 1 : 0);
	}
	// Save, rename and delete act on the entry now chosen: offer them only on a user preset.
	Int32 index = 0, id = 0;
	EnablePresetButtons(ChosenPreset(&index, &id, &user) && user);
}

void cDialog::EnablePresetButtons(Bool enabled)
{
	Enable(GADGET_PRESET_RENAME, enabled);
	Enable(GADGET_PRESET_DELETE, enabled);
	Enable(GADGET_PRESET_SAVE, enabled);
}

void cDialog::ChoosePreset()
{
	Int32 index = 0, id = 0;
	Bool user = false;
	if (!ChosenPreset(&index, &id, &user))
		return;
	// The preset's values replace the parameters and the gadgets at once; unconfirmed edits are
	// lost.
	parameters->LoadFromWorld(id);
	ShowSettings();
	EnablePresetButtons(user);
}

// Only user presets are saved, renamed or deleted, whatever the buttons show.
Bool cDialog::ChosenUserPreset(Int32* index, Int32* id) const
{
	Bool user = false;
	// It also requires the presets container to exist, so the callers may dereference Presets()
	// afterwards.
	return ChosenPreset(index, id, &user) && *id >= PRESET_FIRST_USER && Presets();
}

void cDialog::SavePreset()
{
	Int32 index = 0, id = 0;
	if (!ChosenUserPreset(&index, &id))
		return;
	const BaseContainer* preset = Presets()->GetContainerInstance(id);
	// The stored name is kept, so saving never renames the preset.
	const String name = preset ? preset->GetString(PRESET_NAME) : String();
	ReadSettings();
	parameters->SaveToWorld(id, true, name);
}

void cDialog::RenamePreset()
{
	Int32 index = 0, id = 0;
	if (!ChosenUserPreset(&index, &id))
		return;
	const BaseContainer* preset = Presets()->GetContainerInstance(id);
	if (!preset)
		return;
	String name = preset->GetString(PRESET_NAME);
	if (!AskPresetName(&name))
		return;
	// The world data is copied, changed and written back as a whole. The same row is then chosen
	// again, since a rename does not change the order of the list.
	BaseContainer renamed(*preset);
	renamed.SetString(PRESET_NAME, name);
	BaseContainer updated(*Presets());
	updated.SetContainer(id, renamed);
	SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, updated, false);
	ReloadPresetList();
	SetInt32(GADGET_PRESETS, index);
}

void cDialog::NewPreset()
{
	String name = GeLoadString(IDS_PRESET_NEW);
	if (!AskPresetName(&name))
		return;
	// One above every user preset id in the container, listed or not, so nothing is overwritten;
	// when the largest id is taken, the first free one from the first user id on.
	Int32 id = PRESET_FIRST_USER;
	// highest starts just below PRESET_FIRST_USER, so an empty container gives PRESET_FIRST_USER.
	// Highest ids of 2005 and below give 2006. Ids below the user range never lower the result.
	if (const BaseContainer* world = Presets())
	{
		Int32 highest = PRESET_FIRST_USER - 1;
		for (Int32 i = 0; i < world->GetCount(); ++i)
			highest = std::max(highest, world->GetIndexId(i));
		if (highest < LIMIT_INT32_MAX)
			id = highest + 1;
		else
		{
			// Searches for the first key without data, starting at PRESET_FIRST_USER.
			while (world->GetDataPointer(id))
				++id;
		}
	}
	ReadSettings();
	parameters->SaveToWorld(id, true, name);
	ReloadPresetList();
	SelectPresetById(id);
	EnablePresetButtons(true);
}

void cDialog::DeletePreset()
{
	Int32 index = 0, id = 0;
	if (!ChosenUserPreset(&index, &id))
		return;
	// After the removal, row 0 is chosen, and the preset buttons are switched off until a user
	// preset is chosen again.
	BaseContainer updated(*Presets());
	updated.RemoveData(id);
	SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, updated, false);
	ReloadPresetList();
	SetInt32(GADGET_PRESETS, 0);
	EnablePresetButtons(false);
}

// ---- run mode and earlier imports -------------------------------------------------------------------------------
void cDialog::ScanEarlierImports(BaseObject* first)
{
	// Depth first along the next links, without recursion: deep hierarchies cannot exhaust the stack.
	std::vector<BaseObject*> pending;
	// Objects that are not nulls are skipped along with everything below them. Other nulls are
	// entered, with their next sibling pushed to resume from. Import roots are listed but not
	// entered. The scan stops at KIRVO_MAX_EARLIER_IMPORTS.
	BaseObject* op = first;
	while (importCount < KIRVO_MAX_EARLIER_IMPORTS)
	{
		if (!op)
		{
			if (pending.empty())
				break;
			op = pending.back();
			pending.pop_back();
			continue;
		}
		BaseObject* next = op->GetNext();
		if (op->GetType() != Onull)
		{
			op = next;
			continue;
		}
		if (!IsEarlierImport(op))
		{
			if (next)
				pending.push_back(next);
			op = op->GetDown();
			continue;
		}
		importRoots[importCount] = op;
		BaseContainer item;
		item.SetString(EARLIER_IMPORT_COLUMN, op->GetName());
		importList.SetItem(importCount, item);
		// Only the first root whose name matches switches to update mode and selects itself. A run
		// mode of 2 taken from the loaded settings leaves the selection alone.
		if (parameters->runMode != 2 && IsSameString(op->GetName(), sceneName.GetString()))
		{
			if (listSelection)
			{
				listSelection->DeselectAll();
				listSelection->Select(importCount);
				importList.SetSelection(listSelection);
			}
			Enable(GADGET_EARLIER_IMPORTS, true);
			SetBool(GADGET_MODE_NEW, false);
			SetBool(GADGET_MODE_ACTIVE, false);
			SetBool(GADGET_MODE_UPDATE, true);
			parameters->runMode = 2;
		}
		++importCount;
		op = next;
	}
}

Bool cDialog::IsUpdateChosen() const
{
	Bool update = false;
	GetBool(GADGET_MODE_UPDATE, update);
	return update;
}

void cDialog::TakeImportSettings()
{
	// Takes the settings of the first selected import, if its root carries the tag, and keeps them
	// as the from-import preset. In every other case that preset is removed, so the list offers it
	// only while an import is chosen.
	if (IsUpdateChosen() && listSelection && importList.GetSelection(listSelection) > 0)
	{
		BaseObject* root = nullptr;
		for (Int32 i = 0; i < importCount && !root; ++i)
		{
			if (listSelection->IsSelected(i))
				root = importRoots[i];
		}
		BaseTag* tag = root ? root->GetTag(ID_KIRVO_TAG) : nullptr;
		if (tag)
		{
			cTagKirvoPlugin::LoadSettings(tag, parameters);
			parameters->SaveToWorld(PRESET_FROM_IMPORT, true, PresetName(IDS_PRESET_FROM_IMPORT, "Settings of the earlier import"));
			ShowSettings();
			return;
		}
	}
	BaseContainer* world = Presets();
	if (world && world->GetDataPointer(PRESET_FROM_IMPORT))
	{
		BaseContainer updated(*world);
		updated.RemoveData(PRESET_FROM_IMPORT);
		SetWorldPluginData(KIRVO_PRESETS_WORLD_ID, updated, false);
	}
}

void cDialog::ClearImportList()
{
	const Int32 count = importList.GetItemCount();
	for (Int32 i = 0; i < count; ++i)
		importList.RemoveItem(i);
}

// ---- commands ---------------------------------------------------------------------------------------------------
void cDialog::Confirm()
{
	Parameters& p = *parameters;
	Bool active = false, update = IsUpdateChosen();
	GetBool(GADGET_MODE_ACTIVE, active);
	// Update mode wins over active mode, and new mode (0) is what remains.
	p.runMode = update ? 2 : (active ? 1 : 0);
	if (p.runMode == 2)
	{
		BaseObject* root = nullptr;
		if (listSelection && importList.GetSelection(listSelection) > 0)
		{
			// The list takes a single selection, so the search direction does not change the root
			// found.
			for (Int32 i = importCount - 1; i >= 0 && !root; --i)
			{
				if (listSelection->IsSelected(i))
					root = importRoots[i];
			}
		}
		if (root)
			p.importRoot = root;
		else
			p.runMode = 1;
	}
	ReadSettings();
	ComputeUnitScale();
	// The stored preset keeps the scale as typed.
	p.SaveToWorld(PRESET_LAST_CONFIRMED, true, PresetName(IDS_PRESET_LAST, "Last import"));
	if (p.useAutomaticScale)
		p.scale = p.automaticScale;
	p.ClampValues();
	// For example, a scale of 100 and a unit factor of 0.01 give a length scale of 1.
	p.lengthScale = p.scale * loader->header.unitFactor;
	ClearImportList();
	Close(true);
}

Bool cDialog::Command(Int32 id, const BaseContainer& msg)
{
	return Guarded(false, [&]() -> Bool {
		// Refreshed on every command, so the import list follows the run mode whichever gadget
		// changed.
		Enable(GADGET_EARLIER_IMPORTS, IsUpdateChosen());
		switch (id)
		{
			case IDC_OK:
			case GADGET_OK:
				Confirm();
				break;
			case IDC_CANCEL:
			case GADGET_CANCEL:
				ClearImportList();
				Close(false);
				break;
			case GADGET_HELP:
				cOpenHelp::RunCommand();
				break;
			case GADGET_RUN_MODE:
				// Choosing update mode with nothing selected selects the first import, so that
				// TakeImportSettings has a root to read.
				if (IsUpdateChosen() && importCount > 0 && listSelection && importList.GetSelection(listSelection) == 0)
				{
					listSelection->DeselectAll();
					listSelection->Select(0);
					importList.SetSelection(listSelection);
					importList.DataChanged();
				}
				TakeImportSettings();
				KeepPresetSelection();
				break;
			case GADGET_EARLIER_IMPORTS:
				if (msg.GetInt32(BFM_ACTION_VALUE) == LV_SIMPLE_SELECTIONCHANGED)
				{
					TakeImportSettings();
					KeepPresetSelection();
				}
				break;
			case GADGET_PRESETS: ChoosePreset(); break;
			case GADGET_PRESET_SAVE: SavePreset(); break;
			case GADGET_PRESET_RENAME: RenamePreset(); break;
			case GADGET_PRESET_NEW: NewPreset(); break;
			case GADGET_PRESET_DELETE: DeletePreset(); break;
			case SETTING_SEPARATOR:
			{
				String separator;
				GetString(SETTING_SEPARATOR, separator);
				// An empty separator is refused and replaced by "::".
				if (separator.IsEmpty())
					SetString(SETTING_SEPARATOR, String("::"));
				break;
			}
			case SETTING_USE_AUTOMATIC_SCALE:
			case SETTING_12408:
			case SETTING_12409:
				// Only the scale shown and the enabling: other unsaved edits stay.
				UpdateEnabling();
				ShowUnitScale(true);
				break;
			case SETTING_OPTIMIZE2:
			case SETTING_12512:
				NgonsEvaluateTheAngle();
				UpdateEnabling();
				break;
			case SETTING_MATERIAL_LEVEL:
			case SETTING_MATERIAL_TARGET:
			case SETTING_MATERIAL_NULLS:
			case SETTING_ASSIGN_MATERIALS:
			case SETTING_TEXTURES:
			case SETTING_PHONG:
			case SETTING_USE_UVW:
			case SETTING_OPTIMIZE:
			case SETTING_12504:
			case SETTING_SORT:
				UpdateEnabling();
				break;
			default: break;
		}
		return true;
	});
}
