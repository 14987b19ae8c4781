#pragma once
// The recording's video and audio settings, filled by the recording thread and read by the
// encoder, the audio mixer and the filter graphs.

#include <cstdint>
#include <string>

struct Rational {
  int num = 1;
  int den = 1;
};

struct VideoParams {
  int width = 0;   // even
  int height = 0;  // even
  Rational frame_rate{1, 1};
  int bit_rate = 0;  // bits per second, used when use_bit_rate is set and above 0
  int crf = 0;       // H.264 constant quality otherwise
  bool use_bit_rate = false;
};

// Sound types of a recording.
enum SoundType { SOUND_COMPUTER = 201, SOUND_MICROPHONE = 202, SOUND_BOTH = 203 };

struct AudioParams {
  int sample_rate = 0;
  int channels = 0;
  int64_t channel_layout = 0;  // FFmpeg channel-mask bits (3 = front left and right)
  int sample_fmt = -1;         // FFmpeg sample format; -1 = none, never mistaken for s16
  int bits_per_sample = 0;
  int sound_type = 0;          // a SoundType
  std::string device;          // sound-source name; empty = the default source
};
