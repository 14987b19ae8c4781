#pragma once
// Sound sources of a recording. Each source owns a reader thread that hands captured bytes, with
// the time their first sample was captured, to a callback; the audio mixer owns the sources. On
// this platform both kinds read from the sound server: `CRenderSound` the monitor of the default
// output (what the computer plays), `CSoundCapture` an input device (the microphone).
//
// Both readers have one shape: each pass takes everything the server has delivered. A source
// stays on the device it was first opened on. When that device or the whole sound server goes
// away, the source is lost: it delivers nothing and tries to open the same device again about
// once a second, and at once when another source of its owner gets its device back (through the
// owner's SoundReturns), so the recording gets its sound back, from all its sources together, when
// the device or the server returns.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/common/named_event.h"
#include "platform/pulse/pulse_capture.h"

// How the sources of one owner tell each other that one got its device back: the sound server is
// likely back for the others too, and they return together. The owner holds it for its sources.
class SoundReturns {
 public:
  // Returns so far.
  uint64_t count() const;
  // Waits up to `wait_ms` for a return beyond the first `seen`.
  void wait_past(uint64_t seen, int64_t wait_ms);
  // One more source is back; wakes every waiting one. The new count.
  uint64_t announce();

 private:
  mutable std::mutex lock_;
  std::condition_variable announced_;
  uint64_t count_ = 0;  // under lock_
};

// Called on a source's reader thread with captured bytes and the capture time of their first
// sample (nanoseconds of the steady clock); the result is ignored.
using SoundDataCallback = bool (*)(const void* data, int length, int64_t capture_ns, void* user);

class CBaseSound {
 public:
  // How often a lost source tries to open its device again.
  static constexpr int kReconnectIntervalMs = 1000;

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
  // The channel this source shares with the other sources of its owner, which keeps it beyond
  // their reading; before `start`. Without one a source returns alone.
  void share_returns(SoundReturns* returns);

  // The last open failed because no sound server answered.
  bool server_unreachable() const { return server_unreachable_.load(); }
  // Keeps a source whose open found no sound server, in this format: from `start` on it is lost
  // and connects once a server answers.
  void await_server(unsigned channels, unsigned sample_rate, unsigned bits);
  // Without sound now: the device or the server went away (or never answered).
  bool lost() const { return lost_.load(); }
  // Lost at some time since `start`.
  bool was_lost() const { return was_lost_.load(); }
  // The reader thread ended with a fault; the source delivers nothing more.
  bool failed() const { return failed_.load(); }
  // Waits until the reader has handed over the sound captured before `until_ns`, or the source is
  // lost or not reading: true; false when the steady clock reached `deadline_ns` first.
  bool drain(int64_t until_ns, int64_t deadline_ns);

 protected:
  // Hands bytes to the callback, if one is set.
  void deliver(const void* data, int length, int64_t capture_ns);
  // Opens the stream of this source's kind: the device it was first opened on, else the default.
  bool open_stream(const qx::platform::SampleFormat& wanted);
  // The body of every reader thread: waits at the pause gate and for captured sound, each for a
  // bounded time so a stop is seen promptly, and hands each chunk to `hand_over`. While paused,
  // captured sound is drained and dropped; a pause that begins during a read keeps only what was
  // captured before the read began. Nothing is flushed at the resume, which threw away sound
  // captured after it: sound is dropped by its capture time, here what ended before the reader
  // saw the gate open, and the rest where it is placed on the recording's timeline. A failed
  // stream makes the source lost until its device opens again.
  void run_reader();
  virtual void hand_over(const qx::platform::CapturedChunk& chunk) = 0;
  // Starts delivery (`started`) or stops it; the reader restores it on a reopened stream.
  bool set_delivering(bool started);
  void start_reader();
  void join_reader();
  bool reader_running() const { return reader_.joinable(); }

  std::mutex mutex_;
  std::atomic<bool> stop_reading_{true};
  unsigned channels_ = 0;
  unsigned sample_rate_ = 0;
  unsigned bits_ = 0;
  EventHandle pause_event_;
  qx::platform::SoundSource kind_ = qx::platform::SoundSource::DefaultSource;
  qx::platform::PulseCapture capture_;
  // Guards the stream's set-up (open, cork, flush, close) between the owner and the reader.
  std::mutex stream_lock_;
  bool delivering_ = false;  // under stream_lock_

 private:
  // One pass of the reader: the pause gate, then every chunk waiting. -1 when the stream failed.
  int next_chunks(std::vector<qx::platform::CapturedChunk>& chunks);
  void become_lost();
  // Tries to open the device again once the interval has passed, or at once when another source
  // got its device back; waits a slice otherwise.
  void try_reconnect();
  void note_handed_over(int64_t until_ns);
  void wake_drain();

  std::mutex callback_lock_;
  SoundDataCallback callback_ = nullptr;
  void* user_ = nullptr;
  std::thread reader_;
  bool paused_ = false;          // reader thread only
  int64_t resumed_at_ = INT64_MIN;  // reader thread only: when it last saw the gate open again
  int64_t next_attempt_ns_ = 0;  // reader thread only
  std::string device_;  // the device first opened; empty until then
  qx::platform::SampleFormat stream_format_;
  std::atomic<bool> server_unreachable_{false};
  std::atomic<bool> lost_{false};
  std::atomic<bool> was_lost_{false};
  std::atomic<bool> failed_{false};

  // A source that gets its device back wakes the other lost ones to try at once.
  SoundReturns own_returns_;
  SoundReturns* returns_ = &own_returns_;
  uint64_t returns_seen_ = 0;  // reader thread only

  std::mutex drain_lock_;
  std::condition_variable drain_changed_;
  int64_t handed_over_until_ = INT64_MIN;  // under drain_lock_
};
