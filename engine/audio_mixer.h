#pragma once
// STAND-IN for the audio mixer until the sound sources exist: it opens no source, so `init`
// always answers "no sound" (-1) and every recording is written with a video stream only. The
// encoder already calls it where the real mixer is called (init, start, stop, close).

#include <string>

#include "engine/encoder_params.h"
#include "framework/common/singleton.h"

class CAudioMixer {
 public:
  // -1: no sound source is available, so the recording goes on without sound.
  int init(int sound_type, const std::string& device, const AudioParams& target);
  int start();
  int stop();
  int close();
};
