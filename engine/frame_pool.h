#pragma once
// The recording's picture frames (YUV 4:2:0 of one size), reused from grab to encoder and back,
// so that a recording in its steady state allocates no frame.

#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/ffmpeg_handles.h"

// The memory a frame's picture holds: the sizes of its buffers, padding included.
size_t picture_bytes(const AVFrame& frame);

class FramePool {
 public:
  // Frames of another size are let go, now and when they come back.
  void configure(int width, int height);
  // Makes up to `count` spare frames now, black and with their memory touched: a take that has
  // to wait for fresh memory at the start of a recording, while the encoder claims its own, comes late.
  void prepare(int count);
  // A frame of the configured size whose picture nobody else holds: a recycled one, or a new one
  // when none is free. Null when the pool is not configured or memory runs out.
  FramePtr take();
  // Hands a frame back for later takes; frames of another size, and more than the pool keeps
  // spare, are freed.
  void recycle(FramePtr frame);
  // Lets every frame go: the spare ones now, those still in use when they come back. Takes
  // give nothing until the next `configure`; allocated() keeps its count.
  void release();
  // Frames made since `configure`, and frames waiting to be taken.
  int allocated() const;
  int spare() const;

  static constexpr size_t kMaxSpare = 8;

 private:
  mutable std::mutex mutex_;
  int width_ = 0;
  int height_ = 0;
  int allocated_ = 0;
  std::vector<FramePtr> spare_;
};
