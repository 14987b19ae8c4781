// The one owner of libcurl handles: whatever uses its handles talks HTTP or HTTPS only and
// trusts only the configured certificate authorities.

#include "net/easy_handle.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/settings/service_settings.h"
#include "net/transfer_loop.h"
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
  EasyHandle handle;
  EXPECT_TRUE(handle);
  if (!handle) return CURLE_FAILED_INIT;
  EXPECT_TRUE(handle.set_url(url));
  EXPECT_TRUE(handle.set(CURLOPT_WRITEFUNCTION, &discard));
  return TransferLoop().perform(handle);
}

TEST(EasyHandle, TrustsOnlyTheConfiguredAuthoritiesAndSpeaksOnlyHttp) {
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
