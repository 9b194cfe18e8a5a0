// The plug-in's built-in light tables: the enum names of the light parameters, the light channels
// with their parameters (Cinema 4D light parameter id, value-type code, default), the gradient
// shader kinds and the default sets of the light gradient, all under the version "ALL".
#pragma once

#include "KIRVO_import_XmlMap.h"

XMLMAP_BEGIN

// Each builder is one insert call per row, in table order; a row that fails is reported by the
// insert operation and the builder goes on. They answer 1.
Int32 BuildLightEnumTable(XmlMap& map);
Int32 BuildLightChannelTable(XmlMap& map);
Int32 BuildLightShaderTable(XmlMap& map);
// Needs the shader table: each set finds its root kind by id.
Int32 BuildLightDefaultTable(XmlMap& map);

// A host text value from zero-terminated UTF-8.
Value MakeTextValue(const char* text);

XMLMAP_END
