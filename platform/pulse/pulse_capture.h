#pragma once
// One PulseAudio record stream: the monitor of the default sink (what the computer plays) or the
// default source (the microphone). Data arrive on libpulse's thread and wait in a bounded queue
// until `read` takes them, so a reader never blocks longer than it asks to.
//
// Threading: open/start/cork/flush/close from one owning thread; `read` from one reader thread.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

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
};

class PulseCapture {
 public:
  PulseCapture() = default;
  ~PulseCapture();
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  // Connects (no autospawn, at most `connect_timeout_ms`) and creates a corked record stream.
  // `wanted` with zero fields takes the device's own rate and channels; for the sink monitor the
  // sample width follows the sink: 16 bits, or 32 for 32-bit and float sinks. Returns false with
  // `error()` set when there is no server or no such device.
  bool open(SoundSource source, const SampleFormat& wanted, int connect_timeout_ms = 3000);
  // Starts or pauses delivery. A corked stream delivers nothing.
  bool set_corked(bool corked);
  // Drops what the server and the queue hold (sound of a paused stretch).
  void flush();
  // Waits up to `timeout_ms` for data and moves at most `max_bytes` whole frames into `out`.
  // Returns the byte count, 0 on time-out, -1 once the stream or the server failed.
  int read(std::vector<uint8_t>& out, size_t max_bytes, int timeout_ms);
  void close();

  const SampleFormat& format() const { return format_; }
  const std::string& device() const { return device_; }
  const std::string& error() const { return error_; }
  bool failed() const;
  // Bytes dropped because the queue was full.
  uint64_t dropped_bytes() const;

  // Bound of the queue between the server and the reader: about 2 s of 32-bit stereo at 48 kHz.
  static constexpr size_t kQueueLimit = 48000 * 8 * 2;

 private:
  bool connect_locked(int timeout_ms);
  bool find_device_locked(SoundSource source, const SampleFormat& wanted);
  bool create_stream_locked();
  bool wait_operation_locked(pa_operation* op);
  void fail(const std::string& why);

  static void on_context_state(pa_context* c, void* self);
  static void on_stream_state(pa_stream* s, void* self);
  static void on_read(pa_stream* s, size_t bytes, void* self);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  SampleFormat format_;
  std::string device_;
  std::string error_;

  mutable std::mutex queue_lock_;
  std::condition_variable queue_ready_;
  std::deque<uint8_t> queue_;
  bool failed_ = false;
  uint64_t dropped_ = 0;
};

}  // namespace qx::platform
