// Scripted modal dialogs, the gadget model, user areas, list views and the rename dialog.
#include "c4d_gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "c4d_basebitmap.h"
#include "c4d_baseselect.h"
#include "c4d_treeview.h"
#include "gui_state.h"
#include "host_state.h"
#include "kirvo_host_dialog.h"

using kirvo::host::Answer;
using kirvo::host::AnswerKind;

namespace {

// Radians in one degree: SetDegree multiplies degree limits by it, and ValueText divides by it to
// show degrees.
constexpr Float kDegree = 0.017453292519943295;

// Items keep insertion order, the selected ids stay sorted in the set, and dataChanged counts
// DataChanged calls.
struct ListViewData
{
  std::vector<std::pair<Int32, Int32>> columns;  // column id, LV_COLUMN_* kind
  std::vector<std::pair<Int32, BaseContainer>> items;
  std::set<Int32> selection;
  bool multiple = true;
  Int32 dataChanged = 0;

  // Position of the item with the id, found by a linear scan, or -1.
  Int32 IndexOf(Int32 id) const
  {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].first == id) return Int32(i);
    return -1;
  }
};

}  // namespace

// One node of a dialog's gadget tree. kind is the string the GeDialog Add calls give ("group",
// "checkbox", "entry" for the items of a choice, and so on). A gadget owns its children, while
// area is a user area it only points to, linked both ways with GeUserArea's gadget pointer.
class C4DGadget
{
public:
  ~C4DGadget();

  Int32 id = 0;
  std::string kind;
  String label;
  GeData value;
  bool enabled = true;
  Int32 flags = 0;
  Int32 initw = 0, inith = 0;
  // The range of a number for the user's changes (when hasRange), and how it is shown.
  bool hasRange = false;
  Float min = 0.0, max = 0.0;
  std::string format;  // "", "meter", "degree"
  Int32 customType = 0;
  std::unique_ptr<BaseCustomGui> gui;
  // Not owned; ~GeUserArea clears it, and this gadget's destructor detaches the area in turn.
  GeUserArea* area = nullptr;
  Int32 areaFlags = 0;
  std::unique_ptr<ListViewData> list;
  C4DGadget* parent = nullptr;
  std::vector<std::unique_ptr<C4DGadget>> children;
};

struct UserAreaAccess
{
  static void Detach(GeUserArea& ua)
  {
    ua._dialog = nullptr;
    ua._gadget = nullptr;
    ua._w = ua._h = 0;
  }
  static void Attach(GeUserArea& ua, GeDialog* d, C4DGadget* g)
  {
    ua._dialog = d;
    ua._gadget = g;
  }
  static C4DGadget* Gadget(const GeUserArea& ua) { return ua._gadget; }
  static void Record(GeUserArea& ua, const std::string& line) { ua._drawing.push_back(line); }
  static void ClearDrawing(GeUserArea& ua) { ua._drawing.clear(); }
  // Lays the area out at the given size (w or h below 0: from its minimum and the gadget's size).
  static void Layout(GeUserArea& ua, Int32 w, Int32 h)
  {
    // For example, a minimum of 50x20 with a gadget of initw 100 and inith 0 gives 100x20. The
    // area is told its size, its old drawing is dropped and DrawMsg paints from 0,0 to w-1,h-1, so
    // the drawing then holds exactly one pass.
    if (w < 0 || h < 0) {
      Int32 mw = 0, mh = 0;
      ua.GetMinSize(mw, mh);
      const C4DGadget* g = ua._gadget;
      w = std::max(mw, g ? g->initw : 0);
      h = std::max(mh, g ? g->inith : 0);
    }
    ua._w = w;
    ua._h = h;
    ua.Sized(w, h);
    ua._drawing.clear();
    ua.DrawMsg(0, 0, w - 1, h - 1, BaseContainer());
  }
};

// Breaks the link from the area, so it no longer points at this gadget once the gadget is dropped
// by LayoutFlushGroup or a new layout.
C4DGadget::~C4DGadget()
{
  if (area) UserAreaAccess::Detach(*area);
}

// Gadget tree of one dialog: root is an unlabelled group that Find never returns, and Add appends
// to the innermost open group.
struct GeDialog::Model
{
  C4DGadget root;
  std::vector<C4DGadget*> open;  // the open groups, innermost last; none: the top level
  bool closed = false;           // Close() was called, or the modal Open that showed it ended

  C4DGadget* Current() { return open.empty() ? &root : open.back(); }

  void Clear()
  {
    open.clear();
    root.children.clear();
  }

  // First gadget of the id in layout order; entries of choices are not gadgets.
  C4DGadget* Find(Int32 id) const
  {
    // Id 0, which separators use, never matches. The search is depth-first with children pushed in
    // reverse, so the first match in layout order wins.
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

  void Areas(C4DGadget* g, std::vector<GeUserArea*>& out)
  {
    if (g->area) out.push_back(g->area);
    for (auto& c : g->children) Areas(c.get(), out);
  }

  C4DGadget* Add(Int32 id, const char* kind, Int32 flags, const String& label, const GeData& value = GeData(),
                 Int32 initw = 0, Int32 inith = 0)
  {
    // The returned pointer stays valid while the parent keeps the child; FreeChildren,
    // LayoutFlushGroup and Clear destroy children.
    C4DGadget* parent = Current();
    std::unique_ptr<C4DGadget> g(new C4DGadget());
    g->id = id;
    g->kind = kind;
    g->flags = flags;
    g->label = label;
    g->value = value;
    g->initw = initw;
    g->inith = inith;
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

// The dialogs that take user actions and core messages, in the order they opened.
std::vector<GeDialog*>& OpenDialogs()
{
  static std::vector<GeDialog*> open;
  return open;
}

// Adds the dialog at most once.
void MarkOpen(GeDialog& d)
{
  DialogAccess::Of(d).closed = false;
  auto& open = OpenDialogs();
  if (std::find(open.begin(), open.end(), &d) == open.end()) open.push_back(&d);
}

// Also removes the dialog from the list so core messages no longer reach it; ~GeDialog calls this
// too.
void MarkClosed(GeDialog& d)
{
  DialogAccess::Of(d).closed = true;
  auto& open = OpenDialogs();
  open.erase(std::remove(open.begin(), open.end(), &d), open.end());
}

// One driver for all dialogs; a modal Open calls it after layout to make scripted clicks and
// changes.
std::function<void(GeDialog&)>& Driver()
{
  static std::function<void(GeDialog&)> driver;
  return driver;
}

// Disabled if the gadget or any gadget above it is disabled.
bool EffectivelyEnabled(const C4DGadget* g)
{
  for (; g; g = g->parent)
    if (!g->enabled) return false;
  return true;
}

bool IsChoice(const C4DGadget* g)
{
  return g->kind == "combobox" || g->kind == "radiogroup" || g->kind == "listbox" || g->kind == "popupbutton";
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
  out.format = g.format;
  for (const auto& c : g.children) out.children.push_back(Describe(*c));
  return out;
}

std::string Quoted(const String& s) { return "\"" + s.GetUtf8() + "\""; }

// Int32 and Int64 values are written as decimals, and strings are quoted. Floats get six
// significant digits, shown in degrees with " deg" for degree format (0.785398 gives "45 deg") or
// with " m" for meters. Any other type, such as a button's empty value, gives nothing.
std::string ValueText(const C4DGadget& g)
{
  const GeData& v = g.value;
  char buf[64];
  switch (v.GetType()) {
    case DA_LONG:
    case DA_LLONG: return std::to_string(v.GetInt64());
    case DA_REAL:
      std::snprintf(buf, sizeof buf, "%.6g", g.format == "degree" ? v.GetFloat() / kDegree : v.GetFloat());
      return std::string(buf) + (g.format == "degree" ? " deg" : g.format == "meter" ? " m" : "");
    case DA_STRING: return Quoted(v.GetString());
    default: return std::string();
  }
}

// Writes one line per gadget, indented two spaces per depth, for example: checkbox 1001 "Show" = 0
// disabled. Entries always show their label, even an empty one, and never a value. A list view's
// items follow its children one level deeper, with their column texts and a selected mark.
void Dump(const C4DGadget& g, int depth, std::vector<std::string>& out)
{
  const std::string indent(std::size_t(depth) * 2, ' ');
  std::string line = indent + g.kind + " " + std::to_string(g.id);
  if (!g.label.IsEmpty() || g.kind == "entry") line += " " + Quoted(g.label);
  std::string v = ValueText(g);
  if (!v.empty() && g.kind != "entry") line += " = " + v;
  if (g.customType) line += " gui " + std::to_string(g.customType);
  if (auto* b = dynamic_cast<const BitmapButtonCustomGui*>(g.gui.get()))
    if (!b->GetLinks().empty()) line += " link " + Quoted(b->GetLinkString()) + " " + Quoted(b->GetLinkText());
  if (!g.enabled) line += " disabled";
  out.push_back(line);
  for (const auto& c : g.children) Dump(*c, depth + 1, out);
  if (g.list) {
    for (const auto& it : g.list->items) {
      std::string item = indent + "  item " + std::to_string(it.first);
      for (const auto& col : g.list->columns) item += " " + Quoted(it.second.GetString(col.first));
      if (g.list->selection.count(it.first)) item += " selected";
      out.push_back(item);
    }
  }
}

// Meant for min <= max; a NaN value comes back as is, since both comparisons are false.
Float Clamp(Float v, Float min, Float max) { return v < min ? min : (v > max ? max : v); }

// Builds the gadgets of a parsed resource through the dialog's own layout calls.
void Build(GeDialog& d, const kirvo::internal::ResourceGadget& r)
{
  const String text(r.text);
  const Int32 f = r.flags;
  if (r.kind == "GROUP") {
    d.GroupBegin(r.id, f, r.cols, r.rows, text, 0, r.width, r.height);
    for (const auto& c : r.children) Build(d, c);
    d.GroupEnd();
  } else if (r.kind == "RADIOGROUP") {
    // The radio group is pushed as the open group by hand, so the radio buttons built next become
    // its children.
    d.AddRadioGroup(r.id, f);
    auto& m = DialogAccess::Of(d);
    m.open.push_back(m.Find(r.id));
    for (const auto& c : r.children) Build(d, c);
    m.open.pop_back();
  } else if (r.kind == "STATICTEXT") d.AddStaticText(r.id, f, r.width, r.height, text, BORDER_NONE);
  else if (r.kind == "EDITTEXT") d.AddEditText(r.id, f, r.width, r.height);
  else if (r.kind == "EDITNUMBER") r.arrows ? d.AddEditNumberArrows(r.id, f, r.width, r.height) : d.AddEditNumber(r.id, f, r.width, r.height);
  else if (r.kind == "CHECKBOX") d.AddCheckbox(r.id, f, r.width, r.height, text);
  else if (r.kind == "RADIOBUTTON") d.AddRadioButton(r.id, f, r.width, r.height, text);
  else if (r.kind == "COMBOBOX") d.AddComboBox(r.id, f, r.width, r.height);
  else if (r.kind == "LISTBOX") d.AddListBox(r.id, f, r.width, r.height);
  else if (r.kind == "POPUPBUTTON") d.AddPopupButton(r.id, f, r.width, r.height, text);
  else if (r.kind == "BUTTON") d.AddButton(r.id, f, r.width, r.height, text);
  else if (r.kind == "USERAREA") d.AddUserArea(r.id, f, r.width, r.height);
  else if (r.kind == "LISTVIEW") d.AddListView(r.id, f, r.width, r.height);
  else if (r.kind == "SEPARATOR") d.AddSeparatorH(r.width, f);
  else if (r.kind == "CUSTOMGUI") d.AddCustomGui(r.id, r.customType, text, f, r.width, r.height, BaseContainer());
  // Entries reach only choice gadgets, because AddChild refuses others. Disabling comes last, so
  // it applies to the finished gadget.
  for (const auto& e : r.entries) d.AddChild(r.id, e.first, String(e.second));
  if (r.disabled) d.Enable(r.id, false);
}

std::string Num(Int32 v) { return std::to_string(v); }

}  // namespace

// ---- custom GUIs ----------------------------------------------------------------------------------------------
BaseCustomGui::BaseCustomGui(Int32 type, Int32 gadgetId, const BaseContainer& settings)
  : _type(type), _gadgetId(gadgetId), _settings(settings)
{
}
BaseCustomGui::~BaseCustomGui() = default;

// Records the source name and size; the bitmap pointer is kept, not copied, and copybmp is only
// stored.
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

// A null argument keeps the previous link or text. Each call appends the current pair, so the list
// keeps the whole history.
void BitmapButtonCustomGui::SetLinkString(const String* link, const String* text)
{
  if (link) _link.link = *link;
  if (text) _link.text = *text;
  _links.push_back(_link);
}

// ---- user areas ---------------------------------------------------------------------------------------------
GeUserArea::GeUserArea() = default;
// Clears the gadget's link back so the gadget does not detach this area later.
GeUserArea::~GeUserArea()
{
  if (_gadget) _gadget->area = nullptr;
}
Bool GeUserArea::Init() { return true; }
// No minimum by default, so Layout falls back on the gadget's initw and inith.
Bool GeUserArea::GetMinSize(Int32& w, Int32& h)
{
  w = h = 0;
  return false;
}
void GeUserArea::Sized(Int32, Int32) {}
void GeUserArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {}
Bool GeUserArea::InputEvent(const BaseContainer&) { return false; }

// Lays the area out again at its natural size only while it is attached; a detached area keeps its
// drawing.
void GeUserArea::Redraw()
{
  if (_gadget) UserAreaAccess::Layout(*this, -1, -1);
}

Bool GeUserArea::OffScreenOn()
{
  _drawing.push_back("offscreen");
  return true;
}

// Each drawing call appends one text line, such as "pen 1.000 0.500 0.000" or "rect 0 0 99 19",
// which GetUserAreaDrawing returns.
void GeUserArea::DrawSetPen(const Vector& c)
{
  char buf[96];
  std::snprintf(buf, sizeof buf, "pen %.3f %.3f %.3f", c.x, c.y, c.z);
  _drawing.push_back(buf);
}

void GeUserArea::DrawSetPen(Int32 colorId) { _drawing.push_back("pen " + Num(colorId)); }

void GeUserArea::DrawSetPen(const GeData& color)
{
  if (color.GetType() == DA_VECTOR) DrawSetPen(color.GetVector());
  else DrawSetPen(color.GetInt32());
}

void GeUserArea::DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
  _drawing.push_back("rect " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2));
}

void GeUserArea::DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
  _drawing.push_back("line " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2));
}

void GeUserArea::DrawBitmap(const BaseBitmap* bmp, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y, Int32 w,
                            Int32 h, Int32 mode)
{
  std::string line = "bitmap ";
  line += bmp ? Quoted(bmp->GetSourceName()) + " " + Num(bmp->GetBw()) + "x" + Num(bmp->GetBh()) : std::string("none");
  line += " to " + Num(wx) + " " + Num(wy) + " " + Num(ww) + " " + Num(wh);
  line += " from " + Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h) + " mode " + Num(mode);
  _drawing.push_back(line);
}

void GeUserArea::DrawSetFont(Int32 fontId) { _drawing.push_back("font " + Num(fontId)); }
void GeUserArea::DrawSetTextCol(Int32 fg, Int32 bg) { _drawing.push_back("textcol " + Num(fg) + " " + Num(bg)); }

void GeUserArea::DrawText(const String& text, Int32 x, Int32 y, Int32 flags)
{
  _drawing.push_back("text " + Quoted(text) + " " + Num(x) + " " + Num(y) + " flags " + Num(flags));
}

Int32 GeUserArea::DrawGetFontHeight() const { return KIRVO_FONT_HEIGHT; }
// A fixed advance per character, so "abc" is three advances wide.
Int32 GeUserArea::DrawGetTextWidth(const String& text) const { return KIRVO_FONT_ADVANCE * text.GetLength(); }

// ---- dialogs ------------------------------------------------------------------------------------------------
GeDialog::GeDialog() : _model(new Model()) {}
// Leaves the open list, so later core messages do not reach a destroyed dialog.
GeDialog::~GeDialog() { MarkClosed(*this); }
Bool GeDialog::CreateLayout() { return true; }
Bool GeDialog::InitValues() { return true; }
Bool GeDialog::Command(Int32, const BaseContainer&) { return true; }
Bool GeDialog::CoreMessage(Int32, const BaseContainer&) { return true; }
Bool GeDialog::AskClose() { return false; }

// Resource gadgets are added to the current open group, after any gadgets already there.
Bool GeDialog::LoadDialogResource(Int32 id, GeResource*, Int32)
{
  kirvo::internal::DialogResource r;
  if (!kirvo::internal::LoadDialogResourceFile(id, &r)) return false;
  if (r.hasTitle) SetTitle(String(r.title));
  for (const auto& g : r.gadgets) Build(*this, g);
  return true;
}

Bool GeDialog::GroupBegin(Int32 id, Int32 flags, Int32, Int32, const String& title, Int32, Int32 initw, Int32 inith)
{
  // The group stays open, taking the following gadgets, until GroupEnd.
  _model->open.push_back(_model->Add(id, "group", flags, title, GeData(), initw, inith));
  return true;
}

Bool GeDialog::GroupEnd()
{
  if (_model->open.empty()) return false;
  _model->open.pop_back();
  return true;
}

C4DGadget* GeDialog::AddStaticText(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name, Int32)
{
  return _model->Add(id, "text", flags, name, GeData(name), initw, inith);
}
C4DGadget* GeDialog::AddEditText(Int32 id, Int32 flags, Int32 initw, Int32 inith, Int32)
{
  return _model->Add(id, "edittext", flags, String(), GeData(String()), initw, inith);
}
C4DGadget* GeDialog::AddEditNumber(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
  return _model->Add(id, "editnumber", flags, String(), GeData(Float(0.0)), initw, inith);
}
// Builds the same gadget as AddEditNumber; arrows are not modelled.
C4DGadget* GeDialog::AddEditNumberArrows(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
  return AddEditNumber(id, flags, initw, inith);
}
C4DGadget* GeDialog::AddCheckbox(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name)
{
  return _model->Add(id, "checkbox", flags, name, GeData(Int32(0)), initw, inith);
}
// The value becomes the id of the chosen radio button.
C4DGadget* GeDialog::AddRadioGroup(Int32 id, Int32 flags, Int32, Int32)
{
  return _model->Add(id, "radiogroup", flags, String(), GeData(Int32(0)));
}
C4DGadget* GeDialog::AddRadioButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name)
{
  return _model->Add(id, "radiobutton", flags, name, GeData(Int32(0)), initw, inith);
}
C4DGadget* GeDialog::AddComboBox(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
  return _model->Add(id, "combobox", flags, String(), GeData(Int32(0)), initw, inith);
}
C4DGadget* GeDialog::AddListBox(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
  return _model->Add(id, "listbox", flags, String(), GeData(Int32(0)), initw, inith);
}
C4DGadget* GeDialog::AddPopupButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name)
{
  return _model->Add(id, "popupbutton", flags, name, GeData(), initw, inith);
}

// Entries are children of kind "entry", added only under choice gadgets. Find skips them, so their
// ids may repeat gadget ids.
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

C4DGadget* GeDialog::AddButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name)
{
  return _model->Add(id, "button", flags, name, GeData(), initw, inith);
}
C4DGadget* GeDialog::AddUserArea(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
  return _model->Add(id, "userarea", flags, String(), GeData(), initw, inith);
}
C4DGadget* GeDialog::AddListView(Int32 id, Int32 flags, Int32 initw, Int32 inith)
{
  C4DGadget* g = _model->Add(id, "listview", flags, String(), GeData(), initw, inith);
  g->list.reset(new ListViewData());
  return g;
}
C4DGadget* GeDialog::AddSeparatorH(Int32 initw, Int32 flags) { return _model->Add(0, "separator", flags, String(), GeData(), initw); }

C4DGadget* GeDialog::AddCustomGui(Int32 id, Int32 pluginid, const String& name, Int32 flags, Int32 minw, Int32 minh,
                                  const BaseContainer& customdata)
{
  // Non-positive plugin ids add nothing. Bitmap buttons and tree views get their own class; any
  // other id gets a plain BaseCustomGui.
  if (pluginid <= 0) return nullptr;
  std::unique_ptr<BaseCustomGui> gui;
  if (pluginid == CUSTOMGUI_BITMAPBUTTON) gui.reset(new BitmapButtonCustomGui(pluginid, id, customdata));
  else if (pluginid == CUSTOMGUI_TREEVIEW) gui.reset(new TreeViewCustomGui(pluginid, id, customdata));
  else gui.reset(new BaseCustomGui(pluginid, id, customdata));
  C4DGadget* g = _model->Add(id, "customgui", flags, name, GeData(), minw, minh);
  g->customType = pluginid;
  g->gui = std::move(gui);
  return g;
}

// Empties the group, destroying its gadgets and detaching their user areas. It then makes the
// group the only open one, so the next Add calls refill it.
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
  // Closes every open group, ending a refill begun by LayoutFlushGroup.
  if (!_model->Find(id)) return false;
  _model->open.clear();
  return true;
}

// An area moves rather than being shared: its old gadget loses it, and an area already on this
// gadget is detached, with its size reset to 0x0, before Init runs.
Bool GeDialog::AttachUserArea(GeUserArea& ua, Int32 id, Int32 userareaflags)
{
  C4DGadget* g = _model->Find(id);
  if (!g || g->kind != "userarea") return false;
  if (C4DGadget* old = UserAreaAccess::Gadget(ua)) old->area = nullptr;
  if (g->area) UserAreaAccess::Detach(*g->area);
  g->area = &ua;
  g->areaFlags = userareaflags;
  UserAreaAccess::Attach(ua, this, g);
  ua.Init();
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

// min > max means no range. Otherwise the value is clamped and the range kept for later user
// changes, so SetInt32(id, 15, 0, 10) stores 10. Any meter or degree format is cleared.
Bool GeDialog::SetInt32(Int32 id, Int32 value, Int32 min, Int32 max, Int32)
{
  C4DGadget* g = _model->Find(id);
  if (!g) return false;
  if (min <= max) value = value < min ? min : (value > max ? max : value);
  g->hasRange = min <= max;
  g->min = min;
  g->max = max;
  g->format.clear();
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
  if (min <= max) value = Clamp(value, min, max);
  g->hasRange = min <= max;
  g->min = min;
  g->max = max;
  g->format.clear();
  g->value.SetFloat(value);
  return true;
}

// SetFloat clears the format, so meter is set after it.
Bool GeDialog::SetMeter(Int32 id, Float value, Float min, Float max, Float step)
{
  if (!SetFloat(id, value, min, max, step)) return false;
  _model->Find(id)->format = "meter";
  return true;
}

Bool GeDialog::SetDegree(Int32 id, Float radians, Float minDegrees, Float maxDegrees, Float stepDegrees)
{
  // The value comes in radians but the limits in degrees, converted here, so SetDegree(id, 1.0, 0,
  // 90) keeps 1.0 within 0..1.5708. Inverted or overflowing limits pass 1.0 and 0.0, which
  // SetFloat reads as no range.
  const bool range = minDegrees <= maxDegrees && std::isfinite(minDegrees * kDegree) && std::isfinite(maxDegrees * kDegree);
  if (!SetFloat(id, radians, range ? minDegrees * kDegree : 1.0, range ? maxDegrees * kDegree : 0.0, stepDegrees * kDegree))
    return false;
  _model->Find(id)->format = "degree";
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

// False for an unknown id as well as for a gadget disabled itself or through a parent.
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

// Without a scripted dialog answer, or when layout fails, nothing more runs and the result is
// false. Otherwise the driver acts, and then IDC_OK or IDC_CANCEL is sent unless the dialog closed
// or the answer is DialogClose. If the dialog is still open, AskClose may refuse. The result is
// true only for an OK answer that AskClose did not refuse, or whatever Close set if the dialog
// closed itself.
Bool GeModalDialog::Open(Int32, Int32, Int32, Int32, Bool)
{
  _result = false;
  Answer a;
  bool scripted = kirvo::internal::TakeAnswer(
    [](const Answer& x) {
      return x.kind == AnswerKind::DialogOk || x.kind == AnswerKind::Ok || x.kind == AnswerKind::DialogCancel ||
             x.kind == AnswerKind::Cancel || x.kind == AnswerKind::DialogClose;
    },
    &a);
  kirvo::host::PromptRecord r;
  r.kind = "dialog";
  r.text = _title.GetUtf8();
  r.scripted = scripted;
  auto& m = DialogAccess::Of(*this);
  if (scripted && kirvo::host::LayoutDialog(*this)) {
    // Read again, because CreateLayout or InitValues may have set the title.
    r.text = _title.GetUtf8();
    // A copy: the driver may replace itself.
    std::function<void(GeDialog&)> driver = Driver();
    if (driver) driver(*this);
    const bool confirm = a.kind == AnswerKind::DialogOk || a.kind == AnswerKind::Ok;
    if (!m.closed && a.kind != AnswerKind::DialogClose) Command(confirm ? IDC_OK : IDC_CANCEL, BaseContainer());
    if (!m.closed) {
      const bool refused = AskClose();
      _result = confirm && !refused;
    }
  }
  // In every case the dialog ends closed and off the open list before the record is written.
  MarkClosed(*this);
  r.answer = _result ? 1 : 0;
  kirvo::internal::RecordPrompt(r);
  return _result;
}

// Only the first call counts; a second returns false and keeps the first result.
Bool GeModalDialog::Close(Bool result)
{
  auto& m = DialogAccess::Of(*this);
  if (m.closed) return false;
  MarkClosed(*this);
  _result = result;
  return true;
}

// ---- simple list view ---------------------------------------------------------------------------------------
namespace {
// Null when there is no dialog, no gadget of the id, or no list on it. Each view call goes through
// this, so the view follows the dialog's current layout.
ListViewData* ListOf(GeDialog* d, Int32 id)
{
  if (!d) return nullptr;
  C4DGadget* g = DialogAccess::Of(*d).Find(id);
  return g ? g->list.get() : nullptr;
}
}  // namespace

SimpleListView::SimpleListView() = default;
SimpleListView::~SimpleListView() = default;

Bool SimpleListView::AttachListView(GeDialog* dialog, Int32 id)
{
  if (!ListOf(dialog, id)) return false;
  _dialog = dialog;
  _id = id;
  return true;
}

// Takes the first `columns` entries of layout: each entry id becomes a column id, and its Int32
// value the column kind.
Bool SimpleListView::SetLayout(Int32 columns, const BaseContainer& layout)
{
  ListViewData* l = ListOf(_dialog, _id);
  if (!l || columns < 0 || columns > layout.GetCount()) return false;
  l->columns.clear();
  for (Int32 i = 0; i < columns; ++i) l->columns.emplace_back(layout.GetIndexId(i), layout.GetIndexData(i)->GetInt32());
  return true;
}

Bool SimpleListView::SetItem(Int32 id, const BaseContainer& data)
{
  ListViewData* l = ListOf(_dialog, _id);
  if (!l) return false;
  const Int32 at = l->IndexOf(id);
  // An existing id is replaced in place, keeping its position; a new id goes to the end.
  if (at >= 0) l->items[std::size_t(at)].second = data;
  else l->items.emplace_back(id, data);
  return true;
}

Bool SimpleListView::GetItem(Int32 id, BaseContainer* data) const
{
  ListViewData* l = ListOf(_dialog, _id);
  const Int32 at = l ? l->IndexOf(id) : -1;
  if (at < 0) return false;
  if (data) *data = l->items[std::size_t(at)].second;
  return true;
}

Int32 SimpleListView::GetItemCount() const
{
  ListViewData* l = ListOf(_dialog, _id);
  return l ? Int32(l->items.size()) : 0;
}

Bool SimpleListView::RemoveItem(Int32 id)
{
  ListViewData* l = ListOf(_dialog, _id);
  const Int32 at = l ? l->IndexOf(id) : -1;
  if (at < 0) return false;
  l->items.erase(l->items.begin() + at);
  l->selection.erase(id);
  return true;
}

Int32 SimpleListView::GetSelection(BaseSelect* selection) const
{
  ListViewData* l = ListOf(_dialog, _id);
  // selection is emptied even when there is no list; the return value counts the selected ids.
  if (selection) selection->DeselectAll();
  if (!l) return 0;
  if (selection)
    for (Int32 id : l->selection) selection->Select(id);
  return Int32(l->selection.size());
}

Bool SimpleListView::SetSelection(const BaseSelect* selection)
{
  ListViewData* l = ListOf(_dialog, _id);
  if (!l || !selection) return false;
  l->selection.clear();
  // Ids with no item are skipped; with single selection only the first known id is kept.
  for (Int32 id : selection->GetAll()) {
    if (l->IndexOf(id) < 0) continue;
    l->selection.insert(id);
    if (!l->multiple) break;
  }
  return true;
}

void SimpleListView::DataChanged()
{
  if (ListViewData* l = ListOf(_dialog, _id)) ++l->dataChanged;
}

Int32 SimpleListView::GetProperty(Int32 id) const
{
  ListViewData* l = ListOf(_dialog, _id);
  return (l && id == SLV_MULTIPLESELECTION) ? (l->multiple ? 1 : 0) : 0;
}

Bool SimpleListView::SetProperty(Int32 id, Int32 value)
{
  ListViewData* l = ListOf(_dialog, _id);
  if (!l || id != SLV_MULTIPLESELECTION) return false;
  l->multiple = value != 0;
  // Turning multiple selection off keeps only the lowest selected id, since the set is ordered.
  if (!l->multiple && l->selection.size() > 1) l->selection.erase(std::next(l->selection.begin()), l->selection.end());
  return true;
}

// ---- rename dialog ------------------------------------------------------------------------------------------
Bool RenameDialog(String* name)
{
  // A Text answer confirms and sets the name; Ok or DialogOk confirm and keep it; cancel or close
  // refuse. With a null name nothing changes and the result is false. The record keeps the old
  // name as text and the new one as file.
  Answer a;
  const bool scripted = kirvo::internal::TakeAnswer(
    [](const Answer& x) {
      return x.kind == AnswerKind::Text || x.kind == AnswerKind::Ok || x.kind == AnswerKind::DialogOk ||
             x.kind == AnswerKind::Cancel || x.kind == AnswerKind::DialogCancel || x.kind == AnswerKind::DialogClose;
    },
    &a);
  const bool confirm = scripted && (a.kind == AnswerKind::Text || a.kind == AnswerKind::Ok || a.kind == AnswerKind::DialogOk);
  kirvo::host::PromptRecord r;
  r.kind = "rename";
  r.text = name ? name->GetUtf8() : std::string();
  r.scripted = scripted;
  r.answer = confirm ? 1 : 0;
  if (confirm && a.kind == AnswerKind::Text && name) *name = String(a.text);
  r.file = confirm && name ? name->GetUtf8() : std::string();
  kirvo::internal::RecordPrompt(r);
  return confirm && name;
}

// ---- control API ------------------------------------------------------------------------------------------------
namespace kirvo {
namespace internal {
void ResetDialogs()
{
  // Forgets the driver and every open dialog, without closing them or touching their gadgets.
  Driver() = nullptr;
  OpenDialogs().clear();
}

void ClearUserAreaDrawing(GeUserArea& area) { UserAreaAccess::ClearDrawing(area); }

void DeliverCoreMessageToDialogs(Int32 id, const BaseContainer& msg)
{
  // A copy: a dialog may close (or another open) while it handles the message.
  const std::vector<GeDialog*> targets = OpenDialogs();
  for (GeDialog* d : targets) {
    const auto& open = OpenDialogs();
    // Each dialog is checked again, so one that closed while an earlier dialog handled the message
    // is skipped.
    if (std::find(open.begin(), open.end(), d) != open.end()) Shielded(false, [&] { return d->CoreMessage(id, msg); });
  }
}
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

// Rebuilds the tree from scratch: the old gadgets go, the dialog is marked open before
// CreateLayout, and groups left open are closed. InitValues then runs, and every user area is laid
// out at its natural size. Returns false if CreateLayout or InitValues fails.
Bool LayoutDialog(GeDialog& dialog)
{
  auto& m = DialogAccess::Of(dialog);
  m.Clear();
  MarkOpen(dialog);
  Bool ok = dialog.CreateLayout();
  m.open.clear();
  if (!ok || !dialog.InitValues()) return false;
  std::vector<GeUserArea*> areas;
  m.Areas(&m.root, areas);
  for (GeUserArea* a : areas) UserAreaAccess::Layout(*a, -1, -1);
  return true;
}

namespace {
// Null for an unknown id, a disabled gadget (itself or through a parent) or a closed dialog, so
// user actions on these do nothing.
C4DGadget* Actionable(GeDialog& dialog, Int32 id)
{
  auto& m = DialogAccess::Of(dialog);
  C4DGadget* g = m.Find(id);
  return (g && EffectivelyEnabled(g) && !m.closed) ? g : nullptr;
}

// Inside a radio group, every button is cleared, the chosen one is set to 1 and the group takes
// its id, and the command goes out under the group's id. A button outside any group is just set to
// 1 and sends its own id.
Bool ChooseRadio(GeDialog& dialog, C4DGadget* g, const BaseContainer& msg)
{
  C4DGadget* group = g->parent && g->parent->kind == "radiogroup" ? g->parent : nullptr;
  if (group) {
    for (auto& c : group->children)
      if (c->kind == "radiobutton") c->value.SetInt32(0);
    group->value.SetInt32(g->id);
  }
  g->value.SetInt32(1);
  return dialog.Command(group ? group->id : g->id, msg);
}
}  // namespace

Bool ClickGadget(GeDialog& dialog, Int32 id, const BaseContainer& msg)
{
  C4DGadget* g = Actionable(dialog, id);
  if (!g) return false;
  if (g->kind == "radiobutton") return ChooseRadio(dialog, g, msg);
  // A checkbox toggles before the command; other kinds only send the command.
  if (g->kind == "checkbox") g->value.SetInt32(g->value.GetBool() ? 0 : 1);
  return dialog.Command(id, msg);
}

Bool ChangeGadget(GeDialog& dialog, Int32 id, const GeData& value, const BaseContainer& msg)
{
  C4DGadget* g = Actionable(dialog, id);
  if (!g) return false;
  // A choice accepts only an Int32 naming one of its children: a labelled entry, or another child
  // gadget such as a radio button, which a radio group then chooses.
  if (IsChoice(g)) {
    bool known = false;
    for (const auto& e : g->children)
      if (value.GetType() == DA_LONG && e->id == value.GetInt32() && (e->kind != "entry" || !e->label.IsEmpty()))
        known = true;
    if (!known) return false;
    if (g->kind == "radiogroup") {
      for (auto& c : g->children)
        if (c->kind == "radiobutton" && c->id == value.GetInt32()) return ChooseRadio(dialog, c.get(), msg);
    }
  }
  if (g->kind == "radiobutton") {
    if (!value.GetBool()) return false;  // a radio button is turned off only by choosing another
    return ChooseRadio(dialog, g, msg);
  }
  if (g->kind == "popupbutton") {
    // A pop-up keeps no value: the chosen entry comes with the command.
    BaseContainer m(msg);
    m.SetInt32(BFM_ACTION_VALUE, value.GetInt32());
    return dialog.Command(id, m);
  }
  if (g->kind == "checkbox") {
    g->value.SetInt32(value.GetBool() ? 1 : 0);
  } else if (g->kind == "editnumber" && g->hasRange && (value.GetType() == DA_REAL || value.GetType() == DA_LONG)) {
    const Float v = value.GetFloat();
    if (g->value.GetType() == DA_LONG && value.GetType() == DA_LONG)
      g->value.SetInt32(Int32(Clamp(v, g->min, g->max)));
    else
      g->value.SetFloat(std::isnan(v) ? v : Clamp(v, g->min, g->max));
  } else {
    g->value = value;
  }
  return dialog.Command(id, msg);
}

// Either every id is accepted or none is: more than one id under single selection, or any id
// without an item, is refused. The command carries the first id, or -1 for an empty selection.
Bool SelectListViewItems(GeDialog& dialog, Int32 id, const std::vector<Int32>& items, const BaseContainer& msg)
{
  C4DGadget* g = Actionable(dialog, id);
  if (!g || !g->list) return false;
  ListViewData& l = *g->list;
  if (!l.multiple && items.size() > 1) return false;
  for (Int32 item : items)
    if (l.IndexOf(item) < 0) return false;
  l.selection = std::set<Int32>(items.begin(), items.end());
  BaseContainer m(msg);
  m.SetInt32(BFM_ACTION_VALUE, LV_SIMPLE_SELECTIONCHANGED);
  m.SetInt32(LV_SIMPLE_ITEM_ID, items.empty() ? -1 : items.front());
  return dialog.Command(id, m);
}

ListViewState GetListViewState(const GeDialog& dialog, Int32 id)
{
  // exists stays false when the id is not a list view.
  ListViewState out;
  const C4DGadget* g = DialogAccess::Of(dialog).Find(id);
  if (!g || !g->list) return out;
  out.exists = true;
  out.columns = g->list->columns;
  out.items = g->list->items;
  out.selection.assign(g->list->selection.begin(), g->list->selection.end());
  out.multipleSelection = g->list->multiple;
  out.dataChanged = g->list->dataChanged;
  return out;
}

std::vector<std::string> GetUserAreaDrawing(const GeDialog& dialog, Int32 id)
{
  const C4DGadget* g = DialogAccess::Of(dialog).Find(id);
  return (g && g->area) ? g->area->GetDrawing() : std::vector<std::string>();
}

// A negative width or height gives the natural size, as after layout.
Bool LayoutUserArea(GeDialog& dialog, Int32 id, Int32 width, Int32 height)
{
  C4DGadget* g = DialogAccess::Of(dialog).Find(id);
  if (!g || !g->area) return false;
  UserAreaAccess::Layout(*g->area, width, height);
  return true;
}

std::vector<BitmapButtonCustomGui::Image> GetBitmapButtonImages(const GeDialog& dialog, Int32 id)
{
  const C4DGadget* g = DialogAccess::Of(dialog).Find(id);
  const BitmapButtonCustomGui* b = g ? dynamic_cast<const BitmapButtonCustomGui*>(g->gui.get()) : nullptr;
  return b ? b->GetImages() : std::vector<BitmapButtonCustomGui::Image>();
}

std::vector<BitmapButtonCustomGui::Link> GetHyperLinks(const GeDialog& dialog, Int32 id)
{
  const C4DGadget* g = DialogAccess::Of(dialog).Find(id);
  const BitmapButtonCustomGui* b = g ? dynamic_cast<const BitmapButtonCustomGui*>(g->gui.get()) : nullptr;
  return b ? b->GetLinks() : std::vector<BitmapButtonCustomGui::Link>();
}

// True until Close or the end of a modal Open, and again after the next layout.
Bool IsDialogOpen(const GeDialog& dialog) { return !DialogAccess::Of(dialog).closed; }

// An empty function removes the driver.
void SetDialogDriver(std::function<void(GeDialog&)> driver) { Driver() = std::move(driver); }

}  // namespace host
}  // namespace kirvo
