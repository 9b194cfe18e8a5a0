#include "output.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "kirvo_host.h"

namespace kirvo {
namespace hostprogram {

namespace {

std::atomic<int> g_outputError{0};  // errno of the first failed write to the standard output, 0: none
bool g_outputReported = false;  // its message was shown

// Notes a failed write to the standard output (with the errno of the moment) once.
void NoteOutput()
{
  if (g_outputError == 0 && std::ferror(stdout)) g_outputError = errno != 0 ? errno : EIO;
}

std::string Formatted(const char* format, va_list args)
{
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text(n > 0 ? std::size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace

void WriteLine(const char* text, std::size_t n, std::FILE* to)
{
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  // One line at a time, also when the plug-in writes to the console from another thread.
  ::flockfile(to);
  for (std::size_t i = 0; i < n;) {
    char32_t c = 0;
    const std::size_t len = kirvo::host::Utf8Sequence(s + i, n - i, &c);
    if (len == 0 || (c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0)) {
      std::fprintf(to, "\\x%02X", len == 0 ? unsigned(s[i]) : unsigned(c));
      i += len == 0 ? 1 : len;
    } else {
      std::fwrite(s + i, 1, len, to);
      i += len;
    }
  }
  std::fputc('\n', to);
  if (to == stdout) NoteOutput();
  ::funlockfile(to);
}

void Line(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string text = Formatted(format, args);
  va_end(args);
  WriteLine(text.data(), text.size());
}

void ErrorLine(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = Formatted(format, args);
  va_end(args);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  WriteLine(text.data(), text.size(), stderr);
}

bool WriteRaw(const std::string& text)
{
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  NoteOutput();
  return g_outputError == 0;
}

bool OutputFailed()
{
  std::fflush(stdout);
  NoteOutput();
  if (g_outputError != 0 && !g_outputReported) {
    g_outputReported = true;
    ErrorLine("kirvo-host: the standard output could not be written: %s\n", std::strerror(g_outputError));
  }
  return g_outputError != 0;
}

int OutputError()
{
  return g_outputError;
}

bool ClaimOutputReport()
{
  const bool first = !g_outputReported;
  g_outputReported = true;
  return first;
}

}  // namespace hostprogram
}  // namespace kirvo
