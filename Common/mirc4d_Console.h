// Console output of the in-house library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mirc4d_Host.h"

MIRC4D_BEGIN

// Size of the console line buffer; longer lines are cut to one byte less.
constexpr int kConsoleBufferSize = 2048;

// printf-style console line: formatted into the line buffer, every newline removed.
// Text from files is only ever passed as an argument, never as the format.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a host String to the console the same way.
void ConsolePrintString(const String& text);

// While one lives, the lines written by the two functions above on its thread are also kept in it
// (by the innermost one), so that a caller can tell what a piece of work said and say it again.
class ConsoleCapture
{
public:
	ConsoleCapture();
	~ConsoleCapture();
	ConsoleCapture(const ConsoleCapture&) = delete;
	ConsoleCapture& operator=(const ConsoleCapture&) = delete;

	std::vector<std::string> lines;

private:
	ConsoleCapture* outer;
};

// Writes a line that has no newline in it, as it is.
void ConsoleWriteLine(const std::string& line);

// Removes every '\n' from a zero-terminated text in place; answers the new length.
size_t RemoveNewlines(char* text);

MIRC4D_END
