#pragma once
// A fixture for the member and subscription-host operations: one loopback server per host they
// use (the web-API host and the relay over HTTPS with the test CA), the desktop site for the
// server clock, the services file pointing at them with the test keys, and a client
// PalvoOpenApi(1, 30) (one pass; a time-out that a loaded machine does not reach).

#include <cstdio>
#include <fstream>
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

class MemberServices : public ::testing::Test {
 protected:
  using Settings = std::vector<std::pair<std::string, std::string>>;

  MemberServices() { write_services(); }
  ~MemberServices() override {
    std::remove(qx::utils::service_settings_path().c_str());
    qx::utils::reload_service_settings();
  }

  // Every host at its server, the test CA and keys, then `extra`; the setting `without` left out.
  void write_services(const std::string& without = "", const Settings& extra = {}) {
    Settings values(test_deployment_keys());
    const auto at = [](const HttpTestServer& server) { return "127.0.0.1:" + std::to_string(server.port()); };
    values.insert(values.end(), {{"ca_bundle", test_ca_file()},
                                 {"webapi_host", at(web_)},
                                 {"relay_host", at(relay_)},
                                 {"client_config_host", at(config_)},
                                 {"subscription_host", at(subscription_)},
                                 {"desktop_site_url", site_.url("/")}});
    values.insert(values.end(), extra.begin(), extra.end());
    std::ofstream out(qx::utils::service_settings_path(), std::ios::trunc);
    for (const auto& [key, value] : values)
      if (key != without) out << key << " = " << value << "\n";
    out.close();
    qx::utils::reload_service_settings();
  }

  HttpTestServer web_{HttpTestServer::Scheme::https};
  HttpTestServer relay_{HttpTestServer::Scheme::https};
  HttpTestServer config_;
  HttpTestServer subscription_;
  HttpTestServer site_;
  ShortRetryPause pause_;
  qx::utils::PalvoOpenApi api_{1, 30};
};

}  // namespace palvo::test
