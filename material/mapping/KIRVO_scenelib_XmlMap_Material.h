// The material map's tables: one loader per table family, each registering a version's rows
// through the map's own create and add operations in the rows' order, and the choice of the
// version that serves a material record.
//
// The material build of XmlMap::BuildTables runs, for every built-in version in build order, its
// enum, channel, shader and default table (a version without a table skips that slot), then
// appends the version to the map's version list.
#pragma once

#include "KIRVO_import_XmlMap.h"
#include "KIRVO_scenelib_Tables.h"

XMLMAP_BEGIN

void BuildEnumTable(XmlMap& map, const char* version, const kirvo_material::RowTable<kirvo_material::EnumRow>& table);
void BuildChannelTable(XmlMap& map, const char* version,
					   const kirvo_material::RowTable<kirvo_material::ChannelRow>& table);
void BuildShaderTable(XmlMap& map, const char* version,
					  const kirvo_material::RowTable<kirvo_material::ShaderRow>& table);
void BuildDefaultTable(XmlMap& map, const char* version,
					   const kirvo_material::RowTable<kirvo_material::DefaultRow>& table);

// The listed version that serves the requested main and sub: the same numbers, else the lowest
// listed version above them, else (above every listed one) the highest. *exact tells whether the
// numbers matched. nullptr only for an empty list.
const XmlVersion* SelectVersion(const PtrArray<XmlVersion>& versions, Int32 main, Int32 sub, Bool* exact);

XMLMAP_END
