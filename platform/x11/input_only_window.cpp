#include "platform/x11/input_only_window.h"

#include <X11/Xlib.h>

namespace qx::platform::x11 {

InputOnlyWindow::InputOnlyWindow(Display* display) : display_(display) {
  if (display_ == nullptr) return;
  XSetWindowAttributes attributes{};
  // Nobody manages it: it goes where it is put and stays in the stacking order it is given.
  attributes.override_redirect = True;
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWOverrideRedirect | CWEventMask, &attributes);
}

InputOnlyWindow::~InputOnlyWindow() {
  if (display_ == nullptr) return;
  if (window_ != 0) XDestroyWindow(display_, window_);
  XFlush(display_);
}

void InputOnlyWindow::place(int x, int y, int width, int height) {
  if (window_ == 0 || width <= 0 || height <= 0) return;
  XMoveResizeWindow(display_, window_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display_);
}

void InputOnlyWindow::show_above(unsigned long sibling) {
  if (window_ == 0) return;
  XMapWindow(display_, window_);
  if (sibling != 0) {
    XWindowChanges changes{};
    changes.sibling = sibling;
    changes.stack_mode = Above;
    XConfigureWindow(display_, window_, CWSibling | CWStackMode, &changes);
  }
  XFlush(display_);
  shown_ = true;
}

void InputOnlyWindow::hide() {
  if (window_ == 0 || !shown_) return;
  XUnmapWindow(display_, window_);
  XFlush(display_);
  shown_ = false;
}

}  // namespace qx::platform::x11
