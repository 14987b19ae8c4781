// A thread's body that throws is caught, traced under the thread's name and handed to its owner;
// the program goes on.

#include "framework/system/guarded_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace palvo::test {
namespace {

TEST(GuardedThread, AThrowIsTracedAndHandedToTheOwner) {
  struct Case {
    const char* what;
    std::function<void()> body;
    const char* told;  // "" when the body ends normally
  };
  const Case cases[] = {
      {"a standard exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"anything else", [] { throw 42; }, "an exception of no standard type"},
      {"no throw", [] {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TraceCapture trace;
    std::vector<std::string> told;
    std::thread thread = qx::utils::start_guarded_thread("TestBody", c.body,
                                                         [&](const std::string& what) { told.push_back(what); });
    thread.join();
    if (*c.told == '\0') {
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(trace.text(), "");
    } else {
      EXPECT_EQ(told, std::vector<std::string>{c.told});
      EXPECT_EQ(trace.text(), std::string("PALVO::THREAD::TestBody failed: ") + c.told + "\n");
    }
  }
}

TEST(GuardedThread, AnOwnerThatThrowsToIsTracedAndContained) {
  TraceCapture trace;
  const bool ended_normally = qx::utils::run_guarded(
      "TestBody", [] { throw std::runtime_error("first"); },
      [](const std::string&) { throw std::runtime_error("second"); });
  EXPECT_FALSE(ended_normally);
  EXPECT_NE(trace.text().find("TestBody failed: first"), std::string::npos) << trace.text();
  EXPECT_NE(trace.text().find("telling its owner failed too: second"), std::string::npos) << trace.text();
}

}  // namespace
}  // namespace palvo::test
