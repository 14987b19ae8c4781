#pragma once
// One PulseAudio record stream: the monitor of the default sink (what the computer plays), the
// default source (the microphone), or a source named by the caller. Data arrive on libpulse's
// thread, each piece stamped with the time its first sample was captured, and wait in a bounded
// queue until `read` takes them all, so a reader never blocks longer than it asks to.
//
// The stream stays on the source it was opened on: when that source goes away the stream fails
// instead of following the server's default elsewhere.
//
// Times are nanoseconds of the steady clock (CLOCK_MONOTONIC), the clock of the recording engine.
//
// Threading: open/start/cork/flush/close from one thread at a time; `read` from one reader thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/guarded_call.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;

namespace qx::platform {

enum class SoundSource { SinkMonitor, DefaultSource };

// Integer interleaved samples only; what the stream delivers.
struct SampleFormat {
  int channels = 0;
  int sample_rate = 0;
  int bits = 0;  // 16 or 32, signed little-endian

  int frame_bytes() const { return channels * (bits / 8); }
};

// Sound as it came from the server: whole frames, and when the first of them was captured.
struct CapturedChunk {
  int64_t time_ns = 0;
  std::vector<uint8_t> bytes;
};

// The capture time of `bytes` further into a stream that began at `time_ns`.
int64_t time_after(int64_t time_ns, size_t bytes, const SampleFormat& format);

// Nanoseconds of the steady clock now.
int64_t steady_now_ns();

class PulseCapture {
 public:
  PulseCapture() = default;
  ~PulseCapture();
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  // Connects (no autospawn, at most `connect_timeout_ms`) and creates a corked record stream on
  // `device` when one is named, else on what `source` means now. `wanted` with zero fields takes
  // the device's own rate and channels; for a monitor the sample width follows the sink: 16 bits,
  // or 32 for 32-bit and float sinks. Returns false with `error()` set when there is no server or
  // no such device; `server_unreachable()` then tells which.
  bool open(SoundSource source, const SampleFormat& wanted, int connect_timeout_ms = 3000,
            const std::string& device = std::string());
  // Starts or pauses delivery. A corked stream delivers nothing.
  bool set_corked(bool corked);
  // Drops what the server and the queue hold (sound of a paused stretch).
  void flush();
  // Waits up to `timeout_ms` for sound and moves everything waiting into `out`, oldest first.
  // Returns the byte count, 0 on time-out, -1 once the stream or the server failed and nothing
  // is left.
  int read(std::vector<CapturedChunk>& out, int timeout_ms);
  void close();

  const SampleFormat& format() const { return format_; }
  // The source the stream records from (its server name), once opened.
  const std::string& device() const { return device_; }
  // Why the last open failed, or why the stream failed since (the device or the server went
  // away, a fault on libpulse's thread); empty while all is well.
  std::string error() const;
  bool failed() const;
  // The last open found no sound server, or the server went away.
  bool server_unreachable() const;
  // Bytes dropped because the queue was full.
  uint64_t dropped_bytes() const;

  // Bound of the queue between the server and the reader: about 2 s of 32-bit stereo at 48 kHz.
  static constexpr size_t kQueueLimit = 48000 * 8 * 2;

 private:
  bool connect_locked(int timeout_ms);
  bool find_device_locked(SoundSource source, const SampleFormat& wanted, const std::string& device);
  bool create_stream_locked();
  bool wait_operation_locked(pa_operation* op);
  // Why an open failed.
  void fail(const std::string& why);
  // Under queue_lock_: the stream failed on libpulse's thread, `why` if it is the first cause;
  // wakes the reader.
  void mark_failed(const std::string& why);
  // The same for a fault of a callback, told without allocating.
  void mark_failed_by_fault(const ExceptionText& what) noexcept;
  // Forgets where the stream's frames lie in time (after a flush or a restart of delivery).
  void restart_clock_locked();
  // The capture time of the next frame, given that `frames_waiting` more have just arrived.
  int64_t next_frame_time_locked(int64_t now_ns, int64_t frames_waiting);

  static void on_context_state(pa_context* c, void* self);
  static void on_stream_state(pa_stream* s, void* self);
  static void on_read(pa_stream* s, size_t bytes, void* self);
  // What libpulse calls: the callbacks above, run so that nothing is thrown into its C code.
  template <typename Callback>
  static void guard_callback(void* self, Callback&& callback);
  static void guarded_context_state(pa_context* c, void* self);
  static void guarded_stream_state(pa_stream* s, void* self);
  static void guarded_read(pa_stream* s, size_t bytes, void* self);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  SampleFormat format_;
  std::string device_;

  // The stream's clock, on libpulse's thread (or under the main-loop lock): frames received
  // since delivery (re)started, and the estimated capture time of the first of them. Every
  // arrival bounds that time from above (nothing arrives before it was captured); the lowest
  // bound of the last few seconds is taken, so a late arrival under load does not move it, and
  // a source whose clock runs apart from ours is followed.
  int64_t frames_seen_ = 0;
  bool clock_known_ = false;
  int64_t origin_ns_ = 0;
  int64_t window_start_ns_ = 0;
  int64_t window_lowest_ = 0;
  int64_t previous_window_lowest_ = 0;

  mutable std::mutex queue_lock_;
  std::condition_variable queue_ready_;
  std::deque<CapturedChunk> queue_;
  size_t queued_bytes_ = 0;
  std::string error_;
  // Why a fault failed the stream, when that came first; it stands for error_ then.
  char fault_[ExceptionText::kCapacity + 64] = "";
  bool failed_ = false;
  bool server_unreachable_ = false;
  uint64_t dropped_ = 0;
};

}  // namespace qx::platform
