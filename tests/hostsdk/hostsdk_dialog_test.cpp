// Dialogs' gadget model: layout, values, enabling, user actions, custom GUIs and scripted Open.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_gui.h"
#include "kirvo_host.h"
#include "kirvo_host_dialog.h"

namespace h = kirvo::host;

namespace {

// Resets the host around each test, which also drops any dialog driver a test installed.
class Dialogs : public ::testing::Test
{
protected:
  void SetUp() override { h::Reset(); }
  void TearDown() override { h::Reset(); }
};

// A dialog with one gadget of each kind; records its commands.
class SampleDialog : public GeModalDialog
{
public:
  // One entry per Command call: the gadget id followed by + or - for the Weld check box as it
  // stood when Command ran.
  std::vector<std::string> commands;
  int layouts = 0;

  // Lays out seven top-level gadgets, with group 100 holding four more; the static text has id 0,
  // so no lookup by id can reach it.
  Bool CreateLayout() override
  {
    ++layouts;
    SetTitle(String("Sample"));
    GroupBegin(100, BFH_SCALEFIT, 2, 0, String("Options"), 0);
    AddStaticText(0, BFH_LEFT, 0, 0, String("Scale:"), BORDER_NONE);
    AddEditNumberArrows(101, BFH_LEFT);
    AddEditText(102, BFH_SCALEFIT);
    AddCheckbox(103, BFH_LEFT, 0, 0, String("Weld"));
    GroupEnd();
    AddRadioGroup(104, BFH_LEFT);
    AddChild(104, 0, String("New document"));
    AddChild(104, 1, String("Current document"));
    AddComboBox(105, BFH_LEFT);
    AddChild(105, 1, String("cm"));  // entry ids may repeat gadget ids (IDC_OK)
    AddChild(105, 2, String("m"));
    AddCustomGui(106, CUSTOMGUI_BITMAPBUTTON, String(), BFH_LEFT, 16, 16, BaseContainer());
    AddCustomGui(107, CUSTOMGUI_TREEVIEW, String(), BFH_SCALEFIT, 0, 0, BaseContainer());
    AddUserArea(108, BFH_CENTER, 32, 32);
    AddButton(109, BFH_RIGHT, 0, 0, String("Help"));
    return true;
  }

  // The dump taken after LayoutDialog already shows these values, so laying out runs InitValues
  // after CreateLayout.
  Bool InitValues() override
  {
    SetFloat(101, 2.5, 0.0, 100.0);
    SetString(102, String("name"));
    SetBool(103, true);
    SetInt32(104, 1);
    SetInt32(105, 2);
    return true;
  }

  // Weld is read after the host has applied the click, so unchecking it records "103-"; the false
  // answered for 109 is what ClickGadget returns.
  Bool Command(Int32 id, const BaseContainer&) override
  {
    Bool weld = false;
    GetBool(103, weld);
    commands.push_back(std::to_string(id) + (weld ? "+" : "-"));
    return id != 109;
  }
};

}  // namespace

TEST_F(Dialogs, LayoutBuildsTheGadgetTree)
{
  SampleDialog d;
  ASSERT_TRUE(h::LayoutDialog(d));
  EXPECT_EQ(h::DumpDialog(d), (std::vector<std::string>{
                                "group 100 \"Options\"",
                                "  text 0 \"Scale:\" = \"Scale:\"",
                                "  editnumber 101 = 2.5",
                                "  edittext 102 = \"name\"",
                                "  checkbox 103 \"Weld\" = 1",
                                "radiogroup 104 = 1",
                                "  entry 0 \"New document\"",
                                "  entry 1 \"Current document\"",
                                "combobox 105 = 2",
                                "  entry 1 \"cm\"",
                                "  entry 2 \"m\"",
                                "customgui 106 gui 1009180",
                                "customgui 107 gui 1000475",
                                "userarea 108",
                                "button 109 \"Help\"",
                              }));
  h::DialogGadget g;
  ASSERT_TRUE(h::FindDialogGadget(d, 103, &g));
  EXPECT_EQ(g.kind, "checkbox");
  EXPECT_EQ(g.flags, BFH_LEFT);
  EXPECT_FALSE(h::FindDialogGadget(d, 1, &g));  // entries are not gadgets
  EXPECT_FALSE(h::FindDialogGadget(d, 0, &g));  // id 0 is anonymous
  // A second layout starts afresh.
  ASSERT_TRUE(h::LayoutDialog(d));
  // Only top-level gadgets are counted: 100 and 104 to 109 make seven, not fourteen, because the
  // second layout dropped the first tree.
  EXPECT_EQ(h::GetDialogGadgets(d).size(), 7u);
  EXPECT_FALSE(d.GroupEnd());  // no open group
}

TEST_F(Dialogs, ValuesConvertClampAndMissIds)
{
  SampleDialog d;
  ASSERT_TRUE(h::LayoutDialog(d));
  Int32 i = -7;
  Float f = -7.0;
  Bool b = false;
  String s("kept");
  EXPECT_TRUE(d.GetInt32(101, i));  // Float 2.5 read as Int32 truncates
  EXPECT_EQ(i, 2);
  EXPECT_TRUE(d.GetFloat(105, f));
  EXPECT_EQ(f, 2.0);
  EXPECT_TRUE(d.GetString(101, s));  // not a String
  // A gadget of another kind still answers true but empties the string instead of leaving "kept".
  EXPECT_TRUE(s.IsEmpty());
  // Clamping into [min, max]; min > max leaves the value alone; NaN is stored as it is.
  struct Case { Float value, min, max, expect; };
  // Per case: 150 in [0, 100] becomes 100, -3 becomes 0, and 150 with min 1 above max 0 stays 150.
  for (const Case& c : {Case{150.0, 0.0, 100.0, 100.0}, Case{-3.0, 0.0, 100.0, 0.0}, Case{150.0, 1.0, 0.0, 150.0}}) {
    EXPECT_TRUE(d.SetFloat(101, c.value, c.min, c.max));
    EXPECT_TRUE(d.GetFloat(101, f));
    EXPECT_EQ(f, c.expect) << c.value;
  }
  EXPECT_TRUE(d.SetFloat(101, std::nan(""), 0.0, 1.0));
  EXPECT_TRUE(d.GetFloat(101, f));
  EXPECT_TRUE(std::isnan(f));
  // Int32 values clamp the same way: 9 in [0, 1] reads back as 1.
  EXPECT_TRUE(d.SetInt32(104, 9, 0, 1));
  EXPECT_TRUE(d.GetInt32(104, i));
  EXPECT_EQ(i, 1);
  // Unknown ids: false, arguments unchanged, the model untouched.
  std::vector<std::string> before = h::DumpDialog(d);
  i = -7;
  s = String("kept");
  EXPECT_FALSE(d.GetInt32(999, i));
  EXPECT_FALSE(d.GetString(999, s));
  EXPECT_FALSE(d.GetBool(0, b));
  EXPECT_FALSE(d.SetString(999, String("x")));
  EXPECT_FALSE(d.Enable(999, false));
  // AddChild is refused on a check box, which takes no entries.
  EXPECT_FALSE(d.AddChild(103, 5, String("not a choice")));
  EXPECT_EQ(i, -7);
  EXPECT_EQ(s.GetUtf8(), "kept");
  EXPECT_EQ(h::DumpDialog(d), before);
}

TEST_F(Dialogs, UserActionsCallCommandUnlessDisabled)
{
  SampleDialog d;
  ASSERT_TRUE(h::LayoutDialog(d));
  EXPECT_TRUE(h::ClickGadget(d, 103));  // toggles the check box, then the command
  EXPECT_FALSE(h::ClickGadget(d, 109));  // the dialog's own answer
  // 1 names an existing entry of the combo box, so the change is taken and Command runs with Weld
  // already unchecked.
  EXPECT_TRUE(h::ChangeGadget(d, 105, GeData(Int32(1))));
  EXPECT_EQ(d.commands, (std::vector<std::string>{"103-", "109-", "105-"}));
  Int32 unit = 0;
  EXPECT_TRUE(d.GetInt32(105, unit));
  EXPECT_EQ(unit, 1);
  // Refused, without a command: no such entry, no such gadget, the gadget or its group disabled.
  EXPECT_FALSE(h::ChangeGadget(d, 105, GeData(Int32(3))));
  // Entry 3 does not exist and the radio group is handed a String, so both changes are refused
  // without a command.
  EXPECT_FALSE(h::ChangeGadget(d, 104, GeData(String("1"))));
  EXPECT_FALSE(h::ClickGadget(d, 999));
  EXPECT_TRUE(d.Enable(109, false));
  // A disabled button swallows the click: Command is not called, as the count of 3 below confirms.
  EXPECT_FALSE(h::ClickGadget(d, 109));
  EXPECT_TRUE(d.Enable(100, false));
  // Disabling group 100 makes its check box report disabled too.
  EXPECT_FALSE(d.IsEnabled(103));
  EXPECT_FALSE(h::ClickGadget(d, 103));
  EXPECT_EQ(d.commands.size(), 3u);
  h::DialogGadget g;
  ASSERT_TRUE(h::FindDialogGadget(d, 103, &g));
  EXPECT_TRUE(g.enabled);  // its own flag; the group is the disabled one
  // Still unchecked: the refused click did not toggle it.
  EXPECT_FALSE(g.value.GetBool());
  EXPECT_TRUE(d.Enable(100, true));
  EXPECT_TRUE(d.IsEnabled(103));
  EXPECT_TRUE(h::ChangeGadget(d, 103, GeData(Int32(5))));  // a check box stores 0/1
  ASSERT_TRUE(h::FindDialogGadget(d, 103, &g));
  EXPECT_EQ(g.value.GetInt32(), 1);
}

TEST_F(Dialogs, CustomGuisAreFoundByIdAndType)
{
  SampleDialog d;
  ASSERT_TRUE(h::LayoutDialog(d));
  // The lookup needs both the id and the GUI type given to AddCustomGui.
  BaseCustomGui* gui = d.FindCustomGui(106, CUSTOMGUI_BITMAPBUTTON);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->GetGadgetId(), 106);
  EXPECT_EQ(d.FindCustomGui(107, CUSTOMGUI_BITMAPBUTTON), nullptr);  // another type
  EXPECT_NE(d.FindCustomGui(107, CUSTOMGUI_TREEVIEW), nullptr);
  EXPECT_EQ(d.FindCustomGui(109, CUSTOMGUI_BITMAPBUTTON), nullptr);  // not a custom GUI
  EXPECT_EQ(d.FindCustomGui(999, CUSTOMGUI_BITMAPBUTTON), nullptr);
  EXPECT_EQ(d.AddCustomGui(110, 0, String(), 0, 0, 0, BaseContainer()), nullptr);

  BitmapButtonCustomGui* button = static_cast<BitmapButtonCustomGui*>(gui);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_NE(bmp, nullptr);
  ASSERT_EQ(bmp->Init(4, 3), IMAGERESULT_OK);
  bmp->SetSourceName(String("logo.tif"));
  EXPECT_TRUE(button->SetImage(bmp, false));
  // A null bitmap and an unregistered icon id are refused and leave no record, hence only two
  // images below.
  EXPECT_FALSE(button->SetImage(static_cast<BaseBitmap*>(nullptr), true));
  EXPECT_FALSE(button->SetImage(Int32(424242), true));  // no such icon
  ASSERT_TRUE(RegisterIcon(424243, bmp));
  EXPECT_TRUE(button->SetImage(Int32(424243), true));
  BaseBitmap::Free(bmp);  // the button never keeps the caller's bitmap
  auto images = h::GetBitmapButtonImages(d, 106);
  // images[0] comes from SetImage(bmp, false) and images[1] from icon 424243 with copy true; the
  // width of 4 is read after bmp was freed.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].source.GetUtf8(), "logo.tif");
  EXPECT_EQ(images[0].width, 4);
  EXPECT_EQ(images[0].height, 3);
  EXPECT_FALSE(images[0].copy);
  EXPECT_EQ(images[1].iconId, 424243);
  EXPECT_EQ(images[1].width, 4);
  EXPECT_TRUE(images[1].copy);
  EXPECT_TRUE(h::GetBitmapButtonImages(d, 107).empty());
}

TEST_F(Dialogs, FlushedGroupIsRebuilt)
{
  SampleDialog d;
  ASSERT_TRUE(h::LayoutDialog(d));
  // Flushing group 100 empties it and sends the following Add calls into it until
  // LayoutChanged(100) closes it.
  ASSERT_TRUE(d.LayoutFlushGroup(100));
  d.AddStaticText(120, BFH_LEFT, 0, 0, String("Only"), BORDER_NONE);
  ASSERT_TRUE(d.LayoutChanged(100));
  d.AddButton(121, 0, 0, 0, String("Last"));  // back at the top level
  std::vector<h::DialogGadget> top = h::GetDialogGadgets(d);
  // The seven original top-level gadgets plus button 121 make 8; the group now holds only text
  // 120.
  ASSERT_EQ(top.size(), 8u);
  ASSERT_EQ(top[0].children.size(), 1u);
  EXPECT_EQ(top[0].children[0].id, 120);
  EXPECT_EQ(top.back().id, 121);
  EXPECT_FALSE(d.LayoutFlushGroup(103));  // not a group
  // FreeChildren drops the combo box's two entries but keeps the combo box itself.
  EXPECT_TRUE(d.FreeChildren(105));
  h::DialogGadget combo;
  ASSERT_TRUE(h::FindDialogGadget(d, 105, &combo));
  EXPECT_TRUE(combo.children.empty());
}

TEST_F(Dialogs, OpenRunsTheDriverBeforeClosing)
{
  SampleDialog d;
  int driven = 0;
  // The driver runs inside Open after layout, checks the title and clicks Weld off.
  h::SetDialogDriver([&](GeDialog& dlg) {
    ++driven;
    EXPECT_EQ(dlg.GetTitle().GetUtf8(), "Sample");
    EXPECT_TRUE(h::ClickGadget(dlg, 103));
  });
  EXPECT_FALSE(d.Open());  // nothing queued: no layout, no driver
  EXPECT_EQ(d.layouts, 0);
  EXPECT_EQ(driven, 0);
  // PushOk queues the answer; Open then reports it to Command as id 1, after the driver's "103-".
  h::PushOk();
  EXPECT_TRUE(d.Open());
  EXPECT_EQ(driven, 1);
  EXPECT_EQ(d.commands, (std::vector<std::string>{"103-", "1-"}));
  // The model stays after Open; a second Open builds it afresh.
  h::PushCancel();
  // Open lays out again, so InitValues rechecks Weld, the driver unchecks it, and the cancel
  // arrives as id 2 with "-".
  EXPECT_FALSE(d.Open());
  EXPECT_EQ(d.commands.back(), "2-");
  EXPECT_EQ(h::GetDialogGadgets(d).size(), 7u);
  // A host reset drops the driver.
  h::Reset();
  h::PushOk();
  // With no driver nothing clicks Weld, so it stays checked from InitValues and OK is logged as
  // "1+".
  EXPECT_TRUE(d.Open());
  EXPECT_EQ(driven, 2);
  EXPECT_EQ(d.commands.back(), "1+");
}
