/*
 * Builds, at test time and with OpenSSL, a throwaway certificate authority that signs server
 * certificates, and a loopback HTTPS server that answers each request with the reply routed to the
 * longest matching path prefix. The server's constructor loads the identity into an SSL context,
 * binds a kernel-chosen port and starts an accept thread. Each accepted connection gets its own
 * worker thread, which runs the TLS handshake and then either a minimal HTTP/1 exchange or, when
 * ALPN picked h2, a hand-built HTTP/2 exchange. Routes, the list of request paths and the worker
 * list share one mutex. The destructor raises the stop flag, wakes stalled workers and joins every
 * thread before it frees the context.
 */
#include "TlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tlstest {

namespace {

// Serialises the certificate to PEM through a memory BIO; the returned string copies the BIO's
// bytes, so it stays valid after the BIO is freed.
std::string ToPem(X509* certificate)
{
	BIO* bio = BIO_new(BIO_s_mem());
	PEM_write_bio_X509(bio, certificate);
	char* data = nullptr;
	const long n = BIO_get_mem_data(bio, &data);
	std::string pem(data, size_t(n));
	BIO_free(bio);
	return pem;
}

// Writes the key unencrypted, with no cipher and no passphrase, so the server can read it back
// without a password callback.
std::string ToPem(EVP_PKEY* key)
{
	BIO* bio = BIO_new(BIO_s_mem());
	PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
	char* data = nullptr;
	const long n = BIO_get_mem_data(bio, &data);
	std::string pem(data, size_t(n));
	BIO_free(bio);
	return pem;
}

// Builds one X.509v3 extension from OpenSSL's text form, e.g. "critical,CA:TRUE", with issuer and
// subject set in the context, which values such as "keyid" and "hash" need in order to find the
// keys; an extension that fails to parse is left out.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
	X509V3_CTX ctx;
	X509V3_set_ctx_nodb(&ctx);
	X509V3_set_ctx(&ctx, issuer, certificate, nullptr, nullptr, 0);
	X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
	if (ext)
	{
		// -1 appends after any existing extensions; X509_add_ext stores its own copy, so the local
		// one is freed.
		X509_add_ext(certificate, ext, -1);
		X509_EXTENSION_free(ext);
	}
}

// Gives each certificate of the process a distinct serial number starting at 1, even when
// certificates are made from several threads.
long NextSerial()
{
	static std::atomic<long> serial{1};
	return serial++;
}

// A certificate for the key with the name, valid for the hours around now; unsigned.
X509* NewCertificate(EVP_PKEY* key, const std::string& commonName, int fromHours, int toHours)
{
	X509* certificate = X509_new();
	// The value 2 means X.509 v3, which the extensions added later require.
	X509_set_version(certificate, 2);
	ASN1_INTEGER_set(X509_get_serialNumber(certificate), NextSerial());
	// Validity bounds are offsets from now in seconds: fromHours -1 and toHours 24 give a
	// certificate valid from an hour ago to a day ahead, and -48 with -24 give one that ended a
	// day ago.
	X509_gmtime_adj(X509_getm_notBefore(certificate), long(fromHours) * 3600);
	X509_gmtime_adj(X509_getm_notAfter(certificate), long(toHours) * 3600);
	X509_set_pubkey(certificate, key);
	X509_NAME* name = X509_get_subject_name(certificate);
	// The length of -1 lets OpenSSL take the name's length from its terminating null, and loc -1
	// appends the entry.
	X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
	return certificate;
}

// Supplies the reason phrase for the status line; a status without its own text, e.g. 403, gets
// the generic "Status".
const char* Reason(int status)
{
	switch (status)
	{
		case 200: return "OK";
		case 301: return "Moved Permanently";
		case 302: return "Found";
		case 404: return "Not Found";
		case 500: return "Internal Server Error";
		default: return "Status";
	}
}

// SSL_write may send less than asked, so the loop resumes after the bytes already sent; any error
// or closed connection returns false with the rest unsent.
bool WriteAll(SSL* ssl, const std::string& data)
{
	size_t done = 0;
	while (done < data.size())
	{
		const int n = SSL_write(ssl, data.data() + done, int(data.size() - done));
		if (n <= 0)
			return false;
		done += size_t(n);
	}
	return true;
}

}  // namespace

struct TestCa::Keys
{
	EVP_PKEY* key = nullptr;
	X509* certificate = nullptr;
};

// The authority's certificate is self-signed and valid from an hour ago for 48 hours.
TestCa::TestCa(const std::string& commonName) : keys(new Keys)
{
	keys->key = EVP_EC_gen("P-256");
	keys->certificate = NewCertificate(keys->key, commonName, -1, 48);
	// The issuer name is set before signing because it is part of the signed data.
	X509_set_issuer_name(keys->certificate, X509_get_subject_name(keys->certificate));
	AddExtension(keys->certificate, keys->certificate, NID_basic_constraints, "critical,CA:TRUE");
	AddExtension(keys->certificate, keys->certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
	AddExtension(keys->certificate, keys->certificate, NID_subject_key_identifier, "hash");
	// Signing comes after every change because any later change would invalidate the signature;
	// the PEM copy is kept for CertificatePem and WriteCertificate.
	X509_sign(keys->certificate, keys->key, EVP_sha256());
	certificatePem = ToPem(keys->certificate);
}

// Keys is only declared in the header, so the destructor is defined here, where its members are
// known; it frees the key and certificate made in the constructor.
TestCa::~TestCa()
{
	X509_free(keys->certificate);
	EVP_PKEY_free(keys->key);
}

// Each call makes a fresh P-256 key, so no two identities share a key; the leaf is signed with the
// authority's key and carries an authority key identifier that links it to the authority's subject
// key identifier.
Identity TestCa::Issue(const std::string& subjectAltName, int validFromHours, int validToHours) const
{
	EVP_PKEY* key = EVP_EC_gen("P-256");
	X509* certificate = NewCertificate(key, "Kirvo test server", validFromHours, validToHours);
	X509_set_issuer_name(certificate, X509_get_subject_name(keys->certificate));
	AddExtension(certificate, keys->certificate, NID_basic_constraints, "critical,CA:FALSE");
	AddExtension(certificate, keys->certificate, NID_key_usage, "critical,digitalSignature");
	AddExtension(certificate, keys->certificate, NID_ext_key_usage, "serverAuth");
	// subjectAltName goes straight to OpenSSL's parser; an unparsable value leaves the certificate
	// without one instead of failing.
	AddExtension(certificate, keys->certificate, NID_subject_alt_name, subjectAltName.c_str());
	AddExtension(certificate, keys->certificate, NID_authority_key_identifier, "keyid");
	X509_sign(certificate, keys->key, EVP_sha256());
	// Only PEM copies leave this method, so the OpenSSL objects are freed here and the caller has
	// nothing to release.
	Identity identity{ToPem(certificate), ToPem(key)};
	X509_free(certificate);
	EVP_PKEY_free(key);
	return identity;
}

bool TestCa::WriteCertificate(const std::string& path) const
{
	std::FILE* f = std::fopen(path.c_str(), "wb");
	if (!f)
		return false;
	// Success needs every byte written and a successful fclose, which flushes the buffer and can
	// itself fail.
	const bool ok = std::fwrite(certificatePem.data(), 1, certificatePem.size(), f) == certificatePem.size();
	return std::fclose(f) == 0 && ok;
}

namespace {

// ALPN: HTTP/2 when the client offers it, else HTTP/1.1.
int PreferHttp2(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in, unsigned int inLength, void*)
{
	// Wire-format protocol list in which each name is preceded by its length byte; sizeof minus 1
	// drops the literal's terminating null.
	static const unsigned char ours[] = "\x02h2\x08http/1.1";
	unsigned char* chosen = nullptr;
	// SSL_select_next_proto takes the first name in the server's list that the client also
	// offered, so h2 wins whenever both are offered; with no overlap the callback declines and the
	// handshake continues without ALPN.
	if (SSL_select_next_proto(&chosen, outLength, ours, sizeof ours - 1, in, inLength) != OPENSSL_NPN_NEGOTIATED)
		return SSL_TLSEXT_ERR_NOACK;
	*out = chosen;
	return SSL_TLSEXT_ERR_OK;
}

// One HTTP/2 frame: length, type, flags, stream.
std::string Frame(unsigned char type, unsigned char flags, unsigned stream, const std::string& payload)
{
	// The header is 9 bytes, with the length in 3 big-endian bytes and the stream in 4; e.g. a
	// 4-byte payload of type 3 on stream 1 starts 00 00 04 03 00 00 00 00 01.
	std::string frame;
	const size_t n = payload.size();
	frame += char((n >> 16) & 0xFF);
	frame += char((n >> 8) & 0xFF);
	frame += char(n & 0xFF);
	frame += char(type);
	frame += char(flags);
	for (int shift = 24; shift >= 0; shift -= 8)
		frame += char((stream >> shift) & 0xFF);
	return frame + payload;
}

// Appends to into until into holds count bytes in total, reading at most 1024 bytes at a time and
// never more than still needed, so the next frame's bytes stay unread; a read error or a close
// returns false.
bool ReadExactly(SSL* ssl, std::string& into, size_t count)
{
	char buffer[1024];
	while (into.size() < count)
	{
		const size_t want = count - into.size() < sizeof buffer ? count - into.size() : sizeof buffer;
		const int n = SSL_read(ssl, buffer, int(want));
		if (n <= 0)
			return false;
		into.append(buffer, size_t(n));
	}
	return true;
}

}  // namespace

HttpsServer::HttpsServer(const Identity& identity, bool offerHttp2)
{
	// A client that hangs up while the server writes must not end the test process.
	::signal(SIGPIPE, SIG_IGN);
	// Each failure returns early with listener still -1, which Running reports as false; a context
	// created before the failure is still freed by the destructor.
	SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
	if (!ctx)
		return;
	context = ctx;
	BIO* certBio = BIO_new_mem_buf(identity.certificate.data(), int(identity.certificate.size()));
	BIO* keyBio = BIO_new_mem_buf(identity.key.data(), int(identity.key.size()));
	X509* certificate = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
	EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
	// The && chain stops at the first failure; SSL_CTX_check_private_key confirms that the key
	// matches the certificate.
	const bool usable = certificate && key && SSL_CTX_use_certificate(ctx, certificate) == 1 &&
						SSL_CTX_use_PrivateKey(ctx, key) == 1 && SSL_CTX_check_private_key(ctx) == 1;
	// The context keeps its own references to certificate and key, so the parsed copies and both
	// BIOs are released here whether or not loading succeeded.
	X509_free(certificate);
	EVP_PKEY_free(key);
	BIO_free(certBio);
	BIO_free(keyBio);
	if (!usable)
		return;
	if (offerHttp2)
		SSL_CTX_set_alpn_select_cb(ctx, &PreferHttp2, nullptr);

	const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return;
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 asks the kernel for a free port; getsockname then reads back the one it chose.
	address.sin_port = 0;
	socklen_t length = sizeof address;
	if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
		::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
	{
		::close(fd);
		return;
	}
	listener = fd;
	port = ntohs(address.sin_port);
	// The thread starts only after listener and port are set, because AcceptLoop reads listener.
	acceptor = std::thread([this] { AcceptLoop(); });
}

HttpsServer::~HttpsServer()
{
	{
		// stopping is set under the mutex, so a worker in stopped.wait cannot test the predicate
		// and then miss the notification.
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
	}
	stopped.notify_all();
	// The acceptor is joined first: once it has ended, nothing appends to workers, so the vector
	// no longer changes while it is iterated.
	if (acceptor.joinable())
		acceptor.join();
	for (std::thread& worker : workers)
		worker.join();
	if (listener >= 0)
		::close(listener);
	// SSL_CTX_free does nothing on null, which covers a constructor that failed before it created
	// a context.
	SSL_CTX_free(static_cast<SSL_CTX*>(context));
}

std::string HttpsServer::Address() const
{
	return "https://127.0.0.1:" + std::to_string(port);
}

void HttpsServer::Route(const std::string& prefix, const Reply& reply)
{
	std::lock_guard<std::mutex> lock(mutex);
	// Routing an existing prefix again replaces its reply.
	routes[prefix] = reply;
}

std::vector<std::string> HttpsServer::Requests() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return requests;
}

// Scans every route; a route matches when path starts with its prefix, and the longest match wins.
// Example: with "/" and "/newer/" routed, "/newer/files/a" gets the "/newer/" reply and "/old" the
// "/" reply. The reply is returned as a copy, so the lock can be released.
Reply HttpsServer::Find(const std::string& path) const
{
	std::lock_guard<std::mutex> lock(mutex);
	const Reply* best = nullptr;
	size_t bestLength = 0;
	for (const auto& route : routes)
	{
		if (path.compare(0, route.first.size(), route.first) == 0 && (!best || route.first.size() > bestLength))
		{
			best = &route.second;
			bestLength = route.first.size();
		}
	}
	if (best)
		return *best;
	Reply missing;
	missing.status = 404;
	missing.body = "not found\n";
	return missing;
}

void HttpsServer::AcceptLoop()
{
	// poll waits at most 50 ms, so the loop notices stopping within that time even when no client
	// connects.
	while (!stopping)
	{
		pollfd p{listener, POLLIN, 0};
		if (::poll(&p, 1, 50) <= 0)
			continue;
		const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
		if (socket < 0)
			continue;
		// Counted before any TLS, so a connection whose handshake fails still counts.
		++connections;
		// The worker is added under the mutex; the destructor reads the vector only after this
		// thread has been joined.
		std::lock_guard<std::mutex> lock(mutex);
		workers.emplace_back([this, socket] { Serve(socket); });
	}
}

// Handles one connection to its end on its own thread: the handshake, a hand-off to ServeHttp2
// when ALPN chose h2, otherwise reading the request head and writing the routed reply in the form
// its flags select.
void HttpsServer::Serve(int socket)
{
	// A client that never speaks does not hold the server.
	timeval timeout{5, 0};
	::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
	::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
	SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context));
	SSL_set_fd(ssl, socket);
	std::string request;
	const unsigned char* protocol = nullptr;
	unsigned protocolLength = 0;
	const bool accepted = SSL_accept(ssl) == 1;
	if (accepted)
		SSL_get0_alpn_selected(ssl, &protocol, &protocolLength);
	// ALPN yields the raw protocol bytes without a terminator, so the length is checked before
	// exactly two bytes are compared.
	if (accepted && protocolLength == 2 && std::memcmp(protocol, "h2", 2) == 0)
	{
		ServeHttp2(ssl);
		SSL_shutdown(ssl);
		SSL_free(ssl);
		::close(socket);
		return;
	}
	if (accepted)
	{
		char buffer[1024];
		// Reads until the blank line that ends the headers or until 16384 bytes have arrived; a
		// request body is never read.
		while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384)
		{
			const int n = SSL_read(ssl, buffer, sizeof buffer);
			if (n <= 0)
				break;
			request.append(buffer, size_t(n));
		}
	}
	// The path is the text between the first two spaces of the request line; e.g. "GET
	// /newer/a.ini HTTP/1.1" gives "/newer/a.ini". A failed handshake, or a request without two
	// spaces, records nothing and gets no answer.
	const size_t firstBlank = request.find(' ');
	const size_t secondBlank = firstBlank == std::string::npos ? std::string::npos : request.find(' ', firstBlank + 1);
	if (secondBlank != std::string::npos)
	{
		const std::string path = request.substr(firstBlank + 1, secondBlank - firstBlank - 1);
		{
			std::lock_guard<std::mutex> lock(mutex);
			requests.push_back(path);
		}
		// Find takes the mutex itself, so it is called only after the lock above is released;
		// std::mutex is not recursive.
		const Reply reply = Find(path);
		if (reply.stall)
		{
			std::unique_lock<std::mutex> lock(mutex);
			// A stalled reply keeps the connection open without writing until the destructor sets
			// stopping and notifies, so only the client's own time-out can end it sooner.
			stopped.wait(lock, [this] { return stopping.load(); });
		}
		else
		{
			// untilClose selects an HTTP/1.0 status line, whose body needs no length; every reply
			// announces Connection: close.
			std::string head = (reply.untilClose ? "HTTP/1.0 " : "HTTP/1.1 ") + std::to_string(reply.status) + " " + Reason(reply.status) +
							   "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
			if (!reply.location.empty())
				head += "Location: " + reply.location + "\r\n";
			if (reply.chunked)
			{
				head += "Transfer-Encoding: chunked\r\n\r\n";
				bool ok = WriteAll(ssl, head);
				// Each chunk is its length in hex, CRLF, the data and CRLF; e.g. a 20000-byte body
				// goes out as chunks of 8192 ("2000"), 8192 and 3616 ("e20").
				const size_t piece = 8192;
				for (size_t at = 0; ok && at < reply.body.size(); at += piece)
				{
					const std::string part = reply.body.substr(at, piece);
					char size[32];
					std::snprintf(size, sizeof size, "%zx\r\n", part.size());
					ok = WriteAll(ssl, size + part + "\r\n");
				}
				// The terminating zero-length chunk is written only when every chunk went out.
				if (ok)
					WriteAll(ssl, "0\r\n\r\n");
			}
			else if (reply.cutShort || reply.untilClose || reply.reset)
			{
				// Only the closed connection ends the body: with TLS's close a whole one; without it,
				// or reset, what a cut in the middle looks like.
				WriteAll(ssl, head + "\r\n" + reply.body);
			}
			else
			{
				// Content-Length lets the client find the body's end without waiting for the
				// close.
				head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
				WriteAll(ssl, head + reply.body);
			}
			if (reply.reset)
			{
				// Closed with nothing left to send: the peer gets a reset.
				const linger abort{1, 0};
				::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
			}
			else if (!reply.cutShort)
				SSL_shutdown(ssl);
		}
	}
	// SSL_free leaves the socket given to SSL_set_fd open, so it is closed separately; when
	// SSL_shutdown was skipped, the client sees the connection end with no TLS close notify.
	SSL_free(ssl);
	::close(socket);
}

// Speaks just enough HTTP/2 for one request and never decodes the request's header block, so every
// request gets the reply routed at "/" and is logged as "(HTTP/2)".
void HttpsServer::ServeHttp2(void* handle)
{
	SSL* ssl = static_cast<SSL*>(handle);
	// The client's preface, then its frames up to the request's headers; its settings are
	// acknowledged.
	std::string in;
	// 24 bytes is the fixed client connection preface; its content is not checked.
	if (!ReadExactly(ssl, in, 24))
		return;
	// The server's first frame must be its own SETTINGS, sent empty so every setting keeps its
	// default.
	if (!WriteAll(ssl, Frame(4, 0, 0, std::string())))
		return;
	unsigned stream = 0;
	// Each pass reads a 9-byte frame header and then exactly its payload, which is discarded; the
	// first HEADERS frame (type 1) gives the stream to answer on.
	while (stream == 0)
	{
		in.clear();
		if (!ReadExactly(ssl, in, 9))
			return;
		const size_t length = (size_t(uint8_t(in[0])) << 16) | (size_t(uint8_t(in[1])) << 8) | uint8_t(in[2]);
		const unsigned char type = uint8_t(in[3]);
		const unsigned char flags = uint8_t(in[4]);
		// The top bit of the stream identifier is reserved, so it is masked off.
		const unsigned id = ((unsigned(uint8_t(in[5])) & 0x7F) << 24) | (unsigned(uint8_t(in[6])) << 16) |
							(unsigned(uint8_t(in[7])) << 8) | uint8_t(in[8]);
		in.clear();
		if (!ReadExactly(ssl, in, length))
			return;
		// Only SETTINGS without the ACK flag (bit 1) are acknowledged; the client's
		// acknowledgement of the server's SETTINGS gets no answer.
		if (type == 4 && !(flags & 1) && !WriteAll(ssl, Frame(4, 1, 0, std::string())))
			return;
		if (type == 1)
			stream = id;
	}
	{
		std::lock_guard<std::mutex> lock(mutex);
		requests.push_back("(HTTP/2)");
	}
	const Reply reply = Find("/");
	// ":status" by its index in the static table, with the status as a literal value.
	const std::string status = std::to_string(reply.status);
	// One length byte and the digits follow; e.g. status 404 gives length 3 and then "404", and
	// the clear top bit of the length byte means the digits are not Huffman coded.
	std::string headers = std::string("\x08", 1) + char(status.size()) + status;
	const std::string& body = reply.body;
	// Flag 0x4 marks the end of the headers; the stream's end is not flagged because DATA frames
	// follow.
	bool ok = WriteAll(ssl, Frame(1, 0x4, stream, headers));
	// 16384 bytes is HTTP/2's default maximum frame size, so no DATA frame exceeds what the client
	// accepts by default.
	for (size_t at = 0; ok && at < body.size(); at += 16384)
		ok = WriteAll(ssl, Frame(0, 0, stream, body.substr(at, 16384)));
	// A failed write ends the exchange with neither a stream end nor a reset.
	if (!ok)
		return;
	// A cut body: a stream reset with no error in place of the stream's end.
	if (reply.cutShort)
		WriteAll(ssl, Frame(3, 0, stream, std::string(4, '\0')));
	else
		WriteAll(ssl, Frame(0, 0x1, stream, std::string()));
	// Time for the client to read the answer before the connection ends.
	char buffer[256];
	// The read time-out drops to 0.3 s, and the loop drains whatever the client still sends until
	// it closes or stays silent that long; Serve then shuts the TLS session down.
	timeval wait{0, 300000};
	::setsockopt(SSL_get_fd(ssl), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
	while (SSL_read(ssl, buffer, sizeof buffer) > 0)
	{
	}
}

// Binds a socket to a kernel-chosen loopback port, reads the number back and closes the socket
// without ever listening, so a connect made soon after finds nothing there; returns 0 when the
// socket or the bind fails.
int ClosedPort()
{
	const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof address;
	int port = 0;
	if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
		::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
		port = ntohs(address.sin_port);
	if (fd >= 0)
		::close(fd);
	return port;
}

}  // namespace tlstest
