#pragma once
// The engine's audio front end. For one recording it opens the sources the sound type asks for,
// gathers what their reader threads deliver in one buffer per source, converts the computer
// sound to the encoder's format when the device's differs, and for "both" (203) mixes the two
// through an "amix" graph. The encoder thread takes raw bytes (201, 202) or mixed frames (203).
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
#include "engine/sound_source.h"

struct SwrContext;

class CAudioMixer {
 public:
  static constexpr size_t kSourceBufferBytes = 409600;
  static constexpr int kFrameSamples = 1024;

  enum class SourceKind { Loopback, Capture };
  // Makes the sources; tests give fake ones.
  using SourceFactory = std::function<std::unique_ptr<CBaseSound>(SourceKind)>;

  CAudioMixer();
  ~CAudioMixer();
  CAudioMixer(const CAudioMixer&) = delete;
  CAudioMixer& operator=(const CAudioMixer&) = delete;

  // 0 when the sources of the sound type opened (and for 203 the graph was built); -1 when no
  // source fits or opens, or the graph's negative error. A failed init leaves nothing open.
  int init(int sound_type, const std::string& device, const AudioParams& target);
  int start();
  int stop();
  int close();

  // Moves every byte the source of that type (201 or 202) holds into `out`; returns the count
  // (0 for nothing held or another type).
  int take_source_bytes(std::vector<uint8_t>& out, int source_type);
  // Feeds whole input frames to the graph and takes one mixed frame of 1,024 samples, stamped in
  // samples (1/44100); >= 0 when `frame` holds mixed samples, negative when none is ready.
  int pull_mixed_frame(AVFrame* frame);
  // Feeds what the sources still hold and ends every graph input, so the graph hands out the
  // rest of the mix (at the end of a recording).
  void end_inputs();

  static bool on_desk_data(const void* data, int length, void* user);
  static bool on_mic_data(const void* data, int length, void* user);
  bool append_desk(const void* data, int length);
  bool append_mic(const void* data, int length);

  void set_source_factory(SourceFactory factory);
  int input_count() const { return input_count_; }
  bool has_graph() const { return graph_ != nullptr; }
  std::string graph_description() const { return description_; }
  const AudioParams& desk_format() const { return desk_format_; }
  // Bytes of silence put in for chunks that did not fit, per source type.
  uint64_t gap_bytes(int source_type) const;

 private:
  // One source with its buffer. The buffer keeps the recording's timeline: a chunk that does not
  // fit is dropped, and as much silence as it held is put in before the next chunk that fits.
  struct Source {
    std::unique_ptr<CBaseSound> sound;
    mutable std::mutex lock;
    std::vector<uint8_t> buffer;  // kSourceBufferBytes, allocated at open
    size_t held = 0;
    size_t gap = 0;  // silence owed for dropped chunks
    uint64_t gap_total = 0;
    int input = -1;                // graph input index
    int64_t samples = 0;           // samples fed to the graph
    bool ended = false;            // graph input ended (the source failed or stalled)
    AVFrame* frame = nullptr;      // one graph input frame of 1,024 samples
  };

  bool append(Source& source, const uint8_t* data, size_t length, const char* name);
  void feed_graph(Source& source, const Source& other);
  void close_source(Source& source);
  AVFrame* alloc_source_frame() const;

  SourceFactory factory_;
  Source desk_;
  Source mic_;
  std::unique_ptr<CAudioStreamFilter2> graph_;
  std::string description_;
  AudioParams target_;
  AudioParams desk_format_;
  AudioParams mic_format_;
  int input_count_ = 0;
  int frame_bytes_ = 0;
  SwrContext* resampler_ = nullptr;  // loopback reader thread only, once running
  std::vector<uint8_t> resample_buffer_;
};
