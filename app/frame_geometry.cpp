#include "app/frame_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kBand = 8;
}  // namespace

FrameZone frame_hit_zone(int x, int y, int width, int height, bool editable) {
  if (!editable) return FrameZone::Nowhere;
  if (x <= 0 || y <= 0) return FrameZone::Nowhere;
  if (QRect(kBand, kBand, width - 2 * kBand, height - 2 * kBand).contains(x, y)) return FrameZone::Client;
  const int right = width - kBand;
  const int bottom = height - kBand;
  if (y <= kBand && x > kBand - 1 && x <= right) return FrameZone::Top;
  if (x <= kBand - 1 && y <= kBand) return FrameZone::TopLeft;
  if (x <= kBand && y > kBand && y < bottom) return FrameZone::Left;
  if (x <= kBand && y >= bottom) return FrameZone::BottomLeft;
  if (x > kBand && x < right && y >= bottom) return FrameZone::Bottom;
  if (x > kBand && x < right && y < bottom) return FrameZone::Client;
  if (x > right && y <= kBand) return FrameZone::TopRight;
  if (x >= right && y > kBand && y < bottom) return FrameZone::Right;
  if (x >= right && y >= bottom) return FrameZone::BottomRight;
  return FrameZone::Client;
}

QPoint clamp_frame_position(QPoint wanted, QSize size, QSize screen) {
  int x = std::max(wanted.x(), 0);
  int y = std::max(wanted.y(), 0);
  if (screen.width() > 0 && x + size.width() >= screen.width()) x = std::max(screen.width() - size.width(), 0);
  if (screen.height() > 0 && y + size.height() >= screen.height()) y = std::max(screen.height() - size.height(), 0);
  return QPoint(x, y);
}

QRect resize_frame(const QRect& start, FrameZone zone, QPoint delta, QSize minimum, QSize screen) {
  const bool left = zone == FrameZone::Left || zone == FrameZone::TopLeft || zone == FrameZone::BottomLeft;
  const bool right = zone == FrameZone::Right || zone == FrameZone::TopRight || zone == FrameZone::BottomRight;
  const bool top = zone == FrameZone::Top || zone == FrameZone::TopLeft || zone == FrameZone::TopRight;
  const bool bottom = zone == FrameZone::Bottom || zone == FrameZone::BottomLeft || zone == FrameZone::BottomRight;
  // Edges as exclusive coordinates: x0 <= x < x1.
  int x0 = start.left();
  int y0 = start.top();
  int x1 = start.left() + start.width();
  int y1 = start.top() + start.height();
  const int max_x = screen.width() > 0 ? screen.width() : x1 + std::abs(delta.x()) + 1;
  const int max_y = screen.height() > 0 ? screen.height() : y1 + std::abs(delta.y()) + 1;
  if (left) x0 = std::clamp(x0 + delta.x(), 0, std::max(x1 - minimum.width(), 0));
  if (right) x1 = std::clamp(x1 + delta.x(), std::min(x0 + minimum.width(), max_x), max_x);
  if (top) y0 = std::clamp(y0 + delta.y(), 0, std::max(y1 - minimum.height(), 0));
  if (bottom) y1 = std::clamp(y1 + delta.y(), std::min(y0 + minimum.height(), max_y), max_y);
  return QRect(x0, y0, x1 - x0, y1 - y0);
}
