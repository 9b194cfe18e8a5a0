#include "KIRVO_import_c4d_Dialog.h"

#include "c4d_basedocument.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Tag_Kirvo.h"
#include "mirc4d_String.h"

cDialog::cDialog(Parameters* aParameters, Loader* aLoader, Bool aFromFile) : parameters(aParameters), loader(aLoader), fromFile(aFromFile)
{
	Filename name = parameters->sceneFileName.GetFile();
	name.ClearSuffix();
	fileName = name.GetString();
	SetTitle(String("Kirvo Import"));
	GeShowMouse(MOUSE_NORMAL);
}

BaseObject* cDialog::FindEarlierRoot(BaseDocument* doc, const String& name)
{
	for (BaseObject* op = doc ? doc->GetFirstObject() : nullptr; op; op = op->GetNext())
	{
		if (op->GetTag(ID_KIRVO_TAG) && IsSameString(op->GetName(), name))
			return op;
	}
	return nullptr;
}

Bool cDialog::InitValues()
{
	parameters->SaveToWorld(PRESET_DEFAULTS, true, String("Default"));
	parameters->LoadFromWorld(PRESET_LAST_CONFIRMED);
	runModeChoice = 1;
	rootName = fileName;
	if (const BaseContainer* world = GetWorldPluginData(KIRVO_PRESETS_WORLD_ID))
	{
		if (const BaseContainer* script = world->GetContainerInstance(KIRVO_DIALOG_SCRIPT))
		{
			runModeChoice = script->GetInt32(DIALOG_SCRIPT_RUN_MODE, 1);
			const String name = script->GetString(DIALOG_SCRIPT_ROOT_NAME);
			if (name.IsPopulated())
				rootName = name;
		}
	}
	return true;
}

Bool cDialog::Command(Int32 id, const BaseContainer&)
{
	if (id != IDC_OK)
		return true;
	BaseObject* root = nullptr;
	if (runModeChoice == 2)
	{
		root = FindEarlierRoot(GetActiveDocument(), rootName);
		// Taking over the earlier import's settings.
		if (root && cTagKirvoPlugin::LoadSettings(root->GetTag(ID_KIRVO_TAG), parameters))
			parameters->SaveToWorld(PRESET_FROM_IMPORT, false, rootName);
	}
	parameters->SaveToWorld(PRESET_LAST_CONFIRMED, true, String("Last"));
	parameters->runMode = (runModeChoice == 0 || runModeChoice == 2) ? runModeChoice : 1;
	if (parameters->runMode == 2 && !root)
		parameters->runMode = 1;
	parameters->importRoot = parameters->runMode == 2 ? root : nullptr;
	if (parameters->useAutomaticScale)
		parameters->scale = parameters->automaticScale;
	parameters->ClampScales();
	parameters->lengthScale = loader->header.unitFactor * parameters->scale;
	return true;
}
