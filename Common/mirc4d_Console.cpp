#include "mirc4d_Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

MIRC4D_BEGIN

namespace {

// Drops a UTF-8 sequence that the length cut left incomplete at the end.
void TrimPartialUtf8(char* text, size_t length)
{
	size_t start = length;
	while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 && length - start < 3)
		--start;
	if (start == 0)
		return;
	unsigned char lead = static_cast<unsigned char>(text[start - 1]);
	size_t need = 1;
	if (lead >= 0xF0)
		need = 4;
	else if (lead >= 0xE0)
		need = 3;
	else if (lead >= 0xC0)
		need = 2;
	else
		return;
	if (length - (start - 1) < need)
		text[start - 1] = '\0';
}

// One chain of captures per thread: the scene loader may print on a thread of the host's while the
// main thread keeps what a piece of its work says.
thread_local ConsoleCapture* capture = nullptr;

void WriteLine(char* buffer)
{
	RemoveNewlines(buffer);
	if (capture)
		capture->lines.emplace_back(buffer);
	mirc4d::ConsoleWrite(buffer, __FILE__, __LINE__);
}

} // namespace

ConsoleCapture::ConsoleCapture() : outer(capture)
{
	capture = this;
}

ConsoleCapture::~ConsoleCapture()
{
	capture = outer;
}

void ConsoleWriteLine(const std::string& line)
{
	if (capture)
		capture->lines.push_back(line);
	mirc4d::ConsoleWrite(line.c_str(), __FILE__, __LINE__);
}

size_t RemoveNewlines(char* text)
{
	if (!text)
		return 0;
	size_t out = 0;
	for (size_t in = 0; text[in]; ++in)
	{
		if (text[in] != '\n')
			text[out++] = text[in];
	}
	text[out] = '\0';
	return out;
}

void ConsolePrintf(const char* format, ...)
{
	if (!format)
		return;
	char buffer[kConsoleBufferSize];
	va_list args;
	va_start(args, format);
	int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	if (written < 0)
		buffer[0] = '\0';
	else if (written >= kConsoleBufferSize)
		TrimPartialUtf8(buffer, kConsoleBufferSize - 1);
	WriteLine(buffer);
}

void ConsolePrintString(const String& text)
{
	char buffer[kConsoleBufferSize];
	mirc4d::TextToUtf8Buffer(text, buffer, kConsoleBufferSize);
	WriteLine(buffer);
}

MIRC4D_END
