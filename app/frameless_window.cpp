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

ShadowMargin::ShadowMargin(QWidget& window) : QObject(&window), window_(window) {
  window.installEventFilter(this);
}

QRect ShadowMargin::inside() const {
  return window_.rect().adjusted(kDepth, kDepth, -kDepth, -kDepth);
}

void ShadowMargin::paint(QPainter& painter) const {
  const QSize size = window_.size();
  for (int i = 0; i < kDepth; ++i) {
    const int inset = kDepth - i;
    painter.setPen(QColor(0, 0, 0, static_cast<int>(150 - 50 * std::sqrt(static_cast<double>(i)))));
    painter.drawRect(inset, inset, size.width() - 2 * inset, size.height() - 2 * inset);
  }
}

bool ShadowMargin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    // Asked before the window is mapped, on the toolkit's own connection.
    composited_ = qx::platform::x11::compositing_manager_running(toolkit_display());
    fit();
  } else if (event->type() == QEvent::Resize) {
    fit();
  }
  return QObject::eventFilter(watched, event);
}

void ShadowMargin::fit() const {
  if (composited_)
    window_.clearMask();
  else
    window_.setMask(QRegion(inside()));
}
