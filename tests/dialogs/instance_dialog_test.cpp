// The instance dialog: its tree of definitions (rows, columns, drawing), the mark clicks, the
// pop-ups, sorting by each column, OK and Cancel, a second opening, and whole imports through it.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>

#include "import_fixture.h"

#include "HostRun.h"
#include "kirvo_host_dialog.h"
#include "kirvo_host_tree.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Scene.h"
#include "KIRVO_import_c4d_DlgInstance.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Memory.h"

namespace {

namespace h = kirvo::host;

struct Kind
{
	const char* name;
	Int32 classIndex;
	Int32 count;
	bool objects = false, instances = false, keep = false;
};

std::unique_ptr<Memory> Kinds(const std::vector<Kind>& kinds)
{
	static const Scene none;
	std::unique_ptr<Memory> m(new Memory(none, nullptr, nullptr));
	for (const Kind& k : kinds)
	{
		InstanceDefinition d;
		d.name = String(k.name);
		d.classIndex = k.classIndex;
		d.elementCount = k.count;
		d.asObjects = k.objects;
		d.asInstances = k.instances;
		d.keepUnchanged = k.keep;
		m->definitions.push_back(d);
	}
	m->definitionCount = Int32(kinds.size());
	return m;
}

// The rows in order: name, the three marks, "*" when selected.
std::vector<std::string> Rows(const cDlgInstance& d)
{
	std::vector<std::string> out;
	for (GeListNode* row = d.rootNode ? d.rootNode->GetDown() : nullptr; row; row = row->GetNext())
	{
		GeData name, o, i, k;
		row->GetParameter(DescID(ROW_NAME), name);
		row->GetParameter(DescID(ROW_OBJECTS), o);
		row->GetParameter(DescID(ROW_INSTANCES), i);
		row->GetParameter(DescID(ROW_KEEP), k);
		out.push_back(name.GetString().GetUtf8() + " " + std::to_string(o.GetInt32()) + std::to_string(i.GetInt32()) +
					  std::to_string(k.GetInt32()) + (row->GetNBit(ROW_SELECTED_BIT) ? "*" : ""));
	}
	return out;
}

std::vector<std::string> Names(const GeDialog& d)
{
	std::vector<std::string> out;
	for (const auto& r : h::GetTreeViewState(d, GADGET_INSTANCE_TREE).rows)
		out.push_back(r.name);
	return out;
}

// The modal dialogs shown.
std::vector<kirvo::host::PromptRecord> Dialogs()
{
	std::vector<kirvo::host::PromptRecord> out;
	for (const auto& p : kirvo::host::GetPromptLog())
		if (p.kind == "dialog")
			out.push_back(p);
	return out;
}

// The definitions' flags after OK: name and o/i/k per set flag.
std::vector<std::string> Flags(const Memory& m)
{
	std::vector<std::string> out;
	for (const InstanceDefinition& d : m.definitions)
		out.push_back(d.name.GetUtf8() + " " + (d.asObjects ? "o" : "") + (d.asInstances ? "i" : "") + (d.keepUnchanged ? "k" : ""));
	return out;
}

// Four definitions; the first of class 6 (the first type icon).
const std::vector<Kind> kFour = {{"Chair", 6, 3}, {"lamp", 2, 1}, {"Table", 4, 2}, {"bench", 6, 2}};

class InstanceDialogTest : public ImportTest
{
protected:
	void Open(const std::vector<Kind>& kinds)
	{
		memory = Kinds(kinds);
		dialog.reset(new cDlgInstance(memory.get()));
		ASSERT_TRUE(h::LayoutDialog(*dialog));
	}
	bool Click(Int32 row, Int32 column, Int32 qualifier = QUALIFIER_NONE)
	{
		return h::ClickTreeCell(*dialog, GADGET_INSTANCE_TREE, row, column, qualifier);
	}
	bool Header(Int32 column) { return h::ClickTreeHeader(*dialog, GADGET_INSTANCE_TREE, column); }
	bool Popup(Int32 gadget, Int32 entry) { return h::ChangeGadget(*dialog, gadget, GeData(entry)); }
	h::TreeViewState Tree() { return h::GetTreeViewState(*dialog, GADGET_INSTANCE_TREE); }

	std::unique_ptr<Memory> memory;
	std::unique_ptr<cDlgInstance> dialog;
};

} // namespace

TEST_F(InstanceDialogTest, OneRowPerDefinitionWithItsColumnsAndIcons)
{
	Open({{"Chair", 6, 3, false, true, true}, {"lamp", 2, 1, true}, {"Table", 4, 12}});
	EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Chair 133", "lamp 310", "Table 110"}));
	const h::TreeViewState t = Tree();
	EXPECT_EQ(Names(*dialog), (std::vector<std::string>{"Chair", "lamp", "Table"}));
	EXPECT_EQ(t.refreshes, 1);
	// Six columns; each as wide as the larger of its width and the header's "8888" plus 4.
	ASSERT_EQ(t.columns.size(), 6u);
	const Int32 codes[] = {COLUMN_OBJECTS, COLUMN_INSTANCES, COLUMN_KEEP, COLUMN_NAME, COLUMN_TYPE, COLUMN_COUNT};
	const Int32 widths[] = {32, 32, 32, 170, 32, 50};
	for (size_t i = 0; i < 6; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(t.columns[i].id, codes[i]);
		EXPECT_EQ(t.columns[i].type, codes[i] == COLUMN_NAME ? LV_TREE : LV_USER);
		EXPECT_EQ(t.columns[i].width, widths[i]);
		EXPECT_EQ(t.columns[i].sortArrow, 0);
	}
	EXPECT_EQ(t.columns[0].fixedWidth, 20);
	// A header cell: filled, its text 4 pixels in, light top and left edges, dark right and bottom.
	EXPECT_EQ(t.columns[3].header,
			  (std::vector<std::string>{"pen 1000", "rect 96 0 265 16", "font 1", "textcol 1003 1000",
										"text \" " + GeLoadString(20104).GetUtf8() + "\" 100 0 flags 0", "pen 1006",
										"line 96 0 265 0", "line 96 0 96 16", "pen 1007", "line 265 0 265 16",
										"line 96 16 265 16"}));
	EXPECT_FALSE(GeLoadString(20101).IsEmpty());
	// Cells: a mark that is off is dimmed (bits 0 and 1); the host's icons carry the colour profile
	// flag, the plug-in's do not; the box is centred, 16 wide and as high as the 13-pixel row.
	const h::TreeViewRow& chair = t.rows[0];
	EXPECT_EQ(chair.y, 17);
	EXPECT_EQ(chair.height, 13);
	EXPECT_EQ(chair.cells.at(COLUMN_OBJECTS),
			  (std::vector<std::string>{"pen 1000", "bitmap \"host_icons\" 80x16 to 8 17 16 13 from 0 0 16 16 mode 771"}));
	EXPECT_EQ(chair.cells.at(COLUMN_INSTANCES),
			  (std::vector<std::string>{"pen 1000", "bitmap \"host_icons\" 80x16 to 40 17 16 13 from 16 0 16 16 mode 769"}));
	EXPECT_EQ(chair.cells.at(COLUMN_KEEP),
			  (std::vector<std::string>{"pen 1000", "bitmap \"Kirvo_noupdate.tif\" 32x32 to 72 17 16 13 from 0 0 32 32 mode 257"}));
	EXPECT_EQ(chair.cells.at(COLUMN_TYPE),
			  (std::vector<std::string>{"pen 1000", "bitmap \"Kirvo_type.tif\" 32x16 to 274 17 16 13 from 0 0 16 16 mode 257"}));
	EXPECT_EQ(chair.cells.at(COLUMN_COUNT), (std::vector<std::string>{"textcol 1003 999", "text \"3\" 298 17 flags 0"}));
	EXPECT_EQ(chair.cells.at(COLUMN_NAME).back(), "text \"Chair\" 108 17 flags 0");
	const h::TreeViewRow& lamp = t.rows[1];
	EXPECT_EQ(lamp.cells.at(COLUMN_OBJECTS).back(), "bitmap \"host_icons\" 80x16 to 8 30 16 13 from 0 0 16 16 mode 769");
	EXPECT_EQ(lamp.cells.at(COLUMN_KEEP).back(), "bitmap \"Kirvo_noupdate.tif\" 32x32 to 72 30 16 13 from 0 0 32 32 mode 259");
	EXPECT_EQ(lamp.cells.at(COLUMN_TYPE).back(), "bitmap \"Kirvo_type.tif\" 32x16 to 274 30 16 13 from 16 0 16 16 mode 257");
	EXPECT_EQ(t.rows[2].cells.at(COLUMN_COUNT).back(), "text \"12\" 298 43 flags 0");
	// The picture beside the tree.
	const std::vector<std::string> picture = h::GetUserAreaDrawing(*dialog, GADGET_INSTANCE_IMAGE);
	ASSERT_FALSE(picture.empty());
	EXPECT_EQ(picture.back().rfind("bitmap \"Kirvo_warning.tif\" 32x32", 0), 0u) << picture.back();
	// No default entries in the context menu; a right click marks nothing.
	std::vector<std::pair<Int32, std::string>> menu;
	ASSERT_TRUE(h::RightClickTreeCell(*dialog, GADGET_INSTANCE_TREE, 1, COLUMN_OBJECTS, &menu));
	EXPECT_TRUE(menu.empty());
	EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Chair 133", "lamp 310", "Table 110"}));
}

TEST_F(InstanceDialogTest, MarkClicksChangeTheRowAndEverySelectedRow)
{
	Open(kFour);
	// A click on a name selects the row (a new selection); shift adds.
	ASSERT_TRUE(Click(1, COLUMN_NAME));
	ASSERT_TRUE(Click(2, COLUMN_NAME, QUALIFIER_SHIFT));
	EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Chair 110", "lamp 110*", "Table 110*", "bench 110"}));
	ASSERT_TRUE(Click(0, COLUMN_NAME));
	EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Chair 110*", "lamp 110", "Table 110", "bench 110"}));
	ASSERT_TRUE(Click(1, COLUMN_NAME, QUALIFIER_SHIFT));
	ASSERT_TRUE(Click(2, COLUMN_NAME, QUALIFIER_SHIFT));

	struct Step
	{
		Int32 row;
		Int32 column;
		std::vector<std::string> rows;
	};
	const Step steps[] = {
		// The instance mark of an unselected row: it and the three selected rows, then no selection.
		{3, COLUMN_INSTANCES, {"Chair 131", "lamp 131", "Table 131", "bench 131"}},
		// The keep mark of a row built as instances.
		{1, COLUMN_KEEP, {"Chair 131", "lamp 133", "Table 131", "bench 131"}},
		// The object mark: the instance and keep marks go.
		{1, COLUMN_OBJECTS, {"Chair 131", "lamp 310", "Table 131", "bench 131"}},
		// The keep mark of a row without the instance mark changes nothing.
		{1, COLUMN_KEEP, {"Chair 131", "lamp 310", "Table 131", "bench 131"}},
		// The object mark again: off, the rest stays.
		{1, COLUMN_OBJECTS, {"Chair 131", "lamp 110", "Table 131", "bench 131"}},
		// The instance mark off: the keep mark is cleared.
		{0, COLUMN_INSTANCES, {"Chair 110", "lamp 110", "Table 131", "bench 131"}},
		// Clicks in the name, type and count columns change no mark.
		{2, COLUMN_TYPE, {"Chair 110", "lamp 110", "Table 131*", "bench 131"}},
		{3, COLUMN_COUNT, {"Chair 110", "lamp 110", "Table 131", "bench 131*"}},
	};
	for (const Step& s : steps)
	{
		SCOPED_TRACE(s.rows[0] + " " + h::TreeColumnName(s.column) + " on row " + std::to_string(s.row));
		ASSERT_TRUE(Click(s.row, s.column));
		EXPECT_EQ(Rows(*dialog), s.rows);
	}

	// The keep mark on a row without the instance mark still applies to the selected instance rows
	// and clears the selection.
	ASSERT_TRUE(Click(3, COLUMN_NAME, QUALIFIER_SHIFT));
	ASSERT_TRUE(Click(2, COLUMN_NAME, QUALIFIER_SHIFT));
	ASSERT_TRUE(Click(0, COLUMN_KEEP));
	EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Chair 110", "lamp 110", "Table 133", "bench 133"}));

	// A double click switches a row between objects and instances (kept), in any column.
	ASSERT_TRUE(h::DoubleClickTreeCell(*dialog, GADGET_INSTANCE_TREE, 2, COLUMN_COUNT));
	ASSERT_TRUE(h::DoubleClickTreeCell(*dialog, GADGET_INSTANCE_TREE, 0, COLUMN_NAME));
	EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Chair 133", "lamp 110", "Table 310", "bench 133"}));
	// A lit mark is drawn undimmed.
	const h::TreeViewState t = Tree();
	EXPECT_EQ(t.rows[2].cells.at(COLUMN_OBJECTS).back().substr(t.rows[2].cells.at(COLUMN_OBJECTS).back().size() - 8), "mode 769");
	EXPECT_EQ(t.rows[0].cells.at(COLUMN_KEEP).back().substr(t.rows[0].cells.at(COLUMN_KEEP).back().size() - 8), "mode 257");

	// OK writes every row's marks into its definition.
	ASSERT_TRUE(h::ClickGadget(*dialog, GADGET_INSTANCE_OK));
	EXPECT_FALSE(h::IsDialogOpen(*dialog));
	EXPECT_EQ(Flags(*memory), (std::vector<std::string>{"Chair ik", "lamp ", "Table o", "bench ik"}));
	EXPECT_EQ(memory->chosenCount, 3);
}

TEST_F(InstanceDialogTest, PopupsMarkWholeColumnsAndLeaveTheKeepMark)
{
	Open({{"Chair", 6, 3, false, true, true}, {"lamp", 2, 1, true}, {"Table", 4, 2}});
	// Sorted by the object column: the pop-ups do not sort again.
	ASSERT_TRUE(Header(COLUMN_OBJECTS));
	EXPECT_EQ(Names(*dialog), (std::vector<std::string>{"Chair", "Table", "lamp"}));
	struct Step
	{
		Int32 gadget;
		Int32 entry;
		std::vector<std::string> rows;
	};
	const Step steps[] = {
		{GADGET_OBJECT_POPUP, POPUP_MARK_ALL, {"Chair 313", "Table 310", "lamp 310"}},
		{GADGET_OBJECT_POPUP, POPUP_UNMARK_ALL, {"Chair 113", "Table 110", "lamp 110"}},
		{GADGET_INSTANCE_POPUP, POPUP_MARK_ALL, {"Chair 133", "Table 130", "lamp 130"}},
		{GADGET_OBJECT_POPUP, POPUP_INVERT, {"Chair 313", "Table 310", "lamp 310"}},
		{GADGET_INSTANCE_POPUP, POPUP_INVERT, {"Chair 133", "Table 130", "lamp 130"}},
		{GADGET_INSTANCE_POPUP, POPUP_UNMARK_ALL, {"Chair 113", "Table 110", "lamp 110"}},
	};
	Int32 refreshes = Tree().refreshes;
	for (const Step& s : steps)
	{
		SCOPED_TRACE(s.rows[0] + " " + s.rows[1]);
		ASSERT_TRUE(Popup(s.gadget, s.entry));
		EXPECT_EQ(Rows(*dialog), s.rows);
		EXPECT_EQ(Tree().refreshes, ++refreshes);
	}
	// The keep mark came through: turning the instance mark on again by a click shows it lit again,
	// and after the object pop-up's first entry OK sets both the object and the keep flag.
	ASSERT_TRUE(Click(0, COLUMN_INSTANCES));
	EXPECT_EQ(Rows(*dialog)[0], "Chair 133");
	ASSERT_TRUE(Popup(GADGET_OBJECT_POPUP, POPUP_MARK_ALL));
	ASSERT_TRUE(h::ClickGadget(*dialog, GADGET_INSTANCE_OK));
	EXPECT_EQ(Flags(*memory), (std::vector<std::string>{"Chair ok", "lamp o", "Table o"}));
}

TEST_F(InstanceDialogTest, SortingByEachColumnBothWays)
{
	// Values per column, with ties, and names that the two name orders treat differently.
	const std::vector<Kind> kinds = {{"Chair", 6, 3, false, true, true}, {"lamp", 2, 1, true},
									 {"Table", 4, 3, false, true}, {"bench", 6, 2}, {"Apple", 1, 2}};
	struct Case
	{
		Int32 column;
		int clicks;  // 1 ascending, 2 descending
		std::vector<std::string> names;
	};
	const Case cases[] = {
		// Ascending names in the dictionary order; descending by code points (lower case first).
		{COLUMN_NAME, 1, {"Apple", "bench", "Chair", "lamp", "Table"}},
		{COLUMN_NAME, 2, {"lamp", "bench", "Table", "Chair", "Apple"}},
		// Equal values always end in ascending name order.
		{COLUMN_OBJECTS, 1, {"Apple", "bench", "Chair", "Table", "lamp"}},
		{COLUMN_OBJECTS, 2, {"lamp", "Apple", "bench", "Chair", "Table"}},
		{COLUMN_INSTANCES, 1, {"Apple", "bench", "lamp", "Chair", "Table"}},
		{COLUMN_INSTANCES, 2, {"Chair", "Table", "Apple", "bench", "lamp"}},
		{COLUMN_KEEP, 1, {"Apple", "bench", "lamp", "Table", "Chair"}},
		{COLUMN_KEEP, 2, {"Chair", "Table", "Apple", "bench", "lamp"}},
		{COLUMN_TYPE, 1, {"Apple", "lamp", "Table", "bench", "Chair"}},
		{COLUMN_TYPE, 2, {"bench", "Chair", "Table", "lamp", "Apple"}},
		{COLUMN_COUNT, 1, {"lamp", "Apple", "bench", "Chair", "Table"}},
		{COLUMN_COUNT, 2, {"Chair", "Table", "Apple", "bench", "lamp"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(h::TreeColumnName(c.column) + " x" + std::to_string(c.clicks));
		Open(kinds);
		for (int i = 0; i < c.clicks; ++i)
			ASSERT_TRUE(Header(c.column));
		EXPECT_EQ(Names(*dialog), c.names);
		const h::TreeViewState t = Tree();
		for (const h::TreeViewColumn& col : t.columns)
			EXPECT_EQ(col.sortArrow, col.id == c.column ? (c.clicks == 1 ? 1 : -1) : 0);
		// The rows' contents moved with their definition: OK writes each back to its own.
		ASSERT_TRUE(h::ClickGadget(*dialog, GADGET_INSTANCE_OK));
		EXPECT_EQ(Flags(*memory), (std::vector<std::string>{"Chair ik", "lamp o", "Table i", "bench ", "Apple "}));
	}
}

TEST_F(InstanceDialogTest, HeaderClicksSetTheSortState)
{
	Open(kFour);
	// A third click returns to ascending; another column keeps the direction.
	for (int i = 0; i < 3; ++i)
		ASSERT_TRUE(Header(COLUMN_NAME));
	EXPECT_EQ(Names(*dialog), (std::vector<std::string>{"bench", "Chair", "lamp", "Table"}));
	ASSERT_TRUE(Header(COLUMN_NAME));
	ASSERT_TRUE(Header(COLUMN_COUNT));
	EXPECT_EQ(Tree().columns[5].sortArrow, -1);
	EXPECT_EQ(Names(*dialog), (std::vector<std::string>{"Chair", "bench", "Table", "lamp"}));
	// Only a single click of the left button sorts.
	ASSERT_TRUE(h::ClickTreeHeader(*dialog, GADGET_INSTANCE_TREE, COLUMN_NAME, 2));
	ASSERT_TRUE(h::ClickTreeHeader(*dialog, GADGET_INSTANCE_TREE, COLUMN_NAME, 1, true));
	EXPECT_EQ(Tree().columns[3].sortArrow, 0);
	// A mark click sorts again by the sort column (descending still).
	ASSERT_TRUE(Header(COLUMN_INSTANCES));
	EXPECT_EQ(Names(*dialog), (std::vector<std::string>{"bench", "Chair", "lamp", "Table"}));
	ASSERT_TRUE(Click(3, COLUMN_INSTANCES));
	EXPECT_EQ(Names(*dialog), (std::vector<std::string>{"Table", "bench", "Chair", "lamp"}));

	// One row: the arrow changes, nothing is sorted.
	Open({{"Only", 1, 1}});
	ASSERT_TRUE(Header(COLUMN_COUNT));
	ASSERT_TRUE(Header(COLUMN_COUNT));
	EXPECT_EQ(Tree().columns[5].sortArrow, -1);
	EXPECT_EQ(Names(*dialog), (std::vector<std::string>{"Only"}));
}

TEST_F(InstanceDialogTest, OkCancelCloseAndASecondOpening)
{
	using h::AnswerKind;
	memory = Kinds(kFour);
	cDlgInstance d(memory.get());
	// Cancel and a closed window write nothing; OK without a mark counts nothing.
	for (AnswerKind answer : {AnswerKind::DialogCancel, AnswerKind::DialogClose})
	{
		h::PushAnswer(h::Answer{answer});
		h::SetDialogDriver([](GeDialog& g) { h::ChangeGadget(g, GADGET_INSTANCE_POPUP, GeData(Int32(POPUP_MARK_ALL))); });
		EXPECT_FALSE(d.Open(-1, -1, 0, 0, false));
		EXPECT_EQ(Flags(*memory), (std::vector<std::string>{"Chair ", "lamp ", "Table ", "bench "}));
	}
	h::SetDialogDriver(nullptr);
	h::PushAnswer(h::Answer{AnswerKind::DialogOk});
	EXPECT_TRUE(d.Open(-1, -1, 0, 0, false));
	EXPECT_EQ(memory->chosenCount, 0);

	// Opened again, the dialog starts from fresh rows holding the definitions' marks, in kind order
	// and unsorted, and counts each chosen definition once.
	h::SetDialogDriver([](GeDialog& g) {
		h::ClickTreeHeader(g, GADGET_INSTANCE_TREE, COLUMN_NAME);
		h::ChangeGadget(g, GADGET_OBJECT_POPUP, GeData(Int32(POPUP_MARK_ALL)));
	});
	h::PushAnswer(h::Answer{AnswerKind::DialogOk});
	EXPECT_TRUE(d.Open(-1, -1, 0, 0, false));
	EXPECT_EQ(memory->chosenCount, 4);
	std::vector<std::string> seen;
	h::SetDialogDriver([&](GeDialog& g) {
		seen = Names(g);
		EXPECT_EQ(h::GetTreeViewState(g, GADGET_INSTANCE_TREE).columns[3].sortArrow, 0);
		h::ClickTreeCell(g, GADGET_INSTANCE_TREE, 0, COLUMN_OBJECTS);
	});
	h::PushAnswer(h::Answer{AnswerKind::DialogOk});
	EXPECT_TRUE(d.Open(-1, -1, 0, 0, false));
	EXPECT_EQ(seen, (std::vector<std::string>{"Chair", "lamp", "Table", "bench"}));
	EXPECT_EQ(Flags(*memory), (std::vector<std::string>{"Chair ", "lamp o", "Table o", "bench o"}));
	EXPECT_EQ(memory->chosenCount, 3);
	h::SetDialogDriver(nullptr);
}

TEST_F(InstanceDialogTest, RowsThatCannotBeMadeKeepTheDialogShut)
{
	// The host's allocations fail one at a time: a dialog without its rows does not open, and
	// nothing is written; one that survives the failure opens.
	memory = Kinds(kFour);
	Int32 shut = 0, after = 0;
	for (;; ++after)
	{
		cDlgInstance d(memory.get());
		h::FailAllocations(after, 1);
		h::PushAnswer(h::Answer{h::AnswerKind::DialogOk});
		const bool ok = d.Open(-1, -1, 0, 0, false);
		const bool spent = h::PendingAllocationFailures() == 0;
		h::FailAllocations(0, 0);
		h::ClearAnswers();
		if (!spent)
		{
			EXPECT_TRUE(ok);
			break;
		}
		shut += ok ? 0 : 1;
		EXPECT_EQ(memory->chosenCount, 0);
	}
	// The root node, four row nodes and four items at least.
	EXPECT_GE(shut, 9);
	// The mouse pointer: normal while the dialog lives, busy when it is gone.
	{
		cDlgInstance d(memory.get());
		EXPECT_EQ(h::GetMouseCursor(), MOUSE_NORMAL);
	}
	EXPECT_EQ(h::GetMouseCursor(), MOUSE_BUSY);
}

namespace {

double ThreadSeconds()
{
	timespec t{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

TEST_F(InstanceDialogTest, ManyDefinitionsOpenInTimeInLineWithTheirCount)
{
	// A row placed by a walk over the rows already there makes the opening grow with the square of
	// the count: 32 times the definitions then take a hundred times as long and more, not 32.
	auto opening = [&](Int32 count, int rounds) {
		double best = 1e9;
		for (int round = 0; round < rounds; ++round)
		{
			memory = Kinds(std::vector<Kind>(size_t(count), Kind{"Part", 2, 1}));
			dialog.reset(new cDlgInstance(memory.get()));
			// Processor time of this thread: other processes on a busy machine do not count.
			const double start = ThreadSeconds();
			EXPECT_TRUE(h::LayoutDialog(*dialog));
			best = std::min(best, ThreadSeconds() - start);
		}
		return best;
	};
	const double few = opening(1000, 3);
	const double many = opening(32000, 3);
	EXPECT_LT(many / few, 60.0) << few << " s for 1,000 definitions, " << many << " s for 32,000";
	// The rows still stand in kind order.
	Int32 kind = 0;
	for (GeListNode* row = dialog->rootNode->GetDown(); row; row = row->GetNext(), ++kind)
	{
		GeData d;
		row->GetParameter(DescID(ROW_KIND), d);
		ASSERT_EQ(d.GetInt32(), kind);
	}
	EXPECT_EQ(kind, 32000);
}

TEST_F(InstanceDialogTest, SortingManyRowsTakesTimeInLineWithTheirCount)
{
	// Rows in ascending name order, then sorted the other way round and by a mark column. Exchanging
	// neighbouring rows until none is out of order grows with the square of the rows: eight times the
	// rows then take sixty times as long and more.
	auto sorting = [&](Int32 count) {
		std::vector<Kind> kinds;
		std::vector<std::string> names;
		for (Int32 i = 0; i < count; ++i)
			names.push_back("Part " + std::to_string(100000 + i));
		for (Int32 i = 0; i < count; ++i)
			kinds.push_back(Kind{names[size_t(i)].c_str(), 2, i % 7, i % 3 == 0});
		Open(kinds);
		const double start = ThreadSeconds();
		EXPECT_TRUE(Header(COLUMN_NAME));
		EXPECT_TRUE(Header(COLUMN_NAME));
		EXPECT_TRUE(Header(COLUMN_OBJECTS));
		// A mark click sorts again: the last row, whose object mark it turns on, joins the marked rows.
		EXPECT_TRUE(Click(count - 1, COLUMN_OBJECTS));
		const double seconds = ThreadSeconds() - start;
		// Descending by the object mark, equal marks by ascending name; each row still holds its kind.
		Int32 marked = 0, previousMark = 3;
		std::string previousName;
		for (GeListNode* row = dialog->rootNode->GetDown(); row; row = row->GetNext())
		{
			GeData kind, name, mark;
			row->GetParameter(DescID(ROW_KIND), kind);
			row->GetParameter(DescID(ROW_NAME), name);
			row->GetParameter(DescID(ROW_OBJECTS), mark);
			const std::string text = name.GetString().GetUtf8();
			EXPECT_EQ(text, names[size_t(kind.GetInt32())]);
			EXPECT_TRUE(mark.GetInt32() < previousMark || (mark.GetInt32() == previousMark && previousName < text)) << text;
			marked += mark.GetInt32() == 3;
			previousMark = mark.GetInt32();
			previousName = text;
		}
		EXPECT_EQ(marked, (count + 2) / 3 + 1);
		return seconds;
	};
	const double few = sorting(200);
	const double many = sorting(1600);
	EXPECT_LT(many / few, 30.0) << few << " s for 200 rows, " << many << " s for 1,600";
}

namespace {

// A room of three chairs, a lamp and two tables, each placed as a definition, and a plain wall;
// or of other definitions with their element counts.
sw::Scene DefinitionScene(const std::vector<std::pair<std::string, int>>& kinds = {{"Chair", 3}, {"Lamp", 1}, {"Table", 2}})
{
	sw::Scene s = RoomWithAWall();
	double x = 0;
	for (const auto& k : kinds)
	{
		for (int i = 0; i < k.second; ++i, x += 2)
		{
			const Int32 e = AddElement(s, 0, 0, 0, k.first + " element");
			sw::Element& el = s.elements[size_t(e)];
			el.isInstance = true;
			el.definitionName = k.first;
			el.sizeX = el.sizeY = el.sizeZ = 1;
			el.definitionSizeX = el.definitionSizeY = el.definitionSizeZ = 1;
			el.position[0] = x;
			AddBox(s, e, 0, {x, 0, 0}, {x + 1, 1, 1});
		}
	}
	return s;
}

} // namespace

TEST_F(ImportTest, MixedChoicesBuildObjectsAndInstancesAndUpdatesOpenWithThem)
{
	const std::string path = Write(DefinitionScene(), "Room");
	ASSERT_TRUE(Import(path, {}, 1, "Chair=k,Table=o"));
	// Chairs as instances of one kept source, tables as separate objects, the lamp as plain polygons.
	BaseObject* source = Find("Room/Definitions/Chair");
	ASSERT_NE(source, nullptr);
	EXPECT_NE(source->GetTag(ID_UPDATE_TAG), nullptr);
	for (int i = 0; i < 3; ++i)
	{
		BaseObject* instance = Find("Room/Instances/Chair/Chair :: " + std::to_string(i));
		ASSERT_NE(instance, nullptr) << i;
		EXPECT_EQ(instance->GetType(), Oinstance);
	}
	EXPECT_NE(Find("Room/Objects/Table/Table :: 1/Table :: 1 :: Wood"), nullptr);
	EXPECT_EQ(Find("Room/Objects/Lamp"), nullptr);
	EXPECT_EQ(Find("Room/Definitions/Lamp"), nullptr);
	EXPECT_EQ(PolygonMesh::GetPolygonCount(Find("Room/Wood/Interior :: Wood")), 6);
	EXPECT_TRUE(ConsoleHas("Object number: 1 | Instance number 1"));

	// An update opens the rows with the marks of what the earlier import built.
	std::vector<std::string> opened;
	kirvo::host::ClearAnswers();
	kirvo::host::PushFile(path);
	kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::DialogOk});
	kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::DialogOk});
	kirvo::host::SetDialogDriver([&](GeDialog& dialog) {
		if (auto* instances = dynamic_cast<cDlgInstance*>(&dialog))
			opened = Rows(*instances);
		else
			kirvo::host::ClickGadget(dialog, 11306);
	});
	ASSERT_TRUE(cCommandPluginKIRVO::RunCommand(GetActiveDocument()));
	kirvo::host::SetDialogDriver(nullptr);
	EXPECT_EQ(opened, (std::vector<std::string>{"Chair 133", "Lamp 110", "Table 310"}));
	EXPECT_NE(Find("Room/Instances/Chair/Chair :: 2"), nullptr);
	EXPECT_NE(Find("Room/Objects/Table/Table :: 0"), nullptr);
}

TEST_F(ImportTest, OkWithoutMarksOrCancelTurnsTheInstanceStepOff)
{
	const std::string path = Write(DefinitionScene(), "Room");
	for (const char* instances : {"", "cancel"})
	{
		SCOPED_TRACE(instances);
		kirvo::host::ClearPromptLog();
		ASSERT_TRUE(Import(path, {}, 0, instances));
		const std::vector<kirvo::host::PromptRecord> prompts = Dialogs();
		ASSERT_EQ(prompts.size(), 2u);
		EXPECT_EQ(prompts[1].answer, std::string(instances).empty() ? 1 : 0);
		EXPECT_EQ(Find("Room/Instances"), nullptr);
		EXPECT_EQ(Find("Room/Objects"), nullptr);
		EXPECT_EQ(PolygonMesh::GetPolygonCount(Find("Room/Wood/Interior :: Wood")), 36);
		EXPECT_FALSE(ConsoleHas("Object number: 0 | Instance number 0"));
	}
}

TEST_F(ImportTest, AsceneWithoutPlacementsShowsNoInstanceDialog)
{
	kirvo::host::ClearPromptLog();
	ASSERT_TRUE(Import(Write(SmallScene())));
	EXPECT_EQ(Dialogs().size(), 1u);
	// The instance step still runs, with nothing to build.
	EXPECT_TRUE(ConsoleHas("Object number: 0 | Instance number 0"));
}

TEST_F(ImportTest, HostProgramMarksTheInstanceTree)
{
	const std::string path = Write(DefinitionScene(), "Room");
	const HostRun run = RunHost("import '" + path + "' --mode new --instances 'Chair=k,Table=o' import '" + path +
								"' --mode new --instances all import '" + path + "' --mode update --instances none");
	ASSERT_EQ(run.exitCode, 0) << run.Text();
	EXPECT_EQ(run.Count("Object number: 1 | Instance number 1"), 1u) << run.Text();
	EXPECT_EQ(run.Count("Object number: 0 | Instance number 3"), 1u) << run.Text();
	// The update with no row marked: no instances this run.
	EXPECT_EQ(run.Count("Object number: 0 | Instance number 0"), 0u) << run.Text();
	EXPECT_EQ(run.Count("host: import answered true"), 3u);
	// A name that no row shows cancels the dialog and fails the step.
	const HostRun misspelt = RunHost("import '" + path + "' --instances Chiar=i");
	EXPECT_EQ(misspelt.exitCode, 6);
	EXPECT_TRUE(misspelt.Has("kirvo-host: instance dialog: --instances: the tree shows no row \"Chiar\"")) << misspelt.Text();
	EXPECT_EQ(misspelt.Count("host: import answered true"), 1u);
	// Its messages show control characters as the lines do, never as they are.
	const HostRun escaped = RunHost("import '" + path + "' --instances '\x1b[2JChair=i'");
	EXPECT_TRUE(escaped.Has("kirvo-host: instance dialog: --instances: the tree shows no row \"\\x1B[2JChair\"")) << escaped.Text();
	EXPECT_EQ(escaped.Text().find('\x1b'), std::string::npos);
	// Answers that the options dialog's script queues leave the instance dialog its own.
	const std::string script = folder + "/preset.txt";
	std::ofstream(script) << "answer text=Mine\n11408 click\n";
	const HostRun named = RunHost("import '" + path + "' --dialog '" + script + "' --instances all");
	EXPECT_EQ(named.exitCode, 0);
	EXPECT_TRUE(named.Has("host: prompt rename \"New preset\" -> 1 Mine (scripted)")) << named.Text();
	EXPECT_EQ(named.Count("Object number: 0 | Instance number 3"), 1u) << named.Text();
	EXPECT_EQ(RunHost("import '" + path + "' --instances Chair=x").exitCode, 1);
	EXPECT_EQ(RunHost("import '" + path + "' --instances =i").exitCode, 1);
	EXPECT_TRUE(RunHost("--help").Has("    --instances I    what the user does in the instance dialog, which opens when the scene places"));
}

// A dialog script drives the instance dialog through kirvo-host as a user would: it sorts, selects,
// marks through clicks, double clicks and the pop-ups, and prints the rows as the dialog shows them.
TEST_F(ImportTest, HostProgramScriptsTheInstanceTree)
{
	const std::string path = Write(DefinitionScene(), "Room");
	const std::string script = folder + "/tree.txt";
	std::ofstream(script) << "# by count, ascending and then descending\n"
							 "20002 header cnt0\n"
							 "20002 header cnt0\n"
							 "20002 print\n"
							 "20004 set 1\n"
							 "20004 set 3\n"
							 "20002 cell \"Table\" name click\n"
							 "20002 cell \"Lamp\" name click shift\n"
							 "20002 cell \"Chair\" cins click\n"
							 "20002 cell \"Chair\" cupd click\n"
							 "20002 cell \"Lamp\" name double\n"
							 "20002 cell 0 cobj right\n"
							 "20002 cell 1 name click ctrl\n"
							 "20002 print\n";
	const HostRun run = RunHost("import '" + path + "' --mode new --dialog '" + script + "'");
	ASSERT_EQ(run.exitCode, 0) << run.Text();
	const std::vector<std::string> expected = {
		"host: tree 20002: 3 rows, sorted by cnt0 descending",
		"host:   row 0 \"Chair\": cobj dimmed, cins dimmed, cupd dimmed, type lit, cnt0 \"3\"",
		"host:   row 1 \"Table\": cobj dimmed, cins dimmed, cupd dimmed, type lit, cnt0 \"2\"",
		"host:   row 2 \"Lamp\": cobj dimmed, cins dimmed, cupd dimmed, type lit, cnt0 \"1\"",
		"host: tree 20002: 3 rows, sorted by cnt0 descending",
		"host:   row 0 \"Chair\": cobj dimmed, cins lit, cupd lit, type lit, cnt0 \"3\"",
		"host:   row 1 \"Table\": cobj dimmed, cins lit, cupd dimmed, type lit, cnt0 \"2\", selected",
		"host:   row 2 \"Lamp\": cobj lit, cins dimmed, cupd dimmed, type lit, cnt0 \"1\"",
	};
	std::vector<std::string> rows;
	for (const std::string& line : run.lines)
		if (line.rfind("host: tree 20002", 0) == 0 || line.rfind("host:   row ", 0) == 0)
			rows.push_back(line);
	EXPECT_EQ(rows, expected) << run.Text();
	// What the rows showed is what the import built: chairs as instances of a kept source, tables as
	// instances, the lamp as objects.
	EXPECT_TRUE(run.Has("Object number: 1 | Instance number 2")) << run.Text();
	EXPECT_EQ(run.CountPrefix("host:       Null \"Chair\" [tags: 1028680("), 1u) << run.Text();
	EXPECT_EQ(run.CountPrefix("host:       Null \"Table\" [tags: 1028680("), 0u) << run.Text();

	// The script runs after --instances.
	std::ofstream(script) << "20002 cell \"Chair\" cupd click\n20002 print\n";
	const HostRun after = RunHost("import '" + path + "' --mode new --instances Chair=i --dialog '" + script + "'");
	EXPECT_EQ(after.exitCode, 0) << after.Text();
	EXPECT_TRUE(after.Has("host:   row 0 \"Chair\": cobj dimmed, cins lit, cupd lit, type lit, cnt0 \"3\"")) << after.Text();
	EXPECT_TRUE(after.Has("Object number: 0 | Instance number 1")) << after.Text();

	// A refused action cancels the instance dialog and fails the step: no row can be folded.
	std::ofstream(script) << "20002 fold 0\n";
	const HostRun fold = RunHost("import '" + path + "' --mode new --dialog '" + script + "'");
	EXPECT_EQ(fold.exitCode, 6);
	EXPECT_TRUE(fold.HasPrefix("kirvo-host: instance dialog: " + script + ":1: ")) << fold.Text();
	EXPECT_TRUE(fold.Has("host: import answered true")) << fold.Text();

	// A line for a dialog that never opens fails the step, and the options dialog still takes the
	// lines before it.
	std::ofstream(script) << "12110 set 1\n20002 print\n";
	const HostRun none = RunHost("import '" + Write(SmallScene()) + "' --mode new --dialog '" + script + "'");
	EXPECT_EQ(none.exitCode, 6);
	EXPECT_TRUE(none.HasPrefix("kirvo-host: " + script + ":2: no dialog of the step has gadget 20002")) << none.Text();
	EXPECT_TRUE(none.Has("host: import answered true")) << none.Text();
	EXPECT_TRUE(RunHost("--help").Has("                       <id> print             prints the tree's rows as the dialog shows them, in"));
}

// --instances takes names with commas (as "\,"), backslashes (as "\\") and "=".
TEST_F(ImportTest, HostProgramMarksRowsWhoseNamesHoldCommasBackslashesAndEquals)
{
	const std::string path = Write(DefinitionScene({{"Chair, red", 1}, {"A\\B", 2}, {"x=y", 3}}), "Room");
	const std::string script = folder + "/print.txt";
	std::ofstream(script) << "20002 print\n";
	const HostRun run = RunHost("import '" + path + "' --mode new --instances 'Chair\\, red=i,A\\\\B=o,x=y=k' --dialog '" + script + "'");
	ASSERT_EQ(run.exitCode, 0) << run.Text();
	EXPECT_TRUE(run.Has("host:   row 0 \"Chair, red\": cobj dimmed, cins lit, cupd dimmed, type lit, cnt0 \"1\"")) << run.Text();
	EXPECT_TRUE(run.Has("host:   row 1 \"A\\B\": cobj lit, cins dimmed, cupd dimmed, type lit, cnt0 \"2\"")) << run.Text();
	EXPECT_TRUE(run.Has("host:   row 2 \"x=y\": cobj dimmed, cins lit, cupd lit, type lit, cnt0 \"3\"")) << run.Text();
	EXPECT_TRUE(run.Has("Object number: 1 | Instance number 2")) << run.Text();
	// A backslash before anything else stands for itself.
	EXPECT_EQ(RunHost("import '" + path + "' --mode new --instances 'A\\B=o'").exitCode, 0);
	EXPECT_TRUE(RunHost("--help").Has("                     in a NAME, \\, stands for a comma and \\\\ for a backslash, e.g."));
}

// Every row of a large instance tree is marked through the column pop-ups rather than a click a row:
// a click repaints the whole tree, so that a thousand definitions took minutes.
TEST_F(ImportTest, HostProgramMarksALargeInstanceTreeQuickly)
{
	sw::Scene s = SmallScene();
	const Int32 definitions = 1000;
	for (Int32 i = 0; i < definitions; ++i)
		AddPlacedBox(s, 0, 0, "Part " + std::to_string(i), "Definition " + std::to_string(i), kPlacements[0], {0, 0, 0},
					 {1, 1, 1});
	const std::string path = Write(s, "Parts");
	const auto start = std::chrono::steady_clock::now();
	const HostRun run = RunHost("import '" + path + "' --instances all import '" + path +
								"' --mode new --instances 'Definition 7=k,Definition 9=o'");
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	ASSERT_EQ(run.exitCode, 0) << run.Text();
	EXPECT_EQ(run.Count("Object number: 0 | Instance number 1000"), 1u) << run.Text();
	EXPECT_EQ(run.Count("Object number: 1 | Instance number 1"), 1u) << run.Text();
	EXPECT_LT(seconds, 60.0);
}
