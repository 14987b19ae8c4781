#pragma once
// Geometry rules of the capture frame, kept apart from the widget so they can be checked alone:
// which part of the frame a point hits, where a drag may move it and how a resize changes it.

#include <QPoint>
#include <QRect>
#include <QSize>

// Values follow the window-manager hit-test codes the frame was designed with.
enum class FrameZone {
  Nowhere = 0,
  Client = 1,
  Left = 10,
  Right = 11,
  Top = 12,
  TopLeft = 13,
  TopRight = 14,
  Bottom = 15,
  BottomLeft = 16,
  BottomRight = 17,
};

// `x`, `y` relative to the frame's top-left corner. A frame that is not editable is hit nowhere;
// the 8-pixel band along the edges resizes, the rest moves the frame.
FrameZone frame_hit_zone(int x, int y, int width, int height, bool editable);

// The position a frame of `size` may take when dragged to `wanted`: never left of or above the
// screen's origin, never beyond its right or bottom edge (when the screen size is known).
QPoint clamp_frame_position(QPoint wanted, QSize size, QSize screen);

// The frame `start` after its `zone` has been pulled by `delta`: only the edges of the zone move,
// the size stays at least `minimum` and the frame stays on the screen.
QRect resize_frame(const QRect& start, FrameZone zone, QPoint delta, QSize minimum, QSize screen);
