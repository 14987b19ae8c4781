#include "platform/thread_times.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace qx::platform {

pid_t current_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

namespace {

// Boot time in seconds since 1970, from the "btime" line of /proc/stat.
uint64_t boot_time_seconds() {
  std::ifstream stat("/proc/stat");
  std::string key;
  uint64_t value = 0;
  while (stat >> key) {
    if (key == "btime") {
      stat >> value;
      return value;
    }
    stat.ignore(1 << 20, '\n');
  }
  return 0;
}

}  // namespace

bool read_thread_times(pid_t tid, ThreadTimes& out) {
  out = ThreadTimes{};
  if (tid <= 0) return false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) return false;
  // The command name may hold blanks and parentheses: the fields start after the last ')'.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 2));
  // Field 3 (state) is the first after the name; utime is 14, stime 15, starttime 22.
  std::string field;
  uint64_t utime = 0, stime = 0, start = 0;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (index == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    if (index == 22) start = std::strtoull(field.c_str(), nullptr, 10);
  }
  long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return false;
  const uint64_t us_per_tick = 1000000ULL / static_cast<uint64_t>(ticks);
  out.user_us = utime * us_per_tick;
  out.kernel_us = stime * us_per_tick;
  out.creation_us = boot_time_seconds() * 1000000ULL + start * us_per_tick;
  return true;
}

}  // namespace qx::platform
