#pragma once
// A window of four coloured quadrants painted by the X server itself, on the display named by
// $DISPLAY, at any true-colour depth.

#include <X11/Xlib.h>

#include <cstdint>

#include "tests/support/x_painted_window.h"

namespace palvo::test {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Top-left, top-right, bottom-left, bottom-right: colours every true-colour depth holds exactly.
constexpr Rgb kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
constexpr Rgb kBlack = {0, 0, 0};

class QuadrantWindow {
 public:
  QuadrantWindow(int x, int y, int width, int height)
      : x_(x), y_(y), width_(width), height_(height), window_(x, y, width, height, [&](Display* d, Pixmap picture, GC gc) {
          const int screen = DefaultScreen(d);
          for (int q = 0; q < 4; ++q) {
            XColor colour{};
            colour.red = static_cast<unsigned short>(kQuadrants[q].r * 257);
            colour.green = static_cast<unsigned short>(kQuadrants[q].g * 257);
            colour.blue = static_cast<unsigned short>(kQuadrants[q].b * 257);
            XAllocColor(d, DefaultColormap(d, screen), &colour);
            XSetForeground(d, gc, colour.pixel);
            XFillRectangle(d, picture, gc, q % 2 * width / 2, q / 2 * height / 2, width / 2, height / 2);
          }
        }) {}
  // What the screen shows at (sx, sy): the quadrants, the server's black background elsewhere.
  Rgb expected(int sx, int sy) const {
    const int local_x = sx - x_;
    const int local_y = sy - y_;
    if (local_x < 0 || local_y < 0 || local_x >= width_ || local_y >= height_) return kBlack;
    return kQuadrants[(local_x >= width_ / 2 ? 1 : 0) + (local_y >= height_ / 2 ? 2 : 0)];
  }

 private:
  int x_, y_, width_, height_;
  ServerPaintedWindow window_;
};

}  // namespace palvo::test
