#include "framework/settings/service_settings.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

// Makes `text` the services file (in `dir`) that the next read finds; its path.
std::string use_services_file(const palvo::test::TempDir& dir, const std::string& text) {
  const std::string path = dir.file("services.ini");
  std::ofstream(path, std::ios::trunc) << text;
  ::setenv("PALVO_SERVICES_FILE", path.c_str(), 1);
  reload_service_settings();
  return path;
}

TEST(ServiceSettings, ReadsKeysAndFallsBackToDefaults) {
  palvo::test::TempDir dir;
  const std::string path = use_services_file(dir, "# deployment\n[services]\nusage_report_url = http://127.0.0.1:8080 \n"
                                                  "client_id=abc=def\n; comment = no\nbroken line\n");
  EXPECT_EQ(service_settings_path(), path);
  EXPECT_EQ(service_setting("usage_report_url", "x"), "http://127.0.0.1:8080");
  EXPECT_EQ(service_setting("client_id", "x"), "abc=def") << "only the first '=' separates";
  EXPECT_EQ(service_setting("; comment", "none"), "none");
  EXPECT_EQ(service_setting("missing", "fallback"), "fallback");

  ::setenv("PALVO_SERVICES_FILE", dir.file("absent.ini").c_str(), 1);
  reload_service_settings();
  EXPECT_EQ(service_setting("usage_report_url", "default"), "default");
}

TEST(ServiceSettings, AByteOrderMarkBeforeTheFirstKeyIsSkipped) {
  palvo::test::TempDir dir;
  use_services_file(dir, "\xEF\xBB\xBFusage_report_url = http://127.0.0.1:8080\n"
                         "\xEF\xBB\xBFsecond = only at the start\n");
  EXPECT_EQ(service_setting("usage_report_url", "default"), "http://127.0.0.1:8080");
  EXPECT_EQ(service_setting("\xEF\xBB\xBFsecond", "default"), "only at the start") << "a mark inside is text";
}

TEST(ServiceSettings, HostSettingsHoldOnlyAHostAndAPort) {
  const struct {
    const char* value;
    bool accepted;
  } cases[] = {
      {"openapi.example.org", true},
      {"127.0.0.1:18443", true},
      {"localhost:1", true},
      {"[::1]:8443", true},
      {"[fe80::1]", true},
      {"host-1.example:65535", true},
      {"127.0.0.1:18443/evil?x=", false},
      {"127.0.0.1/path", false},
      {"evil.example?x=1", false},
      {"evil.example#frag", false},
      {"user@evil.example", false},
      {"https://evil.example", false},
      {"host:0", false},
      {"host:65536", false},
      {"host:", false},
      {"host:80:80", false},
      {"::1", false},
      {"-host.example", false},
      {"a..b", false},
      {"evil.example %0d", false},
      {"", false},
  };
  palvo::test::TempDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(is_host_and_port(c.value), c.accepted) << c.value;
    use_services_file(dir, std::string("webapi_host = ") + c.value + "\n");
    palvo::test::TraceCapture trace;
    const std::string host = service_host_setting("webapi_host", "openapi.palvo.example");
    if (c.accepted) {
      EXPECT_EQ(host, c.value);
      EXPECT_EQ(trace.text(), "") << c.value;
    } else {
      EXPECT_EQ(host, "openapi.palvo.example") << c.value;
      EXPECT_NE(trace.text().find("webapi_host"), std::string::npos) << "the refusal names the key: " << c.value;
      if (*c.value != '\0') {
        EXPECT_EQ(trace.text().find(c.value), std::string::npos) << "values are never traced";
      }
    }
  }
  reload_service_settings();
}

TEST(ServiceSettings, DefaultPathFollowsTheConfigFolder) {
  const std::string saved = std::getenv("PALVO_SERVICES_FILE") ? std::getenv("PALVO_SERVICES_FILE") : "";
  ::unsetenv("PALVO_SERVICES_FILE");
  EXPECT_EQ(service_settings_path(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/palvo/services.ini");
  ::setenv("PALVO_SERVICES_FILE", saved.c_str(), 1);
}

}  // namespace
}  // namespace qx::utils
