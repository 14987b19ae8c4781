// Output set-up: results of init, what a failed init leaves behind, the codec settings in the
// written stream, and files that cannot be written.

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "engine/output_naming.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/descriptors.h"
#include "tests/support/small_volume.h"

namespace palvo::test {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

using EncoderOutput = EngineTest;

TEST_F(EncoderOutput, InitResultsAndNothingLeftAfterAFailure) {
  struct Case {
    const char* label;
    std::string path;
    int expected;  // exact result; 1 = any result >= 0
  } cases[] = {
      {"empty path", "", -1},
      {"extension no muxer knows", dir_.file("clip.unknownext"), AVERROR(EINVAL)},
      {"muxer without video", dir_.file("clip.wav"), -1},
      {"missing folder", dir_.file("missing/clip.flv"), AVERROR(ENOENT)},
      {"flv", dir_.file("clip.flv"), 1},
      {"mp4", dir_.file("clip.mp4"), 1},
  };
  warnings_.expect("Unable to find a suitable output format");
  for (const Case& c : cases) {
    const int descriptors = count_open_descriptors();
    ASSERT_EQ(engine().set_output(target_for(c.path)), 0) << c.label;
    const int result = engine().init(small_video(), stereo_audio());
    if (c.expected == 1) {
      EXPECT_GE(result, 0) << c.label;
      engine().start();
      Producer producer(160, 120);
      producer.start();
      EXPECT_TRUE(producer.wait_pushed(5)) << c.label;
      producer.finish();
      engine().stop();
      EXPECT_EQ(engine().write_error, 0) << c.label;
      EXPECT_EQ(probe_value(c.path, "stream=codec_name"), "h264") << c.label;
    } else {
      EXPECT_EQ(result, c.expected) << c.label;
      EXPECT_FALSE(!c.path.empty() && exists(c.path)) << c.label << ": the failed init left its file";
      if (!kThreadSanitizer) {
        EXPECT_EQ(count_open_descriptors(), descriptors) << c.label << ": a descriptor was left open";
      }
    }
  }
}

TEST_F(EncoderOutput, AFailedInitKeepsAFileItDidNotCreate) {
  // A file that is there already is not ours to remove, even when init fails on it.
  const std::string path = dir_.file("kept.wav");
  std::ofstream(path) << "someone else's";
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  EXPECT_LT(engine().init(small_video(), stereo_audio()), 0);
  EXPECT_EQ(read_all(path), "someone else's");
}

TEST_F(EncoderOutput, RateControlReachesTheEncoder) {
  struct Case {
    const char* name;
    bool use_bit_rate;
    int bit_rate;
    int crf;
    const char* expected;
    const char* absent;
  } cases[] = {
      {"crf.flv", false, 3500000, 16, "crf=16.0", "bitrate=3500"},
      {"rate.mp4", true, 3500000, 16, "bitrate=3500", "crf=16.0"},
      {"zero-rate.flv", true, 0, 28, "crf=28.0", "bitrate="},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.file(c.name);
    VideoParams video = small_video();
    video.use_bit_rate = c.use_bit_rate;
    video.bit_rate = c.bit_rate;
    video.crf = c.crf;
    ASSERT_EQ(engine().set_output(target_for(path)), 0);
    ASSERT_GE(engine().init(video, stereo_audio()), 0);
    engine().start();
    Producer producer(video.width, video.height);
    producer.start();
    EXPECT_TRUE(producer.wait_pushed(8)) << c.name;
    producer.finish();
    engine().stop();
    const std::string settings = encoder_settings(path);
    ASSERT_FALSE(settings.empty()) << c.name;
    EXPECT_NE(settings.find(c.expected), std::string::npos) << c.name << ": " << settings;
    EXPECT_EQ(settings.find(c.absent), std::string::npos) << c.name << ": " << settings;
    // What the veryfast preset chooses.
    for (const char* preset_mark : {"subme=2", "ref=1", "rc_lookahead=10", "trellis=0", "me=hex"})
      EXPECT_NE(settings.find(preset_mark), std::string::npos) << c.name << ": " << preset_mark;
    EXPECT_EQ(probe_value(path, "format_tags=creation_time"), "") << c.name;
  }
}

// The encoder runs a thread for each core the recording thread may use, at most four: threads
// beyond those cores only wait, and each holds frames of its own (100 MB at 3840x2160).
TEST_F(EncoderOutput, TheEncoderRunsAThreadPerUsableCoreUpToFour) {
  cpu_set_t usable;
  ASSERT_EQ(::sched_getaffinity(0, sizeof usable, &usable), 0);
  std::vector<int> cores;
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(core, &usable)) cores.push_back(core);
  std::vector<int> counts = {1, static_cast<int>(cores.size())};
  if (cores.size() > 2) counts.insert(counts.begin() + 1, 2);
  for (const int count : counts) {
    SCOPED_TRACE(std::to_string(count) + " of " + std::to_string(cores.size()) + " cores");
    cpu_set_t confined;
    CPU_ZERO(&confined);
    for (int i = 0; i < count; ++i) CPU_SET(cores[static_cast<size_t>(i)], &confined);
    const std::string path = dir_.file("threads-" + std::to_string(count) + ".flv");
    int opened = -1;
    // As the recording thread of a process confined to those cores opens the file.
    std::thread recording([&] {
      if (::sched_setaffinity(0, sizeof confined, &confined) == 0 && engine().set_output(target_for(path)) == 0)
        opened = engine().init(small_video(), stereo_audio());
    });
    recording.join();
    ASSERT_GE(opened, 0);
    engine().start();
    Producer producer(160, 120);
    producer.start();
    EXPECT_TRUE(producer.wait_pushed(3));
    producer.finish();
    engine().stop();
    const std::string settings = encoder_settings(path);
    EXPECT_NE(settings.find(" threads=" + std::to_string(std::min(count, 4)) + " "), std::string::npos) << settings;
  }
}

// Whatever took the chosen name between the naming and the open (a file, a link, a folder) is
// left as it is: the recording goes to the first free number.
TEST_F(EncoderOutput, ANameTakenBeforeTheOpenMovesTheRecordingToTheNextNumber) {
  const std::string path = dir_.file("Palvo录屏2016-1-2-3-4-5.mp4");
  const std::string outside = dir_.file("outside");
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  std::ofstream(path) << "someone else's";
  std::ofstream(outside) << "linked to";
  ASSERT_EQ(::symlink(outside.c_str(), dir_.file("Palvo录屏2016-1-2-3-4-5-2.mp4").c_str()), 0);
  ASSERT_EQ(::mkdir(dir_.file("Palvo录屏2016-1-2-3-4-5-3.mp4").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(dir_.file("nowhere").c_str(), dir_.file("Palvo录屏2016-1-2-3-4-5-4.mp4").c_str()), 0);

  ASSERT_GE(engine().init(small_video(), stereo_audio()), 0);
  const std::string written = dir_.file("Palvo录屏2016-1-2-3-4-5-5.mp4");
  EXPECT_EQ(engine().output_path(), written);
  engine().start();
  Producer producer(160, 120);
  producer.start();
  EXPECT_TRUE(producer.wait_pushed(5));
  producer.finish();
  engine().stop();
  EXPECT_EQ(engine().write_error, 0);
  EXPECT_EQ(engine().output_path(), written);
  EXPECT_EQ(probe_value(written, "stream=codec_name"), "h264");
  EXPECT_EQ(read_all(path), "someone else's");
  EXPECT_EQ(read_all(outside), "linked to");
  EXPECT_FALSE(exists(dir_.file("nowhere"))) << "a dangling link was followed";
}

// A folder with no room left: the writes fail from the first byte on.
TEST_F(EncoderOutput, AFullDiskIsReportedNotHidden) {
  SmallVolume volume(1 << 20);
  if (!volume.available()) GTEST_SKIP() << volume.why();
  EXPECT_GT(volume.fill(), 0);
  const std::string path = volume.file("full.flv");
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  const int result = engine().init(small_video(), stereo_audio());
  if (result < 0) {
    EXPECT_EQ(result, -9) << "the header could not be written";
    return;
  }
  engine().start();
  Producer producer(160, 120);
  producer.start();
  sleep_ms(1500);
  producer.finish();
  engine().stop();
  EXPECT_EQ(engine().write_error, AVERROR(ENOSPC));
  EXPECT_EQ(engine().duration, 0);
}

TEST_F(EncoderOutput, AZeroFrameRecordingIsACleanError) {
  // A file without a single picture is one that players reject: it is not left behind.
  for (const char* name : {"empty.flv", "empty.mp4"}) {
    const std::string path = dir_.file(name);
    ASSERT_EQ(engine().set_output(target_for(path)), 0);
    ASSERT_GE(engine().init(small_video(), stereo_audio()), 0);
    engine().start();
    engine().stop();
    EXPECT_EQ(engine().write_error, AVERROR(ENODATA)) << name;
    EXPECT_EQ(engine().frame_count, 0) << name;
    EXPECT_EQ(engine().duration, 0) << name;
    EXPECT_FALSE(exists(path)) << name;
  }
}

// A recording removes only the file it made: one that someone else put in its place while it
// ran stays, whatever the recording leaves.
TEST_F(EncoderOutput, AFileThatTookTheRecordingsNameIsNeverRemoved) {
  for (const char* name : {"taken.flv", "taken.mp4"}) {
    const std::string path = dir_.file(name);
    ASSERT_EQ(engine().set_output(target_for(path)), 0);
    ASSERT_GE(engine().init(small_video(), stereo_audio()), 0);
    ASSERT_EQ(::rename(path.c_str(), (path + ".moved").c_str()), 0);
    std::ofstream(path) << "someone else's";
    engine().start();
    engine().stop();
    EXPECT_EQ(engine().write_error, AVERROR(ENODATA)) << name;
    EXPECT_EQ(read_all(path), "someone else's") << name;
  }
}

TEST_F(EncoderOutput, FramesOfAnotherSizeAreNotTaken) {
  const std::string path = dir_.file("other-size.flv");
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  ASSERT_GE(engine().init(small_video(160, 120), stereo_audio()), 0);
  engine().start();
  Producer producer(320, 240);
  producer.start(/*own_frames=*/true);  // the engine's frames are always of its size
  EXPECT_TRUE(producer.wait_pushed(5));
  producer.finish();
  engine().stop();
  EXPECT_GT(producer.pushed(), 0);
  EXPECT_EQ(engine().frame_count, 0);
  EXPECT_EQ(engine().write_error, AVERROR(ENODATA)) << "nothing was recorded";
}

TEST_F(EncoderOutput, ANonAsciiPathWithSpacesIsWritten) {
  const std::string folder = dir_.file("录屏 文件 folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  std::wstring name;
  make_output_file_name(name, "mp4", folder);
  const std::string path = folder + "/" + wide_to_ansi(name).get();
  ASSERT_EQ(engine().set_output(target_for(path)), 0);
  ASSERT_GE(engine().init(small_video(), stereo_audio()), 0);
  engine().start();
  Producer producer(160, 120);
  producer.start();
  EXPECT_TRUE(producer.wait_pushed(10));
  producer.finish();
  engine().stop();
  EXPECT_EQ(engine().write_error, 0);
  EXPECT_GT(probe_packet_times(path).size(), 0u);
}

}  // namespace
}  // namespace palvo::test
