#include "KIRVO_import_c4d_Dialog.h"

#include <cmath>

#include "c4d_basedocument.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Tag_Kirvo.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

namespace {

constexpr Int32 IDS_PRESET_DEFAULTS = 14900;
constexpr Int32 IDS_PRESET_LAST = 14901;
constexpr Int32 IDS_PRESET_FROM_IMPORT = 14904;
constexpr Int32 ID_EARLIER_TAG_1024180 = 1024180;
constexpr Int32 ID_EARLIER_TAG_465000404 = 465000404;

// Metres per unit of the unit choice 12409.
const Float64 kMetresPerUnit[10] = {1000.0, 1.0, 0.01, 0.001, 1e-6, 1e-9, 1609.344, 0.9144, 0.3048, 0.0254};

String PresetName(Int32 id, const char* fallback)
{
	const String name = GeLoadString(id);
	return IsStringEmpty(name) ? String(fallback) : name;
}

Bool IsEarlierImport(BaseObject* op)
{
	return op->GetTag(ID_KIRVO_TAG) || op->GetTag(ID_EARLIER_TAG_1024180) || op->GetTag(ID_EARLIER_TAG_465000404);
}

void Scan(BaseObject* op, std::vector<BaseObject*>& out)
{
	for (; op && Int32(out.size()) < KIRVO_MAX_EARLIER_IMPORTS; op = op->GetNext())
	{
		if (op->GetType() != Onull)
			continue;
		if (IsEarlierImport(op))
			out.push_back(op);
		else
			Scan(op->GetDown(), out);
	}
}

} // namespace

cDialog::cDialog(Parameters* aParameters, Loader* aLoader, Bool aFromFile) : parameters(aParameters), loader(aLoader), fromFile(aFromFile)
{
	Filename name = parameters->sceneFileName.GetFile();
	name.ClearSuffix();
	fileName = name.GetString();
	SetTitle(String("Kirvo Import"));
	GeShowMouse(MOUSE_NORMAL);
}

std::vector<BaseObject*> cDialog::ScanEarlierImports(BaseDocument* doc)
{
	std::vector<BaseObject*> roots;
	if (doc)
		Scan(doc->GetFirstObject(), roots);
	return roots;
}

BaseObject* cDialog::FindEarlierRoot(BaseDocument* doc, const String& name)
{
	for (BaseObject* op : ScanEarlierImports(doc))
	{
		if (IsSameString(op->GetName(), name))
			return op;
	}
	return nullptr;
}

Float64 cDialog::UnitScale(Float64 amount, Int32 unitIndex, Float64 unitFactor)
{
	const Float64 x = (unitIndex >= 0 && unitIndex < 10) ? amount * kMetresPerUnit[unitIndex] : 1.0;
	const Float64 divisor = x * unitFactor;
	if (!(std::fabs(divisor) >= 1e-9) || !std::isfinite(divisor))
	{
		ConsolePrintf("Warning: Unit scale: unit amount times file unit below 1e-9, scale 1 used");
		return 1.0;
	}
	return 1.0 / divisor;
}

Bool cDialog::InitValues()
{
	parameters->SaveToWorld(PRESET_DEFAULTS, true, PresetName(IDS_PRESET_DEFAULTS, "Default"));
	parameters->LoadFromWorld(PRESET_LAST_CONFIRMED);
	// The dialog proposes updating the earlier import named after the file.
	runModeChoice = FindEarlierRoot(GetActiveDocument(), fileName) ? 2 : 1;
	rootName = fileName;
	if (const BaseContainer* script = GetWorldPluginData(KIRVO_DIALOG_SCRIPT_WORLD_ID))
	{
		if (script->GetDataPointer(DIALOG_SCRIPT_RUN_MODE))
			runModeChoice = script->GetInt32(DIALOG_SCRIPT_RUN_MODE);
		const String name = script->GetString(DIALOG_SCRIPT_ROOT_NAME);
		if (name.IsPopulated())
			rootName = name;
	}
	return true;
}

Bool cDialog::Command(Int32 id, const BaseContainer&)
{
	if (id != IDC_OK)
		return true;
	BaseObject* root = runModeChoice == 2 ? FindEarlierRoot(GetActiveDocument(), rootName) : nullptr;
	// Preset 1001 holds the options stored with the chosen earlier import, and only then.
	BaseTag* earlierTag = root ? root->GetTag(ID_KIRVO_TAG) : nullptr;
	if (earlierTag)
	{
		cTagKirvoPlugin::LoadSettings(earlierTag, parameters);
		parameters->SaveToWorld(PRESET_FROM_IMPORT, true, PresetName(IDS_PRESET_FROM_IMPORT, "Earlier import"));
	}
	else if (BaseContainer* world = GetWorldPluginData(KIRVO_PRESETS_WORLD_ID))
		world->RemoveData(PRESET_FROM_IMPORT);
	parameters->runMode = (runModeChoice == 0 || runModeChoice == 2) ? runModeChoice : 1;
	if (parameters->runMode == 2 && !root)
		parameters->runMode = 1;
	parameters->importRoot = parameters->runMode == 2 ? root : nullptr;
	if (parameters->useAutomaticScale)
		parameters->automaticScale = UnitScale(parameters->option12408, parameters->option12409, loader->header.unitFactor);
	// The stored preset keeps the scale as typed.
	parameters->SaveToWorld(PRESET_LAST_CONFIRMED, true, PresetName(IDS_PRESET_LAST, "Last"));
	if (parameters->useAutomaticScale)
		parameters->scale = parameters->automaticScale;
	parameters->ClampScales();
	parameters->lengthScale = loader->header.unitFactor * parameters->scale;
	return true;
}
