// The update check, the update dialog and the updater command.
#pragma once

#include <string>

#include "c4d.h"
#include "KIRVO_import_c4d_GuiHeader.h"

// The updater's settings: world container of the updater command's id. Missing keys take their
// defaults: the build's address (empty unless the build sets one: then no request is made), the
// system's certificate store and the download's own time-outs.
constexpr Int32 ID_UPDATER_SETTINGS = 1028635;
enum : Int32
{
	UPDATER_ADDRESS = 1000,          // String: base address of the update server, https only
	UPDATER_CA_FILE = 1001,          // String: PEM file of the certificate authorities to trust
	UPDATER_CONNECT_TIMEOUT = 1002,  // Int32: milliseconds to wait for the connection
	UPDATER_TOTAL_TIMEOUT = 1003,    // Int32: milliseconds the whole transfer may take
};

// The installed release, as a number (times 100) and as text; the two change together.
constexpr Int32 KIRVO_RELEASE_NUMBER = 260;
constexpr const char* KIRVO_RELEASE_TEXT = "2.60";
// The host release the version file is named after.
constexpr Int32 KIRVO_HOST_RELEASE = 21;

// State of one update check.
struct UpdateInfo
{
	UpdateInfo();
	~UpdateInfo();
	UpdateInfo(const UpdateInfo&) = delete;
	UpdateInfo& operator=(const UpdateInfo&) = delete;

	// The version file's values ("UNKNOWN" for a key the file lacks).
	String name;
	String version;
	String date;
	String download;
	// Address of the version file; empty when no usable update server is set (no request then).
	char url[256] = {};
	// The server's home address (the link's text) and its change-log page.
	String home;
	String changelog;
	// Local copy of the version file, present only during a check; its path as text too, so that the
	// copy can still be deleted when memory runs short.
	Filename localFile;
	std::string localPath;
	String caFile;
	Int32 connectTimeoutMs = 0;
	Int32 totalTimeoutMs = 0;
};

// Outcome codes of the version check.
enum : Int32
{
	UPDATE_CHECK_FAILED = 0,
	UPDATE_CHECK_NEWEST = 1,
	UPDATE_CHECK_OLDER = 2,
	UPDATE_CHECK_NEWER = 3,
};

// A version text as the version file gives it ("2.61", "3"), times 100 after adding 0.0001 and
// truncating; false for anything else (no number, a sign, an exponent, too many digits).
Bool ParseReleaseNumber(const String& text, Int32* number);
// True for an address that may be handed to the system's browser: https, a host, and printable
// ASCII without blanks.
Bool IsOpenableAddress(const String& address);

// Downloads and reads the version file and compares it with this release.
Int32 CheckNetworkVersion(UpdateInfo& info);
// Runs the check and shows its outcome; true only when the update dialog was closed through its
// download button.
Bool RunUpdateCheck(UpdateInfo& info);

// The dialog that offers a newer release.
class cUpdateDialog : public GeModalDialog
{
public:
	explicit cUpdateDialog(UpdateInfo* info);
	~cUpdateDialog() override;

	Bool CreateLayout() override;
	Bool InitValues() override;
	Bool Command(Int32 id, const BaseContainer& msg) override;

	// True once the download address was handed to the browser.
	Bool DownloadOpened() const { return downloadOpened; }

private:
	UpdateInfo* info;
	LogoBmp logo;
	Bool downloadOpened = false;
};

class cCommandUpdater : public CommandData
{
public:
	Bool Execute(BaseDocument* doc) override;
};

Bool RegisterUpdaterCommand();
