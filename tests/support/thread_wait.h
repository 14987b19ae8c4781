#pragma once
// Whether another thread of this process waits in poll() now, as Xlib does for its X server's
// answer: for a test that must act at that very point of another thread. Linux tells it in
// /proc/self/task/<thread>/syscall, whose first number is the system call the thread is in.

#include <sys/syscall.h>
#include <sys/types.h>

#include <fstream>
#include <string>

namespace palvo::test {

inline bool waits_in_poll(pid_t thread) {
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  if (!(in >> number)) return false;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

}  // namespace palvo::test
