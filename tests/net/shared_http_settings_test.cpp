// The reporters' client and the web-API transport run on one handle owner and one transfer loop:
// the trusted authorities, the proxy choice and the time-outs reach a request through either.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/common/memory_io.h"
#include "framework/text/text_convert.h"
#include "net/api_caller.h"
#include "net/wininet_http.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"

namespace {

using palvo::test::HttpTestServer;
using palvo::test::Reply;
using palvo::test::ServicesFile;
using namespace std::chrono_literals;

// One GET through a face: its own result code, and the body when one came.
struct Face {
  const char* name;
  int ok;         // the face's code for a reply that came
  int untrusted;  // ... for a TLS peer that the configured authorities did not sign
  int timed_out;  // ... for a reply that never came within the time-out
  std::function<int(const std::string& url, int timeout_seconds, std::string& body)> get;
};

const Face kFaces[] = {
    {"WinInet_Http", 0, -1, -1,
     [](const std::string& url, int timeout_seconds, std::string& body) {
       WinInet_Http http;
       const int ms = timeout_seconds * 1000;
       http.set_timeouts(ms, ms, ms);
       qx::common::Memory_Io stream;
       const int rc = http.get_to_memory(qx::utils::utf8_to_wstring(url), stream, 0);
       const auto& b = stream.buffer();
       body.assign(reinterpret_cast<const char*>(b.read_ptr()), b.size());
       return rc;
     }},
    {"PalVo_Api_Caller", CURLE_OK, CURLE_PEER_FAILED_VERIFICATION, CURLE_OPERATION_TIMEDOUT,
     [](const std::string& url, int timeout_seconds, std::string& body) {
       PalVo_Api_Caller caller;
       body = caller.Fetch(url, 0, timeout_seconds, false);
       return caller.GetLastCode();
     }},
};

class SharedHttpSettings : public ::testing::Test {
 protected:
  void SetUp() override { palvo::test::connect_directly(); }
  void TearDown() override { ::unsetenv("http_proxy"); }
};

TEST_F(SharedHttpSettings, TlsPeersAreTrustedOnlyThroughTheConfiguredBundle) {
  for (const Face& face : kFaces) {
    SCOPED_TRACE(face.name);
    HttpTestServer tls(HttpTestServer::Scheme::https);
    tls.on("/secure", Reply::text(200, "secret"));
    ServicesFile services({});
    std::string body;
    EXPECT_EQ(face.untrusted, face.get(tls.url("/secure"), 5, body));
    EXPECT_EQ(0u, tls.request_count()) << "a request went to an unverified peer";
    services.write({{"ca_bundle", palvo::test::test_ca_file()}});
    EXPECT_EQ(face.ok, face.get(tls.url("/secure"), 5, body));
    EXPECT_EQ("secret", body);
    EXPECT_EQ(1u, tls.request_count());
  }
}

TEST_F(SharedHttpSettings, TheEnvironmentsProxyCarriesTheRequests) {
  for (const Face& face : kFaces) {
    SCOPED_TRACE(face.name);
    HttpTestServer proxy;
    proxy.on("http://reports.palvo.example/shared", Reply::text(200, "via the proxy"));
    ::setenv("http_proxy", proxy.base_url().c_str(), 1);
    std::string body;
    EXPECT_EQ(face.ok, face.get("http://reports.palvo.example/shared?x=1", 5, body));
    EXPECT_EQ("via the proxy", body);
    ASSERT_EQ(1u, proxy.request_count());
    EXPECT_EQ("http://reports.palvo.example/shared?x=1", proxy.requests()[0].target);
  }
}

TEST_F(SharedHttpSettings, TheFacesTimeOutEndsAReplyThatNeverComes) {
  for (const Face& face : kFaces) {
    SCOPED_TRACE(face.name);
    HttpTestServer server;
    server.on("/stall", Reply::stalled(60s, Reply::text(200, "late")));
    const auto start = std::chrono::steady_clock::now();
    std::string body;
    EXPECT_EQ(face.timed_out, face.get(server.url("/stall"), 1, body));
    // The stall outlasts any load; ending well before it shows the time-out did it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(1u, server.request_count());
  }
}

}  // namespace
