// kirvo-tables: prints every map of every version that the material map builds from its tables,
// at length scale 1, one entry a line, each default set with its number in its map's order of
// creation. Compare two outputs with diff after `LC_ALL=C sort`.
#include <cstdio>
#include <string>

#include "TableDump.h"

int main(int argc, char** argv)
{
	if (argc > 1)
	{
		std::fprintf(stderr, "usage: kirvo-tables\n");
		return 2;
	}
	kirvo::library::XmlMap map(1.0);
	for (const std::string& line : kirvo::library::DumpTables(map))
		std::printf("%s\n", line.c_str());
	return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
