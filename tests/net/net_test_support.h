#pragma once
// Fixtures shared by the web-API transport tests.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <utility>
#include <string>

#include "framework/settings/service_settings.h"
#include "net/api_caller.h"

namespace palvo::test {

// Writes the services file of this test process for its lifetime.
class ServicesFile {
 public:
  using Values = std::initializer_list<std::pair<const std::string, std::string>>;
  explicit ServicesFile(Values values) { write(values); }
  ServicesFile(const ServicesFile&) = delete;
  ServicesFile& operator=(const ServicesFile&) = delete;
  ~ServicesFile() {
    std::remove(qx::utils::service_settings_path().c_str());
    qx::utils::reload_service_settings();
  }
  void write(Values values) {
    std::ofstream out(qx::utils::service_settings_path(), std::ios::trunc);
    for (const auto& [key, value] : values) out << key << " = " << value << "\n";
    out.close();
    qx::utils::reload_service_settings();
  }
};

// Requests to the loopback servers go straight to them, whatever proxy the environment names.
inline void connect_directly() {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::unsetenv("http_proxy");
  ::unsetenv("https_proxy");
}

// An object nested `depth` levels deep, {"a":{"a":...1...}}: an ordinary document when shallow, one
// that no reader of ours takes when deeper than about a thousand levels.
inline std::string nested_json(int depth) {
  std::string text;
  text.reserve(static_cast<size_t>(depth) * 6 + 1);
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  text += '1';
  text.append(static_cast<size_t>(depth), '}');
  return text;
}

// A short pause between transfer attempts, for tests where the pause's length is not the point.
class ShortRetryPause {
 public:
  explicit ShortRetryPause(std::chrono::milliseconds pause = std::chrono::milliseconds(20))
      : old_(PalVo_Api_Caller::retry_pause()) {
    PalVo_Api_Caller::set_retry_pause(pause);
  }
  ~ShortRetryPause() { PalVo_Api_Caller::set_retry_pause(old_); }

 private:
  std::chrono::milliseconds old_;
};

}  // namespace palvo::test
