// Value conversion of the mapping layer: a parameter record of the scene file becomes a host value
// by the value-type code of its mapped parameter (integers, reals, lengths in the import's units,
// angles in radians, vectors and colours, file names inside the texture folder, and the texts of
// enum names and shader links that the collector resolves later).
#pragma once

#include "KIRVO_import_XmlMap.h"
#include "KIRVO_import_c4d_Records.h"

XMLMAP_BEGIN

class XmlHelper
{
public:
	XmlHelper(XmlMap* map, Float64 lengthScale, const FileName& textureFolder);
	XmlHelper(const XmlHelper&) = delete;
	XmlHelper& operator=(const XmlHelper&) = delete;

	XmlMap* GetMap() const { return xmlMap; }

	static Bool IsEnumType(Int32 type);    // 101 to 999
	static Bool IsShaderLink(Int32 type);  // above 1000
	static Bool IsShaderRoot(Int32 id);    // 1901 to 1999
	// Type 13 and the name "FILE".
	static Bool IsFileParam(const Text& name, const XmlParam& param);

	// Converts a record by a type code 1 to 13 into out: 1 when out was set, else 0 (out unchanged).
	// A number that is not finite (also once scaled) is refused with a warning line. A type-13 text
	// on the image or photometric file key becomes its safe file name inside the texture folder (a
	// name refused as unsafe: a warning line, 0); on any other key it stays text, with a warning.
	Int32 GetXmlValue(Int32 type, const ParamRecord& record, Value& out) const;
	// The same for every type code: an enum type takes any text (also empty), a shader link a
	// non-empty text (an empty one is left in out). 0 prints "Warning: Not found GetXmlValue: '%s'"
	// with the record's key unless a more precise warning was printed.
	Int32 GetParamValue(Int32 type, const ParamRecord& record, Value& out) const;
	// The enum value of a text value under the version and enum type, or -1 (with a warning line).
	Int32 GetEnumValue(const XmlVersion& version, Int32 type, const Value& value) const;

	XmlMap* xmlMap;
	Float64 lengthScale;
	FileName textureFolder;

private:
	Int32 Convert(Int32 type, const ParamRecord& record, Value& out, Bool* reported) const;
};

XMLMAP_END
