#include "platform/x11/window_shape.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>

namespace qx::platform::x11 {

void place_window(Display* display, unsigned long window, const ScreenArea& place) {
  if (display == nullptr || window == 0 || place.width <= 0 || place.height <= 0) return;
  XMoveResizeWindow(display, window, place.x, place.y, static_cast<unsigned>(place.width),
                    static_cast<unsigned>(place.height));
  XFlush(display);
}

bool window_position(Display* display, unsigned long window, int& x, int& y) {
  if (display == nullptr || window == 0) return false;
  Window child = 0;
  return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
}

void move_window(Display* display, unsigned long window, int x, int y) {
  if (display == nullptr || window == 0) return;
  XMoveWindow(display, window, x, y);
  XFlush(display);
}

void shape_to_ring(Display* display, unsigned long window, int width, int height, int ring) {
  if (display == nullptr || window == 0 || width <= 0 || height <= 0) return;
  const auto w = static_cast<unsigned short>(width);
  const auto h = static_cast<unsigned short>(height);
  const auto r = static_cast<unsigned short>(std::clamp(ring, 1, std::min(width, height)));
  XRectangle sides[] = {
      {0, 0, w, r},                                                     // top
      {0, static_cast<short>(height - r), w, r},                        // bottom
      {0, 0, r, h},                                                     // left
      {static_cast<short>(width - r), 0, r, h},                         // right
  };
  XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, sides, 4, ShapeSet, Unsorted);
  XFlush(display);
}

void clear_shape(Display* display, unsigned long window) {
  if (display == nullptr || window == 0) return;
  XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
  XFlush(display);
}

}  // namespace qx::platform::x11
