// The work run at the process's end: a piece that throws is traced, the pieces after it still
// run, and the process ends as it asked to, not by std::terminate's abort.

#include "platform/process_end.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/trace_sink.h"
#include "tests/support/test_env.h"

namespace qx::platform {
namespace {

TEST(ProcessEnd, AFailingPieceIsTracedAndTheRestStillRunsAtExit) {
  const palvo::test::ChildEnd end = palvo::test::run_in_traced_child([] {
    // The latest added runs first.
    at_process_end([] { trace_write("added first, ran\n"); });
    at_process_end([] { throw std::runtime_error("the clean-up failed"); });
    std::exit(3);
  });
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 3) << end.status;
  EXPECT_EQ(end.trace, "PALVO::THREAD::ProcessEnd failed: the clean-up failed\nadded first, ran\n");
}

}  // namespace
}  // namespace qx::platform
