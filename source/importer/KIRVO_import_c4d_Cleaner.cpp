/*
 * Removes empty nulls and empty polygon objects from object trees, empties and deletes objects for
 * an update run, strips the new-null marker tags, and runs the cleaner command on the selection.
 * CleanerState carries the document for undo records, the skipProtected flag and the counters that
 * each removal or emptying adds to. Every walk takes a child's next sibling before handling the
 * child, since a removed child is freed and can no longer give its successor. The command collects
 * the top selected objects, opens one undo step, cleans each with CleanEmpty and reports the count
 * of removed nulls.
 */
#include "KIRVO_import_c4d_Cleaner.h"

#include "c4d_polygonobject.h"
#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_Console.h"

Bool IsEmptyPolygonObject(const BaseObject* op)
{
	return op->GetType() == Opolygon && PolygonMesh::GetPointCount(op) == 0 && PolygonMesh::GetPolygonCount(op) == 0;
}

namespace {

constexpr Int32 IDS_CLEANERNAME = 19000;
constexpr Int32 IDS_CLEANERSTATUS = 19001;
constexpr Int32 KIRVO_CMD_ENABLED = 0x40000000;

// The undo record is added before Remove and Free, while the object is still in the document;
// without a document no record is made.
void RemoveObject(CleanerState& state, BaseObject* op, Bool undo)
{
	if (undo && state.document)
		state.document->AddUndo(UNDOTYPE_DELETE, op);
	op->Remove();
	BaseObject::Free(op);
}

Bool IsProtected(const CleanerState& state, const BaseObject* op)
{
	return state.skipProtected && op->GetTag(ID_UPDATE_TAG);
}

// Removes the empty polygon objects below op and tells whether a protected object is below it.
// Removing an object takes its children with it: one that holds a protected object stays. The
// answer comes back up the walk, so no subtree is walked again for each object above it.
Bool CleanEmptyPolygonsBelow(CleanerState& state, BaseObject* op, Bool undo)
{
	Bool holdsProtected = false;
	for (BaseObject* child = op->GetDown(); child;)
	{
		BaseObject* next = child->GetNext();
		// A protected child is neither walked nor removed, and it makes its parent report that it
		// holds a protected object.
		if (IsProtected(state, child))
			holdsProtected = true;
		else if (CleanEmptyPolygonsBelow(state, child, undo))
			holdsProtected = true;
		else if (IsEmptyPolygonObject(child))
		{
			RemoveObject(state, child, undo);
			++state.emptyPolygonsRemoved;
		}
		child = next;
	}
	return holdsProtected;
}

// A selected object's descendants are not visited, so a selected child of a selected parent is not
// collected and is not cleaned twice: for selected A with selected child B, only A is collected.
void CollectSelected(BaseObject* op, std::vector<BaseObject*>& out)
{
	for (; op; op = op->GetNext())
	{
		if (op->GetBit(BIT_ACTIVE))
			out.push_back(op);
		else
			CollectSelected(op->GetDown(), out);
	}
}

} // namespace

void CleanEmpty(CleanerState& state, BaseObject* op, Bool onlyNewNulls, Bool emptyPolygons, Bool undo)
{
	if (!op)
		return;
	for (BaseObject* child = op->GetDown(); child;)
	{
		BaseObject* next = child->GetNext();
		CleanEmpty(state, child, onlyNewNulls, emptyPolygons, undo);
		child = next;
	}
	// Children were cleaned first, so a null emptied by their removal goes too; one that still
	// holds a kept child stays.
	if (op->GetDown())
		return;
	if (op->GetType() == Onull)
	{
		// With onlyNewNulls, a null without the new-null tag stays.
		if (onlyNewNulls && !op->GetTag(ID_NEWNULL_TAG))
			return;
		RemoveObject(state, op, undo);
		++state.nullsRemoved;
	}
	else if (op->GetType() == Opolygon)
	{
		if (emptyPolygons && IsEmptyPolygonObject(op))
		{
			RemoveObject(state, op, undo);
			++state.emptyPolygonsRemoved;
		}
		else
			++state.polygonObjectsKept;
	}
}

void CleanEmptyPolygons(CleanerState& state, BaseObject* op, Bool undo)
{
	if (op)
		CleanEmptyPolygonsBelow(state, op, undo);
}

void CleanForUpdate(CleanerState& state, BaseObject* op, Bool self, Bool undo)
{
	if (!op)
		return;
	for (BaseObject* child = op->GetDown(); child;)
	{
		BaseObject* next = child->GetNext();
		// A child with the update tag is skipped along with its whole subtree.
		if (!child->GetTag(ID_UPDATE_TAG))
			CleanForUpdate(state, child, false, undo);
		child = next;
	}
	// A tagged op is only handled as the root of the walk (self).
	if (op->GetTag(ID_UPDATE_TAG) && !self)
		return;
	switch (op->GetType())
	{
		case Opolygon:
			if (undo && state.document)
				state.document->AddUndo(UNDOTYPE_CHANGE, op);
			++state.emptiedCount;
			// The mesh shrinks to zero points and polygons but the object stays; MSG_CHANGE tells
			// it that its data changed.
			PolygonMesh::Resize(op, 0, 0);
			op->Message(MSG_CHANGE);
			break;
		case Onull:
			break;
		default:
			// The root itself is never deleted: it is the import being updated.
			if (self)
				break;
			RemoveObject(state, op, undo);
			++state.deletedCount;
			break;
	}
}

void RemoveNewNullTags(BaseObject* op)
{
	if (!op)
		return;
	for (BaseObject* child = op->GetDown(); child;)
	{
		BaseObject* next = child->GetNext();
		RemoveNewNullTags(child);
		child = next;
	}
	// KillTag is repeated until it fails, so every such tag on op goes, not only the first.
	while (op->KillTag(ID_NEWNULL_TAG))
	{
	}
}

std::vector<BaseObject*> CollectSelectedObjects(BaseDocument* doc)
{
	std::vector<BaseObject*> out;
	if (doc)
		CollectSelected(doc->GetFirstObject(), out);
	return out;
}

Bool cCommandCleaner::Execute(BaseDocument* doc)
{
	return Guarded(false, [&] { return RunCommand(doc); });
}

Int32 cSelectionCommand::GetState(BaseDocument* doc)
{
	return Guarded(0, [&]() -> Int32 {
		// The host's own enabled bit is given too, so that the host runs the command.
		return CollectSelectedObjects(doc).empty() ? 0 : (KIRVO_CMD_ENABLED | CMD_ENABLED);
	});
}

Bool cCommandCleaner::RunCommand(BaseDocument* doc)
{
	if (!doc)
		return false;
	// Other threads are stopped before the document's objects are removed.
	StopAllThreads();
	CleanerState state;
	state.document = doc;
	const std::vector<BaseObject*> selected = CollectSelectedObjects(doc);
	if (selected.empty())
		return true;
	GeShowMouse(MOUSE_BUSY);
	CommandUndoStep undo(doc);
	for (BaseObject* op : selected)
		CleanEmpty(state, op, false, true, true);
	// The document update and event are only sent when something was removed.
	if (state.nullsRemoved != 0 || state.emptyPolygonsRemoved != 0)
	{
		doc->Message(MSG_UPDATE);
		EventAdd();
	}
	GeShowMouse(MOUSE_NORMAL);
	ConsolePrintf("%s", KIRVO_LINE);
	ConsolePrintf("Removed empty Null Objects:   %d", state.nullsRemoved);
	ConsolePrintf("%s", KIRVO_LINE);
	// After End the destructor no longer ends the step a second time.
	undo.End();
	return true;
}

Bool RegisterCleaner()
{
	String help;
	String name;
	if (!LoadCommandStrings(IDS_CLEANERSTATUS, "IDS_CLEANERSTATUS", IDS_CLEANERNAME, "IDS_CLEANERNAME", help, name))
		return false;
	return RegisterKirvoCommand(ID_CLEANER_COMMAND, name, help, "Kirvo_delnull.tif", AllocPluginData<cCommandCleaner>());
}
