// Kirvo host layer: dialogs (scripted, headless) and their gadget model.
//
// Host decisions:
// - A modal dialog's Open() takes a dialog answer from the FRONT of the scripted answer queue
//   (kirvo_host.h: DialogOk/Ok fit as "confirm", DialogCancel/Cancel as "cancel"). With no fitting
//   answer at the front it fails at once: answers false without calling CreateLayout().
// - With an answer: the gadget model is emptied, CreateLayout() and InitValues() run (false from
//   either: Open answers false), then the dialog driver of the tests (kirvo_host_dialog.h), then
//   Command(IDC_OK or IDC_CANCEL, empty container), then AskClose(); Open answers true exactly when
//   the answer was "confirm" and AskClose() did not refuse (refusing: Open answers false).
//   GetResult() gives the same. The gadgets stay after Open, for the tests to read.
// - Every Open is recorded (kirvo_host.h GetPromptLog, kind "dialog").
// - Gadget model: every Add* call of the layout adds a gadget (id, kind, label, value, enabled,
//   children) to the group that is open (GroupBegin/GroupEnd nest; a GroupEnd without an open group
//   answers false). AddChild adds an entry (kind "entry") to a combo box or radio group.
//   LayoutFlushGroup(id) empties a group and makes it the open group until LayoutChanged(id).
// - Gadgets are found by id in layout order (depth first); id 0 is anonymous and never found.
//   Value setters and getters, Enable and FindCustomGui answer false / nullptr for an id with no
//   gadget; getters then leave their argument unchanged.
// - Values: static and edit texts hold a String (a static text starts with its label), check boxes
//   Int32 0/1, numbers Int32 or Float (as last set), combo boxes and radio groups the Int32 id of
//   the chosen entry. Getters convert between Int32, Float and Bool as GeData does; GetString of a
//   non-String value answers the empty String. SetInt32/SetFloat clamp into [min, max] when
//   min <= max (NaN is stored as it is).
// - Custom GUIs: AddCustomGui(id, type, ...) makes a gadget of kind "customgui" that owns a GUI
//   object of the type (a BitmapButtonCustomGui for CUSTOMGUI_BITMAPBUTTON, a plain BaseCustomGui
//   otherwise). FindCustomGui(id, type) answers it only when the type matches, else nullptr.
// - A bitmap button's image setter records its two arguments (kirvo_host_dialog.h) and never keeps
//   the caller's bitmap: the caller owns it whatever the copy flag says.
#pragma once

#include <memory>
#include <vector>

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"

class BaseBitmap;
class C4DGadget;  // a gadget of the model (opaque)

enum : Int32
{
  IDC_OK = 1,
  IDC_CANCEL = 2,
};

// Layout flags (recorded, not interpreted).
enum : Int32
{
  BFH_CENTER = 0,
  BFH_LEFT = 1 << 0,
  BFH_RIGHT = 1 << 1,
  BFH_SCALEFIT = 1 << 2,
  BFV_CENTER = 0,
  BFV_TOP = 1 << 3,
  BFV_BOTTOM = 1 << 4,
  BFV_SCALEFIT = 1 << 5,
  BORDER_NONE = 0,
};

enum : Int32
{
  CUSTOMGUI_TREEVIEW = 1000475,
  CUSTOMGUI_BITMAPBUTTON = 1009180,
};

// The GUI object of a custom GUI gadget; owned by the dialog.
class KIRVO_API BaseCustomGui
{
public:
  BaseCustomGui(Int32 type, Int32 gadgetId, const BaseContainer& settings);
  virtual ~BaseCustomGui();
  BaseCustomGui(const BaseCustomGui&) = delete;
  BaseCustomGui& operator=(const BaseCustomGui&) = delete;
  Int32 GetType() const { return _type; }
  Int32 GetGadgetId() const { return _gadgetId; }
  // The settings container given to AddCustomGui.
  const BaseContainer& GetSettings() const { return _settings; }

private:
  Int32 _type;
  Int32 _gadgetId;
  BaseContainer _settings;
};

class KIRVO_API BitmapButtonCustomGui : public BaseCustomGui
{
public:
  struct Image
  {
    const BaseBitmap* bitmap = nullptr;  // identity only, never read after the call
    Int32 iconId = 0;                    // the icon id for the icon form, 0 for a bitmap
    String source;                       // the bitmap's source name at the call
    Int32 width = 0, height = 0;         // the bitmap's size at the call
    Bool copy = true;                    // the second argument
  };
  using BaseCustomGui::BaseCustomGui;
  // The image setter: a bitmap (or a registered icon id) and the copy flag. Answers false for a
  // nullptr bitmap (nothing is recorded).
  Bool SetImage(BaseBitmap* bmp, Bool copybmp = true);
  Bool SetImage(Int32 iconId, Bool copybmp = true);
  const std::vector<Image>& GetImages() const { return _images; }

private:
  std::vector<Image> _images;
};

class KIRVO_API GeDialog
{
public:
  GeDialog();
  virtual ~GeDialog();
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  virtual Bool CreateLayout();
  virtual Bool InitValues();
  virtual Bool Command(Int32 id, const BaseContainer& msg);
  // Answer true to refuse closing.
  virtual Bool AskClose();
  void SetTitle(const String& title) { _title = title; }
  const String& GetTitle() const { return _title; }

  // ---- layout ----
  Bool GroupBegin(Int32 id, Int32 flags, Int32 cols, Int32 rows, const String& title, Int32 groupflags,
                  Int32 initw = 0, Int32 inith = 0);
  Bool GroupEnd();
  C4DGadget* AddStaticText(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name, Int32 borderstyle);
  C4DGadget* AddEditText(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0, Int32 editflags = 0);
  C4DGadget* AddEditNumber(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddEditNumberArrows(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddCheckbox(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name);
  C4DGadget* AddRadioGroup(Int32 id, Int32 flags, Int32 columns = 1, Int32 rows = 0);
  C4DGadget* AddComboBox(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  // An entry of a combo box or radio group; false when `id` is neither.
  Bool AddChild(Int32 id, Int32 subid, const String& child);
  // Removes the entries of a combo box or radio group.
  Bool FreeChildren(Int32 id);
  C4DGadget* AddButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name);
  C4DGadget* AddUserArea(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddListView(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddSeparatorH(Int32 initw, Int32 flags = BFH_SCALEFIT);
  C4DGadget* AddCustomGui(Int32 id, Int32 pluginid, const String& name, Int32 flags, Int32 minw, Int32 minh,
                          const BaseContainer& customdata);
  Bool LayoutFlushGroup(Int32 id);
  Bool LayoutChanged(Int32 id);

  // ---- values ----
  Bool SetString(Int32 id, const String& text);
  Bool GetString(Int32 id, String& text) const;
  Bool SetInt32(Int32 id, Int32 value, Int32 min = -LIMIT_INT32_MAX - 1, Int32 max = LIMIT_INT32_MAX, Int32 step = 1);
  Bool GetInt32(Int32 id, Int32& value) const;
  Bool SetFloat(Int32 id, Float value, Float min = -1.0e308, Float max = 1.0e308, Float step = 1.0);
  Bool GetFloat(Int32 id, Float& value) const;
  Bool SetBool(Int32 id, Bool value);
  Bool GetBool(Int32 id, Bool& value) const;
  Bool Enable(Int32 id, Bool enabled);
  // False when the gadget or one of its groups is disabled, or there is no such gadget.
  Bool IsEnabled(Int32 id) const;
  // The custom GUI of the gadget when it is of that type, else nullptr.
  BaseCustomGui* FindCustomGui(Int32 id, Int32 pluginid);

protected:
  String _title;

private:
  friend struct DialogAccess;
  struct Model;
  std::unique_ptr<Model> _model;
};

class KIRVO_API GeModalDialog : public GeDialog
{
public:
  Bool Open(Int32 xpos = -1, Int32 ypos = -1, Int32 defaultw = 0, Int32 defaulth = 0);
  Bool GetResult() const { return _result; }

private:
  Bool _result = false;
};
