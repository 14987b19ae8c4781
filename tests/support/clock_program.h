#pragma once
// A clock of another program's (xclock, ticking each second) on the display that DISPLAY names, as
// users keep one on the desktop: a window that draws itself anew while ours come and go.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRect>

#include <cstdlib>
#include <string>

#include "tests/support/quiet_child.h"

namespace palvo::test {

class ClockProgram {
 public:
  explicit ClockProgram(const QRect& area) {
    const std::string geometry = std::to_string(area.width()) + "x" + std::to_string(area.height()) + "+" +
                                 std::to_string(area.x()) + "+" + std::to_string(area.y());
    pid_ = start_quiet_child({"xclock", "-update", "1", "-geometry", geometry.c_str(), nullptr});
  }
  ~ClockProgram() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  ClockProgram(const ClockProgram&) = delete;
  ClockProgram& operator=(const ClockProgram&) = delete;

  // Whether its window is on the screen.
  static bool shown() { return std::system("xdotool search --onlyvisible --class XClock >/dev/null 2>&1") == 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace palvo::test
