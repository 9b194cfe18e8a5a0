#include "KIRVO_import_c4d_Help.h"

#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_Util.h"

namespace {

constexpr Int32 IDS_NO_MANUAL = 17002;

} // namespace

Bool cOpenHelp::Execute(BaseDocument*)
{
	return Guarded(false, [] { return RunCommand(); });
}

Bool cOpenHelp::RunCommand()
{
	const Filename manual = GeGetPluginPath() + Filename(KIRVO_MANUAL_FILE);
	BaseFile* file = BaseFile::Alloc();
	if (file && OpenFileForRead(file, manual))
		GeExecuteFile(manual);
	else
		ShowWarningBox(GeLoadString(IDS_NO_MANUAL));
	if (file)
	{
		file->Close();
		BaseFile::Free(file);
	}
	return true;
}
