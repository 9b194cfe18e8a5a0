/*
 * Text helpers over the host String: splitting at a one-character delimiter, comparisons that take
 * a null pointer as empty, decoding bytes, dropping whitespace and vetting a stored texture file
 * name. Every helper reaches the text through the mirc4d text functions of the host header. The
 * three split functions share ForEachPiece, which hands each piece to a callback that stores or
 * converts it.
 */
#include "mirc4d_String.h"

#include <cstdint>
#include <cstdlib>

MIRC4D_BEGIN

using namespace mirc4d;

namespace {

// Calls take(piece) for every piece of text between delimiters.
template <typename Take>
void ForEachPiece(const String& text, const String& delimiter, Take take)
{
	// An empty delimiter has no character to split at, so the whole text is the only piece.
	if (TextLength(delimiter) == 0)
	{
		take(text);
		return;
	}
	const TextChar delim = TextCharAt(delimiter, 0);
	const Int32 length = TextLength(text);
	Int32 start = 0;
	// Each delimiter closes the piece since start; "a,,b" with "," gives "a", "", then "b" from
	// the take after the loop.
	for (Int32 pos = 0; pos < length; ++pos)
	{
		if (TextCharAt(text, pos) == delim)
		{
			take(TextPart(text, start, pos - start));
			start = pos + 1;
		}
	}
	// Always taken, so an empty text gives one empty piece and "a," ends with an empty piece.
	take(TextPart(text, start, length - start));
}

bool IsCWhitespace(TextChar c)
{
	return c == U' ' || c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r';
}

} // namespace

PtrArray<String> SplitString(const String& text, const String& delimiter)
{
	PtrArray<String> pieces;
	ForEachPiece(text, delimiter, [&](const String& piece) { pieces.Append(piece); });
	return pieces;
}

PtrArray<Int32> SplitStringToInts(const String& text, const String& delimiter)
{
	PtrArray<Int32> numbers;
	ForEachPiece(text, delimiter, [&](const String& piece) {
		const std::string utf8 = TextToUtf8(piece);
		// Like atoi, but a number out of range is clamped instead of overflowing.
		long value = std::strtol(utf8.c_str(), nullptr, 10);
		// strtol skips leading whitespace, stops at the first non-digit (a piece without digits
		// gives 0) and saturates at the limits of long; where long is wider than Int32 these
		// checks clamp, so "3000000000" gives 2147483647.
		if (value > INT32_MAX)
			value = INT32_MAX;
		else if (value < INT32_MIN)
			value = INT32_MIN;
		numbers.Append(static_cast<Int32>(value));
	});
	return numbers;
}

void SplitStringToArray(const String& text, const String& delimiter, std::vector<String>& out)
{
	ForEachPiece(text, delimiter, [&](const String& piece) { out.push_back(piece); });
}

Bool IsSameString(const String* a, const String& b)
{
	// A null a matches only an empty b.
	return a ? TextCompare(*a, b) == 0 : TextLength(b) == 0;
}

Bool IsSameString(const String& a, const String& b)
{
	return TextCompare(a, b) == 0;
}

Bool IsStringEmpty(const String* text)
{
	return !text || TextLength(*text) == 0;
}

Bool IsStringEmpty(const String& text)
{
	return TextLength(text) == 0;
}

Bool IsFilenameEmpty(const Filename& name)
{
	return IsStringEmpty(FileNameText(name));
}

String StringFromUtf8(const char* utf8)
{
	return TextFromBytes(utf8, STRINGENCODING::UTF8);
}

String StringFromBit7Hex(const char* text)
{
	return TextFromBytes(text, STRINGENCODING::BIT7HEX);
}

Bool StringContains(const String& text, const String& part)
{
	return TextFind(text, part);
}

String RemoveWhitespace(const String& text)
{
	std::u32string kept;
	const Int32 length = TextLength(text);
	for (Int32 pos = 0; pos < length; ++pos)
	{
		const TextChar c = TextCharAt(text, pos);
		if (!IsCWhitespace(c))
			kept.push_back(c);
	}
	return TextFromChars(kept);
}

String SafeTextureFileName(const String& storedName)
{
	// Last component, split at "/" and "\".
	Int32 start = 0;
	const Int32 length = TextLength(storedName);
	// start ends just past the last separator, so "maps\\sub/tex.png  " keeps "tex.png" once the
	// trailing blanks are cut below.
	for (Int32 i = 0; i < length; ++i)
	{
		const TextChar c = TextCharAt(storedName, i);
		if (c == U'/' || c == U'\\')
			start = i + 1;
	}
	// Trailing blanks are left off, as the material library's file name join leaves them off.
	Int32 end = length;
	while (end > start && TextCharAt(storedName, end - 1) == U' ')
		--end;
	const String name = TextPart(storedName, start, end - start);
	const Int32 n = TextLength(name);
	if (n == 0 || IsSameString(name, TextLiteral(".")) || IsSameString(name, TextLiteral("..")))
		return String();
	// Drive prefix ("C:x").
	const TextChar first = n >= 2 ? TextCharAt(name, 0) : 0;
	if (n >= 2 && TextCharAt(name, 1) == U':' && ((first >= U'A' && first <= U'Z') || (first >= U'a' && first <= U'z')))
		return String();
	for (Int32 i = 0; i < n; ++i)
	{
		const TextChar c = TextCharAt(name, i);
		// Refuses the C0 controls, DEL and the C1 controls; any other character, including those
		// beyond ASCII, passes.
		if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
			return String();
	}
	return name;
}

String StringFromInt(Int32 value)
{
	return TextFromInt(value);
}

void ReleaseString(String& text)
{
	text = String();
}

void ReleaseStrings(String* texts, Int32 count)
{
	if (!texts)
		return;
	// Walks from the last text to the first; a count of zero or less releases nothing.
	for (Int32 i = count - 1; i >= 0; --i)
		ReleaseString(texts[i]);
}

MIRC4D_END
