#pragma once
// What the engine tests share: the three capture events as the main window creates them, a
// producer thread that plays the recording thread, the ffprobe/ffmpeg readers of the files we
// write, and a log watcher that fails a test on any FFmpeg warning.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "engine/encoder.h"
#include "engine/frame_conversion.h"
#include "engine/capture_events.h"
#include "framework/common/named_event.h"
#include "tests/support/test_env.h"
#include "tests/support/timing.h"

extern char** environ;

namespace palvo::test {

// The events exactly as the main window makes them, before the engine exists.
struct CaptureEvents {
  EventHandle grab = create_named_event(kCaptureGrabEvent, false);
  EventHandle ready = create_named_event(kCaptureReadyEvent, false);
  EventHandle pause = create_named_event(kCapturePauseEvent, true);
  CaptureEvents() { pause->set(); }
};

inline CaptureEvents& capture_events() {
  static CaptureEvents events;
  return events;
}

inline CEncoder& engine() {
  capture_events();
  return *qx::common::Singleton<CEncoder>::instance();
}

// Collects FFmpeg's warnings and errors from every thread while it lives.
class FfmpegWarnings {
 public:
  FfmpegWarnings() {
    std::lock_guard<std::mutex> lock(mutex());
    lines().clear();
    av_log_set_callback(&FfmpegWarnings::callback);
  }
  ~FfmpegWarnings() { av_log_set_callback(av_log_default_callback); }
  // Warnings that hold this text are what the test provokes on purpose.
  void expect(const std::string& text) { expected_.push_back(text); }
  std::vector<std::string> unexpected() const {
    std::lock_guard<std::mutex> lock(mutex());
    std::vector<std::string> out;
    for (const std::string& line : lines()) {
      bool provoked = false;
      for (const std::string& text : expected_) provoked = provoked || line.find(text) != std::string::npos;
      if (!provoked) out.push_back(line);
    }
    return out;
  }

 private:
  static void callback(void* object, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING) return;
    char text[1024];
    int prefix = 1;
    av_log_format_line2(object, level, format, args, text, sizeof text, &prefix);
    std::lock_guard<std::mutex> lock(mutex());
    lines().push_back(text);
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
  std::vector<std::string> expected_;
};

// Every engine test watches the muxer and encoders.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine(); }
  void TearDown() override {
    for (const std::string& line : warnings_.unexpected()) ADD_FAILURE() << "FFmpeg warned: " << line;
  }
  FfmpegWarnings warnings_;
  TempDir dir_;
};

struct ProgramResult {
  int status = -1;
  std::string out;
};

// Runs a program with an argument vector (no shell) and collects its standard output, and its
// error output too when asked.
inline ProgramResult run_program(const std::vector<std::string>& args, bool with_errors = false) {
  ProgramResult result;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  if (with_errors) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned == 0) {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(pipe_fds[0]);
  return result;
}

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// One ffprobe value ("stream=codec_name", "format=duration" ...) of the first video stream or
// the file.
inline std::string probe_value(const std::string& path, const std::string& entry) {
  ProgramResult r = run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", entry, "-of",
                                 "default=noprint_wrappers=1:nokey=1", path});
  std::vector<std::string> lines = split_lines(r.out);
  return lines.empty() ? std::string() : lines.front();
}

// The settings the encoder writes into the stream as text; empty when there are none.
inline std::string encoder_settings(const std::string& path) {
  const std::string data = read_all(path);
  const size_t at = data.find("x264 - core");
  return at == std::string::npos ? std::string() : data.substr(at, data.find('\0', at) - at);
}

// Presentation times in seconds of the video packets, in decoding order.
inline std::vector<double> probe_packet_times(const std::string& path) {
  ProgramResult r = run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "packet=pts_time", "-of", "csv=p=0", path});
  std::vector<double> times;
  for (const std::string& line : split_lines(r.out)) times.push_back(std::atof(line.c_str()));
  return times;
}

// The decoded frames as grey planes of width x height bytes each.
inline std::vector<std::string> decode_grey_frames(const std::string& path, int width, int height) {
  ProgramResult r =
      run_program({"ffmpeg", "-v", "error", "-i", path, "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
  std::vector<std::string> frames;
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t at = 0; at + size <= r.out.size(); at += size) frames.push_back(r.out.substr(at, size));
  return frames;
}

// A frame is uniform when every pixel is within `tolerance` of its first pixel.
inline bool uniform(const std::string& frame, int tolerance = 3) {
  const int first = static_cast<unsigned char>(frame.front());
  for (unsigned char c : frame)
    if (std::abs(static_cast<int>(c) - first) > tolerance) return false;
  return true;
}

// Plays the recording thread: waits for each grab request and the pause gate, paints a frame of
// one grey level (a new level per frame, far from the last), or of noise that no encoder can
// shrink, and pushes it.
class Producer {
 public:
  enum Picture { kLevels, kNoise };
  Producer(int width, int height, Picture picture = kLevels) : picture_(picture), width_(width), height_(height) {}
  ~Producer() { finish(); }
  // own_frames: hands over frames it made itself at its own size instead of the engine's.
  void start(bool own_frames = false) {
    own_frames_ = own_frames;
    thread_ = std::thread(&Producer::run, this);
  }
  // The next frame is pushed only after this long (once).
  void stall_once(std::chrono::milliseconds how_long) { stall_ms_ = static_cast<int>(how_long.count()); }
  // Leaves the loop as the recording thread does at stop, and joins.
  void finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int pushed() const { return pushed_; }
  // Waits until at least n frames were pushed (a loaded machine may take longer than the
  // frames' real time); false after the time limit.
  bool wait_pushed(int n, int timeout_ms = 20000) const {
    for (int waited = 0; pushed_ < n; waited += 10) {
      if (waited >= timeout_ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  void run() {
    CaptureEvents& events = capture_events();
    CEncoder& encoder = engine();
    for (;;) {
      while (!stop_ && !events.grab->wait(20)) {
      }
      while (!stop_ && !events.pause->wait(20)) {
      }
      if (stop_) break;
      if (int stall = stall_ms_.exchange(0); stall > 0) std::this_thread::sleep_for(std::chrono::milliseconds(stall));
      // As the recording thread: painted straight into a frame the engine then takes over.
      FramePtr frame = own_frames_ ? alloc_encoder_frame(width_, height_) : encoder.frame_to_fill();
      if (!frame) {
        events.ready->set();
        continue;
      }
      paint(frame.get());
      encoder.push_frame(std::move(frame));
      ++pushed_;
    }
    events.ready->set();
  }
  static void paint(AVFrame* frame, uint8_t level) {
    for (int y = 0; y < frame->height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], level, frame->width);
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < frame->height / 2; ++y)
        std::memset(frame->data[p] + y * frame->linesize[p], 128, frame->width / 2);
  }

  void paint(AVFrame* frame) {
    if (picture_ == kNoise)
      paint_noise(frame);
    else
      paint(frame, static_cast<uint8_t>(16 + (pushed_ * 67) % 220));
  }
  void paint_noise(AVFrame* frame) {
    for (int p = 0; p < 3; ++p) {
      const int rows = p == 0 ? frame->height : frame->height / 2;
      const int columns = p == 0 ? frame->width : frame->width / 2;
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
          noise_state_ = noise_state_ * 6364136223846793005ull + 1442695040888963407ull;
          frame->data[p][y * frame->linesize[p] + x] = static_cast<uint8_t>(noise_state_ >> 56);
        }
    }
  }

  const Picture picture_;
  uint64_t noise_state_ = 1;
  const int width_;
  const int height_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> stall_ms_{0};
  std::atomic<int> pushed_{0};
  bool own_frames_ = false;
};

inline VideoParams small_video(int width = 160, int height = 120, int crf = 22) {
  VideoParams v;
  v.width = width;
  v.height = height;
  v.frame_rate = Rational{kFrameRate, 1};
  v.crf = crf;
  return v;
}

inline AudioParams stereo_audio() {
  AudioParams a;
  a.sample_rate = 44100;
  a.channels = 2;
  a.channel_layout = 3;
  a.sample_fmt = 1;
  a.sound_type = SOUND_COMPUTER;
  return a;
}

inline OutputTarget target_for(const std::string& path) {
  OutputTarget t;
  t.path = path;
  t.has_audio = true;
  t.has_video = true;
  return t;
}


inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace palvo::test
