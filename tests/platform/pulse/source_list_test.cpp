// The source list against the test sound server (a "rec" null sink and a "mic" source).

#include "platform/pulse/source_list.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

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

// A fault where libpulse hands a source over is traced and fails that listing, which then finds
// no device; the next listing finds them all.
TEST(CaptureSourceList, AFaultFailsTheListingAndTheNextOneWorks) {
  palvo::test::TraceCapture trace;
  set_test_source_list_fault(true);
  EXPECT_TRUE(list_capture_sources().empty());
  set_test_source_list_fault(false);
  EXPECT_NE(trace.text().find("PALVO::THREAD::PulseSourceList failed: a fault of the source listing (test hook)\n"),
            std::string::npos)
      << trace.text();
  const std::vector<CaptureSourceInfo> sources = list_capture_sources();
  EXPECT_TRUE(std::any_of(sources.begin(), sources.end(), [](const CaptureSourceInfo& s) { return s.name == "mic"; }));
}

}  // namespace
}  // namespace qx::platform
