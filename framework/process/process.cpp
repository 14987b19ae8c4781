#include "framework/process/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "framework/system/guarded_thread.h"
#include "framework/text/text_convert.h"

extern char** environ;

namespace qx::utils {
namespace {

struct SpawnRequest {
  std::string program;
  bool search_path;
  std::vector<std::string> argv;
  bool hide;
  bool die_with_parent;
};

std::vector<char*> c_argv(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (std::string& a : argv) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn cannot ask for a parent-death signal, so that case forks; the child reports a
// failed exec through a close-on-exec pipe.
int fork_with_parent_death(SpawnRequest& request, pid_t& pid) {
  std::vector<char*> argv = c_argv(request.argv);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -errno;
  pid_t parent = ::getpid();
  pid = ::fork();
  if (pid < 0) {
    int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return -e;
  }
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (request.hide) {
      int null_fd = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3 && null_fd >= 0; ++fd) ::dup2(null_fd, fd);
      // Everything else goes, except the pipe that reports a failed exec.
      if (report[1] > 3) ::close_range(3, static_cast<unsigned>(report[1]) - 1, 0);
      ::close_range(static_cast<unsigned>(report[1]) + 1, ~0U, 0);
    }
    if (request.search_path) {
      ::execvp(request.program.c_str(), argv.data());
    } else {
      ::execv(request.program.c_str(), argv.data());
    }
    int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == sizeof child_errno) {
    ::waitpid(pid, nullptr, 0);
    return -child_errno;
  }
  return 0;
}

int spawn(SpawnRequest& request, pid_t& pid) {
  if (request.die_with_parent) return fork_with_parent_death(request, pid);
  std::vector<char*> argv = c_argv(request.argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (request.hide) {
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  }
  int rc = request.search_path
               ? ::posix_spawnp(&pid, request.program.c_str(), &actions, nullptr, argv.data(), environ)
               : ::posix_spawn(&pid, request.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return -rc;
}

// Reaps the child on a thread of its own and hands its wait status on. A fault of the handler is
// traced as the reaper's; the child is reaped by then, and the handler, told once, is not told
// again.
void watch_end(pid_t pid, std::function<void(int status)> on_end) {
  start_guarded_thread("ChildReaper", [pid, on_end = std::move(on_end)] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    on_end(status);
  }).detach();
}

// Waits for the child up to wait_ms; a child still running then is left to a reaper thread.
void wait_and_reap(pid_t pid, int wait_ms) {
  if (wait_ms != 0) {
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      while (::poll(&p, 1, wait_ms < 0 ? -1 : wait_ms) < 0 && errno == EINTR) {
      }
      ::close(pidfd);
    } else {
      for (int waited = 0; wait_ms < 0 || waited < wait_ms; waited += 5) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::usleep(5000);
      }
    }
  }
  if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
  watch_end(pid, [](int) {});
}

// Tries the attempts in order; the first child that starts goes to `started`.
int start(const std::string& app, const std::vector<std::string>& args, bool hide, bool die_with_parent,
          const std::function<void(pid_t)>& started) {
  std::vector<SpawnRequest> attempts;
  if (!app.empty()) {
    std::vector<std::string> argv{app};
    argv.insert(argv.end(), args.begin(), args.end());
    // As given first (a bare name means the current folder), then through PATH.
    std::string as_given = app.find('/') == std::string::npos ? "./" + app : app;
    attempts.push_back({as_given, false, argv, hide, die_with_parent});
    if (app.find('/') == std::string::npos) attempts.push_back({app, true, argv, hide, die_with_parent});
  } else if (!args.empty() && !args[0].empty()) {
    attempts.push_back({args[0], true, args, hide, die_with_parent});
  } else {
    return -ENOENT;
  }
  int result = -ENOENT;
  for (SpawnRequest& attempt : attempts) {
    pid_t pid = -1;
    result = spawn(attempt, pid);
    if (result == 0) {
      started(pid);
      return 0;
    }
  }
  return result;
}

std::string read_first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

pid_t parent_pid() { return ::getppid(); }

std::string executable_name(pid_t pid) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(n));
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
    path.resize(path.size() - deleted.size());
  }
  return file_name_of(path);
}

uid_t process_uid(pid_t pid) {
  struct stat st {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

}  // namespace

int run_process(const std::string& app, const std::vector<std::string>& args, int wait_ms, bool in_job, bool hide,
                bool kill_on_job_close) {
  return start(app, args, hide, in_job && kill_on_job_close, [wait_ms](pid_t pid) { wait_and_reap(pid, wait_ms); });
}

int run_process_watched(const std::string& app, const std::vector<std::string>& args,
                        std::function<void(int status)> on_end) {
  return start(app, args, true, false, [&on_end](pid_t pid) { watch_end(pid, std::move(on_end)); });
}

int run_process_w(const std::wstring& app, const std::vector<std::wstring>& args, int wait_ms) {
  std::vector<std::string> narrow;
  for (const std::wstring& a : args) narrow.push_back(wstring_to_utf8(a));
  return start(wstring_to_utf8(app), narrow, false, false, [wait_ms](pid_t pid) { wait_and_reap(pid, wait_ms); });
}

int run_elevated(const std::string& /*file*/, const std::vector<std::string>& /*args*/, int /*wait_ms*/) {
  return -EPERM;
}

std::string parent_process_name() {
  pid_t parent = parent_pid();
  std::string name = executable_name(parent);
  if (name.empty()) name = read_first_line("/proc/" + std::to_string(parent) + "/comm");
  return name.empty() ? "unknow" : name;
}

std::string parent_process_image_name() {
  std::string name = executable_name(parent_pid());
  return name.empty() ? "unknow" : name;
}

std::wstring read_process_command_line(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!raw.empty() && raw.back() == '\0') raw.pop_back();
  std::replace(raw.begin(), raw.end(), '\0', ' ');
  return utf8_to_wstring(raw);
}

int kill_processes_by_name(const std::string& exe_path, const wchar_t* marker) {
  if (compare_nocase(exe_path.c_str(), get_module_path().c_str()) == 0) return 0;
  const std::string wanted = file_name_of(exe_path);
  const std::wstring mark = marker != nullptr ? marker : L"";
  const pid_t self = ::getpid();
  const uid_t uid = ::geteuid();
  std::vector<pid_t> pids;
  if (DIR* proc = ::opendir("/proc")) {
    while (struct dirent* d = ::readdir(proc)) {
      char* end = nullptr;
      long pid = std::strtol(d->d_name, &end, 10);
      if (end != d->d_name && *end == '\0' && pid > 0) pids.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
  }
  std::sort(pids.begin(), pids.end());
  for (pid_t pid : pids) {
    if (pid == self || process_uid(pid) != uid) continue;
    std::string name = executable_name(pid);
    if (name.empty() || compare_nocase(name.c_str(), wanted.c_str()) != 0) continue;
    if (!mark.empty() && read_process_command_line(pid).find(mark) != std::wstring::npos) break;
    ::kill(pid, SIGKILL);
  }
  return 0;
}

}  // namespace qx::utils
