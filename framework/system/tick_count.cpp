#include "framework/system/tick_count.h"

#include <ctime>

namespace qx::utils {

uint64_t tick_count() {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace qx::utils
