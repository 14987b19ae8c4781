// The frame clock: asks the recording thread for a frame every 40 ms, stamps what it gets with
// the recording time less the paused time and queues it for the encoder thread.

#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/audio_mixer.h"
#include "engine/encoder.h"
#include "engine/frame_clock.h"
#include "framework/common/debug_trace.h"
#include "framework/system/guarded_thread.h"
#include "framework/system/system_helpers.h"

namespace {

// Every wait that stop must be able to end is cut into slices this long.
constexpr int kWaitSliceMs = 20;
constexpr int kReadyTimeoutMs = 1000;
constexpr int kPreparedFrames = 2;

}  // namespace

void CEncoder::start() {
  join_threads();  // a previous recording's threads have ended; this only reaps them
  pause_mark = 0;
  // The frames a steady recording cycles through: one filled while the last one is encoded.
  frame_pool_.configure(video_params.width, video_params.height);
  frame_pool_.prepare(kPreparedFrames);
  // Time 0 of the pictures and of the sound is set once the sources run: starting them takes
  // round trips to the sound server, and a clock begun before them would find its first pictures
  // late and stamp them early. What the sources hear before time 0 is not recorded.
  timeline_.hold();
  qx::common::Singleton<CAudioMixer>::instance()->start(&timeline_);
  timeline_.begin(static_cast<int64_t>(now_ns()));
  frame_count = 0;
  queue_high_water = 0;
  queue_high_water_bytes = 0;
  frames_dropped = 0;
  grab_timing = GrabTiming{};
  frames_taken_over_ = 0;
  frames_queued = 0;
  frames_pushed = 0;
  {
    std::lock_guard<std::mutex> lock(pending_mutex);
    pending_frame.reset();
  }
  // Signals left by the previous recording (the recording thread sets ready when it leaves)
  // would make the first tick yield nothing, and the recording would not start at 0.
  grab_event->reset();
  ready_event->reset();
  stop_grab = false;
  clock_failed_ = false;
  clock_thread_ = std::thread(&CEncoder::grab_thread, this);
  stop_encode = false;
  encoder_thread_ = std::thread(&CEncoder::video_out, this);
}

FramePtr CEncoder::frame_to_fill() {
  return frame_pool_.take();
}

void CEncoder::push_frame(FramePtr frame) {
  ++frames_pushed;
  // Only a picture of the configured size and format may reach the encoder, which reads it at
  // that size.
  if (!frame || frame->width != video_params.width || frame->height != video_params.height ||
      frame->format != AV_PIX_FMT_YUV420P)
    return;
  FramePtr replaced;
  {
    std::lock_guard<std::mutex> lock(pending_mutex);
    replaced = std::move(pending_frame);
    pending_frame = std::move(frame);
    ++frames_taken_over_;
  }
  frame_pool_.recycle(std::move(replaced));
  ready_event->set();
}

// The moment of the pause: the sound stops there, so the picture's time must stop there too.
void CEncoder::mark_pause() {
  const auto now = static_cast<int64_t>(now_ns());
  timeline_.pause(now);
  pause_mark.store(now);
}

bool CEncoder::sound_interrupted() const {
  return qx::common::Singleton<CAudioMixer>::instance()->sound_lost();
}

bool CEncoder::queue_frame(FramePtr& frame, int64_t pts) {
  const size_t bytes = picture_bytes(*frame);
  std::lock_guard<std::mutex> lock(queue_mutex);
  if (queue.size() > kQueueLimit || (!queue.empty() && queued_bytes_ + bytes > kQueueBytes)) {
    ++frames_dropped;
    return false;
  }
  queue.push_back(QueuedFrame{std::move(frame), pts, bytes});
  queued_bytes_ += bytes;
  ++frames_queued;
  queue_high_water = std::max(queue_high_water, static_cast<int>(queue.size()));
  queue_high_water_bytes = std::max(queue_high_water_bytes, static_cast<int64_t>(queued_bytes_));
  return true;
}

bool CEncoder::pop_frame(FramePtr& frame, int64_t* pts) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  if (queue.empty()) {
    frame.reset();
    return false;
  }
  frame = std::move(queue.front().frame);
  *pts = queue.front().pts;
  queued_bytes_ -= queue.front().bytes;
  queue.pop_front();
  return true;
}

void CEncoder::drop_queued_frames() {
  queue.clear();
  queued_bytes_ = 0;
}

bool CEncoder::wait_ready_or_stop() {
  for (int waited = 0; waited < kReadyTimeoutMs; waited += kWaitSliceMs) {
    if (ready_event->wait(kWaitSliceMs)) return true;
    if (stop_grab) return false;
  }
  return false;
}

void CEncoder::note_grab_timing(int64_t due, bool arrived) {
  const int64_t lateness = static_cast<int64_t>(now_ns()) - due;
  ++grab_timing.requests;
  if (!arrived || lateness > kLateGrabNs) {
    ++grab_timing.late;
    debug_trace("PALVO::Encoder::grab %d late by %.1f ms%s\n", grab_timing.requests,
                static_cast<double>(lateness) / 1e6, arrived ? "" : ", no picture");
  }
  grab_timing.worst_ns = std::max(grab_timing.worst_ns, lateness);
}

// A fault of the clock ends the recording as a failed write does: the encoder thread sees it,
// keeps what was queued and tells the caller.
void CEncoder::grab_thread() {
  qx::utils::run_guarded(
      "grab_thread", [this] { run_clock(); },
      [this](const char*) {
        clock_failed_ = true;
        queue_filled_.notify_all();
      });
}

void CEncoder::run_clock() {
  debug_trace("PALVO::DESKTOP::grab_thread start\n");
  // Times are kept in nanoseconds; a frame's pts is the recording time of its tick in microseconds.
  tick = timeline_.origin();
  int64_t due = tick;  // when the current tick should have started, for the timing counts
  while (!stop_grab) {
    if (!pause_event->wait(kWaitSliceMs)) continue;
    if (const int64_t paused_at = pause_mark.exchange(0); paused_at != 0) {
      // Exactly the paused time leaves the picture's timeline, as it leaves the sound's. Taking
      // out only the time from the tick that was due put up to one interval of picture without
      // sound into every pause, and the sound ran ahead further at each one. The first frame
      // after the resume may now fall on the last frame's stamp; the encoder then skips it.
      int64_t now = static_cast<int64_t>(now_ns());
      timeline_.resume(now);
      tick = now;
      due = now;
    }
    const int64_t tick_start = tick;
    const int64_t pts = timeline_.recording_time(tick_start) / 1000;
    grab_event->set();
    // No frame in time: the same tick again, so the next request carries the same pts. At stop
    // a frame that did arrive is still queued.
    const bool arrived = wait_ready_or_stop();
    if (!arrived && !stop_grab) {
      note_grab_timing(due, false);
      continue;
    }

    FramePtr frame;
    {
      std::lock_guard<std::mutex> lock(pending_mutex);
      frame = std::move(pending_frame);
    }
    if (frame) {
      note_grab_timing(due, true);
      if (queue_frame(frame, pts)) {
        queue_filled_.notify_one();
      } else {
        frame_pool_.recycle(std::move(frame));
      }
    }

    if (stop_grab) break;

    const int64_t next = tick_start + kTickNs;
    due = next;
    int64_t now = static_cast<int64_t>(now_ns());
    if (pause_mark.load() != 0) {
      // Paused meanwhile: no sleep, the loop waits at the gate and the resume sets the tick.
      tick = next;
    } else if (now >= next) {
      tick = now;  // a late tick starts the next one at once; the stamps follow real time
    } else {
      tick = now;
      sleep_until(static_cast<uint64_t>(next));
      tick = next;
    }
  }
  debug_trace(
      "PALVO::Encoder::grab timing: %d requests, %d late (> %d ms), worst %.1f ms; %d frames made, queue at most %d "
      "(%lld MB), %d dropped\n",
      grab_timing.requests, grab_timing.late, static_cast<int>(kLateGrabNs / 1000000),
      static_cast<double>(grab_timing.worst_ns) / 1e6, frame_pool_.allocated(), queue_high_water,
      static_cast<long long>(queue_high_water_bytes >> 20), frames_dropped);
  debug_trace("PALVO::CEncoder::grab_thread end\n");
}
