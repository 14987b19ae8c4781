// One grabbed BGRA frame: the cursor drawn in, then converted to YUV 4:2:0; and one frame grabbed
// from the screen, with the pointer, into an encoder frame.
// With PALVO_BENCH_BGRA_DIR set, the converted picture is written there for the ffmpeg command.

#include <cstdlib>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/desktop_recording.h"
#include "engine/frame_pool.h"
#include "platform/x11/screen_grabber.h"
#include "platform/x11/xfixes_cursor.h"

static void BM_CursorAndConversion(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  cv::Mat image(height, width, CV_8UC4);
  DesktopPainter(width, height).paint(image, 0);
  const cv::Mat cursor = make_cursor();
  const FramePtr owned = alloc_encoder_frame(width, height);
  AVFrame* frame = owned.get();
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
}
BENCHMARK(BM_CursorAndConversion)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// One whole-screen frame as the recording thread makes it: grabbed from the X server named by
// $DISPLAY (shared memory), the pointer drawn in, converted into a frame of the pool. Skipped
// without a display; bench/recorder_vs_peers.sh runs it on its 1920x1080 screen.
static void BM_GrabCursorAndConversion(benchmark::State& state) {
  qx::platform::x11::ScreenGrabber grabber;
  const int format =
      grabber.status() == qx::platform::x11::ScreenGrabber::kReady ? screen_pixel_format(grabber.layout()) : -1;
  if (format < 0) {
    state.SkipWithError("no readable X display");
    return;
  }
  const int width = grabber.screen_width() / 2 * 2;
  const int height = grabber.screen_height() / 2 * 2;
  ScreenPictureConverter converter(format);
  qx::platform::x11::XfixesCursorReader cursor_reader;
  FramePool pool;
  pool.configure(width, height);
  for (auto _ : state) {
    FramePtr frame = pool.take();
    qx::platform::x11::ScreenImage shot;
    cv::Mat picture;
    CursorIconInfo cursor;
    AVFrame* target = frame.get();
    const bool grabbed = grabber.grab(0, 0, width, height, shot) &&
                         converter.to_bgra(shot.data, shot.stride, shot.width, shot.height, picture);
    if (grabbed && cursor_reader.read(cursor)) draw_screen_cursor(cursor, 0, 0, &picture);
    if (!grabbed || iplimage_to_avframe(&picture, &target, AV_PIX_FMT_YUV420P) != 0) {
      state.SkipWithError("grab or conversion failed");
      break;
    }
    pool.recycle(std::move(frame));
  }
  state.counters["width"] = width;
  state.counters["height"] = height;
  state.counters["shared_memory"] = grabber.using_shared_memory() ? 1 : 0;
}
BENCHMARK(BM_GrabCursorAndConversion)->Unit(benchmark::kMillisecond)->UseRealTime();
