#pragma once
// Sound sources of a recording. Each source owns a reader thread that hands captured bytes to a
// callback; the audio mixer owns the sources. On this platform both kinds read from the sound
// server: `CRenderSound` the monitor of the default output (what the computer plays),
// `CSoundCapture` an input device (the microphone).

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/common/named_event.h"
#include "platform/pulse/pulse_capture.h"

// Called on a source's reader thread with captured bytes; the result is ignored.
using SoundDataCallback = bool (*)(const void* data, int length, void* user);

class CBaseSound {
 public:
  CBaseSound();
  virtual ~CBaseSound();
  CBaseSound(const CBaseSound&) = delete;
  CBaseSound& operator=(const CBaseSound&) = delete;

  // 0 or -1.
  virtual int open_default();
  // Channels, bits per sample, sample rate, unit size in bytes and the device (empty = default).
  virtual int open(unsigned channels, unsigned bits, unsigned sample_rate, int unit_bytes, const std::string& device);
  virtual void release();
  virtual int start() = 0;
  virtual int stop() = 0;
  virtual void read_data() = 0;

  void get_format(unsigned& channels, unsigned& sample_rate, unsigned& bits) const;
  void set_callback(SoundDataCallback callback, void* user);
  // True once the device or the sound server failed while reading.
  bool failed() const { return failed_.load(); }

 protected:
  // Hands bytes to the callback, if one is set.
  void deliver(const void* data, int length);
  // The reader loop's step: waits at the pause gate, then for captured bytes, each for a bounded
  // time so a stop is seen promptly. While paused, captured sound is drained and dropped, and the
  // server's backlog is flushed at the resume, so nothing of a paused stretch is delivered.
  // Returns the bytes read while running (0 when paused or nothing came), -1 when the device or
  // the server failed (the failure is then kept in `failed()`).
  int next_chunk(qx::platform::PulseCapture& capture, std::vector<uint8_t>& chunk, size_t max_bytes);
  void start_reader();
  void join_reader();

  std::mutex mutex_;
  std::atomic<bool> stop_reading_{true};
  std::atomic<bool> failed_{false};
  unsigned channels_ = 0;
  unsigned sample_rate_ = 0;
  unsigned bits_ = 0;
  EventHandle pause_event_;

 private:
  std::mutex callback_lock_;
  SoundDataCallback callback_ = nullptr;
  void* user_ = nullptr;
  std::thread reader_;
  bool paused_ = false;  // reader thread only
};
