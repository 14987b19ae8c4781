#pragma once
// A Wayland compositor of one test's own, as a Wayland desktop runs one: weston without a screen
// (its headless back end), listening on a socket of its own in a private runtime folder, apart
// from the user's session whatever that runs. A program joins it with the variables of
// `session_environment()`. It listens once the constructor returns.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/apart_from_session.h"
#include "tests/support/test_env.h"

namespace palvo::test {

class PrivateWaylandCompositor {
 public:
  PrivateWaylandCompositor() : socket_name_("palvo-wayland-" + std::to_string(::getpid())) {
    // Its own runtime folder (a TempDir is its owner's alone, as the protocol asks) and no
    // inherited WAYLAND_DISPLAY, which would make weston a window of another compositor. It dies
    // with this process.
    ApartEnvironment environment({"XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY", "WAYLAND_SOCKET"});
    std::vector<std::string> args = {"setpriv", "--pdeathsig", "KILL", "--", "weston", "--backend=headless-backend.so",
                                     "--socket=" + socket_name_, "--no-config"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environment.envp()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ <= 0 || !wait_until_listening()) {
      stop();
      throw std::runtime_error("weston did not start");
    }
  }
  ~PrivateWaylandCompositor() { stop(); }
  PrivateWaylandCompositor(const PrivateWaylandCompositor&) = delete;
  PrivateWaylandCompositor& operator=(const PrivateWaylandCompositor&) = delete;

  // What a program of a Wayland session finds in its environment: the compositor's runtime folder
  // and socket, and the session's kind.
  std::vector<std::string> session_environment() const {
    return {"XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=" + socket_name_, "XDG_SESSION_TYPE=wayland"};
  }

 private:
  // Whether a client can connect to the socket; false when weston ended or the time is up.
  bool wait_until_listening() {
    const std::string path = runtime_.file(socket_name_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool connected = ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(client);
      if (connected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  TempDir runtime_;
  std::string socket_name_;
  pid_t pid_ = -1;
};

}  // namespace palvo::test
