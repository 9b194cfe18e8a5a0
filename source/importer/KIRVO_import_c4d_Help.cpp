#include "KIRVO_import_c4d_Help.h"

#include <memory>
#include <new>

#include "KIRVO_import_c4d_Ids.h"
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
	struct FreeFile
	{
		void operator()(BaseFile* f) const
		{
			f->Close();
			BaseFile::Free(f);
		}
	};
	// Memory running short while the manual is looked for leaves a manual that could not be opened:
	// the user is told so, as for a missing one, instead of the button doing nothing.
	Filename manual;
	Bool found = false;
	try
	{
		manual = GeGetPluginPath() + Filename(KIRVO_MANUAL_FILE);
		std::unique_ptr<BaseFile, FreeFile> file(BaseFile::Alloc());
		found = file && OpenFileForRead(file.get(), manual);
	}
	catch (const std::bad_alloc&)
	{
		found = false;
	}
	if (found)
		GeExecuteFile(manual);
	else
		ShowWarningBox(GeLoadString(IDS_NO_MANUAL));
	return true;
}
