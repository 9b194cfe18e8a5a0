/*
 * Builds the process-wide set of loopback HTTPS servers that the updater tests talk to, and the
 * per-test fixture that points a freshly reset host at them. Servers() creates one Loopback on
 * first use. It clears the proxy variables, makes a temporary folder holding the test CA's
 * certificate, and starts four servers that carry the same routes but differ in their
 * certificates, plus an HTTP/2 server. Each test's SetUp resets the host and gives it its own home
 * folder inside that temporary folder, and UseServer then writes the updater's settings.
 */
#include "UpdaterSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "KIRVO_import_c4d_Updater.h"

namespace {

// Each prefix ends in "/", so a request for the base address plus the version file path, e.g.
// "/newer" followed by that path, lands on its route; the rest of the path is never checked.
void AddRoutes(tlstest::HttpsServer& server)
{
	using tlstest::Reply;
	auto version = [](const std::string& body) {
		Reply r;
		r.body = body;
		return r;
	};
	const std::string offer = "name=Kirvo importer for Cinema4D\ndate=2024-05-01\ndownload=https://downloads.kirvo.example/kirvo-2.61.zip\n";
	server.Route("/newer/", version("version=2.61\n" + offer));
	server.Route("/three/", version("download=https://downloads.kirvo.example/kirvo-3.zip\r\nversion = 3\r\n"));
	server.Route("/same/", version("version=2.60\n" + offer));
	server.Route("/short/", version("version=2.6"));
	server.Route("/truncated/", version("version=2.605\n"));
	server.Route("/older/", version("version=2.59\n" + offer));
	server.Route("/page/", version("<html><body>Welcome</body></html>\n"));
	server.Route("/word/", version("version=two point six one\n" + offer));
	server.Route("/noversion/", version(offer));
	server.Route("/plain/", version("version=2.61\ndate=2024-05-01\ndownload=http://downloads.kirvo.example/kirvo-2.61.zip\n"));
	server.Route("/nodownload/", version("version=2.61\n"));
	// 100 * 1024 filler bytes plus the version line; /big/ sends it with a length and /bigchunked/
	// sends the same reply as chunks without one.
	Reply big = version("version=2.61\n" + std::string(100 * 1024, '#') + "\n");
	server.Route("/big/", big);
	big.chunked = true;
	server.Route("/bigchunked/", big);
	Reply justFits = version("version=2.61\n");
	// Pads the body to exactly 64 * 1024 = 65536 bytes: the 13-byte version line plus 65523 '#'.
	justFits.body += std::string(64 * 1024 - justFits.body.size(), '#');
	server.Route("/fits/", justFits);
	Reply missing = version("version=2.61\ndownload=https://downloads.kirvo.example/x.zip\n");
	missing.status = 404;
	server.Route("/missing/", missing);
	Reply failing = version("version=2.61\n");
	failing.status = 500;
	server.Route("/failing/", failing);
	Reply toPlain;
	toPlain.status = 302;
	// Port() is read here, so the Location names this same server and port but with http.
	toPlain.location = "http://127.0.0.1:" + std::to_string(server.Port()) + "/newer" + kVersionFilePath;
	toPlain.body = "version=2.61\n";
	server.Route("/toplain/", toPlain);
	// The copy keeps toPlain's body and changes only the status, to 301, and the Location, to
	// https on this server.
	Reply toHttps = toPlain;
	toHttps.status = 301;
	toHttps.location = server.Address() + "/newer" + kVersionFilePath;
	server.Route("/moved/", toHttps);
	// The server meant "version=2.61": the body stops in the middle of it.
	Reply cutShort = version("version=2.6");
	cutShort.cutShort = true;
	server.Route("/cutshort/", cutShort);
	// An HTTP/1.0 server: the closed connection ends the body, after TLS's close.
	Reply untilClose = version("version=2.61\n" + offer);
	untilClose.untilClose = true;
	server.Route("/untilclose/", untilClose);
	// Starts from untilClose's body and swaps the flags, so only the way the connection ends
	// differs.
	Reply reset = untilClose;
	reset.untilClose = false;
	reset.reset = true;
	server.Route("/reset/", reset);
	Reply bigUntilClose = big;
	bigUntilClose.chunked = false;
	bigUntilClose.untilClose = true;
	server.Route("/biguntilclose/", bigUntilClose);
	Reply stall;
	stall.stall = true;
	server.Route("/stall/", stall);
}

} // namespace

Loopback::Loopback()
{
	// Nothing goes through a proxy: every request of these tests stays on this machine.
	for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
		::unsetenv(name);
	::setenv("no_proxy", "*", 1);
	::setenv("NO_PROXY", "*", 1);
	char pattern[] = "/tmp/kirvo_updater_XXXXXX";
	const char* made = ::mkdtemp(pattern);
	// When mkdtemp fails, folder stays empty, and every SetUp then fails its first assertion.
	folder = made ? made : "";
	caFile = folder + "/test-ca.pem";
	ca.WriteCertificate(caFile);
	// Both authorities are members built before this body runs, so they can issue here; the three
	// certificates from ca differ only in name or validity, e.g. -48 to -24 hours, which ended a
	// day ago.
	server = std::make_unique<tlstest::HttpsServer>(ca.Issue("IP:127.0.0.1"));
	untrusted = std::make_unique<tlstest::HttpsServer>(rogueCa.Issue("IP:127.0.0.1"));
	wrongName = std::make_unique<tlstest::HttpsServer>(ca.Issue("DNS:kirvo.invalid"));
	expired = std::make_unique<tlstest::HttpsServer>(ca.Issue("IP:127.0.0.1", -48, -24));
	for (tlstest::HttpsServer* s : {server.get(), untrusted.get(), wrongName.get(), expired.get()})
		AddRoutes(*s);
	// Only "/" is routed, the one path ServeHttp2 looks up, so every request to this server gets
	// "version=2.6" cut short.
	http2 = std::make_unique<tlstest::HttpsServer>(ca.Issue("IP:127.0.0.1"), true);
	tlstest::Reply cutShort;
	cutShort.body = "version=2.6";
	cutShort.cutShort = true;
	http2->Route("/", cutShort);
}

Loopback::~Loopback()
{
	// The servers are stopped, which joins their threads, before the folder with the CA file is
	// removed; the error_code overload keeps a failed removal from throwing.
	server.reset();
	untrusted.reset();
	wrongName.reset();
	expired.reset();
	http2.reset();
	std::error_code ignored;
	if (!folder.empty())
		std::filesystem::remove_all(folder, ignored);
}

Loopback& Servers()
{
	// A function-local static, built on the first call and destroyed at process exit, so every
	// test of the process shares the same servers.
	static Loopback loopback;
	return loopback;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
	std::FILE* f = std::fopen(path.c_str(), "wb");
	if (!f)
		return false;
	const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
	return std::fclose(f) == 0 && ok;
}

void UpdaterTest::SetUp()
{
	Loopback& loopback = Servers();
	ASSERT_FALSE(loopback.folder.empty());
	ASSERT_TRUE(loopback.server->Running() && loopback.untrusted->Running() && loopback.wrongName->Running() &&
				loopback.expired->Running());
	kirvo::host::Reset();
	kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
	ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
	const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
	std::string name = info->name();
	// Characters such as '/', ' ' or '<' in a test name would break or nest the path, so each
	// becomes '_' and every test gets its own flat home folder.
	for (char& c : name)
	{
		if (c == '<' || c == '>' || c == ' ' || c == ',' || c == '/')
			c = '_';
	}
	home = loopback.folder + "/home_" + name;
	std::filesystem::create_directories(home);
	kirvo::host::SetHomeFolder(home);
}

void UpdaterTest::TearDown()
{
	kirvo::host::Reset();
}

void UpdaterTest::UseServer(const std::string& address, Int32 timeoutMs)
{
	BaseContainer settings;
	settings.SetString(UPDATER_ADDRESS, String(address));
	// The CA file is always the test CA's, which is why the servers whose certificates come from
	// rogueCa, name another host or have expired fail verification.
	settings.SetString(UPDATER_CA_FILE, String(Servers().caFile));
	settings.SetInt32(UPDATER_CONNECT_TIMEOUT, timeoutMs);
	settings.SetInt32(UPDATER_TOTAL_TIMEOUT, timeoutMs);
	SetWorldPluginData(ID_UPDATER_SETTINGS, settings, false);
}

std::string UpdaterTest::LocalFile() const
{
	return home + "/.kirvo-host/prefs/KIRVO_importer_for_C4D_version.ini";
}

std::string UpdaterTest::Text(Int32 id)
{
	return GeLoadString(id).GetUtf8();
}
