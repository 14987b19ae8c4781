#pragma once
// Grabbed pictures into encoder frames: 32-bit BGRA rows into YUV 4:2:0 (BT.601, limited range),
// and screens of other pixel layouts into BGRA rows first.

#include <cstdint>

#include <opencv2/core.hpp>

#include "engine/ffmpeg_handles.h"
#include "platform/x11/pixel_layout.h"

// Converts a BGRA image (CV_8UC4, any row stride) into the caller's frame of the same size in
// `pix_fmt`. 0; -1 when the image or frame is missing, the sizes differ, the frame is of another
// format, or no scaler can be made. YUV 4:2:0 frames are converted with SIMD code at memory
// speed, each chroma sample from the average of its 2x2 pixels.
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
// buffer, on pages of 2 MB where the system offers them, or null.
FramePtr alloc_encoder_frame(int width, int height);

cv::Rect make_rect(int x, int y, int width, int height);

// The FFmpeg pixel format of a screen's pixel layout, when the conversion can read it (16, 24
// and 32 bits a pixel); AV_PIX_FMT_NONE otherwise.
int screen_pixel_format(const qx::platform::x11::PixelLayout& layout);

// Screen pictures of one pixel format as BGRA images, for the cursor and the encoder frame. One
// per recording thread.
class ScreenPictureConverter {
 public:
  explicit ScreenPictureConverter(int pix_fmt) : format_(pix_fmt) {}
  // BGRA rows over `data` themselves when the format is 32-bit blue-green-red already (no copy),
  // else converted into this converter's own buffer. False when the picture cannot be read.
  bool to_bgra(uint8_t* data, int stride, int width, int height, cv::Mat& out);

 private:
  int format_;
  ScalerPtr scaler_;
  cv::Mat buffer_;
};
