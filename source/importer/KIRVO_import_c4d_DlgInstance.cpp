/*
 * Lets the user choose, for each instance definition in Memory, whether it is built as objects or
 * as instances and whether it is kept unchanged. BuildRows makes one GeListNode row per definition
 * under a root node, and the choices are stored as row parameters. BuildItemTree mirrors the rows
 * in AcObjNode items, which are chained in ItemLists and indexed by node address in ItemIndex. The
 * shared FunctionObj serves the tree view from those items while reading and writing the row
 * parameters. Clicks post CORE_MESSAGE_INSTANCE_SORT, which re-sorts and refreshes the rows; OK
 * writes the marks back to the definitions and counts the chosen ones.
 */
#include "KIRVO_import_c4d_DlgInstance.h"

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Memory.h"

namespace {

constexpr Int32 ICON_NULL_OBJECT = 5140;
constexpr Int32 ICON_INSTANCE_OBJECT = 5126;
constexpr Int32 ICON_KEEP = ID_UPDATE_TAG;
constexpr Int32 ICON_TYPE_SIX = ID_ICON_IMPORT;
constexpr Int32 ICON_TYPE_OTHER = ID_ICON_HIDDEN_IMPORT;
// The class index that the first type icon stands for.
constexpr Int32 TYPE_CLASS_SIX = 6;
// DrawIcon fits icons into a box of at most this many pixels on each side.
constexpr Int32 ICON_BOX = 16;
// HeaderClick reacts only when the click channel equals this value.
constexpr Int32 LEFT_BUTTON = 1;
constexpr Int32 IDS_COLUMN_FIRST = 20101;
// The width of this text sets the width of the name and count columns and of every header cell.
const char* const kWideText = "8888";

// Default entries of the tree's context menu, which the dialog does not offer.
constexpr Int32 CONTEXT_DEFAULT_A = 900000;
// CreateContextMenu removes both of these entries from the menu it is given.
constexpr Int32 CONTEXT_DEFAULT_B = 900001;

// A null node or a failed read gives 0, so a row that lacks a value reads as 0.
Int32 RowValue(const GeListNode* node, Int32 id)
{
	GeData d;
	return (node && node->GetParameter(DescID(id), d)) ? d.GetInt32() : 0;
}

// No null check is made here, so callers must pass a live row.
void SetRowValue(GeListNode* node, Int32 id, Int32 value)
{
	node->SetParameter(DescID(id), GeData(value));
}

// A null node or a failed read gives an empty name.
String RowName(const GeListNode* node)
{
	GeData d;
	return (node && node->GetParameter(DescID(ROW_NAME), d)) ? d.GetString() : String();
}

// Selection is an NBit on the row node, not on the item, so any sort must carry it over
// explicitly.
Bool IsRowSelected(const GeListNode* node)
{
	return node->GetNBit(ROW_SELECTED_BIT);
}

// The tree view passes back only pointers it was given: &rootItem as the root and AcObjNode
// children as objects.
AcObjNode* Item(void* obj)
{
	return static_cast<AcObjNode*>(obj);
}

// The rows under the root item's node, in order.
void ForEachRow(AcObjNode* root, const std::function<void(GeListNode*)>& visit)
{
	// Visits only the direct children of the root node, which is the only level where BuildRows
	// places rows.
	for (GeListNode* row = (root && root->node) ? root->node->GetDown() : nullptr; row; row = row->GetNext())
		visit(row);
}

Bool IsIconColumn(Int32 col)
{
	// These columns are drawn as icons, and their width follows the font height.
	return col == COLUMN_OBJECTS || col == COLUMN_INSTANCES || col == COLUMN_KEEP || col == COLUMN_TYPE;
}

String HeaderText(Int32 col)
{
	switch (col)
	{
		case COLUMN_OBJECTS: return GeLoadString(IDS_COLUMN_FIRST);
		case COLUMN_INSTANCES: return GeLoadString(IDS_COLUMN_FIRST + 1);
		case COLUMN_KEEP: return GeLoadString(IDS_COLUMN_FIRST + 2);
		case COLUMN_NAME: return String(" ") + GeLoadString(IDS_COLUMN_FIRST + 3);
		case COLUMN_TYPE: return GeLoadString(IDS_COLUMN_FIRST + 4);
		case COLUMN_COUNT: return GeLoadString(IDS_COLUMN_FIRST + 5);
		default: return String();
	}
}

// A centred icon of at most 16 by 16 pixels; a dimmed one stands for a mark that is off.
void DrawIcon(GeUserArea* ua, const DrawInfo& di, Int32 iconId, Bool dimmed, const GeData& background)
{
	IconData icon;
	if (!GetIcon(iconId, &icon) || !icon.bmp)
		return;
	// Worked example: a cell 20 wide gives bw 16 and bx = xpos + 2; a cell 10 wide gives bw 10 and
	// bx = xpos, so the icon is scaled down into it.
	const Int32 bw = di.width > ICON_BOX ? ICON_BOX : di.width;
	const Int32 bh = di.height > ICON_BOX ? ICON_BOX : di.height;
	const Int32 bx = di.width > ICON_BOX ? di.xpos + (di.width - ICON_BOX) / 2 : di.xpos;
	const Int32 by = di.height > ICON_BOX ? di.ypos + (di.height - ICON_BOX) / 2 : di.ypos;
	Int32 mode = BMP_NORMALSCALED | BMP_ALLOWALPHA;
	if (icon.flags & ICONDATAFLAGS_APPLYCOLORPROFILE)
		mode |= BMP_APPLY_COLORPROFILE;
	if (dimmed)
		mode |= BMP_NORMALSCALED | BMP_DIMIMAGE;
	// The pen is set to the cell's background before the bitmap is drawn.
	ua->DrawSetPen(background);
	ua->DrawBitmap(icon.bmp, bx, by, bw, bh, icon.x, icon.y, icon.w, icon.h, mode);
}

// A mark click on row R and on every selected row, which are then deselected.
void ApplyMarkClick(AcObjNode* root, GeListNode* r, Int32 col)
{
	// The new value is decided once from the clicked row, so every selected row gets that same
	// value instead of each one flipping on its own state.
	std::function<void(GeListNode*)> apply;
	if (col == COLUMN_OBJECTS)
	{
		// Objects and instances exclude each other: turning objects on clears instances and resets
		// keep to 0.
		const Int32 mark = RowValue(r, ROW_OBJECTS) == MARK_ON ? MARK_OFF : MARK_ON;
		apply = [mark](GeListNode* row) {
			SetRowValue(row, ROW_OBJECTS, mark);
			if (mark == MARK_ON)
			{
				SetRowValue(row, ROW_INSTANCES, MARK_OFF);
				SetRowValue(row, ROW_KEEP, 0);
			}
		};
	}
	else if (col == COLUMN_INSTANCES)
	{
		const Int32 mark = RowValue(r, ROW_INSTANCES) == MARK_ON ? MARK_OFF : MARK_ON;
		apply = [mark](GeListNode* row) {
			const Int32 keep = RowValue(row, ROW_KEEP);
			SetRowValue(row, ROW_INSTANCES, mark);
			if (mark == MARK_ON)
				SetRowValue(row, ROW_OBJECTS, MARK_OFF);
			// Keep becomes 0 when instances go off; when they go on, a keep already MARK_ON stays,
			// and any other value becomes 1.
			SetRowValue(row, ROW_KEEP, mark != MARK_ON ? 0 : keep == MARK_ON ? MARK_ON : 1);
		};
	}
	else
	{
		// Only a row built as instances takes the keep mark.
		const Int32 keep = RowValue(r, ROW_KEEP) != MARK_ON ? MARK_ON : 1;
		apply = [keep](GeListNode* row) {
			if (RowValue(row, ROW_INSTANCES) == MARK_ON)
				SetRowValue(row, ROW_KEEP, keep);
		};
	}
	// The clicked row is handled first; if it is also selected it is handled again, which changes
	// nothing because every new value was fixed in advance.
	apply(r);
	ForEachRow(root, [&](GeListNode* row) {
		if (!IsRowSelected(row))
			return;
		apply(row);
		// A mark click ends the selection of every row it touched.
		row->ChangeNBit(ROW_SELECTED_BIT, NBITCONTROL_CLEAR);
	});
}

} // namespace

// ---- items ------------------------------------------------------------------------------------------------------
ListObj::~ListObj()
{
	// Unlinking on destruction keeps the list's first and last from pointing at a freed item.
	Unlink();
}

void ListObj::Unlink()
{
	// The owning list's ends are patched before the neighbours; an item in no list only has its
	// null fields reset.
	if (list)
	{
		if (list->first == this)
			list->first = next;
		if (list->last == this)
			list->last = prev;
	}
	if (prev)
		prev->next = next;
	if (next)
		next->prev = prev;
	next = nullptr;
	prev = nullptr;
	list = nullptr;
}

void ItemList::Append(ListObj* item)
{
	// Unlinking first moves an item out of any former list, so an item never sits in two lists.
	item->Unlink();
	item->list = this;
	item->prev = last;
	if (last)
		last->next = item;
	else
		first = item;
	last = item;
}

// Walks the whole chain, so the cost grows with the length of the list.
Int32 ItemList::Count() const
{
	Int32 n = 0;
	for (const ListObj* item = first; item; item = item->next)
		++n;
	return n;
}

AcObjNode::AcObjNode(GeListNode* aNode) : node(aNode)
{
}

AcObjNode::~AcObjNode()
{
	// Children are only detached, not deleted; ItemIndex owns the items and FreeItems deletes
	// them.
	while (children.first)
		children.first->Unlink();
}

// Binary search by node address; an index left unsorted by Append is sorted first, and a null node
// finds nothing.
AcObjNode* ItemIndex::Find(GeListNode* node)
{
	if (!node)
		return nullptr;
	if (!sorted)
		Sort();
	auto at = std::lower_bound(items.begin(), items.end(), node,
							   [](const AcObjNode* item, GeListNode* n) { return std::less<GeListNode*>()(item->node, n); });
	return (at != items.end() && (*at)->node == node) ? *at : nullptr;
}

Bool ItemIndex::Append(AcObjNode* item)
{
	try
	{
		// When push_back fails, the index is left unchanged and false is returned.
		items.push_back(item);
	}
	catch (const std::bad_alloc&)
	{
		return false;
	}
	sorted = false;
	return true;
}

void ItemIndex::Remove(AcObjNode* item)
{
	// Erasing keeps the order of the remaining items, so a sorted index stays sorted.
	items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

void ItemIndex::Sort()
{
	std::sort(items.begin(), items.end(),
			  [](const AcObjNode* a, const AcObjNode* b) { return std::less<GeListNode*>()(a->node, b->node); });
	sorted = true;
}

void FreeItems(ItemIndex& index)
{
	for (AcObjNode* item : index.items)
		delete item;
	index.items.clear();
	// An empty index counts as sorted.
	index.sorted = true;
}

// A node whose ROW_ROOT is nonzero gets no item of its own; its children hang under the parent
// item instead. Other nodes reuse their item from oldIndex (moving it to newIndex) or get a new
// one. The walk stops at the first failure.
Bool BuildItemTree(AcObjNode* parent, ItemIndex* oldIndex, ItemIndex* newIndex, GeListNode* node)
{
	AcObjNode* item = parent;
	if (RowValue(node, ROW_ROOT) == 0)
	{
		item = oldIndex->Find(node);
		if (item)
		{
			item->Unlink();
			oldIndex->Remove(item);
		}
		else
		{
			// When GeAllocationShouldFail reports true, the allocation is treated as failed.
			item = GeAllocationShouldFail() ? nullptr : new (std::nothrow) AcObjNode(node);
			if (!item)
				return false;
		}
		if (!newIndex->Append(item))
		{
			// Only an item not yet in newIndex is deleted here; items already appended belong to
			// newIndex, and the caller frees them.
			delete item;
			return false;
		}
		parent->children.Append(item);
		// The name is copied into the item because GetName and the sorts read it from the item,
		// not from the row.
		item->name = RowName(node);
	}
	for (GeListNode* child = node->GetDown(); child; child = child->GetNext())
	{
		if (!BuildItemTree(item, oldIndex, newIndex, child))
			return false;
	}
	return true;
}

// ---- tree functions ---------------------------------------------------------------------------------------------
FunctionObj* GetFunctionObj()
{
	// One instance serves every dialog; it holds no state, since all of it lives in the items and
	// rows.
	static FunctionObj functions;
	return &functions;
}

void* FunctionObj::GetFirst(void* root, void*)
{
	return root ? Item(root)->FirstChild() : nullptr;
}

void* FunctionObj::GetDown(void*, void*, void* obj)
{
	return obj ? Item(obj)->FirstChild() : nullptr;
}

void* FunctionObj::GetNext(void*, void*, void* obj)
{
	return obj ? Item(obj)->Next() : nullptr;
}

void* FunctionObj::GetPred(void*, void*, void* obj)
{
	return obj ? Item(obj)->Prev() : nullptr;
}

Int32 FunctionObj::GetColumnWidth(void*, void*, void*, Int32 col, GeUserArea* area)
{
	// Icon columns are square at the font height, the name and count columns take the sample
	// text's width, and any other column gets 0.
	return Guarded(0, [&]() -> Int32 {
		if (!area)
			return 0;
		if (IsIconColumn(col))
			return area->DrawGetFontHeight();
		if (col == COLUMN_NAME || col == COLUMN_COUNT)
			return area->DrawGetTextWidth(String(kWideText));
		return 0;
	});
}

Int32 FunctionObj::GetHeaderColumnWidth(void*, void*, Int32, GeUserArea* area)
{
	return Guarded(0, [&]() -> Int32 {
		// The extra 4 pixels match the 4-pixel text indent used in DrawHeaderCell.
		return area ? area->DrawGetTextWidth(String(kWideText)) + 4 : 0;
	});
}

Int32 FunctionObj::GetLineHeight(void*, void*, void*, Int32, GeUserArea* area)
{
	return area ? area->DrawGetFontHeight() : 0;
}

// Only the user-drawn columns are painted here; the name column is laid out as LV_TREE and its
// text comes from GetName.
void FunctionObj::DrawCell(void* root, void* userdata, void* obj, Int32 col, DrawInfo* drawinfo, const GeData& bgColor)
{
	Guarded([&] {
		AcObjNode* item = Item(obj);
		if (!item || !item->node || !drawinfo || !drawinfo->frame)
			return;
		GeUserArea* ua = drawinfo->frame;
		const GeListNode* row = item->node;
		switch (col)
		{
			case COLUMN_OBJECTS:
				DrawIcon(ua, *drawinfo, ICON_NULL_OBJECT, RowValue(row, ROW_OBJECTS) != MARK_ON, bgColor);
				break;
			case COLUMN_INSTANCES:
				DrawIcon(ua, *drawinfo, ICON_INSTANCE_OBJECT, RowValue(row, ROW_INSTANCES) != MARK_ON, bgColor);
				break;
			case COLUMN_KEEP:
				DrawIcon(ua, *drawinfo, ICON_KEEP,
						 !(RowValue(row, ROW_INSTANCES) == MARK_ON && RowValue(row, ROW_KEEP) == MARK_ON), bgColor);
				break;
			case COLUMN_TYPE:
				// A row of class index 6 gets the first type icon; every other class index gets
				// the second.
				DrawIcon(ua, *drawinfo, RowValue(row, ROW_CLASS) == TYPE_CLASS_SIX ? ICON_TYPE_SIX : ICON_TYPE_OTHER, false,
						 bgColor);
				break;
			case COLUMN_COUNT:
				// The count text takes the selected text colour on selected rows.
				ua->DrawSetTextCol(IsSelected(root, userdata, obj) ? COLOR_TEXT_SELECTED : COLOR_TEXT, COLOR_TRANS);
				ua->DrawText(String::IntToString(RowValue(row, ROW_COUNT)), drawinfo->xpos, drawinfo->ypos, 0);
				break;
			default:
				break;
		}
	});
}

Bool FunctionObj::DrawHeaderCell(void*, void*, Int32 col, DrawInfo* drawinfo)
{
	return Guarded(false, [&]() -> Bool {
		if (!drawinfo || !drawinfo->frame)
			return false;
		GeUserArea* ua = drawinfo->frame;
		const Int32 x = drawinfo->xpos, y = drawinfo->ypos;
		// right and bottom are the last pixels inside the cell.
		const Int32 right = x + drawinfo->width - 1, bottom = y + drawinfo->height - 1;
		ua->DrawSetPen(COLOR_BG);
		ua->DrawRectangle(x, y, right, bottom);
		ua->DrawSetFont(FONT_STANDARD);
		ua->DrawSetTextCol(COLOR_TEXT, COLOR_BG);
		ua->DrawText(HeaderText(col), x + 4, y);
		// Light top and left edges with dark right and bottom edges give the header a raised look.
		ua->DrawSetPen(COLOR_EDGELT);
		ua->DrawLine(x, y, right, y);
		ua->DrawLine(x, y, x, bottom);
		ua->DrawSetPen(COLOR_EDGEDK);
		ua->DrawLine(right, y, right, bottom);
		ua->DrawLine(x, bottom, right, bottom);
		return true;
	});
}

Bool FunctionObj::IsSelected(void*, void*, void* obj)
{
	return obj && Item(obj)->node && IsRowSelected(Item(obj)->node);
}

// With SELECTION_NEW the row itself is one of its parent's children, so the loop clears its bit
// and the toggle then sets it, leaving it as the only row selected. Unknown modes return without
// posting an event.
void FunctionObj::Select(void*, void*, void* obj, Int32 mode)
{
	Guarded([&] {
		GeListNode* row = obj ? Item(obj)->node : nullptr;
		if (!row)
			return;
		switch (mode)
		{
			case SELECTION_NEW:
				if (GeListNode* parent = row->GetUp())
				{
					for (GeListNode* other = parent->GetDown(); other; other = other->GetNext())
						other->ChangeNBit(ROW_SELECTED_BIT, NBITCONTROL_CLEAR);
				}
				row->ChangeNBit(ROW_SELECTED_BIT, NBITCONTROL_TOGGLE);
				break;
			case SELECTION_ADD: row->ChangeNBit(ROW_SELECTED_BIT, NBITCONTROL_SET); break;
			case SELECTION_SUB: row->ChangeNBit(ROW_SELECTED_BIT, NBITCONTROL_CLEAR); break;
			default: return;
		}
		EventAdd();
	});
}

Bool FunctionObj::IsOpened(void*, void*, void* obj)
{
	return obj && Item(obj)->opened;
}

void FunctionObj::Open(void*, void*, void* obj, Bool onoff)
{
	if (obj)
		Item(obj)->opened = onoff;
}

String FunctionObj::GetName(void*, void*, void* obj)
{
	return Guarded(String(), [&]() -> String {
		return obj ? Item(obj)->name : String();
	});
}

Int FunctionObj::GetId(void*, void*, void* obj)
{
	// The item's address serves as its id.
	return Int(reinterpret_cast<std::intptr_t>(obj));
}

Int32 FunctionObj::GetDragType(void*, void*, void*)
{
	// With this drag type, no accepted drops and an empty InsertObject, drags never change the
	// tree.
	return -1;
}

Int32 FunctionObj::AcceptDragObject(void*, void*, void*, Int32, void*, Bool&)
{
	return 0;
}

void FunctionObj::InsertObject(void*, void*, void*, Int32, void*, Int32, Bool)
{
}

void FunctionObj::CreateContextMenu(void*, void*, void*, Int32, BaseContainer* bc)
{
	if (!bc)
		return;
	bc->RemoveData(CONTEXT_DEFAULT_A);
	bc->RemoveData(CONTEXT_DEFAULT_B);
}

// Sort state lives in the root item's child list; only the current sort column shows an arrow.
Int32 FunctionObj::GetHeaderSortArrow(void* root, void*, Int32 lColumn)
{
	if (!root)
		return 0;
	const ItemList& rows = Item(root)->children;
	return rows.sortColumn == lColumn ? rows.sortDirection : 0;
}

Bool FunctionObj::MouseDown(void* root, void*, void* obj, Int32 col, MouseInfo*, Bool rightButton)
{
	return Guarded(false, [&]() -> Bool {
		GeListNode* row = obj ? Item(obj)->node : nullptr;
		// A right click, or a click outside the three mark columns, is left to the tree view.
		if (!row || rightButton || (col != COLUMN_OBJECTS && col != COLUMN_INSTANCES && col != COLUMN_KEEP))
			return false;
		ApplyMarkClick(Item(root), row, col);
		// The posted message makes CoreMessage re-apply the current sort and refresh the tree.
		SpecialEventAdd(CORE_MESSAGE_INSTANCE_SORT, 0, 0);
		return true;
	});
}

// Flips a single row between objects and instances, ignoring the selection: instances on becomes
// objects on with keep 0; anything else becomes instances on with keep MARK_ON.
Int32 FunctionObj::DoubleClick(void*, void*, void* obj, Int32, MouseInfo*)
{
	return Guarded(1, [&]() -> Int32 {
		GeListNode* row = obj ? Item(obj)->node : nullptr;
		if (!row)
			return 1;
		const Bool toObjects = RowValue(row, ROW_INSTANCES) == MARK_ON;
		SetRowValue(row, ROW_OBJECTS, toObjects ? MARK_ON : MARK_OFF);
		SetRowValue(row, ROW_INSTANCES, toObjects ? MARK_OFF : MARK_ON);
		SetRowValue(row, ROW_KEEP, toObjects ? 0 : MARK_ON);
		return 1;
	});
}

Bool FunctionObj::HeaderClick(void* root, void*, Int32 lColumn, Int32 lChannel, Bool bDblClk, Int32, Int32, GeUserArea*)
{
	return Guarded(false, [&]() -> Bool {
		if (bDblClk || lChannel != LEFT_BUTTON || !root)
			return false;
		ItemList& rows = Item(root)->children;
		// Example: a first click on the name column sets that column with direction 1, and a
		// second click makes it -1. A click on the count column then keeps -1, because only a
		// direction of 0 is replaced.
		if (rows.sortColumn == lColumn)
		{
			rows.sortDirection = rows.sortDirection == 1 ? -1 : 1;
		}
		else
		{
			rows.sortColumn = lColumn;
			if (rows.sortDirection == 0)
				rows.sortDirection = 1;
		}
		SpecialEventAdd(CORE_MESSAGE_INSTANCE_SORT, 0, 0);
		return true;
	});
}

// ---- the dialog -------------------------------------------------------------------------------------------------
cDlgInstance::cDlgInstance(Memory* aMemory) : memory(aMemory)
{
	// The cursor is normal while the dialog exists and becomes busy again when it is destroyed.
	GeShowMouse(MOUSE_NORMAL);
}

cDlgInstance::~cDlgInstance()
{
	FreeItems(index);
	GeShowMouse(MOUSE_BUSY);
	// The rows are freed after the items, which point at them.
	FreeListNode(rootNode);
}

void cDlgInstance::FreeTree()
{
	FreeItems(index);
	FreeListNode(rootNode);
	// Sort state is cleared as well, so a dialog opened again starts unsorted; detaching the old
	// children is left to InitValues.
	rootItem.node = nullptr;
	rootItem.opened = false;
	rootItem.children.sortDirection = 0;
	rootItem.children.sortColumn = 0;
}

void cDlgInstance::Refresh()
{
	if (tree)
		tree->Refresh();
}

Bool cDlgInstance::CreateLayout()
{
	return Guarded(false, [&]() -> Bool {
		if (!GeModalDialog::CreateLayout())
			return false;
		tree = nullptr;
		// If the resource fails to load, tree stays null and CreateLayout returns false, though
		// the image area is still attached.
		Bool loaded = LoadDialogResource(DLG_INSTANCES, nullptr, 0);
		if (loaded)
		{
			tree = static_cast<TreeViewCustomGui*>(FindCustomGui(GADGET_INSTANCE_TREE, CUSTOMGUI_TREEVIEW));
			if (!tree)
				return false;
			BaseContainer layout;
			layout.SetInt32(COLUMN_OBJECTS, LV_USER);
			layout.SetInt32(COLUMN_INSTANCES, LV_USER);
			layout.SetInt32(COLUMN_KEEP, LV_USER);
			layout.SetInt32(COLUMN_NAME, LV_TREE);
			layout.SetInt32(COLUMN_TYPE, LV_USER);
			layout.SetInt32(COLUMN_COUNT, LV_USER);
			// The column count matches the six layout entries above.
			tree->SetLayout(6, layout);
			tree->SetColumnWidth(COLUMN_OBJECTS, 20);
			tree->SetColumnWidth(COLUMN_INSTANCES, 20);
			tree->SetColumnWidth(COLUMN_KEEP, 20);
			tree->SetColumnWidth(COLUMN_NAME, 170);
			tree->SetColumnWidth(COLUMN_TYPE, 20);
			tree->SetColumnWidth(COLUMN_COUNT, 50);
		}
		image.LoadBitmap(String("Kirvo_warning.tif"));
		AttachUserArea(image, GADGET_INSTANCE_IMAGE, USERAREAFLAGS_COREMESSAGE);
		return loaded;
	});
}

Bool cDlgInstance::BuildRows()
{
	rootNode = AllocListNode(ID_OBJECT_NODE);
	if (!rootNode)
		return false;
	// Taking the smaller value stops rows from reading past the vector. Example: a count of 5 with
	// 3 definitions gives 3 rows.
	const Int32 kinds = std::min(memory->definitionCount, Int32(memory->definitions.size()));
	// ROW_ROOT 1 tells BuildItemTree to give the root no item; its count holds the number of rows.
	SetRowValue(rootNode, ROW_ROOT, 1);
	SetRowValue(rootNode, ROW_OBJECTS, ROOT_MARK);
	SetRowValue(rootNode, ROW_INSTANCES, ROOT_MARK);
	SetRowValue(rootNode, ROW_KEEP, ROOT_MARK);
	rootNode->SetParameter(DescID(ROW_NAME), GeData(String("Root")));
	SetRowValue(rootNode, ROW_CLASS, 0);
	SetRowValue(rootNode, ROW_COUNT, kinds);
	rootItem.node = rootNode;
	rootItem.opened = true;
	// The row made before is the root's last child: a row placed right behind it stands last under
	// the root, without a walk over the rows already there.
	GeListNode* previous = nullptr;
	for (Int32 i = 0; i < kinds; ++i)
	{
		const InstanceDefinition& d = memory->definitions[size_t(i)];
		GeListNode* row = AllocListNode(ID_OBJECT_NODE);
		// On failure the rows made so far stay under rootNode, which FreeTree or the destructor
		// frees.
		if (!row)
			return false;
		if (previous)
			row->InsertAfter(previous);
		else
			row->InsertUnderLast(rootNode);
		previous = row;
		SetRowValue(row, ROW_ROOT, 0);
		// ROW_KIND is the definition's index; it moves with the row's content during sorts, so OK
		// writes back to the right definition.
		SetRowValue(row, ROW_KIND, i);
		SetRowValue(row, ROW_OBJECTS, d.asObjects ? MARK_ON : MARK_OFF);
		SetRowValue(row, ROW_INSTANCES, d.asInstances ? MARK_ON : MARK_OFF);
		// Keep is stored as 2 for kept plus 1 for instances. Example: a kept definition built as
		// instances stores 3.
		SetRowValue(row, ROW_KEEP, (d.keepUnchanged ? 2 : 0) + (d.asInstances ? 1 : 0));
		row->SetParameter(DescID(ROW_NAME), GeData(d.name));
		SetRowValue(row, ROW_CLASS, d.classIndex);
		SetRowValue(row, ROW_COUNT, d.elementCount);
	}
	return true;
}

Bool cDlgInstance::InitValues()
{
	return Guarded(false, [&]() -> Bool {
		if (!GeModalDialog::InitValues())
			return false;
		// Without a tree view the dialog still opens, just without the list.
		if (!tree)
			return true;
		// A dialog opened again starts from fresh rows.
		FreeTree();
		ItemIndex built;
		// Memory running short while the rows are built leaves the dialog unopened; the items made so far
		// are freed, the rows go with the dialog.
		try
		{
			if (!BuildRows())
				return false;
			// The old items are detached from rootItem before rebuilding, so its list ends up
			// holding only the new items.
			while (rootItem.children.first)
				rootItem.children.first->Unlink();
			if (!BuildItemTree(&rootItem, &index, &built, rootNode))
			{
				FreeItems(built);
				return false;
			}
		}
		catch (const std::bad_alloc&)
		{
			FreeItems(built);
			return false;
		}
		// The old index is freed, and the built items take its place, sorted once so Find can
		// search them.
		FreeItems(index);
		index.items.swap(built.items);
		index.Sort();
		if (!tree->SetRoot(&rootItem, GetFunctionObj(), nullptr))
			return false;
		tree->Refresh();
		return true;
	});
}

Bool cDlgInstance::Command(Int32 id, const BaseContainer& msg)
{
	return Guarded(false, [&]() -> Bool {
		switch (id)
		{
			case IDC_OK:
			case GADGET_INSTANCE_OK:
			{
				// The count is taken afresh, so that a dialog confirmed again counts each definition once.
				Int32 chosen = 0;
				ForEachRow(&rootItem, [&](GeListNode* row) {
					const Int32 kind = RowValue(row, ROW_KIND);
					// A ROW_KIND outside the definitions is skipped.
					if (kind < 0 || kind >= Int32(memory->definitions.size()))
						return;
					InstanceDefinition& d = memory->definitions[size_t(kind)];
					d.asObjects = RowValue(row, ROW_OBJECTS) == MARK_ON;
					d.asInstances = RowValue(row, ROW_INSTANCES) == MARK_ON;
					// Only a keep value equal to MARK_ON counts as kept.
					d.keepUnchanged = RowValue(row, ROW_KEEP) == MARK_ON;
					if (d.asObjects || d.asInstances)
						++chosen;
				});
				memory->chosenCount = chosen;
				Close(true);
				break;
			}
			case IDC_CANCEL:
			case GADGET_INSTANCE_CANCEL: Close(false); break;
			case GADGET_OBJECT_POPUP:
			case GADGET_INSTANCE_POPUP:
			{
				// Each popup acts on the row parameter of its own column.
				const Int32 column = id == GADGET_OBJECT_POPUP ? ROW_OBJECTS : ROW_INSTANCES;
				switch (msg.GetInt32(BFM_ACTION_VALUE))
				{
					case POPUP_MARK_ALL: MarkAll(column); break;
					case POPUP_UNMARK_ALL: UnmarkAll(column); break;
					case POPUP_INVERT: InvertMarks(column); break;
					default: break;
				}
				break;
			}
			default: break;
		}
		return true;
	});
}

// Marking one column on clears the other, keeping objects and instances exclusive; keep is not
// touched, and any other column only refreshes.
void cDlgInstance::MarkAll(Int32 column)
{
	if (column == ROW_OBJECTS || column == ROW_INSTANCES)
	{
		const Int32 other = column == ROW_OBJECTS ? ROW_INSTANCES : ROW_OBJECTS;
		ForEachRow(&rootItem, [&](GeListNode* row) {
			SetRowValue(row, column, MARK_ON);
			SetRowValue(row, other, MARK_OFF);
		});
	}
	Refresh();
}

// Only the chosen column is cleared, so a row may end up with neither mark.
void cDlgInstance::UnmarkAll(Int32 column)
{
	if (column == ROW_OBJECTS || column == ROW_INSTANCES)
		ForEachRow(&rootItem, [&](GeListNode* row) { SetRowValue(row, column, MARK_OFF); });
	Refresh();
}

// A mark that is turned on clears the other column, as MarkAll does; a mark that is turned off
// leaves the other column alone.
void cDlgInstance::InvertMarks(Int32 column)
{
	if (column == ROW_OBJECTS || column == ROW_INSTANCES)
	{
		const Int32 other = column == ROW_OBJECTS ? ROW_INSTANCES : ROW_OBJECTS;
		ForEachRow(&rootItem, [&](GeListNode* row) {
			if (RowValue(row, column) == MARK_ON)
			{
				SetRowValue(row, column, MARK_OFF);
			}
			else
			{
				SetRowValue(row, column, MARK_ON);
				SetRowValue(row, other, MARK_OFF);
			}
		});
	}
	Refresh();
}

Bool cDlgInstance::CoreMessage(Int32 id, const BaseContainer&)
{
	// A sort that runs short leaves the rows as they are; the message is still taken.
	return Guarded(true, [&]() -> Bool {
		if (id != CORE_MESSAGE_INSTANCE_SORT || !tree)
			return true;
		// The row list is found through the first row's item; it is the root item's child list,
		// which holds the sort column and direction that HeaderClick set.
		AcObjNode* first = rootNode ? index.Find(rootNode->GetDown()) : nullptr;
		const ItemList* rows = first ? first->list : nullptr;
		// Fewer than two rows, or no direction chosen yet, leaves the order unchanged.
		if (rows && rows->Count() >= 2 && rows->sortDirection != 0)
		{
			const Int32 direction = rows->sortDirection;
			switch (rows->sortColumn)
			{
				case COLUMN_NAME: SortByName(direction); break;
				case COLUMN_COUNT: SortByValue(ROW_COUNT, direction); break;
				case COLUMN_OBJECTS: SortByValue(ROW_OBJECTS, direction); break;
				case COLUMN_INSTANCES: SortByValue(ROW_INSTANCES, direction); break;
				case COLUMN_KEEP: SortByValue(ROW_KEEP, direction); break;
				case COLUMN_TYPE: SortByValue(ROW_CLASS, direction); break;
				default: break;
			}
		}
		Refresh();
		return true;
	});
}

namespace {

// What a sort moves from row to row: the row's values, its selection and its item's name, with the
// sort's key and the name to compare read once.
struct RowContent
{
	// The eight slots match the eight entries of kContentIds.
	GeData values[8];
	Bool selected = false;
	String itemName;
	Int32 key = 0;
	String name;
};

// Uses the same parameters in the same order as the table in SwapRows.
const Int32 kContentIds[] = {ROW_ROOT, ROW_KIND, ROW_OBJECTS, ROW_INSTANCES, ROW_KEEP, ROW_NAME, ROW_CLASS, ROW_COUNT};

Bool NameBefore(const String& a, const String& b)
{
	return a.Compare(b, STRINGCOMPARISON::DICTIONARY) < 0;
}

// Puts the rows' contents in the order that `before` gives them, the rows and items staying where they
// are, as exchanges of neighbouring rows out of order would: the order is stable, so contents that
// neither comes before keep theirs, and the kind index moves with its content. Exchanging neighbours
// until none was out of order took time with the square of the rows (a header click on two thousand
// rows took a minute); this takes one read and one write of each row. Without the memory to sort, the
// rows stay as they are.
template <class Before>
void SortRowContents(cDlgInstance& dialog, Int32 parameter, Before&& before)
{
	std::vector<GeListNode*> rows;
	std::vector<AcObjNode*> items;
	std::vector<RowContent> contents;
	std::vector<size_t> order;
	try
	{
		for (GeListNode* row = dialog.rootNode ? dialog.rootNode->GetDown() : nullptr; row; row = row->GetNext())
		{
			// A row that has no item is never exchanged: such a tree is left as it is.
			AcObjNode* item = dialog.index.Find(row);
			if (!item)
				return;
			rows.push_back(row);
			items.push_back(item);
		}
		if (rows.size() < 2)
			return;
		contents.resize(rows.size());
		order.resize(rows.size());
		for (size_t i = 0; i < rows.size(); ++i)
		{
			RowContent& c = contents[i];
			for (size_t v = 0; v < 8; ++v)
				rows[i]->GetParameter(DescID(kContentIds[v]), c.values[v]);
			c.selected = IsRowSelected(rows[i]);
			c.itemName = items[i]->name;
			c.key = RowValue(rows[i], parameter);
			c.name = RowName(rows[i]);
			order[i] = i;
		}
		// Afterwards order[i] is the index of the content that belongs in row i. Example: keys 5,
		// 2, 9 sorted ascending give order 1, 0, 2.
		std::stable_sort(order.begin(), order.end(),
						 [&](size_t a, size_t b) { return before(contents[a], contents[b]); });
	}
	catch (const std::bad_alloc&)
	{
		return;
	}
	// The writing happens after the try block, once everything it needs has been read; a row whose
	// content stays in place is skipped.
	for (size_t i = 0; i < rows.size(); ++i)
	{
		if (order[i] == i)
			continue;
		const RowContent& c = contents[order[i]];
		for (size_t v = 0; v < 8; ++v)
			rows[i]->SetParameter(DescID(kContentIds[v]), c.values[v]);
		rows[i]->ChangeNBit(ROW_SELECTED_BIT, c.selected ? NBITCONTROL_SET : NBITCONTROL_CLEAR);
		// The item's name moves along with the content because the tree shows the item's name, not
		// the row's.
		items[i]->name = c.itemName;
	}
}

} // namespace

void cDlgInstance::SortByValue(Int32 parameter, Int32 direction)
{
	// Equal values go by ascending name whatever the direction.
	SortRowContents(*this, parameter, [direction](const RowContent& a, const RowContent& b) {
		if (a.key == b.key)
			return NameBefore(a.name, b.name);
		return direction == 1 ? a.key < b.key : a.key > b.key;
	});
}

void cDlgInstance::SortByName(Int32 direction)
{
	// Ascending in the dictionary order, descending by the plain comparison.
	SortRowContents(*this, ROW_NAME, [direction](const RowContent& a, const RowContent& b) {
		if (direction == 1)
			return NameBefore(a.name, b.name);
		// Compare is called without a comparison mode here, unlike NameBefore.
		return b.name.Compare(a.name) < 0;
	});
}

// Exchanges all eight values of two rows, their selection and their items' names; the rows and
// items themselves stay in place.
void cDlgInstance::SwapRows(GeListNode* a, GeListNode* b)
{
	if (!a || !b || a == b)
		return;
	AcObjNode* ia = index.Find(a);
	AcObjNode* ib = index.Find(b);
	if (!ia || !ib || ia == ib)
		return;
	static const Int32 kIds[] = {ROW_ROOT, ROW_KIND, ROW_OBJECTS, ROW_INSTANCES, ROW_KEEP, ROW_NAME, ROW_CLASS, ROW_COUNT};
	GeData va[8], vb[8];
	for (size_t i = 0; i < 8; ++i)
	{
		a->GetParameter(DescID(kIds[i]), va[i]);
		b->GetParameter(DescID(kIds[i]), vb[i]);
	}
	const Bool selectedA = IsRowSelected(a), selectedB = IsRowSelected(b);
	std::swap(ia->name, ib->name);
	for (size_t i = 0; i < 8; ++i)
	{
		a->SetParameter(DescID(kIds[i]), vb[i]);
		b->SetParameter(DescID(kIds[i]), va[i]);
	}
	// Each selection bit is cleared and then toggled, so it ends up set exactly when the other row
	// was selected.
	a->ChangeNBit(ROW_SELECTED_BIT, NBITCONTROL_CLEAR);
	if (selectedB)
		a->ChangeNBit(ROW_SELECTED_BIT, NBITCONTROL_TOGGLE);
	b->ChangeNBit(ROW_SELECTED_BIT, NBITCONTROL_CLEAR);
	if (selectedA)
		b->ChangeNBit(ROW_SELECTED_BIT, NBITCONTROL_TOGGLE);
}
