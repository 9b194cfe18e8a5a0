// The in-house library's seam to the host: memory, console output and the text type.
// The plug-in build uses the host SDK; another build supplies its own version of this header.
#pragma once

#include <cstddef>

#include "c4d_basefile.h"
#include "c4d_gedata.h"
#include "c4d_general.h"
#include "c4d_string.h"

namespace mirc4d
{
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
} // namespace mirc4d
