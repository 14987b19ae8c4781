// Recordings with sound from the test sound server (a 440 Hz tone plays into the default output,
// the default input carries 1000 Hz), decoded with ffmpeg and measured.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/recording/sound_probe.h"
#include "tests/support/tone.h"

namespace palvo::test {
namespace {

std::string probe_audio(const std::string& path, const std::string& entry) {
  ProgramResult r = run_program({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                                 "default=noprint_wrappers=1:nokey=1", path});
  std::vector<std::string> lines = split_lines(r.out);
  return lines.empty() ? std::string() : lines.front();
}

int stream_count(const std::string& path) {
  ProgramResult r = run_program({"ffprobe", "-v", "error", "-show_entries", "format=nb_streams", "-of",
                                 "default=noprint_wrappers=1:nokey=1", path});
  return std::atoi(r.out.c_str());
}

// Plays a tone into the default output for `seconds` through the sound server's own client.
void play_tone(double frequency, double seconds) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  const char* argv[] = {"pacat", "--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=20",
                        nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  const int frames = static_cast<int>(44100 * seconds);
  std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i)
    samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * frequency * i / 44100.0));
  const char* data = reinterpret_cast<const char*>(samples.data());
  size_t left = samples.size() * 2;
  while (left > 0) {
    ssize_t n = ::write(pipe_fds[1], data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
  ::close(pipe_fds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

using SoundRecording = SoundRecordingTest;

struct SoundCase {
  const char* file;
  int sound_type;
  bool has_440;
  bool has_1000;
};

TEST_F(SoundRecording, EachSoundTypeRecordsItsSourcesInStepWithThePicture) {
  const SoundCase cases[] = {
      {"computer.mp4", SOUND_COMPUTER, true, false},
      {"microphone.flv", SOUND_MICROPHONE, false, true},
      {"both.mp4", SOUND_BOTH, true, true},
      {"both.flv", SOUND_BOTH, true, true},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir_.file(c.file);
    begin(path, c.sound_type);
    sleep_ms(2500);
    end();
    ASSERT_EQ(engine().write_error, 0);
    EXPECT_FALSE(engine().sound_was_interrupted);
    EXPECT_EQ(stream_count(path), 2);
    EXPECT_EQ(probe_audio(path, "stream=codec_name"), "aac");
    EXPECT_EQ(probe_audio(path, "stream=sample_rate"), "44100");
    EXPECT_EQ(probe_audio(path, "stream=channels"), "2");

    std::vector<int16_t> samples = decode_audio(path);
    // The first 300 ms may still be the sources settling.
    std::vector<int16_t> steady(samples.begin() + std::min<size_t>(samples.size(), 44100 * 2 * 3 / 10), samples.end());
    const std::vector<double> shares_440 = tone_shares(steady, 2, 44100, 440);
    const std::vector<double> shares_1000 = tone_shares(steady, 2, 44100, 1000);
    // A tone that is there fills its share (both share the power in a mix); one that is not
    // stays out of every window.
    // Under the thread sanitizer the sources run too late for continuous tones: only the tone
    // that must be absent is checked there.
    if (kTimingIsMeasurable) {
      EXPECT_EQ(average(shares_440) > (c.has_1000 ? 0.2 : 0.8), c.has_440);
      EXPECT_EQ(average(shares_1000) > (c.has_440 ? 0.2 : 0.8), c.has_1000);
    }
    if (!c.has_440) {
      EXPECT_LT(maximum(shares_440), 0.02);
    }
    if (!c.has_1000) {
      EXPECT_LT(maximum(shares_1000), 0.02);
    }

    const StreamTimes video = stream_times(path, "v:0");
    const StreamTimes audio = stream_times(path, "a:0");
    ASSERT_FALSE(audio.stamps.empty());
    if (kTimingIsMeasurable) {
      EXPECT_NEAR(audio.end, video.end, 0.1) << "sound and picture end together";
    }
    for (size_t i = 1; i < audio.stamps.size(); ++i)
      ASSERT_GT(audio.stamps[i], audio.stamps[i - 1]) << "audio packet " << i << " repeats a stamp";
  }
}

// Busy threads beside the recording, as many as twice the cores, while it lives.
class CpuLoad {
 public:
  CpuLoad() {
    const unsigned count = 2 * std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        volatile double x = 1;
        while (!stop_) x = x * 1.0000001 + 1e-9;
      });
  }
  ~CpuLoad() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

TEST_F(SoundRecording, AMixedRecordingUnderLoadKeepsBothTonesInStep) {
  const std::string path = dir_.file("loaded.flv");
  {
    CpuLoad load;
    begin(path, SOUND_BOTH);
    sleep_ms(4000);
    end();
  }
  ASSERT_EQ(engine().write_error, 0);
  EXPECT_FALSE(engine().sound_was_interrupted);
  const std::vector<int16_t> samples = decode_audio(path);
  const std::vector<int16_t> steady(samples.begin() + std::min<size_t>(samples.size(), 44100 * 2 * 3 / 10),
                                    samples.end());
  // Each source keeps its share of the mix all along: late sound takes its place, it does not
  // push the other source out or come after silence that stood in for it.
  if (kTimingIsMeasurable) {
    EXPECT_GT(average(tone_shares(steady, 2, 44100, 440)), 0.3);
    EXPECT_GT(average(tone_shares(steady, 2, 44100, 1000)), 0.3);
  }
  const StreamTimes video = stream_times(path, "v:0");
  const StreamTimes audio = stream_times(path, "a:0");
  if (kTimingIsMeasurable) {
    EXPECT_NEAR(audio.end, video.end, 0.1) << "sound and picture end together";
  }
  EXPECT_LT(longest_step(audio), 0.03) << "the track has no holes";
}

TEST_F(SoundRecording, SoundPlayedDuringAPauseIsNotRecorded) {
  using Clock = std::chrono::steady_clock;
  const std::string path = dir_.file("paused.mp4");
  begin(path, SOUND_COMPUTER);
  const auto started = Clock::now();
  sleep_ms(1000);
  capture_events().pause->reset();
  const auto paused = Clock::now();
  engine().mark_pause();
  play_tone(880, 1.0);
  sleep_ms(300);
  const auto resumed = Clock::now();
  capture_events().pause->set();
  sleep_ms(1000);
  const auto stopping = Clock::now();
  end();
  const double active = std::chrono::duration<double>((paused - started) + (stopping - resumed)).count();
  std::vector<int16_t> samples = decode_audio(path);
  EXPECT_LT(maximum(tone_shares(samples, 2, 44100, 880)), 0.02) << "the paused stretch reached the file";
  if (kTimingIsMeasurable) {
    EXPECT_GT(average(tone_shares(samples, 2, 44100, 440)), 0.8);
  }
  const StreamTimes video = stream_times(path, "v:0");
  const StreamTimes audio = stream_times(path, "a:0");
  if (kTimingIsMeasurable) {
    EXPECT_NEAR(audio.end, video.end, 0.15);
    EXPECT_NEAR(video.end, active, 0.25) << "the pause is not part of the recording";
  }
}

TEST_F(SoundRecording, WithoutASoundServerTheTrackIsSilenceInStepWithThePicture) {
  const std::string saved = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
  const std::string path = dir_.file("silent.flv");
  AudioParams audio = stereo_audio();
  audio.sound_type = SOUND_BOTH;
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  const auto before = std::chrono::steady_clock::now();
  ASSERT_GE(engine().init(small_video(), audio), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(kTimingIsMeasurable ? 3 : 10));
  engine().start();
  Producer producer(160, 120);
  producer.start();
  sleep_ms(1500);
  EXPECT_TRUE(engine().sound_interrupted());
  producer.finish();
  engine().stop();
  ::setenv("PULSE_SERVER", saved.c_str(), 1);
  EXPECT_EQ(engine().write_error, 0);
  EXPECT_TRUE(engine().sound_was_interrupted);
  EXPECT_EQ(stream_count(path), 2);
  const std::vector<int16_t> samples = decode_audio(path);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) <= 1; }));
  const StreamTimes video = stream_times(path, "v:0");
  const StreamTimes audio_times = stream_times(path, "a:0");
  if (kTimingIsMeasurable) {
    EXPECT_NEAR(audio_times.end, video.end, 0.1) << "sound and picture end together";
  }
  EXPECT_LT(longest_step(audio_times), 0.03) << "the track has no holes";
}

}  // namespace
}  // namespace palvo::test
