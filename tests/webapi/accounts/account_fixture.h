#pragma once
// What the account and video tests share: loopback servers for the web-API host (HTTPS with the
// test CA) and the level host (HTTP), the services file pointing at them, and a client
// PalvoOpenApi(1, 60) (one pass; no loaded machine reaches the time-out, so a late reply is
// never a second attempt).

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "net/response_cache.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/webapi/support/webapi_test_support.h"
#include "webapi/openapi.h"

namespace palvo::test {

// The client's own id as the first pair of a request, and the odd value with its one escaping.
inline const std::string kClient = "client_id=3f9d0a6c7e21b4c8";
inline const std::string kOdd = kOddValue;
inline const std::string kEnc = kOddValueEncoded;

class AccountFixture : public ::testing::Test {
 protected:
  AccountFixture()
      : services_({{"webapi_host", "127.0.0.1:" + std::to_string(web_.port())},
                   {"level_host", "127.0.0.1:" + std::to_string(level_.port())},
                   {"ca_bundle", test_ca_file()}}) {}

  // Every request to `path` on the web-API host gets `json`.
  void reply(const std::string& path, const std::string& json) { web_.on(path, Reply::json(json)); }

  // The decoded pairs of the last request that reached the web-API host (its query, or its body).
  std::vector<std::pair<std::string, std::string>> last_pairs() const {
    const auto requests = web_.requests();
    if (requests.empty()) return {};
    return decode_pairs(requests.back().method == "GET" ? requests.back().query : requests.back().body);
  }

  // Whether the response cache holds a reply of the last GET that reached `server`.
  static bool stored(const HttpTestServer& server) {
    const auto requests = server.requests();
    return !requests.empty() && !ExistingCachePath(server.url(requests.back().target), true).empty();
  }

  HttpTestServer web_{HttpTestServer::Scheme::https};
  HttpTestServer level_{HttpTestServer::Scheme::http};
  ServicesFile services_;
  qx::utils::PalvoOpenApi api_{1, 60};
};

// The value of `key` among `pairs` ("<none>" when it is not there).
inline std::string value_of(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return v;
  return "<none>";
}

}  // namespace palvo::test
