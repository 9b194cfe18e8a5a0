// Kirvo host layer: the plug-in's resources (string table, descriptions) and DescID.
//
// On-disk format (our own; the loader reads from a folder, so tests can use a temporary copy):
//
//   <res>/strings_en-US/c4d_strings.str     the string table
//   <res>/description/<name>.res            one description per file
//
// String table: UTF-8 text, one entry per line:
//     <id> [<NAME>] "<text>"
//   e.g.  16001 IDS_IMPORTNAME "Kirvo Import..."
//   <id> is a decimal Int32; <NAME> (optional) is the resource name (letters, digits, '_');
//   the text is inside double quotes; inside it \" is a quote, \\ a backslash, \n a line break,
//   \t a tab; any other escape keeps the backslash. "" is an empty text (GeLoadString then answers
//   an empty String, as for a missing id). Blank lines and lines starting with '#' or "//" are
//   ignored. A later line with the same id replaces the earlier one. A malformed line makes the
//   whole load fail (GeResource::Init answers false) and prints one console line
//   "Resource error: <file>:<line>: <reason>".
//
// Description file: UTF-8 text, one statement per line ('#' comments, blank lines ignored):
//     DESCRIPTION <name>                    the resource name (e.g. tkirvotag); must come first
//     ID <id> [<id> ...]                    ids under which LoadDescription finds it
//     ELEMENT <id> <type> ["<name>"]       one element; <type> is a number (DTYPE_*) or one of
//                                           BOOL LONG REAL VECTOR STRING FILENAME STATICTEXT
//                                           GROUP SEPARATOR LINK
//     DEFAULT <id> <value>                  the element's default (number, or "text")
//   A description is found by any of its ids or by its name.
//
// GeResource::Init() (plug-in message 1) loads <plug-in folder>/res: the string table must exist
// (a missing table makes Init answer false); the description folder is optional.
#pragma once

#include <vector>

#include "ge_sys.h"
#include "c4d_string.h"
#include "c4d_gedata.h"

class KIRVO_API GeResource
{
public:
  // Loads GeGetPluginPath() + "/res".
  Bool Init();
  // Loads the given res folder.
  Bool Init(const Filename& resFolder);
  // Text of a string id (empty when missing).
  String LoadString(Int32 id) const;
};

// The plug-in's resource object, as in the host SDK's glue.
KIRVO_API extern GeResource g_resource;

// Resource name of a string id ("" when the table names none), for host listings and tests.
KIRVO_API String GeGetStringResourceName(Int32 id);

enum : Int32
{
  DTYPE_NONE = 0,
  DTYPE_GROUP = 1,
  DTYPE_SEPARATOR = 2,
  DTYPE_STATICTEXT = 12,
  DTYPE_LONG = 15,
  DTYPE_REAL = 19,
  DTYPE_VECTOR = 23,
  DTYPE_STRING = 130,
  DTYPE_FILENAME = 131,
  DTYPE_BASELISTLINK = 133,
  DTYPE_BOOL = 400006001,
};

// Parameter id: up to three levels; a plain Int32 converts to a one-level id.
class KIRVO_API DescID
{
public:
  DescID() = default;
  DescID(Int32 id) : _ids{id, 0, 0}, _depth(1) {}
  DescID(Int32 a, Int32 b) : _ids{a, b, 0}, _depth(2) {}
  DescID(Int32 a, Int32 b, Int32 c) : _ids{a, b, c}, _depth(3) {}
  Int32 GetDepth() const { return _depth; }
  Int32 operator[](Int32 level) const { return (level >= 0 && level < _depth) ? _ids[level] : 0; }
  Int32 GetFirst() const { return _depth > 0 ? _ids[0] : 0; }
  friend bool operator==(const DescID& a, const DescID& b)
  {
    return a._depth == b._depth && a._ids[0] == b._ids[0] && a._ids[1] == b._ids[1] && a._ids[2] == b._ids[2];
  }
  friend bool operator!=(const DescID& a, const DescID& b) { return !(a == b); }

private:
  Int32 _ids[3] = {0, 0, 0};
  Int32 _depth = 0;
};

// Keys of an element's container in a Description.
enum : Int32
{
  DESC_NAME = 1,
  DESC_SHORT_NAME = 2,
  DESC_DEFAULT = 3,
  DESC_HIDE = 4,
};

enum : Int32
{
  DESCFLAGS_DESC_NONE = 0,
  DESCFLAGS_DESC_RESOLVEMULTIPLEDATA = 1,
  DESCFLAGS_DESC_LOADED = 2,
  DESCFLAGS_DESC_NEEDDEFAULTVALUE = 4,
};

// A node's description (the parameter layout the attribute manager would show).
// Host decision: GetParameterI() answers the element's container (nullptr when the element does
// not exist yet); SetParameter() adds or replaces an element.
class KIRVO_API Description
{
public:
  struct Element
  {
    Int32 id = 0;
    Int32 type = DTYPE_NONE;
    BaseContainer data;
  };

  Description();
  ~Description();
  // Loads a description resource by id / by name; false when it is not in the resources.
  Bool LoadDescription(Int32 id);
  Bool LoadDescription(const String& name);
  Bool IsLoaded() const { return _loaded; }
  const String& GetName() const { return _name; }

  BaseContainer* GetParameterI(const DescID& id);
  Bool SetParameter(const DescID& id, const BaseContainer& data, Int32 type);
  const Element* FindElement(Int32 id) const;
  Int32 GetElementCount() const { return Int32(_elements.size()); }
  const Element* GetElement(Int32 index) const;

private:
  Bool _loaded = false;
  String _name;
  std::vector<Element> _elements;
};
