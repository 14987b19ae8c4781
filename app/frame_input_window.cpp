#include "app/frame_input_window.h"

#include <QCoreApplication>
#include <QCursor>
#include <QWindow>

#include <xcb/xcb.h>

#include <utility>

#include "app/toolkit_display.h"
#include "platform/x11/top_level_windows.h"

FrameInputWindow::FrameInputWindow(Handlers handlers)
    : handlers_(std::move(handlers)), window_(toolkit_display()) {
  if (window_.id() != 0) cursor_holder_.reset(QWindow::fromWinId(window_.id()));
  QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameInputWindow::~FrameInputWindow() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void FrameInputWindow::cover(const QRect& pixels, unsigned long frame_window) {
  if (window_.id() == 0) return;
  if (frame_window != frame_window_) {
    frame_window_ = frame_window;
    frame_root_child_ = 0;
  }
  if (frame_root_child_ == 0) ask_frame_root_child();
  window_.place(pixels.x(), pixels.y(), pixels.width(), pixels.height());
  window_.show_above(frame_root_child_);
}

void FrameInputWindow::hide() {
  window_.hide();
  frame_root_child_ = 0;
}

void FrameInputWindow::set_cursor(Qt::CursorShape shape) {
  if (cursor_holder_) cursor_holder_->setCursor(QCursor(shape));
}

// A window manager puts the window into its frame before it maps it, so the answer waits for the
// window's mapping: a window stacked against the window itself meanwhile would be refused. The
// window manager stacks its frame anew after it made it and whenever it raises the window; the
// frame's own news of that comes on the toolkit's event stream.
void FrameInputWindow::ask_frame_root_child() {
  namespace x11 = qx::platform::x11;
  Display* display = toolkit_display();
  frame_root_child_ = x11::is_mapped(display, frame_window_) ? x11::root_child_of(display, frame_window_) : 0;
  if (frame_root_child_ != 0 && frame_root_child_ != frame_window_) x11::follow_frame(display, frame_root_child_);
}

void FrameInputWindow::stay_above_frame() {
  if (window_.shown() && frame_root_child_ != 0) window_.show_above(frame_root_child_);
}

bool FrameInputWindow::nativeEventFilter(const QByteArray& event_type, void* message, long*) {
  if (event_type != "xcb_generic_event_t" || window_.id() == 0) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7F;
  // The frame's window mapped, or put into a window manager's frame or taken out of one.
  if ((type == XCB_MAP_NOTIFY && static_cast<const xcb_map_notify_event_t*>(message)->window == frame_window_) ||
      (type == XCB_REPARENT_NOTIFY &&
       static_cast<const xcb_reparent_notify_event_t*>(message)->window == frame_window_)) {
    ask_frame_root_child();
    stay_above_frame();
    return false;
  }
  // The window manager's frame moved or was restacked.
  if (type == XCB_CONFIGURE_NOTIFY && frame_root_child_ != 0 && frame_root_child_ != frame_window_ &&
      static_cast<const xcb_configure_notify_event_t*>(message)->window == frame_root_child_) {
    stay_above_frame();
    return false;
  }
  if (type != XCB_BUTTON_PRESS && type != XCB_BUTTON_RELEASE && type != XCB_MOTION_NOTIFY) return false;
  // Presses, releases and moves share their layout.
  const auto* pointer = static_cast<const xcb_button_press_event_t*>(message);
  if (pointer->event != window_.id()) return false;
  const QPoint at(pointer->root_x, pointer->root_y);
  if (type == XCB_MOTION_NOTIFY) {
    if (handlers_.move) handlers_.move(at);
  } else if (pointer->detail == XCB_BUTTON_INDEX_1) {
    const auto& handler = type == XCB_BUTTON_PRESS ? handlers_.press : handlers_.release;
    if (handler) handler(at);
  }
  return true;
}
