// A lock whose taking cannot fail still excludes: one holder at a time while many threads press
// for it, and a waiter asleep in the kernel is woken by the unlock.

#include "platform/futex_lock.h"

#include <sys/types.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/thread_times.h"

namespace qx::platform {
namespace {

// A counter that only the lock keeps whole: a second holder at the same time would lose
// increments, and finds the room taken. The holder now and then gives up its core, so that the
// others find the lock held and go to sleep.
TEST(FutexLock, HoldersExcludeEachOtherWhileManyPress) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 10000;
  FutexLock lock;
  long counter = 0;
  std::atomic<bool> inside{false};
  std::atomic<int> overlaps{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard<FutexLock> hold(lock);
        if (inside.exchange(true)) ++overlaps;
        const long seen = counter;
        if (i % 64 == 0) std::this_thread::yield();
        counter = seen + 1;
        inside.store(false);
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, overlaps.load());
  EXPECT_EQ(long{kThreads} * kRounds, counter);
}

// The state the kernel shows for a thread of this process: 'S' while it sleeps.
char thread_state(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name_end = line.rfind(')');  // the name may hold anything
  return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '?';
}

// Waiters asleep behind a held lock all get it in turn: each unlock wakes the next one.
TEST(FutexLock, AnUnlockWakesASleepingWaiter) {
  for (int waiters : {1, 4}) {
    SCOPED_TRACE(waiters);
    FutexLock lock;
    lock.lock();
    std::atomic<pid_t> ids[4] = {};
    std::atomic<int> through{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < waiters; ++w) {
      threads.emplace_back([&, w] {
        ids[w] = current_thread_id();
        lock.lock();
        ++through;
        lock.unlock();
      });
    }
    // Nothing else puts a waiter to sleep between naming itself and taking the lock.
    for (int w = 0; w < waiters; ++w) {
      while (ids[w].load() == 0) std::this_thread::yield();
      while (thread_state(ids[w].load()) != 'S') std::this_thread::yield();
    }
    EXPECT_EQ(0, through.load());
    lock.unlock();
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(waiters, through.load());
  }
}

}  // namespace
}  // namespace qx::platform
