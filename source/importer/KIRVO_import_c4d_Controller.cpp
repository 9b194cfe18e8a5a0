#include "KIRVO_import_c4d_Controller.h"

#include <new>

#include "KIRVO_import_c4d_Main.h"
#include "KIRVO_import_c4d_Updater.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"
#include "mirc4d_Util.h"

namespace {

constexpr Int32 IDS_IMPORTNAME = 16001;
constexpr Int32 IDS_STATUSCLICK = 16003;
constexpr Int32 ID_ICON_IMPORT = 1033710;
constexpr Int32 ID_ICON_HIDDEN_IMPORT = 1033711;
constexpr Int32 kTypeIconSize = 16;
const char* const kTypeImage = "Kirvo_type.tif";

struct FailureText
{
	Int32 code;
	Int32 stringId;
};

const FailureText kFailureTexts[] = {
	{FILEERROR_OPEN, 10800},
	{FILEERROR_CLOSE, 10801},
	{FILEERROR_READ, 10802},
	{FILEERROR_WRITE, 10803},
	{FILEERROR_SEEK, 10804},
	{FILEERROR_INVALID, 10805},
	{FILEERROR_OUTOFMEMORY, 10806},
	{FILEERROR_USERBREAK, 10807},
	{FILEERROR_WRONG_VALUE, 10808},
	{FILEERROR_CHUNK_NUMBER, 10809},
	{FILEERROR_VALUE_NO_CHUNK, 10810},
	{FILEERROR_FILE_END, 10811},
	{FILEERROR_UNKNOWN_VALUE, 10812},
};

template <typename T>
T* AllocCommand()
{
	return GeAllocationShouldFail() ? nullptr : new (std::nothrow) T;
}

Bool RunImport(BaseDocument* doc, Bool fromFile, const Filename& fileName)
{
	StopAllThreads();
	Controller controller;
	const Int32 code = controller.Run(doc, fromFile, fileName);
	if (code != KIRVO_RUN_OK)
	{
		Controller::ShowError(code);
		return false;
	}
	return true;
}

} // namespace

Int32 ImportFailureText(Int32 code)
{
	for (const FailureText& entry : kFailureTexts)
	{
		if (entry.code == code)
			return entry.stringId;
	}
	return code;
}

Controller::Controller() = default;

Controller::~Controller()
{
	GeShowMouse(MOUSE_NORMAL);
	StatusClear();
}

Int32 Controller::Run(BaseDocument*, Bool, const Filename&)
{
	// The scene reader and the builders are not part of this build yet.
	return KIRVO_RUN_NOT_AVAILABLE;
}

Bool Controller::ShowError(Int32 code)
{
	ShowWarningBox(GeLoadString(ImportFailureText(code)));
	if (code == KIRVO_RUN_UNKNOWN_VERSION)
	{
		UpdateInfo info;
		RunUpdateCheck(info);
	}
	return true;
}

Bool cCommandPluginKIRVO::Execute(BaseDocument* doc)
{
	return RunCommand(doc);
}

Bool cCommandPluginKIRVO::RunCommand(BaseDocument* doc)
{
	ConsolePrintf("%s", KIRVO_LINE);
	ConsolePrintf("File Opened from Plugins Menu");
	ConsolePrintf("%s", KIRVO_LINE);
	return RunImport(doc, false, Filename());
}

Bool cCommandPluginHideKIRVO::Execute(BaseDocument* doc)
{
	return RunCommand(doc);
}

Bool cCommandPluginHideKIRVO::RunCommand(BaseDocument* doc)
{
	Filename fileName;
	if (const BaseContainer* world = GetWorldPluginData(ID_WORLD_LOADER))
		fileName = world->GetFilename(1000);
	return RunImport(doc, true, fileName);
}

Bool RegisterImportCommands()
{
	BaseBitmap* bitmap = BaseBitmap::Alloc();
	if (!bitmap || bitmap->Init(KirvoResourceFile(kTypeImage)) != IMAGERESULT_OK)
	{
		BaseBitmap::Free(bitmap);
		ConsolePrintf("Kirvo failed to load image: %s", kTypeImage);
		return false;
	}
	RegisterIcon(ID_ICON_IMPORT, bitmap, 0, 0, kTypeIconSize, kTypeIconSize, ICONFLAG_COPY);
	RegisterIcon(ID_ICON_HIDDEN_IMPORT, bitmap, kTypeIconSize, 0, kTypeIconSize, kTypeIconSize, ICONFLAG_COPY);

	Bool registered = false;
	const String help = GeLoadString(IDS_STATUSCLICK);
	const String name = GeLoadString(IDS_IMPORTNAME);
	if (IsStringEmpty(help))
		ConsolePrintf("Kirvo failed to load str: IDS_STATUSCLICK");
	else if (IsStringEmpty(name))
		ConsolePrintf("Kirvo failed to load str: IDS_IMPORTNAME");
	else if (RegisterCommandPlugin(ID_IMPORT_COMMAND, name, KIRVO_FLAG_HIDE, AutoBitmap(String("Kirvo_window.tif")), help,
								   AllocCommand<cCommandPluginKIRVO>()))
		registered = RegisterCommandPlugin(ID_HIDDEN_IMPORT_COMMAND, name, KIRVO_FLAG_HIDE, nullptr, help,
										   AllocCommand<cCommandPluginHideKIRVO>());
	BaseBitmap::Free(bitmap);
	return registered;
}
