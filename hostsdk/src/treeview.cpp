// The tree view custom GUI: rows walked through the tree functions, a recorded picture, and the
// user's clicks (c4d_treeview.h, kirvo_host_tree.h).
#include "c4d_treeview.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "kirvo_host.h"
#include "kirvo_host_dialog.h"
#include "kirvo_host_tree.h"
#include "gui_state.h"

namespace {

// Walks every item that has children (opened or not), depth first.
template <class F>
void ForEachParent(TreeViewFunctions& f, void* root, void* ud, void* item, Int32 depth, Int32& budget, F&& visit)
{
  // Pre-order walk: each item with children is visited before its subtree, and closed items are
  // walked too. The budget is shared by reference through the recursion and drops by one per
  // sibling step, so it caps the total number of items examined at every depth, not just at this
  // level.
  for (; item && budget > 0 && depth < KIRVO_TREE_MAX_DEPTH; item = f.GetNext(root, ud, item), --budget) {
    void* down = f.GetDown(root, ud, item);
    if (!down) continue;
    visit(item);
    ForEachParent(f, root, ud, down, depth + 1, budget, visit);
  }
}

}  // namespace

// ---- the functions' defaults ------------------------------------------------------------------------------------
TreeViewFunctions::~TreeViewFunctions() = default;
// With the defaults the tree is empty: GetFirst gives no item, so Paint walks no rows and draws
// only the headers.
void* TreeViewFunctions::GetFirst(void*, void*) { return nullptr; }
void* TreeViewFunctions::GetDown(void*, void*, void*) { return nullptr; }
void* TreeViewFunctions::GetNext(void*, void*, void*) { return nullptr; }
void* TreeViewFunctions::GetPred(void*, void*, void*) { return nullptr; }
Int32 TreeViewFunctions::GetColumnWidth(void*, void*, void*, Int32, GeUserArea*) { return 0; }
Int32 TreeViewFunctions::GetHeaderColumnWidth(void*, void*, Int32, GeUserArea*) { return 0; }
// A line height of 0 is never used as is, because Paint raises every row to at least 1.
Int32 TreeViewFunctions::GetLineHeight(void*, void*, void*, Int32, GeUserArea*) { return 0; }
void TreeViewFunctions::DrawCell(void*, void*, void*, Int32, DrawInfo*, const GeData&) {}
// Returning false makes Paint fill the header cell with COLOR_BG itself.
Bool TreeViewFunctions::DrawHeaderCell(void*, void*, Int32, DrawInfo*) { return false; }
Bool TreeViewFunctions::IsSelected(void*, void*, void*) { return false; }
void TreeViewFunctions::Select(void*, void*, void*, Int32) {}
Bool TreeViewFunctions::IsOpened(void*, void*, void*) { return false; }
void TreeViewFunctions::Open(void*, void*, void*, Bool) {}
String TreeViewFunctions::GetName(void*, void*, void*) { return String(); }
// By default an item's id is its address as an integer, so two live items never share an id.
Int TreeViewFunctions::GetId(void*, void*, void* obj) { return Int(reinterpret_cast<std::intptr_t>(obj)); }
Int32 TreeViewFunctions::GetDragType(void*, void*, void*) { return -1; }
Int32 TreeViewFunctions::AcceptDragObject(void*, void*, void*, Int32, void*, Bool&) { return 0; }
void TreeViewFunctions::InsertObject(void*, void*, void*, Int32, void*, Int32, Bool) {}
void TreeViewFunctions::CreateContextMenu(void*, void*, void*, Int32, BaseContainer*) {}

// Expand all and collapse all act on every item with children, open or closed. All such items are
// collected before any Open call, so the walk sees the tree as it was before it changed. Any other
// command is left to the caller, with false.
Bool TreeViewFunctions::ContextMenuCall(void* root, void* userdata, void*, Int32, Int32 lCommand)
{
  if (lCommand != ID_TREEVIEW_CONTEXT_EXPAND && lCommand != ID_TREEVIEW_CONTEXT_COLLAPSE) return false;
  std::vector<void*> parents;
  // The walk examines at most KIRVO_TREE_MAX_ROWS items, so a very large or cyclic sibling chain
  // still ends.
  Int32 budget = KIRVO_TREE_MAX_ROWS;
  ForEachParent(*this, root, userdata, GetFirst(root, userdata), 0, budget, [&](void* item) { parents.push_back(item); });
  for (void* item : parents) Open(root, userdata, item, lCommand == ID_TREEVIEW_CONTEXT_EXPAND);
  return true;
}

Int32 TreeViewFunctions::GetHeaderSortArrow(void*, void*, Int32) { return 0; }
// Returning false lets ClickTreeCell apply the default selection, and lets RightClickTreeCell
// build the context menu.
Bool TreeViewFunctions::MouseDown(void*, void*, void*, Int32, MouseInfo*, Bool) { return false; }
Int32 TreeViewFunctions::DoubleClick(void*, void*, void*, Int32, MouseInfo*) { return 0; }
Bool TreeViewFunctions::HeaderClick(void*, void*, Int32, Int32, Bool, Int32, Int32, GeUserArea*) { return false; }

// ---- the custom GUI --------------------------------------------------------------------------------------------
struct TreeViewCustomGui::State
{
  void* root = nullptr;
  TreeViewFunctions* functions = nullptr;
  void* userdata = nullptr;
  // These are the columns in the order SetLayout accepted them. Every Paint rebuilds the columns
  // from this list.
  std::vector<std::pair<Int32, Int32>> layout;  // column id, type
  // Minimum widths set by SetColumnWidth. SetLayout drops any entry whose column leaves the
  // layout.
  std::vector<std::pair<Int32, Int32>> fixed;   // column id, width
  // Paint records into this user area. The header and cell drawings are slices of its record, cut
  // out with Since.
  std::unique_ptr<GeUserArea> frame{new GeUserArea()};
  Int32 refreshes = 0;
  // Counts every Paint, both from Refresh and from AfterAction, whereas refreshes counts only
  // Refresh calls.
  Int32 paints = 0;
  std::vector<kirvo::host::TreeViewColumn> columns;
  std::vector<kirvo::host::TreeViewRow> rows;

  // A column with no fixed width gives 0, which adds no minimum to Paint's width computation.
  Int32 FixedWidth(Int32 col) const
  {
    for (const auto& f : fixed)
      if (f.first == col) return f.second;
    return 0;
  }
  bool InLayout(Int32 col) const
  {
    for (const auto& c : layout)
      if (c.first == col) return true;
    return false;
  }
  // The pointer points into columns, so the next Paint, which clears that vector, leaves it
  // dangling.
  const kirvo::host::TreeViewColumn* Column(Int32 col) const
  {
    for (const auto& c : columns)
      if (c.id == col) return &c;
    return nullptr;
  }

  // Rows are appended in display order: an item, then its subtree, but only when the item is
  // opened, then its next sibling. hasChildren is set from GetDown even for a closed item, or for
  // one whose children lie past the depth cap. That lets FoldTreeRow open it later.
  void Walk(void* item, Int32 depth)
  {
    TreeViewFunctions& f = *functions;
    // The row cap counts all rows collected so far, across recursion levels. Once it is reached,
    // every enclosing loop stops too.
    for (; item && rows.size() < std::size_t(KIRVO_TREE_MAX_ROWS); item = f.GetNext(root, userdata, item)) {
      kirvo::host::TreeViewRow r;
      r.item = item;
      r.depth = depth;
      r.name = f.GetName(root, userdata, item).GetUtf8();
      r.id = f.GetId(root, userdata, item);
      r.selected = f.IsSelected(root, userdata, item);
      r.opened = f.IsOpened(root, userdata, item);
      void* down = f.GetDown(root, userdata, item);
      r.hasChildren = down != nullptr;
      rows.push_back(r);
      // Children appear only up to depth KIRVO_TREE_MAX_DEPTH - 1, and deeper levels are not
      // walked.
      if (down && r.opened && depth + 1 < KIRVO_TREE_MAX_DEPTH) Walk(down, depth + 1);
    }
  }

  // Returns the drawing entries recorded after mark. A mark past the end is clamped, so the result
  // is then empty rather than out of range.
  std::vector<std::string> Since(std::size_t mark) const
  {
    const std::vector<std::string>& d = frame->GetDrawing();
    return std::vector<std::string>(d.begin() + std::ptrdiff_t(std::min(mark, d.size())), d.end());
  }

  // The picture is made again from scratch on every call: the drawing, rows and columns are all
  // cleared first. Columns are laid out before rows, because row backgrounds span the total width.
  void Paint()
  {
    ++paints;
    kirvo::internal::ClearUserAreaDrawing(*frame);
    rows.clear();
    columns.clear();
    for (const auto& c : layout) {
      kirvo::host::TreeViewColumn col;
      col.id = c.first;
      col.type = c.second;
      col.fixedWidth = FixedWidth(c.first);
      columns.push_back(col);
    }
    // Without tree functions the columns are still listed, without positions, but no rows or
    // headers are drawn.
    if (!functions) return;
    TreeViewFunctions& f = *functions;
    GeUserArea* ua = frame.get();
    Walk(f.GetFirst(root, userdata), 0);

    Int32 x = 0;
    for (auto& col : columns) {
      // Width is the largest of the fixed width, the header width and each row's cell width. For
      // example, fixed 50, header 30 and rows 40 and 70 give 70, and the next column starts 70 to
      // the right.
      Int32 w = std::max(col.fixedWidth, f.GetHeaderColumnWidth(root, userdata, col.id, ua));
      for (const auto& r : rows) w = std::max(w, f.GetColumnWidth(root, userdata, r.item, col.id, ua));
      col.x = x;
      col.width = w;
      x += w;
    }
    const Int32 totalWidth = x;

    for (auto& col : columns) {
      const std::size_t mark = ua->GetDrawing().size();
      DrawInfo di;
      di.frame = ua;
      di.xpos = col.x;
      di.ypos = 0;
      di.width = col.width;
      di.height = KIRVO_TREE_HEADER_HEIGHT;
      // Falls back to a plain header background when the functions draw none.
      if (!f.DrawHeaderCell(root, userdata, col.id, &di)) {
        ua->DrawSetPen(COLOR_BG);
        ua->DrawRectangle(col.x, 0, col.x + col.width - 1, KIRVO_TREE_HEADER_HEIGHT - 1);
      }
      // A positive value draws a caret with its point at the top, and a negative value one with
      // its point at the bottom. The tip sits 6 to the left of the column's right edge: for x 0
      // and width 70 the lines are (61,10)-(64,4)-(67,10).
      col.sortArrow = f.GetHeaderSortArrow(root, userdata, col.id);
      if (col.sortArrow != 0) {
        const Int32 tip = col.x + col.width - 6;
        const Int32 top = 4, bottom = 10;
        ua->DrawSetPen(COLOR_TEXT);
        if (col.sortArrow > 0) {
          ua->DrawLine(tip - 3, bottom, tip, top);
          ua->DrawLine(tip, top, tip + 3, bottom);
        } else {
          ua->DrawLine(tip - 3, top, tip, bottom);
          ua->DrawLine(tip, bottom, tip + 3, top);
        }
      }
      // Each column's header keeps only the drawing entries made for that column.
      col.header = Since(mark);
    }

    Int32 y = KIRVO_TREE_HEADER_HEIGHT;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      kirvo::host::TreeViewRow& r = rows[i];
      // Rows are at least 1 high even when every GetLineHeight gives 0, so each row gets a y of
      // its own.
      Int32 h = 1;
      for (const auto& col : columns) h = std::max(h, f.GetLineHeight(root, userdata, r.item, col.id, ua));
      r.y = y;
      r.height = h;
      const Int32 bg = r.selected ? Int32(COLOR_BG_SELECTED) : Int32(COLOR_BG);
      ua->DrawSetPen(bg);
      ua->DrawRectangle(0, y, totalWidth - 1, y + h - 1);
      for (const auto& col : columns) {
        const std::size_t mark = ua->GetDrawing().size();
        // The host draws the tree column itself, with no DrawCell call. A row with children gets
        // "+" when closed or "-" when open at depth times the indent, and the name one indent
        // further. At depth 2 these fall at col.x + 2*INDENT and col.x + 3*INDENT.
        if (col.type == LV_TREE) {
          ua->DrawSetTextCol(r.selected ? COLOR_TEXT_SELECTED : COLOR_TEXT, bg);
          if (r.hasChildren) ua->DrawText(String(r.opened ? "-" : "+"), col.x + KIRVO_TREE_INDENT * r.depth, y);
          ua->DrawText(String(r.name), col.x + KIRVO_TREE_INDENT * (r.depth + 1), y);
        } else {
          DrawInfo di;
          di.frame = ua;
          di.xpos = col.x;
          di.ypos = y;
          di.width = col.width;
          di.height = h;
          di.line = Int32(i);
          // The row's background pen is handed to DrawCell, so a custom cell can match the
          // selection shading.
          f.DrawCell(root, userdata, r.item, col.id, &di, GeData(bg));
        }
        // Cells are keyed by column id and hold only the entries drawn for that cell.
        r.cells[col.id] = Since(mark);
      }
      y += h;
    }
  }
};

TreeViewCustomGui::TreeViewCustomGui(Int32 type, Int32 gadgetId, const BaseContainer& settings)
  : BaseCustomGui(type, gadgetId, settings), _state(new State())
{
}

TreeViewCustomGui::~TreeViewCustomGui() { delete _state; }

// Null functions are refused and leave the previous root in place. Only rows are cleared: columns
// and the drawing stay until the next paint, and nothing is painted here.
Bool TreeViewCustomGui::SetRoot(void* root, TreeViewFunctions* functions, void* userdata)
{
  if (!functions) return false;
  _state->root = root;
  _state->functions = functions;
  _state->userdata = userdata;
  _state->rows.clear();
  return true;
}

Bool TreeViewCustomGui::SetLayout(Int32 columns, const BaseContainer& layout)
{
  // Only the first `columns` entries of the container are used, in index order. A count above its
  // size is refused.
  if (columns < 0 || columns > layout.GetCount()) return false;
  std::vector<std::pair<Int32, Int32>> next;
  std::set<Int32> seen;
  for (Int32 i = 0; i < columns; ++i) {
    const Int32 id = layout.GetIndexId(i);
    const Int32 type = layout.GetIndexData(i)->GetInt32();
    // A type other than LV_TREE or LV_USER, or a repeated id, refuses the whole layout. Because
    // next is assigned only at the end, the old layout then stays intact.
    if ((type != LV_TREE && type != LV_USER) || !seen.insert(id).second) return false;
    next.emplace_back(id, type);
  }
  _state->layout = next;
  std::vector<std::pair<Int32, Int32>> kept;
  for (const auto& f : _state->fixed)
    if (_state->InLayout(f.first)) kept.push_back(f);
  _state->fixed = kept;
  return true;
}

Bool TreeViewCustomGui::SetColumnWidth(Int32 col, Int32 width)
{
  // Only columns in the current layout take a width. Setting a column again replaces its entry
  // instead of adding one.
  if (width < 0 || !_state->InLayout(col)) return false;
  for (auto& f : _state->fixed)
    if (f.first == col) {
      f.second = width;
      return true;
    }
  _state->fixed.emplace_back(col, width);
  return true;
}

void TreeViewCustomGui::Refresh()
{
  ++_state->refreshes;
  _state->Paint();
}

// ---- control API ------------------------------------------------------------------------------------------------
namespace kirvo {
namespace host {

namespace {

// FindCustomGui is called through a const_cast because it is not const. The result is cast on the
// assumption that a gadget found as CUSTOMGUI_TREEVIEW is this class.
TreeViewCustomGui* TreeOf(const GeDialog& dialog, Int32 id)
{
  return static_cast<TreeViewCustomGui*>(const_cast<GeDialog&>(dialog).FindCustomGui(id, CUSTOMGUI_TREEVIEW));
}

// The tree when it takes user actions.
TreeViewCustomGui::State* Actionable(GeDialog& dialog, Int32 id)
{
  TreeViewCustomGui* t = TreeOf(dialog, id);
  // User actions are refused when the gadget is missing, the dialog is closed, the gadget is
  // disabled or no root functions have been set.
  if (!t || !IsDialogOpen(dialog) || !dialog.IsEnabled(id) || !t->GetState().functions) return nullptr;
  return &t->GetState();
}

bool ValidCell(const TreeViewCustomGui::State& s, Int32 row, Int32 column)
{
  // Rows and columns are checked against the last paint, not against the tree as it is now.
  return row >= 0 && std::size_t(row) < s.rows.size() && s.Column(column);
}

// The mouse is placed at the cell's centre. A cell at x 70 with width 40, y 20 and height 16 gives
// mx 90 and my 28.
MouseInfo CellMouse(const TreeViewCustomGui::State& s, Int32 row, Int32 column, Int32 qualifier)
{
  const TreeViewColumn* c = s.Column(column);
  const TreeViewRow& r = s.rows[std::size_t(row)];
  MouseInfo mi;
  mi.frame = s.frame.get();
  mi.xpos = c->x;
  mi.ypos = r.y;
  mi.width = c->width;
  mi.height = r.height;
  mi.mx = c->x + c->width / 2;
  mi.my = r.y + r.height / 2;
  mi.line = row;
  mi.qualifier = qualifier;
  return mi;
}

// The host's event loop after an input event: core messages, then the tree's repaint.
void AfterAction(GeDialog& dialog, Int32 id)
{
  // Core messages are delivered before the repaint, so changes their handlers make show up in the
  // new picture. Paint is called directly, so refreshes does not grow.
  DeliverCoreMessages();
  if (TreeViewCustomGui* t = TreeOf(dialog, id)) t->GetState().Paint();
}

}  // namespace

TreeViewState GetTreeViewState(const GeDialog& dialog, Int32 id)
{
  TreeViewState out;
  const TreeViewCustomGui* t = TreeOf(dialog, id);
  if (!t) return out;
  const TreeViewCustomGui::State& s = t->GetState();
  out.exists = true;
  out.hasRoot = s.functions != nullptr;
  out.root = s.root;
  out.refreshes = s.refreshes;
  out.paints = s.paints;
  out.columns = s.columns;
  // Before the first paint, columns is empty. The columns are then taken from the layout, with
  // fixed widths but no positions.
  if (out.columns.empty()) {
    for (const auto& c : s.layout) {
      TreeViewColumn col;
      col.id = c.first;
      col.type = c.second;
      col.fixedWidth = s.FixedWidth(c.first);
      out.columns.push_back(col);
    }
  }
  out.rows = s.rows;
  out.drawing = s.frame->GetDrawing();
  return out;
}

// Returns the index of the first row from the last paint whose name matches exactly, or -1 when
// there is none or no such gadget.
Int32 FindTreeRow(const GeDialog& dialog, Int32 id, const std::string& name)
{
  const TreeViewCustomGui* t = TreeOf(dialog, id);
  if (!t) return -1;
  const auto& rows = t->GetState().rows;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name == name) return Int32(i);
  return -1;
}

Bool ClickTreeCell(GeDialog& dialog, Int32 id, Int32 row, Int32 column, Int32 qualifier)
{
  TreeViewCustomGui::State* s = Actionable(dialog, id);
  if (!s || !ValidCell(*s, row, column)) return false;
  TreeViewFunctions& f = *s->functions;
  void* item = s->rows[std::size_t(row)].item;
  MouseInfo mi = CellMouse(*s, row, column, qualifier);
  // MouseDown is asked first. Only when it declines does the default selection run.
  if (!f.MouseDown(s->root, s->userdata, item, column, &mi, false)) {
    Int32 mode = SELECTION_NEW;
    // Ctrl is tested before shift, so ctrl with shift also toggles: a selected item is removed,
    // any other is added.
    if (qualifier & QUALIFIER_CTRL) mode = f.IsSelected(s->root, s->userdata, item) ? SELECTION_SUB : SELECTION_ADD;
    else if (qualifier & QUALIFIER_SHIFT) mode = SELECTION_ADD;
    f.Select(s->root, s->userdata, item, mode);
  }
  AfterAction(dialog, id);
  // True means the click was delivered, whether MouseDown took it or the selection ran.
  return true;
}

Bool DoubleClickTreeCell(GeDialog& dialog, Int32 id, Int32 row, Int32 column)
{
  TreeViewCustomGui::State* s = Actionable(dialog, id);
  if (!s || !ValidCell(*s, row, column)) return false;
  MouseInfo mi = CellMouse(*s, row, column, QUALIFIER_NONE);
  // The result of DoubleClick is not used, and the call counts as delivered.
  s->functions->DoubleClick(s->root, s->userdata, s->rows[std::size_t(row)].item, column, &mi);
  AfterAction(dialog, id);
  return true;
}

Bool RightClickTreeCell(GeDialog& dialog, Int32 id, Int32 row, Int32 column,
                        std::vector<std::pair<Int32, std::string>>* menu, Int32 choose)
{
  // The menu is emptied up front, so a refused call leaves it empty rather than stale.
  if (menu) menu->clear();
  TreeViewCustomGui::State* s = Actionable(dialog, id);
  if (!s || !ValidCell(*s, row, column)) return false;
  TreeViewFunctions& f = *s->functions;
  void* item = s->rows[std::size_t(row)].item;
  MouseInfo mi = CellMouse(*s, row, column, QUALIFIER_NONE);
  bool taken = true;
  // The right-button MouseDown takes precedence over the context menu. When it takes the click, no
  // menu is listed, and asking to choose an entry returns false.
  if (!f.MouseDown(s->root, s->userdata, item, column, &mi, true)) {
    BaseContainer bc;
    // Expand and collapse are offered by default. CreateContextMenu may add to, change or remove
    // them before they are listed.
    bc.SetString(ID_TREEVIEW_CONTEXT_EXPAND, String("Expand all"));
    bc.SetString(ID_TREEVIEW_CONTEXT_COLLAPSE, String("Collapse all"));
    f.CreateContextMenu(s->root, s->userdata, item, column, &bc);
    bool shown = false;
    for (Int32 i = 0; i < bc.GetCount(); ++i) {
      if (menu) menu->emplace_back(bc.GetIndexId(i), bc.GetIndexData(i)->GetString().GetUtf8());
      shown = shown || bc.GetIndexId(i) == choose;
    }
    // A choose of 0 only lists the menu and returns true. An id that is not in the menu returns
    // false, with no ContextMenuCall.
    if (choose != 0) {
      if (shown) f.ContextMenuCall(s->root, s->userdata, item, column, choose);
      else taken = false;
    }
  } else if (choose != 0) {
    taken = false;
  }
  // The repaint runs even when a chosen entry was not taken.
  AfterAction(dialog, id);
  return taken;
}

Bool ClickTreeHeader(GeDialog& dialog, Int32 id, Int32 column, Int32 channel, Bool doubleClick)
{
  TreeViewCustomGui::State* s = Actionable(dialog, id);
  const TreeViewColumn* c = s ? s->Column(column) : nullptr;
  if (!c) return false;
  // The header click lands 2 right of the column's left edge and 2 below the top. The column must
  // exist in the last paint.
  s->functions->HeaderClick(s->root, s->userdata, column, channel, doubleClick, c->x + 2, 2, s->frame.get());
  AfterAction(dialog, id);
  return true;
}

Bool FoldTreeRow(GeDialog& dialog, Int32 id, Int32 row)
{
  TreeViewCustomGui::State* s = Actionable(dialog, id);
  // Only rows drawn with children can be folded.
  if (!s || row < 0 || std::size_t(row) >= s->rows.size() || !s->rows[std::size_t(row)].hasChildren) return false;
  TreeViewFunctions& f = *s->functions;
  void* item = s->rows[std::size_t(row)].item;
  // The open state is read again at this point rather than taken from the row's recorded state, so
  // the toggle follows the tree as it is now.
  f.Open(s->root, s->userdata, item, !f.IsOpened(s->root, s->userdata, item));
  AfterAction(dialog, id);
  return true;
}

// The four bytes, from high to low, become characters when each lies in 0x21..0x7E. Otherwise the
// decimal number is given. 0x41424344 gives "ABCD", while 5 gives "5" because its top byte is 0.
std::string TreeColumnName(Int32 column)
{
  const UInt32 u = UInt32(column);
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((u >> shift) & 0xFF);
    if (c < 0x21 || c > 0x7E) return std::to_string(column);
    s += c;
  }
  return s;
}

Bool ParseTreeColumn(const std::string& text, Int32* column)
{
  // Decimal text may start with a minus only when digits follow, so "-" alone is not decimal, and
  // being one character it is then refused.
  bool digits = !text.empty();
  for (std::size_t i = 0; i < text.size(); ++i)
    digits = digits && ((text[i] >= '0' && text[i] <= '9') || (i == 0 && text[i] == '-' && text.size() > 1));
  if (digits) {
    Bool err = false;
    const Int32 v = String(text).ToInt32(&err);
    // Digit text that ToInt32 reports as an error is refused rather than read as four characters.
    // A four-digit text such as "1234" is therefore always a number, never a four-character code.
    if (err) return false;
    *column = v;
    return true;
  }
  // Any other text must be exactly four printable, non-space ASCII characters. On every refusal
  // *column is left untouched.
  if (text.size() != 4) return false;
  for (char c : text)
    if (c < 0x21 || c > 0x7E) return false;
  *column = KirvoFourCC(text[0], text[1], text[2], text[3]);
  return true;
}

}  // namespace host
}  // namespace kirvo
