/*
 * Keeps the version-keyed tables of the mapping layer: enum names per enum type, shader kinds by
 * name and by id with their parameter rows, and named default sets for shaders and channels, plus
 * the key and text helpers every map uses. Every name key is passed through UpperKey when stored,
 * and most name lookups upper-case what they are given, so they ignore the case of a to z and ä,
 * ö, ü. Each version's map is made once by a Create call and later found by its version name; a
 * failure prints one console line and returns nullptr or false, and work goes on. Shader kinds are
 * owned by shaderKinds and referenced by pointer from the name and id maps and from the roots of
 * shader default sets.
 */
#include "KIRVO_import_XmlMap.h"

#include <cstring>

XMLMAP_BEGIN

// ---- keys, texts and defaults ---------------------------------------------------------------------

namespace {

Bool IsLowerKeyChar(UInt32 c)
{
	// 0xE4, 0xF6 and 0xFC are the code points of ä, ö and ü; each lies 0x20 above its capital, the
	// same distance as a to z, so one subtraction upper-cases every changed letter.
	return (c >= 'a' && c <= 'z') || c == 0xE4 || c == 0xF6 || c == 0xFC;
}

Bool HasLowerKeyChar(const Text& text)
{
	const Int32 length = mirc4d::TextLength(text);
	for (Int32 i = 0; i < length; ++i)
	{
		if (IsLowerKeyChar(static_cast<UInt32>(mirc4d::TextCharAt(text, i))))
			return true;
	}
	return false;
}

} // namespace

Text UpperKey(const Text& text)
{
	const Int32 length = mirc4d::TextLength(text);
	const mirc4d::TextChar* chars = mirc4d::TextData(text);
	Int32 first = 0;
	// A text without any letter to change is returned as it is, so an upper-case key makes no new
	// text.
	while (first < length && !IsLowerKeyChar(static_cast<UInt32>(chars[first])))
		++first;
	if (first == length)
		return text;
	// Keys are short: on the stack, one text made.
	char32_t small[128];
	std::u32string large;
	char32_t* upper = small;
	// Keys longer than 128 characters use a heap buffer instead of the stack array.
	if (length > 128)
	{
		large.resize(static_cast<size_t>(length));
		upper = &large[0];
	}
	for (Int32 i = 0; i < length; ++i)
	{
		const char32_t c = chars[i];
		// Only the listed letters change: "Linear knöt" gives "LINEAR KNÖT", while digits, spaces
		// and other letters stay.
		upper[i] = IsLowerKeyChar(static_cast<UInt32>(c)) ? c - 0x20 : c;
	}
	return mirc4d::TextFromChars(upper, static_cast<size_t>(length));
}

Text UpperKey(Text&& text)
{
	// An upper-case text is moved on without a copy; otherwise the const overload builds the new
	// text.
	if (HasLowerKeyChar(text))
		return UpperKey(static_cast<const Text&>(text));
	return std::move(text);
}

Text NameOrAll(const char* name)
{
	return StringFromUtf8(name ? name : "ALL");
}

std::string Utf8(const Text& text)
{
	return mirc4d::TextToUtf8(text);
}

Text TextOfField(const char* field, size_t size)
{
	if (!field || size == 0)
		return Text();
	// With a terminator inside the field the text ends there; without one, the size bytes are
	// copied into a string that adds it, so a full 8-byte field "ABCDEFGH" gives all eight
	// characters.
	const void* end = std::memchr(field, 0, size);
	if (end)
		return StringFromUtf8(field);
	std::string copy(field, size);
	return StringFromUtf8(copy.c_str());
}

// A name that is not two numbers gives 0 and 0 without a message: the plug-in's tables are all
// under "ALL", which every light import names, and the library's console print writes nothing.
XmlVersion::XmlVersion(const Text& versionName) : name(versionName)
{
	PtrArray<Int32> numbers = SplitStringToInts(versionName, mirc4d::TextLiteral("_"));
	if (numbers.Count() == 2)
	{
		main = numbers[0];
		sub = numbers[1];
	}
}

// The name is built back from the numbers, 1 and 5 giving "1_5", the form the text constructor
// parses.
XmlVersion::XmlVersion(Int32 mainNumber, Int32 subNumber)
	: main(mainNumber), sub(subNumber),
	  name(mirc4d::TextConcat(mirc4d::TextConcat(StringFromInt(mainNumber), mirc4d::TextLiteral("_")),
							  StringFromInt(subNumber)))
{
}

void XmlMapCore::UppercaseDefault(Value& value)
{
	// Only a text with a letter to change is replaced; other value kinds stay as they are.
	if (ValueKind(value) == VALUE_TEXT && HasLowerKeyChar(TextOfValue(value)))
		SetTextValue(value, UpperKey(TextOfValue(value)));
}

void XmlMapCore::ScaleDefault(const Text& name, Int32 type, Value& value) const
{
	if (type != XMLTYPE_LENGTH && type != XMLTYPE_LENGTHS)
		return;
	// With scale 0.1 a type-4 default of 2.0 becomes 0.2; a type-11 vector is scaled per
	// component.
	if (type == XMLTYPE_LENGTH && ValueKind(value) == VALUE_REAL)
	{
		SetRealValue(value, RealOfValue(value) * lengthScale);
		return;
	}
	if (type == XMLTYPE_LENGTHS && ValueKind(value) == VALUE_VECTOR)
	{
		Float64 v[3];
		VectorOfValue(value, v);
		SetVectorValue(value, v[0] * lengthScale, v[1] * lengthScale, v[2] * lengthScale);
		return;
	}
	// A kind that does not match its type, such as an integer default on type 4, is left unscaled.
	ConsolePrintf("Warning: wrong default type: %s\n", Utf8(name).c_str());
}

// ---- construction ---------------------------------------------------------------------------------

XmlMap::XmlMap(Float64 lengthScale, Bool buildTables) : XmlChannelTables(lengthScale)
{
	if (buildTables)
		BuildTables();
}

XmlMap::~XmlMap()
{
	// Everything that points into shaderKinds (the name and id maps and the default sets' roots)
	// is cleared before the kinds themselves.
	versions.Clear();
	channelDefaultMaps.Clear();
	shaderDefaultMaps.Clear();
	shaderMapsStr.Clear();
	shaderMapsInt.Clear();
	channelMaps.Clear();
	enumMaps.Clear();
	shaderKinds.Clear();
}

// ---- enums ----------------------------------------------------------------------------------------

EnumMap* XmlMap::CreateEnumMap(const char* version)
{
	// A second map of the same version is refused with nullptr, so its table adds nothing.
	return CreateVersionMap(enumMaps, version, "EnumMap", false);
}

EnumValueMap* XmlMap::CreateEnumValueMap(EnumMap* enumMap, UInt32 code)
{
	if (!enumMap)
		return nullptr;
	bool inserted = false;
	EnumValueMap* map = enumMap->FindOrInsert(code, &inserted);
	if (!map)
	{
		ConsolePrintf("Fatal: in EnumValueMap creation: %d\n", static_cast<int>(code));
		return nullptr;
	}
	// A repeated code still answers the existing map, so its names are added to those of the
	// first.
	if (!inserted)
		ConsolePrintf("Error: Duplicated EnumValueMap: %d\n", static_cast<int>(code));
	return map;
}

Bool XmlMap::AddEnumValue(EnumValueMap* valueMap, const char* name, Int32 value)
{
	Value data;
	// With kEnumDataHoldsValue set the data carries the integer too; otherwise it stays empty.
	if (kEnumDataHoldsValue)
		SetIntValue(data, value);
	return AddEnumValueData(valueMap, name, value, data);
}

Bool XmlMap::AddEnumValueData(EnumValueMap* valueMap, const char* name, Int32 value, const Value& data)
{
	if (!valueMap || !name)
		return false;
	bool inserted = false;
	EnumValue* entry = valueMap->FindOrInsert(UpperKey(StringFromUtf8(name)), &inserted);
	// A name already present keeps its first value and data.
	if (!inserted)
	{
		ConsolePrintf(entry ? "Error: Duplicated EnumValue: %s\n" : "Fatal: Missing EnumValue: %s\n", name);
		return false;
	}
	entry->value = value;
	entry->data = data;
	// "Linear Knot" is found as "LINEAR KNOT" and as "LINEARKNOT".
	if (std::strchr(name, ' '))
		AddEnumValue(valueMap, Utf8(RemoveWhitespace(StringFromUtf8(name))).c_str(), value);
	return true;
}

EnumValue* XmlMap::FindChannelEnum(const Text& version, UInt32 code, const Text& name)
{
	// A missing version prints the Fatal line of FindVersionMap; a missing code or name prints the
	// Error line; both give nullptr.
	EnumMap* map = FindVersionMap(enumMaps, version, "EnumMap");
	if (!map)
		return nullptr;
	EnumValueMap* values = map->Find(code);
	EnumValue* entry = values ? values->Find(UpperKey(name)) : nullptr;
	if (!entry)
		ConsolePrintf("Error: Cannot find Channel Enum: %d %s\n", static_cast<int>(code), Utf8(name).c_str());
	return entry;
}

// ---- shader kinds ---------------------------------------------------------------------------------

ShaderMaps XmlMap::CreateShaderMaps(const char* version)
{
	ShaderMaps maps;
	// The two maps are made independently; either can be nullptr after a duplicated version, which
	// AddShaderKind then refuses.
	maps.byName = CreateVersionMap(shaderMapsStr, version, "ShaderMap", false);
	maps.byId = CreateVersionMap(shaderMapsInt, version, "ShaderMap", false);
	return maps;
}

ShaderMap* XmlMap::AddShaderKind(const ShaderMaps& maps, const char* name, Int32 id, Int32 parentId, Int32 shaderType)
{
	if (!maps.byId)
	{
		ConsolePrintf("Fatal: Missing ShaderMapsInt:\n");
		return nullptr;
	}
	if (!maps.byName)
	{
		ConsolePrintf("Fatal: Missing ShaderMapsStr:\n");
		return nullptr;
	}
	const char* shown = name ? name : "";
	const Text key = UpperKey(StringFromUtf8(shown));
	// Duplicates are judged by the upper-cased name before anything is stored.
	if (maps.byName->Find(key))
	{
		ConsolePrintf("Error: Duplicated ShaderMapInt: %s\n", shown);
		return nullptr;
	}
	ShaderMap* kind = shaderKinds.AppendNew();
	if (!kind)
	{
		ConsolePrintf("Fatal: Cannot allocate ShaderMap: %s\n", shown);
		return nullptr;
	}
	kind->name = key;
	kind->id = id;
	kind->parentId = parentId;
	kind->shaderType = shaderType;
	ShaderMap** byName = maps.byName->FindOrInsert(key);
	if (!byName)
	{
		ConsolePrintf("Fatal: in ShaderMapStr creation: %s\n", shown);
		return nullptr;
	}
	*byName = kind;
	// The id slot is assigned whether or not it was filled, so for two kinds with one id the
	// lookup by id finds the later one.
	ShaderMap** byId = maps.byId->FindOrInsert(static_cast<UInt32>(id));
	if (!byId)
	{
		ConsolePrintf("Fatal: in ShaderMapInt creation: %s\n", shown);
		return nullptr;
	}
	*byId = kind;
	return kind;
}

Bool XmlMap::AddShaderParam(ShaderMap* kind, const char* name, Int32 c4dId, Int32 type, const Value& defaultValue)
{
	// AddRow stores the row under the upper-cased name with its default upper-cased and, for types
	// 4 and 11, scaled.
	return kind && AddRow(kind->params, name, c4dId, type, defaultValue, "Error: Duplicated ShaderParam: %s\n",
						  "Fatal: Missing ShaderParam: %s\n");
}

Bool XmlMap::AddShaderParamNoDefault(ShaderMap* kind, const char* name, Int32 c4dId, Int32 type)
{
	return AddShaderParam(kind, name, c4dId, type, Value());
}

ShaderMap* XmlMap::FindShaderKind(const Text& version, const Text& name)
{
	ShaderMapStr* maps = FindVersionMap(shaderMapsStr, version, "ShaderMapStr");
	ShaderMap** kind = maps ? maps->Find(UpperKey(name)) : nullptr;
	// A missing version prints only the Fatal line; a known version without the name prints the
	// Error line.
	if (maps && !kind)
		ConsolePrintf("Error: Cannot find Shader ID: %s\n", Utf8(name).c_str());
	return kind ? *kind : nullptr;
}

ShaderMap* XmlMap::FindShaderKindById(const Text& version, UInt32 id)
{
	ShaderMapInt* maps = FindVersionMap(shaderMapsInt, version, "ShaderMapInt");
	ShaderMap** kind = maps ? maps->Find(id) : nullptr;
	if (maps && !kind)
		ConsolePrintf("Error: Cannot find Shader ID: %d\n", static_cast<int>(id));
	return kind ? *kind : nullptr;
}

XmlParam* XmlMap::FindShaderParam(ShaderMap* kind, const Text& name)
{
	return kind ? kind->params.Find(UpperKey(name)) : nullptr;
}

XmlParam* XmlMap::FindParentShaderParam(ShaderMap* kind, const Text& name)
{
	// Searches the inherited parameters only, not params.
	return kind ? kind->parentParams.Find(UpperKey(name)) : nullptr;
}

// ---- default sets ---------------------------------------------------------------------------------

DefaultMap* XmlMap::CreateDefaultMap(HashMap<Text, DefaultMap>& maps, const char* version)
{
	DefaultMap* map = CreateVersionMap(maps, version, "DefaultMap", false);
	// The upper-cased version name is kept so that sets made in this map find their channel and
	// root kind under the same version.
	if (map)
		map->key = UpperKey(NameOrAll(version));
	return map;
}

DefaultMap* XmlMap::CreateShaderDefaultMap(const char* version)
{
	return CreateDefaultMap(shaderDefaultMaps, version);
}

DefaultMap* XmlMap::CreateChannelDefaultMap(const char* version)
{
	return CreateDefaultMap(channelDefaultMaps, version);
}

// A shader set (channelCode nullptr: its root is the kind of shaderId) or a channel set (the set is
// made only when the channel of exactly that code exists: channels are keyed upper-cased, so a code
// in lower case binds none); a duplicate is answered with the existing set.
DefaultValues* XmlMap::CreateDefaultValues(DefaultMap* defaultMap, const char* name, const char* channelCode,
										   Int32 shaderId)
{
	if (!defaultMap)
	{
		ConsolePrintf("Error: Missing DefaultMap:\n");
		return nullptr;
	}
	const char* shown = name ? name : "";
	const Text key = UpperKey(StringFromUtf8(shown));
	// The existing set is returned unchanged; its channel and root are not bound again.
	if (DefaultValues* existing = defaultMap->sets.Find(key))
	{
		ConsolePrintf("Error: Duplicated DefaultValues: %s\n", shown);
		return existing;
	}
	Channel* channel = nullptr;
	if (channelCode)
	{
		// The channel is looked up before inserting, so a missing channel leaves no empty set
		// behind.
		channel = FindTreeChannel(defaultMap->key, StringFromUtf8(channelCode));
		if (!channel)
		{
			ConsolePrintf("Error: Cannot found DefaultChannelMap channel: %s\n", channelCode);
			return nullptr;
		}
	}
	DefaultValues* set = defaultMap->sets.FindOrInsert(key);
	if (!set)
	{
		ConsolePrintf("Fatal: in DefaultValues creation: %s\n", shown);
		return nullptr;
	}
	set->name = key;
	set->channel = channel;
	if (!channelCode)
	{
		// An unknown id leaves root nullptr (with FindShaderKindById's line), and
		// AddShaderDefaultParam then refuses every parameter of that set.
		set->root = FindShaderKindById(defaultMap->key, static_cast<UInt32>(shaderId));
		set->shaderId = shaderId;
	}
	return set;
}

DefaultValues* XmlMap::CreateShaderDefaultValues(DefaultMap* defaultMap, const char* name, Int32 shaderId)
{
	return CreateDefaultValues(defaultMap, name, nullptr, shaderId);
}

DefaultValues* XmlMap::CreateChannelDefaultValues(DefaultMap* defaultMap, const char* name, const char* channelCode)
{
	// A null code is passed as "", so the call always takes the channel branch and never the
	// shader one.
	return CreateDefaultValues(defaultMap, name, channelCode ? channelCode : "", 0);
}

Bool XmlMap::AppendDefaultParam(DefaultValues* set, const Text& key, const char* name, Int32 c4dId, Int32 type,
								const Value& value)
{
	// Entries are appended, so one name given twice gives two entries, in order.
	DefaultParam* entry = set->params.AppendNew();
	if (!entry)
		return false;
	entry->name = key;
	entry->c4dId = c4dId;
	entry->type = type;
	entry->value = value;
	UppercaseDefault(entry->value);
	if (type == XMLTYPE_LENGTH || type == XMLTYPE_LENGTHS)
		ScaleDefault(StringFromUtf8(name), type, entry->value);
	return true;
}

Bool XmlMap::AddShaderDefaultParam(DefaultValues* set, const char* name, const Value& value)
{
	const char* shown = name ? name : "";
	// A root with id below 1 is refused too; the parameter must be one of the root's own rows with
	// a c4dId of 0 or more, and its type decides how the value is scaled.
	if (!set || !set->root || set->root->id < 1)
	{
		ConsolePrintf("Error: Cannot found ShaderRoot: %s\n", shown);
		return false;
	}
	const Text key = UpperKey(StringFromUtf8(shown));
	const XmlParam* param = set->root->params.Find(key);
	if (!param || param->c4dId < 0)
	{
		ConsolePrintf("Error: Cannot found DefaultParam c4dId: %s\n", shown);
		return false;
	}
	return AppendDefaultParam(set, key, shown, param->c4dId, param->type, value);
}

Bool XmlMap::AddChannelDefaultParam(DefaultValues* set, const char* name, const Value& value)
{
	const char* shown = name ? name : "";
	const Text key = UpperKey(StringFromUtf8(shown));
	// A null set and a set without a channel give the same error line as an unknown name.
	const auto* param = set && set->channel ? set->channel->params.Find(key) : nullptr;
	if (!param)
	{
		ConsolePrintf("Error: Cannot find MatParam: %s\n", shown);
		return false;
	}
	// The type test comes before the c4dId test, so a row failing both reports only the first.
	if (param->type < 1)
	{
		ConsolePrintf("Error: Cannot found Parent: %s\n", shown);
		return false;
	}
	if (param->c4dId < 0)
	{
		ConsolePrintf("Error: Cannot found DefaultParam c4dId: %s\n", shown);
		return false;
	}
	return AppendDefaultParam(set, key, shown, param->c4dId, param->type, value);
}

DefaultValues* XmlMap::FindDefault(HashMap<Text, DefaultMap>& maps, const Text& version, const Text& key,
								   const Text& name)
{
	DefaultMap* map = FindVersionMap(maps, version, "DefaultMap");
	DefaultValues* set = map ? map->sets.Find(key) : nullptr;
	// A missing version prints only the Fatal line of FindVersionMap.
	if (map && !set)
		ConsolePrintf("Error: Cannot find Default: %s\n", Utf8(name).c_str());
	return set;
}

DefaultValues* XmlMap::FindShaderDefault(const Text& version, const Text& name)
{
	// Set keys are upper-cased at creation, so the name is upper-cased here before the lookup.
	return FindDefault(shaderDefaultMaps, version, UpperKey(name), name);
}

DefaultValues* XmlMap::FindChannelDefault(const Text& version, const Text& name)
{
	// No upper-casing here: the caller must pass the upper-case name, since "Linear" finds no set
	// stored as "LINEAR".
	return FindDefault(channelDefaultMaps, version, name, name);
}

XMLMAP_END
