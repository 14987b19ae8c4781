#include "framework/utils/service_settings.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

TEST(ServiceSettings, ReadsKeysAndFallsBackToDefaults) {
  palvo::test::TempDir dir;
  const std::string path = dir.file("services.ini");
  std::ofstream(path) << "# deployment\n[services]\nusage_report_url = http://127.0.0.1:8080 \n"
                         "client_id=abc=def\n; comment = no\nbroken line\n";
  ::setenv("PALVO_SERVICES_FILE", path.c_str(), 1);
  reload_service_settings();
  EXPECT_EQ(service_settings_path(), path);
  EXPECT_EQ(service_setting("usage_report_url", "x"), "http://127.0.0.1:8080");
  EXPECT_EQ(service_setting("client_id", "x"), "abc=def") << "only the first '=' separates";
  EXPECT_EQ(service_setting("; comment", "none"), "none");
  EXPECT_EQ(service_setting("missing", "fallback"), "fallback");

  ::setenv("PALVO_SERVICES_FILE", dir.file("absent.ini").c_str(), 1);
  reload_service_settings();
  EXPECT_EQ(service_setting("usage_report_url", "default"), "default");
}

TEST(ServiceSettings, DefaultPathFollowsTheConfigFolder) {
  const std::string saved = std::getenv("PALVO_SERVICES_FILE") ? std::getenv("PALVO_SERVICES_FILE") : "";
  ::unsetenv("PALVO_SERVICES_FILE");
  EXPECT_EQ(service_settings_path(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/palvo/services.ini");
  ::setenv("PALVO_SERVICES_FILE", saved.c_str(), 1);
}

}  // namespace
}  // namespace qx::utils
