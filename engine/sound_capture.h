#pragma once
// An input device (the microphone): signed integer samples in the asked format, handed over in
// whole units. The stream is created at open, with its reader thread, and starts delivering at
// `start`.

#include <vector>

#include "engine/sound_source.h"

class CSoundCapture : public CBaseSound {
 public:
  static constexpr int kDefaultUnitBytes = 1024;
  static constexpr int kUnitsPerBuffer = 10;
  // Sound read this far from where the held rest ends comes after a break in the stream.
  static constexpr int64_t kBreakNs = 10000000;

  CSoundCapture() = default;
  ~CSoundCapture() override;

  int open(unsigned channels, unsigned bits, unsigned sample_rate, int unit_bytes, const std::string& device) override;
  void release() override;
  // 0, or -1 (the callback is cleared) when the stream does not start.
  int start() override;
  int stop() override;
  void read_data() override;

  int unit_bytes() const { return unit_bytes_; }
  int buffer_bytes() const { return buffer_bytes_; }

 protected:
  // Hands every whole unit held to the callback, stamped by the capture time of what was read,
  // and keeps the rest.
  void hand_over(const qx::platform::CapturedChunk& chunk) override;

 private:
  bool opened_ = false;
  int unit_bytes_ = kDefaultUnitBytes;
  int buffer_bytes_ = kDefaultUnitBytes * kUnitsPerBuffer;
  std::vector<uint8_t> pending_;  // reader thread only
  int64_t pending_time_ = 0;      // capture time of pending_'s first byte
};
