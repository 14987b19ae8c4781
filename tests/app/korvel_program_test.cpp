// The korvel executable: one instance per session, a new start after a killed one, the crash
// handler's relaunch line, a recording in an X11 and in a Wayland session, a start without an X
// server, and a session end (SIGTERM) while recording.

#include <arpa/inet.h>
#include <locale.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include "app/program_entry.h"
#include "crash/crash_handler.h"
#include "framework/identity/peer_block.h"
#include "framework/process/single_instance.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "platform/window_socket.h"
#include "tests/app/fake_programs.h"
#include "tests/app/korvel_fixture.h"
#include "tests/app/recorded_file.h"
#include "tests/support/apart_from_session.h"
#include "tests/support/private_wayland_compositor.h"
#include "tests/support/user_namespace.h"
// After the fixture: Xlib comes last.
#include "tests/app/desktop_helpers.h"

namespace palvo::test {
namespace {

constexpr char kInstance[] = "PalvoKorvelCapture";

// The program, apart from the user's session, with `environment_changes` on top (apart_from_session.h).
pid_t start_program(const std::vector<std::string>& extra = {}, const std::string& stderr_path = "/dev/null",
                    const std::vector<std::string>& environment_changes = {}) {
  std::vector<std::string> args = {KORVEL_EXECUTABLE};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ApartEnvironment environment(environment_changes);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.envp()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The wait status once the process has ended, or -1 when it still runs after timeout_ms.
int wait_end(pid_t pid, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

template <typename Condition>
bool poll_until(Condition done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Whether the process has ended; it is left to be waited for.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

bool window_is_up() { return qx::utils::path_exists(qx::platform::window_socket_path(kInstance)); }

// The UTF-8 titles of the mapped top-level windows on the test's display.
std::vector<std::string> window_titles() {
  std::vector<std::string> titles;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return titles;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, left = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, children[i], name, 0, 1024, False, utf8, &type, &format, &items, &left, &data) ==
              Success &&
          data != nullptr) {
        titles.emplace_back(reinterpret_cast<const char*>(data), items);
        XFree(data);
      }
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return titles;
}

bool has_window_titled(const std::string& title) {
  const std::vector<std::string> titles = window_titles();
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

// The filler recorded in the session's accelerator block; 0 while there is none.
int32_t peer_block_owner() {
  qx::platform::SharedMemory block;
  if (block.open_existing(qx::common::PeerBlock::kDefaultName, qx::common::peer_layout::kSize, false) != 0) return 0;
  int32_t owner = 0;
  std::memcpy(&owner, block.data() + qx::common::peer_layout::kOwnerPid, sizeof owner);
  return owner;
}

// Whether a viewable top-level window covers the whole screen (the frozen selection layer).
bool screen_covered() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window root_window = DefaultRootWindow(display);
  XWindowAttributes screen;
  XGetWindowAttributes(display, root_window, &screen);
  bool covered = false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root_window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      covered = covered || (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                            a.x <= 0 && a.y <= 0 && a.width >= screen.width && a.height >= screen.height);
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return covered;
}

// The program on a private X server, with an output folder in its settings.
class KorvelProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    write_settings({{QStringLiteral("desktop_path"), QString::fromStdString(out_.path())}});
  }
  void TearDown() override {
    for (pid_t pid : started_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  pid_t run(const std::vector<std::string>& extra = {}, const std::string& stderr_path = "/dev/null",
            const std::vector<std::string>& environment_changes = {}) {
    const pid_t pid = start_program(extra, stderr_path, environment_changes);
    if (pid > 0) started_.push_back(pid);
    return pid;
  }
  void forget(pid_t pid) { started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end()); }

  // What one run of the program left: it recorded an area of the screen for about a second.
  struct Recording {
    std::string file;   // the path of the file it wrote
    std::string said;   // its stderr
    std::string trace;  // its trace file
  };
  // Starts the program with `environment_changes` (as start_program takes them) and its trace in
  // a file, records an area from its record button and with the hotkeys, and ends it with
  // SIGTERM.
  void record_a_second(const std::vector<std::string>& environment_changes, Recording& recording) {
    const std::string name = std::to_string(++recordings_);
    const std::string said_path = logs_.file(name + ".stderr");
    const std::string trace_path = logs_.file(name + ".trace");
    std::vector<std::string> environment = {"PALVO_TRACE", "PALVO_TRACE_FILE=" + trace_path};
    environment.insert(environment.end(), environment_changes.begin(), environment_changes.end());
    const std::set<std::string> files_before = files_in(out_.path());
    const pid_t pid = run({}, said_path, environment);
    auto trace_holds = [&](const char* text) { return read_text(trace_path).find(text) != std::string::npos; };
    auto up_or_ended = [pid] { return has_window_titled("PalvoKorvelCapture") || has_ended(pid); };

    ASSERT_TRUE(poll_until(up_or_ended, 20000));
    ASSERT_FALSE(has_ended(pid)) << "the program ended: " << read_text(said_path);
    // Without a window manager the window stands at the top left: its record button, an area on
    // the frozen screen, then the hotkeys to begin and to end.
    ASSERT_TRUE(xdotool("mousemove 130 81 click 1"));
    ASSERT_TRUE(poll_until(screen_covered, 20000));
    ASSERT_TRUE(xdotool("mousemove 400 200 mousedown 1 mousemove 500 300 mousemove 700 500 mouseup 1"));
    ASSERT_TRUE(poll_until([] { return !screen_covered(); }, 20000));
    ASSERT_TRUE(xdotool("key F9"));
    ASSERT_TRUE(poll_until([&] { return trace_holds("PALVO::DESKTOP::grab_thread start"); }, 30000))
        << read_text(said_path);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // a short recording
    ASSERT_TRUE(xdotool("key F11"));
    ASSERT_TRUE(poll_until([&] { return trace_holds("PALVO::Encoder::the file time is"); }, 30000))
        << read_text(trace_path);
    ::kill(pid, SIGTERM);
    ASSERT_NE(wait_end(pid, 20000), -1);
    forget(pid);

    std::set<std::string> files = files_in(out_.path());
    for (const std::string& before : files_before) files.erase(before);
    ASSERT_EQ(files.size(), 1u) << "the recording";
    recording = {qx::utils::path_join(out_.path(), *files.begin()), read_text(said_path), read_text(trace_path)};
  }

  PrivateXServer x_;
  UsageService usage_;
  TempDir out_;
  TempDir logs_;
  int recordings_ = 0;
  std::vector<pid_t> started_;
};

TEST_F(KorvelProgram, ASecondStartEndsAtOnceAndTheFirstSavesItsSettingsOnSigterm) {
  const pid_t first = run();
  ASSERT_TRUE(poll_until(window_is_up, 20000));
  EXPECT_EQ(qx::utils::SingleInstance::instance()->probe("", kInstance), 0);

  const pid_t second = run();
  const int status = wait_end(second, 20000);
  forget(second);
  ASSERT_NE(status, -1) << "the second start did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(::kill(first, 0), 0) << "the first instance must go on";

  ::kill(first, SIGTERM);
  const int first_status = wait_end(first, 20000);
  forget(first);
  ASSERT_NE(first_status, -1);
  EXPECT_TRUE(WIFSIGNALED(first_status) && WTERMSIG(first_status) == SIGTERM);
  QSettings saved(QString::fromStdString(settings_path()), QSettings::IniFormat);
  EXPECT_EQ(saved.value("desktop_begin_sc").toString(), QStringLiteral("F9"));
  EXPECT_EQ(saved.value("desktop_begin_sc_key").toInt(), 120);
}

// The windows are painted without GL: no GL driver (a software one with its compiler is about
// 50 MB) is loaded into the program.
TEST_F(KorvelProgram, ItsWindowsLoadNoGlDriver) {
  const pid_t pid = run();
  ASSERT_TRUE(poll_until([] { return has_window_titled("PalvoKorvelCapture"); }, 20000));
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  ASSERT_TRUE(maps.is_open());
  std::string line;
  int mapped = 0;
  while (std::getline(maps, line)) {
    ++mapped;
    EXPECT_EQ(line.find("_dri.so"), std::string::npos) << line;
    EXPECT_EQ(line.find("libLLVM"), std::string::npos) << line;
  }
  EXPECT_GT(mapped, 0);
}

TEST_F(KorvelProgram, AStartAfterTheFirstWasKilledRuns) {
  const pid_t first = run();
  ASSERT_TRUE(poll_until(window_is_up, 20000));
  ::kill(first, SIGKILL);
  ASSERT_NE(wait_end(first, 10000), -1);
  forget(first);
  EXPECT_EQ(qx::utils::SingleInstance::instance()->probe("", kInstance), -1) << "the kernel dropped the lock";

  const pid_t next = run();
  ASSERT_TRUE(poll_until([] { return qx::utils::SingleInstance::instance()->probe("", kInstance) == 0; }, 20000));
  // It holds the instance now: yet another start gives way to it.
  const pid_t third = run();
  const int status = wait_end(third, 20000);
  forget(third);
  ASSERT_TRUE(status != -1 && WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(::kill(next, 0), 0);
}

TEST_F(KorvelProgram, TheCrashReportLineStartsNothingOfTheRecorder) {
  const pid_t reporter = run({"--crash-report", "--pid=", "PalvoKorvel", "--crashinfo=", "info"});
  const int status = wait_end(reporter, 20000);
  forget(reporter);
  ASSERT_TRUE(status != -1 && WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_FALSE(window_is_up());
  EXPECT_FALSE(qx::platform::NamedMutex::is_held(kInstance));
  QSettings saved(QString::fromStdString(settings_path()), QSettings::IniFormat);
  EXPECT_FALSE(saved.contains("desktop_begin_sc")) << "no window saved its settings";
}

// Someone else holds the runtime folder: the program says why, on stderr and beside its window,
// and runs with a private folder that it removes when it ends.
TEST_F(KorvelProgram, ARuntimeFolderTakenByAnotherUserIsReportedAndAPrivateOneUsed) {
  TempDir runtime;
  const std::string shared = runtime.file("palvo");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  if (const std::string why_not = give_to_another_user(shared); !why_not.empty()) GTEST_SKIP() << why_not;
  const std::string own_runtime = std::getenv("XDG_RUNTIME_DIR");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const std::string said_path = out_.file("stderr.txt");
  const pid_t pid = run({}, said_path);
  ::setenv("XDG_RUNTIME_DIR", own_runtime.c_str(), 1);

  ASSERT_TRUE(poll_until([] { return has_window_titled("PalvoKorvelCapture 提示"); }, 20000))
      << "no notice beside the window; running: " << (::kill(pid, 0) == 0);
  EXPECT_TRUE(has_window_titled("PalvoKorvelCapture"));
  const std::string said = read_text(said_path);
  EXPECT_NE(said.find(shared), std::string::npos) << said;
  EXPECT_NE(said.find("belongs to another user"), std::string::npos) << said;
  const size_t using_at = said.find("using ");
  ASSERT_NE(using_at, std::string::npos) << said;
  const std::string private_folder = said.substr(using_at + 6, said.find(' ', using_at + 6) - using_at - 6);
  EXPECT_TRUE(qx::utils::path_exists(private_folder + "/PalvoKorvelCapture.lock")) << private_folder;

  ::kill(pid, SIGTERM);
  const int status = wait_end(pid, 20000);
  forget(pid);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(qx::utils::path_exists(private_folder)) << "the private folder was left behind";
}

// Shared memory outlives its processes: a run takes its own block with it, even when a stop
// signal ends it, and the next start removes what killed runs left.
TEST_F(KorvelProgram, ARunRemovesItsOwnSharedBlockAtItsEndAndStaleOnesAtItsStart) {
  namespace L = qx::common::peer_layout;
  const std::string stale = "stale-" + std::to_string(::getpid());
  {
    qx::platform::SharedMemory block;
    bool created = false;
    ASSERT_EQ(block.create(stale, L::kSize, &created), 0);
    const int32_t owner = ended_process_id(), filled = 1, size = L::kSize;
    std::memcpy(block.data() + L::kOwnerPid, &owner, 4);
    std::memcpy(block.data() + L::kFilledBySystem, &filled, 4);
    std::memcpy(block.data() + L::kBlockSize, &size, 4);
  }
  const pid_t pid = run();
  ASSERT_TRUE(poll_until(window_is_up, 20000));
  qx::platform::SharedMemory left;
  EXPECT_EQ(left.open_existing(stale, L::kSize, false), -ENOENT) << "the stale block is still there";
  qx::platform::SharedMemory::remove(stale);
  ASSERT_TRUE(poll_until([pid] { return peer_block_owner() == pid; }, 20000)) << "owner " << peer_block_owner();

  ::kill(pid, SIGTERM);
  const int status = wait_end(pid, 20000);
  forget(pid);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(peer_block_owner(), 0) << "the run's block was left behind";
}

// In normal use the program says nothing on stderr: its style sheets parse, and FFmpeg's lines
// (the encoders' settings and statistics) go to the trace, here a file.
TEST_F(KorvelProgram, ARecordingSaysNothingOnStderrAndFfmpegSpeaksInTheTrace) {
  Recording recording;
  ASSERT_NO_FATAL_FAILURE(record_a_second({}, recording));
  EXPECT_EQ(recording.said.find("QCssParser"), std::string::npos) << recording.said;
  EXPECT_FALSE(std::regex_search(recording.said, std::regex(R"(\[[^\]\n]+ @ 0x[0-9a-f]+\])"))) << recording.said;
  EXPECT_EQ(recording.said, "");
  // x264 tells its settings when it opens.
  EXPECT_NE(recording.trace.find("PALVO::FFmpeg::[libx264 @ 0x"), std::string::npos);
}

// A TCP port on the loopback that is taken and refuses every connection while this lives.
class RefusingPort {
 public:
  RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Bound, never listening.
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      number_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(socket_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  // 0 when none could be taken.
  int number() const { return number_; }

 private:
  int socket_;
  int number_ = 0;
};

// Whether the C library knows the locale, as the user's environment would name it.
bool locale_installed(const char* name) {
  const locale_t locale = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  ::freelocale(locale);
  return true;
}

// The program records through X11 wherever it is started: in a Wayland session (with XWayland's
// X server) whose environment names the toolkit's Wayland platform for every program, too. The
// numbers written for tools do not follow the user's locale: under a decimal-comma one the file
// carries the same encoder settings as under C.
TEST_F(KorvelProgram, AWaylandSessionAndADecimalCommaLocaleChangeNothingOfTheRecording) {
  if (!locale_installed("de_DE.UTF-8"))
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated (scripts/install-deps.sh)";
  PrivateWaylandCompositor compositor;
  std::vector<std::string> wayland = compositor.session_environment();
  wayland.insert(wayland.end(), {"QT_QPA_PLATFORM=wayland", "XDG_CURRENT_DESKTOP=KDE", "LC_ALL=de_DE.UTF-8"});
  const struct {
    const char* session;
    std::vector<std::string> environment;
  } sessions[] = {
      {"an X11 session under C.UTF-8", {"LC_ALL=C.UTF-8", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE=x11"}},
      {"a Wayland session under de_DE.UTF-8", wayland},
  };
  std::vector<Recording> recordings;
  for (const auto& s : sessions) {
    Recording recording;
    ASSERT_NO_FATAL_FAILURE(record_a_second(s.environment, recording)) << s.session;
    recordings.push_back(recording);
  }
  const std::map<std::string, std::string> first = probe(recordings[0].file);
  EXPECT_EQ(first.at("video.codec_name"), "h264");
  EXPECT_GE(std::atof(first.at("format.duration").c_str()), 0.8);
  const std::string settings = encoder_settings(recordings[0].file);
  EXPECT_NE(settings, "");
  for (size_t i = 1; i < recordings.size(); ++i) {
    const std::map<std::string, std::string> probed = probe(recordings[i].file);
    EXPECT_EQ(probed.at("video.codec_name"), "h264") << sessions[i].session;
    EXPECT_EQ(probed.at("video.width"), first.at("video.width")) << sessions[i].session;
    EXPECT_EQ(probed.at("video.height"), first.at("video.height")) << sessions[i].session;
    EXPECT_GE(std::atof(probed.at("format.duration").c_str()), 0.8) << sessions[i].session;
    EXPECT_EQ(encoder_settings(recordings[i].file), settings) << sessions[i].session;
    EXPECT_EQ(recordings[i].said, "") << sessions[i].session;
  }
}

// Without an X server (a Wayland session without XWayland, an X server gone) the program says so
// and ends, without a crash report.
TEST_F(KorvelProgram, WithoutAnXServerItSaysSoAndEnds) {
  PrivateWaylandCompositor compositor;
  std::vector<std::string> wayland = compositor.session_environment();
  wayland.insert(wayland.end(), {"QT_QPA_PLATFORM=wayland", "DISPLAY"});
  // X display n listens on TCP port 6000 + n.
  const RefusingPort port;
  ASSERT_GT(port.number(), 6000);
  const std::string no_server = "127.0.0.1:" + std::to_string(port.number() - 6000);
  const struct {
    const char* session;
    std::vector<std::string> environment;
  } sessions[] = {
      {"a Wayland session without DISPLAY", wayland},
      {"DISPLAY naming no X server", {"DISPLAY=" + no_server}},
  };
  for (const auto& s : sessions) {
    const std::string said_path = logs_.file("said");
    const pid_t pid = run({}, said_path, s.environment);
    const int status = wait_end(pid, 20000);
    ASSERT_NE(status, -1) << s.session;
    forget(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << s.session << ": status " << status;
    const std::vector<std::string> lines = split_lines(read_text(said_path));
    ASSERT_EQ(lines.size(), 1u) << s.session << ":\n" << read_text(said_path);
    EXPECT_NE(lines[0].find("DISPLAY"), std::string::npos) << lines[0];
    EXPECT_FALSE(qx::utils::path_exists(CCatchException::feedback_folder())) << s.session << ": a crash report";
  }
}

TEST(KorvelCommandLine, ReporterModeAndBootOrigin) {
  auto argv_of = [](std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
  };
  struct Case {
    std::vector<std::string> args;
    bool reporter;
    const char* origin;
  };
  const Case cases[] = {
      {{"korvel", "--crash-report", "--pid=", "PalvoKorvel", "--crashinfo=", "x"}, true, "Korvel"},
      {{"korvel", "--crash-report", "--pid=", "PalvoKorvel", "--crashinfo="}, false, "Korvel"},
      {{"korvel", "--crash-report", "--pid=", "PalvoKorvel", "--crashinfo=", "x", "y"}, false, "Korvel"},
      {{"korvel", "--boot-origin=tray"}, false, "tray"},
      {{"korvel", "--boot-origin = tray --other"}, false, "tray"},
      {{"korvel", "--boot-origin", "tray"}, false, "Korvel"},
      {{"korvel"}, false, "Korvel"},
  };
  for (Case c : cases) {
    std::vector<char*> argv = argv_of(c.args);
    const int argc = static_cast<int>(c.args.size());
    EXPECT_EQ(is_crash_report_command_line(argc, argv.data()), c.reporter) << c.args.size();
    EXPECT_EQ(boot_origin_of(argc, argv.data()), c.origin);
  }
}

// In a child process: the window records the quadrants until a SIGTERM; the marker file says
// that the recording runs.
[[noreturn]] void record_until_terminated(const std::string& marker) {
  XInitThreads();
  QApplication& app = qt_test_app();
  Korvel window;
  window.show();
  QuadrantWidget quadrants;
  quadrants.setGeometry(200, 150, 322, 242);
  quadrants.show();
  CutScreenDlg* frame = window.findChild<CutScreenDlg*>();
  controlbar* bar = window.findChild<controlbar*>();
  frame->setGeometry(196, 146, 330, 250);
  QMetaObject::invokeMethod(&window, "slot_confirm_select_area");
  QTimer::singleShot(500, bar, &controlbar::slot_select);
  QObject::connect(bar, &controlbar::sig_refresh_time, [&](const QString& time) {
    if (time == QStringLiteral("00:00:01")) qx::utils::write_file("1", 1, marker, false);
  });
  run_until_quit_or_signal(&app);
  ::_exit(3);  // only a signal should end this process
}

TEST(KorvelSessionEnd, ASigtermWhileRecordingLeavesAFinishedFile) {
  if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
  // A forked child would share the parent's connection to the X server.
  if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "the child must start from a process without Qt";
  UsageService usage;
  TempDir out;
  write_settings({{QStringLiteral("desktop_path"), QString::fromStdString(out.path())},
                  {QStringLiteral("desktop_filetype"), 1}});
  const std::string marker = out.file("recording");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) record_until_terminated(marker);
  ASSERT_TRUE(poll_until([&] { return qx::utils::path_exists(marker); }, 30000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ::kill(child, SIGTERM);
  const int status = wait_end(child, 30000);
  if (status == -1) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  std::set<std::string> files = files_in(out.path());
  files.erase("recording");
  ASSERT_EQ(files.size(), 1u);
  const std::string path = qx::utils::path_join(out.path(), *files.begin());
  ProgramResult r = run_program({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                 "default=noprint_wrappers=1:nokey=1", path});
  EXPECT_GE(std::atof(r.out.c_str()), 1.5) << "an unfinished MP4 has no duration";
}

}  // namespace
}  // namespace palvo::test
