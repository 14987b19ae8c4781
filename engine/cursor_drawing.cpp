#include "engine/cursor_drawing.h"

#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/frame_conversion.h"

namespace {

// The bitmap really holds `rows` rows of `width` pixels at its depth.
bool holds(const CursorBitmap& bitmap, int width, int rows, int bits_per_pixel) {
  if (bitmap.empty() || bitmap.bits_per_pixel != bits_per_pixel || bitmap.width < width || bitmap.height < rows)
    return false;
  const size_t row_bits = static_cast<size_t>(width) * static_cast<size_t>(bits_per_pixel);
  return static_cast<size_t>(bitmap.row_stride) * 8 >= row_bits &&
         bitmap.bits.size() >= static_cast<size_t>(bitmap.row_stride) * static_cast<size_t>(rows);
}

uint32_t bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  uint32_t pixel;
  const uint8_t bytes[4] = {b, g, r, a};
  std::memcpy(&pixel, bytes, 4);
  return pixel;
}

std::vector<uint32_t> colour_cursor(const CursorIconInfo& info, int* width, int* height) {
  const CursorBitmap& colour = info.color;
  const int w = colour.width;
  const int h = colour.height;
  if (!holds(colour, w, h, 32)) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  bool any_alpha = false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = colour.bits.data() + static_cast<size_t>(y) * static_cast<size_t>(colour.row_stride);
    std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w), row, static_cast<size_t>(w) * 4);
    for (int x = 0; x < w && !any_alpha; ++x) any_alpha = row[x * 4 + 3] != 0;
  }
  if (!any_alpha) {
    // No alpha of its own: the mask tells what is opaque. Without a usable mask all is opaque.
    const bool has_mask = holds(info.mask, w, h, 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = reinterpret_cast<uint8_t*>(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w) + x);
        p[3] = has_mask ? mask_bit(info.mask, x, y, false) : 255;
      }
  }
  *width = w;
  *height = h;
  return pixels;
}

std::vector<uint32_t> monochrome_cursor(const CursorIconInfo& info, int* width, int* height) {
  const CursorBitmap& mask = info.mask;
  const int w = mask.width;
  const int h = mask.height / 2;
  if (h <= 0 || !holds(mask, w, h * 2, 1)) return {};
  // Transparent where neither rule below paints.
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool and_bit = mask_bit(mask, x, y, true) != 0;
      const bool xor_bit = mask_bit(mask, x, y + h, true) != 0;
      uint32_t& p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + x];
      if (!and_bit)
        p = xor_bit ? bgra(255, 255, 255, 255) : bgra(0, 0, 0, 255);
      else if (xor_bit)
        p = bgra(0, 0, 0, 255);
    }
  *width = w;
  *height = h;
  return pixels;
}

}  // namespace

uint8_t mask_bit(const CursorBitmap& bitmap, int x, int y, bool flag) {
  const uint8_t byte =
      bitmap.bits[static_cast<size_t>(y) * static_cast<size_t>(bitmap.row_stride) + static_cast<size_t>(x / 8)];
  const bool set = (byte >> (7 - x % 8)) & 1;
  return set == flag ? 255 : 0;
}

std::vector<uint32_t> cursor_to_rgba(const CursorIconInfo& info, int* width, int* height) {
  if (width == nullptr || height == nullptr) return {};
  return info.color.empty() ? monochrome_cursor(info, width, height) : colour_cursor(info, width, height);
}

int blend_cursor(const cv::Mat* cursor, cv::Mat* image, int x, int y) {
  if (cursor == nullptr || image == nullptr || cursor->empty() || image->empty() || cursor->type() != CV_8UC4 ||
      image->type() != CV_8UC4)
    return 0;
  const cv::Rect target = make_rect(x, y, cursor->cols, cursor->rows) & make_rect(0, 0, image->cols, image->rows);
  if (target.empty()) return 1;
  const cv::Mat part = (*cursor)(make_rect(target.x - x, target.y - y, target.width, target.height));
  cv::Mat grey;
  cv::cvtColor(part, grey, cv::COLOR_BGRA2GRAY);
  cv::Mat region = (*image)(target);
  part.copyTo(region, grey);
  return 1;
}

bool draw_screen_cursor(const CursorIconInfo& info, int origin_x, int origin_y, cv::Mat* image) {
  if (image == nullptr || image->empty() || !info.showing || info.color.empty()) return false;
  int cw = 0;
  int ch = 0;
  // Owned here: the drawing below can throw, and the recording goes on with the next frame.
  std::vector<uint32_t> pixels = cursor_to_rgba(info, &cw, &ch);
  if (pixels.empty()) return false;
  const int x = info.x - origin_x;
  const int y = info.y - origin_y;
  const bool inside = !(make_rect(x, y, cw, ch) & make_rect(0, 0, image->cols, image->rows)).empty();
  if (inside) {
    cv::Mat cursor(ch, cw, CV_8UC4, pixels.data());
    blend_cursor(&cursor, image, x, y);
  }
  return inside;
}
