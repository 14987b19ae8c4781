#pragma once
// A lock whose taking cannot fail, for callers that could not pass a failure on (a C library's
// lock callback, which goes on as if it held the lock): std::mutex::lock may throw. A waiter
// sleeps in the kernel on the lock's own word (a futex) rather than spinning. Not re-entrant.

#include <atomic>

namespace qx::platform {

class FutexLock {
 public:
  FutexLock() = default;
  FutexLock(const FutexLock&) = delete;
  FutexLock& operator=(const FutexLock&) = delete;

  void lock() noexcept;
  void unlock() noexcept;

 private:
  // 0: free; 1: held; 2: held, and someone may be waiting for it.
  std::atomic<int> state_{0};
};

}  // namespace qx::platform
