#pragma once
// What the computer plays: the monitor of the default output device, in integer samples of the
// device's width (16 bits, or 32 for 32-bit and float devices), its rate and channel count.

#include "engine/sound_source.h"

class CRenderSound : public CBaseSound {
 public:
  CRenderSound() = default;
  ~CRenderSound() override;

  int open_default() override;
  void release() override;
  // Starts the reader thread and the stream; 0.
  int start() override;
  // Stops the reader thread and corks the stream; 0.
  int stop() override;
  void read_data() override;

 protected:
  void hand_over(const qx::platform::CapturedChunk& chunk) override;
};
