// Shared set-up of the updater tests: one test CA and loopback servers per test process, and a
// fresh host whose updater points at them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "c4d.h"
#include "kirvo_host.h"
#include "TlsServer.h"

struct Loopback
{
	Loopback();
	~Loopback();

	std::string folder;   // temporary folder of this test process
	std::string caFile;   // the test CA's certificate
	tlstest::TestCa ca{"Kirvo test CA"};
	tlstest::TestCa rogueCa{"Kirvo rogue CA"};
	// Certificate for 127.0.0.1 from the test CA; from another CA; for another host name; expired.
	std::unique_ptr<tlstest::HttpsServer> server;
	std::unique_ptr<tlstest::HttpsServer> untrusted;
	std::unique_ptr<tlstest::HttpsServer> wrongName;
	std::unique_ptr<tlstest::HttpsServer> expired;
	// Prefers HTTP/2; every request gets a body cut short: "version=2.6" of the meant "version=2.61".
	std::unique_ptr<tlstest::HttpsServer> http2;
};

// Made on first use; every route of the tests is set there.
Loopback& Servers();

// The path of the version file below a base address.
constexpr const char* kVersionFilePath = "/files/updates/KIRVO_importer_for_C4D_R21_version.ini";

// Writes bytes to a file; false when that fails.
bool WriteFile(const std::string& path, const std::string& bytes);

class UpdaterTest : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Points the updater at the base address with the test CA and the time-out.
	static void UseServer(const std::string& address, Int32 timeoutMs = 5000);
	// Where the check keeps its local copy of the version file.
	std::string LocalFile() const;
	static std::string Text(Int32 id);

	std::string home;
};
