/*
 * Orders objects by name among their siblings, in the document's tree or among a selection.
 * HierarchySorter collects the sortable children of one parent into entries, takes those objects
 * out, sorts the entries with CompareSortEntries and puts them back with Reinsert. SortTree does
 * this bottom-up over a whole subtree, and SortSelection does it for chosen objects that share one
 * parent. The entries vector and entryCount are shared state that each collection clears first.
 * cCommandSorter runs the sorter on the selected objects inside one undo step.
 */
#include "KIRVO_import_c4d_Sort.h"

#include <algorithm>
#include <utility>

#include "KIRVO_import_c4d_Cleaner.h"
#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_Util.h"

namespace {

constexpr Int32 IDS_SORTERNAME = 18000;
constexpr Int32 IDS_SORTERSTATUS = 18001;
constexpr Int32 CORE_MESSAGE_REFRESH = 1701080438;

} // namespace

Bool CompareSortEntries(const SortEntry& a, const SortEntry& b)
{
	// Empty names come first and two empty names are equal, so the order stays strict. Names then
	// compare by code point, and a prefix comes before a longer name: "ab" against "abc" matches
	// for n = 2 and returns 2 < 3, which is true.
	const Int32 la = a.name.GetLength(), lb = b.name.GetLength();
	if (la == 0)
		return lb != 0;
	if (lb == 0)
		return false;
	const Int32 n = std::min(la, lb);
	for (Int32 i = 0; i < n; ++i)
	{
		const UInt32 ca = UInt32(a.name[i]), cb = UInt32(b.name[i]);
		if (ca != cb)
			return ca < cb;
	}
	return la < lb;
}

HierarchySorter::HierarchySorter(BaseDocument* aDocument, Bool aOnlyNew) : document(aDocument), onlyNew(aOnlyNew)
{
}

HierarchySorter::~HierarchySorter()
{
	ReleaseEntries();
}

void HierarchySorter::ReleaseEntries()
{
	entries.clear();
	entryCount = 0;
}

Bool HierarchySorter::IsSortable(const BaseObject* op) const
{
	return (!onlyNew || op->GetTag(ID_NEWNULL_TAG)) && !op->GetTag(ID_SORT_TAG);
}

Int32 HierarchySorter::SortTree(BaseObject* op)
{
	if (!op)
		return 0;
	// Post-order: each child's subtree is sorted before this object's own children are ordered.
	// The next sibling is taken before the recursive call, so the walk goes on from where the
	// child stood.
	for (BaseObject* child = op->GetDown(); child;)
	{
		BaseObject* next = child->GetNext();
		if (!(skipProtected && child->GetTag(ID_UPDATE_TAG)))
		{
			const Int32 code = SortTree(child);
			if (code != 0)
				return code;
		}
		child = next;
	}
	return SortChildren(op);
}

Int32 HierarchySorter::SortChildren(BaseObject* parent)
{
	if (!parent)
		return 0;
	// A sort tag whose entry 1000 is set leaves this parent's children as they are.
	if (BaseTag* tag = parent->GetTag(ID_SORT_TAG))
	{
		if (tag->GetDataInstance()->GetBool(1000))
			return 0;
	}
	Int32 count = 0;
	for (BaseObject* child = parent->GetDown(); child; child = child->GetNext())
		count += IsSortable(child) ? 1 : 0;
	// Fewer than two sortable children have no order to change.
	if (count < 2)
		return 0;
	const Int32 code = CollectEntries(count, parent->GetDown());
	if (code == SORT_COUNT_CHANGED)
	{
		// Nothing taken out is lost: the collected objects go back in their order.
		Reinsert(parent);
		return code;
	}
	if (code != 0)
		return code;
	std::sort(entries.begin(), entries.end(), CompareSortEntries);
	Reinsert(parent);
	return 0;
}

// Takes out every sortable sibling from first on, in their order. The returned SORT_COUNT_CHANGED
// means the siblings found differ from the count expected; the objects are already out and must be
// reinserted.
Int32 HierarchySorter::CollectEntries(Int32 expected, BaseObject* first)
{
	ReleaseEntries();
	if (expected < 0 || GeAllocationShouldFail())
		return KIRVO_RUN_NO_MEMORY;
	// Every entry, with a copy of its object's name, is made before any object is taken out: memory
	// running short there moves nothing.
	try
	{
		entries.reserve(size_t(expected));
		for (BaseObject* op = first; op; op = op->GetNext())
		{
			if (!IsSortable(op))
				continue;
			SortEntry entry;
			entry.name = op->GetName();
			entry.collectionIndex = entryCount;
			entry.object = op;
			entries.push_back(std::move(entry));
			++entryCount;
		}
	}
	catch (const std::bad_alloc&)
	{
		ReleaseEntries();
		return KIRVO_RUN_NO_MEMORY;
	}
	for (SortEntry& entry : entries)
		entry.object->Remove();
	return entryCount == expected ? 0 : SORT_COUNT_CHANGED;
}

void HierarchySorter::Reinsert(BaseObject* parent)
{
	// Behind the current last child; after the first, that is the object inserted before.
	BaseObject* last = nullptr;
	// At the top level there is no parent, so the last top-level object of the document is found
	// by a walk.
	if (parent)
		last = parent->GetDownLast();
	else
	{
		for (BaseObject* op = document->GetFirstObject(); op; op = op->GetNext())
			last = op;
	}
	// Non-sortable siblings stay first and the entries follow in vector order. The reinserted flag
	// makes sure no entry is inserted twice across calls.
	for (SortEntry& entry : entries)
	{
		if (entry.reinserted)
			continue;
		entry.reinserted = true;
		document->InsertObject(entry.object, parent, last, false);
		last = entry.object;
		EventAdd();
	}
}

Int32 HierarchySorter::SortSelection(const std::vector<BaseObject*>& selection, Bool undo)
{
	// A single object has no order among others.
	if (selection.size() < 2)
		return 0;
	ReleaseEntries();
	if (GeAllocationShouldFail())
		return KIRVO_RUN_NO_MEMORY;
	try
	{
		entries.reserve(selection.size());
	}
	catch (const std::bad_alloc&)
	{
		return KIRVO_RUN_NO_MEMORY;
	}
	BaseObject* parent = nullptr;
	try
	{
		for (BaseObject* op : selection)
		{
			if (!IsSortable(op))
				continue;
			// Every sortable object must share the parent of the first. Otherwise nothing has been
			// removed yet and the run stops with SORT_DIFFERENT_PARENTS.
			if (entryCount > 0 && op->GetUp() != parent)
			{
				ReleaseEntries();
				return SORT_DIFFERENT_PARENTS;
			}
			parent = op->GetUp();
			SortEntry entry;
			entry.name = op->GetName();
			entry.collectionIndex = entryCount++;
			entry.object = op;
			entries.push_back(std::move(entry));
		}
	}
	catch (const std::bad_alloc&)
	{
		ReleaseEntries();
		return KIRVO_RUN_NO_MEMORY;
	}
	// One record of the parent covers the order of all its children.
	if (undo && parent)
		document->AddUndo(UNDOTYPE_CHANGE, parent);
	for (SortEntry& entry : entries)
	{
		// At the top level no parent's record keeps the order: each object is recorded where it
		// stands just before it is taken out, so that undoing the records last to first puts every
		// one back in its place.
		if (undo && !parent)
			document->AddUndo(UNDOTYPE_CHANGE, entry.object);
		entry.object->Remove();
	}
	std::sort(entries.begin(), entries.end(), CompareSortEntries);
	Reinsert(parent);
	return 0;
}

Bool cCommandSorter::Execute(BaseDocument* doc)
{
	return Guarded(false, [&] { return RunCommand(doc); });
}

Bool cCommandSorter::RunCommand(BaseDocument* doc)
{
	if (!doc)
		return false;
	// onlyNew is false, so every object without a sort tag is sortable here.
	StopAllThreads();
	HierarchySorter sorter(doc, false);
	const std::vector<BaseObject*> selected = CollectSelectedObjects(doc);
	if (selected.empty())
		return true;
	GeShowMouse(MOUSE_BUSY);
	CommandUndoStep undo(doc);
	for (BaseObject* op : selected)
	{
		doc->AddUndo(UNDOTYPE_CHANGE, op);
		Int32 code = 0;
		// An error on one selected object is shown and ends that object's work only, and the next
		// selected object is still sorted.
		for (BaseObject* child = op->GetDown(); child && code == 0;)
		{
			BaseObject* next = child->GetNext();
			code = sorter.SortTree(child);
			child = next;
		}
		if (code == 0)
			code = sorter.SortChildren(op);
		if (code != 0)
			ShowErrorBox(GeLoadString(code));
	}
	// With several objects selected they are also ordered among themselves, which needs them to
	// share one parent; failing that is only a warning.
	if (selected.size() > 1)
	{
		const Int32 code = sorter.SortSelection(selected, true);
		if (code != 0)
			ShowWarningBox(GeLoadString(code));
	}
	SpecialEventAdd(CORE_MESSAGE_REFRESH);
	doc->Message(MSG_UPDATE);
	EventAdd();
	GeShowMouse(MOUSE_NORMAL);
	undo.End();
	return true;
}

Bool RegisterSorter()
{
	String help;
	String name;
	if (!LoadCommandStrings(IDS_SORTERSTATUS, "IDS_SORTERSTATUS", IDS_SORTERNAME, "IDS_SORTERNAME", help, name))
		return false;
	return RegisterKirvoCommand(ID_SORTER_COMMAND, name, help, "Kirvo_sort.tif", AllocPluginData<cCommandSorter>());
}
