// The in-house library's seam to the host: memory, console output and the text type.
// The plug-in build uses the host SDK; the material library's build supplies its own version of
// this header with the same names (found first on its include path).
#pragma once

#include <cstddef>
#include <string>

#include "c4d_basefile.h"
#include "c4d_gedata.h"
#include "c4d_general.h"
#include "c4d_string.h"

// The plug-in's build of the in-house library lives in the global namespace.
#define MIRC4D_BEGIN
#define MIRC4D_END

namespace mirc4d
{
// The text type of this build and one of its characters.
using Text = String;
using TextChar = Utf32Char;

// Zero-filled block from the host allocator; nullptr when memory is short.
inline void* Alloc(size_t size)
{
	return size ? NewMemClear(static_cast<Int>(size)) : nullptr;
}

inline void Free(void* block)
{
	if (block)
		DeleteMem(block);
}

// Writes one UTF-8 line to the host console, marked with the caller's source location.
inline void ConsoleWrite(const char* utf8, const char* file, int line)
{
	GeConsoleOut(String(utf8), file, static_cast<Int32>(line));
}

inline Int32 TextLength(const Text& text)
{
	return text.GetLength();
}

// The characters of a text, TextLength of them (no terminator).
inline const TextChar* TextData(const Text& text)
{
	return text.GetU32().data();
}

inline TextChar TextCharAt(const Text& text, Int32 pos)
{
	return text[pos];
}

inline Text TextPart(const Text& text, Int32 start, Int32 count)
{
	return text.SubStr(start, count);
}

inline Text TextFromChars(const std::u32string& chars)
{
	return String(chars);
}

inline Text TextFromChars(const char32_t* chars, size_t count)
{
	return String(std::u32string(chars, count));
}

inline Bool TextFind(const Text& text, const Text& part)
{
	Int32 pos = 0;
	return text.FindFirst(part, &pos, 0);
}

inline Int32 TextCompare(const Text& a, const Text& b)
{
	return a.Compare(b);
}

inline std::string TextToUtf8(const Text& text)
{
	return text.GetUtf8();
}

// Bounded UTF-8 copy, zero-terminated, never cutting a character.
inline void TextToUtf8Buffer(const Text& text, char* buffer, Int size)
{
	text.GetCString(buffer, size, STRINGENCODING::UTF8);
}

inline Text TextFromBytes(const char* bytes, STRINGENCODING encoding)
{
	String text;
	if (bytes)
		text.SetCString(bytes, -1, encoding);
	return text;
}

inline Text TextConcat(const Text& a, const Text& b)
{
	return a + b;
}

// Text of a 7-bit literal.
inline Text TextLiteral(const char* ascii)
{
	return String(ascii);
}

inline Text FileNameText(const Filename& name)
{
	return name.GetString();
}

inline Text TextFromInt(Int32 value)
{
	return String::IntToString(value);
}
} // namespace mirc4d
