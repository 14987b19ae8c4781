#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_stream_filter.h"
#include "engine/ffmpeg_handles.h"
#include "engine/video_stream_filter.h"
#include "tests/support/tone.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
}

namespace {

constexpr int64_t kUnset = AV_NOPTS_VALUE;
constexpr int64_t kNoDuration = INT64_MAX;

AudioParams stereo16() {
  AudioParams p;
  p.sample_rate = 44100;
  p.channels = 2;
  p.channel_layout = 3;
  p.sample_fmt = AV_SAMPLE_FMT_S16;
  p.bits_per_sample = 16;
  return p;
}

// A 1024-sample stereo s16 frame of a sine, stamped by its first sample in 1/44100.
FramePtr sine_frame(double frequency, int64_t first_sample, int samples = 1024) {
  FramePtr frame(av_frame_alloc());
  frame->format = AV_SAMPLE_FMT_S16;
  frame->sample_rate = 44100;
  frame->nb_samples = samples;
  av_channel_layout_default(&frame->ch_layout, 2);
  av_frame_get_buffer(frame.get(), 0);
  auto* data = reinterpret_cast<int16_t*>(frame->data[0]);
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(first_sample + i) / 44100.0;
    const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * frequency * t));
    data[2 * i] = data[2 * i + 1] = v;
  }
  frame->pts = first_sample;
  return frame;
}

// Drains the sink: every frame's samples (first channel pairs) and stamps.
struct Drained {
  std::vector<int16_t> samples;
  std::vector<int> sizes;
  std::vector<int64_t> stamps;
};

void drain(CBaseStreamFilter2& filter, Drained& out) {
  FramePtr frame(av_frame_alloc());
  for (;;) {
    int r = filter.request_oldest();
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF) break;
    if (filter.get_frame(frame.get()) < 0) break;
    auto* data = reinterpret_cast<int16_t*>(frame->data[0]);
    out.samples.insert(out.samples.end(), data, data + frame->nb_samples * 2);
    out.sizes.push_back(frame->nb_samples);
    out.stamps.push_back(frame->pts);
    av_frame_unref(frame.get());
  }
}

TEST(AudioStreamFilter, AmixGraphHasTheNamedFiltersAndTheOutputFormat) {
  AudioParams inputs[2] = {stereo16(), stereo16()};
  CAudioStreamFilter2 filter(kUnset, kNoDuration, inputs, 2);
  EXPECT_EQ(filter.input_arguments(0), "time_base=1/44100:sample_rate=44100:sample_fmt=s16:channel_layout=0x3");
  filter.set_output_format("s16", "44100", "0x3");
  ASSERT_EQ(filter.configure("amix=inputs=2"), 0);
  for (const char* name : {"graph input from audio stream 0", "graph input from audio stream 1",
                           "audio format for output audio stream", "output audio stream"})
    EXPECT_NE(avfilter_graph_get_filter(filter.graph(), name), nullptr) << name;
  EXPECT_EQ(avfilter_graph_get_filter(filter.graph(), "trim for input audio stream 0"), nullptr)
      << "no trim without a start or a duration";
  AudioParams out;
  filter.get_output_format(out);
  EXPECT_EQ(out.sample_rate, 44100);
  EXPECT_EQ(out.sample_fmt, AV_SAMPLE_FMT_S16);
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.channel_layout, 3);
}

TEST(AudioStreamFilter, InputWithoutLayoutIsDescribedByItsChannelCount) {
  AudioParams input = stereo16();
  input.channel_layout = 0;
  CAudioStreamFilter2 filter(kUnset, kNoDuration, &input, 1);
  EXPECT_EQ(filter.input_arguments(0), "time_base=1/44100:sample_rate=44100:sample_fmt=s16:channels=2");
  EXPECT_EQ(filter.configure("anull"), 0);
}

TEST(AudioStreamFilter, DurationAloneGivesATrimWithDurationOnly) {
  AudioParams input = stereo16();
  CAudioStreamFilter2 filter(kUnset, 500000, &input, 1);
  ASSERT_EQ(filter.configure("anull"), 0);
  AVFilterContext* trim = avfilter_graph_get_filter(filter.graph(), "trim for input audio stream 0");
  ASSERT_NE(trim, nullptr);
  int64_t duration = 0, start = 0;
  ASSERT_GE(av_opt_get_int(trim->priv, "durationi", 0, &duration), 0);
  ASSERT_GE(av_opt_get_int(trim->priv, "starti", 0, &start), 0);
  EXPECT_EQ(duration, 500000);
  EXPECT_EQ(start, INT64_MAX) << "start left at the filter's 'unset'";
  EXPECT_NE(avfilter_graph_get_filter(filter.graph(), "trim for audio output stream"), nullptr);
}

TEST(AudioStreamFilter, BadInputsAreRefused) {
  AudioParams inputs[2] = {stereo16(), stereo16()};
  CAudioStreamFilter2 filter(kUnset, kNoDuration, inputs, 2);
  EXPECT_EQ(filter.request_oldest(), -1) << "no graph yet";
  FramePtr empty(av_frame_alloc());
  EXPECT_EQ(filter.get_frame(empty.get()), -1) << "no sink yet";
  ASSERT_EQ(filter.configure("amix=inputs=2"), 0);
  FramePtr frame = sine_frame(440, 0);
  EXPECT_EQ(filter.add_frame(frame.get(), 2), -11);
  EXPECT_EQ(filter.add_frame(frame.get(), -1), -11);
  EXPECT_EQ(filter.add_frame(nullptr, 0), -11);
  EXPECT_EQ(filter.add_frame(empty.get(), 0), -11) << "a frame without data";
  EXPECT_EQ(filter.add_frame(frame.get(), 0), 0);
}

TEST(AudioStreamFilter, MoreInputsThanTheWrapperHasAreRefusedCleanly) {
  AudioParams inputs[2] = {stereo16(), stereo16()};
  CAudioStreamFilter2 filter(kUnset, kNoDuration, inputs, 2);
  EXPECT_LT(filter.configure("amix=inputs=3"), 0);
  EXPECT_EQ(filter.configure("amix=inputs=2"), 0) << "the wrapper can be configured again";
}

TEST(AudioStreamFilter, MixesBothTonesInFixedSizeFramesWithMicrosecondStamps) {
  AudioParams inputs[2] = {stereo16(), stereo16()};
  CAudioStreamFilter2 filter(kUnset, kNoDuration, inputs, 2);
  filter.set_output_format("s16", "44100", "0x3");
  ASSERT_EQ(filter.configure("amix=inputs=2"), 0);
  filter.set_frame_size(1024);
  Drained out;
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(filter.add_frame(sine_frame(440, i * 1024).get(), 0), 0);
    ASSERT_EQ(filter.add_frame(sine_frame(1000, i * 1024).get(), 1), 0);
    drain(filter, out);
  }
  ASSERT_GE(out.sizes.size(), 30u);
  for (int size : out.sizes) EXPECT_EQ(size, 1024);
  for (size_t i = 1; i < out.stamps.size(); ++i)
    EXPECT_NEAR(out.stamps[i] - out.stamps[i - 1], 1024.0 * 1000000 / 44100, 2.0) << "microseconds";
  EXPECT_GT(palvo::test::tone_share(out.samples, 2, 44100, 440), 0.3);
  EXPECT_GT(palvo::test::tone_share(out.samples, 2, 44100, 1000), 0.3);
}

TEST(AudioStreamFilter, AnEndedInputLetsTheOtherGoOn) {
  AudioParams inputs[2] = {stereo16(), stereo16()};
  CAudioStreamFilter2 filter(kUnset, kNoDuration, inputs, 2);
  filter.set_output_format("s16", "44100", "0x3");
  ASSERT_EQ(filter.configure("amix=inputs=2"), 0);
  filter.set_frame_size(1024);
  filter.add_eof(1);
  Drained out;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(filter.add_frame(sine_frame(440, i * 1024).get(), 0), 0);
    drain(filter, out);
  }
  EXPECT_GE(out.sizes.size(), 15u);
  EXPECT_GT(palvo::test::tone_share(out.samples, 2, 44100, 440), 0.8);
}

TEST(VideoStreamFilter, ScalesAndConvertsOnePicture) {
  CVideoStreamFilter2 filter(kUnset, kNoDuration, 64, 48, Rational{25, 1}, Rational{0, 0}, AV_PIX_FMT_BGRA, 1);
  EXPECT_EQ(filter.input_arguments(), "video_size=64x48:pix_fmt=28:time_base=1/1000000:pixel_aspect=0/1:frame_rate=25/1");
  filter.set_output(32, 24, Rational{25, 1}, "yuv420p");
  ASSERT_EQ(filter.configure("null"), 0);
  for (const char* name : {"graph input from video stream", "scaler for output video stream", "format",
                           "output video stream sink"})
    EXPECT_NE(avfilter_graph_get_filter(filter.graph(), name), nullptr) << name;
  EXPECT_EQ(filter.output_width(), 32);
  EXPECT_EQ(filter.output_height(), 24);
  EXPECT_EQ(filter.output_pixel_format(), AV_PIX_FMT_YUV420P);

  FramePtr picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_BGRA;
  picture->width = 64;
  picture->height = 48;
  av_frame_get_buffer(picture.get(), 0);
  av_frame_make_writable(picture.get());
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) reinterpret_cast<uint32_t*>(picture->data[0] + y * picture->linesize[0])[x] = 0xFFFFFFFF;
  picture->pts = 40000;
  ASSERT_EQ(filter.add_frame(picture.get(), 0), 0);
  picture.reset();
  FramePtr out(av_frame_alloc());
  filter.add_eof(0);
  filter.request_oldest();
  ASSERT_GE(filter.get_frame(out.get()), 0);
  EXPECT_EQ(out->width, 32);
  EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(out->pts, 40000) << "microseconds in, microseconds out";
  EXPECT_GE(out->data[0][0], 230) << "white stays white";
}

}  // namespace
