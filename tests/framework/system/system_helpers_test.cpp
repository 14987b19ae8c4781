#include "framework/system/system_helpers.h"

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

// Sets PALVO_FAKE_OS_MAJOR for one test and forgets the cached answer around it.
struct FakeOsMajor {
  explicit FakeOsMajor(const char* major) {
    if (major)
      ::setenv("PALVO_FAKE_OS_MAJOR", major, 1);
    else
      ::unsetenv("PALVO_FAKE_OS_MAJOR");
    reset_os_version_cache();
  }
  ~FakeOsMajor() {
    ::unsetenv("PALVO_FAKE_OS_MAJOR");
    reset_os_version_cache();
  }
};

TEST(IsVistaOrLater, VersionTable) {
  const struct {
    const char* major;
    bool expected;
  } cases[] = {{nullptr, true}, {"5", false}, {"6", true}, {"10", true}};
  for (const auto& c : cases) {
    FakeOsMajor fake(c.major);
    EXPECT_EQ(is_vista_or_later(), c.expected) << (c.major ? c.major : "real system");
  }
}

TEST(IsVistaOrLater, AnswerIsCached) {
  FakeOsMajor fake("5");
  EXPECT_FALSE(is_vista_or_later());
  ::setenv("PALVO_FAKE_OS_MAJOR", "6", 1);
  EXPECT_FALSE(is_vista_or_later()) << "a second call does not ask again";
}

TEST(SetThreadName, NamesTheCallingThreadAndAlwaysSucceeds) {
  std::thread worker([] {
    EXPECT_EQ(set_thread_name(0, "sount_capture_read_data"), 0);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_STREQ(name, "sount_capture_r");
    EXPECT_EQ(set_thread_name(0, ""), 0);
    EXPECT_EQ(set_thread_name(0, nullptr), 0);
    EXPECT_EQ(set_thread_name(1, "other"), 0);
  });
  worker.join();
}

TEST(GetThreadTimes, ReadsThisThreadAndRejectsOthers) {
  // Burn some CPU so the user time is measurable.
  volatile double sink = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
  while (std::chrono::steady_clock::now() < end) sink = sink + 1.0;

  ThreadTimes times;
  ASSERT_EQ(get_thread_times(platform::current_thread_id(), times), 1);
  EXPECT_GT(times.user_us + times.kernel_us, 0u);
  EXPECT_EQ(times.exit_us, 0u);
  const uint64_t now_us = static_cast<uint64_t>(::time(nullptr)) * 1000000ULL;
  EXPECT_LE(times.creation_us, now_us + 2000000ULL);
  EXPECT_GT(times.creation_us, now_us - 3600ULL * 24 * 365 * 1000000ULL);

  ThreadTimes rejected;
  rejected.user_us = 99;
  EXPECT_EQ(get_thread_times(-1, rejected), -1);
  EXPECT_EQ(rejected.user_us, 0u);
  EXPECT_EQ(rejected.creation_us, 0u);
  EXPECT_EQ(get_thread_times(1, rejected), -1) << "pid 1 is not a thread of this process";
}

TEST(ShortSleepAndNow, Behave) {
  auto begin = std::chrono::steady_clock::now();
  short_sleep();
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(100));
  EXPECT_NEAR(static_cast<double>(now_seconds()), static_cast<double>(::time(nullptr)), 1.0);
}

}  // namespace
}  // namespace qx::utils
