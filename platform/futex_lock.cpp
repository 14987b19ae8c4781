#include "platform/futex_lock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qx::platform {
namespace {

// The kernel waits on the word the atomic holds.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

int* word(std::atomic<int>& state) { return reinterpret_cast<int*>(&state); }

// Sleeps while the word holds `expected`. It also returns at once when the word has changed, on a
// signal, or without a cause: the caller looks again either way.
void wait_while(std::atomic<int>& state, int expected) noexcept {
  ::syscall(SYS_futex, word(state), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void wake_one(std::atomic<int>& state) noexcept {
  ::syscall(SYS_futex, word(state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

void FutexLock::lock() noexcept {
  int seen = 0;
  if (state_.compare_exchange_strong(seen, 1, std::memory_order_acquire)) return;
  // Held: mark it as waited for, so that its holder wakes someone at the unlock. Whoever takes it
  // from here keeps that mark, since more may be waiting behind it.
  if (seen != 2) seen = state_.exchange(2, std::memory_order_acquire);
  while (seen != 0) {
    wait_while(state_, 2);
    seen = state_.exchange(2, std::memory_order_acquire);
  }
}

void FutexLock::unlock() noexcept {
  if (state_.exchange(0, std::memory_order_release) == 2) wake_one(state_);
}

}  // namespace qx::platform
