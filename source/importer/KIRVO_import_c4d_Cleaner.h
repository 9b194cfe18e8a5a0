// Empty-null cleaner, the update clean-up and the removal of the run's marker tags.
#pragma once

#include <vector>

#include "c4d.h"
#include "c4d_basedocument.h"

struct CleanerState
{
	Int32 deletedCount = 0;
	Int32 emptiedCount = 0;
	Int32 emptyPolygonsRemoved = 0;
	Int32 nullsRemoved = 0;
	Int32 polygonObjectsKept = 0;
	BaseDocument* document = nullptr;
	// Update runs: subtrees under a no-update tag are left alone.
	Bool skipProtected = false;
};

// A polygon object without points and polygons.
Bool IsEmptyPolygonObject(const BaseObject* op);
// Removes empty nulls (only those with the new-null tag when onlyNewNulls) and, with emptyPolygons,
// polygon objects without points and polygons, deepest first.
void CleanEmpty(CleanerState& state, BaseObject* op, Bool onlyNewNulls, Bool emptyPolygons, Bool undo);
// Removes the empty polygon objects below op (not op itself); with undo, each is recorded as
// deleted first.
void CleanEmptyPolygons(CleanerState& state, BaseObject* op, Bool undo);
// Empties polygon objects and deletes every object but nulls, except under the no-update tag.
void CleanForUpdate(CleanerState& state, BaseObject* op, Bool self, Bool undo);
// Removes the new-null tag from op and everything below it.
void RemoveNewNullTags(BaseObject* op);

// The undo step of a command on the user's document, started with the busy cursor. End() ends it;
// when the command ends early (memory running short), the step is ended and the cursor made normal
// all the same, so that the document's next undo step is one of its own.
class CommandUndoStep
{
public:
	explicit CommandUndoStep(BaseDocument* doc) : document(doc) { document->StartUndo(); }
	~CommandUndoStep()
	{
		if (!document)
			return;
		GeShowMouse(MOUSE_NORMAL);
		document->EndUndo();
	}
	CommandUndoStep(const CommandUndoStep&) = delete;
	CommandUndoStep& operator=(const CommandUndoStep&) = delete;

	void End()
	{
		document->EndUndo();
		document = nullptr;
	}

private:
	BaseDocument* document;
};

// The selected objects of a document without their selected descendants, in tree order.
std::vector<BaseObject*> CollectSelectedObjects(BaseDocument* doc);

// A command on the selected objects: enabled while any object is selected.
class cSelectionCommand : public CommandData
{
public:
	Int32 GetState(BaseDocument* doc) override;
};

class cCommandCleaner : public cSelectionCommand
{
public:
	Bool Execute(BaseDocument* doc) override;
	static Bool RunCommand(BaseDocument* doc);
};

Bool RegisterCleaner();
