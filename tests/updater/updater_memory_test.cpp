// The updater command while memory runs short: the allocations of the test's own thread throw (this
// file replaces the global operator new; the loopback server's threads are never failed), or the
// host's allocations answer nothing. Whatever fails, the command answers the host, the cursor is
// normal again, no copy of the version file stays, and a check that could not start says so.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "KIRVO_import_c4d_Updater.h"
#include "UpdaterSupport.h"

namespace {

// Allocations of the arming thread counted from the arming on; number `failAt` and, when `failAll`,
// every later one throws (or answers nullptr for the nothrow forms).
thread_local bool t_armed = false;
thread_local long t_count = 0;
thread_local long t_failAt = -1;
thread_local bool t_failAll = false;

void* Allocate(std::size_t size)
{
	if (t_armed)
	{
		const long n = t_count++;
		if (n == t_failAt || (t_failAll && n > t_failAt))
			return nullptr;
	}
	return std::malloc(size ? size : 1);
}

} // namespace

#include "ReplacedNew.h"

namespace {

class UpdaterMemoryTest : public UpdaterTest
{
protected:
	struct Outcome
	{
		bool started = false;  // the check turned the busy cursor on
		std::vector<std::string> boxes;
		bool dialog = false;
		Int32 pendingHostFailures = 0;  // of those set up, not spent
	};

	// Runs the updater command with `fail` set up just before it; the update dialog, when it opens,
	// is closed by its window.
	template <class Fail>
	Outcome Run(Fail&& fail)
	{
		kirvo::host::ClearPromptLog();
		const size_t cursorCalls = kirvo::host::GetMouseHistory().size();
		kirvo::host::PushAnswer(kirvo::host::Answer(kirvo::host::AnswerKind::DialogClose));
		cCommandUpdater command;
		fail();
		EXPECT_NO_THROW(command.Execute(nullptr));
		t_armed = false;
		Outcome outcome;
		outcome.pendingHostFailures = kirvo::host::PendingAllocationFailures();
		kirvo::host::FailAllocations(0, 0);
		kirvo::host::ClearAnswers();
		outcome.started = kirvo::host::GetMouseHistory().size() > cursorCalls;
		for (const kirvo::host::PromptRecord& p : kirvo::host::GetPromptLog())
		{
			if (p.kind == "box")
				outcome.boxes.push_back(p.text);
			else if (p.kind == "dialog")
				outcome.dialog = true;
		}
		EXPECT_NE(kirvo::host::GetMouseCursor(), MOUSE_BUSY);
		EXPECT_FALSE(std::filesystem::exists(LocalFile()));
		return outcome;
	}
};

// Any allocation of the command's thread throws, once or from then on, in checks that end with the
// update dialog and with the information box.
TEST_F(UpdaterMemoryTest, ThrowingAllocationsLeaveNoBusyCursorNoCopyAndNoSilence)
{
	for (const char* route : {"newer", "same"})
	{
		UseServer(Servers().server->Address() + "/" + route);
		Int32 told = 0;
		for (const bool forGood : {false, true})
		{
			for (long at = 0;; ++at)
			{
				SCOPED_TRACE(std::string(route) + ", allocation " + std::to_string(at) + (forGood ? " on" : ""));
				const Outcome outcome = Run([&] {
					t_count = 0;
					t_failAt = at;
					t_failAll = forGood;
					t_armed = true;
				});
				if (t_count <= at)
					break;
				// A check that could not even start tells that it failed, where the box can be shown.
				if (!outcome.started && !forGood)
				{
					EXPECT_EQ(outcome.boxes, std::vector<std::string>{Text(21002)});
					++told;
				}
			}
		}
		EXPECT_GT(told, 5) << route;
	}
}

// The host's allocations answer nothing, once or from then on: the check shows its verdict, fails
// with its box, or, when the update dialog cannot be made, shows nothing.
TEST_F(UpdaterMemoryTest, FailedHostAllocationsGiveAVerdictOrNothing)
{
	for (const char* route : {"newer", "same"})
	{
		UseServer(Servers().server->Address() + "/" + route);
		for (const Int32 count : {1, 1 << 30})
		{
			for (Int32 at = 0;; ++at)
			{
				SCOPED_TRACE(std::string(route) + ", host allocation " + std::to_string(at) + (count > 1 ? " on" : ""));
				const Outcome outcome = Run([&] { kirvo::host::FailAllocations(at, count); });
				EXPECT_TRUE(outcome.started);
				EXPECT_LE(outcome.boxes.size() + (outcome.dialog ? 1 : 0), 1u);
				for (const std::string& box : outcome.boxes)
					EXPECT_TRUE(box == Text(21002) || box == Text(21003)) << box;
				if (outcome.pendingHostFailures == count)
					break;
			}
		}
	}
}

} // namespace
