// The loopback server's fixtures, seen through a bare libcurl client.

#include "tests/support/http_test_server.h"

#include <curl/curl.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace palvo::test {
namespace {

struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string headers;
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

Fetched fetch(const std::string& url, const std::string& post = std::string(), long timeout_ms = 60000,
              bool trust_test_ca = true, bool follow = false) {
  Fetched f;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &f.headers);
  curl_easy_setopt(curl, CURLOPT_COOKIE, "sid=abc; theme=dark");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  if (trust_test_ca) curl_easy_setopt(curl, CURLOPT_CAINFO, test_ca_file().c_str());
  if (!post.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post.c_str());
  f.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &f.status);
  curl_easy_cleanup(curl);
  return f;
}

TEST(HttpTestServer, RecordsEveryPartOfARequest) {
  HttpTestServer server;
  server.on("/echo", Reply::json(R"({"ok":1})"));
  Fetched f = fetch(server.url("/echo?a=1&b=%20"), "x=1&y=%26");
  ASSERT_EQ(f.code, CURLE_OK);
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.body, R"({"ok":1})");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/echo?a=1&b=%20");
  EXPECT_EQ(seen[0].path, "/echo");
  EXPECT_EQ(seen[0].query, "a=1&b=%20");
  EXPECT_EQ(seen[0].body, "x=1&y=%26");
  EXPECT_EQ(seen[0].header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_NE(seen[0].raw_headers.find("Cookie: sid=abc; theme=dark"), std::string::npos);
  auto cookies = seen[0].cookies();
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[1].first, "theme");
  EXPECT_EQ(cookies[1].second, "dark");
}

TEST(HttpTestServer, HttpsIsTrustedOnlyThroughTheTestCa) {
  HttpTestServer server(HttpTestServer::Scheme::https);
  server.on("/x", Reply::text(200, "secure"));
  Fetched trusted = fetch(server.url("/x"));
  EXPECT_EQ(trusted.code, CURLE_OK);
  EXPECT_EQ(trusted.body, "secure");
  Fetched untrusted = fetch(server.url("/x"), std::string(), 60000, false);
  EXPECT_EQ(untrusted.code, CURLE_PEER_FAILED_VERIFICATION);
}

TEST(HttpTestServer, FailureFixtures) {
  ClosedPort closed;
  EXPECT_EQ(fetch(closed.url("/")).code, CURLE_COULDNT_CONNECT);

  HttpTestServer server;
  server.on("/reset", Reply::reset_connection());
  server.on("/stall", Reply::stalled(std::chrono::milliseconds(3000), Reply::text(200, "late")));
  CURLcode reset = fetch(server.url("/reset")).code;
  EXPECT_TRUE(reset == CURLE_RECV_ERROR || reset == CURLE_GOT_NOTHING) << reset;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch(server.url("/stall"), std::string(), 300).code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_EQ(fetch(server.url("/nothing")).status, 404);
}

TEST(HttpTestServer, BodyFramingsDeliverTheSameBytes) {
  HttpTestServer server;
  const uint64_t size = 3 * 1024 * 1024 + 17;
  server.on("/length", Reply::large(size, Reply::Framing::content_length));
  server.on("/chunked", Reply::large(size, Reply::Framing::chunked));
  server.on("/close", Reply::large(size, Reply::Framing::close_delimited));
  server.on("/drip", Reply::dripping("drip-drop", std::chrono::milliseconds(5), 2));
  for (const char* path : {"/length", "/chunked", "/close"}) {
    Fetched f = fetch(server.url(path));
    EXPECT_EQ(f.code, CURLE_OK) << path;
    EXPECT_EQ(f.body, std::string(size, 'x')) << path;
  }
  EXPECT_NE(fetch(server.url("/chunked")).headers.find("Transfer-Encoding: chunked"), std::string::npos);
  EXPECT_EQ(fetch(server.url("/drip")).body, "drip-drop");
}

TEST(HttpTestServer, SequencesRedirectsAndDateHeaders) {
  HttpTestServer server;
  server.on_sequence("/seq", {Reply::text(500, "first"), Reply::text(200, "then")});
  server.on("/moved", Reply::redirect("/target"));
  server.on("/target", Reply::text(200, "arrived").with_date("Tue, 01 Jan 2030 00:00:00 GMT"));
  EXPECT_EQ(fetch(server.url("/seq")).status, 500);
  EXPECT_EQ(fetch(server.url("/seq")).body, "then");
  EXPECT_EQ(fetch(server.url("/seq")).body, "then");
  Fetched f = fetch(server.url("/moved"), std::string(), 5000, true, true);
  EXPECT_EQ(f.body, "arrived");
  EXPECT_NE(f.headers.find("Location: /target"), std::string::npos);
  EXPECT_NE(f.headers.find("Date: Tue, 01 Jan 2030 00:00:00 GMT"), std::string::npos);
  server.on("/nodate", Reply::text(200, "x").without_date());
  EXPECT_EQ(fetch(server.url("/nodate")).headers.find("Date:"), std::string::npos);
  EXPECT_EQ(server.request_count(), 6u);
}

}  // namespace
}  // namespace palvo::test
