#pragma once
// How an X server lays out one pixel of the screen in an image.

namespace qx::platform::x11 {

// The pixel's size and the bits of each colour inside it, read in the image's byte order.
struct PixelLayout {
  int bits_per_pixel = 0;
  unsigned long red_mask = 0;
  unsigned long green_mask = 0;
  unsigned long blue_mask = 0;
  bool msb_first = false;
};

}  // namespace qx::platform::x11
