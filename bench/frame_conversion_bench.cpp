// One grabbed BGRA frame: the cursor drawn in, then converted to YUV 4:2:0 (fast bilinear).
// With PALVO_BENCH_BGRA_DIR set, the converted picture is written there for the ffmpeg command.

#include <cstdlib>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/desktop_recording.h"

static void BM_CursorAndConversion(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  cv::Mat image(height, width, CV_8UC4);
  DesktopPainter(width, height).paint(image, 0);
  const cv::Mat cursor = make_cursor();
  AVFrame* frame = alloc_encoder_frame(width, height);
  int n = 0;
  for (auto _ : state) {
    blend_cursor(&cursor, &image, (n * 5) % (width - 20), (n * 3) % (height - 30));
    if (iplimage_to_avframe(&image, &frame, AV_PIX_FMT_YUV420P) != 0) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(frame->data[0][0]);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
  // The script hands the same picture to the ffmpeg command.
  if (const char* dir = std::getenv("PALVO_BENCH_BGRA_DIR")) {
    std::ofstream(std::string(dir) + "/bgra_" + std::to_string(width) + "x" + std::to_string(height) + ".raw",
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data), static_cast<std::streamsize>(image.total() * 4));
  }
  av_frame_free(&frame);
}
BENCHMARK(BM_CursorAndConversion)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
