// String helpers of the in-house library (host String).
#pragma once

#include <vector>

#include "mirc4d_Host.h"
#include "mirc4d_Vector.h"

MIRC4D_BEGIN

// Pieces of text between one-character delimiters; empty pieces are kept, an empty text gives
// one empty piece. Only the first character of delimiter counts.
PtrArray<String> SplitString(const String& text, const String& delimiter);
// The pieces of SplitString, each read as a decimal integer the way the C library's atoi does.
PtrArray<Int32> SplitStringToInts(const String& text, const String& delimiter);
// The pieces of SplitString appended to a host array.
void SplitStringToArray(const String& text, const String& delimiter, std::vector<String>& out);

// Host comparison; a missing first String counts as empty.
Bool IsSameString(const String* a, const String& b);
Bool IsSameString(const String& a, const String& b);
Bool IsStringEmpty(const String* text);
Bool IsStringEmpty(const String& text);
Bool IsFilenameEmpty(const Filename& name);

// Decodes zero-terminated UTF-8 (nullptr gives an empty String).
String StringFromUtf8(const char* utf8);
// Decodes zero-terminated 7-bit text with hexadecimal escapes.
String StringFromBit7Hex(const char* text);

Bool StringContains(const String& text, const String& part);
// Copy without blank, tab, line feed, vertical tab, form feed and carriage return.
String RemoveWhitespace(const String& text);
String StringFromInt(Int32 value);

// The last component of a stored file name (split at "/" and "\"), when it is safe to create in a
// folder, without its trailing blanks: not empty, not "." or "..", no drive prefix, no control
// character. Empty when refused.
String SafeTextureFileName(const String& storedName);

void ReleaseString(String& text);
void ReleaseStrings(String* texts, Int32 count);

MIRC4D_END
