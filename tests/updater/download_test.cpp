// The download of one https address into a local file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "KIRVO_import_c4d_Curl.h"
#include "UpdaterSupport.h"

namespace {

// Binary mode keeps every byte as it is, CR bytes included, so the checks see the body exactly as
// the server sent it.
std::string ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream out;
	out << in.rdbuf();
	return out.str();
}

class DownloadTest : public UpdaterTest
{
protected:
	// The connect and the total time-out take the same value. caFile points into the buffer of
	// Servers().caFile, so these limits hold only while that string lives.
	DownloadLimits Limits(Int32 timeoutMs = 5000) const
	{
		DownloadLimits limits;
		limits.caFile = Servers().caFile.c_str();
		limits.connectTimeoutMs = timeoutMs;
		limits.totalTimeoutMs = timeoutMs;
		return limits;
	}
	// The route is one path segment in front of kVersionFilePath. For example, route "newer" gives
	// Address() + "/newer" + kVersionFilePath.
	std::string Url(const tlstest::HttpsServer& server, const std::string& route) const
	{
		return server.Address() + "/" + route + kVersionFilePath;
	}
	// Every download in a test writes this same file in the test's home folder, so each step
	// overwrites the one before.
	std::string Target() const { return home + "/download.ini"; }
};

TEST_F(DownloadTest, KeepsTheBodyOfA2xxAnswerUpToTheCap)
{
	Loopback& s = Servers();
	ASSERT_EQ(DownloadFile(Target().c_str(), Url(*s.server, "newer").c_str(), Limits()), 1);
	// rfind with start 0 matches only at position 0, so this checks that the file begins with the
	// expected text.
	EXPECT_EQ(ReadAll(Target()).rfind("version=2.61\nname=", 0), 0u);
	// Exactly 64 KiB still fits.
	ASSERT_EQ(DownloadFile(Target().c_str(), Url(*s.server, "fits").c_str(), Limits()), 1);
	// A body of exactly the cap is kept whole, not cut by one byte.
	EXPECT_EQ(std::filesystem::file_size(Target()), 64u * 1024u);
	// An HTTP/1.0 answer whose body the connection's clean close ends.
	ASSERT_EQ(DownloadFile(Target().c_str(), Url(*s.server, "untilclose").c_str(), Limits()), 1);
	EXPECT_EQ(ReadAll(Target()).rfind("version=2.61\nname=", 0), 0u);
	// The last byte being the newline shows that the body was read right up to the close.
	EXPECT_EQ(ReadAll(Target()).back(), '\n');
	// Created for the user alone.
	EXPECT_EQ(std::filesystem::status(Target()).permissions() & std::filesystem::perms::all,
			  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(DownloadTest, FailsWithoutFollowingOrKeepingMoreThanTheCap)
{
	Loopback& s = Servers();
	struct Case
	{
		const char* route;
		tlstest::HttpsServer* server;
	};
	// The last three cases send the same good route to servers s.untrusted, s.wrongName and
	// s.expired, so they fail on the certificate rather than on the answer.
	const Case cases[] = {
		{"missing", s.server.get()},   {"failing", s.server.get()},  {"toplain", s.server.get()},
		{"moved", s.server.get()},     {"big", s.server.get()},      {"bigchunked", s.server.get()},
		{"cutshort", s.server.get()},  {"reset", s.server.get()},    {"biguntilclose", s.server.get()},
		{"newer", s.untrusted.get()},  {"newer", s.wrongName.get()}, {"newer", s.expired.get()},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.route) + " on port " + std::to_string(c.server->Port()));
		// Reading the count before each attempt lets the check below demand exactly one new
		// connection per case.
		const int before = c.server->Connections();
		EXPECT_EQ(DownloadFile(Target().c_str(), Url(*c.server, c.route).c_str(), Limits()), 0);
		// One connection: a redirection is never followed, whatever its scheme.
		EXPECT_EQ(c.server->Connections(), before + 1);
		EXPECT_LE(std::filesystem::file_size(Target()), 64u * 1024u);
	}
}

TEST_F(DownloadTest, AStalledServerEndsAtTheTimeOut)
{
	const auto start = std::chrono::steady_clock::now();
	// 300 ms for both time-outs.
	EXPECT_EQ(DownloadFile(Target().c_str(), Url(*Servers().server, "stall").c_str(), Limits(300)), 0);
	const auto elapsed = std::chrono::steady_clock::now() - start;
	EXPECT_LT(elapsed, std::chrono::seconds(4));
	// The 250 ms floor shows the download waited for about the time-out (50 ms of slack) rather
	// than failing at once. The 4 s ceiling shows it did end.
	EXPECT_GE(elapsed, std::chrono::milliseconds(250));
}

// A certificate file that is a pipe or a folder fails the download at once: opening a pipe that
// no one writes would wait past every time-out.
TEST_F(DownloadTest, ACertificateFileThatIsNoRegularFileFailsAtOnce)
{
	Loopback& s = Servers();
	const std::string pipe = home + "/ca.pipe";
	ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
	// Two kinds of non-regular file: the fifo just made, and the home folder itself.
	for (const std::string& caFile : {pipe, home})
	{
		SCOPED_TRACE(caFile);
		const int before = s.server->Connections();
		DownloadLimits limits = Limits(1000);
		limits.caFile = caFile.c_str();
		// Running the download on its own thread lets wait_for detect a hang instead of blocking
		// the test. The lambda takes limits by reference, which stays alive until result.get()
		// below.
		std::future<Int32> result = std::async(std::launch::async, [&] {
			return DownloadFile(Target().c_str(), Url(*s.server, "newer").c_str(), limits);
		});
		const bool ended = result.wait_for(std::chrono::seconds(4)) == std::future_status::ready;
		EXPECT_TRUE(ended);
		// A writer that comes and goes lets each waiting open see the pipe's end.
		for (int i = 0; i < 100 && result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++i)
		{
			// A non-blocking open for writing fails while no reader has the fifo open. So this
			// only releases an open that is already waiting, for up to 100 tries of 50 ms each.
			const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
			if (writer >= 0)
				::close(writer);
		}
		EXPECT_EQ(result.get(), 0);
		// An unchanged count shows the failure came before any connection was made.
		EXPECT_EQ(s.server->Connections(), before);
	}
}

TEST_F(DownloadTest, SpeaksOnlyHttps)
{
	Loopback& s = Servers();
	const int before = s.server->Connections();
	const std::string port = std::to_string(s.server->Port());
	// Three schemes that are not https. None of them may reach the server, which the count
	// afterwards confirms.
	for (const std::string& url : std::vector<std::string>{"http://127.0.0.1:" + port + "/newer" + kVersionFilePath,
								  "ftp://127.0.0.1:" + port + "/newer", "file:///etc/hostname"})
	{
		SCOPED_TRACE(url);
		EXPECT_EQ(DownloadFile(Target().c_str(), url.c_str(), Limits()), 0);
	}
	EXPECT_EQ(s.server->Connections(), before);
	// Nothing listens: a failed download.
	EXPECT_EQ(DownloadFile(Target().c_str(), ("https://127.0.0.1:" + std::to_string(tlstest::ClosedPort()) + "/").c_str(), Limits()), 0);
}

TEST_F(DownloadTest, ALocalFileThatCannotBeMadeContactsNoServer)
{
	Loopback& s = Servers();
	const int before = s.server->Connections();
	const std::string url = Url(*s.server, "newer");
	// A local file that cannot be created fails the download before the server is contacted.
	EXPECT_EQ(DownloadFile((home + "/no/such/folder/file.ini").c_str(), url.c_str(), Limits()), 0);
	// A link in place of the local file is not followed.
	const std::string victim = home + "/victim.txt";
	ASSERT_TRUE(WriteFile(victim, "keep me"));
	// The link stands at the target path, so a download that followed it would overwrite
	// victim.txt.
	ASSERT_EQ(::symlink(victim.c_str(), Target().c_str()), 0);
	EXPECT_EQ(DownloadFile(Target().c_str(), url.c_str(), Limits()), 0);
	EXPECT_EQ(ReadAll(victim), "keep me");
	EXPECT_EQ(s.server->Connections(), before);
	// A null target path and an empty address each fail with 0.
	EXPECT_EQ(DownloadFile(nullptr, url.c_str(), Limits()), 0);
	EXPECT_EQ(DownloadFile(Target().c_str(), "", Limits()), 0);
}

} // namespace
