#include "platform/named_event.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/thread_wait.h"

namespace qx::platform {
namespace {

using namespace std::chrono_literals;

// Longer than any wait of a test below: a waiter gets through only by a set.
constexpr int kWaitMs = 30000;

template <typename Condition>
bool holds_within(Condition condition, std::chrono::milliseconds bound = 10s) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Threads that each wait on the event once and count who got through. They start one after
// another, each once the one before sleeps inside the event, as the kernel tells: with no other
// thread in the event to hold its lock, one that sleeps there waits for the event to be set.
struct Waiters {
  Waiters(const EventHandle& event, int count) : event_(event), ids_(count) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this, i] {
        ids_[i] = static_cast<pid_t>(::syscall(SYS_gettid));
        if (event_->wait(kWaitMs)) ++released;
      });
      EXPECT_TRUE(holds_within([&] { return ids_[i] != 0 && sleeps_in_event(ids_[i]); })) << "waiter " << i;
    }
  }
  ~Waiters() { join(); }
  void join() {
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  // How many of them sleep inside the event now.
  int waiting() const {
    int sleeping = 0;
    for (const auto& id : ids_) sleeping += id != 0 && sleeps_in_event(id) ? 1 : 0;
    return sleeping;
  }
  bool released_become(int count) {
    return holds_within([&] { return released.load() == count; });
  }

  std::atomic<int> released{0};

 private:
  bool sleeps_in_event(pid_t id) const { return palvo::test::waits_on_futex_inside(id, event_.get(), sizeof(Event)); }

  EventHandle event_;
  std::vector<std::atomic<pid_t>> ids_;
  std::vector<std::thread> threads_;
};

TEST(NamedEvent, AutoResetReleasesExactlyOneWaiter) {
  EventHandle event = create_or_open_event("auto-one", false);
  Waiters waiters(event, 3);
  event->set();
  EXPECT_TRUE(waiters.released_become(1));
  EXPECT_TRUE(holds_within([&] { return waiters.waiting() == 2; })) << "the others no longer wait";
  EXPECT_EQ(waiters.released.load(), 1);
  EXPECT_FALSE(event->is_set()) << "the released waiter consumes the signal";
  // Each set after releases one more.
  for (int released = 2; released <= 3; ++released) {
    event->set();
    EXPECT_TRUE(waiters.released_become(released));
  }
  waiters.join();
  EXPECT_EQ(waiters.released.load(), 3);
  EXPECT_FALSE(event->is_set());
}

TEST(NamedEvent, ManualResetReleasesAllAndStaysSet) {
  EventHandle event = create_or_open_event("manual-all", true);
  Waiters waiters(event, 3);
  event->set();
  EXPECT_TRUE(waiters.released_become(3));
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
