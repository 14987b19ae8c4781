#pragma once
// Fixtures of the usage-reporter tests: one loopback server playing the usage-report service and
// the desktop web site (whose Date header is the server clock), and query helpers.

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/text/text_convert.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"

namespace palvo::test {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The query's pairs in order, values decoded.
inline QueryPairs decode_query(const std::string& query) {
  QueryPairs pairs;
  size_t pos = 0;
  while (pos < query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(pos, end - pos);
    const size_t eq = pair.find('=');
    pairs.emplace_back(pair.substr(0, eq),
                       eq == std::string::npos ? "" : qx::utils::url_decode(pair.substr(eq + 1), false));
    pos = end + 1;
  }
  return pairs;
}

inline std::vector<std::string> keys_of(const QueryPairs& pairs) {
  std::vector<std::string> keys;
  for (const auto& pair : pairs) keys.push_back(pair.first);
  return keys;
}

inline std::string value_of(const QueryPairs& pairs, const std::string& key) {
  for (const auto& pair : pairs)
    if (pair.first == key) return pair.second;
  return "<missing>";
}

// The raw text of one key's value as it was sent.
inline std::string raw_value(const std::string& query, const std::string& key) {
  const std::string text = "&" + query;
  const std::string needle = "&" + key + "=";
  size_t pos = text.find(needle);
  if (pos == std::string::npos) return "<missing>";
  pos += needle.size();
  return text.substr(pos, text.find('&', pos) - pos);
}

// An HTTP date `offset` seconds away from now.
inline std::string http_date(long offset) {
  const time_t when = std::time(nullptr) + offset;
  std::tm utc {};
  gmtime_r(&when, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

class UsageService {
 public:
  // Tries of one report are 20 ms apart here.
  UsageService()
      : services_({{"usage_report_url", server_.base_url()},
                   {"desktop_site_url", server_.url("/")},
                   {"usage_report_retry_ms", "20"}}) {
    server_.on("/", Reply::text(200, "home"));
    server_.on("/client_initial", Reply::text(200, "ok"));
    server_.on("/clt_capture", Reply::text(200, "ok"));
  }

  HttpTestServer& server() { return server_; }
  ServicesFile& services() { return services_; }

  // Requests that reached `path`, in order.
  std::vector<RecordedRequest> requests_to(const std::string& path) const {
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : server_.requests())
      if (request.path == path) found.push_back(request);
    return found;
  }

  // Waits until `count` requests reached `path`; false on time-out.
  bool wait_for(const std::string& path, size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (requests_to(path).size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  HttpTestServer server_;
  ServicesFile services_;
};

}  // namespace palvo::test
