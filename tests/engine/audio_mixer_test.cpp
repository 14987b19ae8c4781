#include "engine/audio_mixer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/utils/system_helpers.h"
#include "tests/support/tone.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {

// A source that opens as told and delivers only what the test pushes.
class FakeSound : public CBaseSound {
 public:
  struct Script {
    int open_result = 0;
    unsigned channels = 2, rate = 44100, bits = 16;
  };
  explicit FakeSound(Script script) : script_(script) {}
  int open_default() override { return take_format(); }
  int open(unsigned, unsigned, unsigned, int, const std::string&) override { return take_format(); }
  int start() override { return 0; }
  int stop() override { return 0; }
  void read_data() override {}
  void push(const void* data, int length) { deliver(data, length); }
  void release() override {
    released = true;
    CBaseSound::release();
  }
  bool released = false;

 private:
  int take_format() {
    if (script_.open_result != 0) return script_.open_result;
    channels_ = script_.channels;
    sample_rate_ = script_.rate;
    bits_ = script_.bits;
    return 0;
  }
  Script script_;
};

AudioParams target() {
  AudioParams p;
  p.sample_rate = 44100;
  p.channels = 2;
  p.channel_layout = 3;
  p.sample_fmt = AV_SAMPLE_FMT_S16;
  p.bits_per_sample = 16;
  return p;
}

// Builds a mixer whose sources are fakes following per-kind scripts, and remembers them.
struct FakeSources {
  FakeSound::Script loopback, capture;
  std::vector<CAudioMixer::SourceKind> made;
  FakeSound* desk = nullptr;  // the first made
  FakeSound* mic = nullptr;   // the second made
  CAudioMixer mixer;

  FakeSources() {
    mixer.set_source_factory([this](CAudioMixer::SourceKind kind) {
      made.push_back(kind);
      auto sound = std::make_unique<FakeSound>(kind == CAudioMixer::SourceKind::Loopback ? loopback : capture);
      (made.size() == 1 ? desk : mic) = sound.get();
      return std::unique_ptr<CBaseSound>(std::move(sound));
    });
  }
};

// Sets the pretended system version for one test.
struct OsMajor {
  explicit OsMajor(const char* major) {
    ::setenv("PALVO_FAKE_OS_MAJOR", major, 1);
    qx::utils::reset_os_version_cache();
  }
  ~OsMajor() {
    ::unsetenv("PALVO_FAKE_OS_MAJOR");
    qx::utils::reset_os_version_cache();
  }
};

std::vector<int16_t> stereo_sine(double frequency, int frames, int first = 0) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i)
    out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * frequency * (first + i) / 44100.0));
  return out;
}

using Kind = CAudioMixer::SourceKind;

TEST(AudioMixer, SourceChoiceBySoundTypeAndSystem) {
  const struct {
    const char* os;
    int type;
    bool mic_opens;
    std::vector<Kind> kinds;
    int inputs;
    std::string graph;
    int result;
  } cases[] = {
      {"10", SOUND_COMPUTER, true, {Kind::Loopback}, 1, "", 0},
      {"10", SOUND_MICROPHONE, true, {Kind::Capture}, 1, "", 0},
      {"10", SOUND_BOTH, true, {Kind::Loopback, Kind::Capture}, 2, "amix=inputs=2", 0},
      {"10", SOUND_BOTH, false, {Kind::Loopback, Kind::Capture}, 1, "amix=inputs=1", 0},
      {"5", SOUND_COMPUTER, true, {Kind::Capture}, 1, "", 0},
      {"5", SOUND_BOTH, true, {Kind::Capture}, 1, "amix=inputs=1", 0},
      {"10", 204, true, {}, 0, "", -1},
      {"10", SOUND_MICROPHONE, false, {Kind::Capture}, 0, "", -1},
  };
  for (const auto& c : cases) {
    OsMajor os(c.os);
    FakeSources fakes;
    fakes.capture.open_result = c.mic_opens ? 0 : -1;
    // On the older system the computer sound comes from a capture source, which must open.
    if (std::string(c.os) == "5") fakes.capture.open_result = 0;
    const int result = fakes.mixer.init(c.type, "", target());
    SCOPED_TRACE(std::string("os ") + c.os + " type " + std::to_string(c.type));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(fakes.made, c.kinds);
    EXPECT_EQ(fakes.mixer.input_count(), c.inputs);
    EXPECT_EQ(fakes.mixer.graph_description(), c.graph);
    fakes.mixer.close();
  }
}

TEST(AudioMixer, FailedInitLeavesNothingOpen) {
  FakeSources fakes;
  fakes.loopback.open_result = -1;
  fakes.capture.open_result = -1;
  EXPECT_EQ(fakes.mixer.init(SOUND_BOTH, "", target()), -1);
  EXPECT_FALSE(fakes.mixer.has_graph());
  EXPECT_EQ(fakes.mixer.input_count(), 0);
}

TEST(AudioMixer, FullBufferKeepsTheTimelineWithSilence) {
  FakeSources fakes;
  ASSERT_EQ(fakes.mixer.init(SOUND_MICROPHONE, "", target()), 0);
  fakes.mixer.start();
  std::vector<uint8_t> chunk(4096, 0x11);
  int accepted = 0;
  for (size_t total = 0; total + chunk.size() <= CAudioMixer::kSourceBufferBytes; total += chunk.size()) {
    EXPECT_TRUE(fakes.mixer.append_mic(chunk.data(), static_cast<int>(chunk.size())));
    ++accepted;
  }
  EXPECT_FALSE(fakes.mixer.append_mic(chunk.data(), static_cast<int>(chunk.size()))) << "the 101st chunk does not fit";
  std::vector<uint8_t> taken;
  EXPECT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_MICROPHONE), accepted * 4096);
  EXPECT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_MICROPHONE), 0) << "the take empties the buffer";
  // The next chunk follows the silence that stands for the dropped one.
  std::vector<uint8_t> next(1000, 0x22);
  EXPECT_TRUE(fakes.mixer.append_mic(next.data(), 1000));
  ASSERT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_MICROPHONE), 4096 + 1000);
  EXPECT_EQ(taken[0], 0);
  EXPECT_EQ(taken[4095], 0);
  EXPECT_EQ(taken[4096], 0x22);
  EXPECT_EQ(fakes.mixer.gap_bytes(SOUND_MICROPHONE), 4096u);
  EXPECT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_BOTH), 0) << "203 has no raw bytes";
}

TEST(AudioMixer, SourcesDeliverThroughTheirCallbacks) {
  FakeSources fakes;
  ASSERT_EQ(fakes.mixer.init(SOUND_COMPUTER, "", target()), 0);
  fakes.mixer.start();
  std::vector<int16_t> samples = stereo_sine(440, 441);
  fakes.desk->push(samples.data(), static_cast<int>(samples.size() * 2));
  std::vector<uint8_t> taken;
  ASSERT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_COMPUTER), 441 * 4);
  EXPECT_EQ(std::memcmp(taken.data(), samples.data(), taken.size()), 0) << "a matching format is copied as it is";
}

TEST(AudioMixer, Loopback48kHz32BitIsResampledKeepingToneAndLength) {
  FakeSources fakes;
  fakes.loopback = FakeSound::Script{0, 2, 48000, 32};
  ASSERT_EQ(fakes.mixer.init(SOUND_COMPUTER, "", target()), 0);
  EXPECT_EQ(fakes.mixer.desk_format().sample_fmt, AV_SAMPLE_FMT_S32);
  fakes.mixer.start();
  std::vector<uint8_t> all, taken;
  std::vector<int32_t> packet(480 * 2);
  for (int n = 0; n < 1000; ++n) {  // 10 s in packets of 480 frames
    for (int i = 0; i < 480; ++i) {
      const double t = (n * 480 + i) / 48000.0;
      packet[2 * i] = packet[2 * i + 1] = static_cast<int32_t>(6e8 * std::sin(2 * M_PI * 440 * t));
    }
    fakes.desk->push(packet.data(), 480 * 4);  // length counts 4-byte frames
    fakes.mixer.take_source_bytes(taken, SOUND_COMPUTER);
    all.insert(all.end(), taken.begin(), taken.end());
  }
  EXPECT_NEAR(static_cast<double>(all.size() / 4), 441000.0, 1024.0);
  std::vector<int16_t> out(all.size() / 2);
  std::memcpy(out.data(), all.data(), out.size() * 2);
  EXPECT_GT(palvo::test::tone_share(out, 2, 44100, 440), 0.8);
}

TEST(AudioMixer, UnusableLoopbackDepthGathersNothing) {
  FakeSources fakes;
  fakes.loopback = FakeSound::Script{0, 2, 44100, 24};
  ASSERT_EQ(fakes.mixer.init(SOUND_COMPUTER, "", target()), 0);
  fakes.mixer.start();
  std::vector<uint8_t> data(4096, 1), taken;
  fakes.desk->push(data.data(), 4096);
  EXPECT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_COMPUTER), 0);
}

TEST(AudioMixer, MixedPathFeedsWholeFramesAndKeepsTheRest) {
  FakeSources fakes;
  fakes.capture.open_result = -1;  // only the computer sound: amix=inputs=1
  ASSERT_EQ(fakes.mixer.init(SOUND_BOTH, "", target()), 0);
  fakes.mixer.start();
  std::vector<int16_t> samples = stereo_sine(440, 2500);
  fakes.desk->push(samples.data(), 10000);
  AVFrame* frame = av_frame_alloc();
  int frames = 0;
  while (fakes.mixer.pull_mixed_frame(frame) >= 0) {
    EXPECT_EQ(frame->nb_samples, 1024);
    EXPECT_EQ(frame->pts, frames * 1024) << "stamped in samples";
    ++frames;
  }
  EXPECT_EQ(frames, 2);
  // 10,000 bytes = two frames of 4,096 fed and 1,808 kept; 2,288 more make the third frame.
  std::vector<int16_t> more = stereo_sine(440, 572, 2500);
  fakes.desk->push(more.data(), 2288);
  EXPECT_GE(fakes.mixer.pull_mixed_frame(frame), 0);
  EXPECT_EQ(frame->pts, 2048);
  EXPECT_LT(fakes.mixer.pull_mixed_frame(frame), 0);
  av_frame_free(&frame);
}

TEST(AudioMixer, AStalledSourceNoLongerHoldsTheMixBack) {
  FakeSources fakes;
  ASSERT_EQ(fakes.mixer.init(SOUND_BOTH, "", target()), 0);
  fakes.mixer.start();
  AVFrame* frame = av_frame_alloc();
  std::vector<int16_t> mixed;
  for (int second = 0; second < 4; ++second) {
    std::vector<int16_t> samples = stereo_sine(440, 44100, second * 44100);
    // Delivered in 100 ms pieces; the microphone says nothing at all.
    for (int piece = 0; piece < 10; ++piece) {
      fakes.desk->push(samples.data() + piece * 4410 * 2, 4410 * 4);
      while (fakes.mixer.pull_mixed_frame(frame) >= 0) {
        auto* data = reinterpret_cast<int16_t*>(frame->data[0]);
        mixed.insert(mixed.end(), data, data + frame->nb_samples * 2);
      }
    }
  }
  av_frame_free(&frame);
  EXPECT_GT(mixed.size() / 2, 44100u * 15 / 10) << "the mix goes on once the silent input is ended";
  EXPECT_GT(palvo::test::tone_share(mixed, 2, 44100, 440), 0.5);
}

}  // namespace
