// Kirvo host layer: dialogs (scripted, headless), their gadget model, dialog resources, user areas,
// custom GUIs, the simple list view and the rename dialog.
//
// Host decisions:
// - A modal dialog's Open() takes a dialog answer from the FRONT of the scripted answer queue
//   (kirvo_host.h: DialogOk/Ok fit as "confirm", DialogCancel/Cancel as "cancel", DialogClose as
//   "the window is closed"). With no fitting answer at the front it fails at once: answers false
//   without calling CreateLayout().
// - With an answer: the gadget model is emptied, CreateLayout() and InitValues() run (false from
//   either: Open answers false), the attached user areas are laid out and drawn, then the dialog
//   driver of the tests (kirvo_host_dialog.h) runs while the dialog is open. When the dialog is
//   still open after the driver, the answer closes it: "confirm" sends Command(IDC_OK), "cancel"
//   Command(IDC_CANCEL), "close" calls AskClose() only. A dialog that calls Close(result) (in a
//   command, during the driver or on the closing command) is closed with that result. A dialog still
//   open after the closing command is closed by the host: the result is true exactly when the
//   answer was "confirm" and AskClose() did not refuse. GetResult() gives Open's answer. The gadgets
//   stay after Open, for the tests to read; user actions on a closed dialog are refused.
// - Every Open is recorded (kirvo_host.h GetPromptLog, kind "dialog").
// - Gadget model: every Add* call of the layout (and every gadget of a loaded dialog resource) adds
//   a gadget (id, kind, label, value, enabled, children) to the group that is open
//   (GroupBegin/GroupEnd nest; a GroupEnd without an open group answers false). AddChild adds an
//   entry (kind "entry") to a combo box, list box, pop-up button or radio group; an entry with an
//   empty text is a separator line, which the user cannot choose. LayoutFlushGroup(id) empties a group and makes it
//   the open group until LayoutChanged(id).
// - Gadgets are found by id in layout order (depth first); id 0 is anonymous and never found.
//   Value setters and getters, Enable and FindCustomGui answer false / nullptr for an id with no
//   gadget; getters then leave their argument unchanged.
// - Values: static and edit texts hold a String (a static text starts with its label), check boxes
//   and radio buttons Int32 0/1, numbers Int32 or Float (as last set), combo boxes, list boxes and
//   radio groups the Int32 id of the chosen entry or radio button. Getters convert between Int32,
//   Float and Bool as GeData does; GetString of a non-String value answers the empty String.
//   SetInt32/SetFloat/SetMeter clamp into [min, max] when min <= max (NaN is stored as it is) and
//   keep the range for the user's changes. SetDegree takes radians and stores radians (GetFloat
//   answers radians); its min, max and step are in degrees, as the gadget shows them.
// - A pop-up button keeps no value: the user's choice of an entry reports Command(id) with
//   BFM_ACTION_VALUE = the entry's id in the message.
// - Core messages (SpecialEventAdd) reach every open dialog's CoreMessage (dialogs laid out by a
//   modal Open or kirvo_host_dialog.h LayoutDialog and not closed since), in the order they opened,
//   after the message plug-ins (kirvo_host.h DeliverCoreMessages).
// - Radio buttons (AddRadioButton inside a radio group): a click turns the button on, its sibling
//   buttons off, sets the group's value to the button's id and reports Command(group id); outside a
//   radio group the button reports under its own id. SetBool on a button sets only that button.
// - Custom GUIs: AddCustomGui(id, type, ...) makes a gadget of kind "customgui" that owns a GUI
//   object of the type. Type 1009180 is one GUI that serves both the bitmap button
//   (CUSTOMGUI_BITMAPBUTTON) and the static hyperlink (CUSTOMGUI_HYPER_LINK_STATIC): its class
//   BitmapButtonCustomGui (also named HyperLinkCustomGui) records every image and every link set on
//   it. Type 1000475 (CUSTOMGUI_TREEVIEW) is the tree view, TreeViewCustomGui (c4d_treeview.h).
//   Other types get a plain BaseCustomGui. FindCustomGui(id, type) answers the GUI only when the
//   type matches, else nullptr.
// - A bitmap button's image setter records its two arguments (kirvo_host_dialog.h) and never keeps
//   the caller's bitmap: the caller owns it whatever the copy flag says.
// - User areas: see GeUserArea below. List views: see SimpleListView below.
// - RenameDialog(&name) is scripted like a modal dialog: a Text answer confirms with its text as the
//   new name; Ok/DialogOk confirm the name as it is; Cancel/DialogCancel/DialogClose cancel; with
//   nothing fitting at the front it answers false at once. Recorded as prompt kind "rename".
//
// Dialog resources (our own text format), loaded by GeDialog::LoadDialogResource(id, lr, flags):
//   <res>/dialogs/*.res, where <res> is the plug-in's resource folder that GeResource::Init (or
//   kirvo::host::LoadResourceFolder) loaded. The files are read at each LoadDialogResource call, in
//   name order, until one whose first statement is "DIALOG <id>" with the asked id; that file is then
//   parsed whole. A malformed file makes the call answer false with nothing added to the dialog and
//   prints one console line "Resource error: <file>:<line>: <reason>". No file of the id: false,
//   nothing printed. lr and flags are not used (one resource folder per host).
//   UTF-8 text, one statement per line; blank lines and lines starting with '#' or "//" are ignored.
//   Words are separated by blanks; texts are in double quotes with the escapes of the string table
//   (c4d_resource.h). Ids are decimal Int32; 0 is an anonymous gadget; any other id may appear only
//   once in a dialog.
//     DIALOG <id> <NAME> ["title"]            first statement: the dialog's id, name and title
//     GROUP <id> ["title"] [COLS n] [ROWS n]  a group; the gadgets up to its END belong to it
//     END                                     closes the innermost GROUP or RADIOGROUP
//     STATICTEXT <id> ["text"]                a static text
//     EDITTEXT <id>                           a text field
//     EDITNUMBER <id> [ARROWS]                a number field
//     CHECKBOX <id> ["text"]                  a check box
//     RADIOGROUP <id>                         a radio group, up to its END: RADIOBUTTON or CHILD lines
//     RADIOBUTTON <id> ["text"]               a radio button (directly inside a RADIOGROUP only)
//     COMBOBOX <id>                           a drop-down list; its CHILD lines follow it
//     LISTBOX <id>                            a list of text lines; its CHILD lines follow it
//     POPUPBUTTON <id> ["text"]               a button with a pop-up menu; its CHILD lines follow it
//     CHILD <subid> ["text"]                  an entry of the COMBOBOX, LISTBOX, POPUPBUTTON or
//                                             RADIOGROUP just above it ("" or no text: a separator
//                                             line)
//     BUTTON <id> ["text"]                    a push button
//     USERAREA <id>                           a user area (GeDialog::AttachUserArea)
//     LISTVIEW <id>                           a simple list view (SimpleListView::AttachListView)
//     SEPARATOR                               a horizontal line
//     CUSTOMGUI <id> <type> ["text"]          a custom GUI: a type number, or BITMAPBUTTON,
//                                             HYPERLINK (both 1009180) or TREEVIEW (1000475)
//   Every gadget statement (not CHILD, END, DIALOG) may end with options, in any order:
//     SIZE <w> <h>                            initial width and height in pixels (0: as needed)
//     H LEFT|RIGHT|CENTER|FIT                 horizontal placement (BFH_*)
//     V TOP|BOTTOM|CENTER|FIT                 vertical placement (BFV_*)
//     DISABLED                                the gadget starts disabled
//   Reasons of a malformed file: an unknown statement or option, a missing or bad number or text,
//   text after the statement, a statement before DIALOG, a second DIALOG, an END without an open
//   group, a GROUP or RADIOGROUP left open at the end, RADIOBUTTON outside a RADIOGROUP, CHILD
//   without a COMBOBOX, LISTBOX, POPUPBUTTON or RADIOGROUP above it, a repeated id, groups nested
//   deeper than 32.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"

class BaseBitmap;
class BaseSelect;
class GeDialog;
class GeResource;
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
  CUSTOMGUI_HYPER_LINK_STATIC = 1009180,  // the same GUI as the bitmap button
};

// Keys of a command's message container.
enum : Int32
{
  BFM_ACTION_VALUE = 1650554230,  // the value of the action (a list view: its notification)
  LV_SIMPLE_ITEM_ID = 1818847588, // 'lsid': the list view item the action is about (-1: none)
};

// Simple list view: notifications, column kinds, properties.
enum : Int32
{
  LV_SIMPLE_SELECTIONCHANGED = 100,
  LV_COLUMN_TEXT = 1,
  LV_COLUMN_BMP = 2,
  LV_COLUMN_BUTTON = 3,
  SLV_MULTIPLESELECTION = 1,  // Bool property, on for a new list view
};

// Interface colour ids (pens and text colours of user areas).
enum : Int32
{
  COLOR_TRANS = 999,
  COLOR_BG = 1000,
  COLOR_TEXT = 1003,
  COLOR_EDGELT = 1006,
  COLOR_EDGEDK = 1007,
  COLOR_TEXT_SELECTED = 1157,
};

// User area draw modes of DrawBitmap (bits, recorded as given).
enum : Int32
{
  BMP_NORMAL = 0,
  BMP_NORMALSCALED = 1,
  BMP_DIMIMAGE = 2,
  BMP_ALLOWALPHA = 256,
  BMP_APPLY_COLORPROFILE = 512,
};

// Fonts of user areas. Every font has the same fixed metrics: KIRVO_FONT_HEIGHT pixels high,
// KIRVO_FONT_ADVANCE pixels per character (code point).
enum : Int32
{
  FONT_DEFAULT = 0,
  FONT_STANDARD = 1,
  FONT_BOLD = 2,
  FONT_MONOSPACED = 3,
  KIRVO_FONT_HEIGHT = 13,
  KIRVO_FONT_ADVANCE = 7,
};

// AttachUserArea flags (recorded).
enum : Int32
{
  USERAREAFLAGS_NONE = 0,
  USERAREAFLAGS_TABSTOP = 1,
  USERAREAFLAGS_HANDLEFOCUS = 2,
  USERAREAFLAGS_COREMESSAGE = 4,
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

// Custom GUI 1009180: the bitmap button and the static hyperlink in one.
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
  struct Link
  {
    String link;  // the address
    String text;  // the visible text
  };
  using BaseCustomGui::BaseCustomGui;
  // The image setter: a bitmap (or a registered icon id) and the copy flag. Answers false for a
  // nullptr bitmap (nothing is recorded).
  Bool SetImage(BaseBitmap* bmp, Bool copybmp = true);
  Bool SetImage(Int32 iconId, Bool copybmp = true);
  const std::vector<Image>& GetImages() const { return _images; }
  // The hyperlink's address and visible text; a nullptr keeps that part as it was.
  void SetLinkString(const String* link, const String* text);
  String GetLinkString() const { return _link.link; }
  String GetLinkText() const { return _link.text; }
  const std::vector<Link>& GetLinks() const { return _links; }

private:
  std::vector<Image> _images;
  Link _link;
  std::vector<Link> _links;
};
using HyperLinkCustomGui = BitmapButtonCustomGui;

// A drawing area of a dialog, attached to a user-area gadget with GeDialog::AttachUserArea.
//
// Host decisions:
// - Attaching calls Init(). After the dialog's InitValues (and again on Redraw(), or when a test
//   resizes it) the host lays the area out: GetMinSize(w, h), the size becomes the larger of that
//   and the gadget's initial size, Sized(w, h), then DrawMsg(0, 0, w - 1, h - 1, msg) with an
//   empty msg: the whole area, inclusive corners.
// - Nothing is rendered: each draw call appends one line to the area's drawing list, which every
//   layout of the area starts afresh (kirvo_host_dialog.h GetUserAreaDrawing):
//     offscreen
//     pen <colour id> | pen <r> <g> <b>            (three decimals)
//     rect <x1> <y1> <x2> <y2>
//     line <x1> <y1> <x2> <y2>
//     bitmap "<source>" <bw>x<bh> to <x> <y> <w> <h> from <x> <y> <w> <h> mode <mode>
//                                                  (bitmap none ... for a nullptr bitmap)
//     font <id>
//     textcol <fg> <bg>
//     text "<text>" <x> <y> flags <flags>
// - Fonts have fixed metrics (KIRVO_FONT_HEIGHT, KIRVO_FONT_ADVANCE): DrawGetFontHeight() answers
//   the height, DrawGetTextWidth() the advance times the number of code points.
// - An area not attached (or whose gadget is gone) still records its drawing; its size is 0 x 0.
class KIRVO_API GeUserArea
{
public:
  GeUserArea();
  virtual ~GeUserArea();
  GeUserArea(const GeUserArea&) = delete;
  GeUserArea& operator=(const GeUserArea&) = delete;

  virtual Bool Init();
  virtual Bool GetMinSize(Int32& w, Int32& h);
  virtual void Sized(Int32 w, Int32 h);
  virtual void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg);
  virtual Bool InputEvent(const BaseContainer& msg);

  Int32 GetWidth() const { return _w; }
  Int32 GetHeight() const { return _h; }
  // Lays the area out and draws it again.
  void Redraw();
  // The dialog it is attached to (nullptr when none).
  GeDialog* GetDialog() const { return _dialog; }

  // ---- drawing (recorded) ----
  Bool OffScreenOn();
  void DrawSetPen(const Vector& color);
  void DrawSetPen(Int32 colorId);
  // A Vector colour or an Int32 colour id.
  void DrawSetPen(const GeData& color);
  void DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void DrawBitmap(const BaseBitmap* bmp, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y, Int32 w, Int32 h,
                  Int32 mode);
  void DrawSetFont(Int32 fontId);
  void DrawSetTextCol(Int32 fg, Int32 bg);
  void DrawText(const String& text, Int32 x, Int32 y, Int32 flags = 0);
  Int32 DrawGetFontHeight() const;
  Int32 DrawGetTextWidth(const String& text) const;

  // The drawing list of the last layout (see above).
  const std::vector<std::string>& GetDrawing() const { return _drawing; }

private:
  friend struct UserAreaAccess;
  GeDialog* _dialog = nullptr;
  C4DGadget* _gadget = nullptr;
  Int32 _w = 0, _h = 0;
  std::vector<std::string> _drawing;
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
  // A core message (SpecialEventAdd) while the dialog is open; the answer is not used.
  virtual Bool CoreMessage(Int32 id, const BaseContainer& msg);
  // Answer true to refuse closing.
  virtual Bool AskClose();
  void SetTitle(const String& title) { _title = title; }
  const String& GetTitle() const { return _title; }

  // ---- layout ----
  // Adds the gadgets of dialog resource id at the current place (format above).
  Bool LoadDialogResource(Int32 id, GeResource* lr = nullptr, Int32 flags = 0);
  Bool GroupBegin(Int32 id, Int32 flags, Int32 cols, Int32 rows, const String& title, Int32 groupflags,
                  Int32 initw = 0, Int32 inith = 0);
  Bool GroupEnd();
  C4DGadget* AddStaticText(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name, Int32 borderstyle);
  C4DGadget* AddEditText(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0, Int32 editflags = 0);
  C4DGadget* AddEditNumber(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddEditNumberArrows(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddCheckbox(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name);
  C4DGadget* AddRadioGroup(Int32 id, Int32 flags, Int32 columns = 1, Int32 rows = 0);
  C4DGadget* AddRadioButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name);
  C4DGadget* AddComboBox(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddListBox(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddPopupButton(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0, const String& name = String());
  // An entry of a combo box, list box, pop-up button or radio group; false when `id` is none of them.
  Bool AddChild(Int32 id, Int32 subid, const String& child);
  // Removes the entries of a combo box, list box, pop-up button or radio group.
  Bool FreeChildren(Int32 id);
  C4DGadget* AddButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name);
  C4DGadget* AddUserArea(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddListView(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  C4DGadget* AddSeparatorH(Int32 initw, Int32 flags = BFH_SCALEFIT);
  C4DGadget* AddCustomGui(Int32 id, Int32 pluginid, const String& name, Int32 flags, Int32 minw, Int32 minh,
                          const BaseContainer& customdata);
  Bool LayoutFlushGroup(Int32 id);
  Bool LayoutChanged(Int32 id);
  // Binds the area to the user-area gadget id (false when there is none); the caller keeps the area.
  Bool AttachUserArea(GeUserArea& ua, Int32 id, Int32 userareaflags = USERAREAFLAGS_NONE);

  // ---- values ----
  Bool SetString(Int32 id, const String& text);
  Bool GetString(Int32 id, String& text) const;
  Bool SetInt32(Int32 id, Int32 value, Int32 min = -LIMIT_INT32_MAX - 1, Int32 max = LIMIT_INT32_MAX, Int32 step = 1);
  Bool GetInt32(Int32 id, Int32& value) const;
  Bool SetFloat(Int32 id, Float value, Float min = -1.0e308, Float max = 1.0e308, Float step = 1.0);
  Bool SetMeter(Int32 id, Float value, Float min = -1.0e308, Float max = 1.0e308, Float step = 1.0);
  Bool SetDegree(Int32 id, Float radians, Float minDegrees = -1.0e308, Float maxDegrees = 1.0e308, Float stepDegrees = 1.0);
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
  Bool Open(Int32 xpos = -1, Int32 ypos = -1, Int32 defaultw = 0, Int32 defaulth = 0, Bool resizable = false);
  // Closes the open dialog with the result that Open answers; false when it is not open.
  Bool Close(Bool result);
  Bool GetResult() const { return _result; }

private:
  Bool _result = false;
};

// The simple list view of a list-view gadget: items (an id and a container each, in the order they
// were first set), a column layout and a selection of item ids.
//
// Host decisions:
// - Every call works on the gadget of the attached dialog; without one (not attached, or the gadget
//   is gone) calls answer false / 0 and change nothing.
// - SetItem adds an item or replaces the container of an existing one. RemoveItem also deselects it.
// - The selection holds only ids of existing items. With SLV_MULTIPLESELECTION off, SetSelection
//   keeps only the lowest id it is given.
// - GetSelection copies the selected ids into the BaseSelect (emptied first) and answers their count.
// - DataChanged() is counted (kirvo_host_dialog.h ListViewState).
// - The user's selection (kirvo_host_dialog.h SelectListViewItems) reports Command(gadget id) with
//   BFM_ACTION_VALUE = LV_SIMPLE_SELECTIONCHANGED and LV_SIMPLE_ITEM_ID = the first selected id.
class KIRVO_API SimpleListView
{
public:
  SimpleListView();
  ~SimpleListView();
  SimpleListView(const SimpleListView&) = delete;
  SimpleListView& operator=(const SimpleListView&) = delete;

  Bool AttachListView(GeDialog* dialog, Int32 id);
  // The columns: `columns` entries of layout, column id -> LV_COLUMN_* kind, in container order.
  Bool SetLayout(Int32 columns, const BaseContainer& layout);
  Bool SetItem(Int32 id, const BaseContainer& data);
  Bool GetItem(Int32 id, BaseContainer* data) const;
  Int32 GetItemCount() const;
  Bool RemoveItem(Int32 id);
  Int32 GetSelection(BaseSelect* selection) const;
  Bool SetSelection(const BaseSelect* selection);
  void DataChanged();
  Int32 GetProperty(Int32 id) const;
  Bool SetProperty(Int32 id, Int32 value);

private:
  GeDialog* _dialog = nullptr;
  Int32 _id = 0;
};

// The host's small dialog that edits a name (scripted, see above). True when the user confirmed;
// the name is then the new one.
KIRVO_API Bool RenameDialog(String* name);
