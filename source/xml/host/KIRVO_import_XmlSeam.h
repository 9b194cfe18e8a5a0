// The mapping layer's seam in the plug-in: the host's text, value and file name types, and the
// plug-in's degree conversion. The material library compiles the same mapping layer on a seam of
// its own with the same names; each build lives in its own namespace.
#pragma once

#include <string>

#include "c4d.h"
#include "c4d_gedata.h"
#include "c4d_string.h"
#include "mirc4d_Console.h"
#include "mirc4d_Map.h"
#include "mirc4d_String.h"
#include "mirc4d_Vector.h"

#define XMLMAP_BEGIN \
	namespace kirvo::plugin \
	{
#define XMLMAP_END }

namespace kirvo::plugin
{
using Text = String;
using Value = GeData;
using FileName = Filename;
using ::HashMap;
using ::PtrArray;
using ::ValueArray;

// Value kinds (the host's GeData types).
enum : Int32
{
	VALUE_NONE = 0,
	VALUE_INT = 15,
	VALUE_REAL = 19,
	VALUE_VECTOR = 23,
	VALUE_TEXT = 130,
	VALUE_FILE = 131,
};

inline Int32 ValueKind(const Value& value)
{
	return value.GetType();
}

inline void SetIntValue(Value& value, Int32 number)
{
	value.SetInt32(number);
}

inline void SetRealValue(Value& value, Float64 number)
{
	value.SetFloat(number);
}

inline void SetVectorValue(Value& value, Float64 x, Float64 y, Float64 z)
{
	value.SetVector(Vector(x, y, z));
}

inline void SetTextValue(Value& value, const Text& text)
{
	value.SetString(text);
}

inline void SetFileValue(Value& value, const FileName& name)
{
	value.SetFilename(name);
}

inline void ClearValue(Value& value)
{
	value.SetNil();
}

inline Int32 IntOfValue(const Value& value)
{
	return value.GetInt32();
}

inline Float64 RealOfValue(const Value& value)
{
	return value.GetFloat();
}

inline void VectorOfValue(const Value& value, Float64 out[3])
{
	const Vector v = value.GetVector();
	out[0] = v.x;
	out[1] = v.y;
	out[2] = v.z;
}

inline const Text& TextOfValue(const Value& value)
{
	return value.GetString();
}

inline FileName FileOfValue(const Value& value)
{
	return value.GetFilename();
}

// folder with name added as its last component.
inline FileName JoinFileName(const FileName& folder, const Text& name)
{
	return folder + Filename(name);
}

inline Text FileNameToText(const FileName& name)
{
	return name.GetString();
}

// A plain enum value (one that names no default set) keeps its integer in the entry's data too.
constexpr Bool kEnumDataHoldsValue = true;

// Degrees to radians the way the plug-in has always converted them.
inline Float64 DegreesToRadians(Float64 degrees)
{
	return degrees * 0.017453292519943295;
}
} // namespace kirvo::plugin
