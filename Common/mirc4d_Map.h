// Hash maps of the in-house library, keyed by text or by a 32-bit number.
//
// The walk order of a map is part of the output of the code built on it (the order in which
// parameters are resolved, set and listed), and it must be the same in every build of the
// library. So the growth rule, the two hashes and the chain order are fixed:
//
// - Text hash: the key as Windows-1252 bytes, one '_' for every UTF-16 code unit that the code
//   page cannot show (a character outside the Basic Multilingual Plane gives two); with an
//   unsigned 64-bit h starting at 0, each byte taken as a signed 8-bit number gives
//   h = h * 31 + byte (wrapping). The bucket is h modulo the bucket count.
// - Number hash: b = k ^ (k >> 12) ^ (k >> 20); t = b ^ (b >> 3); h = b ^ (t >> 4), in 64 bits.
// - Growth: when an insertion finds as many entries as buckets, the bucket count becomes 4 (from
//   0) or (3 * old) >> 1 in 32-bit arithmetic (4, 6, 9, 13, 19, 28, 42, ...); the nodes are taken
//   bucket by bucket, each chain from head to tail, and appended to the tails of their new chains.
// - A new entry goes to the tail of its chain.
// - Walking visits the buckets in index order and each chain from head to tail.
//
// Keys of one hash are easy to make (the text hash is linear), and a file can hold thousands of
// them. So that a map filled with such keys is not quadratic, each chain keeps its tail, and the
// first insertion or non-const lookup that walks a chain longer than kLongChain makes an ordered
// index of every key, through which later lookups go. The index has no part in the walk order; a
// map whose index cannot be had searches its chains as before.
//
// Text keys are compared character for character; callers that want case-insensitive keys
// upper-case them before they use them.
//
// Memory comes from the build's allocator; when it runs short an insertion or a copy fails and
// reports it (the map is left unchanged, or empty after a failed copy). Nothing throws out of a
// map operation. Entries never move: a pointer to a value stays valid until the map is cleared,
// assigned to or destroyed.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>

#include "mirc4d_Host.h"

MIRC4D_BEGIN

// Byte of a character (a UTF-16 code unit or a code point) in Windows-1252, or -1 when that code
// page cannot show it. The five bytes that Windows-1252 leaves undefined stand for the control
// characters of the same value.
inline int Windows1252Byte(uint32_t c)
{
	if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
		return static_cast<int>(c);
	switch (c)
	{
		case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D: return static_cast<int>(c);
		case 0x20AC: return 0x80;
		case 0x201A: return 0x82;
		case 0x0192: return 0x83;
		case 0x201E: return 0x84;
		case 0x2026: return 0x85;
		case 0x2020: return 0x86;
		case 0x2021: return 0x87;
		case 0x02C6: return 0x88;
		case 0x2030: return 0x89;
		case 0x0160: return 0x8A;
		case 0x2039: return 0x8B;
		case 0x0152: return 0x8C;
		case 0x017D: return 0x8E;
		case 0x2018: return 0x91;
		case 0x2019: return 0x92;
		case 0x201C: return 0x93;
		case 0x201D: return 0x94;
		case 0x2022: return 0x95;
		case 0x2013: return 0x96;
		case 0x2014: return 0x97;
		case 0x02DC: return 0x98;
		case 0x2122: return 0x99;
		case 0x0161: return 0x9A;
		case 0x203A: return 0x9B;
		case 0x0153: return 0x9C;
		case 0x017E: return 0x9E;
		case 0x0178: return 0x9F;
		default: return -1;
	}
}

// Hash of a text key (see the top of this header).
inline uint64_t HashTextKey(const mirc4d::Text& key)
{
	const mirc4d::TextChar* chars = mirc4d::TextData(key);
	const int32_t length = mirc4d::TextLength(key);
	uint64_t h = 0;
	for (int32_t i = 0; i < length; ++i)
	{
		const uint32_t c = static_cast<uint32_t>(chars[i]);
		int byte = Windows1252Byte(c);
		if (byte < 0)
		{
			byte = '_';
			// A code point beyond 16 bits is two UTF-16 code units.
			if (c > 0xFFFF)
				h = h * 31u + static_cast<uint64_t>('_');
		}
		h = h * 31u + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(static_cast<uint8_t>(byte))));
	}
	return h;
}

inline uint64_t HashNumberKey(uint32_t key)
{
	const uint64_t k = key;
	const uint64_t b = k ^ (k >> 12) ^ (k >> 20);
	const uint64_t t = b ^ (b >> 3);
	return b ^ (t >> 4);
}

// Hash and equality of the two key kinds.
template <typename Key>
struct MapKey;

template <>
struct MapKey<uint32_t>
{
	static uint64_t Hash(uint32_t key) { return HashNumberKey(key); }
	static bool Equal(uint32_t a, uint32_t b) { return a == b; }
	static bool Less(uint32_t a, uint32_t b) { return a < b; }
};

template <>
struct MapKey<mirc4d::Text>
{
	static uint64_t Hash(const mirc4d::Text& key) { return HashTextKey(key); }
	static bool Equal(const mirc4d::Text& a, const mirc4d::Text& b)
	{
		const int32_t length = mirc4d::TextLength(a);
		if (length != mirc4d::TextLength(b))
			return false;
		return length == 0 ||
			   std::memcmp(mirc4d::TextData(a), mirc4d::TextData(b), sizeof(mirc4d::TextChar) * static_cast<size_t>(length)) == 0;
	}
	// An order whose equal keys are those that Equal finds equal: by length, then by the units' bytes.
	static bool Less(const mirc4d::Text& a, const mirc4d::Text& b)
	{
		const int32_t la = mirc4d::TextLength(a);
		const int32_t lb = mirc4d::TextLength(b);
		if (la != lb)
			return la < lb;
		return la > 0 &&
			   std::memcmp(mirc4d::TextData(a), mirc4d::TextData(b), sizeof(mirc4d::TextChar) * static_cast<size_t>(la)) < 0;
	}
};

template <typename Key, typename Value>
class HashMap
{
public:
	struct Node
	{
		explicit Node(const Key& k) : key(k) {}
		explicit Node(Key&& k) : key(std::move(k)) {}
		Key key;
		Value value{};
		uint64_t hash = 0;
		Node* next = nullptr;
	};

	HashMap() = default;
	~HashMap() { Clear(); }

	// A copy that fails for want of memory is empty.
	HashMap(const HashMap& other) { Assign(other); }
	HashMap& operator=(const HashMap& other)
	{
		Assign(other);
		return *this;
	}

	// The entry of key, or nullptr.
	Value* Find(const Key& key) { return FindIn(key, MapKey<Key>::Hash(key), true); }
	// A const lookup never makes the index, so that it changes nothing.
	const Value* Find(const Key& key) const { return const_cast<HashMap*>(this)->FindIn(key, MapKey<Key>::Hash(key), false); }

	// The entry of key, made (with its value default-constructed) when it is missing; *inserted
	// tells which. nullptr when a new entry cannot be had (the map is then unchanged).
	Value* FindOrInsert(const Key& key, bool* inserted = nullptr) { return Insert(key, inserted); }
	// The same; a new entry takes the key over (a found one leaves it alone).
	Value* FindOrInsert(Key&& key, bool* inserted = nullptr) { return Insert(std::move(key), inserted); }

	// Frees every entry and the bucket array; all counters 0.
	void Clear()
	{
		for (uint32_t b = 0; b < bucketCount; ++b)
		{
			for (Node* node = buckets[b]; node;)
			{
				Node* next = node->next;
				DeleteNode(node);
				node = next;
			}
		}
		mirc4d::Free(buckets);
		mirc4d::Free(tails);
		buckets = nullptr;
		tails = nullptr;
		delete index;
		index = nullptr;
		indexFailed = false;
		count = 0;
		bucketCount = 0;
		usedBuckets = 0;
	}

	// This map becomes a copy of source with the same buckets and chain order. False when memory
	// ran short (this map is then empty).
	bool Assign(const HashMap& source)
	{
		return AssignFrom(source, [](const Value& from, Value& to) {
			to = from;
			return true;
		});
	}

	// The same with every value made by convert(const SourceValue&, Value&) → bool; a false
	// answer ends the copy like a memory failure.
	template <typename SourceValue, typename Convert>
	bool AssignFrom(const HashMap<Key, SourceValue>& source, Convert convert)
	{
		if (static_cast<const void*>(&source) == static_cast<const void*>(this))
			return true;
		Clear();
		if (source.bucketCount == 0)
			return true;
		buckets = NewBuckets(source.bucketCount);
		if (!buckets)
			return false;
		bucketCount = source.bucketCount;
		tails = NewBuckets(source.bucketCount);
		if (!tails)
		{
			Clear();
			return false;
		}
		for (uint32_t b = 0; b < source.bucketCount; ++b)
		{
			Node** tail = &buckets[b];
			for (const auto* from = source.buckets[b]; from; from = from->next)
			{
				Node* node = NewNode(from->key);
				if (!node)
				{
					Clear();
					return false;
				}
				*tail = node;
				tail = &node->next;
				tails[b] = node;
				node->hash = from->hash;
				++count;
				bool converted = false;
				try
				{
					converted = convert(from->value, node->value);
				}
				catch (...)
				{
					converted = false;
				}
				if (!converted)
				{
					Clear();
					return false;
				}
			}
		}
		usedBuckets = source.usedBuckets;
		return true;
	}

	int32_t Count() const { return count; }
	uint32_t BucketCount() const { return bucketCount; }
	int32_t UsedBuckets() const { return usedBuckets; }
	// A map that never held an entry since it was made or cleared.
	bool IsEmpty() const { return usedBuckets == 0; }

	// Walk order: buckets in index order, each chain from head to tail.
	template <typename NodeType, typename MapType>
	class Walker
	{
	public:
		Walker(MapType* m, uint32_t b, NodeType* n) : map(m), bucket(b), node(n) {}
		NodeType& operator*() const { return *node; }
		NodeType* operator->() const { return node; }
		bool operator!=(const Walker& other) const { return node != other.node; }
		bool operator==(const Walker& other) const { return node == other.node; }
		Walker& operator++()
		{
			node = node->next;
			while (!node && ++bucket < map->bucketCount)
				node = map->buckets[bucket];
			return *this;
		}

	private:
		MapType* map;
		uint32_t bucket;
		NodeType* node;
	};
	using iterator = Walker<Node, HashMap>;
	using const_iterator = Walker<const Node, const HashMap>;

	iterator begin() { return First<iterator>(this); }
	iterator end() { return iterator(this, bucketCount, nullptr); }
	const_iterator begin() const { return First<const_iterator>(this); }
	const_iterator end() const { return const_iterator(this, bucketCount, nullptr); }

private:
	template <typename K, typename V>
	friend class HashMap;

	template <typename It, typename MapType>
	static It First(MapType* map)
	{
		if (map->usedBuckets == 0)
			return It(map, map->bucketCount, nullptr);
		for (uint32_t b = 0; b < map->bucketCount; ++b)
		{
			if (map->buckets[b])
				return It(map, b, map->buckets[b]);
		}
		return It(map, map->bucketCount, nullptr);
	}

	// The entry of key; a walk through a chain longer than kLongChain makes the index when mayIndex.
	Value* FindIn(const Key& key, uint64_t hash, bool mayIndex)
	{
		if (!buckets)
			return nullptr;
		if (index)
		{
			const auto at = index->find(&key);
			return at == index->end() ? nullptr : &at->second->value;
		}
		Node* found = nullptr;
		uint32_t steps = 0;
		for (Node* node = buckets[hash % bucketCount]; node; node = node->next, ++steps)
		{
			if (node->hash == hash && MapKey<Key>::Equal(node->key, key))
			{
				found = node;
				break;
			}
		}
		if (mayIndex && steps > kLongChain)
			MakeIndex();
		return found ? &found->value : nullptr;
	}

	void MakeIndex()
	{
		if (index || indexFailed)
			return;
		try
		{
			std::unique_ptr<Index> made(new Index);
			for (uint32_t b = 0; b < bucketCount; ++b)
			{
				for (Node* node = buckets[b]; node; node = node->next)
					made->emplace(&node->key, node);
			}
			index = made.release();
		}
		catch (...)
		{
			indexFailed = true;
		}
	}

	// Appends node to its chain; true when the chain was empty.
	bool LinkAtTail(Node* node)
	{
		node->next = nullptr;
		const uint32_t slot = static_cast<uint32_t>(node->hash % bucketCount);
		const bool wasEmpty = buckets[slot] == nullptr;
		if (wasEmpty)
			buckets[slot] = node;
		else
			tails[slot]->next = node;
		tails[slot] = node;
		if (index)
		{
			try
			{
				index->emplace(&node->key, node);
			}
			catch (...)
			{
				delete index;
				index = nullptr;
				indexFailed = true;
			}
		}
		return wasEmpty;
	}

	bool Grow()
	{
		const uint32_t newCount = bucketCount == 0 ? 4u : static_cast<uint32_t>((3u * bucketCount) >> 1);
		if (newCount <= bucketCount)
			return false;
		Node** heads = NewBuckets(newCount);
		if (!heads)
			return false;
		Node** newTails = NewBuckets(newCount);
		if (!newTails)
		{
			mirc4d::Free(heads);
			return false;
		}
		for (uint32_t b = 0; b < bucketCount; ++b)
		{
			for (Node* node = buckets[b]; node;)
			{
				Node* next = node->next;
				node->next = nullptr;
				const uint32_t slot = static_cast<uint32_t>(node->hash % newCount);
				if (newTails[slot])
					newTails[slot]->next = node;
				else
					heads[slot] = node;
				newTails[slot] = node;
				node = next;
			}
		}
		mirc4d::Free(tails);
		mirc4d::Free(buckets);
		buckets = heads;
		tails = newTails;
		bucketCount = newCount;
		return true;
	}

	static Node** NewBuckets(uint32_t n)
	{
		return static_cast<Node**>(mirc4d::Alloc(sizeof(Node*) * static_cast<size_t>(n)));
	}

	template <typename K>
	Value* Insert(K&& key, bool* inserted)
	{
		if (inserted)
			*inserted = false;
		const uint64_t hash = MapKey<Key>::Hash(key);
		if (Value* found = FindIn(key, hash, true))
			return found;
		// The node first: a failed growth or node leaves the map as it was.
		Node* node = NewNode(std::forward<K>(key));
		if (!node)
			return nullptr;
		if (static_cast<uint32_t>(count) == bucketCount && !Grow())
		{
			DeleteNode(node);
			return nullptr;
		}
		node->hash = hash;
		if (LinkAtTail(node))
			++usedBuckets;
		++count;
		if (inserted)
			*inserted = true;
		return &node->value;
	}

	template <typename K>
	static Node* NewNode(K&& key)
	{
		void* block = mirc4d::Alloc(sizeof(Node));
		if (!block)
			return nullptr;
		try
		{
			return new (block) Node(std::forward<K>(key));
		}
		catch (...)
		{
			mirc4d::Free(block);
			return nullptr;
		}
	}

	static void DeleteNode(Node* node)
	{
		node->~Node();
		mirc4d::Free(node);
	}

	static constexpr uint32_t kLongChain = 32;
	struct KeyLess
	{
		bool operator()(const Key* a, const Key* b) const { return MapKey<Key>::Less(*a, *b); }
	};
	using Index = std::map<const Key*, Node*, KeyLess>;

	int32_t count = 0;
	uint32_t bucketCount = 0;
	int32_t usedBuckets = 0;
	Node** buckets = nullptr;
	Node** tails = nullptr;  // the last node of each chain
	Index* index = nullptr;  // every key, once a chain grew long
	bool indexFailed = false;
};

MIRC4D_END
