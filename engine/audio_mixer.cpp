#include "engine/audio_mixer.h"

#include "framework/common/debug_trace.h"

int CAudioMixer::init(int sound_type, const std::string& /*device*/, const AudioParams& /*target*/) {
  debug_trace("PALVO::Encoder::audio mixer stand-in: no sound source for sound type %d\n", sound_type);
  return -1;
}

int CAudioMixer::start() { return 0; }
int CAudioMixer::stop() { return 0; }
int CAudioMixer::close() { return 0; }
