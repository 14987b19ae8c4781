#pragma once
// A test whose process must be set up unlike the others' (an X server of another size, declared
// monitors, X resources, a scaled toolkit) runs in a process of its own: the toolkit and its X
// connection are made once per process. The test starts this test program again for itself
// alone; in that copy in_own_process() holds and the test's body runs, and the first process
// takes the copy's result as the test's.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

extern char** environ;

namespace palvo::test {

constexpr char kOwnProcessVariable[] = "PALVO_TEST_OWN_PROCESS";

inline bool in_own_process() {
  return std::getenv(kOwnProcessVariable) != nullptr;
}

// Runs the current test in a copy of this program and fails it with the copy's output when the
// copy fails, or does not end within `timeout_ms`.
inline void run_in_own_process(int timeout_ms = 240000) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  TempDir folder;
  const std::string output = folder.file("output");
  std::vector<std::string> environment = {std::string(kOwnProcessVariable) + "=1"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind(std::string(kOwnProcessVariable) + "=", 0) != 0) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter_argument = filter;
  char* argv[] = {program.data(), filter_argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0) << "the test program could not be started again";

  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(ended) << "the test in its own process did not end:\n" << text.str();
  if (ended && text.str().find("[  SKIPPED ] 1 test") != std::string::npos)
    GTEST_SKIP() << "skipped in its own process:\n" << text.str();
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              text.str().find("[  PASSED  ] 1 test.") != std::string::npos)
      << "the test in its own process:\n"
      << text.str();
}

}  // namespace palvo::test
