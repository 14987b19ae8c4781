#pragma once
// The recording engine: one output file per recording, an H.264 stream (and an AAC stream when
// sound could be opened), a frame clock that paces the recording thread at kFrameRate frames a second
// and an encoder thread that encodes the queued frames and writes the file.
//
// Calls: the recording thread calls set_output, init, start, push_frame and stop, in that
// order; the GUI thread calls only mark_pause, right after it has reset the pause gate.
// duration, frame_count and write_error are valid once stop has returned.
//
// A recording also ends by itself when its file cannot grow: at its start and then once a second
// the encoder thread checks the output folder's free space and stops while there is still room
// for the end of the file (an MP4's index); and the first write that fails ends it too. Nothing
// after that moment is recorded, the caller is told through the ended-early handler, and stop()
// finishes a file that plays to its end (after a fault of the encoder thread, that thread has
// finished it before telling). A recording that ends before a picture reached its file keeps no
// file, whatever ended it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/encoder_params.h"
#include "engine/ffmpeg_handles.h"
#include "engine/frame_pool.h"
#include "engine/output_file.h"
#include "engine/recording_format.h"
#include "engine/recording_timeline.h"
#include "framework/common/named_event.h"
#include "framework/common/singleton.h"

struct OutputTarget {
  std::string path;  // UTF-8, with its extension (".mp4" or ".flv" chooses the muxer)
  bool has_audio = false;
  bool has_video = false;
};

// One stream of the file; owned by the encoder.
struct OutputStream {
  AVStream* stream = nullptr;
  CodecContextPtr codec_ctx;
  const AVCodec* codec = nullptr;
  int index = 0;  // position in the file
  int type = 0;   // 0 video, 1 audio
};

// A frame waiting for the encoder thread; the queue owns the frame until it is taken.
struct QueuedFrame {
  FramePtr frame;
  int64_t pts = 0;   // recording time in microseconds
  size_t bytes = 0;  // what its picture holds
};

// How the frame clock's requests were served during a recording: a grab is late when its
// picture arrives more than kLateGrabNs after the tick was due.
struct GrabTiming {
  int requests = 0;
  int late = 0;
  int64_t worst_ns = 0;  // the latest a picture arrived after its tick was due
};

class CEncoder {
 public:
  enum StreamType { STREAM_VIDEO = 0, STREAM_AUDIO = 1 };
  static constexpr size_t kQueueLimit = 100;  // more waiting than this: the new frame is dropped
  // Nor may the waiting pictures hold more than this together: a hundred of a large screen would
  // hold gigabytes (5 GB at 7680x4320), and every waiting picture is still encoded at the stop
  // (at 3840x2160 on two cores a second for each twenty). The 101 of 1920x1080 hold 301 MiB
  // and still fit. One picture may always wait, however large.
  static constexpr size_t kQueueBytes = size_t{320} << 20;
  static constexpr int64_t kTickNs = 1000000000 / kFrameRate;  // one picture

  CEncoder();
  ~CEncoder();
  CEncoder(const CEncoder&) = delete;
  CEncoder& operator=(const CEncoder&) = delete;

  // Releases what the previous recording left and stores the target. Always 0.
  int set_output(const OutputTarget& target);
  // >= 0 the header was written; -1 empty path, numbered-name muxer, missing encoder, no stream;
  // the muxer look-up's or the file open's FFmpeg error unchanged; -9 configuration, encoder
  // open or header failed. A failure leaves nothing open and removes a file this call created.
  // The file is always a new one: when the path is taken, the recording goes to the first free
  // numbered name ("-2", "-3" ... before the extension), which output_path() tells.
  int init(VideoParams video, AudioParams audio);
  // The file of the recording: the path set, or the numbered name init moved to. Valid from a
  // successful init until the next set_output.
  const std::string& output_path() const { return path; }
  void start();
  // A frame of the configured size to grab into and hand back with push_frame; frames are reused
  // from recording to encoder and back. Null outside a recording (before start, after stop) or
  // when memory runs out.
  FramePtr frame_to_fill();
  // Takes the frame (YUV 4:2:0 of the configured size) over without a copy.
  void push_frame(FramePtr frame);
  void mark_pause();
  // Ends the clock, encodes every frame still queued, drains the encoders, writes the trailer
  // and reads the duration back. Returns when the file is finished.
  void stop();

  // Results of the last recording.
  int64_t duration = 0;  // microseconds, never negative; 0 when unknown
  int frame_count = 0;   // frames taken from the queue, discarded ones included
  // Why the recording ended early: the first failed write's FFmpeg error, AVERROR(ENOSPC) when
  // the folder was running out of room, or AVERROR_BUG when the encoder thread failed; else
  // AVERROR(ENODATA) when not one picture was recorded; else 0. A file without a picture is
  // removed in every case.
  int write_error = 0;
  int queue_high_water = 0;            // the most frames that waited for the encoder at once
  int64_t queue_high_water_bytes = 0;  // the most their pictures held at once
  int frames_dropped = 0;              // frames the clock dropped because the queue was full
  GrabTiming grab_timing;
  static constexpr int64_t kLateGrabNs = 20000000;
  // Frames the pool made during the last recording (the rest were reused).
  int frames_allocated() const { return frame_pool_.allocated(); }
  // A sound source was without sound for a while (its device or the sound server went away, or
  // no server answered): that stretch of the track is silence.
  bool sound_was_interrupted = false;
  // A sound source is without sound now (valid while recording).
  bool sound_interrupted() const;
  // Pictures push_frame has taken over since the start (valid while recording).
  int frames_taken_over() const { return frames_taken_over_; }

  // Called once on the encoder thread when a recording ends before its stop, with the reason as
  // in write_error; after a fault of that thread, once the file is finished. A handler that
  // throws (memory running out as it passes the word on) is called again on the thread's next
  // pass, until it returns or the stop comes. Kept until replaced; set it while no recording runs.
  using EndedEarlyHandler = std::function<void(int error)>;
  void set_ended_early_handler(EndedEarlyHandler handler);

  // Test hook: the encoder thread waits this long after each frame it encodes, so that a test
  // can build a backlog without a slow machine; setting 0 ends a wait under way. 0 in the product.
  void set_test_encode_delay_ms(int ms) { test_encode_delay_ms_ = ms; }

 private:
  // output set-up
  int open_output(bool want_video, bool want_audio);
  int add_stream(int type);
  int add_video_stream() { return add_stream(STREAM_VIDEO); }
  int add_audio_stream() { return add_stream(STREAM_AUDIO); }
  int open_codecs();
  int configure_streams();
  int configure_stream(int i);
  int open_encoders();
  int alloc_audio_frame();
  // Frees the streams, the audio frames and the file; the file this recording created is removed
  // when `remove_created` (a failed init).
  void release_output(bool remove_created);
  OutputStream* find_stream(int type);

  // frame clock: the thread, and its loop
  void grab_thread();
  void run_clock();
  bool wait_ready_or_stop();
  void note_grab_timing(int64_t due, bool arrived);
  // Queues the frame unless the queue is full by count or by bytes; false when it was dropped.
  bool queue_frame(FramePtr& frame, int64_t pts);
  bool pop_frame(FramePtr& frame, int64_t* pts);
  void drop_queued_frames();  // with queue_mutex held

  // encoder thread
  void video_out();
  void encode_until_stop();
  // Drains the encoders and finishes the file.
  void end_streams();
  // After an exception on the encoder thread: the recording ends as after a failed write, its file
  // finished before the caller is told.
  void end_on_fault();
  // Ends the recording on the encoder thread with the pictures already queued and the sound heard
  // so far (the folder running out of room, a fault of the clock or of a sound reader).
  void end_recording_now(OutputStream* audio, int error);
  void encode_queued_frame(OutputStream& video, AVFrame* frame, int64_t pts);
  int encode_video(OutputStream& os, AVFrame* frame);
  // Encodes one frame of 16-bit interleaved samples (none: drain). 1 when a packet was written,
  // -1 when none was, or the write's error.
  int encode_audio(OutputStream& os, AVFrame* frame);
  // Moves the sound gathered since the last pass into the encoder; `final` also encodes the
  // last short frame, padded with silence.
  void take_sound(OutputStream& audio, bool final);
  void encode_raw_audio(OutputStream& audio, bool final);
  // Pads or cuts the sound not yet encoded so that it ends with the last picture.
  void end_sound_with_the_picture();
  // Where the pictures encoded so far end, in samples; 0 before the first.
  int64_t picture_end_samples() const;
  // How far the sound may run ahead of the pictures while they lag behind.
  static constexpr int64_t kSoundLeadSeconds = 5;
  // Writes every packet the encoder has ready. 1 when it gave one, -1 when none, else its error.
  int write_packets(OutputStream& os);
  // The first failed write ends the recording: nothing more is written.
  void check_write(int written);
  // MP4: the muxer's fragment goes to the file once it holds a second of pictures or
  // kFragmentBytes (what a crash may lose, what the muxer holds in memory and what the end of a
  // file cut short needs stay small), and at the end.
  void end_fragment_when_due(const OutputStream& video, int64_t decode_time);
  void end_fragment();
  static constexpr int kFragmentSeconds = 1;
  static constexpr int64_t kFragmentBytes = 256 * 1024;
  // Looks at the output folder once a second (the first call at once): false when it no longer
  // has the room for the recording to go on and still end whole.
  bool room_to_go_on();
  // The recording ends here for `error` (the first reason counts), and the caller is told.
  void end_early(int error);
  void mark_ended_early(int error);
  // Tells the caller of an early end not told yet; a handler that throws is tried again later.
  void tell_ended_early() noexcept;
  void finish();
  // Closes the file and reads its duration back when it is `whole`.
  void read_duration(bool whole);
  void reset();
  void flush_queue();
  void join_threads();
  void end_encoder_thread();

  OutputContextPtr format_ctx;
  std::unique_ptr<OutputFile> output_;
  std::string path;
  std::vector<OutputStream> streams;
  VideoParams video_params;
  AudioParams audio_params;
  bool has_video = false;
  bool has_audio = false;
  int sound_type = 0;
  bool fragmented_ = false;  // an MP4, written in fragments

  std::deque<QueuedFrame> queue;
  size_t queued_bytes_ = 0;
  std::mutex queue_mutex;
  std::condition_variable queue_filled_;  // a frame was queued, or the encoding is to end

  EventHandle grab_event;
  EventHandle ready_event;
  EventHandle pause_event;

  std::atomic<bool> stop_grab{false};
  std::atomic<bool> stop_encode{false};
  std::atomic<bool> clock_failed_{false};  // the clock's thread ended with a fault

  // encoder thread state
  int64_t video_pts = 0;
  int64_t last_video_pts = 0;
  bool first_frame_ = true;
  int64_t audio_samples = 0;
  FramePtr audio_frame;                   // one encoder frame of 16-bit interleaved samples
  uint8_t* audio_frame_buffer = nullptr;  // its samples
  int audio_frame_bytes = 0;
  // The AAC encoder takes planar float: each frame is converted in front of it.
  ResamplerPtr to_encoder_format_;
  FramePtr encoder_frame_;
  PacketPtr packet_;               // reused for every packet the encoders give
  std::vector<uint8_t> raw_audio;  // sound taken on the direct paths, not yet a whole frame
  std::vector<uint8_t> taken_;     // reused for each take from the mixer
  // Set when the recording ended before its stop; nothing more is encoded.
  std::atomic<bool> ended_early_{false};
  bool early_end_told_ = false;            // the handler returned
  bool early_end_telling_failed_ = false;  // and its failure was traced
  bool writing_failed_ = false;    // a write failed: no packet is written any more
  int64_t last_recorded_pts_ = 0;  // after an early end, the last queued frame that is encoded
  int64_t packets_written_ = 0;
  int64_t pictures_written_ = 0;  // video packets the muxer took
  int64_t frames_encoded_ = 0;
  int64_t fragment_started_ = 0;  // the decoding time of the fragment's first picture
  int64_t fragment_bytes_ = 0;    // packet bytes since the last fragment went out
  int64_t largest_fragment_ = 0;  // bytes
  int64_t room_checked_at_ns_ = 0;
  int64_t size_at_room_check_ = 0;
  std::mutex ended_early_mutex_;
  EndedEarlyHandler ended_early_handler_;

  // The hand-over: push_frame leaves its frame here, the clock takes it whole.
  FramePool frame_pool_;
  FramePtr pending_frame;
  std::mutex pending_mutex;

  std::atomic<int> frames_taken_over_{0};
  std::atomic<int> frames_queued{0};
  std::atomic<int> frames_pushed{0};

  std::atomic<int64_t> pause_mark{0};
  std::atomic<int64_t> tick{0};

  // The recording's time, shared by the pictures and the sound.
  RecordingTimeline timeline_;

  std::thread clock_thread_;
  std::thread encoder_thread_;
  std::atomic<int> test_encode_delay_ms_{0};
};
