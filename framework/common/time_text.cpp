#include "framework/common/time_text.h"

#include <cstdio>

namespace qx::common {

bool local_time(int64_t seconds, std::tm& out) {
  time_t t = static_cast<time_t>(seconds);
  return ::localtime_r(&t, &out) != nullptr;
}

int64_t now() { return static_cast<int64_t>(::time(nullptr)); }

uint64_t performance_counter() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

std::string format_local_time(int64_t seconds) {
  std::tm tm{};
  if (!local_time(seconds, tm)) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string current_time_text() { return format_local_time(now()); }

}  // namespace qx::common
