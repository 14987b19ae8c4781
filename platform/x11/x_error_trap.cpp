#include "platform/x11/x_error_trap.h"

#include <X11/Xlib.h>

#include <cstdio>

#include "platform/trace_sink.h"

namespace qx::platform::x11 {
namespace {

// The innermost trap of this thread; each links to the one it began inside.
thread_local XErrorTrap* t_innermost = nullptr;

}  // namespace

void install_x_error_handler() {
  // Xlib calls it from its C code: nothing in it throws.
  XSetErrorHandler([](Display* display, XErrorEvent* event) noexcept -> int {
    if (XErrorTrap::catch_error(display, event->serial)) return 0;
    char text[256] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    char line[512];
    std::snprintf(line, sizeof line, "PALVO::X11::error %d (%s), request %d.%d, resource 0x%lx\n",
                  static_cast<int>(event->error_code), text, static_cast<int>(event->request_code),
                  static_cast<int>(event->minor_code), event->resourceid);
    trace_write(line);
    return 0;
  });
}

XErrorTrap::XErrorTrap(Display* display, Answers answers)
    : display_(display),
      answers_(answers),
      first_request_(display != nullptr ? NextRequest(display) : 0),
      answered_before_(first_request_),
      enclosing_(t_innermost) {
  install_x_error_handler();
  t_innermost = this;
}

XErrorTrap::~XErrorTrap() {
  sync();
  t_innermost = enclosing_;
}

bool XErrorTrap::caught() {
  sync();
  return errors_ != 0;
}

void XErrorTrap::sync() {
  if (display_ == nullptr || answers_ == Answers::not_awaited || NextRequest(display_) == answered_before_) return;
  XSync(display_, False);
  answered_before_ = NextRequest(display_);
}

bool XErrorTrap::catch_error(Display* display, unsigned long serial) noexcept {
  for (XErrorTrap* trap = t_innermost; trap != nullptr; trap = trap->enclosing_) {
    if (trap->display_ == display && serial >= trap->first_request_) {
      ++trap->errors_;
      return true;
    }
  }
  return false;
}

}  // namespace qx::platform::x11
