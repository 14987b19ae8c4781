#include "framework/system/tick_count.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

TEST(TickCount, CountsMillisecondsSinceTheSystemStarted) {
  double uptime_seconds = 0;
  std::ifstream("/proc/uptime") >> uptime_seconds;
  const uint64_t first = tick_count();
  ASSERT_GT(uptime_seconds, 0);
  EXPECT_NEAR(static_cast<double>(first), uptime_seconds * 1000, 1000);

  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const uint64_t second = tick_count();
  EXPECT_GE(second - first, 30u);
  EXPECT_GE(tick_count(), second);
}

}  // namespace
}  // namespace qx::utils
