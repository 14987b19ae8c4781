#pragma once
// X errors for tests: a request the server refuses, and the count of the errors that no trap
// expected (platform/x11/x_error_trap.h), which each write a trace line.

#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace palvo::test {

// No such pixmap: BadPixmap.
inline void send_failing_request(Display* display) { XFreePixmap(display, 0x7fffff); }

inline long traced_x_errors(const TraceCapture& trace) {
  const std::vector<std::string> lines = trace.lines();
  return std::count_if(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.find("PALVO::X11::error") != std::string::npos; });
}

}  // namespace palvo::test
