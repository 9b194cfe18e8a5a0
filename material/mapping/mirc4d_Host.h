// The in-house library's seam in the material library: the scene document core's text and file
// name types, its allocator, and a console that formats its lines but shows nothing (the library
// runs inside the plug-in's process without a console of its own). Everything of this build lives
// in namespace kirvo::library, so it can never bind to the plug-in's build of the same sources.
#pragma once

#include <cstddef>
#include <string>

#include "c4d_filename.h"
#include "c4d_memory.h"
#include "c4d_string.h"
#include "c4d_types.h"

#define MIRC4D_BEGIN \
	namespace kirvo::library \
	{
#define MIRC4D_END }

namespace kirvo::library
{
using scenelib::Bool;
using scenelib::Float64;
using scenelib::Int32;
using scenelib::Int64;
using scenelib::UInt16;
using scenelib::UInt32;
using scenelib::UInt64;
using Int = Int64;
using String = scenelib::Utf16String;
using Filename = scenelib::FilePath;

// The encodings that the in-house library decodes from.
enum class STRINGENCODING : Int32
{
	UTF8,
	BIT8,     // Windows-1252
	BIT7HEX,  // 7-bit with "\\uXXXX" escapes
};

namespace mirc4d
{
using Text = String;
using TextChar = UInt16;  // a UTF-16 code unit

inline void* Alloc(size_t size)
{
	return size ? scenelib::AllocateMemoryCleared(size) : nullptr;
}

inline void Free(void* block)
{
	if (block)
		scenelib::FreeMemoryBlock(block);
}

inline void ConsoleWrite(const char*, const char*, int)
{
}

inline Int32 TextLength(const Text& text)
{
	return text.Length();
}

inline const TextChar* TextData(const Text& text)
{
	return text.Units();
}

inline TextChar TextCharAt(const Text& text, Int32 pos)
{
	return text.UnitAt(pos);
}

inline Text TextPart(const Text& text, Int32 start, Int32 count)
{
	return text.Substring(start, count);
}

// Characters as TextCharAt gives them (code units); a larger value becomes its surrogate pair.
inline Text TextFromChars(const char32_t* chars, size_t count)
{
	UInt16 small[256];
	std::u16string large;
	UInt16* units = small;
	if (count * 2 > 256)
	{
		large.resize(count * 2);
		units = reinterpret_cast<UInt16*>(&large[0]);
	}
	Int32 n = 0;
	for (size_t i = 0; i < count; ++i)
	{
		const char32_t c = chars[i];
		if (c > 0xFFFF && c <= 0x10FFFF)
		{
			units[n++] = static_cast<UInt16>(0xD800 + ((c - 0x10000) >> 10));
			units[n++] = static_cast<UInt16>(0xDC00 + ((c - 0x10000) & 0x3FF));
		}
		else
			units[n++] = static_cast<UInt16>(c);
	}
	Text text;
	text.SetFromCodeUnits(units, n);
	return text;
}

inline Text TextFromChars(const std::u32string& chars)
{
	return TextFromChars(chars.data(), chars.size());
}

inline Bool TextFind(const Text& text, const Text& part)
{
	Int32 pos = 0;
	return text.IndexOf(part, &pos, 0);
}

inline Int32 TextCompare(const Text& a, const Text& b)
{
	return a.CompareTo(b);
}

inline std::string TextToUtf8(const Text& text)
{
	const Int32 n = text.EncodedLength(scenelib::kEncodingUtf8);
	std::string out(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
	const Int32 written = text.EncodeTo(&out[0], static_cast<Int32>(out.size()), scenelib::kEncodingUtf8);
	out.resize(static_cast<size_t>(written > 0 ? written : 0));
	return out;
}

// Bounded UTF-8 copy, zero-terminated, never cutting a character.
inline void TextToUtf8Buffer(const Text& text, char* buffer, Int size)
{
	text.EncodeTo(buffer, static_cast<Int32>(size), scenelib::kEncodingUtf8);
}

inline Text TextFromBytes(const char* bytes, STRINGENCODING encoding)
{
	Int32 code = scenelib::kEncodingUtf8;
	if (encoding == STRINGENCODING::BIT8)
		code = scenelib::kEncodingCodeTableSingleByte;
	else if (encoding == STRINGENCODING::BIT7HEX)
		code = scenelib::kEncodingUnicodeEscapes;
	return Text(bytes ? bytes : "", code);
}

inline Text TextConcat(const Text& a, const Text& b)
{
	return scenelib::ConcatenateStrings(a, b);
}

inline Text TextLiteral(const char* ascii)
{
	return Text(ascii, scenelib::kEncodingUtf8);
}

inline Text FileNameText(const Filename& name)
{
	return name.Text();
}

inline Text TextFromInt(Int32 value)
{
	return scenelib::Int32ToText(value);
}
}  // namespace mirc4d
}  // namespace kirvo::library
