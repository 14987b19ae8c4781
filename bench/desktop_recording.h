#pragma once
// A recording of the synthetic desktop through the engine, for the benchmarks: a producer thread
// plays the recording thread (grab request, pause gate, paint, cursor, convert, push).

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "bench/synthetic_desktop.h"
#include "engine/cursor_drawing.h"
#include "engine/encoder.h"
#include "engine/frame_conversion.h"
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

struct DesktopRecording {
  // Results.
  int pushed = 0;
  double producer_cpu_s = 0;        // the producer's own work, not the engine's
  std::vector<double> request_gaps_ms;  // between consecutive grab requests seen by the producer

  // Records `frames` frames (or until `seconds` pass when frames is 0) to `path`; `on_frame`
  // sees every pushed YUV frame.
  void run(const std::string& path, int width, int height, int frames, double seconds,
           const std::function<void(const AVFrame*)>& on_frame = {}) {
    EventHandle grab = create_named_event("Palvo_CaptureGrap", false);
    EventHandle ready = create_named_event("Palvo_CaptureReady", false);
    EventHandle pause = create_named_event("Palvo_CapturePause", true);
    pause->set();
    CEncoder& encoder = *qx::common::Singleton<CEncoder>::instance();
    OutputTarget target{path, true, true};
    encoder.set_output(target);
    VideoParams video;
    video.width = width;
    video.height = height;
    video.frame_rate = Rational{25, 1};
    video.crf = 22;
    AudioParams audio;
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
      AVFrame* frame = alloc_encoder_frame(width, height);
      auto last_request = std::chrono::steady_clock::now();
      while (!stop) {
        if (!grab->wait(20) || !pause->wait(20)) continue;
        auto now = std::chrono::steady_clock::now();
        if (pushed > 0) request_gaps_ms.push_back(std::chrono::duration<double, std::milli>(now - last_request).count());
        last_request = now;
        painter.paint(image, pushed);
        blend_cursor(&cursor, &image, (pushed * 5) % (width - 20), (pushed * 3) % (height - 30));
        iplimage_to_avframe(&image, &frame, AV_PIX_FMT_YUV420P);
        encoder.push_frame(frame);
        if (on_frame) on_frame(frame);
        ++pushed;
        if (frames > 0 && pushed >= frames) break;
      }
      ready->set();
      av_frame_free(&frame);
      producer_cpu_s = thread_cpu_seconds() - cpu_start;
    });
    if (frames > 0) {
      producer.join();
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      stop = true;
      producer.join();
    }
    auto stop_start = std::chrono::steady_clock::now();
    encoder.stop();
    stop_latency_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stop_start).count();
  }

  double stop_latency_ms = 0;
};

inline double file_bytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}
