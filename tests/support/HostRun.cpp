/*
 * Runs the host program as a child process through the shell and keeps its console output,
 * standard error merged in, as a list of lines, with lookups over those lines. RunHost puts one
 * shell command together from the optional launcher, the program and plug-in folder given by the
 * KIRVO_HOST_PROGRAM and KIRVO_TEST_PLUGINS_DIR macros, a private home folder and the caller's
 * arguments, then reads the pipe to its end and records how the child ended. One PrivateHome is
 * made on the first call, shared by every later run and removed when the process exits.
 */
#include "HostRun.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

bool StartsWith(const std::string& line, const std::string& prefix)
{
	// Comparing from position 0 for prefix.size() characters makes an empty prefix match every
	// line and a line shorter than the prefix match none.
	return line.compare(0, prefix.size(), prefix) == 0;
}

// A home folder of this test process, for the runs that name none: the user's own home (and the
// material files in its documents folder) stays out of the tests, and tests running side by side
// share nothing.
struct PrivateHome
{
	PrivateHome()
	{
		// mkdtemp overwrites the six X's in place, so the pattern has to be a writable array and
		// not a pointer to a literal.
		char pattern[] = "/tmp/kirvo_host_home_XXXXXX";
		// If the folder cannot be made, path stays empty: RunHost then adds no --home and the
		// destructor removes nothing.
		if (const char* made = ::mkdtemp(pattern))
			path = made;
	}
	~PrivateHome()
	{
		// The error_code overload keeps a failed removal at exit from throwing out of a
		// destructor.
		std::error_code ignored;
		if (!path.empty())
			std::filesystem::remove_all(path, ignored);
	}
	std::string path;
};

} // namespace

bool HostRun::Has(const std::string& line) const
{
	return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t HostRun::Count(const std::string& line) const
{
	return size_t(std::count(lines.begin(), lines.end(), line));
}

bool HostRun::HasPrefix(const std::string& prefix) const
{
	return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return StartsWith(l, prefix); });
}

size_t HostRun::CountPrefix(const std::string& prefix) const
{
	return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return StartsWith(l, prefix); }));
}

std::string HostRun::Text() const
{
	std::string all;
	for (const std::string& l : lines)
		all += l + "\n";
	return all;
}

HostRun RunHost(const std::string& arguments, const std::string& launcher)
{
	HostRun run;
	// A function-local static is built on the first call only, so every run of this process shares
	// one home.
	static PrivateHome home;
	// Skipped whenever the text --home appears anywhere in the arguments, even inside a quoted
	// value.
	const std::string ownHome =
		arguments.find("--home") == std::string::npos && !home.path.empty() ? "--home '" + home.path + "' " : "";
	const std::string command = (launcher.empty() ? std::string() : launcher + " ") + "'" + KIRVO_HOST_PROGRAM + "' --plugins '" + KIRVO_TEST_PLUGINS_DIR +
								"' " + ownHome + arguments + " 2>&1";
	FILE* pipe = popen(command.c_str(), "r");
	if (!pipe)
		return run;
	std::string line;
	// The pipe is split on '\n' alone, so a '\r' before it stays at the end of its line.
	for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe))
	{
		if (c == '\n')
		{
			run.lines.push_back(line);
			line.clear();
		}
		else
			line.push_back(char(c));
	}
	// A last line with no line end is still kept; a trailing empty line is not.
	if (!line.empty())
		run.lines.push_back(line);
	const int status = pclose(pipe);
	// A child killed by a signal also gives -1, the same as one that could not be started.
	run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return run;
}
