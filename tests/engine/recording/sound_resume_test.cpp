// Recordings paused and resumed on a sound server of the test's own (440 Hz plays into its output,
// its microphone carries 1000 Hz): every chosen source's tone is in the file from the start and
// from the resume on, measured in 0.1 s windows, with sources kept awake by permanent listeners
// and with sources that idle between listeners, as a real microphone does.

#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/recording/sound_probe.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/tone.h"

namespace palvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// A tone of a mix holds about half the power; one that is there fills far more than this share
// of a window even when a tenth of a second of it is missing.
constexpr double kPresent = 0.2;

struct ResumeCase {
  const char* name;
  int sound_type;
  bool keep_awake;
};

class ToneAfterResume : public SoundRecordingTest, public ::testing::WithParamInterface<ResumeCase> {
 protected:
  SavedSoundServerChoice saved_;
};

TEST_P(ToneAfterResume, EachChosenToneIsThereFromTheStartAndFromTheResume) {
  const ResumeCase& c = GetParam();
  TempDir server_dir;
  PrivateSoundServer server(server_dir.path());
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  ASSERT_TRUE(server.start(true, c.keep_awake));
  const std::string path = dir_.file(std::string(c.name) + ".flv");
  begin(path, c.sound_type);
  const auto started = Clock::now();
  sleep_ms(1500);
  capture_events().pause->reset();
  engine().mark_pause();
  const double paused_at = std::chrono::duration<double>(Clock::now() - started).count();
  sleep_ms(1000);
  capture_events().pause->set();
  sleep_ms(1500);
  end();

  ASSERT_EQ(engine().write_error, 0);
  const std::vector<int16_t> samples = decode_audio(path);
  const double seconds = static_cast<double>(samples.size()) / 2 / 44100;
  EXPECT_NEAR(seconds, 3.0, 0.3) << "the pause is not part of the recording";
  // Measured up to the last tenth of a second, which the stop may cut into a window.
  const std::vector<int16_t> measured(samples.begin(),
                                      samples.begin() + static_cast<std::ptrdiff_t>(std::max(0.0, seconds - 0.1) * 44100) * 2);
  std::vector<double> tones = {1000};
  if (c.sound_type == SOUND_BOTH) tones.push_back(440);
  for (const double tone : tones) {
    SCOPED_TRACE(std::to_string(tone) + " Hz, paused at " + std::to_string(paused_at) + " s");
    // Under the thread sanitizer the sources run too late for continuous tones.
    if (kTimingIsMeasurable) {
      EXPECT_LE(longest_absence(measured, 2, 44100, tone, kPresent), 0.1 + 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ToneAfterResume,
    ::testing::Values(ResumeCase{"microphone", SOUND_MICROPHONE, true}, ResumeCase{"mixed", SOUND_BOTH, true},
                      ResumeCase{"idle_microphone", SOUND_MICROPHONE, false},
                      ResumeCase{"idle_mixed", SOUND_BOTH, false}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace palvo::test
