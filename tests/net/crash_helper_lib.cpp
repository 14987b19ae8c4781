// A shared library for the crash tests: the fault happens inside it.

extern "C" __attribute__((visibility("default"), noinline)) void crash_helper_library_fault() {
  volatile int* volatile target = nullptr;
  *target = 7;
}
