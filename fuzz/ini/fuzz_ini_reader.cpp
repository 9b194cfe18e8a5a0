// Feeds arbitrary bytes through the version file reader as the update check reads it: the four
// keys, the release number and the download address, plus a key taken from the input itself.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kirvo_host.h"
#include "KIRVO_import_c4d_Ini.h"
#include "KIRVO_import_c4d_Updater.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	char folder[] = "/tmp/kirvo-fuzz-ini-XXXXXX";
	if (!mkdtemp(folder))
		std::abort();
	g_path = std::string(folder) + "/version.ini";
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::FILE* f = std::fopen(g_path.c_str(), "wb");
	if (!f)
		std::abort();
	if (size > 0 && std::fwrite(data, 1, size, f) != size)
		std::abort();
	std::fclose(f);

	// The host keeps a record of every opened file; a fresh host for each input keeps a long run
	// from growing without bound.
	kirvo::host::Reset();
	Ini ini{Filename(g_path.c_str())};
	const String unknown("UNKNOWN");
	for (const char* key : {"name", "date"})
		(void)ini.GetString(key, unknown);
	Int32 release = 0;
	(void)ParseReleaseNumber(ini.GetString("version", unknown), &release);
	(void)IsOpenableAddress(ini.GetString("download", unknown));

	// The input's first line, up to 255 bytes, as a key: every found value is a bounded text.
	char key[Ini::TEXT_SIZE] = {};
	size_t n = 0;
	while (n < size && n < sizeof key - 1 && data[n] != '\n')
		key[n] = char(data[n]), ++n;
	char value[Ini::TEXT_SIZE];
	if (ini.GetValue(key, value) && std::strlen(value) >= sizeof value)
		std::abort();
	return 0;
}
