#pragma once
// The premium operations' own tests: one HTTPS server for the web-API and premium-API hosts and
// one HTTP server for the passport, VIP and activity hosts (their paths differ), the services
// file pointing the roles at them with the test CA and the test keys, and a patient client.

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/settings/service_settings.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/webapi/support/webapi_test_support.h"
#include "webapi/openapi.h"

namespace palvo::test {

using qx::utils::OpenApiCallback;
using qx::utils::PalvoOpenApi;

class PremiumFixture : public ::testing::Test {
 protected:
  using Settings = std::vector<std::pair<std::string, std::string>>;

  PremiumFixture() { write_services(); }
  ~PremiumFixture() override {
    std::remove(qx::utils::service_settings_path().c_str());
    qx::utils::reload_service_settings();
  }

  // The services file: the hosts, the test CA and every test key but those `left_out`, then `more`.
  void write_services(const std::set<std::string>& left_out = {}, const Settings& more = {}) {
    Settings values{{"ca_bundle", test_ca_file()}};
    for (const char* role : {"webapi_host", "premium_api_host"}) values.emplace_back(role, host_of(tls_));
    for (const char* role : {"passport_host", "vip_host", "activity_host"}) values.emplace_back(role, host_of(plain_));
    for (const auto& key : test_deployment_keys())
      if (left_out.count(key.first) == 0) values.push_back(key);
    values.insert(values.end(), more.begin(), more.end());
    std::ofstream out(qx::utils::service_settings_path(), std::ios::trunc);
    for (const auto& [key, value] : values) out << key << " = " << value << "\n";
    out.close();
    qx::utils::reload_service_settings();
  }

  // The requests that reached `path` of `server`, in order.
  static std::vector<RecordedRequest> requests_to(const HttpTestServer& server, const std::string& path) {
    std::vector<RecordedRequest> found;
    for (auto& request : server.requests())
      if (request.path == path) found.push_back(request);
    return found;
  }

  // The one request to `path` of `server`, its body's pairs decoded.
  static std::vector<std::pair<std::string, std::string>> only_body_to(const HttpTestServer& server,
                                                                       const std::string& path) {
    const auto requests = requests_to(server, path);
    EXPECT_EQ(requests.size(), 1u) << path;
    return requests.empty() ? std::vector<std::pair<std::string, std::string>>{} : decode_pairs(requests[0].body);
  }

  static std::string host_of(const HttpTestServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

  HttpTestServer tls_{HttpTestServer::Scheme::https};
  HttpTestServer plain_;
  ShortRetryPause pause_;
  // One pass, and a time-out that no loaded machine reaches, so every request is counted once.
  PalvoOpenApi api_{1, 60};
};

// The value of the first pair named `key` ("<none>" when there is none).
inline std::string value_of(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return v;
  return "<none>";
}

// The keys of `pairs`, in order.
inline std::vector<std::string> keys_of(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> keys;
  for (const auto& pair : pairs) keys.push_back(pair.first);
  return keys;
}

}  // namespace palvo::test
