#include "engine/encoder_params.h"

#include <gtest/gtest.h>

namespace {

TEST(EncoderParams, NewRecordsHoldTheirDefaults) {
  VideoParams video;
  EXPECT_EQ(video.width, 0);
  EXPECT_EQ(video.height, 0);
  EXPECT_EQ(video.frame_rate.num, 1) << "1/1, never 0/0";
  EXPECT_EQ(video.frame_rate.den, 1);
  EXPECT_EQ(video.bit_rate, 0);
  EXPECT_EQ(video.crf, 0);
  EXPECT_FALSE(video.use_bit_rate);

  AudioParams audio;
  EXPECT_EQ(audio.sample_rate, 0);
  EXPECT_EQ(audio.channels, 0);
  EXPECT_EQ(audio.channel_layout, 0);
  EXPECT_EQ(audio.sample_fmt, -1) << "an unfilled record is never taken for s16";
  EXPECT_EQ(audio.bits_per_sample, 0);
  EXPECT_EQ(audio.sound_type, 0);
  EXPECT_TRUE(audio.device.empty()) << "empty = the default source";
}

}  // namespace
