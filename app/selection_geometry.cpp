#include "app/selection_geometry.h"

#include <algorithm>

ScreenRect clamp_to_screen(const ScreenRect& root_rect, const QRect& screen) {
  ScreenRect r{root_rect.left - screen.x(), root_rect.top - screen.y(), root_rect.right - screen.x(),
               root_rect.bottom - screen.y()};
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, screen.width());
  r.bottom = std::min(r.bottom, screen.height());
  return r;
}

const WindowEntry* hovered_window(const std::vector<WindowEntry>& windows, QPoint point) {
  for (const WindowEntry& entry : windows) {
    const ScreenRect& r = entry.rect;
    if (point.x() >= r.left && point.x() < r.right && point.y() >= r.top && point.y() < r.bottom) return &entry;
  }
  return nullptr;
}

QRect drag_rectangle(QPoint press, QPoint release) {
  const QPoint top_left(std::min(press.x(), release.x()), std::min(press.y(), release.y()));
  const QPoint bottom_right(std::max(press.x(), release.x()), std::max(press.y(), release.y()));
  return QRect(top_left, QSize(bottom_right.x() - top_left.x(), bottom_right.y() - top_left.y()));
}

QPoint control_bar_position(QPoint frame_pos, QSize frame, QSize bar, QSize screen) {
  const int fh = frame.height();
  const int bh = bar.height();
  const int screen_height = screen.height();
  const int x = frame_pos.x() + (frame.width() - bar.width()) / 2;
  int y = frame_pos.y() + fh;
  if (screen_height < fh + bh || (frame_pos.y() < bh && frame_pos.y() + fh + bh >= screen_height))
    y = frame_pos.y();
  else if (frame_pos.y() + fh + bh > screen_height)
    y = frame_pos.y() - bh;
  return QPoint(std::clamp(x, 0, std::max(0, screen.width() - bar.width())),
                std::clamp(y, 0, std::max(0, screen_height - bh)));
}

QPoint control_bar_position(const QRect& frame, QSize bar, const std::vector<QRect>& monitors) {
  QRect monitor;
  long long shown = -1;
  for (const QRect& m : monitors) {
    const QRect part = frame.intersected(m);
    const long long area = part.isEmpty() ? 0 : static_cast<long long>(part.width()) * part.height();
    if (area > shown) {
      shown = area;
      monitor = m;
    }
  }
  if (monitors.empty()) return frame.topLeft();
  const QRect part = shown > 0 ? frame.intersected(monitor) : frame;
  return monitor.topLeft() + control_bar_position(part.topLeft() - monitor.topLeft(), part.size(), bar, monitor.size());
}

QRect monitor_at(const std::vector<QRect>& monitors, QPoint point) {
  for (const QRect& m : monitors)
    if (m.contains(point)) return m;
  return monitors.empty() ? QRect() : monitors.front();
}
