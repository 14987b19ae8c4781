#pragma once
// The channel-filter and data-feed operations' own tests: one HTTP server for the client-
// configuration, index and recommendation-feed hosts, one HTTPS server for the web-API host, the
// services file pointing the roles at them with the test CA, and a patient client.

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"
#include "webapi/openapi.h"

namespace palvo::test {

using qx::utils::OpenApiCallback;
using qx::utils::PalvoOpenApi;

class ChannelFeedFixture : public ::testing::Test {
 protected:
  ChannelFeedFixture() {
    const std::string plain = "127.0.0.1:" + std::to_string(plain_.port());
    services_.write({{"client_config_host", plain},
                     {"index_host", plain},
                     {"recommend_feed_host", plain},
                     {"webapi_host", "127.0.0.1:" + std::to_string(tls_.port())},
                     {"ca_bundle", test_ca_file()}});
  }

  // The requests that reached `path` of `server`, in order.
  static std::vector<RecordedRequest> requests_to(const HttpTestServer& server, const std::string& path) {
    std::vector<RecordedRequest> found;
    for (auto& request : server.requests())
      if (request.path == path) found.push_back(request);
    return found;
  }

  // A callback that keeps what it is handed.
  OpenApiCallback keep_payloads() {
    return [this](boost::any payload) { payloads_.push_back(std::move(payload)); };
  }

  HttpTestServer plain_;
  HttpTestServer tls_{HttpTestServer::Scheme::https};
  ServicesFile services_{ServicesFile::Values{}};
  ShortRetryPause pause_;
  // One pass, and a time-out that no loaded machine reaches, so every request is counted once.
  PalvoOpenApi api_{1, 60};
  std::vector<boost::any> payloads_;
};

// Noon of a local calendar day: the same date in every time zone the tests may run in.
inline std::chrono::system_clock::time_point local_noon(int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace palvo::test
