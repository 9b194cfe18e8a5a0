// Growable array of owned heap copies.
#pragma once

#include <new>
#include <utility>

#include "mirc4d_Host.h"

MIRC4D_BEGIN

template <typename T>
class PtrArray
{
public:
	PtrArray() = default;
	~PtrArray() { Clear(); }

	PtrArray(const PtrArray&) = delete;
	PtrArray& operator=(const PtrArray&) = delete;

	PtrArray(PtrArray&& other) noexcept : count(other.count), capacity(other.capacity), items(other.items)
	{
		other.count = 0;
		other.capacity = 0;
		other.items = nullptr;
	}

	PtrArray& operator=(PtrArray&& other) noexcept
	{
		if (this != &other)
		{
			Clear();
			std::swap(count, other.count);
			std::swap(capacity, other.capacity);
			std::swap(items, other.items);
		}
		return *this;
	}

	// Appends a heap copy of value; false (array unchanged) when memory is short.
	bool Append(const T& value)
	{
		if (count >= capacity)
		{
			if (capacity > (1 << 29))
				return false;
			int newCapacity = items ? capacity * 2 : 2;
			if (!Grow(newCapacity))
				return false;
		}
		T* item = Make(value);
		if (!item)
			return false;
		items[count++] = item;
		return true;
	}

	// Appends a default-constructed item and answers it; nullptr (array unchanged) when memory is
	// short.
	T* AppendNew()
	{
		if (count >= capacity)
		{
			if (capacity > (1 << 29))
				return nullptr;
			if (!Grow(items ? capacity * 2 : 2))
				return nullptr;
		}
		T* item = Make();
		if (!item)
			return nullptr;
		items[count++] = item;
		return item;
	}

	// A T in a block of its own, or nullptr when memory is short; the block goes back when T's
	// constructor throws.
	template <typename... Args>
	static T* Make(const Args&... args)
	{
		void* block = mirc4d::Alloc(sizeof(T));
		if (!block)
			return nullptr;
		try
		{
			return new (block) T(args...);
		}
		catch (...)
		{
			mirc4d::Free(block);
			throw;
		}
	}

	// Moves the pointers into a new item array of newCapacity entries.
	bool Grow(int newCapacity)
	{
		if (newCapacity <= capacity)
			return true;
		T** grown = static_cast<T**>(mirc4d::Alloc(sizeof(T*) * static_cast<size_t>(newCapacity)));
		if (!grown)
			return false;
		for (int i = 0; i < count; ++i)
			grown[i] = items[i];
		mirc4d::Free(items);
		items = grown;
		capacity = newCapacity;
		return true;
	}

	// Releases every copy and the item array.
	void Clear()
	{
		for (int i = count - 1; i >= 0; --i)
		{
			items[i]->~T();
			mirc4d::Free(items[i]);
		}
		mirc4d::Free(items);
		items = nullptr;
		count = 0;
		capacity = 0;
	}

	int Count() const { return count; }
	T& operator[](int i) { return *items[i]; }
	const T& operator[](int i) const { return *items[i]; }

	int count = 0;
	int capacity = 0;
	T** items = nullptr;
};

// Growable array of plain values (copied bytewise), for lists of numbers and pointers.
template <typename T>
class ValueArray
{
public:
	ValueArray() = default;
	~ValueArray() { Clear(); }
	ValueArray(const ValueArray&) = delete;
	ValueArray& operator=(const ValueArray&) = delete;

	// False (array unchanged) when memory is short.
	bool Append(const T& value)
	{
		if (count >= capacity)
		{
			if (capacity > (1 << 28))
				return false;
			const int grown = capacity ? capacity * 2 : 4;
			T* bigger = static_cast<T*>(mirc4d::Alloc(sizeof(T) * static_cast<size_t>(grown)));
			if (!bigger)
				return false;
			for (int i = 0; i < count; ++i)
				bigger[i] = items[i];
			mirc4d::Free(items);
			items = bigger;
			capacity = grown;
		}
		items[count++] = value;
		return true;
	}

	void Clear()
	{
		mirc4d::Free(items);
		items = nullptr;
		count = 0;
		capacity = 0;
	}

	int Count() const { return count; }
	T& operator[](int i) { return items[i]; }
	const T& operator[](int i) const { return items[i]; }

	int count = 0;
	int capacity = 0;
	T* items = nullptr;
};

MIRC4D_END
