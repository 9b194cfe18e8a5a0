// Replaces the global allocation operators of a test program so that, once armed, allocation number
// g_failAt of the process (counted from the arming on) and, when g_failAll, every later one throws
// std::bad_alloc (or answers nullptr for the nothrow forms). Included once per program.
#pragma once

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_count{0};
std::atomic<long> g_failAt{-1};
std::atomic<bool> g_failAll{false};

bool ShouldThrow()
{
	if (!g_armed.load(std::memory_order_relaxed))
		return false;
	const long n = g_count.fetch_add(1, std::memory_order_relaxed);
	const long at = g_failAt.load(std::memory_order_relaxed);
	return at >= 0 && (n == at || (g_failAll.load(std::memory_order_relaxed) && n > at));
}

void* Allocate(std::size_t size)
{
	if (ShouldThrow())
		return nullptr;
	return std::malloc(size ? size : 1);
}

// The thrown allocations: the at-th from now on (and, for good, every later one); Disarm ends them.
inline void Arm(long at, bool forGood)
{
	g_count = 0;
	g_failAt = at;
	g_failAll = forGood;
	g_armed = true;
}

inline void Disarm()
{
	g_armed = false;
	g_failAll = false;
	g_failAt = -1;
}

} // namespace

#include "ReplacedNew.h"
