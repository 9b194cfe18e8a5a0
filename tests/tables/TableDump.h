// Canonical text of every map that a material map holds, one entry a line, for comparing two
// builds, two versions or two readings of the tables with diff after `LC_ALL=C sort`.
#pragma once

#include <string>
#include <vector>

#include "KIRVO_import_XmlMap.h"

XMLMAP_BEGIN

// Every line of every version in the map's version list, in the maps' walk order.
std::vector<std::string> DumpTables(XmlMap& map);

// One value: I:<int>, F:<x>, V:(x,y,z), S:"TEXT" or none.
std::string DumpValue(const Value& value);

XMLMAP_END
