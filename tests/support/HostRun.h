// kirvo-host run as a process of its own on the built plug-in folder: its exit code and console lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct HostRun
{
	int exitCode = -1;
	// Standard output and error, one entry a line, without the line ends.
	std::vector<std::string> lines;

	bool Has(const std::string& line) const;
	size_t Count(const std::string& line) const;
	bool HasPrefix(const std::string& prefix) const;
	size_t CountPrefix(const std::string& prefix) const;
	// Every line followed by a line end.
	std::string Text() const;
};

// Runs kirvo-host --plugins <the built plug-ins folder> with the arguments (quoted by the caller)
// and waits for it. An exit code of -1 when it could not be started or did not exit. A launcher, when
// given, is a shell command that gets the host program and its arguments to run.
HostRun RunHost(const std::string& arguments, const std::string& launcher = std::string());
