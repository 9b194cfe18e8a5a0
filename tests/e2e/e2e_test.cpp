// The headless host program loads the built plug-in folder in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostRun.h"

namespace {

const std::vector<std::string> kBanner = {
	"! =====================================",
	"! Kirvo importer for Cinema4D v2.60",
	"!",
	std::string("! Initial build 2023 by ") + KIRVO_MAKER_URL,
	"! =====================================",
};

// Index of the first line that starts with prefix, or -1.
long FindLine(const std::vector<std::string>& lines, const std::string& prefix)
{
	for (size_t i = 0; i < lines.size(); ++i)
	{
		if (lines[i].rfind(prefix, 0) == 0)
			return static_cast<long>(i);
	}
	return -1;
}

} // namespace

TEST(HostProgram, LoadsThePluginAndPrintsTheBanner)
{
	const HostRun run = RunHost("");
	SCOPED_TRACE(run.Text());
	EXPECT_EQ(run.exitCode, 0);

	// The five banner lines, together and in order, once.
	auto at = std::search(run.lines.begin(), run.lines.end(), kBanner.begin(), kBanner.end());
	ASSERT_NE(at, run.lines.end());
	EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), kBanner[1]), 1);
	// Nothing of the plug-in's failure lines.
	EXPECT_EQ(FindLine(run.lines, "Kirvo failed"), -1);
	// The menu message came after the start.
	const long menu = FindLine(run.lines, "! Kirvo use enhanced menus");
	ASSERT_GE(menu, 0);
	EXPECT_GT(menu, at - run.lines.begin());

	// Every registration, with its kind.
	EXPECT_GE(FindLine(run.lines, "host: registered plug-ins: 12"), 0);
	const std::pair<const char*, int> registered[] = {
		{"tag", 1027290},	  {"tag", 1028593},		{"tag", 1028663},		  {"tag", 1028680},
		{"command", 1027288}, {"command", 1027289}, {"command", 1027293},	  {"command", 1027292},
		{"command", 1028635}, {"sceneloader", 1027287}, {"message", 1027291}, {"node", 1028632},
	};
	long previous = -1;
	for (const auto& [kind, id] : registered)
	{
		long line = -1;
		for (size_t i = 0; i < run.lines.size(); ++i)
		{
			const std::string& l = run.lines[i];
			if (l.rfind("host:   ", 0) == 0 && l.find(kind) != std::string::npos &&
				l.find(" " + std::to_string(id) + " ") != std::string::npos)
			{
				line = static_cast<long>(i);
				break;
			}
		}
		EXPECT_GT(line, previous) << kind << " " << id;
		previous = line;
	}
	EXPECT_GE(FindLine(run.lines, "host: shut down, exit code 0"), 0);
}

TEST(HostProgram, RefusesHostBelowApi21000)
{
	const HostRun run = RunHost("--api 20999");
	SCOPED_TRACE(run.Text());
	EXPECT_EQ(run.exitCode, 3);
	EXPECT_EQ(FindLine(run.lines, "! Kirvo importer"), -1);
	EXPECT_GE(FindLine(run.lines, "host: registered plug-ins: 0"), 0);
}

TEST(HostProgram, RunsTheCommandsFromTheMenu)
{
	// The updater reports its failed check in a stop box (so the host program exits with 8, a step
	// that answered true with an error box); the plug-in's submenu is in the pipeline menu.
	const HostRun run = RunHost("menu run 1028635");
	SCOPED_TRACE(run.Text());
	EXPECT_EQ(run.exitCode, 8);
	EXPECT_GE(FindLine(run.lines, "host: command 1028635 answered true"), 0);
	EXPECT_GE(FindLine(run.lines, "host: prompt box \"The update check failed"), 0);
	const std::string all = run.Text();
	for (const char* entry : {"PLUGIN_CMD_1027288", "PLUGIN_CMD_1027293", "PLUGIN_CMD_1027292", "PLUGIN_CMD_1028635"})
		EXPECT_NE(all.find(entry), std::string::npos) << entry;
}
