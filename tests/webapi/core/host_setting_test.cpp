// The web-API host comes from the services file only as "host[:port]".

#include <gtest/gtest.h>

#include "tests/net/net_test_support.h"
#include "tests/support/test_env.h"
#include "webapi/core/host_roles.h"

namespace qx::utils {
namespace {

TEST(WebApiHostSetting, APathOrQueryInTheHostSettingFallsBackToTheDefault) {
  {
    palvo::test::ServicesFile services({{"webapi_host", "127.0.0.1:18443"}});
    EXPECT_EQ(host_base_url(kWebApiHost), "https://127.0.0.1:18443");
  }
  palvo::test::ServicesFile services({{"webapi_host", "127.0.0.1:18443/evil?x="}});
  palvo::test::TraceCapture trace;
  EXPECT_EQ(host_base_url(kWebApiHost), std::string("https://") + kWebApiHost.default_host);
  EXPECT_NE(trace.text().find("webapi_host"), std::string::npos);
}

}  // namespace
}  // namespace qx::utils
