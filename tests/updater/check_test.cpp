// The update check and the update dialog against the loopback server: every answer of the server
// gives its verdict, and only https addresses of the version file are ever opened.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Updater.h"
#include "kirvo_host_dialog.h"
#include "UpdaterSupport.h"

namespace {

using kirvo::host::PromptRecord;

// The three outcomes of one check, told apart by the single prompt each leaves in the host's log.
enum class Verdict
{
	Failed,   // stop box 21002, no console line
	Current,  // information box 21003
	Offer,    // the update dialog
};

// Console lines expected for a newer server version, the same version, and a server version below
// the local one.
const char* const kOlder = "Network Version: You are running an OLD version, Updating...";
const char* const kNewest = "Network Version: You already have the newest version";
const char* const kBigger = "Network Version: Bigger! Interesting";

class CheckTest : public UpdaterTest
{
protected:
	// Runs the updater command; the update dialog, when it opens, is driven by `driver` and then
	// closed by its window.
	Bool RunCommand(std::function<void(GeDialog&)> driver = nullptr)
	{
		kirvo::host::ClearPromptLog();
		kirvo::host::ClearConsole();
		kirvo::host::SetDialogDriver(std::move(driver));
		// The queued DialogClose answer closes the update dialog after the driver has run; the
		// driver and answers are cleared afterwards so the next run starts empty.
		kirvo::host::PushAnswer(kirvo::host::Answer(kirvo::host::AnswerKind::DialogClose));
		cCommandUpdater command;
		// Execute's result is returned: the tests expect true after a box and after a download,
		// and false when the dialog is closed without one.
		const Bool result = command.Execute(nullptr);
		kirvo::host::SetDialogDriver(nullptr);
		kirvo::host::ClearAnswers();
		return result;
	}

	void ExpectVerdict(Verdict verdict, const char* consoleLine)
	{
		const std::vector<PromptRecord> log = kirvo::host::GetPromptLog();
		// An ASSERT inside a helper ends only the helper, not the test, so the calling test's
		// later checks still run.
		ASSERT_EQ(log.size(), 1u);
		switch (verdict)
		{
			case Verdict::Failed:
				EXPECT_EQ(log[0].kind, "box");
				EXPECT_EQ(log[0].type, GEMB_OK | GEMB_ICONSTOP);
				EXPECT_EQ(log[0].text, Text(21002));
				break;
			case Verdict::Current:
				EXPECT_EQ(log[0].kind, "box");
				EXPECT_EQ(log[0].type, GEMB_OK | GEMB_ICONASTERISK);
				EXPECT_EQ(log[0].text, Text(21003));
				break;
			case Verdict::Offer:
				EXPECT_EQ(log[0].kind, "dialog");
				break;
		}
		const std::vector<std::string> console = kirvo::host::GetConsole();
		if (consoleLine)
			EXPECT_EQ(console, std::vector<std::string>{consoleLine});
		else
			EXPECT_TRUE(console.empty());
		// The busy cursor during the check, the normal one for the verdict.
		const std::vector<Int32> cursor = kirvo::host::GetMouseHistory();
		// The history must start busy and then normal; entries after those two are not checked.
		ASSERT_GE(cursor.size(), 2u);
		EXPECT_EQ(cursor[0], MOUSE_BUSY);
		EXPECT_EQ(cursor[1], MOUSE_NORMAL);
	}
};

// One table case: a label for SCOPED_TRACE, the address built when the row runs, the expected
// verdict and the expected console line, or null for none.
struct Row
{
	const char* what;
	std::function<std::string()> address;
	Verdict verdict;
	const char* console;
};

// E.g. route "newer" gives the server's address plus "/newer", below which the version file path
// reaches the /newer/ route.
std::string On(const tlstest::HttpsServer& server, const char* route)
{
	return server.Address() + "/" + route;
}

TEST_F(CheckTest, EachAnswerOfTheServerGivesItsVerdict)
{
	Loopback& s = Servers();
	const Row rows[] = {
		{"a newer version", [&] { return On(*s.server, "newer"); }, Verdict::Offer, kOlder},
		{"version 3, keys in another order, CR LF", [&] { return On(*s.server, "three"); }, Verdict::Offer, kOlder},
		{"the same version", [&] { return On(*s.server, "same"); }, Verdict::Current, kNewest},
		{"2.6 is 2.60", [&] { return On(*s.server, "short"); }, Verdict::Current, kNewest},
		{"2.605 is truncated to 2.60", [&] { return On(*s.server, "truncated"); }, Verdict::Current, kNewest},
		{"an older version", [&] { return On(*s.server, "older"); }, Verdict::Current, kBigger},
		{"a page that is no version file", [&] { return On(*s.server, "page"); }, Verdict::Failed, nullptr},
		{"a version that is no number", [&] { return On(*s.server, "word"); }, Verdict::Failed, nullptr},
		{"no version", [&] { return On(*s.server, "noversion"); }, Verdict::Failed, nullptr},
		{"an oversized file", [&] { return On(*s.server, "big"); }, Verdict::Failed, nullptr},
		{"an oversized file without a length", [&] { return On(*s.server, "bigchunked"); }, Verdict::Failed, nullptr},
		{"a body that the clean close ends", [&] { return On(*s.server, "untilclose"); }, Verdict::Offer, kOlder},
		{"a body that a reset ends", [&] { return On(*s.server, "reset"); }, Verdict::Failed, nullptr},
		{"an oversized body that the close ends", [&] { return On(*s.server, "biguntilclose"); }, Verdict::Failed, nullptr},
		{"HTTP 404 with a version in its page", [&] { return On(*s.server, "missing"); }, Verdict::Failed, nullptr},
		{"HTTP 500", [&] { return On(*s.server, "failing"); }, Verdict::Failed, nullptr},
		{"a body cut short by a closed connection", [&] { return On(*s.server, "cutshort"); }, Verdict::Failed, nullptr},
		{"a body cut short by a stream reset, from a server that prefers HTTP/2", [&] { return On(*s.http2, "newer"); }, Verdict::Failed, nullptr},
		{"a redirection to plain http", [&] { return On(*s.server, "toplain"); }, Verdict::Failed, nullptr},
		{"a redirection to https", [&] { return On(*s.server, "moved"); }, Verdict::Failed, nullptr},
		{"a certificate of another CA", [&] { return On(*s.untrusted, "newer"); }, Verdict::Failed, nullptr},
		{"a certificate for another host", [&] { return On(*s.wrongName, "newer"); }, Verdict::Failed, nullptr},
		{"an expired certificate", [&] { return On(*s.expired, "newer"); }, Verdict::Failed, nullptr},
		{"nothing listens", [&] { return "https://127.0.0.1:" + std::to_string(tlstest::ClosedPort()); }, Verdict::Failed, nullptr},
	};
	for (const Row& row : rows)
	{
		// SCOPED_TRACE labels any failure with the row's text; each row rewrites the settings
		// while the host set up by SetUp stays the same.
		SCOPED_TRACE(row.what);
		UseServer(row.address());
		RunCommand();
		ExpectVerdict(row.verdict, row.console);
		EXPECT_TRUE(kirvo::host::GetOpenedWebAddresses().empty());
		EXPECT_FALSE(std::filesystem::exists(LocalFile()));
	}
}

TEST_F(CheckTest, AStalledServerFailsAtTheTimeOut)
{
	// 300 ms time-outs against a route that never answers until the server stops; the 4 s bound
	// shows that the client's own time-out ended the request.
	UseServer(On(*Servers().server, "stall"), 300);
	const auto start = std::chrono::steady_clock::now();
	EXPECT_TRUE(RunCommand());
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
	ExpectVerdict(Verdict::Failed, nullptr);
	EXPECT_FALSE(std::filesystem::exists(LocalFile()));
}

TEST_F(CheckTest, NoUsableServerAddressMakesNoRequest)
{
	Loopback& s = Servers();
	const std::string port = std::to_string(s.server->Port());
	// Compared after the loop: none of these addresses (empty, plain http, no scheme, a blank, a
	// query, no host, a 200-character path) may open even a TCP connection.
	const int before = s.server->Connections();
	for (const std::string& address : std::vector<std::string>{std::string(), "http://127.0.0.1:" + port + "/newer", "127.0.0.1:" + port + "/newer",
		  "https://127.0.0.1:" + port + "/new er", "https://127.0.0.1:" + port + "/newer?x",
		  "https:///newer", "https://127.0.0.1:" + port + "/" + std::string(200, 'n')})
	{
		SCOPED_TRACE(address);
		UseServer(address);
		EXPECT_TRUE(RunCommand());
		ExpectVerdict(Verdict::Failed, nullptr);
	}
	// Without any setting the build's address holds: none.
	kirvo::host::Reset();
	// Only the resources and the home folder are restored, so the command runs with no updater
	// settings at all.
	ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
	kirvo::host::SetHomeFolder(home);
	EXPECT_TRUE(RunCommand());
	ExpectVerdict(Verdict::Failed, nullptr);
	EXPECT_EQ(s.server->Connections(), before);
	// No preferences folder in home shows that the failed checks wrote nothing there.
	EXPECT_FALSE(std::filesystem::exists(home + "/.kirvo-host"));
}

TEST_F(CheckTest, TheDialogShowsTheOfferAndDownloadOpensTheAddress)
{
	const std::string base = On(*Servers().server, "newer");
	// The address is given with a trailing slash, yet the expected changelog link joins base and
	// its path with a single slash.
	UseServer(base + "/");
	std::vector<std::string> shown;
	std::vector<BitmapButtonCustomGui::Link> links;
	std::vector<std::string> logo;
	const Bool result = RunCommand([&](GeDialog& dialog) {
		EXPECT_EQ(dialog.GetTitle().GetUtf8(), "Kirvo Updater");
		for (Int32 id : {21502, 21503, 21504})
		{
			String text;
			EXPECT_TRUE(dialog.GetString(id, text));
			shown.push_back(text.GetUtf8());
		}
		links = kirvo::host::GetHyperLinks(dialog, 21505);
		logo = kirvo::host::GetUserAreaDrawing(dialog, 21501);
		EXPECT_TRUE(dialog.IsEnabled(21507));
		// The file was read: nothing of it stays behind the check, but it is there during it.
		EXPECT_TRUE(std::filesystem::exists(LocalFile()));
		EXPECT_TRUE(kirvo::host::ClickGadget(dialog, 21507));
	});
	EXPECT_TRUE(result);
	// Gadgets 21502, 21503 and 21504 show the local version, the server's version and the offer's
	// date, in that order.
	EXPECT_EQ(shown, (std::vector<std::string>{"2.60", "2.61", "2024-05-01"}));
	ASSERT_EQ(links.size(), 1u);
	EXPECT_EQ(links[0].link.GetUtf8(), base + "/products/kirvo-importer-for-cinema-4d/changelog/");
	// The link's text is the server alone, without the base address's path.
	EXPECT_EQ(links[0].text.GetUtf8(), Servers().server->Address());
	bool drewLogo = false;
	for (const std::string& line : logo)
		drewLogo = drewLogo || line.find("Kirvo_logo.tif") != std::string::npos;
	EXPECT_TRUE(drewLogo);
	EXPECT_EQ(kirvo::host::GetOpenedWebAddresses(), std::vector<std::string>{"https://downloads.kirvo.example/kirvo-2.61.zip"});
	EXPECT_FALSE(std::filesystem::exists(LocalFile()));

	// Close: nothing opened, the command answers false.
	kirvo::host::Reset();
	// The reset host needs its resources, plugin path and home folder again before the second run.
	ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
	kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
	kirvo::host::SetHomeFolder(home);
	UseServer(base);
	EXPECT_FALSE(RunCommand([](GeDialog& dialog) { EXPECT_TRUE(kirvo::host::ClickGadget(dialog, 21506)); }));
	EXPECT_TRUE(kirvo::host::GetOpenedWebAddresses().empty());
	// A dialog that is only closed by its window answers false too.
	EXPECT_FALSE(RunCommand());
}

TEST_F(CheckTest, ADownloadAddressThatIsNotHttpsIsNeverOpened)
{
	// /plain/ offers an http download and /nodownload/ none; both still reach the dialog, which
	// shows version 2.61.
	for (const char* route : {"plain", "nodownload"})
	{
		SCOPED_TRACE(route);
		UseServer(On(*Servers().server, route));
		String version;
		const Bool result = RunCommand([&](GeDialog& dialog) {
			dialog.GetString(21503, version);
			EXPECT_FALSE(dialog.IsEnabled(21507));
			EXPECT_FALSE(kirvo::host::ClickGadget(dialog, 21507));
			// Not even when the command reaches the dialog some other way.
			dialog.Command(21507, BaseContainer());
			// The dialog is still open after the direct command, so the command opened no
			// download; RunCommand's queued close then ends it, and the command answers false.
			EXPECT_TRUE(kirvo::host::IsDialogOpen(dialog));
		});
		EXPECT_FALSE(result);
		EXPECT_EQ(version.GetUtf8(), "2.61");
		EXPECT_TRUE(kirvo::host::GetOpenedWebAddresses().empty());
	}
}

TEST_F(CheckTest, AnUnknownFileVersionWarnsAndThenChecks)
{
	UseServer(On(*Servers().server, "same"));
	kirvo::host::ClearPromptLog();
	// Error 10007 shows its warning box and then runs a check against /same/, so two prompts are
	// logged, the warning before the verdict.
	EXPECT_TRUE(Controller::ShowError(10007));
	const std::vector<PromptRecord> log = kirvo::host::GetPromptLog();
	ASSERT_EQ(log.size(), 2u);
	EXPECT_EQ(log[0].type, GEMB_OK | GEMB_ICONEXCLAMATION);
	EXPECT_EQ(log[0].text, Text(10007));
	EXPECT_EQ(log[1].type, GEMB_OK | GEMB_ICONASTERISK);
	EXPECT_EQ(log[1].text, Text(21003));
	EXPECT_EQ(kirvo::host::GetConsole(), std::vector<std::string>{kNewest});
}

TEST_F(CheckTest, AnUpdateDialogThatCannotBeMadeAnswersFalse)
{
	UseServer(On(*Servers().server, "newer"));
	// The dialog's resource is missing: nothing is shown.
	const std::string res = home + "/res";
	// The resources are copied into this test's own home folder, so one dialog file can be removed
	// without touching the shared resource folder.
	std::filesystem::copy(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res", res, std::filesystem::copy_options::recursive);
	ASSERT_TRUE(std::filesystem::remove(res + "/dialogs/DLG_KIRVO_UPDATE.res"));
	ASSERT_TRUE(kirvo::host::LoadResourceFolder(res));
	EXPECT_FALSE(RunCommand());
	EXPECT_TRUE(kirvo::host::GetOpenedWebAddresses().empty());
}

struct Release
{
	const char* text;
	bool valid;
	Int32 number;
};

TEST(ReleaseNumber, TruncatesAfterAddingATenThousandth)
{
	// Valid numbers count hundredths: "2.61" gives 261 and "3" gives 300; "2.609" plus a
	// ten-thousandth is 2.6091, which truncates to 260. Signs, exponents, hex, a missing digit on
	// either side of the dot, commas, trailing words, seven integer digits and ten decimals are
	// refused.
	const Release cases[] = {
		{"2.60", true, 260},  {"2.6", true, 260},    {"2.605", true, 260}, {"2.609", true, 260},
		{"2.51", true, 251},  {"2.61", true, 261},   {"3", true, 300},     {"0.01", true, 1},
		{"999999.99", true, 99999999},
		{"", false, 0},       {"UNKNOWN", false, 0}, {"-1", false, 0},     {"+2.61", false, 0},
		{"2.", false, 0},     {".5", false, 0},      {"1e3", false, 0},    {"0x10", false, 0},
		{"nan", false, 0},    {"inf", false, 0},     {"2,61", false, 0},   {"2.61 beta", false, 0},
		{"1234567", false, 0}, {"2.1234567890", false, 0},
	};
	for (const Release& c : cases)
	{
		SCOPED_TRACE(c.text);
		Int32 number = -1;
		// number starts at -1 and is compared only for valid cases; what a refused text leaves in
		// it is not checked.
		EXPECT_EQ(ParseReleaseNumber(String(c.text), &number), c.valid);
		if (c.valid)
		{
			EXPECT_EQ(number, c.number);
		}
	}
}

TEST(OpenableAddress, OnlyHttpsWithAHostAndNoBlanks)
{
	for (const char* yes : {"https://downloads.kirvo.example/kirvo.zip", "HTTPS://kirvo.example", "https://k.example/a?b=c#d"})
		EXPECT_TRUE(IsOpenableAddress(String(yes))) << yes;
	// Refused: any other scheme, an empty host, blanks anywhere including a leading one, control
	// bytes and non-ASCII host characters.
	for (const char* no : {"", "UNKNOWN", "http://kirvo.example/kirvo.zip", "file:///etc/passwd", "javascript:alert(1)",
						   "https://", "https:///path", "https://kirvo.example/a b", "https://kirvo.example/\x01",
						   " https://kirvo.example", "https://kirvö.example", "ftp://kirvo.example"})
		EXPECT_FALSE(IsOpenableAddress(String(no))) << no;
	EXPECT_FALSE(IsOpenableAddress(String("https://k.example/" + std::string(300, 'a'))));
}

} // namespace
