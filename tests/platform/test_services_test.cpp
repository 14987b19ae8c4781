// The display and the sound server that scripts/test.sh starts are reachable, so the tests of
// later layers can rely on them; they start, as a test's own sound server does, beside the
// desktop session of a user whose own sound server runs on its session bus.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/apart_from_session.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/test_env.h"
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <X11/Xlib.h>
#include <pulse/pulseaudio.h>

namespace {

using palvo::test::ApartEnvironment;
using palvo::test::command_output;
using palvo::test::PrivateSoundServer;
using palvo::test::ScopedEnv;
using palvo::test::TempDir;

TEST(TestServices, DisplayOpens) {
  const char* display_name = std::getenv("DISPLAY");
  ASSERT_NE(display_name, nullptr) << "DISPLAY is not set: run the tests through scripts/test.sh";
  Display* display = XOpenDisplay(display_name);
  ASSERT_NE(display, nullptr) << "cannot open display " << display_name;
  EXPECT_GT(DisplayWidth(display, DefaultScreen(display)), 0);
  EXPECT_EQ(DefaultDepth(display, DefaultScreen(display)), 24);
  XCloseDisplay(display);
}

struct ServerQuery {
  pa_threaded_mainloop* loop = nullptr;
  std::string default_sink;
  std::string default_source;
  bool done = false;
};

TEST(TestServices, SoundServerHasTheTestSinkAndSource) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "PULSE_SERVER is not set: run through scripts/test.sh";
  ServerQuery query;
  query.loop = pa_threaded_mainloop_new();
  ASSERT_NE(query.loop, nullptr);
  pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(query.loop), "palvo-test");
  pa_context_set_state_callback(
      context, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
      query.loop);
  ASSERT_EQ(pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr), 0);
  pa_threaded_mainloop_lock(query.loop);
  ASSERT_EQ(pa_threaded_mainloop_start(query.loop), 0);
  pa_context_state_t state;
  while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
    pa_threaded_mainloop_wait(query.loop);
  ASSERT_EQ(state, PA_CONTEXT_READY) << pa_strerror(pa_context_errno(context));

  pa_operation* op = pa_context_get_server_info(
      context,
      [](pa_context*, const pa_server_info* info, void* data) {
        auto* q = static_cast<ServerQuery*>(data);
        if (info && info->default_sink_name) q->default_sink = info->default_sink_name;
        if (info && info->default_source_name) q->default_source = info->default_source_name;
        q->done = true;
        pa_threaded_mainloop_signal(q->loop, 0);
      },
      &query);
  while (!query.done) pa_threaded_mainloop_wait(query.loop);
  pa_operation_unref(op);
  pa_context_disconnect(context);
  pa_context_unref(context);
  pa_threaded_mainloop_unlock(query.loop);
  pa_threaded_mainloop_stop(query.loop);
  pa_threaded_mainloop_free(query.loop);

  EXPECT_EQ(query.default_sink, "rec");
  EXPECT_EQ(query.default_source, "mic");
}

// A desktop session as the user has one: a session bus, and the user's own sound server on it,
// which holds the sound server's name there.
class UsersSession {
 public:
  explicit UsersSession(const TempDir& folder) {
    int address[2];
    if (::pipe2(address, O_CLOEXEC) != 0) return;
    ApartEnvironment environment;
    bus_pid_ = start({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, environment.envp(), address[1]);
    ::close(address[1]);
    char c = 0;
    while (::read(address[0], &c, 1) == 1 && c != '\n') bus_ += c;
    ::close(address[0]);
    if (bus_.empty()) return;

    ::mkdir(folder.file("runtime").c_str(), 0700);
    ApartEnvironment users({"DBUS_SESSION_BUS_ADDRESS=" + bus_, "HOME=" + folder.path(),
                            "XDG_RUNTIME_DIR=" + folder.file("runtime"), "PULSE_SERVER"});
    sound_pid_ = start({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                        "module-native-protocol-unix socket=" + folder.file("native"), "-L", "module-null-sink"},
                       users.envp());
  }
  ~UsersSession() {
    for (const pid_t pid : {sound_pid_, bus_pid_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  UsersSession(const UsersSession&) = delete;
  UsersSession& operator=(const UsersSession&) = delete;

  const std::string& bus() const { return bus_; }
  bool sound_server_runs() {
    if (sound_pid_ > 0 && ::waitpid(sound_pid_, nullptr, WNOHANG) == sound_pid_) sound_pid_ = -1;
    return sound_pid_ > 0;
  }
  bool sound_server_holds_its_name() const {
    int status = -1;
    const std::string reply = command_output("dbus-send --bus='" + bus_ +
                                                 "' --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                                                 "org.freedesktop.DBus.NameHasOwner string:org.PulseAudio1",
                                             &status);
    return status == 0 && reply.find("boolean true") != std::string::npos;
  }
  // Waits until the user's sound server holds its name; false when it does not within 20 s.
  bool wait_for_sound_server() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!sound_server_holds_its_name()) {
      if (!sound_server_runs() || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

 private:
  // Starts a program quietly that dies with this process; `address`, when given, becomes its
  // descriptor 3.
  static pid_t start(std::vector<std::string> args, char** envp, int address = -1) {
    args.insert(args.begin(), {"setpriv", "--pdeathsig", "KILL", "--"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (address >= 0) posix_spawn_file_actions_adddup2(&actions, address, 3);
    for (int fd = 1; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  std::string bus_;
  pid_t bus_pid_ = -1;
  pid_t sound_pid_ = -1;
};

TEST(TestServices, StartBesideAUsersSoundServerOnItsSessionBus) {
  TempDir users_folder;
  UsersSession session(users_folder);
  ASSERT_FALSE(session.bus().empty()) << "no session bus of the test's own (dbus-daemon)";
  ASSERT_TRUE(session.wait_for_sound_server()) << "the user's sound server holds no name on the bus";
  // Started from within the user's session, as from a terminal of the desktop.
  ScopedEnv bus_before("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", session.bus().c_str(), 1);

  TempDir own_folder;
  PrivateSoundServer own(own_folder.path());
  EXPECT_TRUE(own.start(false, false)) << "a test's own sound server did not start";

  int status = -1;
  const std::string said = command_output(
      "bash -c 'source \"" PALVO_TEST_SERVICES_SCRIPT "\" && services_start && pactl get-default-sink && "
      "pactl get-default-source; status=$?; services_stop; exit $status'",
      &status);
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find("\nrec\nmic\n"), std::string::npos) << said;

  EXPECT_TRUE(session.sound_server_runs());
  EXPECT_TRUE(session.sound_server_holds_its_name());
}

}  // namespace
