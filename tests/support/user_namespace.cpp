#include "tests/support/user_namespace.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace palvo::test {
namespace {

struct Standing {
  bool entered = false;  // in a user namespace of its own
  std::string refused;   // why the system gave it none
  std::string alone;     // why no other user is in it ("" when one is)
};

// Set for the programs a test process in a namespace of its own starts: why no other user is in
// it, or "".
constexpr char kNamespaceVariable[] = "PALVO_TEST_USER_NAMESPACE";

Standing& standing() {
  static Standing state;
  return state;
}

// The first id of the user's range in /etc/subuid or /etc/subgid ("user:first:count").
bool first_subordinate_id(const char* file, const std::string& user, uid_t uid, unsigned long& first) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t owner_end = line.find(':');
    if (owner_end == std::string::npos) continue;
    const size_t first_end = line.find(':', owner_end + 1);
    if (first_end == std::string::npos) continue;
    const std::string owner = line.substr(0, owner_end);
    if (owner != user && owner != std::to_string(uid)) continue;
    first = std::strtoul(line.c_str() + owner_end + 1, nullptr, 10);
    if (std::strtoul(line.c_str() + first_end + 1, nullptr, 10) > 0) return true;
  }
  return false;
}

// Runs a program to its end, its error output into `said`; true when it exited with 0. Only in
// a process of one thread.
bool run_to_end(const std::vector<std::string>& args, int said) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(said, 2);
    ::execvp(argv[0], argv.data());
    ::dprintf(2, "cannot run %s (%s); it comes with the package uidmap\n", argv[0], std::strerror(errno));
    ::_exit(127);
  }
  int status = -1;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool write_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The privileges in the namespace that the tests use: mounts, giving a file away, becoming
// another user.
constexpr int kPrivileges[] = {CAP_SYS_ADMIN, CAP_CHOWN, CAP_SETUID, CAP_SETGID};

bool holds_the_privileges() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int capability : kPrivileges)
    if ((data[capability / 32].effective & (1u << (capability % 32))) == 0) return false;
  return true;
}

// Keeps of the namespace's privileges only those, so that in all else the process stays the user
// it was, and hands them on to every program it starts: a program that holds less than its
// starter may not look at it (its executable, its memory), as programs of one user may.
void keep_only_the_privileges_in_use() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  for (const int capability : kPrivileges) {
    data[capability / 32].effective |= 1u << (capability % 32);
    data[capability / 32].permitted |= 1u << (capability % 32);
    data[capability / 32].inheritable |= 1u << (capability % 32);
  }
  ::syscall(SYS_capset, &header, data);
  for (const int capability : kPrivileges) ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, capability, 0, 0);
}

}  // namespace

void enter_user_namespace() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) return;
  Standing& state = standing();
  // A test program that another one started (own_process.h) lives in its starter's namespace.
  if (const char* alone = std::getenv(kNamespaceVariable); alone != nullptr && holds_the_privileges()) {
    state.entered = true;
    state.alone = alone;
    return;
  }
  const passwd* entry = ::getpwuid(uid);
  const std::string user = entry != nullptr ? entry->pw_name : std::to_string(uid);
  unsigned long first_uid = 0;
  unsigned long first_gid = 0;
  const bool ranged = first_subordinate_id("/etc/subuid", user, uid, first_uid) &&
                      first_subordinate_id("/etc/subgid", user, uid, first_gid);

  // newuidmap maps the user's range into the namespace only from outside it: a helper started
  // before maps it once this process is inside.
  int go[2];
  int said[2];
  if (::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(said, O_CLOEXEC) != 0) {
    state.refused = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  pid_t helper = -1;
  if (ranged) {
    const std::string pid = std::to_string(::getpid());
    const std::vector<std::string> uid_map = {"newuidmap", pid, std::to_string(uid), std::to_string(uid), "1",
                                              std::to_string(kAnotherUser), std::to_string(first_uid), "1"};
    const std::vector<std::string> gid_map = {"newgidmap", pid, std::to_string(gid), std::to_string(gid), "1",
                                              std::to_string(kAnotherGroup), std::to_string(first_gid), "1"};
    helper = ::fork();
    if (helper == 0) {
      char c = 0;
      const bool inside = ::read(go[0], &c, 1) == 1;
      ::_exit(inside && run_to_end(uid_map, said[1]) && run_to_end(gid_map, said[1]) ? 0 : 1);
    }
  }
  ::close(go[0]);
  ::close(said[1]);
  const bool made = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
  if (made)
    (void)!::write(go[1], "x", 1);
  else
    state.refused = std::string("unshare: ") + std::strerror(errno);
  ::close(go[1]);
  std::string helper_said;
  char piece[256];
  for (ssize_t n; (n = ::read(said[0], piece, sizeof piece)) > 0;) helper_said.append(piece, static_cast<size_t>(n));
  ::close(said[0]);
  int status = -1;
  const bool mapped =
      helper > 0 && ::waitpid(helper, &status, 0) == helper && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!made) return;

  state.entered = true;
  if (!mapped) {
    state.alone = ranged ? first_line(helper_said) : "no range of ids for " + user + " in /etc/subuid and /etc/subgid";
    // The user's own ids, which a process may map for itself (a map is written once: newuidmap
    // may have written the first).
    write_file("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
    write_file("/proc/self/setgroups", "deny");
    write_file("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
  }
  if (::geteuid() != uid || ::getegid() != gid) {
    std::fprintf(stderr, "the test's user namespace holds no id of %s: %s\n", user.c_str(), state.alone.c_str());
    std::exit(1);
  }
  keep_only_the_privileges_in_use();
  ::setenv(kNamespaceVariable, state.alone.c_str(), 1);
}

std::string privileges_note() {
  const Standing& state = standing();
  if (state.entered)
    return state.alone.empty() ? "even in a user namespace of its own"
                               : "in a user namespace of its own, with no other user in it: " + state.alone;
  if (::geteuid() == 0) return "even as root";
  return "not root, and without a user namespace of its own" +
         (state.refused.empty() ? std::string() : " (" + state.refused + ")");
}

std::string give_to_another_user(const std::string& path) {
  if (::chown(path.c_str(), kAnotherUser, kAnotherGroup) == 0) return std::string();
  return std::string("cannot give a file to another user here (") + std::strerror(errno) + "), " + privileges_note();
}

bool become_another_user() {
  // Plain system calls: a child forked from a process of many threads may do only what is safe in
  // a signal handler, which the C library's wrappers, made to reach every thread, are not.
  // The namespace's privileges are not the other user's to hand on.
  ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  return ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
         ::syscall(SYS_setresgid, kAnotherGroup, kAnotherGroup, kAnotherGroup) == 0 &&
         ::syscall(SYS_setresuid, kAnotherUser, kAnotherUser, kAnotherUser) == 0;
}

}  // namespace palvo::test
