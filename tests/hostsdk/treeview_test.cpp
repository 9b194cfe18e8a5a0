// The tree view custom GUI: rows through the tree functions, column widths, the recorded picture,
// clicks and their defaults, the context menu, core messages to open dialogs, tree actions in
// dialog scripts; pop-up buttons; icons as rectangles of pictures; node bits; the dictionary order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "c4d.h"
#include "c4d_treeview.h"
#include "kirvo_host.h"
#include "kirvo_host_dialog.h"
#include "kirvo_host_tree.h"

namespace h = kirvo::host;
namespace fs = std::filesystem;

namespace {

// Gadget id of the tree view; 8 is the plain button, which tests use as a gadget that is not a
// tree.
constexpr Int32 kTree = 7;
constexpr Int32 kNameColumn = 1;  // LV_TREE
constexpr Int32 kUserColumn = 2;  // LV_USER

// One node of the test tree: down is its first child, and next and pred are its neighbouring
// siblings. The callbacks report and change opened and selected.
struct Item
{
  std::string name;
  Item* down = nullptr;
  Item* next = nullptr;
  Item* pred = nullptr;
  bool opened = false;
  bool selected = false;
};

// root: A (A1, A2), B, C
struct Model
{
  // The root is never a row: GetFirst starts at its first child, so the top level shows A, B and
  // C.
  Item root{"root"}, a{"A"}, a1{"A1"}, a2{"A2"}, b{"B"}, c{"C"};
  Model()
  {
    root.down = &a;
    a.down = &a1;
    Link(&a, &b);
    Link(&b, &c);
    Link(&a1, &a2);
  }
  // Joins two siblings in both directions, so GetNext and GetPred agree.
  static void Link(Item* x, Item* y)
  {
    x->next = y;
    y->pred = x;
  }
};

Item* It(void* p) { return static_cast<Item*>(p); }

// Tree callbacks over Item pointers that log each call as text into calls, so tests can compare
// the exact order of calls. The three flags decide whether clicks are taken, whether a core
// message is posted during a click, and whether the default menu entries are removed.
class Functions : public TreeViewFunctions
{
public:
  std::vector<std::string> calls;
  bool handleMouse = false;
  bool postOnMouse = false;
  bool removeDefaults = false;

  void* GetFirst(void* root, void*) override { return It(root)->down; }
  void* GetDown(void*, void*, void* obj) override { return It(obj)->down; }
  void* GetNext(void*, void*, void* obj) override { return It(obj)->next; }
  void* GetPred(void*, void*, void* obj) override { return It(obj)->pred; }
  // Tree column cells are 40 wide and C's is 120, so C's is the widest tree cell; every other
  // column wants only 5.
  Int32 GetColumnWidth(void*, void*, void* obj, Int32 col, GeUserArea*) override
  {
    return col == kNameColumn ? 40 + (It(obj)->name == "C" ? 80 : 0) : 5;
  }
  // Gives 30 only when an area is passed; this is what makes the user column 30 wide.
  Int32 GetHeaderColumnWidth(void*, void*, Int32, GeUserArea* area) override { return area ? 30 : 0; }
  // The user column asks for 20 and the tree column asks for the font height.
  Int32 GetLineHeight(void*, void*, void*, Int32 col, GeUserArea* area) override
  {
    return col == kUserColumn ? 20 : area->DrawGetFontHeight();
  }
  void DrawCell(void*, void*, void* obj, Int32 col, DrawInfo* di, const GeData& bg) override
  {
    di->frame->DrawSetPen(bg);
    di->frame->DrawText(String(It(obj)->name + "@" + std::to_string(col)), di->xpos, di->ypos);
  }
  Bool IsSelected(void*, void*, void* obj) override { return It(obj)->selected; }
  // SELECTION_SUB clears the flag and any other mode sets it; the logged mode shows which mode the
  // host chose.
  void Select(void*, void*, void* obj, Int32 mode) override
  {
    calls.push_back("select " + It(obj)->name + " " + std::to_string(mode));
    It(obj)->selected = mode != SELECTION_SUB;
  }
  Bool IsOpened(void*, void*, void* obj) override { return It(obj)->opened; }
  void Open(void*, void*, void* obj, Bool onoff) override
  {
    calls.push_back("open " + It(obj)->name + (onoff ? " on" : " off"));
    It(obj)->opened = onoff;
  }
  String GetName(void*, void*, void* obj) override { return String(It(obj)->name); }
  // -1 on the user column and 0 on the others, which get no arrow in their header drawing.
  Int32 GetHeaderSortArrow(void*, void*, Int32 col) override { return col == kUserColumn ? -1 : 0; }
  // Runs before the menu is shown; removing both default entries leaves the host with nothing to
  // show.
  void CreateContextMenu(void*, void*, void* obj, Int32 col, BaseContainer* bc) override
  {
    calls.push_back("menu " + It(obj)->name + " " + std::to_string(col));
    if (removeDefaults) {
      bc->RemoveData(ID_TREEVIEW_CONTEXT_EXPAND);
      bc->RemoveData(ID_TREEVIEW_CONTEXT_COLLAPSE);
    }
  }
  Bool ContextMenuCall(void* root, void* ud, void* obj, Int32 col, Int32 command) override
  {
    calls.push_back("menu call " + std::to_string(command));
    // Falls back to the base class, whose handling produces the open calls that the tests log
    // after the menu call.
    return TreeViewFunctions::ContextMenuCall(root, ud, obj, col, command);
  }
  Bool MouseDown(void*, void*, void* obj, Int32 col, MouseInfo* mi, Bool right) override
  {
    calls.push_back("mouse " + It(obj)->name + " " + std::to_string(col) + (right ? " right" : "") + " at " +
                    std::to_string(mi->mx) + "," + std::to_string(mi->my) + " q" + std::to_string(mi->qualifier));
    // Posting here lets a test see whether a message raised inside a tree action is delivered at
    // once.
    if (postOnMouse) SpecialEventAdd(604);
    // True means the click is taken, and the host then does no selecting of its own.
    return handleMouse;
  }
  Int32 DoubleClick(void*, void*, void* obj, Int32 col, MouseInfo*) override
  {
    calls.push_back("double " + It(obj)->name + " " + std::to_string(col));
    return 1;
  }
  Bool HeaderClick(void*, void*, Int32 col, Int32 channel, Bool dbl, Int32 x, Int32 y, GeUserArea* ua) override
  {
    calls.push_back("header " + std::to_string(col) + " " + std::to_string(channel) + (dbl ? " double" : "") + " at " +
                    std::to_string(x) + "," + std::to_string(y) + (ua ? "" : " no area"));
    return true;
  }
};

// Lays out the tree and a plain button, and records the id of every core message it receives.
class TreeDialog : public GeModalDialog
{
public:
  std::vector<Int32> coreMessages;

  Bool CreateLayout() override
  {
    AddCustomGui(kTree, CUSTOMGUI_TREEVIEW, String(), BFH_SCALEFIT, 200, 100, BaseContainer());
    AddButton(8, 0, 0, 0, String("Button"));
    return true;
  }
  Bool CoreMessage(Int32 id, const BaseContainer&) override
  {
    coreMessages.push_back(id);
    return true;
  }
  // Null when gadget 7 holds no tree view custom GUI; SetUp asserts against that.
  TreeViewCustomGui* Tree() { return static_cast<TreeViewCustomGui*>(FindCustomGui(kTree, CUSTOMGUI_TREEVIEW)); }
};

class TreeViews : public ::testing::Test
{
protected:
  // Order matters: the dialog is laid out first so the tree exists, and the layout, fixed width
  // and root are set before the Refresh that builds the rows. The fixed width of 100 is the one
  // the first test sees beaten by C's 120.
  void SetUp() override
  {
    h::Reset();
    ASSERT_TRUE(h::LayoutDialog(dialog));
    tree = dialog.Tree();
    ASSERT_NE(tree, nullptr);
    BaseContainer layout;
    layout.SetInt32(kNameColumn, LV_TREE);
    layout.SetInt32(kUserColumn, LV_USER);
    ASSERT_TRUE(tree->SetLayout(2, layout));
    ASSERT_TRUE(tree->SetColumnWidth(kNameColumn, 100));
    ASSERT_TRUE(tree->SetRoot(&model.root, &functions, nullptr));
    tree->Refresh();
  }
  void TearDown() override { h::Reset(); }

  // Rows as name/depth, e.g. A1/1 for a child of A, so row order and nesting fit in one
  // comparison.
  std::vector<std::string> RowNames()
  {
    std::vector<std::string> out;
    for (const auto& r : h::GetTreeViewState(dialog, kTree).rows) out.push_back(r.name + "/" + std::to_string(r.depth));
    return out;
  }

  Model model;
  Functions functions;
  TreeDialog dialog;
  TreeViewCustomGui* tree = nullptr;
};

TEST_F(TreeViews, RowsColumnsAndThePicture)
{
  // Only the top level shows while A is closed.
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"A/0", "B/0", "C/0"}));
  // Row 0 is A; folding it opens it, and its two children follow it.
  ASSERT_TRUE(h::FoldTreeRow(dialog, kTree, 0));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"A/0", "A1/1", "A2/1", "B/0", "C/0"}));
  EXPECT_FALSE(h::FoldTreeRow(dialog, kTree, 1));  // A1 has no children

  const h::TreeViewState s = h::GetTreeViewState(dialog, kTree);
  EXPECT_TRUE(s.exists && s.hasRoot);
  // Only SetUp's Refresh counts as a refresh, yet two paints are recorded, the fold having painted
  // again.
  EXPECT_EQ(s.refreshes, 1);
  EXPECT_EQ(s.paints, 2);
  ASSERT_EQ(s.columns.size(), 2u);
  // The larger of the fixed width, the header's width and the widest cell (C's 120).
  EXPECT_EQ(s.columns[0].width, 120);
  EXPECT_EQ(s.columns[0].fixedWidth, 100);
  // The user column starts where the tree column ends and is 30 wide, because its header's 30
  // beats its cells' 5.
  EXPECT_EQ(s.columns[1].x, 120);
  EXPECT_EQ(s.columns[1].width, 30);
  EXPECT_EQ(s.columns[1].sortArrow, -1);
  // No header drawing of its own: the host fills the cell; a descending arrow 6 pixels from the edge.
  EXPECT_EQ(s.columns[0].header, (std::vector<std::string>{"pen 1000", "rect 0 0 119 16"}));
  EXPECT_EQ(s.columns[1].header, (std::vector<std::string>{"pen 1000", "rect 120 0 149 16", "pen 1003",
                                                           "line 141 4 144 10", "line 144 10 147 4"}));
  // Rows as high as their highest column, after the header; the tree column is the host's.
  const h::TreeViewRow& a = s.rows[0];
  const h::TreeViewRow& a1 = s.rows[1];
  // Rows start below the header, whose cells span y 0 to 16; A's row is 20 high, so A1 starts 20
  // lower.
  EXPECT_EQ(a.y, KIRVO_TREE_HEADER_HEIGHT);
  EXPECT_EQ(a.height, 20);
  EXPECT_EQ(a1.y, KIRVO_TREE_HEADER_HEIGHT + 20);
  EXPECT_TRUE(a.hasChildren && a.opened);
  // The host draws A's open toggle at x 0 and its name 12 further right. A1 is one level deeper
  // and has no children, so it gets no toggle and its name sits at 24.
  EXPECT_EQ(a.cells.at(kNameColumn),
            (std::vector<std::string>{"textcol 1003 1000", "text \"-\" 0 17 flags 0", "text \"A\" 12 17 flags 0"}));
  EXPECT_EQ(a1.cells.at(kNameColumn), (std::vector<std::string>{"textcol 1003 1000", "text \"A1\" 24 37 flags 0"}));
  // DrawCell draws this cell itself, at the column's x of 120 and the row's y of 37.
  EXPECT_EQ(a1.cells.at(kUserColumn), (std::vector<std::string>{"pen 1000", "text \"A1@2\" 120 37 flags 0"}));
  // The whole picture: the header cells, then per row its background and cells.
  const auto at = std::find(s.drawing.begin(), s.drawing.end(), "rect 0 37 149 56");
  ASSERT_NE(at, s.drawing.end());
  EXPECT_EQ(*(at - 1), "pen 1000");

  // A selected row: its background and text colours.
  model.b.selected = true;
  tree->Refresh();
  const h::TreeViewRow b = h::GetTreeViewState(dialog, kTree).rows[3];
  EXPECT_TRUE(b.selected);
  // A selected row switches from text colour 1003 on 1000 to 1157 on 1158.
  EXPECT_EQ(b.cells.at(kNameColumn).front(), "textcol 1157 1158");
  EXPECT_EQ(b.cells.at(kUserColumn).front(), "pen 1158");
}

TEST_F(TreeViews, LayoutAndRootAreChecked)
{
  // Column id 1 given twice is refused.
  BaseContainer twice;
  twice.SetInt32(1, LV_TREE);
  twice.InsData(1, GeData(Int32(LV_USER)));
  EXPECT_FALSE(tree->SetLayout(2, twice));
  BaseContainer unknown;
  // Type 9 is no column kind the tree knows, whatever column count is passed.
  unknown.SetInt32(3, 9);
  EXPECT_FALSE(tree->SetLayout(1, unknown));
  EXPECT_FALSE(tree->SetLayout(2, unknown));
  EXPECT_FALSE(tree->SetColumnWidth(3, 10));
  EXPECT_FALSE(tree->SetColumnWidth(kUserColumn, -1));
  // A root without tree functions is refused.
  EXPECT_FALSE(tree->SetRoot(&model.root, nullptr, nullptr));
  // The refused calls left SetUp's two columns untouched.
  EXPECT_EQ(h::GetTreeViewState(dialog, kTree).columns.size(), 2u);
  // A new root drops the rows until the next paint.
  Model other;
  ASSERT_TRUE(tree->SetRoot(&other.root, &functions, nullptr));
  EXPECT_TRUE(h::GetTreeViewState(dialog, kTree).rows.empty());
  // With no rows there is nothing to click.
  EXPECT_FALSE(h::ClickTreeCell(dialog, kTree, 0, kNameColumn));
  // Not a tree view.
  EXPECT_FALSE(h::GetTreeViewState(dialog, 8).exists);
}

TEST_F(TreeViews, ClicksAskMouseDownFirstThenSelect)
{
  // Each case gives a qualifier, the row's earlier state, and the Select call expected after
  // MouseDown: a plain click gives mode 0 and Shift gives 1. Ctrl gives 1 on an unselected row and
  // 2 on a selected one.
  struct Case
  {
    Int32 qualifier;
    bool selected;
    const char* select;
  };
  const Case cases[] = {
    {QUALIFIER_NONE, false, "select B 0"},
    {QUALIFIER_SHIFT, false, "select B 1"},
    {QUALIFIER_CTRL, false, "select B 1"},
    {QUALIFIER_CTRL, true, "select B 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    functions.calls.clear();
    model.b.selected = c.selected;
    ASSERT_TRUE(h::ClickTreeCell(dialog, kTree, 1, kUserColumn, c.qualifier));
    // The click lands in the middle of the cell: x is 120 plus half of the 30-wide user column,
    // 135, and y 47 is the middle of row 1, 20 below row 0's 27.
    EXPECT_EQ(functions.calls, (std::vector<std::string>{"mouse B 2 at 135,47 q" + std::to_string(c.qualifier), c.select}));
  }
  // A click the functions take changes no selection.
  functions.handleMouse = true;
  functions.calls.clear();
  ASSERT_TRUE(h::ClickTreeCell(dialog, kTree, 0, kNameColumn));
  // The middle of row 0 in the tree column: x 60 is half of its 120.
  EXPECT_EQ(functions.calls, (std::vector<std::string>{"mouse A 1 at 60,27 q0"}));

  // A double click calls only DoubleClick; a header click gives its column, button and point.
  functions.calls.clear();
  ASSERT_TRUE(h::DoubleClickTreeCell(dialog, kTree, 2, kNameColumn));
  ASSERT_TRUE(h::ClickTreeHeader(dialog, kTree, kUserColumn));
  ASSERT_TRUE(h::ClickTreeHeader(dialog, kTree, kNameColumn, 2, true));
  // Header clicks report the point 2,2 inside the header cell; column 2 starts at 120, hence 122,
  // and the button defaults to 1.
  EXPECT_EQ(functions.calls,
            (std::vector<std::string>{"double C 1", "header 2 1 at 122,2", "header 1 2 double at 2,2"}));
}

TEST_F(TreeViews, RightClickOpensTheContextMenu)
{
  std::vector<std::pair<Int32, std::string>> menu;
  ASSERT_TRUE(h::RightClickTreeCell(dialog, kTree, 1, kNameColumn, &menu));
  // These are the host's two default entries, before any entry is chosen.
  EXPECT_EQ(menu, (std::vector<std::pair<Int32, std::string>>{{ID_TREEVIEW_CONTEXT_EXPAND, "Expand all"},
                                                              {ID_TREEVIEW_CONTEXT_COLLAPSE, "Collapse all"}}));
  // The default of "Expand all" opens every item with children.
  functions.calls.clear();
  ASSERT_TRUE(h::RightClickTreeCell(dialog, kTree, 1, kNameColumn, &menu, ID_TREEVIEW_CONTEXT_EXPAND));
  // The calls run in this order: MouseDown with the right flag, then CreateContextMenu, then the
  // chosen command, 900000 being the expand entry. Only A has children, so only A opens.
  EXPECT_EQ(functions.calls, (std::vector<std::string>{"mouse B 1 right at 60,47 q0", "menu B 1", "menu call 900000",
                                                       "open A on"}));
  // All five rows now show.
  EXPECT_EQ(RowNames().size(), 5u);
  // Functions that remove the defaults: no menu is shown, and no entry can be chosen.
  functions.removeDefaults = true;
  functions.calls.clear();
  // Refused because no entry was left to choose, so ContextMenuCall never runs.
  EXPECT_FALSE(h::RightClickTreeCell(dialog, kTree, 0, kNameColumn, &menu, ID_TREEVIEW_CONTEXT_COLLAPSE));
  EXPECT_TRUE(menu.empty());
  EXPECT_EQ(functions.calls, (std::vector<std::string>{"mouse A 1 right at 60,27 q0", "menu A 1"}));
  // A right click the functions take shows no menu.
  functions.handleMouse = true;
  functions.calls.clear();
  ASSERT_TRUE(h::RightClickTreeCell(dialog, kTree, 0, kNameColumn, &menu));
  // Only MouseDown was called.
  EXPECT_EQ(functions.calls.size(), 1u);
}

TEST_F(TreeViews, CoreMessagesReachOpenDialogsAfterATreeAction)
{
  functions.postOnMouse = true;
  functions.handleMouse = true;
  ASSERT_TRUE(h::ClickTreeCell(dialog, kTree, 0, kUserColumn));
  // The message posted inside MouseDown had arrived by the end of the click.
  EXPECT_EQ(dialog.coreMessages, (std::vector<Int32>{604}));
  // Messages posted outside a tree action wait for the host's delivery.
  SpecialEventAdd(77);
  EXPECT_EQ(dialog.coreMessages.size(), 1u);
  // Returns how many messages it delivered: one, the 77.
  EXPECT_EQ(h::DeliverCoreMessages(), 1);
  EXPECT_EQ(dialog.coreMessages, (std::vector<Int32>{604, 77}));
  // A closed dialog gets none, and takes no action.
  ASSERT_TRUE(dialog.Close(true));
  SpecialEventAdd(78);
  h::DeliverCoreMessages();
  EXPECT_EQ(dialog.coreMessages.size(), 2u);
  // Clicks in a closed dialog are refused.
  EXPECT_FALSE(h::ClickTreeCell(dialog, kTree, 0, kUserColumn));
}

TEST_F(TreeViews, RefusedActions)
{
  // With A closed there are three rows, 0 to 2.
  EXPECT_FALSE(h::ClickTreeCell(dialog, kTree, 3, kNameColumn));   // no such row
  EXPECT_FALSE(h::ClickTreeCell(dialog, kTree, -1, kNameColumn));
  EXPECT_FALSE(h::ClickTreeCell(dialog, kTree, 0, 9));             // no such column
  EXPECT_FALSE(h::ClickTreeHeader(dialog, kTree, 9));
  EXPECT_FALSE(h::DoubleClickTreeCell(dialog, 8, 0, kNameColumn)); // not a tree
  // A disabled gadget takes no clicks, and none of the refused actions reached a callback.
  dialog.Enable(kTree, false);
  EXPECT_FALSE(h::ClickTreeCell(dialog, kTree, 0, kNameColumn));
  EXPECT_TRUE(functions.calls.empty());
}

TEST_F(TreeViews, DialogScriptsDriveTrees)
{
  std::string error;
  // Each line names the gadget and an action, then a row by name or index, a column by number or
  // code, and a kind of click with an optional qualifier or menu entry. The first line opens A, so
  // B moves from row 1 to row 3 and its click lands at y 47 + 40 = 87, while row 1 becomes A1.
  ASSERT_TRUE(h::RunDialogScript(dialog,
                                 {"7 fold \"A\"", "7 cell \"B\" 2 click shift", "7 cell 0 1 double", "7 header 2 right",
                                  "7 cell 1 1 right menu 900001"},
                                 &error))
    << error;
  // The right header click reports button 2, and menu entry 900001 closes A again.
  EXPECT_EQ(functions.calls,
            (std::vector<std::string>{"open A on", "mouse B 2 at 135,87 q1", "select B 1", "double A 1",
                                      "header 2 2 at 122,2", "mouse A1 1 right at 60,47 q0", "menu A1 1",
                                      "menu call 900001", "open A off"}));
  // Each bad line fails on its own, and the error names the line and the reason.
  const struct
  {
    const char* line;
    const char* error;
  } failures[] = {
    {"7 cell \"Z\" 1 click", "line 1: tree 7 shows no row \"Z\""},
    {"7 cell 0 abcde click", "line 1: expected a column code or number"},
    {"7 cell 0 1 press", "line 1: expected click, double or right"},
    {"7 cell 0 1 click menu 900000", "line 1: a menu entry follows a right click only"},
    {"7 cell 9 1 click", "line 1: tree 7 refused the action"},
    {"8 header 1", "line 1: gadget 8 is not a tree view"},
    {"9 fold 0", "line 1: no gadget 9"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.line);
    EXPECT_FALSE(h::RunDialogScript(dialog, {f.line}, &error));
    EXPECT_EQ(error, f.error);
  }
  Int32 column = 0;
  // A four-letter column code is read as a FourCC id and named back the same; a plain id is named
  // as digits.
  EXPECT_TRUE(h::ParseTreeColumn("cobj", &column));
  EXPECT_EQ(column, KirvoFourCC('c', 'o', 'b', 'j'));
  EXPECT_EQ(h::TreeColumnName(column), "cobj");
  EXPECT_EQ(h::TreeColumnName(2), "2");
}

// A pop-up button keeps no value: the chosen entry comes with the command.
class PopupDialog : public GeModalDialog
{
public:
  // Pairs of gadget id and the action value that came with the command.
  std::vector<std::pair<Int32, Int32>> commands;
  Bool CreateLayout() override { return LoadDialogResource(300); }
  Bool Command(Int32 id, const BaseContainer& msg) override
  {
    // -1 when the message carries no action value.
    commands.emplace_back(id, msg.GetInt32(BFM_ACTION_VALUE, -1));
    return true;
  }
};

TEST(PopupButtons, TheChosenEntryComesWithTheCommand)
{
  h::Reset();
  // The resource folder is unique to the process and is removed at the end.
  const fs::path res = fs::temp_directory_path() / ("kirvo_popup_res_" + std::to_string(::getpid()));
  fs::create_directories(res / "dialogs");
  fs::create_directories(res / "strings_en-US");
  // Entry 0 is a separator between the two real entries, 1 and 2.
  std::ofstream(res / "dialogs" / "p.res") << "DIALOG 300 DLG_POPUP\nPOPUPBUTTON 5 \"Marks\"\nCHILD 1 \"All\"\n"
                                                "CHILD 0\nCHILD 2 \"None\"\n";
  std::ofstream(res / "strings_en-US" / "c4d_strings.str") << "1 \"one\"\n";
  ASSERT_TRUE(h::LoadResourceFolder(res.string()));
  PopupDialog d;
  ASSERT_TRUE(h::LayoutDialog(d));
  h::DialogGadget g;
  ASSERT_TRUE(h::FindDialogGadget(d, 5, &g));
  EXPECT_EQ(g.kind, "popupbutton");
  EXPECT_EQ(g.label, "Marks");
  ASSERT_EQ(g.children.size(), 3u);
  // Choosing 2 sends a command that carries 2.
  EXPECT_TRUE(h::ChangeGadget(d, 5, GeData(Int32(2))));
  EXPECT_FALSE(h::ChangeGadget(d, 5, GeData(Int32(0))));  // the separator line
  EXPECT_FALSE(h::ChangeGadget(d, 5, GeData(Int32(7))));
  std::string error;
  EXPECT_TRUE(h::RunDialogScript(d, {"5 set 1"}, &error)) << error;
  // The direct change and the script's set each produced a command, in that order.
  EXPECT_EQ(d.commands, (std::vector<std::pair<Int32, Int32>>{{5, 2}, {5, 1}}));
  ASSERT_TRUE(h::FindDialogGadget(d, 5, &g));
  // The gadget holds no value after either choice.
  EXPECT_EQ(g.value.GetType(), DA_NIL);
  fs::remove_all(res);
  h::Reset();
}

TEST(Icons, AnIconIsARectangleOfAPicture)
{
  h::Reset();
  BaseBitmap strip;
  ASSERT_EQ(strip.Init(32, 16), IMAGERESULT_OK);
  strip.SetSourceName(String("strip.tif"));
  // Registers the right half of the 32x16 strip: x 16, width 16.
  ASSERT_TRUE(RegisterIcon(424250, &strip, 16, 0, 16, 16));
  IconData icon;
  ASSERT_TRUE(GetIcon(424250, &icon));
  // icon.bmp is the whole 32-wide strip, and the piece is given by x and w.
  EXPECT_EQ(icon.bmp->GetSourceName().GetUtf8(), "strip.tif");
  EXPECT_EQ(icon.bmp->GetBw(), 32);
  EXPECT_EQ(icon.x, 16);
  EXPECT_EQ(icon.w, 16);
  EXPECT_EQ(icon.flags, ICONDATAFLAGS_NONE);
  EXPECT_EQ(GetIcon(424250)->GetBw(), 16);  // the piece

  // The host's own icons of its object types carry the colour profile flag.
  ASSERT_TRUE(GetIcon(5126, &icon));
  EXPECT_EQ(icon.bmp->GetSourceName().GetUtf8(), "host_icons");
  EXPECT_EQ(icon.x, 16);
  EXPECT_EQ(icon.w, 16);
  EXPECT_EQ(icon.flags, ICONDATAFLAGS_APPLYCOLORPROFILE);
  ASSERT_NE(GetIcon(5140), nullptr);
  EXPECT_EQ(GetIcon(5140)->GetBw(), 16);

  // A plug-in's registration icon, whole.
  class Dummy : public CommandData
  {
  public:
    Bool Execute(BaseDocument*) override { return true; }
  };
  BaseBitmap logo;
  ASSERT_EQ(logo.Init(20, 20), IMAGERESULT_OK);
  // A registered plug-in's bitmap becomes its icon, with the rectangle at x 0 covering all 20
  // pixels.
  ASSERT_TRUE(RegisterCommandPlugin(424251, String("c"), 0, &logo, String(), new Dummy()));
  ASSERT_TRUE(GetIcon(424251, &icon));
  EXPECT_EQ(icon.w, 20);
  EXPECT_EQ(icon.x, 0);
  // An unregistered id gives false and null.
  EXPECT_FALSE(GetIcon(424252, &icon));
  EXPECT_EQ(GetIcon(424252), nullptr);
  h::Reset();
}

TEST(Nodes, NumberedBitsAndParameters)
{
  GeListHead* head = GeListHead::Alloc();
  ASSERT_NE(head, nullptr);
  // Bits 0 to 63 exist, and set, toggle and clear each change only the bit named.
  EXPECT_FALSE(head->GetNBit(5));
  EXPECT_TRUE(head->ChangeNBit(5, NBITCONTROL_SET));
  EXPECT_TRUE(head->GetNBit(5));
  EXPECT_FALSE(head->GetNBit(4));
  EXPECT_TRUE(head->ChangeNBit(5, NBITCONTROL_TOGGLE));
  EXPECT_FALSE(head->GetNBit(5));
  EXPECT_TRUE(head->ChangeNBit(63, NBITCONTROL_TOGGLE));
  EXPECT_TRUE(head->GetNBit(63));
  EXPECT_TRUE(head->ChangeNBit(63, NBITCONTROL_CLEAR));
  EXPECT_FALSE(head->GetNBit(63));
  // Bit numbers outside 0 to 63 and the unknown mode 9 are refused.
  EXPECT_FALSE(head->ChangeNBit(64, NBITCONTROL_SET));
  EXPECT_FALSE(head->ChangeNBit(-1, NBITCONTROL_SET));
  EXPECT_FALSE(head->ChangeNBit(1, 9));
  EXPECT_FALSE(head->GetNBit(64));
  // A list head keeps no parameters.
  GeData d;
  EXPECT_FALSE(head->SetParameter(DescID(1), GeData(Int32(1))));
  EXPECT_FALSE(head->GetParameter(DescID(1), d));
  GeListHead::Free(head);
}

TEST(Strings, DictionaryOrderBreaksCaseTiesByCodePoints)
{
  const String apple("apple"), upper("Banana"), lower("banana");
  // Dictionary order compares letters without regard to case first, so apple comes before Banana.
  EXPECT_LT(apple.Compare(upper, STRINGCOMPARISON::DICTIONARY), 0);
  // With the same letters, the tie is broken by code points, where B comes before b.
  EXPECT_LT(upper.Compare(lower, STRINGCOMPARISON::DICTIONARY), 0);
  EXPECT_EQ(lower.Compare(lower, STRINGCOMPARISON::DICTIONARY), 0);
  EXPECT_LT(upper.Compare(apple), 0);  // by code points "B" comes first
  EXPECT_EQ(upper.Compare(lower, STRINGCOMPARISON::CASEINSENSITIVE), 0);
  // MEMORY order gives the same result as the default comparison.
  EXPECT_EQ(upper.Compare(apple, STRINGCOMPARISON::MEMORY), upper.Compare(apple));
}

} // namespace
