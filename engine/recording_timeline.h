#pragma once
// The recording's own time: nanoseconds since the recording began, with the paused stretches
// taken out. The frame clock stamps pictures by it and the audio mixer places sound by it, so a
// picture and the sound captured at the same moment land at the same place in the file.
//
// Instants are nanoseconds of the steady clock (CLOCK_MONOTONIC). Any thread may call.

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class RecordingTimeline {
 public:
  // Until `begin`, no instant is part of the recording: sources may start before time 0 is set.
  void hold();
  // Time 0 is `origin_ns`; forgets the pauses of an earlier recording.
  void begin(int64_t origin_ns);
  // A pause began at `at_ns`; nothing captured from then on counts until `resume`.
  void pause(int64_t at_ns);
  // The pause ended at `at_ns`: recording time goes on from where it stopped.
  void resume(int64_t at_ns);

  // The recording time of an instant: false when it falls inside a pause (`recording_ns` is
  // then where the pause stands) or while held. An instant before the origin gives a negative
  // time.
  bool to_recording(int64_t instant_ns, int64_t* recording_ns) const;
  // The first instant from `instant_ns` on that is part of the recording: the instant itself, or
  // the end of the pause it falls in; INT64_MAX while that pause (or the hold) lasts.
  int64_t recorded_from(int64_t instant_ns) const;
  // The recording time of an instant, pauses counted as standing still.
  int64_t recording_time(int64_t instant_ns) const;
  int64_t origin() const;

 private:
  mutable std::mutex lock_;
  int64_t origin_ = 0;
  bool held_ = false;
  std::vector<std::pair<int64_t, int64_t>> pauses_;  // closed: [begin, end)
  bool paused_ = false;
  int64_t paused_at_ = 0;
};
