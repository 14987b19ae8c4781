// A program started beside a test holds no descriptor of the test's making beyond its standard
// ones, and runs apart from the desktop session of whoever runs the test, whatever the test's
// own environment says meanwhile.

#include "tests/support/quiet_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace palvo::test {
namespace {

TEST(QuietChild, KeepsNoStrayDescriptorAndStaysApartFromTheSession) {
  TempDir dir;
  const std::string report = dir.file("report");
  // As a desktop session has them.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS");
  ScopedEnv wayland("WAYLAND_DISPLAY");
  ScopedEnv session("XDG_SESSION_TYPE");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus", 1);
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  ::setenv("XDG_SESSION_TYPE", "wayland", 1);

  // What the child may hold besides its standard descriptors: what this process lets it inherit.
  std::set<int> inherited;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(fds)) {
      const int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] != '.' && fd != ::dirfd(fds) && (::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0)
        inherited.insert(fd);
    }
    ::closedir(fds);
  }
  const std::string script =
      "exec >'" + report + "'; for fd in /proc/$$/fd/*; do echo \"fd ${fd##*/} $(readlink \"$fd\")\"; done; env";
  const pid_t child = start_quiet_child({"sh", "-c", script.c_str(), nullptr});
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  std::ifstream in(report);
  std::stringstream said;
  said << in.rdbuf();
  std::istringstream lines(said.str());
  for (std::string line; std::getline(lines, line);) {
    int fd = -1;
    char target[256] = {};
    if (std::sscanf(line.c_str(), "fd %d %255s", &fd, target) == 2 && fd > 2 && inherited.count(fd) == 0)
      EXPECT_STRNE(target, "/dev/null") << "descriptor " << fd << " left open:\n" << said.str();
  }
  EXPECT_NE(said.str().find("\nDBUS_SESSION_BUS_ADDRESS=disabled:\n"), std::string::npos) << said.str();
  EXPECT_NE(said.str().find("\nXDG_SESSION_TYPE=x11\n"), std::string::npos) << said.str();
  EXPECT_EQ(said.str().find("WAYLAND_DISPLAY="), std::string::npos) << said.str();
}

}  // namespace
}  // namespace palvo::test
