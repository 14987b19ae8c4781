#pragma once
// A program a test starts beside it (a window manager, a compositing manager, a video player): it
// runs apart from the user's desktop session (apart_from_session.h), ends with the test's
// process, and what it prints, noise for a test, goes nowhere.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "tests/support/apart_from_session.h"

namespace palvo::test {

enum class ChildGroup {
  Test,  // in the test's process group
  Own,   // leads a group of its own, which the test can stop as a whole (kill(-pid, ...))
};

// `argv` ends with a null; the program is looked for on the PATH.
inline pid_t start_quiet_child(const std::vector<const char*>& argv, ChildGroup group = ChildGroup::Test) {
  ApartEnvironment environment;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (group == ChildGroup::Own) ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (null > 2) ::close(null);
    ::execvpe(argv[0], const_cast<char**>(argv.data()), environment.envp());
    ::_exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  // Also here, so that the group is there before the test can stop it.
  if (group == ChildGroup::Own) ::setpgid(pid, pid);
  return pid;
}

}  // namespace palvo::test
