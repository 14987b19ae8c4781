#pragma once
// Plays short tones into the default sound output at moments the caller picks. The stream runs on
// silence all the time, so a tone follows its request after a short, steady delay, and each tone
// reports when its first sample reached the output.

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BeepPlayer {
 public:
  using Clock = std::chrono::steady_clock;

  BeepPlayer() = default;
  ~BeepPlayer() { close(); }
  BeepPlayer(const BeepPlayer&) = delete;
  BeepPlayer& operator=(const BeepPlayer&) = delete;

  // Connects to the server named by PULSE_SERVER (or the usual one); false with `error` set.
  bool open() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyMs * 1000, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int code = 0;
    stream_ = pa_simple_new(nullptr, "palvo-bench", PA_STREAM_PLAYBACK, nullptr, "beeps", &spec, nullptr, &attr, &code);
    if (stream_ == nullptr) {
      error = pa_strerror(code);
      return false;
    }
    stop_ = false;
    feeder_ = std::thread([this] { feed(); });
    return true;
  }

  void close() {
    stop_ = true;
    if (feeder_.joinable()) feeder_.join();
    if (stream_ != nullptr) pa_simple_free(stream_);
    stream_ = nullptr;
  }

  // Starts a tone with the next chunk; returns at once.
  void beep(double frequency, double seconds, double amplitude) {
    std::vector<int16_t> tone;
    const int frames = static_cast<int>(seconds * kRate);
    for (int i = 0; i < frames; ++i) {
      const auto v = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / kRate));
      tone.push_back(v);
      tone.push_back(v);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(pending_.end(), tone.begin(), tone.end());
    starting_ = true;
  }

  // When the first sample of each tone was played (estimated from the stream's latency).
  std::vector<Clock::time_point> starts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
  }

  std::string error;

 private:
  static constexpr int kRate = 44100;
  static constexpr int kChunkFrames = kRate / 100;  // 10 ms
  static constexpr unsigned kTargetLatencyMs = 20;

  void feed() {
    std::vector<int16_t> chunk(kChunkFrames * 2);
    while (!stop_) {
      bool first_of_tone = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fill(chunk.begin(), chunk.end(), 0);
        const size_t n = std::min(chunk.size(), pending_.size());
        std::copy(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n), chunk.begin());
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
        first_of_tone = starting_;
        starting_ = false;
      }
      int code = 0;
      if (pa_simple_write(stream_, chunk.data(), chunk.size() * sizeof(int16_t), &code) < 0) break;
      if (first_of_tone) {
        // The latency is up to the chunk's last sample; its first one plays a chunk earlier.
        const pa_usec_t latency = pa_simple_get_latency(stream_, &code);
        const auto start = Clock::now() + std::chrono::microseconds(latency) - std::chrono::milliseconds(10);
        std::lock_guard<std::mutex> lock(mutex_);
        starts_.push_back(start);
      }
    }
  }

  pa_simple* stream_ = nullptr;
  std::thread feeder_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<int16_t> pending_;
  bool starting_ = false;
  std::vector<Clock::time_point> starts_;
};
