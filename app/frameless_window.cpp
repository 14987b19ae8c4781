#include "app/frameless_window.h"

#include <QColor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <cmath>

#include "app/toolkit_display.h"
#include "platform/x11/compositing.h"

void WindowDrag::press(const QWidget& window, const QMouseEvent& event, bool on_grip) {
  if (event.button() == Qt::LeftButton && on_grip) begin(event.globalPos(), window.pos());
}

void WindowDrag::follow(QWidget& window, const QMouseEvent& event) const {
  if (active_) window.move(corner_at(event.globalPos()));
}

void paint_window_shadow(QPainter& painter, QSize size, int depth) {
  for (int i = 0; i < depth; ++i) {
    const int inset = depth - i;
    painter.setPen(QColor(0, 0, 0, static_cast<int>(150 - 50 * std::sqrt(static_cast<double>(i)))));
    painter.drawRect(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset);
  }
}

ShadowMargin::ShadowMargin(QWidget& window, int depth) : QObject(&window), depth_(depth) {
  window.installEventFilter(this);
}

bool ShadowMargin::eventFilter(QObject* watched, QEvent* event) {
  auto& window = static_cast<QWidget&>(*watched);
  if (event->type() == QEvent::Show) {
    // Asked before the window is mapped, on the toolkit's own connection.
    composited_ = qx::platform::x11::compositing_manager_running(toolkit_display());
    fit(window);
  } else if (event->type() == QEvent::Resize) {
    fit(window);
  }
  return QObject::eventFilter(watched, event);
}

void ShadowMargin::fit(QWidget& window) const {
  if (composited_)
    window.clearMask();
  else
    window.setMask(QRegion(window.rect().adjusted(depth_, depth_, -depth_, -depth_)));
}
