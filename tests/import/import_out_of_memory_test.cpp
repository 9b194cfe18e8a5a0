// Memory running short at every step of a small import: the run ends with a code and its box, never
// with an exception leaving the plug-in or the host, and never with an abort. Two kinds of
// shortage: the host's allocations answering nothing (its failure injection), and any allocation of
// the process throwing std::bad_alloc (this file replaces the global operator new).
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "import_fixture.h"
#include "MaterialRun.h"

#include "c4d_basematerial.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_Dll.h"
#include "KIRVO_import_c4d_DlgInstance.h"
#include "KIRVO_import_c4d_Help.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Sort.h"
#include "KIRVO_import_c4d_Updater.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Memory.h"
#include "KIRVO_import_c4d_Message.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "kirvo_host_tree.h"
#include "kirvo_host_check.h"
#include "kirvo_host_dialog.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KIRVO_LEAKS_UNCHECKED() __lsan_disable()
#define KIRVO_LEAKS_CHECKED() __lsan_enable()
#else
#define KIRVO_LEAKS_UNCHECKED()
#define KIRVO_LEAKS_CHECKED()
#endif

#include "ThrowingNew.h"

namespace {

// Takes the console echo off however a test ends, before what the echo uses goes.
struct ConsoleEchoOffAtEnd
{
	~ConsoleEchoOffAtEnd() { kirvo::host::SetConsoleEcho(nullptr); }
};

class OutOfMemoryTest : public ImportTest
{
protected:
	// The thrown allocations are still armed when Import() returns: the tests check the document
	// themselves once they are disarmed.
	OutOfMemoryTest() { checkDocument = false; }

	// A fresh host with the plug-in, the scene's answers queued: the run is then one command.
	void Prepare(const std::string& path)
	{
		kirvo::host::Reset();
		kirvo::host::SetHomeFolder(folder + "/home");
		kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
		ASSERT_TRUE(OnPluginStart());
		ASSERT_TRUE(OnPluginMessage(1, nullptr));
		kirvo::host::PushFile(path);
		kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::DialogOk, std::string(), 0});
		kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::DialogOk, std::string(), 0});
	}

	// The texts of the run codes a failed allocation may end with (a host command that runs short,
	// such as the weld, answers false and ends the run with its own code).
	static std::set<std::string> MemoryTexts()
	{
		std::set<std::string> texts;
		for (Int32 id : {10002, 10003, 10004, 10005, 10013, 10015, 10016, 10017, 10018, 10019, 10020, 10021, 10023,
						 10024, 10026, 10027, 10028, 10030, 10031, 10032, 10034, 10035, 10036, 10040, 10042, 10043, 10806})
			texts.insert(GeLoadString(id).GetUtf8());
		return texts;
	}

	// Arms the thrown allocations at the run's first console line: they are counted from there. With
	// `from` and `to`, the count is noted at the first line that starts with `from` and at the first
	// later one that starts with `to` (the two ends of a stretch of the run), allocating nothing.
	struct FirstLineArming
	{
		long at = -1;
		bool forGood = false;
		const char* from = nullptr;
		const char* to = nullptr;
		bool started = false;
		long shown = -1;  // the count when the dialog watched for was shown
		long begin = -1, end = -1;
	};

	static void ArmAtFirstLine(FirstLineArming* arming)
	{
		kirvo::host::SetConsoleEcho([arming](const std::string& line) {
			if (!arming->started)
			{
				arming->started = true;
				Arm(arming->at, arming->forGood);
			}
			auto starts = [&](const char* text) { return text && line.compare(0, std::strlen(text), text) == 0; };
			if (arming->begin < 0)
			{
				if (starts(arming->from))
					arming->begin = g_count;
			}
			else if (arming->end < 0 && starts(arming->to))
				arming->end = g_count;
		});
	}

	// An import of `scene` on a fresh host with the thrown allocations armed by `arming` at the run's
	// first console line; disarmed and the echo off afterwards.
	bool ImportArmed(FirstLineArming& arming, const sw::Scene& scene, const std::string& name, Int32 mode,
					 const std::string& instances = "")
	{
		TearDown();
		SetUp();
		const std::string path = Write(scene, name);
		ArmAtFirstLine(&arming);
		const bool ok = Import(path, {}, mode, instances);
		Disarm();
		kirvo::host::SetConsoleEcho(nullptr);
		return ok;
	}

	// The host calls a plug-in back while allocations throw: at about two hundred allocations spread
	// over the call, once and from then on. `make` gives a fresh object ready for the call (counted
	// out); no exception may leave the call.
	template <class Object, class Make, class Call>
	static void SweepCallback(const char* name, Make&& make, Call&& call)
	{
		long total = 0;
		{
			std::unique_ptr<Object> object = make();
			Arm(-1, false);
			call(*object);
			g_armed = false;
			total = g_count;
		}
		for (const bool forGood : {false, true})
		{
			for (long at = 0; at < total; at += total / 200 + 1)
			{
				std::unique_ptr<Object> object = make();
				KIRVO_LEAKS_UNCHECKED();
				Arm(at, forGood);
				EXPECT_NO_THROW(call(*object)) << name << ", allocation " << at << (forGood ? " on" : "");
				Disarm();
				object.reset();
				KIRVO_LEAKS_CHECKED();
			}
		}
	}

	static std::string LastBox()
	{
		const auto log = kirvo::host::GetPromptLog();
		for (auto it = log.rbegin(); it != log.rend(); ++it)
			if (it->kind == "box")
				return it->text;
		return std::string();
	}
};

// The host's allocations fail one at a time, and from one on for good: every run that fails shows
// the text of a memory code; a run that survives a failure is complete.
TEST_F(OutOfMemoryTest, EveryFailedHostAllocationEndsWithItsCode)
{
	const std::string path = Write(SmallScene());
	const std::set<std::string> allowed = MemoryTexts();
	for (const bool forGood : {false, true})
	{
		std::set<std::string> seen;
		Int32 after = 0;
		for (;; ++after)
		{
			Prepare(path);
			kirvo::host::FailAllocations(after, forGood ? (1 << 30) : 1);
			const bool ok = cCommandPluginKIRVO::RunCommand(GetActiveDocument());
			const bool spent = kirvo::host::PendingAllocationFailures() < (forGood ? (1 << 30) : 1);
			kirvo::host::FailAllocations(0, 0);
			if (!spent)
			{
				EXPECT_TRUE(ok);
				break;
			}
			if (ok)
				continue;
			const std::string box = LastBox();
			EXPECT_EQ(allowed.count(box), 1u) << "allocation " << after << (forGood ? " on" : "") << ": " << box;
			seen.insert(box);
			// What the failed run built stays, but without the run's marker tags, which a later run
			// would take for its own objects.
			for (const std::string& fault : kirvo::host::CheckDocument(GetActiveDocument()))
				EXPECT_EQ(fault.find("marker tag"), std::string::npos) << "allocation " << after << ": " << fault;
		}
		EXPECT_GT(after, 50) << forGood;
		EXPECT_GE(seen.size(), 4u) << forGood;
	}
}

// Any allocation of the process throws std::bad_alloc, once or from then on: nothing leaves the
// command, the process goes on, and a run that could show its box shows the reader's or the
// import's out-of-memory text.
TEST_F(OutOfMemoryTest, ThrowingAllocationsNeverLeaveTheRun)
{
	const std::string path = Write(SmallScene());
	// The number of allocations of a whole run.
	Prepare(path);
	Arm(-1, false);
	ASSERT_TRUE(cCommandPluginKIRVO::RunCommand(GetActiveDocument()));
	g_armed = false;
	const long total = g_count;
	ASSERT_GT(total, 1000);

	const std::set<std::string> memory = {GeLoadString(10806).GetUtf8(), GeLoadString(10005).GetUtf8()};
	const std::set<std::string> allowed = MemoryTexts();
	const long step = total / 400 + 1;
	std::set<std::string> seen;
	for (const bool forGood : {false, true})
	{
		for (long at = 0; at < total; at += step)
		{
			Prepare(path);
			kirvo::host::ClearPromptLog();
			BaseDocument* doc = GetActiveDocument();
			KIRVO_LEAKS_UNCHECKED();
			Arm(at, forGood);
			bool ok = false;
			EXPECT_NO_THROW(ok = cCommandPluginKIRVO::RunCommand(doc)) << at;
			Disarm();
			KIRVO_LEAKS_CHECKED();
			if (ok || forGood)
				continue;
			// A failed host call inside the run may end it with that call's own code instead; an
			// options dialog that cannot be laid out is not shown, and the run ends as cancelled.
			const std::string box = LastBox();
			EXPECT_EQ(allowed.count(box) + (box == GeLoadString(14001).GetUtf8()), 1u) << "allocation " << at << ": " << box;
			if (memory.count(box))
				seen.insert(box);
		}
	}
	EXPECT_EQ(seen, memory);
}

// The plug-in's start (its icons cut from their strip among the rest) with any one allocation
// throwing: the start answers, as the host's call of it does, never writing past what it has.
TEST_F(OutOfMemoryTest, StartWithAThrowingAllocationAnswers)
{
	auto start = [](long failAt, bool& ok) {
		kirvo::host::Reset();
		kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
		KIRVO_LEAKS_UNCHECKED();
		Arm(failAt, false);
		ok = Guarded(false, [] { return OnPluginStart(); });
		Disarm();
		KIRVO_LEAKS_CHECKED();
	};
	bool ok = false;
	start(-1, ok);
	ASSERT_TRUE(ok);
	const long total = g_count;
	ASSERT_GT(total, 10);
	for (long at = 0; at < total; ++at)
		start(at, ok);
}
} // namespace

namespace {

// The room with two chairs placed: its wood is used by instances only, so that an update makes its
// material null and leaves it empty.
sw::Scene RoomWithTwoChairs()
{
	sw::Scene s = RoomWithAWall();
	for (size_t i = 0; i < 2; ++i)
		AddPlacedBox(s, 0, 0, "Chair element", "Chair", kPlacements[i], {0.1, 0, 0.2}, {1, 0.8, 0.6});
	return s;
}

// An update that runs short of host memory at any allocation, once or from there on, leaves a sound
// document and nothing that the next update cannot tell from the user's: that update gives the
// document of two complete ones, every object where they put it. The file has moved by 10 along x
// since the import, which placed its root at the scene centre.
TEST_F(OutOfMemoryTest, UpdateAfterAFailedUpdateGivesTheDocumentOfACompleteOne)
{
	const sw::Scene s = RoomWithTwoChairs();
	sw::Scene moved = s;
	for (sw::Vec& p : moved.points)
		p.x += 10;
	for (sw::Element& e : moved.elements)
		e.position[0] += 10;
	moved.boundingBox[0] += 10;
	moved.boundingBox[3] += 10;
	std::string path;
	auto imported = [&]() {
		TearDown();
		SetUp();
		path = Write(s, "Room");
		const bool ok = Import(path, {{12605, GeData(Int32(1))}}, 1, "all");
		Write(moved, "Room");
		return ok;
	};
	auto document = []() { return kirvo::host::DumpDocument(GetActiveDocument()); };
	ASSERT_TRUE(imported());
	ASSERT_TRUE(Import(path, {}, 2));
	ASSERT_TRUE(Import(path, {}, 2));
	const std::vector<std::string> complete = document();
	for (const bool forGood : {false, true})
	{
		const Int32 count = forGood ? (1 << 30) : 1;
		Int32 after = 0;
		for (;; ++after)
		{
			SCOPED_TRACE("allocation " + std::to_string(after) + (forGood ? " on" : ""));
			ASSERT_TRUE(imported());
			kirvo::host::FailAllocations(after, count);
			const bool ok = Import(path, {}, 2);
			const bool spent = kirvo::host::PendingAllocationFailures() < count;
			kirvo::host::FailAllocations(0, 0);
			if (!spent)
				break;
			// A run that goes on without what it could not make (the instance dialog not opening
			// runs without instances) is no failed run.
			if (ok)
				continue;
			// What the failed run left is whole: no object filled without its UVWs.
			EXPECT_EQ(kirvo::host::CheckDocument(GetActiveDocument()), std::vector<std::string>());
			ASSERT_TRUE(Import(path, {}, 2));
			EXPECT_EQ(document(), complete);
		}
		EXPECT_GT(after, 50) << forGood;
	}
}

// A run that ends well after a failed host allocation has given every definition that the user
// keeps unchanged its no-update tag: without it the next update would rebuild the definition.
TEST_F(OutOfMemoryTest, ARunThatEndsWellProtectsTheDefinitionsKeptUnchanged)
{
	const sw::Scene s = RoomWithTwoChairs();
	Int32 kept = 0;
	for (Int32 after = 0;; ++after)
	{
		SCOPED_TRACE("allocation " + std::to_string(after));
		TearDown();
		SetUp();
		const std::string path = Write(s, "Room");
		kirvo::host::FailAllocations(after, 1);
		const bool ok = Import(path, {}, 1, "Chair=k");
		const bool spent = kirvo::host::PendingAllocationFailures() < 1;
		kirvo::host::FailAllocations(0, 0);
		if (!spent)
			break;
		// A run whose instance dialog could not open goes on without instances.
		BaseObject* definition = ok ? Find("Room/Definitions/Chair") : nullptr;
		if (!definition)
			continue;
		EXPECT_NE(definition->GetTag(ID_UPDATE_TAG), nullptr);
		++kept;
	}
	EXPECT_GT(kept, 10);
}

} // namespace

namespace {

// Two boxes whose shaders carry material records of the library's scheme with a texture size and
// angle, for the library's mode.
sw::Scene BoxesWithMaterialRecords()
{
	sw::Scene s;
	s.wantedMaterialMode = 3;
	s.shaders = {{"Brick", 0, 0, {0.6, 0.25, 0.15}}, {"Stone", 0, 0, {0.5, 0.5, 0.5}}};
	s.internalShaders.resize(2);
	const sw::ParamBlock record = {sw::Number("C4D_VER_MAIN", 1),	   sw::Number("C4D_VER_SUB", 8),
								   sw::Number("C4D_CHSIZE_HORSIZE", 2), sw::Number("C4D_CHSIZE_VERSIZE", 3),
								   sw::Number("C4D_CHSIZE_DEPSIZE", 1), sw::Number("C4D_CHSIZE_ANGLE", 90)};
	s.materialBlocks = {record, record};
	s.classes = {{1, "Wall"}};
	s.stories = {{0, "Ground", {0.0, 3.0}}};
	s.layers = {"Walls"};
	AddBox(s, AddElement(s, 0, 0, 0, "Brick Box"), 0, {0, 0, 0}, {1, 1, 1});
	AddBox(s, AddElement(s, 0, 0, 0, "Stone Box"), 1, {2, 0, 0}, {3, 1, 1});
	return s;
}

// Where an update refills the objects of an earlier import: the allocations from the console's
// line of an object's counts on throw, the n-th of them (and, for good, every later one). Taking
// the turn of the object's shaders reads their records there. The object stays as the update's
// clean-up left it, or is refilled whole with its UVWs; nothing is leaked, the run ends with an
// out-of-memory text, and the next update gives the document of complete ones.
TEST_F(OutOfMemoryTest, AnUpdateRunningShortWhileRefillingAnObjectLeavesItWhole)
{
	const std::string path = Write(BoxesWithMaterialRecords(), "Boxes");
	const std::map<Int32, GeData> library = {{12107, GeData(Int32(1))}};
	ASSERT_TRUE(Import(path, library, 0));
	ASSERT_TRUE(Import(path, library, 2));
	const std::vector<std::string> complete = kirvo::host::DumpDocument(GetActiveDocument());
	const std::set<std::string> allowed = MemoryTexts();

	// The console echo arms the failure at the object's line and notes whether the next line came
	// before the failing allocation, which ends the sweep of that object. It allocates nothing.
	struct Arming
	{
		Int32 object = 0;
		long at = 0;
		bool forGood = false;
		Int32 seen = 0;
		bool past = false;
	} arming;
	ConsoleEchoOffAtEnd echoOff;
	kirvo::host::SetConsoleEcho([a = &arming](const std::string& line) {
		if (line.compare(0, 15, "Polygon datas: ") == 0 && a->seen++ == a->object)
		{
			Arm(a->at, a->forGood);
		}
		else if (g_armed && a->seen == a->object + 1 && g_count <= a->at)
			a->past = true;
	});
	Int32 failed = 0;
	for (const bool forGood : {false, true})
	{
		for (Int32 object = 0; object < 2; ++object)
		{
			for (long at = 0;; ++at)
			{
				SCOPED_TRACE("object " + std::to_string(object) + ", allocation " + std::to_string(at) + (forGood ? " on" : ""));
				arming = Arming{object, at, forGood};
				kirvo::host::ClearPromptLog();
				const bool ok = Import(path, library, 2);
				Disarm();
				ASSERT_GE(arming.seen, object + 1);
				if (arming.past)
					break;
				EXPECT_EQ(kirvo::host::CheckDocument(GetActiveDocument()), std::vector<std::string>());
				// A host call that runs short may end the run with its own code.
				if (!ok && !forGood)
				{
					EXPECT_EQ(allowed.count(LastBox()), 1u) << LastBox();
				}
				failed += ok ? 0 : 1;
				arming.object = -1;
				ASSERT_TRUE(Import(path, library, 2));
				EXPECT_EQ(kirvo::host::DumpDocument(GetActiveDocument()), complete);
			}
		}
	}
	EXPECT_GT(failed, 20);
}

} // namespace

namespace {

// The names of the children of every object (the top level under ""), in order.
void Levels(const BaseObject* first, const std::string& parent, std::map<std::string, std::vector<std::string>>& out)
{
	for (const BaseObject* op = first; op; op = op->GetNext())
	{
		out[parent].push_back(op->GetName().GetUtf8());
		Levels(op->GetDown(), op->GetName().GetUtf8(), out);
	}
}

// A fresh document of the user: two selected nulls with two levels of nulls below, none sorted.
BaseDocument* UserNulls()
{
	kirvo::host::Reset();
	BaseDocument* doc = GetActiveDocument();
	BaseObject* last = nullptr;
	auto add = [&](const char* name, BaseObject* parent) {
		BaseObject* op = BaseObject::Alloc(Onull);
		op->SetName(String(name));
		doc->InsertObject(op, parent, parent ? parent->GetDownLast() : last);
		if (!parent)
			last = op;
		return op;
	};
	BaseObject* walls = add("Walls", nullptr);
	add("Stone wall", walls);
	BaseObject* brick = add("Brick wall", walls);
	add("Window frame", brick);
	add("Door frame", brick);
	add("Attic wall", walls);
	BaseObject* roofs = add("Roofs", nullptr);
	add("Roof tiles", roofs);
	add("Gable", roofs);
	walls->SetBit(BIT_ACTIVE);
	roofs->SetBit(BIT_ACTIVE);
	return doc;
}

// The sorter command on the user's nulls while any allocation throws (once, or from then on):
// every object stays in the document below its parent, and each level is sorted whole or keeps its
// order.
TEST_F(OutOfMemoryTest, TheSorterRunningShortLosesNoObject)
{
	const auto build = UserNulls;
	std::map<std::string, std::vector<std::string>> unsorted;
	Levels(build()->GetFirstObject(), "", unsorted);
	ASSERT_EQ(unsorted.size(), 4u);
	Int32 failed = 0;
	for (const bool forGood : {false, true})
	{
		for (long at = 0;; ++at)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			BaseDocument* doc = build();
			Arm(at, forGood);
			EXPECT_NO_THROW(cCommandSorter().Execute(doc));
			Disarm();
			if (g_count <= at)
				break;
			std::map<std::string, std::vector<std::string>> levels;
			Levels(doc->GetFirstObject(), "", levels);
			ASSERT_EQ(levels.size(), unsorted.size());
			for (const auto& level : unsorted)
			{
				std::vector<std::string> sorted = level.second;
				std::sort(sorted.begin(), sorted.end());
				const std::vector<std::string>& now = levels[level.first];
				EXPECT_TRUE(now == level.second || now == sorted) << level.first;
				failed += now == level.second ? 1 : 0;
			}
		}
	}
	EXPECT_GT(failed, 10);
}

// The sorter and cleaner commands on the user's nulls while any allocation throws (once, or from
// then on): the command's undo step is ended and the cursor is normal again however it ends, so
// that the document's next undo step is not taken into this one.
TEST_F(OutOfMemoryTest, TheSorterAndCleanerRunningShortEndTheirUndoStep)
{
	const std::vector<std::pair<const char*, std::function<Bool(BaseDocument*)>>> commands = {
		{"sorter", [](BaseDocument* doc) { return cCommandSorter().Execute(doc); }},
		{"cleaner", [](BaseDocument* doc) { return cCommandCleaner().Execute(doc); }},
	};
	for (const auto& command : commands)
	{
		Int32 runs = 0;
		for (const bool forGood : {false, true})
		{
			for (long at = 0;; ++at)
			{
				SCOPED_TRACE(std::string(command.first) + ", allocation " + std::to_string(at) + (forGood ? " on" : ""));
				BaseDocument* doc = UserNulls();
				Arm(at, forGood);
				EXPECT_NO_THROW(command.second(doc));
				Disarm();
				if (g_count <= at)
					break;
				++runs;
				EXPECT_FALSE(doc->IsUndoOpen());
				EXPECT_EQ(kirvo::host::GetMouseCursor(), MOUSE_NORMAL);
			}
		}
		EXPECT_GT(runs, 10) << command.first;
	}
}

// An import with instances while any allocation throws, once or from then on, in the last five
// hundred allocations before its instance dialog is shown (the definitions found, the dialog made
// and its rows built): whatever the run made is freed or in the document, and no node outlives the
// host's reset.
TEST_F(OutOfMemoryTest, AnImportRunningShortBeforeItsInstanceDialogLeavesNoNodeBehind)
{
	kirvo::host::Reset();
	const Int64 nodes = kirvo::host::GetLiveNodeCount();
	// Allocations are counted from the run's first console line on; the dialog notes the count.
	FirstLineArming arming;
	ConsoleEchoOffAtEnd echoOff;
	auto run = [&](long at, bool forGood) {
		arming = FirstLineArming{at, forGood};
		// All are marked for instances; a mark that runs short is not taken.
		whileDialogOpen = [a = &arming](GeDialog& dialog) {
			if (dynamic_cast<cDlgInstance*>(&dialog) && a->shown < 0)
			{
				a->shown = g_count;
				kirvo::host::ChangeGadget(dialog, GADGET_INSTANCE_POPUP, GeData(Int32(POPUP_MARK_ALL)));
			}
		};
		ImportArmed(arming, RoomWithTwoChairs(), "Room", 1);
		whileDialogOpen = nullptr;
		return arming.shown;
	};
	const long shown = run(-1, false);
	ASSERT_GT(shown, 500);
	for (const bool forGood : {false, true})
	{
		for (long at = shown - 500; at < shown; ++at)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			run(at, forGood);
			kirvo::host::Reset();
			ASSERT_EQ(kirvo::host::GetLiveNodeCount(), nodes);
		}
	}
}

// An import into an empty document while any allocation throws, once or from then on, in the
// first hundred allocations after its first console line, where it makes its root null and the
// root's Kirvo tag: a root not yet in the document is freed with its tag, and no node outlives the
// host's reset.
TEST_F(OutOfMemoryTest, AnImportRunningShortWhileItMakesItsRootLeavesNoNodeBehind)
{
	kirvo::host::Reset();
	const Int64 nodes = kirvo::host::GetLiveNodeCount();
	FirstLineArming arming;
	ConsoleEchoOffAtEnd echoOff;
	Int32 failed = 0;
	for (const bool forGood : {false, true})
	{
		for (long at = 0; at < 100; ++at)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			arming = FirstLineArming{at, forGood};
			failed += ImportArmed(arming, SmallScene(), "Scene", 1) ? 0 : 1;
			kirvo::host::Reset();
			ASSERT_EQ(kirvo::host::GetLiveNodeCount(), nodes);
		}
	}
	EXPECT_GT(failed, 100);
}

// The small scene with two cameras and two lights of the scene file's own values (a spot with
// its target and an omni light).
sw::Scene SmallSceneWithCamerasAndLights()
{
	sw::Scene s = SmallScene();
	for (int i = 0; i < 2; ++i)
	{
		sw::Camera c;
		c.name = "Camera";
		c.number = i + 1;
		c.position = {double(i), 1.6, -5};
		c.target = {2, 1, 1};
		s.cameras.push_back(c);
		sw::Light l;
		l.name = i ? "Omni" : "Spot";
		l.number = i + 1;
		l.kind = i ? 0 : 2;
		l.position = {double(i), 2.5, 1};
		l.target = {2, 0, 1};
		l.colour = {1, 0.9, 0.8};
		s.lights.push_back(l);
	}
	return s;
}

// An import of cameras and lights while any allocation throws, once or from then on, from the
// console line before the cameras are made until the one after the last light: a camera or light
// not yet in the document is freed, and no node outlives the host's reset.
TEST_F(OutOfMemoryTest, AnImportRunningShortWhileItMakesCamerasAndLightsLeavesNoNodeBehind)
{
	kirvo::host::Reset();
	const Int64 nodes = kirvo::host::GetLiveNodeCount();
	// The echo counts allocations from the run's first console line on and notes the count at each
	// line, allocating nothing.
	struct Lines
	{
		long at = -1;
		bool forGood = false;
		Int32 count = 0;
		long counts[4096] = {};
		Int32 firstLight = -1;
		Int32 lastLight = -1;
	};
	static Lines lines;
	ConsoleEchoOffAtEnd echoOff;
	auto run = [&](long at, bool forGood) {
		TearDown();
		SetUp();
		const std::string path = Write(SmallSceneWithCamerasAndLights());
		lines.at = at;
		lines.forGood = forGood;
		lines.count = 0;
		lines.firstLight = lines.lastLight = -1;
		kirvo::host::SetConsoleEcho([](const std::string& line) {
			if (lines.count == 0)
			{
				Arm(lines.at, lines.forGood);
			}
			if (line.compare(0, 13, "Create Light:") == 0)
			{
				if (lines.firstLight < 0)
					lines.firstLight = lines.count;
				lines.lastLight = lines.count;
			}
			if (lines.count < 4096)
				lines.counts[lines.count++] = g_count;
		});
		const bool ok = Import(path, {}, 1);
		Disarm();
		kirvo::host::SetConsoleEcho(nullptr);
		return ok;
	};
	ASSERT_TRUE(run(-1, false));
	// The cameras are made after the line before the first light's line of dashes.
	ASSERT_GE(lines.firstLight, 2);
	ASSERT_LT(lines.lastLight + 2, lines.count);
	const long from = lines.counts[lines.firstLight - 2], to = lines.counts[lines.lastLight + 1];
	ASSERT_LT(from, to);
	for (const bool forGood : {false, true})
	{
		for (long at = from; at < to; ++at)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			run(at, forGood);
			kirvo::host::Reset();
			ASSERT_EQ(kirvo::host::GetLiveNodeCount(), nodes);
		}
	}
}

// An import while any allocation throws, once or from then on, in the last four hundred
// allocations before its options dialog is shown (the dialog made and laid out): the dialog is
// freed with what it holds, and no node outlives the host's reset.
TEST_F(OutOfMemoryTest, AnImportRunningShortBeforeItsOptionsDialogLeavesNoNodeBehind)
{
	const std::string path = Write(SmallScene());
	kirvo::host::Reset();
	const Int64 nodes = kirvo::host::GetLiveNodeCount();
	static long shown = -1;
	auto run = [&](long at, bool forGood) {
		Prepare(path);
		shown = -1;
		kirvo::host::SetDialogDriver([](GeDialog& dialog) {
			if (dynamic_cast<cDialog*>(&dialog) && shown < 0)
				shown = g_count;
		});
		BaseDocument* doc = GetActiveDocument();
		Arm(at, forGood);
		EXPECT_NO_THROW(cCommandPluginKIRVO::RunCommand(doc));
		Disarm();
		kirvo::host::SetDialogDriver(nullptr);
		return shown;
	};
	const long before = run(-1, false);
	ASSERT_GT(before, 400);
	for (const bool forGood : {false, true})
	{
		for (long at = before - 400; at < before; ++at)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			run(at, forGood);
			kirvo::host::Reset();
			ASSERT_EQ(kirvo::host::GetLiveNodeCount(), nodes);
		}
	}
}

// The instance dialog on three definitions, one marked for instances.
struct InstanceFixture
{
	InstanceFixture() : memory(none, nullptr, nullptr), dialog(&memory)
	{
		const char* names[] = {"Chair", "lamp", "Table"};
		for (Int32 i = 0; i < 3; ++i)
		{
			InstanceDefinition d;
			d.name = String(names[i]);
			d.classIndex = 2 + i;
			d.elementCount = 3 - i;
			d.asInstances = i == 1;
			memory.definitions.push_back(d);
		}
		memory.definitionCount = 3;
	}
	Scene none;
	Memory memory;
	cDlgInstance dialog;
};

// The host calls the dialogs back (layout, values, commands, core messages) while allocations
// throw: each call answers, none lets the exception into the host.
TEST_F(OutOfMemoryTest, DialogCallbacksRunningShortAnswerTheHost)
{
	namespace h = kirvo::host;
	struct OptionsFixture
	{
		OptionsFixture() : loader(&parameters, nullptr), dialog(&parameters, loader.scene, false)
		{
			parameters.sceneFileName = Filename("/data/House.KIRVO");
			loader.scene.header.version = 20500;
			loader.scene.header.unitFactor = 1.0;
			loader.scene.header.unitCode = 1;
		}
		Parameters parameters;
		Loader loader;
		cDialog dialog;
	};
	auto options = [] {
		std::unique_ptr<OptionsFixture> f(new OptionsFixture);
		EXPECT_TRUE(h::LayoutDialog(f->dialog));
		return f;
	};
	using OptionsCall = std::function<void(OptionsFixture&)>;
	const std::vector<std::pair<const char*, OptionsCall>> optionCalls = {
		{"options layout", [](OptionsFixture& f) { static_cast<GeDialog&>(f.dialog).CreateLayout(); }},
		{"options values", [](OptionsFixture& f) { static_cast<GeDialog&>(f.dialog).InitValues(); }},
		{"options run mode", [](OptionsFixture& f) { static_cast<GeDialog&>(f.dialog).Command(GADGET_RUN_MODE, BaseContainer()); }},
		{"options ok", [](OptionsFixture& f) { static_cast<GeDialog&>(f.dialog).Command(IDC_OK, BaseContainer()); }},
	};
	for (const auto& c : optionCalls)
		SweepCallback<OptionsFixture>(c.first, options, c.second);

	auto instances = [] {
		std::unique_ptr<InstanceFixture> f(new InstanceFixture);
		EXPECT_TRUE(h::LayoutDialog(f->dialog));
		EXPECT_TRUE(h::ClickTreeHeader(f->dialog, GADGET_INSTANCE_TREE, COLUMN_NAME));
		return f;
	};
	BaseContainer invert;
	invert.SetInt32(BFM_ACTION_VALUE, POPUP_INVERT);
	using InstanceCall = std::function<void(InstanceFixture&)>;
	const std::vector<std::pair<const char*, InstanceCall>> instanceCalls = {
		{"instances layout", [](InstanceFixture& f) { static_cast<GeDialog&>(f.dialog).CreateLayout(); }},
		{"instances values", [](InstanceFixture& f) { static_cast<GeDialog&>(f.dialog).InitValues(); }},
		{"instances invert", [&](InstanceFixture& f) { static_cast<GeDialog&>(f.dialog).Command(GADGET_OBJECT_POPUP, invert); }},
		{"instances ok", [](InstanceFixture& f) { static_cast<GeDialog&>(f.dialog).Command(IDC_OK, BaseContainer()); }},
		{"instances sort", [](InstanceFixture& f) {
			 static_cast<GeDialog&>(f.dialog).CoreMessage(CORE_MESSAGE_INSTANCE_SORT, BaseContainer());
		 }},
	};
	for (const auto& c : instanceCalls)
		SweepCallback<InstanceFixture>(c.first, instances, c.second);

	struct UpdateFixture
	{
		UpdateFixture() : dialog(&info)
		{
			info.version = String("2.61");
			info.date = String("2026-12-01");
			info.download = String("https://example.invalid/kirvo.zip");
			info.home = String("https://example.invalid");
			info.changelog = String("https://example.invalid/changes");
		}
		UpdateInfo info;
		cUpdateDialog dialog;
	};
	auto update = [] {
		std::unique_ptr<UpdateFixture> f(new UpdateFixture);
		EXPECT_TRUE(h::LayoutDialog(f->dialog));
		return f;
	};
	using UpdateCall = std::function<void(UpdateFixture&)>;
	const std::vector<std::pair<const char*, UpdateCall>> updateCalls = {
		{"update layout", [](UpdateFixture& f) { static_cast<GeDialog&>(f.dialog).CreateLayout(); }},
		{"update values", [](UpdateFixture& f) { static_cast<GeDialog&>(f.dialog).InitValues(); }},
	};
	for (const auto& c : updateCalls)
		SweepCallback<UpdateFixture>(c.first, update, c.second);
}

// The help button while an allocation throws before the manual is found: the user is told that the
// manual could not be opened, as for a missing one, and nothing is opened; the button never does
// nothing, and nothing leaves the call.
TEST_F(OutOfMemoryTest, HelpRunningShortSaysTheManualWasNotOpened)
{
	namespace h = kirvo::host;
	Prepare(Write(SmallScene()));
	h::ClearAnswers();
	// The allocations made before the manual is opened to test that it is there.
	long beforeOpen = -1;
	h::SetFileOpenHook([&](const std::string&, Int32) {
		if (beforeOpen < 0)
			beforeOpen = g_count;
	});
	Arm(-1, false);
	EXPECT_TRUE(cOpenHelp::RunCommand());
	Disarm();
	h::SetFileOpenHook(nullptr);
	ASSERT_GT(beforeOpen, 0);
	ASSERT_EQ(h::GetExecutedFiles().size(), 1u);
	const std::string noManual = GeLoadString(17002).GetUtf8();
	for (long at = 0; at < beforeOpen; ++at)
	{
		h::ClearPromptLog();
		Arm(at, false);
		EXPECT_NO_THROW(cOpenHelp::RunCommand()) << at;
		Disarm();
		EXPECT_EQ(LastBox(), noManual) << "allocation " << at;
		EXPECT_EQ(h::GetExecutedFiles().size(), 1u) << "allocation " << at;
	}
}

// The host calls the instance tree's functions and draws the dialogs' pictures while allocations
// throw: each call answers (a getter with nothing, a click as not taken), none lets the exception
// into the host.
TEST_F(OutOfMemoryTest, TreeAndPictureCallbacksRunningShortAnswerTheHost)
{
	auto instances = [] {
		std::unique_ptr<InstanceFixture> f(new InstanceFixture);
		EXPECT_TRUE(kirvo::host::LayoutDialog(f->dialog));
		return f;
	};
	TreeViewFunctions* tree = GetFunctionObj();
	struct Cell
	{
		void* root;
		void* row;
		GeUserArea* area;
		DrawInfo draw;
		MouseInfo mouse;
	};
	auto cell = [](InstanceFixture& f) {
		Cell c;
		c.root = &f.dialog.rootItem;
		c.row = f.dialog.rootItem.FirstChild();
		c.area = &f.dialog.image;
		c.draw.frame = c.area;
		c.draw.width = 20;
		c.draw.height = 16;
		c.mouse.frame = c.area;
		return c;
	};
	const Int32 columns[] = {COLUMN_OBJECTS, COLUMN_INSTANCES, COLUMN_KEEP, COLUMN_NAME, COLUMN_TYPE, COLUMN_COUNT};
	using Call = std::function<void(InstanceFixture&)>;
	const std::vector<std::pair<const char*, Call>> calls = {
		{"column widths", [&](InstanceFixture& f) {
			 Cell c = cell(f);
			 for (Int32 column : columns)
			 {
				 tree->GetColumnWidth(c.root, nullptr, c.row, column, c.area);
				 tree->GetHeaderColumnWidth(c.root, nullptr, column, c.area);
			 }
		 }},
		{"cells", [&](InstanceFixture& f) {
			 Cell c = cell(f);
			 for (Int32 column : columns)
			 {
				 tree->DrawCell(c.root, nullptr, c.row, column, &c.draw, GeData());
				 tree->DrawHeaderCell(c.root, nullptr, column, &c.draw);
			 }
		 }},
		{"name", [&](InstanceFixture& f) {
			 Cell c = cell(f);
			 tree->GetName(c.root, nullptr, c.row);
		 }},
		{"select", [&](InstanceFixture& f) {
			 Cell c = cell(f);
			 tree->Select(c.root, nullptr, c.row, SELECTION_NEW);
		 }},
		{"clicks", [&](InstanceFixture& f) {
			 Cell c = cell(f);
			 tree->MouseDown(c.root, nullptr, c.row, COLUMN_INSTANCES, &c.mouse, false);
			 tree->DoubleClick(c.root, nullptr, c.row, COLUMN_NAME, &c.mouse);
			 tree->HeaderClick(c.root, nullptr, COLUMN_COUNT, 1, false, 2, 2, c.area);
		 }},
		{"picture", [](InstanceFixture& f) {
			 static_cast<GeUserArea&>(f.dialog.image).DrawMsg(0, 0, 63, 63, BaseContainer());
		 }},
	};
	for (const auto& c : calls)
		SweepCallback<InstanceFixture>(c.first, instances, c.second);
}

// The host asks the tags for their descriptions, the selection commands for their state and the
// message plug-in to take a core message while allocations throw: each call answers (no
// description, a disabled command), none lets the exception into the host.
TEST_F(OutOfMemoryTest, TagCommandAndMessageCallbacksRunningShortAnswerTheHost)
{
	Prepare(Write(SmallScene()));
	BaseDocument* doc = GetActiveDocument();
	BaseObject* selected = BaseObject::Alloc(Onull);
	doc->InsertObject(selected, nullptr, nullptr);
	selected->SetBit(BIT_ACTIVE);
	struct Callers
	{
		Callers() : kirvo(BaseTag::Alloc(ID_KIRVO_TAG)), sort(BaseTag::Alloc(ID_SORT_TAG)) {}
		~Callers()
		{
			BaseTag::Free(kirvo);
			BaseTag::Free(sort);
		}
		BaseTag* kirvo;
		BaseTag* sort;
		cCommandSorter sorter;
		cMessage message;
	};
	auto make = [] {
		std::unique_ptr<Callers> c(new Callers);
		EXPECT_TRUE(c->kirvo && c->sort);
		return c;
	};
	auto describe = [](BaseTag* tag) {
		Description description;
		Int32 flags = 0;
		tag->GetNodeData()->GetDDescription(tag, &description, flags);
	};
	using Call = std::function<void(Callers&)>;
	const std::vector<std::pair<const char*, Call>> calls = {
		{"descriptions", [&](Callers& c) {
			 describe(c.kirvo);
			 describe(c.sort);
		 }},
		{"state", [&](Callers& c) { static_cast<CommandData&>(c.sorter).GetState(doc); }},
		{"core message", [](Callers& c) { static_cast<MessageData&>(c.message).CoreMessage(ID_MESSAGE_PLUGIN, BaseContainer()); }},
	};
	for (const auto& c : calls)
		SweepCallback<Callers>(c.first, make, c.second);
}

// A house import in the library's material mode while any allocation throws, once or from then on,
// at every ninth allocation while the materials, their texture files and the texture tags are made:
// a material, shader or texture tag made but not yet in the document is freed (none outlives the
// host's reset), and nothing the run allocated is lost.
TEST_F(OutOfMemoryTest, AnImportRunningShortWhileItMakesMaterialsAndTexturesLeavesNothingBehind)
{
	// The polygon objects made in the same stretch are not counted here.
	const Int32 types[] = {Mmaterial, Mgrass, Xbitmap, Xnormal, Ttexture, Tgrass};
	FirstLineArming arming;
	ConsoleEchoOffAtEnd echoOff;
	auto run = [&](long at, bool forGood) {
		arming = FirstLineArming{at, forGood, "Project texture path:", "Object number:"};
		return ImportArmed(arming, sw::MakeHouseScene(), "House", 0, "all");
	};
	ASSERT_TRUE(run(-1, false));
	const FirstLineArming whole = arming;
	ASSERT_LT(0, whole.begin);
	ASSERT_LT(whole.begin, whole.end);
	for (const bool forGood : {false, true})
	{
		for (long at = whole.begin; at < whole.end; at += 9)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			run(at, forGood);
			kirvo::host::Reset();
			for (const Int32 type : types)
				ASSERT_EQ(kirvo::host::GetLiveNodeCount(type), 0) << "type " << type;
		}
	}
#if defined(__SANITIZE_ADDRESS__)
	EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// A house import while any allocation throws, once or from then on, from the material library's
// binding on to its answer: the binding is freed however the call ends, and the library is not left
// loaded in the process.
TEST_F(OutOfMemoryTest, AnImportRunningShortWhileTheLibraryWritesItsFileUnloadsIt)
{
	const std::string library = std::string(KIRVO_TEST_PLUGIN_DIR) + "/scenelib/" + Dll::LibraryFileName(21).GetUtf8();
	auto loaded = [&] {
		void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
		if (handle)
			::dlclose(handle);
		return handle != nullptr;
	};
	// The stretch from the binding's first line to the line of its answer.
	FirstLineArming arming;
	ConsoleEchoOffAtEnd echoOff;
	auto run = [&](long at, bool forGood) {
		arming = FirstLineArming{at, forGood, "Dll path:", "CreateMaterialFile:"};
		KIRVO_LEAKS_UNCHECKED();
		const bool ok = ImportArmed(arming, sw::MakeHouseScene(), "House", 0, "all");
		KIRVO_LEAKS_CHECKED();
		return ok;
	};
	ASSERT_TRUE(run(-1, false));
	const FirstLineArming whole = arming;
	ASSERT_LT(0, whole.begin);
	ASSERT_LT(whole.begin, whole.end);
	ASSERT_FALSE(loaded());
	for (const bool forGood : {false, true})
	{
		for (long at = whole.begin; at < whole.end; at += 7)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			run(at, forGood);
			ASSERT_FALSE(loaded());
		}
	}
#if defined(__SANITIZE_ADDRESS__)
	EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// A small import while any allocation throws, once or from then on, at every allocation from the
// console line that names its first polygon object to the one that names the second: the object
// and its tags (new object marker, points, polygons, UVWs, normals, phong) and its new layer are
// freed while they are not yet in the document, and no node outlives the host's reset.
TEST_F(OutOfMemoryTest, AnImportRunningShortWhileItBuildsAPolygonObjectLeavesNoNodeBehind)
{
	kirvo::host::Reset();
	const Int64 nodes = kirvo::host::GetLiveNodeCount();
	// The stretch from the first polygon object's name to the second's.
	FirstLineArming arming;
	ConsoleEchoOffAtEnd echoOff;
	auto run = [&](long at, bool forGood) {
		// Layer names longer than the host's default layer name, which a new layer takes in place.
		sw::Scene scene = SmallScene();
		for (std::string& layer : scene.layers)
			layer += " of the ground floor";
		arming = FirstLineArming{at, forGood, "Polygon Name:  ", "Polygon Name:  "};
		return ImportArmed(arming, scene, "Scene", 1);
	};
	ASSERT_TRUE(run(-1, false));
	const FirstLineArming whole = arming;
	ASSERT_LT(0, whole.begin);
	ASSERT_LT(whole.begin, whole.end);
	Int32 failed = 0;
	for (const bool forGood : {false, true})
	{
		for (long at = whole.begin; at < whole.end; ++at)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			failed += run(at, forGood) ? 0 : 1;
			kirvo::host::Reset();
			ASSERT_EQ(kirvo::host::GetLiveNodeCount(), nodes);
		}
	}
	EXPECT_GT(failed, 10);
#if defined(__SANITIZE_ADDRESS__)
	EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// An import into a new document while any allocation throws, once or from then on, in the last
// sixty allocations before the line that follows the document's making: a document not yet handed
// to the host is freed with its lists, and no node outlives the host's reset.
TEST_F(OutOfMemoryTest, AnImportRunningShortWhileItMakesItsDocumentLeavesNoNodeBehind)
{
	kirvo::host::Reset();
	const Int64 nodes = kirvo::host::GetLiveNodeCount();
	// The stretch from the loader's last line to the line that follows the document's making.
	FirstLineArming arming;
	ConsoleEchoOffAtEnd echoOff;
	auto run = [&](long at, bool forGood) {
		arming = FirstLineArming{at, forGood, "Loader: Camera cnt:", KIRVO_LINE};
		return ImportArmed(arming, SmallScene(), "Scene", 0);
	};
	ASSERT_TRUE(run(-1, false));
	const FirstLineArming whole = arming;
	ASSERT_LT(0, whole.begin);
	ASSERT_LT(whole.begin, whole.end);
	ASSERT_GT(whole.end - whole.begin, 60);
	for (const bool forGood : {false, true})
	{
		for (long at = whole.end - 60; at < whole.end; ++at)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			run(at, forGood);
			kirvo::host::Reset();
			ASSERT_EQ(kirvo::host::GetLiveNodeCount(), nodes);
		}
	}
}

} // namespace

// A texture file written while any allocation throws, once or from then on: the texture folder
// holds the whole file under its name or nothing, never a begun copy under another name.
TEST_F(OutOfMemoryTest, ATextureFileWriteRunningShortLeavesNoBegunCopy)
{
	sw::Scene scene = SmallScene();
	sw::Texture texture;
	texture.name = "Brick.jpg";
	texture.path = "Brick.jpg";
	texture.bytes = std::string(5000, 'x');
	scene.textures.push_back(texture);
	const std::string tex = folder + "/tex";
	Int32 written = 0;
	for (const bool forGood : {false, true})
	{
		for (long at = 0;; ++at)
		{
			SCOPED_TRACE("allocation " + std::to_string(at) + (forGood ? " on" : ""));
			kirvo::host::Reset();
			std::filesystem::remove_all(tex);
			std::unique_ptr<MaterialRun> run = ReadMaterialRun(scene, folder + "/Textured.KIRVO", tex);
			Filename file;
			Arm(at, forGood);
			try
			{
				run->attrib->ExtractTexture(String("Brick.jpg"), file);
			}
			catch (const std::bad_alloc&)
			{
				// Memory running short is the run's to report; here only the folder counts.
			}
			Disarm();
			run.reset();
			if (g_count <= at)
				break;
			std::vector<std::string> left;
			if (std::filesystem::exists(tex))
			{
				for (const auto& entry : std::filesystem::directory_iterator(tex))
				{
					const std::string name = entry.path().filename().string();
					if (name == "Brick.jpg" && std::filesystem::file_size(entry.path()) == 5000)
						++written;
					else
						left.push_back(name);
				}
			}
			EXPECT_EQ(left, std::vector<std::string>());
		}
	}
	EXPECT_GT(written, 0);
}

namespace {

std::string FileText(const std::string& path)
{
	std::string text;
	if (std::FILE* f = std::fopen(path.c_str(), "rb"))
	{
		char buf[4096];
		for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
			text.append(buf, n);
		std::fclose(f);
	}
	return text;
}

// World containers of presets with a mark that tells them apart.
void SetWorld(Int32 mark)
{
	kirvo::host::Reset();
	BaseContainer presets;
	presets.SetInt32(1, mark);
	presets.SetString(2, String("preset of the user"));
	BaseContainer sub;
	sub.SetFloat(3, 1.5);
	presets.SetContainer(4, sub);
	SetWorldPluginData(1027288, presets, false);
	BaseContainer other;
	other.SetString(7, String("other"));
	SetWorldPluginData(1027287, other, false);
}

Int32 WorldMark()
{
	const BaseContainer* presets = GetWorldPluginData(1027288);
	const BaseContainer* other = GetWorldPluginData(1027287);
	return presets && other ? presets->GetInt32(1) : -1;
}

} // namespace

// The host program's world file saved and loaded while any allocation throws, once or from then
// on: each answers, true or false with its reason; the file is the last whole one, nothing is left
// beside it; a load that fails leaves the world containers as they were.
TEST_F(OutOfMemoryTest, TheWorldFileRunningShortKeepsTheLastWholeOne)
{
	const std::string worldFolder = folder + "/world";
	std::filesystem::create_directories(worldFolder);
	const std::string path = worldFolder + "/kirvo-world.txt";
	std::string error;
	SetWorld(2);
	ASSERT_TRUE(kirvo::host::SaveWorldContainers(path, &error)) << error;
	const std::string second = FileText(path);
	SetWorld(1);
	ASSERT_TRUE(kirvo::host::SaveWorldContainers(path, &error)) << error;
	const std::string first = FileText(path);
	ASSERT_NE(first, second);
	Int32 saveFailed = 0;
	Int32 loadFailed = 0;
	for (const bool forGood : {false, true})
	{
		for (long at = 0;; ++at)
		{
			SCOPED_TRACE("save, allocation " + std::to_string(at) + (forGood ? " on" : ""));
			SetWorld(2);
			error.clear();
			Bool saved = false;
			Arm(at, forGood);
			EXPECT_NO_THROW(saved = kirvo::host::SaveWorldContainers(path, &error));
			Disarm();
			if (g_count <= at)
				break;
			const std::string now = FileText(path);
			if (saved)
				EXPECT_EQ(now, second);
			else
			{
				// The reason is given where memory is left to say it.
				EXPECT_TRUE(forGood || !error.empty());
				EXPECT_TRUE(now == first || now == second);
				++saveFailed;
			}
			EXPECT_EQ(std::distance(std::filesystem::directory_iterator(worldFolder), std::filesystem::directory_iterator()), 1);
			// Back to the first file for the next save.
			SetWorld(1);
			ASSERT_TRUE(kirvo::host::SaveWorldContainers(path, &error)) << error;
		}
		for (long at = 0;; ++at)
		{
			SCOPED_TRACE("load, allocation " + std::to_string(at) + (forGood ? " on" : ""));
			SetWorld(3);
			error.clear();
			Bool loaded = false;
			Arm(at, forGood);
			EXPECT_NO_THROW(loaded = kirvo::host::LoadWorldContainers(path, &error));
			Disarm();
			if (g_count <= at)
				break;
			if (loaded)
				EXPECT_EQ(WorldMark(), 1);
			else
			{
				EXPECT_TRUE(forGood || !error.empty());
				EXPECT_EQ(WorldMark(), 3);
				++loadFailed;
			}
		}
	}
	EXPECT_GT(saveFailed, 0);
	EXPECT_GT(loadFailed, 10);
}
