// Runs a whole import of each input through the host and checks the resulting tree.
//
// Input: two settings bytes, then the bytes of the ".KIRVO" file. A file the import accepts must
// leave a tree the whole-tree checker passes; any fault traps. The scene file of an input is the
// input without its first two bytes (tail -c +3).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "kirvo_host.h"
#include "kirvo_host_check.h"
#include "kirvo_host_dialog.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_DlgInstance.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "fuzz_host_session.h"

namespace {

// One scripted import through the import command, with the dialogs confirmed. The instance dialog
// marks every definition as instances or as objects through its pop-ups.
bool Import(const std::string& path, const BaseContainer& preset, Int32 mode, Int32 instancePopup)
{
  BaseContainer world;
  GetWorldPluginDataCopy(ID_WORLD_PRESETS, world);
  world.SetContainer(PRESET_LAST_CONFIRMED, preset);
  SetWorldPluginData(ID_WORLD_PRESETS, world, false);
  // The run mode is chosen in the options dialog.
  kirvo::host::SetDialogDriver([mode, instancePopup](GeDialog& dialog) {
    if (dynamic_cast<cDialog*>(&dialog)) kirvo::host::ClickGadget(dialog, mode == 0 ? 11304 : mode == 2 ? 11306 : 11305);
    if (dynamic_cast<cDlgInstance*>(&dialog)) kirvo::host::ChangeGadget(dialog, instancePopup, GeData(Int32(POPUP_MARK_ALL)));
  });
  kirvo::host::ClearAnswers();
  kirvo::host::PushFile(path);
  kirvo::host::PushOk();
  kirvo::host::PushOk();
  const bool ok = cCommandPluginKIRVO::RunCommand(GetActiveDocument());
  kirvo::host::ClearAnswers();
  return ok;
}

void Check(const kirvo::host::CheckOptions& options, const char* run)
{
  fuzzhost::TrapOnFaults(kirvo::host::CheckDocument(GetActiveDocument(), options), "fuzz_kirvo_import",
                         (std::string(run) + " import").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2) return 0;
  const uint8_t a = data[0], b = data[1];
  data += 2;
  size -= 2;

  const std::string folder = fuzzhost::WriteScene(data, size, "/tmp/kirvo-fuzz-import-XXXXXX");
  const std::string path = folder + "/Scene.KIRVO";
  fuzzhost::Start(folder, "fuzz_kirvo_import");

  BaseContainer preset;
  fuzzhost::SetCommonSettings(preset, a);
  preset.SetInt32(SETTING_MATERIAL_TARGET, (a >> 6) & 1);
  preset.SetInt32(SETTING_STORY_LEVEL, (a >> 7) & 1);
  preset.SetInt32(SETTING_CLASS_LEVEL, (a >> 7) & 1);
  preset.SetInt32(SETTING_OPTIMIZE2, b & 1);
  preset.SetInt32(SETTING_NORMALS, (b >> 1) & 1);
  preset.SetInt32(SETTING_MATERIAL_NULLS, ((b >> 2) & 1) ^ 1);
  preset.SetInt32(SETTING_MATERIAL_LEVEL, ((b >> 3) & 1) ^ 1);
  preset.SetInt32(SETTING_REMOVE_EMPTY_POLYGONS, (b >> 4) & 1);
  preset.SetInt32(SETTING_PHONG, ((b >> 5) & 1) ^ 1);
  kirvo::host::CheckOptions options;
  options.uvwOptional = true;  // a file without UVW polygons makes no UVW tags
  if (b & 0x40) {
    preset.SetString(SETTING_SEPARATOR, String("--"));
    preset.SetInt32(SETTING_SEPARATOR_BLANKS, 0);
    options.joinedSeparator = "--";
  }
  // Every definition as instances, or every one as objects.
  const Int32 instancePopup = (b & 0x80) ? GADGET_OBJECT_POPUP : GADGET_INSTANCE_POPUP;

  if (Import(path, preset, 1, instancePopup)) {
    Check(options, "first");
    // The same file again as an update of the first import.
    if ((a >> 5) & 1 && Import(path, preset, 2, instancePopup)) Check(options, "update");
  }

  kirvo::host::Reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
