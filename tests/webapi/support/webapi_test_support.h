#pragma once
// What the web-API client's tests share: a value that every escaping must carry, the test values
// of the deployment keys, form decoding, and digests computed by OpenSSL (never by the product).

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/log_manager.h"
#include "tests/support/test_env.h"

namespace palvo::test {

// A caller value with every character a query or form body must escape, and a non-ASCII letter.
inline const std::string kOddValue = "a &=+#%\xC3\xA9";
// The same value as it must go out: percent-encoded exactly once.
inline const std::string kOddValueEncoded = "a%20%26%3D%2B%23%25%C3%A9";

// The test client secret and signing keys, as "key = value" settings of the services file.
const std::vector<std::pair<std::string, std::string>>& test_deployment_keys();
// One of them by its setting name.
const std::string& test_key(const std::string& setting);

// The "key=value" pairs of a query or form body, decoded, in order (repeats kept).
std::vector<std::pair<std::string, std::string>> decode_pairs(const std::string& text);

// Text members by the reply keys that fill them, as an operation's description lists them.
template <class R>
using KeyedTexts = std::vector<std::pair<const char*, std::string R::*>>;

// A JSON object in which every key of `keys` holds its own name, then `more` (members of JSON).
template <class R>
std::string own_name_object(const KeyedTexts<R>& keys, const std::string& more = "") {
  std::string json = "{" + more;
  for (const auto& [key, member] : keys) json += std::string(json.size() > 1 ? "," : "") + "\"" + key + "\":\"" + key + "\"";
  return json + "}";
}

// Each member of `keys` holds the name of its key: a misspelt, swapped or missed key shows.
template <class R>
void expect_own_names(const R& record, const KeyedTexts<R>& keys) {
  for (const auto& [key, member] : keys) EXPECT_EQ(record.*member, key);
}

// Lines of the log (every level, to the trace) while it lives.
class LogCapture {
 public:
  LogCapture() { qx::common::Log_Manager::instance()->configure(qx::common::Log_Manager::DEBUGER, 0, 0xF); }
  ~LogCapture() { qx::common::Log_Manager::instance()->configure(0, 0, 0); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::string text() const { return trace_.text(); }
  size_t count(const std::string& part) const {
    const std::string all = text();
    size_t found = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++found;
    return found;
  }

 private:
  TraceCapture trace_;
};

// Hex digests by OpenSSL.
std::string openssl_hex_md5(const std::string& text, bool upper_case);
std::string openssl_hex_hmac_md5(const std::string& text, const std::string& key, bool upper_case);

}  // namespace palvo::test
