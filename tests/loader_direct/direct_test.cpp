// The scene loader hand-over: recognising, the world container, the target document, the hidden
// command on the main thread and the freeing of the host's load document.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "c4d.h"
#include "kirvo_host.h"
#include "kirvo_host_open.h"

#include "KIRVO_import_c4d_Direct.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Message.h"

namespace {

struct CommandCall
{
	Int64 document = 0;
	std::string fileName;
	bool onMainThread = false;
};

std::vector<CommandCall>* g_calls = nullptr;

// Stands in for the hidden import command: records the document and the stored file name.
class RecordingCommand : public CommandData
{
public:
	Bool Execute(BaseDocument* doc) override
	{
		CommandCall call;
		call.document = doc ? doc->GetHandle() : 0;
		if (const BaseContainer* bc = GetWorldPluginData(ID_WORLD_LOADER))
			call.fileName = bc->GetFilename(DIRECT_FILE_NAME).GetUtf8();
		call.onMainThread = GeIsMainThread();
		if (g_calls)
			g_calls->push_back(call);
		return true;
	}
};

// Stands in for the message plug-in and the plug-in's answer to the message it broadcasts: the
// core message closes the load document.
class ClosingMessage : public MessageData
{
public:
	Bool CoreMessage(Int32 id, const BaseContainer&) override
	{
		if (id == ID_MESSAGE_PLUGIN)
			FreeLoadDocument();
		return true;
	}
};

class DirectTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		kirvo::host::Reset();
		kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
		ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
		g_calls = &calls;
		ASSERT_TRUE(RegisterLoaderDirect());
		ASSERT_TRUE(RegisterCommandPlugin(ID_HIDDEN_IMPORT_COMMAND, String("hidden"), 0, nullptr, String(),
										  new RecordingCommand));
		folder = std::filesystem::temp_directory_path() /
				 ("kirvo_direct_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
				  std::to_string(::getpid()));
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder);
		scene = (folder / "house.kirvo").string();
		std::ofstream(scene, std::ios::binary) << "not even a scene file";
		active = GetActiveDocument();
		ASSERT_NE(active, nullptr);
		activeHandle = active->GetHandle();
	}

	void TearDown() override
	{
		g_calls = nullptr;
		kirvo::host::Reset();
		std::error_code ignored;
		std::filesystem::remove_all(folder, ignored);
	}

	// Waits up to 20 seconds for a job of the main thread to be pending.
	static void WaitForMainThreadJob()
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (kirvo::host::PendingMainThreadJobs() == 0 && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}

	// Runs the jobs of the main thread, as its event loop would, until the worker has finished.
	static void RunMainThreadJobsUntil(const std::atomic<bool>& finished)
	{
		while (!finished)
		{
			kirvo::host::RunMainThreadJobs();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		kirvo::host::RunMainThreadJobs();
	}

	static std::vector<Int32> PostedCoreMessages()
	{
		std::vector<Int32> ids;
		for (const auto& r : kirvo::host::GetPostedCoreMessages())
			ids.push_back(r.id);
		return ids;
	}

	std::vector<CommandCall> calls;
	std::filesystem::path folder;
	std::string scene;
	BaseDocument* active = nullptr;
	Int64 activeHandle = 0;
};

TEST_F(DirectTest, RecognisesByTheSuffixOnly)
{
	const UChar magic[] = "KRVOBIN";
	const struct
	{
		const char* name;
		bool recognised;
	} cases[] = {
		{"/x/house.kirvo", true}, {"/x/house.KIRVO", true}, {"/x/house.Kirvo", true},
		{"/x/house.txt", false},  {"/x/kirvo", false},       {"/x/house.kirvo.bak", false},
	};
	for (const auto& c : cases)
		EXPECT_EQ(cDirectMethod::RecognizeFile(Filename(c.name), magic, 8), c.recognised) << c.name;

	const std::string other = (folder / "house.txt").string();
	std::ofstream(other, std::ios::binary) << std::string("KRVOBIN", 8);
	EXPECT_EQ(kirvo::host::OpenSceneFile(other).result, kirvo::host::OpenResult::NotRecognised);
	EXPECT_EQ(GetWorldPluginData(ID_WORLD_LOADER), nullptr);
	EXPECT_TRUE(calls.empty());
}

TEST_F(DirectTest, OpenImportsIntoTheActiveDocumentAndFreesTheLoadDocument)
{
	const kirvo::host::OpenReport report = kirvo::host::OpenSceneFile(scene);
	ASSERT_EQ(report.result, kirvo::host::OpenResult::Ok) << report.message;
	EXPECT_EQ(report.loaderId, ID_SCENE_LOADER);
	EXPECT_EQ(report.loadCode, 0);

	// The hand-over record: file, documents as handles, merge flag.
	const BaseContainer* bc = GetWorldPluginData(ID_WORLD_LOADER);
	ASSERT_NE(bc, nullptr);
	EXPECT_EQ(bc->GetFilename(DIRECT_FILE_NAME).GetUtf8(), scene);
	EXPECT_EQ(bc->GetInt64(DIRECT_ACTIVE_DOCUMENT), activeHandle);
	EXPECT_EQ(bc->GetInt64(DIRECT_LOAD_DOCUMENT), report.loadDocument);
	EXPECT_FALSE(bc->GetBool(DIRECT_MERGE));

	// The command ran at once on the main thread, on the document that was active.
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].document, activeHandle);
	EXPECT_EQ(calls[0].fileName, scene);
	EXPECT_TRUE(calls[0].onMainThread);
	EXPECT_EQ(PostedCoreMessages(), std::vector<Int32>{ID_MESSAGE_PLUGIN});

	const std::vector<std::string> expected = {"=====================================",
											   "File Opened from File Menu: " + scene,
											   "=====================================",
											   "Not Found BaseContainer: Direct Loader",
											   "====================================="};
	EXPECT_EQ(kirvo::host::GetConsole(), expected);

	// The host listed its load document; the deferred message closes it again.
	EXPECT_TRUE(IsDocumentListed(report.loadDocument));
	EXPECT_EQ(kirvo::host::GetDocumentCount(), 2);
	EXPECT_TRUE(FreeLoadDocument());
	EXPECT_FALSE(IsDocumentListed(report.loadDocument));
	EXPECT_EQ(kirvo::host::GetDocumentCount(), 1);
	EXPECT_EQ(GetActiveDocument(), active);
	EXPECT_FALSE(FreeLoadDocument());  // nothing left to close
}

TEST_F(DirectTest, TheMessagePluginTurnsTheCoreMessageIntoTheFreeMessage)
{
	cMessage message;
	EXPECT_EQ(message.GetTimer(), 0);
	EXPECT_TRUE(message.OnCoreMessage(ID_MESSAGE_PLUGIN, BaseContainer()));
	EXPECT_TRUE(message.OnCoreMessage(4711, BaseContainer()));
}

TEST_F(DirectTest, ASecondLoadFindsTheContainerAndOverwritesIt)
{
	ASSERT_EQ(kirvo::host::OpenSceneFile(scene).result, kirvo::host::OpenResult::Ok);
	ASSERT_TRUE(FreeLoadDocument());
	kirvo::host::ClearConsole();
	const std::string second = (folder / "barn.KIRVO").string();
	std::ofstream(second, std::ios::binary) << "x";
	const kirvo::host::OpenReport report = kirvo::host::OpenSceneFile(second);
	ASSERT_EQ(report.result, kirvo::host::OpenResult::Ok);
	EXPECT_EQ(kirvo::host::GetConsole().size(), 3u);
	EXPECT_EQ(GetWorldPluginData(ID_WORLD_LOADER)->GetFilename(DIRECT_FILE_NAME).GetUtf8(), second);
	EXPECT_EQ(GetWorldPluginData(ID_WORLD_LOADER)->GetInt64(DIRECT_LOAD_DOCUMENT), report.loadDocument);
}

TEST_F(DirectTest, MergeImportsIntoTheActiveDocumentAndClosesNothing)
{
	const kirvo::host::OpenReport report = kirvo::host::OpenSceneFile(scene, true);
	ASSERT_EQ(report.result, kirvo::host::OpenResult::Ok);
	EXPECT_EQ(report.loadDocument, activeHandle);
	EXPECT_TRUE(GetWorldPluginData(ID_WORLD_LOADER)->GetBool(DIRECT_MERGE));
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].document, activeHandle);
	EXPECT_TRUE(PostedCoreMessages().empty());
	// Even a stray free message never closes the document the import went into.
	EXPECT_FALSE(FreeLoadDocument());
	EXPECT_TRUE(IsDocumentListed(activeHandle));
	EXPECT_EQ(kirvo::host::GetDocumentCount(), 1);
}

TEST_F(DirectTest, LoadFromAnotherThreadWaitsForTheMainThreadJob)
{
	kirvo::host::OpenReport report;
	std::atomic<bool> finished{false};
	std::thread worker([&] {
		report = kirvo::host::OpenSceneFile(scene);
		finished = true;
	});
	// The open blocks until the main thread has run its jobs.
	WaitForMainThreadJob();
	ASSERT_GE(kirvo::host::PendingMainThreadJobs(), 1);
	EXPECT_TRUE(calls.empty());
	EXPECT_FALSE(finished);
	RunMainThreadJobsUntil(finished);
	worker.join();
	ASSERT_EQ(report.result, kirvo::host::OpenResult::Ok);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_TRUE(calls[0].onMainThread);
	EXPECT_EQ(calls[0].document, activeHandle);
}

// Two loads on threads of the host's, the second stored before the main thread ran the first
// one's job: each job imports its own file.
TEST_F(DirectTest, TwoLoadsOnOtherThreadsImportEachItsOwnFile)
{
	const std::string second = (folder / "garden.kirvo").string();
	std::ofstream(second, std::ios::binary) << "x";
	BaseDocument* loadA = BaseDocument::Alloc();
	BaseDocument* loadB = BaseDocument::Alloc();
	ASSERT_NE(loadA, nullptr);
	ASSERT_NE(loadB, nullptr);
	std::thread first([&] { cDirectMethod::LoadFile(Filename(scene.c_str()), loadA, 0); });
	WaitForMainThreadJob();
	std::thread other([&] { cDirectMethod::LoadFile(Filename(second.c_str()), loadB, 0); });
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (kirvo::host::PendingMainThreadJobs() < 2 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	ASSERT_EQ(kirvo::host::PendingMainThreadJobs(), 2);
	EXPECT_EQ(kirvo::host::RunMainThreadJobs(), 2);
	first.join();
	other.join();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].fileName, scene);
	EXPECT_EQ(calls[1].fileName, second);
	for (const CommandCall& call : calls)
		EXPECT_EQ(call.document, activeHandle);
	BaseDocument::Free(loadA);
	BaseDocument::Free(loadB);
}

// Opens on a thread of the host's while the main thread runs its event loop (main-thread jobs,
// then core messages) and works on the document list: every load document is closed again, the
// document the user had stays active, and nothing is left pending.
TEST_F(DirectTest, OpensOnAnotherThreadDuringTheEventLoopLeaveNoLoadDocument)
{
	ASSERT_TRUE(RegisterMessagePlugin(ID_MESSAGE_PLUGIN, String(), 0, new ClosingMessage));
	for (int round = 0; round < 20; ++round)
	{
		std::atomic<bool> finished{false};
		kirvo::host::OpenReport report;
		std::thread worker([&] {
			report = kirvo::host::OpenSceneFile(scene);
			finished = true;
		});
		while (!finished)
		{
			kirvo::host::RunMainThreadJobs();
			kirvo::host::DeliverCoreMessages();
			BaseDocument* scratch = BaseDocument::Alloc();
			InsertBaseDocument(scratch);
			active->InsertObject(BaseObject::Alloc(Onull), nullptr, nullptr);
			KillDocument(scratch);
		}
		worker.join();
		kirvo::host::RunMainThreadJobs();
		kirvo::host::DeliverCoreMessages();
		ASSERT_EQ(report.result, kirvo::host::OpenResult::Ok) << report.message;
		ASSERT_EQ(calls.size(), size_t(round + 1));
		EXPECT_EQ(calls.back().document, activeHandle);
		EXPECT_FALSE(IsDocumentListed(report.loadDocument)) << "round " << round;
		EXPECT_EQ(kirvo::host::GetDocumentCount(), 1) << "round " << round;
		EXPECT_EQ(GetActiveDocument(), active) << "round " << round;
		EXPECT_EQ(kirvo::host::PendingMainThreadJobs(), 0);
	}
}

TEST_F(DirectTest, AClosedActiveDocumentIsReplacedByANewOne)
{
	kirvo::host::OpenReport report;
	std::atomic<bool> finished{false};
	std::thread worker([&] {
		report = kirvo::host::OpenSceneFile(scene);
		finished = true;
	});
	// The host makes its load document on the main thread; then the loader's job waits.
	WaitForMainThreadJob();
	EXPECT_EQ(kirvo::host::RunMainThreadJobs(), 1);
	WaitForMainThreadJob();
	ASSERT_EQ(GetWorldPluginData(ID_WORLD_LOADER)->GetInt64(DIRECT_ACTIVE_DOCUMENT), activeHandle);
	// The user closes the document before the job runs.
	BaseDocument* doomed = active;
	KillDocument(doomed);
	RunMainThreadJobsUntil(finished);
	worker.join();
	ASSERT_EQ(report.result, kirvo::host::OpenResult::Ok);

	ASSERT_EQ(calls.size(), 1u);
	const Int64 fresh = calls[0].document;
	EXPECT_NE(fresh, activeHandle);
	EXPECT_NE(fresh, report.loadDocument);
	EXPECT_TRUE(IsDocumentListed(fresh));
	EXPECT_EQ(PostedCoreMessages(), std::vector<Int32>{ID_MESSAGE_PLUGIN});
	EXPECT_TRUE(FreeLoadDocument());
	EXPECT_EQ(kirvo::host::GetDocumentCount(), 1);
	EXPECT_EQ(GetActiveDocument()->GetHandle(), fresh);
}

TEST_F(DirectTest, HiddenImportMessageRunsOnTheActiveDocumentAndClosesTheLoadDocument)
{
	EXPECT_FALSE(RunHiddenImportOnLoadedDocument());  // no hand-over yet

	BaseDocument* load = BaseDocument::Alloc();
	ASSERT_NE(load, nullptr);
	InsertBaseDocument(load);
	BaseContainer bc;
	bc.SetFilename(DIRECT_FILE_NAME, Filename(scene.c_str()));
	bc.SetInt64(DIRECT_ACTIVE_DOCUMENT, activeHandle);
	bc.SetInt64(DIRECT_LOAD_DOCUMENT, load->GetHandle());
	bc.SetBool(DIRECT_MERGE, false);
	SetWorldPluginData(ID_WORLD_LOADER, bc, false);
	const Int64 loadHandle = load->GetHandle();

	EXPECT_TRUE(RunHiddenImportOnLoadedDocument());
	EXPECT_FALSE(IsDocumentListed(loadHandle));
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].document, activeHandle);
	EXPECT_EQ(GetActiveDocument(), active);
}

TEST_F(DirectTest, DocumentsClosedMeanwhileAreNeverTouched)
{
	EXPECT_FALSE(IsDocumentListed(0));
	EXPECT_TRUE(IsDocumentListed(activeHandle));
	BaseContainer bc;
	bc.SetInt64(DIRECT_ACTIVE_DOCUMENT, activeHandle);
	bc.SetInt64(DIRECT_LOAD_DOCUMENT, activeHandle + 100000);  // a handle that names no document
	SetWorldPluginData(ID_WORLD_LOADER, bc, false);
	EXPECT_FALSE(FreeLoadDocument());
	EXPECT_EQ(ResolveLoadTargetDocument(true), active);
	EXPECT_EQ(kirvo::host::GetDocumentCount(), 1);
}

} // namespace
