#pragma once
// What the catalogue's own tests share: loopback servers for its hosts (the web-API host over
// HTTPS with the test CA, the others over HTTP), the services file pointing at them with the test
// keys, a client PalvoOpenApi(1, 30), and a check of the order in which a record's keys are read.

#include <functional>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/webapi/support/webapi_test_support.h"
#include "webapi/openapi.h"

namespace palvo::test {

using qx::utils::OpenApiCallback;
using qx::utils::PalvoOpenApi;

class CatalogTest : public ::testing::Test {
 protected:
  CatalogTest() { write_services(true); }

  // The hosts, the test CA and, with_secret, the client secret.
  void write_services(bool with_secret) {
    if (with_secret)
      services_.write({{"webapi_host", local(web_)},
                       {"recommend_host", local(recommend_)},
                       {"relay_host", local(relay_)},
                       {"topic_host", local(topic_)},
                       {"ca_bundle", test_ca_file()},
                       {"webapi_client_secret", test_key("webapi_client_secret")}});
    else
      services_.write({{"webapi_host", local(web_)},
                       {"recommend_host", local(recommend_)},
                       {"relay_host", local(relay_)},
                       {"topic_host", local(topic_)},
                       {"ca_bundle", test_ca_file()}});
  }

  // Every host of the client at a port that refuses connections.
  void point_hosts_at_closed_port() {
    const std::string closed = "127.0.0.1:" + std::to_string(closed_.port());
    services_.write({{"webapi_host", closed},
                     {"recommend_host", closed},
                     {"relay_host", closed},
                     {"topic_host", closed},
                     {"ca_bundle", test_ca_file()},
                     {"webapi_client_secret", test_key("webapi_client_secret")}});
  }

  // The targets of the requests that reached `path` of `server`.
  static std::vector<std::string> targets(const HttpTestServer& server, const std::string& path) {
    std::vector<std::string> found;
    for (const auto& request : server.requests())
      if (request.path == path) found.push_back(request.target);
    return found;
  }

  // A callback that keeps what it is handed.
  OpenApiCallback keep_payloads() {
    return [this](boost::any payload) { payloads_.push_back(std::move(payload)); };
  }

  static std::string local(const HttpTestServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

  HttpTestServer web_{HttpTestServer::Scheme::https};
  HttpTestServer recommend_;
  HttpTestServer relay_;
  HttpTestServer topic_;
  ClosedPort closed_;
  ServicesFile services_{ServicesFile::Values{}};
  ShortRetryPause pause_;
  // A time-out no loaded machine reaches: an attempt that timed out would be made again.
  PalvoOpenApi api_{1, 30};
  std::vector<boost::any> payloads_;
};

// For each key of `keys` in turn, `read` gets a record whose texts hold "old" and a reply in which
// every key holds its own name but this one, which holds an object: the reading fails there, so
// the members before it hold their names and the others still "old" exactly when the keys are read
// in the order given.
template <class R>
void expect_reading_order(const KeyedTexts<R>& keys, const std::function<void(const std::string&, R&)>& read) {
  for (size_t bad = 0; bad < keys.size(); ++bad) {
    std::string reply = "{";
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string key = keys[i].first;
      reply += (i ? ",\"" : "\"") + key + "\":" + (i == bad ? std::string(R"({"x":1})") : "\"" + key + "\"");
    }
    reply += "}";
    R record;
    for (const auto& key : keys) record.*key.second = "old";
    read(reply, record);
    EXPECT_EQ(record.header.code, -3) << reply;
    for (size_t i = 0; i < keys.size(); ++i)
      EXPECT_EQ(record.*keys[i].second, i < bad ? keys[i].first : "old") << "reading stopped at " << keys[bad].first;
  }
}

}  // namespace palvo::test
