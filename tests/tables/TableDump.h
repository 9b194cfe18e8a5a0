// Canonical text of every map that a material map holds, one entry a line, for comparing two
// builds, two versions or two readings of the tables with diff after `LC_ALL=C sort`.
#pragma once

#include <string>
#include <vector>

#include "KIRVO_import_XmlMap.h"
#include "KIRVO_scenelib_Tables.h"

XMLMAP_BEGIN

// Every line of every version in the map's version list, in the maps' walk order. A default set
// carries its number: its place in its map's order of creation, as the default rows of the
// version of the same name in `tables` give it (0 when they do not name it).
std::vector<std::string> DumpTables(XmlMap& map, const kirvo_material::VersionTables* tables,
									std::size_t tableCount);
// The same, numbered by the built-in versions.
std::vector<std::string> DumpTables(XmlMap& map);

// One value: I:<int>, F:<x>, V:(x,y,z), S:"TEXT" or none.
std::string DumpValue(const Value& value);

XMLMAP_END
