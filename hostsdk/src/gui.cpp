// Scripted modal dialogs and the gadget model.
#include "c4d_gui.h"

#include <cstdio>
#include <utility>

#include "c4d_basebitmap.h"
#include "gui_state.h"
#include "host_state.h"
#include "kirvo_host_dialog.h"

using kirvo::host::Answer;
using kirvo::host::AnswerKind;

class C4DGadget
{
public:
  Int32 id = 0;
  std::string kind;
  String label;
  GeData value;
  bool enabled = true;
  Int32 flags = 0;
  Int32 customType = 0;
  std::unique_ptr<BaseCustomGui> gui;
  C4DGadget* parent = nullptr;
  std::vector<std::unique_ptr<C4DGadget>> children;
};

struct GeDialog::Model
{
  C4DGadget root;
  std::vector<C4DGadget*> open;  // the open groups, innermost last; none: the top level

  C4DGadget* Current() { return open.empty() ? &root : open.back(); }

  void Clear()
  {
    open.clear();
    root.children.clear();
  }

  // First gadget of the id in layout order; entries of combo boxes and radio groups are not gadgets.
  C4DGadget* Find(Int32 id) const
  {
    if (id == 0) return nullptr;
    std::vector<const C4DGadget*> todo{&root};
    while (!todo.empty()) {
      const C4DGadget* g = todo.back();
      todo.pop_back();
      if (g != &root && g->id == id && g->kind != "entry") return const_cast<C4DGadget*>(g);
      for (auto it = g->children.rbegin(); it != g->children.rend(); ++it) todo.push_back(it->get());
    }
    return nullptr;
  }

  C4DGadget* Add(Int32 id, const char* kind, Int32 flags, const String& label, const GeData& value = GeData())
  {
    C4DGadget* parent = Current();
    std::unique_ptr<C4DGadget> g(new C4DGadget());
    g->id = id;
    g->kind = kind;
    g->flags = flags;
    g->label = label;
    g->value = value;
    g->parent = parent;
    parent->children.push_back(std::move(g));
    return parent->children.back().get();
  }
};

struct DialogAccess
{
  static GeDialog::Model& Of(const GeDialog& d) { return *d._model; }
};

namespace {

std::function<void(GeDialog&)>& Driver()
{
  static std::function<void(GeDialog&)> driver;
  return driver;
}

bool EffectivelyEnabled(const C4DGadget* g)
{
  for (; g; g = g->parent)
    if (!g->enabled) return false;
  return true;
}

kirvo::host::DialogGadget Describe(const C4DGadget& g)
{
  kirvo::host::DialogGadget out;
  out.id = g.id;
  out.kind = g.kind;
  out.label = g.label.GetUtf8();
  out.value = g.value;
  out.enabled = g.enabled;
  out.flags = g.flags;
  out.customGui = g.customType;
  for (const auto& c : g.children) out.children.push_back(Describe(*c));
  return out;
}

std::string ValueText(const GeData& v)
{
  char buf[64];
  switch (v.GetType()) {
    case DA_LONG:
    case DA_LLONG: return std::to_string(v.GetInt64());
    case DA_REAL: std::snprintf(buf, sizeof buf, "%.6g", v.GetFloat()); return buf;
    case DA_STRING: return "\"" + v.GetString().GetUtf8() + "\"";
    default: return std::string();
  }
}

void Dump(const C4DGadget& g, int depth, std::vector<std::string>& out)
{
  std::string line(std::size_t(depth) * 2, ' ');
  line += g.kind + " " + std::to_string(g.id);
  if (!g.label.IsEmpty()) line += " \"" + g.label.GetUtf8() + "\"";
  std::string v = ValueText(g.value);
  if (!v.empty()) line += " = " + v;
  if (g.customType) line += " gui " + std::to_string(g.customType);
  if (!g.enabled) line += " disabled";
  out.push_back(line);
  for (const auto& c : g.children) Dump(*c, depth + 1, out);
}

bool IsChoice(const C4DGadget* g) { return g->kind == "combobox" || g->kind == "radiogroup"; }

}  // namespace

// ---- custom GUIs ----------------------------------------------------------------------------------------------
BaseCustomGui::BaseCustomGui(Int32 type, Int32 gadgetId, const BaseContainer& settings)
  : _type(type), _gadgetId(gadgetId), _settings(settings)
{
}
BaseCustomGui::~BaseCustomGui() = default;

Bool BitmapButtonCustomGui::SetImage(BaseBitmap* bmp, Bool copybmp)
{
  if (!bmp) return false;
  Image im;
  im.bitmap = bmp;
  im.source = bmp->GetSourceName();
  im.width = bmp->GetBw();
  im.height = bmp->GetBh();
  im.copy = copybmp;
  _images.push_back(im);
  return true;
}

Bool BitmapButtonCustomGui::SetImage(Int32 iconId, Bool copybmp)
{
  const BaseBitmap* icon = GetIcon(iconId);
  if (!icon) return false;
  Image im;
  im.iconId = iconId;
  im.source = icon->GetSourceName();
  im.width = icon->GetBw();
  im.height = icon->GetBh();
  im.copy = copybmp;
  _images.push_back(im);
  return true;
}

// ---- dialogs ------------------------------------------------------------------------------------------------
GeDialog::GeDialog() : _model(new Model()) {}
GeDialog::~GeDialog() = default;
Bool GeDialog::CreateLayout() { return true; }
Bool GeDialog::InitValues() { return true; }
Bool GeDialog::Command(Int32, const BaseContainer&) { return true; }
Bool GeDialog::AskClose() { return false; }

Bool GeDialog::GroupBegin(Int32 id, Int32 flags, Int32, Int32, const String& title, Int32, Int32, Int32)
{
  _model->open.push_back(_model->Add(id, "group", flags, title));
  return true;
}

Bool GeDialog::GroupEnd()
{
  if (_model->open.empty()) return false;
  _model->open.pop_back();
  return true;
}

C4DGadget* GeDialog::AddStaticText(Int32 id, Int32 flags, Int32, Int32, const String& name, Int32)
{
  return _model->Add(id, "text", flags, name, GeData(name));
}
C4DGadget* GeDialog::AddEditText(Int32 id, Int32 flags, Int32, Int32, Int32)
{
  return _model->Add(id, "edittext", flags, String(), GeData(String()));
}
C4DGadget* GeDialog::AddEditNumber(Int32 id, Int32 flags, Int32, Int32)
{
  return _model->Add(id, "editnumber", flags, String(), GeData(Float(0.0)));
}
C4DGadget* GeDialog::AddEditNumberArrows(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
  return AddEditNumber(id, flags, initw, inith);
}
C4DGadget* GeDialog::AddCheckbox(Int32 id, Int32 flags, Int32, Int32, const String& name)
{
  return _model->Add(id, "checkbox", flags, name, GeData(Int32(0)));
}
C4DGadget* GeDialog::AddRadioGroup(Int32 id, Int32 flags, Int32, Int32)
{
  return _model->Add(id, "radiogroup", flags, String(), GeData(Int32(0)));
}
C4DGadget* GeDialog::AddComboBox(Int32 id, Int32 flags, Int32, Int32)
{
  return _model->Add(id, "combobox", flags, String(), GeData(Int32(0)));
}

Bool GeDialog::AddChild(Int32 id, Int32 subid, const String& child)
{
  C4DGadget* g = _model->Find(id);
  if (!g || !IsChoice(g)) return false;
  std::unique_ptr<C4DGadget> e(new C4DGadget());
  e->id = subid;
  e->kind = "entry";
  e->label = child;
  e->parent = g;
  g->children.push_back(std::move(e));
  return true;
}

Bool GeDialog::FreeChildren(Int32 id)
{
  C4DGadget* g = _model->Find(id);
  if (!g || !IsChoice(g)) return false;
  g->children.clear();
  return true;
}

C4DGadget* GeDialog::AddButton(Int32 id, Int32 flags, Int32, Int32, const String& name)
{
  return _model->Add(id, "button", flags, name);
}
C4DGadget* GeDialog::AddUserArea(Int32 id, Int32 flags, Int32, Int32) { return _model->Add(id, "userarea", flags, String()); }
C4DGadget* GeDialog::AddListView(Int32 id, Int32 flags, Int32, Int32) { return _model->Add(id, "listview", flags, String()); }
C4DGadget* GeDialog::AddSeparatorH(Int32, Int32 flags) { return _model->Add(0, "separator", flags, String()); }

C4DGadget* GeDialog::AddCustomGui(Int32 id, Int32 pluginid, const String& name, Int32 flags, Int32, Int32,
                                  const BaseContainer& customdata)
{
  if (pluginid <= 0) return nullptr;
  std::unique_ptr<BaseCustomGui> gui(pluginid == CUSTOMGUI_BITMAPBUTTON
                                       ? new BitmapButtonCustomGui(pluginid, id, customdata)
                                       : new BaseCustomGui(pluginid, id, customdata));
  C4DGadget* g = _model->Add(id, "customgui", flags, name);
  g->customType = pluginid;
  g->gui = std::move(gui);
  return g;
}

Bool GeDialog::LayoutFlushGroup(Int32 id)
{
  C4DGadget* g = _model->Find(id);
  if (!g || g->kind != "group") return false;
  g->children.clear();
  _model->open.assign(1, g);
  return true;
}

Bool GeDialog::LayoutChanged(Int32 id)
{
  if (!_model->Find(id)) return false;
  _model->open.clear();
  return true;
}

Bool GeDialog::SetString(Int32 id, const String& text)
{
  C4DGadget* g = _model->Find(id);
  if (!g) return false;
  g->value.SetString(text);
  return true;
}

Bool GeDialog::GetString(Int32 id, String& text) const
{
  const C4DGadget* g = _model->Find(id);
  if (!g) return false;
  text = g->value.GetString();
  return true;
}

Bool GeDialog::SetInt32(Int32 id, Int32 value, Int32 min, Int32 max, Int32)
{
  C4DGadget* g = _model->Find(id);
  if (!g) return false;
  if (min <= max) value = value < min ? min : (value > max ? max : value);
  g->value.SetInt32(value);
  return true;
}

Bool GeDialog::GetInt32(Int32 id, Int32& value) const
{
  const C4DGadget* g = _model->Find(id);
  if (!g) return false;
  value = g->value.GetInt32();
  return true;
}

Bool GeDialog::SetFloat(Int32 id, Float value, Float min, Float max, Float)
{
  C4DGadget* g = _model->Find(id);
  if (!g) return false;
  if (min <= max) value = value < min ? min : (value > max ? max : value);
  g->value.SetFloat(value);
  return true;
}

Bool GeDialog::GetFloat(Int32 id, Float& value) const
{
  const C4DGadget* g = _model->Find(id);
  if (!g) return false;
  value = g->value.GetFloat();
  return true;
}

Bool GeDialog::SetBool(Int32 id, Bool value)
{
  C4DGadget* g = _model->Find(id);
  if (!g) return false;
  g->value.SetInt32(value ? 1 : 0);
  return true;
}

Bool GeDialog::GetBool(Int32 id, Bool& value) const
{
  const C4DGadget* g = _model->Find(id);
  if (!g) return false;
  value = g->value.GetBool();
  return true;
}

Bool GeDialog::Enable(Int32 id, Bool enabled)
{
  C4DGadget* g = _model->Find(id);
  if (!g) return false;
  g->enabled = enabled;
  return true;
}

Bool GeDialog::IsEnabled(Int32 id) const
{
  const C4DGadget* g = _model->Find(id);
  return g && EffectivelyEnabled(g);
}

BaseCustomGui* GeDialog::FindCustomGui(Int32 id, Int32 pluginid)
{
  C4DGadget* g = _model->Find(id);
  return (g && g->gui && g->gui->GetType() == pluginid) ? g->gui.get() : nullptr;
}

Bool GeModalDialog::Open(Int32, Int32, Int32, Int32)
{
  _result = false;
  Answer a;
  bool scripted = kirvo::internal::TakeAnswer(
    [](const Answer& x) {
      return x.kind == AnswerKind::DialogOk || x.kind == AnswerKind::Ok || x.kind == AnswerKind::DialogCancel ||
             x.kind == AnswerKind::Cancel;
    },
    &a);
  kirvo::host::PromptRecord r;
  r.kind = "dialog";
  r.text = _title.GetUtf8();
  r.scripted = scripted;
  if (scripted && kirvo::host::LayoutDialog(*this)) {
    r.text = _title.GetUtf8();
    // A copy: the driver may replace itself.
    std::function<void(GeDialog&)> driver = Driver();
    if (driver) driver(*this);
    bool confirm = a.kind == AnswerKind::DialogOk || a.kind == AnswerKind::Ok;
    Command(confirm ? IDC_OK : IDC_CANCEL, BaseContainer());
    bool refused = AskClose();
    _result = confirm && !refused;
  }
  r.answer = _result ? 1 : 0;
  kirvo::internal::RecordPrompt(r);
  return _result;
}

// ---- control API ------------------------------------------------------------------------------------------------
namespace kirvo {
namespace internal {
void ResetDialogs() { Driver() = nullptr; }
}  // namespace internal

namespace host {

std::vector<DialogGadget> GetDialogGadgets(const GeDialog& dialog)
{
  std::vector<DialogGadget> out;
  for (const auto& c : DialogAccess::Of(dialog).root.children) out.push_back(Describe(*c));
  return out;
}

Bool FindDialogGadget(const GeDialog& dialog, Int32 id, DialogGadget* out)
{
  const C4DGadget* g = DialogAccess::Of(dialog).Find(id);
  if (!g) return false;
  if (out) *out = Describe(*g);
  return true;
}

std::vector<std::string> DumpDialog(const GeDialog& dialog)
{
  std::vector<std::string> out;
  for (const auto& c : DialogAccess::Of(dialog).root.children) Dump(*c, 0, out);
  return out;
}

Bool LayoutDialog(GeDialog& dialog)
{
  auto& m = DialogAccess::Of(dialog);
  m.Clear();
  Bool ok = dialog.CreateLayout();
  m.open.clear();
  return ok && dialog.InitValues();
}

Bool ClickGadget(GeDialog& dialog, Int32 id, const BaseContainer& msg)
{
  C4DGadget* g = DialogAccess::Of(dialog).Find(id);
  if (!g || !EffectivelyEnabled(g)) return false;
  if (g->kind == "checkbox") g->value.SetInt32(g->value.GetBool() ? 0 : 1);
  return dialog.Command(id, msg);
}

Bool ChangeGadget(GeDialog& dialog, Int32 id, const GeData& value, const BaseContainer& msg)
{
  C4DGadget* g = DialogAccess::Of(dialog).Find(id);
  if (!g || !EffectivelyEnabled(g)) return false;
  if (IsChoice(g)) {
    bool known = false;
    for (const auto& e : g->children)
      if (value.GetType() == DA_LONG && e->id == value.GetInt32()) known = true;
    if (!known) return false;
  }
  if (g->kind == "checkbox")
    g->value.SetInt32(value.GetBool() ? 1 : 0);
  else
    g->value = value;
  return dialog.Command(id, msg);
}

std::vector<BitmapButtonCustomGui::Image> GetBitmapButtonImages(const GeDialog& dialog, Int32 id)
{
  const C4DGadget* g = DialogAccess::Of(dialog).Find(id);
  const BitmapButtonCustomGui* b = g ? dynamic_cast<const BitmapButtonCustomGui*>(g->gui.get()) : nullptr;
  return b ? b->GetImages() : std::vector<BitmapButtonCustomGui::Image>();
}

void SetDialogDriver(std::function<void(GeDialog&)> driver) { Driver() = std::move(driver); }

}  // namespace host
}  // namespace kirvo
