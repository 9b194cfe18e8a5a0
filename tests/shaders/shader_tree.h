// Shader trees written by hand for the shader builder's tests, in either build: the includer first
// names its build's namespace as kirvo_build (kirvo::plugin or kirvo::library). Parameter names
// are stored upper-cased, as the collector stores them.
#pragma once

#include <string>
#include <vector>

#include "KIRVO_import_XmlShader.h"

namespace shadertest {

using namespace kirvo_build;

inline Value Real(Float64 number)
{
	Value value;
	SetRealValue(value, number);
	return value;
}

inline Value Integer(Int32 number)
{
	Value value;
	SetIntValue(value, number);
	return value;
}

inline Value Txt(const char* text)
{
	Value value;
	SetTextValue(value, StringFromUtf8(text));
	return value;
}

inline Value Vec(Float64 x, Float64 y, Float64 z)
{
	Value value;
	SetVectorValue(value, x, y, z);
	return value;
}

// One entry of a tree: its kind's name, id, parent kind and type code, and its parameters.
struct EntryRef
{
	ShaderMap* entry;

	EntryRef& Param(const char* name, Int32 c4dId, Int32 type, const Value& value)
	{
		XmlParam* param = entry->params.FindOrInsert(UpperKey(StringFromUtf8(name)));
		param->c4dId = c4dId;
		param->type = type;
		param->value = value;
		return *this;
	}
	// A parameter that an ancestor kind declares.
	EntryRef& Parent(const char* name, Int32 owner, Int32 c4dId, Int32 type, const Value& value)
	{
		XmlParam* param = entry->parentParams.FindOrInsert(UpperKey(StringFromUtf8(name)));
		param->c4dId = c4dId;
		param->type = type;
		param->value = value;
		param->ownerKindId = owner;
		return *this;
	}
};

inline EntryRef AddEntry(ShaderTree& tree, const char* name, const char* kind, Int32 id, Int32 parentId, Int32 type)
{
	ShaderMap* entry = tree.FindOrInsert(StringFromUtf8(name));
	entry->name = UpperKey(StringFromUtf8(kind));
	entry->id = id;
	entry->parentId = parentId;
	entry->shaderType = type;
	return EntryRef{entry};
}

// Whether the lines hold the expected ones in this order (others may come between them).
inline bool HasInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
	size_t next = 0;
	for (const std::string& line : lines)
	{
		if (next < expected.size() && line == expected[next])
			++next;
	}
	return next == expected.size();
}

} // namespace shadertest
