// Hierarchy sorter: orders objects by name among their siblings.
#pragma once

#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"
#include "KIRVO_import_c4d_Cleaner.h"
#include "KIRVO_import_c4d_Codes.h"

struct SortEntry
{
	String name;
	Int32 collectionIndex = 0;
	BaseObject* object = nullptr;
	Bool reinserted = false;
};

// True when a sorts before b: empty names first, then by code points, a prefix first.
Bool CompareSortEntries(const SortEntry& a, const SortEntry& b);

class HierarchySorter
{
public:
	HierarchySorter(BaseDocument* document, Bool onlyNew);
	~HierarchySorter();

	Int32 SortTree(BaseObject* op);
	Int32 SortChildren(BaseObject* parent);
	Int32 SortSelection(const std::vector<BaseObject*>& selection, Bool undo);
	Int32 CollectEntries(Int32 expected, BaseObject* first);
	void Reinsert(BaseObject* parent);

	Bool IsSortable(const BaseObject* op) const;

	BaseDocument* document;
	std::vector<SortEntry> entries;
	Bool onlyNew;
	Int32 entryCount = 0;
	// Update runs: subtrees under a no-update tag are left alone.
	Bool skipProtected = false;

private:
	void ReleaseEntries();
};

class cCommandSorter : public cSelectionCommand
{
public:
	Bool Execute(BaseDocument* doc) override;
	static Bool RunCommand(BaseDocument* doc);
};

Bool RegisterSorter();
