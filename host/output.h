// The standard output of kirvo-host. Every line of the program goes through Line. Texts from the
// plug-ins and from scene files (console lines, names, box texts) may hold control characters: a
// terminal would act on them (an escape sequence in a texture name could recolour or rewrite the
// screen), so that they are shown as \xNN instead. A write that fails (a full disk) is noted once;
// the run then ends with its exit code.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kirvo {
namespace hostprogram {

// Writes n bytes of text and a line end to `to`; control characters (but the tab) and bytes that
// are no UTF-8 as \xNN. Allocates nothing: the console echo runs inside the plug-in's calls.
void WriteLine(const char* text, std::size_t n, std::FILE* to = stdout);

// A line on the standard output, formatted and shown safely.
void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A message on the error output, shown as safely as the lines: it may quote names from a scene (the
// rows of the instance dialog) or from the command line. The format ends with its line end.
void ErrorLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes text as it is (it is shown safely already); false when it did not reach the output.
bool WriteRaw(const std::string& text);

// Flushes the standard output; when a write to it failed, says so once. True when it failed.
bool OutputFailed();

// The errno of the first failed write to the standard output; 0: none.
int OutputError();

// True, once, when the failed output has not been reported yet: the caller reports it in its own
// words. Afterwards OutputFailed says nothing more.
bool ClaimOutputReport();

}  // namespace hostprogram
}  // namespace kirvo
