// The source list against the test sound server (a "rec" null sink and a "mic" source).

#include "platform/pulse/source_list.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/failing_allocations.h"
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

// A fault where libpulse hands a source over (memory running out as it is copied) is traced and
// fails that listing, which then finds no device; the next listing finds them all.
TEST(CaptureSourceList, AFaultFailsTheListingAndTheNextOneWorks) {
  if (!palvo::test::FailingAllocations::available()) GTEST_SKIP() << "the sanitizer owns operator new";
  palvo::test::TraceCapture trace;
  {
    palvo::test::FailingAllocations out_of_memory(palvo::test::AllocationFault{});
    EXPECT_TRUE(list_capture_sources().empty());
    EXPECT_EQ(out_of_memory.failed(), 1);
  }
  EXPECT_NE(trace.text().find("PALVO::THREAD::PulseSourceList failed: std::bad_alloc\n"), std::string::npos)
      << trace.text();
  const std::vector<CaptureSourceInfo> sources = list_capture_sources();
  EXPECT_TRUE(std::any_of(sources.begin(), sources.end(), [](const CaptureSourceInfo& s) { return s.name == "mic"; }));
}

}  // namespace
}  // namespace qx::platform
