// Cancel question, progress, help, byte-file wrappers, message boxes, updater and import commands.
#include <fstream>

#include "plugin_fixture.h"

#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Help.h"
#include "KIRVO_import_c4d_Updater.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Util.h"

namespace {

// These three lines are printed each time Esc raises the cancel question, whatever the answer.
const std::vector<std::string> kCancelLines = {"=====================================", "CANCELED",
											   "====================================="};

// Expectations load the shipped string resource, so they follow the table rather than fixed
// wording.
std::string Text(Int32 id)
{
	return GeLoadString(id).GetUtf8();
}

class ServicesTest : public PluginTest
{
protected:
	void SetUp() override
	{
		PluginTest::SetUp();
		// The updater asks no server here, whatever address the build names.
		BaseContainer updater;
		// An empty address keeps the updater from asking a server. The updater command and
		// ShowError(10007) then report a failed check with text 21002.
		updater.SetString(UPDATER_ADDRESS, String());
		SetWorldPluginData(ID_UPDATER_SETTINGS, updater, false);
	}

	std::string TempFile(const std::string& name, const std::string& bytes)
	{
		// Writing inside the per-test empty folder lets TearDown delete the file; as a side
		// effect, the plug-in path points at that folder from here on.
		UseEmptyPluginFolder();
		std::string path = emptyFolder + "/" + name;
		std::ofstream(path, std::ios::binary) << bytes;
		return path;
	}
};

} // namespace

TEST_F(ServicesTest, CancelQuestionOnEsc)
{
	// No key: no question.
	EXPECT_FALSE(IsImportCancelled());
	EXPECT_TRUE(Console().empty());

	// Another key: no question either.
	kirvo::host::PushKey(KEY_ENTER);
	EXPECT_FALSE(IsImportCancelled());
	EXPECT_TRUE(Console().empty());

	// Esc, then no: the import goes on.
	kirvo::host::ClearPromptLog();
	// Answers are queued before the call: the check consumes the Esc key and then the answer to
	// its question.
	kirvo::host::PushEsc();
	kirvo::host::PushNo();
	EXPECT_FALSE(IsImportCancelled());
	EXPECT_EQ(Console(), kCancelLines);
	std::vector<kirvo::host::PromptRecord> log = kirvo::host::GetPromptLog();
	ASSERT_FALSE(log.empty());
	EXPECT_EQ(log.back().kind, "question");
	EXPECT_EQ(log.back().type, 36);
	EXPECT_EQ(log.back().text, Text(14000));
	EXPECT_EQ(log.back().answer, GEMB_R_NO);
	// Answering no cancels nothing and sends no event; answering yes below sends exactly one.
	EXPECT_EQ(kirvo::host::GetEventCount(), 0);

	// Asked again later: Esc, then yes cancels and requests an update.
	kirvo::host::ClearConsole();
	kirvo::host::PushEsc();
	kirvo::host::PushYes();
	EXPECT_TRUE(IsImportCancelled());
	EXPECT_EQ(Console(), kCancelLines);
	EXPECT_EQ(kirvo::host::GetPromptLog().back().answer, GEMB_R_YES);
	EXPECT_EQ(kirvo::host::GetEventCount(), 1);
	// An empty queue shows that each queued key and answer was consumed, with none left for later
	// checks.
	EXPECT_EQ(kirvo::host::PendingAnswers(), 0u);
}

TEST_F(ServicesTest, ProgressPercent)
{
	struct Case
	{
		Int32 current, total, percent;
	};
	// Percent is current times 100 over total, rounded down: 2 of 3 gives 66, not 67. A zero or
	// negative total gives 0, 2000000000 of 1 reads 100 although 2000000000 times 100 does not fit
	// an Int32, and -3 of 3 reads 0.
	const Case cases[] = {
		{1, 3, 33}, {3, 3, 100}, {2, 3, 66}, {0, 5, 0}, {0, 0, 0}, {7, 0, 0}, {1, -4, 0},
		// Out of range: clamped to the bar, never an overflow.
		{2000000000, 1, 100}, {-3, 3, 0},
	};
	for (const Case& c : cases)
	{
		SetProgressPercent(c.current, c.total);
		EXPECT_EQ(kirvo::host::GetStatusBar().percent, c.percent) << c.current << " of " << c.total;
	}
}

TEST_F(ServicesTest, ByteFileWrappers)
{
	// Eight bytes hold two Int32 values; the reads below show they are taken little-endian, as 1
	// then 2.
	const std::string path = TempFile("bytes.bin", std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8));
	BaseFile* file = BaseFile::Alloc();
	ASSERT_NE(file, nullptr);
	ASSERT_TRUE(OpenFileForRead(file, Filename(path.c_str())));
	Int32 value = 0;
	EXPECT_TRUE(file->ReadInt32(&value));
	EXPECT_EQ(value, 1);
	SeekFile(file, 4);
	EXPECT_TRUE(file->ReadInt32(&value));
	EXPECT_EQ(value, 2);
	SeekFile(file, 0);
	EXPECT_TRUE(file->ReadInt32(&value));
	EXPECT_EQ(value, 1);
	EXPECT_EQ(GetFileError(file), 0);
	// A seek to 9, past the 8-byte end, sets FILEERROR_SEEK; the earlier seeks within the file
	// left the error at 0.
	SeekFile(file, 9);
	EXPECT_EQ(GetFileError(file), FILEERROR_SEEK);
	file->Close();

	EXPECT_FALSE(OpenFileForRead(file, Filename((path + ".missing").c_str())));
	EXPECT_EQ(GetFileError(file), FILEERROR_OPEN);
	ASSERT_TRUE(OpenFileForWrite(file, Filename((path + ".out").c_str())));
	EXPECT_TRUE(file->WriteInt32(1));
	file->Close();
	BaseFile::Free(file);
	EXPECT_EQ(GetFileError(nullptr), FILEERROR_INVALID);
	// With a null file the open returns false before reaching the host, which is why it adds no
	// entry to the opened list.
	EXPECT_FALSE(OpenFileForRead(nullptr, Filename(path.c_str())));

	const std::vector<kirvo::host::OpenedFile> opened = kirvo::host::GetOpenedFiles();
	// Three opens are recorded: the first read, the failed read of the missing file, and the
	// write.
	ASSERT_EQ(opened.size(), 3u);
	const Int32 modes[] = {FILEOPEN_READ, FILEOPEN_READ, FILEOPEN_WRITE};
	for (size_t i = 0; i < opened.size(); ++i)
	{
		EXPECT_EQ(opened[i].mode, modes[i]);
		EXPECT_EQ(opened[i].errorDialog, 0);
		// Every open passes the same arguments: no error dialog, order 2, and fixed type and
		// creator values.
		EXPECT_EQ(opened[i].order, 2);
		EXPECT_EQ(opened[i].type, 1127498819);
		EXPECT_EQ(opened[i].creator, 1127498801);
	}
	std::ifstream written(path + ".out", std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
	EXPECT_EQ(bytes, std::string("\x01\x00\x00\x00", 4));
}

TEST_F(ServicesTest, MessageBoxesAndFileSelector)
{
	ShowErrorBox(String("e"));
	ShowWarningBox(String("w"));
	ShowInfoBox(String("i"));
	kirvo::host::PushFile("/tmp/house.KIRVO");
	Filename chosen;
	EXPECT_TRUE(SelectFileForImport(chosen, String("Pick")));
	EXPECT_EQ(chosen.GetUtf8(), "/tmp/house.KIRVO");
	kirvo::host::PushCancel();
	Filename none;
	EXPECT_FALSE(SelectFileForImport(none, String("Pick")));

	const std::vector<kirvo::host::PromptRecord> log = kirvo::host::GetPromptLog();
	// Five records: three message boxes, each kind with its own type value, and two file
	// selectors, the second cancelled.
	ASSERT_EQ(log.size(), 5u);
	EXPECT_EQ(log[0].type, 16);
	EXPECT_EQ(log[1].type, 48);
	EXPECT_EQ(log[2].type, 64);
	EXPECT_EQ(log[3].kind, "fileselect");
	EXPECT_EQ(log[3].type, FILESELECTTYPE_SCENES);
	EXPECT_EQ(log[3].text, "Pick");
}

TEST_F(ServicesTest, HelpOpensTheManual)
{
	// The manual in the plug-in folder is handed to the host to open, and no prompt is shown.
	EXPECT_TRUE(cOpenHelp::RunCommand());
	ASSERT_EQ(kirvo::host::GetExecutedFiles().size(), 1u);
	EXPECT_EQ(kirvo::host::GetExecutedFiles()[0], std::string(KIRVO_TEST_PLUGIN_DIR) + "/ArchiCAD-C4D_Manual.htm");
	EXPECT_TRUE(kirvo::host::GetPromptLog().empty());
}

TEST_F(ServicesTest, HelpWithoutManualShowsWarning)
{
	UseEmptyPluginFolder();
	// Without a manual the command still returns true but only shows a warning with text 17002.
	EXPECT_TRUE(cOpenHelp::RunCommand());
	EXPECT_TRUE(kirvo::host::GetExecutedFiles().empty());
	const std::vector<kirvo::host::PromptRecord> log = kirvo::host::GetPromptLog();
	ASSERT_EQ(log.size(), 1u);
	EXPECT_EQ(log[0].type, 48);
	EXPECT_EQ(log[0].text, Text(17002));
}

TEST_F(ServicesTest, UpdaterCommandReportsFailedCheck)
{
	cCommandUpdater updater;
	// The updater command stops running threads once, reports the failed check, and shows the busy
	// cursor before restoring the normal one last.
	EXPECT_TRUE(updater.Execute(nullptr));
	EXPECT_EQ(kirvo::host::GetStopThreadsCount(), 1);
	const std::vector<kirvo::host::PromptRecord> log = kirvo::host::GetPromptLog();
	ASSERT_EQ(log.size(), 1u);
	EXPECT_EQ(log[0].type, 16);
	EXPECT_EQ(log[0].text, Text(21002));
	const std::vector<Int32> cursor = kirvo::host::GetMouseHistory();
	ASSERT_GE(cursor.size(), 2u);
	EXPECT_EQ(cursor[cursor.size() - 2], MOUSE_BUSY);
	EXPECT_EQ(cursor.back(), MOUSE_NORMAL);
}

TEST_F(ServicesTest, ErrorBoxShowsTheTextOfTheCode)
{
	struct Case
	{
		Int32 code;
		Int32 text;
	};
	// Negative codes map to their own texts: -1 to 10800, -8 to 10807, -104 to 10811, -105 to
	// 10812 and -100 to 10808. Positive codes are their own text ids.
	const Case cases[] = {{-1, 10800}, {-8, 10807}, {-104, 10811}, {-105, 10812}, {-100, 10808},
						  {10019, 10019}, {14001, 14001}, {10006, 10006}};
	for (const Case& c : cases)
	{
		EXPECT_EQ(ImportFailureText(c.code), c.text);
		kirvo::host::ClearPromptLog();
		EXPECT_TRUE(Controller::ShowError(c.code));
		const std::vector<kirvo::host::PromptRecord> log = kirvo::host::GetPromptLog();
		ASSERT_EQ(log.size(), 1u) << c.code;
		EXPECT_EQ(log[0].type, 48);
		EXPECT_EQ(log[0].text, Text(c.text));
		EXPECT_FALSE(log[0].text.empty()) << c.code;
	}

	// An unknown file version: the warning, then the update check.
	kirvo::host::ClearPromptLog();
	// Code 10007 shows its warning first, then the failed update check, giving two prompts.
	EXPECT_TRUE(Controller::ShowError(10007));
	const std::vector<kirvo::host::PromptRecord> log = kirvo::host::GetPromptLog();
	ASSERT_EQ(log.size(), 2u);
	EXPECT_EQ(log[0].type, 48);
	EXPECT_EQ(log[0].text, Text(10007));
	EXPECT_EQ(log[1].type, 16);
	EXPECT_EQ(log[1].text, Text(21002));
}

TEST_F(ServicesTest, ShippedStringTableHoldsEveryNamedText)
{
	std::vector<Int32> ids = {13000, 13001, 13002, 13003, 13004, 13005, 13008, 14000, 14001, 14900, 14901, 14904,
							  15000, 15001, 15002, 15003, 16001, 16002, 16003, 16004, 17002, 18000, 18001, 19000,
							  19001, 21000, 21001, 21002, 21003, 42000, 10059};
	// Run codes, read error texts and status texts.
	for (Int32 id = 10001; id <= 10043; ++id)
	{
		// Ids 10010 and 10029 are left out of the run-code range.
		if (id != 10010 && id != 10029)
			ids.push_back(id);
	}
	for (Int32 id = 10800; id <= 10812; ++id)
		ids.push_back(id);
	for (Int32 id = 10900; id <= 10910; ++id)
		ids.push_back(id);
	for (Int32 id : ids)
		EXPECT_FALSE(Text(id).empty()) << id;
	// The names that the start-up failure lines print.
	const std::pair<Int32, const char*> names[] = {
		{16001, "IDS_IMPORTNAME"},	{16003, "IDS_STATUSCLICK"},	  {18000, "IDS_SORTERNAME"},	 {18001, "IDS_SORTERSTATUS"},
		{19000, "IDS_CLEANERNAME"}, {19001, "IDS_CLEANERSTATUS"}, {21000, "IDS_UPDATERNAME"}, {21001, "IDS_UPDATERSTATUS"},
	};
	// These resource names must match exactly, because the start-up failure lines print them.
	for (const auto& [id, name] : names)
		EXPECT_EQ(GeGetStringResourceName(id).GetUtf8(), name) << id;
}

TEST_F(ServicesTest, ImportCommandPrintsItsHeaderAndReportsTheRun)
{
	// With no file queued the selector counts as cancelled and the command returns false. Before
	// that it prints its header and stops running threads once.
	EXPECT_FALSE(cCommandPluginKIRVO::RunCommand(nullptr));
	const std::vector<std::string> header = {"=====================================", "File Opened from Plugins Menu",
											 "====================================="};
	EXPECT_EQ(Console(), header);
	EXPECT_EQ(kirvo::host::GetStopThreadsCount(), 1);
	// The file selector (nothing queued: cancelled), then the text of 14001 in a warning box.
	ASSERT_EQ(kirvo::host::GetPromptLog().size(), 2u);
	EXPECT_EQ(kirvo::host::GetPromptLog()[0].kind, "fileselect");
	EXPECT_EQ(kirvo::host::GetPromptLog()[1].type, 48);

	// The hidden command prints nothing of its own.
	kirvo::host::ClearConsole();
	// The hidden command returns false as well, but adds no console line.
	EXPECT_FALSE(cCommandPluginHideKIRVO::RunCommand(nullptr));
	EXPECT_TRUE(Console().empty());
}
