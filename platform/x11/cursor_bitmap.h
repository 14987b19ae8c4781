#pragma once
// The mouse cursor as its bitmaps: a colour bitmap (absent for a monochrome cursor) and a
// one-bit mask. A monochrome cursor's mask holds the AND rows above the XOR rows. Bits are
// addressed row by row through `row_stride`, most significant bit first.

#include <cstdint>
#include <vector>

namespace qx::platform::x11 {

struct CursorBitmap {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;  // 32 for colour (blue, green, red, alpha in memory), 1 for a mask
  int row_stride = 0;      // bytes per row
  std::vector<uint8_t> bits;

  bool empty() const { return bits.empty() || width <= 0 || height <= 0; }
};

struct CursorIconInfo {
  bool showing = false;
  int x = 0;  // screen position of the cursor's hot spot
  int y = 0;
  int hot_x = 0;
  int hot_y = 0;
  CursorBitmap color;  // empty: a monochrome cursor
  CursorBitmap mask;
};

}  // namespace qx::platform::x11
