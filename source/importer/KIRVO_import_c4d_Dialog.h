// The import options dialog: the scene file's facts, every import option, the presets, the run
// mode and the earlier import to update. OK leaves the choices in the run's settings.
#pragma once

#include "c4d.h"
#include "c4d_gui.h"

#include "KIRVO_import_c4d_GuiHeader.h"

class Parameters;
struct Scene;
class BaseObject;

enum : Int32
{
	// At most this many earlier imports are listed.
	KIRVO_MAX_EARLIER_IMPORTS = 500,
};

// Gadgets of the options dialog (dialog resource 11000) that carry no option.
enum : Int32
{
	DLG_OPTIONS = 11000,
	GADGET_LOGO = 11001,
	GADGET_NAME_IMAGE = 11002,
	GADGET_VERSION = 11003,
	GADGET_NOTICE = 11004,
	GADGET_HOME_LINK = 11005,
	GADGET_CREDIT = 11006,
	GADGET_OK = 11100,
	GADGET_CANCEL = 11101,
	GADGET_HELP = 11102,
	GADGET_FILE_NAME = 11205,
	GADGET_FILE_FACTS = 11206,
	GADGET_RUN_MODE = 11303,
	GADGET_MODE_NEW = 11304,
	GADGET_MODE_ACTIVE = 11305,
	GADGET_MODE_UPDATE = 11306,
	GADGET_EARLIER_IMPORTS = 11307,
	GADGET_PRESETS = 11404,
	GADGET_PRESET_SAVE = 11406,
	GADGET_PRESET_RENAME = 11407,
	GADGET_PRESET_NEW = 11408,
	GADGET_PRESET_DELETE = 11409,
	GADGET_DOCUMENT_SCALE = 12401,
	GADGET_DOCUMENT_UNIT = 12402,
	GADGET_FILE_FACTOR = 12403,
	GADGET_FILE_UNIT = 12404,
	GADGET_UNIT_SCALE = 12406,
	// The list view's one text column.
	EARLIER_IMPORT_COLUMN = 1851878757,  // 'name'
};

class cDialog : public cDlgHeader
{
public:
	cDialog(Parameters* parameters, const Scene& scene, Bool fromFile);
	~cDialog() override;

	Bool CreateLayout() override;
	Bool InitValues() override;
	Bool Command(Int32 id, const BaseContainer& msg) override;

	// Options to gadgets (with the enabling and the scale from the unit), and back.
	void ShowSettings();
	void ReadSettings();
	// Works out the scale from the unit in the settings (ReadSettings reads the unit gadgets).
	void ComputeUnitScale();
	void ShowFileUnit();
	void ShowDocumentUnit();

	// Presets.
	void RebuildPresetList();
	// Empties 11404 and rebuilds it.
	void ReloadPresetList();
	Bool SelectPresetById(Int32 id);
	void KeepPresetSelection();

	// Earlier imports.
	void ScanEarlierImports(BaseObject* first);
	void TakeImportSettings();
	void ClearImportList();

	// The scale a unit amount of a unit (0 km .. 9 inch) gives a file of the unit factor; false when
	// there is none (a zero or not finite product), the scale then stays 1.
	static Bool UnitDerivedScale(Float64 amount, Int32 unitIndex, Float64 unitFactor, Float64* scale);

	Parameters* parameters;
	const Scene& scene;
	Bool fromFile;
	Filename sceneName;
	SimpleListView importList;
	BaseSelect* listSelection = nullptr;
	Int32 importCount = 0;
	BaseObject* importRoots[KIRVO_MAX_EARLIER_IMPORTS] = {};
	BaseContainer presetEntries;

private:
	void ShowFileFacts();
	void ShowUnitScale(Bool fromGadgets);
	void UpdateEnabling();
	// While n-gons are on the angle is always evaluated: 12511 shows on. True when n-gons are on.
	Bool NgonsEvaluateTheAngle();
	void EnablePresetButtons(Bool enabled);
	// The chosen preset entry (by the value of 11404); false when the value names none.
	Bool ChosenPreset(Int32* index, Int32* id, Bool* user) const;
	Bool ChosenUserPreset(Int32* index, Int32* id) const;
	void ChoosePreset();
	void SavePreset();
	void RenamePreset();
	void NewPreset();
	void DeletePreset();
	void Confirm();
	Bool IsUpdateChosen() const;

	// 12606 is forced on by the run while group nulls are on with materials on their group null;
	// the user's own choice is kept apart meanwhile.
	Bool removeEmptyForced = false;
	Bool removeEmptyChoice = false;
};
