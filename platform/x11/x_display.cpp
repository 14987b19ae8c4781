#include "platform/x11/x_display.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/trace_sink.h"

namespace qx::platform::x11 {
namespace {

std::atomic<unsigned long> g_errors{0};

// Xlib calls this from its C code: nothing in it throws.
int log_x_error(Display* display, XErrorEvent* event) noexcept {
  ++g_errors;
  char text[256] = "";
  XGetErrorText(display, event->error_code, text, sizeof text);
  char line[512];
  std::snprintf(line, sizeof line, "PALVO::X11::error %d (%s), request %d.%d, resource 0x%lx\n",
                static_cast<int>(event->error_code), text, static_cast<int>(event->request_code),
                static_cast<int>(event->minor_code), event->resourceid);
  trace_write(line);
  return 0;
}

}  // namespace

XDisplay::XDisplay(const char* name) {
  static std::once_flag handler_installed;
  std::call_once(handler_installed, [] { XSetErrorHandler(log_x_error); });
  display_ = XOpenDisplay(name);
}

XDisplay::~XDisplay() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

unsigned long x_error_count() { return g_errors.load(); }

}  // namespace qx::platform::x11
