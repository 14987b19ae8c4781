#include "engine/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/recording_timeline.h"
#include "engine/sound_capture.h"
#include "framework/system/system_helpers.h"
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
  void hand_over(const qx::platform::CapturedChunk&) override {}
  void push(const void* data, int length, int64_t capture_ns) { deliver(data, length, capture_ns); }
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

constexpr int64_t kOrigin = 1000000000000;  // where the tests' clock stands at start

// The capture time of a sample of a recording that began at kOrigin.
int64_t at_sample(int64_t sample) { return kOrigin + sample * 1000000000 / 44100; }
int64_t at_seconds(double seconds) { return kOrigin + static_cast<int64_t>(seconds * 1e9); }

// Builds a mixer whose sources are fakes following per-kind scripts, and remembers them. The
// mixer's clock is the test's: it stands at kOrigin until a test moves it.
struct FakeSources {
  FakeSound::Script loopback, capture;
  std::vector<CAudioMixer::SourceKind> made;
  FakeSound* desk = nullptr;  // the first made
  FakeSound* mic = nullptr;   // the second made
  int64_t now = kOrigin;
  CAudioMixer mixer;

  FakeSources() {
    mixer.set_clock([this] { return now; });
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
  int64_t sample = 0;
  for (size_t total = 0; total + chunk.size() <= CAudioMixer::kSourceBufferBytes; total += chunk.size()) {
    EXPECT_TRUE(fakes.mixer.append_mic(chunk.data(), static_cast<int>(chunk.size()), at_sample(sample)));
    sample += 1024;
    ++accepted;
  }
  EXPECT_FALSE(fakes.mixer.append_mic(chunk.data(), static_cast<int>(chunk.size()), at_sample(sample)))
      << "the chunk beyond the buffer does not fit";
  sample += 1024;
  // The dropped chunk's place is silence, after what was kept.
  std::vector<uint8_t> taken;
  ASSERT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_MICROPHONE), (accepted + 1) * 4096);
  EXPECT_EQ(taken[accepted * 4096 - 1], 0x11);
  EXPECT_EQ(taken[accepted * 4096], 0);
  EXPECT_EQ(taken.back(), 0);
  EXPECT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_MICROPHONE), 0) << "the take empties the buffer";
  // The next chunk follows at once.
  std::vector<uint8_t> next(1000, 0x22);
  EXPECT_TRUE(fakes.mixer.append_mic(next.data(), 1000, at_sample(sample)));
  ASSERT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_MICROPHONE), 1000);
  EXPECT_EQ(taken[0], 0x22);
  EXPECT_EQ(fakes.mixer.gap_bytes(SOUND_MICROPHONE), 4096u);
  EXPECT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_BOTH), 0) << "203 has no raw bytes";
}

// A source as late as it may be hands over all that sound at once, while the encoder thread is
// busy for a second more: all of it takes its place, none becomes silence.
TEST(AudioMixer, AllTheSoundOfTheLateWindowFitsWhileTheEncoderIsBusy) {
  FakeSources fakes;
  ASSERT_EQ(fakes.mixer.init(SOUND_MICROPHONE, "", target()), 0);
  fakes.mixer.start();
  const int64_t samples = (CAudioMixer::kLateSoundNs / 1000000 - 100) * 44100 / 1000 + 44100;
  const std::vector<int16_t> tone = stereo_sine(440, static_cast<int>(samples), 0);
  constexpr int64_t kChunk = 882;  // 20 ms
  fakes.now = at_sample(samples);
  for (int64_t first = 0; first + kChunk <= samples; first += kChunk)
    EXPECT_TRUE(fakes.mixer.append_mic(tone.data() + first * 2, kChunk * 4, at_sample(first))) << first;
  std::vector<uint8_t> taken;
  EXPECT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_MICROPHONE), samples / kChunk * kChunk * 4);
  EXPECT_EQ(fakes.mixer.gap_bytes(SOUND_MICROPHONE), 0u);
}

TEST(AudioMixer, SourcesDeliverThroughTheirCallbacks) {
  FakeSources fakes;
  ASSERT_EQ(fakes.mixer.init(SOUND_COMPUTER, "", target()), 0);
  fakes.mixer.start();
  std::vector<int16_t> samples = stereo_sine(440, 441);
  fakes.desk->push(samples.data(), static_cast<int>(samples.size() * 2), kOrigin);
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
    fakes.desk->push(packet.data(), 480 * 4, at_seconds(n * 0.01));  // length counts 4-byte frames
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
  fakes.desk->push(data.data(), 4096, kOrigin);
  EXPECT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_COMPUTER), 0);
}

TEST(AudioMixer, MixedPathFeedsWholeFramesAndKeepsTheRest) {
  FakeSources fakes;
  fakes.capture.open_result = -1;  // only the computer sound: amix=inputs=1
  ASSERT_EQ(fakes.mixer.init(SOUND_BOTH, "", target()), 0);
  fakes.mixer.start();
  std::vector<int16_t> samples = stereo_sine(440, 2500);
  fakes.desk->push(samples.data(), 10000, kOrigin);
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
  fakes.desk->push(more.data(), 2288, at_sample(2500));
  EXPECT_GE(fakes.mixer.pull_mixed_frame(frame), 0);
  EXPECT_EQ(frame->pts, 2048);
  EXPECT_LT(fakes.mixer.pull_mixed_frame(frame), 0);
  av_frame_free(&frame);
}

// Takes every mixed frame ready, appending its samples.
void pull_all(CAudioMixer& mixer, std::vector<int16_t>& mixed) {
  AVFrame* frame = av_frame_alloc();
  while (mixer.pull_mixed_frame(frame) >= 0) {
    auto* data = reinterpret_cast<int16_t*>(frame->data[0]);
    mixed.insert(mixed.end(), data, data + frame->nb_samples * 2);
  }
  av_frame_free(&frame);
}

TEST(AudioMixer, ASilentSourceHoldsTheMixBackOnlyWhileItsSoundMayStillCome) {
  FakeSources fakes;
  ASSERT_EQ(fakes.mixer.init(SOUND_BOTH, "", target()), 0);
  fakes.mixer.start();
  std::vector<int16_t> mixed;
  constexpr int kSeconds = 6;
  for (int second = 0; second < kSeconds; ++second) {
    std::vector<int16_t> samples = stereo_sine(440, 44100, second * 44100);
    // Delivered in 100 ms pieces as the clock runs; the microphone says nothing at all.
    for (int piece = 0; piece < 10; ++piece) {
      const int64_t first = second * 44100 + piece * 4410;
      fakes.now = at_sample(first + 4410);
      fakes.desk->push(samples.data() + piece * 4410 * 2, 4410 * 4, at_sample(first));
      pull_all(fakes.mixer, mixed);
    }
  }
  const double late_bound = CAudioMixer::kLateSoundNs / 1e9;
  EXPECT_NEAR(mixed.size() / 2 / 44100.0, kSeconds - late_bound, 0.1)
      << "the mix goes on once the silent input's sound can no longer come";
  EXPECT_GT(palvo::test::tone_share(mixed, 2, 44100, 440), 0.5);
  fakes.mixer.end_inputs();
  pull_all(fakes.mixer, mixed);
  EXPECT_NEAR(mixed.size() / 2 / 44100.0, kSeconds, 0.05) << "the end of the recording completes the mix";
}

// The recording stops at 2 s; its reader still hands over what it captures until the sources are
// stopped (up to 2.6 s), and the stop drags on for ten seconds while the encoder thread keeps
// taking sound. The track ends at the stop all the same, on both paths to the encoder: the raw
// bytes of the computer sound, and the mix (whose microphone says nothing, so silence stands in).
class AudioMixerStop : public ::testing::TestWithParam<int> {};

TEST_P(AudioMixerStop, TheSoundEndsAtTheStopHoweverLongTheStopTakes) {
  const int sound_type = GetParam();
  FakeSources fakes;
  ASSERT_EQ(fakes.mixer.init(sound_type, "", target()), 0);
  fakes.mixer.start();
  std::vector<int16_t> track;
  auto take = [&] {
    if (sound_type == SOUND_BOTH) return pull_all(fakes.mixer, track);
    std::vector<uint8_t> taken;
    fakes.mixer.take_source_bytes(taken, sound_type);
    const auto* samples = reinterpret_cast<const int16_t*>(taken.data());
    track.insert(track.end(), samples, samples + taken.size() / 2);
  };
  constexpr int kChunk = 1000;  // about 23 ms: one chunk straddles the stop
  constexpr int64_t kStopSample = 2 * 44100;
  auto deliver_until = [&](int64_t end_sample, int64_t& next) {
    for (; next + kChunk <= end_sample; next += kChunk) {
      const std::vector<int16_t> tone = stereo_sine(440, kChunk, static_cast<int>(next));
      fakes.now = at_sample(next + kChunk);
      fakes.desk->push(tone.data(), kChunk * 4, at_sample(next));
      take();
    }
  };
  int64_t next = 0;
  deliver_until(kStopSample, next);
  fakes.mixer.stop_at(at_sample(kStopSample));
  deliver_until(static_cast<int64_t>(2.6 * 44100), next);
  for (double seconds : {3.0, 6.0, 9.0, 12.0}) {
    fakes.now = at_seconds(seconds);
    take();
  }
  fakes.mixer.end_inputs();
  take();

  const int64_t samples = static_cast<int64_t>(track.size() / 2);
  if (sound_type == SOUND_BOTH) {
    // The mix comes in whole frames: the last one is completed with silence.
    EXPECT_GE(samples, kStopSample);
    EXPECT_LT(samples, kStopSample + CAudioMixer::kFrameSamples);
  } else {
    EXPECT_EQ(samples, kStopSample);
  }
  ASSERT_GE(samples, kStopSample);
  const std::vector<int16_t> before_stop(track.begin() + (kStopSample - 4410) * 2, track.begin() + kStopSample * 2);
  EXPECT_GT(palvo::test::tone_share(before_stop, 2, 44100, 440), 0.9) << "the sound up to the stop is kept";
}

INSTANTIATE_TEST_SUITE_P(Paths, AudioMixerStop, ::testing::Values(SOUND_COMPUTER, SOUND_BOTH),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SOUND_BOTH ? "mixed" : "computer_sound");
                         });

// How a source's sound reaches the mixer: `lateness(t)` seconds after it was captured at t.
struct LateCase {
  const char* name;
  double (*lateness)(double t);
  bool loses_sound;  // the sound captured in [1.0, 1.1) s never arrives
};

class AudioMixerLateSource : public ::testing::TestWithParam<LateCase> {};

// The computer plays 440 Hz all along; the microphone carries 1000 Hz but is silent for [3.0, 3.5) s
// of its capture time. Both reach the mixer in 20 ms chunks, the microphone's late.
TEST_P(AudioMixerLateSource, EachSourceKeepsItsShareAndItsPlace) {
  const LateCase& c = GetParam();
  constexpr double kSeconds = 8.0;
  constexpr int kChunk = 882;  // 20 ms
  FakeSources fakes;
  ASSERT_EQ(fakes.mixer.init(SOUND_BOTH, "", target()), 0);
  fakes.mixer.start();
  auto mic_chunk = [](int first) {
    std::vector<int16_t> samples = stereo_sine(1000, kChunk, first);
    for (int i = 0; i < kChunk; ++i)
      if (first + i >= 3 * 44100 && first + i < 3.5 * 44100) samples[2 * i] = samples[2 * i + 1] = 0;
    return samples;
  };
  std::vector<int16_t> mixed;
  int next_mic = 0;  // first sample of the next microphone chunk to deliver
  auto deliver_mic_until = [&](double t) {
    for (; next_mic < kSeconds * 44100; next_mic += kChunk) {
      const double captured = next_mic / 44100.0;
      if (captured + kChunk / 44100.0 + c.lateness(captured) > t) break;
      if (c.loses_sound && captured >= 1.0 && captured < 1.1) continue;
      const std::vector<int16_t> samples = mic_chunk(next_mic);
      fakes.mic->push(samples.data(), kChunk * 4, at_sample(next_mic));
    }
  };
  for (int first = 0; first < kSeconds * 44100; first += kChunk) {
    fakes.now = at_sample(first + kChunk);
    const std::vector<int16_t> desk = stereo_sine(440, kChunk, first);
    fakes.desk->push(desk.data(), kChunk * 4, at_sample(first));
    deliver_mic_until((first + kChunk) / 44100.0);
    pull_all(fakes.mixer, mixed);
  }
  // At the stop the sources hand over what was still on its way.
  deliver_mic_until(1e9);
  fakes.mixer.stop_at(fakes.now);
  fakes.mixer.end_inputs();
  pull_all(fakes.mixer, mixed);

  ASSERT_NEAR(mixed.size() / 2 / 44100.0, kSeconds, 0.05);
  auto span = [&](double from, double to) {
    return std::vector<int16_t>(mixed.begin() + static_cast<std::ptrdiff_t>(from * 44100) * 2,
                                mixed.begin() + static_cast<std::ptrdiff_t>(to * 44100) * 2);
  };
  // Both tones hold their share where both play; a mix of two equal tones gives each about half.
  for (const auto& [from, to] : {std::pair{0.2, 0.95}, std::pair{1.15, 2.95}, std::pair{3.55, 7.95}}) {
    SCOPED_TRACE(std::to_string(from) + " s to " + std::to_string(to) + " s");
    EXPECT_GT(palvo::test::tone_share(span(from, to), 2, 44100, 440), 0.35);
    EXPECT_GT(palvo::test::tone_share(span(from, to), 2, 44100, 1000), 0.35);
  }
  // The microphone's silent stretch lies where it was captured, late or not.
  EXPECT_LT(palvo::test::tone_share(span(3.03, 3.47), 2, 44100, 1000), 0.02);
  EXPECT_GT(palvo::test::tone_share(span(3.03, 3.47), 2, 44100, 440), 0.95);
}

INSTANTIATE_TEST_SUITE_P(
    Lateness, AudioMixerLateSource,
    ::testing::Values(LateCase{"on_time", [](double) { return 0.0; }, false},
                      LateCase{"half_a_second", [](double) { return 0.5; }, false},
                      LateCase{"two_seconds", [](double) { return 2.0; }, false},
                      LateCase{"falling_behind_to_two_seconds", [](double t) { return std::min(2.0, t / 3); }, false},
                      LateCase{"uneven", [](double t) { return 0.25 + 0.25 * std::sin(t * 7); }, false},
                      LateCase{"one_second_late_losing_sound", [](double) { return 1.0; }, true}),
    [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

// Sound that reaches the mixer in a chunk begun during a pause: the part captured after the
// resume is placed right where the recording goes on, the rest of the chunk is not recorded. Each
// sample carries the index of when it was captured, so the file shows which sample lands where.
TEST(AudioMixer, AChunkAcrossTheResumeKeepsItsPartAfterIt) {
  constexpr int kPausedAt = 44100;    // 1 s
  constexpr int kResumedAt = 88200;   // 2 s
  constexpr int kChunk = 882;         // 20 ms
  constexpr int kAcross = 4410;       // the chunk read first after the resume: 100 ms
  const struct {
    const char* name;
    int before_resume;  // samples of that chunk captured before the resume
  } cases[] = {{"one sample", 1}, {"half of it", 2205}, {"nearly all", 4409}, {"none", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSources fakes;
    ASSERT_EQ(fakes.mixer.init(SOUND_MICROPHONE, "", target()), 0);
    RecordingTimeline timeline;
    timeline.begin(kOrigin);
    fakes.mixer.start(&timeline);
    FakeSound* microphone = fakes.desk;  // the only source made
    ASSERT_NE(microphone, nullptr);
    auto push = [&](int first, int frames) {
      std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
      for (int i = 0; i < frames; ++i) samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>((first + i) % 30000);
      microphone->push(samples.data(), frames * 4, at_sample(first));
    };
    std::vector<uint8_t> taken, out;
    auto take = [&](int until) {
      fakes.now = at_sample(until);
      fakes.mixer.take_source_bytes(taken, SOUND_MICROPHONE);
      out.insert(out.end(), taken.begin(), taken.end());
    };
    for (int first = 0; first < kPausedAt; first += kChunk) push(first, kChunk);
    take(kPausedAt);
    timeline.pause(at_sample(kPausedAt));
    timeline.resume(at_sample(kResumedAt));
    const int across = kResumedAt - c.before_resume;
    push(across, kAcross);
    for (int first = across + kAcross; first < kResumedAt + 44100; first += kChunk)
      push(first, std::min(kChunk, kResumedAt + 44100 - first));
    fakes.mixer.stop_at(at_sample(kResumedAt + 44100));
    fakes.mixer.end_inputs();
    take(kResumedAt + 44100);

    std::vector<int16_t> samples(out.size() / 2);
    std::memcpy(samples.data(), out.data(), samples.size() * 2);
    const size_t frames = samples.size() / 2;
    EXPECT_NEAR(static_cast<double>(frames), 2 * 44100.0, 2) << "one second before the pause and one after";
    // Where the recording goes on, sample by sample: the one captured a pause later.
    int wrong = 0;
    size_t first_wrong = 0;
    for (size_t p = 1; p + 1 < frames; ++p) {
      const int captured = static_cast<int>(p) + (p >= kPausedAt ? kResumedAt - kPausedAt : 0);
      if (std::abs(samples[2 * p] - captured % 30000) <= 1) continue;
      if (wrong++ == 0) first_wrong = p;
    }
    EXPECT_EQ(wrong, 0) << "first misplaced sample at " << first_wrong << " holds " << samples[2 * first_wrong];
  }
}

// Without a sound server the microphone is kept, lost: its place is silence up to now, so the
// computer's sound goes on in the mix without waiting for it, and the loss is told.
TEST(AudioMixer, ASourceWithoutASoundServerIsSilenceUpToNow) {
  const std::string saved = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
  FakeSources fakes;
  fakes.mixer.set_source_factory([&fakes](CAudioMixer::SourceKind kind) -> std::unique_ptr<CBaseSound> {
    if (kind == CAudioMixer::SourceKind::Capture) return std::make_unique<CSoundCapture>();
    auto desk = std::make_unique<FakeSound>(fakes.loopback);
    fakes.desk = desk.get();
    return desk;
  });
  ASSERT_EQ(fakes.mixer.init(SOUND_BOTH, "", target()), 0);
  EXPECT_EQ(fakes.mixer.graph_description(), "amix=inputs=2");
  fakes.mixer.start();
  std::vector<int16_t> mixed;
  for (int piece = 0; piece < 20; ++piece) {  // 2 s
    const std::vector<int16_t> desk = stereo_sine(440, 4410, piece * 4410);
    fakes.now = at_sample((piece + 1) * 4410);
    fakes.desk->push(desk.data(), 4410 * 4, at_sample(piece * 4410));
    pull_all(fakes.mixer, mixed);
  }
  EXPECT_TRUE(fakes.mixer.sound_lost());
  EXPECT_TRUE(fakes.mixer.sound_was_lost());
  EXPECT_NEAR(mixed.size() / 2 / 44100.0, 2.0, 0.05) << "the mix does not wait for a lost source";
  EXPECT_GT(palvo::test::tone_share(mixed, 2, 44100, 440), 0.95);
  fakes.mixer.stop();
  fakes.mixer.close();

  // The same on a direct path: the whole track is silence, as long as the recording.
  ASSERT_EQ(fakes.mixer.init(SOUND_MICROPHONE, "", target()), 0);
  fakes.now = kOrigin;
  fakes.mixer.start();
  fakes.now = at_seconds(1.5);
  std::vector<uint8_t> taken;
  EXPECT_EQ(fakes.mixer.take_source_bytes(taken, SOUND_MICROPHONE), 66150 * 4);
  EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), [](uint8_t b) { return b == 0; }));
  fakes.mixer.close();
  ::setenv("PULSE_SERVER", saved.c_str(), 1);
}

}  // namespace
