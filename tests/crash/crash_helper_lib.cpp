// A shared library for the crash tests: the fault happens inside it, or on a thread it starts.

#include <pthread.h>

extern "C" __attribute__((visibility("default"), noinline)) void crash_helper_library_fault() {
  volatile int* volatile target = nullptr;
  *target = 7;
}

extern "C" __attribute__((visibility("default"), noinline)) int crash_helper_library_recurse(int depth) {
  if (depth < 0) return 0;  // never: only there so the recursion has an end in principle
  volatile char pad[256];
  pad[0] = static_cast<char>(depth);
  return crash_helper_library_recurse(depth + 1) + pad[0];
}

// A thread of the library's own, which nobody in the program prepared: its stack overflows.
extern "C" __attribute__((visibility("default"))) void crash_helper_library_thread_overflow() {
  pthread_t thread;
  if (pthread_create(
          &thread, nullptr, [](void*) -> void* { return reinterpret_cast<void*>(crash_helper_library_recurse(0)); },
          nullptr) == 0) {
    pthread_join(thread, nullptr);
  }
}
