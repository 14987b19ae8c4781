// A thread's body that throws is caught, traced under the thread's name and handed to its owner;
// the program goes on.

#include "framework/system/guarded_thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/guarded_call.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/test_env.h"

namespace palvo::test {
namespace {

// A fault whose text is too long to be copied into a string without memory.
struct DeviceGone : std::exception {
  const char* what() const noexcept override { return "the sound device went away mid-read"; }
};

// The owner of a thread, told of its fault without memory of its own.
struct Owner {
  int told = 0;
  char what[qx::platform::ExceptionText::kCapacity] = "";
  void hear(const char* text) {
    ++told;
    std::snprintf(what, sizeof what, "%s", text);
  }
};

// Also while memory runs out on the thread: the owner hears of the fault, and telling it asks for
// no memory (the allocations that fail are the body's own).
TEST(GuardedThread, AThrowIsTracedAndHandedToTheOwner) {
  struct Case {
    const char* what;
    std::function<void()> body;
    bool memory_runs_out;
    const char* told;  // "" when the body ends normally
    int allocations_failed;
  };
  const Case cases[] = {
      {"a standard exception", [] { throw std::runtime_error("disk on fire"); }, false, "disk on fire", 0},
      {"anything else", [] { throw 42; }, false, "an exception of no standard type", 0},
      {"no throw", [] {}, false, "", 0},
      {"memory running out in the body", [] { throw std::runtime_error("disk on fire"); }, true, "std::bad_alloc", 1},
      {"a long text while memory is out", [] { throw DeviceGone(); }, true, "the sound device went away mid-read", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.memory_runs_out && !FailingAllocations::available()) continue;
    FixedTrace trace;
    Owner owner;
    std::optional<FailingAllocations> out_of_memory;
    // Memory runs out on the guarded thread only, by its name, which no other thread takes (a new
    // thread starts with its maker's).
    if (c.memory_runs_out)
      out_of_memory.emplace(AllocationFault{AllocationFault::Thread::named, "FaultyBody", 0, AllocationFault::kEvery});
    std::thread thread =
        qx::utils::start_guarded_thread("FaultyBody", c.body, [&](const char* what) { owner.hear(what); });
    thread.join();
    if (out_of_memory) EXPECT_EQ(out_of_memory->failed(), c.allocations_failed);
    out_of_memory.reset();
    if (*c.told == '\0') {
      EXPECT_EQ(owner.told, 0);
      EXPECT_EQ(trace.text(), "");
    } else {
      EXPECT_EQ(owner.told, 1);
      EXPECT_STREQ(owner.what, c.told);
      EXPECT_EQ(trace.text(), std::string("PALVO::THREAD::FaultyBody failed: ") + c.told + "\n");
    }
  }
}

TEST(GuardedThread, AnOwnerThatThrowsToIsTracedAndContained) {
  TraceCapture trace;
  const bool ended_normally = qx::utils::run_guarded(
      "TestBody", [] { throw std::runtime_error("first"); }, [](const char*) { throw std::runtime_error("second"); });
  EXPECT_FALSE(ended_normally);
  EXPECT_NE(trace.text().find("TestBody failed: first"), std::string::npos) << trace.text();
  EXPECT_NE(trace.text().find("telling its owner failed too: second"), std::string::npos) << trace.text();
}

}  // namespace
}  // namespace palvo::test
