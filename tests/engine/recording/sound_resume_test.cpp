// Recordings paused and resumed (440 Hz plays into the default output, the microphone carries
// 1000 Hz): every chosen source's tone is in the file from the start and from the resume on,
// measured in 0.1 s windows, with sources kept awake by permanent listeners (the test services)
// and with sources that idle between listeners, as a real microphone does (a server of the test's
// own).

#include <algorithm>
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
  // The test services keep their sources awake; a server of the test's own leaves them idle.
  TempDir server_dir;
  PrivateSoundServer server(server_dir.path());
  if (!c.keep_awake) {
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    ASSERT_TRUE(server.start(true, false));
  }
  const std::string path = dir_.file(std::string(c.name) + ".flv");
  begin(path, c.sound_type);
  const auto started = Clock::now();
  // An idle source may deliver nothing for up to two seconds (the null sink's idle block): the
  // pause comes after that.
  sleep_ms(c.keep_awake ? 1200 : 2500);
  capture_events().pause->reset();
  engine().mark_pause();
  const double paused_at = std::chrono::duration<double>(Clock::now() - started).count();
  sleep_ms(700);
  capture_events().pause->set();
  sleep_ms(1200);
  end();

  ASSERT_EQ(engine().write_error, 0);
  const std::vector<int16_t> samples = decode_audio(path);
  const double seconds = static_cast<double>(samples.size()) / 2 / 44100;
  EXPECT_NEAR(seconds, paused_at + 1.2, 0.3) << "the pause is not part of the recording";
  // Measured up to the last tenth of a second, which the stop may cut into a window. A source
  // that idled delivers nothing while it wakes: the server holds back the first half second or
  // more of it from any new listener, so there the measure begins shortly before the pause. The
  // recording's own streams keep the sources awake through the pause.
  const double from = c.keep_awake ? 0 : std::max(0.0, paused_at - 0.2);
  const std::vector<int16_t> measured(samples.begin() + static_cast<std::ptrdiff_t>(from * 44100) * 2,
                                      samples.begin() + static_cast<std::ptrdiff_t>(std::max(from, seconds - 0.1) * 44100) * 2);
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
