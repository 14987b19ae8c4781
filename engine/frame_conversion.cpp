#include "engine/frame_conversion.h"

#include <libyuv/convert_from_argb.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "platform/heap_memory.h"

namespace {

// A recording's frames all have one size: one scaler per thread is reused.
SwsContext* scaler_for(int in_width, int in_height, int out_width, int out_height, int pix_fmt) {
  thread_local ScalerPtr scaler;
  scaler.reset(sws_getCachedContext(scaler.release(), in_width, in_height, AV_PIX_FMT_BGRA, out_width, out_height,
                                    static_cast<AVPixelFormat>(pix_fmt), SWS_FAST_BILINEAR, nullptr, nullptr,
                                    nullptr));
  return scaler.get();
}

bool frame_fits(const AVFrame* frame, int width, int height, int pix_fmt) {
  return frame != nullptr && frame->data[0] != nullptr && frame->width == width && frame->height == height &&
         frame->format == pix_fmt;
}

// Server pixel layouts (bits a pixel, red, green and blue masks) and the format FFmpeg reads
// them as, in little- and big-endian byte order.
struct ScreenFormat {
  int bits_per_pixel;
  unsigned long red, green, blue;
  AVPixelFormat little_endian;
  AVPixelFormat big_endian;
};

constexpr ScreenFormat kScreenFormats[] = {
    {32, 0xff0000, 0xff00, 0xff, AV_PIX_FMT_BGR0, AV_PIX_FMT_0RGB},
    {32, 0xff, 0xff00, 0xff0000, AV_PIX_FMT_RGB0, AV_PIX_FMT_0BGR},
    {32, 0x3ff00000, 0xffc00, 0x3ff, AV_PIX_FMT_X2RGB10LE, AV_PIX_FMT_X2RGB10BE},
    {24, 0xff0000, 0xff00, 0xff, AV_PIX_FMT_BGR24, AV_PIX_FMT_RGB24},
    {24, 0xff, 0xff00, 0xff0000, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24},
    {16, 0xf800, 0x7e0, 0x1f, AV_PIX_FMT_RGB565LE, AV_PIX_FMT_RGB565BE},
    {16, 0x1f, 0x7e0, 0xf800, AV_PIX_FMT_BGR565LE, AV_PIX_FMT_BGR565BE},
    {16, 0x7c00, 0x3e0, 0x1f, AV_PIX_FMT_RGB555LE, AV_PIX_FMT_RGB555BE},
    {16, 0x1f, 0x3e0, 0x7c00, AV_PIX_FMT_BGR555LE, AV_PIX_FMT_BGR555BE},
};

}  // namespace

int iplimage_to_avframe(const cv::Mat* image, AVFrame** frame, int pix_fmt) {
  if (image == nullptr || image->empty() || image->type() != CV_8UC4 || frame == nullptr) return -1;
  const int width = image->cols;
  const int height = image->rows;
  if (!frame_fits(*frame, width, height, pix_fmt)) return -1;
  const int stride = static_cast<int>(image->step[0]);
  AVFrame* out = *frame;
  if (pix_fmt == AV_PIX_FMT_YUV420P) {
    // libyuv's ARGB is our BGRA in memory; its matrix and range are BT.601 limited, as the
    // scaler's.
    return libyuv::ARGBToI420(image->data, stride, out->data[0], out->linesize[0], out->data[1], out->linesize[1],
                              out->data[2], out->linesize[2], width, height) == 0
               ? 0
               : -1;
  }
  SwsContext* scaler = scaler_for(width, height, width, height, pix_fmt);
  if (scaler == nullptr) return -1;
  const uint8_t* planes[] = {image->data};
  const int strides[] = {stride};
  sws_scale(scaler, planes, strides, 0, height, out->data, out->linesize);
  return 0;
}

int bgra_to_avframe(const uint8_t* bits, int image_width, int image_height, int bytes_per_line, AVFrame** frame,
                    int pix_fmt, int width, int height) {
  if (bits == nullptr || image_width <= 0 || image_height <= 0 || bytes_per_line < image_width * 4) return -1;
  if (width <= 0 || height <= 0 || frame == nullptr || !frame_fits(*frame, width, height, pix_fmt)) return -1;
  SwsContext* scaler = scaler_for(image_width, image_height, width, height, pix_fmt);
  if (scaler == nullptr) return -1;
  const uint8_t* planes[] = {bits};
  const int strides[] = {bytes_per_line};
  sws_scale(scaler, planes, strides, 0, image_height, (*frame)->data, (*frame)->linesize);
  return 0;
}

FramePtr alloc_encoder_frame(int width, int height) {
  FramePtr frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->width = width;
  frame->height = height;
  frame->format = AV_PIX_FMT_YUV420P;
  if (av_frame_get_buffer(frame.get(), 32) < 0) return nullptr;
  // 12 MB at 3840x2160, each new one filled whole by its first conversion: 3000 faults in pages of
  // 4 KB, one per 2 MB where the system gives large pages. The encoder asks the same for its own
  // frames.
  for (AVBufferRef* buffer : frame->buf)
    if (buffer != nullptr) qx::platform::prefer_huge_pages(buffer->data, buffer->size);
  return frame;
}

cv::Rect make_rect(int x, int y, int width, int height) { return cv::Rect(x, y, width, height); }

int screen_pixel_format(const qx::platform::x11::PixelLayout& layout) {
  for (const ScreenFormat& f : kScreenFormats) {
    if (f.bits_per_pixel != layout.bits_per_pixel || f.red != layout.red_mask || f.green != layout.green_mask ||
        f.blue != layout.blue_mask)
      continue;
    const AVPixelFormat format = layout.msb_first ? f.big_endian : f.little_endian;
    return sws_isSupportedInput(format) > 0 ? format : AV_PIX_FMT_NONE;
  }
  return AV_PIX_FMT_NONE;
}

bool ScreenPictureConverter::to_bgra(uint8_t* data, int stride, int width, int height, cv::Mat& out) {
  if (data == nullptr || width <= 0 || height <= 0) return false;
  if (format_ == AV_PIX_FMT_BGR0 || format_ == AV_PIX_FMT_BGRA) {
    out = cv::Mat(height, width, CV_8UC4, data, static_cast<size_t>(stride));
    return true;
  }
  if (format_ == AV_PIX_FMT_NONE) return false;
  scaler_.reset(sws_getCachedContext(scaler_.release(), width, height, static_cast<AVPixelFormat>(format_), width,
                                     height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
  if (!scaler_) return false;
  buffer_.create(height, width, CV_8UC4);
  const uint8_t* planes[] = {data};
  const int in_strides[] = {stride};
  uint8_t* targets[] = {buffer_.data};
  const int out_strides[] = {static_cast<int>(buffer_.step[0])};
  if (sws_scale(scaler_.get(), planes, in_strides, 0, height, targets, out_strides) != height) return false;
  out = buffer_;
  return true;
}
