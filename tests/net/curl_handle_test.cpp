// The one maker of libcurl handles: whatever uses its handles talks HTTP or HTTPS only and
// trusts only the configured certificate authorities.

#include "net/curl_handle.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/settings/service_settings.h"
#include "tests/support/http_test_server.h"

namespace qx::utils {
namespace {

using palvo::test::HttpTestServer;
using palvo::test::Reply;

void write_settings(const std::string& lines) {
  std::ofstream(std::getenv("PALVO_SERVICES_FILE"), std::ios::trunc) << lines;
  reload_service_settings();
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

CURLcode fetch(const std::string& url) {
  CURL* handle = new_verified_curl_handle();
  EXPECT_NE(handle, nullptr);
  if (handle == nullptr) return CURLE_FAILED_INIT;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
  const CURLcode result = curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  return result;
}

TEST(CurlHandle, TrustsOnlyTheConfiguredAuthoritiesAndSpeaksOnlyHttp) {
  HttpTestServer tls(HttpTestServer::Scheme::https);
  tls.on("/x", Reply::text(200, "ok"));
  write_settings("");
  EXPECT_EQ(fetch(tls.url("/x")), CURLE_PEER_FAILED_VERIFICATION);
  write_settings("ca_bundle = " + palvo::test::test_ca_file() + "\n");
  EXPECT_EQ(fetch(tls.url("/x")), CURLE_OK);
  EXPECT_EQ(fetch("file:///etc/hostname"), CURLE_UNSUPPORTED_PROTOCOL);
  write_settings("");
  EXPECT_EQ(tls.request_count(), 1u);
}

}  // namespace
}  // namespace qx::utils
