// The update check through kirvo-host: the updater command and the check after an import of a file
// whose version the reader does not know, against the loopback server.
#include <cstdio>
#include <filesystem>
#include <string>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "HostRun.h"
#include "SceneWriter.h"
#include "UpdaterSupport.h"

namespace {

// The name under which a folder of authorities holds a certificate: its subject's hash and ".0".
std::string HashedName(const std::string& pem)
{
	BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
	X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
	char name[32];
	std::snprintf(name, sizeof name, "%08lx.0", certificate ? X509_subject_name_hash(certificate) : 0ul);
	X509_free(certificate);
	BIO_free(bio);
	return name;
}

class HostProgramTest : public UpdaterTest
{
protected:
	// kirvo-host with this test's home folder and the updater pointed at a route of the server.
	HostRun Run(const std::string& route, const std::string& steps)
	{
		return RunHost("--home '" + home + "' --update-url '" + Servers().server->Address() + "/" + route +
					   "' --update-ca '" + Servers().caFile + "' --update-timeout 5000 " + steps);
	}
};

TEST_F(HostProgramTest, TheUpdaterCommandOffersTheNewerVersionAndOpensItsDownload)
{
	const std::string script = home + "/download.txt";
	ASSERT_TRUE(WriteFile(script, "# the update dialog's download button\n21507 click\n"));
	const HostRun run = Run("newer", "run 1028635 --dialog '" + script + "' --answer dialog-close");
	SCOPED_TRACE(run.Text());
	EXPECT_EQ(run.exitCode, 0);
	EXPECT_TRUE(run.Has("Network Version: You are running an OLD version, Updating..."));
	EXPECT_EQ(run.CountPrefix("host: prompt dialog "), 1u);
	EXPECT_TRUE(run.Has("host: opened web address https://downloads.kirvo.example/kirvo-2.61.zip"));
	EXPECT_TRUE(run.Has("host: command 1028635 answered true"));
	EXPECT_FALSE(std::filesystem::exists(home + "/.kirvo-host/prefs/KIRVO_importer_for_C4D_version.ini"));
}

// An HTTP/1.0 answer that the connection's clean close ends is read; the dialog's link shows the
// server without the base address's path. A reset answer is a failed check.
TEST_F(HostProgramTest, TheUpdaterReadsAnAnswerThatTheCloseEndsAndLinksTheServer)
{
	const std::string script = home + "/link.txt";
	ASSERT_TRUE(WriteFile(script, "21505 print\n21506 click\n"));
	const HostRun run = Run("untilclose", "run 1028635 --dialog '" + script + "' --answer dialog-close");
	SCOPED_TRACE(run.Text());
	EXPECT_TRUE(run.Has("Network Version: You are running an OLD version, Updating..."));
	const std::string base = Servers().server->Address();
	EXPECT_TRUE(run.HasPrefix("host: gadget customgui 21505 ")) << run.Text();
	EXPECT_EQ(run.Count("host: gadget customgui 21505 gui 1009180 link \"" + base +
						"/untilclose/products/kirvo-importer-for-cinema-4d/changelog/\" \"" + base + "\""),
			  1u);
	EXPECT_TRUE(run.Has("host: command 1028635 answered false"));

	const HostRun reset = Run("reset", "run 1028635");
	EXPECT_EQ(reset.exitCode, 8) << reset.Text();
	EXPECT_TRUE(reset.HasPrefix("host: prompt box \"" + Text(21002) + "\"")) << reset.Text();
}

TEST_F(HostProgramTest, TheUpdaterCommandReportsItsVerdictInABox)
{
	const HostRun current = Run("same", "run 1028635");
	SCOPED_TRACE(current.Text());
	EXPECT_EQ(current.exitCode, 0);
	EXPECT_TRUE(current.Has("Network Version: You already have the newest version"));
	EXPECT_TRUE(current.HasPrefix("host: prompt box \"" + Text(21003) + "\" -> 1"));

	// An error page is a failed check: the stop box, so the step exits with 8.
	const HostRun failed = Run("missing", "run 1028635");
	SCOPED_TRACE(failed.Text());
	EXPECT_EQ(failed.exitCode, 8);
	EXPECT_TRUE(failed.HasPrefix("host: prompt box \"" + Text(21002) + "\""));
	EXPECT_FALSE(failed.HasPrefix("Network Version:"));
	EXPECT_FALSE(failed.HasPrefix("host: opened web address"));
}

// The update settings are the run's own: a CA file that --world kept from an earlier run is not used.
TEST_F(HostProgramTest, UpdateSettingsDoNotLastBetweenRuns)
{
	const std::string world = home + "/world.txt";
	const HostRun first = Run("same", "--world '" + world + "' run 1028635");
	SCOPED_TRACE(first.Text());
	EXPECT_EQ(first.exitCode, 0);
	const HostRun second = RunHost("--home '" + home + "' --world '" + world + "' --update-url '" +
								   Servers().server->Address() + "/same' --update-timeout 5000 run 1028635");
	SCOPED_TRACE(second.Text());
	EXPECT_EQ(second.exitCode, 8);
	EXPECT_TRUE(second.HasPrefix("host: prompt box \"" + Text(21002) + "\""));
}

// A certificate file is all that is trusted, not the system's authorities beside it. The run's own
// mount namespace gives it a system folder of authorities that holds the rogue CA alone: without a
// file the rogue server is trusted, with the test CA's file it is refused.
TEST_F(HostProgramTest, ACertificateFileIsAllThatIsTrusted)
{
	Loopback& s = Servers();
	const std::string certs = home + "/certs";
	std::filesystem::create_directories(certs);
	const std::string rogue = s.rogueCa.CertificatePem();
	ASSERT_TRUE(WriteFile(certs + "/ca-certificates.crt", rogue));
	ASSERT_TRUE(WriteFile(certs + "/" + HashedName(rogue), rogue));
	const std::string launcher =
		"unshare -rm sh -c 'mount --bind \"$0\" /etc/ssl/certs || exit 99; exec \"$@\"' '" + certs + "'";
	const std::string common = "--home '" + home + "' --update-url '" + s.untrusted->Address() +
							   "/newer' --update-timeout 5000 --answer dialog-close ";

	const HostRun system = RunHost(common + "run 1028635", launcher);
	SCOPED_TRACE(system.Text());
	ASSERT_TRUE(system.Has("Network Version: You are running an OLD version, Updating..."));

	const HostRun own = RunHost(common + "--update-ca '" + s.caFile + "' run 1028635", launcher);
	SCOPED_TRACE(own.Text());
	EXPECT_EQ(own.exitCode, 8);
	EXPECT_TRUE(own.HasPrefix("host: prompt box \"" + Text(21002) + "\""));
	EXPECT_FALSE(own.HasPrefix("Network Version:"));
}

TEST_F(HostProgramTest, AnImportOfAnUnknownVersionWarnsAndThenChecks)
{
	scenewriter::Scene scene = scenewriter::MakeHouseScene();
	scene.version = 30000;
	const std::string file = home + "/Future.KIRVO";
	ASSERT_TRUE(scenewriter::WriteSceneFile(scene, file));
	const HostRun run = Run("newer", "import '" + file + "'");
	SCOPED_TRACE(run.Text());
	// The import fails with its warning, then the check offers the newer version.
	EXPECT_EQ(run.exitCode, 6);
	const std::string warning = "host: prompt box \"" + Text(10007) + "\"";
	size_t warned = run.lines.size();
	size_t offered = run.lines.size();
	for (size_t i = 0; i < run.lines.size(); ++i)
	{
		if (run.lines[i].compare(0, warning.size(), warning) == 0)
			warned = i;
		if (run.lines[i].compare(0, 20, "host: prompt dialog ") == 0)
			offered = i;
	}
	ASSERT_LT(warned, run.lines.size());
	ASSERT_LT(offered, run.lines.size());
	EXPECT_LT(warned, offered);
	// The import's dialog actions are for the options dialog, never for the update dialog.
	EXPECT_FALSE(run.HasPrefix("kirvo-host: options dialog"));
	EXPECT_TRUE(run.Has("Network Version: You are running an OLD version, Updating..."));
}

} // namespace
