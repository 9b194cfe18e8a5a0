// The material library's tables of the map object: one set per material scheme version, each
// version recorded in the version list in build order.
#include "KIRVO_import_XmlMap.h"

XMLMAP_BEGIN

namespace {
const char* const kSchemeVersions[] = {"1_2", "1_5", "1_6", "1_7", "1_8"};
}

void XmlMap::BuildTables()
{
	for (const char* name : kSchemeVersions)
	{
		if (XmlVersion* version = versions.AppendNew())
			*version = XmlVersion(StringFromUtf8(name));
	}
}

XMLMAP_END
