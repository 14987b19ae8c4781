#include "platform/x11/xfixes_cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstring>

namespace qx::platform::x11 {

XfixesCursorReader::XfixesCursorReader(const char* display_name) : display_(display_name) {
  int event_base = 0;
  int error_base = 0;
  available_ = display_ && XFixesQueryExtension(display_.get(), &event_base, &error_base);
}

bool XfixesCursorReader::read(CursorIconInfo& info) {
  info = CursorIconInfo{};
  if (!available_) return false;
  XFixesCursorImage* image = XFixesGetCursorImage(display_.get());
  if (image == nullptr) return false;
  const int w = image->width;
  const int h = image->height;
  if (w > 0 && h > 0) {
    info.showing = true;
    info.x = image->x;
    info.y = image->y;
    info.hot_x = image->xhot;
    info.hot_y = image->yhot;
    CursorBitmap& colour = info.color;
    colour.width = w;
    colour.height = h;
    colour.bits_per_pixel = 32;
    colour.row_stride = w * 4;
    colour.bits.resize(static_cast<size_t>(colour.row_stride) * static_cast<size_t>(h));
    CursorBitmap& mask = info.mask;
    mask.width = w;
    mask.height = h;
    mask.bits_per_pixel = 1;
    mask.row_stride = (w + 15) / 16 * 2;  // rows padded to 16 bits
    mask.bits.assign(static_cast<size_t>(mask.row_stride) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Xlib hands out each 32-bit ARGB pixel in an unsigned long.
        const uint32_t argb = static_cast<uint32_t>(image->pixels[static_cast<size_t>(y) * w + x]);
        const uint8_t bytes[4] = {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                                  static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)};
        std::memcpy(&colour.bits[static_cast<size_t>(y) * colour.row_stride + static_cast<size_t>(x) * 4], bytes, 4);
        if (bytes[3] == 0)
          mask.bits[static_cast<size_t>(y) * mask.row_stride + static_cast<size_t>(x / 8)] |=
              static_cast<uint8_t>(0x80 >> (x % 8));
      }
  }
  XFree(image);
  return info.showing;
}

}  // namespace qx::platform::x11
