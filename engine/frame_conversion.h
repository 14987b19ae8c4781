#pragma once
// Grabbed 32-bit BGRA pictures into encoder frames (FFmpeg's scaler, fast bilinear).

#include <cstdint>

#include <opencv2/core.hpp>

struct AVFrame;

// Converts a BGRA image (CV_8UC4) into the caller's frame, whose buffers are allocated at the
// same size in `pix_fmt`. 0; -1 when the image or frame is missing, the sizes differ or are odd,
// the frame is of another format, or no scaler can be made. One scaler per thread is kept.
int iplimage_to_avframe(const cv::Mat* image, AVFrame** frame, int pix_fmt);

// Scales BGRA rows of any size into the caller's frame of width x height in `pix_fmt`. 0 (also
// when the scale itself fails; the frame is then left as it was); -1 for missing or empty
// input, a frame of another size or format, or no scaler. The caller's frame is never freed.
int bgra_to_avframe(const uint8_t* bits, int image_width, int image_height, int bytes_per_line, AVFrame** frame,
                    int pix_fmt, int width, int height);

// The same for a picture object with `isNull`, `constBits`, `width`, `height` and
// `bytesPerLine` (a QImage of 32-bit rows), so that the engine itself needs no GUI library.
template <typename Image>
int qimage_to_avframe(const Image* image, AVFrame** frame, int pix_fmt, int width, int height) {
  if (image == nullptr || image->isNull()) return -1;
  return bgra_to_avframe(image->constBits(), image->width(), image->height(), image->bytesPerLine(), frame, pix_fmt,
                         width, height);
}

// The recording's one encoder frame: YUV 4:2:0 of that size with its own 32-byte aligned
// buffer, or null. Freed with av_frame_free.
AVFrame* alloc_encoder_frame(int width, int height);

cv::Rect make_rect(int x, int y, int width, int height);
