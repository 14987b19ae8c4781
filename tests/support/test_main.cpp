// Test entry point: gives each test a private home so nothing touches the user's data, and no
// test sees what an earlier one in the same process left there (settings, sockets, locks).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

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

// ctest runs one test per process, where the home made at the start is already fresh; a run of
// the whole binary gets a new one before every test after the first.
class FreshHomePerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (started_++ > 0) isolate_environment();
  }
  int started_ = 0;
};

}  // namespace

const std::string& isolated_home() { return g_home->path(); }

}  // namespace palvo::test

int main(int argc, char** argv) {
  // A test that crashed inside a window restarts this program as the crash reporter: that run
  // must not run the whole suite again.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--crash-report") return 0;
  ::testing::InitGoogleTest(&argc, argv);
  palvo::test::isolate_environment();
  ::testing::UnitTest::GetInstance()->listeners().Append(new palvo::test::FreshHomePerTest);
  int result = RUN_ALL_TESTS();
  palvo::test::g_home.reset();
  return result;
}
