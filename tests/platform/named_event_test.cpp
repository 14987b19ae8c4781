#include "platform/named_event.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qx::platform {
namespace {

using namespace std::chrono_literals;

// Starts `count` threads that each wait up to `timeout_ms` once and counts who got through.
struct Waiters {
  std::atomic<int> released{0};
  std::atomic<int> waiting{0};
  std::vector<std::thread> threads;

  Waiters(const EventHandle& event, int count, int timeout_ms) {
    for (int i = 0; i < count; ++i) {
      threads.emplace_back([this, event, timeout_ms] {
        ++waiting;
        if (event->wait(timeout_ms)) ++released;
      });
    }
    while (waiting.load() < count) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);  // let every thread reach its wait
  }
  void join() {
    for (auto& t : threads) t.join();
  }
};

TEST(NamedEvent, AutoResetReleasesExactlyOneWaiter) {
  EventHandle event = create_or_open_event("auto-one", false);
  Waiters waiters(event, 3, 400);
  event->set();
  waiters.join();
  EXPECT_EQ(waiters.released.load(), 1);
  EXPECT_FALSE(event->is_set()) << "the released waiter consumes the signal";
}

TEST(NamedEvent, ManualResetReleasesAllAndStaysSet) {
  EventHandle event = create_or_open_event("manual-all", true);
  Waiters waiters(event, 3, 2000);
  event->set();
  waiters.join();
  EXPECT_EQ(waiters.released.load(), 3);
  EXPECT_TRUE(event->is_set());
  EXPECT_TRUE(event->wait(0));
  event->reset();
  EXPECT_FALSE(event->wait(0));
}

TEST(NamedEvent, AutoResetSignalWaitsForTheNextWaiter) {
  EventHandle event = create_or_open_event("auto-pending", false);
  event->set();
  EXPECT_TRUE(event->wait(0));
  EXPECT_FALSE(event->wait(0));
}

TEST(NamedEvent, SecondCreateKeepsTheFirstModeAndState) {
  bool created = false;
  EventHandle first = create_or_open_event("shared-mode", true, &created);
  EXPECT_TRUE(created);
  first->set();
  EventHandle second = create_or_open_event("shared-mode", false, &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(second->manual_reset());
  EXPECT_TRUE(second->is_set());
  EXPECT_EQ(open_event("shared-mode"), first);
}

TEST(NamedEvent, NewCreateAfterLastHandleTakesItsOwnMode) {
  {
    EventHandle manual = create_or_open_event("reborn", true);
    manual->set();
  }
  EXPECT_EQ(open_event("reborn"), nullptr);
  bool created = false;
  EventHandle automatic = create_or_open_event("reborn", false, &created);
  EXPECT_TRUE(created);
  EXPECT_FALSE(automatic->manual_reset());
  EXPECT_FALSE(automatic->is_set());
}

TEST(NamedEvent, TimedWaitTimesOut) {
  EventHandle event = create_or_open_event("never-set", false);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event->wait(120));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 120ms);
  EXPECT_FALSE(event->wait(0));
}

TEST(NamedEvent, EmptyNamesAreNeverShared) {
  EventHandle a = create_or_open_event("", true);
  EventHandle b = create_or_open_event("", true);
  EXPECT_NE(a, b);
  EXPECT_EQ(open_event(""), nullptr);
}

}  // namespace
}  // namespace qx::platform
