#include "KIRVO_import_c4d_Curl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include <curl/curl.h>
#include <openssl/ssl.h>

namespace {

constexpr const char* USER_AGENT = "Kirvo importer for Cinema4D 2.60";

// The local file: created with the user's rights only, emptied when it exists, refused when its
// last component is a link.
std::FILE* OpenLocalFile(const char* path)
{
	const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (fd < 0)
		return nullptr;
	std::FILE* file = ::fdopen(fd, "wb");
	if (!file)
		::close(fd);
	return file;
}

// Header callback: notes whether the body of the final answer comes in chunks.
size_t ReadHeader(char* data, size_t size, size_t count, void* target)
{
	Bool* chunked = static_cast<Bool*>(target);
	const size_t length = size * count;
	// A new status line starts the headers of the next answer (after an interim one).
	if (StartsWithNoCase(data, length, "http/"))
		*chunked = false;
	else if (StartsWithNoCase(data, length, "transfer-encoding:"))
	{
		for (size_t i = 0; i + 7 <= length; ++i)
			*chunked = *chunked || StartsWithNoCase(data + i, length - i, "chunked");
	}
	return length;
}

// Whether the body had an end of its own. A body with neither a length nor chunks ends where the
// connection closes.
Bool BodyWasFramed(CURL* curl, Bool chunked)
{
	curl_off_t announced = -1;
	curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
	return chunked || announced >= 0;
}

// Notes TLS's closing message from the server. libcurl takes a connection that ends without it as a
// clean end too, so that only the message tells a whole body that the close delimits from a cut one.
void NoteClosingMessage(int written, int, int type, const void* data, size_t length, SSL*, void* closed)
{
	const unsigned char* alert = static_cast<const unsigned char*>(data);
	if (!written && type == SSL3_RT_ALERT && length >= 2 && alert[1] == SSL_AD_CLOSE_NOTIFY)
		*static_cast<Bool*>(closed) = true;
}

CURLcode WatchClosingMessage(CURL*, void* context, void* closed)
{
	SSL_CTX_set_msg_callback(static_cast<SSL_CTX*>(context), &NoteClosingMessage);
	SSL_CTX_set_msg_callback_arg(static_cast<SSL_CTX*>(context), closed);
	return CURLE_OK;
}

// Every option the transfer's safety rests on; false when libcurl refuses one.
Bool SetOptions(CURL* curl, const char* url, DownloadSink* sink, Bool* chunked, const DownloadLimits& limits)
{
	const long connectMs = limits.connectTimeoutMs > 0 ? limits.connectTimeoutMs : DOWNLOAD_CONNECT_TIMEOUT_MS;
	const long totalMs = limits.totalTimeoutMs > 0 ? limits.totalTimeoutMs : DOWNLOAD_TOTAL_TIMEOUT_MS;
	Bool ok = curl_easy_setopt(curl, CURLOPT_URL, url) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReadHeader) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_HEADERDATA, chunked) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
	// HTTP/1.1 only: over HTTP/2 libcurl takes a stream that a reset without an error ends as a
	// whole body, however much of it came.
	ok = ok && curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
	// A certificate file of its own is all that is trusted: libcurl's built-in folder of the system's
	// authorities would otherwise stay beside it.
	if (limits.caFile && limits.caFile[0])
	{
		ok = ok && curl_easy_setopt(curl, CURLOPT_CAINFO, limits.caFile) == CURLE_OK;
		ok = ok && curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<const char*>(nullptr)) == CURLE_OK;
	}
	ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink->maxBytes)) == CURLE_OK;
	// No signals inside the host process (name look-ups time out without an alarm).
	ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
	ok = ok && curl_easy_setopt(curl, CURLOPT_USERAGENT, USER_AGENT) == CURLE_OK;
	return ok;
}

// A certificate file that is no regular file (a pipe, a device, a folder) is refused before the
// transfer: opening a pipe that no one writes would wait past every time-out.
Bool IsRegularFile(const char* path)
{
	struct stat info;
	return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Watches for TLS's closing message where libcurl lets the TLS library be set up (OpenSSL only);
// elsewhere a body that the close delimits cannot be told from a cut one.
void WatchClose(CURL* curl, Bool* closed)
{
	if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &WatchClosingMessage) == CURLE_OK)
		curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, closed);
}

} // namespace

Bool StartsWithNoCase(const char* text, size_t length, const char* prefix)
{
	for (size_t i = 0; prefix[i]; ++i)
	{
		if (i >= length)
			return false;
		char c = text[i];
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
		if (c != prefix[i])
			return false;
	}
	return true;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* target)
{
	DownloadSink* sink = static_cast<DownloadSink*>(target);
	if (!sink || !sink->file || size == 0)
		return 0;
	if (count > SIZE_MAX / size)
		return 0;
	const Int64 bytes = Int64(size * count);
	if (bytes > sink->maxBytes - sink->written)
	{
		sink->tooLarge = true;
		return 0;
	}
	const size_t items = std::fwrite(data, size, count, sink->file);
	sink->written += Int64(items * size);
	return items;
}

Int32 DownloadFile(const char* localPath, const char* url, const DownloadLimits& limits)
{
	if (!localPath || !localPath[0] || !url || !url[0])
		return 0;
	if (limits.caFile && limits.caFile[0] && !IsRegularFile(limits.caFile))
	{
		std::fprintf(stderr, "update check: the certificate file %s is not a regular file\n", limits.caFile);
		return 0;
	}
	CURL* curl = curl_easy_init();
	if (!curl)
		return 0;
	DownloadSink sink;
	sink.maxBytes = limits.maxBytes > 0 ? limits.maxBytes : DOWNLOAD_MAX_BYTES;
	sink.file = OpenLocalFile(localPath);
	if (!sink.file)
	{
		curl_easy_cleanup(curl);
		return 0;
	}
	CURLcode result = CURLE_FAILED_INIT;
	long status = 0;
	Bool chunked = false;
	Bool framed = false;
	const Bool configured = SetOptions(curl, url, &sink, &chunked, limits);
	Bool closedCleanly = false;
	if (configured)
	{
		WatchClose(curl, &closedCleanly);
		result = curl_easy_perform(curl);
		curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
		framed = BodyWasFramed(curl, chunked);
	}
	curl_easy_cleanup(curl);
	const Bool closed = std::fclose(sink.file) == 0;

	if (!configured)
	{
		std::fprintf(stderr, "update check: libcurl refused a transfer option\n");
		return 0;
	}
	if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
	{
		std::fprintf(stderr, "update check: the answer is larger than %lld bytes\n", static_cast<long long>(sink.maxBytes));
		return 0;
	}
	if (result != CURLE_OK)
	{
		std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(result));
		return 0;
	}
	// An error page, or a redirection that is not followed, is no version file.
	if (status < 200 || status > 299)
	{
		std::fprintf(stderr, "update check: the server answered with HTTP status %ld\n", status);
		return 0;
	}
	if (!framed && !closedCleanly)
	{
		std::fprintf(stderr, "update check: the answer gave neither its length nor chunks, and the connection ended without TLS's closing message, so a cut body cannot be told from a whole one\n");
		return 0;
	}
	if (!closed)
	{
		std::fprintf(stderr, "update check: the downloaded file could not be written\n");
		return 0;
	}
	return 1;
}
