#include "framework/process/process.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "tests/framework/process/probe_runner.h"
#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

using namespace std::chrono_literals;
using palvo::test::TempDir;

struct Record {
  pid_t pid = 0;
  pid_t ppid = 0;
  std::string stdout_target;
  std::vector<std::string> args;
};

// Waits for the probe's record file.
Record read_record(const std::string& path) {
  Record r;
  for (int i = 0; i < 500 && !path_exists(path); ++i) std::this_thread::sleep_for(10ms);
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("pid=", 0) == 0) r.pid = std::atoi(line.c_str() + 4);
    if (line.rfind("ppid=", 0) == 0) r.ppid = std::atoi(line.c_str() + 5);
    if (line.rfind("stdout=", 0) == 0) r.stdout_target = line.substr(7);
    if (line.rfind("arg=", 0) == 0) r.args.push_back(line.substr(4));
  }
  return r;
}

// True once the process is gone and reaped: a zombie still has its /proc entry.
bool gone(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    if (!path_exists("/proc/" + std::to_string(pid))) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("PALVO_PROBE_RECORD", record_.c_str(), 1); }
  void TearDown() override {
    ::unsetenv("PALVO_PROBE_RECORD");
    ::unsetenv("PALVO_PROBE_SLEEP_MS");
  }
  // A copy of the probe under another name in a folder of its own.
  std::string copy_probe(const std::string& name) {
    std::string path = dir_.file("bin/" + name);
    EXPECT_EQ(copy_file(PALVO_PROCESS_PROBE, path), 0);
    ::chmod(path.c_str(), 0755);
    return path;
  }

  TempDir dir_;
  std::string record_ = dir_.file("record.txt");
};

TEST_F(ProcessTest, ExactPathGetsTheArgumentsUnsplit) {
  ASSERT_EQ(run_process(PALVO_PROCESS_PROBE, {"a b", "--pid= 7", "\"q\""}, -1, false, false, false), 0);
  Record r = read_record(record_);
  EXPECT_EQ(r.ppid, ::getpid());
  EXPECT_EQ(r.args, (std::vector<std::string>{PALVO_PROCESS_PROBE, "a b", "--pid= 7", "\"q\""}));
  EXPECT_NE(r.stdout_target, "/dev/null");
  EXPECT_TRUE(gone(r.pid));
}

TEST_F(ProcessTest, BareNameTriesTheCurrentFolderThenPath) {
  std::string copy = copy_probe("palvo-probe-copy");
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  char old_cwd[4096];
  ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);

  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);  // not in the current folder, not in PATH
  EXPECT_EQ(run_process("palvo-probe-copy", {"x"}, -1, false, false, false), -2);

  ::setenv("PATH", (dir_.file("bin") + ":" + old_path).c_str(), 1);
  EXPECT_EQ(run_process("palvo-probe-copy", {"x"}, -1, false, true, false), 0);
  Record by_path = read_record(record_);
  EXPECT_EQ(by_path.args, (std::vector<std::string>{"palvo-probe-copy", "x"}));
  EXPECT_EQ(by_path.stdout_target, "/dev/null");  // hidden
  ::setenv("PATH", old_path.c_str(), 1);
  ::unlink(record_.c_str());

  ASSERT_EQ(::chdir(dir_.file("bin").c_str()), 0);  // in the current folder only
  EXPECT_EQ(run_process("palvo-probe-copy", {"y"}, -1, false, false, false), 0);
  EXPECT_EQ(read_record(record_).args, (std::vector<std::string>{"palvo-probe-copy", "y"}));
  ::unlink(record_.c_str());

  // Empty app: the first argument is the program.
  EXPECT_EQ(run_process("", {copy, "z"}, -1, false, false, false), 0);
  EXPECT_EQ(read_record(record_).args, (std::vector<std::string>{copy, "z"}));
  ::unlink(record_.c_str());
  EXPECT_EQ(run_process_w(L"./palvo-probe-copy", {L"\u00e9t\u00e9"}, -1), 0);
  EXPECT_EQ(read_record(record_).args, (std::vector<std::string>{"./palvo-probe-copy", "\xc3\xa9t\xc3\xa9"}));
  ASSERT_EQ(::chdir(old_cwd), 0);
}

TEST_F(ProcessTest, MissingProgramFailsAtOnce) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_process("/no/such/program", {}, 5000, false, false, false), -2);
  EXPECT_EQ(run_process("", {"palvo-no-such-program"}, 5000, true, true, true), -2);
  EXPECT_EQ(run_process("", {}, 5000, false, false, false), -2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms) << "a failed start must not wait";
  EXPECT_EQ(run_elevated(PALVO_PROCESS_PROBE, {}, 0), -EPERM);
}

TEST_F(ProcessTest, ShortWaitOnALongChildReturnsAndTheChildIsReapedLater) {
  ::setenv("PALVO_PROBE_SLEEP_MS", "5000", 1);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_process(PALVO_PROCESS_PROBE, {}, 100, false, false, false), 0);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 90ms);
  EXPECT_LT(waited, 3000ms);
  Record r = read_record(record_);
  ASSERT_GT(r.pid, 0);
  EXPECT_TRUE(path_exists("/proc/" + std::to_string(r.pid)));
  ::kill(r.pid, SIGKILL);
  EXPECT_TRUE(gone(r.pid)) << "left as a zombie";

  ::setenv("PALVO_PROBE_SLEEP_MS", "50", 1);
  ::unlink(record_.c_str());
  ASSERT_EQ(run_process(PALVO_PROCESS_PROBE, {}, 0, false, false, false), 0);
  EXPECT_TRUE(gone(read_record(record_).pid));
}

// The exit status reaches the watcher once the program has ended; a program that cannot start
// reports at once and its watcher never runs.
TEST_F(ProcessTest, AWatchedProgramHandsOnItsExitStatus) {
  struct Case {
    std::vector<std::string> command;
    int started;
    int exit_code;
  } cases[] = {
      {{"sh", "-c", "exit 0"}, 0, 0},
      {{"sh", "-c", "exit 3"}, 0, 3},
      {{"/no/such/program"}, -2, -1},
  };
  for (const Case& c : cases) {
    auto ended = std::make_shared<std::promise<int>>();
    std::future<int> status = ended->get_future();
    const std::vector<std::string> args(c.command.begin() + 1, c.command.end());
    EXPECT_EQ(run_process_watched(c.command[0], args, [ended](int s) { ended->set_value(s); }), c.started)
        << c.command.back();
    if (c.started != 0) continue;
    ASSERT_EQ(status.wait_for(30s), std::future_status::ready) << c.command.back();
    const int s = status.get();
    ASSERT_TRUE(WIFEXITED(s)) << c.command.back();
    EXPECT_EQ(WEXITSTATUS(s), c.exit_code) << c.command.back();
  }
}

// A watcher that throws is traced as the reaper's fault and goes no further; the program is
// reaped all the same.
TEST_F(ProcessTest, AWatcherThatThrowsIsTracedAndTheProgramStillReaped) {
  palvo::test::TraceCapture trace;
  auto told = std::make_shared<std::atomic<int>>(0);
  ASSERT_EQ(run_process_watched(PALVO_PROCESS_PROBE, {},
                                [told](int) {
                                  ++*told;
                                  throw std::runtime_error("the watcher failed");
                                }),
            0);
  const std::string line = "PALVO::THREAD::ChildReaper failed: the watcher failed\n";
  for (int i = 0; i < 1000 && trace.text().find(line) == std::string::npos; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_NE(trace.text().find(line), std::string::npos) << trace.text();
  EXPECT_EQ(told->load(), 1);
  EXPECT_TRUE(gone(read_record(record_).pid));
}

TEST_F(ProcessTest, KillOnJobCloseEndsTheChildWithItsStarter) {
  ::setenv("PALVO_PROBE_SLEEP_MS", "10000", 1);
  int result = -1;
  Record r;
  // The starter ends once the child has written its record.
  std::thread starter([&] {
    result = run_process(PALVO_PROCESS_PROBE, {}, 0, true, false, true);
    if (result == 0) r = read_record(record_);
  });
  starter.join();
  ASSERT_EQ(result, 0);
  ASSERT_GT(r.pid, 0);
  EXPECT_TRUE(gone(r.pid));
}

TEST_F(ProcessTest, ParentNamesAndCommandLines) {
  palvo::test::ProbeRun probe({"--parent-name"});
  std::string own_name = get_module_file_name();
  EXPECT_EQ(probe.line(), own_name);
  EXPECT_EQ(probe.line(), own_name);

  ::setenv("PALVO_PROBE_SLEEP_MS", "10000", 1);
  ASSERT_EQ(run_process(PALVO_PROCESS_PROBE, {"one", "two three"}, 0, false, false, false), 0);
  Record r = read_record(record_);
  EXPECT_EQ(read_process_command_line(r.pid), L"" PALVO_PROCESS_PROBE " one two three");
  ::kill(r.pid, SIGKILL);
  EXPECT_TRUE(gone(r.pid));
  EXPECT_EQ(read_process_command_line(r.pid), L"");
}

TEST_F(ProcessTest, KillByNameStopsAtTheMarkerAndSparesOthers) {
  std::string name = "palvo-kill-" + std::to_string(::getpid());
  std::string copy = copy_probe(name);
  ::setenv("PALVO_PROBE_SLEEP_MS", "20000", 1);
  std::map<std::string, pid_t> pids;
  for (const char* which : {"first", "marked", "last"}) {
    std::string rec = dir_.file(std::string(which) + ".txt");
    ::setenv("PALVO_PROBE_RECORD", rec.c_str(), 1);
    std::vector<std::string> args{which};
    if (std::string(which) == "marked") args.push_back("--keep-me");
    ASSERT_EQ(run_process(copy, args, 0, false, false, false), 0);
    pids[which] = read_record(rec).pid;
  }
  ::setenv("PALVO_PROBE_RECORD", record_.c_str(), 1);
  ASSERT_LT(pids["first"], pids["marked"]);
  ASSERT_LT(pids["marked"], pids["last"]);
  ::unsetenv("PALVO_PROBE_SLEEP_MS");
  palvo::test::ProbeRun bystander({"--hold-instance", "palvo-bystander"});  // another name: stays
  ASSERT_EQ(bystander.line(), "0");

  EXPECT_EQ(kill_processes_by_name(get_module_path(), nullptr), 0);  // ourselves: nothing
  EXPECT_EQ(kill_processes_by_name("/elsewhere/" + name, L"--keep-me"), 0);
  EXPECT_TRUE(gone(pids["first"]));
  EXPECT_TRUE(path_exists("/proc/" + std::to_string(pids["marked"])));
  EXPECT_TRUE(path_exists("/proc/" + std::to_string(pids["last"])));

  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(kill_processes_by_name(name, nullptr), 0);
  EXPECT_TRUE(gone(pids["marked"]));
  EXPECT_TRUE(gone(pids["last"]));
  EXPECT_TRUE(path_exists("/proc/" + std::to_string(bystander.pid()))) << "another program was touched";
}

}  // namespace
}  // namespace qx::utils
