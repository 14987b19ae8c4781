#include "platform/x11/input_only_window.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>

namespace qx::platform::x11 {

namespace {

unsigned int font_glyph(PointerShape shape) {
  switch (shape) {
    case PointerShape::LeftRight:
      return XC_sb_h_double_arrow;
    case PointerShape::UpDown:
      return XC_sb_v_double_arrow;
    case PointerShape::TopLeftBottomRight:
      return XC_bottom_right_corner;
    case PointerShape::TopRightBottomLeft:
      return XC_bottom_left_corner;
    case PointerShape::Move:
      break;
  }
  return XC_fleur;
}

}  // namespace

InputOnlyWindow::InputOnlyWindow(Display* display) : display_(display) {
  if (display_ == nullptr) return;
  XSetWindowAttributes attributes{};
  // Nobody manages it: it goes where it is put and stays in the stacking order it is given.
  attributes.override_redirect = True;
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWOverrideRedirect | CWEventMask, &attributes);
  cursor_ = XCreateFontCursor(display_, font_glyph(shape_));
  XDefineCursor(display_, window_, cursor_);
}

InputOnlyWindow::~InputOnlyWindow() {
  if (display_ == nullptr) return;
  if (window_ != 0) XDestroyWindow(display_, window_);
  if (cursor_ != 0) XFreeCursor(display_, cursor_);
  XFlush(display_);
}

void InputOnlyWindow::place(int x, int y, int width, int height) {
  if (window_ == 0 || width <= 0 || height <= 0) return;
  XMoveResizeWindow(display_, window_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display_);
}

void InputOnlyWindow::show_above(unsigned long sibling) {
  if (window_ == 0) return;
  XWindowChanges changes{};
  changes.sibling = sibling;
  changes.stack_mode = Above;
  XMapWindow(display_, window_);
  if (sibling != 0) XConfigureWindow(display_, window_, CWSibling | CWStackMode, &changes);
  XFlush(display_);
  shown_ = true;
}

void InputOnlyWindow::hide() {
  if (window_ == 0 || !shown_) return;
  XUnmapWindow(display_, window_);
  XFlush(display_);
  shown_ = false;
}

void InputOnlyWindow::set_pointer_shape(PointerShape shape) {
  if (window_ == 0 || shape == shape_) return;
  shape_ = shape;
  const Cursor cursor = XCreateFontCursor(display_, font_glyph(shape));
  XDefineCursor(display_, window_, cursor);
  if (cursor_ != 0) XFreeCursor(display_, cursor_);
  cursor_ = cursor;
  XFlush(display_);
}

}  // namespace qx::platform::x11
