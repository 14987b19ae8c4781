// What a C library's callback runs guarded: a fault is traced and answered with the failure value,
// also while memory keeps running out, so that nothing is ever thrown into the library.

#include "platform/guarded_call.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/failing_allocations.h"
#include "tests/support/test_env.h"

namespace qx::platform {
namespace {

using palvo::test::FixedTrace;

// Needs memory, which the optimizer may not leave out: the block is written through.
int allocating_body() {
  std::vector<char> block(100);
  volatile char* first = block.data();
  *first = 1;
  return *first;
}

// Memory runs out in the body and keeps running out while the fault is traced: the callback still
// answers with its failure value, and the line reaches a trace that can take it without memory.
// A trace hook that needs memory loses the line, and the answer stands all the same.
TEST(GuardedCall, AFaultWhileMemoryKeepsRunningOutIsAnsweredAndTraced) {
  if (!palvo::test::FailingAllocations::available()) GTEST_SKIP() << "the sanitizer owns operator new";
  palvo::test::AllocationFault always;
  always.count = palvo::test::AllocationFault::kEvery;
  {
    FixedTrace trace;
    int answer = 0;
    bool ended_normally = true;
    {
      palvo::test::FailingAllocations out_of_memory(always);
      answer = call_traced("Probe", -1, allocating_body);
      ended_normally = run_traced("Probe", allocating_body);
      EXPECT_GE(out_of_memory.failed(), 2);
    }
    EXPECT_EQ(answer, -1);
    EXPECT_FALSE(ended_normally);
    EXPECT_EQ(trace.text(),
              "PALVO::THREAD::Probe failed: std::bad_alloc\nPALVO::THREAD::Probe failed: std::bad_alloc\n");
  }
  palvo::test::TraceCapture allocating_trace;
  {
    palvo::test::FailingAllocations out_of_memory(always);
    EXPECT_EQ(call_traced("Probe", -1, allocating_body), -1);
  }
  EXPECT_EQ(allocating_trace.text(), "");
}

// A fault's text longer than the fixed buffer reaches the caller cut, and the trace as one line.
TEST(GuardedCall, ALongTextIsCutAndItsTraceLineStillEnds) {
  palvo::test::TraceCapture trace;
  ExceptionText what;
  EXPECT_FALSE(run_traced(
      "Probe", [] { throw std::runtime_error(std::string(3000, 'x')); }, &what));
  const std::string kept(ExceptionText::kCapacity - 1, 'x');
  EXPECT_EQ(what.c_str(), kept);
  EXPECT_EQ(trace.text(), "PALVO::THREAD::Probe failed: " + kept + "\n");
}

}  // namespace
}  // namespace qx::platform
