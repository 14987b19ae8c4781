#pragma once
// The frame clock's time base: CLOCK_MONOTONIC in nanoseconds, and a sleep to an absolute
// target on the same clock.

#include <cstdint>

uint64_t now_ns();
// false at once when the target is not in the future; otherwise sleeps until it and returns true.
bool sleep_until(uint64_t target_ns);
