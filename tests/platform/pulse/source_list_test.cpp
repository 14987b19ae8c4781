// The source list against the test sound server (a "rec" null sink and a "mic" source).

#include "platform/pulse/source_list.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace qx::platform {
namespace {

TEST(CaptureSourceList, HoldsTheMicrophoneAndTheSinkMonitor) {
  const std::vector<CaptureSourceInfo> sources = list_capture_sources();
  const CaptureSourceInfo* mic = nullptr;
  const CaptureSourceInfo* monitor = nullptr;
  for (const CaptureSourceInfo& s : sources) {
    if (s.name == "mic") mic = &s;
    if (s.name == "rec.monitor") monitor = &s;
  }
  ASSERT_NE(mic, nullptr);
  ASSERT_NE(monitor, nullptr);
  EXPECT_FALSE(mic->is_monitor);
  EXPECT_TRUE(monitor->is_monitor);
  EXPECT_FALSE(monitor->description.empty());
}

TEST(CaptureSourceList, NoServerGivesAnEmptyList) {
  const std::string saved = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
  EXPECT_TRUE(list_capture_sources(2000).empty());
  ::setenv("PULSE_SERVER", saved.c_str(), 1);
}

}  // namespace
}  // namespace qx::platform
