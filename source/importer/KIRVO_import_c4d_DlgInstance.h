// The instance tree dialog: one row per instance definition of the scene. Per definition the user
// decides whether its elements become separate objects, instances of one shared source or nothing,
// and whether an instance source stays unchanged in later updates. OK writes the marks back into
// the definition table.
//
// The rows are list nodes of the plug-in's node type; the tree gadget walks light items that mirror
// them and asks the program-wide FunctionObj for everything it shows and for what a click does.
#pragma once

#include <vector>

#include "c4d.h"
#include "c4d_gui.h"
#include "c4d_treeview.h"

#include "KIRVO_import_c4d_GuiHeader.h"

class Memory;

// Gadgets of the instance dialog (dialog resource 20000).
enum : Int32
{
	DLG_INSTANCES = 20000,
	GADGET_INSTANCE_IMAGE = 20001,
	GADGET_INSTANCE_TREE = 20002,
	GADGET_OBJECT_POPUP = 20003,
	GADGET_INSTANCE_POPUP = 20004,
	GADGET_INSTANCE_OK = 11100,
	GADGET_INSTANCE_CANCEL = 11101,
	// Entries of the two pop-ups.
	POPUP_MARK_ALL = 1,
	POPUP_UNMARK_ALL = 2,
	POPUP_INVERT = 3,
};

// Parameters of the row nodes.
enum : Int32
{
	ROW_ROOT = 1,       // 1 on the root node, 0 on a row
	ROW_KIND = 2,       // index of the definition; travels with the row's content
	ROW_OBJECTS = 10,   // object mark
	ROW_INSTANCES = 11, // instance mark
	ROW_KEEP = 12,      // keep mark: bit 0 follows the instance mark, bit 1 is the keep flag
	ROW_NAME = 13,
	ROW_CLASS = 14,
	ROW_COUNT = 15,
	MARK_ON = 3,        // any other value of a mark is off
	MARK_OFF = 1,
	ROOT_MARK = 8,
	// The node bit that holds a row's selection.
	ROW_SELECTED_BIT = 5,
	// The core message that asks the open instance dialog to sort its rows again.
	CORE_MESSAGE_INSTANCE_SORT = 604,
};

// Columns of the tree, as four-character codes.
enum : Int32
{
	COLUMN_OBJECTS = KirvoFourCC('c', 'o', 'b', 'j'),
	COLUMN_INSTANCES = KirvoFourCC('c', 'i', 'n', 's'),
	COLUMN_KEEP = KirvoFourCC('c', 'u', 'p', 'd'),
	COLUMN_NAME = KirvoFourCC('n', 'a', 'm', 'e'),
	COLUMN_TYPE = KirvoFourCC('t', 'y', 'p', 'e'),
	COLUMN_COUNT = KirvoFourCC('c', 'n', 't', '0'),
};

class AcObjNode;

// A list item: its neighbours and the child list that holds it.
class ListObj
{
public:
	ListObj() = default;
	// Unlinks the item from its list.
	virtual ~ListObj();
	ListObj(const ListObj&) = delete;
	ListObj& operator=(const ListObj&) = delete;

	void Unlink();

	ListObj* next = nullptr;
	ListObj* prev = nullptr;
	struct ItemList* list = nullptr;
};

// A child list with its sort state (direction 0 none, 1 ascending, -1 descending; column 0 none).
struct ItemList
{
	ListObj* first = nullptr;
	ListObj* last = nullptr;
	Int32 sortDirection = 0;
	Int32 sortColumn = 0;

	void Append(ListObj* item);
	Int32 Count() const;
};

// A tree item: the host node it mirrors, its fold state, its name and its children.
class AcObjNode : public ListObj
{
public:
	explicit AcObjNode(GeListNode* node = nullptr);
	// Unlinks the children (without deleting them), then itself.
	~AcObjNode() override;

	AcObjNode* FirstChild() const { return static_cast<AcObjNode*>(children.first); }
	AcObjNode* Next() const { return static_cast<AcObjNode*>(next); }
	AcObjNode* Prev() const { return static_cast<AcObjNode*>(prev); }

	ItemList children;
	GeListNode* node = nullptr;
	Bool opened = false;
	String name;
};

// Every row item, ordered by the address of its host node when sorted.
class ItemIndex
{
public:
	// The item of a node (nullptr when none); sorts the index first when it is not sorted.
	AcObjNode* Find(GeListNode* node);
	// Appends an item; false when memory runs short.
	Bool Append(AcObjNode* item);
	// Takes an item out of the index (not deleting it).
	void Remove(AcObjNode* item);
	void Sort();
	std::vector<AcObjNode*> items;
	Bool sorted = true;
};

// Deletes every item of the index and empties it.
void FreeItems(ItemIndex& index);

// Mirrors the node and its children as items under `parent`, reusing the items of `oldIndex` and
// listing every row item in `newIndex`. False when memory runs short.
Bool BuildItemTree(AcObjNode* parent, ItemIndex* oldIndex, ItemIndex* newIndex, GeListNode* node);

// What the tree asks about the rows: one object for the plug-in's life.
class FunctionObj : public TreeViewFunctions
{
public:
	void* GetFirst(void* root, void* userdata) override;
	void* GetDown(void* root, void* userdata, void* obj) override;
	void* GetNext(void* root, void* userdata, void* obj) override;
	void* GetPred(void* root, void* userdata, void* obj) override;
	Int32 GetColumnWidth(void* root, void* userdata, void* obj, Int32 col, GeUserArea* area) override;
	Int32 GetHeaderColumnWidth(void* root, void* userdata, Int32 col, GeUserArea* area) override;
	Int32 GetLineHeight(void* root, void* userdata, void* obj, Int32 col, GeUserArea* area) override;
	void DrawCell(void* root, void* userdata, void* obj, Int32 col, DrawInfo* drawinfo, const GeData& bgColor) override;
	Bool DrawHeaderCell(void* root, void* userdata, Int32 col, DrawInfo* drawinfo) override;
	Bool IsSelected(void* root, void* userdata, void* obj) override;
	void Select(void* root, void* userdata, void* obj, Int32 mode) override;
	Bool IsOpened(void* root, void* userdata, void* obj) override;
	void Open(void* root, void* userdata, void* obj, Bool onoff) override;
	String GetName(void* root, void* userdata, void* obj) override;
	Int GetId(void* root, void* userdata, void* obj) override;
	Int32 GetDragType(void* root, void* userdata, void* obj) override;
	Int32 AcceptDragObject(void* root, void* userdata, void* obj, Int32 dragtype, void* dragobject,
						   Bool& bAllowCopy) override;
	void InsertObject(void* root, void* userdata, void* obj, Int32 dragtype, void* dragobject, Int32 insertmode,
					  Bool bCopy) override;
	void CreateContextMenu(void* root, void* userdata, void* obj, Int32 lColumn, BaseContainer* bc) override;
	Int32 GetHeaderSortArrow(void* root, void* userdata, Int32 lColumn) override;
	Bool MouseDown(void* root, void* userdata, void* obj, Int32 col, MouseInfo* mouseinfo, Bool rightButton) override;
	Int32 DoubleClick(void* root, void* userdata, void* obj, Int32 col, MouseInfo* mouseinfo) override;
	Bool HeaderClick(void* root, void* userdata, Int32 lColumn, Int32 lChannel, Bool bDblClk, Int32 mouseX, Int32 mouseY,
					 GeUserArea* ua) override;
};

FunctionObj* GetFunctionObj();

class cDlgInstance : public GeModalDialog
{
public:
	explicit cDlgInstance(Memory* memory);
	~cDlgInstance() override;

	Bool CreateLayout() override;
	Bool InitValues() override;
	Bool Command(Int32 id, const BaseContainer& msg) override;
	Bool CoreMessage(Int32 id, const BaseContainer& msg) override;

	// Bulk marks of one column (ROW_OBJECTS or ROW_INSTANCES); any other column changes nothing.
	// Each ends with a refresh of the tree.
	void MarkAll(Int32 column);
	void UnmarkAll(Int32 column);
	void InvertMarks(Int32 column);

	// Sorts of the rows' contents (the nodes and items stay where they are); rows of equal value go by name.
	void SortByValue(Int32 parameter, Int32 direction);
	void SortByName(Int32 direction);
	void SwapRows(GeListNode* a, GeListNode* b);

	Memory* memory;
	TreeViewCustomGui* tree = nullptr;
	GeListNode* rootNode = nullptr;
	AcObjNode rootItem;
	ItemIndex index;
	LogoBmp image;

private:
	// Frees the rows and their items (a dialog opened again builds them afresh).
	void FreeTree();
	void Refresh();
	Bool BuildRows();
};
