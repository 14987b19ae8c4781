// Recordings whose sound goes away while they run: a source removed from the sound server, and
// the sound server itself killed. The picture goes on and the file is complete either way.

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/recording/sound_probe.h"
#include "tests/support/test_microphone.h"
#include "tests/support/tone.h"

namespace palvo::test {
namespace {

// Both sources mixed, so the loss of one can be seen in what goes on.
class SoundLoss : public SoundRecordingTest {
 protected:
  void begin(const std::string& path) { SoundRecordingTest::begin(path, SOUND_BOTH); }
};

std::string pactl(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv).out;
}

TEST_F(SoundLoss, TheMixGoesOnWhenTheMicrophoneDisappears) {
  const std::string module = microphone_module();
  ASSERT_FALSE(module.empty()) << "the test sound server has no microphone module";
  const std::string path = dir_.file("mic-gone.mp4");
  begin(path);
  sleep_ms(1000);
  remove_microphone(module);
  sleep_ms(2500);
  end();
  restore_microphone();  // for the tests after this one

  EXPECT_EQ(engine().write_error, 0);
  std::vector<int16_t> samples = decode_audio(path);
  const std::vector<double> shares = tone_shares(samples, 2, 44100, 440);
  ASSERT_GE(shares.size(), 30u) << "the sound stopped with the microphone";
  // The last second holds the computer's sound alone.
  const std::vector<double> last(shares.end() - 10, shares.end());
  if (kTimingIsMeasurable) {
    EXPECT_GT(average(last), 0.8);
    EXPECT_NEAR(stream_times(path, "a:0").end, stream_times(path, "v:0").end, 0.3);
  }
}

TEST_F(SoundLoss, TheRecordingCompletesWhenTheSoundServerDies) {
  // A private sound server, so the shared one stays up for the other tests.
  TempDir server_dir;
  const std::string socket = server_dir.file("native");
  ::mkdir(server_dir.file("runtime").c_str(), 0700);
  const std::string runtime = "XDG_RUNTIME_DIR=" + server_dir.file("runtime");
  const std::string home = "HOME=" + server_dir.path();
  std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                   "--use-pid-file=no", "-L",
                                   "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                                   "module-null-sink sink_name=other rate=44100 format=s16le", "-L",
                                   "module-sine sink=other frequency=440"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = {runtime, home, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t server = 0;
  ASSERT_EQ(posix_spawnp(&server, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()), 0);
  const std::string saved = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
  ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  for (int i = 0; i < 100 && run_program({"pactl", "info"}).status != 0; ++i) sleep_ms(50);
  pactl({"set-default-sink", "other"});
  pactl({"set-default-source", "other.monitor"});

  const std::string path = dir_.file("server-gone.flv");
  begin(path);
  // An idle null sink hands its first sound over only after its 2 s timer (the shared test
  // server keeps its sinks busy; this one does not).
  sleep_ms(3000);
  ::kill(server, SIGKILL);
  ::waitpid(server, nullptr, 0);
  sleep_ms(1500);
  const auto before_stop = std::chrono::steady_clock::now();
  end();
  ::setenv("PULSE_SERVER", saved.c_str(), 1);

  EXPECT_LT(std::chrono::steady_clock::now() - before_stop, std::chrono::seconds(5)) << "stop hung";
  EXPECT_EQ(engine().write_error, 0);
  if (kTimingIsMeasurable) {
    EXPECT_NEAR(stream_times(path, "v:0").end, 4.5, 0.3) << "the picture went on";
  }
  std::vector<int16_t> samples = decode_audio(path);
  EXPECT_GT(samples.size() / 2, 44100u * 6 / 10) << "the sound before the server died is kept";
}

}  // namespace
}  // namespace palvo::test
