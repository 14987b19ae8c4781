// The X error trap on the test display: it takes the errors of its own connection's requests sent
// while it lives, and no other: not another connection's, on this thread or another, nor those of
// requests sent before it began, which are traced as every error no trap expects. Traps inside
// traps each keep their own, and so do the traps of two threads at once.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

#include "platform/x11/x_display.h"
#include "platform/x11/x_error_trap.h"
#include "tests/support/test_env.h"
#include "tests/support/x_errors.h"

namespace qx::platform::x11 {
namespace {

using palvo::test::send_failing_request;
using palvo::test::traced_x_errors;

class XErrorTrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the test display (scripts/test-services.sh)";
    ASSERT_TRUE(mine_);
    ASSERT_TRUE(other_);
  }

  palvo::test::TraceCapture trace_;
  XDisplay mine_;
  XDisplay other_;
};

TEST_F(XErrorTrapTest, TakesTheErrorsOfItsRequestsUpToItsEnd) {
  {
    XErrorTrap trap(mine_.get());
    XSync(mine_.get(), False);
    EXPECT_FALSE(trap.caught());
    send_failing_request(mine_.get());
    EXPECT_TRUE(trap.caught());
  }
  {
    // Not asked: its end waits for the answer all the same.
    XErrorTrap trap(mine_.get());
    send_failing_request(mine_.get());
  }
  XSync(mine_.get(), False);
  EXPECT_EQ(traced_x_errors(trace_), 0) << trace_.text();
  // Once it is gone, an error is traced again, and the connection goes on.
  send_failing_request(mine_.get());
  XSync(mine_.get(), False);
  EXPECT_EQ(traced_x_errors(trace_), 1) << trace_.text();
  EXPECT_NE(XDefaultScreenOfDisplay(mine_.get()), nullptr);
}

// Each error comes while the trap on `mine` waits for the server; the trap must leave it alone
// (it is traced) and still take its own connection's error after it.
TEST_F(XErrorTrapTest, LeavesOtherConnectionsErrorsAndThoseOfEarlierRequests) {
  const auto nothing = [](Display*, Display*) {};
  const struct {
    const char* what;
    std::function<void(Display* mine, Display* other)> before_the_trap;
    std::function<void(Display* mine, Display* other)> while_it_lives;
  } cases[] = {
      {"a request of its connection sent before it began, answered with its own",
       [](Display* mine, Display*) { send_failing_request(mine); }, [](Display* mine, Display*) { XNoOp(mine); }},
      {"another connection on this thread", nothing,
       [](Display*, Display* other) {
         send_failing_request(other);
         XSync(other, False);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    palvo::test::TraceCapture trace;
    c.before_the_trap(mine_.get(), other_.get());
    XErrorTrap trap(mine_.get());
    c.while_it_lives(mine_.get(), other_.get());
    EXPECT_FALSE(trap.caught());
    EXPECT_EQ(traced_x_errors(trace), 1) << trace.text();
    send_failing_request(mine_.get());
    EXPECT_TRUE(trap.caught());
  }
}

// Two threads, each with a connection and a trap of its own, whose requests fail at the same time:
// each trap takes its own connection's errors, and none goes to the trace; so too once the trap
// begun first has ended while the other one lives on.
TEST_F(XErrorTrapTest, TrapsOnTwoThreadsAtOnceEachTakeTheirOwnConnectionsErrors) {
  constexpr int kFailures = 50;
  const auto fail_one_by_one = [](Display* d) {
    for (int i = 0; i < kFailures; ++i) {
      send_failing_request(d);
      XSync(d, False);
    }
  };
  const auto reached = [](const std::shared_future<void>& step) {
    return step.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  };
  std::promise<void> first_began, second_began, first_ended;
  const std::shared_future<void> first_has_begun = first_began.get_future().share();
  const std::shared_future<void> second_has_begun = second_began.get_future().share();
  const std::shared_future<void> first_has_ended = first_ended.get_future().share();
  bool first_caught = false, second_caught = false;

  std::thread first([&] {
    XDisplay own;
    {
      XErrorTrap trap(own.get());
      first_began.set_value();
      EXPECT_TRUE(reached(second_has_begun));
      fail_one_by_one(own.get());
      first_caught = trap.caught();
    }
    first_ended.set_value();
  });
  std::thread second([&] {
    XDisplay own;
    EXPECT_TRUE(reached(first_has_begun));
    XErrorTrap trap(own.get());
    second_began.set_value();
    fail_one_by_one(own.get());
    second_caught = trap.caught();
    EXPECT_TRUE(reached(first_has_ended));
    send_failing_request(own.get());
    XSync(own.get(), False);
  });
  first.join();
  second.join();
  EXPECT_TRUE(first_caught);
  EXPECT_TRUE(second_caught);
  EXPECT_EQ(traced_x_errors(trace_), 0) << trace_.text();
}

// Traps inside traps: each takes the errors of the requests sent on its connection since it
// began, and the one begun last takes them first.
TEST_F(XErrorTrapTest, ATrapInsideAnotherTakesOnlyItsConnectionsErrorsSinceItBegan) {
  Display* d = mine_.get();
  {
    XErrorTrap outer(d);
    send_failing_request(d);
    {
      // The outer trap's error is answered while this one waits for the answer to its own request.
      XErrorTrap inner(d);
      XNoOp(d);
      EXPECT_FALSE(inner.caught());
    }
    EXPECT_TRUE(outer.caught());
  }
  {
    XErrorTrap outer(d);
    {
      XErrorTrap inner(d);
      send_failing_request(d);
      EXPECT_TRUE(inner.caught());
    }
    EXPECT_FALSE(outer.caught());
    send_failing_request(d);
    EXPECT_TRUE(outer.caught());
  }
  {
    // A trap on another connection begun inside leaves this connection's errors to the outer one.
    XErrorTrap outer(d);
    {
      XErrorTrap inner(other_.get());
      send_failing_request(d);
      XSync(d, False);
      EXPECT_FALSE(inner.caught());
    }
    EXPECT_TRUE(outer.caught());
  }
  EXPECT_EQ(traced_x_errors(trace_), 0) << trace_.text();
}

}  // namespace
}  // namespace qx::platform::x11
