#pragma once
// Local-time texts and clocks beside the log.

#include <cstdint>
#include <ctime>
#include <string>

namespace qx::common {

// Broken-down local time, or false when it cannot be computed.
bool local_time(int64_t seconds, std::tm& out);
int64_t now();
// The monotonic high-resolution counter in nanoseconds.
uint64_t performance_counter();
// "YYYY-MM-DD hh:mm:ss" in local time, or "" when the local time cannot be computed.
std::string format_local_time(int64_t seconds);
std::string current_time_text();

}  // namespace qx::common
