#pragma once
// A private Xvfb for one test process, so that the windows and screenshots of one test never
// meet those of another running beside it. DISPLAY points at it while it lives. It runs apart
// from the user's desktop session (apart_from_session.h).

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tests/support/apart_from_session.h"
#include "tests/support/test_env.h"

namespace palvo::test {

class PrivateXServer {
 public:
  // screen: Xvfb's "WIDTHxHEIGHTxDEPTH"; without_extension: an extension the server leaves out.
  explicit PrivateXServer(const char* screen = "1280x720x24", const char* without_extension = nullptr) {
    ApartEnvironment environment;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(ready[1], 3);  // dup2 clears close-on-exec
      const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                            without_extension != nullptr ? "-extension" : nullptr, without_extension, nullptr};
      ::execvpe("Xvfb", const_cast<char**>(argv), environment.envp());
      ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (pid_ < 0 || number.empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }
  ~PrivateXServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& display() const { return display_; }

 private:
  // The display of before comes back after the server is gone, so later tests in this process
  // do not reach a server that is gone.
  ScopedEnv display_before_{"DISPLAY"};
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace palvo::test
