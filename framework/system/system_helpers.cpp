#include "framework/system/system_helpers.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace qx::utils {
namespace {

// 0 = not tested yet, 1 = older than Vista, 2 = Vista or later.
std::atomic<int> g_vista_cache{0};

}  // namespace

bool is_vista_or_later() {
  int cached = g_vista_cache.load(std::memory_order_acquire);
  if (cached == 0) {
    int major = 6;
    if (const char* fake = std::getenv("PALVO_FAKE_OS_MAJOR"); fake != nullptr && *fake != '\0')
      major = std::atoi(fake);
    cached = major >= 6 ? 2 : 1;
    g_vista_cache.store(cached, std::memory_order_release);
  }
  return cached == 2;
}

void reset_os_version_cache() { g_vista_cache.store(0); }

int set_thread_name(pid_t thread_id, const char* name) {
  if (name == nullptr) return 0;
  if (thread_id != 0 && thread_id != platform::current_thread_id()) return 0;
  char shortened[16];
  std::strncpy(shortened, name, sizeof shortened - 1);
  shortened[sizeof shortened - 1] = '\0';
  ::pthread_setname_np(::pthread_self(), shortened);
  return 0;
}

int get_thread_times(pid_t thread_id, ThreadTimes& out) {
  return platform::read_thread_times(thread_id, out) ? 1 : -1;
}

int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

void short_sleep() {
  timespec delay{0, 100 * 1000 * 1000};
  while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

int64_t now_seconds() { return static_cast<int64_t>(::time(nullptr)); }

}  // namespace qx::utils
