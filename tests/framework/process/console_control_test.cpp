#include "framework/process/console_control.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/process_end.h"
#include "tests/support/test_env.h"

namespace qx::utils {
namespace {

TEST(ConsoleControlTest, ControlEventsCallTheStopCallbackAndPassOn) {
  int stops = 0;
  bool ran = false;
  EXPECT_EQ(run_with_console_handler([&] { ran = true; }, [&] { ++stops; }), 0);
  EXPECT_TRUE(ran);
  for (int event : {kCtrlC, kCtrlBreak, kCtrlClose, kCtrlLogoff, kCtrlShutdown}) {
    EXPECT_FALSE(console_ctrl_handler(event));
  }
  EXPECT_EQ(stops, 5);
  EXPECT_FALSE(console_ctrl_handler(3));
  EXPECT_FALSE(console_ctrl_handler(7));
  EXPECT_EQ(stops, 5);
  EXPECT_THROW(run_with_console_handler(std::function<void()>(), [] {}), std::bad_function_call);
}

TEST(ConsoleControlTest, SignalReachesTheCallbackOnTheWatcherThenEndsTheProcess) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::atomic<bool> stopped{false};
    run_with_console_handler(
        [&] {
          ::kill(::getpid(), SIGTERM);
          for (int i = 0; i < 500 && !stopped; ++i) ::usleep(10000);
          ::usleep(2000000);  // the signal's default action ends us meanwhile
        },
        [&] {
          (void)!::write(report[1], "stop", 4);
          stopped = true;
        });
    ::_exit(0);
  }
  ::close(report[1]);
  char text[8] = {};
  EXPECT_EQ(::read(report[0], text, sizeof text), 4);
  EXPECT_STREQ(text, "stop");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ::close(report[0]);
}

// A fault of the stop callback or of the clean-up on the watcher's thread is traced, and the
// signal still ends the process as asked (not std::terminate's abort).
TEST(ConsoleControlTest, AFaultOnTheWatcherIsTracedAndTheSignalStillTakesItsCourse) {
  struct Case {
    const char* where;
    bool stop_throws;
    const char* line;
  };
  const Case cases[] = {
      {"the stop callback", true, "PALVO::THREAD::SignalWatcher failed: the stop failed\n"},
      {"the clean-up", false, "PALVO::THREAD::ProcessEnd failed: the clean-up failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const palvo::test::ChildEnd end = palvo::test::run_in_traced_child([&] {
      if (!c.stop_throws) qx::platform::at_process_end([] { throw std::runtime_error("the clean-up failed"); });
      run_with_console_handler(
          [] {
            ::kill(::getpid(), SIGTERM);
            ::usleep(5000000);  // the signal's default action ends us meanwhile
          },
          [&] {
            if (c.stop_throws) throw std::runtime_error("the stop failed");
          });
    });
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGTERM) << end.status;
    EXPECT_NE(end.trace.find(c.line), std::string::npos) << end.trace;
  }
}

TEST(ConsoleControlTest, TitleGoesToATerminalOnly) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int saved = ::dup(STDOUT_FILENO);
  ::dup2(terminal, STDOUT_FILENO);
  EXPECT_EQ(set_console_title(nullptr), 0);
  EXPECT_EQ(set_console_title("Rec\x07ording"), 0);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  const std::string expected = "\033]0; Palvo Console Window \007\033]0;Rec ording\007";
  std::string got;
  // The terminal may hand the two writes over in pieces.
  for (pollfd p{master, POLLIN, 0}; got.size() < expected.size() && ::poll(&p, 1, 2000) == 1;) {
    char buffer[256];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, expected);
  ::close(terminal);
  ::close(master);
  EXPECT_EQ(open_console(), 0);
  EXPECT_EQ(close_console(), 0);
}

}  // namespace
}  // namespace qx::utils
