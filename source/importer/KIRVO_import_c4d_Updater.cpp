#include "KIRVO_import_c4d_Updater.h"

#include <charconv>
#include <new>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "KIRVO_import_c4d_Curl.h"
#include "KIRVO_import_c4d_Ini.h"
#include "KIRVO_import_c4d_Main.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"
#include "mirc4d_Util.h"

// The update server of a distribution; empty: the check makes no request unless the updater's
// settings name a server.
#ifndef KIRVO_UPDATE_ADDRESS
#define KIRVO_UPDATE_ADDRESS ""
#endif

namespace {

constexpr Int32 IDS_UPDATERNAME = 21000;
constexpr Int32 IDS_UPDATERSTATUS = 21001;
constexpr Int32 IDS_UPDATE_FAILED = 21002;
constexpr Int32 IDS_UPDATE_CURRENT = 21003;

constexpr Int32 DLG_UPDATE = 21500;
constexpr Int32 GADGET_LOGO = 21501;
constexpr Int32 GADGET_INSTALLED = 21502;
constexpr Int32 GADGET_VERSION = 21503;
constexpr Int32 GADGET_DATE = 21504;
constexpr Int32 GADGET_CHANGELOG = 21505;
constexpr Int32 GADGET_CLOSE = 21506;
constexpr Int32 GADGET_DOWNLOAD = 21507;

constexpr const char* LOCAL_FILE = "KIRVO_importer_for_C4D_version.ini";
constexpr const char* VERSION_FILE_PATH = "/files/updates/KIRVO_importer_for_C4D_R%d_version.ini";
constexpr const char* CHANGELOG_PATH = "/products/kirvo-importer-for-cinema-4d/changelog/";
constexpr const char* UNKNOWN = "UNKNOWN";
constexpr Int32 LONGEST_TIMEOUT_MS = 300000;

// Digits before and after the point that a release number may have.
constexpr size_t RELEASE_INTEGER_DIGITS = 6;
constexpr size_t RELEASE_FRACTION_DIGITS = 9;

Bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

Bool HasHttpsScheme(const std::string& text)
{
	return StartsWithNoCase(text.data(), text.size(), "https://");
}

// An update server's base address: openable, with nothing that would end its path.
Bool IsServerAddress(const String& address)
{
	if (!IsOpenableAddress(address))
		return false;
	const std::string text = address.GetUtf8();
	return text.find_first_of("?#") == std::string::npos;
}

Int32 TimeoutSetting(const BaseContainer* settings, Int32 key, Int32 fallback)
{
	if (!settings || !settings->GetDataPointer(key))
		return fallback;
	const Int32 ms = settings->GetInt32(key);
	if (ms <= 0)
		return fallback;
	return ms < LONGEST_TIMEOUT_MS ? ms : LONGEST_TIMEOUT_MS;
}

} // namespace

Bool ParseReleaseNumber(const String& text, Int32* number)
{
	const std::string s = text.GetUtf8();
	size_t i = 0;
	while (i < s.size() && IsDigit(s[i]))
		++i;
	const size_t integerDigits = i;
	size_t fractionDigits = 0;
	if (i < s.size() && s[i] == '.')
	{
		++i;
		while (i < s.size() && IsDigit(s[i]))
			++i, ++fractionDigits;
		if (fractionDigits == 0)
			return false;
	}
	if (i != s.size() || integerDigits == 0 || integerDigits > RELEASE_INTEGER_DIGITS ||
		fractionDigits > RELEASE_FRACTION_DIGITS)
		return false;
	// Read independently of the locale: a decimal point is a point.
	double value = 0.0;
	const std::from_chars_result r = std::from_chars(s.data(), s.data() + s.size(), value);
	if (r.ec != std::errc() || r.ptr != s.data() + s.size())
		return false;
	*number = Int32(value * 100.0 + 0.0001);
	return true;
}

Bool IsOpenableAddress(const String& address)
{
	const std::string text = address.GetUtf8();
	if (text.size() > 255 || !HasHttpsScheme(text))
		return false;
	for (const char c : text)
	{
		if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
			return false;
	}
	// A host must follow the scheme.
	const size_t host = std::strlen("https://");
	return host < text.size() && text[host] != '/' && text[host] != '?' && text[host] != '#';
}

UpdateInfo::UpdateInfo()
{
	const BaseContainer* settings = GetWorldPluginData(ID_UPDATER_SETTINGS);
	String address(KIRVO_UPDATE_ADDRESS);
	if (settings && settings->GetDataPointer(UPDATER_ADDRESS))
		address = settings->GetString(UPDATER_ADDRESS);
	if (settings)
		caFile = settings->GetString(UPDATER_CA_FILE);
	connectTimeoutMs = TimeoutSetting(settings, UPDATER_CONNECT_TIMEOUT, DOWNLOAD_CONNECT_TIMEOUT_MS);
	totalTimeoutMs = TimeoutSetting(settings, UPDATER_TOTAL_TIMEOUT, DOWNLOAD_TOTAL_TIMEOUT_MS);
	if (!IsServerAddress(address))
		return;
	std::string base = address.GetUtf8();
	while (!base.empty() && base.back() == '/')
		base.pop_back();
	char path[128];
	std::snprintf(path, sizeof path, VERSION_FILE_PATH, KIRVO_HOST_RELEASE);
	const std::string full = base + path;
	// An address that does not fit is no address: nothing is requested.
	if (full.size() >= sizeof url)
		return;
	std::memcpy(url, full.c_str(), full.size() + 1);
	// The link's text is the server itself: scheme and host, without the base address's path.
	home = String(base.substr(0, base.find('/', std::strlen("https://"))));
	changelog = String(base + CHANGELOG_PATH);
	localFile = GeGetC4DPath(C4D_PATH_PREFS) + Filename(LOCAL_FILE);
	localPath = localFile.GetUtf8();
}

UpdateInfo::~UpdateInfo()
{
	if (localFile.IsEmpty())
		return;
	// Memory running short while the host deletes the copy must not end the host: the copy goes
	// all the same.
	Bool killed = false;
	Guarded([&] {
		GeFKill(localFile);
		killed = true;
	});
	if (!killed && !localPath.empty())
		std::remove(localPath.c_str());
}

Int32 CheckNetworkVersion(UpdateInfo& info)
{
	if (!info.url[0] || info.localFile.IsEmpty())
	{
		std::fprintf(stderr, "update check: no https update server is set\n");
		return UPDATE_CHECK_FAILED;
	}
	GeFKill(info.localFile);
	const std::string localPath = info.localFile.GetUtf8();
	const std::string caFile = info.caFile.GetUtf8();
	DownloadLimits limits;
	limits.caFile = caFile.c_str();
	limits.connectTimeoutMs = info.connectTimeoutMs;
	limits.totalTimeoutMs = info.totalTimeoutMs;
	if (!DownloadFile(localPath.c_str(), info.url, limits))
		return UPDATE_CHECK_FAILED;
	Ini ini(info.localFile);
	if (ini.error != 0)
		return UPDATE_CHECK_FAILED;
	const String unknown(UNKNOWN);
	info.name = ini.GetString("name", unknown);
	info.version = ini.GetString("version", unknown);
	info.date = ini.GetString("date", unknown);
	info.download = ini.GetString("download", unknown);
	// A file without a readable version, such as a page that is not the version file, tells
	// nothing about the releases.
	Int32 release = 0;
	if (!ParseReleaseNumber(info.version, &release))
	{
		std::fprintf(stderr, "update check: the version file names no version\n");
		return UPDATE_CHECK_FAILED;
	}
	if (release == KIRVO_RELEASE_NUMBER)
	{
		ConsolePrintf("Network Version: You already have the newest version");
		return UPDATE_CHECK_NEWEST;
	}
	if (release > KIRVO_RELEASE_NUMBER)
	{
		ConsolePrintf("Network Version: You are running an OLD version, Updating...");
		return UPDATE_CHECK_OLDER;
	}
	ConsolePrintf("Network Version: Bigger! Interesting");
	return UPDATE_CHECK_NEWER;
}

Bool RunUpdateCheck(UpdateInfo& info)
{
	GeShowMouse(MOUSE_BUSY);
	// Memory running short during the check is a failed check: the cursor is normal again and the
	// user is told.
	const Int32 code = Guarded(Int32(UPDATE_CHECK_FAILED), [&] { return CheckNetworkVersion(info); });
	GeShowMouse(MOUSE_NORMAL);
	switch (code)
	{
		case UPDATE_CHECK_OLDER:
			break;
		case UPDATE_CHECK_NEWEST:
		case UPDATE_CHECK_NEWER:
			ShowInfoBox(GeLoadString(IDS_UPDATE_CURRENT));
			return true;
		default:
			ShowErrorBox(GeLoadString(IDS_UPDATE_FAILED));
			return true;
	}
	// Freed however the dialog ends, also when memory runs short while it is shown.
	const std::unique_ptr<cUpdateDialog> dialog(GeAllocationShouldFail() ? nullptr : new (std::nothrow) cUpdateDialog(&info));
	if (!dialog)
		return false;
	const Bool opened = dialog->Open(-1, -1, 0, 0, false);
	return opened && dialog->DownloadOpened();
}

cUpdateDialog::cUpdateDialog(UpdateInfo* aInfo) : info(aInfo)
{
}

cUpdateDialog::~cUpdateDialog() = default;

Bool cUpdateDialog::CreateLayout()
{
	return Guarded(false, [&]() -> Bool {
		if (!GeModalDialog::CreateLayout())
			return false;
		const Bool loaded = LoadDialogResource(DLG_UPDATE, nullptr, 0);
		// A logo that does not load leaves an empty area.
		logo.LoadBitmap(String("Kirvo_logo.tif"));
		AttachUserArea(logo, GADGET_LOGO, USERAREAFLAGS_COREMESSAGE);
		return loaded;
	});
}

Bool cUpdateDialog::InitValues()
{
	return Guarded(false, [&]() -> Bool {
		if (!GeModalDialog::InitValues() || !info)
			return false;
		SetString(GADGET_INSTALLED, String(KIRVO_RELEASE_TEXT));
		SetDialogHyperLink(this, GADGET_CHANGELOG, info->home, info->changelog);
		SetString(GADGET_VERSION, info->version);
		SetString(GADGET_DATE, info->date);
		// Only an https address of the version file is ever handed to the browser.
		Enable(GADGET_DOWNLOAD, IsOpenableAddress(info->download));
		return true;
	});
}

Bool cUpdateDialog::Command(Int32 id, const BaseContainer&)
{
	return Guarded(false, [&]() -> Bool {
		if (id == GADGET_CLOSE)
			Close(false);
		else if (id == GADGET_DOWNLOAD && info && IsOpenableAddress(info->download))
		{
			GeOpenHTML(info->download);
			downloadOpened = true;
			Close(true);
		}
		return true;
	});
}

Bool cCommandUpdater::Execute(BaseDocument*)
{
	Bool started = false;
	const Bool result = Guarded(false, [&] {
		StopAllThreads();
		UpdateInfo info;
		started = true;
		return RunUpdateCheck(info);
	});
	// Memory running short before the check could start: the check failed, and the user is told.
	if (!started)
		Guarded([] { ShowErrorBox(GeLoadString(IDS_UPDATE_FAILED)); });
	return result;
}

Bool RegisterUpdaterCommand()
{
	String help;
	String name;
	if (!LoadCommandStrings(IDS_UPDATERSTATUS, "IDS_UPDATERSTATUS", IDS_UPDATERNAME, "IDS_UPDATERNAME", help, name))
		return false;
	cCommandUpdater* command = AllocPluginData<cCommandUpdater>();
	// Without a command the icon is not loaded either.
	if (!command)
		return false;
	return RegisterKirvoCommand(ID_UPDATER_COMMAND, name, help, "Kirvo_update.tif", command);
}
