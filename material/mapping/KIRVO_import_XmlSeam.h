// The mapping layer's seam in the material library: the scene document core's text, value and
// file name types, and the library's degree conversion. The plug-in compiles the same mapping
// layer on a seam of its own with the same names; each build lives in its own namespace.
#pragma once

#include <string>

#include "c4d_filename.h"
#include "c4d_gedata.h"
#include "c4d_string.h"
#include "mirc4d_Console.h"
#include "mirc4d_Map.h"
#include "mirc4d_String.h"
#include "mirc4d_Vector.h"

#define XMLMAP_BEGIN \
	namespace kirvo::library \
	{
#define XMLMAP_END }

namespace kirvo::library
{
using Text = scenelib::Utf16String;
using Value = scenelib::ValueVariant;
using FileName = scenelib::FilePath;

// Value kinds (the value variant's tags).
enum : Int32
{
	VALUE_NONE = scenelib::kTagEmpty,
	VALUE_INT = scenelib::kTagInt32,
	VALUE_REAL = scenelib::kTagFloat,
	VALUE_VECTOR = scenelib::kTagVector,
	VALUE_TEXT = scenelib::kTagString,
	VALUE_FILE = scenelib::kTagFilePath,
};

inline Int32 ValueKind(const Value& value)
{
	return value.TypeTag();
}

inline void SetIntValue(Value& value, Int32 number)
{
	value.StoreInt32(number);
}

inline void SetRealValue(Value& value, Float64 number)
{
	value.StoreFloat(number);
}

inline void SetVectorValue(Value& value, Float64 x, Float64 y, Float64 z)
{
	value.StoreVector(scenelib::Vector3(x, y, z));
}

inline void SetTextValue(Value& value, const Text& text)
{
	value.StoreString(text);
}

inline void SetFileValue(Value& value, const FileName& name)
{
	value.StoreFilePath(name);
}

inline void ClearValue(Value& value)
{
	value.Release();
}

inline Int32 IntOfValue(const Value& value)
{
	return value.AsInt32();
}

inline Float64 RealOfValue(const Value& value)
{
	return value.AsFloat();
}

inline void VectorOfValue(const Value& value, Float64 out[3])
{
	const scenelib::Vector3& v = value.AsVector();
	out[0] = v.x;
	out[1] = v.y;
	out[2] = v.z;
}

inline const Text& TextOfValue(const Value& value)
{
	return value.AsString();
}

inline FileName FileOfValue(const Value& value)
{
	return value.AsFilePath();
}

// folder with name added as its last component.
inline FileName JoinFileName(const FileName& folder, const Text& name)
{
	return scenelib::JoinFilePath(folder, FileName(name));
}

inline Text FileNameToText(const FileName& name)
{
	return name.Text();
}

// A plain enum value (one that names no default set) leaves the entry's data empty: in the
// library that data only ever names a default set.
constexpr Bool kEnumDataHoldsValue = false;

// Degrees to radians the way the material library has always converted them.
inline Float64 DegreesToRadians(Float64 degrees)
{
	return (degrees * 3.141592653589793) / 180.0;
}
} // namespace kirvo::library
