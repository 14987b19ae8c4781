// Test entry point: gives each test a private home so nothing touches the user's data, and no
// test sees what an earlier one in the same process left there (settings, sockets, locks); keeps
// the process apart from the user's desktop session and, for a user other than root, in a user
// namespace of its own; names each skipped test where CTest's summary shows it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/apart_from_session.h"
#include "tests/support/own_process.h"
#include "tests/support/test_env.h"
#include "tests/support/user_namespace.h"

namespace palvo::test {
namespace {

std::unique_ptr<TempDir> g_home;

void make_folder(const std::string& path) { ::mkdir(path.c_str(), 0700); }

void isolate_environment() {
  g_home = std::make_unique<TempDir>();
  const std::string& home = g_home->path();
  const struct {
    const char* variable;
    const char* folder;
  } folders[] = {
      {"HOME", "home"},
      {"XDG_DATA_HOME", "home/.local/share"},
      {"XDG_CONFIG_HOME", "home/.config"},
      {"XDG_CACHE_HOME", "home/.cache"},
      {"PALVO_REGISTRY_DIR", "home/.config/palvo/registry"},
  };
  for (const auto& f : folders) {
    std::string path = home + "/" + f.folder;
    for (size_t pos = home.size() + 1; pos != std::string::npos;) {
      pos = path.find('/', pos + 1);
      make_folder(path.substr(0, pos));
    }
    ::setenv(f.variable, path.c_str(), 1);
  }
  ::setenv("PALVO_SERVICES_FILE", (home + "/home/.config/palvo/services.ini").c_str(), 1);
  // DISPLAY and PULSE_SERVER stay as the test run chose them; lock files and sockets go to a
  // private runtime folder.
  std::string runtime = home + "/runtime";
  make_folder(runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// A process runs many tests (the whole program or a GoogleTest shard of it, as CTest starts most
// of them) or one (a suite that gives each case a process of its own): the home made at the start
// is fresh for the first, and every test after it gets a new one.
class FreshHomePerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (started_++ > 0) isolate_environment();
  }
  int started_ = 0;
};

// CTest takes a label from a test's output for each line "<CTestLabel>...</CTestLabel>" and lists
// every label in its summary. A CTest test that runs many cases passes or fails as a whole, so a
// case that skipped would show nowhere but in the test's own output: it is named as a label
// "skipped: Suite.Case" instead. A copy of this program that runs one case for another
// (own_process.h) leaves the naming to it.
class SkipsForCTest : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    if (in_own_process()) return;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
      for (int j = 0; j < suite.total_test_count(); ++j) {
        const ::testing::TestInfo& test = *suite.GetTestInfo(j);
        if (test.should_run() && test.result()->Skipped())
          std::printf("<CTestLabel>skipped: %s.%s</CTestLabel>\n", suite.name(), test.name());
      }
    }
    std::fflush(stdout);
  }
};

}  // namespace

const std::string& isolated_home() { return g_home->path(); }

}  // namespace palvo::test

int main(int argc, char** argv) {
  // A test that crashed inside a window restarts this program as the crash reporter: that run
  // must not run the whole suite again.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--crash-report") return 0;
  // Before the first thread, which a process entering a namespace may not have.
  palvo::test::enter_user_namespace();
  palvo::test::keep_apart_from_session();
  ::testing::InitGoogleTest(&argc, argv);
  palvo::test::isolate_environment();
  ::testing::UnitTest::GetInstance()->listeners().Append(new palvo::test::FreshHomePerTest);
  ::testing::UnitTest::GetInstance()->listeners().Append(new palvo::test::SkipsForCTest);
  int result = RUN_ALL_TESTS();
  palvo::test::g_home.reset();
  return result;
}
