#include "engine/frame_conversion.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// The recording thread converts every frame at the same size: one scaler per thread is reused.
struct ThreadScaler {
  SwsContext* context = nullptr;
  ~ThreadScaler() { sws_freeContext(context); }
};

SwsContext* scaler_for(int in_width, int in_height, int out_width, int out_height, int pix_fmt) {
  thread_local ThreadScaler scaler;
  scaler.context = sws_getCachedContext(scaler.context, in_width, in_height, AV_PIX_FMT_BGRA, out_width, out_height,
                                        static_cast<AVPixelFormat>(pix_fmt), SWS_FAST_BILINEAR, nullptr, nullptr,
                                        nullptr);
  return scaler.context;
}

bool frame_fits(const AVFrame* frame, int width, int height, int pix_fmt) {
  return frame != nullptr && frame->data[0] != nullptr && frame->width == width && frame->height == height &&
         frame->format == pix_fmt;
}

}  // namespace

int iplimage_to_avframe(const cv::Mat* image, AVFrame** frame, int pix_fmt) {
  if (image == nullptr || image->empty() || image->type() != CV_8UC4 || frame == nullptr) return -1;
  const int width = image->cols;
  const int height = image->rows;
  if (width % 2 != 0 || height % 2 != 0 || !frame_fits(*frame, width, height, pix_fmt)) return -1;
  SwsContext* scaler = scaler_for(width, height, width, height, pix_fmt);
  if (scaler == nullptr) return -1;
  const uint8_t* planes[] = {image->data};
  const int strides[] = {static_cast<int>(image->step[0])};
  sws_scale(scaler, planes, strides, 0, height, (*frame)->data, (*frame)->linesize);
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

AVFrame* alloc_encoder_frame(int width, int height) {
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) return nullptr;
  frame->width = width;
  frame->height = height;
  frame->format = AV_PIX_FMT_YUV420P;
  if (av_frame_get_buffer(frame, 32) < 0) av_frame_free(&frame);
  return frame;
}

cv::Rect make_rect(int x, int y, int width, int height) { return cv::Rect(x, y, width, height); }
