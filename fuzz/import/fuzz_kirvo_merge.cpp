// Merges each input into a user's document through File > Merge and checks the resulting tree.
//
// Input: one settings byte, then the bytes of the ".KIRVO" file (tail -c +2). The active document
// holds a material and a layer of the user's before the merge. A merge that shows no error box must
// leave a tree the whole-tree checker passes; a refused one must leave the document as it was,
// except for a material that could not be finished (the run stops with it in the document); the
// undo step must be closed either way; any fault traps. With bit 7 of the settings byte the file is
// merged a second time into the same document.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "c4d.h"
#include "c4d_baseobject.h"
#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "kirvo_host.h"
#include "kirvo_host_check.h"
#include "kirvo_host_dialog.h"
#include "kirvo_host_open.h"
#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_DlgInstance.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "fuzz_host_session.h"

namespace {

// What the user had in the document before the merge: a material named like a common shader and a
// layer named like a common layer.
void UserContent(BaseDocument* doc)
{
  BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
  LayerObject* layer = LayerObject::Alloc();
  if (!material || !layer) std::abort();
  material->SetName(String("Brick"));
  doc->InsertMaterial(material);
  layer->SetName(String("Walls"));
  doc->GetLayerObjectRoot()->InsertLast(layer);
}

void Describe(const BaseObject* op, int depth, std::string& out)
{
  for (; op; op = op->GetNext()) {
    out += std::to_string(depth) + " " + std::to_string(op->GetType()) + " " + op->GetName().GetUtf8() + "\n";
    Describe(op->GetDown(), depth + 1, out);
  }
}

// The document's objects, materials and layers by depth, type and name.
std::string Describe(BaseDocument* doc)
{
  std::string out;
  Describe(doc->GetFirstObject(), 0, out);
  for (const BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) out += "material " + std::string(m->GetName().GetUtf8()) + "\n";
  for (const GeListNode* l = doc->GetLayerObjectRoot()->GetFirst(); l; l = l->GetNext())
    out += "layer " + std::string(static_cast<const BaseList2D*>(l)->GetName().GetUtf8()) + "\n";
  return out;
}

// One merge with the options dialog and the instance dialog confirmed. Answers true when the
// merge showed no error box.
bool Merge(const std::string& path, const BaseContainer& preset, Int32 instancePopup)
{
  const std::string before = Describe(GetActiveDocument());
  BaseContainer world;
  GetWorldPluginDataCopy(ID_WORLD_PRESETS, world);
  world.SetContainer(PRESET_LAST_CONFIRMED, preset);
  SetWorldPluginData(ID_WORLD_PRESETS, world, false);
  kirvo::host::SetDialogDriver([instancePopup](GeDialog& dialog) {
    if (dynamic_cast<cDlgInstance*>(&dialog)) kirvo::host::ChangeGadget(dialog, instancePopup, GeData(Int32(POPUP_MARK_ALL)));
  });
  kirvo::host::ClearAnswers();
  kirvo::host::ClearPromptLog();
  kirvo::host::PushOk();
  kirvo::host::PushOk();
  const kirvo::host::OpenReport report = kirvo::host::OpenSceneFile(path, true);
  kirvo::host::RunMainThreadJobs();
  kirvo::host::DeliverCoreMessages();
  kirvo::host::ClearAnswers();
  kirvo::host::SetDialogDriver(nullptr);
  if (GetActiveDocument()->IsUndoOpen()) {
    std::fprintf(stderr, "fuzz_kirvo_merge: the merge left its undo step open\n");
    __builtin_trap();
  }
  bool refused = report.result != kirvo::host::OpenResult::Ok || report.loadCode != 0;
  bool unfinishedMaterial = false;
  for (const kirvo::host::PromptRecord& prompt : kirvo::host::GetPromptLog()) {
    if (prompt.kind != "box") continue;
    refused = true;
    unfinishedMaterial = unfinishedMaterial || prompt.text == GeLoadString(10035).GetUtf8();
  }
  if (refused && !unfinishedMaterial && Describe(GetActiveDocument()) != before) {
    std::fprintf(stderr, "fuzz_kirvo_merge: a refused merge changed the document\n");
    __builtin_trap();
  }
  return !refused;
}

void Check(const kirvo::host::CheckOptions& options, const char* run)
{
  // A name stored in the file may hold the separator itself: the names are joined as stored.
  std::vector<std::string> faults;
  for (std::string& fault : kirvo::host::CheckDocument(GetActiveDocument(), options))
    if (fault.find("outside the joined separator") == std::string::npos) faults.push_back(std::move(fault));
  fuzzhost::TrapOnFaults(faults, "fuzz_kirvo_merge", (std::string(run) + " merge").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1) return 0;
  const uint8_t a = data[0];
  data += 1;
  size -= 1;

  const std::string folder = fuzzhost::WriteScene(data, size, "/tmp/kirvo-fuzz-merge-XXXXXX");
  const std::string path = folder + "/Scene.KIRVO";
  fuzzhost::Start(folder, "fuzz_kirvo_merge");
  UserContent(GetActiveDocument());

  BaseContainer preset;
  fuzzhost::SetCommonSettings(preset, a);
  preset.SetInt32(SETTING_MATERIAL_LEVEL, ((a >> 5) & 1) ^ 1);
  kirvo::host::CheckOptions options;
  options.uvwOptional = true;  // a file without UVW polygons makes no UVW tags
  const Int32 instancePopup = (a & 0x40) ? GADGET_OBJECT_POPUP : GADGET_INSTANCE_POPUP;

  if (Merge(path, preset, instancePopup)) {
    Check(options, "first");
    // The same file once more into the document that now holds it.
    if ((a >> 7) & 1 && Merge(path, preset, instancePopup)) Check(options, "second");
  }

  kirvo::host::Reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
