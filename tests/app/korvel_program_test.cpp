// The korvel executable: one instance per session, a new start after a killed one, the crash
// handler's relaunch line, and a session end (SIGTERM) while recording.

#include <spawn.h>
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
#include "framework/identity/peer_block.h"
#include "framework/process/single_instance.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "platform/window_socket.h"
#include "tests/app/fake_programs.h"
#include "tests/app/korvel_fixture.h"
#include "tests/support/user_namespace.h"
// After the fixture: Xlib comes last.
#include "tests/app/desktop_helpers.h"

extern char** environ;

namespace palvo::test {
namespace {

constexpr char kInstance[] = "PalvoKorvelCapture";

pid_t start_program(const std::vector<std::string>& extra = {}, const std::string& stderr_path = "/dev/null") {
  std::vector<std::string> args = {KORVEL_EXECUTABLE};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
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
  pid_t run(const std::vector<std::string>& extra = {}, const std::string& stderr_path = "/dev/null") {
    const pid_t pid = start_program(extra, stderr_path);
    if (pid > 0) started_.push_back(pid);
    return pid;
  }
  void forget(pid_t pid) { started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end()); }

  PrivateXServer x_;
  UsageService usage_;
  TempDir out_;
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

// In normal use the program says nothing on stderr: its style sheets parse, and FFmpeg's lines
// (the encoders' settings and statistics) go to the trace, here a file.
TEST_F(KorvelProgram, ARecordingSaysNothingOnStderrAndFfmpegSpeaksInTheTrace) {
  const std::string said_path = out_.file("stderr.txt");
  const std::string trace_path = out_.file("trace.txt");
  const char* trace_to_stderr = std::getenv("PALVO_TRACE");
  const std::string kept_flag = trace_to_stderr != nullptr ? trace_to_stderr : "";
  ::unsetenv("PALVO_TRACE");
  ::setenv("PALVO_TRACE_FILE", trace_path.c_str(), 1);
  const pid_t pid = run({}, said_path);
  ::unsetenv("PALVO_TRACE_FILE");
  if (trace_to_stderr != nullptr) ::setenv("PALVO_TRACE", kept_flag.c_str(), 1);
  auto trace_holds = [&](const char* text) { return read_text(trace_path).find(text) != std::string::npos; };

  ASSERT_TRUE(poll_until([] { return has_window_titled("PalvoKorvelCapture"); }, 20000));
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
  files.erase("stderr.txt");
  files.erase("trace.txt");
  EXPECT_EQ(files.size(), 1u) << "the recording";
  const std::string said = read_text(said_path);
  EXPECT_EQ(said.find("QCssParser"), std::string::npos) << said;
  EXPECT_FALSE(std::regex_search(said, std::regex(R"(\[[^\]\n]+ @ 0x[0-9a-f]+\])"))) << said;
  EXPECT_EQ(said, "");
  // x264 tells its settings when it opens.
  EXPECT_TRUE(trace_holds("PALVO::FFmpeg::[libx264 @ 0x"));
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
