// The test entry point names each skipped case where CTest's summary shows it, also when the
// CTest test that ran the case ran others that passed.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace palvo::test {
namespace {

// Run only by the test below, in a copy of this program.
TEST(TestMain, DISABLED_Skips) { GTEST_SKIP() << "skipped on purpose"; }
TEST(TestMain, DISABLED_Passes) { SUCCEED(); }

TEST(TestMain, CTestsSummaryNamesEachSkippedCase) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  TempDir dir;
  // One CTest test that runs both cases, as a test program or a shard of one does.
  std::ofstream(dir.file("CTestTestfile.cmake"))
      << "add_test(cases \"" << self << "\" --gtest_also_run_disabled_tests \"--gtest_filter=TestMain.DISABLED_*\")\n"
      << "set_tests_properties(cases PROPERTIES LABELS support)\n";
  const std::string summary = command_output(std::string(PALVO_CTEST_COMMAND) + " --test-dir " + dir.path());
  EXPECT_NE(summary.find("100% tests passed, 0 tests failed out of 1"), std::string::npos) << summary;
  EXPECT_TRUE(std::regex_search(summary, std::regex("\nskipped: TestMain\\.DISABLED_Skips +=")))
      << summary;
  EXPECT_EQ(summary.find("DISABLED_Passes"), std::string::npos) << summary;
}

}  // namespace
}  // namespace palvo::test
