#include "platform/x11/x_display.h"

#include <X11/Xlib.h>

#include "platform/x11/x_error_trap.h"

namespace qx::platform::x11 {

XDisplay::XDisplay(const char* name) {
  install_x_error_handler();
  display_ = XOpenDisplay(name);
}

XDisplay::~XDisplay() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

}  // namespace qx::platform::x11
