#pragma once
// CPU times of one thread of this process, read from /proc/self/task/<tid>/stat.

#include <sys/types.h>

#include <cstdint>

namespace qx::platform {

struct ThreadTimes {
  uint64_t creation_us = 0;  // microseconds since 1970-01-01 UTC
  uint64_t exit_us = 0;      // always 0: an ended thread can no longer be read
  uint64_t kernel_us = 0;
  uint64_t user_us = 0;
};

// The calling thread's kernel id.
pid_t current_thread_id();

// False when the thread is not (or no longer) a thread of this process.
bool read_thread_times(pid_t tid, ThreadTimes& out);

}  // namespace qx::platform
