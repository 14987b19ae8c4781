#pragma once
// The format of every recording: the frame rate the engine's clock ticks at, and the sound every
// source is brought to before the encoder takes it (44.1 kHz, stereo, 16-bit interleaved).
// Changing either here changes it for the recorder, the engine and the benchmarks.

#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "engine/encoder_params.h"

// Pictures per second.
inline constexpr int kFrameRate = 25;

inline constexpr int kSoundSampleRate = 44100;
inline constexpr int kSoundChannels = 2;
inline constexpr int kSoundBitsPerSample = 16;
inline constexpr int64_t kSoundChannelLayout = AV_CH_LAYOUT_STEREO;  // front left and right
inline constexpr int kSoundSampleFormat = AV_SAMPLE_FMT_S16;
inline constexpr int kSoundBytesPerSecond = kSoundSampleRate * kSoundChannels * kSoundBitsPerSample / 8;
// The same format as the "aformat" filter takes it.
inline constexpr char kSoundSampleFormatText[] = "s16";
inline constexpr char kSoundSampleRateText[] = "44100";
inline constexpr char kSoundChannelLayoutText[] = "0x3";
static_assert(kSoundSampleFormat == AV_SAMPLE_FMT_S16 && kSoundBitsPerSample == 16, "the sample format's text is s16");
static_assert(kSoundChannelLayout == 0x3, "the channel layout's text is 0x3");

// A recording's video settings before the size and the rate control are filled in.
inline VideoParams recording_video_params() {
  VideoParams video;
  video.frame_rate = Rational{kFrameRate, 1};
  return video;
}

// A recording's sound settings for the sound type (a SoundType).
inline AudioParams recording_audio_params(int sound_type) {
  AudioParams audio;
  audio.sample_rate = kSoundSampleRate;
  audio.channels = kSoundChannels;
  audio.channel_layout = kSoundChannelLayout;
  audio.sample_fmt = kSoundSampleFormat;
  audio.sound_type = sound_type;
  return audio;
}
