#include "engine/frame_clock.h"

#include <cerrno>
#include <ctime>

uint64_t now_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

bool sleep_until(uint64_t target_ns) {
  if (now_ns() >= target_ns) return false;
  // An absolute deadline does not drift when the sleep is interrupted and resumed.
  timespec target{static_cast<time_t>(target_ns / 1000000000ull), static_cast<long>(target_ns % 1000000000ull)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
  }
  return true;
}
