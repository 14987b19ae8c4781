// MP4 recordings with the computer's sound from the test sound server: one killed while it runs
// plays up to its last seconds, one stopped is a plain MP4 of its length that seeks.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/media_end.h"
#include "tests/engine/mp4_layout.h"
#include "tests/engine/recording/sound_probe.h"
#include "tests/support/tone.h"

namespace palvo::test {
namespace {

// The recording child, killed and reaped when the test ends however it ends.
class RecordingChild {
 public:
  explicit RecordingChild(const std::string& path) {
    std::string program = RECORDING_CHILD_PATH;
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~RecordingChild() { kill(); }
  bool started() const { return pid_ > 0 || status_ != -1; }
  bool running() {
    if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  // SIGKILL when it still runs; the wait status.
  int kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      pid_ = -1;
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// How far both streams reach from their starts; 0 while the file cannot be read.
double media_held(const std::string& path) {
  const StreamTimes video = stream_times(path, "v:0", "quiet");
  const StreamTimes audio = stream_times(path, "a:0", "quiet");
  if (video.stamps.empty() || audio.stamps.empty()) return 0;
  return std::min(video.end - *std::min_element(video.stamps.begin(), video.stamps.end()),
                  audio.end - *std::min_element(audio.stamps.begin(), audio.stamps.end()));
}

using Mp4Recording = SoundRecordingTest;

// The child is killed once its file holds ten seconds of picture and sound, which a loaded
// machine reaches later than ten seconds after the start: what the file holds is what is judged.
TEST_F(Mp4Recording, AKilledRecordingPlaysUpToItsLastSeconds) {
  if (std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "needs the test sound server (scripts/test-services.sh)";
  const std::string path = dir_.file("killed.mp4");
  RecordingChild child(path);
  ASSERT_TRUE(child.started());
  double held = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < limit && child.running() && (held = media_held(path)) < 10) sleep_ms(250);
  ASSERT_GE(held, 10) << "the file never held ten seconds that could be read";
  const int status = child.kill();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the recording ended before the kill";

  // Read as it was left: every picture decodes without a complaint. (In a file of fragments
  // ffprobe takes some packets' lengths from their neighbours, so the duration it states is not
  // held against the packets' ends to the tenth of a second, as for a finished file.)
  const FileEnd end = read_to_end(path);
  EXPECT_EQ(end.errors, "");
  EXPECT_EQ(end.decoded_pictures, end.video_packets);
  EXPECT_GE(end.claimed, 8);
  EXPECT_GE(end.video_end - end.video_start, 8);
  EXPECT_GE(end.audio_end - end.audio_start, 8);
  // The sound is the server's tone, not silence put in its place.
  const std::vector<int16_t> samples = decode_audio(path);
  ASSERT_GT(samples.size(), 44100u * 2 * 8);
  const std::vector<int16_t> steady(samples.begin() + 44100 * 2 / 2, samples.end());
  if (kTimingIsMeasurable) {
    EXPECT_GT(average(tone_shares(steady, 2, 44100, 440)), 0.8);
  }
}

// Stopped normally, a recording is a plain MP4 (one index, no fragments) whose duration is its
// content's, which seeks to its middle and decodes there the picture that lies there.
TEST_F(Mp4Recording, AStoppedRecordingIsAPlainMp4OfItsLengthThatSeeks) {
  const struct {
    const char* name;
    int before_pause_ms;
    int pause_ms;
    int after_pause_ms;
  } cases[] = {
      {"shorter-than-a-fragment.mp4", 600, 0, 0},
      {"several-fragments-and-a-pause.mp4", 2200, 800, 2300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    begin(path, SOUND_COMPUTER);
    sleep_ms(c.before_pause_ms);
    if (c.pause_ms > 0) {
      capture_events().pause->reset();
      engine().mark_pause();
      sleep_ms(c.pause_ms);
      capture_events().pause->set();
      sleep_ms(c.after_pause_ms);
    }
    end();
    ASSERT_EQ(engine().write_error, 0);

    std::vector<std::string> boxes;
    for (const Mp4TopBox& box : mp4_top_boxes(read_all(path))) boxes.push_back(box.type);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moov"), 1);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0);
    EXPECT_EQ(read_all(path).substr(4, 8), std::string("ftypisom", 8));

    const FileEnd end = read_to_end(path);
    EXPECT_TRUE(plays_to_its_end(end));
    EXPECT_NEAR(engine().duration / 1e6, end.claimed, 0.01) << "the duration the engine read back";
    EXPECT_GT(end.audio_packets, 0);
    if (kTimingIsMeasurable) {
      EXPECT_NEAR(end.audio_end - end.audio_start, end.video_end - end.video_start, 0.1);
    }

    std::vector<double> times = probe_packet_times(path);
    std::sort(times.begin(), times.end());
    ASSERT_FALSE(times.empty());
    const double middle = times[times.size() / 2];
    const ProgramResult seek = run_program({"ffmpeg", "-nostdin", "-v", "error", "-ss", std::to_string(middle), "-i",
                                            path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                           true);
    const std::vector<std::string> frames = decode_grey_frames(path, 160, 120);
    ASSERT_EQ(frames.size(), times.size());
    EXPECT_EQ(seek.out, frames[times.size() / 2]) << "the seek decoded another picture, or reported an error";
  }
}

}  // namespace
}  // namespace palvo::test
