// Helpers of the mapping tests: console capture, and parameter records built in code with their
// collection (collection.h) in the plug-in's build.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "KIRVO_import_XmlCollector.h"
#include "kirvo_host.h"

namespace kirvo_build = kirvo::plugin;
#include "collection.h"

namespace mappingtest {

using namespace kirvo::plugin;

inline std::vector<std::string> TakeConsole()
{
	std::vector<std::string> lines = kirvo::host::GetConsole();
	kirvo::host::ClearConsole();
	return lines;
}

using collectiontest::Collection;
using collectiontest::Record;

} // namespace mappingtest
