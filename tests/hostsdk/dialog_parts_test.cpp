// Dialog resources, user areas, custom GUI 1009180, list views, radio buttons, closing, the rename
// dialog, dialog scripts and the world containers on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "c4d.h"
#include "kirvo_host.h"
#include "kirvo_host_dialog.h"

namespace h = kirvo::host;
namespace fs = std::filesystem;

namespace {

const char* kOptions = R"(# a sample
DIALOG 500 DLG_SAMPLE "Sample options"
GROUP 10 "Mode" COLS 2 H FIT
  RADIOGROUP 11
    RADIOBUTTON 12 "New"
    RADIOBUTTON 13 "Active" DISABLED
  END
  LISTVIEW 14 SIZE 200 80
END
STATICTEXT 20 "Scale:" H LEFT
EDITNUMBER 21 ARROWS
EDITTEXT 22 H FIT V FIT
CHECKBOX 23 "Weld"
COMBOBOX 24
CHILD 1 "First"
CHILD -1
CHILD 2 "Second"
LISTBOX 25
CHILD 0 "Folder: x"
BUTTON 26 "Help"
USERAREA 27 SIZE 40 10
CUSTOMGUI 28 HYPERLINK "link"
CUSTOMGUI 29 1000475
SEPARATOR
)";

class DialogParts : public ::testing::Test
{
protected:
  void SetUp() override
  {
    h::Reset();
    res = (fs::temp_directory_path() / ("kirvo_dialog_parts_" + std::to_string(::getpid()))).string();
    fs::remove_all(res);
    fs::create_directories(res + "/strings_en-US");
    fs::create_directories(res + "/dialogs");
    std::ofstream(res + "/strings_en-US/c4d_strings.str") << "1 \"one\"\n";
  }
  void TearDown() override
  {
    h::Reset();
    fs::remove_all(res);
  }
  void WriteDialog(const std::string& name, const std::string& text) { std::ofstream(res + "/dialogs/" + name) << text; }
  bool LoadRes() { return h::LoadResourceFolder(res); }
  // The sample dialog below, laid out.
  void LayOutSample(GeDialog& d)
  {
    WriteDialog("s.res", kOptions);
    ASSERT_TRUE(LoadRes());
    ASSERT_TRUE(h::LayoutDialog(d));
  }

  std::string res;
};

// Loads one dialog resource in its layout; records its commands.
class ResourceDialog : public GeModalDialog
{
public:
  explicit ResourceDialog(Int32 id) : id(id) {}
  Int32 id;
  Bool loaded = false;
  std::vector<std::string> commands;
  Bool closeOn = 0;
  Int32 closeId = 0;
  Bool CreateLayout() override
  {
    loaded = LoadDialogResource(id, nullptr, 0);
    return loaded;
  }
  Bool Command(Int32 cid, const BaseContainer& msg) override
  {
    std::string c = std::to_string(cid);
    if (msg.GetDataPointer(BFM_ACTION_VALUE))
      c += " action " + std::to_string(msg.GetInt32(BFM_ACTION_VALUE)) + " item " + std::to_string(msg.GetInt32(LV_SIMPLE_ITEM_ID));
    commands.push_back(c);
    if (cid == closeId) Close(closeOn);
    return true;
  }
};


}  // namespace

TEST_F(DialogParts, ResourceBuildsTheGadgets)
{
  WriteDialog("a_other.res", "DIALOG 499 DLG_OTHER\nBUTTON 1 \"x\"\n");
  WriteDialog("b_sample.res", kOptions);
  ASSERT_TRUE(LoadRes());
  ResourceDialog d(500);
  ASSERT_TRUE(h::LayoutDialog(d));
  EXPECT_EQ(d.GetTitle().GetUtf8(), "Sample options");
  EXPECT_EQ(h::DumpDialog(d), (std::vector<std::string>{
                                "group 10 \"Mode\"",
                                "  radiogroup 11 = 0",
                                "    radiobutton 12 \"New\" = 0",
                                "    radiobutton 13 \"Active\" = 0 disabled",
                                "  listview 14",
                                "text 20 \"Scale:\" = \"Scale:\"",
                                "editnumber 21 = 0",
                                "edittext 22 = \"\"",
                                "checkbox 23 \"Weld\" = 0",
                                "combobox 24 = 0",
                                "  entry 1 \"First\"",
                                "  entry -1 \"\"",
                                "  entry 2 \"Second\"",
                                "listbox 25 = 0",
                                "  entry 0 \"Folder: x\"",
                                "button 26 \"Help\"",
                                "userarea 27",
                                "customgui 28 \"link\" gui 1009180",
                                "customgui 29 gui 1000475",
                                "separator 0",
                              }));
  h::DialogGadget g;
  ASSERT_TRUE(h::FindDialogGadget(d, 22, &g));
  EXPECT_EQ(g.flags, BFH_SCALEFIT | BFV_SCALEFIT);
  // Another id, no file of it: false and nothing printed.
  h::ClearConsole();
  ResourceDialog missing(501);
  EXPECT_FALSE(h::LayoutDialog(missing));
  EXPECT_TRUE(h::GetConsole().empty());
  // Without a loaded resource folder nothing is found.
  h::Reset();
  EXPECT_FALSE(h::LayoutDialog(d));
}

// Editors save with a byte order mark or Windows line ends: the dialog is still found by its id.
TEST_F(DialogParts, ResourceWithByteOrderMarkIsFound)
{
  for (const char* lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineEnd);
    WriteDialog("bom.res", std::string("\xEF\xBB\xBF") + "DIALOG 700 DLG_BOM \"Marked\"" + lineEnd + "BUTTON 1 \"Go\"" + lineEnd);
    ASSERT_TRUE(LoadRes());
    ResourceDialog d(700);
    ASSERT_TRUE(h::LayoutDialog(d));
    EXPECT_EQ(d.GetTitle().GetUtf8(), "Marked");
    EXPECT_EQ(h::DumpDialog(d), std::vector<std::string>{"button 1 \"Go\""});
  }
}

TEST_F(DialogParts, MalformedResourceFailsWithOneLine)
{
  std::string deep;
  for (int i = 0; i < 33; ++i) deep += "GROUP " + std::to_string(100 + i) + "\n";
  struct Case
  {
    std::string text;
    std::string line;  // the expected console line after the file name
  };
  const Case cases[] = {
    {"DIALOG 7 D\nBUTTON\n", ":2: expected an id"},
    {"DIALOG 7 D\nBUTTON 99999999999\n", ":2: expected an id"},
    {"DIALOG 7 D\nWIDGET 3\n", ":2: unknown statement WIDGET"},
    {"DIALOG 7 D\nBUTTON 3 \"x\" WIDE\n", ":2: unknown option WIDE"},
    {"DIALOG 7 D\nBUTTON 3 \"unterminated\n", ":2: bad text"},
    {"DIALOG 7 D\nBUTTON 3\nCHECKBOX 3\n", ":3: id 3 is used twice"},
    {"DIALOG 7 D\nEND\n", ":2: END without an open group"},
    {"DIALOG 7 D\nGROUP 4\nBUTTON 5\n", ":3: GROUP 4 is not closed by END"},
    {"DIALOG 7 D\nRADIOBUTTON 5 \"r\"\n", ":2: RADIOBUTTON outside a RADIOGROUP"},
    {"DIALOG 7 D\nBUTTON 5\nCHILD 1 \"c\"\n", ":3: CHILD without a COMBOBOX, LISTBOX, POPUPBUTTON or RADIOGROUP above it"},
    {"DIALOG 7 D\nUSERAREA 5 SIZE 10\n", ":2: bad SIZE"},
    {"DIALOG 7 D\nBUTTON 5 H UP\n", ":2: bad H placement UP"},
    {"DIALOG 7 D\nCUSTOMGUI 5 WIDGET\n", ":2: expected a custom GUI type"},
    {"DIALOG 7 D\nDIALOG 8 E\n", ":2: a second DIALOG"},
    {"DIALOG 7 D\nCOMBOBOX 5 trailing\n", ":2: unknown option trailing"},
    {"DIALOG 7 D\n" + deep, ":34: groups nested deeper than 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteDialog("bad.res", c.text);
    ASSERT_TRUE(LoadRes());
    h::ClearConsole();
    ResourceDialog d(7);
    EXPECT_FALSE(h::LayoutDialog(d));
    EXPECT_TRUE(h::GetDialogGadgets(d).empty());
    EXPECT_EQ(h::GetConsole(), std::vector<std::string>{"Resource error: " + res + "/dialogs/bad.res" + c.line});
  }
}

namespace {
class Picture : public GeUserArea
{
public:
  Int32 minW = 100, minH = 40;
  std::vector<std::string> sized;
  Bool GetMinSize(Int32& w, Int32& h) override
  {
    w = minW;
    h = minH;
    return true;
  }
  void Sized(Int32 w, Int32 h) override { sized.push_back(std::to_string(w) + "x" + std::to_string(h)); }
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override
  {
    OffScreenOn();
    DrawSetPen(COLOR_BG);
    DrawRectangle(x1, y1, x2, y2);
    DrawSetPen(Vector(1.0, 0.5, 0.25));
    DrawBitmap(nullptr, (GetWidth() - minW) / 2, 0, minW, minH, 0, 0, minW, minH, BMP_NORMALSCALED | BMP_ALLOWALPHA);
    DrawSetFont(FONT_STANDARD);
    DrawSetTextCol(COLOR_TEXT, COLOR_BG);
    DrawText(String("8888"), 4, 0);
    DrawLine(0, 0, DrawGetTextWidth(String("8888")), DrawGetFontHeight());
  }
};

class AreaDialog : public GeModalDialog
{
public:
  Picture picture;
  Bool CreateLayout() override
  {
    AddUserArea(5, BFH_CENTER, 120, 0);
    AddButton(6, 0, 0, 0, String("b"));
    return AttachUserArea(picture, 5, USERAREAFLAGS_COREMESSAGE) && !AttachUserArea(picture, 6);
  }
};
}  // namespace

TEST_F(DialogParts, UserAreasAreLaidOutAndTheirDrawingRecorded)
{
  AreaDialog d;
  ASSERT_TRUE(h::LayoutDialog(d));
  // The larger of the minimum size and the gadget's size; the whole area is drawn.
  EXPECT_EQ(d.picture.sized, std::vector<std::string>{"120x40"});
  EXPECT_EQ(d.picture.GetDialog(), &d);
  EXPECT_EQ(h::GetUserAreaDrawing(d, 5), (std::vector<std::string>{
                                           "offscreen",
                                           "pen 1000",
                                           "rect 0 0 119 39",
                                           "pen 1.000 0.500 0.250",
                                           "bitmap none to 10 0 100 40 from 0 0 100 40 mode 257",
                                           "font 1",
                                           "textcol 1003 1000",
                                           "text \"8888\" 4 0 flags 0",
                                           "line 0 0 28 13",
                                         }));
  // A test gives it another size; the drawing starts afresh.
  ASSERT_TRUE(h::LayoutUserArea(d, 5, 60, 40));
  EXPECT_EQ(d.picture.sized.back(), "60x40");
  EXPECT_EQ(h::GetUserAreaDrawing(d, 5)[2], "rect 0 0 59 39");
  EXPECT_EQ(h::GetUserAreaDrawing(d, 5)[4], "bitmap none to -20 0 100 40 from 0 0 100 40 mode 257");
  EXPECT_FALSE(h::LayoutUserArea(d, 6, 1, 1));
  // A bitmap is recorded by its source and size.
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(4, 3), IMAGERESULT_OK);
  bmp->SetSourceName(String("logo.tif"));
  d.picture.DrawBitmap(bmp, 1, 2, 4, 3, 0, 0, 4, 3, BMP_ALLOWALPHA);
  EXPECT_EQ(d.picture.GetDrawing().back(), "bitmap \"logo.tif\" 4x3 to 1 2 4 3 from 0 0 4 3 mode 256");
  BaseBitmap::Free(bmp);
  // A new layout detaches the area from the old gadget; an area that dies first leaves the gadget.
  {
    AreaDialog other;
    ASSERT_TRUE(h::LayoutDialog(other));
  }
  ASSERT_TRUE(h::LayoutDialog(d));
  std::unique_ptr<Picture> loose(new Picture());
  ASSERT_TRUE(d.AttachUserArea(*loose, 5));
  loose.reset();
  EXPECT_TRUE(h::GetUserAreaDrawing(d, 5).empty());
  EXPECT_EQ(d.picture.GetDialog(), nullptr);
}

namespace {
class LinkDialog : public GeModalDialog
{
public:
  Bool CreateLayout() override
  {
    AddCustomGui(8, CUSTOMGUI_HYPER_LINK_STATIC, String(), 0, 0, 0, BaseContainer());
    return true;
  }
};
}  // namespace

TEST_F(DialogParts, OneCustomGuiServesBitmapButtonAndHyperlink)
{
  LinkDialog d;
  ASSERT_TRUE(h::LayoutDialog(d));
  auto* link = static_cast<HyperLinkCustomGui*>(d.FindCustomGui(8, CUSTOMGUI_HYPER_LINK_STATIC));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(d.FindCustomGui(8, CUSTOMGUI_BITMAPBUTTON), link);
  const String address("https://example.invalid/"), text("'Maker'");
  link->SetLinkString(&address, &text);
  link->SetLinkString(nullptr, &address);  // keeps the address
  const auto links = h::GetHyperLinks(d, 8);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].text.GetUtf8(), "'Maker'");
  EXPECT_EQ(links[1].link.GetUtf8(), "https://example.invalid/");
  EXPECT_EQ(links[1].text.GetUtf8(), "https://example.invalid/");
  EXPECT_EQ(h::DumpDialog(d)[0], "customgui 8 gui 1009180 link \"https://example.invalid/\" \"https://example.invalid/\"");
  EXPECT_TRUE(h::GetBitmapButtonImages(d, 8).empty());
}

TEST_F(DialogParts, ListViewItemsAndSelection)
{
  ResourceDialog d(500);
  LayOutSample(d);
  SimpleListView list;
  EXPECT_FALSE(list.AttachListView(&d, 21));
  EXPECT_EQ(list.GetItemCount(), 0);  // not attached
  ASSERT_TRUE(list.AttachListView(&d, 14));
  const Int32 name = 1851878757;
  BaseContainer layout;
  layout.SetInt32(name, LV_COLUMN_TEXT);
  ASSERT_TRUE(list.SetLayout(1, layout));
  EXPECT_FALSE(list.SetLayout(2, layout));
  for (Int32 i = 0; i < 3; ++i) {
    BaseContainer item;
    item.SetString(name, String("root " + std::to_string(i)));
    ASSERT_TRUE(list.SetItem(i, item));
  }
  BaseContainer replaced;
  replaced.SetString(name, String("house"));
  ASSERT_TRUE(list.SetItem(1, replaced));
  EXPECT_EQ(list.GetItemCount(), 3);
  BaseSelect* sel = BaseSelect::Alloc();
  sel->Select(2);
  sel->Select(1);
  sel->Select(9);  // no such item
  ASSERT_TRUE(list.SetSelection(sel));
  EXPECT_EQ(list.GetSelection(sel), 2);
  EXPECT_EQ(sel->GetAll(), (std::vector<Int32>{1, 2}));
  // One selection only: the lowest stays.
  ASSERT_TRUE(list.SetProperty(SLV_MULTIPLESELECTION, false));
  EXPECT_EQ(list.GetSelection(sel), 1);
  EXPECT_TRUE(sel->IsSelected(1));
  list.DataChanged();
  EXPECT_EQ(h::DumpDialog(d)[4], "  listview 14");
  EXPECT_EQ(h::DumpDialog(d)[6], "    item 1 \"house\" selected");
  // The user: one item at a time, known items only; then the selection-changed command.
  EXPECT_FALSE(h::SelectListViewItems(d, 14, {0, 2}));
  EXPECT_FALSE(h::SelectListViewItems(d, 14, {7}));
  EXPECT_TRUE(h::SelectListViewItems(d, 14, {2}));
  EXPECT_TRUE(h::SelectListViewItems(d, 14, {}));
  EXPECT_EQ(d.commands, (std::vector<std::string>{"14 action 100 item 2", "14 action 100 item -1"}));
  h::ListViewState state = h::GetListViewState(d, 14);
  EXPECT_TRUE(state.selection.empty());
  EXPECT_EQ(state.dataChanged, 1);
  EXPECT_FALSE(state.multipleSelection);
  ASSERT_EQ(state.columns.size(), 1u);
  EXPECT_EQ(state.columns[0], std::make_pair(name, Int32(LV_COLUMN_TEXT)));
  // Removing an item deselects it.
  EXPECT_TRUE(h::SelectListViewItems(d, 14, {2}));
  EXPECT_TRUE(list.RemoveItem(2));
  EXPECT_FALSE(list.RemoveItem(2));
  EXPECT_EQ(list.GetSelection(sel), 0);
  BaseContainer got;
  EXPECT_TRUE(list.GetItem(1, &got));
  EXPECT_EQ(got.GetString(name).GetUtf8(), "house");
  BaseSelect::Free(sel);
}

TEST_F(DialogParts, RadioButtonsChoicesAndNumbers)
{
  ResourceDialog d(500);
  LayOutSample(d);
  // A radio button reports under its group; a disabled one is refused.
  EXPECT_TRUE(h::ClickGadget(d, 12));
  EXPECT_FALSE(h::ClickGadget(d, 13));
  EXPECT_TRUE(d.Enable(13, true));
  EXPECT_TRUE(h::ChangeGadget(d, 11, GeData(Int32(13))));
  EXPECT_FALSE(h::ChangeGadget(d, 12, GeData(Int32(0))));  // not by turning it off
  EXPECT_EQ(d.commands, (std::vector<std::string>{"11", "11"}));
  Bool on = true;
  Int32 chosen = 0;
  EXPECT_TRUE(d.GetBool(12, on));
  EXPECT_FALSE(on);
  EXPECT_TRUE(d.GetInt32(11, chosen));
  EXPECT_EQ(chosen, 13);
  // The separator line of a combo box cannot be chosen.
  EXPECT_FALSE(h::ChangeGadget(d, 24, GeData(Int32(-1))));
  EXPECT_TRUE(h::ChangeGadget(d, 24, GeData(Int32(2))));
  // Numbers: the user's value is clamped into the range; angles are held in radians.
  EXPECT_TRUE(d.SetFloat(21, 5.0, 0.1, 1000.0, 0.1));
  EXPECT_TRUE(h::ChangeGadget(d, 21, GeData(Float(0.0))));
  Float f = 0;
  EXPECT_TRUE(d.GetFloat(21, f));
  EXPECT_EQ(f, 0.1);
  EXPECT_TRUE(d.SetDegree(21, 4.0, 0.0, 180.0, 1.0));  // clamped to 180 degrees
  EXPECT_TRUE(d.GetFloat(21, f));
  EXPECT_NEAR(f, M_PI, 1e-12);
  h::DialogGadget g;
  ASSERT_TRUE(h::FindDialogGadget(d, 21, &g));
  EXPECT_EQ(g.format, "degree");
  EXPECT_EQ(h::DumpDialog(d)[6], "editnumber 21 = 180 deg");
  EXPECT_TRUE(d.SetMeter(21, 0.01, 0.0, 10000.0, 0.01));
  EXPECT_EQ(h::DumpDialog(d)[6], "editnumber 21 = 0.01 m");
}

TEST_F(DialogParts, ClosingAnswersAndTheRenameDialog)
{
  WriteDialog("s.res", kOptions);
  ASSERT_TRUE(LoadRes());
  // A command that closes the dialog decides Open's answer; the host sends no closing command then.
  ResourceDialog d(500);
  d.closeId = 26;
  d.closeOn = true;
  h::SetDialogDriver([](GeDialog& dlg) {
    EXPECT_TRUE(h::IsDialogOpen(dlg));
    EXPECT_TRUE(h::ClickGadget(dlg, 26));
    EXPECT_FALSE(h::IsDialogOpen(dlg));
    EXPECT_FALSE(h::ClickGadget(dlg, 23));  // closed
  });
  h::PushAnswer(h::Answer(h::AnswerKind::DialogCancel));
  EXPECT_TRUE(d.Open(-1, -1, 0, 0, false));
  EXPECT_EQ(d.commands, std::vector<std::string>{"26"});
  // The closing command may close it too; a closed window sends no command and answers false.
  h::SetDialogDriver(nullptr);
  d.commands.clear();
  d.closeId = IDC_OK;
  d.closeOn = false;
  h::PushOk();
  EXPECT_FALSE(d.Open());
  h::PushAnswer(h::Answer(h::AnswerKind::DialogClose));
  EXPECT_FALSE(d.Open());
  EXPECT_EQ(d.commands, std::vector<std::string>{"1"});
  EXPECT_FALSE(h::ClickGadget(d, 23));

  // A dialog whose InitValues fails does not open: no driver, no closing command.
  class Failing : public ResourceDialog
  {
  public:
    Failing() : ResourceDialog(500) {}
    Bool InitValues() override { return false; }
  } failing;
  bool driven = false;
  h::SetDialogDriver([&driven](GeDialog&) { driven = true; });
  h::PushOk();
  EXPECT_FALSE(failing.Open());
  EXPECT_FALSE(driven);
  EXPECT_TRUE(failing.commands.empty());
  h::SetDialogDriver(nullptr);

  // Rename: a text confirms with it, OK keeps the name, cancel and nothing queued answer false.
  String name("Preset");
  EXPECT_FALSE(RenameDialog(&name));
  h::PushAnswer(h::Answer(h::AnswerKind::Text, "", 0, "Walls only"));
  h::PushOk();
  h::PushCancel();
  EXPECT_TRUE(RenameDialog(&name));
  EXPECT_EQ(name.GetUtf8(), "Walls only");
  EXPECT_TRUE(RenameDialog(&name));
  EXPECT_FALSE(RenameDialog(&name));
  EXPECT_EQ(name.GetUtf8(), "Walls only");
  EXPECT_FALSE(RenameDialog(nullptr));
  const auto log = h::GetPromptLog();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[log.size() - 5].kind, "rename");
  EXPECT_FALSE(log[log.size() - 5].scripted);
  EXPECT_EQ(log[log.size() - 4].text, "Preset");
  EXPECT_EQ(log[log.size() - 4].file, "Walls only");
  h::Answer a;
  EXPECT_TRUE(h::ParseAnswer("text=My preset", &a));
  EXPECT_EQ(a.kind, h::AnswerKind::Text);
  EXPECT_EQ(a.text, "My preset");
  EXPECT_TRUE(h::ParseAnswer("dialog-close", &a));
  EXPECT_EQ(a.kind, h::AnswerKind::DialogClose);
}

TEST_F(DialogParts, DialogScripts)
{
  ResourceDialog d(500);
  LayOutSample(d);
  SimpleListView list;
  ASSERT_TRUE(list.AttachListView(&d, 14));
  list.SetItem(0, BaseContainer());
  list.SetItem(1, BaseContainer());
  d.SetDegree(21, 0.0, 0.0, 180.0, 1.0);
  std::string error;
  ASSERT_TRUE(h::RunDialogScript(d,
                                 {"# comment", "", "12 click", "23 set 1", "22 set two words ", "21 set 90",
                                  "24 set 2", "14 select 1", "answer text=New name", "26 click"},
                                 &error))
    << error;
  Bool weld = false;
  String text;
  Float angle = 0;
  Int32 entry = 0;
  d.GetBool(23, weld);
  d.GetString(22, text);
  d.GetFloat(21, angle);
  d.GetInt32(24, entry);
  EXPECT_TRUE(weld);
  EXPECT_EQ(text.GetUtf8(), "two words ");
  EXPECT_NEAR(angle, M_PI / 2, 1e-12);
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(h::GetListViewState(d, 14).selection, std::vector<Int32>{1});
  EXPECT_EQ(h::PendingAnswers(), 1u);
  EXPECT_EQ(d.commands.back(), "26");

  struct Case
  {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
    {"13 click", "line 1: gadget 13 is disabled"},
    {"99 click", "line 1: no gadget 99"},
    {"23 set maybe", "line 1: expected 0 or 1"},
    {"24 set -1", "line 1: gadget 24 has no entry -1 to choose"},
    {"24 set 5", "line 1: gadget 24 has no entry 5 to choose"},
    {"21 set x", "line 1: expected a number"},
    {"26 set 1", "line 1: gadget 26 (button) takes no value"},
    {"14 select 4", "line 1: list view 14 has no item 4"},
    {"22 select 0", "line 1: gadget 22 is not a list view"},
    {"23 toggle", "line 1: unknown action 'toggle' (click, set, select, cell, header, fold)"},
    {"answer perhaps", "line 1: unknown answer 'perhaps'"},
    {"weld on", "line 1: expected a gadget id or answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string e;
    EXPECT_FALSE(h::RunDialogScript(d, {c.line}, &e));
    EXPECT_EQ(e, c.error);
  }

  // A whole number field takes a number beyond the Int32 range at the end of its own range; a value
  // that is no number is refused and changes nothing.
  const struct
  {
    const char* value;
    Int32 shown;
  } whole[] = {{"7", 7}, {"99999999999", 100}, {"inf", 100}, {"-99999999999", -5}, {"-inf", -5}};
  for (const auto& c : whole) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(d.SetInt32(21, 3, -5, 100));
    ASSERT_TRUE(h::RunDialogScript(d, {std::string("21 set ") + c.value}, &error)) << error;
    Int32 shown = 0;
    d.GetInt32(21, shown);
    EXPECT_EQ(shown, c.shown);
  }
  ASSERT_TRUE(d.SetInt32(21, 3, -5, 100));
  std::string e;
  EXPECT_FALSE(h::RunDialogScript(d, {"21 set nan"}, &e));
  EXPECT_EQ(e, "line 1: expected a number");
  Int32 kept = 0;
  d.GetInt32(21, kept);
  EXPECT_EQ(kept, 3);
}

TEST_F(DialogParts, WorldContainersRoundTripThroughAFile)
{
  BaseContainer preset(1003);
  preset.SetString(11401, String("Name with \"quotes\", a \\ and\na line"));
  preset.SetBool(11403, true);
  preset.SetFloat(12405, 0.1);
  preset.SetFloat(12513, 0.0017453292519943296);
  preset.SetFilename(12205, Filename("tex"));
  preset.SetInt64(5, -9000000000LL);
  preset.SetVector(6, Vector(1.5, -2.0, INFINITY));
  BaseContainer inner(7);
  inner.SetInt32(1, -3);
  preset.SetContainer(8, inner);
  BaseContainer world;
  world.SetInt32(1008, 1010);
  world.SetContainer(1003, preset);
  SetWorldPluginData(1027288, world, false);
  SetWorldPluginData(5, BaseContainer(), false);
  const std::string file = res + "/world.txt";
  std::string error;
  ASSERT_TRUE(h::SaveWorldContainers(file, &error)) << error;
  h::Reset();
  EXPECT_EQ(GetWorldPluginData(1027288), nullptr);
  ASSERT_TRUE(h::LoadWorldContainers(file, &error)) << error;
  const BaseContainer* back = GetWorldPluginData(1027288);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(GetWorldPluginData(5), nullptr);
  EXPECT_EQ(back->GetInt32(1008), 1010);
  const BaseContainer* p = back->GetContainerInstance(1003);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetId(), 1003);
  EXPECT_EQ(p->GetString(11401).GetUtf8(), "Name with \"quotes\", a \\ and\na line");
  EXPECT_TRUE(p->GetBool(11403));
  EXPECT_EQ(p->GetFloat(12405), 0.1);
  EXPECT_EQ(p->GetFloat(12513), 0.0017453292519943296);
  EXPECT_EQ(p->GetFilename(12205).GetUtf8(), "tex");
  EXPECT_EQ(p->GetInt64(5), -9000000000LL);
  EXPECT_TRUE(std::isinf(p->GetVector(6).z));
  ASSERT_NE(p->GetContainerInstance(8), nullptr);
  EXPECT_EQ(p->GetContainerInstance(8)->GetId(), 7);
  EXPECT_EQ(p->GetContainerInstance(8)->GetInt32(1), -3);
  EXPECT_EQ(p->GetIndexId(0), 11401);  // the order stays

  // A missing file: no world containers. A malformed one: its reason, the containers unchanged.
  ASSERT_TRUE(h::LoadWorldContainers(res + "/none.txt", &error));
  EXPECT_EQ(GetWorldPluginData(1027288), nullptr);
  ASSERT_TRUE(h::LoadWorldContainers(file, &error));
  const std::pair<const char*, const char*> bad[] = {
    {"world 1\nend\n", ":1: not a kirvo-world 1 file"},
    {"kirvo-world 1\nlong 1 2\n", ":2: long outside a world container"},
    {"kirvo-world 1\nworld 1\nlong 1 3000000000\nend\n", ":3: bad long value"},
    {"kirvo-world 1\nworld 1\nfloat 1 1.5x\nend\n", ":3: bad float value"},
    {"kirvo-world 1\nworld 1\nstring 1 \"open\nend\n", ":3: bad text"},
    {"kirvo-world 1\nworld 1\ncolor 1 3\nend\n", ":3: unknown value kind color"},
    {"kirvo-world 1\nworld 1\ncontainer 2 2\nend\n", ":4: container 1 is not closed by end"},
    {"kirvo-world 1\nend\n", ":2: end without an open container"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.first);
    std::ofstream(res + "/bad.txt") << b.first;
    EXPECT_FALSE(h::LoadWorldContainers(res + "/bad.txt", &error));
    EXPECT_EQ(error, res + "/bad.txt" + b.second);
    EXPECT_NE(GetWorldPluginData(1027288), nullptr);
  }
  // Containers nested as deep as a load accepts are saved whole; one level more is refused.
  for (const int depth : {64, 65}) {
    SCOPED_TRACE(depth);
    std::string text = "kirvo-world 1\nworld 1\n";
    for (int k = 0; k < depth; ++k) text += "container " + std::to_string(k) + " " + std::to_string(k) + "\n";
    text += "long 9 42\n";
    for (int k = 0; k <= depth; ++k) text += "end\n";
    std::ofstream(res + "/deep.txt") << text;
    if (depth == 65) {
      EXPECT_FALSE(h::LoadWorldContainers(res + "/deep.txt", &error));
      EXPECT_EQ(error, res + "/deep.txt:67: containers nested deeper than 64");
      continue;
    }
    ASSERT_TRUE(h::LoadWorldContainers(res + "/deep.txt", &error)) << error;
    ASSERT_TRUE(h::SaveWorldContainers(res + "/deep-saved.txt", &error)) << error;
    h::Reset();
    ASSERT_TRUE(h::LoadWorldContainers(res + "/deep-saved.txt", &error)) << error;
    const BaseContainer* c = GetWorldPluginData(1);
    for (int k = 0; c && k < depth; ++k) c = c->GetContainerInstance(k);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetInt32(9), 42);
  }
  ASSERT_TRUE(h::LoadWorldContainers(file, &error)) << error;

  // Many values in one container load in time linear in the file (a search through the container
  // for each key took minutes for 100000 of them); a key given again keeps its place and takes the
  // later value, in a world container as in a nested one.
  {
    std::string text = "kirvo-world 1\nworld 2\nlong 7 1\ncontainer 3 3\nlong 7 1\nlong 8 1\nlong 7 2\nend\n";
    for (int k = 0; k < 100000; ++k) text += "long " + std::to_string(100 + k) + " " + std::to_string(k) + "\n";
    text += "float 7 2.5\nend\n";
    std::ofstream(res + "/wide.txt") << text;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(h::LoadWorldContainers(res + "/wide.txt", &error)) << error;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
    const BaseContainer* wide = GetWorldPluginData(2);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetCount(), 100002);
    EXPECT_EQ(wide->GetIndexId(0), 7);
    EXPECT_EQ(wide->GetFloat(7), 2.5);
    EXPECT_EQ(wide->GetIndexId(100001), 100099);
    EXPECT_EQ(wide->GetInt32(100099), 99999);
    const BaseContainer* nested = wide->GetContainerInstance(3);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetCount(), 2);
    EXPECT_EQ(nested->GetIndexId(0), 7);
    EXPECT_EQ(nested->GetInt32(7), 2);
  }
  ASSERT_TRUE(h::LoadWorldContainers(file, &error)) << error;

  // A file that cannot be written is refused and leaves nothing behind.
  EXPECT_FALSE(h::SaveWorldContainers(res + "/no/such/folder/world.txt", &error));

  // A world file kept as a link is written where the link points, and the link stays.
  fs::create_directories(res + "/kept");
  std::ofstream(res + "/kept/world.txt") << "kirvo-world 1\n";
  fs::create_symlink("kept/world.txt", res + "/linked.txt");
  ASSERT_TRUE(h::SaveWorldContainers(res + "/linked.txt", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(res + "/linked.txt"));
  h::Reset();
  ASSERT_TRUE(h::LoadWorldContainers(res + "/kept/world.txt", &error)) << error;
  EXPECT_NE(GetWorldPluginData(1027288), nullptr);

  // A world file whose name is as long as a file name can be is written too, with nothing beside it.
  fs::create_directories(res + "/long");
  const std::string longName = res + "/long/" + std::string(251, 'w') + ".txt";
  ASSERT_TRUE(h::SaveWorldContainers(longName, &error)) << error;
  EXPECT_EQ(std::distance(fs::directory_iterator(res + "/long"), fs::directory_iterator()), 1);
  h::Reset();
  ASSERT_TRUE(h::LoadWorldContainers(longName, &error)) << error;
  EXPECT_NE(GetWorldPluginData(1027288), nullptr);
}

// The temporary file beside the world file is made new: a link found at its name (one put into a
// shared folder, say) was followed, and the save wrote the world over the file the link named.
TEST_F(DialogParts, SavingAWorldFileWritesThroughNoLinkBesideIt)
{
  SetWorldPluginData(5, BaseContainer(), false);
  const std::string file = res + "/world.txt", victim = res + "/victim.txt";
  const std::string temporary = res + "/.kirvo-world.tmp" + std::to_string(::getpid());
  for (const bool victimExists : {true, false}) {
    SCOPED_TRACE(victimExists);
    fs::remove(file);
    fs::remove(victim);
    fs::remove(temporary);
    if (victimExists) std::ofstream(victim) << "the user's own file";
    fs::create_symlink(victim, temporary);
    std::string error;
    ASSERT_TRUE(h::SaveWorldContainers(file, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(temporary));
    EXPECT_EQ(fs::read_symlink(temporary), victim);
    EXPECT_EQ(fs::exists(victim), victimExists);
    if (victimExists) {
      std::ifstream in(victim);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "the user's own file");
    }
    EXPECT_FALSE(fs::is_symlink(file));
    std::ifstream in(file);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "kirvo-world 1\nworld 5\nend\n");
  }
}

// Another host of the same process number (another machine or container sharing the folder) is
// writing its world file under the temporary name that this host would take: this save neither
// writes into that file nor takes it away, and the world file holds this save whole.
TEST_F(DialogParts, AWorldSaveNeverSharesItsTemporaryFileWithAnotherHost)
{
  SetWorldPluginData(5, BaseContainer(), false);
  const std::string file = res + "/world.txt";
  const std::string othersTemp = res + "/.kirvo-world.tmp" + std::to_string(::getpid());
  const int other = ::open(othersTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_GE(other, 0);
  const std::string othersText = "kirvo-world 1\nworld 6\nlong 1 1\nend\n";
  ASSERT_EQ(::write(other, othersText.data(), 14), 14);
  std::string error;
  EXPECT_TRUE(h::SaveWorldContainers(file, &error)) << error;
  // The other host finishes its file and puts it in place.
  ASSERT_EQ(::write(other, othersText.data() + 14, othersText.size() - 14), ssize_t(othersText.size() - 14));
  ::close(other);
  std::ifstream in(file);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "kirvo-world 1\nworld 5\nend\n");
  std::ifstream others(othersTemp);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(others)), std::istreambuf_iterator<char>()), othersText);
}

// The save replaces the file as a write in place would: the file keeps its permissions (a world file
// kept for the user alone became readable by all), and one that may not be written is refused and
// kept (the rename beside it replaced a read-only file).
TEST_F(DialogParts, SavingAWorldFileKeepsItsPermissions)
{
  SetWorldPluginData(5, BaseContainer(), false);
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0444)}) {
    SCOPED_TRACE(int(mode));
    const std::string file = res + "/kept.txt";
    fs::remove(file);
    std::ofstream(file) << "kirvo-world 1\n";
    fs::permissions(file, mode);
    const bool writable = ::access(file.c_str(), W_OK) == 0;
    std::string error;
    EXPECT_EQ(h::SaveWorldContainers(file, &error), writable) << error;
    EXPECT_EQ(fs::status(file).permissions(), mode);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, writable ? "kirvo-world 1\nworld 5\nend\n" : "kirvo-world 1\n");
    if (!writable) {
      EXPECT_EQ(error, "cannot write " + file + ": " + std::strerror(EACCES));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(res), fs::directory_iterator()), 3);  // no file left beside
  }
}

// A world path that names no regular file is refused at once and left as it is: a FIFO waited for a
// writer for ever, a folder read as a malformed file, and a link that loops counted as missing, so
// that the save at shut-down replaced the link with a file of its own.
TEST_F(DialogParts, WorldFilesThatAreNoRegularFilesAreRefused)
{
  SetWorldPluginData(5, BaseContainer(), false);
  const std::string fifo = res + "/fifo", loop = res + "/loop";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("loop2", loop);
  fs::create_symlink("loop", res + "/loop2");
  const std::pair<std::string, std::string> cases[] = {
    {fifo, ":0: cannot open the file: not a regular file"},
    {res + "/dialogs", ":0: cannot open the file: not a regular file"},
    {loop, ":0: cannot open the file: " + std::string(std::strerror(ELOOP))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    std::string error;
    auto load = std::async(std::launch::async, [&] { return h::LoadWorldContainers(c.first, &error); });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the load waits for a writer";
      ::close(::open(c.first.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_FALSE(load.get());
    EXPECT_EQ(error, c.first + c.second);
    EXPECT_NE(GetWorldPluginData(5), nullptr);
  }
  EXPECT_TRUE(fs::is_symlink(loop));
  // A link to no file yet is a world not saved before: the run starts empty and the save makes it.
  fs::create_symlink("kept/world.txt", res + "/new.txt");
  std::string error;
  EXPECT_TRUE(h::LoadWorldContainers(res + "/new.txt", &error)) << error;
  EXPECT_EQ(GetWorldPluginData(5), nullptr);
}

TEST_F(DialogParts, DocumentsCarryTheirUnit)
{
  BaseDocument* doc = BaseDocument::Alloc();
  ASSERT_NE(doc, nullptr);
  BaseContainer* settings = doc->GetSettingsInstance(DOCUMENTSETTINGS_DOCUMENT);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(doc->GetSettingsInstance(1), nullptr);
  const GeData* data = settings->GetDataPointer(DOCUMENT_UNITS);
  ASSERT_NE(data, nullptr);
  const auto* unit = static_cast<const UnitScaleData*>(data->GetCustomDataType(CUSTOMDATATYPE_UNITSCALE));
  ASSERT_NE(unit, nullptr);
  Float scale = 0;
  Int32 u = 0;
  unit->GetUnitScale(scale, u);
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(u, DOCUMENT_UNIT_CM);
  settings->SetData(DOCUMENT_UNITS, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(2.5, DOCUMENT_UNIT_INCH)));
  unit = static_cast<const UnitScaleData*>(settings->GetDataPointer(DOCUMENT_UNITS)->GetCustomDataType(CUSTOMDATATYPE_UNITSCALE));
  unit->GetUnitScale(scale, u);
  EXPECT_EQ(scale, 2.5);
  EXPECT_EQ(u, DOCUMENT_UNIT_INCH);
  BaseDocument::Free(doc);
}
