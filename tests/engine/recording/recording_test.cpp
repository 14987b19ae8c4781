// Recordings made with a producer thread in place of the recording thread, read back with
// ffprobe and ffmpeg.

#include <algorithm>
#include <chrono>
#include <regex>

#include "tests/engine/engine_fixture.h"

namespace palvo::test {
namespace {

using Clock = std::chrono::steady_clock;

class Recording : public EngineTest {
 protected:
  // set_output, init (must succeed), start, and a running producer.
  void begin(const std::string& path, VideoParams video = small_video()) {
    width_ = video.width;
    height_ = video.height;
    ASSERT_EQ(engine().set_output(target_for(path)), 0);
    ASSERT_GE(engine().init(video, stereo_audio()), 0);
    engine().start();
    producer_ = std::make_unique<Producer>(video.width, video.height);
    producer_->start();
  }
  void end() {
    producer_->finish();
    engine().stop();
  }
  void pause() {
    capture_events().pause->reset();
    engine().mark_pause();
  }
  void resume() { capture_events().pause->set(); }

  void expect_every_frame_uniform(const std::string& path, size_t expected_frames) {
    std::vector<std::string> frames = decode_grey_frames(path, width_, height_);
    EXPECT_EQ(frames.size(), expected_frames);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(uniform(frames[i])) << "frame " << i << " is torn";
  }

  // How long a recording ran: at least `inner` (from its first picture to the call of end), at
  // most `outer` (from before begin to after end); a loaded machine holds the two apart.
  struct Span {
    double inner = 0;
    double outer = 0;
  };
  Span record_for(const std::string& path, int ms) {
    const auto before_begin = Clock::now();
    begin(path);
    EXPECT_TRUE(producer_->wait_pushed(1));
    const auto after_begin = Clock::now();
    sleep_ms(ms);
    const auto before_end = Clock::now();
    end();
    const auto after_end = Clock::now();
    return {std::chrono::duration<double>(before_end - after_begin).count(),
            std::chrono::duration<double>(after_end - before_begin).count()};
  }
  // A picture for every tick (25 a second) of the span; only ticks the producer served late may
  // be missing.
  void expect_frames_for(size_t count, const Span& span) {
    if (!kTimingIsMeasurable) return;
    EXPECT_LE(static_cast<double>(count), 25.0 * span.outer + 2.0);
    if (engine().grab_timing.late == 0) {
      EXPECT_GE(static_cast<double>(count), 25.0 * span.inner - 2.0);
    }
  }

  static double max_gap(const std::vector<double>& times) {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double gap = 0;
    for (size_t i = 1; i < sorted.size(); ++i) gap = std::max(gap, sorted[i] - sorted[i - 1]);
    return gap;
  }

  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<Producer> producer_;
};

// Frames painted into the engine's own frames and handed over without a copy, as the recording
// thread does.
TEST_F(Recording, TwoSteadySecondsGiveFiftyFramesWithRisingStamps) {
  const std::string path = dir_.file("steady.flv");
  // A loaded machine stretches the two seconds and may keep the producer from some ticks: the
  // stamps still follow the clock, and every picture handed over is in the file.
  const Span span = record_for(path, 2000);
  ASSERT_EQ(engine().write_error, 0);
  std::vector<double> times = probe_packet_times(path);
  EXPECT_EQ(static_cast<int>(times.size()), producer_->pushed());
  expect_frames_for(times.size(), span);
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_GE(sorted.size(), 2u);
  if (kTimingIsMeasurable) {
    EXPECT_GE(sorted.back() - sorted.front(), span.inner - 0.2);
    EXPECT_LE(sorted.back() - sorted.front(), span.outer);
  }
  for (size_t i = 1; i < sorted.size(); ++i)
    EXPECT_GE(sorted[i] - sorted[i - 1], 0.039) << "two frames closer than a tick";
  EXPECT_EQ(engine().frame_count, static_cast<int>(times.size()));
  expect_every_frame_uniform(path, times.size());
  // Frames go round from grab to encoder and back: only a backlog makes new ones.
  EXPECT_LE(engine().frames_allocated(), engine().queue_high_water + 4);
  EXPECT_EQ(engine().frame_to_fill(), nullptr) << "the stop lets the recording's pictures go";
}

TEST_F(Recording, PauseLeavesNoGapAndTheDurationIsTheActiveTime) {
  const std::string path = dir_.file("paused.mp4");
  begin(path);
  auto started = Clock::now();
  sleep_ms(1000);
  pause();
  auto paused = Clock::now();
  sleep_ms(1000);
  resume();
  auto resumed = Clock::now();
  sleep_ms(1000);
  auto stopped = Clock::now();
  end();
  const double active = std::chrono::duration<double>((paused - started) + (stopped - resumed)).count();

  std::vector<double> times = probe_packet_times(path);
  ASSERT_GT(times.size(), 40u);
  const double file_duration = std::atof(probe_value(path, "format=duration").c_str());
  if (kTimingIsMeasurable) {
    // A tick the producer served late leaves a gap of its own; without one, any gap is the pause's.
    if (engine().grab_timing.late == 0) {
      EXPECT_LE(max_gap(times), 0.0805) << "the pause left a hole in the stamps";  // stamps in whole ms
    }
    EXPECT_NEAR(file_duration, active, 0.1);
  }
  EXPECT_NEAR(engine().duration / 1e6, file_duration, 0.05);
}

// Every pause takes out exactly the paused time, wherever it falls between two frames: a pause
// that took out only the time from the next frame's tick kept up to one frame interval of picture
// that has no sound, at every pause, so the sound ran further ahead after each one.
TEST_F(Recording, ManyPausesTakeOutExactlyThePausedTime) {
  const std::string path = dir_.file("many-pauses.mp4");
  begin(path);
  Clock::duration active{};
  for (int cycle = 0; cycle < 8; ++cycle) {
    const auto running = Clock::now();
    sleep_ms(330);  // not a whole number of frame intervals, so the pauses fall at varied phases
    active += Clock::now() - running;
    pause();
    sleep_ms(170);
    resume();
  }
  const auto running = Clock::now();
  sleep_ms(500);
  active += Clock::now() - running;
  end();
  ASSERT_EQ(engine().write_error, 0);
  std::vector<double> times = probe_packet_times(path);
  ASSERT_GT(times.size(), 50u);
  std::sort(times.begin(), times.end());
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << "two frames share a stamp";
  // The picture's end: the last frame's stamp and its interval.
  const double picture = times.back() + 0.04;
  if (kTimingIsMeasurable) {
    EXPECT_NEAR(picture, std::chrono::duration<double>(active).count(), 0.06);
  }
}

TEST_F(Recording, EveryFrameIsWholeThroughPausesAndAStalledProducer) {
  const std::string path = dir_.file("stall.flv");
  begin(path);
  sleep_ms(400);
  pause();
  sleep_ms(300);
  resume();
  sleep_ms(200);
  producer_->stall_once(std::chrono::milliseconds(1200));
  sleep_ms(1600);
  pause();
  sleep_ms(200);
  resume();
  sleep_ms(300);
  end();
  ASSERT_EQ(engine().write_error, 0);
  std::vector<double> times = probe_packet_times(path);
  ASSERT_GT(times.size(), 20u);
  expect_every_frame_uniform(path, times.size());
}

TEST_F(Recording, BackToBackRecordingsEachStartAtZero) {
  // MP4 keeps the encoder's delay in its edit list, so its first stamp is the recording's own.
  for (const char* name : {"first.mp4", "second.mp4"}) {
    const std::string path = dir_.file(name);
    const Span span = record_for(path, 500);
    std::vector<double> times = probe_packet_times(path);
    ASSERT_FALSE(times.empty()) << name;
    EXPECT_DOUBLE_EQ(*std::min_element(times.begin(), times.end()), 0.0) << name;
    expect_frames_for(times.size(), span);
    sleep_ms(100);
  }
}

TEST_F(Recording, StopEncodesEveryQueuedFrame) {
  TraceCapture trace;
  const std::string path = dir_.file("backlog.mp4");
  engine().set_test_encode_delay_ms(100);  // 10 frames a second: the queue grows
  begin(path);
  sleep_ms(1500);
  end();
  engine().set_test_encode_delay_ms(0);

  // The trace of the final flush (the last one): nothing left over, every queued frame taken.
  const std::regex flush_line(
      "the video frame count is(\\d+) and v_count is (\\d+) and f_count is (\\d+) and vv_count is (\\d+) and "
      "ff_count is (\\d+)");
  const std::string text = trace.text();
  std::smatch m;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), flush_line); it != std::sregex_iterator(); ++it)
    m = *it;
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(std::stoi(m[1]), 0) << "frames were left in the queue";
  const int queued = std::stoi(m[4]);
  EXPECT_GE(queued, 30) << "no backlog was built";
  EXPECT_EQ(std::stoi(m[2]), queued);
  EXPECT_EQ(static_cast<int>(probe_packet_times(path).size()), queued) << "queued frames missing from the file";
}

// While the encoder stands still the waiting frames are held by two bounds: a hundred and
// one at 1920x1080, as ever; at 3840x2160 the memory of their pictures bounds them first. The
// frames over either bound are dropped and counted; every frame queued is in the file.
TEST_F(Recording, TheQueueIsBoundedByFramesAndByTheirPictures) {
  const struct Case {
    int width;
    int height;
  } cases[] = {{1920, 1080}, {3840, 2160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const int64_t frame_bytes = static_cast<int64_t>(picture_bytes(*alloc_encoder_frame(c.width, c.height)));
    const int most = static_cast<int>(
        std::min<int64_t>(CEncoder::kQueueLimit + 1, static_cast<int64_t>(CEncoder::kQueueBytes) / frame_bytes));
    TraceCapture trace;
    const std::string path = dir_.file("bounded-" + std::to_string(c.width) + ".flv");
    // The encoder stands still after its first frame until the test lets it go: however slow
    // the machine, the frames pushed beyond a full queue are dropped.
    engine().set_test_encode_delay_ms(600000);
    begin(path, small_video(c.width, c.height));
    EXPECT_TRUE(producer_->wait_pushed(most + 10));
    engine().set_test_encode_delay_ms(0);
    end();

    EXPECT_EQ(engine().queue_high_water, most);
    EXPECT_LE(engine().queue_high_water_bytes, static_cast<int64_t>(CEncoder::kQueueBytes));
    EXPECT_EQ(engine().queue_high_water_bytes, engine().queue_high_water * frame_bytes);
    EXPECT_GE(engine().frames_dropped, 9) << "frames pushed beyond a full queue were not dropped";
    const std::regex dropped("queue at most \\d+ \\(\\d+ MB\\), (\\d+) dropped");
    const std::regex counters("vv_count is (\\d+) and ff_count is (\\d+)");
    const std::string text = trace.text();
    std::smatch d;
    ASSERT_TRUE(std::regex_search(text, d, dropped));
    EXPECT_EQ(std::stoi(d[1]), engine().frames_dropped);
    std::smatch m;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), counters); it != std::sregex_iterator(); ++it)
      m = *it;
    ASSERT_FALSE(m.empty());
    const int queued = std::stoi(m[1]);
    EXPECT_EQ(queued + engine().frames_dropped, std::stoi(m[2])) << "a pushed frame was neither queued nor dropped";
    EXPECT_EQ(static_cast<int>(probe_packet_times(path).size()), queued) << "a queued frame is missing from the file";
  }
}

TEST_F(Recording, StopWhilePausedFinishesTheFile) {
  const std::string path = dir_.file("stopped-paused.mp4");
  begin(path);
  sleep_ms(500);
  pause();
  sleep_ms(300);
  end();  // the gate is still closed: stop must not wait for it
  resume();
  EXPECT_EQ(engine().write_error, 0);
  EXPECT_EQ(static_cast<int>(probe_packet_times(path).size()), engine().frame_count);
  EXPECT_GT(engine().frame_count, 0);
  EXPECT_GT(engine().duration, 0);
}

TEST_F(Recording, DurationReadBackMatchesTheFile) {
  for (const char* name : {"probe.flv", "probe.mp4"}) {
    const std::string path = dir_.file(name);
    begin(path);
    sleep_ms(1000);
    end();
    const double file_duration = std::atof(probe_value(path, "format=duration").c_str());
    EXPECT_GT(file_duration, 0.8) << name;
    EXPECT_NEAR(engine().duration / 1e6, file_duration, 0.05) << name;
  }
}

// Pictures larger than a 3840x2160 screen are large: x264 weighs fewer pictures ahead there, and
// makes its own choice up to the whole of such a screen (its frame inside the screen).
TEST_F(Recording, LargeFramesKeepTheirStreamSettings) {
  struct Case {
    const char* name;
    int width;
    int height;
    int look_ahead;
  } cases[] = {{"hd.mp4", 1280, 720, 10},
               {"full.flv", 1920, 1080, 10},
               {"screen.flv", 3832, 2152, 10},
               {"larger.flv", 3848, 2168, 5}};
  for (const Case& c : cases) {
    const std::string path = dir_.file(c.name);
    begin(path, small_video(c.width, c.height));
    sleep_ms(400);
    end();
    EXPECT_EQ(probe_value(path, "stream=codec_name"), "h264") << c.name;
    EXPECT_EQ(probe_value(path, "stream=width"), std::to_string(c.width)) << c.name;
    EXPECT_EQ(probe_value(path, "stream=height"), std::to_string(c.height)) << c.name;
    EXPECT_EQ(probe_value(path, "stream=pix_fmt"), "yuv420p") << c.name;
    // The rate is read off the stamps, so it holds only where the producer served every tick.
    if (kTimingIsMeasurable && engine().grab_timing.late == 0) {
      EXPECT_EQ(probe_value(path, "stream=r_frame_rate"), "25/1") << c.name;
    }
    EXPECT_EQ(probe_value(path, "stream=index"), "0") << c.name;
    EXPECT_GT(engine().duration, 0) << c.name;
    // x264 writes the options it encoded with into the first picture.
    EXPECT_NE(read_all(path).find(" rc_lookahead=" + std::to_string(c.look_ahead) + " "), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace palvo::test
