#include "mirc4d_String.h"

#include <cstdlib>

namespace {

// Calls take(piece) for every piece of text between delimiters.
template <typename Take>
void ForEachPiece(const String& text, const String& delimiter, Take take)
{
	if (delimiter.IsEmpty())
	{
		take(text);
		return;
	}
	const Utf32Char delim = delimiter[0];
	Int32 start = 0;
	Int32 pos = 0;
	while (text.FindFirst(delim, &pos, start))
	{
		take(text.SubStr(start, pos - start));
		start = pos + 1;
	}
	take(text.SubStr(start, text.GetLength() - start));
}

bool IsCWhitespace(Utf32Char c)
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
		std::string utf8 = piece.GetUtf8();
		// strtol saturates instead of overflowing; clamp to the Int32 range.
		long value = std::strtol(utf8.c_str(), nullptr, 10);
		if (value > LIMIT_INT32_MAX)
			value = LIMIT_INT32_MAX;
		else if (value < -LIMIT_INT32_MAX - 1)
			value = -LIMIT_INT32_MAX - 1;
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
	return a ? a->Compare(b) == 0 : b.IsEmpty();
}

Bool IsSameString(const String& a, const String& b)
{
	return a.Compare(b) == 0;
}

Bool IsStringEmpty(const String* text)
{
	return !text || text->IsEmpty();
}

Bool IsStringEmpty(const String& text)
{
	return text.IsEmpty();
}

Bool IsFilenameEmpty(const Filename& name)
{
	return name.GetString().IsEmpty();
}

String StringFromUtf8(const char* utf8)
{
	String text;
	if (utf8)
		text.SetCString(utf8, -1, STRINGENCODING::UTF8);
	return text;
}

String StringFromBit7Hex(const char* text)
{
	String result;
	if (text)
		result.SetCString(text, -1, STRINGENCODING::BIT7HEX);
	return result;
}

Bool StringContains(const String& text, const String& part)
{
	Int32 pos = 0;
	return text.FindFirst(part, &pos, 0);
}

String RemoveWhitespace(const String& text)
{
	std::u32string kept;
	kept.reserve(text.GetU32().size());
	for (Utf32Char c : text.GetU32())
	{
		if (!IsCWhitespace(c))
			kept.push_back(c);
	}
	return String(kept);
}

String StringFromInt(Int32 value)
{
	return String::IntToString(value);
}

void ReleaseString(String& text)
{
	text = String();
}

void ReleaseStrings(String* texts, Int32 count)
{
	if (!texts)
		return;
	for (Int32 i = count - 1; i >= 0; --i)
		ReleaseString(texts[i]);
}
