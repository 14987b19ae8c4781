// Recordings whose sound goes away while they run: the microphone removed from the sound server,
// and the sound server itself killed, restarted or absent at the start. The picture goes on, the
// track stays whole and in step with it (silence where the sound was missing), the sound comes
// back with the server, and the engine tells that the sound was cut off.

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/recording/sound_probe.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/tone.h"

namespace palvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// The samples of [from, to) seconds of a decoded stereo track.
std::vector<int16_t> span(const std::vector<int16_t>& samples, double from, double to) {
  const size_t first = std::min(samples.size(), static_cast<size_t>(std::max(0.0, from) * 44100) * 2);
  const size_t last = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to) * 44100) * 2);
  return std::vector<int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(first),
                              samples.begin() + static_cast<std::ptrdiff_t>(std::max(first, last)));
}

double rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The share of a tone in the 0.1 s windows of a stretch that hold sound, and how many do.
struct ToneCover {
  double share = 0;
  size_t windows = 0;
};
ToneCover tone_cover(const std::vector<int16_t>& samples, double frequency) {
  const std::vector<double> shares = tone_shares(samples, 2, 44100, frequency);
  return ToneCover{average(shares), shares.size()};
}

// A recording that measures its phases in seconds from its start.
class SoundLoss : public SoundRecordingTest {
 protected:
  void begin(const std::string& path, int sound_type) {
    SoundRecordingTest::begin(path, sound_type);
    started_ = Clock::now();
  }
  double now() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
  // The file's track is whole and ends with its picture; its decoded samples.
  std::vector<int16_t> checked_track(const std::string& path) {
    EXPECT_EQ(engine().write_error, 0);
    EXPECT_TRUE(engine().sound_was_interrupted) << "the loss of the sound is told";
    const StreamTimes video = stream_times(path, "v:0");
    const StreamTimes audio = stream_times(path, "a:0");
    std::vector<int16_t> samples = decode_audio(path);
    if (kTimingIsMeasurable) {
      EXPECT_NEAR(audio.end, video.end, 0.1) << "sound and picture end together";
    }
    EXPECT_LT(longest_step(audio), 0.03) << "the track has no holes";
    return samples;
  }
  Clock::time_point started_;
};

// Recordings from a sound server of the test's own.
class SoundServerLoss : public SoundLoss {
 protected:
  SavedSoundServerChoice saved_;
};

struct MicrophoneCase {
  const char* name;
  int sound_type;
};

class MicrophoneLoss : public SoundServerLoss, public ::testing::WithParamInterface<MicrophoneCase> {};

TEST_P(MicrophoneLoss, TheMicrophoneRemovedLeavesSilenceInItsPlace) {
  const MicrophoneCase& c = GetParam();
  const bool mixed = c.sound_type == SOUND_BOTH;
  // The microphone goes on a server of the test's own: the shared one keeps its sources as they are.
  TempDir server_dir;
  PrivateSoundServer server(server_dir.path());
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  ASSERT_TRUE(server.start(true));
  const std::string path = dir_.file(std::string(c.name) + ".mp4");
  begin(path, c.sound_type);
  sleep_ms(1500);
  ASSERT_TRUE(server.remove_microphone());
  const double removed = now();
  sleep_ms(2500);
  end();

  const std::vector<int16_t> samples = checked_track(path);
  const std::vector<int16_t> before = span(samples, 0.3, removed - 0.3);
  const std::vector<int16_t> after = span(samples, removed + 0.5, samples.size() / 2 / 44100.0 - 0.2);
  ASSERT_GT(after.size(), 44100u) << "the recording went on after the microphone went";
  if (kTimingIsMeasurable) {
    EXPECT_GT(tone_share(before, 2, 44100, 1000), mixed ? 0.2 : 0.8);
  }
  // Never another source in the microphone's place: only the computer's sound where it is
  // mixed in, silence where the microphone was recorded alone.
  EXPECT_LT(tone_share(after, 2, 44100, 1000), 0.02);
  if (mixed) {
    if (kTimingIsMeasurable) {
      EXPECT_GT(tone_share(after, 2, 44100, 440), 0.8);
    }
  } else {
    EXPECT_LT(rms(after), 0.01 * rms(before)) << "the microphone's place is silence";
  }
}

INSTANTIATE_TEST_SUITE_P(SoundTypes, MicrophoneLoss,
                         ::testing::Values(MicrophoneCase{"mix", SOUND_BOTH},
                                           MicrophoneCase{"microphone", SOUND_MICROPHONE}),
                         [](const ::testing::TestParamInfo<MicrophoneCase>& info) {
                           return std::string(info.param.name);
                         });

struct ServerCase {
  const char* name;
  bool up_at_start;
  bool killed;       // after two seconds
  bool restarted;    // one and a half seconds after it was killed (or after the start)
};

class SoundServerLossCases : public SoundServerLoss, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(SoundServerLossCases, ThePictureGoesOnAndTheSoundComesBackWithTheServer) {
  const ServerCase& c = GetParam();
  TempDir server_dir;
  PrivateSoundServer server(server_dir.path());
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  if (c.up_at_start) {
    ASSERT_TRUE(server.start());
  }
  const std::string path = dir_.file(std::string(c.name) + ".flv");
  begin(path, SOUND_COMPUTER);
  double lost_from = 0;
  double restarting = 1e9;  // no server can answer before this
  double back_from = 1e9;   // the server answers
  if (c.killed) {
    sleep_ms(2000);
    server.kill();
    lost_from = now();
  }
  if (c.restarted) {
    sleep_ms(1500);
    restarting = now();
    ASSERT_TRUE(server.start());
    back_from = now();
    sleep_ms(3000);
  } else {
    sleep_ms(2000);
  }
  const double stopping = now();
  const auto before_stop = Clock::now();
  end();
  EXPECT_LT(Clock::now() - before_stop, std::chrono::seconds(10)) << "stop hung";

  const std::vector<int16_t> samples = checked_track(path);
  // The picture went on after the server went and after it came back.
  EXPECT_GT(stream_times(path, "v:0").end, (c.restarted ? restarting : lost_from) + 1.0);
  const std::vector<int16_t> lost = span(samples, lost_from + 0.3, std::min(restarting, stopping) - 0.1);
  ASSERT_GT(lost.size(), 44100u / 2);
  EXPECT_LT(rms(lost), 30.0) << "silence while there is no server";
  if (c.up_at_start) {
    const ToneCover before = tone_cover(span(samples, 0.2, lost_from - 0.3), 440);
    EXPECT_GE(before.windows, 5u) << "the sound before the server died is kept";
    EXPECT_GT(before.share, 0.8);
  }
  if (c.restarted) {
    // The source tries again about once a second; then the sound flows at once.
    const ToneCover back = tone_cover(span(samples, back_from + 1.2, stopping - 0.2), 440);
    EXPECT_GE(back.windows, 5u) << "the sound is back with the server";
    EXPECT_GT(back.share, 0.8);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServerLossCases,
                         ::testing::Values(ServerCase{"killed", true, true, false},
                                           ServerCase{"killed_and_restarted", true, true, true},
                                           ServerCase{"absent_at_the_start", false, false, true}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

// The first window of 0.1 s from `from` seconds on in which a tone holds its share of a mix, in
// seconds of the track; -1 when it never does.
double tone_back_at(const std::vector<int16_t>& samples, double frequency, double from) {
  const std::vector<int16_t> rest = span(samples, from, samples.size() / 2 / 44100.0);
  for (size_t first = 0; first + 4410 * 2 <= rest.size(); first += 4410 * 2) {
    const std::vector<int16_t> window(rest.begin() + static_cast<std::ptrdiff_t>(first),
                                      rest.begin() + static_cast<std::ptrdiff_t>(first + 4410 * 2));
    if (tone_share(window, 2, 44100, frequency) > 0.2) return from + static_cast<double>(first) / 2 / 44100;
  }
  return -1;
}

// A mixed recording whose sound server dies and comes back: both sources return together.
TEST_F(SoundServerLoss, AfterARestartBothSourcesComeBackTogether) {
  TempDir server_dir;
  PrivateSoundServer server(server_dir.path());
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  // Only the sound after the restart is measured: the sources idle until then.
  ASSERT_TRUE(server.start(true, false));
  const std::string path = dir_.file("restarted.flv");
  begin(path, SOUND_BOTH);
  sleep_ms(1000);
  server.kill();
  const double lost_from = now();
  sleep_ms(300);
  // Kept awake, so the server hands both sources' sound over as soon as they connect.
  ASSERT_TRUE(server.start(true));
  // The sources try again about once a second; a slow machine takes longer.
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (engine().sound_interrupted() && Clock::now() < deadline) sleep_ms(20);
  EXPECT_FALSE(engine().sound_interrupted()) << "the sources are back";
  sleep_ms(1000);
  end();

  const std::vector<int16_t> samples = checked_track(path);
  const double back_440 = tone_back_at(samples, 440, lost_from + 0.3);
  const double back_1000 = tone_back_at(samples, 1000, lost_from + 0.3);
  ASSERT_GT(back_440, 0) << "the computer's sound came back";
  ASSERT_GT(back_1000, 0) << "the microphone came back";
  if (kTimingIsMeasurable) {
    EXPECT_LE(std::abs(back_1000 - back_440), 0.1 + 1e-9)
        << "the computer's sound is back at " << back_440 << " s, the microphone at " << back_1000 << " s";
  }
}

// A server too busy to run for a while hands its sound over late, all at once: it takes its place
// in time, with nothing cut off and no silence put in for it.
TEST_F(SoundServerLoss, SoundThatArrivesLateKeepsItsPlace) {
  TempDir server_dir;
  PrivateSoundServer server(server_dir.path());
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  ASSERT_TRUE(server.start());
  const std::string path = dir_.file("late.mp4");
  begin(path, SOUND_COMPUTER);
  sleep_ms(1500);
  server.stall(true);
  sleep_ms(1500);
  server.stall(false);
  sleep_ms(2000);
  end();

  EXPECT_EQ(engine().write_error, 0);
  EXPECT_FALSE(engine().sound_was_interrupted) << "late sound is no loss";
  const StreamTimes video = stream_times(path, "v:0");
  const StreamTimes audio = stream_times(path, "a:0");
  if (kTimingIsMeasurable) {
    EXPECT_NEAR(audio.end, video.end, 0.1) << "sound and picture end together";
  }
  const std::vector<int16_t> samples = decode_audio(path);
  const std::vector<double> shares = tone_shares(span(samples, 0.2, audio.end - 0.2), 2, 44100, 440, 2205);
  ASSERT_FALSE(shares.empty());
  size_t silent = 0;
  std::string silent_at;  // where, so that a failure tells a gap in the stall from one later on
  for (size_t w = 0; w < shares.size(); ++w) {
    if (rms(span(samples, 0.2 + w * 0.05, 0.25 + w * 0.05)) >= 100) continue;
    ++silent;
    silent_at += " " + std::to_string(0.2 + w * 0.05) + " s";
  }
  EXPECT_EQ(silent, 0u) << "no silence stands in for the late sound; silent at" << silent_at;
  EXPECT_GT(average(shares), 0.8);
}

}  // namespace
}  // namespace palvo::test
