// Reader of small "key=value" text files (the update check's version file).
#pragma once

#include "c4d.h"

// Reads one text file of lines made of a key, "=" and a value, and answers lookups by key.
//
// Lines end at the bytes 10, 13 and 23; such a byte at the start of a line is passed over, so empty
// lines vanish and CR LF ends one line. A line holds at most 255 bytes: a longer run is cut and the
// rest read as the next line. A line splits at its first "="; a line without one carries no key. Key
// and value lose their leading and trailing blanks (byte 32 only). A zero byte ends the text of its
// line. Keys compare byte for byte; the first line of a key counts. Every buffer is part of the
// object: reading allocates nothing, and every lookup reads the file again from its start.
class Ini
{
public:
	static constexpr Int32 CHUNK_SIZE = 4096;
	static constexpr Int32 TEXT_SIZE = 256;  // a line, key or value: 255 bytes and the zero

	explicit Ini(const Filename& name);
	~Ini();
	Ini(const Ini&) = delete;
	Ini& operator=(const Ini&) = delete;

	// True when a line carries the key; its value (zero-terminated) is then in value.
	Bool GetValue(const char* key, char (&value)[TEXT_SIZE]);
	// The key's value as UTF-8 text, or a copy of the fallback when no line carries the key.
	String GetString(const char* key, const String& fallback);

	BaseFile* file = nullptr;
	Int64 position = 0;   // bytes consumed from the start of the file
	Int64 length = 0;     // 0 when the open failed
	Int32 error = 0;      // the host file error of a failed open; 0 when the file is open

private:
	Bool ReadLine();
	Bool ParseLine(char (&key)[TEXT_SIZE], char (&value)[TEXT_SIZE]) const;
	static void TrimBlanks(char* text);

	UChar chunk[CHUNK_SIZE] = {};
	Int chunkBytes = 0;   // bytes the last chunk read delivered
	char line[TEXT_SIZE] = {};
};
