#pragma once
// The engine's audio front end. For one recording it opens the sources the sound type asks for,
// places what their reader threads deliver on the recording's timeline (one buffer per source),
// converts the computer sound to the encoder's format when the device's differs, and for "both"
// (203) mixes the two through an "amix" graph. The encoder thread takes raw bytes (201, 202) or
// mixed frames (203).
//
// Every chunk of sound carries its capture time and goes where that time falls on the recording's
// timeline, so a source that runs late, loses sound or goes away for a while keeps its place
// beside the picture and beside the other source: what is missing becomes silence. A source that
// is lost (its device or the sound server went away) is silence up to now; one that is merely
// late is waited for up to kLateSoundNs.
//
// Threads: init/start/stop/close on the recording thread (close also from the encoder thread's
// reset); the sources' reader threads append; the encoder thread takes and pulls.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio_stream_filter.h"
#include "engine/encoder_params.h"
#include "engine/ffmpeg_handles.h"
#include "engine/recording_format.h"
#include "engine/recording_timeline.h"
#include "engine/sound_source.h"

class CAudioMixer {
 public:
  static constexpr int kFrameSamples = 1024;
  // Sound of a source that still delivers may arrive this late and still take its place; until
  // then the mix waits for it, after that its place is silence.
  static constexpr int64_t kLateSoundNs = 3000000000;
  // A source's sound waiting for the encoder thread (in the recording's format): all that may come
  // at once when it arrives as late as it may, and three seconds in which a loaded machine keeps
  // the encoder thread from taking it. A smaller buffer turned late sound into silence.
  static constexpr size_t kSourceBufferBytes = kSoundBytesPerSecond * (kLateSoundNs / 1000000000 + 3);
  // A chunk that lands this close to where its source's sound ends is joined on without a gap
  // or a cut: the usual unevenness of capture times.
  static constexpr int64_t kJoinToleranceNs = 50000000;
  // A stop waits at most this long, counted from its instant and for all sources together, for
  // the sound captured before it; what comes later still is silence at the end.
  static constexpr int64_t kStopWaitNs = 500000000;

  enum class SourceKind { Loopback, Capture };
  // Makes the sources; tests give fake ones.
  using SourceFactory = std::function<std::unique_ptr<CBaseSound>(SourceKind)>;
  // The steady clock in nanoseconds; tests give their own.
  using Clock = std::function<int64_t()>;

  CAudioMixer();
  ~CAudioMixer();
  CAudioMixer(const CAudioMixer&) = delete;
  CAudioMixer& operator=(const CAudioMixer&) = delete;

  // 0 when the sources of the sound type opened (and for 203 the graph was built); -1 when no
  // source fits or opens, or the graph's negative error. A source that found no sound server is
  // kept: it is silence until a server answers. A failed init leaves nothing open.
  int init(int sound_type, const std::string& device, const AudioParams& target);
  // Starts the sources. Their sound is placed on `timeline`, which the caller begins before and
  // keeps until close; without one the mixer keeps a timeline of its own that begins now.
  int start(const RecordingTimeline* timeline = nullptr);
  // The recording's sound ends at `stop_ns`: nothing captured later is placed, and no silence
  // reaches past it however long the rest of the stop takes. Waits until every source has handed
  // over the sound captured before it, at most kStopWaitNs from `stop_ns`, then stops the
  // sources. stop() takes now.
  int stop_at(int64_t stop_ns);
  int stop();
  int close();

  // Moves every byte the source of that type (201 or 202) holds into `out`; returns the count
  // (0 for nothing held or another type).
  int take_source_bytes(std::vector<uint8_t>& out, int source_type);
  // Feeds whole input frames to the graph and takes one mixed frame of 1,024 samples, stamped in
  // samples (1/kSoundSampleRate); >= 0 when `frame` holds mixed samples, negative when none is ready.
  int pull_mixed_frame(AVFrame* frame);
  // At the end of a recording: completes every source with silence up to the stop time and, when
  // mixing, feeds the rest, so the graph hands out the rest of the mix; nothing is fed after it.
  void end_inputs();

  static bool on_desk_data(const void* data, int length, int64_t capture_ns, void* user);
  static bool on_mic_data(const void* data, int length, int64_t capture_ns, void* user);
  // False when the chunk did not fit; its place is then kept as silence.
  bool append_desk(const void* data, int length, int64_t capture_ns);
  bool append_mic(const void* data, int length, int64_t capture_ns);

  void set_source_factory(SourceFactory factory);
  void set_clock(Clock clock);
  int input_count() const { return input_count_; }
  bool has_graph() const { return graph_ != nullptr; }
  std::string graph_description() const { return description_; }
  const AudioParams& desk_format() const { return desk_format_; }
  // Bytes of silence put in for sound that was missing, per source type.
  uint64_t gap_bytes(int source_type) const;
  // A source is without sound now (its device or the sound server is gone); seen by the encoder
  // thread's takes.
  bool sound_lost() const { return lost_now_.load(); }
  // A source was without sound at some time since start.
  bool sound_was_lost() const { return lost_ever_.load(); }
  // A source's reader ended with a fault.
  bool source_failed() const;

 private:
  // One source with its buffer. The buffer holds the sound that follows what was last taken, in
  // timeline order; `owed` silence stands behind it for sound that did not fit.
  struct Source {
    std::unique_ptr<CBaseSound> sound;
    mutable std::mutex lock;
    std::vector<uint8_t> buffer;  // kSourceBufferBytes, allocated at open
    size_t held = 0;
    int64_t owed = 0;        // samples of silence behind the held bytes
    int64_t end = 0;         // timeline position (samples) where the next sound goes
    bool placed = false;     // the first chunk has been placed
    uint64_t gap_total = 0;  // bytes of silence put in
    int input = -1;          // graph input index
    int64_t fed = 0;         // samples fed to the graph
    bool ended = false;      // the last of its sound was fed
    FramePtr frame;          // one graph input frame of 1,024 samples
    std::vector<uint8_t> staged;  // taken, not yet a whole graph frame (encoder thread)
  };

  bool place(Source& source, const uint8_t* data, size_t length, int64_t capture_ns, const char* name);
  void put_silence(Source& source, int64_t samples);
  bool put_sound(Source& source, const uint8_t* data, size_t length, const char* name);
  // Where a source's silence reaches now: up to now when it is lost, else kLateSoundNs earlier;
  // never past the stop.
  int64_t silence_limit(const Source& source) const;
  void fill_until(Source& source, int64_t position);
  void collect(Source& source, std::vector<uint8_t>& out);
  void feed_graph(Source& source, bool last);
  void note_losses();
  int64_t position_of(int64_t instant_ns) const;
  void close_source(Source& source);
  FramePtr alloc_source_frame() const;
  int frame_bytes() const { return frame_bytes_ / kFrameSamples; }

  SourceFactory factory_;
  Clock clock_;
  // What the sources tell each other as they come back; outlives them.
  SoundReturns returns_;
  Source desk_;
  Source mic_;
  std::unique_ptr<CAudioStreamFilter2> graph_;
  std::string description_;
  AudioParams target_;
  AudioParams desk_format_;
  AudioParams mic_format_;
  int input_count_ = 0;
  int frame_bytes_ = 0;
  ResamplerPtr resampler_;  // loopback reader thread only, once running
  std::vector<uint8_t> resample_buffer_;
  RecordingTimeline own_timeline_;
  std::atomic<const RecordingTimeline*> timeline_{nullptr};
  // Where the recording's sound ends (samples), from the stop on; INT64_MAX before it.
  std::atomic<int64_t> end_position_{INT64_MAX};
  std::atomic<bool> lost_now_{false};
  std::atomic<bool> lost_ever_{false};
};
