#include "framework/process/single_instance.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/framework/process/probe_runner.h"

namespace qx::utils {
namespace {

using palvo::test::ProbeRun;

TEST(SingleInstanceTest, SecondProcessIsRefusedWhileTheFirstHoldsIt) {
  SingleInstance guard;
  EXPECT_EQ(guard.probe("", "PalvoKorvelCapture"), -1);
  {
    ProbeRun holder({"--hold-instance", "PalvoKorvelCapture"});
    ASSERT_EQ(holder.line(), "0");
    EXPECT_EQ(guard.probe("", "PalvoKorvelCapture"), 0);
    EXPECT_EQ(guard.create("", "PalvoKorvelCapture"), -1);
    holder.kill();  // SIGKILL: the kernel drops the lock
  }
  EXPECT_EQ(guard.probe("", "PalvoKorvelCapture"), -1);
  EXPECT_EQ(guard.create("", "PalvoKorvelCapture"), 0);
  EXPECT_EQ(guard.probe("", "PalvoKorvelCapture"), 0);

  ProbeRun refused({"--hold-instance", "PalvoKorvelCapture"});
  EXPECT_EQ(refused.line(), "-1");
  int status = refused.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);

  EXPECT_EQ(guard.release("", "PalvoKorvelCapture"), 0);
  EXPECT_EQ(guard.release("", "PalvoKorvelCapture"), 0);
  ProbeRun after_release({"--hold-instance", "PalvoKorvelCapture"});
  EXPECT_EQ(after_release.line(), "0");
}

TEST(SingleInstanceTest, TheGuardIsOnePerProcessAndRefusesBadNames) {
  SingleInstance* guard = SingleInstance::instance();
  EXPECT_EQ(guard, SingleInstance::instance());
  EXPECT_EQ(guard->create("", "PalvoKorvelCapture"), 0);
  EXPECT_EQ(guard->create("", "PalvoKorvelCapture"), 0);  // already ours
  EXPECT_EQ(guard->release("", "PalvoKorvelCapture"), 0);
  EXPECT_EQ(guard->create("", "../escape"), -1);
  EXPECT_EQ(guard->create("", ""), -1);
}

}  // namespace
}  // namespace qx::utils
