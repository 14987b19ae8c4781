#pragma once
// A window painted by the X server itself with a fine-grained picture:
// patches of a few pixels, each a grey of its own, so that a picture taken from it one pixel off
// matches it clearly worse than one taken in place. On the display named by $DISPLAY, whose
// screen is 24 bits deep.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/x_painted_window.h"

namespace palvo::test {

class PatchWindow {
 public:
  static constexpr int kPatch = 3;

  PatchWindow(int x, int y, int width, int height) : x_(x), y_(y), width_(width), height_(height) {
    // The same picture on every run.
    uint32_t state = 12345;
    const int columns = (width + kPatch - 1) / kPatch;
    const int rows = (height + kPatch - 1) / kPatch;
    greys_.resize(static_cast<size_t>(columns) * rows);
    for (uint8_t& grey : greys_) {
      state = state * 1103515245u + 12345u;
      grey = static_cast<uint8_t>(32 + (state >> 16) % 192);
    }
    window_ = std::make_unique<ServerPaintedWindow>(x, y, width, height, [&](Display* d, Pixmap picture, GC gc) {
      std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
      for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
          const uint32_t g = grey_at(px, py);
          pixels[static_cast<size_t>(py) * width + px] = g << 16 | g << 8 | g;
        }
      XImage* image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 24, ZPixmap, 0,
                                   reinterpret_cast<char*>(pixels.data()), width, height, 32, width * 4);
      XPutImage(d, picture, gc, image, 0, 0, 0, 0, width, height);
      image->data = nullptr;  // the pixels belong to the vector
      XDestroyImage(image);
    });
  }

  // The grey the screen shows at (sx, sy) of the screen; 0 outside the window.
  int grey(int sx, int sy) const {
    const int px = sx - x_;
    const int py = sy - y_;
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return 0;
    return grey_at(px, py);
  }

 private:
  int grey_at(int px, int py) const {
    const int columns = (width_ + kPatch - 1) / kPatch;
    return greys_[static_cast<size_t>(py / kPatch) * columns + px / kPatch];
  }

  int x_, y_, width_, height_;
  std::vector<uint8_t> greys_;
  std::unique_ptr<ServerPaintedWindow> window_;
};

}  // namespace palvo::test
