#pragma once
// Windows version test, the processors at hand and thread helpers.

#include <sys/types.h>

#include <cstdint>

#include "platform/thread_times.h"

namespace qx::utils {

// True when the system counts as Windows Vista or later; always here, unless the environment
// variable PALVO_FAKE_OS_MAJOR names an older major version (5 = XP) so the older-system
// branches stay testable. Computed once and cached.
bool is_vista_or_later();
// Forgets the cached answer (tests).
void reset_os_version_cache();

// Names the calling thread when `thread_id` is 0 or the caller's own id (the kernel keeps 15
// bytes). Always returns 0.
int set_thread_name(pid_t thread_id, const char* name);

// Creation, exit, kernel and user times in microseconds, creation counted from 1970-01-01 UTC.
using ThreadTimes = platform::ThreadTimes;
// 1, or -1 (record all zero) when the thread is not one of this process.
int get_thread_times(pid_t thread_id, ThreadTimes& out);

// The processors the calling thread may run on (its affinity: all of the machine's unless the
// process was confined to some, as by taskset or a cpuset; a container's CPU quota leaves it as
// it is); at least 1.
int usable_processors();

// Sleeps 100 ms.
void short_sleep();
// Seconds since 1970.
int64_t now_seconds();

}  // namespace qx::utils
