// The global allocation operators of a test program, replaced so that its allocations can be made
// to fail. Included once per program, after the including file has declared
//   void* Allocate(std::size_t size);  // nullptr: this allocation fails
// The throwing forms throw std::bad_alloc where it answers nullptr; the nothrow forms pass nullptr on.
#pragma once

#include <cstdlib>
#include <new>

// The replacements below pair malloc with free; the optimiser cannot see that and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
	if (void* p = Allocate(size))
		return p;
	throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
	if (void* p = Allocate(size))
		return p;
	throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
