#include "engine/frame_pool.h"

#include "engine/frame_conversion.h"

#include <cstring>

size_t picture_bytes(const AVFrame& frame) {
  size_t bytes = 0;
  for (const AVBufferRef* buffer : frame.buf)
    if (buffer != nullptr) bytes += buffer->size;
  return bytes;
}

void FramePool::configure(int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  width_ = width;
  height_ = height;
  allocated_ = 0;
  spare_.clear();
  // Handing a frame back then never allocates: the encoder thread's recycling cannot fail.
  spare_.reserve(kMaxSpare);
}

void FramePool::release() {
  std::vector<FramePtr> spare;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    width_ = 0;
    height_ = 0;
    spare.swap(spare_);
  }
}

void FramePool::prepare(int count) {
  std::vector<FramePtr> frames;
  for (int i = 0; i < count; ++i) {
    FramePtr frame = take();
    if (!frame) break;
    // Black in limited range; writing every plane is what puts the pages in place.
    const uint8_t black[] = {16, 128, 128};
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
      std::memset(frame->data[plane], black[plane], static_cast<size_t>(frame->linesize[plane]) * rows);
    }
    frames.push_back(std::move(frame));
  }
  for (FramePtr& frame : frames) recycle(std::move(frame));
}

FramePtr FramePool::take() {
  FramePtr frame;
  int width = 0;
  int height = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    width = width_;
    height = height_;
    if (width <= 0 || height <= 0) return nullptr;
    if (!spare_.empty()) {
      frame = std::move(spare_.back());
      spare_.pop_back();
    } else {
      ++allocated_;
    }
  }
  if (!frame) return alloc_encoder_frame(width, height);
  // A picture still referenced elsewhere (an encoder that kept it) is not written over: the
  // frame gets a buffer of its own then.
  if (av_frame_make_writable(frame.get()) < 0) return nullptr;
  return frame;
}

void FramePool::recycle(FramePtr frame) {
  if (!frame) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (frame->width != width_ || frame->height != height_ || frame->format != AV_PIX_FMT_YUV420P ||
      spare_.size() >= kMaxSpare)
    return;
  frame->pts = AV_NOPTS_VALUE;
  spare_.push_back(std::move(frame));
}

int FramePool::allocated() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return allocated_;
}

int FramePool::spare() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(spare_.size());
}
