/*
 * Converts parameter records of the scene file into host values by the value-type code of their
 * mapped parameter, and looks enum names up through the map. GetXmlValue and GetParamValue both go
 * through Convert, which handles codes 1 to 13; GetParamValue also accepts the enum and
 * shader-link texts, which stay plain text for the collector to resolve. The reported flag that
 * Convert sets tells GetParamValue that a precise warning is already printed, so a record that
 * GetParamValue fails on gets one warning line. The length scale and texture folder are fixed at
 * construction and apply to every conversion.
 */
#include "KIRVO_import_XmlHelper.h"

#include <cmath>
#include <cstring>

XMLMAP_BEGIN

namespace {

// The three components of a vector record: a numeric component array of exactly three entries,
// or of at least three in one row.
Bool ThreeNumbers(const ParamRecord& record, Float64 out[3])
{
	// Only a component record (valueKind 3) qualifies; the count test accepts an array of exactly
	// three, or a single row (countB 0) of three or more, of which the first three are taken:
	// countA 4 with countB 0 gives components 0 to 2.
	if (record.valueKind != 3 || !record.components)
		return false;
	if (!(record.countA == 3 || (record.countB == 0 && record.countA >= 3)))
		return false;
	for (Int32 i = 0; i < 3; ++i)
		out[i] = record.components[i].number;
	return true;
}

Bool KeyIs(const ParamRecord& record, const char* key)
{
	const size_t n = std::strlen(key);
	// strncmp stops at the field's size, so an unterminated field is never read past its end; the
	// length test also requires the key to fit with room for its terminator.
	return std::strncmp(record.key, key, sizeof record.key) == 0 && n < sizeof record.key;
}

Bool AllFinite(const Float64* values, Int32 count)
{
	for (Int32 i = 0; i < count; ++i)
	{
		if (!std::isfinite(values[i]))
			return false;
	}
	return true;
}

// Truncated toward zero and clamped to the Int32 range.
Int32 WholeNumber(Float64 value)
{
	// Callers pass finite values only; the bounds catch magnitudes the cast could not hold: 3.9
	// gives 3, -3.9 gives -3, 5e9 gives 2147483647.
	if (value >= 2147483647.0)
		return 2147483647;
	if (value <= -2147483648.0)
		return -2147483647 - 1;
	return static_cast<Int32>(value);
}

} // namespace

XmlHelper::XmlHelper(XmlMap* map, Float64 scale, const FileName& folder)
	: xmlMap(map), lengthScale(scale), textureFolder(folder)
{
}

Bool XmlHelper::IsEnumType(Int32 type)
{
	// Unsigned wraparound makes one comparison test both bounds: 100 wraps to 4294967295 and
	// fails, 101 gives 0 and 999 gives 898, both within 898.
	return static_cast<UInt32>(type) - XMLTYPE_FIRST_ENUM <= XMLTYPE_LAST_ENUM - XMLTYPE_FIRST_ENUM;
}

Bool XmlHelper::IsShaderLink(Int32 type)
{
	return type > XMLTYPE_SHADER_LINK_ABOVE;
}

Bool XmlHelper::IsShaderRoot(Int32 id)
{
	// The same wraparound test: 1900 wraps and fails, 1901 gives 0, 1999 gives 98.
	return static_cast<UInt32>(id) - XMLTYPE_FIRST_ROOT <= XMLTYPE_LAST_ROOT - XMLTYPE_FIRST_ROOT;
}

Bool XmlHelper::IsFileParam(const Text& name, const XmlParam& param)
{
	return param.type == XMLTYPE_FILE && IsSameString(name, mirc4d::TextLiteral("FILE"));
}

Int32 XmlHelper::GetXmlValue(Int32 type, const ParamRecord& record, Value& out) const
{
	Bool reported = false;
	// The flag is dropped: GetXmlValue prints only Convert's own precise warnings and never the
	// generic one.
	return Convert(type, record, out, &reported);
}

Int32 XmlHelper::Convert(Int32 type, const ParamRecord& record, Value& out, Bool* reported) const
{
	// Codes outside 1 to 13 convert nothing and print nothing here.
	if (type < 1 || type > XMLTYPE_FILE)
		return 0;
	const Text key = TextOfField(record.key, sizeof record.key);
	// Types 1 to 7 need a single number; scaling comes before the finite test, so a value that
	// overflows once scaled is refused too: 2.5 with scale 10 stores 25.0, an angle of 180 stores
	// pi.
	if (type <= XMLTYPE_ANGLE)
	{
		if (record.valueKind != 1)
			return 0;
		Float64 number = record.numberValue;
		if (type == XMLTYPE_LENGTH)
			number *= lengthScale;
		else if (type == XMLTYPE_ANGLE)
			number = DegreesToRadians(number);
		if (!std::isfinite(number))
		{
			ConsolePrintf("Warning: Value is not a finite number: '%s'\n", Utf8(key).c_str());
			*reported = true;
			return 0;
		}
		// Types 1 and 2 become integers, truncated and clamped; 3 to 7 stay real.
		if (type <= 2)
			SetIntValue(out, WholeNumber(number));
		else
			SetRealValue(out, number);
		return 1;
	}
	// Types 8 to 12 take three components, each converted by the same rule as its scalar type.
	if (type < XMLTYPE_FILE)
	{
		Float64 v[3];
		if (!ThreeNumbers(record, v))
			return 0;
		for (Float64& c : v)
		{
			if (type == XMLTYPE_ANGLES)
				c = DegreesToRadians(c);
			else if (type == XMLTYPE_LENGTHS)
				c *= lengthScale;
		}
		if (!AllFinite(v, 3))
		{
			ConsolePrintf("Warning: Value is not a finite number: '%s'\n", Utf8(key).c_str());
			*reported = true;
			return 0;
		}
		SetVectorValue(out, v[0], v[1], v[2]);
		return 1;
	}
	// Type 13 needs a text record.
	if (record.valueKind != 2)
		return 0;
	const Text text = TextOfField(record.textValue, sizeof record.textValue);
	if (KeyIs(record, "C4D_SHIMAGE_FILE") || KeyIs(record, "C4D_PHO_FILE"))
	{
		// The file is written into the texture folder under its last name component only.
		const Text safe = SafeTextureFileName(text);
		if (IsStringEmpty(safe))
		{
			ConsolePrintf("Warning: File name refused: '%s' '%s'\n", Utf8(key).c_str(), Utf8(text).c_str());
			*reported = true;
			return 0;
		}
		SetFileValue(out, JoinFileName(textureFolder, safe));
		return 1;
	}
	// Any other key keeps its text; the warning is printed yet the record counts as converted.
	ConsolePrintf("Warning: String value set: '%s' '%s'\n", Utf8(key).c_str(), Utf8(text).c_str());
	SetTextValue(out, text);
	return 1;
}

Int32 XmlHelper::GetParamValue(Int32 type, const ParamRecord& record, Value& out) const
{
	Bool reported = false;
	Int32 result = 0;
	if (IsEnumType(type))
	{
		// An enum accepts any text, also empty, because the collector resolves it later against
		// the enum map.
		if (record.valueKind == 2)
		{
			SetTextValue(out, TextOfField(record.textValue, sizeof record.textValue));
			result = 1;
		}
	}
	else if (type <= XMLTYPE_SHADER_LINK_ABOVE)
		result = Convert(type, record, out, &reported);
	else if (record.valueKind == 2)
	{
		const Text text = TextOfField(record.textValue, sizeof record.textValue);
		SetTextValue(out, text);
		// An empty link text is still written into out but counts as a failure.
		result = IsStringEmpty(text) ? 0 : 1;
	}
	if (result == 0 && !reported)
		ConsolePrintf("Warning: Not found GetXmlValue: '%s'\n", Utf8(TextOfField(record.key, sizeof record.key)).c_str());
	return result;
}

Int32 XmlHelper::GetEnumValue(const XmlVersion& version, Int32 type, const Value& value) const
{
	if (ValueKind(value) != VALUE_TEXT)
	{
		ConsolePrintf("Warning: Enum value is not string:\n");
		return -1;
	}
	const Text& text = TextOfValue(value);
	if (IsStringEmpty(text))
	{
		ConsolePrintf("Warning: Enum value is empty:\n");
		return -1;
	}
	// Without a map the answer is -1 with no line; an unknown name prints FindChannelEnum's own
	// error line.
	const EnumValue* entry = xmlMap ? xmlMap->FindChannelEnum(version.name, static_cast<UInt32>(type), text) : nullptr;
	return entry ? entry->value : -1;
}

XMLMAP_END
