// Entries of the parameter-mapping layer: mapped parameters, enum values, shader kinds, default
// values and versions, and the key and default rules that every map of the layer applies.
//
// The layer is one source built twice: into the plug-in on the host's types and into the material
// library on the library's own, each build through its seam header (KIRVO_import_XmlSeam.h, found
// on the build's include path) and in its own namespace.
#pragma once

#include <string>

#include "KIRVO_import_XmlSeam.h"

XMLMAP_BEGIN

// Value-type codes of the mapped parameters: 1 switch, 2 integer, 3, 5 and 6 real, 4 length,
// 7 angle, 8, 10 and 12 vector or colour, 9 vector of angles, 11 vector of lengths, 13 file name,
// 101 to 999 enum (the code names the enum type), above 1000 a link to shaders (names joined by
// ","); shader kinds 1901 to 1999 are root kinds.
enum : Int32
{
	XMLTYPE_LENGTH = 4,
	XMLTYPE_ANGLE = 7,
	XMLTYPE_ANGLES = 9,
	XMLTYPE_LENGTHS = 11,
	XMLTYPE_FILE = 13,
	XMLTYPE_FIRST_ENUM = 101,
	XMLTYPE_LAST_ENUM = 999,
	XMLTYPE_SHADER_LINK_ABOVE = 1000,
	XMLTYPE_FIRST_ROOT = 1901,
	XMLTYPE_LAST_ROOT = 1999,
};

// One mapped parameter: in the tables a light, shader or channel parameter with its Cinema 4D id,
// value-type code and default; in the collector's trees the same with the value from the scene file.
struct XmlParam
{
	Int32 c4dId = -1;
	Int32 type = 0;
	Value defaultValue;
	Value value;
	// In a collected shader: the id of the ancestor kind that defines an inherited parameter.
	Int32 ownerKindId = 0;
	// Set once the collector has resolved the value.
	Bool resolved = false;
	// Set when the value came from the records, from a set that a shader link names, or from a set
	// that such a value names; a set that a table default names leaves such a value as it is.
	Bool given = false;
};
using ParamMap = HashMap<Text, XmlParam>;

struct EnumValue
{
	Int32 value = -1;
	// The integer value again, or a text naming a default set that the value brings with it.
	Value data;
};
using EnumValueMap = HashMap<Text, EnumValue>;
// Enum type code (101 to 999) to its names.
using EnumMap = HashMap<UInt32, EnumValueMap>;

// One shader kind; in the collector's shader tree one collected shader of that kind.
struct ShaderMap
{
	Text name;
	Int32 id = 0;
	Int32 parentId = 0;
	Int32 shaderType = 0;
	ParamMap params;
	// Collected shaders only: parameters inherited from ordinary parent kinds.
	ParamMap parentParams;
};
// Not owning: the kinds belong to the XmlMap.
using ShaderMapStr = HashMap<Text, ShaderMap*>;
using ShaderMapInt = HashMap<UInt32, ShaderMap*>;

// The two maps of one version's shader kinds, by name and by id; either may be missing.
struct ShaderMaps
{
	ShaderMapStr* byName = nullptr;
	ShaderMapInt* byId = nullptr;
};

struct DefaultParam
{
	Text name;
	Int32 c4dId = -1;
	Int32 type = 0;
	Value value;
};

// A version of a mapping scheme: "ALL" (0, 0) or main "_" sub ("1_5": 1, 5).
struct XmlVersion
{
	XmlVersion() = default;
	explicit XmlVersion(const Text& versionName);
	XmlVersion(Int32 mainNumber, Int32 subNumber);

	Int32 main = 0;
	Int32 sub = 0;
	Text name;
};

// Upper case by the mapping layer's own rule, the same in every build: a to z and the umlauts ä,
// ö and ü; nothing else changes.
Text UpperKey(const Text& text);
// The same for a text that is not needed afterwards: an upper-case text is handed on as it is.
Text UpperKey(Text&& text);
// Text of a name passed to a creating operation (UTF-8); "ALL" for none.
Text NameOrAll(const char* name);
// UTF-8 of a text, for messages.
std::string Utf8(const Text& text);
// Text of a zero-terminated UTF-8 field of at most size bytes (no terminator assumed).
Text TextOfField(const char* field, size_t size);

// The part of the map object that every build shares and that the channel side builds on.
class XmlMapCore
{
public:
	explicit XmlMapCore(Float64 scale) : lengthScale(scale) {}

	// A text default becomes its upper-cased text; other kinds stay.
	static void UppercaseDefault(Value& value);
	// Type 4: a real default times the length scale; type 11: each component of a vector default;
	// another kind under 4 or 11 stays as it is, with a warning naming the parameter.
	void ScaleDefault(const Text& name, Int32 type, Value& value) const;

	// The map of a version (UTF-8 name, nullptr: "ALL") made in maps; what names the map in the
	// lines "Error: Duplicated <what>: <name>" (then the existing map, or nullptr when
	// keepDuplicate is false) and "Fatal: in <what> creation: <name>" (nullptr).
	template <typename Map>
	static Map* CreateVersionMap(HashMap<Text, Map>& maps, const char* version, const char* what, Bool keepDuplicate)
	{
		const char* shown = version ? version : "ALL";
		bool inserted = false;
		Map* map = maps.FindOrInsert(UpperKey(NameOrAll(version)), &inserted);
		if (!map)
			ConsolePrintf("Fatal: in %s creation: %s\n", what, shown);
		else if (!inserted)
		{
			ConsolePrintf("Error: Duplicated %s: %s\n", what, shown);
			return keepDuplicate ? map : nullptr;
		}
		return map;
	}

	// The map of a version, or nullptr with "Fatal: Missing <what>: <version>".
	template <typename Map>
	static Map* FindVersionMap(HashMap<Text, Map>& maps, const Text& version, const char* what)
	{
		Map* map = maps.Find(version);
		if (!map)
			ConsolePrintf("Fatal: Missing %s: %s\n", what, Utf8(version).c_str());
		return map;
	}

	// Adds a row {c4dId, type, default} under the upper-cased name, the default upper-cased and
	// scaled. A name that is there already keeps its row: duplicateFormat with the name,
	// false; a row that cannot be stored: missingFormat, false.
	template <typename Row>
	Bool AddRow(HashMap<Text, Row>& rows, const char* name, Int32 c4dId, Int32 type, const Value& defaultValue,
				const char* duplicateFormat, const char* missingFormat) const
	{
		if (!name)
			return false;
		bool inserted = false;
		Row* row = rows.FindOrInsert(UpperKey(StringFromUtf8(name)), &inserted);
		if (!inserted)
		{
			ConsolePrintf(row ? duplicateFormat : missingFormat, name);
			return false;
		}
		row->c4dId = c4dId;
		row->type = type;
		row->defaultValue = defaultValue;
		if (ValueKind(defaultValue) != VALUE_NONE)
		{
			UppercaseDefault(row->defaultValue);
			if (type == XMLTYPE_LENGTH || type == XMLTYPE_LENGTHS)
				ScaleDefault(StringFromUtf8(name), type, row->defaultValue);
		}
		return true;
	}

	Float64 lengthScale;
};

XMLMAP_END
