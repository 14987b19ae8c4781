// How the usage reporter ends: bounded queues and a process exit that never hangs on a report.

#include "usage/big_data_log.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/mpm.h"
#include "usage/report_queue.h"
#include "platform/named_event.h"
#include "tests/usage/usage_report_support.h"
#include "tests/support/test_env.h"

namespace {

using palvo::test::Reply;
using palvo::test::UsageService;

TEST(ReportQueueTest, FullQueueDropsTheOldestWaitingReportWithATrace) {
  palvo::test::TraceCapture capture;
  qx::common::Mpm pool(false);
  pool.init(1, 1, 1, "queue_test");
  pool.start();
  ReportQueue queue("queue_test", 4);
  qx::platform::Event release(true, false);
  std::mutex lock;
  std::vector<int> ran;
  auto record = [&](int n) {
    return [&, n] {
      if (n == 0) release.wait(10000);
      std::lock_guard<std::mutex> guard(lock);
      ran.push_back(n);
    };
  };
  ASSERT_TRUE(queue.post(pool, record(0)));
  // Wait until the first task runs, so that only the later ones wait in the queue.
  for (int i = 0; i < 1000 && queue.waiting() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  for (int n = 1; n <= 7; ++n) ASSERT_TRUE(queue.post(pool, record(n)));
  EXPECT_EQ(queue.waiting(), 4u);
  release.set();
  ASSERT_TRUE(queue.wait_idle(10000));
  EXPECT_EQ(ran, (std::vector<int>{0, 4, 5, 6, 7}));
  size_t drops = 0;
  for (const std::string& line : capture.lines())
    if (line.find("ReportQueue(queue_test): queue full") != std::string::npos) ++drops;
  EXPECT_EQ(drops, 3u);
  pool.stop(qx::common::Mpm::JOIN);
  pool.fini();
}

TEST(ReporterShutdownTest, StoppedReporterSendsNothingMore) {
  UsageService service;
  big_data_Log log;
  log.stop();
  big_data_Log::CaptureInfo info;
  info.ver = "1";
  log.report_bigdata_capture(info, true);
  log.report_bigdata_initial(0, 13, "1", "", "", 0, "", true);
  EXPECT_TRUE(service.requests_to("/clt_capture").empty());
  EXPECT_TRUE(service.requests_to("/client_initial").empty());
}

// The monotonic clock in nanoseconds; the same clock in every process.
long long monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Posts reports to a service that never answers and exits; with first_delivered, one report
// reaches the service before.
[[noreturn]] void post_reports_and_exit(bool first_delivered) {
  UsageService service;
  service.server().on("/client_initial", Reply::stalled(std::chrono::seconds(30), Reply::text(200, "late")));
  big_data_Log* log = big_data_Log::instance();
  big_data_Log::CaptureInfo info;
  info.ver = "1.0.6.8188";
  if (first_delivered) {
    log->report_bigdata_capture(info, true);
    if (!service.wait_for("/clt_capture", 1, std::chrono::seconds(10))) std::_Exit(3);
  }
  log->report_bigdata_initial(0, 13, "1.0.6.8188", "", "", 0, "", true);
  log->report_bigdata_capture(info, true);
  log->report_bigdata_initial(1, 13, "1.0.6.8188", "", "", 0, "", true);
  if (!service.wait_for("/client_initial", 1, std::chrono::seconds(10))) std::_Exit(3);
  std::ofstream(std::getenv("PALVO_TEST_EXIT_STAMP")) << monotonic_ns();
  std::exit(0);
}

// Runs post_reports_and_exit in a child and expects status 0 within 10 s of the exit call: far
// below the 30 s the stalled service would hold a waiting exit, and a bound a loaded machine meets.
void expect_prompt_exit(bool first_delivered) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child notes when it begins to exit, in a file of the parent's folder (the child runs the
  // test again from its start and keeps the parent's name).
  palvo::test::TempDir dir;
  ::setenv("PALVO_TEST_EXIT_STAMP", dir.file("exit-begins").c_str(), 0);
  const std::string stamp = std::getenv("PALVO_TEST_EXIT_STAMP");
  EXPECT_EXIT(post_reports_and_exit(first_delivered), ::testing::ExitedWithCode(0), "");
  const long long ended = monotonic_ns();
  ::unsetenv("PALVO_TEST_EXIT_STAMP");
  long long began = 0;
  std::ifstream(stamp) >> began;
  ASSERT_GT(began, 0);
  EXPECT_LT(ended - began, 10000000000LL);
}

TEST(ReporterShutdownTest, ProcessExitsPromptlyWhileTheServiceNeverAnswers) { expect_prompt_exit(false); }

TEST(ReporterShutdownTest, ProcessExitsPromptlyAfterADeliveredReport) { expect_prompt_exit(true); }

}  // namespace
