#pragma once
// A sound server of one test's own, to kill, stall, or rob of its microphone while a recording
// runs, so that the shared test server stays as it is for the other tests. It has one null sink
// "other" where a 440 Hz tone plays, the default sink; its monitor is the default source. With a
// microphone it also has the source "mic" carrying 1000 Hz, made as the test services make theirs,
// and that is the default source. Permanent low-latency listeners keep the idle null sinks from
// holding their first sound back (scripts/test-services.sh); without them the sources idle between
// listeners, as a real microphone does.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/apart_from_session.h"

namespace palvo::test {

// Puts PULSE_SERVER back as it was when this was made: for a test or a benchmark that points the
// process at a sound server of its own.
class SavedSoundServerChoice {
 public:
  SavedSoundServerChoice() : set_(std::getenv("PULSE_SERVER") != nullptr) {
    if (set_) value_ = std::getenv("PULSE_SERVER");
  }
  ~SavedSoundServerChoice() {
    if (set_)
      ::setenv("PULSE_SERVER", value_.c_str(), 1);
    else
      ::unsetenv("PULSE_SERVER");
  }
  SavedSoundServerChoice(const SavedSoundServerChoice&) = delete;
  SavedSoundServerChoice& operator=(const SavedSoundServerChoice&) = delete;

 private:
  bool set_;
  std::string value_;
};

class PrivateSoundServer {
 public:
  // Listens at `folder`/native once started; `folder` exists and outlives the server.
  explicit PrivateSoundServer(const std::string& folder) : folder_(folder) {}
  ~PrivateSoundServer() { kill(); }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // The value for PULSE_SERVER.
  std::string address() const { return "unix:" + folder_ + "/native"; }

  // Starts the server; true once it answers at `address()` and has its defaults. The test's own
  // clients (pactl, the permanent listeners) use a socket of their own: the address opens only
  // once the listeners are in place, so a recording that connects as soon as it can finds the
  // sources as awake as the test asked for. `keep_awake` false leaves the listeners out.
  bool start(bool with_microphone = false, bool keep_awake = true) {
    const std::string runtime = folder_ + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                     "--use-pid-file=no", "-L",
                                     "module-native-protocol-unix socket=" + folder_ + "/admin auth-anonymous=1",
                                     "-L", "module-null-sink sink_name=other rate=44100 format=s16le", "-L",
                                     "module-sine sink=other frequency=440"};
    if (with_microphone)
      args.insert(args.end(), {"-L", "module-null-sink sink_name=micsink rate=44100 format=s16le", "-L",
                               "module-sine sink=micsink frequency=1000", "-L",
                               "module-remap-source master=micsink.monitor source_name=mic"});
    server_ = spawn(args, runtime);
    if (server_ <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pactl({"info"}) != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string source = with_microphone ? "mic" : "other.monitor";
    if (pactl({"set-default-sink", "other"}) != 0 || pactl({"set-default-source", source}) != 0) return false;
    if (keep_awake) {
      // The microphone's listener sits on its master, so it stays where it is when "mic" goes.
      std::vector<std::string> listened = {"other.monitor"};
      if (with_microphone) listened.push_back("micsink.monitor");
      for (const std::string& device : listened)
        keepers_.push_back(spawn({"parec", "--server=unix:" + folder_ + "/admin", "-d", device, "--latency-msec=10"},
                                 runtime));
      // As the test services do: the sink's idle timer runs out before sound flows at low latency.
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    return pactl({"load-module", "module-native-protocol-unix",
                  "socket=" + folder_ + "/native", "auth-anonymous=1"}) == 0;
  }

  // Takes the microphone away, as unplugging it would; true when it was there.
  bool remove_microphone() { return pactl({"unload-module", "module-remap-source"}) == 0; }

  // Stops the server's process where it stands (a machine too busy to run it), or lets it go on.
  void stall(bool stalled) {
    if (server_ > 0) ::kill(server_, stalled ? SIGSTOP : SIGCONT);
  }

  // Ends the server at once, as a crash would.
  void kill() {
    keepers_.push_back(server_);
    server_ = -1;
    for (const pid_t pid : keepers_) {
      if (pid <= 0) continue;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    keepers_.clear();
  }

 private:
  int pactl(std::vector<std::string> args) {
    args.insert(args.begin(), {"pactl", "--server=unix:" + folder_ + "/admin"});
    const pid_t pid = spawn(args, folder_ + "/runtime");
    int status = -1;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Starts a program quietly, in the server's own home and apart from the user's desktop session
  // (whose bus would hold the server's name already); it dies with this process. Spawned, not
  // forked: a fork copies the page tables of this large process, and every thread of the
  // recording that touches memory meanwhile waits, which on a loaded machine held the picture
  // up for hundreds of milliseconds.
  pid_t spawn(const std::vector<std::string>& args, const std::string& runtime) {
    std::vector<std::string> command = {"setpriv", "--pdeathsig", "KILL", "--"};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ApartEnvironment environment({"XDG_RUNTIME_DIR=" + runtime, "HOME=" + folder_, "PULSE_SERVER"});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.envp()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  std::string folder_;
  pid_t server_ = -1;
  std::vector<pid_t> keepers_;
};

}  // namespace palvo::test
