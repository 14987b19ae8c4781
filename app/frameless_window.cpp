#include "app/frameless_window.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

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
