// Kirvo host layer: the tree view custom GUI (CUSTOMGUI_TREEVIEW, 1000475) and its callbacks.
//
// A dialog's custom GUI gadget of type 1000475 owns a TreeViewCustomGui. The plug-in gives it a root
// (any pointer), a TreeViewFunctions object and user data (SetRoot), a column layout (SetLayout) and
// fixed column widths (SetColumnWidth); the tree never owns any of them. The tree asks the functions
// for everything it shows and for what a click does.
//
// Host decisions:
// - Rows: the tree walks GetFirst, then depth first: an item's children (GetDown, then GetNext)
//   follow it only while IsOpened answers true. At most KIRVO_TREE_MAX_ROWS rows and
//   KIRVO_TREE_MAX_DEPTH levels are walked; the rest is not shown.
// - Painting (Refresh(), and the host's own repaint after every user action on the tree): the rows
//   are walked afresh and drawn into the tree's frame, a user area that is not attached to any
//   gadget and whose drawing list (format in c4d_gui.h) is the tree's picture
//   (kirvo_host_tree.h GetTreeViewState). What the state tells about rows and columns is what the
//   last paint saw; before the first paint, and after SetRoot until the next one, there are none.
// - Column widths: the larger of the fixed width (SetColumnWidth, 0 when none), the header width
//   (GetHeaderColumnWidth) and the widest cell of the column (GetColumnWidth of every row). Columns
//   lie side by side from x = 0 in layout order.
// - The header row is KIRVO_TREE_HEADER_HEIGHT pixels high at y = 0. For each column the host calls
//   DrawHeaderCell with the cell's rectangle; when that answers false it draws the cell itself
//   (pen COLOR_BG, the rectangle, nothing else). When GetHeaderSortArrow answers non-zero it draws
//   the arrow: pen COLOR_TEXT and two lines, a "^" (ascending, > 0) or a "v" (descending, < 0)
//   whose tip lies 6 pixels left of the cell's right edge.
// - A row is as high as the largest GetLineHeight of its columns (at least 1 pixel); rows follow
//   the header without gaps. For each row the host fills the row's full width (pen COLOR_BG, or
//   COLOR_BG_SELECTED when IsSelected answers true; rect). Then each column: an LV_USER cell is
//   drawn by DrawCell, whose background value is that colour id (Int32); an LV_TREE cell is drawn
//   by the host: text colours (COLOR_TEXT_SELECTED on a selected row, else COLOR_TEXT) on the
//   background, then, for an item with children, the text "-" (opened) or "+" (closed) at
//   x + KIRVO_TREE_INDENT * depth, and GetName at x + KIRVO_TREE_INDENT * (depth + 1), both at the
//   row's y.
// - User actions (kirvo_host_tree.h) name a row of the last paint and a column of the layout:
//   - A click (left button): MouseDown(item, column, mouse info, false). When it answers false the
//     host changes the selection: Select(item, SELECTION_NEW) without a qualifier,
//     Select(item, SELECTION_ADD) with QUALIFIER_SHIFT, and with QUALIFIER_CTRL
//     Select(item, SELECTION_SUB) when IsSelected, else Select(item, SELECTION_ADD).
//   - A right click: MouseDown(item, column, mouse info, true). When it answers false the host opens
//     the context menu: a container with the two default entries ID_TREEVIEW_CONTEXT_EXPAND
//     ("Expand all") and ID_TREEVIEW_CONTEXT_COLLAPSE ("Collapse all"), passed to
//     CreateContextMenu. Nothing is shown when the container is then empty. A chosen entry is
//     passed to ContextMenuCall; its default opens (expand) or closes (collapse) every item that has
//     children through Open and answers true for the two defaults, false for any other entry.
//   - A double click calls only DoubleClick (no MouseDown, no selection change).
//   - A header click calls HeaderClick(column, channel, double-click flag, x, y, frame) with the
//     point 2 pixels inside the cell's top left corner.
//   - A click on the fold mark of an item with children calls Open(item, !IsOpened(item)).
//   After each action the host delivers the pending core messages (kirvo_host.h
//   DeliverCoreMessages: message plug-ins and open dialogs), as its event loop does after an input
//   event, and then repaints the tree.
#pragma once

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"
#include "c4d_gui.h"

enum : Int32
{
  // Column types of SetLayout.
  LV_TREE = 1,  // the item's name, drawn by the tree, with the fold marks
  LV_USER = 2,  // drawn by TreeViewFunctions::DrawCell

  // Select() modes.
  SELECTION_NEW = 0,
  SELECTION_ADD = 1,
  SELECTION_SUB = 2,

  // The tree view's default context menu entries.
  ID_TREEVIEW_CONTEXT_EXPAND = 900000,
  ID_TREEVIEW_CONTEXT_COLLAPSE = 900001,

  // Key qualifiers of a click.
  QUALIFIER_NONE = 0,
  QUALIFIER_SHIFT = 1,
  QUALIFIER_CTRL = 2,

  // Background of a selected row.
  COLOR_BG_SELECTED = 1158,

  KIRVO_TREE_HEADER_HEIGHT = KIRVO_FONT_HEIGHT + 4,
  KIRVO_TREE_INDENT = 12,
  KIRVO_TREE_MAX_ROWS = 1000000,
  KIRVO_TREE_MAX_DEPTH = 256,
};

// Where a cell is drawn: the tree's frame and the cell's rectangle.
struct DrawInfo
{
  GeUserArea* frame = nullptr;
  Int32 xpos = 0, ypos = 0, width = 0, height = 0;
  Int32 line = 0;  // the row number (0 for a header cell)
};

// A click in a cell: the cell's rectangle, the point (frame coordinates) and the qualifier.
struct MouseInfo
{
  GeUserArea* frame = nullptr;
  Int32 xpos = 0, ypos = 0, width = 0, height = 0;
  Int32 mx = 0, my = 0;
  Int32 line = 0;
  Int32 qualifier = QUALIFIER_NONE;
};

// What the tree asks about its items. Every call gets the tree's root and user data as SetRoot gave
// them. Defaults: no items, no children, width and height 0, nothing selected or opened, an empty
// name, the item's address as id, no dragging or dropping, no sort arrow; clicks are not handled.
class KIRVO_API TreeViewFunctions
{
public:
  TreeViewFunctions() = default;
  virtual ~TreeViewFunctions();
  TreeViewFunctions(const TreeViewFunctions&) = delete;
  TreeViewFunctions& operator=(const TreeViewFunctions&) = delete;

  virtual void* GetFirst(void* root, void* userdata);
  virtual void* GetDown(void* root, void* userdata, void* obj);
  virtual void* GetNext(void* root, void* userdata, void* obj);
  virtual void* GetPred(void* root, void* userdata, void* obj);
  virtual Int32 GetColumnWidth(void* root, void* userdata, void* obj, Int32 col, GeUserArea* area);
  virtual Int32 GetHeaderColumnWidth(void* root, void* userdata, Int32 col, GeUserArea* area);
  virtual Int32 GetLineHeight(void* root, void* userdata, void* obj, Int32 col, GeUserArea* area);
  virtual void DrawCell(void* root, void* userdata, void* obj, Int32 col, DrawInfo* drawinfo, const GeData& bgColor);
  virtual Bool DrawHeaderCell(void* root, void* userdata, Int32 col, DrawInfo* drawinfo);
  virtual Bool IsSelected(void* root, void* userdata, void* obj);
  virtual void Select(void* root, void* userdata, void* obj, Int32 mode);
  virtual Bool IsOpened(void* root, void* userdata, void* obj);
  virtual void Open(void* root, void* userdata, void* obj, Bool onoff);
  virtual String GetName(void* root, void* userdata, void* obj);
  virtual Int GetId(void* root, void* userdata, void* obj);
  virtual Int32 GetDragType(void* root, void* userdata, void* obj);
  virtual Int32 AcceptDragObject(void* root, void* userdata, void* obj, Int32 dragtype, void* dragobject,
                                 Bool& bAllowCopy);
  virtual void InsertObject(void* root, void* userdata, void* obj, Int32 dragtype, void* dragobject, Int32 insertmode,
                            Bool bCopy);
  virtual void CreateContextMenu(void* root, void* userdata, void* obj, Int32 lColumn, BaseContainer* bc);
  virtual Bool ContextMenuCall(void* root, void* userdata, void* obj, Int32 lColumn, Int32 lCommand);
  virtual Int32 GetHeaderSortArrow(void* root, void* userdata, Int32 lColumn);
  virtual Bool MouseDown(void* root, void* userdata, void* obj, Int32 col, MouseInfo* mouseinfo, Bool rightButton);
  virtual Int32 DoubleClick(void* root, void* userdata, void* obj, Int32 col, MouseInfo* mouseinfo);
  virtual Bool HeaderClick(void* root, void* userdata, Int32 lColumn, Int32 lChannel, Bool bDblClk, Int32 mouseX,
                           Int32 mouseY, GeUserArea* ua);
};

class KIRVO_API TreeViewCustomGui : public BaseCustomGui
{
public:
  TreeViewCustomGui(Int32 type, Int32 gadgetId, const BaseContainer& settings);
  ~TreeViewCustomGui() override;

  // The root, the functions and the user data; false (nothing changed) without functions. The rows
  // of the last paint are dropped.
  Bool SetRoot(void* root, TreeViewFunctions* functions, void* userdata);
  // `columns` entries of the container: column id -> LV_TREE or LV_USER, in container order. False
  // (nothing changed) for a count outside 0 .. the container's size, a repeated column id or an
  // unknown type. Fixed widths of columns that stay are kept.
  Bool SetLayout(Int32 columns, const BaseContainer& layout);
  // The fixed width of a column of the layout; false for a column that is not in it or a width
  // below 0.
  Bool SetColumnWidth(Int32 col, Int32 width);
  // Walks the rows afresh and paints the tree.
  void Refresh();

  struct State;
  // The tree's state (host side; kirvo_host_tree.h reads it).
  State& GetState() { return *_state; }
  const State& GetState() const { return *_state; }

private:
  State* _state;
};
