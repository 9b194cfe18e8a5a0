#include "KIRVO_import_c4d_Ini.h"

#include <cstring>

#include "mirc4d_Util.h"

namespace {

Bool IsLineEnd(UChar byte)
{
	return byte == 10 || byte == 13 || byte == 23;
}

} // namespace

Ini::Ini(const Filename& name) : file(BaseFile::Alloc())
{
	if (!file)
	{
		error = FILEERROR_OUTOFMEMORY;
		return;
	}
	// Memory running short while the file is opened ends the construction: the file object goes with
	// it, as no destructor runs for it then.
	try
	{
		if (!OpenFileForRead(file, name))
		{
			error = GetFileError(file);
			// A failed open always reads as a failed reader.
			if (error == 0)
				error = FILEERROR_OPEN;
			return;
		}
		length = file->GetLength();
	}
	catch (...)
	{
		BaseFile::Free(file);
		throw;
	}
}

Ini::~Ini()
{
	BaseFile::Free(file);
}

Bool Ini::ReadLine()
{
	Int32 count = 0;
	while (position < length)
	{
		const Int64 offset = position % CHUNK_SIZE;
		if (offset == 0)
		{
			const Int64 left = length - position;
			chunkBytes = file->ReadBytes(chunk, left < CHUNK_SIZE ? left : CHUNK_SIZE, false);
		}
		// A chunk read that fell short leaves nothing to read at this byte.
		if (offset >= chunkBytes)
			return false;
		const UChar byte = chunk[offset];
		++position;
		if (IsLineEnd(byte))
		{
			if (count > 0)
				break;
			continue;
		}
		line[count++] = char(byte);
		if (count == TEXT_SIZE - 1)
			break;
	}
	line[count] = 0;
	return true;
}

void Ini::TrimBlanks(char* text)
{
	size_t end = std::strlen(text);
	while (end > 0 && text[end - 1] == ' ')
		--end;
	text[end] = 0;
	size_t start = 0;
	while (text[start] == ' ')
		++start;
	if (start > 0)
		std::memmove(text, text + start, end - start + 1);
}

Bool Ini::ParseLine(char (&key)[TEXT_SIZE], char (&value)[TEXT_SIZE]) const
{
	// The line's text ends at its first zero byte.
	const char* equals = std::strchr(line, '=');
	if (line[0] == 0 || !equals)
		return false;
	const size_t keyLength = size_t(equals - line);
	std::memcpy(key, line, keyLength);
	key[keyLength] = 0;
	const size_t valueLength = std::strlen(equals + 1);
	std::memcpy(value, equals + 1, valueLength + 1);
	TrimBlanks(key);
	TrimBlanks(value);
	return true;
}

Bool Ini::GetValue(const char* key, char (&value)[TEXT_SIZE])
{
	if (!file || error != 0 || !key)
		return false;
	position = 0;
	chunkBytes = 0;
	SeekFile(file, 0);
	char lineKey[TEXT_SIZE];
	char lineValue[TEXT_SIZE];
	while (position < length)
	{
		if (!ReadLine())
			return false;
		if (ParseLine(lineKey, lineValue) && std::strcmp(lineKey, key) == 0)
		{
			std::memcpy(value, lineValue, std::strlen(lineValue) + 1);
			return true;
		}
	}
	return false;
}

String Ini::GetString(const char* key, const String& fallback)
{
	char value[TEXT_SIZE];
	if (!GetValue(key, value))
		return fallback;
	return String(value);
}
