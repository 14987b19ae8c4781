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
  set_bounding_shape(display, window, std::nullopt);
}

WindowShape bounding_shape(Display* display, unsigned long window) {
  if (display == nullptr || window == 0) return std::nullopt;
  Bool bounding_shaped = False, clip_shaped = False;
  int x = 0, y = 0, clip_x = 0, clip_y = 0;
  unsigned int width = 0, height = 0, clip_width = 0, clip_height = 0;
  if (XShapeQueryExtents(display, window, &bounding_shaped, &x, &y, &width, &height, &clip_shaped, &clip_x, &clip_y,
                         &clip_width, &clip_height) == 0 ||
      !bounding_shaped)
    return std::nullopt;
  int count = 0, ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
  std::vector<ScreenArea> shape;
  for (int i = 0; i < count; ++i)
    shape.push_back({rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height});
  if (rectangles != nullptr) XFree(rectangles);
  return shape;
}

void set_bounding_shape(Display* display, unsigned long window, const WindowShape& shape) {
  if (display == nullptr || window == 0) return;
  if (!shape) {
    XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> rectangles;
    for (const ScreenArea& r : *shape)
      rectangles.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                            static_cast<unsigned short>(r.height)});
    XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, rectangles.data(),
                            static_cast<int>(rectangles.size()), ShapeSet, Unsorted);
  }
  XFlush(display);
}

}  // namespace qx::platform::x11
