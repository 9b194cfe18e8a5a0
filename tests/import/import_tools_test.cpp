// The cleaner and sorter commands and the clean-up operations of the run.
#include "import_fixture.h"

#include "KIRVO_import_c4d_Cleaner.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Sort.h"
#include "KIRVO_import_c4d_Tag_Kirvo.h"

#include <cmath>
#include <ctime>
#include <map>
#include <limits>

namespace {

BaseObject* Add(BaseDocument* doc, Int32 type, const char* name, BaseObject* parent)
{
	BaseObject* op = type == Opolygon ? PolygonMesh::Alloc(0, 0) : BaseObject::Alloc(type);
	op->SetName(String(name));
	doc->InsertObject(op, parent, parent ? parent->GetDownLast() : nullptr);
	return op;
}

double ThreadSeconds()
{
	timespec t{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::vector<std::string> ChildNames(BaseObject* parent)
{
	std::vector<std::string> out;
	for (BaseObject* op = parent->GetDown(); op; op = op->GetNext())
		out.push_back(op->GetName().GetUtf8());
	return out;
}

std::vector<std::string> TopLevelNames(BaseDocument* doc)
{
	std::vector<std::string> out;
	for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext())
		out.push_back(op->GetName().GetUtf8());
	return out;
}

// Undoes the document's last undo step as a host does, for top-level objects: its records from the
// last to the first, each change putting its object back where it stood when it was recorded
// (behind the object then before it, else first).
void UndoLastStepPlaces(BaseDocument* doc)
{
	std::map<Int64, BaseObject*> objects;
	for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext())
		objects[op->GetSerial()] = op;
	auto find = [&](Int64 serial) { return objects.count(serial) ? objects[serial] : nullptr; };
	const std::vector<kirvo::host::UndoRecord> log = kirvo::host::GetUndoLog();
	size_t start = log.size();
	while (start > 0 && log[start - 1].op != "start")
		--start;
	for (size_t i = log.size(); i-- > start;)
	{
		const kirvo::host::UndoRecord& r = log[i];
		if (r.op != "add" || r.type != UNDOTYPE_CHANGE || r.document != doc->GetHandle())
			continue;
		BaseObject* op = find(r.node);
		ASSERT_NE(op, nullptr) << r.name;
		ASSERT_EQ(r.parent, 0) << r.name;  // top-level objects only
		op->Remove();
		doc->InsertObject(op, nullptr, find(r.pred));
	}
}

} // namespace

TEST_F(ImportTest, CleanerCommandRemovesEmptyNullsAndPolygonsBelowTheSelection)
{
	BaseDocument* doc = GetActiveDocument();
	BaseObject* top = Add(doc, Onull, "top", nullptr);
	BaseObject* holder = Add(doc, Onull, "holder", top);
	Add(doc, Opolygon, "empty", holder);
	BaseObject* full = Add(doc, Opolygon, "full", top);
	PolygonMesh::Resize(full, 3, 1);
	Add(doc, Onull, "outside", nullptr);

	// Nothing selected: nothing done, nothing printed.
	EXPECT_TRUE(cCommandCleaner::RunCommand(doc));
	EXPECT_TRUE(Console().empty());
	EXPECT_EQ(cCommandCleaner().GetState(doc), 0);

	top->SetBit(BIT_ACTIVE);
	EXPECT_NE(cCommandCleaner().GetState(doc) & 0x40000000, 0);
	EXPECT_TRUE(cCommandCleaner::RunCommand(doc));
	// The empty polygon goes, then its null; the selected null keeps its child with points.
	EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"full"}));
	EXPECT_NE(Find("outside"), nullptr);
	EXPECT_EQ(Console(), (std::vector<std::string>{"=====================================", "Removed empty Null Objects:   1",
												   "====================================="}));
	Int32 deletions = 0;
	for (const kirvo::host::UndoRecord& r : kirvo::host::GetUndoLog())
		deletions += r.type == UNDOTYPE_DELETE ? 1 : 0;
	EXPECT_EQ(deletions, 2);
}

TEST_F(ImportTest, RunCleanUpKeepsUserNullsAndUpdateCleanUpSparesProtectedSubtrees)
{
	BaseDocument* doc = GetActiveDocument();
	BaseObject* root = Add(doc, Onull, "root", nullptr);
	Add(doc, Onull, "user", root);
	BaseObject* made = Add(doc, Onull, "made", root);
	made->MakeTag(ID_NEWNULL_TAG);
	CleanerState state;
	CleanEmpty(state, root, true, false, false);
	EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"user"}));
	EXPECT_EQ(state.nullsRemoved, 1);

	BaseObject* kept = Add(doc, Onull, "kept", root);
	kept->MakeTag(ID_UPDATE_TAG);
	BaseObject* keptPolygon = Add(doc, Opolygon, "keptPolygon", kept);
	PolygonMesh::Resize(keptPolygon, 4, 1);
	BaseObject* refill = Add(doc, Opolygon, "refill", root);
	PolygonMesh::Resize(refill, 4, 1);
	Add(doc, Olight, "light", root);
	CleanerState update;
	update.document = doc;
	CleanForUpdate(update, root, true, false);
	EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"user", "kept", "refill"}));
	EXPECT_EQ(PolygonMesh::GetPointCount(refill), 0);
	EXPECT_EQ(PolygonMesh::GetPointCount(keptPolygon), 4);
	EXPECT_EQ(update.deletedCount, 1);
	EXPECT_EQ(update.emptiedCount, 1);
}

TEST_F(ImportTest, UpdateCleanUpOfEmptyPolygonsKeepsObjectsHoldingAProtectedObjectInTimeInLineWithTheirCount)
{
	// An empty polygon object holding many nulls, the last of them protected, below a chain of
	// empty polygon objects: all stay. The same objects side by side: the empty ones without a
	// protected object below go. Asking at each link of the chain anew whether a protected object
	// is below walks the nulls once for each link, a thousand times the work of the flat case.
	constexpr Int32 links = 2000, nulls = 14000;
	BaseDocument* doc = GetActiveDocument();
	// Built from the bottom up outside the document, where putting an object under another is cheap.
	auto holder = [] {
		BaseObject* op = PolygonMesh::Alloc(0, 0);
		BaseObject* kept = BaseObject::Alloc(Onull);
		kept->MakeTag(ID_UPDATE_TAG);
		kept->InsertUnder(op);
		for (Int32 i = 0; i < nulls; ++i)
			BaseObject::Alloc(Onull)->InsertUnder(op);
		return op;
	};
	auto cleaning = [&](Bool chain, Int32 removed) {
		double best = 1e9;
		for (int round = 0; round < 3; ++round)
		{
			BaseObject* root = Add(doc, Onull, "root", nullptr);
			BaseObject* top = holder();
			for (Int32 i = 0; i < links; ++i)
			{
				BaseObject* link = PolygonMesh::Alloc(0, 0);
				if (chain)
				{
					top->InsertUnder(link);
					top = link;
				}
				else
					doc->InsertObject(link, root, nullptr);
			}
			doc->InsertObject(top, root, nullptr);
			CleanerState state;
			state.skipProtected = true;
			// Processor time of this thread: other processes on a busy machine do not count.
			const double start = ThreadSeconds();
			CleanEmptyPolygons(state, root, false);
			best = std::min(best, ThreadSeconds() - start);
			EXPECT_EQ(state.emptyPolygonsRemoved, removed);
			EXPECT_EQ(doc->CountObjects(), 1 + nulls + 1 + links + 1 - removed);
			root->Remove();
			BaseObject::Free(root);
		}
		return best;
	};
	const double flat = cleaning(false, links);
	const double deep = cleaning(true, 0);
	EXPECT_LT(deep / flat, 10.0) << flat << " s side by side, " << deep << " s in a chain";
}

TEST_F(ImportTest, SorterOrdersByCodePointsAndHonoursTheSortTag)
{
	const std::vector<std::pair<std::vector<const char*>, std::vector<std::string>>> cases = {
		{{"b", "a", "B", "ab"}, {"B", "a", "ab", "b"}},
		{{"x", "", ""}, {"", "", "x"}},
		{{"9", "10"}, {"10", "9"}},
	};
	BaseDocument* doc = GetActiveDocument();
	for (const auto& c : cases)
	{
		BaseObject* parent = Add(doc, Onull, "p", nullptr);
		for (const char* name : c.first)
			Add(doc, Onull, name, parent);
		HierarchySorter sorter(doc, false);
		EXPECT_EQ(sorter.SortTree(parent), 0);
		EXPECT_EQ(ChildNames(parent), c.second);
	}

	// A child with the sort tag keeps its place and the sorted ones follow it; a parent whose tag
	// keeps its children unsorted still gets its grandchildren sorted.
	BaseObject* parent = Add(doc, Onull, "q", nullptr);
	Add(doc, Onull, "c", parent);
	BaseObject* pinned = Add(doc, Onull, "z", parent);
	pinned->MakeTag(ID_SORT_TAG)->GetDataInstance()->SetBool(1000, true);
	Add(doc, Onull, "b", pinned);
	Add(doc, Onull, "a", pinned);
	Add(doc, Onull, "a", parent);
	HierarchySorter sorter(doc, false);
	EXPECT_EQ(sorter.SortTree(parent), 0);
	EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"z", "a", "c"}));
	EXPECT_EQ(ChildNames(pinned), (std::vector<std::string>{"b", "a"}));

	// Only new objects: the others stay and are not counted.
	BaseObject* r = Add(doc, Onull, "r", nullptr);
	Add(doc, Onull, "y", r)->MakeTag(ID_NEWNULL_TAG);
	Add(doc, Onull, "old", r);
	Add(doc, Onull, "x", r)->MakeTag(ID_NEWNULL_TAG);
	HierarchySorter onlyNew(doc, true);
	EXPECT_EQ(onlyNew.SortTree(r), 0);
	EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"old", "x", "y"}));
}

TEST_F(ImportTest, SorterCommandSortsBelowAndAmongTheSelection)
{
	BaseDocument* doc = GetActiveDocument();
	BaseObject* a = Add(doc, Onull, "s2", nullptr);
	Add(doc, Onull, "k", a);
	Add(doc, Onull, "j", a);
	BaseObject* b = Add(doc, Onull, "s1", nullptr);
	a->SetBit(BIT_ACTIVE);
	b->SetBit(BIT_ACTIVE);
	EXPECT_TRUE(cCommandSorter::RunCommand(doc));
	EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"j", "k"}));
	EXPECT_EQ(doc->GetFirstObject()->GetName().GetUtf8(), "s1");

	// Different parents: the text of 10038 in a warning box; the children below are still sorted.
	BaseObject* c = Add(doc, Onull, "c", a);
	Add(doc, Onull, "2", c);
	Add(doc, Onull, "1", c);
	a->DelBit(BIT_ACTIVE);
	c->SetBit(BIT_ACTIVE);
	kirvo::host::ClearPromptLog();
	EXPECT_TRUE(cCommandSorter::RunCommand(doc));
	EXPECT_EQ(ChildNames(c), (std::vector<std::string>{"1", "2"}));
	const auto prompts = kirvo::host::GetPromptLog();
	ASSERT_EQ(prompts.size(), 1u);
	EXPECT_EQ(prompts[0].type, 48);
	EXPECT_EQ(prompts[0].text, GeLoadString(10038).GetUtf8());
}

// Sorting selected objects at the top level, where no parent's record keeps their order: undoing
// the command's step puts every object back in its place.
TEST_F(ImportTest, UndoOfTheSorterCommandRestoresTheTopLevelOrder)
{
	struct Case
	{
		std::vector<const char*> names;  // top-level objects; those starting with "s" are selected
		std::vector<std::string> sorted;
	};
	const std::vector<Case> cases = {
		{{"x", "s3", "s2", "s1"}, {"x", "s1", "s2", "s3"}},
		{{"s3", "x", "s2", "s1"}, {"x", "s1", "s2", "s3"}},
		{{"s2", "s4", "x", "s1", "y", "s3"}, {"x", "y", "s1", "s2", "s3", "s4"}},
	};
	for (const Case& c : cases)
	{
		BaseDocument* doc = BaseDocument::Alloc();
		InsertBaseDocument(doc);
		// Each new top-level object goes first.
		for (auto name = c.names.rbegin(); name != c.names.rend(); ++name)
		{
			BaseObject* op = Add(doc, Onull, *name, nullptr);
			if ((*name)[0] == 's')
				op->SetBit(BIT_ACTIVE);
		}
		const std::vector<std::string> before(c.names.begin(), c.names.end());
		ASSERT_EQ(TopLevelNames(doc), before);
		kirvo::host::ClearUndoLog();
		EXPECT_TRUE(cCommandSorter::RunCommand(doc));
		EXPECT_EQ(TopLevelNames(doc), c.sorted);
		UndoLastStepPlaces(doc);
		EXPECT_EQ(TopLevelNames(doc), before);
		KillDocument(doc);
	}
}

TEST_F(ImportTest, KirvoTagLoadsDefaultsOffsetsAndClampsScales)
{
	BaseObject* root = BaseObject::Alloc(Onull);
	GetActiveDocument()->InsertObject(root, nullptr, nullptr);
	BaseTag* tag = root->MakeTag(ID_KIRVO_TAG);
	ASSERT_NE(tag, nullptr);
	BaseContainer* bc = tag->GetDataInstance();
	// A fresh tag holds the settings plus their offsets.
	EXPECT_EQ(bc->GetInt32(30208), 30290);
	EXPECT_EQ(bc->GetInt32(30302), 30396);
	EXPECT_EQ(bc->GetInt32(30511), 30582);
	Parameters p;
	p.materialTarget = 7;
	p.textureProjection = 7;
	p.option12409 = 7;
	ASSERT_TRUE(cTagKirvoPlugin::LoadSettings(tag, &p));
	EXPECT_EQ(p.materialTarget, 0);
	EXPECT_EQ(p.textureProjection, 6);
	EXPECT_EQ(p.option12409, 2);

	// Missing keys read as the defaults: projection 6, a centre of zero, "::", "tex".
	bc->RemoveData(30302);
	bc->RemoveData(30705);
	bc->RemoveData(30706);
	bc->RemoveData(30707);
	bc->RemoveData(30211);
	p.storedCentre[0] = p.storedCentre[1] = p.storedCentre[2] = 5.0;
	ASSERT_TRUE(cTagKirvoPlugin::LoadSettings(tag, &p));
	EXPECT_EQ(p.textureProjection, 6);
	EXPECT_EQ(p.storedCentre[0], 0.0);
	EXPECT_EQ(p.storedCentre[1], 0.0);
	EXPECT_EQ(p.storedCentre[2], 0.0);
	EXPECT_EQ(p.separator.GetUtf8(), "::");

	// Scales below 1e-6 are raised on load, as from a preset.
	const Float64 tiny[] = {0.0, -2.0, 1e-7};
	for (Float64 v : tiny)
	{
		SCOPED_TRACE(v);
		bc->SetFloat(30507, v);
		bc->SetFloat(30412, v);
		ASSERT_TRUE(cTagKirvoPlugin::LoadSettings(tag, &p));
		EXPECT_EQ(p.scale, KIRVO_MIN_SCALE);
		EXPECT_EQ(p.uvwScale, KIRVO_MIN_SCALE);
	}
	// The scales, the other reals and the stored centre that are not finite read as their defaults.
	for (const Float64 bad : {std::numeric_limits<Float64>::quiet_NaN(), std::numeric_limits<Float64>::infinity()})
	{
		SCOPED_TRACE(bad);
		for (const Int32 key : {30408, 30510, 30606, 30611, 30705, 30706, 30707, 30507, 30412})
			bc->SetFloat(key, bad);
		ASSERT_TRUE(cTagKirvoPlugin::LoadSettings(tag, &p));
		EXPECT_EQ(p.scale, 1.0);
		EXPECT_EQ(p.uvwScale, 1.0);
		EXPECT_EQ(p.phongAngle, 0.5235987755982988);
		EXPECT_EQ(p.option12408, 1.0);
		EXPECT_EQ(p.tolerance, 0.01);
		EXPECT_EQ(p.angleTolerance, 0.0017453292519943296);
		EXPECT_EQ(p.storedCentre[0], 0.0);
		EXPECT_EQ(p.storedCentre[1], 0.0);
		EXPECT_EQ(p.storedCentre[2], 0.0);
	}

	// Extreme stored values read and store back unchanged, without overflow.
	bc->SetInt32(30208, std::numeric_limits<Int32>::min());
	bc->SetInt32(30302, std::numeric_limits<Int32>::max());
	ASSERT_TRUE(cTagKirvoPlugin::LoadSettings(tag, &p));
	ASSERT_TRUE(cTagKirvoPlugin::StoreSettings(tag, &p, nullptr));
	EXPECT_EQ(bc->GetInt32(30208), std::numeric_limits<Int32>::min());
	EXPECT_EQ(bc->GetInt32(30302), std::numeric_limits<Int32>::max());
}
