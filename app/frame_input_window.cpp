#include "app/frame_input_window.h"

#include <QCoreApplication>
#include <QCursor>
#include <QWindow>

#include <xcb/xcb.h>

#include <utility>

#include "app/toolkit_display.h"

FrameInputWindow::FrameInputWindow(Handlers handlers)
    : handlers_(std::move(handlers)), window_(toolkit_display()) {
  if (window_.id() != 0) cursor_holder_.reset(QWindow::fromWinId(window_.id()));
  QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameInputWindow::~FrameInputWindow() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void FrameInputWindow::cover(const QRect& pixels, unsigned long frame_window) {
  window_.place(pixels.x(), pixels.y(), pixels.width(), pixels.height());
  window_.show_above(frame_window);
}

void FrameInputWindow::hide() { window_.hide(); }

void FrameInputWindow::set_cursor(Qt::CursorShape shape) {
  if (cursor_holder_) cursor_holder_->setCursor(QCursor(shape));
}

bool FrameInputWindow::nativeEventFilter(const QByteArray& event_type, void* message, long*) {
  if (event_type != "xcb_generic_event_t" || window_.id() == 0) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7F;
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
