#include "engine/recording_timeline.h"

#include <cstdint>

void RecordingTimeline::hold() {
  std::lock_guard<std::mutex> guard(lock_);
  held_ = true;
}

void RecordingTimeline::begin(int64_t origin_ns) {
  std::lock_guard<std::mutex> guard(lock_);
  held_ = false;
  origin_ = origin_ns;
  pauses_.clear();
  paused_ = false;
  paused_at_ = 0;
}

void RecordingTimeline::pause(int64_t at_ns) {
  std::lock_guard<std::mutex> guard(lock_);
  if (paused_) return;
  paused_ = true;
  paused_at_ = at_ns;
}

void RecordingTimeline::resume(int64_t at_ns) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!paused_) return;
  paused_ = false;
  if (at_ns > paused_at_) pauses_.emplace_back(paused_at_, at_ns);
}

bool RecordingTimeline::to_recording(int64_t instant_ns, int64_t* recording_ns) const {
  std::lock_guard<std::mutex> guard(lock_);
  int64_t paused_before = 0;
  bool running = true;
  int64_t at = instant_ns;
  for (const auto& [from, to] : pauses_) {
    if (at >= to) {
      paused_before += to - from;
    } else if (at >= from) {
      running = false;
      at = from;
    }
  }
  if (paused_ && at >= paused_at_) {
    running = false;
    at = paused_at_;
  }
  *recording_ns = at - origin_ - paused_before;
  return running && !held_;
}

int64_t RecordingTimeline::recorded_from(int64_t instant_ns) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (held_ || (paused_ && instant_ns >= paused_at_)) return INT64_MAX;
  for (const auto& [from, to] : pauses_)
    if (instant_ns >= from && instant_ns < to) return to;
  return instant_ns;
}

int64_t RecordingTimeline::recording_time(int64_t instant_ns) const {
  int64_t recording = 0;
  to_recording(instant_ns, &recording);
  return recording;
}

int64_t RecordingTimeline::origin() const {
  std::lock_guard<std::mutex> guard(lock_);
  return origin_;
}
