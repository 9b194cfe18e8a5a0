// Download of one https address into a local file (libcurl).
#pragma once

#include <cstddef>

#include "c4d.h"

// The largest body a download keeps; a longer answer fails the download.
constexpr Int64 DOWNLOAD_MAX_BYTES = 64 * 1024;
constexpr Int32 DOWNLOAD_CONNECT_TIMEOUT_MS = 10000;
constexpr Int32 DOWNLOAD_TOTAL_TIMEOUT_MS = 30000;

struct DownloadLimits
{
	// PEM file of the certificate authorities that the server's certificate must chain to;
	// nullptr or empty: the system's store. One that is no regular file fails the download.
	const char* caFile = nullptr;
	Int32 connectTimeoutMs = DOWNLOAD_CONNECT_TIMEOUT_MS;
	Int32 totalTimeoutMs = DOWNLOAD_TOTAL_TIMEOUT_MS;
	Int64 maxBytes = DOWNLOAD_MAX_BYTES;
};

// Where a download writes its body.
struct DownloadSink
{
	std::FILE* file = nullptr;
	Int64 written = 0;
	Int64 maxBytes = DOWNLOAD_MAX_BYTES;
	Bool tooLarge = false;
};

// Fetches the address into the local file (created, or emptied when it exists; never through a
// link). Only https with HTTP/1.1 is spoken, the peer's certificate and host name are always verified,
// redirections are not followed, and the time-outs and the size cap hold. Answers 1 when a 2xx answer
// arrived whole (a body with a length, in chunks, or ended by TLS's closing message before the
// connection closed), 0 otherwise, with the reason on the standard error stream; a partial body
// stays in the file for the caller to delete.
// Nothing is contacted when the local file does not open.
Int32 DownloadFile(const char* localPath, const char* url, const DownloadLimits& limits = DownloadLimits());

// Whether the first length bytes of text start with prefix (lower-case ASCII), in any case.
Bool StartsWithNoCase(const char* text, size_t length, const char* prefix);

// The transfer's write callback: data, item size, item count and the DownloadSink. Answers the
// items written; 0 (which ends the transfer) when the body would pass the sink's cap.
size_t WriteToFile(char* data, size_t size, size_t count, void* sink);
