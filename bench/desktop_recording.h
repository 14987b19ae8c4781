#pragma once
// A recording of the synthetic desktop through the engine, for the benchmarks: a producer thread
// plays the session's grab thread (app/recording_session.cpp: grab request, pause gate, paint,
// cursor, convert into a frame of the engine's, hand it over). With `audio` set the recording has
// sound; `pause` and `resume` work the gate as the session does.

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "bench/synthetic_desktop.h"
#include "engine/capture_events.h"
#include "engine/cursor_drawing.h"
#include "engine/encoder.h"
#include "engine/ffmpeg_handles.h"
#include "engine/frame_conversion.h"
#include "engine/recording_format.h"
#include "framework/common/named_event.h"

inline double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

inline double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Sound of the given type in the engine's format: 16-bit stereo at 44.1 kHz.
inline AudioParams stereo_sound(int sound_type) {
  AudioParams audio = recording_audio_params(sound_type);
  audio.bits_per_sample = kSoundBitsPerSample;
  return audio;
}

// The planes of a YUV 4:2:0 frame, row by row without padding (raw input for the ffmpeg command).
inline void write_yuv420p(std::ostream& out, const AVFrame* frame) {
  for (int p = 0; p < 3; ++p) {
    const int w = p == 0 ? frame->width : frame->width / 2;
    const int h = p == 0 ? frame->height : frame->height / 2;
    for (int y = 0; y < h; ++y) out.write(reinterpret_cast<const char*>(frame->data[p] + y * frame->linesize[p]), w);
  }
}

struct DesktopRecording {
  // Settings, before run.
  AudioParams audio;  // sound_type 0: picture only
  int bit_rate = 0;   // bits a second; 0: constant quality 22
  // May paint over frame n (BGRA) before it is converted and pushed; runs on the producer thread.
  std::function<void(cv::Mat& image, int n)> repaint;

  // Results.
  int pushed = 0;
  std::chrono::steady_clock::time_point request_time;  // when the frame being painted was asked for
  double producer_cpu_s = 0;        // the producer's own work, not the engine's
  std::vector<double> request_gaps_ms;  // between consecutive grab requests seen by the producer

  // Records `frames` frames (or, when frames is 0, until `seconds` pass or `while_recording`
  // returns) to `path`; `on_frame` sees every pushed YUV frame.
  void run(const std::string& path, int width, int height, int frames, double seconds,
           const std::function<void(const AVFrame*)>& on_frame = {},
           const std::function<void()>& while_recording = {}) {
    EventHandle grab = create_named_event(kCaptureGrabEvent, false);
    EventHandle ready = create_named_event(kCaptureReadyEvent, false);
    pause_gate->set();
    CEncoder& encoder = *qx::common::Singleton<CEncoder>::instance();
    OutputTarget target{path, true, true};
    encoder.set_output(target);
    VideoParams video = recording_video_params();
    video.width = width;
    video.height = height;
    video.crf = 22;
    video.use_bit_rate = bit_rate > 0;
    video.bit_rate = bit_rate;
    if (encoder.init(video, audio) < 0) {
      std::fprintf(stderr, "init failed for %s\n", path.c_str());
      return;
    }
    encoder.start();
    std::atomic<bool> stop{false};
    std::thread producer([&] {
      const double cpu_start = thread_cpu_seconds();
      cv::Mat image(height, width, CV_8UC4);
      const DesktopPainter painter(width, height);
      const cv::Mat cursor = make_cursor();
      while (!stop) {
        if (!grab->wait(20) || !pause_gate->wait(20)) continue;
        auto now = std::chrono::steady_clock::now();
        if (pushed > 0) request_gaps_ms.push_back(std::chrono::duration<double, std::milli>(now - request_time).count());
        request_time = now;
        // Straight into a frame of the engine's, which the push takes over.
        FramePtr frame = encoder.frame_to_fill();
        painter.paint(image, pushed);
        blend_cursor(&cursor, &image, (pushed * 5) % (width - 20), (pushed * 3) % (height - 30));
        if (repaint) repaint(image, pushed);
        AVFrame* target = frame.get();
        if (!frame || iplimage_to_avframe(&image, &target, AV_PIX_FMT_YUV420P) != 0) {
          // The clock must not wait for a frame that will not come.
          ready->set();
          continue;
        }
        if (on_frame) on_frame(frame.get());
        encoder.push_frame(std::move(frame));
        ++pushed;
        if (frames > 0 && pushed >= frames) break;
      }
      ready->set();
      producer_cpu_s = thread_cpu_seconds() - cpu_start;
    });
    if (frames > 0) {
      producer.join();
    } else {
      if (while_recording) {
        while_recording();
      } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      }
      stop = true;
      producer.join();
    }
    auto stop_start = std::chrono::steady_clock::now();
    encoder.stop();
    stop_latency_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stop_start).count();
  }

  double stop_latency_ms = 0;

  // While run is recording: close the gate and tell the engine, as the session does; open it.
  void pause() {
    pause_gate->reset();
    qx::common::Singleton<CEncoder>::instance()->mark_pause();
  }
  void resume() { pause_gate->set(); }

 private:
  EventHandle pause_gate = create_named_event(kCapturePauseEvent, true);
};

inline double file_bytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}
