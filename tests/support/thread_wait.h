#pragma once
// Where another thread of this process waits now, for a test that must act at that very point of
// it: in poll(), as Xlib does for its X server's answer, or asleep on a lock or a condition inside
// an object. Linux tells it in /proc/self/task/<thread>/syscall: the system call a sleeping thread
// is in and its arguments (for a futex, first the address of the word it sleeps on); "running"
// while the thread runs.

#include <sys/syscall.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <ios>
#include <string>

namespace palvo::test {

inline std::ifstream system_call_of(pid_t thread) {
  return std::ifstream("/proc/self/task/" + std::to_string(thread) + "/syscall");
}

inline bool waits_in_poll(pid_t thread) {
  std::ifstream in = system_call_of(thread);
  long number = -1;
  if (!(in >> number)) return false;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

// Whether the thread sleeps on a futex word inside the `size` bytes at `object`: a mutex or a
// condition variable of that object's.
inline bool waits_on_futex_inside(pid_t thread, const void* object, size_t size) {
  std::ifstream in = system_call_of(thread);
  long number = -1;
  uintptr_t word = 0;
  if (!(in >> number) || number != SYS_futex || !(in >> std::hex >> word)) return false;
  const auto begin = reinterpret_cast<uintptr_t>(object);
  return word >= begin && word < begin + size;
}

}  // namespace palvo::test
