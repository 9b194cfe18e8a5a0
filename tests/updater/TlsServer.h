// Loopback HTTPS server and certificate authority made at test time (OpenSSL), for the update
// check's tests. Listens on 127.0.0.1 only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tlstest {

// A certificate and its private key, PEM encoded.
struct Identity
{
	std::string certificate;
	std::string key;
};

// A certificate authority whose key and self-signed certificate are made when it is constructed.
class TestCa
{
public:
	explicit TestCa(const std::string& commonName);
	~TestCa();
	TestCa(const TestCa&) = delete;
	TestCa& operator=(const TestCa&) = delete;

	// A server certificate signed by this authority. subjectAltName in OpenSSL's form
	// ("IP:127.0.0.1", "DNS:name"); validFromHours and validToHours relative to now.
	Identity Issue(const std::string& subjectAltName, int validFromHours = -1, int validToHours = 24) const;
	const std::string& CertificatePem() const { return certificatePem; }
	// Writes the authority's certificate as a PEM file.
	bool WriteCertificate(const std::string& path) const;

private:
	struct Keys;
	std::unique_ptr<Keys> keys;
	std::string certificatePem;
};

// What the server sends for the requests whose path starts with a route's prefix.
struct Reply
{
	int status = 200;
	std::string body;
	std::string location;      // a Location header when not empty
	bool chunked = false;      // the body in chunks, without a length
	bool cutShort = false;     // no length and no chunks, then the connection closes without TLS's close
	bool untilClose = false;   // an HTTP/1.0 answer: no length and no chunks, then TLS's close and the end
	bool reset = false;        // no length and no chunks, then the connection is reset
	bool stall = false;        // read the request, then send nothing until the server stops
};

class HttpsServer
{
public:
	// offerHttp2: the server prefers HTTP/2 when the client offers it. It then reads no path and
	// answers with the route of "/": the reply's body in DATA frames, which for cutShort end with a
	// stream reset that reports no error in place of the stream's end.
	explicit HttpsServer(const Identity& identity, bool offerHttp2 = false);
	~HttpsServer();
	HttpsServer(const HttpsServer&) = delete;
	HttpsServer& operator=(const HttpsServer&) = delete;

	// False when the identity was refused or no loopback port could be opened.
	bool Running() const { return listener >= 0; }
	int Port() const { return port; }
	// "https://127.0.0.1:<port>"
	std::string Address() const;
	// The reply for paths starting with prefix (the longest matching prefix wins; none: 404).
	void Route(const std::string& prefix, const Reply& reply);
	// The paths of the requests read so far, in order.
	std::vector<std::string> Requests() const;
	// Connections accepted so far (a refused handshake included).
	int Connections() const { return connections.load(); }

private:
	void AcceptLoop();
	void Serve(int socket);
	void ServeHttp2(void* ssl);
	Reply Find(const std::string& path) const;

	void* context = nullptr;  // SSL_CTX
	int listener = -1;
	int port = 0;
	std::atomic<bool> stopping{false};
	std::atomic<int> connections{0};
	mutable std::mutex mutex;
	std::condition_variable stopped;
	std::map<std::string, Reply> routes;
	std::vector<std::string> requests;
	std::vector<std::thread> workers;
	std::thread acceptor;
};

// A loopback port with nothing listening on it.
int ClosedPort();

}  // namespace tlstest
