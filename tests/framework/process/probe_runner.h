#pragma once
// Starts the process probe directly (not through the code under test) and reads its output.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/user_namespace.h"

extern char** environ;

namespace palvo::test {

// Who the probe runs as: this process's user, or another (user_namespace.h).
enum class ProbeUser { same, another };

class ProbeRun {
 public:
  explicit ProbeRun(std::vector<std::string> args, ProbeUser user = ProbeUser::same) {
    std::vector<std::string> all = {PALVO_PROCESS_PROBE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    if (user == ProbeUser::same) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      posix_spawn_file_actions_addclose(&actions, out[0]);
      if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
      posix_spawn_file_actions_destroy(&actions);
    } else {
      // Opened first: the other user may not reach the build folder, yet may run what it holds.
      const int program = ::open(argv[0], O_RDONLY | O_CLOEXEC);
      pid_ = ::fork();
      if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        if (program >= 0 && become_another_user()) ::fexecve(program, argv.data(), environ);
        ::_exit(127);
      }
      if (program >= 0) ::close(program);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~ProbeRun() {
    kill();
    if (out_ >= 0) ::close(out_);
  }
  // One line of its standard output ("" at its end).
  std::string line() {
    std::string text;
    char c;
    while (out_ >= 0 && ::read(out_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  pid_t pid() const { return pid_; }
  // Exit status as waitpid gives it.
  int wait() {
    int status = -1;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    wait();
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace palvo::test
